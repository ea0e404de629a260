/*
 * Exercises the keyword tables in three ways: matching at a stream position, walking and changing
 * the table, and saving and loading it. The match tests add keywords with a state set and a group
 * for the next character, then step a stream over a text held by a view. The table tests use Find,
 * the group count and the record lists to see what an addition or a Clear left behind. The stream
 * tests compare saved bytes to tell whether two tables are equal.
 */
#include "editor/core/base/quillopane_errors.h"
#include "editor/core/lang/syntax_keywords.h"
#include "editor/core/text/ed_stream.h"
#include "tests/editor/core/lang/langset_support.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

TQP_CharGroup Group(const char* text)
{
    TQP_CharGroup g;
    if (*text)
        g.Parse(text, 1);
    return g;
}

// One search and its outcome. A failed search still gives Length 1 and moves the stream one step,
// so "zz" from 0 ends at 1.
struct MatchCase {
    const char* Text;
    int32_t Start;
    bool Forward;
    int CaseSensitive;
    std::vector<int> States;
    intptr_t Value;    // 0 = no match
    int32_t Length;
    // Forwards this is Start + Length. Backwards the stream stops on the last matched character:
    // "beach" from 4 with length 4 ends at 1, not 0.
    int32_t After;     // stream position afterwards
};

TEST(KeywordsMatch, LongestValidKeywordInBothDirections)
{
    TSyntaxKeywords kw;
    kw.AddKeyword("for", 0, 1, TStateSet{0}, Group("[a-z]"));       // next character must be a letter
    kw.AddKeyword("foreach", 0, 2, TStateSet{0}, Group("[^a-z]"));  // next character must not be one
    kw.AddKeyword("forum", 0, 3, TStateSet{5}, Group(""));
    kw.AddKeyword("echo", 0, 4, TStateSet{0}, Group("[^a-z]"));
    kw.AddKeyword("Echo", 1, 5, TStateSet{1}, Group(""));
    kw.AddKeyword("hcae", 0, 6, TStateSet{0}, Group(""));           // "each" read backwards

    const MatchCase cases[] = {
        {"foreach(", 0, true, 0, {0}, 2, 7, 7},
        {"forex", 0, true, 0, {0}, 1, 3, 3},      // "for" followed by a letter
        {"foreachx", 0, true, 0, {0}, 1, 3, 3},   // "foreach" may not be followed by a letter
        {"forum", 0, true, 0, {0}, 1, 3, 3},      // "forum" lives in state 5 only
        {"forum", 0, true, 0, {0, 5}, 3, 5, 5},
        {"ECHO ", 0, true, 0, {0}, 4, 4, 4},      // a case-insensitive search folds the text
        {"ECHO ", 0, true, 1, {0}, 0, 1, 1},
        {"Echo", 0, true, 1, {1}, 5, 4, 4},       // end of text: no character follows
        {"xx echo", 3, true, 0, {0}, 4, 4, 7},
        {"zz", 0, true, 0, {0}, 0, 1, 1},
        {"each", 3, false, 0, {0}, 6, 4, 0},      // backwards to the text start
        {"beach", 4, false, 0, {0}, 6, 4, 1},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(std::string(c.Text) + (c.Forward ? " forward" : " backward"));
        langset::SelectionView view;
        view.SetRawText(c.Text);
        auto stream = CreateEdStreamAt(&view, c.Start);
        kw.CurrentStates = TStateSet();
        for (int s : c.States)
            kw.CurrentStates.Include(s);
        int32_t length = -1, startPos = -1, startOffset = -1;
        const TKeywordRecord* r = kw.Match(*stream, c.CaseSensitive, length, startPos, startOffset, c.Forward);
        EXPECT_EQ(r ? r->Value : 0, c.Value);
        EXPECT_EQ(length, c.Length);
        EXPECT_EQ(stream->GetPosition(), c.After);
        EXPECT_EQ(startPos, c.Start);
        EXPECT_EQ(startOffset, c.Start);
    }
}

// Here the group is the obstacle: "for" is reached, but the "e" of "forex" lies in a-z. With no
// other keyword to fall back on, Match returns null and advances by one.
TEST(KeywordsMatch, WordEndGroupThatExcludesLettersGivesNoMatch)
{
    TKeywords kw;
    kw.AddKeyword("for", 0, 1, TStateSet{0}, Group("[^a-z]"));
    langset::SelectionView view;
    view.SetRawText("forex");
    auto stream = CreateEdStreamAt(&view, 0);
    int32_t length, startPos, startOffset;
    EXPECT_EQ(kw.Match(*stream, 0, length, startPos, startOffset, true), nullptr);
    EXPECT_EQ(length, 1);
    EXPECT_EQ(stream->GetPosition(), 1);
}

TEST(KeywordsFind, OnlyAWholeWalkFindsANode)
{
    TKeywords kw;
    kw.AddKeyword("for", 0, 1, TStateSet{0}, TQP_CharGroup());
    kw.AddKeyword("foreach", 0, 2, TStateSet{0}, TQP_CharGroup());
    const TKeywordNode* n = kw.Find("FOR", 0);
    ASSERT_NE(n, nullptr);
    ASSERT_NE(n->Keywords, nullptr);
    EXPECT_EQ(n->Keywords->Value, 1);
    EXPECT_EQ(kw.Find("forx", 0), nullptr); // "forx" is not "for"
    EXPECT_EQ(kw.Find("FOR", 1), nullptr);
    EXPECT_EQ(kw.Find("", 0), nullptr);
    // The walk for "fore" ends on a node on the way to "foreach", so Find returns it although no
    // keyword ends there. A caller must check Keywords as well as the node.
    const TKeywordNode* prefix = kw.Find("fore", 0);
    ASSERT_NE(prefix, nullptr);
    EXPECT_EQ(prefix->Keywords, nullptr);
}

