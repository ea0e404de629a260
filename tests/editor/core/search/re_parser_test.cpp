/*
 * Checks the regular expression parser by itself: errors for bad patterns, the extent of matches
 * and sub-expressions, backward search, the search bounds and the expansion of replacements. A
 * test compiles a pattern, opens a stream on a view of the text and calls MatchStream, which
 * searches from the stream's position; the result is then read from the parser. View and stream
 * have to live until the sub-expressions are read, so TSearcher keeps them with the parser.
 * Positions in the text count from 0, those of compile errors from 1.
 */
#include "editor/core/base/quillopane_errors.h"
#include "editor/core/search/re_parser.h"
#include "editor/core/text/ed_stream.h"
#include "editor/core/text/plain_store_view.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

struct TFound {
    bool Found = false;
    int32_t Start = -1;
    int32_t End = -1;
    std::string Text;
};

// Sub-expression texts are read through the searched stream, so the text stays alive with the parser.
struct TSearcher {
    TREParser Re;
    TPlainStoreView View;
    std::unique_ptr<TEdStream> Stream;

    // Each call replaces text, program and stream, so sub-expressions of the previous match have
    // to be read before it. Finding nothing is not an error and leaves Start and End at -1.
    TFound Find(const std::string& pattern, const std::string& text, int32_t from = 0, bool forward = true)
    {
        View.SetRawText(text);
        EXPECT_TRUE(Re.Compile(pattern)) << pattern << ": " << Re.LastErrorMessage();
        Stream = CreateEdStreamAt(&View, from);
        TFound f;
        f.Found = Re.MatchStream(Stream.get(), forward);
        EXPECT_EQ(Re.LastError(), reNoError) << pattern;
        if (f.Found) {
            f.Start = Re.MatchStart();
            f.End = Re.MatchEnd();
            f.Text = Re.SubExprText(0);
        }
        return f;
    }
};

TEST(REParserTest, CompileErrors)
{
    const struct {
        std::string pattern;
        const char* message;
        // The character where compiling gave up, or one past the end if the pattern ran out: a**
        // gives 3 for the second star, (a gives 3 for the missing parenthesis. In the last case
        // eight groups and the double bar's two make ten, reported at 29, after the pattern's 28
        // characters.
        int position;
    } cases[] = {
        {"", "Invalid parameter", 1},
        {"a**", "Nested repeat", 3},
        {"a?*", "Nested repeat", 3},
        {"a{2}+", "Nested repeat", 5},
        {"*a", "Invalid repeat", 1},
        {"a|+", "Invalid repeat", 3},
        {"()*", "Invalid repeat", 3},
        {"(a|)+", "Invalid repeat", 5},
        {"^*", "Invalid repeat", 2},
        {"$+", "Invalid repeat", 2},
        {"(b?){2}", "Invalid repeat", 5},
        {"a{3,2}", "Invalid range", 6},
        {"a{}", "Invalid range", 3},
        {"a{,}", "Invalid range", 4},
        {"a{2", "Invalid range", 4},
        {"a{2x}", "Invalid range", 4},
        {"a{70000}", "Invalid range", 7},
        {"[z-a]", "Invalid range", 4},
        {"[]", "Unmatched bracket", 3},
        {"[ab", "Unmatched bracket", 4},
        {"(a", "Unmatched parenthesis", 3},
        {"a)", "Unmatched parenthesis", 2},
        {"(a))", "Unmatched parenthesis", 4},
        {"\\x", "Hex digit expected", 3},
        {"\\xg", "Hex digit expected", 3},
        {"a\\", "Unexpected end of input", 3},
        {"[a\\", "Unexpected end of input", 4},
        {"\"a\\", "Unexpected end of input", 4},
        {"\"ab", "' expected", 4},
        {"((((((((((a))))))))))", "Too many sub-expressions", 10},
        {"(a)(b)(c)(d)(e)(f)(g)(h)x||y", "Too many sub-expressions", 29},
    };
    for (const auto& c : cases) {
        TREParser re;
        EXPECT_FALSE(re.Compile(c.pattern)) << c.pattern;
        EXPECT_EQ(re.LastErrorMessage(), c.message) << c.pattern;
        EXPECT_EQ(re.LastErrorPos(), c.position) << c.pattern;
    }
}

