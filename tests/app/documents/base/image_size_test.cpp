/*
 * Checks that picture sizes are read from JPEG, PNG and GIF headers, and when a full measurement
 * may step in. Small builders put headers together byte by byte, so each damaged or unusual form
 * can be written out and measured with the fallback off and on. Real pictures written by Qt and
 * giflib are then measured and compared with the identify program as an outside judge. A dimension
 * that cannot be read, or is refused, is 0.
 */
#include "app/documents/base/image_size.h"
#include "test_support.h"
#include <QImage>
#include <QImageWriter>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <filesystem>

namespace {

// Taking ints lets callers write values such as 0xFF in braces without a narrowing cast; each is
// cut to one byte here.
std::string Bytes(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s.push_back(char(b));
    return s;
}

std::string Repeat(int byte, size_t count) { return std::string(count, char(byte)); }

// A baseline frame header of width x height, as the JPEG reader sees it.
std::string Sof(int marker, int width, int height)
{
    // Height comes before width, high byte first: 640 is 0x0280 and is written as 02 80. The
    // length 0x0011 is 17, which is 8 fixed bytes and 3 for each of 3 components, but the
    // component entries are left out, so the reader has to manage without them.
    return Bytes({0xFF, marker, 0x00, 0x11, 0x08, height >> 8, height & 0xFF, width >> 8, width & 0xFF, 0x03});
}

std::string Png(uint32_t width, uint32_t height)
{
    // The signature is followed by the first chunk: its length 13, its type, then width and height
    // as four bytes each, high byte first.
    std::string s = Bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'});
    for (uint32_t v : {width, height})
        s += Bytes({int(v >> 24), int(v >> 16 & 0xFF), int(v >> 8 & 0xFF), int(v & 0xFF)});
    // Four zero bytes take the place of the chunk's checksum, so these cases give a size only as
    // long as the reader does not verify it.
    return s + Bytes({8, 2, 0, 0, 0}) + Repeat(0, 4);
}

// A GIF screen of 9 x 9 with a colour table of 2^(bits) entries and an image of width x height after the
// extensions; the table and the extensions are full of image separators (2C).
std::string Gif(int tableBits, const std::string& extensions, int width, int height)
{
    // The flag byte holds the table's presence in its top bit and the number of bits less one in
    // its lowest: 8 bits give 0x87 for 256 entries.
    std::string s = "GIF89a" + Bytes({9, 0, 9, 0, tableBits ? 0x80 | (tableBits - 1) : 0, 0, 0});
    // Three bytes for each entry: 8 bits make 768 bytes, every one of them looking like the start
    // of an image.
    if (tableBits)
        s += Repeat(0x2C, 3u << tableBits);
    // Here the low byte comes first, the opposite of JPEG and PNG: 300 is 0x012C and is written as
    // 2C 01.
    return s + extensions + Bytes({0x2C, 0, 0, 0, 0, width & 0xFF, width >> 8, height & 0xFF, height >> 8, 0, 2});
}

const std::string kSoi = Bytes({0xFF, 0xD8});
// The block has 4 data bytes and a closing 0. Two of the data bytes are 2C, so a reader that
// searches for the separator instead of stepping over blocks by their length stops too early.
const std::string kGce = Bytes({0x21, 0xF9, 0x04, 0x00, 0x2C, 0x00, 0x2C, 0x00});
// Two sub-blocks of 3 and 2 bytes before the closing 0, so a reader has to follow the chain of
// lengths and not skip just one.
const std::string kComment = Bytes({0x21, 0xFE, 0x03, 0x2C, 0x2C, 0x2C, 0x02, 0x2C, 0x2C, 0x00});

struct CraftedCase {
    const char* what;
    const char* name;
    std::string bytes;
    // Each dimension stands alone: a width of 2001 is refused and becomes 0 while the height of
    // 480 beside it is kept.
    int width, height;
};

TEST(ImageSize, CraftedHeaders)
{
    // The cuts are placed with care. The JPEG frame cut to 7 bytes still has its height but no
    // width, and gives neither. The GIF cut at 13 + 12 + 6 keeps the screen header, a 4-entry
    // table and 6 bytes of the descriptor. For the fill bytes, substr(1) drops the frame's own FF,
    // so exactly five stand before the marker.
    const CraftedCase cases[] = {
        {"baseline frame, anything after it", "a.jpg", kSoi + Sof(0xC0, 640, 480) + Repeat(0xFF, 3), 640, 480},
        {"extended sequential, upper-case extension", "a.JPEG", kSoi + Sof(0xC1, 17, 2000), 17, 2000},
        {"fill bytes before the marker", "a.jpg", kSoi + Repeat(0xFF, 5) + Sof(0xC0, 33, 44).substr(1), 33, 44},
        {"segments before the frame", "a.jpg",
         kSoi + Bytes({0xFF, 0xE0, 0x00, 0x06, 1, 2, 3, 4, 0xFF, 0xD0, 0xFF, 0x01}) + Sof(0xC0, 10, 20), 10, 20},
        {"truncated segment", "a.jpg", kSoi + Bytes({0xFF, 0xE0, 0x00, 0x40, 1, 2, 3}), 0, 0},
        {"truncated frame header", "a.jpg", kSoi + Sof(0xC0, 640, 480).substr(0, 7), 0, 0},
        {"segment length 0", "a.jpg", kSoi + Bytes({0xFF, 0xE0, 0x00, 0x00}) + Sof(0xC0, 1, 1), 0, 0},
        {"segment length 1", "a.jpg", kSoi + Bytes({0xFF, 0xE0, 0x00, 0x01}) + Sof(0xC0, 1, 1), 0, 0},
        {"progressive frame", "a.jpg", kSoi + Sof(0xC2, 640, 480), 0, 0},
        {"width above 2000", "a.jpg", kSoi + Sof(0xC0, 2001, 480), 0, 480},
        {"no start of image", "a.jpg", Sof(0xC0, 640, 480), 0, 0},
        {"PNG", "a.png", Png(123, 45), 123, 45},
        {"PNG 3000 x 200", "a.png", Png(3000, 200), 0, 200},
        {"PNG wider than 16 bits", "a.png", Png(65536 + 100, 50), 0, 50},
        {"PNG cut in its header", "a.png", Png(123, 45).substr(0, 20), 0, 0},
        {"PNG with a damaged signature", "a.png", "\x88" + Png(123, 45).substr(1), 0, 0},
        {"GIF with a 256-entry colour table", "a.gif", Gif(8, "", 300, 200), 300, 200},
        {"GIF extensions holding 2C bytes", "a.gif", Gif(1, kGce + kComment, 31, 7), 31, 7},
        {"GIF without a colour table", "a.gif", Gif(0, kGce, 5, 6), 5, 6},
        {"GIF cut inside the descriptor", "a.gif", Gif(2, "", 5, 6).substr(0, 13 + 12 + 6), 0, 0},
        {"GIF cut inside its colour table", "a.gif", Gif(8, "", 5, 6).substr(0, 100), 0, 0},
        {"GIF trailer before any image", "a.gif", Gif(1, "\x3B", 5, 6), 0, 0},
        {"GIF shorter than its header", "a.gif", "GIF89a", 0, 0},
        {"other extension", "a.bmp", kSoi + Sof(0xC0, 640, 480), 0, 0},
        {"no extension", "jpg", kSoi + Sof(0xC0, 640, 480), 0, 0},
    };
    bmtest::TempDir dir;
    for (const CraftedCase& c : cases) {
        const std::string file = dir.file(c.name);
        bmtest::WriteFileBytes(file, c.bytes);
        // One expectation serves both settings: the fallback must add no size to these crafted
        // files, the progressive header included.
        for (bool fallback : {false, true}) {
            const TImageSize size = GetImageSize(file, fallback);
            EXPECT_EQ(size.Width, c.width) << c.what << (fallback ? " (fallback)" : "");
            EXPECT_EQ(size.Height, c.height) << c.what << (fallback ? " (fallback)" : "");
        }
    }
}

TEST(ImageSize, WhatCannotBeReadIsZero)
{
    bmtest::TempDir dir;
    // A folder whose name ends in a picture's extension passes a check of the name and fails only
    // when it is read.
    std::filesystem::create_directory(dir.path() / "folder.png");
    for (const std::string& name : {dir.file("missing.jpg"), dir.file("folder.png"), std::string()}) {
        const TImageSize size = GetImageSize(name, true);
        EXPECT_EQ(size.Width, 0) << name;
        EXPECT_EQ(size.Height, 0) << name;
    }
}

QImage Picture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image;
}

