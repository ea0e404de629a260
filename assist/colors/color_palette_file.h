// Palette files: the RIFF palette form ("PAL "), read into a list of colours.
#pragma once
#include "color_funcs.h"
#include <cstdint>
#include <string>
#include <vector>

class TStream;

struct TPaletteColor {
    uint8_t Red = 0, Green = 0, Blue = 0, Flags = 0;
    bool operator==(const TPaletteColor&) const = default;
    TColor Color() const { return RGB(Red, Green, Blue); }
};

class TColorPaletteFile {
public:
    // A file that cannot be opened, or is no regular file, raises EFOpenError and keeps the present list.
    void LoadFromFile(const std::string& fileName);
    // Anything but the plain RIFF palette layout, or a file cut short, gives an empty list.
    void LoadFromStream(TStream& stream);
    void Clear() { items_.clear(); }
    int Count() const { return int(items_.size()); }
    const TPaletteColor& operator[](int index) const { return items_[size_t(index)]; }
    const std::vector<TPaletteColor>& Items() const { return items_; }

private:
    std::vector<TPaletteColor> items_;
};
