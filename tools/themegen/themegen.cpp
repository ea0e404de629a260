// themegen: writes the shipped colour themes ("themes.xml") for the schemes that "syntax.xml" lists: for
// each scheme a "Default" theme with the scheme's own colours and a "Dark" one derived from them.
#include "editor/core/lang/qp_settings.h"
#include "editor/core/scheme/quillopane_parser.h"
#include "editor/core/lang/style_string.h"
#include "settings/syntax_collection.h"
#include "platform/exceptions.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

const char kUsage[] =
    "usage: themegen SYNTAXDIR OUTFILE\n"
    "  Compiles every scheme of SYNTAXDIR/syntax.xml and writes their Default and Dark themes to OUTFILE.\n";

// The keys of a style string that make up a colour theme: style entries, selection, gutter and line numbers.
const char* const kThemeKeys[] = {"GCL", "STC", "STB", "EFF", "GDF", "SDF", "BDF", "LNC"};

constexpr int32_t kDarkBack = 0x1E1E1E;
constexpr int32_t kDarkText = 0xD4D4D4;
constexpr int32_t kDarkGutter = 0x2B2B2B;
constexpr int32_t kDarkLineNumbers = 0x858585;
constexpr int32_t kDarkSelText = 0xFFFFFF;
constexpr int32_t kDarkSelBack = 0x784F26; // a muted blue, 0x00BBGGRR

// The items of a keyed style string whose keys are theme keys, in their order, as a style string.
std::string ThemeString(const std::string& style)
{
    std::string out = "Tovrak6:";
    size_t pos = 8;
    while (pos < style.size()) {
        const size_t hash = style.find('#', pos);
        if (hash == std::string::npos)
            break;
        const std::string key = style.substr(pos, hash - pos);
        if (key.empty())
            break; // the terminator
        const size_t hash2 = style.find('#', hash + 1);
        const size_t length = std::stoul(style.substr(hash + 1, hash2 - hash - 1));
        const size_t end = hash2 + 1 + length;
        if (std::find(std::begin(kThemeKeys), std::end(kThemeKeys), key) != std::end(kThemeKeys))
            out += style.substr(pos, end - pos);
        pos = end;
    }
    return out + "#END#";
}

// A colour of a light background made readable on a dark one: same hue, lighter.
int32_t OnDark(int32_t color)
{
    const double r = (color & 0xFF) / 255.0, g = ((color >> 8) & 0xFF) / 255.0, b = ((color >> 16) & 0xFF) / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    if (mx - mn < 0.05)
        return kDarkText;
    double h;
    const double d = mx - mn;
    if (mx == r)
        h = std::fmod((g - b) / d + 6.0, 6.0);
    else if (mx == g)
        h = (b - r) / d + 2.0;
    else
        h = (r - g) / d + 4.0;
    const double l = 0.68, s = 0.65;
    const double c = (1 - std::fabs(2 * l - 1)) * s;
    const double x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1));
    const double m = l - c / 2;
    double rgb[3] = {0, 0, 0};
    const int sector = int(h) % 6;
    const double table[6][3] = {{c, x, 0}, {x, c, 0}, {0, c, x}, {0, x, c}, {x, 0, c}, {c, 0, x}};
    for (int i = 0; i < 3; ++i)
        rgb[i] = table[sector][i] + m;
    const auto byte = [](double v) { return int32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return byte(rgb[0]) | byte(rgb[1]) << 8 | byte(rgb[2]) << 16;
}

void MakeDark(TQP_Settings& s)
{
    for (int i = 0; i < 256; ++i) {
        TQP_StyleEntry e = s.GetTokenStyle(i);
        if (!e.Used)
            continue;
        e.ForeColor = e.ForeDefault ? kDarkText : OnDark(e.ForeColor);
        e.BackColor = kDarkBack;
        e.ForeDefault = e.BackDefault = false;
        s.SetTokenStyle(i, e);
    }
    s.SetGutterColor(kDarkGutter);
    s.SetGutterDefault(false);
    s.SetSelTextColor(kDarkSelText);
    s.SetSelTextBack(kDarkSelBack);
    s.SetSelTextDefault(false);
    s.SetSelBackDefault(false);
    TQP_FontData numbers = s.GutterFont();
    numbers.Color = kDarkLineNumbers;
    s.SetGutterFont(numbers);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    try {
        const std::string dir = std::string(argv[1]) + "/";
        TSyntaxCollection schemes;
        schemes.SetSchemeDir(dir);
        schemes.LoadFromFile(dir + "syntax.xml");
        TSyntaxThemesCollection themes;
        for (int i = 0; i < schemes.Count(); ++i) {
            TSyntaxCollectionItem& entry = schemes.GetItem(i);
            if (!entry.Compile())
                throw Exception("cannot compile " + entry.Filename);
            TQP_Settings& settings = entry.Scheme().Settings();
            TSyntaxThemesCollectionItem& light = themes.Add();
            light.Title = "Default";
            light.SyntaxFile = entry.Filename;
            light.Styles = ThemeString(GetStyleString(settings));
            MakeDark(settings);
            TSyntaxThemesCollectionItem& dark = themes.Add();
            dark.Title = "Dark";
            dark.SyntaxFile = entry.Filename;
            dark.Styles = ThemeString(GetStyleString(settings));
        }
        themes.SaveToFile(argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "themegen: %s\n", e.what());
        return 1;
    }
    return 0;
}
