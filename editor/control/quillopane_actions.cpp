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

constexpr int32_t kMaxVirtualColumn = 2047;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

} // namespace

int32_t TCustomQuillopane::RowEndColumn(const TRowPosition& at)
{
    if (!at.Row)
        return 0;
    return RowColumnAt(*at.Row, RowEndPosition(at) - at.RowStart, settingsInUse_->TabStops());
}

void TCustomQuillopane::MoveCaretTo(int32_t caret, bool extend)
{
    changeFlags_ |= cfCaret;
    const int32_t anchor = extend ? anchor_ : caret;
    if (beyondEnd_)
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
    if (BeyondEndMode()) {
        const int32_t end = RowEndColumn(at);
        if (virtualColumn_ > end && (at.Row->EndsInCR() || !at.Row->Next)) {
            beyondEnd_ = true;
            return RowEndPosition(at);
        }
        beyondEnd_ = false;
        return OffsetAtColumn(row, virtualColumn_);
    }
    int32_t target;
    if (fixedPitch_ && settingsInUse_->HasOption(qpoColumnTrack))
        target = OffsetAtColumn(row, DisplayColumn(caret_));
    else
        target = std::min(at.RowStart + PixelToCharIndex(row, CaretPoint().x()), RowEndPosition(at));
    if (!extend)
        verticalMovePending_ = true;
    return target;
}

