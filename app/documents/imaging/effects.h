// The filters of the filter dialog (types 0-10) and the turns and mirrors of the image window.
#pragma once
#include "picture.h"
#include <atomic>
#include <functional>

// Returns a whole number in 0..n-1, and 0 for n below 1.
using TRandomSource = std::function<int(int n)>;
// A random source of the standard library's generator started from seed.
TRandomSource SeededRandom(unsigned seed);

enum TFilterType : int {
    ftLightness = 0,
    ftDarkness = 1,
    ftSaturation = 2,
    ftContrast = 3,
    ftSplitBlur = 4,
    ftGaussianBlur = 5,
    ftNone = 6,
    ftColorNoise = 7,
    ftMonoNoise = 8,
    ftSpray = 9,
    ftMosaic = 10,
};

// Applies filter type (a type above 10 counts as 0) with amount 0-255 to the picture. The work stops
// between rows when stop is set; the picture is then partly filtered and meant to be thrown away.
void ApplyFilter(TBitmap24& picture, int type, int amount, const TRandomSource& random,
                 const std::atomic<bool>* stop = nullptr);

// Turned by 90 degrees, width and height exchanged.
TBitmap24 TurnLeft(const TBitmap24& picture);
TBitmap24 TurnRight(const TBitmap24& picture);
// Rows in reverse order (upside down).
void MirrorRows(TBitmap24& picture);
// The pixels of every row in reverse order (left and right exchanged).
void MirrorColumns(TBitmap24& picture);
