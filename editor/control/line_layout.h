// The editor's line layout: font metrics, the wrap rule, the maps between offsets, columns and pixels of a
// row, and the glyph positions of the rows hit-tested last.
#pragma once
#include "editor/core/text/line_node.h"
#include "editor/core/text/tab_stops.h"
#include <QFont>
#include <QFontMetricsF>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QPaintDevice;
class TQP_Settings;
class TQuillopaneFonts;

class TLineLayout {
public:
    // Where a row's text starts on the screen: the first display column shown and its x.
    struct TRowOrigin {
        int32_t LeftColumn = 0;
        int32_t TextLeft = 0;
    };

    // How long rows are cut: the width in pixels when Wrap, else only at the row length limit.
    struct TWrapRule {
        bool Wrap = false;
        int32_t Width = 8;
        bool Fixed = true;
        int32_t Cell = 7;
        QFontMetricsF Metrics{QFont()};
        const TQP_Settings* Settings = nullptr;
        TCodePage Page = TCodePage::Utf8; // what a character of the text is
        // A word-break handler: the cut it asks for, counted from the piece's start.
        std::function<int32_t(const char* piece, int32_t current, int32_t count)> WordBreakProc;

        // Pixels of text[from, to) spanning that many display columns (no TAB inside).
        double Measure(const char* text, int32_t from, int32_t to, int32_t columns) const;
    };

    // The metrics of a font on a device: cell width, heights, whether the pitch is fixed.
    void Measure(const QFont& font, const QPaintDevice* device);
    int32_t CharWidth() const { return charWidth_; }
    int32_t WWidth() const { return wWidth_; }
    int32_t TextHeight() const { return textHeight_; }
    int32_t Leading() const { return leading_; }
    int32_t LineHeight() const { return lineHeight_; }
    bool FixedPitch() const { return fixedPitch_; }

    // The wrap rule of these metrics; the font measures a proportional row.
    TWrapRule WrapRule(bool wrap, int32_t width, const TQP_Settings& settings, TCodePage page, const QFont& font,
                       const QPaintDevice* device) const;
    // Where the row that starts at `start` of a logical line ends.
    static int32_t CutPiece(const TWrapRule& rule, const char* text, int32_t length, int32_t start);

    // Display columns and pixels of fixed-pitch cells.
    int32_t ColumnToPixel(int32_t column, const TRowOrigin& origin) const
    {
        return (column - origin.LeftColumn) * charWidth_ + origin.TextLeft;
    }
    int32_t PixelToColumn(int32_t x, const TRowOrigin& origin) const
    {
        return (x - origin.TextLeft) / charWidth_ + origin.LeftColumn;
    }
    // Byte index and display column of a row.
    static int32_t IndexToColumn(const TLineNode& row, int32_t index, const TTabStops& tabs);
    static int32_t ColumnToIndex(const TLineNode& row, int32_t column, const TTabStops& tabs);
    // Hit-testing in a row: the index whose cell holds x (the next one in a cell's right half), and the x
    // where an index's cell starts (-1 left of the left column). A proportional font measures with fonts.
    // The characters are those of tabs.Page.
    int32_t PixelToIndex(const TLineNode& row, int32_t x, const TRowOrigin& origin, const TQP_Settings& settings,
                         const TTabStops& tabs, TQuillopaneFonts* fonts);
    int32_t IndexToPixel(const TLineNode& row, int32_t index, const TRowOrigin& origin,
                         const TQP_Settings& settings, const TTabStops& tabs, TQuillopaneFonts* fonts);

    // With a proportional font: the x of every byte index of a row from the row's start (a character's
    // bytes share its x; the last entry is the row's width), in the advances painting uses. Measured once
    // per row and fonts: the few rows hit-tested last are kept.
    const std::vector<double>& RowGlyphX(const TLineNode& row, const TQP_Settings& settings, TCodePage page,
                                         TQuillopaneFonts* fonts);

private:
    struct TRowGlyphs {
        const void* Fonts = nullptr;
        uint64_t Generation = 0;
        const TLineNode* Row = nullptr;
        TCodePage Page = TCodePage::Utf8;
        std::string Text;   // what the row held when measured: a freed row's place may hold another one
        std::string Tokens;
        std::vector<double> X;
    };
    static int32_t WordBreak(const TWrapRule& rule, const char* text, int32_t length, int32_t start, int32_t cut,
                             int32_t cap);

    int32_t charWidth_ = 7;
    int32_t wWidth_ = 8;
    int32_t textHeight_ = 17;
    int32_t leading_ = 0;
    int32_t lineHeight_ = 17;
    bool fixedPitch_ = false;
    std::array<TRowGlyphs, 4> rowGlyphs_;
    size_t nextRowGlyphs_ = 0;
};
