/*
 * Checks the character stream that CreateEdStreamAt opens on a view's text. Whatever moves it, be
 * it Next, Back, Seek, SetPosition or Read, its position, row number and current character must
 * stay in step. Most tests drive one stream through several moves, so an expectation depends on
 * the moves before it. The fixture's short text covers row changes and both ends; separate tests
 * take an empty text and rows split without a line break.
 */
#include "editor/core/text/ed_stream.h"
#include "editor/core/text/plain_store_view.h"
#include "platform/exceptions.h"
#include <gtest/gtest.h>

namespace {

// Rows "ab$", "c$", "de" (the text ends without CR).
struct StreamFixture : ::testing::Test {
    TPlainStoreView view;
    // The offsets are a 0, b 1, CR 2, c 3, CR 4, d 5 and e 6, and 7 is the position past the end.
    void SetUp() override { view.Store().SetText("ab\rc\rde"); }
};

} // namespace

TEST_F(StreamFixture, NextWalksAcrossRowsToThePastEndPosition)
{
    auto s = CreateEdStreamAt(&view, 0);
    std::string seen;
    std::vector<int32_t> rows;
    while (!s->Eof()) {
        seen += s->CurChar();
        rows.push_back(s->RowNumber());
        s->Next();
    }
    EXPECT_EQ(seen, "ab\rc\rde");
    // A line break belongs to the row it ends, so offsets 2 and 4 still report rows 0 and 1.
    EXPECT_EQ(rows, (std::vector<int32_t>{0, 0, 0, 1, 1, 2, 2}));
    EXPECT_EQ(s->GetPosition(), 7);
    EXPECT_EQ(s->CurChar(), '\0');
    s->Next(); // at the very end nothing moves
    EXPECT_EQ(s->GetPosition(), 7);
    EXPECT_EQ(s->RowNumber(), 2);
}

TEST_F(StreamFixture, BackWalksToTheFirstCharacterAndStops)
{
    auto s = CreateEdStreamAt(&view, 7);
    EXPECT_TRUE(s->Eof());
    std::string seen;
    // Back moves first and the character is read afterwards, so the first one seen from position 7
    // is the "e" at 6.
    for (int i = 0; i < 7; ++i) {
        s->Back();
        seen += s->CurChar();
    }
    EXPECT_EQ(seen, "ed\rc\rba");
    EXPECT_EQ(s->GetPosition(), 0);
    EXPECT_EQ(s->RowNumber(), 0);
    s->Back();
    EXPECT_EQ(s->GetPosition(), 0);
    EXPECT_EQ(s->CurChar(), 'a');
}

// A position of -1 stands for the caret. Other positions outside the text are pulled to the
// nearest end: -7 becomes 0 and 99 becomes 7.
TEST_F(StreamFixture, CreateAtCaretClampsAndEof)
{
    view.SetCaret(3);
    auto atCaret = CreateEdStreamAt(&view, -1);
    EXPECT_EQ(atCaret->GetPosition(), 3);
    EXPECT_EQ(atCaret->CurChar(), 'c');
    EXPECT_EQ(atCaret->RowNumber(), 1);
    EXPECT_EQ(CreateEdStreamAt(&view, -7)->GetPosition(), 0);
    auto past = CreateEdStreamAt(&view, 99);
    EXPECT_EQ(past->GetPosition(), 7);
    EXPECT_TRUE(past->Eof());
}

TEST_F(StreamFixture, SeekFromEachOrigin)
{
    auto s = CreateEdStreamAt(&view, 0);
    EXPECT_EQ(s->Seek(0, TSeekOrigin::soEnd), 7);
    // From the end, the offset counts backwards as a positive number: 7 - 3 = 4. From the current
    // position it is signed, so -3 then leads from 4 to 1.
    EXPECT_EQ(s->Seek(3, TSeekOrigin::soEnd), 4);
    EXPECT_EQ(s->CurChar(), '\r');
    EXPECT_EQ(s->RowNumber(), 1);
    EXPECT_EQ(s->Seek(0, TSeekOrigin::soCurrent), 4);
    EXPECT_EQ(s->Seek(-3, TSeekOrigin::soCurrent), 1);
    EXPECT_EQ(s->CurChar(), 'b');
    EXPECT_EQ(s->Seek(5, TSeekOrigin::soBeginning), 5);
    EXPECT_EQ(s->CurChar(), 'd');
    EXPECT_EQ(s->RowNumber(), 2);
}

