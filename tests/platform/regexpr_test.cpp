/*
 * Runs TRegExpr over small subjects and compares match positions, lengths, groups and failures.
 * Options are given when an expression is built; Exec then starts a search, ExecNext carries it
 * on, and the position, group and LimitHit calls tell of the latest search. Positions and lengths
 * count bytes, in UTF mode too, where "é" is two bytes long but one character.
 */
#include "platform/regexpr.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// One row of the table. Name becomes part of the test's name, so it must be unique and hold only
// letters and digits.
struct TAllCase {
    const char* Name;
    std::string Pattern;
    TRegExprOptions Options;
    std::string Subject;
    // A byte offset into Subject, not a cut: text before it stays visible to a lookbehind, so
    // "(?<=a)b" on "ab" from 1 still finds {1, 1}.
    size_t From;
    std::vector<std::pair<size_t, size_t>> Matches; // position, length
};

// Lets a table row change one option inside an expression while the rest keep their defaults. It
// takes a plain function pointer, so the lambda passed in must capture nothing.
TRegExprOptions Opt(void (*set)(TRegExprOptions&))
{
    TRegExprOptions o;
    set(o);
    return o;
}

// Collects matches until a search fails. For "x*" on "axb" that is an empty match at 0, "x" at 1,
// then empty ones at 2 and 3, the end of the subject.
std::vector<std::pair<size_t, size_t>> AllMatches(TRegExpr& re, std::string_view subject, size_t from)
{
    std::vector<std::pair<size_t, size_t>> found;
    // The cap of 100 turns an empty match that never moves on into a failed comparison instead of
    // an endless loop.
    for (bool ok = re.Exec(subject, from); ok && found.size() < 100; ok = re.ExecNext())
        found.emplace_back(size_t(re.MatchPos()), re.MatchLen());
    return found;
}

class RegExprAll : public ::testing::TestWithParam<TAllCase> {};

TEST_P(RegExprAll, FindsEveryMatchInOrder)
{
    const TAllCase& c = GetParam();
    TRegExpr re(c.Pattern, c.Options);
    EXPECT_EQ(AllMatches(re, c.Subject, c.From), c.Matches);
    // A search cut short by the limit also returns false, so this shows that the list ended
    // because no match was left.
    EXPECT_FALSE(re.LimitHit());
}

// "é" is C3 A9; E9 alone is the Windows-1252 "é", no UTF-8 sequence.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegExprAll,
    ::testing::Values(
        TAllCase{"Plain", "ab", {}, "xabyab", 0, {{1, 2}, {4, 2}}},
        TAllCase{"FromPosition", "ab", {}, "xabyab", 2, {{4, 2}}},
        TAllCase{"EmptyMatchesStepOneCharacter", "x*", {}, "axb", 0, {{0, 0}, {1, 1}, {2, 0}, {3, 0}}},
        TAllCase{"EmptyMatchStepsAWholeSequence", "", {}, "a\xC3\xA9z", 0, {{0, 0}, {1, 0}, {3, 0}, {4, 0}}},
        TAllCase{"WithoutUtfEveryByteIsACharacter", "", Opt([](TRegExprOptions& o) { o.Utf = false; }), "\xC3\xA9", 0,
                 {{0, 0}, {1, 0}, {2, 0}}},
        TAllCase{"DotTakesOneSequence", "a.z", {}, "a\xC3\xA9z", 0, {{0, 4}}},
        TAllCase{"InvalidBytesNeverMatch", "a.z", {}, "a\xE9z a\xC3\xA9z", 0, {{4, 4}}},
        TAllCase{"InvalidBytesMatchWithoutUtf", "a.z", Opt([](TRegExprOptions& o) { o.Utf = false; }), "a\xE9z", 0,
                 {{0, 3}}},
        TAllCase{"StartInsideASequenceGoesToTheNext", "", {}, "\xC3\xA9", 1, {{2, 0}}},
        TAllCase{"Caseless", "AB", Opt([](TRegExprOptions& o) { o.Caseless = true; }), "ab aB", 0, {{0, 2}, {3, 2}}},
        TAllCase{"CaselessFoldsBeyondAscii", "\xC3\x89", Opt([](TRegExprOptions& o) { o.Caseless = true; }),
                 "\xC3\xA9", 0, {{0, 2}}},
        TAllCase{"NoUcpWordIsAscii", "\\w+", {}, "a\xC3\xA9" "b", 0, {{0, 1}, {3, 1}}},
        TAllCase{"UcpWordIsUnicode", "\\w+", Opt([](TRegExprOptions& o) { o.Ucp = true; }), "a\xC3\xA9" "b", 0,
                 {{0, 4}}},
        TAllCase{"Ungreedy", "a.+", Opt([](TRegExprOptions& o) { o.Ungreedy = true; }), "abc", 0, {{0, 2}}},
        TAllCase{"DotStopsAtLf", "a.b", {}, "a\nb", 0, {}},
        TAllCase{"DotAll", "a.b", Opt([](TRegExprOptions& o) { o.DotAll = true; }), "a\nb", 0, {{0, 3}}},
        TAllCase{"CaretOnlyAtStart", "^x", {}, "x\nx", 0, {{0, 1}}},
        TAllCase{"Multiline", "^x", Opt([](TRegExprOptions& o) { o.Multiline = true; }), "x\nx\rx", 0,
                 {{0, 1}, {2, 1}}},
        TAllCase{"Literal", "a.(", Opt([](TRegExprOptions& o) { o.Literal = true; }), "abc a.(", 0, {{4, 3}}},
        TAllCase{"LookbehindSeesBeforeTheStart", "(?<=a)b", {}, "ab", 1, {{1, 1}}}),
    [](const ::testing::TestParamInfo<TAllCase>& info) { return std::string(info.param.Name); });

