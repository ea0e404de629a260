// The line layout: metrics, the row maps and the wrap rule's cut of a logical line into rows.
#include "editor/control/line_layout.h"
#include "editor/control/quillopane_fonts.h"
#include "editor/core/lang/qp_settings.h"
#include "platform/codepage.h"
#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Bytes must be compared unsigned: as a signed char 0xA0 is negative and would pass the test for
// characters up to 32, as would every byte of a multi-byte character.
const unsigned char* Bytes(const char* text) { return reinterpret_cast<const unsigned char*>(text); }

// The length of the blank character that starts at i, or 0: a character up to 32, or the no-break space
// (its UTF-8 sequence, or the byte alone as Windows-1252 shows it).
int BlankAt(TCodePage page, const unsigned char* t, int32_t i, int32_t length)
{
    const int n = PageCharLength(page, t + i, size_t(length - i));
    if (n == 1 && (t[i] <= 32 || t[i] == 0xA0))
        return 1;
    return n == 2 && t[i] == 0xC2 && t[i + 1] == 0xA0 ? 2 : 0;
}

// The start of the character that holds byte index i of text (scanning from start).
int32_t CharStartAt(TCodePage page, const unsigned char* t, int32_t start, int32_t length, int32_t i)
{
    // Characters can only be told apart going forward from a known start. In the UTF-8 bytes 61 C3
    // A9 62 with i = 2, the scan stops at 1, 3 and so on; 3 is past i, so the answer is 1.
    int32_t at = start;
    for (int32_t k = start; k < length && k <= i;) {
        at = k;
        k += PageCharLength(page, t + k, size_t(length - k));
    }
    return at;
}

} // namespace

double TLineLayout::TWrapRule::Measure(const char* text, int32_t from, int32_t to, int32_t columns) const
{
    // In a fixed pitch the column count is enough and the text isn't read. Otherwise the columns
    // are ignored and the whole run is measured as one string, so from and to must lie on
    // character boundaries.
    if (Fixed)
        return double(columns) * Cell;
    return Metrics.horizontalAdvance(PageBytesToQString(std::string_view(text + from, size_t(to - from)), Page));
}

// ---- metrics ----

void TLineLayout::Measure(const QFont& font, const QPaintDevice* device)
{
    // Heights come from the bold italic form, so rows have one height whatever style their text is
    // in. The fixed cell further down comes from the plain font instead.
    QFont probe = font;
    probe.setBold(true);
    probe.setItalic(true);
    const QFontMetricsF bold(probe, device);
    // At least one pixel is added: with no leading and a height of 16, a line is 17 pixels high.
    leading_ = int32_t(std::lround(std::max(0.0, bold.leading()))) + 1;
    textHeight_ = int32_t(std::lround(bold.height()));
    if (textHeight_ <= 0)
        textHeight_ = 17;
    const double average = bold.averageCharWidth();
    charWidth_ = average > 0 ? int32_t(std::lround(average)) : 7;
    // The narrowest and the widest usual letter advancing equally is taken as proof of a fixed
    // pitch.
    fixedPitch_ = bold.horizontalAdvance(QLatin1Char('i')) == bold.horizontalAdvance(QLatin1Char('W'));
    if (fixedPitch_) {
        // One whole-pixel cell for every character, so painting and the column maps agree.
        const QFontMetricsF plain(font, device);
        // An advance of 7.2 becomes a cell of 7. The lower bound of 1 matters because
        // PixelToColumn divides by this width.
        wWidth_ = std::max(1, int32_t(std::lround(plain.horizontalAdvance(QLatin1Char('W')))));
        charWidth_ = wWidth_;
    } else {
        wWidth_ = 8;
    }
    lineHeight_ = textHeight_ + leading_;
}

// ---- maps ----

int32_t TLineLayout::IndexToColumn(const TLineNode& r, int32_t index, const TTabStops& tabs)
{
    // Without the flag, index and column are the same number and only need clamping. A closing CR
    // is left out when another row follows: four bytes ending in CR give at most column 3, but 4
    // on the last row.
    if (!(r.Flags & lfHasTab))
        return std::clamp(index, 0, r.Length - (r.EndsInCR() && r.Next ? 1 : 0));
    return RowColumnAt(r, index, tabs);
}

