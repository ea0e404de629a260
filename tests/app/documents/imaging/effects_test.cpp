/*
 * Runs the picture filters, turns and mirrors on tiny pictures and compares the results with
 * expected pixels. A filter case goes from kInput through FromPixels into ApplyFilter, which edits
 * the picture in place; Describe then turns the result and the expected pixels into text for
 * comparison. Filters that draw random numbers take them from a function passed in, scripted where
 * exact values are expected and seeded where only range and repeatability matter. Colours are
 * packed with red in the lowest byte, so 0x0000FF is pure red.
 */
#include "app/documents/imaging/effects.h"
#include "picture_fixtures.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

struct TRGB {
    int R, G, B;
};

// Reads the list row by row: entry i lands in column i % 3 and row i / 3, so entry 5 becomes pixel
// (2, 1). The list must hold at least nine entries, as its length is not checked.
TBitmap24 FromPixels(const std::vector<TRGB>& pixels)
{
    TBitmap24 b(3, 3);
    for (int i = 0; i < 9; ++i)
        b.SetPixel(i % 3, i / 3, uint32_t(pixels[size_t(i)].R) | uint32_t(pixels[size_t(i)].G) << 8 |
                                     uint32_t(pixels[size_t(i)].B) << 16);
    return b;
}

const std::vector<TRGB> kInput = {{0, 0, 0},    {255, 255, 255}, {100, 150, 200}, {10, 128, 127}, {200, 50, 90},
                                  {30, 60, 240}, {128, 127, 126}, {1, 2, 3},       {250, 5, 128}};

// Hands out the scripted values in turn, each taken modulo n.
TRandomSource Scripted(std::vector<int> values)
{
    // The position sits behind a shared pointer, so copies of the returned function go on through
    // one sequence. A plain captured counter would start again in each copy, and a const lambda
    // could not advance it.
    auto next = std::make_shared<size_t>(0);
    return [values, next](int n) {
        // The script starts over when it runs out, and an empty one gives zeros instead of a
        // division by zero. A value is used up even when n is below 1.
        const int v = values.empty() ? 0 : values[(*next)++ % values.size()];
        return n < 1 ? 0 : v % n;
    };
}

// Comparing text instead of pictures makes a failed case print the nine pixels of both sides.
std::string Describe(const TBitmap24& b)
{
    std::string s;
    for (int y = 0; y < b.Height; ++y)
        for (int x = 0; x < b.Width; ++x) {
            const uint32_t c = b.PixelColor(x, y);
            s += "(" + std::to_string(c & 0xFF) + "," + std::to_string(c >> 8 & 0xFF) + "," +
                 std::to_string(c >> 16 & 0xFF) + ") ";
        }
    return s;
}

// One row of the table: Random is the script for the random source and stays empty for effects
// whose expected values need none. Expected lists nine pixels in the order of kInput.
struct TEffectCase {
    int Type;
    int Amount;
    std::vector<int> Random;
    std::vector<TRGB> Expected;
};

// Worked out by hand from each effect's formula on the picture kInput.
const TEffectCase kCases[] = {
    {ftLightness, 100, {},
     {{100, 100, 100}, {255, 255, 255}, {160, 191, 221}, {106, 177, 177}, {221, 130, 154}, {118, 136, 245}, {177, 177, 176}, {100, 101, 101}, {251, 103, 177}}},
    {ftDarkness, 100, {},
     {{0, 0, 0}, {155, 155, 155}, {61, 92, 122}, {7, 78, 78}, {122, 31, 55}, {19, 37, 146}, {78, 78, 77}, {1, 2, 2}, {152, 4, 78}}},
    {ftSaturation, 128, {},
     {{0, 0, 0}, {255, 255, 255}, {125, 150, 175}, {49, 108, 107}, {156, 82, 102}, {70, 85, 175}, {127, 127, 127}, {2, 2, 2}, {188, 66, 127}}},
    {ftSaturation, 0, {},
     {{0, 0, 0}, {255, 255, 255}, {150, 150, 150}, {88, 88, 88}, {113, 113, 113}, {110, 110, 110}, {127, 127, 127}, {2, 2, 2}, {127, 127, 127}}},
    {ftContrast, 200, {},
     {{0, 0, 0}, {255, 255, 255}, {79, 168, 255}, {0, 128, 127}, {255, 0, 61}, {0, 8, 255}, {128, 127, 126}, {0, 0, 0}, {255, 0, 128}}},
    {ftSplitBlur, 1, {},
     {{116, 108, 118}, {35, 84, 141}, {146, 128, 196}, {96, 96, 96}, {119, 70, 113}, {151, 103, 146}, {84, 76, 86}, {104, 80, 155}, {120, 29, 115}}},
    {ftGaussianBlur, 1, {},
     {{119, 70, 113}, {119, 70, 113}, {119, 70, 113}, {119, 70, 113}, {119, 70, 113}, {119, 70, 113}, {119, 70, 113}, {119, 70, 113}, {119, 70, 113}}},
    {ftNone, 200, {},
     {{0, 0, 0}, {255, 255, 255}, {100, 150, 200}, {10, 128, 127}, {200, 50, 90}, {30, 60, 240}, {128, 127, 126}, {1, 2, 3}, {250, 5, 128}}},
    {ftColorNoise, 10, {0, 9, 5, 3},
     {{0, 4, 0}, {253, 250, 255}, {100, 148, 195}, {14, 128, 125}, {195, 54, 90}, {28, 55, 244}, {128, 125, 121}, {5, 2, 1}, {245, 9, 128}}},
    {ftMonoNoise, 10, {9, 0},
     {{4, 4, 4}, {250, 250, 250}, {104, 154, 204}, {5, 123, 122}, {204, 54, 94}, {25, 55, 235}, {132, 131, 130}, {0, 0, 0}, {254, 9, 132}}},
    {ftSpray, 2, {1, 0, 0},
     {{200, 50, 90}, {30, 60, 240}, {30, 60, 240}, {1, 2, 3}, {250, 5, 128}, {250, 5, 128}, {1, 2, 3}, {250, 5, 128}, {250, 5, 128}}},
    {ftMosaic, 2, {},
     {{0, 0, 0}, {0, 0, 0}, {100, 150, 200}, {0, 0, 0}, {0, 0, 0}, {100, 150, 200}, {128, 127, 126}, {128, 127, 126}, {250, 5, 128}}},
    // a type above 10 is Lightness
    {11, 100, {},
     {{100, 100, 100}, {255, 255, 255}, {160, 191, 221}, {106, 177, 177}, {221, 130, 154}, {118, 136, 245}, {177, 177, 176}, {100, 101, 101}, {251, 103, 177}}},
};

