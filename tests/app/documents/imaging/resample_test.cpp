/*
 * Checks picture scaling against results that can be worked out by hand: the filter table,
 * pictures that must come through unchanged, whole-number scaling with the box filter, and odd
 * indices and sizes. The last argument of Resample is a position in the ResampleFilters table, so
 * the order of that table is part of the contract.
 */
#include "app/documents/imaging/resample.h"
#include "picture_fixtures.h"
#include <gtest/gtest.h>

namespace {

TEST(Resample, TheSevenFiltersInTheirOrder)
{
    const auto& filters = ResampleFilters();
    ASSERT_EQ(filters.size(), 7u);
    const char* names[] = {"Box", "Triangle", "Hermite", "Bell", "B-Spline", "Lanczos3", "Mitchell"};
    const double support[] = {0.5, 1.0, 1.0, 1.5, 2.0, 3.0, 2.0};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(filters[i].Name, names[i]);
        EXPECT_EQ(filters[i].Support, support[i]);
        // The smoothing filters peak below 1: Bell at 3/4, B-Spline at 2/3, Mitchell at 8/9.
        EXPECT_NEAR(filters[i].Kernel(0.0), i == 4 ? 2.0 / 3.0 : i == 6 ? 8.0 / 9.0 : i == 3 ? 0.75 : 1.0, 1e-9);
        EXPECT_EQ(filters[i].Kernel(support[i] + 0.01), 0.0) << names[i];
    }
}

TEST(Resample, AUniformPictureStaysUniformUnderEveryFilterAndSize)
{
    const TBitmap24 source = imgtest::Uniform(37, 23, 0x2080F0);
    const int sizes[][2] = {{37, 23}, {74, 46}, {10, 7}, {1, 1}, {100, 5}, {3, 60}};
    for (int f = 0; f < 7; ++f)
        for (const auto& s : sizes) {
            const TBitmap24 out = Resample(source, s[0], s[1], f);
            ASSERT_EQ(out.Width, s[0]);
            ASSERT_EQ(out.Height, s[1]);
            // Holds only if the weights for each output pixel sum to 1, at the borders too, where
            // part of the kernel falls outside the picture.
            EXPECT_EQ(out, imgtest::Uniform(s[0], s[1], 0x2080F0)) << "filter " << f << " to " << s[0] << "x" << s[1];
        }
}

TEST(Resample, BoxReplicatesOnIntegerEnlargements)
{
    const TBitmap24 source = imgtest::Pattern(5, 4);
    for (int factor : {2, 3, 4}) {
        const TBitmap24 out = Resample(source, 5 * factor, 4 * factor, 0);
        for (int y = 0; y < out.Height; ++y)
            for (int x = 0; x < out.Width; ++x)
                ASSERT_EQ(out.PixelColor(x, y), source.PixelColor(x / factor, y / factor)) << factor << " at " << x << "," << y;
    }
}

TEST(Resample, BoxAveragesOnIntegerReductions)
{
    TBitmap24 source(4, 2);
    const uint32_t colors[] = {0x000000, 0x646464, 0xC8C8C8, 0x0A0A0A};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            source.SetPixel(x, y, colors[x]);
    const TBitmap24 out = Resample(source, 2, 1, 0);
    // Both rows are alike, so only columns mix: (0 + 100) / 2 = 50 = 0x32, and (200 + 10) / 2 =
    // 105 = 0x69.
    EXPECT_EQ(out.PixelColor(0, 0), 0x323232u);
    EXPECT_EQ(out.PixelColor(1, 0), 0x696969u);
}

TEST(Resample, SameSizeKeepsThePictureForTheInterpolatingFilters)
{
    const TBitmap24 source = imgtest::Pattern(12, 9);
    // These kernels are 0 at every whole distance except 0, so each pixel keeps its own value.
    // Bell, B-Spline and Mitchell take in neighbours and blur even at the same size.
    for (int f : {0, 1, 2, 5})
        EXPECT_EQ(Resample(source, 12, 9, f), source) << "filter " << f;
}

TEST(Resample, AnIndexOutsideTheTableStretchesAndABadSizeGivesNothing)
{
    const TBitmap24 source = imgtest::Pattern(3, 2);
    // Index 7 is one past the last filter; plain stretching maps (5, 3) to (5 / 2, 3 / 2) = (2,
    // 1).
    const TBitmap24 out = Resample(source, 6, 4, 7);
    ASSERT_EQ(out.Width, 6);
    EXPECT_EQ(out.PixelColor(5, 3), source.PixelColor(2, 1));
    EXPECT_TRUE(Resample(source, 0, 4, 1).Empty());
    EXPECT_THROW(Resample(source, kMaxPictureSide + 1, 1, 1), EPictureError);
}

} // namespace
