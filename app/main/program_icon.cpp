#include "program_icon.h"
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// A dark tile with a white "</>": an editor of web pages.
QPixmap DrawIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x23, 0x4E, 0x6B));
    painter.drawRoundedRect(QRectF(0.5, 0.5, s - 1, s - 1), s * 0.18, s * 0.18);
    painter.setBrush(QColor(0xD9, 0x8E, 0x2B));
    painter.drawRect(QRectF(s * 0.1, s * 0.78, s * 0.8, s * 0.08));
    QPen pen(Qt::white, std::max(1.5, s * 0.09), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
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
    return pixmap;
}

} // namespace

QIcon ProgramIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128})
        icon.addPixmap(DrawIcon(size));
    return icon;
}
