/*
 * Checks the palette reader against files made by WritePalette, against damaged or foreign data,
 * and against the palettes shipped in lib/color. The two ways of loading fail differently:
 * LoadFromStream ends with an empty list on data it does not accept, while LoadFromFile throws
 * EFOpenError for a path it cannot use and leaves the list as it was.
 */
#include "assist/colors/color_palette_file.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "test_support.h"
#include "tests/assist/colors/palette_writer.h"
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using bmtest::PaletteEntries;
using bmtest::WritePalette;

// A new palette object for each call, so nothing from an earlier load can hide a failure.
std::vector<TPaletteColor> Load(const std::string& bytes)
{
    TMemoryStream s(bytes);
    TColorPaletteFile pal;
    pal.LoadFromStream(s);
    return pal.Items();
}

} // namespace

TEST(ColorPaletteFile, RoundTripsTablesWithFlags)
{
    // 0 is the empty table and 65535 the largest count that fits in 16 bits.
    for (int n : {0, 1, 256, 65535})
        EXPECT_EQ(Load(WritePalette(PaletteEntries(n))), PaletteEntries(n)) << n;
}

TEST(ColorPaletteFile, ReadsAFileAndGivesItsColours)
{
    bmtest::TempDir dir;
    bmtest::WriteFileBytes(dir.file("Web.pal"), WritePalette(PaletteEntries(300)));
    TColorPaletteFile pal;
    pal.LoadFromFile(dir.file("Web.pal"));
    ASSERT_EQ(pal.Count(), 300);
    EXPECT_EQ(pal[299], PaletteEntries(300)[299]);
    EXPECT_EQ(pal[5].Color(), RGB(5, 0, 35));
}

TEST(ColorPaletteFile, AnythingElseLoadsEmpty)
{
    const std::string good = WritePalette(PaletteEntries(4));
    const std::string cases[] = {
        "",
        WritePalette(PaletteEntries(4), "AVI "),
        good.substr(0, good.size() - 1),  // one byte short
        good.substr(0, 11),
        good.substr(0, 23),
        "JASC-PAL\r\n0100\r\n2\r\n0 0 0\r\n255 255 255\r\n", // the text form
        "RIFX" + good.substr(4),
    };
    for (const std::string& bytes : cases) {
        TMemoryStream s(bytes);
        TColorPaletteFile pal;
        pal.LoadFromStream(s);
        TMemoryStream again(good);
        EXPECT_EQ(pal.Count(), 0) << bytes.size();
        // The same object must load a good palette right after a bad one, so a failure may leave
        // no state behind.
        pal.LoadFromStream(again);
        EXPECT_EQ(pal.Count(), 4);
        pal.LoadFromStream(s); // a bad stream clears what was there
    }
    // Bytes after the table are ignored and do not make the file bad.
    EXPECT_EQ(Load(good + "trailing chunk"), PaletteEntries(4));
}

TEST(ColorPaletteFile, MissingFileOrFolderRaisesAndKeepsTheList)
{
    bmtest::TempDir dir;
    bmtest::WriteFileBytes(dir.file("a.pal"), WritePalette(PaletteEntries(3)));
    TColorPaletteFile pal;
    pal.LoadFromFile(dir.file("a.pal"));
    EXPECT_THROW(pal.LoadFromFile(dir.file("missing.pal")), EFOpenError);
    EXPECT_THROW(pal.LoadFromFile(dir.path().string()), EFOpenError);
    // Opening a FIFO for reading normally blocks until a writer comes, so the loader has to refuse
    // it without waiting.
    ASSERT_EQ(::mkfifo(dir.file("fifo.pal").c_str(), 0600), 0);
    EXPECT_THROW(pal.LoadFromFile(dir.file("fifo.pal")), EFOpenError);
    // The three entries of the first load outlast all three failures.
    EXPECT_EQ(pal.Count(), 3);
}

TEST(ColorPaletteFile, ShippedPalettesHoldTheirTables)
{
    TColorPaletteFile pal;
    pal.LoadFromFile(BM_SOURCE_DIR "/lib/color/html.pal");
    ASSERT_EQ(pal.Count(), 16);
    // The file has to keep the order of kHTMLColorNames, as entries are compared by index.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(pal[i].Color(), HTMLToColor(kHTMLColorNames[i].Value)) << kHTMLColorNames[i].Name;

    pal.LoadFromFile(BM_SOURCE_DIR "/lib/color/websafe.pal");
    ASSERT_EQ(pal.Count(), 216);
    // Six steps per channel give 6 * 6 * 6 = 216 entries, with blue changing fastest: RGB(51, 0,
    // 0) is at index 36.
    int i = 0;
    for (int r = 0; r <= 255; r += 51)
        for (int g = 0; g <= 255; g += 51)
            for (int b = 0; b <= 255; b += 51)
                EXPECT_EQ(pal[i++].Color(), RGB(uint8_t(r), uint8_t(g), uint8_t(b)));
}
