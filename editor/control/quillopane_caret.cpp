// Caret, selection and scrolling: setting the selection with column tracking, rows of offsets, bringing the
// caret into view, the scroll bars and the wheel, the word rules and the caret accessor.
#include "editor/control/quillopane.h"
#include "editor/control/quillopane_messages.h"
#include "editor/core/text/tab_stops.h"
#include <QApplication>
#include <QTimer>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>
#include <algorithm>

namespace {

constexpr int32_t kScrollStep = 8;       // columns per horizontal step that keeps the caret in view
constexpr int32_t kRowsPerScaleStep = 32000;

} // namespace

// ---- rows ----

TRowPosition TCustomQuillopane::LocateRow(int32_t offset) const { return doc_->RowAt(offset); }

TRowPosition TCustomQuillopane::RowByIndex(int32_t index) const
{
    const int32_t rows = doc_->LineCount();
    if (rows == 0)
        return {};
    return doc_->RowByIndex(std::clamp(index, 0, rows - 1));
}

int32_t TCustomQuillopane::ColumnInRow(int32_t offset) const
{
    const TRowPosition at = doc_->RowAt(offset);
    if (!at.Row)
        return 0;
    const int32_t column = offset - at.RowStart;
    if (column >= at.Row->Length && at.Row->EndsInCR())
        return 0;
    return std::clamp(column, 0, at.Row->Length);
}

int32_t TCustomQuillopane::CaretRow(int32_t offset) const
{
    const TRowPosition at = doc_->RowAt(offset);
    if (!at.Row)
        return 0;
    return offset - at.RowStart >= at.Row->Length && at.Row->EndsInCR() ? at.RowIndex + 1 : at.RowIndex;
}

int32_t TCustomQuillopane::RowEndPosition(const TRowPosition& at) const
{
    if (!at.Row)
        return 0;
    const bool stopsBefore = at.Row->EndsInCR() || at.Row->Next;
    return at.RowStart + at.Row->Length - (stopsBefore ? 1 : 0);
}

int32_t TCustomQuillopane::OffsetAtColumn(int32_t row, int32_t column)
{
    const int32_t rows = doc_->LineCount();
    if (rows == 0)
        return 0;
    // Past the last row (the empty row after a final CR has only its start) is the text's end.
    if (row >= rows)
        return doc_->TextLength();
    const TRowPosition at = doc_->RowByIndex(std::max(0, row));
    const int32_t limit = RowEndPosition(at) - at.RowStart;
    return at.RowStart + RowIndexAtColumn(*at.Row, std::max(0, column), limit, PagedTabStops());
}

// ---- the beyond-end state ----

bool TCustomQuillopane::BeyondEndMode() const { return layout_.FixedPitch() && settingsInUse_->HasOption(qpoCaretAfterEOL); }

void TCustomQuillopane::SetBeyondEnd(bool on, int32_t virtualColumn)
{
    sel_.SetBeyondEnd(on, virtualColumn);
}

int32_t TCustomQuillopane::CaretDisplayColumn() { return sel_.BeyondEnd() ? sel_.VirtualColumn() : DisplayColumn(sel_.Caret()); }

QPoint TCustomQuillopane::CaretPoint()
{
    QPoint at = OffsetToPoint(sel_.Caret());
    if (sel_.BeyondEnd() && at.y() >= 0)
        at.setX(DisplayColToPixel(sel_.VirtualColumn()));
    return at;
}

// ---- setting the selection ----

void TCustomQuillopane::SetSel(int32_t anchor, int32_t caret, bool repaint)
{
    // A caret put somewhere else from outside leaves the virtual column behind.
    if (sel_.BeyondEnd() && std::clamp(caret, 0, doc_->TextLength()) != sel_.Caret())
        sel_.SetBeyondEnd(false);
    PutSelection(anchor, caret, repaint);
}

void TCustomQuillopane::PutSelection(int32_t anchor, int32_t caret, bool repaint)
{
    const int32_t length = doc_->TextLength();
    anchor = TSelectionState::CharStartAtOrBefore(*doc_, std::clamp(anchor, 0, length));
    caret = TSelectionState::CharStartAtOrBefore(*doc_, std::clamp(caret, 0, length));
    topRow_ = std::clamp(topRow_, 0, std::max(0, doc_->LineCount() - 1));
    if (!settingsInUse_->HasOption(qpoCaretAfterEOL)) {
        if (sel_.VerticalMovePending() && settingsInUse_->HasOption(qpoColumnTrack)) {
            const bool empty = anchor == caret;
            caret = OffsetAtColumn(CaretRow(caret), sel_.RememberedColumn());
            if (empty)
                anchor = caret;
        } else {
            sel_.SetRememberedColumn(DisplayColumn(caret));
        }
    }
    sel_.SetVerticalMovePending(false);
    const bool same = sel_.SameRange(anchor, caret);
    sel_.Set(*doc_, anchor, caret);
    if (!repaint || !redraw_)
        return;
    if (same)
        HighlightFrom(dirtyRow_);
    else
        changeFlags_ |= cfCaret;
    if (!sel_.BeyondEnd())
        ScrollCaretIntoView(sel_.Caret());
    DoChange();
    Repaint();
}

