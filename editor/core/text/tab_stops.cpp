/*
 * Turns byte positions in a row into display columns and back, walking the characters of a row
 * that has TABs. NextTabStop holds the stop rule, which both walks reach through TTabStops::Next.
 * DisplayColumnAt finds the row in the store first and then leaves the counting to RowColumnAt.
 */
#include "editor/core/text/tab_stops.h"
#include "editor/core/text/text_store.h"
#include "platform/codepage.h"
#include <algorithm>

int32_t NextTabStop(const int32_t* stops, int count, int32_t width, int32_t column)
{
    for (int i = 0; i < count; ++i) {
        if (stops[i] <= 0)
            break;
        if (stops[i] > column)
            return stops[i];
    }
    // A damaged or foreign value must not divide by zero.
    if (width < 1)
        width = 1;
    // Column 5 with width 4 gives 4 + 5 - 1 = 8, and column 8 gives 12, so a TAB that stands on a
    // stop still advances.
    return width + column - column % width;
}

int32_t RowColumnAt(const TLineNode& row, int32_t index, const TTabStops& tabs)
{
    const int32_t upTo = std::clamp(index, 0, row.Length);
    if (!(row.Flags & lfHasTab))
        return upTo;
    const auto* text = reinterpret_cast<const unsigned char*>(static_cast<const char*>(row.Text));
    int32_t column = 0;
    for (int32_t i = 0; i < upTo;) {
        if (text[i] == '\t') {
            column = tabs.Next(column);
            ++i;
        } else {
            int n = 1;
            // The bytes left are counted to the row's end, not to upTo, so a character that index
            // cuts into is still counted whole.
            column += PageCharColumns(tabs.Page, text + i, size_t(row.Length - i), n);
            i += n;
        }
    }
    return column;
}

int32_t RowIndexAtColumn(const TLineNode& row, int32_t column, int32_t limit, const TTabStops& tabs)
{
    limit = std::clamp(limit, 0, row.Length);
    if (!(row.Flags & lfHasTab))
        return std::clamp(column, 0, limit);
    const auto* text = reinterpret_cast<const unsigned char*>(static_cast<const char*>(row.Text));
    int32_t i = 0;
    for (int32_t reached = 0; i < limit && reached < column;) {
        if (text[i] == '\t') {
            reached = tabs.Next(reached);
            ++i;
        } else {
            int n = 1;
            reached += PageCharColumns(tabs.Page, text + i, size_t(row.Length - i), n);
            i += n;
        }
    }
    // The last step may cover several bytes and carry i past limit.
    return std::min(i, limit);
}

int32_t DisplayColumnAt(const TTextStore& store, int32_t position, const TTabStops& tabs)
{
    const TRowPosition at = store.RowAt(position);
    if (!at.Row || (position - at.RowStart >= at.Row->Length && at.Row->EndsInCR()))
        return 0;
    TTabStops paged = tabs;
    paged.Page = store.CodePage();
    return RowColumnAt(*at.Row, position - at.RowStart, paged);
}
