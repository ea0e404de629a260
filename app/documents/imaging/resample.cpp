/*
 * Resizes a picture in two passes, first along the rows and then down the columns, so a wide
 * kernel costs two short sums per pixel instead of one large square. For each axis a table is
 * built once that says which source pixels feed each output pixel and with what weight. The first
 * pass leaves unrounded floats, and only the second turns them into bytes. A filter index outside
 * the table bypasses all this and copies the pixel at the proportional position.
 */
#include "resample.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// Half open on purpose: a sample midway between two output pixels lies at 0.5 for one and -0.5 for
// the other, and must count only once.
double BoxKernel(double t) { return t > -0.5 && t <= 0.5 ? 1.0 : 0.0; }

double TriangleKernel(double t)
{
    t = std::fabs(t);
    return t < 1.0 ? 1.0 - t : 0.0;
}

double HermiteKernel(double t)
{
    t = std::fabs(t);
    return t < 1.0 ? (2.0 * t - 3.0) * t * t + 1.0 : 0.0;
}

double BellKernel(double t)
{
    t = std::fabs(t);
    if (t < 0.5)
        return 0.75 - t * t;
    if (t < 1.5) {
        t -= 1.5;
        return 0.5 * t * t;
    }
    return 0.0;
}

// Both pieces give 1/6 at t = 1, so the curve has no step where they meet.
double BSplineKernel(double t)
{
    t = std::fabs(t);
    if (t < 1.0)
        return 0.5 * t * t * t - t * t + 2.0 / 3.0;
    if (t < 2.0) {
        t = 2.0 - t;
        return t * t * t / 6.0;
    }
    return 0.0;
}

double Sinc(double x)
{
    // The limit at zero, where the division below would yield NaN.
    if (x == 0.0)
        return 1.0;
    x *= std::numbers::pi;
    return std::sin(x) / x;
}

double Lanczos3Kernel(double t)
{
    t = std::fabs(t);
    return t < 3.0 ? Sinc(t) * Sinc(t / 3.0) : 0.0;
}

double MitchellKernel(double t)
{
    constexpr double B = 1.0 / 3.0, C = 1.0 / 3.0;
    t = std::fabs(t);
    const double tt = t * t;
    if (t < 1.0)
        return ((12.0 - 9.0 * B - 6.0 * C) * t * tt + (-18.0 + 12.0 * B + 6.0 * C) * tt + (6.0 - 2.0 * B)) / 6.0;
    if (t < 2.0)
        return ((-B - 6.0 * C) * t * tt + (6.0 * B + 30.0 * C) * tt + (-12.0 * B - 48.0 * C) * t +
                (8.0 * B + 24.0 * C)) / 6.0;
    return 0.0;
}

// The source pixels and weights that make one output pixel along one axis.
struct TContributions {
    std::vector<int> Start;   // per output pixel: first entry in Pixel/Weight
    std::vector<int> Pixel;   // source index, mirrored into range at the edges
    std::vector<float> Weight; // normalised so each output pixel's weights sum to 1
};

int MirrorIndex(int j, int size)
{
    if (size == 1)
        return 0;
    // Reflects with the edge pixel repeated: for size 4, -1 becomes 0, -2 becomes 1 and 4 becomes
    // 3. It loops because a wide kernel can overshoot a small picture by more than its size; for
    // size 2, -3 goes to 2 and then to 1.
    while (j < 0 || j >= size)
        j = j < 0 ? -j - 1 : 2 * size - j - 1;
    return j;
}

// Halving 4 pixels to 2 with Box gives scale 0.5, stretch 2 and support 1. Output 0 has its center
// at 0.5, so j runs from -1 to 2; only 0 and 1 fall within the kernel, and each ends with weight
// 0.5.
TContributions Contributions(int sourceSize, int targetSize, const TResampleFilter& filter)
{
    TContributions c;
    const double scale = double(targetSize) / double(sourceSize);
    const double stretch = scale < 1.0 ? 1.0 / scale : 1.0;
    const double support = filter.Support * stretch;
    c.Start.reserve(size_t(targetSize) + 1);
    for (int i = 0; i < targetSize; ++i) {
        c.Start.push_back(int(c.Pixel.size()));
        // Pixel centers lie at half positions, hence the shift by 0.5 before and after scaling.
        const double center = (i + 0.5) / scale - 0.5;
        const int left = int(std::floor(center - support));
        const int right = int(std::ceil(center + support));
        const size_t first = c.Weight.size();
        double sum = 0.0;
        for (int j = left; j <= right; ++j) {
            const double w = filter.Kernel((center - j) / stretch);
            if (w == 0.0)
                continue;
            c.Pixel.push_back(MirrorIndex(j, sourceSize));
            c.Weight.push_back(float(w));
            sum += w;
        }
        if (c.Weight.size() == first) { // a kernel that misses every sample: take the nearest pixel
            c.Pixel.push_back(MirrorIndex(int(std::lround(center)), sourceSize));
            c.Weight.push_back(1.0f);
            sum = 1.0;
        }
        // Sampled kernel values rarely sum to 1 (in the halving example they sum to 2); dividing
        // keeps the brightness of flat areas.
        for (size_t k = first; k < c.Weight.size(); ++k)
            c.Weight[k] = float(c.Weight[k] / sum);
    }
    // A closing entry, so that Start[i + 1] also bounds the last output pixel.
    c.Start.push_back(int(c.Pixel.size()));
    return c;
}