TEST(REParserTest, Matches)
{
    // Repeats take what they can and give back when the rest fails. In (a{1,2}){2}c on aac the
    // first pass takes both a's and the second finds none, so the first gives one back and the
    // match ends at 3. On "\rx" the pattern ^$ matches empty at 0: the text start satisfies ^ and
    // the CR ahead satisfies $.
    const struct {
        const char* pattern;
        const char* text;
        int32_t start; // -1: no match
        int32_t end;
    } cases[] = {
        {"ab||cd", "ab", 0, 2},
        {"ab||cd", "abcd", 0, 4},
        {"ab||cd", "cd", 0, 2},
        {"ab||cd", "cdab", 0, 4},
        {"ab||cd", "ac", -1, -1},
        {"a{2,3}", "a", -1, -1},
        {"a{2,3}", "aa", 0, 2},
        {"a{2,3}", "aaaa", 0, 3},
        {"a{,2}", "b", 0, 0},
        {"a{2,}", "aaaaa", 0, 5},
        {"a{3}", "aa aaa", 3, 6},
        {"a{0}b", "ab", 1, 2},            // zero repetitions
        {"(ab){2}", "abab", 0, 4},
        {"(a{1,2}){2}c", "aac", 0, 3},    // backtracking restores the counters
        {"(a|ab){2}c", "aabc", 0, 4},
        {"\\x41B", "xAB", 1, 3},
        {"\\X41", "A", 0, 1},
        {"\\101", "A", 0, 1},
        {"\\777", "?7", 0, 2},            // the third digit would leave the character range
        {"\\N", "a\rb", 1, 2},            // \n is CR, either case
        {"a\\nb", "a\rb", 0, 3},
        {"x$", "ax\rb", 1, 2},
        {"x$", "ax", -1, -1},
        {"^b", "a\rb", 2, 3},             // "^" passes over the line break before the line
        {"^a", "ab", 0, 1},               // and stands at the text start without one
        {"^$", "\rx", 0, 0},
        {"^x", "\rx", 1, 2},
        {".x", "\rxax", 2, 4},            // "." is not the line end
        {"[^a]", "a\r", 1, 2},
        {"[]a]+", "x]a]", 1, 4},
        {"[a-c-]+", "x-ab-", 1, 5},
        {"\\d+", "ab123c", 2, 5},
        {"\\D\\W", "1a 1", 1, 3},
        {"a\\sb", "a\rb", 0, 3},
        {"\\w+", "--a_9--", 2, 5},
        {"\"a.b\"", "axb a.b", 4, 7},     // a quoted string is literal
        {"\"a\\\"b\"", "a\"b", 0, 3},
        {"x\"\"y", "xy", 0, 2},
        {"a|", "b", 0, 0},
        {"(a|b)*c", "abbac", 0, 5},
        {"a*ab", "aaab", 0, 4},
        {"[ab]+b", "aabab", 0, 5},
        {"(x+x+)+y", "xxxy", 0, 4},
        {"\\ b", "a b", 1, 3},
    };
    for (const auto& c : cases) {
        TSearcher re;
        TFound f = re.Find(c.pattern, c.text);
        EXPECT_EQ(f.Found, c.start >= 0) << c.pattern << " in " << c.text;
        EXPECT_EQ(f.Start, c.start) << c.pattern << " in " << c.text;
        EXPECT_EQ(f.End, c.end) << c.pattern << " in " << c.text;
    }
}

TEST(REParserTest, DoubleBarCountsTwoGroups)
{
    TSearcher re;
    // The text has the sides in reverse order, yet the groups follow the pattern: 1 is the left
    // side, 2 the right.
    TFound f = re.Find("ab||cd", "xcdab");
    ASSERT_TRUE(f.Found);
    EXPECT_EQ(re.Re.SubExprCount(), 2);
    EXPECT_EQ(re.Re.SubExprText(1), "ab");
    EXPECT_EQ(re.Re.SubExprText(2), "cd");
    f = re.Find("(x)a||b", "bxa");
    EXPECT_EQ(f.Text, "bxa");
    EXPECT_EQ(re.Re.SubExprCount(), 3);
    EXPECT_EQ(re.Re.SubExprText(1), "xa"); // the added group comes before the one inside it
    EXPECT_EQ(re.Re.SubExprText(2), "x");
    EXPECT_EQ(re.Re.SubExprText(3), "b");
    f = re.Find("(x)a||b", "b");
    // b alone satisfies the double bar, so the left side's group is unset and reads as -1.
    EXPECT_EQ(re.Re.SubExprStart(1), -1);
    EXPECT_EQ(re.Re.SubExprText(3), "b");
}

