// The editing primitives of the editor: delete the selection, insert at the caret, replace the selection,
// block indent and unindent, and the selection and row queries they rest on.
#include "editor/control/quillopane.h"
#include "editor/core/text/undo_stack.h"
#include "platform/codepage.h"
#include "platform/dialog_service.h"
#include "platform/format_args.h"
#include <algorithm>
#include <optional>
#include <string>

// ---- positions ----

int32_t TCustomQuillopane::CharStartAtOrBefore(int32_t offset)
{
    return TSelectionState::CharStartAtOrBefore(*doc_, offset);
}

int32_t TCustomQuillopane::NextCharPos(int32_t offset) { return TSelectionState::NextCharPos(*doc_, offset); }

int32_t TCustomQuillopane::PrevCharPos(int32_t offset) { return TSelectionState::PrevCharPos(*doc_, offset); }

// A negative offset stands for the caret. With no rows in the store the answer is row 0 and the
// look-up is not made.
int32_t TCustomQuillopane::LineFromChar(int32_t offset) const
{
    if (offset < 0)
        offset = sel_.Caret();
    return doc_->FirstLine() ? doc_->RowFromChar(offset) : 0;
}

// A negative row stands for the caret's row. A row the store has no start for (RowStart gives a
// negative number) yields the text's length, so the result can be used as an offset without a
// further test.
int32_t TCustomQuillopane::LineIndex(int32_t row) const
{
    if (row < 0)
        row = LineFromChar(sel_.Caret());
    const int32_t start = doc_->RowStart(row);
    return start < 0 ? doc_->TextLength() : start;
}

// Measures the one row that holds the offset, without its CR. A long or wrapped line cut into
// several rows is therefore not measured as a whole.
int32_t TCustomQuillopane::LineLength(int32_t offset)
{
    if (offset < 0)
        offset = sel_.Caret();
    if (!doc_->FirstLine())
        return 0;
    const TRowPosition at = doc_->RowAt(offset);
    return at.Row->Length - (at.Row->EndsInCR() ? 1 : 0);
}

std::string TCustomQuillopane::GetLine(int32_t row, int32_t maxCount)
{
    const TRowPosition at = doc_->RowByIndex(row);
    if (!at.Row)
        return {};
    const int32_t n = at.Row->Length - (at.Row->EndsInCR() ? 1 : 0);
    // The row's CR was taken off in n. A maxCount below zero counts as zero, which keeps the
    // clamp's bounds in order and gives an empty string.
    return std::string(at.Row->Text, size_t(std::clamp(n, 0, std::max(0, maxCount))));
}

// ---- selection ----

int32_t TCustomQuillopane::GetSelStart() { return std::min(sel_.Anchor(), sel_.Caret()); }

// Counts the selection as it leaves the editor: under lsCRLF each selected CR is two characters.
// With "ab\rcd" and the selection 0 to 4, the stored length is 4, the first row ends at 3, which
// is within 4, and the result is 5.
int32_t TCustomQuillopane::GetSelLength()
{
    const auto [start, end] = NormalizeRange({sel_.Anchor(), sel_.Caret()});
    int32_t length = end - start;
    if (SelLineStyle() == lsCRLF && length > 0) {
        TRowPosition at = doc_->RowAt(start);
        for (TLineNode* row = at.Row; row && at.RowStart < end; row = row->Next) {
            // A row's CR counts only when the selection reaches past it. A selection that stops
            // just before the CR gets no extra character for that row.
            if (row->EndsInCR() && at.RowStart + row->Length <= end)
                ++length;
            at.RowStart += row->Length;
        }
    }
    return length;
}

void TCustomQuillopane::SetSelStart(int32_t start) { SetSel(start, start, true); }

// The lower end of the present selection becomes the anchor and the caret goes to the far end,
// whichever way the selection ran before. PutSelection clamps both to the text.
void TCustomQuillopane::SetSelLength(int32_t length)
{
    const int32_t start = std::min(sel_.Anchor(), sel_.Caret());
    SetSel(start, start + length, true);
}

// ---- the primitives ----

