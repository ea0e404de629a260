// The text form of the 32 tab columns: 1-based numbers separated by blanks.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

using TTabColumnArray = std::array<int32_t, 32>;

// The used columns (those before the first one that is not positive), each plus one, separated by one blank.
std::string FormatTabColumns(const TTabColumnArray& columns);
// Numbers separated by blanks, commas or semicolons; each above 1, repeats skipped, at most 32. Stored less
// one, ascending, the rest -1. EQuillopane "Tab stop column value expected", "Tab column must be > 1" or
// "Too many tab stops - maximum of 32".
TTabColumnArray ParseTabColumns(std::string_view text);
