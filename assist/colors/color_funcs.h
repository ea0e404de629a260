// Colour values: HTML colour texts and names, hexadecimal digits, RGB and HSL conversions.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// 0x00BBGGRR: red in the low byte.
using TColor = uint32_t;

constexpr TColor RGB(uint8_t r, uint8_t g, uint8_t b) { return TColor(r) | TColor(g) << 8 | TColor(b) << 16; }
constexpr uint8_t GetRValue(TColor c) { return uint8_t(c); }
constexpr uint8_t GetGValue(TColor c) { return uint8_t(c >> 8); }
constexpr uint8_t GetBValue(TColor c) { return uint8_t(c >> 16); }

struct THSLColor {
    uint16_t Hue = 0;        // degrees, 0-360
    double Saturation = 0;   // 0-1
    double Luminance = 0;    // 0-1
};

// Halves to even, as the conversions promise.
int RoundEven(double v);

// Letters beyond "f" count on (code - 87); anything up to "`" that is no digit counts 0. Wraps in 32 bits.
uint32_t HexToInt(std::string_view text);
// "RGB", "#RGB", "RRGGBB" or "#RRGGBB" (lengths in bytes); any other length gives black. A pair above
// 255 keeps its low byte.
TColor HTMLToColor(std::string_view text);
// One of the 16 HTML colour names in any case, else HTMLToColor of the text.
TColor ColorNameToColor(std::string_view text);
// "#" and six upper-case hexadecimal digits, red first.
std::string ColorToHTML(TColor color);

THSLColor RGBToHSL(TColor color);
TColor HSLToRGB(const THSLColor& hsl);
// One channel's fraction for hue h (degrees) between m1 and m2.
double HueToRGB(double h, double m2, double m1);
// Each channel to the nearest multiple of 51.
TColor WebSafeColor(TColor color);

struct TColorName {
    const char* Name;
    const char* Value;
};
// The 16 HTML colour names in their fixed order, with "#rrggbb" values.
extern const TColorName kHTMLColorNames[16];
