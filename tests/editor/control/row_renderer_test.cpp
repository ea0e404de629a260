// The row renderer on its own: a printout's renderer measures with printer fonts of its own resolution and
// leaves the fonts the screen shares with its settings alone.
#include "editor/control/quillopane.h"
#include "editor/control/quillopane_fonts.h"
#include "editor/control/row_renderer.h"
#include "editor/core/lang/qp_settings.h"
#include <QFont>
#include <gtest/gtest.h>

TEST(RowRenderer, PrintRendererHasPrinterFontsOfItsOwn)
{
    TQuillopane e;
    e.setFont(QFont("DejaVu Sans Mono", 10));
    const QFont screenFont = e.StyleFont(0);
    auto* shared = dynamic_cast<TQuillopaneFonts*>(e.SettingsInUse().StyleFonts());
    ASSERT_NE(shared, nullptr);
    const uint64_t generation = shared->Generation();

    const TRowRenderer low(e, 100), high(e, 300);
    const TRowRenderer::TMetrics a = low.PrintMetrics(), b = high.PrintMetrics();
    // Three times the resolution, about three times the pixels.
    EXPECT_NEAR(double(b.LineHeight) / a.LineHeight, 3.0, 0.35);
    EXPECT_NEAR(double(b.Cell) / a.Cell, 3.0, 0.5);
    EXPECT_TRUE(b.Fixed);

    EXPECT_EQ(e.SettingsInUse().StyleFonts(), shared);
    EXPECT_EQ(shared->Generation(), generation);
    EXPECT_EQ(e.StyleFont(0), screenFont);
    EXPECT_FALSE(e.SettingsInUse().PrinterFonts());
}

TEST(RowRenderer, PrinterFontsFollowTheSettingsFontSize)
{
    // 12 points at 144 dpi are 24 pixels, whatever the settings' printer-fonts flag says.
    TQP_Settings settings;
    settings.SetFontSize(12);
    TQuillopaneFonts fonts;
    fonts.RebuildForPrinter(settings, 144);
    EXPECT_EQ(fonts.Font(0).pixelSize(), 24);
    EXPECT_FALSE(settings.PrinterFonts());
    fonts.Rebuild(settings);
    EXPECT_EQ(fonts.Font(0).pixelSize(), -1);
}
