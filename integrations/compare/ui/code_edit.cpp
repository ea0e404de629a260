/*
 * Shows and edits a list of byte lines in a Qt scroll area, with a gutter, a caret and one
 * selection. Key, mouse and clipboard handlers end in MoveCaret, SetSelection or ReplaceRange; the
 * last changes lines_, whose OnChange calls LinesChanged to measure rows, clamp the caret and
 * refresh gutter and scroll bars. Positions come in three kinds: a row with a byte column (caret
 * and anchor), a running offset over all the lines, and a display column counted in character
 * cells (scrolling and painting). ColumnOf, ByteColumnAt, OffsetOf and PosOfOffset convert between
 * them. TChangeReport compares caret and selection before and after a step and tells the owner of
 * a difference.
 */
#include "code_edit.h"
#include "platform/codepage.h"
#include "platform/dialog_service.h"
#include "platform/gui/system_colors.h"
#include "platform/sys_colors.h"
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QUrl>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

namespace {

const QColor kGutterFocused(0xEE, 0xEE, 0xAA);
const QColor kGutterUnfocused(0xD0, 0xD0, 0xD0);
const QColor kGrey(0x80, 0x80, 0x80);
const QColor kSilver(0xC0, 0xC0, 0xC0);

int Digits(int32_t n)
{
    // Starts at one, so 0 counts as one digit; 1234 goes to 123, 12 and 1, which makes four.
    int digits = 1;
    while (n >= 10) {
        n /= 10;
        ++digits;
    }
    return digits;
}

// The pieces of a text between its line breaks (CR LF, LF or CR); a final break leaves an empty piece.
std::vector<std::string> Pieces(const std::string& text)
{
    // One piece is there from the start, so the result is never empty: "" gives one empty piece,
    // "a\r\nb" gives "a" and "b". OffsetLength and ReplaceRange rely on that.
    std::vector<std::string> pieces(1);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            // Steps over the LF of a CR LF pair; taken alone it would count as a second break and
            // add an empty line.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            pieces.emplace_back();
        } else {
            pieces.back() += c;
        }
    }
    return pieces;
}

// Offset units a text takes once inserted: each line break counts two.
int64_t OffsetLength(const std::vector<std::string>& pieces)
{
    // The style of the breaks does not matter: "ab\ncd" and "ab\r\ncd" both come to 4 bytes plus
    // one break, 6 units. The subtraction at the end needs at least one piece.
    int64_t length = 0;
    for (const std::string& piece : pieces)
        length += int64_t(piece.size());
    return length + TLines::kLineBreak * int64_t(pieces.size() - 1);
}

// The character at byte at must exist. Its byte length comes back in length, by which
// mouseDoubleClickEvent steps on to the next character.
bool IsWordChar(TCodePage page, const std::string& line, size_t at, int& length)
{
    const char32_t c =
        PageCharAt(page, reinterpret_cast<const unsigned char*>(line.data()) + at, line.size() - at, length);
    return c <= 0xFFFF ? QChar(char16_t(c)).isLetterOrNumber() : QChar::isLetterOrNumber(c);
}

} // namespace

namespace {

// Marks the control's own edit while it lives.
class TEditing {
public:
    // Keeps the former value and puts that back instead of false, so an inner edit that ends does
    // not lower the flag for an outer one still running.
    explicit TEditing(bool& flag) : flag_(flag), old_(std::exchange(flag, true)) {}
    ~TEditing() { flag_ = old_; }
    TEditing(const TEditing&) = delete;
    TEditing& operator=(const TEditing&) = delete;

private:
    bool& flag_;
    bool old_;
};

} // namespace

// Notes caret and selection when built and compares them when it goes out of scope, so a method
// that sets several fields in turn reports once, with the final values. Declare it before the
// first of those fields changes.
class TCodeEdit::TChangeReport {
public:
    explicit TChangeReport(TCodeEdit& edit)
        : edit_(edit), caret_(edit.CaretPos()), start_(edit.SelStart()), end_(edit.SelEnd())
    {
    }
    ~TChangeReport()
    {
        if (edit_.SelStart() != start_ || edit_.SelEnd() != end_)
            edit_.SelectionChanged();
        // Compared after the selection handler has run, so a caret that this handler moved is
        // judged by its new place.
        if (edit_.CaretPos() != caret_)
            edit_.CaretPtChanged();
    }
    TChangeReport(const TChangeReport&) = delete;
    TChangeReport& operator=(const TChangeReport&) = delete;

private:
    TCodeEdit& edit_;
    QPoint caret_;
    int64_t start_, end_;
};

TCodeEdit::TCodeEdit(QWidget* parent) : QAbstractScrollArea(parent), color_(uint32_t(clWindow))
{
    lines_.DefaultColor = color_;
    // Every change reported by the list arrives here, whether the owner or ReplaceRange made it;
    // this keeps caret, measures and scroll bars in step with the lines.
    lines_.OnChange = [this](int32_t index, int32_t removed, int32_t inserted) { LinesChanged(index, removed, inserted); };
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPointSize(10);
    setFont(font);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAcceptDrops(true);
    setAcceptDrops(true);
    // With both bars shown all the time, a new range cannot show or hide one and so alter the
    // viewport size that UpdateScrollBars has just measured.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    resize(80, 200);
    UpdateMetrics();
}

// The callback holds this; it is taken away so that nothing lines_ does while being destroyed can
// call into a control that is half gone.
TCodeEdit::~TCodeEdit() { lines_.OnChange = nullptr; }

// ---- properties ----

void TCodeEdit::SetColor(uint32_t color)
{
    if (color == color_)
        return;
    // Needs the old colour to find the rows that carry it, so it must run before color_ is
    // overwritten.
    lines_.ReplaceColor(color_, color);
    color_ = color;
    lines_.DefaultColor = color;
    viewport()->update();
}

void TCodeEdit::SetAutoLineNum(bool on)
{
    // Switching the numbers off leaves the gutter as wide as it was, since UpdateAutoGutter then
    // returns at once; the owner sets another width with SetGutterWidth.
    autoLineNum_ = on;
    UpdateAutoGutter();
}

void TCodeEdit::SetGutterWidth(int width)
{
    width = std::max(width, 0);
    // LinesChanged comes through here by way of UpdateAutoGutter, and most edits leave the number
    // of digits alone; they stop at this test.
    if (width == gutterWidth_)
        return;
    gutterWidth_ = width;
    UpdateScrollBars();
    viewport()->update();
}

