/*
 * Checks picture sizes against the limits before memory is taken, and reads and writes single
 * pixels as colour values.
 */
#include "picture.h"
#include <string>

void CheckPictureSize(int64_t width, int64_t height)
{
    // The sides are tested first, so the product cannot overflow. 30000 x 2236 passes; 30000 x
    // 2237 has too many pixels.
    if (width < 0 || height < 0 || width > kMaxPictureSide || height > kMaxPictureSide ||
        width * height > kMaxPicturePixels)
        throw EPictureError("Picture too large: " + std::to_string(width) + " x " + std::to_string(height));
}

TBitmap24::TBitmap24(int width, int height)
{
    CheckPictureSize(width, height);
    Width = width;
    Height = height;
    Pixels.assign(size_t(width) * size_t(height) * 3, 0);
}

uint32_t TBitmap24::PixelColor(int x, int y) const
{
    if (x < 0 || y < 0 || x >= Width || y >= Height)
        return 0;
    const uint8_t* p = Row(y) + size_t(x) * 3;
    // (255, 128, 0) gives 0x0080FF.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

void TBitmap24::SetPixel(int x, int y, uint32_t color)
{
    if (x < 0 || y < 0 || x >= Width || y >= Height)
        return;
    uint8_t* p = Row(y) + size_t(x) * 3;
    p[0] = uint8_t(color);
    p[1] = uint8_t(color >> 8);
    p[2] = uint8_t(color >> 16);
}
