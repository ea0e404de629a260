/*
 * Checks the conversions between hex text, colour names, RGB and HSL in three ways: fixed values,
 * loops over whole ranges, and comparison with Python's webcolors and colorsys modules. For the
 * comparisons a test writes its inputs as lines, has one Python process answer them all and reads
 * the answers back in the same order. A count at the end of each comparison makes missing output
 * fail instead of passing unnoticed. These tests need the interpreter named by BM_PYTHON3, with
 * webcolors installed.
 */
#include "assist/colors/color_funcs.h"
#include <QProcess>
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <vector>

namespace {

// Runs a Python script of Debian's python3 with input on its standard input; its standard output.
std::string RunPython(const char* script, const std::string& input = {})
{
    QProcess p;
    // The script is passed as an argument of its own without a shell, so its quotes and line
    // breaks need no escaping.
    p.start(BM_PYTHON3, {"-c", script});
    if (!p.waitForStarted(30000)) {
        // ASSERT macros work only in functions returning void, hence ADD_FAILURE and an explicit
        // return.
        ADD_FAILURE() << "python3 does not start";
        return {};
    }
    p.write(input.data(), qint64(input.size()));
    // Ends the script's loop over sys.stdin once the buffered input is written; without it the
    // script would wait for more lines.
    p.closeWriteChannel();
    // Waiting also moves data both ways, so a large input and a large output do not block each
    // other.
    p.waitForFinished(300000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QByteArray out = p.readAllStandardOutput();
    return std::string(out.constData(), size_t(out.size()));
}

// value rounded halves to even; within 1e-9 of a half either neighbour is accepted, as float noise may tip it.
bool RoundsTo(double value, int got)
{
    if (int(std::nearbyint(value)) == got)
        return true;
    // For 127.4999999999 nearbyint gives 127, but the fraction is within 1e-9 of a half, so 128
    // passes too.
    const double frac = value - std::floor(value);
    return std::fabs(frac - 0.5) < 1e-9 && (got == int(std::floor(value)) || got == int(std::ceil(value)));
}

// Eight digits show the top byte as well, which a colour from HTMLToColor should have clear.
std::string Hex(TColor c)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", c);
    return buf;
}

} // namespace

TEST(ColorFuncs, HexToIntCountsLettersOnAndWraps)
{
    // A letter counts as its small letter's code less 87, so "a" (97) is 10 and "g" (103) goes on
    // to 16. The sum wraps at 32 bits: the ninth digit pushes the first one out.
    EXPECT_EQ(HexToInt(""), 0u);
    EXPECT_EQ(HexToInt("Ff"), 255u);
    EXPECT_EQ(HexToInt("g"), 16u);
    EXPECT_EQ(HexToInt("-1"), 1u);             // "-" counts 0
    EXPECT_EQ(HexToInt("ffffffff1"), 0xFFFFFFF1u);
    EXPECT_EQ(HexToInt("\xC3"), 0xC3u - 87);    // a high byte counts by its code
}

struct HtmlCase {
    const char* text;
    TColor color;
};

TEST(ColorFuncs, HTMLToColorByLength)
{
    // The length alone chooses the form: three or four characters double each digit, six or seven
    // are read in pairs, and any other length gives 0. Doubling "g" gives 16 * 16 + 16 = 272, of
    // which the low byte 0x10 stays.
    const HtmlCase cases[] = {
        {"#0f8", RGB(0x00, 0xFF, 0x88)},
        {"0f8", RGB(0x00, 0xFF, 0x88)},
        {"x0f8", RGB(0x00, 0xFF, 0x88)},    // the first of four is not checked
        {"12AB0C", RGB(0x12, 0xAB, 0x0C)},
        {"#12ab0c", RGB(0x12, 0xAB, 0x0C)},
        {"#0f80", 0},                        // five characters
        {"", 0},
        {"#12345678", 0},
        {"#gg0000", RGB(0x10, 0, 0)},        // "gg" = 272 keeps its low byte and carries nowhere
        {"zzzzzz", RGB(0x53, 0x53, 0x53)},  // 35 * 16 + 35 = 595
        {"ggg", RGB(0x10, 0x10, 0x10)},
    };
    for (const HtmlCase& c : cases)
        EXPECT_EQ(Hex(HTMLToColor(c.text)), Hex(c.color)) << c.text;
}

