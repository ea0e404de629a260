/*
 * Paints the debugger's pictures with QPainter and appends them to an image list. Each picture is
 * a function drawing on a 16 by 16 grid; Drawn gives it a transparent image of the list's size and
 * a scaled painter, so the same shapes serve other icon sizes. The order of the table in
 * AddDebuggerImages decides each picture's index, and the debugger tab refers to session states by
 * those bare numbers, so reordering the table means changing the numbers there too.
 */
#include "debugger_images.h"
#include "platform/gui/image_list.h"
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <functional>

namespace {

using TDebuggerPicture = std::function<void(QPainter&)>;

const QColor kOutline(40, 40, 40);

void Disc(QPainter& p, const QColor& fill)
{
    p.setPen(QPen(kOutline, 1));
    p.setBrush(fill);
    p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
}

void Box(QPainter& p, const QColor& fill, const QRectF& rect = QRectF(2.5, 2.5, 11, 11))
{
    p.setPen(QPen(kOutline, 1));
    p.setBrush(fill);
    p.drawRect(rect);
}

void Outlined(QPainter& p, const QColor& fill, std::initializer_list<QPointF> corners)
{
    p.setPen(QPen(kOutline, 1));
    p.setBrush(fill);
    p.drawPolygon(QPolygonF(QList<QPointF>(corners)));
}

// Flat caps make a bar end exactly at top and bottom; the default square cap would lengthen it by
// half the pen width at each end.
void Bars(QPainter& p, const QColor& colour, double top, double bottom, std::initializer_list<double> xs)
{
    p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::FlatCap));
    for (double x : xs)
        p.drawLine(QPointF(x, top), QPointF(x, bottom));
}

// Session states: running, none, closed, fatal, starting, initialised, stopped at a break.
void Running(QPainter& p)
{
    Outlined(p, QColor(40, 170, 60), {QPointF(4, 2.5), QPointF(13.5, 8), QPointF(4, 13.5)});
}

void NoSession(QPainter& p)
{
    p.setPen(QPen(QColor(120, 120, 120), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(3, 3, 10, 10));
}

void Closed(QPainter& p) { Box(p, QColor(150, 30, 30), QRectF(3.5, 3.5, 9, 9)); }

void Fatal(QPainter& p)
{
    Disc(p, QColor(200, 30, 30));
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
    p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
}

void Starting(QPainter& p)
{
    // The corners are given in crossing order: top edge, diagonal, bottom edge, diagonal back.
    // That makes an hourglass; going round the corners would give a plain rectangle.
    Outlined(p, QColor(230, 200, 60), {QPointF(3.5, 2.5), QPointF(12.5, 2.5), QPointF(3.5, 13.5), QPointF(12.5, 13.5)});
}

void Initialised(QPainter& p)
{
    Disc(p, QColor(50, 110, 210));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(6, 6, 4, 4));
}

void Stopped(QPainter& p)
{
    Disc(p, QColor(210, 40, 40));
    Bars(p, Qt::white, 5, 11, {6.5, 9.5});
}

// Variable types: string, bool, floating point, int, object, resource, array, any other.
void StringType(QPainter& p)
{
    Box(p, QColor(250, 250, 240));
    p.setPen(QPen(QColor(30, 120, 40), 1.5));
    for (double y : {5.5, 8.0, 10.5})
        p.drawLine(QPointF(4.5, y), QPointF(11.5, y));
}

void BoolType(QPainter& p)
{
    Disc(p, Qt::white);
    QPainterPath half;
    // The arc starts at 90 degrees, the top, and sweeps 180 degrees counter-clockwise, so closing
    // the path through the centre fills the left half of the disc.
    half.moveTo(8, 8);
    half.arcTo(QRectF(2.5, 2.5, 11, 11), 90, 180);
    half.closeSubpath();
    p.fillPath(half, QColor(200, 120, 20));
}

void FloatType(QPainter& p)
{
    Outlined(p, QColor(40, 170, 190), {QPointF(8, 2), QPointF(14, 8), QPointF(8, 14), QPointF(2, 8)});
}

void IntType(QPainter& p)
{
    Box(p, QColor(60, 90, 200));
    Bars(p, Qt::white, 4.5, 11.5, {6.5, 9.5});
}

void ObjectType(QPainter& p)
{
    // The front face of a cube; the top and side faces below reuse its corners, so the three must
    // be moved together.
    Box(p, QColor(235, 150, 40), QRectF(2.5, 5.5, 8, 8));
    Outlined(p, QColor(250, 200, 110), {QPointF(2.5, 5.5), QPointF(5.5, 2.5), QPointF(13.5, 2.5), QPointF(10.5, 5.5)});
    Outlined(p, QColor(190, 110, 20),
             {QPointF(10.5, 5.5), QPointF(13.5, 2.5), QPointF(13.5, 10.5), QPointF(10.5, 13.5)});
}

void ResourceType(QPainter& p)
{
    p.setPen(QPen(QColor(130, 50, 160), 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(3.5, 3.5, 9, 9));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(130, 50, 160));
    p.drawEllipse(QRectF(6.5, 6.5, 3, 3));
}

void ArrayType(QPainter& p)
{
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(120, 190, 90));
    for (double x : {2.5, 6.5, 10.5})
        p.drawRect(QRectF(x, 5.5, 3, 5));
}

void OtherType(QPainter& p)
{
    p.setPen(QPen(QColor(110, 110, 110), 1, Qt::DashLine));
    p.setBrush(QColor(225, 225, 225));
    p.drawRect(QRectF(2.5, 2.5, 11, 11));
}

QPixmap Drawn(const TImageList& images, const TDebuggerPicture& draw)
{
    QImage image(images.Width(), images.Height(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Maps the 16-unit grid onto the real size: for a 24 pixel list the factor is 1.5, and an edge
    // at 2.5 lands at 3.75.
    painter.scale(images.Width() / 16.0, images.Height() / 16.0);
    draw(painter);
    painter.end();
    return QPixmap::fromImage(image);
}

} // namespace

void AddDebuggerImages(TImageList& images)
{
    // Position plus kFirstDebuggerImage is the index: Running is 125, Stopped 131 and OtherType
    // 139. A surplus entry fails to compile, but a missing one leaves an empty function that
    // throws when called below.
    static const TDebuggerPicture pictures[kDebuggerImageCount] = {
        Running,    NoSession, Closed,    Fatal,      Starting,     Initialised, Stopped,  StringType,
        BoolType,   FloatType, IntType,   ObjectType, ResourceType, ArrayType,   OtherType};
    // Fills the gap with empty pictures, five of them for a list of 120. A list that is already
    // longer gets none, and all the indexes would shift.
    while (images.Count() < kFirstDebuggerImage)
        images.Add(QPixmap());
    for (const TDebuggerPicture& draw : pictures)
        images.Add(Drawn(images, draw));
}
