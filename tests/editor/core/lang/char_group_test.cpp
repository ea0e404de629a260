#include "editor/core/base/quillopane_errors.h"
#include "editor/core/base/string_scanner.h"
#include "editor/core/lang/char_group.h"
#include "tests/editor/core/lang/langset_support.h"
#include <gtest/gtest.h>

namespace {

std::string Members(const TQP_CharGroup& g)
{
    std::string out;
    for (int c = 0; c < 256; ++c)
        if (g.Set.Contains(c))
            out += char(c);
    return out;
}

struct ParseCase {
    const char* Text;
    int32_t Position;
    std::string Members;
    bool Negated;
    int32_t Next;
};

TEST(CharGroupParse, ReadsCharactersRangesClassesAndEscapes)
{
    const ParseCase cases[] = {
        {"[^a-c\\]]", 1, "]abc", true, 9},
        {"\\x41", 1, "A", false, 5},
        {"a-c", 1, "abc", false, 4},
        {"ab", 1, "a", false, 2},          // outside a class one character is the whole group
        {"ab", 2, "b", false, 3},          // the next group starts where the last ended
        {"]", 1, "]", false, 2},           // an unescaped "]" outside a class is a character
        {"\\[x", 1, "", false, 3},         // an escaped "[" outside a class ends the parse
        {"[\\[\\]]", 1, "[]", false, 7},
        {"[ab", 1, "ab", false, 4},        // an open class ends with the text
        {"\\n\\r", 1, "\r", false, 3},     // n is 13 and r is 10 in this family
        {"\\r", 1, "\n", false, 3},
        {"[\\e\\s\\t\\b\\N\\R]", 1, std::string("\b\t\n\r\x1b "), false, 15},
        {"\\101", 1, "A", false, 5},       // octal
        {"\\u263", 1, "c", false, 6},      // hexadecimal, kept in one byte
        {"\\q", 1, "q", false, 3},
        {"", 1, "", false, 1},             // nothing taken
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.Text);
        TQP_CharGroup g;
        g.AddChar('z');
        EXPECT_EQ(g.Parse(c.Text, c.Position), c.Next);
        EXPECT_EQ(Members(g), c.Members);
        EXPECT_EQ(g.Negated, c.Negated);
    }
}

TEST(CharGroupParse, RangeInWrongOrderRaises)
{
    TQP_CharGroup g;
    try {
        g.Parse("z-a", 1);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Characters not in correct order for range specifier");
    }
}

TEST(CharGroup, NegatedGroupContainsTheRest)
{
    TQP_CharGroup g;
    g.Parse("[^a-z]", 1);
    EXPECT_FALSE(g.Contains('q'));
    EXPECT_TRUE(g.Contains('Q'));
    EXPECT_TRUE(g.Contains(0));
    EXPECT_EQ(g.Lowest, 'a');
    EXPECT_EQ(g.Highest, 'z');
}

TEST(CharGroupManager, SharesEqualGroupsAndRefusesUnknownIds)
{
    TQP_CharGroupManager m;
    TQP_CharGroup a, b, notA;
    a.Parse("[ab]", 1);
    b.Parse("b", 1);
    notA.Parse("[^ab]", 1);
    EXPECT_EQ(m.Add(a), 0);
    EXPECT_EQ(m.Add(b), 1);
    EXPECT_EQ(m.Add(notA), 2);
    TQP_CharGroup again;
    again.AddRange('a', 'b');
    EXPECT_EQ(m.Add(again), 0);
    try {
        m.Get(3);
        FAIL() << "no error";
    } catch (const EQuillopane& e) {
        EXPECT_STREQ(e.what(), "Invalid Set ID (3)");
    }
    EXPECT_THROW(m.Get(-1), EQuillopane);
}

TEST(CharGroupManager, StreamRoundTripAndDamage)
{
    TQP_CharGroupManager m;
    TQP_CharGroup a;
    a.Parse("[^x-z]", 1);
    m.Add(TQP_CharGroup());
    m.Add(a);
    const std::string bytes = langset::StreamBytes(m);
    ASSERT_EQ(bytes.size(), 4u + 2 * 37u);
    EXPECT_EQ(bytes[4 + 37 + 36], 1); // the negated flag follows the set and the range count

    auto copy = m.Clone();
    auto& loaded = static_cast<TQP_CharGroupManager&>(*copy);
    ASSERT_EQ(loaded.Count(), 2);
    EXPECT_TRUE(loaded.Get(1).Equals(a));

    // A wide-range count and a stream cut short are damage; the manager keeps what it had.
    std::string wide = bytes;
    wide[4 + 32] = 1;
    for (const std::string& bad : {wide, bytes.substr(0, bytes.size() - 1)}) {
        TMemoryStream ms(bad);
        EXPECT_THROW(loaded.LoadFromStream(ms), Exception);
        EXPECT_EQ(loaded.Count(), 2);
    }
}

TEST(StringScanner, WalksOneBasedAndStopsAtTheEnd)
{
    TStringScanner sc("ab");
    EXPECT_EQ(sc.Position(), 1);
    EXPECT_EQ(sc.CurChar(), 'a');
    sc.Next();
    sc.Next();
    EXPECT_TRUE(sc.Eof());
    EXPECT_EQ(sc.CurChar(), '\0');
    sc.Next();
    EXPECT_EQ(sc.Position(), 3);
    TStringScanner empty("");
    EXPECT_EQ(empty.Position(), 0);
    EXPECT_TRUE(empty.Eof());
}

} // namespace