TEST(REParserTest, SubExpressionsFollowBacktracking)
{
    TSearcher re;
    // After a the alternative c fails, so the second group takes bcd, from 1 to 4. d* is then
    // empty at 4: a group that matched nothing has a position, while one that took no part has -1.
    TFound f = re.Find("(a|ab)(c|bcd)(d*)", "abcd");
    ASSERT_TRUE(f.Found);
    EXPECT_EQ(re.Re.SubExprText(1), "a");
    EXPECT_EQ(re.Re.SubExprText(2), "bcd");
    EXPECT_EQ(re.Re.SubExprText(3), "");
    EXPECT_EQ(re.Re.SubExprStart(3), 4);
    // The second pass takes b through the other alternative and leaves group 2 as the first pass
    // set it.
    f = re.Find("((a)|b)+", "ab");
    EXPECT_EQ(re.Re.SubExprText(1), "b");
    EXPECT_EQ(re.Re.SubExprText(2), "a");
    f = re.Find("(a)|b", "b");
    EXPECT_EQ(re.Re.SubExprStart(1), -1);
}

TEST(REParserTest, BackwardSearch)
{
    // The direction is that of the candidate starts; a match still runs forward, so b+ in abbb
    // from 4 tries 3 first and gives a single b. For ^a in "a\ra" the start at 2 fails, and the
    // one at 1 passes over the CR and reports 2.
    const struct {
        const char* pattern;
        const char* text;
        int32_t from;
        int32_t start;
    } cases[] = {
        {"ab", "ab ab", 5, 3},  // at the end of the text the search starts one back
        {"ab", "ab ab", 2, 0},
        {"ab", "ab ab", 3, 3},
        {"b+", "abbb", 4, 3},
        {"^a", "a\ra", 3, 2},
        {"x", "abc", 3, -1},
    };
    for (const auto& c : cases) {
        TSearcher re;
        TFound f = re.Find(c.pattern, c.text, c.from, false);
        EXPECT_EQ(f.Start, c.start) << c.pattern << " in " << c.text << " from " << c.from;
    }
}

TEST(REParserTest, MatchRecordAndStream)
{
    TPlainStoreView view;
    view.SetRawText("one two");
    TREParser re;
    ASSERT_TRUE(re.Compile("t(w)o"));
    auto stream = CreateEdStreamAt(&view, 0);
    ASSERT_TRUE(re.MatchStream(stream.get(), true));
    EXPECT_EQ(re.GetMatchPos(0), 4);
    EXPECT_EQ(re.GetMatchPos(re.MatchEndIndex()), 7);
    // 255 is the last index accepted; an entry that the match does not use reads as -1.
    EXPECT_EQ(re.GetMatchPos(255), -1);
    EXPECT_EQ(stream->GetPosition(), 7);
    EXPECT_THROW(re.GetMatchPos(256), EQuillopane);
    try {
        re.GetMatchPos(256);
    } catch (const EQuillopane& e) {
        EXPECT_STREQ(e.what(), "Index range error");
    }
    // The first match left the stream at 7, the end of the text, so nothing more is found. That is
    // not an error, but it clears the match record.
    EXPECT_FALSE(re.MatchStream(stream.get(), true));
    EXPECT_EQ(re.LastError(), reNoError);
    EXPECT_EQ(re.MatchStart(), -1);
}

TEST(REParserTest, FailedCompileForgetsTheProgram)
{
    TPlainStoreView view;
    view.SetRawText("abc");
    TREParser re;
    ASSERT_TRUE(re.Compile("b"));
    EXPECT_TRUE(re.Compile("b"));
    // The failed compile drops the program for b too; had it stayed, the search below would find b
    // at 1.
    EXPECT_FALSE(re.Compile("b("));
    EXPECT_EQ(re.Pattern(), "");
    auto stream = CreateEdStreamAt(&view, 0);
    EXPECT_FALSE(re.MatchStream(stream.get(), true));
    EXPECT_EQ(re.LastErrorMessage(), "Invalid parameter");
    ASSERT_TRUE(re.Compile("c"));
    // A null stream fails this call alone: the program for c stays, and the next search uses it.
    EXPECT_FALSE(re.MatchStream(nullptr, true));
    EXPECT_EQ(re.LastErrorMessage(), "Invalid parameter");
    EXPECT_TRUE(re.MatchStream(stream.get(), true));
    EXPECT_EQ(re.MatchStart(), 2);
}

