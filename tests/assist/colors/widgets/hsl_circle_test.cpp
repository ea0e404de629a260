/*
 * Drives a THSLCircle with synthetic mouse input and checks the colour it reports, the pixels it
 * paints and the cursor it shows. Mouse positions are computed from the widget's own geometry, so
 * the presses follow the ring when the size changes. Shown puts a circle into an exposed window
 * and counts its OnChange calls; tests set that counter back to zero before a step they measure.
 * Mouse picks raise the event, while the setters tried here leave the counter alone.
 */
#include "assist/colors/widgets/hsl_circle.h"
#include <QTest>
#include <gtest/gtest.h>
#include <cmath>

namespace {

// Distance of two hues around the circle.
int HueDistance(int a, int b)
{
    // The short way round: 359 and 1 differ by 358, and min(358, 2) gives 2. The modulo makes 360
    // and 0 the same hue, at distance 0.
    const int d = std::abs(a - b) % 360;
    return std::min(d, 360 - d);
}

// The OnChange handler captures this, so a Shown has to stay where it was built; a copied handler
// would go on counting in the old object.
struct Shown {
    THSLCircle circle;
    int changes = 0;
    Shown(int w, int h)
    {
        circle.resize(w, h);
        circle.OnChange = [this] { ++changes; };
        circle.show();
        // EXPECT rather than ASSERT, because gtest's ASSERT returns from the function and cannot
        // be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&circle));
    }
};

} // namespace

TEST(HSLCircle, Geometry)
{
    THSLCircle c;
    c.resize(139, 171);
    c.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
    EXPECT_EQ(c.RingRadius(), 64);
    EXPECT_EQ(c.SquareHalf(), 37);
    // The side is twice the half less 2: 2 * 37 - 2 = 72.
    EXPECT_EQ(c.SquareSide(), 72);
    EXPECT_TRUE(c.HasSquare());
    c.resize(20, 20); // the least size is 50 x 50
    EXPECT_EQ(c.size(), QSize(50, 50));
}

TEST(HSLCircle, PressesOnTheRingPickTheHueUnderThem)
{
    for (QSize size : {QSize(139, 171), QSize(300, 300)}) {
        Shown s(size.width(), size.height());
        THSLCircle& c = s.circle;
        const double r = c.MiddleRadius();
        for (int angle = 0; angle < 360; angle += 5) {
            s.changes = 0;
            QTest::mousePress(&c, Qt::LeftButton, {}, c.PointAt(angle, r));
            QTest::mouseRelease(&c, Qt::LeftButton, {}, c.PointAt(angle, r));
            // Mouse points are whole pixels, and at radius 64 one pixel spans about 0.9 degrees,
            // so the exact hue cannot be asked for.
            EXPECT_LE(HueDistance(c.Hue(), angle), 2) << size.width() << " at " << angle;
            EXPECT_EQ(s.changes, 1);
        }
        // Left of the centre on its line, and straight below it.
        const QPoint centre = c.Center();
        // Hue runs clockwise from the top: 90 is to the right, 180 below and 270 to the left.
        QTest::mouseClick(&c, Qt::LeftButton, {}, centre - QPoint(int(r), 0));
        EXPECT_LE(HueDistance(c.Hue(), 270), 1);
        QTest::mouseClick(&c, Qt::LeftButton, {}, centre + QPoint(0, int(r)));
        EXPECT_LE(HueDistance(c.Hue(), 180), 1);
    }
}

TEST(HSLCircle, LeftSideOfTheRingIsViolet)
{
    Shown s(139, 171);
    THSLCircle& c = s.circle;
    c.SetRGBColor(RGB(0, 0, 0));
    // Black has no saturation and no luminance; without these two setters a picked hue would not
    // show in the colour.
    c.SetSaturisation(1);
    c.SetLumination(0.5);
    QTest::mouseClick(&c, Qt::LeftButton, {}, c.Center() - QPoint(c.MiddleRadius(), 0));
    // Hue 270 at S 1 and L 0.5 is red 127.5, green 0, blue 255. One degree of hue moves red by 255
    // / 60 = 4.25, so the tolerance of 5 allows about one degree.
    EXPECT_NEAR(GetRValue(c.RGBColor()), 128, 5);
    EXPECT_EQ(GetGValue(c.RGBColor()), 0);
    EXPECT_EQ(GetBValue(c.RGBColor()), 255);
}