void TCodeEdit::SetTabSize(int size)
{
    // A tab takes at least one column, so that it keeps a place of its own in the grid.
    tabSize_ = std::max(size, 1);
    MeasureLines(0, lines_.Count());
    UpdateScrollBars();
    viewport()->update();
}

void TCodeEdit::UpdateMetrics()
{
    const QFontMetricsF metrics(font());
    // Width and height of a cell are kept at 1 or more because UpdateScrollBars, PositionAt and
    // paintEvent divide by them.
    charWidth_ = std::max<qreal>(metrics.horizontalAdvance(QLatin1Char('x')), 1);
    const QFontMetrics whole(font());
    lineHeight_ = std::max(whole.lineSpacing(), 1);
    ascent_ = whole.ascent();
    // May already refresh the scroll bars through SetGutterWidth, but not when the width stays the
    // same; the call below covers a font that changed the row height alone.
    UpdateAutoGutter();
    UpdateScrollBars();
    viewport()->update();
}

void TCodeEdit::UpdateAutoGutter()
{
    if (!autoLineNum_)
        return;
    const int32_t count = lines_.Count();
    SetGutterWidth(count == 0 ? kAutoGutterEmpty : GutterWidthFor(count));
}

// One digit more than the count has, as room beside the number: 120 lines at 8 pixels a character
// give (3 + 1) * 8 = 32. The width thus changes when the count passes a power of ten.
int TCodeEdit::GutterWidthFor(int32_t count) const { return int(std::lround((Digits(count) + 1) * charWidth_)); }

// ---- the lines ----

void TCodeEdit::LinesChanged(int32_t index, int32_t removed, int32_t inserted)
{
    // The owner's changes report what they did to the caret; an edit of the control's own reports once.
    std::optional<TChangeReport> report;
    if (!editing_)
        report.emplace(*this);
    // A list cleared or filled anew starts at its top again.
    if (lines_.Empty() || (index == 0 && inserted == lines_.Count())) {
        // The fields are set directly, not through SetTopRow and SetLeftCol, so OnScroll is not
        // called for this jump; UpdateScrollBars below brings the bars to the same values.
        caretCol_ = caretRow_ = anchorCol_ = anchorRow_ = 0;
        rememberedColumn_ = 0;
        longest_ = 60;
        topRow_ = leftCol_ = 0;
        MeasureLines(0, lines_.Count());
    } else {
        // Nothing removed and nothing inserted stands for a line changed in place, so that one row
        // is measured.
        if (removed == 0 && inserted == 0)
            MeasureLines(index, 1);
        else
            MeasureLines(index, inserted);
        // Rows under the caret or anchor may be gone or shorter. The row is clamped first because
        // the limit of the column is the length of that row; the list is not empty in this branch.
        const auto clamp = [this](int32_t& col, int32_t& row) {
            row = std::clamp(row, 0, lines_.Count() - 1);
            col = std::clamp<int32_t>(col, 0, int32_t(lines_.LineLength(row)));
        };
        clamp(caretCol_, caretRow_);
        clamp(anchorCol_, anchorRow_);
    }
    UpdateAutoGutter();
    UpdateScrollBars();
    viewport()->update();
}

void TCodeEdit::MeasureLines(int32_t index, int32_t count)
{
    // longest_ can only rise here; it goes back to 60 in LinesChanged when the list is emptied or
    // filled anew. A count reaching past the last line is cut off.
    for (int32_t row = index; row < index + count && row < lines_.Count(); ++row)
        longest_ = std::max(longest_, ColumnOf(row, int32_t(lines_.LineLength(row))));
}

namespace {

// Where the bytes from i on that take one column each (ASCII other than a tab) end, eight at a time.
size_t PlainRunEnd(const unsigned char* p, size_t i, size_t end)
{
    constexpr uint64_t kHigh = 0x8080808080808080ull, kOnes = 0x0101010101010101ull;
    constexpr uint64_t kTabs = 0x0909090909090909ull;
    for (; i + 8 <= end; i += 8) {
        uint64_t word;
        // Copied rather than read through a cast pointer, since p + i need not be aligned for a
        // 64-bit read.
        std::memcpy(&word, p + i, 8);
        const uint64_t tabs = word ^ kTabs; // a zero byte where a tab is
        // Subtracting 1 from a zero byte sets its high bit: a tab gives 0x00 - 1 = 0xFF, while 'a'
        // gives 0x61 ^ 0x09 = 0x68, then 0x67, with the bit clear. A borrow may mark bytes above a
        // tab too, but without a tab nothing is marked. Bytes from 0x80 on show by their own high
        // bit.
        if ((word | ((tabs - kOnes) & ~tabs)) & kHigh)
            break;
    }
    // Finds the exact stop byte by byte, in at most seven steps: either the block above holds it
    // or fewer than eight bytes are left.
    while (i < end && p[i] < 0x80 && p[i] != '\t')
        ++i;
    return i;
}

} // namespace

// A tab adds tabSize_ columns wherever it stands, it does not run to a tab stop: with size 4, byte
// column 2 of "a\tb" is display column 1 + 4 = 5. A byte column past the line is cut to its
// length, and a row outside the list gives 0.
int32_t TCodeEdit::ColumnOf(int32_t row, int32_t byteColumn) const
{
    if (row < 0 || row >= lines_.Count())
        return 0;
    const std::string& line = lines_[row];
    const auto* p = reinterpret_cast<const unsigned char*>(line.data());
    const size_t end = std::min(size_t(std::max(byteColumn, 0)), line.size());
    int32_t column = 0;
    for (size_t i = 0; i < end;) {
        // Plain ASCII takes one column a byte: a minified row of a megabyte is measured at a glance.
        const size_t plainFrom = i;
        i = PlainRunEnd(p, i, end);
        column += int32_t(i - plainFrom);
        // Nothing may be left to read at p[i] now.
        if (i >= end)
            break;
        int length = 1;
        column += p[i] == '\t' ? tabSize_ : PageCharColumns(page_, p + i, line.size() - i, length);
        // Steps over the whole character, so each plain run starts at a character boundary and a
        // trailing byte below 0x80 is not mistaken for a character of its own.
        i += size_t(length);
    }
    return column;
}