// ---- bringing the caret into view ----

void TCustomQuillopane::ScrollCaretIntoView(int32_t offset)
{
    const int32_t rows = doc_->LineCount();
    topRow_ = std::clamp(topRow_, 0, std::max(0, rows - 1));
    if (!isVisible() || ClientWidth() - TextLeft() <= 0 || ClientHeight() <= 0 || rows == 0)
        return;
    const int32_t oldTop = topRow_, oldLeft = leftColumn_;
    // Vertically: the least scrolling that shows the caret's row whole (one row at a time, taken at once).
    // While the layout goes on in slices the rows where the view lands may not have their cut yet: they
    // get it now, which can push the caret's row down, and the view is placed again.
    const int32_t fit = ClientHeight() / std::max(1, layout_.LineHeight());
    int32_t row = CaretRow(offset);
    for (int round = 0; round < 4; ++round) {
        if (row < topRow_)
            topRow_ = row;
        else if (layout_.LineHeight() < ClientHeight() && row - topRow_ + 1 > fit)
            topRow_ = std::min(doc_->LineCount() - 1, row - fit + 1);
        if (!LayoutPending() || !LayOutScreen())
            break;
        row = CaretRow(offset);
    }

    // Horizontally in steps of eight columns.
    const TRowPosition at = doc_->RowAt(offset);
    const bool afterFinalCR = row != at.RowIndex;
    const int32_t c = sel_.BeyondEnd() ? sel_.VirtualColumn() : (afterFinalCR ? 0 : DisplayColumn(offset));
    const int32_t rowColumns = afterFinalCR ? 0 : RowColumnAt(*at.Row, RowEndPosition(at) - at.RowStart,
                                                              PagedTabStops());
    auto caretX = [&] {
        if (sel_.BeyondEnd() || afterFinalCR || layout_.FixedPitch())
            return DisplayColToPixel(c);
        return CharIndexToPixel(at.RowIndex, offset - at.RowStart);
    };
    while (caretX() >= ClientWidth() && rowColumns > leftColumn_ && c > leftColumn_)
        leftColumn_ += kScrollStep;
    while (leftColumn_ > 0 && (c < leftColumn_ || caretX() < 0))
        leftColumn_ = std::max(0, leftColumn_ - kScrollStep);
    if (c >= leftColumn_ + visibleColumns_ && caretX() >= ClientWidth()) {
        if (visibleColumns_ <= 0)
            leftColumn_ = c - c % kScrollStep;
        while (c >= leftColumn_ + visibleColumns_ && visibleColumns_ > 0)
            leftColumn_ += kScrollStep;
    }
    if (WordWrap() && c < visibleColumns_ && leftColumn_ > 0)
        leftColumn_ = 0;

    if (topRow_ != oldTop || leftColumn_ != oldLeft) {
        changeFlags_ |= cfScrolled | cfRepaintAll;
        Repaint();
        UpdateScrollBars();
    }
}

// ---- scrolling ----

void TCustomQuillopane::SetTopRow(int32_t row, bool repaint) { ScrollTo(leftColumn_, row, repaint); }

void TCustomQuillopane::ScrollTo(int32_t column, int32_t row, bool autoScroll, bool repaint)
{
    leftColumn_ = std::clamp(column, 0, std::max(0, doc_->MaxLineLength() - 1));
    topRow_ = std::clamp(row, 0, std::max(0, doc_->LineCount() - 1));
    if (repaint) {
        changeFlags_ |= cfScrolled | cfRepaintAll;
        DoChange();
        UpdateScrollBars();
        Repaint();
    }
    // The view goes on scrolling from a timer while the left button stays held outside the text area.
    if (autoScroll && hasFocus() && (selecting_ || dragging_ || markerDrag_) && !autoScrollTimer_->isActive())
        autoScrollTimer_->start();
}

int32_t TCustomQuillopane::VerticalScale() const { return 1 + doc_->LineCount() / kRowsPerScaleStep; }

void TCustomQuillopane::InitScrolling()
{
    connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { ScrollBarAction(Qt::Horizontal, action); });
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { ScrollBarAction(Qt::Vertical, action); });
}

