// The row renderer: rows in style runs, the selection, the gutter, line markers, range marks, margin lines,
// the show-all-characters glyphs and the caret on the screen; pages with header, footer, printed line numbers
// and the cut of long rows for the print width.
#include "editor/control/row_renderer.h"
#include "editor/control/quillopane.h"
#include "editor/control/quillopane_paint.h"
#include "editor/control/quillopane_fonts.h"
#include "editor/core/text/breakpoints.h"
#include "editor/core/text/range_marks.h"
#include "editor/core/text/text_store.h"
#include "platform/codepage.h"
#include "platform/gui/system_colors.h"
#include <QApplication>
#include <QDateTime>
#include <QFont>
#include <QGlyphRun>
#include <QLocale>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

namespace {

// The low byte is red and the high one blue, so 0x0000FF below is pure red.
constexpr int32_t clSilver = 0xC0C0C0;
constexpr int32_t clRed = 0x0000FF;

// Yellow (255, 255, 0) becomes blue (0, 0, 255). The caret, the focus lines and the show-all
// glyphs use this to stand out from their background.
QColor Inverse(const QColor& c) { return QColor(255 - c.red(), 255 - c.green(), 255 - c.blue()); }

// A glyph mask drawn in one colour (the computed form of an inverting copy).
void DrawMask(QPainter& painter, QPointF at, const QImage& mask, const QColor& colour)
{
    QImage tinted = mask;
    QPainter p(&tinted);
    // SourceIn keeps the mask's alpha and replaces its colour, so the glyph's soft edges survive
    // the tinting.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(tinted.rect(), colour);
    // The painter has to be finished with the copy before the copy is drawn as an image.
    p.end();
    painter.drawImage(at, tinted);
}

// Engines that are not extended (a QPicture, a recorded preview page) get glyph runs as outlines: the
// printout played from them would hold no text. They get the words as text.
bool TakesOutlines(const QPainter& painter)
{
    // A painter without an engine gives false and so takes the glyph run path.
    return painter.paintEngine() && !painter.paintEngine()->isExtended();
}

// The characters as text, each run of neighbouring cells (cellOf counts them) from its first cell's place.
void DrawWords(QPainter& painter, const QFont& font, const QString& chars, const QVector<QPointF>& positions,
               const std::vector<size_t>& cellOf, double baseline)
{
    painter.setFont(font);
    for (qsizetype i = 0; i < chars.size();) {
        qsizetype j = i + 1;
        // Blanks, TABs and characters set aside for the fallback leave gaps in cellOf. "ab cd" has
        // cells 0, 1, 3, 4 and is drawn as "ab" from cell 0 and "cd" from cell 3, so a difference
        // in text width does not carry over into the next word.
        while (j < chars.size() && cellOf[size_t(j)] == cellOf[size_t(j - 1)] + 1)
            ++j;
        painter.drawText(QPointF(positions[i].x(), baseline), chars.mid(i, j - i));
        i = j;
    }
}

// A style's colour; with its default flag the default style's, and with that one's flag the system colour.
int32_t StyleColour(const TQP_Settings& s, int style, bool back)
{
    auto colour = [back](const TQP_StyleEntry& e) { return back ? e.BackColor : e.ForeColor; };
    auto byDefault = [back](const TQP_StyleEntry& e) { return back ? e.BackDefault : e.ForeDefault; };
    const TQP_StyleEntry& e = s.GetTokenStyle(style);
    if (!byDefault(e))
        return colour(e);
    // For style 0 both lookups meet the same entry, so its default flag leads straight to the
    // system colour.
    const TQP_StyleEntry& d = s.GetTokenStyle(0);
    return byDefault(d) ? (back ? clWindow : clWindowText) : colour(d);
}

int32_t StyleFore(const TQP_Settings& s, int style) { return StyleColour(s, style, false); }
int32_t StyleBack(const TQP_Settings& s, int style) { return StyleColour(s, style, true); }

QFont GutterQFont(const TQP_FontData& data)
{
    // Starting from the application's font means that an empty name or a size of zero or less
    // keeps the application's value.
    QFont font = QApplication::font();
    if (!data.Name.empty())
        font.setFamily(BytesToQString(data.Name));
    if (data.Size > 0)
        font.setPointSize(data.Size);
    font.setBold(data.Style & fsBold);
    font.setItalic(data.Style & fsItalic);
    font.setUnderline(data.Style & fsUnderline);
    font.setStrikeOut(data.Style & fsStrikeOut);
    return font;
}

int HighestBit(uint16_t bits)
{
    // Without a bit set the result stays -1, which PaintGutter takes as no glyph. Bits 0 and 2
    // together give 2, so the higher mark wins.
    int n = -1;
    for (int i = 0; i < 16; ++i)
        if (bits & (1u << i))
            n = i;
    return n;
}


// The column ranges a row is printed in: the whole row, or with the print wrap pieces of at most `width`
// columns, each cut after its last blank (the blanks behind it staying on the piece) or at the width.
std::vector<std::pair<int32_t, int32_t>> PrintPieces(const TTabLayout& layout, bool wrap, int32_t width)
{
    // The columns of the characters, a CR at the end left out.
    std::vector<std::pair<int32_t, bool>> cells; // column where each character starts, and whether it is blank
    const auto* t = reinterpret_cast<const unsigned char*>(layout.Text.data());
    const size_t n = layout.Text.size();
    int32_t column = 0;
    for (size_t k = 0; k < n;) {
        int len = 1;
        const char32_t c = PageCharAt(layout.Page, t + k, n - k, len);
        // A CR counts as the line's end only when it is the last character; one inside the row
        // keeps its column.
        if (c == '\r' && k + size_t(len) == n)
            break;
        cells.emplace_back(column, c <= 32);
        // A character that takes no column of its own still counts as one, as in PaintRowText, so
        // the cuts fall on the columns used there.
        column += std::max(1, CharColumns(c));
        k += size_t(len);
    }
    const int32_t end = column;
    std::vector<std::pair<int32_t, int32_t>> pieces;
    // An empty row gives the piece (0, 0) here, so it still takes up a printed line.
    if (!wrap || width < 1 || end <= width) {
        pieces.emplace_back(0, end);
        return pieces;
    }
    size_t i = 0;
    while (i < cells.size()) {
        const int32_t start = cells[i].first;
        const int32_t limit = start + width;
        size_t cut = i;
        size_t lastBlank = SIZE_MAX;
        // With width 5, "ab cdefg" stops at column 5 with the last blank at 2. The cut moves to 3
        // and the pieces are 0 to 3 and 3 to 8.
        while (cut < cells.size() && cells[cut].first < limit) {
            if (cells[cut].second)
                lastBlank = cut;
            ++cut;
        }
        // The cut goes back to a blank only when characters are left over; a rest that fits is
        // kept whole.
        if (cut < cells.size() && lastBlank != SIZE_MAX) {
            cut = lastBlank + 1;
            // Further blanks stay on this piece even beyond the width, so the next piece does not
            // begin with a blank.
            while (cut < cells.size() && cells[cut].second)
                ++cut;
        }
        if (cut == i)
            ++cut; // a character wider than the width still goes on a piece of its own
        pieces.emplace_back(start, cut < cells.size() ? cells[cut].first : end);
        i = cut;
    }
    if (pieces.empty())
        pieces.emplace_back(0, 0);
    return pieces;
}

// Saves the painter's state and brings it back however the scope ends.
class TPainterState {
public:
    explicit TPainterState(QPainter& painter) : painter_(painter) { painter_.save(); }
    ~TPainterState() { painter_.restore(); }
    // A copy would restore the painter a second time and upset the pairing of save and restore.
    TPainterState(const TPainterState&) = delete;
    TPainterState& operator=(const TPainterState&) = delete;

private:
    QPainter& painter_;
};

} // namespace