// The way back from ColumnOf, for moves up and down. With a tab of 4 at display column 1, the
// limit is 1 + (4 + 1) / 2 = 3: columns 1 and 2 land before the tab, 3 and 4 behind it. A column
// past the text gives the line's length.
int32_t TCodeEdit::ByteColumnAt(int32_t row, int32_t column) const
{
    if (row < 0 || row >= lines_.Count())
        return 0;
    const std::string& line = lines_[row];
    const auto* p = reinterpret_cast<const unsigned char*>(line.data());
    int32_t at = 0;
    for (size_t i = 0; i < line.size();) {
        int length = 1;
        const int width = p[i] == '\t' ? tabSize_ : PageCharColumns(page_, p + i, line.size() - i, length);
        // Nearer its start than its end: before the character.
        if (column < at + (width + 1) / 2)
            return int32_t(i);
        at += width;
        i += size_t(length);
    }
    return int32_t(line.size());
}

int64_t TCodeEdit::OffsetOf(int32_t column, int32_t row) const
{
    if (lines_.Empty())
        return 0;
    // Row and column are clamped on their own, so a position outside the text gives the nearest
    // valid offset.
    row = std::clamp(row, 0, lines_.Count() - 1);
    return lines_.LineStart(row) + std::clamp<int64_t>(column, 0, lines_.LineLength(row));
}

QPoint TCodeEdit::PosOfOffset(int64_t offset) const
{
    if (lines_.Empty())
        return {0, 0};
    const int32_t row = lines_.LineOfOffset(offset);
    const std::string& line = lines_[row];
    // An offset inside a line break falls to the end of its line: with "ab" at offset 0, both 2
    // and 3 give column 2.
    size_t column = size_t(std::clamp<int64_t>(offset - lines_.LineStart(row), 0, int64_t(line.size())));
    // Goes back to the first byte of a character, so that neither the caret nor the cut in
    // ReplaceRange lands inside a multi-byte one.
    if (column > 0 && column < line.size())
        column = PageCharStart(page_, reinterpret_cast<const unsigned char*>(line.data()), 0, column, line.size());
    return {int(column), row};
}

int32_t TCodeEdit::NextCharColumn(int32_t row, int32_t column) const
{
    const std::string& line = lines_[row];
    // At the end of the line the column comes back unchanged; going on to the next row is left to
    // the caller.
    if (size_t(column) >= line.size())
        return column;
    const auto* p = reinterpret_cast<const unsigned char*>(line.data());
    return column + PageCharLength(page_, p + column, line.size() - size_t(column));
}

int32_t TCodeEdit::PrevCharColumn(int32_t row, int32_t column) const
{
    if (column <= 0)
        return 0;
    const std::string& line = lines_[row];
    const auto* p = reinterpret_cast<const unsigned char*>(line.data());
    if (line.empty())
        return 0;
    // The last byte of the character before the column. The search for its start begins up to
    // three bytes earlier, enough for a UTF-8 sequence of four, so a long line is not walked from
    // its beginning: column 10 gives byte 9, searched from 6.
    const size_t before = std::min(size_t(column), line.size()) - 1;
    return int32_t(PageCharStart(page_, p, before > 3 ? before - 3 : 0, before, line.size()));
}

// ---- caret, selection, scrolling ----

void TCodeEdit::SetCaretPos(int32_t column, int32_t row) { MoveCaret(column, row, false); }

// The caret may lie before the anchor. Both are found before either is stored, and the report
// sends at most one notice of each kind for the whole step.
void TCodeEdit::SetSelection(int64_t anchor, int64_t caret)
{
    TChangeReport report(*this);
    const QPoint a = PosOfOffset(anchor), c = PosOfOffset(caret);
    anchorCol_ = a.x();
    anchorRow_ = a.y();
    caretCol_ = c.x();
    caretRow_ = c.y();
    rememberedColumn_ = ColumnOf(caretRow_, caretCol_);
    ScrollCaretIntoView();
    viewport()->update();
}

void TCodeEdit::SelectAll() { SetSelection(0, lines_.TextLength()); }

std::string TCodeEdit::SelText() const
{
    if (!HasSelection())
        return {};
    const QPoint a = PosOfOffset(SelStart()), b = PosOfOffset(SelEnd());
    if (a.y() == b.y())
        return lines_[a.y()].substr(size_t(a.x()), size_t(b.x() - a.x()));
    // First row from its start column, whole rows between, last row up to its end column. Each
    // break is written as one LF though offsets count two for it, so the size of this text is not
    // SelEnd() - SelStart() once it spans rows.
    std::string text = lines_[a.y()].substr(size_t(a.x()));
    for (int32_t row = a.y() + 1; row < b.y(); ++row)
        text += '\n' + lines_[row];
    text += '\n' + lines_[b.y()].substr(0, size_t(b.x()));
    return text;
}

void TCodeEdit::MoveCaret(int32_t column, int32_t row, bool extend, bool keepColumn)
{
    // Covers the scrolling below as well: the owner hears of the caret after the view has followed
    // it.
    TChangeReport report(*this);
    if (lines_.Empty()) {
        column = row = 0;
    } else {
        row = std::clamp(row, 0, lines_.Count() - 1);
        column = std::clamp<int32_t>(column, 0, int32_t(lines_.LineLength(row)));
    }
    caretCol_ = column;
    caretRow_ = row;
    // With extend the anchor stays, and the selection spans from there to the new caret.
    if (!extend) {
        anchorCol_ = column;
        anchorRow_ = row;
    }
    // Vertical moves pass keepColumn, so the wanted column outlives short rows: from column 20
    // down to a row of 5 and on to a long one, the caret returns to 20.
    if (!keepColumn)
        rememberedColumn_ = ColumnOf(row, column);
    ScrollCaretIntoView();
    viewport()->update();
}

void TCodeEdit::MoveCaretToOffset(int64_t offset, bool extend)
{
    const QPoint p = PosOfOffset(offset);
    MoveCaret(p.x(), p.y(), extend);
}

void TCodeEdit::ScrollCaretIntoView()
{
    // A viewport too low for a whole row still counts as one. With top row 10 and 20 rows shown, a
    // caret on row 30 asks for top row 30 - 20 + 1 = 11.
    const int32_t rows = std::max(visibleRows_, 1);
    if (caretRow_ < topRow_)
        SetTopRow(caretRow_);
    else if (caretRow_ >= topRow_ + rows)
        SetTopRow(caretRow_ - rows + 1);
    // Scrolling counts display columns while the caret is kept in bytes, so it is converted first.
    const int32_t column = ColumnOf(caretRow_, caretCol_);
    const int32_t cols = std::max(visibleCols_, 1);
    if (column < leftCol_)
        SetLeftCol(column);
    else if (column >= leftCol_ + cols)
        SetLeftCol(column - cols + 1);
}

