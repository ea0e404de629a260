// The selection state on its own: its ends stay on whole UTF-8 sequences inside the text, the limits of the
// virtual column, and how it follows an edit made by another editor.
#include "editor/control/selection_state.h"
#include "editor/core/text/text_store.h"
#include <gtest/gtest.h>

namespace {

// "a", "é" (2 bytes), "€" (3 bytes), "𝄞" (4 bytes), CR, "z".
const char kText[] = "a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E\rz";

} // namespace

TEST(SelectionState, EndsStayOnWholeSequencesInsideTheText)
{
    TTextStore store;
    store.SetText(kText);
    struct Case {
        int32_t anchor, caret;
        int32_t wantAnchor, wantCaret;
    };
    const Case cases[] = {
        {2, 4, 1, 3},      // inside "é" and inside "€": back to their lead bytes
        {5, 8, 3, 6},      // the last byte of "€", inside "𝄞"
        {-5, 99, 0, 12},   // outside the text: its ends
        {10, 11, 10, 11},  // CR and "z" are whole already
    };
    for (const Case& c : cases) {
        TSelectionState sel;
        sel.Set(store, c.anchor, c.caret);
        EXPECT_EQ(sel.Anchor(), c.wantAnchor) << c.anchor;
        EXPECT_EQ(sel.Caret(), c.wantCaret) << c.caret;
    }
}

TEST(SelectionState, CharacterStepsCrossWholeSequences)
{
    TTextStore store;
    store.SetText(kText);
    std::vector<int32_t> forward{0};
    while (forward.back() < store.TextLength())
        forward.push_back(TSelectionState::NextCharPos(store, forward.back()));
    EXPECT_EQ(forward, (std::vector<int32_t>{0, 1, 3, 6, 10, 11, 12}));
    std::vector<int32_t> back{store.TextLength()};
    while (back.back() > 0)
        back.push_back(TSelectionState::PrevCharPos(store, back.back()));
    EXPECT_EQ(back, (std::vector<int32_t>{12, 11, 10, 6, 3, 1, 0}));
}

TEST(SelectionState, VirtualColumnOfTheBeyondEndCaretIsLimited)
{
    TSelectionState sel;
    sel.SetBeyondEnd(true, 1 << 20);
    EXPECT_TRUE(sel.BeyondEnd());
    EXPECT_EQ(sel.VirtualColumn(), TSelectionState::kMaxVirtualColumn);
    sel.SetBeyondEnd(true, -3);
    EXPECT_EQ(sel.VirtualColumn(), 0);
}

TEST(SelectionState, FollowsAnotherEditorsEdit)
{
    // Selection 4..8 (anchor after the caret), drop point at 6.
    TSelectionState sel;
    TTextStore store;
    store.SetText("0123456789");
    sel.Set(store, 8, 4);
    sel.SetDropOffset(store, 6);
    // Text inserted where the selection starts goes before it; text inserted where it ends stays behind it.
    sel.Follow(4, 0, 2);
    EXPECT_EQ(sel.Anchor(), 10);
    EXPECT_EQ(sel.Caret(), 6);
    EXPECT_EQ(sel.DropOffset(), 8);
    sel.Follow(10, 0, 3);
    EXPECT_EQ(sel.Anchor(), 10);
    // A deletion over an end pulls it to where the deletion started.
    sel.Follow(5, 4, 0);
    EXPECT_EQ(sel.Caret(), 5);
    EXPECT_EQ(sel.DropOffset(), 5);
    EXPECT_EQ(sel.Anchor(), 6);
}

TEST(SelectionState, LimitAndResetAfterTheTextChanged)
{
    TTextStore store;
    store.SetText("0123456789");
    TSelectionState sel;
    sel.Set(store, 9, 3);
    sel.SetBeyondEnd(true, 40);
    sel.SetRememberedColumn(7);
    store.SetText("01234");
    sel.Limit(store);
    EXPECT_EQ(sel.Anchor(), 5);
    EXPECT_EQ(sel.Caret(), 3);
    sel.Reset();
    EXPECT_EQ(sel.Anchor(), 0);
    EXPECT_EQ(sel.Caret(), 0);
    EXPECT_FALSE(sel.BeyondEnd());
    EXPECT_EQ(sel.VirtualColumn(), 0);
    EXPECT_EQ(sel.RememberedColumn(), 0);
}
