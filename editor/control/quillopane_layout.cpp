// Line layout of the editor: font metrics, the maps between offsets, columns and pixels, and word wrap.
#include "editor/control/quillopane.h"
#include "editor/control/quillopane_fonts.h"
#include "editor/core/text/tab_stops.h"
#include "platform/codepage.h"
#include <QFontMetricsF>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <climits>
#include <cmath>

namespace {

const unsigned char* Bytes(const char* text) { return reinterpret_cast<const unsigned char*>(text); }

// The length of the blank character that starts at i, or 0: a character up to 32, or the no-break space
// (its UTF-8 sequence, or the byte alone as Windows-1252 shows it).
int BlankAt(const unsigned char* t, int32_t i, int32_t length)
{
    const int n = Utf8SequenceLength(t + i, size_t(length - i));
    if (n == 1 && (t[i] <= 32 || t[i] == 0xA0))
        return 1;
    return n == 2 && t[i] == 0xC2 && t[i + 1] == 0xA0 ? 2 : 0;
}

// The start of the character that holds byte index i of text (scanning from start).
int32_t CharStartAt(const unsigned char* t, int32_t start, int32_t length, int32_t i)
{
    int32_t at = start;
    for (int32_t k = start; k < length && k <= i;) {
        at = k;
        k += Utf8SequenceLength(t + k, size_t(length - k));
    }
    return at;
}

} // namespace

struct TCustomQuillopane::TWrapRule {
    bool Wrap = false;
    int32_t Width = 8;
    bool Fixed = true;
    int32_t Cell = 7;
    QFontMetricsF Metrics{QFont()};
    const TQP_Settings* Settings = nullptr;

    // Pixels of text[from, to) laid out from display column column (no TAB inside).
    double Measure(const char* text, int32_t from, int32_t to, int32_t columns) const
    {
        if (Fixed)
            return double(columns) * Cell;
        return Metrics.horizontalAdvance(BytesToQString(std::string_view(text + from, size_t(to - from))));
    }
};

// ---- metrics ----

void TCustomQuillopane::ComputeMetrics()
{
    QFont probe = font();
    probe.setBold(true);
    probe.setItalic(true);
    const QFontMetricsF bold(probe, viewport());
    leading_ = int32_t(std::lround(std::max(0.0, bold.leading()))) + 1;
    textHeight_ = int32_t(std::lround(bold.height()));
    if (textHeight_ <= 0)
        textHeight_ = 17;
    const double average = bold.averageCharWidth();
    charWidth_ = average > 0 ? int32_t(std::lround(average)) : 7;
    fixedPitch_ = bold.horizontalAdvance(QLatin1Char('i')) == bold.horizontalAdvance(QLatin1Char('W'));
    if (fixedPitch_) {
        // One whole-pixel cell for every character, so painting and the column maps agree.
        const QFontMetricsF plain(font(), viewport());
        wWidth_ = std::max(1, int32_t(std::lround(plain.horizontalAdvance(QLatin1Char('W')))));
        charWidth_ = wWidth_;
    } else {
        wWidth_ = 8;
    }
    lineHeight_ = textHeight_ + leading_;
    visibleColumns_ = std::max(0, (ClientWidth() - TextLeft()) / charWidth_);
    visibleRows_ = std::max(0, ClientHeight() / lineHeight_);
}

int32_t TCustomQuillopane::TextLeft() const
{
    return Margin() + (settingsInUse_->HasOption(qpoShowGutter) ? Gutter() : 0);
}

bool TCustomQuillopane::InGutter(int32_t x) const
{
    const int32_t gutter = settingsInUse_->HasOption(qpoShowGutter) ? Gutter() : 0;
    return gutter > 0 && x < TextLeft() - Margin();
}

bool TCustomQuillopane::InMarginStrip(int32_t x) const
{
    return x >= TextLeft() - Margin() && x < TextLeft();
}

std::unique_ptr<TStyleFonts> TCustomQuillopane::CreateStyleFonts() { return std::make_unique<TQuillopaneFonts>(); }

const QFont& TCustomQuillopane::StyleFont(int style)
{
    if (!settingsInUse_->StyleFonts()) {
        settingsInUse_->AddUser(this);
        settingsInUse_->RebuildFonts();
    }
    if (auto* fonts = dynamic_cast<TQuillopaneFonts*>(settingsInUse_->StyleFonts()))
        return fonts->Font(style);
    return font();
}

// ---- maps ----