void TCodeEdit::SetTopRow(int32_t row)
{
    // The limit keeps the last page full; a list shorter than the view stays at row 0.
    row = std::clamp(row, 0, std::max(0, lines_.Count() - visibleRows_));
    if (row == topRow_)
        return;
    topRow_ = row;
    // setValue calls scrollContentsBy, which would read both bars and come back here; the flag
    // makes it return.
    scrolling_ = true;
    verticalScrollBar()->setValue(row);
    scrolling_ = false;
    viewport()->update();
    if (OnScroll)
        OnScroll(*this);
}

void TCodeEdit::SetLeftCol(int32_t column)
{
    // Three columns of room behind the longest line: 100 columns with 80 shown allow 23, and a
    // caret at the end of that line needs 21.
    column = std::clamp(column, 0, std::max(0, longest_ - visibleCols_ + 3));
    if (column == leftCol_)
        return;
    leftCol_ = column;
    scrolling_ = true;
    horizontalScrollBar()->setValue(column);
    scrolling_ = false;
    viewport()->update();
    if (OnScroll)
        OnScroll(*this);
}

void TCodeEdit::UpdateScrollBars()
{
    const QSize size = viewport()->size();
    // Counts whole rows; a part of a row at the bottom is painted by paintEvent but not counted
    // here.
    visibleRows_ = std::max(0, (size.height() - kTextMargin) / lineHeight_);
    visibleCols_ = std::max(0, int32_t((size.width() - TextLeft()) / charWidth_));
    // setRange can change a bar's value when the range shrinks. The flag keeps that from being
    // taken for scrolling by the user while the fields still hold the old position.
    scrolling_ = true;
    verticalScrollBar()->setRange(0, std::max(0, lines_.Count() - visibleRows_));
    verticalScrollBar()->setPageStep(std::max(visibleRows_, 1));
    horizontalScrollBar()->setRange(0, std::max(0, longest_ - visibleCols_ + 3));
    horizontalScrollBar()->setPageStep(std::max(visibleCols_, 1));
    scrolling_ = false;
    // Ranges that shrank take the rows and columns shown along.
    SetTopRow(topRow_);
    SetLeftCol(leftCol_);
    // SetTopRow and SetLeftCol return early when their value has not changed and leave the bar
    // alone, as after LinesChanged zeroed the fields itself; so the bars are set here in any case.
    scrolling_ = true;
    verticalScrollBar()->setValue(topRow_);
    horizontalScrollBar()->setValue(leftCol_);
    scrolling_ = false;
}

void TCodeEdit::scrollContentsBy(int, int)
{
    // Past this test the bar was moved from outside the setters. The new position is read from the
    // bars, and the setters repaint the viewport.
    if (scrolling_)
        return;
    SetTopRow(verticalScrollBar()->value());
    SetLeftCol(horizontalScrollBar()->value());
}

void TCodeEdit::SelectionChanged()
{
    if (OnSelectionChange)
        OnSelectionChange(*this);
}

void TCodeEdit::CaretPtChanged()
{
    if (OnCaretPtChange)
        OnCaretPtChange(*this);
}

// ---- editing ----

void TCodeEdit::ReplaceRange(int64_t start, int64_t end, const std::string& text)
{
    // Declared before the TEditing below and so destroyed after it: the owner's handlers run with
    // editing_ back at its old value. ReadOnly is not looked at here; the callers do that. start
    // must not lie behind end.
    TChangeReport report(*this);
    const std::vector<std::string> pieces = Pieces(text);
    if (lines_.Empty()) {
        if (text.empty())
            return;
        // The positions and cuts below need a row to work on.
        lines_.Add({});
    }
    const QPoint a = PosOfOffset(start), b = PosOfOffset(end);
    // Both ends are copied before the first Put, which overwrites the row they may share.
    const std::string prefix = lines_[a.y()].substr(0, size_t(a.x()));
    const std::string suffix = lines_[b.y()].substr(size_t(b.x()));
    // Each step reports its own rows, so that only they are measured.
    const TEditing editing(editing_);
    int32_t caretRow = a.y(), caretCol = 0;
    // No break in the text: the first row takes everything and the other rows touched go. Taking
    // offsets 1 to 5 out of "ab", "cd" leaves prefix "a" and suffix "d", so row 0 becomes "ad" and
    // one row is deleted.
    if (pieces.size() == 1) {
        lines_.Put(a.y(), prefix + pieces[0] + suffix);
        lines_.DeleteLines(a.y() + 1, b.y() - a.y());
        caretCol = a.x() + int32_t(pieces[0].size());
    } else {
        lines_.Put(a.y(), prefix + pieces[0]);
        // The old rows go before the new ones come in, while a.y() + 1 still points at them.
        lines_.DeleteLines(a.y() + 1, b.y() - a.y());
        std::vector<std::string> added(pieces.begin() + 1, pieces.end());
        // Read before the suffix is joined on, as the caret belongs behind the inserted text. A
        // break put into "ab" at column 1 leaves "a", adds the row "b" and sets the caret at its
        // column 0.
        caretCol = int32_t(added.back().size());
        added.back() += suffix;
        lines_.InsertLines(a.y() + 1, added);
        caretRow = a.y() + int32_t(added.size());
    }
    // Set after all the steps, since LinesChanged may have clamped or zeroed the caret on the way.
    // The selection collapses to it.
    caretCol_ = anchorCol_ = caretCol;
    caretRow_ = anchorRow_ = caretRow;
    rememberedColumn_ = ColumnOf(caretRow_, caretCol_);
    ScrollCaretIntoView();
    viewport()->update();
}

void TCodeEdit::TypeText(const std::string& text)
{
    if (ReadOnly)
        return;
    // Text that the page cannot hold changes nothing, not even the selection it would have
    // replaced.
    if (const std::optional<std::string> bytes = PageBytes(text))
        ReplaceRange(SelStart(), SelEnd(), *bytes);
}

