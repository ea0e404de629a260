/*
 * Searches strings held in memory and checks which bytes each match covers, how a search ends,
 * what line and column a match reports and how replacements are expanded and applied. Most cases
 * go through TSearched, which makes a searcher from the settings, runs it once and keeps the
 * group, the counters and the reason it ended. Positions are 1-based and columns 0-based, both
 * counted in bytes, even where a limit is counted in characters. A match holds offsets rather than
 * its line, so LineIn has to be given the same text that was searched.
 */
#include "assist/search/search_engine.h"
#include "platform/regexpr.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct TFound {
    int64_t Start, Length;
    bool operator==(const TFound&) const = default;
};
// Found by googletest when a comparison fails, so the message shows {3,2} instead of the raw bytes
// of the struct.
std::ostream& operator<<(std::ostream& os, const TFound& f) { return os << "{" << f.Start << "," << f.Length << "}"; }

// One text searched into a group of its own; the run had found before matches already.
struct TSearched {
    TMatchGroupCollection Groups;
    // Members are initialised in the order they are declared, so Groups has to stand above this
    // reference into it. A copy of the struct would still refer to the group of the original.
    TMatchGroupCollectionItem& Group = Groups.Add("/t");
    TSearchCounters Counters;
    TTextEnd End = TTextEnd::Done;
    TSearched(const TSearchSettings& settings, std::string_view text, int64_t before = 0,
              const std::atomic<bool>* cancel = nullptr)
    {
        TTextSearcher searcher(settings);
        // Set ahead of the search, so that a test can begin a few matches below the cap of a run
        // without finding millions first.
        Counters.MatchesFound = before;
        End = searcher.Search(text, Group, Counters, true, cancel);
    }
};

std::vector<TFound> Find(const TSearchSettings& settings, std::string_view text)
{
    const TSearched s(settings, text);
    std::vector<TFound> found;
    for (size_t i = 0; i < s.Group.Count(); ++i)
        found.push_back({s.Group.Items(i)->SelStart, s.Group.Items(i)->SelLength});
    // The count started at 0 here, so it has to agree with the number of matches stored in the
    // group.
    EXPECT_EQ(s.Counters.MatchesFound, int64_t(found.size()));
    return found;
}

TSearchSettings Plain(const std::string& pattern, bool caseSensitive = true)
{
    TSearchSettings s;
    s.Pattern = pattern;
    s.CaseSensitive = caseSensitive;
    return s;
}

TSearchSettings Regex(const std::string& pattern)
{
    TSearchSettings s = Plain(pattern, true);
    s.RegEx = true;
    return s;
}

struct TFindCase {
    const char* Name;
    TSearchSettings Settings;
    std::string Text;
    std::vector<TFound> Found;
};

class SearchCases : public ::testing::TestWithParam<TFindCase> {};

// A length is that of the text covered, not of the pattern: a one-byte k found without case on the
// Kelvin sign gives length 3. After an empty match the search steps one whole character, so x* on
// "aé" matches at 1, 2 and 4, not at 3, which is the second byte of "é".
TEST_P(SearchCases, FindsThese)
{
    EXPECT_EQ(Find(GetParam().Settings, GetParam().Text), GetParam().Found);
}

TSearchSettings WholeWords(const std::string& pattern)
{
    TSearchSettings s = Plain(pattern);
    s.WholeWords = true;
    return s;
}

// Both offsets are 1-based and a stop of 0 means no end. The stop limits where a plain match may
// begin, not where it ends: "ba" with 1..4 in "abababab" still gives the match at 4, which covers
// 4 and 5.
TSearchSettings Offsets(TSearchSettings s, int64_t start, int64_t stop)
{
    s.StartOffset = start;
    s.StopOffset = stop;
    s.StopActive = stop > 0;
    return s;
}

// A plain function pointer takes a lambda without captures, so a table entry can change one more
// setting in place; s is a copy and the caller's settings stay as they were.
TSearchSettings With(TSearchSettings s, void (*set)(TSearchSettings&))
{
    set(s);
    return s;
}

