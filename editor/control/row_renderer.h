// The row renderer: draws an editor's rows, gutter, line markers, range marks, margin lines and caret, on the
// screen with the fonts its settings share, or for a printout with printer fonts of its own.
#pragma once
#include "editor/core/lang/qp_settings.h"
#include "editor/core/text/tab_stops.h"
#include <QFont>
#include <QPoint>
#include <QRect>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QPrinter;
class TCustomQuillopane;
class TQuillopaneFonts;
struct TLineNode;

class TRowRenderer {
public:
    struct TMetrics {
        int32_t Cell = 7;       // a column's width (fixed pitch); the average width otherwise
        int32_t LineHeight = 17;
        int32_t TextHeight = 17;
        bool Fixed = true;
    };

    // One printout: a printer job, or pages into a foreign canvas.
    struct TRequest {
        QRect Rect;
        QPainter* Canvas = nullptr;
        bool ForeignCanvas = false;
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
    struct TRowPaint {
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
        TMetrics Metrics;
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

    // The screen's renderer: the editor's view, its settings and the fonts they share.
    explicit TRowRenderer(TCustomQuillopane& editor);
    // A printout's renderer: the editor's text and settings, printer fonts of its own for that resolution.
    TRowRenderer(TCustomQuillopane& editor, int printerDpi);
    ~TRowRenderer();
    TRowRenderer(const TRowRenderer&) = delete;
    TRowRenderer& operator=(const TRowRenderer&) = delete;

    // The rows of the viewport that meet area, at the editor's scroll position.
    void RenderScreen(QPainter& painter, const QRect& area);
    // The line the focus line option draws above and below the caret's row.
    void PaintFocusLine(QPainter& painter, int32_t y);
    void PaintCaret(QPainter& painter, const QRect& caret);
    // The printout, page after page.
    void RenderPrint(TRequest& request);
    // The request's page of a foreign canvas, drawn at `at` on white; the canvas's state comes back after.
    void RenderPageAt(QPoint at, TRequest& request);
    TMetrics PrintMetrics() const;
    // The font line numbers are drawn in.
    static QFont GutterFont(const TQP_FontData& data);
    // A page of a printout starts clipped to its rect, on white.
    static void PreparePageCanvas(QPainter& canvas, const QRect& page);

private:
    TQuillopaneFonts* Fonts() const;
    const TQP_Settings& Settings() const;
    TMetrics ScreenMetrics() const;
    void PaintGutter(QPainter& painter, const TRowPaint& row, int32_t lineNumber, bool firstOfLine);
    void PaintRowText(QPainter& painter, TRowPaint& row);
    void PaintRangeMarks(QPainter& painter, const TRowPaint& row);
    void PaintMarginLines(QPainter& painter, int32_t top);

    TCustomQuillopane& editor_;
    std::unique_ptr<TQuillopaneFonts> ownFonts_;
};
