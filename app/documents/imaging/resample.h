// Two-pass filtered resampling of 24-bit pictures with the seven filters of the resize dialog.
#pragma once
#include "picture.h"
#include <string>
#include <vector>

struct TResampleFilter {
    std::string Name;
    double Support; // radius in source pixels at scale 1
    double (*Kernel)(double);
};

// "Box", "Triangle", "Hermite", "Bell", "B-Spline", "Lanczos3", "Mitchell", in that order.
const std::vector<TResampleFilter>& ResampleFilters();

// The picture resampled to width x height with filter number filterIndex; when shrinking the support
// widens by the scale so that every source pixel counts. An index outside the table stretches the
// picture pixel by pixel instead. EPictureError for a size beyond the limits; a size below 1 gives
// an empty picture.
TBitmap24 Resample(const TBitmap24& source, int width, int height, int filterIndex);
