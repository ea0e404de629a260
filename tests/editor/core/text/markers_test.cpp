/*
 * Checks that range marks, breakpoints and the execution line keep their place while the text
 * around them is edited. Edits mostly go through the store's InsertText and DeleteText, and the
 * tests then compare the new offsets and the notifications sent. Marks are half-open ranges in a
 * chain sorted by start and report through callbacks on their list; breakpoints sit on line starts
 * and report through virtual methods of the view. Tables of cases rebuild their text each time,
 * because one edit would shift the offsets of the next.
 */
#include "editor/core/text/breakpoints.h"
#include "editor/core/text/plain_store_view.h"
#include "editor/core/text/range_marks.h"
#include <gtest/gtest.h>

namespace {

// One edit applied to a mark that covers [10, 20), with the range it should have afterwards.
struct MarkCase {
    const char* what;
    bool insert;
    int32_t at, count;
    int32_t start, end; // expected range; start -1 = dropped
};

} // namespace

// Text inserted at the mark's start pushes it along, but text inserted at its end becomes part of
// it. A deletion takes away only what it shares with the mark: removing 7 characters from 5 eats
// two of the mark's ten and leaves [5, 13). The mark is dropped once all of its text is gone.
TEST(RangeMarks, FollowInsertionsAndDeletions)
{
    const MarkCase cases[] = {
        {"insert at start moves", true, 10, 5, 15, 25},
        {"insert inside grows", true, 15, 5, 10, 25},
        {"insert at end grows", true, 20, 5, 10, 25},
        {"insert after stays", true, 21, 5, 10, 20},
        {"delete inside shrinks", false, 12, 3, 10, 17},
        {"delete over start", false, 5, 7, 5, 13},
        {"delete over end", false, 15, 10, 10, 15},
        {"delete before moves", false, 2, 3, 7, 17},
        {"delete after stays", false, 20, 5, 10, 20},
        {"delete all of it drops", false, 8, 17, -1, -1},
        {"delete exactly it drops", false, 10, 10, -1, -1},
    };
    for (const MarkCase& c : cases) {
        TTextStore store;
        store.SetText(std::string(60, 'x'));
        int frees = 0, changes = 0;
        TObjectList& list = store.EnsureMarkList();
        // Both callbacks are set before Add, so a change reported by the addition itself would
        // fail the cases where the mark stays put.
        list.OnFree = [&](TQP_Mark&) { ++frees; };
        list.OnChange = [&](TQP_Mark&) { ++changes; };
        TQP_Mark* m = list.Add(10, 10, 7);
        if (c.insert)
            store.InsertText(c.at, std::string(size_t(c.count), 'y'));
        else
            store.DeleteText(c.at, c.count);
        // In this branch m is not read, since the mark it pointed to has been freed.
        if (c.start < 0) {
            EXPECT_EQ(list.Count(), 0) << c.what;
            EXPECT_EQ(frees, 1) << c.what;
        } else {
            ASSERT_EQ(list.Count(), 1) << c.what;
            EXPECT_EQ(m->Start, c.start) << c.what;
            EXPECT_EQ(m->End, c.end) << c.what;
            EXPECT_EQ(frees, 0) << c.what;
            // An edit that shifts both ends still counts as one change, and an edit that shifts
            // neither must report nothing.
            bool moved = m->Start != 10 || m->End != 20;
            EXPECT_EQ(changes, moved ? 1 : 0) << c.what;
        }
    }
}

// The order depends on the starts alone. The ends here run 100, 20, 35, so code walking the chain
// can't take them to be sorted.
TEST(RangeMarks, ChainStaysSortedWhenALongMarkOverlapsLaterOnes)
{
    TObjectList list;
    list.Add(0, 100, 1);
    list.Add(10, 10, 2);
    list.Add(30, 5, 3); // overlaps the first mark, but starts after the second
    std::vector<int32_t> starts;
    for (TQP_Mark* m = list.First(); m; m = m->Next)
        starts.push_back(m->Start);
    EXPECT_EQ(starts, (std::vector<int32_t>{0, 10, 30}));
}

// An empty mark has no text to lose, so the position decides. The first deletion moves it from 10
// to 9; the second has the same arguments but now begins at the mark's own offset, and frees it.
TEST(RangeMarks, EmptyMarkDeletion)
{
    TObjectList list;
    int frees = 0;
    list.OnFree = [&](TQP_Mark&) { ++frees; };
    TQP_Mark* m = list.Add(10, 0, 0);
    list.TextDeleted(9, 10);
    EXPECT_EQ(m->Start, 9);
    EXPECT_EQ(m->End, 9);
    list.TextDeleted(9, 10);
    EXPECT_EQ(frees, 1);
    EXPECT_EQ(list.Count(), 0);
}

