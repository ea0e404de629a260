// Colours of the program's form turned into Qt colours at paint time; system colours come from a palette.
#pragma once
#include <QColor>
#include <QPalette>
#include <cstdint>

// A plain colour as it is; a system colour (either form) as the palette's nearest role; clNone gives an
// invalid QColor.
QColor ColorToQColor(uint32_t color, const QPalette& palette);
// The same with the application's palette.
QColor ColorToQColor(uint32_t color);
