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
    return at.Row ? TLineLayout::IndexToColumn(*at.Row, index, PagedTabStops()) : 0;
}

int32_t TCustomQuillopane::DisplayColToChar(int32_t column, int32_t row)
{
    const TRowPosition at = doc_->RowByIndex(row);
    return at.Row ? TLineLayout::ColumnToIndex(*at.Row, column, PagedTabStops()) : 0;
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
    displayColumn = RowColumnAt(*row, rest, PagedTabStops()) + 1;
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
                 RowIndexAtColumn(r, column - 1, r.Length - (r.EndsInCR() ? 1 : 0), PagedTabStops()) + 1;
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
    return layout_.PixelToIndex(*at.Row, x, RowOrigin(), *settingsInUse_, PagedTabStops(), MeasuringFonts());
}

int32_t TCustomQuillopane::CharIndexToPixel(int32_t row, int32_t index)
{
    const TRowPosition at = doc_->RowByIndex(row);
    if (!at.Row)
        return TextLeft();
    return layout_.IndexToPixel(*at.Row, index, RowOrigin(), *settingsInUse_, PagedTabStops(), MeasuringFonts());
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
    TLineLayout::TWrapRule rule = layout_.WrapRule(WordWrap(), WrapWidth(), *settingsInUse_, doc_->CodePage(), font, viewport());
    if (OnWordBreakProc)
        rule.WordBreakProc = [this](const char* piece, int32_t current, int32_t count) {
            return OnWordBreakProc(*this, piece, current, count, 0);
        };
    return rule;
}

namespace {

// A segment of a long line: large enough that cutting costs little per character, small enough to copy.
constexpr int32_t kSegment = 1 << 16;
// A piece's cut reads at most this far from its start (the longest row, a blank after it, a UTF-8
// sequence): a piece that starts this far before a change comes out the same.
constexpr int32_t kPieceReach = kMaxRowLength + 8;

} // namespace

