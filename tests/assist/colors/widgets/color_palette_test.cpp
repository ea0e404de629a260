/*
 * Tests the palette grid by its geometry, its painted pixels and the squares that clicks select.
 * The Grid helper loads a generated palette into a shown widget and counts its click and resize
 * events. Expected numbers follow from squares of 10 pixels by default plus one closing border
 * line, and from PaletteEntries, where entry i below 256 is red i, green 0 and blue i * 7 modulo
 * 256.
 */
#include "assist/colors/widgets/color_palette.h"
#include "platform/exceptions.h"
#include "platform/gui/system_colors.h"
#include "platform/sys_colors.h"
#include "test_support.h"
#include "tests/assist/colors/palette_writer.h"
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct Grid {
    bmtest::TempDir dir;
    TColorPalette grid;
    int clicks = 0, resizes = 0;

    Grid(int entries, int width)
    {
        bmtest::WriteFileBytes(dir.file("p.pal"), bmtest::WritePalette(bmtest::PaletteEntries(entries)));
        grid.OnClick = [this] { ++clicks; };
        grid.OnResize = [this] { ++resizes; };
        grid.resize(width, 40);
        grid.LoadFromFile(dir.file("p.pal"));
        grid.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }
    void Click(QPoint p) { QTest::mouseClick(&grid, Qt::LeftButton, {}, p); }
};

} // namespace

TEST(ColorPalette, ColumnsRowsAndTheAutoSizedHeight)
{
    // (141 - 1) / 10 gives 14 columns, and 256 entries need 18.3 rows, so 19, with a height of 19
    // * 10 + 1.
    Grid g(256, 141);
    EXPECT_EQ(g.grid.Columns(), 14);
    EXPECT_EQ(g.grid.Rows(), 19);
    // Loading and showing may have raised resize events already; only those from here on count.
    g.resizes = 0;
    g.grid.SetAutoSize(true);
    EXPECT_EQ(g.grid.height(), 191);
    EXPECT_GE(g.resizes, 1);
    g.grid.SetSquareSize(20); // (141 - 1) / 20 = 7 columns, 37 rows
    EXPECT_EQ(g.grid.height(), 37 * 20 + 1);
    // Sizes out of range are ignored, not clamped: 20 stays.
    for (int ignored : {2, 100}) {
        g.grid.SetSquareSize(ignored);
        EXPECT_EQ(g.grid.SquareSize(), 20);
    }
}

TEST(ColorPalette, PressesPickTheSquareUnderThemAndNothingBeside)
{
    Grid g(20, 141); // 14 columns, 2 rows
    g.Click({35, 5});
    EXPECT_EQ(g.grid.ItemIndex(), 3);
    // Row 1, column 1, so 1 * 14 + 1 = 15.
    g.Click({15, 12});
    EXPECT_EQ(g.grid.ItemIndex(), 15);
    EXPECT_EQ(g.clicks, 2);
    g.grid.SetItemIndex(-1);
    g.Click({140, 5});  // right of the last column, on the border
    // The second row holds entries 14 to 19; x 65 would be index 20.
    g.Click({65, 15});  // below the last entry of the second row
    g.Click({5, 25});   // below the last row
    EXPECT_EQ(g.grid.ItemIndex(), -1);
    EXPECT_EQ(g.grid.GetColor(3), RGB(3, 0, 21));
    // An index outside the palette gives 0 instead of failing.
    EXPECT_EQ(g.grid.GetColor(20), 0u);
    EXPECT_EQ(g.grid.GetColor(-1), 0u);
}

TEST(ColorPalette, AShortPaletteIsOneRow)
{
    Grid g(5, 300);
    g.grid.SetAutoSize(true);
    // Width 300 has room for 29 columns, but there are no more columns than entries.
    EXPECT_EQ(g.grid.Columns(), 5);
    EXPECT_EQ(g.grid.height(), 11);
    g.Click({55, 5}); // right of the fifth square
    EXPECT_EQ(g.grid.ItemIndex(), -1);
    g.Click({45, 5});
    EXPECT_EQ(g.grid.ItemIndex(), 4);
}

TEST(ColorPalette, PaintsSquaresBordersAndTheSelection)
{
    Grid g(3, 100);
    g.grid.SetItemIndex(1);
    const QImage shot = g.grid.grab().toImage();
    EXPECT_EQ(shot.pixel(5, 5), qRgb(0, 0, 0));     // entry 0
    EXPECT_EQ(shot.pixel(5, 10), qRgb(0, 0, 0));    // its bottom edge in the border colour
    EXPECT_EQ(shot.pixel(15, 5), qRgb(1, 0, 7));    // entry 1, selected
    // The pixel lies on the line shared by squares 0 and 1; the selection must be drawn over the
    // plain border.
    EXPECT_EQ(shot.pixel(10, 0), qRgb(255, 255, 255)); // the selection's outline
    EXPECT_EQ(shot.pixel(25, 5), qRgb(2, 0, 14));
    EXPECT_EQ(shot.pixel(50, 5), ColorToQColor(TColor(clBtnFace), g.grid.palette()).rgb());
}

TEST(ColorPalette, AGridAsWideAsItsSquareShowsAndPicksNothing)
{
    Grid g(20, 10);
    g.grid.SetAutoSize(true);
    // (10 - 1) / 10 is 0, so the row count must not be found by dividing by the columns.
    EXPECT_EQ(g.grid.Columns(), 0);
    EXPECT_EQ(g.grid.Rows(), 0);
    const QImage shot = g.grid.grab().toImage();
    const QRgb face = ColorToQColor(TColor(clBtnFace), g.grid.palette()).rgb();
    for (int x = 0; x < shot.width(); ++x)
        EXPECT_EQ(shot.pixel(x, 0), face);
    g.Click({5, 5});
    EXPECT_EQ(g.grid.ItemIndex(), -1);
}

TEST(ColorPalette, AFileThatCannotBeReadLeavesTheGrid)
{
    Grid g(20, 141);
    g.grid.SetItemIndex(4);
    // A file that cannot be opened throws before the old palette is touched.
    EXPECT_THROW(g.grid.LoadFromFile(g.dir.file("missing.pal")), EFOpenError);
    EXPECT_EQ(g.grid.Palette().Count(), 20);
    EXPECT_EQ(g.grid.ItemIndex(), 4);
    bmtest::WriteFileBytes(g.dir.file("bad.pal"), "RIFF....AVI ");
    // This one opens but has another form type than "PAL ": no exception, yet the palette is
    // emptied and the selection dropped.
    g.grid.LoadFromFile(g.dir.file("bad.pal"));
    EXPECT_EQ(g.grid.Palette().Count(), 0);
    EXPECT_EQ(g.grid.ItemIndex(), -1);
}