void TCustomQuillopane::RewrapEdited(int32_t firstRow, int32_t lastRow)
{
    if (WordWrap()) {
        RewrapRows(firstRow, lastRow);
        return;
    }
    // Without word wrap only a line of several rows (2048 characters or more) is cut anew.
    TRowPosition at = doc_->RowByIndex(firstRow);
    // Looks one row beyond lastRow, and at each row's successor, because a row with no mark of its
    // own still belongs to a cut line when the next row continues it. One such row is enough to
    // have the whole range cut again.
    for (TLineNode* row = at.Row; row && at.RowIndex <= lastRow + 1; row = row->Next, ++at.RowIndex)
        if ((row->Marks & lmContinuation) || (row->Next && (row->Next->Marks & lmContinuation))) {
            RewrapRows(firstRow, lastRow);
            return;
        }
}

void TCustomQuillopane::NoteEditedRow(int32_t row)
{
    changeFlags_ |= cfText;
    // Rows before an edit never change, so the earliest edited row is where highlighting resumes.
    if (dirtyRow_ < 0 || row < dirtyRow_)
        dirtyRow_ = row;
}

std::string TCustomQuillopane::StoreFormOf(std::string_view text) const
{
    // The store ends its rows with CR, so a single typed line feed becomes CR here. Longer text
    // goes through the full normalizing.
    if (text.size() == 1)
        return std::string(1, text[0] == '\n' ? '\r' : text[0]);
    return NormalizeTextForStore(text);
}

// Callers ask this before they take offsets or lengths: for a program's call it may read in the
// rest of the file, which changes the text's length. While text is outstanding, an edit from user
// input is turned down and OnEditWaiting is told.
bool TCustomQuillopane::EditAllowed()
{
    if (readOnly_)
        return false;
    if (!behind_)
        return true;
    // Typing waits for the whole text; what a program asks for reads it first.
    if (userInput_ > 0) {
        if (OnEditWaiting)
            OnEditWaiting(*this);
        return false;
    }
    // The read-only flag is tested again because it was first tested before the rest of the text
    // was read.
    return FinishReading() && !readOnly_;
}

// On success text may point into buffer, so the caller must keep buffer alive as long as it uses
// text. On failure text is left as it was, the user has been told which character does not fit,
// and the caller must drop the edit.
bool TCustomQuillopane::EnterText(std::string_view& text, std::string& buffer)
{
    // A UTF-8 document takes the text as it is: no copy of a large one.
    const TCodePage page = doc_->CodePage();
    if (!IsEightBit(page))
        return true;
    char32_t missing = 0;
    // The first try allows no character references and reports the character that does not fit.
    // Only if it fails, and references are allowed at the caret, does the second try write them.
    std::optional<TPageBytes> bytes = TextToPage(text, page, false, &missing);
    // A reference is text only where markup is: in code it is what the script prints.
    if (!bytes && charReferences_ && (!ReferencesAtCaret || ReferencesAtCaret()))
        bytes = TextToPage(text, page, true);
    if (bytes) {
        buffer = std::move(*bytes).TakeBytes();
        text = buffer;
        return true;
    }
    std::string shown;
    AppendUtf8(shown, missing);
    Dialogs().MessageDlgFmt("The character \"%s\" (U+%.4x) cannot be written in this document's code page (%s).",
                            {shown, int64_t(missing), std::string(CodePageName(page))}, mtError, Btn(mbOK), 0);
    return false;
}

// Gives an owned copy, since the view EnterText leaves may point into the local buffer. An empty
// optional means the message has already been shown.
std::optional<std::string> TCustomQuillopane::DocumentBytes(std::string_view text)
{
    std::string buffer;
    if (!EnterText(text, buffer))
        return std::nullopt;
    return std::string(text);
}

void TCustomQuillopane::DeleteSelection()
{
    if (!EditAllowed())
        return;
    const int32_t length = doc_->TextLength();
    const int32_t start = std::clamp(std::min(sel_.Anchor(), sel_.Caret()), 0, length);
    const int32_t end = std::clamp(std::max(sel_.Anchor(), sel_.Caret()), 0, length);
    if (start >= end || length == 0)
        return;
    // The row is looked up while the old text still stands. Everything before start survives the
    // deletion, so the number stays good for NoteEditedRow and RewrapEdited.
    const int32_t row = doc_->RowFromChar(start);
    TStoreEditScope editing(editingStore_);
    if (start == 0 && end == length) {
        doc_->SetText({});
        topRow_ = 0;
        dirtyRow_ = -1;
        sel_.Collapse(*doc_, 0);
        changeFlags_ |= cfText | cfRepaintAll;
        DoTextChange(0, 0);
    } else {
        doc_->DeleteText(start, end - start);
        NoteEditedRow(row);
        // The deletion may have removed the row at the top of the view: with topRow_ at 40 and 12
        // rows left, the view starts at row 11.
        topRow_ = std::min(topRow_, std::max(0, doc_->LineCount() - 1));
    }
    sel_.Collapse(*doc_, start);
    DoTextChange(start, -(end - start));
    RewrapEdited(row, row);
}