TEST(ColorFuncs, HTMLToColorOfUtf8TextCountsBytesAndKeepsTheHighByteClear)
{
    // "ÿÿÿ" is six bytes: the six-character form, each pair two high bytes.
    const TColor c = HTMLToColor("\xC3\xBF\xC3\xBF\xC3\xBF");
    EXPECT_EQ(c >> 24, 0u);
    // 0xC3 counts 108 and 0xBF counts 104, so a pair is 108 * 16 + 104 = 1832 and its low byte is
    // 40.
    EXPECT_EQ(GetRValue(c), uint8_t((0xC3 - 87) * 16 + (0xBF - 87)));
    // The three pairs are alike, so a carry from one channel into the next would show as a
    // difference.
    EXPECT_EQ(c, RGB(GetRValue(c), GetRValue(c), GetRValue(c)));
    EXPECT_EQ(HTMLToColor("#\xC3\xA9\xC3\xA9\xC3\xA9") >> 24, 0u); // eight bytes: black
    EXPECT_EQ(HTMLToColor("\xE2\x82\xAC\xE2\x82\xAC") >> 24, 0u);
}

TEST(ColorFuncs, ColorNamesAndTexts)
{
    EXPECT_EQ(ColorNameToColor("Fuchsia"), RGB(255, 0, 255));
    EXPECT_EQ(ColorNameToColor("FUCHSIA"), RGB(255, 0, 255));
    EXPECT_EQ(ColorNameToColor("#ff0000"), RGB(255, 0, 0));
    EXPECT_EQ(ColorNameToColor(""), 0u);
    // An unknown name gives 0, the same value as black, so a caller cannot tell the two apart.
    EXPECT_EQ(ColorNameToColor("navyblue"), 0u);
    EXPECT_EQ(ColorToHTML(RGB(0x12, 0xAB, 0x0C)), "#12AB0C");
    // The top byte is left out of the text.
    EXPECT_EQ(ColorToHTML(0x80FFFFFF), "#FFFFFF");
}

TEST(ColorFuncs, NamesAgreeWithWebcolors)
{
    const std::string out = RunPython(
        "import webcolors\n"
        "for name, value in sorted(webcolors.HTML4_NAMES_TO_HEX.items()):\n"
        "    print(name, value)\n");
    std::istringstream in(out);
    std::string name, value;
    int count = 0;
    while (in >> name >> value) {
        ++count;
        // The expected value goes through HTMLToColor, so a fault there would show up here as
        // well.
        const TColor expected = HTMLToColor(value);
        std::string upper = name, mixed = name;
        // The cast matters because toupper is undefined for negative char values.
        for (char& ch : upper)
            ch = char(std::toupper(uint8_t(ch)));
        mixed[0] = upper[0];
        EXPECT_EQ(ColorNameToColor(name), expected) << name;
        EXPECT_EQ(ColorNameToColor(upper), expected) << upper;
        EXPECT_EQ(ColorNameToColor(mixed), expected) << mixed;
        bool listed = false;
        // The table is searched for the exact lower-case spelling, unlike ColorNameToColor, which
        // ignores case.
        for (const TColorName& n : kHTMLColorNames)
            listed = listed || name == n.Name;
        EXPECT_TRUE(listed) << name;
    }
    // HTML 4 defines 16 names. With no output the loop would check nothing, and only this line
    // would fail.
    EXPECT_EQ(count, 16);
}

TEST(ColorFuncs, HtmlTextRoundTripsEveryColour)
{
    // Runs through all 16,777,216 colours, and FAIL ends the test at the first bad one instead of
    // flooding the log.
    for (TColor c = 0; c < (1u << 24); ++c)
        if (HTMLToColor(ColorToHTML(c)) != c)
            FAIL() << Hex(c) << " " << ColorToHTML(c);
}

TEST(ColorFuncs, WebSafeColorTakesTheNearestMultipleOf51)
{
    // Finds the nearest step by trying all six. Ties cannot occur as 51 is odd: 25 goes to 0 and
    // 26 to 51.
    for (int v = 0; v < 256; ++v) {
        int best = 0;
        for (int m = 0; m <= 255; m += 51)
            if (std::abs(v - m) < std::abs(v - best))
                best = m;
        const TColor safe = WebSafeColor(RGB(uint8_t(v), uint8_t(255 - v), uint8_t(v / 2)));
        EXPECT_EQ(GetRValue(safe), best) << v;
    }
    // Covers all three channels, where the loop looks at red only; 77 is 26 from 51 but 25 from
    // 102.
    EXPECT_EQ(WebSafeColor(RGB(30, 200, 77)), RGB(51, 204, 102));
}

