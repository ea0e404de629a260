// 24-bit pictures in memory, the animated GIF picture, and the limits readers hold pictures to.
#pragma once
#include "platform/exceptions.h"
#include <cstdint>
#include <vector>

// A picture that cannot be read, or one too large to hold.
class EPictureError : public Exception { using Exception::Exception; };

// Pictures larger than this are refused: the editing operations keep two or three copies in memory.
constexpr int kMaxPictureSide = 30000;
constexpr int64_t kMaxPicturePixels = int64_t(64) << 20;

// Red, green, blue bytes per pixel; rows top to bottom without padding.
struct TBitmap24 {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Pixels;

    TBitmap24() = default;
    // A picture of that size filled with black; EPictureError beyond the limits.
    TBitmap24(int width, int height);
    bool Empty() const { return Width <= 0 || Height <= 0; }
    uint8_t* Row(int y) { return Pixels.data() + size_t(y) * RowBytes(); }
    const uint8_t* Row(int y) const { return Pixels.data() + size_t(y) * RowBytes(); }
    size_t RowBytes() const { return size_t(Width) * 3; }
    // The pixel as a colour value, red in the low byte; black outside the picture.
    uint32_t PixelColor(int x, int y) const;
    void SetPixel(int x, int y, uint32_t color);
    bool operator==(const TBitmap24&) const = default;
};

// Raises EPictureError unless a picture of that size may be held.
void CheckPictureSize(int64_t width, int64_t height);

// One frame of an animation, drawn whole onto the logical screen.
struct TGifFrame {
    TBitmap24 Picture;
    int DelayMs = 0; // how long it stays; 0 when the file gives none
};

struct TGifPicture {
    int Width = 0;
    int Height = 0;
    std::vector<TGifFrame> Frames;
    bool Empty() const { return Frames.empty(); }
};
