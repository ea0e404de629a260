// The editor's highlighting pass over the shared scan: where a pass stops, capitalisation, token queries.
#include "editor/control/quillopane.h"
#include "editor/core/lang/qp_settings.h"
#include "editor/core/scheme/highlight_scan.h"
#include "editor/core/scheme/quillopane_parser.h"
#include <QMouseEvent>
#include <algorithm>
#include <cstring>
#include <typeinfo>

void TCustomQuillopane::DoChange()
{
    if (updateLock_ || loading_ || destroying_ || !redraw_)
        return;
    NoteCaretRowForCaps();
    if (dirtyRow_ >= 0)
        HighlightFrom(dirtyRow_);
    RepaintMarkedRows();
    if (changeFlags_ && OnChange)
        OnChange(*this);
    changeFlags_ = 0;
    dirtyRow_ = -1;
}

void TCustomQuillopane::NoteCaretRowForCaps()
{
    if (!settingsInUse_->HasOption(qpoApplyCaps) || !Parser(activeParser_) || !doc_->FirstLine()) {
        capsCaretRow_ = -1;
        return;
    }
    const int32_t row = doc_->RowFromChar(caret_);
    const int32_t left = capsCaretRow_;
    capsCaretRow_ = row;
    if (left < 0 || left == row)
        return;
    if (TLineNode* now = doc_->RowByIndex(row).Row)
        now->Flags |= lfRepaint | lfChanged;
    if (TLineNode* was = doc_->RowByIndex(left).Row) {
        ClearLineNodeTokens(was);
        was->Flags |= lfChanged;
        if (dirtyRow_ < 0 || left < dirtyRow_)
            dirtyRow_ = left;
    }
}

void TCustomQuillopane::HighlightFrom(int32_t row)
{
    if (row < 0) {
        passBudget_ = 0;
        return;
    }
    dirtyRow_ = row;
    passBudget_ = visibleRows_ + 2;
    if (TLineNode* r = doc_->RowByIndex(row).Row)
        r->Flags |= lfResumeHighlight;
    Rehighlight();
}

void TCustomQuillopane::HighlightAll()
{
    TLineNode* first = doc_->FirstLine();
    if (!first)
        return;
    dirtyRow_ = 0;
    passBudget_ = -1;
    first->Flags |= lfResumeHighlight;
    Rehighlight();
}

void TCustomQuillopane::DropAllTokens()
{
    for (TLineNode* row = doc_->FirstLine(); row; row = row->Next) {
        ClearLineNodeTokens(row);
        row->Flags |= lfChanged;
    }
    dirtyRow_ = doc_->FirstLine() ? 0 : -1;
}

void TCustomQuillopane::Rehighlight()
{
    // A pass started from inside a pass (an event handler of the running one) would work on rows the
    // outer pass holds; the outer pass covers the text anyway.
    if (dirtyRow_ < 0 || highlighting_)
        return;
    struct Running {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    } running(highlighting_);
    lastPassRows_ = 0;
    TQuillopaneParser* scheme = Parser(activeParser_);
    const TRowPosition dirty = doc_->RowByIndex(dirtyRow_);
    if (scheme && dirty.Row && (dirty.Row->Flags & (lfChanged | lfResumeHighlight)))
        RunPass(*scheme, dirty);
    dirtyRow_ = -1;
    int32_t done = -2;
    DoTokenSeen(done, -2, -2);
}

void TCustomQuillopane::RunPass(TQuillopaneParser& scheme, const TRowPosition& dirty)
{
    // A closer typed without its opener must not stop typing or painting with "Stack underflow".
    struct Tolerant {
        TQuillopaneParser& s;
        bool was;
        ~Tolerant() { s.SetTolerantPop(was); }
    } tolerant{scheme, scheme.TolerantPop()};
    scheme.SetTolerantPop(true);

    int32_t before = -1;
    DoTokenSeen(before, -1, -1);
    const TQP_Settings& settings = *settingsInUse_;
    const bool caps = settings.HasOption(qpoApplyCaps) && !scheme.CaseSensitive();
    int32_t caretRowStart = -1, caretRowEnd = -1;
    if (caps) {
        const int32_t row = LineFromChar(caret_);
        caretRowStart = LineIndex(row);
        caretRowEnd = LineIndex(row + 1) - 1;
    }
    THighlightScan scan(scheme, *this);
    scan.CommitRow = [&](TLineNode& row, const uint8_t* bytes, bool first, bool pending) {
        ++lastPassRows_;
        if (pending || !row.Tokens || std::memcmp(bytes, row.Tokens, size_t(row.Length)) != 0)
            return true;
        if (first || (row.Flags & lfResumeHighlight) || (row.Next && !row.Next->Tokens))
            return true;
        return scheme.InBoundState();
    };
    // Nothing to do per token without a handler, capitalisation or a class of its own that may see them.
    if (OnTokenSeen || caps || typeid(*this) != typeid(TQuillopane))
        scan.TokenSeen = [&](int32_t& value, int32_t start, int32_t end) {
            const uint8_t c = settings.GetCapitalisation(settings.GetStyleIndex(value));
            DoTokenSeen(value, start, end);
            if (c != 0 && caps && (start < caretRowStart || start > caretRowEnd))
                ApplyCaps(c, start, end);
        };
    scan.Pass(dirty.Row, dirty.RowStart);
}

