/*
 * Checks SearchEdStream forwards and backwards, with whole-word, case and limit options, on texts
 * held by a TPlainStoreView. A search answers with the byte offset of the match, or with limit + 1
 * when there is none, so a miss is also compared as a number. Small tables give offsets worked out
 * by hand, while the random tests compute the expected answer separately: with BruteForce, with
 * std::string's find and rfind, or by searching the shown form of a UTF-8 text. The skip table
 * belongs to the caller and may pass from one search to the next, with another pattern, case mode
 * or view.
 */
#include "editor/core/search/search_ed_stream.h"
#include "editor/core/text/ed_stream.h"
#include "editor/core/text/plain_store_view.h"
#include "platform/codepage.h"
#include "platform/strutil.h"
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

// Options of one search, with defaults for a plain forward, case-sensitive search of the whole
// text. The tests fill it with designated initializers, which must follow the order of
// declaration, so moving a field breaks initializers such as {.Backward = true, .Start = 7}.
struct TSearch {
    bool Backward = false;
    bool WholeWord = false;
    bool CaseSensitive = true;
    // Going forward, the first offset where a match may begin; going backward, the last offset a
    // match may cover.
    int32_t Start = 0;
    int32_t Limit = -1; // -1: the text's last character
};

int32_t Search(TPlainStoreView& view, TSkipTable& table, std::string_view pattern, const TSearch& s)
{
    // The limit is the last offset a match may cover, not one past it. For an empty text the
    // default gives -1, so a miss then returns 0.
    int32_t limit = s.Limit >= 0 ? s.Limit : view.Store().TextLength() - 1;
    // The stream opens at 0 whatever s.Start says, because the start travels as an argument of its
    // own.
    auto stream = CreateEdStreamAt(&view, 0);
    return SearchEdStream(&view, *stream, limit, table, s.WholeWord, s.CaseSensitive, s.Backward, s.Start, pattern);
}

// The search written out from its definition, one candidate after the other.
int32_t BruteForce(TQuillopaneView& view, const std::string& text, const std::string& pattern, const TSearch& s)
{
    const int32_t len = int32_t(text.size());
    const int32_t n = int32_t(pattern.size());
    const int32_t limit = s.Limit >= 0 ? s.Limit : len - 1;
    // With nothing to look for or nowhere to look, the answer is the ordinary miss value, before
    // any index into the strings is formed.
    if (n == 0 || len == 0 || limit < 0)
        return limit + 1;
    // The random test passes starts from -1 to one past the text's length, so they are brought
    // into range here.
    const int32_t start = std::clamp(s.Start, 0, len);
    // One past the last usable offset. In "abcabc" with limit 4 this is 5, so the "abc" at 3,
    // which ends at 6, is refused and the result is 5.
    const int32_t end = std::min(limit + 1, len);
    // The view decides what belongs to a word, so the expected answer follows the same rules as
    // the view being searched.
    auto word = [&](char c) { return view.CharIsInWord(c) || view.CharStartsWord(c); };
    auto ok = [&](int32_t p) {
        if (p < 0 || p + n > end)
            return false;
        for (int32_t j = 0; j < n; ++j) {
            char a = text[size_t(p + j)], b = pattern[size_t(j)];
            if (s.CaseSensitive ? a != b : UpCaseChar(a) != UpCaseChar(b))
                return false;
        }
        if (!s.WholeWord)
            return true;
        // The character before the candidate counts even when it lies before the start offset;
        // only the beginning of the text excuses it.
        if (p > 0 && word(text[size_t(p - 1)]))
            return false;
        // A candidate that reaches the limit needs no check of what follows. In "cat catx" with
        // limit 6, the match at 4 ends at 6 and is accepted although an "x" comes next.
        return p + n - 1 >= limit || p + n >= len || !word(text[size_t(p + n)]);
    };
    if (!s.Backward) {
        for (int32_t p = start; p + n <= end; ++p)
            if (ok(p))
                return p;
    } else {
        // The highest candidate is the one whose last character sits on start: with start 7 and
        // two characters, 7 - 2 + 1 = 6. A pattern longer than start + 1 makes this negative and
        // the loop does not run.
        for (int32_t p = start - n + 1; p >= 0; --p)
            if (ok(p))
                return p;
    }
    return limit + 1;
}

