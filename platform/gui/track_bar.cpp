/*
 * Draws a slider with a second mark on its scale besides the handle. SetSelEnd stores the value
 * and asks for a repaint; paintEvent lets QSlider draw itself, then turns the minimum and the
 * stored value into pixels through PixelOf and paints the stretch between them. SelEndPixel gives
 * the same pixel to callers.
 */
#include "track_bar.h"
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>

TTrackBar::TTrackBar(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent)
{
    // Qt's default range starts at 0, so this is -1: below the minimum, where paintEvent draws no
    // mark.
    selEnd_ = minimum() - 1;
}

void TTrackBar::SetSelEnd(int value)
{
    if (value == selEnd_)
        return;
    selEnd_ = value;
    update();
}

int TTrackBar::SelEndPixel() const { return PixelOf(selEnd_); }

int TTrackBar::PixelOf(int value) const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const bool horizontal = orientation() == Qt::Horizontal;
    const int length = horizontal ? handle.width() : handle.height();
    // The handle's edge travels the groove less the handle's own length, and half that length
    // leads back to its centre: groove 200 from 0, handle 20, value 50 of 0 to 100 give 180, 90
    // and 100.
    const int span = (horizontal ? groove.width() : groove.height()) - length;
    const int at = QStyle::sliderPositionFromValue(minimum(), maximum(), std::clamp(value, minimum(), maximum()),
                                                   span, option.upsideDown);
    return (horizontal ? groove.left() : groove.top()) + length / 2 + at;
}

void TTrackBar::paintEvent(QPaintEvent* event)
{
    QSlider::paintEvent(event);
    if (selEnd_ < minimum())
        return;
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    // On an upside-down slider the minimum lies at the far end, so start may exceed end; the
    // rectangles below order them with min and max.
    const int end = PixelOf(selEnd_);
    const int start = PixelOf(minimum());
    QPainter painter(this);
    const QColor mark = palette().color(QPalette::Highlight);
    // The stretch along the groove's middle, and a small triangle under its end, as a track bar marks them.
    if (orientation() == Qt::Horizontal) {
        const int mid = groove.center().y();
        painter.fillRect(QRect(QPoint(std::min(start, end), mid - 1), QPoint(std::max(start, end), mid + 1)), mark);
        const QPoint tip(end, groove.bottom() + 1);
        const QPoint triangle[] = {tip, tip + QPoint(-3, 4), tip + QPoint(3, 4)};
        painter.setPen(Qt::NoPen);
        painter.setBrush(mark);
        painter.drawPolygon(triangle, 3);
    } else {
        const int mid = groove.center().x();
        painter.fillRect(QRect(QPoint(mid - 1, std::min(start, end)), QPoint(mid + 1, std::max(start, end))), mark);
        const QPoint tip(groove.right() + 1, end);
        const QPoint triangle[] = {tip, tip + QPoint(4, -3), tip + QPoint(4, 3)};
        painter.setPen(Qt::NoPen);
        painter.setBrush(mark);
        painter.drawPolygon(triangle, 3);
    }
}
