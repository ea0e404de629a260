/*
 * Keeps registry values in a map and decides which store callers get. Both write methods replace
 * the entry that ValueId names, both reads go through Read, and Registry returns the store set by
 * SetRegistryStore or else memoryStore.
 */
#include "editor/core/base/registry_store.h"
#include "platform/strutil.h"

namespace {

std::string ValueId(const std::string& key, const std::string& name)
{
    // The newline keeps the parts apart: "a" with "bc" and "ab" with "c" give different ids.
    return LowerCaseAscii(key) + '\n' + LowerCaseAscii(name);
}

TMemoryRegistryStore memoryStore;
TRegistryStore* current = nullptr;

} // namespace

void TMemoryRegistryStore::WriteString(const std::string& key, const std::string& name, const std::string& value)
{
    values_[ValueId(key, name)] = {false, value};
}

void TMemoryRegistryStore::WriteBinary(const std::string& key, const std::string& name, const std::string& bytes)
{
    values_[ValueId(key, name)] = {true, bytes};
}

std::optional<std::string> TMemoryRegistryStore::ReadString(const std::string& key, const std::string& name)
{
    return Read(key, name, false);
}

std::optional<std::string> TMemoryRegistryStore::ReadBinary(const std::string& key, const std::string& name)
{
    return Read(key, name, true);
}

std::optional<std::string> TMemoryRegistryStore::Read(const std::string& key, const std::string& name, bool binary) const
{
    auto it = values_.find(ValueId(key, name));
    // A value of the other kind counts as absent: ReadBinary does not find what WriteString
    // stored.
    if (it == values_.end() || it->second.binary != binary)
        return std::nullopt;
    return it->second.data;
}

TRegistryStore& Registry()
{
    return current ? *current : memoryStore;
}

TRegistryStore* SetRegistryStore(TRegistryStore* store)
{
    TRegistryStore* old = current;
    current = store;
    return old;
}