// "é" C3 A9, "É" C3 89; the Kelvin sign K is E2 84 AA.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchCases,
    ::testing::Values(
        TFindCase{"WholeWordInsideAWordIsNone", WholeWords("abc"), "abcd", {}},
        TFindCase{"WholeWordAlone", WholeWords("abc"), "abc", {{1, 3}}},
        TFindCase{"WholeWordBeforeAFullStop", WholeWords("abc"), "x abc.", {{3, 3}}},
        TFindCase{"WholeWordsSkipUnderscoreAndDigits", WholeWords("ab"), "_ab ab1 ab", {{9, 2}}},
        TFindCase{"OccurrencesNeverOverlap", Plain("aa"), "aaaa", {{1, 2}, {3, 2}}},
        TFindCase{"PassedOverOccurrencesDoNotOverlapEither", WholeWords("aa"), "aaa aa", {{5, 2}}},
        TFindCase{"CaseSensitiveIsBytes", Plain("Ab"), "ab Ab AB", {{4, 2}}},
        TFindCase{"WithoutCaseAscii", Plain("Ab", false), "ab Ab AB", {{1, 2}, {4, 2}, {7, 2}}},
        TFindCase{"WithoutCaseFoldsBeyondAscii", Plain("\xC3\xA9", false), "\xC3\x89t\xC3\xA9", {{1, 2}, {4, 2}}},
        TFindCase{"FoldedMatchLengthIsWhatItCovers", Plain("k", false), "\xE2\x84\xAA" "k", {{1, 3}, {4, 1}}},
        TFindCase{"Windows1252PatternFoldsAscii", Plain("caf\xE9X", false), "CAF\xE9x", {{1, 5}}},
        TFindCase{"FromCursor", Offsets(Plain("a"), 3, 0), "aaaa", {{3, 1}, {4, 1}}},
        TFindCase{"SelectionOnlyTakesAMatchBeginningOnItsLastCharacter", Offsets(Plain("ab"), 2, 4), "abababab",
                  {{3, 2}}},
        TFindCase{"SelectionOnlyEndsAtItsLastCharacter", Offsets(Plain("ba"), 1, 4), "abababab", {{2, 2}, {4, 2}}},
        TFindCase{"StartBeyondTheTextFindsNothing", Offsets(Plain("a"), 9, 0), "aaaa", {}},
        TFindCase{"RegexEmptyMatchesStepOneCharacter", Regex("x*"), "a\xC3\xA9", {{1, 0}, {2, 0}, {4, 0}}},
        TFindCase{"RegexCaselessWithoutCase", With(Regex("AB"), [](TSearchSettings& s) { s.CaseSensitive = false; }),
                  "ab", {{1, 2}}},
        TFindCase{"RegexMultiLine", With(Regex("^b"), [](TSearchSettings& s) { s.MultiLine = true; }), "ab\nb",
                  {{4, 1}}},
        TFindCase{"RegexSingleLine", With(Regex("a.b"), [](TSearchSettings& s) { s.SingleLine = true; }), "a\nb",
                  {{1, 3}}},
        TFindCase{"RegexUngreedy", With(Regex("a.+"), [](TSearchSettings& s) { s.Ungreedy = true; }), "abc",
                  {{1, 2}}},
        TFindCase{"RegexSelectionOnly", Offsets(Regex("b+"), 2, 3), "abbcb", {{2, 2}}}),
    [](const ::testing::TestParamInfo<TFindCase>& info) { return std::string(info.param.Name); });

TEST(SearchEngine, InvalidExpressionRaisesWithOffset)
{
    try {
        TTextSearcher searcher(Regex("a[b"));
        // The expression is compiled in the constructor, so no text is needed to see the error;
        // reaching this line means nothing was thrown.
        FAIL();
    } catch (const ERegExpr& e) {
        // The class opened by [ is not closed, which shows at the end of the pattern, behind its
        // three characters.
        EXPECT_EQ(e.Offset(), 3u);
    }
}

