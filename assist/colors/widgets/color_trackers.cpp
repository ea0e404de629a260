/*
 * Draws a bar with a one-pixel-per-value colour strip and a triangular thumb, and turns the mouse
 * position into a value. The base class handles geometry, painting and dragging; subclasses supply
 * the strip colours, derive the colour from a new value and run the event. A new value goes
 * through SetValue, which calls ValueChanged, and the event runs after that, so listeners see the
 * finished colour. The hue, saturation and luminance bars also hand their components to two linked
 * bars, which repaint without passing them on.
 */
#include "color_trackers.h"
#include "platform/gui/system_colors.h"
#include "platform/sys_colors.h"
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

bool IsGrey(TColor c) { return GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c); }

} // namespace

TColorTracker::TColorTracker(int maximum, QSize defaultSize, QWidget* parent)
    : QWidget(parent), maximum_(maximum), color_(TColor(clBtnFace))
{
    // paintEvent fills the whole widget, so Qt need not erase it first. The strip cannot be built
    // in this constructor, because StripColor is still pure virtual here; the derived constructors
    // do it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    resize(defaultSize);
}

void TColorTracker::SetValue(int value)
{
    // Stored before ValueChanged, which reads value_. The strip is not rebuilt, since its colours
    // do not depend on the bar's own component.
    value_ = std::clamp(value, 0, maximum_);
    ValueChanged();
    update();
}

void TColorTracker::SetPosition(int value)
{
    const int before = value_;
    SetValue(value);
    // Compared after clamping: on a hue bar already at 360, SetPosition(400) runs no event.
    if (value_ != before && PositionRunsEvent())
        RunEvent();
}

