// The action executor: every action code from a start state to (anchor, caret), read-only editors, the
// beyond-end mode, paging, scrolling by a row and the numbered bookmarks.
#include "editor_checks.h"
#include "editor/core/base/quillopane_errors.h"
#include "editor/core/lang/keyboard_action_contoller.h"
#include <gtest/gtest.h>
#include <string>

using edtest::Marked;
using edtest::ShownEditor;
using edtest::SetStoreText;

namespace {

// "ab^c" puts the caret after b; "a[bc]^" selects bc with the caret at its end, "a^[bc]" at its start.
void SetMarked(TCustomQuillopane& e, const std::string& marked)
{
    std::string text;
    int32_t open = -1, close = -1, caret = -1;
    for (char c : marked) {
        if (c == '[')
            open = int32_t(text.size());
        else if (c == ']')
            close = int32_t(text.size());
        else if (c == '^')
            caret = int32_t(text.size());
        else
            text += c;
    }
    SetStoreText(e, text);
    if (open < 0)
        e.SetSel(caret, caret, false);
    else if (caret == close)
        e.SetSel(open, close, false);
    else
        e.SetSel(close, open, false);
}


struct Case {
    const char* start;
    int32_t code;
    bool extend;
    const char* expected;
};

void RunCases(TCustomQuillopane& e, std::initializer_list<Case> cases)
{
    for (const Case& c : cases) {
        SetMarked(e, c.start);
        e.ExecuteAction(c.code, 0, c.extend);
        EXPECT_EQ(Marked(e), c.expected) << c.start << " code " << c.code << (c.extend ? " extend" : "");
    }
}

} // namespace

TEST(QuillopaneActions, CaretMoves)
{
    ShownEditor shown;
    RunCases(shown.e, {
        {"a^bc", ecLeft, false, "^abc"},
        {"^abc", ecLeft, false, "^abc"},
        {"ab\r^cd", ecLeft, false, "ab^\rcd"},
        {"ab^c", ecRight, true, "ab[c]^"},      // Shift+Right from an empty selection: one character
        {"a[bc]^d", ecRight, false, "abcd^"},   // Right without Shift collapses onto the moved caret
        {"abc^", ecRight, false, "abc^"},
        {"a[bc]^d", ecLeft, true, "a[b]^cd"},
        {"ab\rc^d", ecLineStart, false, "ab\r^cd"},
        {"ab\r^", ecLineStart, false, "ab\r^"}, // after the final CR the caret stays
        {"a^b\rcd", ecLineEnd, false, "ab^\rcd"},
        {"a^b  \rc", ecLineEnd, false, "ab^  \rc"}, // trailing blanks are skipped
        {"a^bc", ecLineEnd, true, "a[bc]^"},
        {"abc\rd^ef", ecUp, false, "a^bc\rdef"},
        {"a^bc\rdef", ecUp, false, "a^bc\rdef"},
        {"ab\rcd\r^", ecUp, false, "ab\r^cd\r"},
        {"a^bc\rdef", ecDown, false, "abc\rd^ef"},
        {"a^bc\rdef", ecDown, true, "a[bc\rd]^ef"},
        {"ab\rc^d\r", ecDown, false, "ab\rcd\r^"}, // the last row ends with CR: the text's end
        {"ab\rc^d", ecDown, false, "ab\rc^d"},     // it does not: nothing
        {"one tw^o", ecWordLeft, false, "one ^two"},
        {"  ^x", ecWordLeft, false, "^  x"},       // no word before: 0
        {"o^ne two", ecWordRight, false, "one ^two"},
        {"one ^two", ecWordRight, true, "one [two]^"},
        {"ab\rc^d", ecDocumentStart, false, "^ab\rcd"},
        {"a^b\rcd", ecDocumentEnd, true, "a[b\rcd]^"},
    });
}

