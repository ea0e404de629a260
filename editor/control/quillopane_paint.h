// The row renderer's records, shared by painting on the screen, printing and page rendering.
#pragma once
#include "editor/control/quillopane.h"
#include "editor/core/lang/qp_settings.h"
#include <QRect>
#include <functional>
#include <string>
#include <vector>

class QPainter;
class QPrinter;

// A row offered to OnDrawLine before it is drawn; a handler that sets Handled draws the row itself.
struct TQP_LineDrawData {
    int32_t Version = 1;
    std::string Text;      // the row laid out, TABs spread over blanks
    int32_t One = 1;
    QPainter* DC = nullptr;
    QRect Rect;            // the row's rectangle
    int32_t RowStart = 0;  // character offset of the row's start
    int32_t LeftColumn = 0;
    int32_t Length = 0;    // of Text, one more when it does not end in CR or blank
    int32_t Handled = 0;
};

// The printer Print and PrintSelection use: the program's current printer.
QPrinter& QuillopanePrinter();

struct TCustomQuillopane::TRenderMetrics {
    int32_t Cell = 7;       // a column's width (fixed pitch); the average width otherwise
    int32_t LineHeight = 17;
    int32_t TextHeight = 17;
    bool Fixed = true;
};

// One rendering: the screen's client area, a printer job or one page into a foreign canvas.
struct TCustomQuillopane::TRenderRequest {
    QRect Rect;
    QPainter* Canvas = nullptr;
    bool ForeignCanvas = false;
    bool Printing = false;
    bool LinesOnly = false;
    int32_t PageCounter = 1; // -1 once the text ran out while rendering pages
    int32_t Y = 0;           // reached at the end of the text
    int32_t First = 0;       // first and last row (1-based) with LinesOnly
    int32_t Last = 0;
    int32_t Page = 0;        // the page drawn into a foreign canvas
    QPrinter* Printer = nullptr;
    std::function<void(int32_t page)> NewCanvasPage; // in place of the printer's new page (RenderPages)
};

// A row (or a printed piece of one) prepared for drawing.
struct TCustomQuillopane::TRowPaint {
    struct TCell {
        int32_t Column = 0;
        int32_t Columns = 1;
        double X = 0;
        double Width = 0;
        char32_t Char = ' ';
        uint8_t Style = 0;
        bool Selected = false;
        bool FromTab = false;
    };

    TLineNode* Row = nullptr;
    int32_t Index = 0;
    int32_t Start = 0;
    QRect Rect;              // the text area of the row: from the text's left edge to the right edge
    TRenderMetrics Metrics;
    TTabLayout Layout;
    int32_t LeftColumn = 0;  // first column drawn
    int32_t EndColumn = -1;  // after the last column drawn (a printed piece); -1 = the row's end
    bool Marker = false;     // the execution line or a breakpoint: its colours for the whole text
    int MarkerGlyph = 0;
    int32_t MarkerFore = 0;
    int32_t MarkerBack = 0;
    bool Selection = false;  // shown selection inside or across the row
    bool SelectionCoversEnd = false;
    bool Mono = false;       // black on white
    bool Disabled = false;   // silver background
    bool Transparent = false; // text drawn without its background (a header handler asked for it)
    bool ShowAll = false;
    std::vector<TCell> Cells;
};
