/*
 * Tests the hue, saturation, luminance and channel bars on their own: how a press along the bar
 * becomes a value, what is painted, which changes run an event and how linked bars follow each
 * other. A value maps linearly to the length between two margins, and presses in a margin are held
 * at the nearest end. A second theme is the difference between the setters, which stay silent, and
 * user input, which reports once per real change. Bars are shown before they are pressed or
 * grabbed.
 */
#include "assist/colors/widgets/color_trackers.h"
#include "platform/gui/system_colors.h"
#include "platform/sys_colors.h"
#include <QTest>
#include <gtest/gtest.h>

namespace {

void Show(QWidget& w)
{
    w.show();
    // ASSERT_TRUE returns from the function it stands in, so this helper has to be void.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
}

// A press at offset along the bar: x of a horizontal bar, y of a vertical one, in the middle across.
void PressAt(TColorTracker& bar, int offset)
{
    const bool horizontal = bar.Orientation() == toHorizontal;
    // The middle across the bar keeps the press inside the widget whichever way it lies.
    const QPoint p = horizontal ? QPoint(offset, bar.height() / 2) : QPoint(bar.width() / 2, offset);
    QTest::mousePress(&bar, Qt::LeftButton, {}, p);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, p);
}

// One press: the bar's setup, the pixel offset along it and the hue expected afterwards.
struct TrackCase {
    TTrackOrientation orientation;
    bool ctl3D;
    int offset;
    int value;
};

} // namespace

// With the frame 342 pixels cover 360 degrees: offset 349 gives 340 * 360 / 342, about 357.9, so
// 358. Without it there are 344: offset 95 gives 87 * 360 / 344, about 91.05, so 91. Offsets 5 and
// 3 lie in the margin and give 0.
TEST(ColorTrackers, PressesAlongTheBarInBothOrientations)
{
    // A bar 360 long: with the 3D frame values run from 9 to W - 9, without it from 8 to W - 8.
    const TrackCase cases[] = {
        {toHorizontal, true, 9, 0},    {toHorizontal, true, 351, 360}, {toHorizontal, true, 5, 0},
        {toHorizontal, true, 180, 180}, {toHorizontal, true, 349, 358}, {toHorizontal, false, 8, 0},
        {toHorizontal, false, 352, 360}, {toHorizontal, false, 180, 180}, {toHorizontal, false, 95, 91},
        {toVertical, true, 9, 0},      {toVertical, true, 351, 360},   {toVertical, true, 180, 180},
        {toVertical, false, 352, 360}, {toVertical, false, 180, 180},  {toVertical, false, 3, 0},
    };
    for (const TrackCase& c : cases) {
        THueTracker bar;
        bar.SetOrientation(c.orientation);
        // Turning the bar also swaps its default length and thickness.
        EXPECT_EQ(bar.size(), c.orientation == toHorizontal ? QSize(360, 20) : QSize(20, 360));
        bar.SetCtl3D(c.ctl3D);
        // The starting hue always differs from the expected one, so a press without effect cannot
        // pass.
        bar.SetHue(c.value == 0 ? 100 : 0);
        Show(bar);
        PressAt(bar, c.offset);
        EXPECT_EQ(bar.Hue(), c.value) << c.orientation << " " << c.ctl3D << " at " << c.offset;
    }
}