int32_t TCustomQuillopane::CharToDisplayCol(int32_t index, int32_t row)
{
    const TRowPosition at = doc_->RowByIndex(row);
    if (!at.Row)
        return 0;
    const TLineNode& r = *at.Row;
    if (!(r.Flags & lfHasTab))
        return std::clamp(index, 0, r.Length - (r.EndsInCR() && r.Next ? 1 : 0));
    return RowColumnAt(r, index, settingsInUse_->TabStops());
}

int32_t TCustomQuillopane::DisplayColToChar(int32_t column, int32_t row)
{
    const TRowPosition at = doc_->RowByIndex(row);
    if (!at.Row)
        return 0;
    return RowIndexAtColumn(*at.Row, column, at.Row->Length - (at.Row->EndsInCR() ? 1 : 0),
                            settingsInUse_->TabStops());
}

void TCustomQuillopane::LineColToDisplay(int32_t line, int32_t column, int32_t& displayColumn, int32_t& displayRow)
{
    displayColumn = displayRow = 1;
    const TRowPosition first = doc_->FirstRowOfLine(line - 1);
    TLineNode* row = first.Row;
    if (!row)
        return;
    int32_t index = first.RowIndex;
    int32_t rest = std::max(0, column - 1);
    while (rest >= row->Length && !row->EndsInCR() && row->Next) {
        rest -= row->Length;
        row = row->Next;
        ++index;
    }
    rest = std::min(rest, std::max(0, row->Length - (row->EndsInCR() ? 1 : 0)));
    displayColumn = RowColumnAt(*row, rest, settingsInUse_->TabStops()) + 1;
    displayRow = index + 1;
}

void TCustomQuillopane::DisplayToLineCol(int32_t row, int32_t column, int32_t& charColumn, int32_t& line)
{
    line = charColumn = 1;
    const TRowPosition at = doc_->RowByIndex(std::clamp(row - 1, 0, doc_->LineCount() - 1));
    if (!at.Row)
        return;
    const int32_t lineIndex = doc_->LineOfRow(at.RowIndex);
    line = lineIndex + 1;
    const int32_t sinceLineStart = at.RowStart - doc_->FirstRowOfLine(lineIndex).RowStart;
    const TLineNode& r = *at.Row;
    charColumn = sinceLineStart +
                 RowIndexAtColumn(r, column - 1, r.Length - (r.EndsInCR() ? 1 : 0), settingsInUse_->TabStops()) + 1;
}

int32_t TCustomQuillopane::PixelToDisplayCol(int32_t x) const { return (x - TextLeft()) / charWidth_ + leftColumn_; }

int32_t TCustomQuillopane::DisplayColToPixel(int32_t column) const
{
    return (column - leftColumn_) * charWidth_ + TextLeft();
}

const std::vector<double>& TCustomQuillopane::RowGlyphX(const TLineNode& row)
{
    StyleFont(0);
    auto* fonts = dynamic_cast<TQuillopaneFonts*>(settingsInUse_->StyleFonts());
    const std::string_view text = row.View();
    const std::string_view tokens =
        row.Tokens ? std::string_view(reinterpret_cast<const char*>(row.Tokens), size_t(row.Length)) : std::string_view();
    const uint64_t generation = fonts ? fonts->Generation() : 0;
    for (TRowGlyphs& g : rowGlyphs_)
        if (g.Row == &row && g.Fonts == fonts && g.Generation == generation && g.Text == text && g.Tokens == tokens)
            return g.X;
    TRowGlyphs& g = rowGlyphs_[nextRowGlyphs_];
    nextRowGlyphs_ = (nextRowGlyphs_ + 1) % rowGlyphs_.size();
    g.Row = &row;
    g.Fonts = fonts;
    g.Generation = generation;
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
        const int style = row.Tokens ? settingsInUse_->GetStyleIndex(row.Tokens[i]) : 0;
        if (t[i] == '\t') {
            columns = NextTabColumn(column) - column;
            w = fonts ? columns * fonts->Advance(style, U' ') : columns * charWidth_;
        } else {
            int len = 1;
            const char32_t c = ShownCharAt(t + i, size_t(row.Length - i), len);
            columns = ShownCharColumns(t + i, size_t(row.Length - i), bytes);
            w = fonts ? fonts->Advance(style, c) : columns * charWidth_;
        }
        for (int k = 0; k < bytes && i + k < row.Length; ++k)
            g.X[size_t(i + k)] = x;
        x += w;
        column += columns;
        i += bytes;
    }
    g.X[size_t(row.Length)] = x;
    return g.X;
}