std::optional<std::string> TCodeEdit::PageBytes(const std::string& text) const
{
    // With a page that is not eight-bit the text goes in as it came.
    if (!IsEightBit(page_))
        return text;
    char32_t missing = 0;
    // One character without a place in the page refuses the whole text; the message names it and
    // the empty result tells TypeText and PasteFromClipboard to leave the lines alone.
    if (std::optional<TPageBytes> bytes = TextToPage(text, page_, false, &missing))
        return std::move(*bytes).TakeBytes();
    std::string shown;
    AppendUtf8(shown, missing);
    Dialogs().MessageDlgFmt("The character \"%s\" (U+%.4x) cannot be written in this document's code page (%s).",
                            {shown, int64_t(missing), std::string(CodePageName(page_))}, mtError, Btn(mbOK), 0);
    return std::nullopt;
}

void TCodeEdit::SetCodePage(TCodePage page)
{
    if (page == page_)
        return;
    page_ = page;
    // The bytes of the lines stay as they are and are merely read by another page, so their widths
    // in columns may differ.
    MeasureLines(0, lines_.Count());
    viewport()->update();
}

void TCodeEdit::DeleteForward()
{
    if (HasSelection()) {
        ReplaceRange(SelStart(), SelEnd(), {});
        return;
    }
    if (lines_.Empty())
        return;
    const int64_t at = caretOffset();
    // Inside a line one whole character goes, however many bytes it has. At the end of a line the
    // range runs to the start of the next row, which takes out the break and joins the two; at the
    // end of the text nothing happens.
    if (size_t(caretCol_) < lines_[caretRow_].size())
        ReplaceRange(at, OffsetOf(NextCharColumn(caretRow_, caretCol_), caretRow_), {});
    else if (caretRow_ + 1 < lines_.Count())
        ReplaceRange(at, lines_.LineStart(caretRow_ + 1), {});
}

void TCodeEdit::DeleteBackward()
{
    if (HasSelection()) {
        ReplaceRange(SelStart(), SelEnd(), {});
        return;
    }
    if (lines_.Empty())
        return;
    // The mirror of DeleteForward: at column 0 the range starts at the end of the row above, so
    // the two rows become one.
    if (caretCol_ > 0)
        ReplaceRange(OffsetOf(PrevCharColumn(caretRow_, caretCol_), caretRow_), caretOffset(), {});
    else if (caretRow_ > 0)
        ReplaceRange(OffsetOf(int32_t(lines_.LineLength(caretRow_ - 1)), caretRow_ - 1), caretOffset(), {});
}

void TCodeEdit::CopyToClipboard()
{
    // Without a selection the clipboard keeps what it has.
    if (HasSelection())
        QApplication::clipboard()->setText(PageBytesToQString(SelText(), page_));
}

void TCodeEdit::CutToClipboard()
{
    CopyToClipboard();
    // In a read-only control a cut does no more than copy.
    if (!ReadOnly && HasSelection())
        ReplaceRange(SelStart(), SelEnd(), {});
}

void TCodeEdit::PasteFromClipboard()
{
    if (ReadOnly)
        return;
    const QString text = QApplication::clipboard()->text();
    // An empty text would make ReplaceRange delete the selection.
    if (text.isEmpty())
        return;
    if (const std::optional<std::string> bytes = PageBytes(QStringToBytes(text)))
        ReplaceRange(SelStart(), SelEnd(), *bytes);
}

void TCodeEdit::MoveSelectionTo(int64_t offset)
{
    // Bounds and text are taken first, because the first ReplaceRange collapses the selection.
    const int64_t start = SelStart(), end = SelEnd();
    const std::string text = SelText();
    ReplaceRange(start, end, {});
    // Taking the text out moves what lies behind it: a selection from 4 to 7 dropped at 10 goes in
    // at 10 - 3 = 7, one dropped at 2 stays at 2. An offset inside the selection is kept out by
    // mouseReleaseEvent.
    const int64_t target = offset > end ? offset - (end - start) : offset;
    ReplaceRange(target, target, text);
    // Measured by OffsetLength, since the text holds one byte for a break and the offsets count
    // two.
    SetSelection(target, target + OffsetLength(Pieces(text)));
}

// ---- keys ----

int64_t TCodeEdit::WordRight(int64_t offset) const
{
    const QPoint p = PosOfOffset(offset);
    const std::string& line = lines_[p.y()];
    size_t column = size_t(p.x());
    // From the end of a row the next stop is the start of the row below; at the end of the text
    // the offset stays. The list must have a line, which HandleMoveKey checks before.
    if (column >= line.size())
        return p.y() + 1 < lines_.Count() ? lines_.LineStart(p.y() + 1) : offset;
    // Everything above a blank belongs to a word, punctuation too: in "foo  bar" offset 0 leads to
    // 5. The cast keeps bytes from 0x80 on from turning negative and passing for blanks.
    while (column < line.size() && static_cast<unsigned char>(line[column]) > ' ')
        ++column;
    while (column < line.size() && static_cast<unsigned char>(line[column]) <= ' ')
        ++column;
    return lines_.LineStart(p.y()) + int64_t(column);
}

int64_t TCodeEdit::WordLeft(int64_t offset) const
{
    const QPoint p = PosOfOffset(offset);
    const std::string& line = lines_[p.y()];
    size_t column = size_t(p.x());
    if (column == 0)
        return p.y() > 0 ? lines_.LineStart(p.y() - 1) + lines_.LineLength(p.y() - 1) : offset;
    // Blanks first, then the word, the other way round than WordRight, so that the caret stops at
    // the start of a word: from 5 in "foo  bar" it goes to 0.
    while (column > 0 && static_cast<unsigned char>(line[column - 1]) <= ' ')
        --column;
    while (column > 0 && static_cast<unsigned char>(line[column - 1]) > ' ')
        --column;
    return lines_.LineStart(p.y()) + int64_t(column);
}

