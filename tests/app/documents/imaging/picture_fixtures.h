// Small pictures for the tests: patterns, and GIF and PNG files written through giflib and libpng.
#pragma once
#include "app/documents/imaging/picture.h"
#include <string>
#include <vector>

namespace imgtest {

// Every pixel its own colour, made from its position.
TBitmap24 Pattern(int width, int height);
TBitmap24 Uniform(int width, int height, uint32_t color);

struct TGifFrameSpec {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    std::vector<uint8_t> Indices;
    int Delay = 0;        // hundredths of a second
    int Disposal = 0;
    int Transparent = -1; // colour index, -1 for none
};
// A GIF of a 4-colour global palette (black, red, green, blue), background index 0.
std::string WriteGif(int width, int height, const std::vector<TGifFrameSpec>& frames);
std::string WritePng(const TBitmap24& picture);
// A PNG with an alpha channel: red, green, blue and alpha bytes per pixel, straight (not premultiplied).
std::string WritePngRgba(int width, int height, const std::vector<uint8_t>& rgba);

} // namespace imgtest
