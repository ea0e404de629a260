// The action executor: the editor's action codes 0-47 (caret moves, deletion, clipboard, bookmarks, undo,
// scrolling by a row) with the beyond-end mode of fixed-pitch fonts.
#include "editor/control/quillopane.h"
#include "editor/control/quillopane_messages.h"
#include "editor/control/quillopane_strings.h"
#include "editor/core/base/quillopane_errors.h"
#include "editor/core/lang/keyboard_action_contoller.h"
#include "editor/core/text/tab_stops.h"
#include <algorithm>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

} // namespace

// The result is a display column, not a character count: a tab can span several columns, so it can
// be compared with the virtual column but not with text offsets. RowStart is subtracted because
// RowColumnAt takes an offset within the row.
int32_t TCustomQuillopane::RowEndColumn(const TRowPosition& at)
{
    if (!at.Row)
        return 0;
    return RowColumnAt(*at.Row, RowEndPosition(at) - at.RowStart, PagedTabStops());
}

void TCustomQuillopane::MoveCaretTo(int32_t caret, bool extend)
{
    changeFlags_ |= cfCaret;
    // Without extend the anchor goes along with the caret, which collapses the selection; with it
    // the old anchor stays.
    const int32_t anchor = extend ? sel_.Anchor() : caret;
    // Beyond the end a move may change only the virtual column and leave the offset as it was, so
    // the scrolling is requested here as well.
    if (sel_.BeyondEnd())
        ScrollCaretIntoView(caret);
    PutSelection(anchor, caret, true);
}

// A vertical move to row `row` (an index; the row count is the empty row after a final CR).
int32_t TCustomQuillopane::VerticalTarget(int32_t row, bool extend)
{
    const int32_t rows = doc_->LineCount();
    if (row >= rows)
        return doc_->TextLength();
    const TRowPosition at = doc_->RowByIndex(row);
    // The virtual column is the goal that survives a run of vertical moves. With column 20, a row
    // ending at column 12 puts the offset at its end and keeps the caret beyond it; a later row
    // ending at 30 gets the offset at column 20 again. A row that continues into a wrapped one
    // never takes the caret beyond its end.
    if (BeyondEndMode()) {
        const int32_t end = RowEndColumn(at);
        if (sel_.VirtualColumn() > end && (at.Row->EndsInCR() || !at.Row->Next)) {
            sel_.SetBeyondEnd(true);
            return RowEndPosition(at);
        }
        sel_.SetBeyondEnd(false);
        return OffsetAtColumn(row, sel_.VirtualColumn());
    }
    int32_t target;
    // Column tracking goes by the caret's display column; otherwise its pixel position picks the
    // character, cut off at the row's end so the caret can't slip into the next row.
    if (layout_.FixedPitch() && settingsInUse_->HasOption(qpoColumnTrack))
        target = OffsetAtColumn(row, DisplayColumn(sel_.Caret()));
    else
        target = std::min(at.RowStart + PixelToCharIndex(row, CaretPoint().x()), RowEndPosition(at));
    if (!extend)
        sel_.SetVerticalMovePending(true);
    return target;
}

