// The editor's paint event through its row renderer, the caret's blink and the repaint model.
#include "editor/control/quillopane.h"
#include "editor/control/row_renderer.h"
#include "editor/core/text/text_store.h"
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleHints>
#include <QTimer>
#include <algorithm>

// ---- the paint event ----

void TCustomQuillopane::paintEvent(QPaintEvent* event)
{
    // Painting waits while the view is locked or being rebuilt; what is on the screen stays.
    if (!redraw_ || updateLock_ || loading_ || destroying_)
        return;
    // Rows still waiting for their cut are cut before they are shown; the rest of the view follows.
    if (LayOutScreen()) {
        UpdateScrollBars();
        viewport()->update();
    }
    QPainter painter(viewport());
    renderer_.RenderScreen(painter, event->rect());
    if (showFocusLine_) {
        const int32_t y = OffsetToPoint(sel_.Caret()).y();
        if (y >= 0)
            renderer_.PaintFocusLine(painter, y);
    }
    PaintCaret(painter);
    if (OnAfterPaint) {
        painter.save();
        OnAfterPaint(*this, painter);
        painter.restore();
    }
}

int32_t TCustomQuillopane::GutterWidthForLines(int32_t lineCount) const
{
    // The widest number of that many digits as PaintGutter draws it: from x = 2, clear of its line at the
    // right edge.
    int digits = 1;
    for (int32_t n = lineCount; n >= 10 && digits < 8; n /= 10)
        ++digits;
    const QFontMetrics fm(TRowRenderer::GutterFont(settingsInUse_->GutterFont()));
    int widest = 0;
    for (char c = '0'; c <= '9'; ++c)
        widest = std::max(widest, fm.horizontalAdvance(QLatin1Char(c)));
    return 2 + digits * widest + 3;
}

// ---- the caret ----

QRect TCustomQuillopane::CaretRect()
{
    // While text is dragged over the editor the caret stands at the drop point.
    const bool dropping = sel_.DropOffset() >= 0;
    const QPoint p = dropping ? OffsetToPoint(std::min(sel_.DropOffset(), doc_->TextLength())) : CaretPoint();
    const int32_t x = p.x();
    const int32_t y = p.y();
    int32_t width = 2;
    if (!dropping && !insertMode_ && settingsInUse_->HasOption(qpoBlockOverwriteCursor)) {
        const TRowPosition at = doc_->RowAt(sel_.Caret());
        width = layout_.CharWidth();
        if (at.Row && !sel_.BeyondEnd()) {
            const int32_t i = sel_.Caret() - at.RowStart;
            const int32_t content = at.Row->Length - (at.Row->EndsInCR() ? 1 : 0);
            if (i < content) {
                const int32_t next = CharIndexToPixel(at.RowIndex, NextCharPos(sel_.Caret()) - at.RowStart);
                if (next > x)
                    width = next - x;
            }
        }
    }
    if (x < TextLeft() || x >= viewport()->width() || y < 0 || y >= viewport()->height())
        return QRect();
    return QRect(x, y, width, layout_.LineHeight());
}

void TCustomQuillopane::SetCaretBlinking(bool on)
{
    caretBlinking_ = on;
    caretOn_ = true;
    if (!on && caretTimer_)
        caretTimer_->stop();
    viewport()->update(lastCaretRect_);
}

void TCustomQuillopane::CaretTick()
{
    if ((!hasFocus() && sel_.DropOffset() < 0) || !caretBlinking_) {
        caretTimer_->stop();
        caretOn_ = true;
    } else {
        caretOn_ = !caretOn_;
    }
    viewport()->update(lastCaretRect_);
}

void TCustomQuillopane::PaintCaret(QPainter& painter)
{
    if (!hasFocus() && sel_.DropOffset() < 0) {
        lastCaretRect_ = QRect();
        return;
    }
    const QRect r = CaretRect();
    if (r != lastCaretRect_) {
        // A caret that moved shows at once and starts its blink again.
        caretOn_ = true;
        if (caretTimer_)
            caretTimer_->stop();
        lastCaretRect_ = r;
    }
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (caretBlinking_ && flash > 0) {
        if (!caretTimer_) {
            caretTimer_ = new QTimer(this);
            connect(caretTimer_, &QTimer::timeout, this, [this] { CaretTick(); });
        }
        if (!caretTimer_->isActive())
            caretTimer_->start(flash / 2);
    }
    if (r.isEmpty() || (caretBlinking_ && !caretOn_))
        return;
    renderer_.PaintCaret(painter, r);
}

QVariant TCustomQuillopane::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (query == Qt::ImCursorRectangle) {
        auto* self = const_cast<TCustomQuillopane*>(this);
        QRect r = self->CaretRect();
        if (r.isEmpty()) {
            const QPoint p = self->OffsetToPoint(sel_.Caret());
            r = QRect(p.x(), p.y(), 2, layout_.LineHeight());
        }
        return r.translated(viewport()->pos());
    }
    return QAbstractScrollArea::inputMethodQuery(query);
}

// ---- the repaint model ----

void TCustomQuillopane::RepaintRow(int32_t row)
{
    const int32_t slot = row - topRow_;
    if (slot < 0 || slot > visibleRows_ + 1 || !redraw_ || updateLock_)
        return;
    viewport()->update(QRect(0, slot * layout_.LineHeight(), viewport()->width(), layout_.LineHeight()));
}

void TCustomQuillopane::RepaintMarkedRows()
{
    TRowPosition at = doc_->RowByIndex(topRow_);
    for (int32_t i = 0; at.Row && i <= visibleRows_ + 1; ++i, at.Row = at.Row->Next)
        if (at.Row->Flags & lfRepaint)
            RepaintRow(topRow_ + i);
    // The caret's old place, where it left a marked row.
    if (redraw_ && !updateLock_ && !lastCaretRect_.isEmpty())
        viewport()->update(lastCaretRect_);
}
