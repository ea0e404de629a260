// Test fixtures: palette files in the RIFF layout the reader takes.
#pragma once
#include "assist/colors/color_palette_file.h"
#include <string>
#include <vector>

namespace bmtest {

// Form header, chunk header, version, count, then red, green, blue and flags of each entry.
inline std::string WritePalette(const std::vector<TPaletteColor>& entries, const char* form = "PAL ")
{
    auto u16 = [](std::string& s, unsigned v) { s += char(v & 255); s += char(v >> 8 & 255); };
    auto u32 = [&](std::string& s, unsigned v) { u16(s, v & 0xFFFF); u16(s, v >> 16); };
    std::string data;
    u16(data, 0x300);
    u16(data, unsigned(entries.size()));
    for (const TPaletteColor& e : entries)
        data += {char(e.Red), char(e.Green), char(e.Blue), char(e.Flags)};
    std::string file = "RIFF";
    u32(file, unsigned(16 + data.size()));
    file += form;
    file += "data";
    u32(file, unsigned(data.size()));
    return file + data;
}

// n distinct entries with flags.
inline std::vector<TPaletteColor> PaletteEntries(int n)
{
    std::vector<TPaletteColor> e(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        e[size_t(i)] = {uint8_t(i), uint8_t(i >> 8), uint8_t(i * 7), uint8_t(i % 3)};
    return e;
}

} // namespace bmtest
