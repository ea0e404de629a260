/*
 * Makes test pictures from simple formulas and encodes them in memory as GIF or PNG with giflib
 * and libpng. The writers return the file's bytes as a string, which tests can decode directly,
 * cut short or save. A failure to open the GIF encoder or to write the PNG throws runtime_error.
 */
#include "picture_fixtures.h"
#include <cstring>
#include <gif_lib.h>
#include <png.h>
#include <stdexcept>

namespace imgtest {

// Mixes x and y differently in each channel, so swapped channels or axes show up: pixel (1, 0) is
// 0x050307. Values wrap at 256.
TBitmap24 Pattern(int width, int height)
{
    TBitmap24 b(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            b.SetPixel(x, y, (uint32_t(x * 7 + y) & 0xFF) | (uint32_t(y * 13 + x * 3) % 256) << 8 | (uint32_t(x ^ y) * 5 % 256) << 16);
    return b;
}

TBitmap24 Uniform(int width, int height, uint32_t color)
{
    TBitmap24 b(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            b.SetPixel(x, y, color);
    return b;
}

namespace {
// Giflib hands its output here piece by piece, and UserData is the string given to EGifOpen.
// Returning less than n would be taken as a write error.
int GifWrite(GifFileType* gif, const GifByteType* data, int n)
{
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), size_t(n));
    return n;
}
} // namespace

std::string WriteGif(int width, int height, const std::vector<TGifFrameSpec>& frames)
{
    std::string out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, GifWrite, &error);
    if (!gif)
        throw std::runtime_error("EGifOpen");
    GifColorType colors[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    ColorMapObject* map = GifMakeMapObject(4, colors);
    // Must come before the screen description, which writes the version into the header; graphics
    // control blocks belong to GIF89a.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, width, height, 2, 0, map);
    for (const TGifFrameSpec& f : frames) {
        GraphicsControlBlock gcb{f.Disposal, false, f.Delay, f.Transparent};
        GifByteType ext[4];
        // The control block applies to the image that follows, so it is written before that
        // image's description.
        EGifGCBToExtension(&gcb, ext);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
        EGifPutImageDesc(gif, f.Left, f.Top, f.Width, f.Height, false, nullptr);
        // EGifPutLine takes a writable line and may mask its values, so it works on a copy.
        // Indices must hold Width * Height entries.
        std::vector<GifPixelType> line(f.Indices);
        for (int y = 0; y < f.Height; ++y)
            EGifPutLine(gif, line.data() + size_t(y) * size_t(f.Width), f.Width);
    }
    // Closing writes the end of the file into out, so it has to happen before out is returned.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

std::string WritePng(const TBitmap24& picture)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(picture.Width);
    image.height = png_uint_32(picture.Height);
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // The first pass only measures the encoded size; the second fills the buffer and sets size to
    // the bytes written. Row stride 0 means rows follow each other without padding.
    png_image_write_get_memory_size(image, size, 0, picture.Pixels.data(), 0, nullptr);
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, picture.Pixels.data(), 0, nullptr))
        throw std::runtime_error("png_image_write_to_memory");
    out.resize(size);
    return out;
}

std::string WritePngRgba(int width, int height, const std::vector<uint8_t>& rgba)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    // Colours are stored as given, not multiplied by alpha, so rgba needs four bytes for each
    // pixel.
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    png_image_write_get_memory_size(image, size, 0, rgba.data(), 0, nullptr);
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr))
        throw std::runtime_error("png_image_write_to_memory");
    out.resize(size);
    return out;
}

} // namespace imgtest