TEST(ColorFuncs, HslFixedPoints)
{
    const THSLColor grey = RGBToHSL(RGB(77, 77, 77));
    // Grey has no hue of its own; RGBToHSL reports 240 for it.
    EXPECT_EQ(grey.Hue, 240);
    EXPECT_EQ(grey.Saturation, 0);
    const THSLColor red = RGBToHSL(RGB(255, 0, 0));
    EXPECT_EQ(red.Hue, 0);
    EXPECT_EQ(red.Saturation, 1);
    EXPECT_EQ(red.Luminance, 0.5);
    const THSLColor blue = RGBToHSL(RGB(0, 0, 255));
    EXPECT_EQ(blue.Hue, 240);
    EXPECT_EQ(blue.Saturation, 1);
    EXPECT_EQ(blue.Luminance, 0.5);
    EXPECT_EQ(HSLToRGB({120, 1, 0.5}), RGB(0, 255, 0));
    EXPECT_EQ(HSLToRGB({17, 0, 0.5}), RGB(128, 128, 128)); // 127.5 rounds to even
    EXPECT_EQ(HueToRGB(420, 1, 0), 1);                     // 60 after one turn
    // -30 acts as 330, a part of the circle where the channel is at its low value.
    EXPECT_EQ(HueToRGB(-30, 1, 0), 0);
}

TEST(ColorFuncs, RGBToHSLAgreesWithColorsys)
{
    std::vector<TColor> colors;
    // Random colours are rarely grey, so every grey is put in first. The fixed seed gives the same
    // colours in each run.
    for (int v = 0; v < 256; ++v)
        colors.push_back(RGB(uint8_t(v), uint8_t(v), uint8_t(v)));
    std::mt19937 rng(28);
    while (colors.size() < 100000)
        colors.push_back(rng() & 0xFFFFFF);
    std::string input;
    for (TColor c : colors)
        input += std::to_string(GetRValue(c)) + ' ' + std::to_string(GetGValue(c)) + ' ' +
                 std::to_string(GetBValue(c)) + '\n';
    // colorsys returns hue, luminance, saturation in that order, and the reading below follows it.
    // repr prints enough digits to read back the same double.
    const std::string out = RunPython(
        "import colorsys, sys\n"
        "for line in sys.stdin:\n"
        "    r, g, b = (int(v) / 255 for v in line.split())\n"
        "    print(*(repr(v) for v in colorsys.rgb_to_hls(r, g, b)))\n",
        input);
    std::istringstream in(out);
    size_t checked = 0;
    for (TColor c : colors) {
        double h, l, s;
        if (!(in >> h >> l >> s))
            break;
        ++checked;
        const THSLColor got = RGBToHSL(c);
        const bool grey = GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c);
        // colorsys gives grey the hue 0, so grey is checked apart. Other hues are compared after
        // rounding, which makes one just under a full turn 360 and not 0: RGB(255, 0, 1) has about
        // 359.76.
        if (grey)
            EXPECT_EQ(got.Hue, 240) << Hex(c);
        else if (!RoundsTo(h * 360, got.Hue))
            ADD_FAILURE() << Hex(c) << " hue " << got.Hue << " against " << h * 360;
        if (std::fabs(got.Saturation - s) > 1e-12 || std::fabs(got.Luminance - l) > 1e-12)
            ADD_FAILURE() << Hex(c) << " s " << got.Saturation << "/" << s << " l " << got.Luminance << "/" << l;
    }
    EXPECT_EQ(checked, colors.size());
}

TEST(ColorFuncs, HSLToRGBAgreesWithColorsys)
{
    // The grid has 361 * 21 * 21 = 159,201 entries. Hue 360 is included and must give the same
    // colour as 0.
    std::vector<THSLColor> values;
    for (int hue = 0; hue <= 360; ++hue)
        for (int s = 0; s <= 20; ++s)
            for (int l = 0; l <= 20; ++l)
                values.push_back({uint16_t(hue), s * 0.05, l * 0.05});
    std::string input;
    char buf[96];
    for (const THSLColor& v : values) {
        // 17 significant digits carry a double through text unchanged, so both sides calculate
        // from the same input.
        std::snprintf(buf, sizeof buf, "%d %.17g %.17g\n", v.Hue, v.Saturation, v.Luminance);
        input += buf;
    }
    const std::string out = RunPython(
        "import colorsys, sys\n"
        "for line in sys.stdin:\n"
        "    h, s, l = line.split()\n"
        "    print(*(repr(v) for v in colorsys.hls_to_rgb(int(h) / 360, float(l), float(s))))\n",
        input);
    std::istringstream in(out);
    size_t checked = 0;
    for (const THSLColor& v : values) {
        double r, g, b;
        if (!(in >> r >> g >> b))
            break;
        ++checked;
        const TColor got = HSLToRGB(v);
        // Exact halves do occur in this grid: without saturation, luminance 0.5 puts each channel
        // at 127.5.
        if (!RoundsTo(r * 255, GetRValue(got)) || !RoundsTo(g * 255, GetGValue(got)) ||
            !RoundsTo(b * 255, GetBValue(got)))
            ADD_FAILURE() << v.Hue << " " << v.Saturation << " " << v.Luminance << ": " << Hex(got) << " against "
                          << r * 255 << " " << g * 255 << " " << b * 255;
    }
    EXPECT_EQ(checked, values.size());
}