TEST(ColorTrackers, PaintsStripFrameAndThumbWhereTheValueSays)
{
    for (bool ctl3D : {true, false}) {
        for (TTrackOrientation o : {toHorizontal, toVertical}) {
            TRGBTracker bar(rgbtm_Green);
            bar.SetOrientation(o);
            bar.SetCTL3D(ctl3D);
            bar.SetRGBColor(RGB(10, 128, 200));
            Show(bar);
            const QImage shot = bar.grab().toImage();
            const int w = bar.width(), h = bar.height();
            const int t = bar.ThumbPos();
            // Green 128 is scaled to the length less 16 and moved by the margin. The margin is 8
            // only for a horizontal bar without the frame; a vertical one uses 9 either way.
            EXPECT_EQ(t, int(std::nearbyint(128.0 * ((o == toHorizontal ? w : h) - 16) / 255 +
                                            (o == toHorizontal && !ctl3D ? 8 : 9))));
            // Five pixels from the far edge, across the bar, is where the thumb's tip is painted.
            const QPoint tip = o == toHorizontal ? QPoint(t, h - 5) : QPoint(w - 5, t);
            EXPECT_EQ(shot.pixel(tip), ColorToQColor(TColor(clBtnText), bar.palette()).rgb());
            const QRect strip = bar.StripRect();
            // The frame takes one pixel around the strip, so the strip moves in by one; along the
            // bar it covers the length less 17 with the frame and less 16 without.
            EXPECT_EQ(strip, o == toHorizontal ? (ctl3D ? QRect(9, 1, w - 17, h - 7) : QRect(8, 0, w - 16, h - 6))
                                               : (ctl3D ? QRect(1, 9, w - 7, h - 17) : QRect(0, 8, w - 6, h - 16)));
            // The strip's ends hold green 0 and 255 beside the fixed red and blue.
            const QPoint first = strip.topLeft();
            EXPECT_EQ(shot.pixel(first), qRgb(10, 0, 200));
            EXPECT_EQ(shot.pixel(strip.bottomRight()), qRgb(10, 255, 200));
            if (ctl3D) {
                EXPECT_EQ(shot.pixel(o == toHorizontal ? QPoint(20, 0) : QPoint(0, 20)),
                          ColorToQColor(TColor(clBtnShadow), bar.palette()).rgb());
            }
        }
    }
}

TEST(ColorTrackers, SettersRunNoEventAndAUserChangeRunsOne)
{
    THueTracker hue;
    TLumTracker lum;
    TRGBTracker red(rgbtm_Red);
    int hueEvents = 0, lumEvents = 0, redEvents = 0;
    hue.OnDragTracker = [&] { ++hueEvents; };
    lum.OnChange = [&] { ++lumEvents; };
    red.OnChange = [&] { ++redEvents; };
    // These calls change values from code. An event here would let a handler that sets other bars
    // call itself again.
    hue.SetRGBColor(RGB(0, 128, 0));
    hue.SetHue(200);
    lum.SetLum(0.3);
    lum.SetRGBColor(RGB(1, 2, 3));
    red.SetRed(7);
    red.SetGreen(70);
    red.SetRGBColor(RGB(1, 2, 3));
    EXPECT_EQ(hueEvents + lumEvents + redEvents, 0);
    Show(hue);
    Show(lum);
    Show(red);
    PressAt(hue, 100);
    PressAt(lum, 100);
    PressAt(red, 100);
    EXPECT_EQ(hueEvents, 1);
    EXPECT_EQ(lumEvents, 1);
    EXPECT_EQ(redEvents, 1);
    // The first press at 100 already set this value.
    PressAt(red, 100); // the same value again is no change
    EXPECT_EQ(redEvents, 1);
}

TEST(ColorTrackers, PositionRunsTheEventOfTheHSLBarsOnly)
{
    THueTracker hue;
    TSatTracker sat;
    TLumTracker lum;
    TRGBTracker red(rgbtm_Red);
    int events[4] = {};
    hue.OnDragTracker = [&] { ++events[0]; };
    sat.OnDragTracker = [&] { ++events[1]; };
    lum.OnChange = [&] { ++events[2]; };
    red.OnChange = [&] { ++events[3]; };
    TColorTracker* bars[4] = {&hue, &sat, &lum, &red};
    // SetPosition on an HSL bar counts as a change and runs its event once, while the channel bar
    // moves silently.
    const int expected[4] = {1, 1, 1, 0};
    for (int i = 0; i < 4; ++i) {
        bars[i]->SetPosition(40);
        bars[i]->SetPosition(40); // the same value again is no change
        EXPECT_EQ(bars[i]->Position(), 40) << i;
        EXPECT_EQ(events[i], expected[i]) << i;
    }
    EXPECT_EQ(hue.Hue(), 40);
    // The position of the saturation bar is a percentage, so 40 is stored as 0.4.
    EXPECT_DOUBLE_EQ(sat.Sat(), 0.4);
    EXPECT_EQ(red.Red(), 40);
}