// The caret, row and selection facts read at the top describe the state before the action. Nested
// ExecuteAction calls read their own, so after one returns the outer values may be out of date.
void TCustomQuillopane::ExecuteAction(int32_t code, int32_t /*value*/, bool extend)
{
    if (code < 0 || code > ecLastAction)
        return;
    const bool mode = BeyondEndMode();
    const int32_t length = doc_->TextLength();
    const int32_t caretRow = CaretRow(sel_.Caret());
    const TRowPosition at = doc_->RowAt(sel_.Caret());
    // Behind a final CR, CaretRow counts the empty last row while RowAt still gives the row before
    // it. With a single row ending in CR, caretRow is 1 and at.RowIndex is 0.
    const bool afterFinalCR = at.Row && caretRow != at.RowIndex;
    const bool empty = sel_.Anchor() == sel_.Caret();
    // The horizontal moves leave the virtual column on the caret unless the caret stays beyond the end.
    auto horizontalDone = [&] {
        if (!sel_.BeyondEnd())
            sel_.SetVirtualColumn(DisplayColumn(sel_.Caret()));
    };
    // Unlike horizontalDone this always leaves the beyond-end state, since after an edit the
    // caret's real offset decides the column.
    auto editDone = [&] {
        sel_.SetBeyondEnd(false);
        sel_.SetVirtualColumn(DisplayColumn(sel_.Caret()));
    };

    switch (code) {
    case ecLeft:
    case ecRight: {
        const bool left = code == ecLeft;
        int32_t target = left ? PrevCharPos(sel_.Caret()) : NextCharPos(sel_.Caret());
        if (mode && at.Row && !afterFinalCR) {
            // Only a row with a line end, or the last row, has free space to its right; the end of
            // a wrapped row is followed by more text of the same line.
            const bool rowEnds = at.Row->EndsInCR() || !at.Row->Next;
            if (sel_.BeyondEnd()) {
                // Beyond the end only the virtual column moves; coming back inside lands on the row's end.
                target = sel_.Caret();
                sel_.SetBeyondEnd(true, sel_.VirtualColumn() + (left ? -1 : 1));
                // With the row ending at column 5 and the virtual column at 6, Left gives 5, which
                // is no longer beyond the end, so the caret becomes an ordinary one at the row's
                // end.
                if (left && sel_.VirtualColumn() <= RowEndColumn(at)) {
                    sel_.SetBeyondEnd(false);
                    target = RowEndPosition(at);
                }
            } else if (left && sel_.Caret() <= at.RowStart) {
                target = sel_.Caret(); // at column 0 Left does not go back over the line end
            } else if (!left && rowEnds && sel_.Caret() == RowEndPosition(at)) {
                // The offset stays at the row's end and only the virtual column steps out, from 5
                // to 6 for a row ending at column 5.
                sel_.SetBeyondEnd(true, RowEndColumn(at) + 1);
                target = sel_.Caret();
            }
        }
        MoveCaretTo(target, extend);
        horizontalDone();
        break;
    }
    case ecLineStart:
        sel_.SetBeyondEnd(false);
        sel_.SetVirtualColumn(0);
        // After the final CR the caret stays, but the selection collapses onto it as after any move.
        MoveCaretTo(at.Row && !afterFinalCR ? at.RowStart : sel_.Caret(), extend);
        horizontalDone();
        break;
    case ecLineEnd: {
        sel_.SetBeyondEnd(false);
        int32_t end = sel_.Caret();
        if (at.Row && !afterFinalCR) {
            end = RowEndPosition(at);
            // Trailing blanks are skipped backwards, so in a row "ab" plus two spaces the caret
            // lands behind the b. A row of blanks alone stops at its start.
            if (settingsInUse_->HasOption(qpoEndIgnoresTrailingSpace))
                while (end > at.RowStart && IsBlank(at.Row->Text[end - 1 - at.RowStart]))
                    --end;
        }
        MoveCaretTo(end, extend);
        horizontalDone();
        break;
    }
    case ecUp:
        if (afterFinalCR) {
            sel_.SetBeyondEnd(false);
            MoveCaretTo(at.RowStart, extend);
            sel_.SetRememberedColumn(0);
            sel_.SetVirtualColumn(0);
        } else if (caretRow > 0) {
            MoveCaretTo(VerticalTarget(caretRow - 1, extend), extend);
        }
        break;
    case ecDown:
        if (at.Row && !afterFinalCR) {
            // Down on the last row moves only if that row ends in CR, and then to the empty row
            // behind it; otherwise the caret stays.
            if (caretRow + 1 < doc_->LineCount())
                MoveCaretTo(VerticalTarget(caretRow + 1, extend), extend);
            else if (at.Row->EndsInCR()) {
                sel_.SetBeyondEnd(false);
                MoveCaretTo(length, extend);
            }
        }
        break;
    case ecPageUp:
    case ecPageDown: {
        const bool up = code == ecPageUp;
        const int32_t rows = doc_->LineCount();
        // At least one row, so paging still advances when no whole row is visible.
        const int32_t page = std::max(1, visibleRows_);
        if (!at.Row || (up && caretRow == 0) || (!up && (afterFinalCR || (caretRow + 1 >= rows && !at.Row->EndsInCR()))))
            break;
        // With 100 rows and a page of 30, row 80 has only 19 rows after it and goes to the end;
        // row 69 has exactly 30 and still moves a normal page to row 99.
        const bool toEnd = !up && rows - 1 - caretRow < page;
        const int32_t row = up ? std::max(0, caretRow - page) : toEnd ? rows - 1 : caretRow + page;
        int32_t target;
        if (mode) {
            // In this mode VerticalTarget returns before it looks at extend, so the value passed
            // makes no difference.
            target = VerticalTarget(row, true);
        } else if (toEnd) {
            // Fewer rows follow than a page: the text's end.
            target = length;
        } else {
            target = doc_->RowStart(row);
            if (!extend)
                sel_.SetVerticalMovePending(true);
        }
        topRow_ = std::clamp(topRow_ + (up ? -page : page), 0, std::max(0, rows - 1));
        changeFlags_ |= cfScrolled | cfRepaintAll;
        MoveCaretTo(target, extend);
        UpdateScrollBars();
        break;
    }
    case ecWordLeft:
        sel_.SetBeyondEnd(false);
        MoveCaretTo(std::max(0, WordLeftPosition()), extend);
        horizontalDone();
        break;
    case ecWordRight:
        sel_.SetBeyondEnd(false);
        MoveCaretTo(WordRightPosition(), extend);
        horizontalDone();
        break;
    case ecDocumentStart:
        sel_.SetBeyondEnd(false);
        MoveCaretTo(0, extend);
        horizontalDone();
        break;
    case ecDocumentEnd:
        if (sel_.Caret() != length || sel_.BeyondEnd()) {
            sel_.SetBeyondEnd(false);
            MoveCaretTo(length, extend);
        }
        horizontalDone();
        break;
    case ecCopy:
        Perform(WM_COPY, 0, 0);
        break;
    case ecDeleteChar:
        if (EditAllowed())
            DeleteCharacter(true);
        break;
    case ecDeleteLastChar:
        if (!EditAllowed())
            break;
        // Beyond the end there is no character before the caret, so with nothing selected
        // Backspace only steps one virtual column left and the text stays unchanged.
        if (mode && sel_.BeyondEnd() && empty)
            ExecuteAction(ecLeft, 0, false);
        else
            DeleteCharacter(false);
        break;
    case ecCut:
    case ecPaste:
    case ecBlockIndent:
    case ecBlockUnindent: {
        if (!EditAllowed())
            break;
        const bool clipboard = code == ecCut || code == ecPaste;
        if (clipboard)
            changeFlags_ |= cfUserEdit | cfText | cfCaret;
        const uint32_t msg = code == ecCut     ? WM_CUT
                             : code == ecPaste ? WM_PASTE
                             : code == ecBlockIndent ? QM_BLOCKINDENT
                                                     : QM_BLOCKUNINDENT;
        Perform(msg, 0, 0);
        editDone();
        break;
    }
    case ecToggleInsert:
        insertMode_ = !insertMode_;
        changeFlags_ |= cfInsertMode;
        DoChange();
        Repaint();
        break;
    case ecDeleteLine:
        if (!empty || !at.Row || afterFinalCR || !EditAllowed())
            break;
        sel_.SetBeyondEnd(false);
        // Length covers the row's line end too, because adding it to RowStart gives the next row's
        // start. The row therefore disappears entirely instead of leaving an empty one.
        sel_.Set(*doc_, at.RowStart, at.RowStart + at.Row->Length);
        ReplaceSelection(std::string_view(), ugDelete);
        sel_.SetVirtualColumn(DisplayColumn(sel_.Caret()));
        break;
    case ecUndo:
        if (EditAllowed())
            Perform(EM_UNDO, 0, 0);
        break;
    case ecRedo:
        if (EditAllowed())
            Perform(QM_REDO, 0, 0);
        break;
    case ecDeleteLastWord:
    case ecDeleteWord: {
        if (!EditAllowed())
            break;
        const bool back = code == ecDeleteLastWord;
        // The target is worked out first so that a caret with no word to delete opens no undo
        // group and sets no change flags.
        const int32_t target = back ? std::max(0, WordLeftPosition()) : WordRightPosition();
        if (target == sel_.Caret())
            break;
        TGroupScope group(*this, back ? ugDeletePrevWord : ugDeleteNextWord);
        lines_->BeginUpdate();
        // Ends the update on every way out of the block, exceptions included. Being declared after
        // the group, it is destroyed first, so EndUpdate runs before the group closes.
        struct Unlock {
            TQuillopaneStrings& lines;
            ~Unlock() { lines.EndUpdate(); }
        } unlock{*lines_};
        changeFlags_ |= cfUserEdit | cfText | cfCaret;
        // The extending word move selects up to the word boundary, and ecDeleteChar then deletes
        // that selection instead of a single character.
        ExecuteAction(back ? ecWordLeft : ecWordRight, 0, true);
        ExecuteAction(ecDeleteChar, 0, false);
        break;
    }
    case ecPrintSelection:
        PrintSelection();
        break;
    case ecScrollUp:
        if (topRow_ > 0) {
            ScrollTo(leftColumn_, topRow_ - 1, true);
            // Measured after scrolling, against the new top row. With line and text height 16 and
            // a client height of 160, a caret 10 rows below the top gives 160 + 16, past the
            // bottom edge, so the caret moves up a row to stay in view.
            const int32_t y = (caretRow - topRow_) * layout_.LineHeight();
            if (y + layout_.TextHeight() >= ClientHeight())
                ExecuteAction(ecUp, 0, extend);
        }
        break;
    case ecScrollDown:
        if (topRow_ < doc_->LineCount() - 1) {
            const int32_t y = (caretRow - topRow_) * layout_.LineHeight();
            // A caret on the top row has to move down before the scroll, as that row is about to
            // leave the view.
            if (y <= layout_.TextHeight() && caretRow == topRow_)
                ExecuteAction(ecDown, 0, extend);
            ScrollTo(leftColumn_, topRow_ + 1, true);
        }
        break;
    default:
        // The offset from the first code of each group is the bookmark number, 0 to 9; codes that
        // match nothing are ignored.
        if (code >= ecSetBookmark0 && code < ecSetBookmark0 + 10)
            SetBookmark(code - ecSetBookmark0);
        else if (code >= ecGotoBookmark0 && code < ecGotoBookmark0 + 10)
            GotoBookmark(code - ecGotoBookmark0);
        break;
    }
}