namespace {

// A bar as the window library sets one: range 0..max with a page; the thumb goes from 0 to max - page + 1.
void SetBar(QScrollBar& bar, int32_t max, int32_t page, int32_t position)
{
    const int32_t top = std::max(0, page > 0 ? max - page + 1 : max);
    {
        // The scroll area lays its bars out again at every range it is told of and raises both, which
        // repaints both whole. It need only hear of a range that shows or hides the bar.
        const QSignalBlocker quiet(bar.minimum() < bar.maximum() && top > 0 ? &bar : nullptr);
        bar.setRange(0, top);
    }
    bar.setPageStep(std::max(1, page));
    bar.setSingleStep(1);
    bar.setValue(std::clamp(position, 0, top));
}

} // namespace

void TCustomQuillopane::UpdateScrollBars()
{
    if (updateLock_ || !redraw_ || loading_ || destroying_ || !isVisible() || updatingScrollBars_)
        return;
    // Setting a bar can show or hide it, which resizes the viewport and comes back here.
    struct Guard {
        bool& flag;
        explicit Guard(bool& f) : flag(f) { flag = true; }
        ~Guard() { flag = false; }
    } guard(updatingScrollBars_);

    const bool horizontal = (scrollBars_ == ssHorizontal || scrollBars_ == ssBoth) && !WordWrap();
    SetBar(*horizontalScrollBar(), horizontal ? doc_->MaxLineLength() : 0, visibleColumns_, leftColumn_);

    const int32_t rows = doc_->LineCount();
    int32_t page = visibleRows_;
    if (rows <= visibleRows_ && topRow_ > 0) {
        // Everything fits: show it from the first row.
        topRow_ = 0;
        changeFlags_ |= cfScrolled | cfRepaintAll;
        Repaint();
    }
    const int32_t scale = VerticalScale();
    if (scrollBars_ == ssVertical || scrollBars_ == ssBoth)
        SetBar(*verticalScrollBar(), rows / scale, page / scale, topRow_ / scale);
}

void TCustomQuillopane::ScrollBarAction(Qt::Orientation bar, int action)
{
    QScrollBar& scrollBar = bar == Qt::Horizontal ? *horizontalScrollBar() : *verticalScrollBar();
    int32_t request = -1;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: request = SB_LINEDOWN; break;
    case QAbstractSlider::SliderSingleStepSub: request = SB_LINEUP; break;
    case QAbstractSlider::SliderPageStepAdd: request = SB_PAGEDOWN; break;
    case QAbstractSlider::SliderPageStepSub: request = SB_PAGEUP; break;
    case QAbstractSlider::SliderToMinimum: request = SB_TOP; break;
    case QAbstractSlider::SliderToMaximum: request = SB_BOTTOM; break;
    case QAbstractSlider::SliderMove: request = SB_THUMBTRACK; break;
    default: return;
    }
    ScrollBarRequest(bar, request, scrollBar.sliderPosition());
    // The bar shows where the view went, not where the request would have put the thumb.
    const int32_t shown = bar == Qt::Horizontal ? leftColumn_ : topRow_ / VerticalScale();
    scrollBar.setSliderPosition(std::clamp(shown, scrollBar.minimum(), scrollBar.maximum()));
}

void TCustomQuillopane::ScrollBarRequest(Qt::Orientation bar, int32_t request, int32_t thumb)
{
    int32_t column = leftColumn_, row = topRow_;
    const int32_t page = bar == Qt::Horizontal ? (ClientWidth() - TextLeft()) / std::max(1, layout_.CharWidth())
                                               : ClientHeight() / std::max(1, layout_.LineHeight());
    int32_t& value = bar == Qt::Horizontal ? column : row;
    switch (request) {
    case SB_LINEDOWN: ++value; break;
    case SB_LINEUP: --value; break;
    case SB_PAGEDOWN: value += std::max(1, page); break;
    case SB_PAGEUP: value -= std::max(1, page); break;
    case SB_TOP: value = 0; break;
    case SB_BOTTOM: value = bar == Qt::Horizontal ? doc_->MaxLineLength() : doc_->LineCount(); break;
    case SB_THUMBTRACK: value = bar == Qt::Horizontal ? thumb : thumb * VerticalScale(); break;
    default: return; // the thumb position that ends a drag, and the end of scrolling
    }
    ScrollTo(column, row, true);
}

void TCustomQuillopane::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        event->ignore();
        return;
    }
    bool handled = false;
    const auto& handler = delta < 0 ? OnMouseWheelDown : OnMouseWheelUp;
    if (handler)
        handler(*this, event->modifiers(), event->position().toPoint(), handled);
    // The bar shows once it has a range (Qt shows it a moment later).
    const bool barShown = (scrollBars_ == ssVertical || scrollBars_ == ssBoth) &&
                          verticalScrollBar()->maximum() > verticalScrollBar()->minimum();
    if (!handled && barShown) {
        // Touch pads send parts of a notch; they add up to whole ones.
        wheelRemainder_ += delta;
        const int notches = wheelRemainder_ / 120;
        wheelRemainder_ -= notches * 120;
        if (notches != 0)
            Perform(EM_LINESCROLL, 0, -intptr_t(notches) * QApplication::wheelScrollLines());
        handled = true;
    }
    event->setAccepted(handled);
}