TEST(HSLCircle, DraggingAroundTheRingFollowsAndTheSquarePicksSaturationAndLuminance)
{
    Shown s(200, 200);
    THSLCircle& c = s.circle;
    const double r = c.MiddleRadius();
    QTest::mousePress(&c, Qt::LeftButton, {}, c.PointAt(90, r));
    QTest::mouseMove(&c, c.PointAt(100, r + 7)); // outside the ring: still the angle counts
    EXPECT_LE(HueDistance(c.Hue(), 100), 2);
    QTest::mouseRelease(&c, Qt::LeftButton, {}, c.PointAt(100, r + 7));

    const QPoint centre = c.Center();
    const int a = c.SquareHalf(), e = c.SquareSide();
    s.changes = 0;
    const QPoint at = centre + QPoint(10, -20);
    QTest::mousePress(&c, Qt::LeftButton, {}, at);
    // Saturation grows to the right and luminance downwards, both rounded to hundredths. With the
    // half of 37 and side of 72 from the first test, x = 10 would give 45 / 72 = 0.625, kept as
    // 0.63, and y = -20 would give 15 / 72, kept as 0.21.
    EXPECT_DOUBLE_EQ(c.Saturisation(), std::round((10 + a - 2) / double(e) * 100) / 100);
    EXPECT_DOUBLE_EQ(c.Lumination(), std::round((-20 + a - 2) / double(e) * 100) / 100);
    EXPECT_EQ(s.changes, 1);
    QTest::mouseMove(&c, at); // the same point again changes nothing
    EXPECT_EQ(s.changes, 1);
    QTest::mouseMove(&c, centre + QPoint(a + 30, a + 30)); // dragged out: held at the far corner
    EXPECT_EQ(s.changes, 2);
    // The held point counts as 2 short of the side, so the value stays below 1: a side of 72 would
    // give 70 / 72, kept as 0.97.
    EXPECT_DOUBLE_EQ(c.Saturisation(), std::round((e - 2) / double(e) * 100) / 100);
    QTest::mouseRelease(&c, Qt::LeftButton, {}, centre);
}

TEST(HSLCircle, SettersRunNoEvent)
{
    Shown s(100, 100);
    THSLCircle& c = s.circle;
    c.SetHue(0);
    // SetHue clamps to 1..360, so 0 becomes 1 and 400 becomes 360.
    EXPECT_EQ(c.Hue(), 1);
    c.SetHue(400);
    EXPECT_EQ(c.Hue(), 360);
    c.SetRGBColor(RGB(0, 0, 128));
    EXPECT_EQ(c.HexColor(), "#000080");
    EXPECT_EQ(c.Hue(), 240);
    EXPECT_DOUBLE_EQ(c.Saturisation(), 1);
    // 128 / 255 / 2 is 0.251, rounded to hundredths.
    EXPECT_DOUBLE_EQ(c.Lumination(), 0.25);
    c.SetHexColor("#0f8");
    EXPECT_EQ(c.RGBColor(), RGB(0, 255, 0x88));
    c.SetLumination(0.5);
    c.SetSaturisation(0.5);
    c.SetCircleSize(12);
    EXPECT_EQ(s.changes, 0);
}

TEST(HSLCircle, MarkersAreBlackOnLightAndWhiteOnDark)
{
    Shown s(200, 200);
    THSLCircle& c = s.circle;
    c.SetRGBColor(RGB(255, 0, 0)); // hue 0: the ring marker at the top; S 1, L 0.5
    const QImage picture = c.Picture();
    const QPoint ringMarker = c.PointAt(0, c.MiddleRadius());
    EXPECT_EQ(picture.pixel(ringMarker + QPoint(0, -2)), qRgb(0, 0, 0));
    EXPECT_EQ(picture.pixel(ringMarker + QPoint(2, 1)), qRgb(0, 0, 0));

    c.SetLumination(0); // the square marker on a black row
    const int e = c.SquareSide();
    // S 1 puts the marker on the right edge of the square and L 0 on its top row. L 1 moves it to
    // the bottom row, which is why the last check looks e - 2 below this point.
    const QPoint squareMarker((200 - e) / 2 + e, (200 - e) / 2);
    EXPECT_EQ(c.Picture().pixel(squareMarker + QPoint(0, 2)), qRgb(255, 255, 255));
    c.SetLumination(1);
    EXPECT_EQ(c.Picture().pixel(squareMarker + QPoint(0, e - 2)), qRgb(0, 0, 0));
}

TEST(HSLCircle, ATooWideRingHasNoSquareAndIgnoresPressesInside)
{
    Shown s(100, 100);
    THSLCircle& c = s.circle;
    c.SetCircleSize(60); // wider than the circle: a disc of hues without a hole
    EXPECT_FALSE(c.HasSquare());
    EXPECT_FALSE(c.grab().isNull());
    QTest::mouseClick(&c, Qt::LeftButton, {}, c.Center() + QPoint(0, 8));
    EXPECT_LE(HueDistance(c.Hue(), 180), 2);
    EXPECT_EQ(s.changes, 1);
    s.changes = 0;
    c.SetCircleSize(20); // R - 20 - 4 is 21: a square again
    EXPECT_TRUE(c.HasSquare());
    // One pixel more than fits gives an inner side below 2.
    c.SetCircleSize(c.RingRadius() - 4 - 2);
    EXPECT_FALSE(c.HasSquare());
    const TColor before = c.RGBColor();
    QTest::mouseClick(&c, Qt::LeftButton, {}, c.Center());
    QTest::mouseClick(&c, Qt::LeftButton, {}, c.Center() + QPoint(1, 1));
    EXPECT_EQ(s.changes, 0);
    EXPECT_EQ(c.RGBColor(), before);
}

TEST(HSLCircle, TheCursorShowsWhereAPressPicks)
{
    Shown s(200, 200);
    THSLCircle& c = s.circle;
    QTest::mouseMove(&c, c.Center());
    EXPECT_EQ(c.cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(&c, QPoint(1, 1));
    EXPECT_EQ(c.cursor().shape(), Qt::ArrowCursor);
    QTest::mouseMove(&c, c.PointAt(45, c.RingRadius() - 2));
    EXPECT_EQ(c.cursor().shape(), Qt::PointingHandCursor);
}
