/*
 * Draws the pictures in code as fractions of the side length, so the same drawing routine serves
 * any size. DrawnSquare prepares a transparent, smoothed canvas and hands it to one of the two
 * drawing functions; ProgramIcon collects six such tiles in one icon, and PicturePage returns a
 * single landscape.
 */
#include "program_icon.h"
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>

namespace {

// A transparent square of size pixels with what draw paints on it, smoothed.
template <class Draw> QPixmap DrawnSquare(int size, Draw draw)
{
    QPixmap pixmap(size, size);
    // A new pixmap's contents are undefined until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter, qreal(size));
    return pixmap;
}

// A dark tile with a white "</>": an editor of web pages.
void DrawProgramTile(QPainter& painter, qreal s)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x23, 0x4E, 0x6B));
    // The half-pixel inset keeps the smoothed edge inside the picture: at size 16 the tile runs
    // from 0.5 to 15.5.
    painter.drawRoundedRect(QRectF(0.5, 0.5, s - 1, s - 1), s * 0.18, s * 0.18);
    painter.setBrush(QColor(0xD9, 0x8E, 0x2B));
    painter.drawRect(QRectF(s * 0.1, s * 0.78, s * 0.8, s * 0.08));
    // The lower limit keeps the strokes readable in small icons: size 16 would give 1.44 and gets
    // 1.5, size 32 gets 2.88.
    QPen pen(Qt::white, std::max(1.5, s * 0.09), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    // Without this the path would also be filled with the bar's colour, as Qt closes open strokes
    // when it fills them.
    painter.setBrush(Qt::NoBrush);
    QPainterPath mark;
    mark.moveTo(s * 0.34, s * 0.24);
    mark.lineTo(s * 0.16, s * 0.45);
    mark.lineTo(s * 0.34, s * 0.66);
    mark.moveTo(s * 0.66, s * 0.24);
    mark.lineTo(s * 0.84, s * 0.45);
    mark.lineTo(s * 0.66, s * 0.66);
    mark.moveTo(s * 0.56, s * 0.2);
    mark.lineTo(s * 0.44, s * 0.7);
    painter.drawPath(mark);
}

// A framed landscape with a sun.
void DrawLandscape(QPainter& painter, qreal size)
{
    const QRectF frame(size * 0.1, size * 0.2, size * 0.8, size * 0.6);
    painter.fillRect(frame, QColor(0xCC, 0xE5, 0xFF));
    painter.setPen(QPen(QColor(0x33, 0x33, 0x33), std::max(1.0, size / 16.0)));
    painter.drawRect(frame);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2E, 0x8B, 0x57));
    // At size 100 the frame spans 10 to 90 across and 20 to 80 down, which puts the corners at
    // (10,80), (42,41), (66,62) and (90,80).
    const QPointF hills[] = {{frame.left(), frame.bottom()},
                             {frame.left() + frame.width() * 0.4, frame.top() + frame.height() * 0.35},
                             {frame.left() + frame.width() * 0.7, frame.bottom() - frame.height() * 0.3},
                             {frame.right(), frame.bottom()}};
    painter.drawPolygon(hills, 4);
    painter.setBrush(QColor(0xFF, 0xC1, 0x07));
    painter.drawEllipse(QPointF(frame.right() - frame.width() * 0.2, frame.top() + frame.height() * 0.3), size * 0.08,
                        size * 0.08);
}

} // namespace

QIcon ProgramIcon()
{
    QIcon icon;
    // Each size is drawn afresh, so the limit on the stroke width takes effect where a scaled-down
    // picture would blur.
    for (int size : {16, 24, 32, 48, 64, 128})
        icon.addPixmap(DrawnSquare(size, DrawProgramTile));
    return icon;
}

QPixmap PicturePage(int size) { return DrawnSquare(size, DrawLandscape); }
