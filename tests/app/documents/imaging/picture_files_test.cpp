/*
 * Checks reading and writing of JPEG, PNG and GIF data, from the file name's extension to the
 * decoded pixels. Input comes from the fixture writers or EncodeJPEG, and the results are held
 * against the source picture, fixed colours or the output of the djpeg and ImageMagick programs.
 * GIF frames are compared after composition, because a frame's picture depends on the ones before
 * it. Data that cannot be decoded must end in EPictureError, and a file that cannot be opened in
 * EFOpenError.
 */
#include "app/documents/imaging/picture_files.h"
#include "picture_fixtures.h"
#include "test_support.h"
#include <gtest/gtest.h>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace {

using imgtest::TGifFrameSpec;

TEST(PictureFiles, KindByExtensionInAnyCase)
{
    EXPECT_EQ(ImageKindOfFileName("/a/b.JPG"), ikJPEG);
    EXPECT_EQ(ImageKindOfFileName("b.jpeg"), ikJPEG);
    EXPECT_EQ(ImageKindOfFileName("b.Png"), ikPNG);
    EXPECT_EQ(ImageKindOfFileName("b.gif"), ikGIF);
    EXPECT_EQ(ImageKindOfFileName("b.bmp"), ikNone);
    // The dot belongs to the folder, so the name itself has no extension.
    EXPECT_EQ(ImageKindOfFileName("/a.gif/b"), ikNone);
}

TEST(PictureFiles, JPEGQualityGivesFewerBytesAndDecodesAtTheSameSize)
{
    const TBitmap24 picture = imgtest::Pattern(120, 80);
    // The largest value lets the first quality pass; after that each size must be strictly below
    // the one before.
    int64_t previous = INT64_MAX;
    for (int quality : {90, 50, 10}) {
        const TJPEGPreview preview = JPEGRoundTrip(picture, quality);
        EXPECT_LT(preview.Size, previous) << "quality " << quality;
        previous = preview.Size;
        EXPECT_EQ(preview.Picture.Width, 120);
        EXPECT_EQ(preview.Picture.Height, 80);
    }
}

// A separate decoder reads the file, so an error shared by this program's own encoder and decoder
// would not go unnoticed.
TEST(PictureFiles, WrittenJPEGsDecodeWithDjpegAtTheirSize)
{
    bmtest::TempDir dir;
    const std::string file = dir.file("out.jpg");
    bmtest::WriteFileBytes(file, EncodeJPEG(imgtest::Pattern(37, 21), 75));
    std::string output;
    ASSERT_EQ(bmtest::RunProgram(BM_DJPEG, {"-pnm", "-outfile", dir.file("out.ppm"), file}, output), 0) << output;
    const std::string ppm = bmtest::ReadFileBytes(dir.file("out.ppm"));
    // The PPM header is exactly nine characters long: "P6" and its line end are three, "37 21" and
    // its line end are six.
    EXPECT_EQ(ppm.substr(0, 9), "P6\n37 21\n");
}

TEST(PictureFiles, PNGReadsBackPixelForPixel)
{
    const TBitmap24 picture = imgtest::Pattern(19, 11);
    EXPECT_EQ(DecodePNG(imgtest::WritePng(picture)), picture);
}