// Without fonts of its own the renderer works with the ones the settings hold for the screen.
TRowRenderer::TRowRenderer(TCustomQuillopane& editor) : editor_(editor) {}

TRowRenderer::TRowRenderer(TCustomQuillopane& editor, int printerDpi)
    : editor_(editor), ownFonts_(std::make_unique<TQuillopaneFonts>())
{
    // The printer's fonts are built for its resolution in a separate set, so printing does not
    // disturb the fonts the screen is using.
    ownFonts_->RebuildForPrinter(editor.SettingsInUse(), printerDpi);
}

// Defined here, where TQuillopaneFonts is a complete type, as the unique_ptr needs to delete it.
TRowRenderer::~TRowRenderer() = default;

const TQP_Settings& TRowRenderer::Settings() const { return editor_.SettingsInUse(); }

TQuillopaneFonts* TRowRenderer::Fonts() const
{
    // The result is null when the settings hold no fonts of this type, so callers have to test it.
    return ownFonts_ ? ownFonts_.get() : dynamic_cast<TQuillopaneFonts*>(Settings().StyleFonts());
}

QFont TRowRenderer::GutterFont(const TQP_FontData& data) { return GutterQFont(data); }

void TRowRenderer::PreparePageCanvas(QPainter& canvas, const QRect& page)
{
    // The clip is narrowed, not replaced, so a clip the caller has set still holds.
    canvas.setClipRect(page, Qt::IntersectClip);
    canvas.fillRect(page, Qt::white);
}

// ---- the screen ----

TRowRenderer::TMetrics TRowRenderer::ScreenMetrics() const
{
    TMetrics m;
    // Cell and line height are kept at 1 or more, because rows are found by dividing by the line
    // height and the paint loop advances by it.
    m.Cell = std::max(1, editor_.CharWidth());
    m.LineHeight = std::max(1, editor_.LineHeight());
    m.TextHeight = editor_.TextHeight();
    m.Fixed = editor_.FixedPitch();
    return m;
}