void TColorTracker::SetOrientation(TTrackOrientation orientation)
{
    if (orientation == orientation_)
        return;
    orientation_ = orientation;
    const bool alongWidth = width() >= height();
    // Swaps the sides only when the present shape does not suit the new direction, so a bar
    // already laid out for it keeps its size.
    if (alongWidth != (orientation == toHorizontal))
        resize(height(), width());
    setSizePolicy(orientation == toHorizontal ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                  orientation == toHorizontal ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    RebuildStrip();
    update();
}

void TColorTracker::SetCtl3D(bool on)
{
    if (on == ctl3D_)
        return;
    ctl3D_ = on;
    update();
}

void TColorTracker::SetColor(TColor color)
{
    if (color == color_)
        return;
    color_ = color;
    update();
}

void TColorTracker::RebuildStrip()
{
    // Both ends count, so a hue strip has 361 pixels, a saturation or luminance strip 101 and a
    // channel strip 256.
    const int n = maximum_ + 1;
    const bool horizontal = orientation_ == toHorizontal;
    // n is above 1, so the width alone tells a horizontal strip from a vertical one.
    if (strip_.isNull() || strip_.width() != (horizontal ? n : 1))
        strip_ = horizontal ? QImage(n, 1, QImage::Format_RGB32) : QImage(1, n, QImage::Format_RGB32);
    for (int i = 0; i < n; ++i) {
        const TColor c = StripColor(i);
        strip_.setPixel(horizontal ? i : 0, horizontal ? 0 : i, qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
    }
}

QRect TColorTracker::StripRect() const
{
    const int w = width(), h = height();
    // With the 3D frame on, the strip lies one pixel inside the lines that paintEvent draws from 8
    // to w - 8 and from 0 to h - 6. The rows below are left for the thumb, and the margins at the
    // ends let it reach both extremes.
    if (orientation_ == toHorizontal)
        return ctl3D_ ? QRect(9, 1, w - 17, h - 7) : QRect(8, 0, w - 16, h - 6);
    return ctl3D_ ? QRect(1, 9, w - 7, h - 17) : QRect(0, 8, w - 6, h - 16);
}

int TColorTracker::ThumbPos() const
{
    const int length = orientation_ == toHorizontal ? width() : height();
    const int start = orientation_ == toHorizontal && !ctl3D_ ? 8 : 9;
    // Spreads the values over the length less 16 pixels. On a 3D hue bar 360 wide, value 180 lands
    // at 180 * 344 / 360 + 9 = 181.
    return RoundEven(double(value_) * (length - 16) / maximum_ + start);
}

void TColorTracker::paintEvent(QPaintEvent*)
{
    // Everything is composed in an image and copied to the widget in one step, so no half-drawn
    // state shows.
    QImage picture(size(), QImage::Format_RGB32);
    picture.fill(ColorToQColor(color_, palette()));
    QPainter p(&picture);
    const int w = width(), h = height();
    const bool horizontal = orientation_ == toHorizontal;
    if (ctl3D_) {
        const QPoint topLeft = horizontal ? QPoint(8, 0) : QPoint(0, 8);
        const QPoint bottomRight = horizontal ? QPoint(w - 8, h - 6) : QPoint(w - 6, h - 8);
        p.setPen(ColorToQColor(TColor(clBtnShadow), palette()));
        p.drawLine(topLeft, QPoint(bottomRight.x(), topLeft.y()));
        p.drawLine(topLeft, QPoint(topLeft.x(), bottomRight.y()));
        p.setPen(ColorToQColor(TColor(clBtnHighlight), palette()));
        p.drawLine(QPoint(topLeft.x(), bottomRight.y()), bottomRight);
        p.drawLine(QPoint(bottomRight.x(), topLeft.y()), bottomRight);
    }
    p.drawImage(StripRect(), strip_);
    const int t = ThumbPos();
    // The tip points at the strip, and the base lies on the widget's last row or column, four
    // pixels to either side.
    const QPoint thumb[3] = {horizontal ? QPoint(t, h - 5) : QPoint(w - 5, t),
                             horizontal ? QPoint(t - 4, h - 1) : QPoint(w - 1, t - 4),
                             horizontal ? QPoint(t + 4, h - 1) : QPoint(w - 1, t + 4)};
    const QColor text = ColorToQColor(TColor(clBtnText), palette());
    p.setPen(text);
    p.setBrush(text);
    p.drawPolygon(thumb, 3);
    p.end();
    QPainter(this).drawImage(0, 0, picture);
}

int TColorTracker::ValueAt(QPoint pos) const
{
    const bool horizontal = orientation_ == toHorizontal;
    const int x = horizontal ? pos.x() : pos.y();
    const int length = horizontal ? width() : height();
    double fraction;
    // Positions near the ends snap to 0 or the maximum. At length 18 or less the two snaps cover
    // every x, so the divisor is never zero; the flat case works the same way at 16.
    if (ctl3D_)
        fraction = x <= 7 ? 0 : x >= length - 10 ? 1 : double(x - 9) / (length - 18);
    else
        fraction = x <= 8 ? 0 : x >= length - 8 ? 1 : double(x - 8) / (length - 16);
    // The clamp matters at x = 8 with the 3D frame, where the fraction falls just below 0.
    return std::clamp(RoundEven(fraction * maximum_), 0, maximum_);
}

void TColorTracker::TrackTo(QPoint pos)
{
    const int value = ValueAt(pos);
    // Moves that stay on the same value run no event.
    if (value == value_)
        return;
    SetValue(value);
    RunEvent();
}

void TColorTracker::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    dragging_ = true;
    TrackTo(event->position().toPoint());
}

void TColorTracker::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging_)
        TrackTo(event->position().toPoint());
}

void TColorTracker::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        dragging_ = false;
}

THSLTracker::THSLTracker(TComponent shown, QWidget* parent)
    : TColorTracker(shown == hslHue ? 360 : 100, {360, 20}, parent), shown_(shown)
{
    // Possible here because this class defines StripColor and shown_ is already set.
    RebuildStrip();
}

void THSLTracker::Recolor()
{
    rgb_ = HSLToRGB({uint16_t(hue_), sat_, lum_});
}

void THSLTracker::PassToLinks()
{
    const auto [a, b] = Links();
    // A link not set, or whose bar has been deleted, reads as null and is skipped. TakeFromLink
    // does not call back into PassToLinks, so two bars linked to each other do not loop.
    for (THSLTracker* link : {a, b})
        if (link)
            link->TakeFromLink(hue_, sat_, lum_);
}

void THSLTracker::SetRGBColor(TColor color)
{
    rgb_ = color & 0xFFFFFF;
    const THSLColor hsl = RGBToHSL(rgb_);
    // A grey has no hue of its own, so the hue bar's thumb stays where it was. The linked bars are
    // not told of the new colour; each needs its own call.
    if (shown_ != hslHue || !IsGrey(rgb_))
        hue_ = hsl.Hue;
    sat_ = hsl.Saturation;
    lum_ = hsl.Luminance;
    value_ = shown_ == hslHue ? hue_ : RoundEven((shown_ == hslSat ? sat_ : lum_) * 100);
    RebuildStrip();
    update();
}