TEST(ColorTrackers, ChannelBarSetsItsChannel)
{
    TRGBTracker blue(rgbtm_Blue);
    blue.SetRGBColor(RGB(30, 200, 77));
    EXPECT_EQ(blue.Position(), 77);
    blue.SetRed(40);
    EXPECT_EQ(blue.RGBColor(), RGB(40, 200, 77));
    // Strip pixel x shows the colour with the bar's own channel set to x, so pixel 5 has blue 5
    // although the current blue is 77.
    EXPECT_EQ(blue.Strip().pixel(5, 0), qRgb(40, 200, 5));
    blue.SetBlue(9);
    EXPECT_EQ(blue.Position(), 9);
    Show(blue);
    // Past the end of the strip, so blue is held at 255.
    PressAt(blue, blue.width() - 5);
    EXPECT_EQ(blue.RGBColor(), RGB(40, 200, 255));
}

TEST(ColorTrackers, AGreyKeepsTheHue)
{
    THueTracker hue;
    hue.SetRGBColor(RGB(0, 255, 0));
    EXPECT_EQ(hue.Hue(), 120);
    hue.SetRGBColor(RGB(90, 90, 90));
    // A grey has no hue of its own. The bar keeps 120, so its thumb does not jump to red, while
    // its colour is still the exact grey.
    EXPECT_EQ(hue.Hue(), 120);
    EXPECT_EQ(hue.LumValue(), 90 / 255.0);
    EXPECT_EQ(hue.RGBColor(), RGB(90, 90, 90));
    TSatTracker sat;
    sat.SetRGBColor(RGB(90, 90, 90));
    EXPECT_EQ(sat.Sat(), 0);
}

TEST(ColorTrackers, DraggingTheLuminanceBarRecoloursTheLinkedBarsOnly)
{
    THueTracker hue;
    TSatTracker sat;
    TLumTracker lum;
    // Each bar is linked to the other two, so a change in one can recolour the strips of the
    // others.
    hue.SatTracker = &sat;
    hue.LumTracker = &lum;
    sat.HueTracker = &hue;
    sat.LumTracker = &lum;
    lum.HueTracker = &hue;
    lum.SatTracker = &sat;
    for (TColorTracker* bar : std::initializer_list<TColorTracker*>{&hue, &sat, &lum})
        bar->SetRGBColor(RGB(200, 40, 40));
    // Positions are noted before the drag because the linked bars may change their colours but not
    // their own values.
    const int huePos = hue.Position(), satPos = sat.Position();
    Show(lum);
    QTest::mousePress(&lum, Qt::LeftButton, {}, QPoint(100, 10));
    QTest::mouseMove(&lum, QPoint(300, 10));
    QTest::mouseRelease(&lum, Qt::LeftButton, {}, QPoint(300, 10));
    const double l = lum.Lum();
    // (300 - 9) / 342 * 100 is about 85.09, so position 85. The last point of the drag counts, not
    // the press at 100.
    EXPECT_EQ(lum.Position(), int(std::nearbyint((300 - 9) / 342.0 * 100)));
    EXPECT_EQ(hue.Position(), huePos);
    EXPECT_EQ(sat.Position(), satPos);
    EXPECT_EQ(sat.LumValue(), l);
    EXPECT_EQ(hue.LumValue(), l);
    // Pixel 100 of the saturation strip is full saturation, computed with the hue it had and the
    // luminance just dragged.
    const TColor satEnd = HSLToRGB({uint16_t(sat.HueValue()), 1, l});
    EXPECT_EQ(sat.Strip().pixel(100, 0), qRgb(GetRValue(satEnd), GetGValue(satEnd), GetBValue(satEnd)));
    EXPECT_EQ(hue.RGBColor(), lum.RGBColor());

    // A bar that goes away leaves no dangling link.
    {
        // Destroyed at the end of this block while hue still links to it. The link has to clear
        // itself, so that SetHue below runs without touching the dead bar.
        TSatTracker gone;
        hue.SatTracker = &gone;
    }
    hue.SetHue(10);
    EXPECT_TRUE(hue.SatTracker.isNull());
}
