// The tab-stop rule, shared by the settings' row layout and the display columns of the window-less view.
#pragma once
#include "platform/codepage.h"
#include <cstdint>

class TTextStore;

constexpr int32_t kDefaultTabWidth = 4;

// The next tab stop after display column `column`: the first of `stops` (ascending, ended by a value
// <= 0) above it, else the next multiple of `width` (a width below 1 counts as 1).
int32_t NextTabStop(const int32_t* stops, int count, int32_t width, int32_t column);

struct TTabStops {
    const int32_t* Stops = nullptr;
    int Count = 0;
    int32_t Width = kDefaultTabWidth;
    // What a character is: one byte in an 8-bit page.
    TCodePage Page = TCodePage::Utf8;

    int32_t Next(int32_t column) const { return NextTabStop(Stops, Count, Width, column); }
};

struct TLineNode;

// The display column at byte index of a row (index limited to the row) and the byte index where the walk
// over the row's characters first reaches column (at most limit).
int32_t RowColumnAt(const TLineNode& row, int32_t index, const TTabStops& tabs);
int32_t RowIndexAtColumn(const TLineNode& row, int32_t column, int32_t limit, const TTabStops& tabs);

// The 0-based display column of a character offset in the store's page: TABs spread to their stops, a UTF-8
// sequence is one character of one column (two for a wide one), and after a final CR the position starts a line of its own.
int32_t DisplayColumnAt(const TTextStore& store, int32_t position, const TTabStops& tabs);