void TCustomQuillopane::DeleteCharacter(bool forward)
{
    // Evaluated again after the fill, because that replacement can change both the text and the
    // caret.
    auto something = [&] { return sel_.Anchor() != sel_.Caret() || (forward ? sel_.Caret() < doc_->TextLength() : sel_.Caret() > 0); };
    const bool fill = forward && BeyondEndMode() && sel_.BeyondEnd() && sel_.Anchor() == sel_.Caret();
    if (fill || something()) {
        TGroupScope group(*this, ugDelete);
        if (fill)
            ReplaceSelection(std::string_view()); // the fill up to the virtual column
        if (something()) {
            // With no selection the neighbouring character is selected first, so both cases are
            // deleted through the same ReplaceSelection call.
            if (sel_.Anchor() == sel_.Caret())
                sel_.Set(*doc_, forward ? NextCharPos(sel_.Caret()) : PrevCharPos(sel_.Caret()), sel_.Caret());
            ReplaceSelection(std::string_view());
        }
        changeFlags_ |= cfUserEdit | cfText | cfCaret;
    }
    sel_.SetBeyondEnd(false);
    sel_.SetVirtualColumn(DisplayColumn(sel_.Caret()));
    ScrollCaretIntoView(sel_.Caret());
    DoChange();
    Repaint();
}

