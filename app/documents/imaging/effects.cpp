/*
 * Filters 24-bit pictures in place, and turns or mirrors them. ApplyFilter holds the amount to
 * 0-255 and picks one filter, which walks the picture row by row through EachChannel or EachPixel;
 * both loops test the stop flag before each row. SplitBlur and Spray read other pixels from a copy
 * made beforehand, while Mosaic relies on the visiting order and reads the picture it is changing.
 * The turns build a new picture; the mirrors swap within the old one.
 */
#include "effects.h"
#include <algorithm>
#include <cstring>
#include <memory>
#include <random>

namespace {

uint8_t Clamp(int v) { return uint8_t(std::clamp(v, 0, 255)); }

bool Stopped(const std::atomic<bool>* stop) { return stop && stop->load(std::memory_order_relaxed); }

// Runs f on every channel value of every pixel.
template <class F> void EachChannel(TBitmap24& picture, const std::atomic<bool>* stop, F f)
{
    for (int y = 0; y < picture.Height && !Stopped(stop); ++y) {
        uint8_t* p = picture.Row(y);
        for (size_t i = 0; i < picture.RowBytes(); ++i)
            p[i] = Clamp(f(int(p[i])));
    }
}

// Runs f on the three channels of every pixel.
template <class F> void EachPixel(TBitmap24& picture, const std::atomic<bool>* stop, F f)
{
    for (int y = 0; y < picture.Height && !Stopped(stop); ++y) {
        uint8_t* p = picture.Row(y);
        for (int x = 0; x < picture.Width; ++x, p += 3)
            f(p, x, y);
    }
}

void Saturation(TBitmap24& picture, int a, const std::atomic<bool>* stop)
{
    // Scales each channel's distance from the mean m by a/255: 0 gives grey, 255 changes nothing.
    // With a = 128, (200, 100, 60) has m = 120 and becomes (160, 110, 90).
    EachPixel(picture, stop, [a](uint8_t* p, int, int) {
        const int m = (p[0] + p[1] + p[2]) / 3;
        for (int c = 0; c < 3; ++c)
            p[c] = Clamp(m + a * (p[c] - m) / 255);
    });
}

// Pushes values away from the middle; 127 itself stays. With a = 255, 100 becomes 73 and 200
// becomes 273, so the result needs the Clamp in EachChannel.
int Contrast(int c, int a) { return c >= 128 ? c + a * (c - 127) / 255 : c - a * (127 - c) / 255; }

// Each pixel the average of the four pixels offset away diagonally, read from an unchanged copy.
void SplitBlur(TBitmap24& picture, int offset, const std::atomic<bool>* stop)
{
    if (offset <= 0)
        return;
    const TBitmap24 source = picture;
    const int w = picture.Width, h = picture.Height;
    EachPixel(picture, stop, [&](uint8_t* p, int x, int y) {
        // Positions past an edge are held to the edge row or column. Four bytes add up to at most
        // 1020, which shifted right by 2 fits a byte without Clamp.
        const uint8_t* up = source.Row(std::max(y - offset, 0));
        const uint8_t* down = source.Row(std::min(y + offset, h - 1));
        const size_t left = size_t(std::max(x - offset, 0)) * 3, right = size_t(std::min(x + offset, w - 1)) * 3;
        for (int c = 0; c < 3; ++c)
            p[c] = uint8_t((up[left + c] + up[right + c] + down[left + c] + down[right + c]) >> 2);
    });
}

void ColorNoise(TBitmap24& picture, int a, const TRandomSource& random, const std::atomic<bool>* stop)
{
    // The noise is centred near 0: a = 100 gives -50..49, and a = 0 or 1 adds nothing.
    EachPixel(picture, stop, [&](uint8_t* p, int, int) {
        for (int c = 0; c < 3; ++c)
            p[c] = Clamp(p[c] + random(a) - a / 2);
    });
}

void MonoNoise(TBitmap24& picture, int a, const TRandomSource& random, const std::atomic<bool>* stop)
{
    EachPixel(picture, stop, [&](uint8_t* p, int, int) {
        const int n = random(a) - a / 2;
        for (int c = 0; c < 3; ++c)
            p[c] = Clamp(p[c] + n);
    });
}

// Each pixel takes the colour of a pixel up to r away in each direction, r below a and random itself.
void Spray(TBitmap24& picture, int a, const TRandomSource& random, const std::atomic<bool>* stop)
{
    const TBitmap24 source = picture;
    EachPixel(picture, stop, [&](uint8_t* p, int x, int y) {
        // random(2 * r) gives 0..2r-1, so r = 5 shifts by -4 to 5 and r = 0 leaves the pixel where
        // it is.
        const int r = random(a);
        const int fx = std::clamp(x + r - random(2 * r), 0, source.Width - 1);
        const int fy = std::clamp(y + r - random(2 * r), 0, source.Height - 1);
        std::memcpy(p, source.Row(fy) + size_t(fx) * 3, 3);
    });
}

void Mosaic(TBitmap24& picture, int a, const std::atomic<bool>* stop)
{
    if (a <= 1)
        return;
    EachPixel(picture, stop, [&](uint8_t* p, int x, int y) {
        // The top left pixel of the block: for a = 8, (13, 10) takes its colour from (8, 8). That
        // pixel is visited before the rest of its block and is itself skipped below, so it still
        // holds its own colour and no copy is needed.
        const int bx = x - x % a, by = y - y % a;
        if (bx != x || by != y)
            std::memcpy(p, picture.Row(by) + size_t(bx) * 3, 3);
    });
}

} // namespace