// One searcher over texts of both kinds: the pattern matches what each shows, at byte offsets of its own.
TEST(SearchEngine, EachTextIsMatchedInItsCodePage)
{
    struct Case { TSearchSettings settings; std::string text; TCodePage page; size_t found; };
    // The first two cases hold the same bytes. In Windows-1252, C3 A9 shows as two other
    // characters, so "é" is found once, at E9; read as UTF-8, both spellings show "é" and there
    // are two matches.
    const Case cases[] = {
        {Plain("caf\xC3\xA9"), "caf\xE9 caf\xC3\xA9", TCodePage::Windows1252, 1},
        // A UTF-8 text shows its stray byte E9 as "é", and the search finds what it shows.
        {Plain("caf\xC3\xA9"), "caf\xE9 caf\xC3\xA9", TCodePage::Utf8, 2},
        {Plain("CAF\xC3\x89", false), "caf\xE9 Caf\xC9", TCodePage::Windows1252, 2},
        {Plain("\xC5\x91"), "\xF5 &#337;", TCodePage::Windows1252, 0}, // the page cannot hold it
        {Regex("caf[\xC3\xA9\xC3\xA8]"), "caf\xE8 cafe", TCodePage::Windows1252, 1},
        // A range whose ends come in the other order in the page's bytes (U+00FF, U+0152): nothing there.
        {Regex("[\xC3\xBF-\xC5\x92]"), "\xFF \x8C", TCodePage::Windows1252, 0},
    };
    for (const Case& c : cases) {
        TTextSearcher searcher(c.settings);
        TMatchGroupCollection groups;
        TMatchGroupCollectionItem& group = groups.Add("/t");
        TSearchCounters counters;
        EXPECT_EQ(searcher.Search(c.text, group, counters, true, nullptr, c.page), TTextEnd::Done) << c.text;
        EXPECT_EQ(group.Count(), c.found) << c.settings.Pattern << " in " << c.text;
    }
}

// A UTF-8 text with stray Latin-1 bytes: the window shows each as its Windows-1252 character, and the search
// finds what it shows, at the bytes it stands on.
TEST(SearchEngine, StrayBytesOfAUtf8TextAreTheCharactersShown)
{
    TSearchSettings words = Plain("na\xC3\xAFve");
    words.WholeWords = true;
    TSearchSettings startOffset = Plain("na\xC3\xAFve");
    startOffset.StartOffset = 5; // 1-based: past the first
    struct Case {
        TSearchSettings Settings;
        std::string Text;
        std::vector<TFound> Found;
    };
    // The same word takes 5 bytes with the stray EF and 6 in UTF-8, so in the first case the
    // matches are {1,5} and, behind the blank, {7,6}. With the start offset at 5 the first word
    // has already begun, and the match at 7 is the one left.
    const Case cases[] = {
        {Plain("na\xC3\xAFve"), "na\xEFve na\xC3\xAFve", {{1, 5}, {7, 6}}},
        {Plain("NA\xC3\xAFVE", false), "x\x80 Na\xEFve", {{4, 5}}},
        {Plain("\xE2\x82\xAC"), "5 \x80 \xE2\x82\xAC", {{3, 1}, {5, 3}}},
        {Regex("na.ve"), "na\xEFve", {{1, 5}}},
        {Regex("[\xC3\xA0-\xC3\xBF]+"), "\xE9\xE8t\xC3\xA9", {{1, 2}, {4, 2}}},
        {words, "xna\xEFve na\xEFve", {{8, 5}}},
        {startOffset, "na\xEFve na\xEFve", {{7, 5}}},
    };
    for (const Case& c : cases) {
        TTextSearcher searcher(c.Settings);
        TMatchGroupCollection groups;
        TMatchGroupCollectionItem& group = groups.Add("/t");
        TSearchCounters counters;
        searcher.Search(c.Text, group, counters, true, nullptr, TCodePage::Utf8);
        std::vector<TFound> found;
        for (size_t i = 0; i < group.Count(); ++i) {
            const TMatchCollectionItem& m = *group.Items(i);
            found.push_back({m.SelStart, m.SelLength});
            // The stored text has to be the bytes of the searched text, stray ones included; a
            // converted "ï" would be one byte longer than SelLength.
            EXPECT_EQ(m.Str(), std::string_view(c.Text).substr(size_t(m.SelStart - 1), size_t(m.SelLength)));
        }
        EXPECT_EQ(found, c.Found) << c.Settings.Pattern << " in " << c.Text;
    }

    // The line a row shows and the sub-matches are the text's own bytes; a replacement writes only the match.
    TSearchSettings s = Regex("(na.ve)");
    s.RegExReplace = true;
    s.ReplaceText = "<$1>";
    const std::string text = "caf\xE9\nun na\xEFve \xE0 dire";
    TSearched found(s, text);
    ASSERT_EQ(found.Group.Count(), 1u);
    const TMatchCollectionItem& m = *found.Group.Items(0);
    EXPECT_EQ(m.SelLine, 2);
    EXPECT_EQ(m.LineIn(text), "un na\xEFve \xE0 dire");
    EXPECT_EQ(m.SelCol(), 3);
    EXPECT_EQ(m.SubPatterns(), (std::vector<std::string>{"na\xEFve"}));
    TSearchCounters counters;
    std::string out;
    ASSERT_TRUE(ApplyReplacements(s, found.Group, text, out, counters));
    EXPECT_EQ(out, "caf\xE9\nun <na\xEFve> \xE0 dire");
}