TEST(RangeMarks, FindAndOrder)
{
    TObjectList list;
    TQP_Mark* a = list.Add(30, 5, 1);
    TQP_Mark* b = list.Add(10, 10, 2);
    TQP_Mark* c = list.Add(20, -5, 3); // ends ordered: [15, 20)
    EXPECT_EQ(c->Start, 15);
    EXPECT_EQ(list.First(), b);
    EXPECT_EQ(b->Next, c);
    EXPECT_EQ(c->Next, a);

    TQP_Mark* found = nullptr;
    EXPECT_TRUE(list.FindMark(15, 0, found));
    // A failed search still sets found, so the return value alone tells whether a mark lies there.
    EXPECT_FALSE(list.FindMark(50, 5, found));
    EXPECT_EQ(found, a) << "the last mark when none lies there";

    // The mark was [10, 20). A start of 40 gives 40 and 20, which are swapped to [20, 40), and the
    // mark moves behind the one at 15.
    list.SetMarkStart(b, 40); // beyond its end: the ends swap and it moves to its place
    EXPECT_EQ(b->Start, 20);
    EXPECT_EQ(b->End, 40);
    std::vector<int32_t> starts;
    for (TQP_Mark* m = list.First(); m; m = m->Next)
        starts.push_back(m->Start);
    EXPECT_EQ(starts, (std::vector<int32_t>{15, 20, 30}));

    // The painter's walk over [16, 31).
    std::vector<int32_t> walk;
    // Passing nullptr begins the walk and passing the last mark continues it. The mark [15, 20) is
    // included although it starts before 16, because it reaches into the range.
    for (TQP_Mark* m = list.NextMarkInRange(16, 31, nullptr); m; m = list.NextMarkInRange(16, 31, m))
        walk.push_back(m->Data);
    EXPECT_EQ(walk, (std::vector<int32_t>{3, 2, 1}));
}

namespace {

// Records what the breakpoint list reports to its view, so the tests can tell a freed breakpoint
// from one that merely moved.
class BreakpointView : public TPlainStoreView {
public:
    std::vector<int32_t> freed; // Data of each freed breakpoint
    int stateChanges = 0;
    void BreakpointFreed(TQP_BreakpointData& b) override { freed.push_back(b.Data); }
    void BreakpointStateChanged(TQP_BreakpointData&) override { ++stateChanges; }
};

// Lines: "alpha" at 0, "beta" at 6, "gamma" at 11, "" at 17, "delta" at 18.
struct BreakpointFixture : ::testing::Test {
    BreakpointView view;
    TQP_Breakpoints& list() { return view.Store().Breakpoints(); }
    void SetUp() override { view.Store().SetText("alpha\rbeta\rgamma\r\rdelta\r"); }
    TQP_BreakpointData* Add(int32_t line, int32_t data)
    {
        // The list takes ownership; the returned pointer is only good until that breakpoint is
        // freed. Lines count from 0, and the breakpoint starts inactive.
        return list().Add(std::make_unique<TQP_BreakpointData>(line, data, "", false));
    }
};

} // namespace

// A line holds one breakpoint. The newcomer wins, and the earlier one is reported as freed.
TEST_F(BreakpointFixture, AddingTwiceOnOneLineKeepsTheSecond)
{
    Add(1, 1);
    Add(1, 2);
    EXPECT_EQ(list().Count(), 1);
    EXPECT_EQ(view.freed, std::vector<int32_t>{1});
    ASSERT_NE(list().FindAt(6), nullptr);
    EXPECT_EQ(list().FindAt(6)->Data, 2);
    TQP_BreakpointData* bp = nullptr;
    EXPECT_TRUE(list().FindByLine(1, bp));
    EXPECT_FALSE(list().FindByLine(2, bp));
}

TEST_F(BreakpointFixture, StateChangesAndLineStyle)
{
    TQP_BreakpointData* bp = Add(2, 0);
    int before = view.stateChanges; // the addition is reported too
    EXPECT_EQ(before, 1);
    bp->SetActive(false);
    EXPECT_EQ(view.stateChanges, before) << "the same value reports nothing";
    bp->SetActive(true);
    EXPECT_EQ(view.stateChanges, before + 1);
    int glyph = 0;
    int32_t fore = 0, back = 0;
    EXPECT_TRUE(list().GetLineStyle(11, glyph, fore, back));
    EXPECT_EQ(glyph, 11);
    EXPECT_EQ(fore, 0xFFFFFF);
    EXPECT_EQ(back, 255);
    // A breakpoint answers for its own offset only, so 12, one character into the same line, has
    // no style.
    EXPECT_FALSE(list().GetLineStyle(12, glyph, fore, back));
}