TRandomSource SeededRandom(unsigned seed)
{
    // Copies of the returned function share this engine and so draw from one sequence; nothing
    // locks it, so they must not run on two threads at once.
    auto engine = std::make_shared<std::mt19937>(seed);
    return [engine](int n) { return n < 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(*engine); };
}

void ApplyFilter(TBitmap24& picture, int type, int amount, const TRandomSource& random,
                 const std::atomic<bool>* stop)
{
    if (picture.Empty())
        return;
    const int a = std::clamp(amount, 0, 255);
    // ftNone and negative types reach default and leave the picture unchanged.
    switch (type > ftMosaic ? ftLightness : type) {
    case ftLightness:
        EachChannel(picture, stop, [a](int c) { return c + a * (255 - c) / 255; });
        break;
    case ftDarkness:
        EachChannel(picture, stop, [a](int c) { return c - a * c / 255; });
        break;
    case ftSaturation:
        Saturation(picture, a, stop);
        break;
    case ftContrast:
        EachChannel(picture, stop, [a](int c) { return Contrast(c, a); });
        break;
    case ftSplitBlur:
        SplitBlur(picture, a, stop);
        break;
    case ftGaussianBlur:
        // Runs a + 1 passes, each blurring the result of the one before, so amount 0 still blurs
        // once.
        for (int i = 0; i <= a && !Stopped(stop); ++i)
            SplitBlur(picture, 3, stop);
        break;
    case ftColorNoise:
        ColorNoise(picture, a, random, stop);
        break;
    case ftMonoNoise:
        MonoNoise(picture, a, random, stop);
        break;
    case ftSpray:
        Spray(picture, a, random, stop);
        break;
    case ftMosaic:
        Mosaic(picture, a, stop);
        break;
    default:
        break;
    }
}

TBitmap24 TurnLeft(const TBitmap24& picture)
{
    TBitmap24 out(picture.Height, picture.Width);
    // Column x becomes row Width - 1 - x, so the right edge ends up on top: an anticlockwise turn.
    for (int y = 0; y < picture.Height; ++y)
        for (int x = 0; x < picture.Width; ++x)
            std::memcpy(out.Row(picture.Width - 1 - x) + size_t(y) * 3, picture.Row(y) + size_t(x) * 3, 3);
    return out;
}

TBitmap24 TurnRight(const TBitmap24& picture)
{
    TBitmap24 out(picture.Height, picture.Width);
    // Row y becomes column Height - 1 - y, so the top edge ends up on the right: a clockwise turn.
    for (int y = 0; y < picture.Height; ++y)
        for (int x = 0; x < picture.Width; ++x)
            std::memcpy(out.Row(x) + size_t(picture.Height - 1 - y) * 3, picture.Row(y) + size_t(x) * 3, 3);
    return out;
}

void MirrorRows(TBitmap24& picture)
{
    std::vector<uint8_t> tmp(picture.RowBytes());
    for (int top = 0, bottom = picture.Height - 1; top < bottom; ++top, --bottom) {
        std::memcpy(tmp.data(), picture.Row(top), tmp.size());
        std::memcpy(picture.Row(top), picture.Row(bottom), tmp.size());
        std::memcpy(picture.Row(bottom), tmp.data(), tmp.size());
    }
}

void MirrorColumns(TBitmap24& picture)
{
    for (int y = 0; y < picture.Height; ++y) {
        uint8_t* row = picture.Row(y);
        for (int l = 0, r = picture.Width - 1; l < r; ++l, --r)
            std::swap_ranges(row + size_t(l) * 3, row + size_t(l) * 3 + 3, row + size_t(r) * 3);
    }
}