// Unlike creation, SetPosition does not clamp the position it reports. Only the place within the
// rows stops at the nearest end, so position 20 goes with offset 2 of the last row, and -4 with
// offset 0 of row 0.
TEST_F(StreamFixture, SetPositionBeyondTheEndsKeepsThePositionButStopsTheRow)
{
    auto s = CreateEdStreamAt(&view, 2);
    s->SetPosition(20);
    EXPECT_EQ(s->GetPosition(), 20);
    EXPECT_TRUE(s->Eof());
    EXPECT_EQ(s->Offset(), 2); // end of the last row "de"
    s->SetPosition(-4);
    EXPECT_EQ(s->GetPosition(), -4);
    EXPECT_EQ(s->Offset(), 0);
    EXPECT_EQ(s->RowNumber(), 0);
}

// Back inside after a position beyond either end, the stream reads the characters of the new position.
TEST_F(StreamFixture, SetPositionBackInsideAfterLeavingTheText)
{
    struct { int32_t outside; int32_t inside; char ch; int32_t row; } cases[] = {
        {20, 3, 'c', 1}, {20, 0, 'a', 0}, {8, 6, 'e', 2}, {-4, 3, 'c', 1}, {-1, 5, 'd', 2}, {-4, 0, 'a', 0},
    };
    for (const auto& c : cases) {
        // A new stream for each case makes the jump outside the only thing that can disturb the
        // return.
        auto s = CreateEdStreamAt(&view, 2);
        s->SetPosition(c.outside);
        s->SetPosition(c.inside);
        EXPECT_EQ(s->GetPosition(), c.inside) << c.outside << " -> " << c.inside;
        EXPECT_EQ(s->CurChar(), c.ch) << c.outside << " -> " << c.inside;
        EXPECT_EQ(s->RowNumber(), c.row) << c.outside << " -> " << c.inside;
        EXPECT_FALSE(s->Eof());
    }
}

TEST_F(StreamFixture, ReadCopiesAcrossRowsAndStopsAtTheEnd)
{
    auto s = CreateEdStreamAt(&view, 1);
    char buf[16] = {};
    EXPECT_EQ(s->Read(buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "b\rc");
    EXPECT_EQ(s->GetPosition(), 4);
    EXPECT_EQ(s->CurChar(), '\r');
    // Only three characters remain from position 4, so a request for 16 returns 3, and the next
    // one returns 0 instead of failing.
    EXPECT_EQ(s->Read(buf, 16), 3);
    EXPECT_EQ(std::string(buf, 3), "\rde");
    EXPECT_EQ(s->Read(buf, 16), 0);
    try {
        s->Write("x", 1);
        // Reached only when Write does not throw, which makes a silent write a failure.
        FAIL();
    } catch (const EStreamError& e) {
        EXPECT_STREQ(e.what(), "Cannot write to a read-only stream");
    }
}

TEST(EdStream, EmptyTextIsEofAtOnce)
{
    TPlainStoreView view;
    auto s = CreateEdStreamAt(&view, 0);
    EXPECT_TRUE(s->Eof());
    char buf[4];
    EXPECT_EQ(s->Read(buf, 4), 0);
    s->Next();
    s->Back();
    EXPECT_EQ(s->GetPosition(), 0);
    EXPECT_EQ(s->Seek(0, TSeekOrigin::soEnd), 0);
}

TEST(EdStream, LongRowsAreWalkedWholeBothWays)
{
    TPlainStoreView view;
    std::string text;
    for (int i = 0; i < 6000; ++i)
        text += char('a' + i % 26);
    view.Store().SetText(text);
    // The 6000 characters hold no line break, yet the store keeps them in three rows. Row numbers
    // therefore count stored rows, and the walks must cross these joints without skipping or
    // repeating a character.
    ASSERT_EQ(view.Store().LineCount(), 3);
    auto s = CreateEdStreamAt(&view, 0);
    for (size_t i = 0; i < text.size(); ++i) {
        ASSERT_EQ(s->CurChar(), text[i]) << i;
        s->Next();
    }
    EXPECT_TRUE(s->Eof());
    // The index is tested before it is lowered, so the unsigned counter visits 0 and then stops.
    for (size_t i = text.size(); i-- > 0;) {
        s->Back();
        ASSERT_EQ(s->CurChar(), text[i]) << i;
    }
    // Jumps straight between the last and the first row, where the loops above only went step by
    // step.
    s->SetPosition(4100);
    EXPECT_EQ(s->CurChar(), text[4100]);
    EXPECT_EQ(s->RowNumber(), 2);
    s->SetPosition(10);
    EXPECT_EQ(s->CurChar(), text[10]);
    EXPECT_EQ(s->RowNumber(), 0);
}