void TCustomQuillopane::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    UpdateScrollBars();
}

// ---- words ----

namespace {

// Characters of the text one at a time through the store's row look-up (0 outside the text).
char CharAtOffset(const TTextStore& store, int32_t offset)
{
    if (offset < 0 || offset >= store.TextLength())
        return 0;
    const TRowPosition at = store.RowAt(offset);
    return at.Row->Text[offset - at.RowStart];
}

} // namespace

int32_t TCustomQuillopane::WordLeftPosition()
{
    if (sel_.Caret() <= 0)
        return 0;
    const TTextStore& store = *doc_;
    auto in = [&](int32_t i) { return CharIsInWord(CharAtOffset(store, i)); };
    auto starts = [&](int32_t i) { return CharStartsWord(CharAtOffset(store, i)); };
    int32_t i = sel_.Caret() < store.TextLength() && in(sel_.Caret()) ? sel_.Caret() - 1 : std::min(sel_.Caret(), store.TextLength() - 1);
    while (i >= 0 && !in(i) && !starts(i))
        --i;
    if (i < 0)
        return -1;
    while (i > 0 && in(i - 1))
        --i;
    // The run's first character: a word starts there only when it can start one ("9ab" starts at "a").
    if (!starts(i))
        ++i;
    return i;
}

int32_t TCustomQuillopane::WordRightPosition()
{
    const TTextStore& store = *doc_;
    const int32_t length = store.TextLength();
    int32_t i = sel_.Caret();
    if (i < length && CharStartsWord(CharAtOffset(store, i)))
        ++i;
    while (i < length && CharIsInWord(CharAtOffset(store, i)))
        ++i;
    while (i < length && !CharStartsWord(CharAtOffset(store, i)))
        ++i;
    return i;
}

void TCustomQuillopane::SelectWordAtCaret()
{
    const TRowPosition at = doc_->RowAt(sel_.Caret());
    sel_.SetBeyondEnd(false);
    if (!at.Row)
        return;
    const char* t = at.Row->Text;
    const int32_t length = at.Row->Length - (at.Row->EndsInCR() ? 1 : 0);
    const int32_t i = std::clamp(sel_.Caret() - at.RowStart, 0, length);
    auto in = [&](int32_t k) { return k >= 0 && k < length && CharIsInWord(t[k]); };
    int32_t start;
    if (!in(i - 1) && in(i)) {
        start = i;
    } else {
        int32_t j = i - 1;
        while (j >= 0 && !in(j))
            --j;
        if (j < 0) {
            // Nothing before: the row's first word, if it has one.
            for (j = 0; j < length && !in(j); ++j) {
            }
            if (j >= length)
                return;
            start = j;
        } else {
            while (in(j))
                --j;
            start = j + 1;
        }
    }
    int32_t end = start;
    while (in(end))
        ++end;
    at.Row->Flags |= lfChanged;
    PutSelection(at.RowStart + start, at.RowStart + end, true);
}

// ---- the caret accessor ----

int32_t TQP_CaretControl::GetColumn() const
{
    TCustomQuillopane& e = editor_;
    if (e.BeyondEnd())
        return e.VirtualColumn() + 1;
    return e.DisplayColumn(e.CaretPosition()) + 1;
}

int32_t TQP_CaretControl::GetLine() const { return editor_.CaretRow(editor_.CaretPosition()) + 1; }

void TQP_CaretControl::SetCharColumn(int32_t n)
{
    TCustomQuillopane& e = editor_;
    const int32_t caret = e.CaretPosition();
    const int32_t row = e.CaretRow(caret);
    const TRowPosition at = e.LocateRow(caret);
    if (!at.Row || row != at.RowIndex) {
        e.SetSel(caret, caret, true);
        return;
    }
    const int32_t offset = std::min(at.RowStart + std::max(0, n - 1), e.RowEndPosition(at));
    e.SetSel(offset, offset, true);
}

void TQP_CaretControl::SetPos(int32_t column, int32_t row)
{
    const int32_t offset = editor_.OffsetAtColumn(std::max(0, row - 1), column - 1);
    editor_.SetSel(offset, offset, true);
}

void TQP_CaretControl::SetColumn(int32_t n) { SetPos(n, GetLine()); }

void TQP_CaretControl::SetLine(int32_t n)
{
    const int32_t column = editor_.DisplayColumn(editor_.CaretPosition());
    SetPos(column + 1, n);
}