int32_t TCustomQuillopane::PixelToCharIndex(int32_t row, int32_t x)
{
    const TRowPosition at = doc_->RowByIndex(row);
    if (!at.Row)
        return 0;
    const TLineNode& r = *at.Row;
    const int32_t limit = r.Length - (r.EndsInCR() ? 1 : 0);
    const int32_t first = RowIndexAtColumn(r, leftColumn_, limit, settingsInUse_->TabStops());
    if (fixedPitch_) {
        int32_t column = RowColumnAt(r, first, settingsInUse_->TabStops());
        double left = TextLeft();
        for (int32_t i = first; i < limit;) {
            int bytes = 1;
            int32_t columns = 1;
            if (r.Text[i] == '\t')
                columns = NextTabColumn(column) - column;
            else
                columns = ShownCharColumns(Bytes(r.Text) + i, size_t(r.Length - i), bytes);
            const double w = double(columns) * charWidth_;
            if (x < left + w)
                return x >= left + w / 2 ? std::min(limit, i + bytes) : i;
            left += w;
            column += columns;
            i += bytes;
        }
        return limit;
    }
    const std::vector<double>& X = RowGlyphX(r);
    const double origin = TextLeft() - X[size_t(first)];
    for (int32_t i = first; i < limit;) {
        int bytes = 1;
        if (r.Text[i] != '\t')
            ShownCharColumns(Bytes(r.Text) + i, size_t(r.Length - i), bytes);
        const int32_t next = std::min(r.Length, i + std::max(1, bytes));
        const double left = origin + X[size_t(i)], w = X[size_t(next)] - X[size_t(i)];
        if (x < left + w)
            return x >= left + w / 2 ? std::min(limit, next) : i;
        i = next;
    }
    return limit;
}

int32_t TCustomQuillopane::CharIndexToPixel(int32_t row, int32_t index)
{
    const TRowPosition at = doc_->RowByIndex(row);
    if (!at.Row || at.Row->Length == 0)
        return TextLeft();
    const TLineNode& r = *at.Row;
    const int32_t target = RowColumnAt(r, index, settingsInUse_->TabStops());
    if (target < leftColumn_)
        return -1;
    if (fixedPitch_)
        return DisplayColToPixel(target);
    const int32_t first = RowIndexAtColumn(r, leftColumn_, r.Length, settingsInUse_->TabStops());
    const std::vector<double>& X = RowGlyphX(r);
    const int32_t i = std::clamp(index, 0, r.Length);
    return int32_t(std::lround(TextLeft() + X[size_t(i)] - X[size_t(first)]));
}

QPoint TCustomQuillopane::OffsetToPoint(int32_t offset)
{
    const TRowPosition at = doc_->RowAt(offset);
    if (at.RowIndex < topRow_)
        return QPoint(-1, -1);
    // Below the client area y stops at the first row that no longer starts inside it.
    const int32_t lh = std::max(1, lineHeight_);
    const int32_t yLimit = (std::max(0, ClientHeight()) + lh - 1) / lh * lh;
    auto rowY = [&](int32_t row) { return int32_t(std::min<int64_t>(int64_t(row - topRow_) * lh, yLimit)); };
    int32_t x = TextLeft();
    if (at.Row) {
        // After a final CR the offset starts a line of its own.
        const bool below = offset - at.RowStart >= at.Row->Length && at.Row->EndsInCR();
        if (below)
            return QPoint(DisplayColToPixel(0), rowY(at.RowIndex + 1));
        x = CharIndexToPixel(at.RowIndex, offset - at.RowStart);
    }
    return QPoint(x, rowY(at.RowIndex));
}

int32_t TCustomQuillopane::PointToOffset(QPoint point)
{
    const int32_t rows = doc_->LineCount();
    if (rows == 0)
        return 0;
    const int32_t row = std::clamp(topRow_ + point.y() / std::max(1, lineHeight_), 0, rows - 1);
    return doc_->RowStart(row) + PixelToCharIndex(row, point.x());
}

// ---- word wrap ----

int32_t TCustomQuillopane::WrapWidth() const
{
    int32_t width = WrapAtColumn() != 0
                        ? WrapAtColumn() * charWidth_
                        : this->width() - TextLeft() - 2 * style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return width < 1 ? 8 : width;
}

TCustomQuillopane::TWrapRule TCustomQuillopane::MakeWrapRule()
{
    TWrapRule rule;
    rule.Wrap = WordWrap();
    rule.Width = WrapWidth();
    rule.Fixed = fixedPitch_;
    rule.Cell = charWidth_;
    rule.Settings = settingsInUse_;
    if (!fixedPitch_)
        rule.Metrics = QFontMetricsF(StyleFont(0), viewport());
    return rule;
}