// A negative n takes the whole text; otherwise n limits the bytes read from the argument, before
// conversion. The result counts the bytes put into the store, so it can differ from n, and is 0
// when nothing was inserted.
int32_t TCustomQuillopane::InsertText(std::string_view text, int32_t n)
{
    if (!EditAllowed())
        return 0;
    if (n >= 0 && size_t(n) < text.size())
        text = text.substr(0, size_t(n));
    if (text.empty())
        return 0;
    std::string buffer;
    if (!EnterText(text, buffer))
        return 0;
    const std::string stored = StoreFormOf(text);
    InsertStoreText(stored);
    return int32_t(stored.size());
}

// Expects text already in the document's code page and store form, and leaves the permission check
// and the undo record to its callers. It inserts at the caret without removing a selection.
void TCustomQuillopane::InsertStoreText(std::string_view text, std::string_view ends)
{
    if (text.empty())
        return;
    const int32_t at = std::clamp(sel_.Caret(), 0, doc_->TextLength());
    const int32_t rowsBefore = doc_->LineCount();
    const int32_t row = doc_->FirstLine() ? doc_->RowFromChar(at) : 0;
    {
        TStoreEditScope editing(editingStore_);
        doc_->InsertText(at, text, ends);
    }
    // The anchor stays and the caret moves past the new text. ReplaceSelectionRaw therefore
    // collapses the selection both before and after this call.
    sel_.Set(*doc_, sel_.Anchor(), at + int32_t(text.size()));
    NoteEditedRow(row);
    // Rows below moved: everything under the edit is painted again.
    if (doc_->LineCount() != rowsBefore)
        changeFlags_ |= cfRepaintAll;
    DoTextChange(at, int32_t(text.size()));
    // The caret now stands behind the insertion, so its row closes the range: every row the new
    // text touched is cut again.
    RewrapEdited(row, doc_->RowFromChar(sel_.Caret()));
}

void TCustomQuillopane::ReplaceSelectionRaw(std::string_view text, std::string_view ends)
{
    const int32_t start = std::min(sel_.Anchor(), sel_.Caret());
    const int32_t end = std::max(sel_.Anchor(), sel_.Caret());
    if (start < end) {
        // Has to be worked out before the deletion, which joins the two rows and makes both
        // offsets useless for the comparison.
        const bool spansRows = doc_->RowFromChar(start) != doc_->RowFromChar(end);
        DeleteSelection();
        if (spansRows)
            changeFlags_ |= cfRepaintAll;
    }
    sel_.Collapse(*doc_, std::min(start, doc_->TextLength()));
    InsertStoreText(text, ends);
    sel_.Collapse(*doc_, sel_.Caret());
    // Later moves up and down aim at the column where the replacement ended, not at the one
    // remembered from before it.
    sel_.SetRememberedColumn(DisplayColumn(sel_.Caret()));
}

// Changes the text without opening an undo block. IndentLines relies on that and pushes its own
// record for every line.
void TCustomQuillopane::ReplaceRange(int32_t start, int32_t end, std::string_view storeText, std::string_view ends)
{
    sel_.Set(*doc_, start, end);
    ReplaceSelectionRaw(storeText, ends);
}

// Takes text already in store form and refuses a range outside the text instead of clamping it.
// Equal offsets are a plain insertion.
bool TCustomQuillopane::ApplyStoreEdit(int32_t start, int32_t end, std::string_view storeText)
{
    // The offsets are those of the whole text: the rest of a file still being read comes first.
    if (!EditAllowed() || start < 0 || end < start || end > doc_->TextLength())
        return false;
    sel_.Set(*doc_, start, end);
    ReplaceSelectionCore(storeText);
    return true;
}

void TCustomQuillopane::ReplaceSelection(std::string_view text)
{
    if (!EditAllowed())
        return;
    std::string buffer;
    if (EnterText(text, buffer))
        ReplaceSelectionCore(StoreFormOf(text));
}