void TCustomQuillopane::ExecuteAction(int32_t code, int32_t /*value*/, bool extend)
{
    if (code < 0 || code > ecLastAction)
        return;
    const bool mode = BeyondEndMode();
    const int32_t length = doc_->TextLength();
    const int32_t caretRow = CaretRow(caret_);
    const TRowPosition at = doc_->RowAt(caret_);
    const bool afterFinalCR = at.Row && caretRow != at.RowIndex;
    const bool empty = anchor_ == caret_;
    // The horizontal moves leave the virtual column on the caret unless the caret stays beyond the end.
    auto horizontalDone = [&] {
        if (!beyondEnd_)
            virtualColumn_ = DisplayColumn(caret_);
    };
    auto editDone = [&] {
        beyondEnd_ = false;
        virtualColumn_ = DisplayColumn(caret_);
    };

    switch (code) {
    case ecLeft:
    case ecRight: {
        const bool left = code == ecLeft;
        int32_t target = left ? PrevCharPos(caret_) : NextCharPos(caret_);
        if (mode && at.Row && !afterFinalCR) {
            const bool rowEnds = at.Row->EndsInCR() || !at.Row->Next;
            if (beyondEnd_) {
                // Beyond the end only the virtual column moves; coming back inside lands on the row's end.
                target = caret_;
                virtualColumn_ = std::clamp(virtualColumn_ + (left ? -1 : 1), 0, kMaxVirtualColumn);
                if (left && virtualColumn_ <= RowEndColumn(at)) {
                    beyondEnd_ = false;
                    target = RowEndPosition(at);
                }
            } else if (left && caret_ <= at.RowStart) {
                target = caret_; // at column 0 Left does not go back over the line end
            } else if (!left && rowEnds && caret_ == RowEndPosition(at)) {
                beyondEnd_ = true;
                virtualColumn_ = std::min(RowEndColumn(at) + 1, kMaxVirtualColumn);
                target = caret_;
            }
        }
        MoveCaretTo(target, extend);
        horizontalDone();
        break;
    }
    case ecLineStart:
        beyondEnd_ = false;
        virtualColumn_ = 0;
        if (!afterFinalCR)
            MoveCaretTo(at.Row ? at.RowStart : 0, extend);
        horizontalDone();
        break;
    case ecLineEnd: {
        beyondEnd_ = false;
        if (at.Row && !afterFinalCR) {
            int32_t end = RowEndPosition(at);
            if (settingsInUse_->HasOption(qpoEndIgnoresTrailingSpace))
                while (end > at.RowStart && IsBlank(at.Row->Text[end - 1 - at.RowStart]))
                    --end;
            MoveCaretTo(end, extend);
        }
        horizontalDone();
        break;
    }
    case ecUp:
        if (afterFinalCR) {
            beyondEnd_ = false;
            MoveCaretTo(at.RowStart, extend);
            rememberedColumn_ = 0;
            virtualColumn_ = 0;
        } else if (caretRow > 0) {
            MoveCaretTo(VerticalTarget(caretRow - 1, extend), extend);
        }
        break;
    case ecDown:
        if (at.Row && !afterFinalCR) {
            if (caretRow + 1 < doc_->LineCount())
                MoveCaretTo(VerticalTarget(caretRow + 1, extend), extend);
            else if (at.Row->EndsInCR()) {
                beyondEnd_ = false;
                MoveCaretTo(length, extend);
            }
        }
        break;
    case ecPageUp:
    case ecPageDown: {
        const bool up = code == ecPageUp;
        const int32_t rows = doc_->LineCount();
        const int32_t page = std::max(1, visibleRows_);
        if (!at.Row || (up && caretRow == 0) || (!up && (afterFinalCR || (caretRow + 1 >= rows && !at.Row->EndsInCR()))))
            break;
        const bool toEnd = !up && rows - 1 - caretRow < page;
        const int32_t row = up ? std::max(0, caretRow - page) : toEnd ? rows - 1 : caretRow + page;
        int32_t target;
        if (mode) {
            target = VerticalTarget(row, true);
        } else if (toEnd) {
            // Fewer rows follow than a page: the text's end.
            target = length;
        } else {
            target = doc_->RowStart(row);
            if (!extend)
                verticalMovePending_ = true;
        }
        topRow_ = std::clamp(topRow_ + (up ? -page : page), 0, std::max(0, rows - 1));
        changeFlags_ |= cfScrolled | cfRepaintAll;
        MoveCaretTo(target, extend);
        UpdateScrollBars();
        break;
    }
    case ecWordLeft:
        beyondEnd_ = false;
        MoveCaretTo(std::max(0, WordLeftPosition()), extend);
        horizontalDone();
        break;
    case ecWordRight:
        beyondEnd_ = false;
        MoveCaretTo(WordRightPosition(), extend);
        horizontalDone();
        break;
    case ecDocumentStart:
        beyondEnd_ = false;
        MoveCaretTo(0, extend);
        horizontalDone();
        break;
    case ecDocumentEnd:
        if (caret_ != length || beyondEnd_) {
            beyondEnd_ = false;
            MoveCaretTo(length, extend);
        }
        horizontalDone();
        break;
    case ecCopy:
        Perform(WM_COPY, 0, 0);
        break;
    case ecDeleteChar:
        if (!readOnly_)
            DeleteCharacter(true);
        break;
    case ecDeleteLastChar:
        if (readOnly_)
            break;
        if (mode && beyondEnd_ && empty)
            ExecuteAction(ecLeft, 0, false);
        else
            DeleteCharacter(false);
        break;
    case ecCut:
    case ecPaste:
    case ecBlockIndent:
    case ecBlockUnindent: {
        if (readOnly_)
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
        if (readOnly_ || !empty || !at.Row || afterFinalCR)
            break;
        beyondEnd_ = false;
        anchor_ = at.RowStart;
        caret_ = at.RowStart + at.Row->Length;
        ReplaceSelection(std::string_view(), ugDelete);
        virtualColumn_ = DisplayColumn(caret_);
        break;
    case ecUndo:
        if (!readOnly_)
            Perform(EM_UNDO, 0, 0);
        break;
    case ecRedo:
        if (!readOnly_)
            Perform(QM_REDO, 0, 0);
        break;
    case ecDeleteLastWord:
    case ecDeleteWord: {
        if (readOnly_)
            break;
        const bool back = code == ecDeleteLastWord;
        const int32_t target = back ? std::max(0, WordLeftPosition()) : WordRightPosition();
        if (target == caret_)
            break;
        TGroupScope group(*this, back ? ugDeletePrevWord : ugDeleteNextWord);
        lines_->BeginUpdate();
        struct Unlock {
            TQuillopaneStrings& lines;
            ~Unlock() { lines.EndUpdate(); }
        } unlock{*lines_};
        changeFlags_ |= cfUserEdit | cfText | cfCaret;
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
            const int32_t y = (caretRow - topRow_) * lineHeight_;
            if (y + textHeight_ >= ClientHeight())
                ExecuteAction(ecUp, 0, extend);
        }
        break;
    case ecScrollDown:
        if (topRow_ < doc_->LineCount() - 1) {
            const int32_t y = (caretRow - topRow_) * lineHeight_;
            if (y <= textHeight_ && caretRow == topRow_)
                ExecuteAction(ecDown, 0, extend);
            ScrollTo(leftColumn_, topRow_ + 1, true);
        }
        break;
    default:
        if (code >= ecSetBookmark0 && code < ecSetBookmark0 + 10)
            SetBookmark(code - ecSetBookmark0);
        else if (code >= ecGotoBookmark0 && code < ecGotoBookmark0 + 10)
            GotoBookmark(code - ecGotoBookmark0);
        break;
    }
}

void TCustomQuillopane::DeleteCharacter(bool forward)
{
    auto something = [&] { return anchor_ != caret_ || (forward ? caret_ < doc_->TextLength() : caret_ > 0); };
    const bool fill = forward && BeyondEndMode() && beyondEnd_ && anchor_ == caret_;
    if (fill || something()) {
        TGroupScope group(*this, ugDelete);
        if (fill)
            ReplaceSelection(std::string_view()); // the fill up to the virtual column
        if (something()) {
            if (anchor_ == caret_)
                anchor_ = forward ? NextCharPos(caret_) : PrevCharPos(caret_);
            ReplaceSelection(std::string_view());
        }
        changeFlags_ |= cfUserEdit | cfText | cfCaret;
    }
    beyondEnd_ = false;
    virtualColumn_ = DisplayColumn(caret_);
    ScrollCaretIntoView(caret_);
    DoChange();
    Repaint();
}

// ---- numbered bookmarks ----

TRowPosition TCustomQuillopane::BookmarkRow(int32_t n) const { return doc_->BookmarkRow(n); }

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
    int32_t offset = caret_;
    if (row > 0) {
        target = RowByIndex(row - 1);
        offset = -1;
    } else {
        target = doc_->RowAt(caret_);
    }
    if (!target.Row)
        return;
    while (WordWrap() && (target.Row->Marks & lmContinuation) && target.Row->Prev) {
        target.Row = target.Row->Prev;
        target.RowStart -= target.Row->Length;
        --target.RowIndex;
    }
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
    const int32_t offset = std::min(at.RowStart + column - 1, RowEndPosition(end));
    beyondEnd_ = false;
    PutSelection(offset, offset, false);
    virtualColumn_ = DisplayColumn(caret_);
    const int32_t rowsInClient = ClientHeight() / std::max(1, lineHeight_);
    ScrollTo(leftColumn_, CaretRow(caret_) - rowsInClient / 2, true);
    ScrollCaretIntoView(caret_);
    changeFlags_ |= cfCaret;
    DoChange();
    Repaint();
}