// ---- numbered bookmarks ----

TRowPosition TCustomQuillopane::BookmarkRow(int32_t n) const { return doc_->BookmarkRow(n); }

// Bits 0 to 9 of Marks stand for the bookmarks of the same number. The columns must be reset
// first, since the loop reads the bits that the document call then clears.
void TCustomQuillopane::ClearBookmarkBits(TLineNode& row)
{
    // The stored columns of the bookmarks dropped with the bits go too, so a column is set only while a row
    // carries its bit.
    for (int32_t m = 0; m < 10; ++m)
        if (row.Marks & (1u << m))
            doc_->SetBookmarkColumn(m, 0);
    doc_->ClearBookmarkBits(row);
    row.Flags |= lfRepaint;
}

void TCustomQuillopane::SetBookmark(int32_t n, int32_t row, int32_t column)
{
    if (n < 0 || n > 9)
        throw EQuillopane("Bookmark index range error");
    // The target: the caret's row or the row given, under word wrap the first row of its logical line.
    TRowPosition target;
    int32_t offset = sel_.Caret();
    // Rows given by the caller count from 1, and zero or less means the caret's row. An offset of
    // -1 marks that the column argument is to be used below.
    if (row > 0) {
        target = RowByIndex(row - 1);
        offset = -1;
    } else {
        target = doc_->RowAt(sel_.Caret());
    }
    if (!target.Row)
        return;
    // RowStart drops by the length of the row just stepped back to, keeping it in line with Row.
    // From a third row at 80 with two rows of 40 before it, it goes to 40 and then 0.
    while (WordWrap() && (target.Row->Marks & lmContinuation) && target.Row->Prev) {
        target.Row = target.Row->Prev;
        target.RowStart -= target.Row->Length;
        --target.RowIndex;
    }
    // A stored column of 0 means the bookmark is not set, which is why real columns start at 1.
    if (doc_->GetBookmarkColumn(n) != 0) {
        const TRowPosition old = BookmarkRow(n);
        if (old.Row) {
            ClearBookmarkBits(*old.Row);
            // Setting a bookmark again on its line removes it.
            if (old.Row == target.Row) {
                Repaint();
                return;
            }
        }
        doc_->SetBookmarkColumn(n, 0);
    }
    // Bookmarks already on the target row are dropped, so afterwards it carries only this one.
    ClearBookmarkBits(*target.Row);
    doc_->SetBookmarkBit(n, *target.Row, target.RowStart);
    // The column counts from the start of the row that carries the bit, so going there finds the same place.
    const int32_t stored = offset >= 0 ? offset - target.RowStart + 1 : std::max(1, column);
    doc_->SetBookmarkColumn(n, uint16_t(std::clamp(stored, 1, 65535)));
    if (OnBookmarkSet)
        OnBookmarkSet(*this, n);
    Repaint();
}