TEST(SearchEngine, SubMatchesUpToTheHighestThatTookPart)
{
    const TSearched s(Regex("(a)(x)?(b)(y)?"), "ab");
    ASSERT_EQ(s.Group.Count(), 1u);
    // (x)? took no part but lies below (b), so it keeps its place as an empty string and \3 still
    // means b. (y)? lies above the last group that took part and is left out.
    EXPECT_EQ(s.Group.Items(0)->SubPatterns(), (std::vector<std::string>{"a", "", "b"}));
}

TEST(SearchEngine, LimitKeepsTheMatchesFoundAndSaysSo)
{
    // The two x are found at once. Then (a+)+$ tries the ways to split 60 letters before the b
    // that spoils the match, a number that doubles with each letter, until the limit ends the
    // search.
    const TSearched s(Regex("x|(a+)+$"), "x x " + std::string(60, 'a') + "b");
    EXPECT_EQ(s.End, TTextEnd::LimitHit);
    EXPECT_EQ(s.Group.Count(), 2u);
}

TEST(SearchEngine, RunEndsAtTheMatchCap)
{
    // An empty expression matches in front of each character and at the end, seven places here;
    // starting three below the cap leaves room for three.
    const TSearched s(Regex(""), "abcdef", kMaxRunMatches - 3);
    EXPECT_EQ(s.End, TTextEnd::MatchCap);
    EXPECT_EQ(s.Group.Count(), 3u);
    EXPECT_EQ(s.Counters.MatchesFound, kMaxRunMatches);
}

TEST(SearchEngine, CancelStopsBetweenMatches)
{
    std::atomic<bool> cancel{true};
    const TSearched s(Plain("a"), "aaaa", 0, &cancel);
    EXPECT_EQ(s.End, TTextEnd::Cancelled);
    // The flag was set before the search began, yet one match is there: it is looked at after a
    // match was stored, not before the first.
    EXPECT_EQ(s.Group.Count(), 1u);
}

// ---- line text, column and line ----

struct TLineCase {
    const char* Name;
    TSearchSettings Settings;
    std::string Text;
    std::string LineStr;
    int64_t SelCol, SelLine;
};

class LineText : public ::testing::TestWithParam<TLineCase> {};

TEST_P(LineText, OfTheLastMatch)
{
    const TLineCase& c = GetParam();
    const TSearched s(c.Settings, c.Text);
    ASSERT_GT(s.Group.Count(), 0u);
    const TMatchCollectionItem& m = *s.Group.Items(s.Group.Count() - 1);
    const std::string_view line = m.LineIn(c.Text);
    EXPECT_EQ(line, c.LineStr);
    EXPECT_EQ(m.SelCol(), c.SelCol);
    EXPECT_EQ(m.SelLine, c.SelLine);
    // The column always points at the match inside its line text.
    ASSERT_LE(size_t(m.SelCol() + m.SelLength), line.size());
    // The assertion above has to come first, since substr throws when the column lies behind the
    // end of the line.
    EXPECT_EQ(line.substr(size_t(m.SelCol()), size_t(m.SelLength)), m.Str());
}

// 601 characters without a line break, so the line text has to be cut on both sides of the X.
const std::string kLong = std::string(300, 'a') + "X" + std::string(300, 'b');

