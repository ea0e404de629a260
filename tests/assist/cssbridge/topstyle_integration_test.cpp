/*
 * Checks when the outside style editor counts as available and how texts pass through its
 * fixed-size buffer. TopStyleAvailable is run against TFakeBridge, whose public fields preset the
 * answers, and against the null bridge, which has no editor. TopStyleBufferCall is run with
 * lambdas in place of the editor's export: the lambda changes the buffer, and its return value
 * decides whether the text is taken over.
 */
#include "assist/cssbridge/topstyle_integration.h"
#include <cctype>
#include <cstring>
#include <gtest/gtest.h>

namespace bridgetest {

// A library that answers as told and counts what it was asked.
class TFakeBridge : public TTopStyleBridge {
public:
    bool loads = true, installed = true, versionRead = true;
    std::string version = "1.5.0.1";
    int loadCalls = 0;
    std::string applicationName;

    bool TopStyleLoad() override
    {
        ++loadCalls;
        return loads;
    }
    void TopStyleUnload() override {}
    bool IsTSLiteInstalled() override { return installed; }
    bool GetTSLiteVersion(std::string& v) override
    {
        // The version is filled in even when the read is reported as failed, so a caller that
        // ignored the result would see a usable number.
        v = version;
        return versionRead;
    }
    void SetApplicationName(const std::string& name) override { applicationName = name; }
    bool TopStyleEditAttribute(std::string&, void*) override { return false; }
    bool TopStyleEditBlock(std::string&, void*) override { return false; }
    void TopStyleEditSheet(const std::string&) override {}
};

} // namespace bridgetest

using bridgetest::TFakeBridge;

TEST(TopStyleBridge, Availability)
{
    const struct {
        bool loads, installed, versionRead;
        std::string version;
        bool available;
    } cases[] = {
        {true, true, true, "1.5.0.1", true},
        {true, true, true, "2.0", true},
        {true, true, true, "1.5.0.0", false},
        {true, true, true, "1.0.1.0", false},
        {true, true, true, "1.0", false},
        {true, true, true, "", false},
        {true, true, false, "2.0", false},
        {true, false, true, "2.0", false},
        {false, true, true, "2.0", false},
    };
    for (const auto& c : cases) {
        // A new bridge for each case, because a name remembered in one case would still be there
        // in the next.
        TFakeBridge bridge;
        bridge.loads = c.loads;
        bridge.installed = c.installed;
        bridge.versionRead = c.versionRead;
        bridge.version = c.version;
        EXPECT_EQ(TopStyleAvailable(bridge, "Brindlemark 4"), c.available) << c.version;
        EXPECT_EQ(bridge.applicationName, c.available ? "Brindlemark 4" : "") << "remembered only when available";
    }
}

TEST(TopStyleBridge, TheNullBridgeHasNoEditor)
{
    TNullTopStyleBridge bridge;
    EXPECT_FALSE(TopStyleAvailable(bridge, "Brindlemark 4"));
    // The failed load inside TopStyleAvailable sets this state, and it lasts until TopStyleUnload
    // clears it.
    EXPECT_TRUE(bridge.Failed());
    std::string text = "color: red";
    EXPECT_FALSE(bridge.TopStyleEditAttribute(text, nullptr));
    EXPECT_FALSE(bridge.TopStyleEditBlock(text, nullptr));
    EXPECT_EQ(text, "color: red");
    bridge.TopStyleEditSheet("/no/such.css");
    EXPECT_FALSE(bridge.TopStyleLoad()) << "a failed load stays failed";
    bridge.TopStyleUnload();
    EXPECT_FALSE(bridge.Failed());
}

TEST(TopStyleBridge, BufferedExportsTakeOnlyTextsThatFit)
{
    int calls = 0;
    // The outside editor upper-cases what it gets.
    const TTopStyleBufferExport upper = [&](char* buffer, int* size) {
        ++calls;
        EXPECT_EQ(*size, 16);
        // The cast keeps bytes from 0x80 up from reaching std::toupper as negative numbers, which
        // is undefined.
        for (char* c = buffer; *c; ++c)
            *c = char(std::toupper(static_cast<unsigned char>(*c)));
        return 1;
    };
    std::string text = "p { color: red}"; // 15 characters and the NUL
    EXPECT_TRUE(TopStyleBufferCall(text, 16, upper));
    EXPECT_EQ(text, "P { COLOR: RED}");
    // One more character would come back cut: it is not handed over.
    std::string longer = "p { color: red }";
    // 16 characters need 17 bytes with the NUL, so the export is not called and calls stays at 1.
    EXPECT_FALSE(TopStyleBufferCall(longer, 16, upper));
    EXPECT_EQ(longer, "p { color: red }");
    EXPECT_EQ(calls, 1);
    // A cancelled edit leaves the text.
    std::string kept = "a";
    // The buffer is changed here, but the return value 0 keeps the change out of the string.
    EXPECT_FALSE(TopStyleBufferCall(kept, 16, [](char* b, int*) {
        std::strcpy(b, "changed");
        return 0;
    }));
    EXPECT_EQ(kept, "a");
    // An answer without its NUL ends at the buffer's end.
    std::string full = "x";
    EXPECT_TRUE(TopStyleBufferCall(full, 4, [](char* b, int*) {
        std::memcpy(b, "abcd", 4);
        return 1;
    }));
    EXPECT_EQ(full, "abcd");
}
