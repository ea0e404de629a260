// Painting of the editor: rows in style runs, the selection, the gutter, line markers, range marks, margin lines,
// the show-all-characters glyphs and the caret.
#include "editor/control/quillopane_paint.h"
#include "editor/control/quillopane_fonts.h"
#include "editor/core/text/breakpoints.h"
#include "editor/core/text/range_marks.h"
#include "editor/core/text/text_store.h"
#include "platform/codepage.h"
#include "platform/gui/system_colors.h"
#include <QApplication>
#include <QGlyphRun>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleHints>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr int32_t clSilver = 0xC0C0C0;
constexpr int32_t clRed = 0x0000FF;

QColor Inverse(const QColor& c) { return QColor(255 - c.red(), 255 - c.green(), 255 - c.blue()); }

// A glyph mask drawn in one colour (the computed form of an inverting copy).
void DrawMask(QPainter& painter, QPointF at, const QImage& mask, const QColor& colour)
{
    QImage tinted = mask;
    QPainter p(&tinted);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(tinted.rect(), colour);
    p.end();
    painter.drawImage(at, tinted);
}

// Engines that are not extended (a QPicture, a recorded preview page) get glyph runs as outlines: the
// printout played from them would hold no text. They get the words as text.
bool TakesOutlines(const QPainter& painter)
{
    return painter.paintEngine() && !painter.paintEngine()->isExtended();
}

// The characters as text, each run of neighbouring cells (cellOf counts them) from its first cell's place.
void DrawWords(QPainter& painter, const QFont& font, const QString& chars, const QVector<QPointF>& positions,
               const std::vector<size_t>& cellOf, double baseline)
{
    painter.setFont(font);
    for (qsizetype i = 0; i < chars.size();) {
        qsizetype j = i + 1;
        while (j < chars.size() && cellOf[size_t(j)] == cellOf[size_t(j - 1)] + 1)
            ++j;
        painter.drawText(QPointF(positions[i].x(), baseline), chars.mid(i, j - i));
        i = j;
    }
}

TQuillopaneFonts* FontsOf(const TQP_Settings& settings)
{
    return dynamic_cast<TQuillopaneFonts*>(settings.StyleFonts());
}

// A style's colour; with its default flag the default style's, and with that one's flag the system colour.
int32_t StyleColour(const TQP_Settings& s, int style, bool back)
{
    auto colour = [back](const TQP_StyleEntry& e) { return back ? e.BackColor : e.ForeColor; };
    auto byDefault = [back](const TQP_StyleEntry& e) { return back ? e.BackDefault : e.ForeDefault; };
    const TQP_StyleEntry& e = s.GetTokenStyle(style);
    if (!byDefault(e))
        return colour(e);
    const TQP_StyleEntry& d = s.GetTokenStyle(0);
    return byDefault(d) ? (back ? clWindow : clWindowText) : colour(d);
}

int32_t StyleFore(const TQP_Settings& s, int style) { return StyleColour(s, style, false); }
int32_t StyleBack(const TQP_Settings& s, int style) { return StyleColour(s, style, true); }

QFont GutterQFont(const TQP_FontData& data)
{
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
    int n = -1;
    for (int i = 0; i < 16; ++i)
        if (bits & (1u << i))
            n = i;
    return n;
}

} // namespace

// ---- the paint event ----

TCustomQuillopane::TRenderMetrics TCustomQuillopane::ScreenMetrics()
{
    TRenderMetrics m;
    m.Cell = std::max(1, layout_.CharWidth());
    m.LineHeight = std::max(1, layout_.LineHeight());
    m.TextHeight = layout_.TextHeight();
    m.Fixed = layout_.FixedPitch();
    return m;
}

void TCustomQuillopane::paintEvent(QPaintEvent* event)
{
    // Painting waits while the view is locked or being rebuilt; what is on the screen stays.
    if (!redraw_ || updateLock_ || printing_ || loading_ || destroying_)
        return;
    QPainter painter(viewport());
    RenderScreen(painter, event->rect());
    if (showFocusLine_) {
        const int32_t y = OffsetToPoint(sel_.Caret()).y();
        if (y >= 0) {
            const QColor c = Inverse(ColorToQColor(uint32_t(StyleBack(*settingsInUse_, 0)), palette()));
            painter.setPen(c);
            painter.drawLine(TextLeft(), y, ClientWidth(), y);
            painter.drawLine(TextLeft(), y + layout_.LineHeight() - 1, ClientWidth(), y + layout_.LineHeight() - 1);
        }
    }
    PaintCaret(painter);
    if (OnAfterPaint) {
        painter.save();
        OnAfterPaint(*this, painter);
        painter.restore();
    }
}