void TRowRenderer::RenderScreen(QPainter& painter, const QRect& area)
{
    TTextStore& store = editor_.Store();
    {
        // The rows on the screen get their tokens first, where a paused pass has not reached them yet.
        const int32_t last = editor_.TopRow() + std::max(0, area.bottom()) / std::max(1, editor_.LineHeight()) + 1;
        // With top row 10, 20 pixel rows and an area ending at 199, last is 20, so tokens are
        // finished up to the start of row 20. If the text ends earlier, they are finished to its
        // end.
        editor_.FinishTokensTo(last < store.LineCount() ? store.RowStart(last) : INT32_MAX);
    }
    editor_.StyleFont(0);
    const TQP_Settings& s = Settings();
    const TMetrics m = ScreenMetrics();
    const int32_t lh = m.LineHeight;
    const int32_t clientW = editor_.viewport()->width();
    const int32_t clientH = editor_.viewport()->height();
    const bool gutterOn = s.HasOption(qpoShowGutter) && s.Gutter() > 0;
    const int32_t textLeft = editor_.TextLeft();
    const QPalette& pal = editor_.palette();
    const bool disabled = !editor_.isEnabled();
    const QColor defaultBack = disabled ? ColorToQColor(clSilver, pal) : ColorToQColor(uint32_t(StyleBack(s, 0)), pal);
    const QColor marginColour =
        ColorToQColor(uint32_t(s.MarginDefault() ? StyleBack(s, 0) : s.MarginColor()), pal);

    // Painting starts at a whole row: an area from y = 45 with 20 pixel rows gives slot 2, and the
    // first row is drawn from y = 40.
    const int32_t slot = std::max(0, area.top() / lh);
    int32_t index = editor_.TopRow() + slot;
    TRowPosition at = store.RowByIndex(index);
    // Line numbers: the logical line of the first row drawn.
    int32_t line = store.LineOfRow(index) + 1;
    const TQP_SelectionPair sel = editor_.GetSel();
    // The anchor may lie behind the caret; from here on the selection runs from selA up to, but
    // not including, selB.
    const int32_t selA = std::min(sel.Anchor, sel.Caret);
    const int32_t selB = std::max(sel.Anchor, sel.Caret);
    // With HideSelection on, the selection shows only while the editor has the focus.
    const bool selShown = selA != selB && (!editor_.HideSelection() || editor_.hasFocus());

    for (int32_t y = slot * lh; y <= area.bottom() && y < clientH; y += lh, ++index) {
        // A fresh record for each row, so no marker or selection flag is carried over from the row
        // above.
        TRowPaint rp;
        rp.Row = at.Row;
        rp.Index = index;
        rp.Start = at.RowStart;
        rp.Rect = QRect(textLeft, y, std::max(0, clientW - textLeft), lh);
        rp.Metrics = m;
        rp.LeftColumn = editor_.LeftColumn();
        rp.Disabled = disabled;
        rp.ShowAll = s.HasOption(qpoShowAllChars);
        TLineNode* row = at.Row;
        // The empty line after a final line break has no row of its own, but a number.
        const bool firstOfLine = row ? !(row->Marks & lmContinuation)
                                     : index == store.LineCount() && (index == 0 || store.RowByIndex(index - 1).Row->EndsInCR());
        if (row) {
            int glyph = 0;
            int32_t fore = 0, back = 0;
            // The code break is asked first and wins; the breakpoints are asked only when it gives
            // no style.
            rp.Marker = store.CodeBreak().GetLineStyle(rp.Start, glyph, fore, back) ||
                        store.Breakpoints().GetLineStyle(rp.Start, glyph, fore, back);
            if (rp.Marker) {
                rp.MarkerGlyph = glyph;
                rp.MarkerFore = fore;
                rp.MarkerBack = back;
            }
        }
        if (gutterOn)
            PaintGutter(painter, rp, line, firstOfLine);
        if (s.Margin() > 0)
            painter.fillRect(QRect(textLeft - s.Margin(), y, s.Margin(), lh), marginColour);
        // Below the text the position stays null, so the remaining slots down to the area's end
        // are cleared the same way.
        if (!row) {
            painter.fillRect(rp.Rect, defaultBack);
            PaintMarginLines(painter, y);
            continue;
        }

        // The selection is passed relative to the row and comes back as columns in the layout,
        // which PaintRowText compares its cells with.
        s.ExpandTabs(*row, selA - rp.Start, selB - rp.Start, rp.Layout, editor_.Store().CodePage());
        // The longest line grows as wider rows are met in painting; rows not yet drawn do not
        // count here.
        if (rp.Layout.Columns > store.MaxLineLength())
            store.SetMaxLineLength(rp.Layout.Columns);
        // The length without the closing CR, which is part of the row's text but not of what can
        // be seen.
        const int32_t content = row->Length - (row->EndsInCR() ? 1 : 0);
        rp.Selection = selShown && selA < rp.Start + row->Length && selB > rp.Start;
        // Decides whether the space behind the text is painted as selected. For "abc" and a CR
        // starting at 10, a selection from 11 to 14 takes in the CR and covers the end; one from
        // 11 to 13 does not. A last row without CR has nothing to run on into.
        rp.SelectionCoversEnd =
            rp.Selection && selA <= rp.Start + content && selB > rp.Start + content && (row->EndsInCR() || row->Next);
        bool handled = false;
        if (editor_.OnDrawLine) {
            TQP_LineDrawData data;
            data.Text = rp.Layout.Text;
            data.DC = &painter;
            data.Rect = rp.Rect;
            data.RowStart = rp.Start;
            data.LeftColumn = editor_.LeftColumn();
            const char last = data.Text.empty() ? '\0' : data.Text.back();
            // One is added unless the text ends in a CR or a blank: "abc" gives 4, and so does
            // "abc" with its CR.
            data.Length = int32_t(data.Text.size()) + (last == '\r' || last == ' ' ? 0 : 1);
            editor_.OnDrawLine(editor_, data);
            // A handled row skips the text and the range marks; the margin lines and the
            // bookkeeping below still happen.
            handled = data.Handled != 0;
        }
        if (!handled) {
            PaintRowText(painter, rp);
            PaintRangeMarks(painter, rp);
        }
        PaintMarginLines(painter, y);
        // Only the repaint mark goes: a pending highlighting pass still needs the others.
        row->Flags &= uint16_t(~lfRepaint);
        // The number rises only after a CR, so the rows of a wrapped line share one.
        if (row->EndsInCR())
            ++line;
        // The next row is reached through the link and the row's length, which saves a search by
        // index for each row.
        at = TRowPosition{row->Next, rp.Start + row->Length, index + 1};
    }
}