int32_t TLineLayout::ColumnToIndex(const TLineNode& r, int32_t column, const TTabStops& tabs)
{
    // The closing CR is outside the limit, so a column past the end can't lead to an index behind
    // the line end.
    return RowIndexAtColumn(r, column, r.Length - (r.EndsInCR() ? 1 : 0), tabs);
}

const std::vector<double>& TLineLayout::RowGlyphX(const TLineNode& row, const TQP_Settings& settings,
                                                  TCodePage page, TQuillopaneFonts* fonts)
{
    const std::string_view text = row.View();
    const std::string_view tokens =
        row.Tokens ? std::string_view(reinterpret_cast<const char*>(row.Tokens), size_t(row.Length)) : std::string_view();
    const uint64_t generation = fonts ? fonts->Generation() : 0;
    // A hit needs the same row address, fonts, font generation, page and content. Comparing text
    // and tokens by value also catches a row edited in place.
    for (TRowGlyphs& g : rowGlyphs_)
        if (g.Row == &row && g.Fonts == fonts && g.Generation == generation && g.Page == page && g.Text == text && g.Tokens == tokens)
            return g.X;
    // A miss overwrites the entry filled longest ago; hits don't change that order. The returned
    // reference points into this array, so use it before further calls can replace the entry.
    TRowGlyphs& g = rowGlyphs_[nextRowGlyphs_];
    nextRowGlyphs_ = (nextRowGlyphs_ + 1) % rowGlyphs_.size();
    g.Row = &row;
    g.Fonts = fonts;
    g.Generation = generation;
    g.Page = page;
    g.Text.assign(text);
    g.Tokens.assign(tokens);
    g.X.assign(size_t(row.Length) + 1, 0.0);
    const auto* t = Bytes(row.Text);
    double x = 0;
    int32_t column = 0;
    for (int32_t i = 0; i < row.Length;) {
        int bytes = 1;
        int32_t columns = 1;
        double w = 0;
        const int style = row.Tokens ? settings.GetStyleIndex(row.Tokens[i]) : 0;
        if (t[i] == '\t') {
            // A TAB is as wide as the columns it fills: from column 3 with the next stop at 8,
            // that is 5 spaces.
            columns = settings.NextTabColumn(column) - column;
            w = fonts ? columns * fonts->Advance(style, U' ') : columns * charWidth_;
        } else {
            int len = 1;
            // The style of the character's first byte and its code point choose the advance.
            // Columns are counted as well, because a later TAB needs the column it starts from.
            const char32_t c = PageCharAt(page, t + i, size_t(row.Length - i), len);
            columns = PageCharColumns(page, t + i, size_t(row.Length - i), bytes);
            w = fonts ? fonts->Advance(style, c) : columns * charWidth_;
        }
        // All bytes of a character get its x. The second condition keeps a character cut off by
        // the row's end from writing past the row.
        for (int k = 0; k < bytes && i + k < row.Length; ++k)
            g.X[size_t(i + k)] = x;
        x += w;
        column += columns;
        i += bytes;
    }
    g.X[size_t(row.Length)] = x;
    return g.X;
}