// True means the key is used up, also when the caret could not move, as in an empty list;
// keyPressEvent then does not try it as an editing key.
bool TCodeEdit::HandleMoveKey(QKeyEvent* event)
{
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const int32_t last = std::max(lines_.Count() - 1, 0);
    const int32_t page = std::max(visibleRows_, 1);
    const auto rowLength = [this](int32_t row) { return lines_.Empty() ? 0 : int32_t(lines_.LineLength(row)); };
    // Aims for the remembered display column, not the byte column, so the caret stays in line over
    // tabs and wide characters.
    const auto vertical = [&](int32_t row) {
        row = std::clamp(row, 0, last);
        MoveCaret(ByteColumnAt(row, rememberedColumn_), row, shift, true);
    };
    switch (event->key()) {
    case Qt::Key_Left:
        if (lines_.Empty())
            return true;
        if (ctrl)
            MoveCaretToOffset(WordLeft(caretOffset()), shift);
        else if (caretCol_ > 0)
            MoveCaret(PrevCharColumn(caretRow_, caretCol_), caretRow_, shift);
        else if (caretRow_ > 0)
            MoveCaret(rowLength(caretRow_ - 1), caretRow_ - 1, shift);
        else
            MoveCaret(0, 0, shift);
        return true;
    case Qt::Key_Right:
        if (lines_.Empty())
            return true;
        // At the very end of the text the caret is set to where it already is; without Shift that
        // still drops a selection.
        if (ctrl)
            MoveCaretToOffset(WordRight(caretOffset()), shift);
        else if (caretCol_ < rowLength(caretRow_))
            MoveCaret(NextCharColumn(caretRow_, caretCol_), caretRow_, shift);
        else if (caretRow_ < last)
            MoveCaret(0, caretRow_ + 1, shift);
        else
            MoveCaret(caretCol_, caretRow_, shift);
        return true;
    case Qt::Key_Up:
        vertical(caretRow_ - 1);
        return true;
    case Qt::Key_Down:
        vertical(caretRow_ + 1);
        return true;
    case Qt::Key_PageUp:
        // The view moves before the caret and by as many rows, so the caret keeps its height in
        // the window; moving the caret alone would scroll just enough to show it.
        SetTopRow(topRow_ - page);
        vertical(caretRow_ - page);
        return true;
    case Qt::Key_PageDown:
        SetTopRow(topRow_ + page);
        vertical(caretRow_ + page);
        return true;
    case Qt::Key_Home:
        MoveCaret(0, ctrl ? 0 : caretRow_, shift);
        return true;
    case Qt::Key_End:
        MoveCaret(rowLength(ctrl ? last : caretRow_), ctrl ? last : caretRow_, shift);
        return true;
    default:
        return false;
    }
}

bool TCodeEdit::HandleEditKey(QKeyEvent* event)
{
    // Leaves out other modifiers such as the keypad's, so that the comparisons for equality below
    // also fit keys pressed there.
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const int key = event->key();
    if (mods == Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_A: SelectAll(); return true;
        case Qt::Key_C: CopyToClipboard(); return true;
        case Qt::Key_Insert: CopyToClipboard(); return true;
        case Qt::Key_X: CutToClipboard(); return true;
        case Qt::Key_V: PasteFromClipboard(); return true;
        default: break;
        }
    }
    if (mods == Qt::ShiftModifier && key == Qt::Key_Insert) {
        PasteFromClipboard();
        return true;
    }
    if (mods == Qt::ShiftModifier && key == Qt::Key_Delete) {
        CutToClipboard();
        return true;
    }
    // Selecting and copying above work in a read-only control, and cut and paste check for
    // themselves. Past this point the keys change the text, and DeleteForward and DeleteBackward
    // count on this test.
    if (ReadOnly)
        return false;
    switch (key) {
    case Qt::Key_Delete:
        DeleteForward();
        return true;
    case Qt::Key_Backspace:
        DeleteBackward();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        TypeText("\n");
        return true;
    case Qt::Key_Tab:
        // Not used up here, so keyPressEvent ignores the event and it can go on to the parent.
        if (!WantTabs || mods & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        TypeText("\t");
        return true;
    default:
        break;
    }
    // AltGr arrives without Ctrl here; Ctrl or Alt with a letter is a command of someone else's.
    if (mods & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    const QString text = event->text();
    // Keys such as Escape carry a control character as their text, which must not get into the
    // lines.
    if (text.isEmpty() || text.at(0) < QLatin1Char(' ') || text.at(0) == QChar(0x7F))
        return false;
    TypeText(QStringToBytes(text));
    return true;
}

void TCodeEdit::keyPressEvent(QKeyEvent* event)
{
    if (HandleMoveKey(event) || HandleEditKey(event))
        event->accept();
    else
        event->ignore();
}

bool TCodeEdit::event(QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // QWidget's own event handling would take Tab to move the focus before keyPressEvent saw
        // it, so a Tab meant as text is passed on from here.
        if (key->key() == Qt::Key_Tab && WantTabs && !ReadOnly &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier))) {
            keyPressEvent(key);
            return true;
        }
    } else if (event->type() == QEvent::ShortcutOverride) {
        // The clipboard keys are this control's while it has the focus.
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        const int k = key->key();
        if ((mods == Qt::ControlModifier && (k == Qt::Key_A || k == Qt::Key_C || k == Qt::Key_X || k == Qt::Key_V ||
                                             k == Qt::Key_Insert || k == Qt::Key_Home || k == Qt::Key_End ||
                                             k == Qt::Key_Left || k == Qt::Key_Right)) ||
            (mods == Qt::ShiftModifier && (k == Qt::Key_Insert || k == Qt::Key_Delete)) ||
            (mods == Qt::NoModifier && (k == Qt::Key_Delete || k == Qt::Key_Backspace))) {
            // Accepting the override makes Qt send the key to this control as an ordinary key
            // press instead of running a shortcut of the window bound to it.
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

// ---- mouse ----

QPoint TCodeEdit::PositionAt(QPoint point) const
{
    if (lines_.Empty())
        return {0, 0};
    const int y = point.y() - kTextMargin;
    // Integer division would turn a small negative y into row 0 of the view: -5 / 16 is 0. The -1
    // names the row above instead, so dragging past the upper edge scrolls up.
    const int32_t row = std::clamp(topRow_ + (y < 0 ? -1 : y / lineHeight_), 0, lines_.Count() - 1);
    // The character boundary nearest the point.
    const qreal exact = (point.x() - TextLeft()) / charWidth_ + leftCol_;
    const std::string& line = lines_[row];
    const auto* p = reinterpret_cast<const unsigned char*>(line.data());
    int32_t at = 0;
    for (size_t i = 0; i < line.size();) {
        int length = 1;
        const int width = p[i] == '\t' ? tabSize_ : PageCharColumns(page_, p + i, line.size() - i, length);
        // Halved as a real number, since the pointer may stand within a cell: for a tab of 4 at
        // column 1 the border between before and behind lies at 3.0.
        if (exact < at + width / 2.0)
            return {int(i), row};
        at += width;
        i += size_t(length);
    }
    return {int(line.size()), row};
}

void TCodeEdit::mousePressEvent(QMouseEvent* event)
{
    // Called for any button and over the gutter too, before the caret moves.
    if (OnMouseDown)
        OnMouseDown(*this, event->button(), event->modifiers(), event->position().toPoint().x(),
                    event->position().toPoint().y());
    if (event->button() != Qt::LeftButton || event->position().x() < gutterWidth_)
        return;
    const QPoint point = event->position().toPoint();
    const QPoint at = PositionAt(point);
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // A press on the selection may begin a drag, so the caret is left alone until
    // mouseReleaseEvent knows whether it was one or a plain click.
    if (!shift && InSelection(OffsetOf(at.x(), at.y()))) {
        drag_ = TDrag::Move;
        pressPoint_ = point;
        dragMoved_ = false;
        return;
    }
    drag_ = TDrag::Select;
    MoveCaret(at.x(), at.y(), shift);
}

void TCodeEdit::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint point = event->position().toPoint();
    if (drag_ == TDrag::Select) {
        const QPoint at = PositionAt(point);
        // Extends from the anchor that the press has set. A pointer outside the text area gives a
        // row beyond the view, and MoveCaret scrolls to it.
        MoveCaret(at.x(), at.y(), true);
    } else if (drag_ == TDrag::Move && !dragMoved_ &&
               (point - pressPoint_).manhattanLength() >= QApplication::startDragDistance()) {
        // Set once the pointer has gone Qt's drag distance, so a slight tremor during a click does
        // not move text.
        dragMoved_ = true;
        viewport()->setCursor(Qt::DragMoveCursor);
    }
}

void TCodeEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Reset before anything else, so every way out below leaves no drag pending.
    const TDrag drag = std::exchange(drag_, TDrag::None);
    if (drag != TDrag::Move)
        return;
    viewport()->setCursor(Qt::IBeamCursor);
    const QPoint at = PositionAt(event->position().toPoint());
    const int64_t target = OffsetOf(at.x(), at.y());
    if (!dragMoved_) {
        // A click in the selection without a drag places the caret.
        MoveCaret(at.x(), at.y(), false);
        return;
    }
    // A drop within the selection or at its edges would change nothing, and MoveSelectionTo needs
    // a target outside it.
    if (ReadOnly || (target >= SelStart() && target <= SelEnd()))
        return;
    MoveSelectionTo(target);
}

void TCodeEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || event->position().x() < gutterWidth_ || lines_.Empty()) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    // Moves with the button still down after the second press must not alter the word just
    // selected.
    drag_ = TDrag::None;
    const QPoint at = PositionAt(event->position().toPoint());
    const std::string& line = lines_[at.y()];
    size_t start = size_t(at.x()), end = size_t(at.x());
    int length = 1;
    // The pointer may stand just behind the word's last character.
    if (end < line.size() && IsWordChar(page_, line, end, length)) {
    } else if (start > 0) {
        // With the pointer behind "foo" in "foo bar", byte 3 is a blank, so the character at 2 is
        // tried; the loops below then grow the range to 0..3.
        start = size_t(PrevCharColumn(at.y(), int32_t(start)));
        end = start;
    }
    // Asked again because the step back may have landed on a character that is no part of a word;
    // then nothing is selected, but OnDblClick is still called.
    if (end < line.size() && IsWordChar(page_, line, end, length)) {
        while (end < line.size() && IsWordChar(page_, line, end, length))
            end += size_t(length);
        while (start > 0) {
            const size_t before = size_t(PrevCharColumn(at.y(), int32_t(start)));
            if (!IsWordChar(page_, line, before, length))
                break;
            start = before;
        }
        const int64_t rowStart = lines_.LineStart(at.y());
        SetSelection(rowStart + int64_t(start), rowStart + int64_t(end));
    }
    if (OnDblClick)
        OnDblClick(*this);
}

void TCodeEdit::wheelEvent(QWheelEvent* event)
{
    const QPoint delta = event->angleDelta();
    // A usual wheel notch reports 120, which makes three rows. With Shift, or with a sideways
    // wheel alone, the columns scroll instead.
    if (delta.y() != 0 && !(event->modifiers() & Qt::ShiftModifier))
        SetTopRow(topRow_ - delta.y() / 40);
    else if (delta.x() != 0 || delta.y() != 0)
        SetLeftCol(leftCol_ - (delta.x() ? delta.x() : delta.y()) / 40);
    event->accept();
}

// ---- dropped files ----

namespace {

QString FirstLocalFile(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            return url.toLocalFile();
    return {};
}

} // namespace

void TCodeEdit::dragEnterEvent(QDragEnterEvent* event)
{
    // Files are taken only when the owner has set a handler and a local file is among the
    // addresses dragged.
    if (OnDropFiles && !FirstLocalFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TCodeEdit::dragMoveEvent(QDragMoveEvent* event)
{
    if (OnDropFiles && !FirstLocalFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TCodeEdit::dropEvent(QDropEvent* event)
{
    const QString file = FirstLocalFile(event->mimeData());
    // Stays false unless the handler sets it, so a file the owner does not take is refused.
    bool accepted = false;
    if (OnDropFiles && !file.isEmpty())
        OnDropFiles(*this, QFile::encodeName(file).toStdString(), accepted);
    if (accepted)
        event->acceptProposedAction();
    else
        event->ignore();
}

// ---- painting ----

void TCodeEdit::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void TCodeEdit::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // The gutter colour, the selection colours and the caret all depend on the focus.
    viewport()->update();
    if (OnEnter)
        OnEnter(*this);
}

void TCodeEdit::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    // The button may be released elsewhere, so a selection or a move under way ends here.
    drag_ = TDrag::None;
    viewport()->update();
    if (OnExit)
        OnExit(*this);
}

void TCodeEdit::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        UpdateMetrics();
}

void TCodeEdit::PaintText(QPainter& painter, const std::string& text, int y, int32_t fromColumn, int32_t toColumn)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const int baseline = y + ascent_;
    const qreal left = TextLeft();
    QString run;
    int32_t runColumn = 0;
    // Draws the characters gathered so far in one call, placed by the column of the first, and
    // starts afresh.
    const auto flush = [&] {
        if (!run.isEmpty())
            painter.drawText(QPointF(left + (runColumn - leftCol_) * charWidth_, baseline), run);
        run.clear();
    };
    int32_t column = 0;
    // Characters left of fromColumn are still walked to count their columns; those from toColumn
    // on are not looked at.
    for (size_t i = 0; i < text.size() && column < toColumn;) {
        int length = 1;
        char32_t c = U' ';
        int width = tabSize_;
        if (p[i] != '\t') {
            c = PageCharAt(page_, p + i, text.size() - i, length);
            width = CharColumns(c);
        }
        // Compares the end of the character, so a tab or wide character that is partly scrolled
        // out is still drawn.
        if (column + width > fromColumn) {
            // Plain one-cell characters go in runs; the rest each in its own cells.
            if (p[i] != '\t' && c < 0x7F && c >= 0x20) {
                if (run.isEmpty())
                    runColumn = column;
                run += QChar(char16_t(c));
            } else {
                // The run must end before a character of another kind, so that the text behind it
                // is placed by its own column: "ab\tc" with tabs of 4 is drawn as "ab" at 0 and
                // "c" at 6. Tabs and control characters take their width but draw nothing.
                flush();
                if (p[i] != '\t' && c >= 0x20)
                    painter.drawText(QPointF(left + (column - leftCol_) * charWidth_, baseline),
                                     QString::fromUcs4(&c, 1));
            }
        }
        column += width;
        i += size_t(length);
    }
    flush();
}