// The order matters: pad to the virtual column, copy the old text into an undo block, change the
// store, then close the block. Text must arrive in the document's code page and store form.
void TCustomQuillopane::ReplaceSelectionCore(std::string_view storeText, std::string_view ends)
{
    BeginUndoGroup(ugReplaceSelection);
    // The group and the elementary block close on every path.
    struct Close {
        TCustomQuillopane& e;
        bool opened = false;
        ~Close()
        {
            // On the normal path the block was closed below and opened is false again. The reset
            // only discards a block left half done when the function is left early, by an
            // exception for instance.
            if (opened)
                e.openBlock_.reset();
            e.EndUndoGroup(ugReplaceSelection);
        }
    } close{*this};

    std::string text(storeText);
    // A caret beyond the row's end needs real blanks up to it. With the row ending at display
    // column 5 and the virtual column at 9, Fill(5, 9) goes in front of the text, which then
    // starts at column 9. A non-empty selection gets no padding.
    if (sel_.BeyondEnd() && sel_.Anchor() == sel_.Caret()) {
        text = Fill(DisplayColumn(sel_.Caret()), sel_.VirtualColumn()) + text;
        sel_.SetBeyondEnd(false);
    }
    // Nothing is recorded here while another block is open, while an undo is running or while
    // logging is off.
    if (!openBlock_ && !undoRunning_ && logging_) {
        const auto [start, end] = NormalizeRange({sel_.Anchor(), sel_.Caret()});
        std::optional<std::string> old;
        std::string oldEnds;
        if (start < end) {
            // The copy must be taken now, as ReplaceSelectionRaw removes these bytes. For an empty
            // selection old stays empty, which marks a pure insertion.
            old = doc_->GetText(start, end - start);
            oldEnds = doc_->LineEndForms(start, end - start);
        }
        OpenUndoBlock({sel_.Anchor(), sel_.Caret()}, std::move(old),
                      text.empty() ? std::nullopt : std::optional<std::string>(text), std::move(oldEnds),
                      std::string(ends));
        close.opened = true;
    }
    ReplaceSelectionRaw(text, ends);
    if (close.opened && openBlock_) {
        CloseUndoBlock(1);
        close.opened = false;
    }
    Rehighlight();
}

void TCustomQuillopane::ReplaceSelection(std::string_view text, int32_t group)
{
    if (!EditAllowed())
        return;
    std::string buffer;
    if (EnterText(text, buffer))
        ReplaceSelectionInGroup(text, group);
}

void TCustomQuillopane::ReplaceSelection(const TPageBytes& bytes, int32_t group, std::string_view ends)
{
    if (!EditAllowed())
        return;
    // Bytes of another page cross into this one as text.
    if (bytes.Page() != doc_->CodePage())
        ReplaceSelection(PageToText(bytes), group);
    else
        ReplaceSelectionInGroup(bytes.Bytes(), group, ends);
}

// The caller has already checked permission and converted the text. ReplaceSelectionCore opens its
// own group inside this one, so the two must close in reverse order, which the destructors see to.
void TCustomQuillopane::ReplaceSelectionInGroup(std::string_view text, int32_t group, std::string_view ends)
{
    BeginUndoGroup(group);
    struct End {
        TCustomQuillopane& e;
        int32_t group;
        ~End() { e.EndUndoGroup(group); }
    } end{*this, group};
    ReplaceSelectionCore(text, ends);
    changeFlags_ |= cfCaret | cfText;
    ScrollCaretIntoView(sel_.Caret());
    DoChange();
    Repaint();
}

void TCustomQuillopane::ReplaceAllStoreText(std::string_view storeText)
{
    if (readOnly_)
        return;
    const TGroupScope group(*this, ugDocument);
    // Without this, an empty document with the caret beyond the end would count as an empty
    // selection in ReplaceSelectionCore, and fill would be put in front of the new text.
    sel_.SetBeyondEnd(false);
    sel_.Set(*doc_, 0, doc_->TextLength());
    ReplaceSelectionCore(storeText);
    changeFlags_ |= cfCaret | cfText | cfRepaintAll;
    DoChange();
    Repaint();
}

void TCustomQuillopane::SetSelText(std::string_view text)
{
    ReplaceSelection(text);
    if (redraw_) {
        changeFlags_ |= cfCaret | cfText;
        DoChange();
        ScrollCaretIntoView(sel_.Caret());
        Repaint();
        UpdateScrollBars();
    }
}

