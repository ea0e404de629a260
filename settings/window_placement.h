// The saved placement of a window: its normal rectangle, show state and the maximised and minimised positions.
#pragma once
#include "ini_file.h"
#include <cstdint>
#include <string_view>

struct TWindowPlacementRec {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    int32_t Show = 1;
    int32_t Flags = 0;
    int32_t MaxX = -1, MaxY = -1, MinX = -1, MinY = -1;

    bool operator==(const TWindowPlacementRec&) const = default;
};

// The ten keys Left .. MinY of the section; each missing key keeps the record's present value.
void ReadWindowPlacement(const TIniFile& ini, std::string_view section, TWindowPlacementRec& rec);
void WriteWindowPlacement(TIniFile& ini, std::string_view section, const TWindowPlacementRec& rec);