void TRowRenderer::PaintGutter(QPainter& painter, const TRowPaint& rp, int32_t lineNumber, bool firstOfLine)
{
    const TQP_Settings& s = Settings();
    const int32_t lh = rp.Metrics.LineHeight;
    const QRect g(0, rp.Rect.top(), s.Gutter(), lh);
    if (!editor_.GutterBackground().isNull() && editor_.GutterBackground().height() > 0) {
        // The tiles move with the text as it scrolls.
        const int32_t phase = int32_t((int64_t(editor_.TopRow()) * lh) % editor_.GutterBackground().height());
        // With top row 3, 16 pixel rows and a tile 20 high the phase is 48 % 20 = 8, and the tiles
        // begin 8 pixels higher.
        painter.setBrushOrigin(0, -phase);
        painter.fillRect(g, QBrush(editor_.GutterBackground()));
        // The origin stays in the painter's state, so it is put back for the brushes used later.
        painter.setBrushOrigin(0, 0);
    } else {
        painter.fillRect(g, ColorToQColor(uint32_t(s.GutterDefault() ? clScrollBar : s.GutterColor()), editor_.palette()));
    }
    // The white line near the right edge is left out of a gutter of 9 pixels or less.
    if (g.width() > 9) {
        painter.setPen(Qt::white);
        painter.drawLine(g.width() - 2, g.top(), g.width() - 2, g.bottom());
    }
    int glyph = -1;
    if (rp.Marker && rp.MarkerGlyph > 0) {
        // Marker glyphs count from 1, and 0 means none; such a marker falls through to the row's
        // own marks.
        glyph = rp.MarkerGlyph - 1;
    } else if (rp.Row) {
        uint16_t marks = rp.Row->Marks;
        // Without the option the continuation mark is masked out, so a lower mark on the same row
        // can show instead.
        if (!s.HasOption(qpoShowWrapGlyph))
            marks &= uint16_t(~lmContinuation);
        glyph = HighestBit(marks);
    }
    if (glyph >= 0) {
        // The glyph is centred in a taller row. In a lower one it starts at the top, and the clip
        // below keeps it out of the next row.
        const int top = g.top() + (lh > kGutterGlyphHeight ? (lh - kGutterGlyphHeight) / 2 : 0);
        painter.save();
        painter.setClipRect(g, Qt::IntersectClip);
        DrawTransparentGlyph(painter, QRect(1, top, kGutterGlyphWidth, kGutterGlyphHeight), GutterGlyphStrip(), glyph,
                             kGutterGlyphWidth);
        painter.restore();
        // A glyph takes the place of the line number.
        return;
    }
    if (!firstOfLine || !s.HasOption(qpoLineNumbers))
        return;
    const QFont font = GutterQFont(s.GutterFont());
    const QFontMetrics fm(font);
    // A 20 pixel row gives 6. With a font 16 pixels high the limit below brings that down to 4.
    int top = lh >= 9 ? (lh - 8) / 2 : 0;
    // A gutter font taller than that rule allows still ends inside the row.
    top = std::max(0, std::min(top, lh - fm.height()));
    painter.setFont(font);
    painter.setPen(ColorToQColor(uint32_t(s.GutterFont().Color), editor_.palette()));
    // drawText wants the baseline, hence the ascent; the text is cut to eight characters.
    painter.drawText(QPoint(2, g.top() + top + fm.ascent()), QString::number(lineNumber).left(8));
}