TEST(QuillopaneActions, HomeAndEndCollapseASelection)
{
    // Whole texts selected, as Select All leaves them: the caret moves as it would alone and nothing
    // stays selected, also where it stands after the final CR and cannot move.
    ShownEditor shown;
    RunCases(shown.e, {
        {"[ab\rcd\r]^", ecLineStart, false, "ab\rcd\r^"},
        {"[ab\rcd\r]^", ecLineEnd, false, "ab\rcd\r^"},
        {"[ab\rcd]^", ecLineStart, false, "ab\r^cd"},
        {"^[ab\rcd]", ecLineEnd, false, "ab^\rcd"},
        {"[ab\rcd\r]^", ecLineStart, true, "[ab\rcd\r]^"},
    });
}

TEST(QuillopaneActions, Edits)
{
    ShownEditor shown;
    TQuillopane& e = shown.e;
    RunCases(e, {
        {"a^bc", ecDeleteChar, false, "a^c"},
        {"abc^", ecDeleteChar, false, "abc^"},   // at the end with no selection: nothing
        {"a[bc]^d", ecDeleteChar, false, "a^d"},
        {"ab^\rcd", ecDeleteChar, false, "ab^cd"},
        {"ab^c", ecDeleteLastChar, false, "a^c"},
        {"^abc", ecDeleteLastChar, false, "^abc"}, // at 0: nothing
        {"ab\r^cd", ecDeleteLastChar, false, "ab^cd"},
        {"a^[bc]d", ecDeleteLastChar, false, "a^d"},
        {"ab\rc^d\ref", ecDeleteLine, false, "ab\r^ef"},
        {"ab\r[c]^d\ref", ecDeleteLine, false, "ab\r[c]^d\ref"}, // only with an empty selection
        {"one two^", ecDeleteLastWord, false, "one ^"},
        {"^one two", ecDeleteWord, false, "^two"},
        {"one ^", ecDeleteWord, false, "one ^"},
        {"[ab\rcd]^", ecBlockIndent, false, "[ ab\r cd]^"},
        {"[ ab\r cd]^", ecBlockUnindent, false, "[ab\rcd]^"},
    });

    // Deleting a word is one step of undo; redo does it again.
    SetMarked(e, "one two^");
    e.ExecuteAction(ecDeleteLastWord, 0, false);
    e.ExecuteAction(ecUndo, 0, false);
    EXPECT_EQ(e.Store().GetText(), "one two");
    e.ExecuteAction(ecRedo, 0, false);
    EXPECT_EQ(e.Store().GetText(), "one ");

    EXPECT_TRUE(e.InsertMode());
    e.ExecuteAction(ecToggleInsert, 0, false);
    EXPECT_FALSE(e.InsertMode());

    // Codes outside 0-47 do nothing.
    SetMarked(e, "a^b");
    e.ExecuteAction(48, 0, false);
    e.ExecuteAction(-1, 0, false);
    EXPECT_EQ(Marked(e), "a^b");
}

TEST(QuillopaneActions, ReadOnly)
{
    ShownEditor shown;
    TQuillopane& e = shown.e;
    SetMarked(e, "one\r[two]^\rthree");
    e.ReplaceSelection("2"); // something to undo
    SetMarked(e, "one\r[two]^\rthree");
    e.SetReadOnly(true);
    for (int32_t code : {ecCut, ecPaste, ecDeleteChar, ecDeleteLastChar, ecBlockIndent, ecBlockUnindent, ecDeleteLine,
                         ecUndo, ecRedo, ecDeleteLastWord, ecDeleteWord}) {
        e.ExecuteAction(code, 0, false);
        EXPECT_EQ(Marked(e), "one\r[two]^\rthree") << "code " << code;
    }
    e.ExecuteAction(ecCopy, 0, false);
    EXPECT_EQ(Marked(e), "one\r[two]^\rthree");
    // Caret moves work.
    e.ExecuteAction(ecLeft, 0, false);
    EXPECT_EQ(Marked(e), "one\rtw^o\rthree");
    e.ExecuteAction(ecDown, 0, true);
    EXPECT_EQ(Marked(e), "one\rtw[o\rth]^ree");
}