void TCustomQuillopane::RenderScreen(QPainter& painter, const QRect& area)
{
    {
        // The rows on the screen get their tokens first, where a paused pass has not reached them yet.
        const int32_t last = topRow_ + std::max(0, area.bottom()) / std::max(1, layout_.LineHeight()) + 1;
        FinishTokensTo(last < doc_->LineCount() ? doc_->RowStart(last) : INT32_MAX);
    }
    StyleFont(0);
    const TQP_Settings& s = *settingsInUse_;
    const TRenderMetrics m = ScreenMetrics();
    const int32_t lh = m.LineHeight;
    const int32_t clientW = viewport()->width();
    const int32_t clientH = viewport()->height();
    const bool gutterOn = s.HasOption(qpoShowGutter) && s.Gutter() > 0;
    const int32_t textLeft = TextLeft();
    const QPalette& pal = palette();
    const bool disabled = !isEnabled();
    const QColor defaultBack = disabled ? ColorToQColor(clSilver, pal) : ColorToQColor(uint32_t(StyleBack(s, 0)), pal);
    const QColor marginColour =
        ColorToQColor(uint32_t(s.MarginDefault() ? StyleBack(s, 0) : s.MarginColor()), pal);

    const int32_t slot = std::max(0, area.top() / lh);
    int32_t index = topRow_ + slot;
    TRowPosition at = doc_->RowByIndex(index);
    // Line numbers: the logical line of the first row drawn.
    int32_t line = doc_->LineOfRow(index) + 1;
    const int32_t selA = std::min(sel_.Anchor(), sel_.Caret());
    const int32_t selB = std::max(sel_.Anchor(), sel_.Caret());
    const bool selShown = selA != selB && (!hideSelection_ || hasFocus());

    for (int32_t y = slot * lh; y <= area.bottom() && y < clientH; y += lh, ++index) {
        TRowPaint rp;
        rp.Row = at.Row;
        rp.Index = index;
        rp.Start = at.RowStart;
        rp.Rect = QRect(textLeft, y, std::max(0, clientW - textLeft), lh);
        rp.Metrics = m;
        rp.LeftColumn = leftColumn_;
        rp.Disabled = disabled;
        rp.ShowAll = s.HasOption(qpoShowAllChars);
        TLineNode* row = at.Row;
        // The empty line after a final line break has no row of its own, but a number.
        const bool firstOfLine = row ? !(row->Marks & lmContinuation)
                                     : index == doc_->LineCount() && (index == 0 || doc_->RowByIndex(index - 1).Row->EndsInCR());
        if (row) {
            int glyph = 0;
            int32_t fore = 0, back = 0;
            rp.Marker = doc_->CodeBreak().GetLineStyle(rp.Start, glyph, fore, back) ||
                        doc_->Breakpoints().GetLineStyle(rp.Start, glyph, fore, back);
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
        if (!row) {
            painter.fillRect(rp.Rect, defaultBack);
            PaintMarginLines(painter, y);
            continue;
        }

        s.ExpandTabs(*row, selA - rp.Start, selB - rp.Start, rp.Layout);
        if (rp.Layout.Columns > doc_->MaxLineLength())
            doc_->SetMaxLineLength(rp.Layout.Columns);
        const int32_t content = row->Length - (row->EndsInCR() ? 1 : 0);
        rp.Selection = selShown && selA < rp.Start + row->Length && selB > rp.Start;
        rp.SelectionCoversEnd =
            rp.Selection && selA <= rp.Start + content && selB > rp.Start + content && (row->EndsInCR() || row->Next);
        bool handled = false;
        if (OnDrawLine) {
            TQP_LineDrawData data;
            data.Text = rp.Layout.Text;
            data.DC = &painter;
            data.Rect = rp.Rect;
            data.RowStart = rp.Start;
            data.LeftColumn = leftColumn_;
            const char last = data.Text.empty() ? '\0' : data.Text.back();
            data.Length = int32_t(data.Text.size()) + (last == '\r' || last == ' ' ? 0 : 1);
            OnDrawLine(*this, data);
            handled = data.Handled != 0;
        }
        if (!handled) {
            PaintRowText(painter, rp);
            PaintRangeMarks(painter, rp);
        }
        PaintMarginLines(painter, y);
        // Only the repaint mark goes: a pending highlighting pass still needs the others.
        row->Flags &= uint16_t(~lfRepaint);
        if (row->EndsInCR())
            ++line;
        at = TRowPosition{row->Next, rp.Start + row->Length, index + 1};
    }
}

void TCustomQuillopane::PaintGutter(QPainter& painter, const TRowPaint& rp, int32_t lineNumber, bool firstOfLine)
{
    const TQP_Settings& s = *settingsInUse_;
    const int32_t lh = rp.Metrics.LineHeight;
    const QRect g(0, rp.Rect.top(), s.Gutter(), lh);
    if (!gutterBackground_.isNull() && gutterBackground_.height() > 0) {
        // The tiles move with the text as it scrolls.
        const int32_t phase = int32_t((int64_t(topRow_) * lh) % gutterBackground_.height());
        painter.setBrushOrigin(0, -phase);
        painter.fillRect(g, QBrush(gutterBackground_));
        painter.setBrushOrigin(0, 0);
    } else {
        painter.fillRect(g, ColorToQColor(uint32_t(s.GutterDefault() ? clScrollBar : s.GutterColor()), palette()));
    }
    if (g.width() > 9) {
        painter.setPen(Qt::white);
        painter.drawLine(g.width() - 2, g.top(), g.width() - 2, g.bottom());
    }
    int glyph = -1;
    if (rp.Marker && rp.MarkerGlyph > 0) {
        glyph = rp.MarkerGlyph - 1;
    } else if (rp.Row) {
        uint16_t marks = rp.Row->Marks;
        if (!s.HasOption(qpoShowWrapGlyph))
            marks &= uint16_t(~lmContinuation);
        glyph = HighestBit(marks);
    }
    if (glyph >= 0) {
        const int top = g.top() + (lh > kGutterGlyphHeight ? (lh - kGutterGlyphHeight) / 2 : 0);
        painter.save();
        painter.setClipRect(g, Qt::IntersectClip);
        DrawTransparentGlyph(painter, QRect(1, top, kGutterGlyphWidth, kGutterGlyphHeight), GutterGlyphStrip(), glyph,
                             kGutterGlyphWidth);
        painter.restore();
        return;
    }
    if (!firstOfLine || !s.HasOption(qpoLineNumbers))
        return;
    const QFont font = GutterQFont(s.GutterFont());
    const QFontMetrics fm(font);
    int top = lh >= 9 ? (lh - 8) / 2 : 0;
    // A gutter font taller than that rule allows still ends inside the row.
    top = std::max(0, std::min(top, lh - fm.height()));
    painter.setFont(font);
    painter.setPen(ColorToQColor(uint32_t(s.GutterFont().Color), palette()));
    painter.drawText(QPoint(2, g.top() + top + fm.ascent()), QString::number(lineNumber).left(8));
}

int32_t TCustomQuillopane::GutterWidthForLines(int32_t lineCount) const
{
    // The widest number of that many digits as PaintGutter draws it: from x = 2, clear of its line at the
    // right edge.
    int digits = 1;
    for (int32_t n = lineCount; n >= 10 && digits < 8; n /= 10)
        ++digits;
    const QFontMetrics fm(GutterQFont(settingsInUse_->GutterFont()));
    int widest = 0;
    for (char c = '0'; c <= '9'; ++c)
        widest = std::max(widest, fm.horizontalAdvance(QLatin1Char(c)));
    return 2 + digits * widest + 3;
}

void TCustomQuillopane::PaintRowText(QPainter& painter, TRowPaint& rp)
{
    const TQP_Settings& s = *settingsInUse_;
    const QPalette& pal = palette();
    TQuillopaneFonts* fonts = FontsOf(s);
    if (!fonts) {
        // No style fonts (no painting user made them): the row stays empty rather than undrawn.
        painter.fillRect(rp.Rect, ColorToQColor(uint32_t(StyleBack(s, 0)), pal));
        return;
    }
    const TTabLayout& L = rp.Layout;
    const TLineNode& row = *rp.Row;
    const int32_t lh = rp.Metrics.LineHeight;
    const int32_t top = rp.Rect.top();
    const bool highlight = s.HasOption(qpoSyntaxHighlight) && L.Tokens.size() == L.Text.size();

    // The columns the row's TABs fill.
    std::vector<std::pair<int32_t, int32_t>> tabs;
    if (row.Flags & lfHasTab)
        for (int32_t i = 0; i < row.Length; ++i)
            if (row.Text[i] == '\t')
                tabs.emplace_back(L.CharToCol[size_t(i)], L.CharToCol[size_t(i) + 1]);

    // Cells from the left column to the right edge (or the piece's end).
    rp.Cells.clear();
    const auto* t = reinterpret_cast<const unsigned char*>(L.Text.data());
    const size_t n = L.Text.size();
    const int32_t endColumn = rp.EndColumn < 0 ? INT_MAX : rp.EndColumn;
    const double right = rp.Rect.left() + rp.Rect.width();
    double x = rp.Rect.left();
    int32_t column = 0;
    size_t tab = 0;
    bool reachedEnd = true;
    for (size_t k = 0; k < n;) {
        if (column >= endColumn) {
            reachedEnd = false;
            break;
        }
        int len = 1;
        const char32_t ch = ShownCharAt(t + k, n - k, len);
        const int cols = std::max(1, CharColumns(ch));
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
            while (tab < tabs.size() && tabs[tab].second <= column)
                ++tab;
            cell.FromTab = tab < tabs.size() && tabs[tab].first <= column;
            cell.Width = rp.Metrics.Fixed ? double(cols) * rp.Metrics.Cell
                                          : fonts->Advance(cell.Style, cell.FromTab ? U' ' : ch);
            x += cell.Width;
            rp.Cells.push_back(cell);
        }
        column += cols;
        k += size_t(len);
    }

    auto colours = [&](uint8_t style, bool selected, QColor& fg, QColor& bg) {
        int32_t f = StyleFore(s, style), b = StyleBack(s, style);
        if (rp.Marker) {
            f = rp.MarkerFore;
            b = rp.MarkerBack;
        }
        if (selected) {
            if (rp.Marker) {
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
        while (b < rp.Cells.size() && rp.Cells[b].Style == rp.Cells[a].Style &&
               rp.Cells[b].Selected == rp.Cells[a].Selected)
            ++b;
        QColor fg, bg;
        colours(rp.Cells[a].Style, rp.Cells[a].Selected, fg, bg);
        const int x0 = int(std::lround(rp.Cells[a].X));
        const int x1 = int(std::lround(rp.Cells[b - 1].X + rp.Cells[b - 1].Width));
        if (!rp.Transparent)
            painter.fillRect(QRect(x0, top, x1 - x0, lh), bg);
        std::fill(cellBack.begin() + ptrdiff_t(a), cellBack.begin() + ptrdiff_t(b), bg);

        const QRawFont& raw = fonts->RawFont(rp.Cells[a].Style);
        const double baseline = top + raw.ascent();
        chars.clear();
        positions.clear();
        cellOf.clear();
        std::vector<size_t> fallback;
        for (size_t i = a; i < b; ++i) {
            const TRowPaint::TCell& c = rp.Cells[i];
            char32_t shown = c.Char;
            if (c.FromTab || shown == ' ')
                continue;
            if (shown < 32) {
                // A control character ending a run is not drawn; inside one it shows as ".".
                if (i + 1 == b)
                    continue;
                shown = '.';
            }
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
            DrawWords(painter, fonts->Font(rp.Cells[a].Style), chars, positions, cellOf, baseline);
        } else if (!chars.isEmpty()) {
            glyphs.resize(chars.size());
            int count = int(glyphs.size());
            raw.glyphIndexesForChars(chars.constData(), int(chars.size()), glyphs.data(), &count);
            if (count == chars.size()) {
                // Characters the font lacks are drawn through the font's fallbacks.
                QVector<quint32> found;
                QVector<QPointF> where;
                for (int i = 0; i < count; ++i) {
                    if (glyphs[i] != 0) {
                        found.append(glyphs[i]);
                        where.append(positions[i]);
                    } else {
                        painter.setFont(fonts->Font(rp.Cells[a].Style));
                        painter.drawText(QPointF(positions[i].x(), baseline), QString(chars[i]));
                    }
                }
                QGlyphRun run;
                run.setRawFont(raw);
                run.setGlyphIndexes(found);
                run.setPositions(where);
                run.setUnderline(fonts->Font(rp.Cells[a].Style).underline());
                run.setStrikeOut(fonts->Font(rp.Cells[a].Style).strikeOut());
                painter.drawGlyphRun(QPointF(0, baseline), run);
            }
        }
        for (size_t i : fallback) {
            painter.setFont(fonts->Font(rp.Cells[a].Style));
            painter.drawText(QPointF(rp.Cells[i].X, baseline), QString::fromUcs4(&rp.Cells[i].Char, 1));
        }
        a = b;
    }

    // The rest of the row: the selection's background where the selection runs on, else the default style's.
    const double end = rp.Cells.empty() ? rp.Rect.left() : rp.Cells.back().X + rp.Cells.back().Width;
    const int restLeft = int(std::lround(end));
    if (restLeft < rp.Rect.left() + rp.Rect.width() && !rp.Transparent) {
        QColor fg, bg;
        colours(0, rp.SelectionCoversEnd, fg, bg);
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
            const bool tabStart = std::any_of(tabs.begin(), tabs.end(), [&](auto& r) { return r.first == c.Column; });
            if (const QImage* g = fonts->ShowAllGlyph(sgTab); g && tabStart)
                DrawMask(painter, QPointF(c.X, top), *g, Inverse(cellBack[i]));
        } else if (c.Char == ' ') {
            painter.setFont(fonts->Font(c.Style));
            painter.setPen(Inverse(cellBack[i]));
            const double dot = fonts->Advance(c.Style, U'.');
            painter.drawText(QPointF(c.X + (c.Width - dot) / 2, top + fonts->RawFont(c.Style).ascent()), QString("."));
        }
    }
    if (rp.LeftColumn == 0 && reachedEnd) {
        const bool cr = row.EndsInCR();
        const QImage* g = fonts->ShowAllGlyph(cr ? sgLineEnd : sgWrap);
        if (g && (cr || (WordWrap() && row.Next))) {
            double at = end;
            if (cr && !rp.Cells.empty() && rp.Cells.back().Char == '\r')
                at = rp.Cells.back().X;
            const QColor back = rp.Cells.empty() || !cr ? ColorToQColor(uint32_t(StyleBack(s, 0)), pal) : cellBack.back();
            DrawMask(painter, QPointF(at, top), *g, Inverse(back));
        }
    }
}

void TCustomQuillopane::PaintRangeMarks(QPainter& painter, const TRowPaint& rp)
{
    TObjectList* list = doc_->MarkList();
    if (!list || !list->First())
        return;
    const TLineNode& row = *rp.Row;
    const int32_t rs = rp.Start, re = rp.Start + row.Length;
    const int32_t content = row.Length - (row.EndsInCR() ? 1 : 0);
    auto xOf = [&](int32_t offset) -> double {
        const int32_t i = std::clamp(offset - rs, 0, content);
        const int32_t column = rp.Layout.CharToCol[size_t(i)];
        for (const TRowPaint::TCell& c : rp.Cells)
            if (c.Column >= column)
                return c.X;
        return rp.Cells.empty() ? rp.Rect.left() : rp.Cells.back().X + rp.Cells.back().Width;
    };
    const int32_t clientW = viewport()->width();
    for (TQP_Mark* m = list->NextMarkInRange(rs, re, nullptr); m; m = list->NextMarkInRange(rs, re, m)) {
        const int x0 = int(std::lround(xOf(std::max(m->Start, rs))));
        const int x1 = int(std::lround(xOf(std::min(m->End, rs + content))));
        const QRect rect(x0, rp.Rect.top(), std::max(0, x1 - x0), rp.Metrics.LineHeight - 1);
        if (OnDrawMark) {
            OnDrawMark(*this, painter, rect, *m);
            continue;
        }
        painter.setPen(ColorToQColor(clRed, palette()));
        const int bottom = rect.bottom();
        QPolygon zigzag;
        bool low = true;
        for (int x = x0; x <= std::min(x1, clientW); x += 3, low = !low)
            zigzag << QPoint(x, low ? bottom : bottom - 2);
        if (zigzag.size() > 1)
            painter.drawPolyline(zigzag);
    }
}

void TCustomQuillopane::PaintMarginLines(QPainter& painter, int32_t top)
{
    const TQP_Settings& s = *settingsInUse_;
    const int32_t lh = std::max(1, layout_.LineHeight());
    auto visible = [&](int32_t column) { return column >= leftColumn_ && column <= leftColumn_ + visibleColumns_; };
    const QColor silver = ColorToQColor(clSilver, palette());
    if (s.HasOption(qpoShowRMargin) && visible(s.RightMargin())) {
        const int x = DisplayColToPixel(s.RightMargin());
        painter.setPen(silver);
        painter.drawLine(x, top, x, top + lh - 1);
    }
    if (WordWrap() && s.HasOption(qpoShowWrapColumn) && s.WrapAtColumn() >= 1 && visible(s.WrapAtColumn())) {
        const int x = DisplayColToPixel(s.WrapAtColumn());
        painter.setPen(silver);
        // Dotted: every other pixel, in step across the rows.
        for (int y = top + (top & 1); y < top + lh; y += 2)
            painter.drawPoint(x, y);
    }
}

// ---- the caret ----

QRect TCustomQuillopane::CaretRect()
{
    // While text is dragged over the editor the caret stands at the drop point.
    const bool dropping = sel_.DropOffset() >= 0;
    const QPoint p = dropping ? OffsetToPoint(std::min(sel_.DropOffset(), doc_->TextLength())) : CaretPoint();
    const int32_t x = p.x();
    const int32_t y = p.y();
    int32_t width = 2;
    if (!dropping && !insertMode_ && settingsInUse_->HasOption(qpoBlockOverwriteCursor)) {
        const TRowPosition at = doc_->RowAt(sel_.Caret());
        width = layout_.CharWidth();
        if (at.Row && !sel_.BeyondEnd()) {
            const int32_t i = sel_.Caret() - at.RowStart;
            const int32_t content = at.Row->Length - (at.Row->EndsInCR() ? 1 : 0);
            if (i < content) {
                const int32_t next = CharIndexToPixel(at.RowIndex, NextCharPos(sel_.Caret()) - at.RowStart);
                if (next > x)
                    width = next - x;
            }
        }
    }
    if (x < TextLeft() || x >= viewport()->width() || y < 0 || y >= viewport()->height())
        return QRect();
    return QRect(x, y, width, layout_.LineHeight());
}

void TCustomQuillopane::SetCaretBlinking(bool on)
{
    caretBlinking_ = on;
    caretOn_ = true;
    if (!on && caretTimer_)
        caretTimer_->stop();
    viewport()->update(lastCaretRect_);
}

void TCustomQuillopane::CaretTick()
{
    if ((!hasFocus() && sel_.DropOffset() < 0) || !caretBlinking_) {
        caretTimer_->stop();
        caretOn_ = true;
    } else {
        caretOn_ = !caretOn_;
    }
    viewport()->update(lastCaretRect_);
}

void TCustomQuillopane::PaintCaret(QPainter& painter)
{
    if (!hasFocus() && sel_.DropOffset() < 0) {
        lastCaretRect_ = QRect();
        return;
    }
    const QRect r = CaretRect();
    if (r != lastCaretRect_) {
        // A caret that moved shows at once and starts its blink again.
        caretOn_ = true;
        if (caretTimer_)
            caretTimer_->stop();
        lastCaretRect_ = r;
    }
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (caretBlinking_ && flash > 0) {
        if (!caretTimer_) {
            caretTimer_ = new QTimer(this);
            connect(caretTimer_, &QTimer::timeout, this, [this] { CaretTick(); });
        }
        if (!caretTimer_->isActive())
            caretTimer_->start(flash / 2);
    }
    if (r.isEmpty() || (caretBlinking_ && !caretOn_))
        return;
    painter.fillRect(r, Inverse(ColorToQColor(uint32_t(StyleBack(*settingsInUse_, 0)), palette())));
}

QVariant TCustomQuillopane::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (query == Qt::ImCursorRectangle) {
        auto* self = const_cast<TCustomQuillopane*>(this);
        QRect r = self->CaretRect();
        if (r.isEmpty()) {
            const QPoint p = self->OffsetToPoint(sel_.Caret());
            r = QRect(p.x(), p.y(), 2, layout_.LineHeight());
        }
        return r.translated(viewport()->pos());
    }
    return QAbstractScrollArea::inputMethodQuery(query);
}

// ---- the repaint model ----

void TCustomQuillopane::RepaintRow(int32_t row)
{
    const int32_t slot = row - topRow_;
    if (slot < 0 || slot > visibleRows_ + 1 || !redraw_ || updateLock_)
        return;
    viewport()->update(QRect(0, slot * layout_.LineHeight(), viewport()->width(), layout_.LineHeight()));
}

void TCustomQuillopane::RepaintMarkedRows()
{
    TRowPosition at = doc_->RowByIndex(topRow_);
    for (int32_t i = 0; at.Row && i <= visibleRows_ + 1; ++i, at.Row = at.Row->Next)
        if (at.Row->Flags & lfRepaint)
            RepaintRow(topRow_ + i);
    // The caret's old place, where it left a marked row.
    if (redraw_ && !updateLock_ && !lastCaretRect_.isEmpty())
        viewport()->update(lastCaretRect_);
}