bool TCustomQuillopane::RewrapSegments(const TLineLayout::TWrapRule& rule, TRewrapCursor& at, TRewrapTally& tally,
                                       const std::function<bool(bool unchanged)>& enough)
{
    // The line's first character decides whether it wraps.
    const TLineNode* head =
        (at.Row->Marks & lmContinuation) ? doc_->FirstRowOfLine(doc_->LineOfRow(at.Index)).Row : at.Row;
    const bool overridden = settingsInUse_->HasOption(qpoWrapOverride) && head && head->Length > 0 &&
                            settingsInUse_->WrapOverride().find(head->Text[0]) != std::string::npos;
    TLineLayout::TWrapRule lineRule = rule;
    lineRule.Wrap = rule.Wrap && !overridden;
    for (;;) {
        TLineNode* first = at.Row;
        TLineNode* last = first;
        int32_t rows = 1;
        int32_t length = first->Length;
        bool anyTokens = first->Tokens != nullptr;
        while (!last->EndsInCR() && last->Next && length < kSegment) {
            last = last->Next;
            ++rows;
            length += last->Length;
            anyTokens = anyTokens || last->Tokens;
        }
        const bool lineEnds = last->EndsInCR() || !last->Next;
        TLineNode* after = last->Next;
        // A line of one row that is cut there already, as most are: looked at in place (a word-break handler
        // is asked once per cut, below).
        if (rows == 1 && lineEnds &&
            (length == 0 || !lineRule.Wrap ||
             (!lineRule.WordBreakProc && TLineLayout::CutPiece(lineRule, first->Text, length, 0) >= length))) {
            at = {after, at.Start + length, at.Index + 1};
            return true;
        }
        // The segment's text and token bytes joined; the parts of rows never highlighted are noted, so that a
        // new row is without bytes only where its characters had none.
        std::string& text = wrapText_;
        std::vector<uint8_t>& bytes = wrapBytes_;
        std::vector<std::pair<int32_t, int32_t>> untokened;
        // Where each row ends and its marks of how it ended (bound, inside a token): a new row takes the bound
        // mark of the row its last character was in.
        std::vector<std::pair<int32_t, uint16_t>>& rowEnds = wrapRowEnds_;
        text.clear();
        bytes.clear();
        rowEnds.clear();
        for (TLineNode* p = first;; p = p->Next) {
            const int32_t from = int32_t(text.size());
            text.append(p->Text, size_t(p->Length));
            rowEnds.emplace_back(int32_t(text.size()), uint16_t(p->Flags & (lfEndsBound | lfEndsInToken)));
            if (anyTokens) {
                if (p->Tokens) {
                    bytes.insert(bytes.end(), p->Tokens, p->Tokens + p->Length);
                } else {
                    bytes.resize(bytes.size() + size_t(p->Length), 0);
                    untokened.emplace_back(from, from + p->Length);
                }
            }
            if (p == last)
                break;
        }
        // Pieces while the text in view reaches past the next one's end; inside a line the rest is cut at
        // its longest and cut again with the next segment.
        std::vector<int32_t> ends;
        int32_t pos = 0;
        while (pos < length && (lineEnds || length - pos > kPieceReach)) {
            pos = TLineLayout::CutPiece(lineRule, text.data(), length, pos);
            ends.push_back(pos);
        }
        const int32_t pieces = int32_t(ends.size());
        for (int32_t p = pos; p < length;) {
            p += RowCutLength(text.data() + p, length - p);
            ends.push_back(p);
        }
        bool same = int32_t(ends.size()) == rows;
        int32_t end = 0;
        size_t k = 0;
        for (TLineNode* p = first; same; p = p->Next, ++k) {
            end += p->Length;
            same = ends[k] == end;
            if (p == last)
                break;
        }
        TLineNode* next = nullptr; // the row of the next piece start inside the line
        int32_t count = rows;
        if (same) {
            next = first;
            for (int32_t n = 0; n < pieces && next != after; ++n)
                next = next->Next;
        } else {
            TRowChain chain;
            int32_t start = 0;
            auto gap = untokened.begin();
            for (int32_t cut : ends) {
                TLineNode* node = NewLineNode(text.data() + start, cut - start);
                while (gap != untokened.end() && gap->second <= start)
                    ++gap;
                const bool known = anyTokens && (gap == untokened.end() || gap->first >= cut);
                if (known) {
                    SetLineNodeTokens(node, bytes.data() + start);
                    const auto old =
                        std::lower_bound(rowEnds.begin(), rowEnds.end(), std::pair(cut, uint16_t(0)));
                    if (old != rowEnds.end())
                        node->Flags |= old->second & lfEndsBound;
                    // A cut inside an old row between two bytes of one value may lie inside a token.
                    if (old != rowEnds.end() && old->first == cut)
                        node->Flags |= old->second & lfEndsInToken;
                    else if (cut < length && bytes[size_t(cut - 1)] == bytes[size_t(cut)])
                        node->Flags |= lfEndsInToken;
                }
                else if (anyTokens && tally.FirstWithoutTokens < 0)
                    tally.FirstWithoutTokens = at.Index + chain.Count;
                if (chain.First)
                    node->Marks = lmContinuation;
                chain.Add(node);
                start = cut;
            }
            for (TLineNode* p = first;; p = p->Next) {
                tally.RecountLongest = tally.RecountLongest || p->Length >= doc_->MaxLineLength();
                if (p == last)
                    break;
            }
            count = chain.Count;
            TLineNode* newFirst = chain.First;
            doc_->RelayoutRows(first, last, at.Start, at.Index, chain);
            next = newFirst;
            for (int32_t n = 0; n < pieces && next != after; ++n)
                next = next->Next;
        }
        if (lineEnds) {
            at = {after, at.Start + length, at.Index + count};
            return true;
        }
        at = {next, at.Start + pos, at.Index + pieces};
        if (enough && enough(same))
            return false;
    }
}

TRowPosition TCustomQuillopane::RowAfterLine(int32_t index) const
{
    const TRowPosition end{nullptr, doc_->TextLength(), doc_->LineCount()};
    const int32_t line = doc_->LineOfRow(index);
    if (line + 1 > doc_->LineEndCount())
        return end; // the last line, without a CR
    // The row after the line's CR; the look-up gives the CR's own row when nothing follows it.
    const TRowPosition next = doc_->FirstRowOfLine(line + 1);
    if (!next.Row || (!next.Row->Next && next.Row->EndsInCR() && doc_->LineOfRow(next.RowIndex) == line))
        return end;
    return next;
}