TEST(PictureFiles, ATranslucentPNGLiesOnWhiteAsImageMagickFlattensIt)
{
    // Black at three strengths, red at half, and the two ends.
    struct Pixel {
        uint8_t r, g, b, a;
    };
    const Pixel pixels[] = {{0, 0, 0, 64}, {0, 0, 0, 128}, {0, 0, 0, 192}, {255, 0, 0, 128},
                            {10, 200, 30, 255}, {10, 200, 30, 0}};
    const int count = int(std::size(pixels));
    std::vector<uint8_t> rgba;
    for (const Pixel& p : pixels)
        rgba.insert(rgba.end(), {p.r, p.g, p.b, p.a});
    bmtest::TempDir dir;
    const std::string png = dir.file("translucent.png");
    bmtest::WriteFileBytes(png, imgtest::WritePngRgba(count, 1, rgba));
    std::string output;
    // The "rgb:" output is bare pixel data without a header, three bytes each, so six pixels give
    // 18 bytes.
    ASSERT_EQ(bmtest::RunProgram(BM_CONVERT, {png, "-background", "white", "-flatten", "-depth", "8",
                                              "rgb:" + dir.file("flat.rgb")}, output), 0) << output;
    const std::string flat = bmtest::ReadFileBytes(dir.file("flat.rgb"));
    ASSERT_EQ(flat.size(), size_t(count) * 3);

    const TBitmap24 picture = DecodePNG(bmtest::ReadFileBytes(png));
    ASSERT_EQ(picture.Width, count);
    for (int x = 0; x < count; ++x) {
        // The bytes are cast to uint8_t first because char may be signed; a value above 127 would
        // otherwise fill the higher channels with ones.
        const uint32_t expected = uint8_t(flat[size_t(x) * 3]) | uint8_t(flat[size_t(x) * 3 + 1]) << 8 |
                                  uint32_t(uint8_t(flat[size_t(x) * 3 + 2])) << 16;
        EXPECT_EQ(picture.PixelColor(x, 0), expected) << "pixel " << x << " alpha " << int(pixels[x].a);
    }
    // 50 % black is the grey half-way in the file's values, as a browser shows it.
    EXPECT_EQ(picture.PixelColor(1, 0), 0x7F7F7Fu);
}

TEST(PictureFiles, AGIFOpensWithItsFramesComposed)
{
    // Frame 1 fills the screen red, frame 2 paints a blue corner over it with index 0 transparent,
    // frame 3 a green pixel after frame 2 went back to the background.
    const std::vector<TGifFrameSpec> frames = {
        {0, 0, 2, 2, {1, 1, 1, 1}, 10, 1, -1},
        {1, 1, 1, 1, {3}, 20, 2, -1},
        {0, 0, 2, 1, {0, 2}, 0, 0, 0},
    };
    const TGifPicture gif = DecodeGIF(imgtest::WriteGif(2, 2, frames));
    ASSERT_EQ(gif.Frames.size(), 3u);
    EXPECT_EQ(gif.Width, 2);
    EXPECT_EQ(gif.Frames[0].DelayMs, 100);
    EXPECT_EQ(gif.Frames[1].DelayMs, 200);
    // Red is the low byte, so 0x0000FF is red and 0xFF0000 is blue.
    EXPECT_EQ(gif.Frames[1].Picture.PixelColor(0, 0), 0x0000FFu);
    EXPECT_EQ(gif.Frames[1].Picture.PixelColor(1, 1), 0xFF0000u);
    const TBitmap24& last = gif.Frames[2].Picture;
    EXPECT_EQ(last.PixelColor(0, 0), 0x0000FFu); // transparent: the red below stays
    EXPECT_EQ(last.PixelColor(1, 0), 0x00FF00u);
    EXPECT_EQ(last.PixelColor(1, 1), 0x000000u); // disposed to the background (index 0, black)
}

