/*
 * Checks three layers of reading CVS administration files: cutting text into lines, parsing one
 * Entries line into its fields, and the entry and list types that hold the result. The line parser
 * answers with an optional, so a refused line is an empty result and not an exception, while a bad
 * list index throws.
 */
#include "integrations/cvs/cvs_entries.h"
#include "integrations/cvs/lf_lines.h"
#include "platform/exceptions.h"
#include <gtest/gtest.h>

TEST(CVSEntriesLine, EveryForm)
{
    // The defaults let a refused line be written with two values, since its fields are not
    // compared.
    struct {
        const char* line;
        bool parsed;
        bool folder = false;
        const char* name = "";
        const char* revision = "";
        const char* timestamp = "";
        const char* options = "";
        const char* tag = "";
    } cases[] = {
        {"/a.txt/1.1.1.1/Tue Dec 15 12:55:01 2026//", true, false, "a.txt", "1.1.1.1", "Tue Dec 15 12:55:01 2026", "", ""},
        {"/k.bin/0/Initial k.bin/-kb/", true, false, "k.bin", "0", "Initial k.bin", "-kb", ""},
        {"/a.txt/1.1/Tue Dec 15 12:55:08 2026//T1.1", true, false, "a.txt", "1.1", "Tue Dec 15 12:55:08 2026", "", "T1.1"},
        {"/b.txt/1.2/Result of merge+Tue Dec 15 12:55:07 2026//", true, false, "b.txt", "1.2",
         "Result of merge+Tue Dec 15 12:55:07 2026", "", ""},
        {"/c.bin/-1.1.1.1/Tue Dec 15 12:55:01 2026//", true, false, "c.bin", "-1.1.1.1", "Tue Dec 15 12:55:01 2026", "", ""},
        {"/t/1.1/x/-ko/Tbranch/with/slashes", true, false, "t", "1.1", "x", "-ko", "Tbranch/with/slashes"},
        {"  /padded/1.1/x//\r", true, false, "padded", "1.1", "x", "", ""},   // trimmed at both ends
        {"/name with blank/1.1/x//", true, false, "name with blank", "1.1", "x", "", ""},
        {"D/sub////", true, true, "sub", "", "", "", ""},
        {"D/sub", false},            // no "/" after the name
        {"D", false},                // the marker of a complete list
        {"/a.txt/1.1/x/", false},    // only three "/" after the first
        {"//1.1/x//", false},        // empty name
        {"/./1.1/x//", false},
        {"/../1.1/x//", false},
        {"D/..////", false},
        {"D/////", false},
        {"A D/sub////", false},      // a log line, not an Entries line
        {"", false},
    };
    for (const auto& c : cases) {
        const auto got = ParseCVSEntriesLine(c.line);
        // An assertion that ends the test, because the lines below dereference the result.
        ASSERT_EQ(got.has_value(), c.parsed) << c.line;
        if (!got)
            continue;
        EXPECT_EQ(got->isFolder, c.folder) << c.line;
        EXPECT_EQ(got->Name, c.name) << c.line;
        EXPECT_EQ(got->Revision, c.revision) << c.line;
        EXPECT_EQ(got->Timestamp, c.timestamp) << c.line;
        EXPECT_EQ(got->Options, c.options) << c.line;
        EXPECT_EQ(got->Tag, c.tag) << c.line;
    }
    // The length 12 keeps the NUL inside the string; without it the text would end after "/a" and
    // be refused for lack of slashes instead.
    EXPECT_FALSE(ParseCVSEntriesLine(std::string("/a\0b/1.1/x//", 12)));
}

TEST(CVSEntry, BinaryOnlyForFiles)
{
    TCVSEntry entry;
    entry.SetIsFile(true);
    entry.SetIsBinary(true);
    EXPECT_TRUE(entry.isBinary());
    // File and folder exclude each other: setting one clears the other.
    entry.SetIsFolder(true);
    EXPECT_FALSE(entry.isFile());
    EXPECT_FALSE(entry.isBinary());
    entry.SetIsFile(true);
    EXPECT_TRUE(entry.isBinary()); // the flag survives; only the reading hides it

    TCVSEntry folder;
    folder.SetIsFolder(true);
    // The order matters here: the flag is dropped because the entry is a folder at this moment, so
    // turning it into a file later brings nothing back.
    folder.SetIsBinary(true); // stores false
    folder.SetIsFile(true);
    EXPECT_FALSE(folder.isBinary());
}

TEST(CVSEntries, IndexOutOfBounds)
{
    TCVSEntries entries;
    // With one entry, index 1 equals the count and is the first one out of range.
    entries.Add().FileName = "a";
    EXPECT_EQ(entries.Items(0).FileName, "a");
    EXPECT_THROW(entries.Items(1), Exception);
    EXPECT_THROW(entries.Items(-1), Exception);
}

TEST(LinesAtLF, CRBelongsToTheLineEnd)
{
    using V = std::vector<std::string_view>;
    EXPECT_EQ(SplitLinesAtLF(""), V{});
    EXPECT_EQ(SplitLinesAtLF("a\r\nb\n"), (V{"a", "b"}));
    // The first LF ends "a\rb" and the second ends an empty line; nothing follows the last LF, so
    // no third line appears.
    EXPECT_EQ(SplitLinesAtLF("a\rb\n\n"), (V{"a\rb", ""}));
    // Just one CR goes with the LF, so "a\r\r\n" keeps its first. The last line has no LF and
    // keeps its CR.
    EXPECT_EQ(SplitLinesAtLF("a\r\r\nb\r"), (V{"a\r", "b\r"}));
    // Administration files drop a last CR too.
    EXPECT_EQ(SplitAdminFileLines("proj\r"), (V{"proj"}));
    EXPECT_EQ(SplitAdminFileLines("proj\r\n"), (V{"proj"}));
    // A lone LF is one empty line, whereas empty text has no lines at all.
    EXPECT_EQ(SplitAdminFileLines("\n"), (V{""}));
}