// Lanczos3 and Mitchell have negative lobes, so sums near sharp edges can fall below 0 or exceed
// 255 and would wrap without the clamp.
uint8_t ToByte(float v)
{
    return uint8_t(std::clamp(std::lround(v), 0L, 255L));
}

// First pass: every row to the new width, kept in floats for the second pass.
std::vector<float> ResampleRows(const TBitmap24& source, int width, const TContributions& c)
{
    std::vector<float> out(size_t(width) * size_t(source.Height) * 3);
    for (int y = 0; y < source.Height; ++y) {
        const uint8_t* in = source.Row(y);
        float* o = out.data() + size_t(y) * size_t(width) * 3;
        for (int x = 0; x < width; ++x, o += 3) {
            float r = 0, g = 0, b = 0;
            for (int k = c.Start[size_t(x)]; k < c.Start[size_t(x) + 1]; ++k) {
                const uint8_t* p = in + size_t(c.Pixel[size_t(k)]) * 3;
                const float w = c.Weight[size_t(k)];
                r += w * p[0];
                g += w * p[1];
                b += w * p[2];
            }
            o[0] = r;
            o[1] = g;
            o[2] = b;
        }
    }
    return out;
}

// Second pass: the columns of the first pass's rows to the new height.
void ResampleColumns(const std::vector<float>& rows, int width, const TContributions& c, TBitmap24& target)
{
    const size_t n = size_t(width) * 3;
    // Whole rows are added up at once, which reads the first pass's buffer in memory order instead
    // of jumping a row for each sample.
    std::vector<float> acc(n);
    for (int y = 0; y < target.Height; ++y) {
        std::fill(acc.begin(), acc.end(), 0.0f);
        for (int k = c.Start[size_t(y)]; k < c.Start[size_t(y) + 1]; ++k) {
            const float* in = rows.data() + size_t(c.Pixel[size_t(k)]) * n;
            const float w = c.Weight[size_t(k)];
            for (size_t i = 0; i < n; ++i)
                acc[i] += w * in[i];
        }
        uint8_t* out = target.Row(y);
        for (size_t i = 0; i < n; ++i)
            out[i] = ToByte(acc[i]);
    }
}

// Widening 2 pixels to 4 takes source columns 0, 0, 1, 1. The 64-bit products cannot overflow, and
// rounding down keeps each index below the source size.
TBitmap24 Stretch(const TBitmap24& source, int width, int height)
{
    TBitmap24 target(width, height);
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = source.Row(int(int64_t(y) * source.Height / height));
        uint8_t* out = target.Row(y);
        for (int x = 0; x < width; ++x)
            std::memcpy(out + size_t(x) * 3, in + (int64_t(x) * source.Width / width) * 3, 3);
    }
    return target;
}

} // namespace

const std::vector<TResampleFilter>& ResampleFilters()
{
    static const std::vector<TResampleFilter> filters = {
        {"Box", 0.5, BoxKernel},         {"Triangle", 1.0, TriangleKernel}, {"Hermite", 1.0, HermiteKernel},
        {"Bell", 1.5, BellKernel},       {"B-Spline", 2.0, BSplineKernel},  {"Lanczos3", 3.0, Lanczos3Kernel},
        {"Mitchell", 2.0, MitchellKernel},
    };
    return filters;
}

TBitmap24 Resample(const TBitmap24& source, int width, int height, int filterIndex)
{
    if (width < 1 || height < 1 || source.Empty())
        return {};
    CheckPictureSize(width, height);
    const auto& filters = ResampleFilters();
    if (filterIndex < 0 || size_t(filterIndex) >= filters.size())
        return Stretch(source, width, height);
    const TResampleFilter& filter = filters[size_t(filterIndex)];
    // The first pass's buffer has the new width but the old height, a size that the check of the
    // target does not cover.
    CheckPictureSize(width, source.Height);
    const std::vector<float> rows = ResampleRows(source, width, Contributions(source.Width, width, filter));
    TBitmap24 target(width, height);
    ResampleColumns(rows, width, Contributions(source.Height, height, filter), target);
    return target;
}
