/*
 * Converts colours between HTML text, packed RGB values and HSL with free functions that share no
 * changing state. Text enters through ColorNameToColor, which tries the name table first and hands
 * anything else to HTMLToColor, where HexToInt reads the digits. RGBToHSL and HSLToRGB work on
 * fractions of 255 and round at the end, so a trip there and back can shift a channel slightly.
 */
#include "color_funcs.h"
#include "platform/strutil.h"
#include <algorithm>
#include <cmath>

const TColorName kHTMLColorNames[16] = {
    {"black", "#000000"}, {"white", "#FFFFFF"}, {"gray", "#808080"},   {"silver", "#C0C0C0"},
    {"navy", "#000080"},  {"blue", "#0000FF"},  {"maroon", "#800000"}, {"red", "#FF0000"},
    {"teal", "#008080"},  {"aqua", "#00FFFF"},  {"olive", "#808000"},  {"yellow", "#FFFF00"},
    {"green", "#008000"}, {"lime", "#00FF00"},  {"purple", "#800080"}, {"fuchsia", "#FF00FF"},
};

// nearbyint follows the current rounding mode; in the default mode 2.5 gives 2 and 3.5 gives 4.
int RoundEven(double v) { return int(std::nearbyint(v)); }

namespace {

uint8_t Channel(std::string_view pair) { return uint8_t(HexToInt(pair)); }

} // namespace

uint32_t HexToInt(std::string_view text)
{
    uint32_t result = 0;
    for (char ch : text) {
        const unsigned c = uint8_t(LowCaseChar(ch));
        unsigned digit = 0;
        if (c >= 'a')
            digit = c - 87;
        else if (c >= '0' && c <= '9')
            digit = c - '0';
        result = result * 16 + digit;
    }
    return result;
}

TColor HTMLToColor(std::string_view text)
{
    // Short forms double each digit: "F80" is read as "FF", "88", "00" and gives 255, 136, 0.
    auto doubled = [&](size_t i) { return Channel(std::string{text[i], text[i]}); };
    switch (text.size()) {
    case 3:
        return RGB(doubled(0), doubled(1), doubled(2));
    case 4:
        return RGB(doubled(1), doubled(2), doubled(3));
    case 6:
        return RGB(Channel(text.substr(0, 2)), Channel(text.substr(2, 2)), Channel(text.substr(4, 2)));
    case 7:
        return RGB(Channel(text.substr(1, 2)), Channel(text.substr(3, 2)), Channel(text.substr(5, 2)));
    default:
        return 0;
    }
}

TColor ColorNameToColor(std::string_view text)
{
    if (text.empty())
        return 0;
    // Names go before digits: "red" has the length of a short form, and HTMLToColor would read it
    // as one.
    for (const TColorName& n : kHTMLColorNames)
        if (SameTextAscii(text, n.Name))
            return HTMLToColor(n.Value);
    return HTMLToColor(text);
}

std::string ColorToHTML(TColor color)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text(7, '#');
    const uint8_t channels[3] = {GetRValue(color), GetGValue(color), GetBValue(color)};
    for (int i = 0; i < 3; ++i) {
        text[size_t(1 + 2 * i)] = digits[channels[i] >> 4];
        text[size_t(2 + 2 * i)] = digits[channels[i] & 15];
    }
    return text;
}

THSLColor RGBToHSL(TColor color)
{
    const double r = GetRValue(color) / 255.0, g = GetGValue(color) / 255.0, b = GetBValue(color) / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    THSLColor hsl;
    hsl.Luminance = (mx + mn) / 2;
    if (mx == mn) {
        hsl.Saturation = 0;
        hsl.Hue = 240;
        return hsl;
    }
    const double d = mx - mn;
    hsl.Saturation = hsl.Luminance <= 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
    double h = 0;
    // When two channels share the maximum, the later case overwrites h with an equal hue: yellow
    // gives 1, then 2 - 1 = 1.
    if (r == mx)
        h = (g - b) / d;
    if (g == mx)
        h = 2 + (b - r) / d;
    if (b == mx)
        h = 4 + (r - g) / d;
    h *= 60;
    if (h < 0)
        h += 360;
    // Rounding can reach 360: the channels 255, 0, 1 give about -0.24, then 359.76.
    hsl.Hue = uint16_t(RoundEven(h));
    return hsl;
}

double HueToRGB(double h, double m2, double m1)
{
    // One turn is enough, since HSLToRGB shifts its hue by at most 120.
    if (h > 360)
        h -= 360;
    else if (h < 0)
        h += 360;
    if (h < 60)
        return m1 + (m2 - m1) * h / 60;
    if (h < 180)
        return m2;
    if (h < 240)
        return m1 + (m2 - m1) * (240 - h) / 60;
    return m1;
}

TColor HSLToRGB(const THSLColor& hsl)
{
    const double s = hsl.Saturation, l = hsl.Luminance;
    if (s == 0) {
        const auto v = uint8_t(std::clamp(RoundEven(l * 255), 0, 255));
        return RGB(v, v, v);
    }
    // m2 is the highest channel and m1 the lowest. Hue 0, saturation 1, luminance 0.5 give 1 and
    // 0, so red becomes 255 and the others 0.
    const double m2 = l <= 0.5 ? l * (1 + s) : l + s - l * s;
    const double m1 = 2 * l - m2;
    auto channel = [&](double h) { return uint8_t(std::clamp(RoundEven(HueToRGB(h, m2, m1) * 255), 0, 255)); };
    return RGB(channel(hsl.Hue + 120.0), channel(hsl.Hue), channel(hsl.Hue - 120.0));
}

TColor WebSafeColor(TColor color)
{
    // Adding 25 makes the division round to the nearest step: 25 gives 0, 26 gives 51.
    auto safe = [](uint8_t c) { return uint8_t((c + 25) / 51 * 51); };
    return RGB(safe(GetRValue(color)), safe(GetGValue(color)), safe(GetBValue(color)));
}