void TCustomQuillopane::GotoBookmark(int32_t n)
{
    if (n < 0 || n > 9)
        throw EQuillopane("Bookmark index range error");
    const TRowPosition at = BookmarkRow(n);
    if (!at.Row)
        return;
    // At most to the last character of the logical line that the row starts.
    TRowPosition end = at;
    while (!end.Row->EndsInCR() && end.Row->Next) {
        end.RowStart += end.Row->Length;
        end.Row = end.Row->Next;
        ++end.RowIndex;
    }
    const int32_t column = std::max(1, int32_t(doc_->GetBookmarkColumn(n)));
    // Undoes the storing: start 80 and column 16 give offset 95. If the line has since become
    // shorter, the caret stops at its end instead of running into the next line.
    const int32_t offset = std::min(at.RowStart + column - 1, RowEndPosition(end));
    sel_.SetBeyondEnd(false);
    PutSelection(offset, offset, false);
    sel_.SetVirtualColumn(DisplayColumn(sel_.Caret()));
    const int32_t rowsInClient = ClientHeight() / std::max(1, layout_.LineHeight());
    // Puts the bookmark's row near the middle: with 30 rows in the client area and the caret on
    // row 100, row 85 is requested as the top.
    ScrollTo(leftColumn_, CaretRow(sel_.Caret()) - rowsInClient / 2, true);
    ScrollCaretIntoView(sel_.Caret());
    changeFlags_ |= cfCaret;
    DoChange();
    Repaint();
}