TEST(RegExpr, GroupsUpToTheHighestThatTookPart)
{
    TRegExpr re("(a)(x)?(b)(y)?");
    ASSERT_TRUE(re.Exec("zab"));
    // The highest group that took part is 3, although group 2 was skipped; GroupCount instead
    // counts the 4 groups of the pattern.
    EXPECT_EQ(re.SubExprMatchCount(), 3);
    EXPECT_EQ(re.GroupCount(), 4);
    EXPECT_EQ(re.Match(0), "ab");
    EXPECT_EQ(re.MatchPos(1), 1);
    EXPECT_EQ(re.Match(1), "a");
    // Match gives an empty string for a skipped group, so only the position -1 tells it from a
    // group that matched nothing.
    EXPECT_EQ(re.MatchPos(2), -1);
    EXPECT_EQ(re.Match(2), "");
    EXPECT_EQ(re.Match(3), "b");
    EXPECT_EQ(re.MatchPos(4), -1);
    // A number beyond the pattern's groups answers -1 as well and raises nothing.
    EXPECT_EQ(re.MatchPos(15), -1);
}

TEST(RegExpr, GroupsBeyondFourteenAreNotReported)
{
    std::string pattern;
    for (int i = 0; i < 16; ++i)
        pattern += "(.)";
    TRegExpr re(pattern);
    ASSERT_TRUE(re.Exec("abcdefghijklmnop"));
    // All 16 groups take part in the match, but the count stops at kMaxGroups; group 14 still
    // holds its letter, the fourteenth.
    EXPECT_EQ(re.SubExprMatchCount(), TRegExpr::kMaxGroups);
    EXPECT_EQ(re.Match(14), "n");
}

TEST(RegExpr, InvalidPatternGivesMessageAndOffset)
{
    try {
        TRegExpr re("ab(c");
        // Reached only if the constructor did not throw. FAIL returns from the test, so the
        // handler below does not swallow it.
        FAIL() << "compiled";
    } catch (const ERegExpr& e) {
        // The pattern is 4 bytes long, so the offset is its end, where the parenthesis was still
        // open.
        EXPECT_EQ(e.Offset(), 4u);
        EXPECT_NE(e.Reason().find("missing closing parenthesis"), std::string::npos) << e.Reason();
        EXPECT_NE(std::string(e.what()).find("offset 4"), std::string::npos);
    }
    // A UTF pattern must itself be UTF-8; without UTF the same bytes are a pattern.
    EXPECT_THROW(TRegExpr("\xE9"), ERegExpr);
    TRegExprOptions bytes;
    bytes.Utf = false;
    TRegExpr latin("\xE9", bytes);
    EXPECT_TRUE(latin.Exec("caf\xE9"));
}

TEST(RegExpr, MatchLimitEndsTheSearchAndSaysSo)
{
    TRegExprOptions o;
    o.MatchLimit = 1000;
    // The nested repeats can split 40 letters "a" in exponentially many ways, and each fails at
    // the "b", so the limit of 1000 runs out first. Exec then returns false as for no match;
    // LimitHit alone tells the two apart.
    TRegExpr re("(a+)+$", o);
    EXPECT_FALSE(re.Exec(std::string(40, 'a') + "b"));
    EXPECT_TRUE(re.LimitHit());
    // A new search clears the flag, and the ExecNext after it fails simply because "aaa" is used
    // up.
    EXPECT_TRUE(re.Exec("aaa"));
    EXPECT_FALSE(re.LimitHit());
    EXPECT_FALSE(re.ExecNext());
    EXPECT_FALSE(re.LimitHit());
}

TEST(RegExpr, EmptySubject)
{
    TRegExpr re("x*");
    // A default string_view has a null data pointer and size 0; it must count as an empty subject,
    // which "x*" matches at 0.
    ASSERT_TRUE(re.Exec(std::string_view()));
    EXPECT_EQ(re.MatchPos(), 0);
    EXPECT_FALSE(re.ExecNext());
    // A start past the end is no match, even for a pattern that can match nothing.
    EXPECT_FALSE(re.Exec("", 1));
}

} // namespace

TEST(RegExpr, Windows1252LettersFoldWithoutCase)
{
    TRegExprOptions o;
    o.Utf = false;
    o.Caseless = true;
    o.CasePage = TCodePage::Windows1252;
    struct Case { const char* pattern; const char* subject; bool found; };
    // Upper and lower case are not a fixed distance apart in this code page: E9 and C9 differ by
    // 20 hex, 9A and 8A by 10, FF and 9F by 60. D7 and F7, the multiplication and division signs,
    // differ by 20 yet are no letters and must not fold.
    for (const Case& c : {Case{"caf\xE9", "CAF\xC9", true}, Case{"caf[\xE9\xE8]", "CAF\xC8", true},
                          Case{"\x9A", "\x8A", true}, Case{"\xFF", "\x9F", true}, Case{"\xD7", "\xF7", false},
                          Case{"caf.", "caf\xE9", true}}) {
        TRegExpr re(c.pattern, o);
        EXPECT_EQ(re.Exec(c.subject), c.found) << c.pattern;
    }
    // Without the option a non-UTF expression folds ASCII only.
    o.CasePage = TCodePage::Utf8;
    // The letters "caf" still match "CAF" here; E9 against C9 is what makes the search fail.
    TRegExpr ascii("caf\xE9", o);
    EXPECT_FALSE(ascii.Exec("CAF\xC9"));
}