std::string Repeat(const std::string& piece, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += piece;
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineText,
    ::testing::Values(
        TLineCase{"TrimmedAtBothEnds", Plain("foo"), "one\n  \tx foo y \t\nthree", "x foo y", 2, 2},
        TLineCase{"MatchStartingWithABlankKeepsIt", Plain(" foo"), "a\n   foo", " foo", 0, 2},
        TLineCase{"MatchEndingWithABlankKeepsIt", Plain("foo "), "foo   \nb", "foo ", 0, 1},
        TLineCase{"MatchStartingWithLfStartsItsOwnLineText", Regex("\\nb"), "a\nb c", "\nb c", 0, 1},
        TLineCase{"MultiLineMatchTakesBothLines", Regex("x\\ny"), "0\n1 x\ny 2\n3", "1 x\ny 2", 2, 2},
        TLineCase{"LinesCountedFromMatchToMatch", Plain("k"), "k\nk\n\nk", "k", 0, 4},
        TLineCase{"LongLineKeepsTwoHundredCharactersEachSide", Plain("X"), kLong,
                  std::string(200, 'a') + "X" + std::string(199, 'b'), 200, 1},
        TLineCase{"CutCountsCharacters", Plain("X"), Repeat("\xC3\xA9", 250) + "X", Repeat("\xC3\xA9", 200) + "X", 400,
                  1},
        TLineCase{"BreakFurtherThanTwoHundredBytesStillEndsTheLine", Plain("X"),
                  "a\n" + Repeat("\xC3\xA9", 150) + "X" + Repeat("\xC3\xA9", 150) + "\rz",
                  Repeat("\xC3\xA9", 150) + "X" + Repeat("\xC3\xA9", 150), 300, 2},
        TLineCase{"CarriageReturnsEndTheLine", Plain("X"),
                  "a\r" + Repeat("\xC3\xA9", 150) + "X" + Repeat("\xC3\xA9", 150) + "\nz",
                  Repeat("\xC3\xA9", 150) + "X" + Repeat("\xC3\xA9", 150), 300, 1},
        TLineCase{"NearCarriageReturnBeforeAFarLineFeed", Plain("foo"), "a\nb\rx foo\r\nc", "x foo", 2, 2},
        TLineCase{"InvalidBytesAreOneCharacterEach", Plain("X"), std::string(250, '\xE9') + "X",
                  std::string(200, '\xE9') + "X", 200, 1},
        TLineCase{"LongMatchIsKeptWhole", Regex("X.*"), "pre X" + std::string(500, 'c'),
                  "pre X" + std::string(500, 'c'), 4, 1}),
    [](const ::testing::TestParamInfo<TLineCase>& info) { return std::string(info.param.Name); });

TEST(SearchEngine, MatchesHoldOffsetsAndTheirTextOnce)
{
    // A minified file: one line, a match every 50 bytes.
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJ_key";
    const TSearched s(Plain("key"), text);
    TMatchGroupCollectionItem& group = s.Group;
    ASSERT_EQ(group.Count(), 2000u);
    // Spare room is given back first, so the bound below measures what the matches need: 2250
    // items and 16 bytes, however often "key" was found.
    group.Shrink();
    // No copy of the lines, and the text found again and again kept once (room for an eighth more left).
    EXPECT_LE(group.HeldBytes(), (2000 + 2000 / 8) * sizeof(TMatchCollectionItem) + 16);
    EXPECT_LE(sizeof(TMatchCollectionItem), 64u);
    EXPECT_EQ(group.Items(1999)->Str(), "key");
    EXPECT_EQ(group.Items(1999)->LineIn(text).substr(size_t(group.Items(1999)->SelCol()), 3), "key");
}

// ---- replacing ----

// A match of its own group, which holds its texts.
struct TMatchWith {
    TMatchGroupCollectionItem Group;
    TMatchWith(const std::string& str, const std::vector<std::string>& subs)
    {
        TMatchCollectionItem& m = Group.Add();
        m.SetStr(str);
        const std::vector<std::string_view> views(subs.begin(), subs.end());
        m.SetSubPatterns(views);
    }
    // Lets the helper stand wherever a match is expected. The reference points into Group, so it
    // lives as long as the helper; a temporary lasts to the end of the whole expression, which
    // covers the call it is passed to.
    operator const TMatchCollectionItem&() const { return *Group.Items(0); }
};
TMatchWith MatchWith(const std::string& str, const std::vector<std::string>& subs) { return TMatchWith(str, subs); }