int32_t TLineLayout::PixelToIndex(const TLineNode& r, int32_t x, const TRowOrigin& origin,
                                  const TQP_Settings& settings, const TTabStops& tabs, TQuillopaneFonts* fonts)
{
    // A point right of the text gives this limit, the index before the closing CR. A point left of
    // the text gives the first visible character, since the loops start there.
    const int32_t limit = r.Length - (r.EndsInCR() ? 1 : 0);
    const int32_t first = RowIndexAtColumn(r, origin.LeftColumn, limit, tabs);
    if (fixedPitch_) {
        int32_t column = RowColumnAt(r, first, tabs);
        double left = origin.TextLeft;
        for (int32_t i = first; i < limit;) {
            int bytes = 1;
            int32_t columns = 1;
            if (r.Text[i] == '\t')
                columns = settings.NextTabColumn(column) - column;
            else
                columns = PageCharColumns(tabs.Page, Bytes(r.Text) + i, size_t(r.Length - i), bytes);
            const double w = double(columns) * charWidth_;
            // The middle of the cell decides: with a cell of 8 pixels starting at 100, x = 103
            // gives this character and x = 104 the next one.
            if (x < left + w)
                return x >= left + w / 2 ? std::min(limit, i + bytes) : i;
            left += w;
            column += columns;
            i += bytes;
        }
        return limit;
    }
    const std::vector<double>& X = RowGlyphX(r, settings, tabs.Page, fonts);
    // X counts from the row's start, so it is shifted to put the first visible character at
    // TextLeft: with X 30 there and TextLeft 5, the row starts at -25.
    const double start = origin.TextLeft - X[size_t(first)];
    for (int32_t i = first; i < limit;) {
        int bytes = 1;
        if (r.Text[i] != '\t')
            PageCharColumns(tabs.Page, Bytes(r.Text) + i, size_t(r.Length - i), bytes);
        // At least one byte forward, so the loop ends, and never past the row, so X has an entry
        // for it.
        const int32_t next = std::min(r.Length, i + std::max(1, bytes));
        const double left = start + X[size_t(i)], w = X[size_t(next)] - X[size_t(i)];
        if (x < left + w)
            return x >= left + w / 2 ? std::min(limit, next) : i;
        i = next;
    }
    return limit;
}

int32_t TLineLayout::IndexToPixel(const TLineNode& r, int32_t index, const TRowOrigin& origin,
                                  const TQP_Settings& settings, const TTabStops& tabs, TQuillopaneFonts* fonts)
{
    if (r.Length == 0)
        return origin.TextLeft;
    const int32_t target = RowColumnAt(r, index, tabs);
    if (target < origin.LeftColumn)
        return -1;
    if (fixedPitch_)
        return ColumnToPixel(target, origin);
    // The distance from the first visible character is added to TextLeft, which undoes the shift
    // PixelToIndex makes. The index may equal the row's length, where X holds the full width.
    const int32_t first = RowIndexAtColumn(r, origin.LeftColumn, r.Length, tabs);
    const std::vector<double>& X = RowGlyphX(r, settings, tabs.Page, fonts);
    const int32_t i = std::clamp(index, 0, r.Length);
    return int32_t(std::lround(origin.TextLeft + X[size_t(i)] - X[size_t(first)]));
}

// ---- the wrap rule ----

TLineLayout::TWrapRule TLineLayout::WrapRule(bool wrap, int32_t width, const TQP_Settings& settings,
                                             TCodePage page, const QFont& font, const QPaintDevice* device) const
{
    TWrapRule rule;
    rule.Wrap = wrap;
    rule.Width = width;
    rule.Fixed = fixedPitch_;
    rule.Cell = charWidth_;
    // Only the address is kept, so the settings must outlive the rule. WordBreakProc stays empty
    // here; CutPiece then uses the blank rule.
    rule.Settings = &settings;
    rule.Page = page;
    if (!fixedPitch_)
        rule.Metrics = QFontMetricsF(font, device);
    return rule;
}

// Moves a cut found by width to a place between words. CutPiece calls it only with the cut inside
// the line, so the character at the cut can be read.
int32_t TLineLayout::WordBreak(const TWrapRule& rule, const char* text, int32_t length, int32_t start, int32_t cut,
                               int32_t cap)
{
    const auto* t = Bytes(text);
    if (rule.WordBreakProc) {
        const int32_t asked = rule.WordBreakProc(text + start, cut - start, length - start);
        // The handler counts from the piece's start and may ask for anything. An answer of 0
        // becomes 1; if that lies inside a three-byte character, CharStartAt goes back to start,
        // and the return below then takes that character whole, so the row is never empty.
        cut = std::clamp(start + asked, start + 1, cap);
        // Rows hold whole characters.
        cut = CharStartAt(rule.Page, t, start, length, cut);
        return cut > start ? cut : start + PageCharLength(rule.Page, t + start, size_t(length - start));
    }
    // The cut fell on a blank, so a word ends here. In "ab   cd" a cut at 2 moves to 5 and the
    // next row starts with c, even if the blanks go past the width; only the row length limit
    // stops them.
    if (BlankAt(rule.Page, t, cut, length)) {
        // Trailing blanks stay on the row.
        for (int n; cut < cap && (n = BlankAt(rule.Page, t, cut, length)) && cut + n <= cap;)
            cut += n;
        return cut;
    }
    // Back to just after the last blank, unless that is the piece's first character.
    int32_t afterBlank = -1;
    // In "one two three" a cut at 10 goes back to 8, just after the second blank. A word with no
    // blank before it on the row is split at the cut.
    for (int32_t k = start; k < cut;) {
        const int n = PageCharLength(rule.Page, t + k, size_t(length - k));
        if (k > start && BlankAt(rule.Page, t, k, length))
            afterBlank = k + n;
        k += n;
    }
    return afterBlank > 0 ? afterBlank : cut;
}