TEST(SearchEdStreamTest, Cases)
{
    struct Case {
        const char* text;
        const char* pattern;
        TSearch search;
        int32_t expected;
    };
    const Case cases[] = {
        {"concatenate", "cat", {}, 3},
        {"concatenate", "cat", {.WholeWord = true}, 11},
        {"the cat sat", "cat", {.WholeWord = true}, 4},
        {"re-cat cat", "cat", {.WholeWord = true}, 7},       // "-" continues a word
        {"x cat_ cat", "cat", {.WholeWord = true}, 7},       // "_" starts one
        {"Hello HELLO hello", "hello", {}, 12},
        {"Hello HELLO hello", "hello", {.CaseSensitive = false}, 0},
        {"Hello HELLO hello", "hello", {.CaseSensitive = false, .Start = 1}, 6},
        {"ab ab ab", "ab", {.Backward = true, .Start = 7}, 6},
        {"ab ab ab", "ab", {.Backward = true, .Start = 6}, 3}, // a match must end at or before start
        {"ab ab ab", "ab", {.Backward = true, .Start = 0}, 8},
        {"abcabc", "abc", {.Start = 1, .Limit = 4}, 5},        // the second match runs past the limit
        {"abcabc", "abc", {.Start = 1, .Limit = 5}, 3},
        {"cat catx", "cat", {.WholeWord = true, .Start = 1, .Limit = 6}, 4}, // the end at the limit is enough
        {"a\rb a\rb", "a\rb", {.Start = 1}, 4},
        {"aaaa", "aa", {.Start = 1}, 1},
        {"\xe9t\xc9T", "\xe9T", {.CaseSensitive = false}, 0}, // only ASCII letters fold
        {"\xe9t\xc9T", "\xc9t", {.CaseSensitive = false}, 2},
        {"abc", "", {}, 3},
        {"ab", "abc", {}, 2},
    };
    for (const Case& c : cases) {
        TPlainStoreView view;
        view.SetRawText(c.text);
        // A new table for each case keeps the result independent of the cases before it.
        TSkipTable table;
        EXPECT_EQ(Search(view, table, c.pattern, c.search), c.expected)
            << "text \"" << c.text << "\" pattern \"" << c.pattern << "\"";
    }
}

// The limit of 10 lies far beyond the empty text, and the miss value is still limit + 1 = 11 in
// both directions, not the text's length plus something.
TEST(SearchEdStreamTest, EmptyTextFindsNothing)
{
    TPlainStoreView view;
    TSkipTable table;
    auto stream = CreateEdStreamAt(&view, 0);
    EXPECT_EQ(SearchEdStream(&view, *stream, 10, table, false, true, false, 0, "a"), 11);
    EXPECT_EQ(SearchEdStream(&view, *stream, 10, table, false, true, true, 0, "a"), 11);
}

// One table serves all the steps, so each search must notice that the pattern or the case mode
// differs from the previous call. The order matters: "xyz" is followed by "XYZ" without case,
// found at 8, and then by "XYZ" with case, which must miss and return 11, the text's length.
TEST(SearchEdStreamTest, TablesFollowPatternAndCaseMode)
{
    TPlainStoreView view;
    view.SetRawText("ABC abc xyz");
    TSkipTable table;
    const struct {
        const char* pattern;
        bool caseSensitive;
        int32_t expected;
    } steps[] = {
        {"abc", false, 0}, {"ABC", true, 0}, {"abc", true, 4}, {"xyz", true, 8}, {"XYZ", false, 8}, {"XYZ", true, 11},
    };
    for (const auto& s : steps)
        EXPECT_EQ(Search(view, table, s.pattern, {.CaseSensitive = s.caseSensitive}), s.expected) << s.pattern;
}

TEST(SearchEdStreamTest, AgreesWithBruteForceOnRandomTexts)
{
    // A fixed seed repeats the same rounds on each run, so the round number in a failure message
    // leads back to the same input.
    std::mt19937 rng(1234);
    // Few letters in both cases make matches frequent, and the space, the line break and the
    // punctuation exercise the word checks.
    const std::string alphabet = "aAbB -_\r'x";
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        int len = pick(40);
        for (int i = 0; i < len; ++i)
            text += alphabet[size_t(pick(int(alphabet.size())))];
        std::string pattern;
        // About two thirds of the patterns are cut from the text, so that real matches are common.
        // The test on len also keeps pick from dividing by zero.
        if (len > 0 && pick(3) > 0) {
            int at = pick(len);
            // substr shortens the piece at the end of the text, so the pattern has one to four
            // characters and is never empty.
            pattern = text.substr(size_t(at), size_t(1 + pick(4)));
            // Changing the case of about a quarter of the letters gives patterns that match only
            // when case is ignored.
            for (char& c : pattern)
                if (pick(4) == 0)
                    c = c >= 'a' && c <= 'z' ? UpCaseChar(c) : LowCaseChar(c);
        } else {
            int n = 1 + pick(3);
            for (int i = 0; i < n; ++i)
                pattern += alphabet[size_t(pick(int(alphabet.size())))];
        }
        TSearch s;
        s.Backward = pick(2);
        s.WholeWord = pick(2);
        s.CaseSensitive = pick(2);
        // Ranges from -1 to len + 1, so starts just outside the text are tried at both ends.
        s.Start = pick(len + 3) - 1;
        // A quarter of the rounds take a limit from 0 to len + 1, which may cut a match short or
        // lie beyond the text.
        s.Limit = pick(4) == 0 ? pick(len + 2) : len - 1;
        TPlainStoreView view;
        view.SetRawText(text);
        // The offsets can be compared only if the store holds exactly the bytes that BruteForce
        // reads.
        ASSERT_EQ(view.Store().GetText(), text);
        TSkipTable table;
        ASSERT_EQ(Search(view, table, pattern, s), BruteForce(view, text, pattern, s))
            << "round " << round << " pattern '" << pattern << "' start " << s.Start << " limit " << s.Limit
            << " backward " << s.Backward << " word " << s.WholeWord << " case " << s.CaseSensitive;
    }
}