std::string TCustomQuillopane::Fill(int32_t from, int32_t to)
{
    return settingsInUse_->InsertFill(from, to);
}

void TCustomQuillopane::Clear()
{
    FinishReading();
    {
        // DoChange and Repaint stand after this block so that they run once, with redraw_ back at
        // its former value.
        TFlagScope quiet(redraw_, false);
        {
            TStoreEditScope editing(editingStore_);
            doc_->SetText({});
        }
        sel_.Collapse(*doc_, 0);
        topRow_ = leftColumn_ = 0;
        sel_.SetBeyondEnd(false, 0);
        dirtyRow_ = -1;
        changeFlags_ |= cfText | cfCaret | cfRepaintAll;
        DoTextChange(0, 0);
        // The recorded edits hold offsets into the text that is gone, so they go too: clearing
        // cannot be undone.
        EmptyUndoBuffer();
    }
    DoChange();
    Repaint();
}

// ---- block indent and unindent ----

int32_t TCustomQuillopane::LogicalLineStart(int32_t offset)
{
    if (!doc_->FirstLine())
        return 0;
    TRowPosition at = doc_->RowAt(offset);
    // After a final CR the offset starts a line of its own.
    if (offset >= at.RowStart + at.Row->Length)
        return offset;
    // Steps back to the row without a continuation mark. Row moves first, because RowStart must
    // shrink by the length of the row stepped onto: rows starting at 100, 140 and 180 lead from
    // 180 through 140 to 100.
    while (at.Row->Prev && (at.Row->Marks & lmContinuation)) {
        at.Row = at.Row->Prev;
        at.RowStart -= at.Row->Length;
    }
    return at.RowStart;
}

// Gives -1 when no line follows. A final CR does start one more, empty line: "ab\r" gives 3, the
// text's length, while "ab" gives -1.
int32_t TCustomQuillopane::NextLogicalLineStart(int32_t lineStart)
{
    if (!doc_->FirstLine() || lineStart >= doc_->TextLength())
        return -1;
    TRowPosition at = doc_->RowAt(lineStart);
    while (!at.Row->EndsInCR() && at.Row->Next) {
        at.RowStart += at.Row->Length;
        at.Row = at.Row->Next;
    }
    const int32_t next = at.RowStart + at.Row->Length;
    return next < doc_->TextLength() || at.Row->EndsInCR() ? next : -1;
}

void TCustomQuillopane::BlockIndent(int32_t count, bool useTab)
{
    if (!EditAllowed())
        return;
    if (count == 0)
        count = IndentStep();
    if (count <= 0)
        return;
    const bool tabs = useTab && settingsInUse_->HasOption(qpoUseTAB);
    IndentLines(count, std::string(size_t(count), tabs ? '\t' : ' '), true);
}

void TCustomQuillopane::BlockUnindent(int32_t count)
{
    if (!EditAllowed())
        return;
    // The count is in blank characters and a TAB is one of them, so with tabs one level is a
    // single character.
    if (count == 0)
        count = settingsInUse_->HasOption(qpoUseTAB) ? 1 : IndentStep();
    if (count <= 0)
        return;
    IndentLines(count, {}, false);
}

namespace {

// Bytes of the leading blanks (blank, TAB, a lone 160 or the UTF-8 no-break space) of a row, at most n of them.
int32_t LeadingBlankBytes(const TLineNode& row, int32_t offset, int32_t n)
{
    // Read as unsigned, since a byte of 160 would compare as negative where char is signed. The
    // limit n counts characters but the result is bytes: C2 A0 followed by a blank, with n = 2,
    // gives 3.
    const auto* text = reinterpret_cast<const unsigned char*>(static_cast<const char*>(row.Text));
    int32_t i = offset;
    for (int32_t taken = 0; taken < n && i < row.Length; ++taken) {
        if (text[i] == ' ' || text[i] == '\t' || text[i] == 160)
            ++i;
        else if (text[i] == 0xC2 && i + 1 < row.Length && text[i + 1] == 0xA0)
            i += 2;
        else
            break;
    }
    return i - offset;
}

} // namespace