TEST(PictureFiles, GIFFramesPastTheBudgetAreDecodedWhenShown)
{
    const std::vector<TGifFrameSpec> frames = {
        {0, 0, 2, 2, {1, 1, 1, 1}, 10, 1, -1},
        {1, 1, 1, 1, {3}, 20, 2, -1},
        {0, 0, 2, 1, {0, 2}, 0, 0, 0},
        {0, 1, 1, 1, {2}, 30, 0, -1},
    };
    const std::string bytes = imgtest::WriteGif(2, 2, frames);
    const TGifPicture whole = DecodeGIF(bytes);
    ASSERT_TRUE(whole.AllFramesKept());
    // Read while the whole decode is alive, so whatever that holds is already in the base figure.
    const int64_t before = TGifPicture::BytesHeldByAll();
    {
        // Room for the first frame only: it is always kept, the others come back when shown.
        TGifPicture gif = DecodeGIF(bytes, TGifPicture::BytesHeldByAll());
        ASSERT_EQ(gif.Frames.size(), 4u);
        EXPECT_FALSE(gif.AllFramesKept());
        EXPECT_FALSE(gif.Frames[0].Picture.Empty());
        EXPECT_TRUE(gif.Frames[1].Picture.Empty());
        EXPECT_EQ(gif.Frames[3].DelayMs, 300);
        // One 2 x 2 frame at three bytes a pixel is 12 bytes.
        EXPECT_EQ(TGifPicture::BytesHeldByAll(), before + 12);
        // In order, backwards and again: each as the whole decode has it.
        for (const size_t index : {0, 1, 2, 3, 0, 1, 3, 2, 2})
            EXPECT_EQ(gif.FramePicture(index), whole.Frames[index].Picture) << index;
        // An index past the last frame gives an empty picture, not an error.
        EXPECT_TRUE(gif.FramePicture(9).Empty());
        TGifPicture moved = std::move(gif);
        EXPECT_EQ(moved.FramePicture(1), whole.Frames[1].Picture);
        // The move hands over the 12 bytes without counting them twice, and the end of the block
        // must take them off just once.
        EXPECT_EQ(TGifPicture::BytesHeldByAll(), before + 12);
    }
    EXPECT_EQ(TGifPicture::BytesHeldByAll(), before);
}

TEST(PictureFiles, DamagedFilesRaiseAndNeverCrash)
{
    const std::string jpeg = EncodeJPEG(imgtest::Pattern(16, 16), 80);
    const std::string png = imgtest::WritePng(imgtest::Pattern(16, 16));
    const std::string gif = imgtest::WriteGif(2, 2, {{0, 0, 2, 2, {1, 2, 3, 0}, 0, 0, -1}});
    EXPECT_THROW(DecodeJPEG(jpeg.substr(0, 20)), EPictureError);
    EXPECT_THROW(DecodeJPEG("not a picture"), EPictureError);
    EXPECT_THROW(DecodePNG(png.substr(0, png.size() / 2)), EPictureError);
    EXPECT_THROW(DecodePNG(""), EPictureError);
    // The header and screen description take 13 bytes and the four colours 12, so 20 bytes end
    // inside the colour table.
    EXPECT_THROW(DecodeGIF(gif.substr(0, 20)), EPictureError);
    EXPECT_THROW(DecodeGIF("GIF89a"), EPictureError);
    // A frame header that claims 20000 x 20000 pixels is refused before anything is allocated.
    std::string huge = png;
    // A PNG keeps its width at byte 16 and its height at byte 20, highest byte first, and 0x4E20
    // is 20000.
    huge[16] = 0, huge[17] = 0, huge[18] = 0x4E, huge[19] = 0x20, huge[20] = 0, huge[21] = 0, huge[22] = 0x4E, huge[23] = 0x20;
    EXPECT_THROW(DecodePNG(huge), EPictureError);
}

TEST(PictureFiles, LoadByExtension)
{
    bmtest::TempDir dir;
    bmtest::WriteFileBytes(dir.file("a.png"), imgtest::WritePng(imgtest::Pattern(3, 4)));
    bmtest::WriteFileBytes(dir.file("b.gif"), imgtest::WriteGif(2, 2, {{0, 0, 2, 2, {1, 2, 3, 0}, 0, 0, -1}}));
    const TLoadedPicture png = LoadPictureFile(dir.file("a.png"));
    EXPECT_EQ(png.Kind, ikPNG);
    EXPECT_EQ(png.Bitmap.Height, 4);
    const TLoadedPicture gif = LoadPictureFile(dir.file("b.gif"));
    EXPECT_EQ(gif.Kind, ikGIF);
    EXPECT_EQ(gif.Gif.Frames.size(), 1u);
    EXPECT_THROW(LoadPictureFile(dir.file("missing.jpg")), EFOpenError);
    // The extension alone picks the decoder: PNG data under a .jpg name goes to the JPEG decoder
    // and fails there.
    bmtest::WriteFileBytes(dir.file("c.jpg"), imgtest::WritePng(imgtest::Pattern(3, 4)));
    EXPECT_THROW(LoadPictureFile(dir.file("c.jpg")), EPictureError);
}

} // namespace
