#include "quillopane_view.h"
#include "text_store.h"

int32_t TQuillopaneView::LineFromChar(int32_t position)
{
    return Store().RowFromChar(position);
}

int32_t TQuillopaneView::LineIndex(int32_t line)
{
    return Store().RowStart(line);
}

bool TQuillopaneView::CharIsInWord(char c)
{
    return c == '\'' || c == '-' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z');
}

bool TQuillopaneView::CharStartsWord(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