struct TExpandCase {
    const char* Name;
    std::string Replace;
    std::string Expanded;
};

class ExpandPieces : public ::testing::TestWithParam<TExpandCase> {};

TEST_P(ExpandPieces, ForOneMatch)
{
    std::vector<std::string> subs = {"one", "two"};
    // Twelve sub-matches, so that \12 exists and \13 does not.
    for (int i = 3; i <= 12; ++i)
        subs.push_back("s" + std::to_string(i));
    EXPECT_EQ(ExpandReplacePattern(GetParam().Replace, MatchWith("whole", subs)), GetParam().Expanded);
}

// After a dollar one digit counts, so $12 is the first sub-match and a 2, while \12 is the
// twelfth. Both \r and \n give a line feed. The number of twenty digits does not fit into 64 bits
// and has to end as a missing sub-match, not wrap round to an existing one.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExpandPieces,
    ::testing::Values(TExpandCase{"BracketsAroundSubMatch", "[\\1]", "[one]"},
                      TExpandCase{"BackslashZeroAndDollarZero", "\\0|$0", "whole|whole"},
                      TExpandCase{"DollarTakesOneDigit", "$12", "one2"},
                      TExpandCase{"BackslashTakesAllDigits", "\\12", "s12"},
                      TExpandCase{"BeyondTheSubMatchesIsNothing", "<\\13><$9>", "<><s9>"},
                      TExpandCase{"LineBreaksAndTab", "a\\rb\\nc\\td", "a\nb\nc\td"},
                      TExpandCase{"UpperCaseLettersAlone", "\\R\\N\\T", "RNT"},
                      TExpandCase{"EscapedBackslashAndDollar", "\\\\1 \\$1", "\\1 $1"},
                      TExpandCase{"OtherCharacterKeepsItsBackslash", "\\q\\", "\\q\\"},
                      TExpandCase{"DollarWithoutDigit", "$x$", "$x$"},
                      TExpandCase{"HugeNumberIsNothing", "\\99999999999999999999", ""}),
    [](const ::testing::TestParamInfo<TExpandCase>& info) { return std::string(info.param.Name); });

TEST(SearchEngine, ExpressionReplacementOfAGroup)
{
    TSearchSettings s = Regex("(b+)");
    s.RegExReplace = true;
    s.ReplaceText = "[\\1]";
    TSearched found(s, "abbc");
    TMatchGroupCollectionItem& group = found.Group;
    TSearchCounters counters;
    std::string out;
    ASSERT_TRUE(ApplyReplacements(s, group, "abbc", out, counters));
    EXPECT_EQ(out, "a[bb]c");
    EXPECT_EQ(counters.MatchesReplaced, 1);
    // Without the replace box the text is taken as it stands.
    s.RegExReplace = false;
    // The group can be applied again, and out holds the new text alone, not the first result with
    // this one added.
    ASSERT_TRUE(ApplyReplacements(s, group, "abbc", out, counters));
    EXPECT_EQ(out, "a[\\1]c");
}

TEST(SearchEngine, MatchNoLongerInPlaceStays)
{
    TSearchSettings s = Plain("ab");
    s.ReplaceText = "X";
    TSearched found(s, "ab ab ab");
    TMatchGroupCollectionItem& group = found.Group;
    TSearchCounters counters;
    std::string out;
    // The matches were found at 1, 4 and 7. At 4 the text now reads AB, which is not what was
    // found, so it is copied unchanged and the two others are still replaced at their places.
    ASSERT_TRUE(ApplyReplacements(s, group, "ab AB ab", out, counters));
    EXPECT_EQ(out, "X AB X");
    EXPECT_EQ(counters.MatchesReplaced, 2) << "the matches replaced, not the one that is no longer there";
    EXPECT_FALSE(ApplyReplacements(s, group, "xx", out, counters)) << "a shorter text";
}

} // namespace
