/*
 * Checks the in-memory registry store, where a value is found by its key path and name in any
 * letter case, and the call that installs a store as the one Registry() returns.
 */
#include "editor/core/base/registry_store.h"
#include <gtest/gtest.h>

namespace {

TEST(RegistryStore, ValuesByKeyAndNameWithoutRegardToCase)
{
    TMemoryRegistryStore store;
    store.WriteString("Software\\Brindlemark\\Schemes", "Highlighting - HTML", "Tovrak6:#END#");
    // The length 10 is spelled out so that the closing zero byte belongs to the value: 1 + 8 + 1.
    store.WriteBinary("Software\\Brindlemark\\Schemes", "Key Assignments - HTML", std::string("\x08Tovrak6:\0", 10));

    EXPECT_EQ(store.ReadString("software\\BRINDLEMARK\\schemes", "highlighting - html"), "Tovrak6:#END#");
    EXPECT_EQ(store.ReadBinary("Software\\Brindlemark\\Schemes", "Key Assignments - HTML"), std::string("\x08Tovrak6:\0", 10));
    // A value is read back only in the kind it was written in.
    EXPECT_EQ(store.ReadString("Software\\Brindlemark\\Schemes", "Key Assignments - HTML"), std::nullopt);
    EXPECT_EQ(store.ReadString("Software\\Brindlemark", "Highlighting - HTML"), std::nullopt);

    store.WriteString("SOFTWARE\\Brindlemark\\Schemes", "HIGHLIGHTING - HTML", "again");
    EXPECT_EQ(store.ReadString("Software\\Brindlemark\\Schemes", "Highlighting - HTML"), "again");
}

TEST(RegistryStore, InstalledStoreReplacesTheDefault)
{
    TMemoryRegistryStore mine;
    TRegistryStore* old = SetRegistryStore(&mine);
    Registry().WriteString("K", "N", "v");
    EXPECT_EQ(mine.ReadString("K", "N"), "v");
    // The store is a local of this test, so the old one must go back before it is destroyed.
    SetRegistryStore(old);
    EXPECT_EQ(&Registry() == &mine, false);
}

} // namespace