TEST(QuillopaneActions, ColumnTrackingOverAShortRow)
{
    ShownEditor shown;
    TQuillopane& e = shown.e;
    SetMarked(e, "abcd^ef\rab\rabcdef");
    e.ExecuteAction(ecDown, 0, false);
    EXPECT_EQ(Marked(e), "abcdef\rab^\rabcdef");
    e.ExecuteAction(ecDown, 0, false);
    EXPECT_EQ(Marked(e), "abcdef\rab\rabcd^ef");
    e.ExecuteAction(ecUp, 0, false);
    e.ExecuteAction(ecUp, 0, false);
    EXPECT_EQ(Marked(e), "abcd^ef\rab\rabcdef");
}

TEST(QuillopaneActions, EndOnAContinuationRow)
{
    ShownEditor shown;
    TQuillopane& e = shown.e;
    e.SetWrapAtColumn(10);
    e.SetWordWrap(true);
    SetStoreText(e, "aaaa bbbb cccc dddd");
    ASSERT_GE(e.Store().LineCount(), 2);
    e.SetSel(1, 1, false);
    e.ExecuteAction(ecLineEnd, 0, false);
    const TRowPosition first = e.LocateRow(0);
    // On the row's last character, not on the next row's start.
    EXPECT_EQ(e.GetSel().Caret, first.Row->Length - 1);
    EXPECT_EQ(e.CaretRow(e.GetSel().Caret), 0);
    e.ExecuteAction(ecLineStart, 0, false);
    EXPECT_EQ(e.GetSel().Caret, 0);
}

TEST(QuillopaneActions, PagingAndScrollingByARow)
{
    ShownEditor shown;
    TQuillopane& e = shown.e;
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "row" + std::to_string(i % 10) + "\r";
    SetStoreText(e, text);
    const int32_t page = e.VisibleRows();
    ASSERT_GT(page, 2);
    auto row = [&] { return e.CaretRow(e.GetSel().Caret); };

    e.ExecuteAction(ecScrollUp, 0, false); // top row 0: nothing
    EXPECT_EQ(e.TopRow(), 0);
    e.ExecuteAction(ecPageDown, 0, false);
    EXPECT_EQ(row(), page);
    EXPECT_EQ(e.TopRow(), page);
    e.ExecuteAction(ecPageDown, 0, true);
    EXPECT_EQ(row(), 2 * page);
    EXPECT_EQ(e.GetSel().Anchor, e.Store().RowStart(page)) << "extend keeps the anchor";
    e.ExecuteAction(ecPageUp, 0, false);
    EXPECT_EQ(row(), page);
    EXPECT_EQ(e.TopRow(), page);

    // Scrolling by a row takes the caret along when it would leave the view.
    e.ExecuteAction(ecScrollDown, 0, false);
    EXPECT_EQ(e.TopRow(), page + 1);
    EXPECT_EQ(row(), page + 1) << "the caret was on the first visible row";
    e.ExecuteAction(ecScrollUp, 0, false);
    EXPECT_EQ(e.TopRow(), page);
    EXPECT_EQ(row(), page + 1);

    // Near the end a page goes to the text's end.
    e.SetSel(e.Store().RowStart(100 - page / 2), e.Store().RowStart(100 - page / 2), true);
    e.ExecuteAction(ecPageDown, 0, false);
    EXPECT_EQ(e.GetSel().Caret, e.Store().TextLength());
}