// Used for the screen and for print. It lays the visible characters out as cells, draws them in
// runs, fills the rest of the row and then adds the show-all glyphs. The cells stay in rp, where
// PaintRangeMarks finds its positions.
void TRowRenderer::PaintRowText(QPainter& painter, TRowPaint& rp)
{
    const TQP_Settings& s = Settings();
    const QPalette& pal = editor_.palette();
    TQuillopaneFonts* fonts = Fonts();
    if (!fonts) {
        // No style fonts (no painting user made them): the row stays empty rather than undrawn.
        painter.fillRect(rp.Rect, ColorToQColor(uint32_t(StyleBack(s, 0)), pal));
        return;
    }
    const TTabLayout& L = rp.Layout;
    const TLineNode& row = *rp.Row;
    const int32_t lh = rp.Metrics.LineHeight;
    const int32_t top = rp.Rect.top();
    // Tokens are looked up by the text's byte index, so a token list of another length is not used
    // and the row is drawn in the default style.
    const bool highlight = s.HasOption(qpoSyntaxHighlight) && L.Tokens.size() == L.Text.size();

    // The columns the row's TABs fill.
    std::vector<std::pair<int32_t, int32_t>> tabs;
    // The layout text has its TABs expanded, so the source row is needed to tell them from blanks.
    // A TAB reaching from column 2 to 4 gives the pair (2, 4), the end not included.
    if (row.Flags & lfHasTab)
        for (int32_t i = 0; i < row.Length; ++i)
            if (row.Text[i] == '\t')
                tabs.emplace_back(L.CharToCol[size_t(i)], L.CharToCol[size_t(i) + 1]);

    // Cells from the left column to the right edge (or the piece's end).
    rp.Cells.clear();
    const auto* t = reinterpret_cast<const unsigned char*>(L.Text.data());
    const size_t n = L.Text.size();
    // A negative end column means the row is not cut, as on the screen.
    const int32_t endColumn = rp.EndColumn < 0 ? INT_MAX : rp.EndColumn;
    const double right = rp.Rect.left() + rp.Rect.width();
    double x = rp.Rect.left();
    int32_t column = 0;
    size_t tab = 0;
    // Stays true if the loop runs out of text and not of room; the line end glyph depends on it.
    bool reachedEnd = true;
    for (size_t k = 0; k < n;) {
        if (column >= endColumn) {
            reachedEnd = false;
            break;
        }
        int len = 1;
        const char32_t ch = PageCharAt(rp.Layout.Page, t + k, n - k, len);
        const int cols = std::max(1, CharColumns(ch));
        // Characters scrolled out on the left get no cell, but their columns are still counted,
        // since the selection and the TAB ranges are given in columns of the whole row.
        if (column >= rp.LeftColumn) {
            if (x >= right) {
                reachedEnd = false;
                break;
            }
            TRowPaint::TCell cell;
            cell.Column = column;
            cell.Columns = cols;
            cell.X = x;
            cell.Char = ch;
            cell.Style = highlight ? s.GetStyleIndex(L.Tokens[k]) : 0;
            cell.Selected = rp.Selection && column >= L.SelStart && column < L.SelEnd;
            // Columns and TAB ranges both rise, so one index moving forward is enough for the row.
            while (tab < tabs.size() && tabs[tab].second <= column)
                ++tab;
            cell.FromTab = tab < tabs.size() && tabs[tab].first <= column;
            // With a fixed pitch the width comes from the column count, which keeps columns
            // aligned across styles. Otherwise the font's advance is used, with a TAB's cells
            // measured as blanks.
            cell.Width = rp.Metrics.Fixed ? double(cols) * rp.Metrics.Cell
                                          : fonts->Advance(cell.Style, cell.FromTab ? U' ' : ch);
            x += cell.Width;
            rp.Cells.push_back(cell);
        }
        column += cols;
        k += size_t(len);
    }

    // Later rules override earlier ones: style, line marker, selection, then black on white for
    // mono print. The grey of a disabled editor replaces only backgrounds that are not selected.
    auto colours = [&](uint8_t style, bool selected, QColor& fg, QColor& bg) {
        int32_t f = StyleFore(s, style), b = StyleBack(s, style);
        if (rp.Marker) {
            f = rp.MarkerFore;
            b = rp.MarkerBack;
        }
        if (selected) {
            if (rp.Marker) {
                // A selected marker row swaps the marker's own two colours, so that the selection
                // can be told from the marker.
                std::swap(f, b);
            } else {
                f = s.SelTextDefault() ? clHighlightText : s.SelTextColor();
                b = s.SelBackDefault() ? clHighlight : s.SelTextBack();
            }
        }
        if (rp.Mono) {
            f = clBlack;
            b = clWhite;
        }
        fg = ColorToQColor(uint32_t(f), pal);
        bg = rp.Disabled && !selected ? ColorToQColor(clSilver, pal) : ColorToQColor(uint32_t(b), pal);
    };

    // Runs of one style and one selection state: one background, one glyph run.
    std::vector<QColor> cellBack(rp.Cells.size());
    QString chars;
    QVector<quint32> glyphs;
    QVector<QPointF> positions;
    std::vector<size_t> cellOf;
    const bool asWords = TakesOutlines(painter);
    for (size_t a = 0; a < rp.Cells.size();) {
        size_t b = a + 1;
        // The style and the selection state must both match, because a run is drawn with one font
        // and one pair of colours.
        while (b < rp.Cells.size() && rp.Cells[b].Style == rp.Cells[a].Style &&
               rp.Cells[b].Selected == rp.Cells[a].Selected)
            ++b;
        QColor fg, bg;
        colours(rp.Cells[a].Style, rp.Cells[a].Selected, fg, bg);
        // Both edges are rounded from cell positions, so the end of one run equals the start of
        // the next and no gap or overlap shows between their backgrounds.
        const int x0 = int(std::lround(rp.Cells[a].X));
        const int x1 = int(std::lround(rp.Cells[b - 1].X + rp.Cells[b - 1].Width));
        // With a transparent text the page keeps what the header and footer handler has painted
        // there.
        if (!rp.Transparent)
            painter.fillRect(QRect(x0, top, x1 - x0, lh), bg);
        // Kept for the show-all glyphs, which take the inverse of the background they stand on.
        std::fill(cellBack.begin() + ptrdiff_t(a), cellBack.begin() + ptrdiff_t(b), bg);

        const QRawFont& raw = fonts->RawFont(rp.Cells[a].Style);
        const double baseline = top + raw.ascent();
        // Qt would put a glyph run's decoration at the run's origin, x = 0 here, so the lines are drawn
        // below (and Qt's left off): under the run's cells, blanks included, as a browser does.
        const QFont& styled = fonts->Font(rp.Cells[a].Style);
        const bool decorated = styled.underline() || styled.strikeOut();
        std::optional<QFont> undecorated;
        if (decorated) {
            undecorated.emplace(styled);
            undecorated->setUnderline(false);
            undecorated->setStrikeOut(false);
        }
        const QFont& plain = decorated ? *undecorated : styled;
        chars.clear();
        positions.clear();
        cellOf.clear();
        std::vector<size_t> fallback;
        for (size_t i = a; i < b; ++i) {
            const TRowPaint::TCell& c = rp.Cells[i];
            char32_t shown = c.Char;
            // TABs and blanks consist of background alone; the gap they leave in cellOf splits the
            // words for DrawWords.
            if (c.FromTab || shown == ' ')
                continue;
            if (shown < 32) {
                // A control character ending a run is not drawn; inside one it shows as ".".
                if (i + 1 == b)
                    continue;
                shown = '.';
            }
            // Characters above 0xFFFF need two QChars. Setting them aside keeps one entry in chars
            // per position and per glyph.
            if (shown > 0xFFFF) {
                fallback.push_back(i);
                continue;
            }
            chars.append(QChar(char16_t(shown)));
            positions.append(QPointF(c.X, 0));
            cellOf.push_back(i);
        }
        painter.setPen(fg);
        if (!chars.isEmpty() && asWords) {
            DrawWords(painter, plain, chars, positions, cellOf, baseline);
        } else if (!chars.isEmpty()) {
            glyphs.resize(chars.size());
            int count = int(glyphs.size());
            // count goes in as the room in glyphs and comes back as the number of glyphs, which
            // must equal the number of characters for the positions to fit.
            raw.glyphIndexesForChars(chars.constData(), int(chars.size()), glyphs.data(), &count);
            if (count == chars.size()) {
                // Characters the font lacks are drawn through the font's fallbacks.
                QVector<quint32> found;
                QVector<QPointF> where;
                for (int i = 0; i < count; ++i) {
                    // Glyph 0 is the font's sign for a missing character; such characters are
                    // drawn one by one as text and stay out of the run.
                    if (glyphs[i] != 0) {
                        found.append(glyphs[i]);
                        where.append(positions[i]);
                    } else {
                        painter.setFont(plain);
                        painter.drawText(QPointF(positions[i].x(), baseline), QString(chars[i]));
                    }
                }
                QGlyphRun run;
                run.setRawFont(raw);
                run.setGlyphIndexes(found);
                run.setPositions(where);
                // The positions hold the x places with y at 0, so the common baseline is given as
                // the origin of the run.
                painter.drawGlyphRun(QPointF(0, baseline), run);
            }
        }
        for (size_t i : fallback) {
            painter.setFont(plain);
            painter.drawText(QPointF(rp.Cells[i].X, baseline), QString::fromUcs4(&rp.Cells[i].Char, 1));
        }
        if (decorated) {
            // A line is at least one pixel thick, however small the font.
            const double thickness = std::max(1.0, std::round(raw.lineThickness()));
            // Inside the row, so that the next row's background does not cover it.
            const double lowest = top + lh - thickness;
            const auto line = [&](double y) { painter.fillRect(QRectF(x0, std::min(y, lowest), x1 - x0, thickness), fg); };
            if (styled.underline())
                line(std::round(baseline + std::max(1.0, raw.underlinePosition())));
            // The line sits a third of the ascent above the baseline: with an ascent of 12, 4
            // pixels up.
            if (styled.strikeOut())
                line(std::round(baseline - raw.ascent() / 3));
        }
        a = b;
    }

    // The rest of the row: the selection's background where the selection runs on, else the default style's.
    const double end = rp.Cells.empty() ? rp.Rect.left() : rp.Cells.back().X + rp.Cells.back().Width;
    const int restLeft = int(std::lround(end));
    // Nothing is filled when the cells already reach the right edge or the text is transparent.
    if (restLeft < rp.Rect.left() + rp.Rect.width() && !rp.Transparent) {
        QColor fg, bg;
        colours(0, rp.SelectionCoversEnd, fg, bg);
        // A marker colours its row's text only. The space behind it has the default background,
        // unless the selection runs on, which then shows in the marker's text colour.
        if (rp.SelectionCoversEnd && rp.Marker)
            bg = ColorToQColor(uint32_t(rp.MarkerFore), pal);
        else if (!rp.SelectionCoversEnd)
            bg = rp.Disabled ? ColorToQColor(clSilver, pal)
                             : ColorToQColor(uint32_t(rp.Mono ? clWhite : StyleBack(s, 0)), pal);
        painter.fillRect(QRect(restLeft, top, rp.Rect.left() + rp.Rect.width() - restLeft, lh), bg);
    }

    if (!rp.ShowAll)
        return;
    for (size_t i = 0; i < rp.Cells.size(); ++i) {
        const TRowPaint::TCell& c = rp.Cells[i];
        if (c.FromTab) {
            // The glyph goes on the TAB's first column, so a TAB that starts left of the view
            // shows none.
            const bool tabStart = std::any_of(tabs.begin(), tabs.end(), [&](auto& r) { return r.first == c.Column; });
            if (const QImage* g = fonts->ShowAllGlyph(sgTab); g && tabStart)
                DrawMask(painter, QPointF(c.X, top), *g, Inverse(cellBack[i]));
        } else if (c.Char == ' ') {
            painter.setFont(fonts->Font(c.Style));
            painter.setPen(Inverse(cellBack[i]));
            // The dot is centred in its blank: in a cell 8 wide, a dot 2 wide starts 3 pixels in.
            const double dot = fonts->Advance(c.Style, U'.');
            painter.drawText(QPointF(c.X + (c.Width - dot) / 2, top + fonts->RawFont(c.Style).ascent()), QString("."));
        }
    }
    // The end glyph needs the row drawn from column 0 to its end, so it is missing when the view
    // is scrolled sideways and on later print pieces.
    if (rp.LeftColumn == 0 && reachedEnd) {
        const bool cr = row.EndsInCR();
        const QImage* g = fonts->ShowAllGlyph(cr ? sgLineEnd : sgWrap);
        // A row without CR gets the wrap glyph only under word wrap and with a row after it; the
        // last row of the text gets none.
        if (g && (cr || (editor_.WordWrap() && row.Next))) {
            double at = end;
            // If the CR has a cell of its own, the glyph covers that cell instead of standing
            // behind it.
            if (cr && !rp.Cells.empty() && rp.Cells.back().Char == '\r')
                at = rp.Cells.back().X;
            const QColor back = rp.Cells.empty() || !cr ? ColorToQColor(uint32_t(StyleBack(s, 0)), pal) : cellBack.back();
            DrawMask(painter, QPointF(at, top), *g, Inverse(back));
        }
    }
}

