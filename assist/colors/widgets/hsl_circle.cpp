/*
 * Draws a hue ring around a square of saturation (left to right) and luminance (top to bottom) and
 * lets the mouse pick from both. Layout derives the sizes and redraws two cached images, ring_ and
 * square_; Picture combines them with the background and adds the markers. The square depends on
 * the hue, so a hue change redraws it, while a change of saturation or luminance just moves its
 * marker. A press decides whether the drag belongs to the ring or the square until the button is
 * released. The picks run OnChange; the setters do not.
 */
#include "hsl_circle.h"
#include "platform/gui/system_colors.h"
#include "platform/sys_colors.h"
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {


QRgb ToRgb(TColor c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

constexpr double kDegree = std::numbers::pi / 180;

} // namespace

THSLCircle::THSLCircle(QWidget* parent) : QWidget(parent), color_(TColor(clNone))
{
    setMinimumSize(50, 50);
    // Moves without a button must arrive too, so that UpdateCursor can show the hand.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(100, 100);
    // A hidden widget gets its resize event only when shown, so the images are built here for any
    // use before that.
    Layout();
}

QPoint THSLCircle::PointAt(double degrees, double r) const
{
    const QPoint c = Center();
    // 0 degrees is at the top and angles run clockwise, so 90 is to the right; y is subtracted
    // because it grows downwards.
    return {c.x() + RoundEven(r * std::sin(degrees * kDegree)), c.y() - RoundEven(r * std::cos(degrees * kDegree))};
}

void THSLCircle::Layout()
{
    const int w = std::max(width(), 50), h = std::max(height(), 50);
    ringRadius_ = (std::min(w, h) - 10) / 2;
    const int inner = ringRadius_ - circleSize_ - 4;
    // Half the side of a square whose corners touch a circle of radius inner. For a 100 by 100
    // widget with circleSize_ 10, the ring radius is 45, inner is 31, the half side 22 and
    // squareSide_ 42.
    squareHalf_ = inner < 0 ? 0 : RoundEven(std::sqrt(double(inner) * inner / 2));
    squareSide_ = 2 * squareHalf_ - 2;
    // A ring too thick for the widget leaves no room; the square is then neither drawn nor hit.
    hasSquare_ = inner >= 0 && squareSide_ >= 2;
    DrawRing();
    DrawSquare();
}

void THSLCircle::DrawRingPass(QPainter& p, int r1, int r2, int n,
                              const std::function<TColor(double theta, int k)>& color)
{
    // A ring wider than the circle has no hole: its lines start at the centre, not across it.
    r1 = std::max(r1, 0);
    r2 = std::max(r2, 0);
    QPen pen(Qt::SolidPattern, 2, Qt::SolidLine, Qt::RoundCap);
    for (int i = 1; i <= n; ++i) {
        // Each step draws one radial line in all four quarters. theta runs from just above 0 to
        // 90, so the start of a quarter is covered by the end of the one before.
        const double theta = 90.0 * i / n;
        for (int k = 0; k < 4; ++k) {
            const double phi = theta + 90 * k;
            pen.setColor(QColor::fromRgb(ToRgb(color(theta, k))));
            p.setPen(pen);
            p.drawLine(PointAt(phi, r1), PointAt(phi, r2));
        }
    }
}

void THSLCircle::DrawRing()
{
    ring_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    // Whatever no line touches stays transparent, and OnRing relies on that to tell the ring from
    // its surroundings.
    ring_.fill(Qt::transparent);
    const int R = ringRadius_, cs = circleSize_;
    QPainter p(&ring_);
    auto grey = [](double l) { return HSLToRGB({0, 0, l}); };
    const double halfPi = std::numbers::pi / 2;
    // The step count is about the length of a quarter arc in pixels, so neighbouring lines lie
    // about a pixel apart at the outer edge and the two-pixel pen closes the gaps. For radius 45
    // the hue pass takes 71 steps.
    DrawRingPass(p, R - cs / 2, R + 2, RoundEven((R + 2) * halfPi), [&](double theta, int k) {
        const double t = RoundEven(theta) / 180.0;
        return grey(k == 0 ? 0.5 + t : k == 1 ? 1 : k == 2 ? 1 - t : 0.5);
    });
    DrawRingPass(p, R - cs - 2, R - cs / 2, RoundEven((R - cs / 2) * halfPi), [&](double theta, int k) {
        const double t = RoundEven(theta) / 180.0;
        return grey(k == 0 ? 1 - t : k == 1 ? 0.5 : k == 2 ? 0.5 + t : 1);
    });
    // Must come last: it covers the middle of both grey passes and leaves them visible as a shaded
    // rim outside and inside. A theta of 45 in quarter 1 gives hue 135.
    DrawRingPass(p, R - cs, R, RoundEven(R * halfPi), [](double theta, int k) {
        return HSLToRGB({uint16_t(RoundEven(theta) + 90 * k), 1, 0.5});
    });
}

QRect THSLCircle::SquareRect() const
{
    const QPoint c = Center();
    const int a = squareHalf_;
    // Both corners belong to the rectangle, so its side is 2a + 1, the same as that of square_.
    return QRect(QPoint(c.x() - a, c.y() - a), QPoint(c.x() + a, c.y() + a));
}

void THSLCircle::DrawSquare()
{
    if (!hasSquare_) {
        // DrawMarker tests for this null image.
        square_ = QImage();
        return;
    }
    const int a = squareHalf_, side = 2 * a + 1;
    if (square_.width() != side)
        square_ = QImage(side, side, QImage::Format_RGB32);
    // In square coordinates the frame is at 0 and 2a, so right - x is 2a - x.
    const double span = 2.0 * a;
    for (int y = 1; y < 2 * a; ++y) {
        auto* line = reinterpret_cast<QRgb*>(square_.scanLine(y));
        // Comes to y / 2a, and the saturation below to x / 2a. With a = 22, the pixel at x 33, y
        // 11 has saturation 0.75 and luminance 0.25.
        const double l = 1 - (span - y) / span;
        for (int x = 1; x < 2 * a; ++x)
            line[x] = ToRgb(HSLToRGB({uint16_t(hue_), 1 - (span - x) / span, l}));
    }
    const QRgb grey = qRgb(128, 128, 128), white = qRgb(255, 255, 255);
    for (int i = 0; i <= 2 * a; ++i) {
        square_.setPixel(i, 0, grey);
        square_.setPixel(0, i, grey);
        square_.setPixel(i, 2 * a, white);
        square_.setPixel(2 * a, i, white);
    }
}

// Callers get two decimals, while sat_ and lum_ keep full precision for the colour and the marker.
double THSLCircle::Saturisation() const { return std::round(sat_ * 100) / 100; }
double THSLCircle::Lumination() const { return std::round(lum_ * 100) / 100; }

void THSLCircle::SetCircleSize(int size)
{
    size = std::max(size, 1);
    if (size == circleSize_)
        return;
    circleSize_ = size;
    Layout();
    update();
}

void THSLCircle::SetRGBColor(TColor color)
{
    // Drops the high byte first, so that the comparison sees the colour alone.
    color &= 0xFFFFFF;
    if (color == rgb_)
        return;
    const THSLColor hsl = RGBToHSL(color);
    rgb_ = color;
    sat_ = hsl.Saturation;
    lum_ = hsl.Luminance;
    if (hsl.Hue != hue_) {
        hue_ = hsl.Hue;
        DrawSquare();
    }
    update();
}

void THSLCircle::SetHue(int hue)
{
    // Hues here run from 1 to 360; 0 or less becomes 1.
    hue = std::clamp(hue, 1, 360);
    if (hue == hue_)
        return;
    hue_ = hue;
    rgb_ = HSLToRGB({uint16_t(hue_), sat_, lum_});
    DrawSquare();
    update();
}

void THSLCircle::SetSaturisation(double s)
{
    SetSatLum(s, lum_);
}

void THSLCircle::SetLumination(double l)
{
    SetSatLum(sat_, l);
}

bool THSLCircle::SetSatLum(double s, double l)
{
    s = std::clamp(s, 0.0, 1.0);
    l = std::clamp(l, 0.0, 1.0);
    // The result tells PickSatLum whether to run OnChange.
    if (s == sat_ && l == lum_)
        return false;
    sat_ = s;
    lum_ = l;
    rgb_ = HSLToRGB({uint16_t(hue_), sat_, lum_});
    update();
    return true;
}

void THSLCircle::SetColor(TColor color)
{
    if (color == color_)
        return;
    color_ = color;
    update();
}

void THSLCircle::SetHexColor(std::string_view text)
{
    SetRGBColor(HTMLToColor(text));
}

void THSLCircle::DrawMarker(QImage& picture, QPoint at) const
{
    // The sides of a 5 by 5 box without its corners, so the picked pixel itself stays visible.
    static const QPoint offsets[12] = {{-1, -2}, {0, -2}, {1, -2}, {-1, 2}, {0, 2}, {1, 2},
                                       {-2, -1}, {-2, 0}, {-2, 1}, {2, -1}, {2, 0}, {2, 1}};
    const QPoint origin = SquareRect().topLeft();
    for (const QPoint& o : offsets) {
        const QPoint p = at + o;
        if (!picture.rect().contains(p))
            continue;
        // Outside the square the ground is taken as white, which makes the marker black there.
        QRgb under = qRgb(255, 255, 255);
        if (!square_.isNull() && square_.rect().contains(p - origin))
            under = square_.pixel(p - origin);
        const double mean = (qRed(under) + qGreen(under) + qBlue(under)) / 3.0 / 255;
        // Black on light ground, white on dark, changing at a mean of about 0.42: grey 128 gives
        // 0.50 + 0.08, which rounds to 1 and so black, while grey 100 gives 0.47 and white.
        picture.setPixel(p, RoundEven(mean + 0.08) >= 1 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }
}

QImage THSLCircle::Picture() const
{
    QImage picture(size(), QImage::Format_RGB32);
    QColor back = ColorToQColor(color_);
    if (!back.isValid())
        back = ColorToQColor(TColor(clWindowFrame), palette());
    picture.fill(back);
    QPainter p(&picture);
    p.drawImage(0, 0, ring_);
    if (hasSquare_)
        p.drawImage(SquareRect().topLeft(), square_);
    // DrawMarker writes pixels straight into the picture, so the painter has to be finished first.
    p.end();
    if (hasSquare_) {
        const int e = squareSide_;
        // Saturation and luminance are scaled to squareSide_. At width 100 with a side of 42,
        // saturation 0.5 gives x = 29 + 21 = 50.
        DrawMarker(picture, {(width() - e) / 2 + RoundEven(e * sat_), (height() - e) / 2 + RoundEven(e * lum_)});
    }
    DrawMarker(picture, PointAt(hue_, MiddleRadius()));
    return picture;
}

void THSLCircle::resizeEvent(QResizeEvent*)
{
    // ring_ must match the widget's size, as Picture and OnRing use widget coordinates on it.
    Layout();
}

void THSLCircle::paintEvent(QPaintEvent*)
{
    QPainter(this).drawImage(0, 0, Picture());
}

bool THSLCircle::OnRing(QPoint pos) const
{
    return ring_.rect().contains(pos) && qAlpha(ring_.pixel(pos)) != 0;
}

bool THSLCircle::InSquare(QPoint pos) const
{
    return hasSquare_ && SquareRect().contains(pos);
}

void THSLCircle::PickHue(QPoint pos)
{
    // A ring drag may stray off the ring and still picks by angle, but over the square or outside
    // the widget the last hue stays.
    if (InSquare(pos) || !rect().contains(pos))
        return;
    const QPoint c = Center();
    // The inverse of PointAt's convention, with 0 at the top and clockwise: a pointer straight to
    // the right gives 90.
    const double phi = std::atan2(double(pos.x() - c.x()), double(c.y() - pos.y())) / kDegree;
    const QPoint on = PointAt(phi, MiddleRadius());
    if (!ring_.rect().contains(on))
        return;
    // The hue is read back from the drawn ring at its middle radius, whatever the pointer's
    // distance from the centre.
    const QRgb picked = ring_.pixel(on);
    hue_ = RGBToHSL(RGB(uint8_t(qRed(picked)), uint8_t(qGreen(picked)), uint8_t(qBlue(picked)))).Hue;
    rgb_ = HSLToRGB({uint16_t(hue_), sat_, lum_});
    DrawSquare();
    update();
    if (OnChange)
        OnChange();
}

void THSLCircle::PickSatLum(QPoint pos)
{
    const QPoint c = Center();
    const int a = squareHalf_, e = squareSide_;
    // The clamp holds a drag past an edge at that edge. With a = 22 and e = 42, a pointer at the
    // centre gives 20 / 42, about 0.48.
    const double s = std::clamp(pos.x() - c.x() + a - 2, 0, e - 2) / double(e);
    const double l = std::clamp(pos.y() - c.y() + a - 2, 0, e - 2) / double(e);
    if (SetSatLum(s, l) && OnChange)
        OnChange();
}

void THSLCircle::UpdateCursor(QPoint pos)
{
    // The hand stays for the whole drag, even when the pointer leaves the ring or the square.
    const bool hand = drag_ != TDrag::None || OnRing(pos) || InSquare(pos);
    setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void THSLCircle::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    if (OnRing(pos)) {
        drag_ = TDrag::Ring;
        PickHue(pos);
    } else if (InSquare(pos)) {
        drag_ = TDrag::Square;
        PickSatLum(pos);
    }
    UpdateCursor(pos);
}

void THSLCircle::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (drag_ == TDrag::Ring)
        PickHue(pos);
    else if (drag_ == TDrag::Square)
        PickSatLum(pos);
    UpdateCursor(pos);
}

void THSLCircle::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        drag_ = TDrag::None;
    // Runs after drag_ is cleared, so a release away from both shapes brings the arrow back.
    UpdateCursor(event->position().toPoint());
}