TCustomQuillopane::TRewrapTally TCustomQuillopane::StartRewrap()
{
    if (dirtyRow_ >= 0)
        Rehighlight();
    TRewrapTally tally;
    tally.RowsBefore = doc_->LineCount();
    tally.TopBefore = topRow_;
    tally.TopStart = doc_->RowStart(std::clamp(topRow_, 0, std::max(0, tally.RowsBefore - 1)));
    return tally;
}

void TCustomQuillopane::RewrapEnded(TRewrapTally& tally)
{
    // While the layout goes on in slices, the longest row is counted once at its end.
    if (tally.RecountLongest && layoutFrom_ >= 0)
        layoutRecountLongest_ = true;
    else if (tally.RecountLongest || (layoutFrom_ < 0 && layoutRecountLongest_)) {
        layoutRecountLongest_ = false;
        doc_->RecountMaxLineLength();
    }
    // Rows cut from characters that were never highlighted wait for the next pass.
    if (tally.FirstWithoutTokens >= 0 && (dirtyRow_ < 0 || tally.FirstWithoutTokens < dirtyRow_))
        dirtyRow_ = tally.FirstWithoutTokens;
    topRow_ = doc_->RowFromChar(tally.TopStart);
    relayoutPending_ = false;
    // The rows cut anew are marked for repainting; the others move only when the count or the top did.
    changeFlags_ |= cfLayout;
    if (doc_->LineCount() != tally.RowsBefore || topRow_ != tally.TopBefore)
        changeFlags_ |= cfRepaintAll;
}

void TCustomQuillopane::RewrapRows(int32_t firstRow, int32_t lastRow)
{
    if (!doc_->FirstLine())
        return;
    TRewrapTally tally = StartRewrap();
    const int32_t rows = tally.RowsBefore;
    const bool whole = lastRow < 0 || lastRow >= rows;
    TRowPosition at = doc_->RowByIndex(std::clamp(firstRow, 0, rows - 1));
    // The region ends after the logical line that follows the one holding lastRow; past its edited rows a
    // line is left as soon as a segment comes out as it was.
    int32_t endOffset = INT32_MAX;
    int32_t stableFrom = INT32_MAX;
    if (!whole) {
        const TRowPosition last = doc_->RowByIndex(std::max(lastRow, at.RowIndex));
        stableFrom = last.RowStart + last.Row->Length;
        const int32_t line = doc_->LineOfRow(last.RowIndex);
        if (line + 2 < doc_->LineEndCount())
            endOffset = doc_->FirstRowOfLine(line + 2).RowStart;
    }
    // A piece far enough back in the line is untouched by the change: the cut starts there, or at the line's start.
    const int32_t changed = at.RowStart;
    while (!whole && (at.Row->Marks & lmContinuation) && at.Row->Prev && changed - at.RowStart < kPieceReach) {
        at.Row = at.Row->Prev;
        at.RowStart -= at.Row->Length;
        --at.RowIndex;
    }
    const TLineLayout::TWrapRule rule = MakeWrapRule();
    TRewrapCursor cur{at.Row, at.RowStart, at.RowIndex};
    // Rows of a layout still on its way are the slices' work: a region before its pause that reaches it
    // leaves the rest to them from there.
    const bool beforePause = layoutFrom_ >= 0 && cur.Start < layoutFrom_;
    bool handedOver = false;
    const auto enough = [&](bool unchanged) {
        if (beforePause && cur.Start >= layoutFrom_) {
            handedOver = true;
            return true;
        }
        const bool settled = layoutFrom_ < 0 || cur.Start < layoutFrom_ ? unchanged : true;
        return cur.Start >= stableFrom && settled;
    };
    while (cur.Row && cur.Start < endOffset) {
        if (beforePause && cur.Start >= layoutFrom_) {
            handedOver = true;
            break;
        }
        if (!RewrapSegments(rule, cur, tally, enough)) {
            if (handedOver)
                break;
            const TRowPosition next = RowAfterLine(cur.Index);
            cur = {next.Row, next.RowStart, next.RowIndex};
        }
    }
    if (handedOver)
        layoutFrom_ = cur.Start;
    RewrapEnded(tally);
}

void TCustomQuillopane::SetLayoutAllowance(int64_t atOnceBytes, int64_t sliceBytes)
{
    layoutAtOnceBytes_ = std::max<int64_t>(0, atOnceBytes);
    layoutSliceBytes_ = std::max<int64_t>(0, sliceBytes);
}