TEST(KeywordsAdd, DuplicatesInOverlappingStatesAreRefusedWithoutChange)
{
    TKeywords kw;
    kw.AddKeyword("echo", 0, 1, TStateSet{0, 1}, TQP_CharGroup());
    // The same word is allowed again because state 2 is not in {0, 1}; the node then carries two
    // records.
    kw.AddKeyword("echo", 0, 2, TStateSet{2}, TQP_CharGroup());
    try {
        // State 1 overlaps the first record, which is enough to refuse the word. State 7 and the
        // group "x" are new, so either would be visible afterwards if the addition had been half
        // done.
        kw.AddKeyword("ECHO", 0, 3, TStateSet{1, 7}, Group("x"));
        FAIL() << "no error";
    } catch (const EKeywords& e) {
        EXPECT_STREQ(e.what(), "Duplicate keyword - 'ECHO'");
    }
    // The failed addition left neither a record nor a group nor widened node states behind.
    EXPECT_EQ(kw.Groups().Count(), 1);
    const TKeywordNode* n = kw.Find("echo", 0);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->States, (TStateSet{0, 1, 2}));
    int records = 0;
    for (const TKeywordRecord* r = n->Keywords; r; r = r->Next)
        ++records;
    EXPECT_EQ(records, 2);
    kw.AddKeyword("", 0, 9, TStateSet{0}, TQP_CharGroup());
    EXPECT_EQ(kw.Groups().Count(), 1);
}

// Each word extends the one before, so the nodes form a single chain and are released from the far
// end: 3, 2, 1.
TEST(KeywordsClear, ReportsEveryValueDeepestFirst)
{
    TKeywords kw;
    std::vector<intptr_t> freed;
    kw.OnFreeKeyword = [&freed](intptr_t v) { freed.push_back(v); };
    kw.AddKeyword("a", 0, 1, TStateSet{0}, TQP_CharGroup());
    kw.AddKeyword("ab", 0, 2, TStateSet{0}, TQP_CharGroup());
    kw.AddKeyword("abc", 0, 3, TStateSet{0}, TQP_CharGroup());
    kw.Clear();
    EXPECT_EQ(freed, (std::vector<intptr_t>{3, 2, 1}));
    EXPECT_EQ(kw.Find("a", 0), nullptr);
    EXPECT_EQ(kw.Groups().Count(), 1); // the empty group stays id 0
}

TEST(SyntaxKeywordsStream, RoundTripAndDamageLeaveATableWhole)
{
    TSyntaxKeywords kw;
    kw.AddKeyword("Begin", 1, 10, TStateSet{0, 3}, Group("[^A-Za-z0-9_]"));
    kw.AddKeyword("End", 1, 11, TStateSet{0}, Group(""));
    const std::string bytes = langset::StreamBytes(kw);
    // case flag, count, then "Begin" with its group, states and value, ..., and the closing empty word.
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x01\0\0\0\x02\0\0\0", 8));
    EXPECT_EQ(bytes.substr(8, 6), std::string("\x05" "Begin"));
    EXPECT_EQ(bytes.back(), '\0');
    // After each word come 73 bytes. The words take 6 and 4 with their length byte, so the sum is
    // 8 + 146 + 10 + 1 = 165.
    EXPECT_EQ(bytes.size(), 8u + 2 * (37 + 32 + 4) + 6 + 4 + 1);

    TSyntaxKeywords loaded;
    TMemoryStream ms(bytes);
    loaded.LoadFromStream(ms);
    EXPECT_EQ(langset::StreamBytes(loaded), bytes);
    EXPECT_EQ(loaded.CaseFlag(), 1);
    ASSERT_NE(loaded.Find("Begin", 1), nullptr);

    TSyntaxKeywords other;
    other.AddKeyword("keep", 0, 1, TStateSet{0}, TQP_CharGroup());
    const std::string before = langset::StreamBytes(other);
    std::string extra = bytes;
    // Byte 4 is the low byte of the count. With 1 there, "End" stands where the closing empty word
    // is expected.
    extra[4] = 1; // one word counted, two present
    std::vector<std::string> damaged = {extra};
    // Takes each proper prefix, from the empty stream to the one that lacks just the closing byte.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
        damaged.push_back(bytes.substr(0, cut));
    for (const std::string& bad : damaged) {
        TMemoryStream in(bad);
        EXPECT_THROW(other.LoadFromStream(in), EQuillopane) << bad.size();
        EXPECT_EQ(langset::StreamBytes(other), before);
    }
    ASSERT_NE(other.Find("keep", 0), nullptr);
}

TEST(SyntaxKeywordsStream, DuplicateInStreamIsRefused)
{
    TSyntaxKeywords kw;
    kw.AddKeyword("if", 0, 1, TStateSet{0}, TQP_CharGroup());
    std::string bytes = langset::StreamBytes(kw);
    // Append the same word again: the count becomes 2 and the closing empty word moves to the end.
    std::string word = bytes.substr(8, bytes.size() - 9);
    // Here word is 3 + 73 = 76 bytes, and the stream grows from 85 to 84 + 76 + 1 = 161.
    bytes = bytes.substr(0, bytes.size() - 1) + word + std::string(1, '\0');
    // The count has to agree with the words present, or the load could fail for that reason
    // instead of the duplicate.
    bytes[4] = 2;
    TSyntaxKeywords target;
    TMemoryStream ms(bytes);
    EXPECT_THROW(target.LoadFromStream(ms), EKeywords);
    // The first "if" comes before the duplicate in the stream, yet it does not reach the table.
    EXPECT_TRUE(target.Words().empty());
}

} // namespace