// Must come after PaintRowText for the same row, as it reads the cells left there.
void TRowRenderer::PaintRangeMarks(QPainter& painter, const TRowPaint& rp)
{
    TTextStore& store = editor_.Store();
    TObjectList* list = store.MarkList();
    if (!list || !list->First())
        return;
    const TLineNode& row = *rp.Row;
    const int32_t rs = rp.Start, re = rp.Start + row.Length;
    const int32_t content = row.Length - (row.EndsInCR() ? 1 : 0);
    // Turns a text offset into a pixel place by way of its column. The first drawn cell at or
    // after that column counts, so a mark that begins left of the view starts at the first cell;
    // past the last cell it is that cell's right edge.
    auto xOf = [&](int32_t offset) -> double {
        const int32_t i = std::clamp(offset - rs, 0, content);
        const int32_t column = rp.Layout.CharToCol[size_t(i)];
        for (const TRowPaint::TCell& c : rp.Cells)
            if (c.Column >= column)
                return c.X;
        return rp.Cells.empty() ? rp.Rect.left() : rp.Cells.back().X + rp.Cells.back().Width;
    };
    const int32_t clientW = editor_.viewport()->width();
    for (TQP_Mark* m = list->NextMarkInRange(rs, re, nullptr); m; m = list->NextMarkInRange(rs, re, m)) {
        // A mark may span several rows, so both ends are cut to this row and its CR is left out.
        const int x0 = int(std::lround(xOf(std::max(m->Start, rs))));
        const int x1 = int(std::lround(xOf(std::min(m->End, rs + content))));
        const QRect rect(x0, rp.Rect.top(), std::max(0, x1 - x0), rp.Metrics.LineHeight - 1);
        if (editor_.OnDrawMark) {
            // The handler draws the mark instead of the zigzag and may change it.
            editor_.OnDrawMark(editor_, painter, rect, *m);
            continue;
        }
        painter.setPen(ColorToQColor(clRed, editor_.palette()));
        const int bottom = rect.bottom();
        QPolygon zigzag;
        bool low = true;
        // The points lie 3 pixels apart and alternate between the bottom line and 2 pixels above:
        // from x0 = 10 they are at 10 low, 13 high, 16 low.
        for (int x = x0; x <= std::min(x1, clientW); x += 3, low = !low)
            zigzag << QPoint(x, low ? bottom : bottom - 2);
        // A mark less than 3 pixels wide has a single point, which makes no line.
        if (zigzag.size() > 1)
            painter.drawPolyline(zigzag);
    }
}