// The fatal assertion below leaves only this helper, not the calling test, and needs a function
// that returns void.
void WriteGif(const std::string& file, int width, int height)
{
    int error = 0;
    GifFileType* gif = EGifOpenFileName(file.c_str(), false, &error);
    ASSERT_NE(gif, nullptr);
    GifColorType colours[256] = {};
    // Entry 1 puts 2C bytes into the colour table, the same trap as in the crafted files, here in
    // a complete picture.
    colours[1] = {0x2C, 0x2C, 0x2C};
    ColorMapObject* map = GifMakeMapObject(256, colours);
    // The version has to be chosen before the screen descriptor, because that call writes the
    // file's signature.
    EGifSetGifVersion(gif, true);
    EXPECT_EQ(EGifPutScreenDesc(gif, width, height, 8, 0, map), GIF_OK);
    const GifByteType gce[4] = {0x00, 0x2C, 0x00, 0x00};
    EXPECT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce), GIF_OK);
    EXPECT_EQ(EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr), GIF_OK);
    std::vector<GifPixelType> row(size_t(width), 1);
    for (int y = 0; y < height; ++y)
        EXPECT_EQ(EGifPutLine(gif, row.data(), width), GIF_OK);
    // The screen descriptor took its own copy of the map, so this one is still the caller's to
    // free.
    GifFreeMapObject(map);
    EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
}