void TCustomQuillopane::RewrapAll()
{
    layoutFrom_ = -1;
    if (!doc_->FirstLine())
        return;
    if (doc_->TextLength() <= layoutAtOnceBytes_) {
        RewrapRows(0, -1);
        return;
    }
    layoutFrom_ = 0;
    LayOutScreen();
    if (layoutFrom_ >= 0)
        ScheduleSlice();
}

void TCustomQuillopane::LayOutThrough(int32_t to, const std::function<bool(int32_t laidOut)>& spent)
{
    if (layoutFrom_ < 0)
        return;
    TRewrapTally tally = StartRewrap();
    if (!doc_->FirstLine() || layoutFrom_ >= doc_->TextLength()) {
        layoutFrom_ = -1;
        RewrapEnded(tally);
        return;
    }
    TRowPosition at = doc_->RowAt(layoutFrom_);
    // An edit may have left the pause inside a row: the line is taken from its start.
    if (at.RowStart != layoutFrom_)
        at = doc_->FirstRowOfLine(doc_->LineOfRow(at.RowIndex));
    const TLineLayout::TWrapRule rule = MakeWrapRule();
    TRewrapCursor cur{at.Row, at.RowStart, at.RowIndex};
    const int32_t from = cur.Start;
    bool stop = false;
    const auto enough = [&](bool) { return stop = cur.Start >= to || (spent && spent(cur.Start - from)); };
    // The budget is looked at every 64 lines, and after every line of more than 4 kB.
    int32_t looked = from;
    for (int lines = 0; cur.Row && !stop; ++lines) {
        if (cur.Start >= to)
            break;
        if ((lines % 64 == 63 || cur.Start - looked > 4096) && spent) {
            looked = cur.Start;
            if (spent(cur.Start - from))
                break;
        }
        RewrapSegments(rule, cur, tally, enough);
    }
    layoutFrom_ = cur.Row ? cur.Start : -1;
    RewrapEnded(tally);
}

bool TCustomQuillopane::LayOutScreen()
{
    bool changed = false;
    for (int round = 0; round < 4 && layoutFrom_ >= 0 && doc_->FirstLine(); ++round) {
        const int32_t rows = doc_->LineCount();
        const int32_t top = std::clamp(topRow_, 0, rows - 1);
        const TRowPosition last = doc_->RowByIndex(std::min(rows - 1, top + std::max(visibleRows_, 1) + 1));
        const int32_t screenEnd = last.RowStart + last.Row->Length;
        if (screenEnd <= layoutFrom_)
            break;
        const TRowPosition first = doc_->RowByIndex(top);
        if (first.RowStart <= layoutFrom_ + kSegment) {
            // Just past the pause: the slices' work goes on through the screen.
            changed = true;
            LayOutThrough(screenEnd, {});
        } else {
            // Far past it: the screen's lines now, the slices come to them later.
            if (first.RowStart >= screenCut_.first && screenEnd <= screenCut_.second)
                break;
            changed = true;
            RewrapRows(top, last.RowIndex);
            const TRowPosition shown = doc_->RowByIndex(
                std::min(doc_->LineCount() - 1, std::clamp(topRow_, 0, doc_->LineCount() - 1) + std::max(visibleRows_, 1) + 1));
            screenCut_ = {first.RowStart, shown.RowStart + shown.Row->Length};
            break;
        }
    }
    return changed;
}

bool TCustomQuillopane::LayoutSlice()
{
    if (layoutFrom_ < 0)
        return false;
    const auto started = std::chrono::steady_clock::now();
    const int64_t bytes = layoutSliceBytes_;
    LayOutThrough(INT32_MAX, [&](int32_t laidOut) {
        return bytes > 0 ? laidOut >= bytes : std::chrono::steady_clock::now() - started >= std::chrono::milliseconds(2);
    });
    UpdateScrollBars();
    if (changeFlags_ & cfRepaintAll)
        viewport()->update();
    return layoutFrom_ >= 0;
}

void TCustomQuillopane::LayoutEdited(int32_t position, int32_t deleted, int32_t inserted)
{
    if (layoutFrom_ < 0 || position >= layoutFrom_)
        return;
    // Text before the pause moves it; a pause inside removed text goes to the change.
    layoutFrom_ = position + deleted <= layoutFrom_ ? layoutFrom_ - deleted + inserted : position;
}
