// Colour constants of the program: 0x00BBGGRR values, system colours as 0x80000000 | index.
#pragma once
#include <cstdint>

constexpr int32_t clBlack = 0x000000;
constexpr int32_t clWhite = 0xFFFFFF;
constexpr int32_t clGray = 0x808080;
// No colour: a control that takes it uses its own default.
constexpr int32_t clNone = 0x1FFFFFFF;

constexpr int32_t clSystemColor = int32_t(0x80000000);
constexpr int32_t clScrollBar = clSystemColor | 0;
constexpr int32_t clWindow = clSystemColor | 5;
constexpr int32_t clWindowFrame = clSystemColor | 6;
constexpr int32_t clWindowText = clSystemColor | 8;
constexpr int32_t clHighlight = clSystemColor | 13;
constexpr int32_t clHighlightText = clSystemColor | 14;
constexpr int32_t clBtnFace = clSystemColor | 15;
constexpr int32_t clBtnShadow = clSystemColor | 16;
constexpr int32_t clGrayText = clSystemColor | 17;
constexpr int32_t clBtnText = clSystemColor | 18;
constexpr int32_t clBtnHighlight = clSystemColor | 20;

// True for both forms of a system colour, 0x80000000 | index and 0xFF000000 | index.
constexpr bool IsSystemColor(uint32_t color) { return (color & 0x80000000u) != 0; }
constexpr int SystemColorIndex(uint32_t color) { return int(color & 0xFF); }