// Long texts cross many rows and the search's internal windows; long patterns exceed the byte tables.
TEST(SearchEdStreamTest, LongTextsAndLongPatterns)
{
    std::mt19937 rng(99);
    std::string text;
    // Three symbols in random order produce many partial matches, and the frequent line breaks
    // give the text its many rows.
    for (int i = 0; i < 300000; ++i)
        text += "ab\r"[rng() % 3];
    TPlainStoreView view;
    view.SetRawText(text);
    ASSERT_GT(view.Store().LineCount(), 1000);
    TSkipTable table;
    const int32_t len = int32_t(text.size());
    for (int round = 0; round < 60; ++round) {
        size_t n = 1 + rng() % 700;
        size_t at = rng() % (text.size() - n);
        std::string pattern = text.substr(at, n);
        int32_t start = int32_t(rng() % text.size());
        size_t forward = text.find(pattern, size_t(start));
        int32_t expectForward = forward == std::string::npos ? len : int32_t(forward);
        EXPECT_EQ(Search(view, table, pattern, {.Start = start}), expectForward) << "n " << n;
        // The highest offset where a backward match may begin. When it is negative it must not
        // reach rfind, since the conversion to size_t would turn it into a huge position and
        // search the whole text.
        int32_t top = start - int32_t(n) + 1;
        size_t backward = top < 0 ? std::string::npos : text.rfind(pattern, size_t(top));
        int32_t expectBackward = backward == std::string::npos ? len : int32_t(backward);
        EXPECT_EQ(Search(view, table, pattern, {.Backward = true, .Start = start}), expectBackward) << "n " << n;
    }
}

// In a UTF-8 text a byte that is no part of a sequence is the Windows-1252 character the window shows, and
// a pattern holding that character finds it: the match covers the byte alone.
TEST(SearchEdStreamTest, StrayBytesOfAUtf8TextMatchTheCharactersShown)
{
    struct Case {
        const char* Text;
        const char* Pattern;
        TSearch Search;
        // The expected match as a half-open byte range, or -1 for no match. The end can't be
        // derived from the pattern's length: "na\xC3\xAFve" has 6 bytes, but its match in "a
        // na\xEFve" covers only the 5 bytes from 2 to 7.
        int32_t Start, End;
    };
    const Case cases[] = {
        {"a na\xEFve", "na\xC3\xAFve", {}, 2, 7},
        {"na\xC3\xAFve na\xEFve", "na\xC3\xAFve", {.Start = 1}, 7, 12},
        {"NA\xEFVE", "na\xC3\xAFve", {.CaseSensitive = false}, 0, 5},
        {"x \x80 y", "\xE2\x82\xAC", {}, 2, 3},
        {"na\xEFve na\xEFve", "na\xC3\xAFve", {.Backward = true, .Start = 9}, 0, 5},
        {"na\xEFve na\xEFve", "na\xC3\xAFve", {.Backward = true, .Start = 10}, 6, 11},
        {"xna\xEFve na\xEFve", "na\xC3\xAFve", {.WholeWord = true}, 7, 12},
        {"na\xEFve", "na\xC3\xAFve", {.Limit = 3}, -1, -1}, // it runs past the limit
        // The valid sequence C3 AF is one character; its first byte alone is no "ï".
        {"\xC3\xAF", "\xC3\x83", {}, -1, -1},
    };
    for (const Case& c : cases) {
        TPlainStoreView view;
        view.SetRawText(c.Text);
        // The cases mean something only if the view reads the text as UTF-8, so this is settled
        // before the search.
        ASSERT_EQ(view.Store().CodePage(), TCodePage::Utf8);
        TSkipTable table;
        const int32_t limit = c.Search.Limit >= 0 ? c.Search.Limit : view.Store().TextLength() - 1;
        auto stream = CreateEdStreamAt(&view, 0);
        int32_t end = -1;
        const int32_t at = SearchEdStream(&view, *stream, limit, table, c.Search.WholeWord, c.Search.CaseSensitive,
                                          c.Search.Backward, c.Search.Start, c.Pattern, &end);
        if (c.Start < 0) {
            EXPECT_EQ(at, limit + 1) << c.Text;
        } else {
            EXPECT_EQ(at, c.Start) << c.Text;
            EXPECT_EQ(end, c.End) << c.Text;
        }
    }
}