// Matches are not limited in length, and neither are their sub-expressions.
TEST(REParserTest, LongMatches)
{
    // The a's are at 1 to 5000 and b is at 5001, so a match up to b ends at 5002.
    std::string text = "x" + std::string(5000, 'a') + "b";
    TSearcher re;
    TFound f = re.Find("(a+)b", text);
    EXPECT_EQ(f.Start, 1);
    EXPECT_EQ(f.End, 5002);
    EXPECT_EQ(re.Re.SubExprText(1), std::string(5000, 'a'));
    f = re.Find("(a|c)*b", text);
    EXPECT_EQ(f.End, 5002);
    // A repeated group keeps its last pass, here the single a at 5000.
    EXPECT_EQ(re.Re.SubExprStart(1), 5000);
    f = re.Find("x.{4000}", text);
    EXPECT_EQ(f.End, 4001);
}

TEST(REParserTest, TenMegabytes)
{
    TPlainStoreView view;
    view.SetRawText(std::string(10 * 1024 * 1024, 'a') + "b");
    const int32_t len = view.Store().TextLength();
    TREParser re;
    auto stream = CreateEdStreamAt(&view, 0);

    // The first candidate takes the whole text, 10,485,760 a's and the b, so one long repeat must
    // stay within the default bounds.
    ASSERT_TRUE(re.Compile("a+b"));
    EXPECT_TRUE(re.MatchStream(stream.get(), true));
    EXPECT_EQ(re.MatchEnd(), len);

    // An exponential search ends at the step bound, a deep one at the stack bound, both with an error.
    for (const char* pattern : {"(a+)+c", "(aa|a)*c"}) {
        // The text has no c, so neither pattern can match, and the ways to divide the a's are too
        // many to try.
        ASSERT_TRUE(re.Compile(pattern));
        stream->SetPosition(0);
        EXPECT_FALSE(re.MatchStream(stream.get(), true)) << pattern;
        EXPECT_EQ(re.LastErrorMessage(), "Backtracking limit exceeded") << pattern;
    }
}

TEST(REParserTest, StepBoundCoversTheWholeSearch)
{
    std::string text;
    // 300 runs of nine characters give 2700 characters without a b: more starts to try than the
    // 2000 steps allowed below.
    for (int i = 0; i < 300; ++i)
        text += "aaaaaaaa ";
    TPlainStoreView view;
    view.SetRawText(text);
    TREParser re;
    ASSERT_TRUE(re.Compile("a*b"));
    auto stream = CreateEdStreamAt(&view, 0);
    EXPECT_FALSE(re.MatchStream(stream.get(), true));
    EXPECT_EQ(re.LastError(), reNoError);
    // No single candidate needs many steps; together they pass the bound.
    re.SetStepLimit(2000, 0);
    stream->SetPosition(0);
    EXPECT_FALSE(re.MatchStream(stream.get(), true));
    EXPECT_EQ(re.LastError(), reBacktrackLimit);
}

TEST(REParserTest, ExpandReplacement)
{
    TPlainStoreView view;
    view.SetRawText("key=value;");
    TREParser re;
    ASSERT_TRUE(re.Compile("(\\w+)=(\\w+)"));
    auto stream = CreateEdStreamAt(&view, 0);
    ASSERT_TRUE(re.MatchStream(stream.get(), true));
    // One or two digits after % name a sub-expression; one that does not exist gives nothing, and
    // so does %0. Before another character the % is dropped, as in %x. \n gives CR and \r gives
    // LF. In x\400y octal 400 is 256, more than the 255 a character can hold, so the y is lost as
    // well. A % or backslash at the very end is kept.
    const struct {
        const char* replacement;
        std::string expected;
    } cases[] = {
        {"%2=%1", "value=key"},
        {"%%1", "%1"},
        {"%10", ""},              // sub-expression 10, not 1 and a 0
        {"%0%3%x", "x"},
        {"a\\nb\\rc", "a\rb\nc"},
        {"\\t\\s\\b\\f", std::string("\t \b\f")},
        {"\\101\\x42\\x4", "AB\x04"},
        {"x\\400y", "x"},         // a value beyond a character ends the text
        {"x\\xy", "x"},
        {"\\\\\\q", "\\q"},
        {"end%", "end%"},
        {"end\\", "end\\"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandReplacement(re, c.replacement), c.expected) << c.replacement;
}

} // namespace
