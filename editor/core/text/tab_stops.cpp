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
    return width + column - column % width;
}

int32_t DisplayColumnAt(TTextStore& store, int32_t position, const TTabStops& tabs)
{
    const TRowPosition at = store.RowAt(position);
    if (!at.Row || (position - at.RowStart >= at.Row->Length && at.Row->EndsInCR()))
        return 0;
    const int32_t upTo = std::min(position - at.RowStart, at.Row->Length);
    const auto* text = reinterpret_cast<const unsigned char*>(at.Row->Text);
    int32_t column = 0;
    for (int32_t i = 0; i < upTo;) {
        if (text[i] == '\t') {
            column = tabs.Next(column);
            ++i;
        } else {
            ++column;
            i += Utf8SequenceLength(text + i, size_t(at.Row->Length - i));
        }
    }
    return column;
}