int32_t TCustomQuillopane::WordBreak(const char* text, int32_t length, int32_t start, int32_t cut, int32_t cap)
{
    const auto* t = Bytes(text);
    if (OnWordBreakProc) {
        const int32_t asked = OnWordBreakProc(*this, text + start, cut - start, length - start, 0);
        cut = std::clamp(start + asked, start + 1, cap);
        // Rows hold whole characters.
        cut = CharStartAt(t, start, length, cut);
        return cut > start ? cut : start + Utf8SequenceLength(t + start, size_t(length - start));
    }
    if (BlankAt(t, cut, length)) {
        // Trailing blanks stay on the row.
        for (int n; cut < cap && (n = BlankAt(t, cut, length)) && cut + n <= cap;)
            cut += n;
        return cut;
    }
    // Back to just after the last blank, unless that is the piece's first character.
    int32_t afterBlank = -1;
    for (int32_t k = start; k < cut;) {
        const int n = Utf8SequenceLength(t + k, size_t(length - k));
        if (k > start && BlankAt(t, k, length))
            afterBlank = k + n;
        k += n;
    }
    return afterBlank > 0 ? afterBlank : cut;
}

int32_t TCustomQuillopane::CutPiece(const TWrapRule& rule, const char* text, int32_t length, int32_t start)
{
    const auto* t = Bytes(text);
    const int32_t cap = std::min(length, start + kMaxRowLength);
    if (!rule.Wrap) {
        const int32_t end = start + RowCutLength(text + start, length - start);
        return end > start ? end : cap;
    }
    // Pending characters are measured together once five wait, and before every TAB.
    struct Pending {
        int32_t Start[6];
        int32_t Columns[6];
        int Count = 0;
    } pending;
    double pixels = 0;
    int32_t column = 0;
    int32_t from = start; // where the pending characters start
    int32_t i = start;
    int32_t cut = -1;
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
            if (!settle())
                break;
            const int32_t stop = rule.Settings->NextTabColumn(column);
            if (double(stop) * rule.Cell > rule.Width) {
                cut = i;
                break;
            }
            pixels = double(stop) * rule.Cell;
            column = stop;
            from = ++i;
            continue;
        }
        int n = 1;
        const int columns = ShownCharColumns(t + i, size_t(length - i), n);
        if (i + n > cap)
            break;
        pending.Start[pending.Count] = i;
        pending.Columns[pending.Count++] = columns;
        i += n;
        if (pending.Count == 5 && !settle())
            break;
    }
    if (cut < 0)
        settle();
    if (cut < 0)
        cut = i;
    if (cut <= start)
        cut = start + Utf8SequenceLength(t + start, size_t(length - start));
    if (cut >= length)
        return length;
    return WordBreak(text, length, start, cut, cap);
}