// Texts mixing stray bytes and sequences across the search's windows, against a search of the text as shown.
TEST(SearchEdStreamTest, StrayBytesAgreeWithTheShownTextOnRandomTexts)
{
    std::mt19937 rng(77);
    // Neighbouring pieces can join: "\xC3" followed by "\x80" is a valid two-byte sequence and no
    // longer two stray bytes. What a byte stands for thus depends on what comes after it.
    const char* const pieces[] = {"a", "b", " ", "\xEF", "\xC3\xAF", "\x80", "\xE2\x82\xAC", "\xC3"};
    const char* const letters[] = {"a", "b", "\xC3\xAF", "\xE2\x82\xAC"};
    for (int round = 0; round < 400; ++round) {
        std::string text;
        const int count = int(rng() % 1500);
        for (int i = 0; i < count; ++i)
            text += pieces[rng() % 8];
        std::string pattern;
        for (int i = 0, n = 1 + int(rng() % 4); i < n; ++i)
            pattern += letters[rng() % 4];
        // Each pattern ends in a character of several bytes, so it can match both a sequence and,
        // where one exists, the stray byte shown as that character.
        pattern += letters[2 + rng() % 2]; // beyond ASCII
        const int32_t len = int32_t(text.size());
        TSearch s;
        s.Backward = rng() % 2;
        s.Start = len ? int32_t(rng() % uint32_t(len)) : 0;
        s.Limit = rng() % 3 == 0 && len ? int32_t(rng() % uint32_t(len)) : len - 1;

        const TShownUtf8 shown(text);
        const std::string& all = shown.Changed() ? shown.Text() : text;
        const int32_t end = std::min(s.Limit + 1, len);
        int32_t expected = s.Limit + 1, expectedEnd = -1;
        // Matches are found in the shown text and mapped back to byte offsets of the original.
        // Stepping by one, not by the pattern's length, also finds overlapping matches.
        for (size_t q = all.find(pattern); q != std::string::npos; q = all.find(pattern, q + 1)) {
            const int32_t ds = int32_t(shown.ToBytes(q)), de = int32_t(shown.ToBytes(q + pattern.size()));
            if (de > end)
                continue;
            if (!s.Backward && ds >= s.Start) {
                expected = ds, expectedEnd = de;
                break;
            }
            // No break here: later matches overwrite earlier ones, which leaves the last one whose
            // final byte is at or before the start.
            if (s.Backward && de <= s.Start + 1)
                expected = ds, expectedEnd = de;
        }
        TPlainStoreView view;
        view.SetRawText(text);
        TSkipTable table;
        auto stream = CreateEdStreamAt(&view, 0);
        int32_t foundEnd = -1;
        const int32_t at = SearchEdStream(&view, *stream, s.Limit, table, false, true, s.Backward, s.Start, pattern,
                                          &foundEnd);
        ASSERT_EQ(at, expected) << "round " << round << " start " << s.Start << " limit " << s.Limit << " backward "
                                << s.Backward;
        // A miss has no end to compare; its position was already checked against limit + 1.
        if (expectedEnd >= 0) {
            ASSERT_EQ(foundEnd, expectedEnd) << "round " << round;
        }
    }
}

TEST(SearchEdStreamTest, UsesTheEditorsWordRules)
{
    // An editor whose words may contain dots.
    class TDottedView : public TPlainStoreView {
    public:
        // With the dot inside a word, the "cat" at 2 in "a.cat cat" is only part of one, and the
        // answer is 6. The plain view accepts it at 2 with the same table and pattern, so the
        // outcome must come from the view passed in.
        bool CharIsInWord(char c) const override { return c == '.' || TPlainStoreView::CharIsInWord(c); }
    };
    TDottedView view;
    view.SetRawText("a.cat cat");
    TSkipTable table;
    EXPECT_EQ(Search(view, table, "cat", {.WholeWord = true}), 6);
    TPlainStoreView plain;
    plain.SetRawText("a.cat cat");
    EXPECT_EQ(Search(plain, table, "cat", {.WholeWord = true}), 2);
}

} // namespace