// Called for each slot, those below the text included, so the lines run on past the last row.
void TRowRenderer::PaintMarginLines(QPainter& painter, int32_t top)
{
    const TQP_Settings& s = Settings();
    const int32_t lh = std::max(1, editor_.LineHeight());
    // Margin columns scrolled out on either side are skipped; both border columns count as
    // visible.
    auto visible = [&](int32_t column) { return column >= editor_.LeftColumn() && column <= editor_.LeftColumn() + editor_.VisibleColumns(); };
    const QColor silver = ColorToQColor(clSilver, editor_.palette());
    if (s.HasOption(qpoShowRMargin) && visible(s.RightMargin())) {
        const int x = editor_.DisplayColToPixel(s.RightMargin());
        painter.setPen(silver);
        painter.drawLine(x, top, x, top + lh - 1);
    }
    // The wrap column is drawn only when it is in use: word wrap on, its option set and a column
    // of 1 or more.
    if (editor_.WordWrap() && s.HasOption(qpoShowWrapColumn) && s.WrapAtColumn() >= 1 && visible(s.WrapAtColumn())) {
        const int x = editor_.DisplayColToPixel(s.WrapAtColumn());
        painter.setPen(silver);
        // Dotted: every other pixel, in step across the rows.
        for (int y = top + (top & 1); y < top + lh; y += 2)
            painter.drawPoint(x, y);
    }
}

void TRowRenderer::PaintFocusLine(QPainter& painter, int32_t y)
{
    painter.setPen(Inverse(ColorToQColor(uint32_t(StyleBack(Settings(), 0)), editor_.palette())));
    const int32_t left = editor_.TextLeft(), right = editor_.ClientWidth(), lh = editor_.LineHeight();
    // Two lines frame the row, at its first and last pixel line, without touching the gutter.
    painter.drawLine(left, y, right, y);
    painter.drawLine(left, y + lh - 1, right, y + lh - 1);
}

void TRowRenderer::PaintCaret(QPainter& painter, const QRect& caret)
{
    // The fill hides what lies beneath, so the caret goes away only when the row is painted again.
    painter.fillRect(caret, Inverse(ColorToQColor(uint32_t(StyleBack(Settings(), 0)), editor_.palette())));
}

// ---- printouts ----

void TRowRenderer::RenderPageAt(QPoint at, TRequest& request)
{
    QPainter& canvas = *request.Canvas;
    TPainterState state(canvas);
    // Moving the origin first lets the clip, the white fill and RenderPrint work in the page's own
    // coordinates.
    canvas.translate(at);
    canvas.setClipRect(request.Rect, Qt::IntersectClip);
    canvas.fillRect(request.Rect, Qt::white);
    RenderPrint(request);
}

TRowRenderer::TMetrics TRowRenderer::PrintMetrics() const
{
    TMetrics m;
    const QFont& font = Fonts() ? Fonts()->Font(0) : editor_.font();
    QFont probe = font;
    // Heights are measured in bold italic, so that rows have room for the heavier styles as well.
    probe.setBold(true);
    probe.setItalic(true);
    const QFontMetricsF bold(probe);
    // At least one pixel is added between rows: a height of 15.4 without leading gives a text
    // height of 15 and rows of 16.
    const int32_t leading = int32_t(std::lround(std::max(0.0, bold.leading()))) + 1;
    m.TextHeight = std::max(1, int32_t(std::lround(bold.height())));
    m.LineHeight = m.TextHeight + leading;
    // Equal widths for a narrow and a wide letter are taken as the sign of a fixed pitch.
    m.Fixed = bold.horizontalAdvance(QLatin1Char('i')) == bold.horizontalAdvance(QLatin1Char('W'));
    // A fixed pitch cell is the plain font's width; for a proportional font the bold average
    // stands in as the column unit.
    const double cell = m.Fixed ? QFontMetricsF(font).horizontalAdvance(QLatin1Char('W')) : bold.averageCharWidth();
    m.Cell = std::max(1, int32_t(std::lround(cell)));
    return m;
}