// Fills a row greedily up to the width, then lets WordBreak adjust the end. For a start inside the
// line the result is always beyond start, so a caller cutting piece after piece gets to the end.
int32_t TLineLayout::CutPiece(const TWrapRule& rule, const char* text, int32_t length, int32_t start)
{
    const auto* t = Bytes(text);
    const int32_t cap = std::min(length, start + kMaxRowLength);
    if (!rule.Wrap) {
        const int32_t end = start + RowCutLength(text + start, length - start);
        return end > start ? end : cap;
    }
    // Pending characters are measured together once five wait, and before every TAB.
    struct Pending {
        // Five entries at most are in use: the fifth calls settle, which either empties the list
        // or ends the loop.
        int32_t Start[6];
        int32_t Columns[6];
        int Count = 0;
    } pending;
    // The width and columns of the text already accepted, from start up to from. What lies between
    // from and i is still pending.
    double pixels = 0;
    int32_t column = 0;
    int32_t from = start; // where the pending characters start
    int32_t i = start;
    int32_t cut = -1;
    // Accepts the pending characters if they fit, else drops them from the end until the rest does
    // and sets cut there. With width 50, cells of 7 and 35 pixels accepted, five more would need
    // 70; three are dropped, two make 49, and the cut is after those two.
    auto settle = [&]() -> bool {
        int32_t columns = 0;
        for (int k = 0; k < pending.Count; ++k)
            columns += pending.Columns[k];
        double w = rule.Measure(text, from, i, columns);
        if (pixels + w <= rule.Width) {
            pixels += w;
            column += columns;
            from = i;
            pending.Count = 0;
            return true;
        }
        while (pending.Count > 0) {
            columns -= pending.Columns[--pending.Count];
            const int32_t end = pending.Start[pending.Count];
            if (pixels + rule.Measure(text, from, end, columns) <= rule.Width) {
                cut = end;
                return false;
            }
        }
        cut = from;
        return false;
    };
    while (i < cap) {
        if (t[i] == '\t') {
            // The pending text has to be settled first: the next stop depends on the column
            // reached, and Measure can't take a TAB.
            if (!settle())
                break;
            const int32_t stop = rule.Settings->NextTabColumn(column);
            // The cut is set on the TAB itself. Since WordBreak counts a TAB as a blank, its own
            // rule keeps it on this row.
            if (double(stop) * rule.Cell > rule.Width) {
                cut = i;
                break;
            }
            // A stop is a position from the row's start, so it replaces the width instead of
            // adding to it: stop 8 with cells of 7 is 56 pixels.
            pixels = double(stop) * rule.Cell;
            column = stop;
            from = ++i;
            continue;
        }
        int n = 1;
        const int columns = PageCharColumns(rule.Page, t + i, size_t(length - i), n);
        if (i + n > cap)
            break;
        pending.Start[pending.Count] = i;
        pending.Columns[pending.Count++] = columns;
        i += n;
        if (pending.Count == 5 && !settle())
            break;
    }
    // The loop ended at the length limit or the line's end with up to four characters not yet
    // measured.
    if (cut < 0)
        settle();
    if (cut < 0)
        cut = i;
    // When not even the first character fits the width, it is taken whole all the same; an empty
    // row would never move the caller on.
    if (cut <= start)
        cut = start + PageCharLength(rule.Page, t + start, size_t(length - start));
    if (cut >= length)
        return length;
    return WordBreak(rule, text, length, start, cut, cap);
}
