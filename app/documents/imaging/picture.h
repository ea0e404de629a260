// 24-bit pictures in memory, the animated GIF picture, and the limits readers hold pictures to.
#pragma once
#include "platform/exceptions.h"
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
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
    TBitmap24 Picture; // empty for a frame decoded only when it is shown
    int DelayMs = 0;   // how long it stays; 0 when the file gives none
};

class TGifStream;

// The decoded frames of all GIFs open at once are held to this; the rest are decoded as they are shown.
constexpr int64_t kGifFrameBudget = int64_t(256) << 20;

class TGifPicture {
public:
    TGifPicture() = default;
    TGifPicture(TGifPicture&& other) noexcept;
    TGifPicture& operator=(TGifPicture&& other) noexcept;
    TGifPicture(const TGifPicture&) = delete;
    TGifPicture& operator=(const TGifPicture&) = delete;
    ~TGifPicture();

    int Width = 0;
    int Height = 0;
    std::vector<TGifFrame> Frames;
    bool Empty() const { return Frames.empty(); }
    // The frame as shown: kept, or decoded from the file anew (in order, so showing the frames one after
    // another decodes each once per round).
    const TBitmap24& FramePicture(size_t index) const;
    // False when frames had to be left to decoding on demand.
    bool AllFramesKept() const;
    // What the decoded frames of every GIF take now.
    static int64_t BytesHeldByAll();

private:
    friend TGifPicture DecodeGIF(std::string_view bytes, int64_t budget);
    std::shared_ptr<const std::string> source_; // the file, while frames are decoded on demand
    mutable std::shared_ptr<TGifStream> stream_;
    mutable TBitmap24 scratch_;
    int64_t held_ = 0; // this picture's share of the budget
};

// Every frame composed on the logical screen as a viewer shows it. Frames past the budget of all GIFs
// together (the first frame always stays) are decoded again when shown.
TGifPicture DecodeGIF(std::string_view bytes, int64_t budget = kGifFrameBudget);