TEST(QuillopaneActions, BeyondTheRowEnd)
{
    ShownEditor shown;
    TQuillopane& e = shown.e;
    e.SetOptions(e.Options() | OptionBit(qpoCaretAfterEOL));
    ASSERT_TRUE(e.BeyondEndMode());
    SetMarked(e, "a^b\rlonger\rc");
    e.ExecuteAction(ecRight, 0, false);
    EXPECT_FALSE(e.BeyondEnd());
    e.ExecuteAction(ecRight, 0, false); // past the end: virtual
    e.ExecuteAction(ecRight, 0, false);
    EXPECT_TRUE(e.BeyondEnd());
    EXPECT_EQ(e.VirtualColumn(), 4);
    EXPECT_EQ(e.GetSel().Caret, 2) << "the offset stays at the row's end";
    EXPECT_EQ(e.CaretControl().GetColumn(), 5);
    // Down keeps the virtual column: inside the longer row, then beyond the short one.
    e.ExecuteAction(ecDown, 0, false);
    EXPECT_FALSE(e.BeyondEnd());
    EXPECT_EQ(Marked(e), "ab\rlong^er\rc");
    e.ExecuteAction(ecDown, 0, false);
    EXPECT_TRUE(e.BeyondEnd());
    EXPECT_EQ(Marked(e), "ab\rlonger\rc^");
    EXPECT_EQ(e.VirtualColumn(), 4);
    // Left comes back one column at a time and lands on the row's end.
    for (int i = 0; i < 3; ++i)
        e.ExecuteAction(ecLeft, 0, false);
    EXPECT_FALSE(e.BeyondEnd());
    EXPECT_EQ(Marked(e), "ab\rlonger\rc^");
    // At column 0 Left does nothing in this mode.
    e.ExecuteAction(ecLineStart, 0, false);
    e.ExecuteAction(ecLeft, 0, false);
    EXPECT_EQ(Marked(e), "ab\rlonger\r^c");

    // Typing beyond the end fills up to the virtual column.
    SetMarked(e, "ab^\rx");
    e.ExecuteAction(ecRight, 0, false);
    e.ExecuteAction(ecRight, 0, false);
    e.TypeText("z");
    EXPECT_EQ(Marked(e), "ab\tz^\rx"); // the fill takes a TAB to the stop at 4
    // Delete beyond the end fills, then joins the next line.
    SetMarked(e, "ab^\rx");
    e.ExecuteAction(ecRight, 0, false);
    e.ExecuteAction(ecDeleteChar, 0, false);
    EXPECT_EQ(Marked(e), "ab ^x");
    EXPECT_FALSE(e.BeyondEnd());
    // Backspace beyond the end acts as Left.
    SetMarked(e, "ab^\rx");
    e.ExecuteAction(ecRight, 0, false);
    e.ExecuteAction(ecDeleteLastChar, 0, false);
    EXPECT_EQ(Marked(e), "ab^\rx");
    EXPECT_FALSE(e.BeyondEnd());
}