struct EditCase {
    const char* what;
    bool insert;
    int32_t at, count;
    int32_t expected; // new offset of the breakpoint on "gamma" (11); -1 = freed
};

// The breakpoint is freed when the deletion starts at its line and removes all of the line's text,
// with or without the break. When a deletion begins on an earlier line and reaches into this one,
// the rest joins that line: removing 5 characters from 8 leaves "be" and "mma" together, and the
// breakpoint goes to 6.
TEST_F(BreakpointFixture, FollowsEdits)
{
    const EditCase cases[] = {
        {"typing at the line start moves it", true, 11, 3, 14},
        {"typing inside the line leaves it", true, 12, 3, 11},
        {"typing on an earlier line moves it", true, 2, 4, 15},
        {"deleting on an earlier line moves it back", false, 1, 2, 9},
        {"deleting the whole line with its break frees it", false, 11, 6, -1},
        {"deleting the line's text frees it", false, 11, 5, -1},
        {"deleting from its start, not all of it, keeps it", false, 11, 2, 11},
        {"deleting inside leaves it", false, 12, 2, 11},
        {"deleting from an earlier line into it goes to the joined line's start", false, 8, 5, 6},
        {"deleting the line break before it joins it to that line", false, 10, 1, 6},
        {"deleting a whole earlier line moves it back by its length", false, 6, 5, 6},
        {"deleting after it leaves it", false, 16, 2, 11},
    };
    for (const EditCase& c : cases) {
        SetUp();
        // Clearing comes after SetUp and before Add, so reports left from the previous case or
        // from replacing the text are not counted.
        view.freed.clear();
        TQP_BreakpointData* bp = Add(2, 42);
        ASSERT_EQ(bp->Offset, 11);
        if (c.insert)
            view.Store().InsertText(c.at, std::string(size_t(c.count), 'x'));
        else
            view.Store().DeleteText(c.at, c.count);
        if (c.expected < 0) {
            EXPECT_EQ(list().Count(), 0) << c.what;
            EXPECT_EQ(view.freed, std::vector<int32_t>{42}) << c.what;
        } else {
            ASSERT_EQ(list().Count(), 1) << c.what;
            EXPECT_EQ(list().Item(0)->Offset, c.expected) << c.what;
            EXPECT_TRUE(view.freed.empty()) << c.what;
        }
        // Empties the list for the next case, which expects to find its own breakpoint and no
        // other.
        while (list().Count())
            list().Remove(list().Item(0));
    }
}

// Both breakpoints end up at offset 6, and the one already on that line stays. This is the reverse
// of adding twice, where the later one wins.
TEST_F(BreakpointFixture, JoinedLinesKeepOneBreakpoint)
{
    Add(1, 1); // beta
    Add(2, 2); // gamma
    view.Store().DeleteText(10, 1); // the break between them
    ASSERT_EQ(list().Count(), 1);
    EXPECT_EQ(list().Item(0)->Data, 1);
    EXPECT_EQ(view.freed, std::vector<int32_t>{2});
}

// An empty line is nothing but its break, so deleting that break removes the whole line and frees
// the breakpoint, where deleting the break before "gamma" only moves one.
TEST_F(BreakpointFixture, EmptyLineGoesWithItsBreak)
{
    Add(3, 3); // the empty line at 17
    view.Store().DeleteText(17, 1);
    EXPECT_EQ(list().Count(), 0);
    EXPECT_EQ(view.freed, std::vector<int32_t>{3});
}

TEST_F(BreakpointFixture, ExecutionLineIsHiddenWhenItsLineGoes)
{
    TQP_CodeBreak& cb = view.Store().CodeBreak();
    cb.ShowAtLine(4);
    EXPECT_EQ(cb.MarkerOffset(), 18);
    int glyph = 0;
    int32_t fore = 0, back = 0;
    EXPECT_TRUE(cb.GetLineStyle(18, glyph, fore, back));
    EXPECT_EQ(back, 0x800000);
    view.Store().InsertText(0, "xx");
    EXPECT_EQ(cb.MarkerOffset(), 20);
    // After the insertion the line "delta" with its break covers 20 to 25, so these six characters
    // are the entire line and the marker has nothing left to stand on.
    view.Store().DeleteText(20, 6);
    EXPECT_FALSE(cb.Shown());
    EXPECT_FALSE(cb.GetLineStyle(20, glyph, fore, back));
    // Hiding is not final: the same object can be shown again on another line.
    cb.ShowAtLine(0);
    EXPECT_TRUE(cb.Shown());
    cb.Hide();
    EXPECT_FALSE(cb.Shown());
}