TEST(ImageEffects, EachFormulaOnAThreeByThreePicture)
{
    for (const TEffectCase& c : kCases) {
        TBitmap24 picture = FromPixels(kInput);
        ApplyFilter(picture, c.Type, c.Amount, Scripted(c.Random));
        EXPECT_EQ(Describe(picture), Describe(FromPixels(c.Expected))) << "type " << c.Type << " amount " << c.Amount;
    }
}

TEST(ImageEffects, AmountZeroOfTheStrengthFiltersChangesNothing)
{
    // Saturation is left out because its amount 0 is full grey, not "no change": in kCases it
    // turns (100, 150, 200) into (150, 150, 150).
    for (int type : {ftLightness, ftDarkness, ftContrast, ftSplitBlur, ftColorNoise, ftMonoNoise, ftSpray, ftMosaic}) {
        TBitmap24 picture = imgtest::Pattern(9, 7);
        ApplyFilter(picture, type, 0, SeededRandom(1));
        EXPECT_EQ(picture, imgtest::Pattern(9, 7)) << "type " << type;
    }
}

TEST(ImageEffects, SeededNoiseStaysInItsRangeAndRepeats)
{
    // Mid grey leaves room on both sides, so offsets from -20 to +19 reach the result without
    // being cut at 0 or 255.
    const TBitmap24 gray = imgtest::Uniform(16, 16, 0x808080);
    for (int type : {ftColorNoise, ftMonoNoise}) {
        TBitmap24 first = gray, second = gray;
        ApplyFilter(first, type, 40, SeededRandom(7));
        ApplyFilter(second, type, 40, SeededRandom(7));
        EXPECT_EQ(first, second);
        EXPECT_NE(first, gray);
        bool monoOk = true;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const uint32_t c = first.PixelColor(x, y);
                for (int shift : {0, 8, 16}) {
                    const int v = int(c >> shift & 0xFF);
                    EXPECT_GE(v, 128 - 20);
                    EXPECT_LE(v, 128 + 19);
                }
                if (type == ftMonoNoise)
                    monoOk = monoOk && (c & 0xFF) == (c >> 8 & 0xFF) && (c & 0xFF) == (c >> 16 & 0xFF);
            }
        EXPECT_TRUE(monoOk);
    }
}

// The flag is set before the call, so even the strongest blur amount used here must leave the
// picture as it was.
TEST(ImageEffects, ASetStopFlagLeavesTheRowsUntouched)
{
    std::atomic<bool> stop{true};
    TBitmap24 picture = imgtest::Pattern(8, 8);
    ApplyFilter(picture, ftGaussianBlur, 255, SeededRandom(1), &stop);
    EXPECT_EQ(picture, imgtest::Pattern(8, 8));
}

TEST(ImageTransforms, TurnsAndMirrorsMoveEveryPixel)
{
    // The sides differ, so a turn that forgot to swap them would show. Red is x * 7 + y here,
    // which differs for all 12 pixels, so a misplaced pixel cannot match by chance.
    const TBitmap24 p = imgtest::Pattern(4, 3);
    const TBitmap24 left = TurnLeft(p), right = TurnRight(p);
    ASSERT_EQ(left.Width, 3);
    ASSERT_EQ(left.Height, 4);
    ASSERT_EQ(right.Width, 3);
    TBitmap24 rows = p, columns = p;
    MirrorRows(rows);
    MirrorColumns(columns);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            const uint32_t c = p.PixelColor(x, y);
            EXPECT_EQ(left.PixelColor(y, 3 - x), c);  // the top row becomes the left column, bottom up
            EXPECT_EQ(right.PixelColor(2 - y, x), c); // the top row becomes the right column
            EXPECT_EQ(rows.PixelColor(x, 2 - y), c);
            EXPECT_EQ(columns.PixelColor(3 - x, y), c);
        }
}

} // namespace