TLineNode* TCustomQuillopane::RewrapLine(const TWrapRule& rule, TLineNode* first, int32_t firstStart,
                                         int32_t& firstIndex, TRewrapTally& tally)
{
    TLineNode* last = first;
    int32_t rows = 1;
    int32_t length = first->Length;
    bool anyTokens = first->Tokens != nullptr;
    while (!last->EndsInCR() && last->Next) {
        last = last->Next;
        ++rows;
        length += last->Length;
        anyTokens = anyTokens || last->Tokens;
    }
    TLineNode* after = last->Next;
    const bool overridden = settingsInUse_->HasOption(qpoWrapOverride) && first->Length > 0 &&
                            settingsInUse_->WrapOverride().find(first->Text[0]) != std::string::npos;
    TWrapRule lineRule = rule;
    lineRule.Wrap = rule.Wrap && !overridden;
    if (rows == 1 && !lineRule.Wrap) {
        firstIndex += 1;
        return after;
    }
    // The line's text and token bytes joined; the parts of rows never highlighted are noted, so that a
    // new row is without bytes only where its characters had none.
    std::string text;
    std::vector<uint8_t> bytes;
    std::vector<std::pair<int32_t, int32_t>> untokened;
    text.reserve(size_t(length));
    if (anyTokens)
        bytes.reserve(size_t(length));
    for (TLineNode* p = first;; p = p->Next) {
        const int32_t at = int32_t(text.size());
        text.append(p->Text, size_t(p->Length));
        if (anyTokens) {
            if (p->Tokens) {
                bytes.insert(bytes.end(), p->Tokens, p->Tokens + p->Length);
            } else {
                bytes.resize(bytes.size() + size_t(p->Length), 0);
                untokened.emplace_back(at, at + p->Length);
            }
        }
        if (p == last)
            break;
    }
    std::vector<int32_t> ends;
    for (int32_t start = 0; start < length;) {
        start = CutPiece(lineRule, text.data(), length, start);
        ends.push_back(start);
    }
    // Nothing to do when the rows are cut there already.
    bool same = int32_t(ends.size()) == rows;
    int32_t end = 0;
    size_t k = 0;
    for (TLineNode* p = first; same; p = p->Next, ++k) {
        end += p->Length;
        same = ends[k] == end;
        if (p == last)
            break;
    }
    if (same) {
        firstIndex += rows;
        return after;
    }
    TRowChain chain;
    int32_t start = 0;
    auto gap = untokened.begin();
    for (int32_t cut : ends) {
        TLineNode* node = NewLineNode(text.data() + start, cut - start);
        while (gap != untokened.end() && gap->second <= start)
            ++gap;
        const bool known = anyTokens && (gap == untokened.end() || gap->first >= cut);
        if (known)
            SetLineNodeTokens(node, bytes.data() + start);
        else if (anyTokens && tally.FirstWithoutTokens < 0)
            tally.FirstWithoutTokens = firstIndex + chain.Count;
        if (chain.Last) {
            node->Marks = lmContinuation;
            node->Prev = chain.Last;
            chain.Last->Next = node;
        } else {
            chain.First = node;
        }
        chain.Last = node;
        ++chain.Count;
        chain.MaxLength = std::max(chain.MaxLength, node->Length);
        start = cut;
    }
    for (TLineNode* p = first;; p = p->Next) {
        tally.RecountLongest = tally.RecountLongest || p->Length >= doc_->MaxLineLength();
        if (p == last)
            break;
    }
    doc_->RelayoutRows(first, last, firstStart, firstIndex, chain);
    firstIndex += chain.Count;
    return after;
}

void TCustomQuillopane::RewrapRows(int32_t firstRow, int32_t lastRow)
{
    if (!doc_->FirstLine())
        return;
    // The rows carry their token bytes into the new cut.
    if (dirtyRow_ >= 0)
        Rehighlight();
    const int32_t rows = doc_->LineCount();
    const int32_t topBefore = topRow_;
    const int32_t topStart = doc_->RowStart(std::clamp(topRow_, 0, rows - 1));
    TRowPosition at = doc_->RowByIndex(std::clamp(firstRow, 0, rows - 1));
    while (at.Row->Prev && !at.Row->Prev->EndsInCR()) {
        at.Row = at.Row->Prev;
        at.RowStart -= at.Row->Length;
        --at.RowIndex;
    }
    // The region ends after the logical line that follows the one holding lastRow.
    int32_t endOffset = INT32_MAX;
    if (lastRow >= 0 && lastRow < rows) {
        TRowPosition last = doc_->RowByIndex(std::max(lastRow, at.RowIndex));
        endOffset = last.RowStart;
        for (int lines = 0; last.Row && lines < 2; last.Row = last.Row->Next) {
            endOffset += last.Row->Length;
            if (last.Row->EndsInCR())
                ++lines;
        }
    }
    const TWrapRule rule = MakeWrapRule();
    TRewrapTally tally;
    TLineNode* row = at.Row;
    int32_t start = at.RowStart;
    int32_t index = at.RowIndex;
    while (row && start < endOffset) {
        int32_t lineLength = 0;
        for (TLineNode* p = row;; p = p->Next) {
            lineLength += p->Length;
            if (p->EndsInCR() || !p->Next)
                break;
        }
        row = RewrapLine(rule, row, start, index, tally);
        start += lineLength;
    }
    if (tally.RecountLongest)
        doc_->RecountMaxLineLength();
    // Rows cut from characters that were never highlighted wait for the next pass.
    if (tally.FirstWithoutTokens >= 0 && (dirtyRow_ < 0 || tally.FirstWithoutTokens < dirtyRow_))
        dirtyRow_ = tally.FirstWithoutTokens;
    topRow_ = doc_->RowFromChar(topStart);
    relayoutPending_ = false;
    // The rows cut anew are marked for repainting; the others move only when the count or the top did.
    changeFlags_ |= cfLayout;
    if (doc_->LineCount() != rows || topRow_ != topBefore)
        changeFlags_ |= cfRepaintAll;
}