void TRowRenderer::RenderPrint(TRequest& request)
{
    TTextStore& store = editor_.Store();
    // A printout may reach any row, so the tokens are finished to the end of the text first.
    editor_.FinishTokensTo(INT32_MAX);
    const TQP_Settings& s = Settings();
    const TMetrics m = PrintMetrics();
    const int32_t lh = m.LineHeight;
    QPainter& p = *request.Canvas;
    const QRect page = request.Rect;
    const bool lineNos = s.HasOption(qpoPrintLineNos);
    const QFont& textFont = Fonts() ? Fonts()->Font(0) : editor_.font();
    const QFontMetricsF textMetrics(textFont);
    const QString title = BytesToQString(editor_.PrintTitle());
    // The time is taken once, so the pages of one printout carry the same stamp.
    const QDateTime now = QDateTime::currentDateTime();
    const QString stamp = QLocale::system().toString(now.date(), QLocale::ShortFormat) + " - " +
                          QLocale::system().toString(now.time(), QLocale::ShortFormat);

    int32_t textTop = page.top(), textBottom = page.top() + page.height(), textRight = page.left() + page.width();
    int32_t textLeft = page.left();
    bool transparent = false;
    // For a foreign canvas a single page is wanted, but the pages before it are still laid out,
    // undrawn, because their breaks decide where it begins. The first page counts as page 1.
    bool drawing = !request.ForeignCanvas || request.Page == 1;
    int32_t y = 0;

    auto plainText = [&](const QRect& box, int flags, const QString& text) {
        p.fillRect(box, Qt::white);
        p.setPen(Qt::black);
        p.setFont(textFont);
        p.drawText(box, flags, text);
    };
    auto startPage = [&] {
        // The text area is set anew for each page, since the handler may leave a different one
        // every time.
        textTop = page.top();
        textBottom = page.top() + page.height();
        textRight = page.left() + page.width();
        textLeft = page.left();
        if (editor_.OnPrintHeaderFooter) {
            QRect r = page;
            transparent = false;
            {
                TPainterState state(p);
                // The handler runs for undrawn pages too, because its rectangle decides how many
                // rows fit. The empty clip keeps its drawing off the canvas.
                if (!drawing)
                    p.setClipRect(QRect(0, 0, 0, 0));
                editor_.OnPrintHeaderFooter(editor_, p, r, transparent);
            }
            // What the handler leaves in the rectangle is the area the text may use.
            textTop = r.top();
            textBottom = r.top() + r.height();
            textRight = r.left() + r.width();
            textLeft = r.left();
        } else {
            const bool file = s.HasOption(qpoPrintFilename), date = s.HasOption(qpoPrintDate);
            const bool pages = s.HasOption(qpoPrintPageNos);
            // The date takes its own width at the right; the title has the rest of the line.
            const int32_t stampWidth =
                date ? std::min(page.width(), int32_t(std::ceil(QFontMetricsF(textFont, p.device()).horizontalAdvance(stamp))) +
                                                  m.Cell)
                     : 0;
            const QRect first(page.left(), page.top(), page.width() - stampWidth, lh);
            if (drawing && file)
                plainText(first, Qt::AlignLeft | Qt::AlignTop, title);
            if (drawing && date)
                plainText(QRect(page.left() + page.width() - stampWidth, page.top(), stampWidth, lh),
                          Qt::AlignRight | Qt::AlignTop, stamp);
            if (file || date) {
                if (drawing) {
                    p.setPen(Qt::black);
                    p.drawLine(page.left(), page.top() + 2 * lh, page.left() + page.width() - 1, page.top() + 2 * lh);
                }
                // Set whether the page is drawn or not, so that skipped pages break at the same
                // rows as drawn ones.
                textTop = page.top() + 3 * lh;
            }
            if (pages) {
                const int32_t bottom = page.top() + page.height();
                if (drawing) {
                    plainText(QRect(page.left(), bottom - lh * 5 / 2, page.width(), lh), Qt::AlignHCenter | Qt::AlignTop,
                              QString("- %1 -").arg(request.PageCounter));
                    p.setPen(Qt::black);
                    p.drawLine(page.left(), bottom - 3 * lh, page.left() + page.width() - 1, bottom - 3 * lh);
                }
                // With 20 pixel rows and a page ending at 1000, the text stops at 920, the line is
                // at 940 and the page number stands between 950 and 970.
                textBottom = bottom - 4 * lh;
            }
        }
        // Ten cells for the numbers: six digits and the colon take seven, and the rest is a gap
        // before the text.
        if (lineNos)
            textLeft += 10 * m.Cell;
        y = textTop;
    };
    // Returns false once the page to render has been passed.
    auto nextPage = [&] {
        ++request.PageCounter;
        if (request.ForeignCanvas) {
            // Once the wanted page is full and another would begin, false ends RenderPrint at
            // once, with the counter one past that page.
            if (request.PageCounter > request.Page)
                return false;
            drawing = request.PageCounter == request.Page;
        } else if (request.NewCanvasPage) {
            // The callback supplies the next page for the same painter, which is then clipped and
            // cleared before the header is drawn.
            request.NewCanvasPage(request.PageCounter);
            PreparePageCanvas(p, page);
        } else {
            request.Printer->newPage();
        }
        startPage();
        return true;
    };

    startPage();
    // First and Last count rows from 1 and include both ends: 3 to 5 starts at index 2 and prints
    // three rows.
    TRowPosition at = store.RowByIndex(request.LinesOnly ? request.First - 1 : 0);
    int32_t line = at.Row ? store.LineOfRow(at.RowIndex) + 1 : 1;
    int32_t rowsLeft = request.LinesOnly ? request.Last - request.First + 1 : INT32_MAX;
    bool pageFull = false;
    for (TLineNode* row = at.Row; row && rowsLeft > 0; row = row->Next, --rowsLeft) {
        TRowPaint rp;
        rp.Row = row;
        rp.Metrics = m;
        rp.Mono = editor_.MonoPrint();
        // The printout shows what the screen shows, the glyphs of TABs, blanks and line ends included.
        rp.ShowAll = s.HasOption(qpoShowAllChars);
        s.ExpandTabs(*row, 0, 0, rp.Layout, editor_.Store().CodePage());
        // One column is held back at the right: 800 pixels with 8 pixel cells give 99 columns. It
        // is worked out for each row because the text area can change with the page.
        const int32_t width = (textRight - textLeft) / m.Cell - 1;
        const bool firstOfLine = !(row->Marks & lmContinuation);
        bool firstPiece = true;
        for (const auto& [from, to] : PrintPieces(rp.Layout, s.HasOption(qpoPrintWrap), width)) {
            // A new page waits until another piece has to be printed, so a text that exactly fills
            // its last page is not followed by an empty one.
            if (pageFull) {
                if (!nextPage())
                    return;
                pageFull = false;
            }
            if (drawing) {
                rp.Rect = QRect(textLeft, y, std::max(0, textRight - textLeft), lh);
                // The piece's start is passed like a scroll position, so PaintRowText puts it at
                // the left edge and stops at its end column.
                rp.LeftColumn = from;
                rp.EndColumn = to;
                rp.Transparent = transparent;
                PaintRowText(p, rp);
                // The number stands beside the first piece of a line's first row; wrapped rows and
                // later pieces leave the column blank.
                if (lineNos && firstOfLine && firstPiece) {
                    const QRect box(page.left(), y, std::max(0, textLeft - page.left()), lh);
                    TPainterState state(p);
                    p.setClipRect(box, Qt::IntersectClip);
                    p.fillRect(box, Qt::white);
                    p.setPen(Qt::black);
                    p.setFont(textFont);
                    p.drawText(QPointF(box.left(), y + textMetrics.ascent()), QString::asprintf("%6d:", int(line)));
                }
            }
            firstPiece = false;
            // The place moves on for undrawn pieces as well, which keeps the count of rows per
            // page right.
            y += lh;
            // Tests whether one more row fits: with 20 pixel rows and a bottom of 920, a row at
            // 900 still does, and one at 920 does not.
            pageFull = y + lh > textBottom;
        }
        if (row->EndsInCR())
            ++line;
    }
    // y already lies below the last row, so the place handed back leaves one row free.
    request.Y = y + lh;
    if (request.ForeignCanvas)
        request.PageCounter = -1;
}