TEST(QuillopaneActions, Bookmarks)
{
    ShownEditor shown;
    TQuillopane& e = shown.e;
    SetStoreText(e, "zero\rone\rtwo\rthree\rfour");
    std::vector<int32_t> set;
    e.OnBookmarkSet = [&](TCustomQuillopane&, int32_t n) { set.push_back(n); };
    auto rowOf = [&](int32_t n) { return e.BookmarkRow(n).Row ? e.BookmarkRow(n).RowIndex : -1; };

    e.SetSel(11, 11, false); // "tw|o"
    e.ExecuteAction(ecSetBookmark0 + 5, 0, false);
    EXPECT_EQ(rowOf(5), 2);
    EXPECT_EQ(e.Store().GetBookmarkColumn(5), 3);
    EXPECT_EQ(set, std::vector<int32_t>{5});
    // Bookmark 2 on the row of bookmark 5 leaves only bookmark 2 there.
    e.ExecuteAction(ecSetBookmark0 + 2, 0, false);
    EXPECT_EQ(rowOf(2), 2);
    EXPECT_EQ(rowOf(5), -1);
    EXPECT_EQ(e.Store().GetBookmarkColumn(5), 0) << "a bookmark without its row is not set";
    // Setting bookmark 2 again on the same row removes it.
    e.ExecuteAction(ecSetBookmark0 + 2, 0, false);
    EXPECT_EQ(rowOf(2), -1);
    EXPECT_EQ(e.Store().GetBookmarkColumn(2), 0);
    // Moving a bookmark to another row.
    e.ExecuteAction(ecSetBookmark0 + 2, 0, false);
    e.SetSel(1, 1, false);
    e.ExecuteAction(ecSetBookmark0 + 2, 0, false);
    EXPECT_EQ(rowOf(2), 0);

    // Going there puts the caret at the stored column.
    e.SetSel(20, 20, false);
    e.ExecuteAction(ecGotoBookmark0 + 2, 0, false);
    EXPECT_EQ(e.GetSel().Caret, 1);
    e.ExecuteAction(ecGotoBookmark0 + 7, 0, false); // not set: nothing
    EXPECT_EQ(e.GetSel().Caret, 1);

    EXPECT_THROW(e.SetBookmark(10), EQuillopane);
    EXPECT_THROW(e.GotoBookmark(10), EQuillopane);
}

TEST(QuillopaneActions, BookmarkOnAWrappedLineGoesBackToItsPlace)
{
    ShownEditor shown;
    TQuillopane& e = shown.e;
    e.SetWrapAtColumn(10);
    e.SetWordWrap(true);
    SetStoreText(e, "head\raaaa bbbb cccc dddd\rtail");
    const int32_t lineStart = 5;
    const int32_t place = lineStart + 16; // "cc|cc", on the line's second row or later
    ASSERT_GT(e.CaretRow(place), 1);
    e.SetSel(place, place, false);
    e.ExecuteAction(ecSetBookmark0 + 1, 0, false);
    // The bit sits on the line's first row and the column counts from there.
    EXPECT_EQ(e.BookmarkRow(1).RowIndex, 1);
    e.SetSel(0, 0, false);
    e.ExecuteAction(ecGotoBookmark0 + 1, 0, false);
    EXPECT_EQ(e.GetSel().Caret, place);
    // Setting it again anywhere on that line removes it, and nothing is left half set.
    e.SetSel(lineStart + 1, lineStart + 1, false);
    e.ExecuteAction(ecSetBookmark0 + 1, 0, false);
    EXPECT_EQ(e.BookmarkRow(1).Row, nullptr);
    EXPECT_EQ(e.Store().GetBookmarkColumn(1), 0);
    for (TLineNode* r = e.Store().FirstLine(); r; r = r->Next)
        EXPECT_EQ(r->Marks & lmBookmarks, 0);
}

TEST(QuillopaneActions, BookmarkColumnFollowsEditsOfItsRow)
{
    ShownEditor shown;
    TQuillopane& e = shown.e;
    struct Case {
        int32_t deleteAt, count;
        const char* expected; // after going to the bookmark set at "cd^ef"
    };
    const Case cases[] = {
        {2, 1, "abcd^ef\rgh"},   // the line end before it goes: the row joins the one above
        {0, 3, "cd^ef\rgh"},      // the row above goes whole
        {3, 5, "ab\r^gh"},        // its own row goes: the start of the row in its place
    };
    for (const Case& c : cases) {
        SetStoreText(e, "ab\rcdef\rgh");
        e.SetSel(5, 5, false);
        e.ExecuteAction(ecSetBookmark0 + 4, 0, false);
        e.SetSel(c.deleteAt, c.deleteAt + c.count, false);
        e.ExecuteAction(ecDeleteChar, 0, false);
        e.SetSel(0, 0, false);
        e.ExecuteAction(ecGotoBookmark0 + 4, 0, false);
        EXPECT_EQ(Marked(e), c.expected) << c.deleteAt << "+" << c.count;
    }
}