void THSLTracker::TakeFromLink(int hue, double sat, double lum)
{
    // The shown component is left alone, so value_ and the thumb stay valid and only the strip and
    // the colour change.
    if (shown_ != hslHue)
        hue_ = hue;
    if (shown_ != hslSat)
        sat_ = sat;
    if (shown_ != hslLum)
        lum_ = lum;
    Recolor();
    RebuildStrip();
    update();
}

void THSLTracker::SetFraction(double value)
{
    value = std::clamp(value, 0.0, 1.0);
    (shown_ == hslSat ? sat_ : lum_) = value;
    // The thumb moves in whole percent while the exact fraction is kept: 0.426 puts it at 43, and
    // sat_ or lum_ stays 0.426. SetValue would store 0.43 instead.
    value_ = RoundEven(value * 100);
    Recolor();
    PassToLinks();
    update();
}

TColor THSLTracker::StripColor(int i) const
{
    // Pixel i replaces the shown component and the other two keep their present values, so the
    // strip must be rebuilt whenever one of those changes.
    switch (shown_) {
    case hslHue:
        return HSLToRGB({uint16_t(i), sat_, lum_});
    case hslSat:
        return HSLToRGB({uint16_t(hue_), i / 100.0, lum_});
    default:
        return HSLToRGB({uint16_t(hue_), sat_, i / 100.0});
    }
}

void THSLTracker::ValueChanged()
{
    if (shown_ == hslHue)
        hue_ = value_;
    else
        (shown_ == hslSat ? sat_ : lum_) = value_ / 100.0;
    Recolor();
    PassToLinks();
}

// Defined here because the conversion to THSLTracker* needs the full bar types, which are only
// declared where the header defines THueTracker.
std::pair<THSLTracker*, THSLTracker*> THueTracker::Links() const { return {SatTracker, LumTracker}; }
std::pair<THSLTracker*, THSLTracker*> TSatTracker::Links() const { return {HueTracker, LumTracker}; }
std::pair<THSLTracker*, THSLTracker*> TLumTracker::Links() const { return {HueTracker, SatTracker}; }

void THueTracker::RunEvent()
{
    if (OnDragTracker)
        OnDragTracker();
}

void TSatTracker::RunEvent()
{
    if (OnDragTracker)
        OnDragTracker();
}

void TLumTracker::RunEvent()
{
    if (OnChange)
        OnChange();
}

// Channel bar

TRGBTracker::TRGBTracker(TRGBTrackerMode mode, QWidget* parent) : TColorTracker(255, {257, 20}, parent), mode_(mode)
{
    RebuildStrip();
}

uint8_t TRGBTracker::Channel(TColor c) const
{
    return mode_ == rgbtm_Red ? GetRValue(c) : mode_ == rgbtm_Green ? GetGValue(c) : GetBValue(c);
}

void TRGBTracker::SetMode(TRGBTrackerMode mode)
{
    if (mode == mode_)
        return;
    mode_ = mode;
    // The colour stays and the thumb jumps to the other channel: for RGB(10, 200, 30), going from
    // red to green moves it from 10 to 200.
    value_ = Channel(rgb_);
    RebuildStrip();
    update();
}

void TRGBTracker::SetRGBColor(TColor color)
{
    rgb_ = color & 0xFFFFFF;
    value_ = Channel(rgb_);
    RebuildStrip();
    update();
}

// The three channel setters go through SetRGBColor, so a change to a channel not shown also
// recolours the strip.
void TRGBTracker::SetRed(uint8_t v) { SetRGBColor(RGB(v, Green(), Blue())); }
void TRGBTracker::SetGreen(uint8_t v) { SetRGBColor(RGB(Red(), v, Blue())); }
void TRGBTracker::SetBlue(uint8_t v) { SetRGBColor(RGB(Red(), Green(), v)); }

TColor TRGBTracker::StripColor(int i) const
{
    const auto v = uint8_t(i);
    return mode_ == rgbtm_Red ? RGB(v, Green(), Blue()) : mode_ == rgbtm_Green ? RGB(Red(), v, Blue())
                                                                               : RGB(Red(), Green(), v);
}

void TRGBTracker::ValueChanged()
{
    // The strip colour at value_ is the whole new colour, with the other two channels unchanged.
    rgb_ = StripColor(value_);
}

void TRGBTracker::RunEvent()
{
    // Reached through TrackTo alone, as PositionRunsEvent is false for these bars.
    if (OnChange)
        OnChange();
}