// A failed run or output that does not parse leaves -1, which no picture has, so the comparison
// with the known size fails.
std::pair<int, int> Identify(const std::string& file)
{
    std::string out;
    if (bmtest::RunProgram("identify", {"-ping", "-format", "%w %h\\n", file}, out) != 0)
        return {-1, -1};
    int w = -1, h = -1;
    sscanf(out.c_str(), "%d %d", &w, &h);
    return {w, h};
}

TEST(ImageSize, RealPicturesAgreeWithIdentify)
{
    bmtest::TempDir dir;
    struct Case { const char* name; int width, height; };
    // 2000 is the widest size that is still accepted, next to the refused 2001 above.
    const Case cases[] = {{"baseline.jpg", 640, 480}, {"small.jpeg", 1, 1}, {"edge.jpg", 2000, 3},
                          {"wide.png", 1999, 20}, {"tiny.png", 1, 2}, {"table.gif", 77, 33}, {"big.gif", 1024, 2}};
    for (const Case& c : cases) {
        const std::string file = dir.file(c.name);
        if (std::string(c.name).ends_with(".gif"))
            WriteGif(file, c.width, c.height);
        else
            ASSERT_TRUE(Picture(c.width, c.height).save(QString::fromStdString(file)));
        const auto [w, h] = Identify(file);
        // The judge is first held against the size that was drawn, so a faulty picture or tool
        // stops the test before GetImageSize is compared with it.
        ASSERT_EQ(w, c.width) << c.name << ": identify";
        ASSERT_EQ(h, c.height) << c.name << ": identify";
        const TImageSize size = GetImageSize(file, false);
        EXPECT_EQ(size.Width, w) << c.name;
        EXPECT_EQ(size.Height, h) << c.name;
    }
}

TEST(ImageSize, FallbackMeasuresWhatTheHeaderDoesNotGive)
{
    bmtest::TempDir dir;
    const std::string progressive = dir.file("progressive.jpg"), bitmap = dir.file("picture.bmp"),
                      large = dir.file("large.png");
    // QImage::save has no setting for progressive output, so this picture goes through a writer.
    QImageWriter writer(QString::fromStdString(progressive), "jpeg");
    writer.setProgressiveScanWrite(true);
    ASSERT_TRUE(writer.write(Picture(300, 200)));
    ASSERT_TRUE(Picture(40, 30).save(QString::fromStdString(bitmap), "BMP"));
    ASSERT_TRUE(Picture(3000, 200).save(QString::fromStdString(large)));
    struct Case { std::string file; int plainW, plainH, fallbackW, fallbackH; };
    // The fallback measures the two files whose headers gave nothing. The large PNG already has
    // its height, and its refused width stays 0 with the fallback too.
    for (const Case& c : {Case{progressive, 0, 0, 300, 200}, Case{bitmap, 0, 0, 40, 30}, Case{large, 0, 200, 0, 200}}) {
        const TImageSize plain = GetImageSize(c.file, false), measured = GetImageSize(c.file, true);
        EXPECT_EQ(plain.Width, c.plainW) << c.file;
        EXPECT_EQ(plain.Height, c.plainH) << c.file;
        EXPECT_EQ(measured.Width, c.fallbackW) << c.file;
        EXPECT_EQ(measured.Height, c.fallbackH) << c.file;
    }
}

} // namespace