void TCustomQuillopane::ApplyCaps(uint8_t caps, int32_t start, int32_t end)
{
    // In place: the text keeps its length, so no undo record, no change event and no Modified.
    TRowPosition at = doc_->RowAt(start);
    TLineNode* row = at.Row;
    int32_t i = start - at.RowStart;
    for (int32_t position = start; row && position < end; ++position, ++i) {
        while (row && i >= row->Length) {
            row = row->Next;
            i = 0;
        }
        if (!row)
            break;
        char& c = row->Text[i];
        const bool upper = caps == 2 || (caps == 3 && position == start);
        if (upper && c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        else if (!upper && c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
}

// ---- token queries ----

uint8_t TCustomQuillopane::TokenAt(int32_t offset)
{
    const TRowPosition at = doc_->RowAt(offset);
    if (!at.Row || !at.Row->Tokens || offset < at.RowStart || offset - at.RowStart >= at.Row->Length)
        return 0;
    return at.Row->Tokens[offset - at.RowStart];
}

uint8_t TCustomQuillopane::TokenAtMouse()
{
    const int32_t offset = mousePoint_ ? CharUnderPoint(*mousePoint_) : -1;
    return offset < 0 ? 255 : TokenAt(offset);
}

int32_t TCustomQuillopane::CharUnderPoint(QPoint point)
{
    if (point.y() < 0 || point.x() < TextLeft())
        return -1;
    const int32_t row = topRow_ + point.y() / std::max(1, lineHeight_);
    const TRowPosition at = doc_->RowByIndex(row);
    if (!at.Row)
        return -1;
    int32_t index = PixelToCharIndex(row, point.x());
    // The hit test leans to the next character in a cell's right half; the character under the point
    // is the one whose cell starts at or before it.
    while (index > 0 && CharIndexToPixel(row, index) > point.x())
        index = CharStartAtOrBefore(at.RowStart + index - 1) - at.RowStart;
    const int32_t limit = at.Row->Length - (at.Row->EndsInCR() ? 1 : 0);
    if (index >= limit || CharIndexToPixel(row, limit) <= point.x())
        return -1;
    return at.RowStart + index;
}

void TCustomQuillopane::GetTokenTextAt(int32_t offset, int32_t& start, std::string& text)
{
    constexpr int32_t kMaxRun = 4096;
    text.clear();
    start = offset;
    if (offset < 0 || offset >= doc_->TextLength())
        return;
    const TRowPosition at = doc_->RowAt(offset);
    if (!at.Row || !at.Row->Tokens)
        return;
    const uint8_t value = at.Row->Tokens[offset - at.RowStart];
    // Back to the run's start, then on to its end, crossing rows that carry token bytes.
    TLineNode* row = at.Row;
    int32_t i = offset - at.RowStart;
    int32_t first = offset;
    while (offset - first < kMaxRun - 1) {
        if (i > 0) {
            if (row->Tokens[i - 1] != value)
                break;
            --i;
            --first;
        } else if (row->Prev && row->Prev->Tokens && row->Prev->Length > 0 &&
                   row->Prev->Tokens[row->Prev->Length - 1] == value) {
            row = row->Prev;
            i = row->Length;
        } else {
            break;
        }
    }
    row = at.Row;
    i = offset - at.RowStart;
    int32_t end = offset;
    while (end - first < kMaxRun) {
        if (i < row->Length) {
            if (row->Tokens[i] != value)
                break;
            ++i;
            ++end;
        } else if (row->Next && row->Next->Tokens) {
            row = row->Next;
            i = 0;
        } else {
            break;
        }
    }
    start = first;
    text = doc_->GetText(first, end - first);
}