void TCodeEdit::PaintRow(QPainter& painter, int32_t row, int width, bool focused)
{
    const int y = RowTop(row);
    const TLineObj& obj = lines_.GetLineObj(row);
    const QRect rowRect(gutterWidth_, y, width - gutterWidth_, lineHeight_);
    // The colour for modified lines goes before the row's own.
    painter.fillRect(rowRect, ColorToQColor(obj.Modified ? ModifiedLineColor : obj.Color, palette()));
    const std::string& text = lines_[row];
    // visibleCols_ is rounded down; the two extra columns fill the part of a cell left at the
    // right edge.
    const int32_t toColumn = leftCol_ + visibleCols_ + 2;
    painter.setPen(palette().color(QPalette::Text));
    PaintText(painter, text, y, leftCol_, toColumn);

    if (!HasSelection())
        return;
    const QPoint a = PosOfOffset(SelStart()), b = PosOfOffset(SelEnd());
    if (row < a.y() || row > b.y())
        return;
    const int32_t from = row == a.y() ? ColumnOf(row, a.x()) : 0;
    // A selection that goes on past the line end shows one cell for the line break.
    const int32_t to = row == b.y() ? ColumnOf(row, b.x()) : ColumnOf(row, int32_t(text.size())) + 1;
    // Happens when the selection ends at column 0 of this row.
    if (to <= from)
        return;
    const qreal x1 = std::max<qreal>(TextLeft() + (from - leftCol_) * charWidth_, gutterWidth_);
    const qreal x2 = TextLeft() + (to - leftCol_) * charWidth_;
    if (x2 <= x1)
        return;
    // Both edges are rounded by themselves and the width taken from the difference, so the right
    // edge does not drift from the grid of cells.
    const QRect selection(int(std::lround(x1)), y, int(std::lround(x2)) - int(std::lround(x1)), lineHeight_);
    painter.save();
    // The selected part is drawn a second time over the normal text. PaintText draws whole
    // characters, and the clip cuts off what reaches past the selection.
    painter.setClipRect(selection);
    painter.fillRect(selection, focused ? palette().color(QPalette::Highlight) : kSilver);
    painter.setPen(focused ? palette().color(QPalette::HighlightedText) : palette().color(QPalette::Text));
    PaintText(painter, text, y, from, to);
    painter.restore();
}

void TCodeEdit::PaintGutter(QPainter& painter, int height, bool focused)
{
    if (gutterWidth_ <= 0)
        return;
    painter.fillRect(QRect(0, 0, gutterWidth_, height), focused ? kGutterFocused : kGutterUnfocused);
    // The two lines of the edge need two pixels.
    if (gutterWidth_ >= 2) {
        painter.fillRect(QRect(gutterWidth_ - 2, 0, 1, height), kGrey);
        painter.fillRect(QRect(gutterWidth_ - 1, 0, 1, height), kSilver);
    }
}

void TCodeEdit::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.setFont(font());
    const QSize size = viewport()->size();
    const bool focused = hasFocus();
    painter.fillRect(QRect(gutterWidth_, 0, size.width() - gutterWidth_, size.height()), ColorToQColor(color_, palette()));
    PaintGutter(painter, size.height(), focused);
    // Rows only as far as the viewport reaches: the list is never walked.
    const int32_t last = std::min(lines_.Count() - 1, topRow_ + (size.height() - kTextMargin) / lineHeight_);
    painter.save();
    // A row scrolled sideways may begin left of the text area; the clip keeps it out of the gutter
    // painted before.
    painter.setClipRect(QRect(gutterWidth_, 0, size.width() - gutterWidth_, size.height()));
    for (int32_t row = topRow_; row <= last; ++row)
        PaintRow(painter, row, size.width(), focused);
    // An empty list has last at -1 and the caret on row 0; the + 1 lets the caret show there as
    // well.
    if (focused && !ReadOnly && caretRow_ >= topRow_ && caretRow_ <= last + 1) {
        const qreal x = TextLeft() + (ColumnOf(caretRow_, caretCol_) - leftCol_) * charWidth_;
        if (x >= gutterWidth_)
            painter.fillRect(QRect(int(std::lround(x)), RowTop(caretRow_) + 1, 2, lineHeight_ - 2),
                             palette().color(QPalette::Text));
    }
    painter.restore();
    // restore() has brought back the earlier pen and clip, so both are set anew for the gutter.
    painter.setPen(palette().color(QPalette::Text));
    painter.setClipRect(QRect(0, 0, gutterWidth_, size.height()));
    for (int32_t row = topRow_; row <= last; ++row) {
        const QRect margin(0, RowTop(row), gutterWidth_, lineHeight_);
        // Rows count from 0 but are shown from 1. The owner's OnPaintLeftMargin has its turn only
        // while automatic numbers are off.
        if (autoLineNum_)
            painter.drawText(margin.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignTop, QString::number(row + 1));
        else if (OnPaintLeftMargin)
            OnPaintLeftMargin(*this, painter, margin, row, lines_.GetLineObj(row).Number);
    }
}