// Edits line by line from the top and shifts the remaining offsets by each delta. Indenting
// "ab\rcd" by two blanks with the selection 1 to 4: the first line moves start to 3, end to 6 and
// the last line from 3 to 5; the second moves end to 8, still just behind the "c".
void TCustomQuillopane::IndentLines(int32_t count, const std::string& fill, bool indent)
{
    const auto [selStart, selEnd] = NormalizeRange({sel_.Anchor(), sel_.Caret()});
    if (selStart >= selEnd || !doc_->FirstLine())
        return;
    const bool caretAtEnd = sel_.Caret() >= sel_.Anchor();
    const int32_t group = indent ? ugBlockIndent : ugBlockUnindent;
    int32_t start = selStart, end = selEnd;
    int32_t line = LogicalLineStart(selStart);
    // A selection that ends at a line's start does not take that line.
    int32_t lastLine = LogicalLineStart(selEnd);
    if (lastLine == selEnd && selEnd > selStart)
        lastLine = LogicalLineStart(selEnd - 1);
    // The group opens at the first line that really changes, so unindenting lines without leading
    // blanks leaves no empty group behind.
    bool grouped = false;
    struct End {
        TCustomQuillopane& e;
        const bool& grouped;
        int32_t group;
        ~End()
        {
            if (grouped)
                e.EndUndoGroup(group);
        }
    } endGroup{*this, grouped, group};

    for (bool first = true;; first = false) {
        // Found before the line is edited, so it is an offset into the old text; delta is added to
        // it at the bottom of the loop.
        const int32_t next = line < lastLine ? NextLogicalLineStart(line) : -1;
        int32_t delta = 0;
        if (indent) {
            delta = int32_t(fill.size());
        } else {
            const TRowPosition at = doc_->RowAt(line);
            // The empty line after a final CR lies behind the last row and has no blanks to
            // remove.
            if (line < at.RowStart + at.Row->Length)
                delta = -LeadingBlankBytes(*at.Row, line - at.RowStart, count);
        }
        if (delta != 0) {
            if (!grouped) {
                BeginUndoGroup(group);
                grouped = true;
                changeFlags_ |= cfCaret | cfText;
            }
            if (indent) {
                sel_.Collapse(*doc_, line);
                InsertStoreText(fill);
                PushEditBlock({line, line}, std::nullopt, fill, {line + delta, line + delta});
            } else {
                // Copied out before ReplaceRange deletes it, for the undo record.
                std::string removed = doc_->GetText(line, -delta);
                ReplaceRange(line, line - delta, {});
                PushEditBlock({line, line - delta}, std::move(removed), std::nullopt, {line, line});
            }
            if (first && start > line)
                start = std::max(line, start + delta);
            end += delta;
            lastLine += delta;
        }
        if (next < 0)
            break;
        line = next + delta;
    }
    if (!grouped)
        return;
    // Both ends may have been inside the removed blanks: with the selection 1 to 2 and four blanks
    // removed, start becomes 0 and end -2, which is raised to 0.
    end = std::max(end, start);
    // The edits moved the selection about, so it is set again in its old direction. Repainting
    // waits until the rows have been cut anew.
    SetSel(caretAtEnd ? start : end, caretAtEnd ? end : start, false);
    ScrollCaretIntoView(sel_.Caret());
    RewrapEdited(LineFromChar(start), LineFromChar(end));
    changeFlags_ |= cfRepaintAll;
    Repaint();
}

// ---- text leaving the editor ----

std::string TCustomQuillopane::GetSelText()
{
    const auto [start, end] = NormalizeRange({sel_.Anchor(), sel_.Caret()});
    TMemoryStream out;
    // Chooses the line ends by the same SelLineStyle test as GetSelLength.
    WriteRange(SelLineStyle() == lsCRLF ? 1 : 0, out, start, end);
    return std::move(out.Data());
}

std::string TCustomQuillopane::GetText()
{
    // The rest of a file still being read comes in first, so that TextLength below covers the
    // whole text.
    FinishReading();
    TMemoryStream out;
    WriteRange(SelLineStyle() == lsCRLF ? 1 : 0, out, 0, doc_->TextLength());
    return std::move(out.Data());
}

int32_t TCustomQuillopane::GetTextLen()
{
    // Each line end leaves the editor as CR LF: one character more per row that ends in CR.
    int64_t length = doc_->TextLength();
    if (SelLineStyle() == lsCRLF)
        length += doc_->LineEndCount();
    // The sum is kept in 64 bits because the added line ends can carry it past the 32-bit range;
    // the result then stops at INT32_MAX.
    return int32_t(std::min<int64_t>(length, INT32_MAX));
}
