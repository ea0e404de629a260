// The editor's rows through its line layout: metrics on the viewport, the row maps at the view's scroll
// position, and rewrapping the rows of the text.
#include "editor/control/quillopane.h"
#include "editor/control/quillopane_fonts.h"
#include "editor/core/text/tab_stops.h"
#include "editor/core/text/text_store.h"
#include <QStyle>
#include <algorithm>
#include <cstdint>

// ---- metrics ----

void TCustomQuillopane::ComputeMetrics()
{
    layout_.Measure(font(), viewport());
    visibleColumns_ = std::max(0, (ClientWidth() - TextLeft()) / layout_.CharWidth());
    visibleRows_ = std::max(0, ClientHeight() / layout_.LineHeight());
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
    return at.Row ? TLineLayout::IndexToColumn(*at.Row, index, settingsInUse_->TabStops()) : 0;
}

int32_t TCustomQuillopane::DisplayColToChar(int32_t column, int32_t row)
{
    const TRowPosition at = doc_->RowByIndex(row);
    return at.Row ? TLineLayout::ColumnToIndex(*at.Row, column, settingsInUse_->TabStops()) : 0;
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

int32_t TCustomQuillopane::PixelToDisplayCol(int32_t x) const { return layout_.PixelToColumn(x, RowOrigin()); }

int32_t TCustomQuillopane::DisplayColToPixel(int32_t column) const { return layout_.ColumnToPixel(column, RowOrigin()); }

TLineLayout::TRowOrigin TCustomQuillopane::RowOrigin() const { return {leftColumn_, TextLeft()}; }

TQuillopaneFonts* TCustomQuillopane::MeasuringFonts()
{
    // Only a proportional font measures its glyphs.
    if (layout_.FixedPitch())
        return nullptr;
    StyleFont(0);
    return dynamic_cast<TQuillopaneFonts*>(settingsInUse_->StyleFonts());
}

int32_t TCustomQuillopane::PixelToCharIndex(int32_t row, int32_t x)
{
    const TRowPosition at = doc_->RowByIndex(row);
    if (!at.Row)
        return 0;
    return layout_.PixelToIndex(*at.Row, x, RowOrigin(), *settingsInUse_, MeasuringFonts());
}

int32_t TCustomQuillopane::CharIndexToPixel(int32_t row, int32_t index)
{
    const TRowPosition at = doc_->RowByIndex(row);
    if (!at.Row)
        return TextLeft();
    return layout_.IndexToPixel(*at.Row, index, RowOrigin(), *settingsInUse_, MeasuringFonts());
}

QPoint TCustomQuillopane::OffsetToPoint(int32_t offset)
{
    const TRowPosition at = doc_->RowAt(offset);
    if (at.RowIndex < topRow_)
        return QPoint(-1, -1);
    // Below the client area y stops at the first row that no longer starts inside it.
    const int32_t lh = std::max(1, layout_.LineHeight());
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
    const int32_t row = std::clamp(topRow_ + point.y() / std::max(1, layout_.LineHeight()), 0, rows - 1);
    return doc_->RowStart(row) + PixelToCharIndex(row, point.x());
}

// ---- word wrap ----

int32_t TCustomQuillopane::WrapWidth() const
{
    int32_t width = WrapAtColumn() != 0
                        ? WrapAtColumn() * layout_.CharWidth()
                        : this->width() - TextLeft() - 2 * style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return width < 1 ? 8 : width;
}

TLineLayout::TWrapRule TCustomQuillopane::MakeWrapRule()
{
    const QFont& font = layout_.FixedPitch() ? this->font() : StyleFont(0);
    TLineLayout::TWrapRule rule = layout_.WrapRule(WordWrap(), WrapWidth(), *settingsInUse_, font, viewport());
    if (OnWordBreakProc)
        rule.WordBreakProc = [this](const char* piece, int32_t current, int32_t count) {
            return OnWordBreakProc(*this, piece, current, count, 0);
        };
    return rule;
}

TLineNode* TCustomQuillopane::RewrapLine(const TLineLayout::TWrapRule& rule, TLineNode* first, int32_t firstStart,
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
    TLineLayout::TWrapRule lineRule = rule;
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
        start = TLineLayout::CutPiece(lineRule, text.data(), length, start);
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
    const TLineLayout::TWrapRule rule = MakeWrapRule();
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
