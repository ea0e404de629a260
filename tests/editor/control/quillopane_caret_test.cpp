// Caret, selection and scrolling: the caret accessor, the selection message and counts, word positions,
// bringing the caret into view, the scroll bars with their scale and the wheel.
#include "editor_checks.h"
#include "editor/control/quillopane_messages.h"
#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <string>

using edtest::Marked;
using edtest::ShownEditor;
using edtest::SetStoreText;

namespace {

std::string Lines(int n, const std::string& line)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += line + "\r";
    return text;
}

} // namespace

TEST(QuillopaneCaret, CaretAccessor)
{
    // Row 1: TAB then letters (tab distance 4); row 2: "xy"; row 3: the empty row after the final CR.
    struct Case {
        const char* op;
        int32_t a, b;
        int32_t caret, column, line;
    };
    const Case cases[] = {
        {"pos", 9, 1, 5, 9, 1},    // display column 8 is the sixth character
        {"pos", 1, 1, 0, 1, 1},
        {"pos", 3, 1, 1, 5, 1},    // inside the TAB's cells: after the TAB
        {"pos", 5, 1, 1, 5, 1},
        {"pos", 99, 1, 7, 11, 1},  // past the row's end: before its CR
        {"pos", 2, 2, 9, 2, 2},
        {"pos", 4, 9, 11, 1, 3},   // past the last row: after the final CR
        {"char", 3, 0, 2, 6, 1},
        {"char", 50, 0, 7, 11, 1},
        {"column", 6, 0, 2, 6, 1},
        {"line", 2, 0, 10, 3, 2},  // from column 8 of row 1: row 2 ends at column 2
    };
    for (const Case& c : cases) {
        TQuillopane e;
        SetStoreText(e, "\tabcdef\rxy\r");
        e.SetSel(6, 6, false); // display column 9 of row 1
        const std::string op = c.op;
        TQP_CaretControl& caret = e.CaretControl();
        if (op == "pos")
            caret.SetPos(c.a, c.b);
        else if (op == "char")
            caret.SetCharColumn(c.a);
        else if (op == "column")
            caret.SetColumn(c.a);
        else
            caret.SetLine(c.a);
        EXPECT_EQ(e.GetSel().Caret, c.caret) << op << " " << c.a << "," << c.b;
        EXPECT_EQ(e.GetSel().Anchor, c.caret) << op << " " << c.a << "," << c.b;
        EXPECT_EQ(caret.GetColumn(), c.column) << op << " " << c.a << "," << c.b;
        EXPECT_EQ(caret.GetLine(), c.line) << op << " " << c.a << "," << c.b;
    }
}

TEST(QuillopaneCaret, BeyondEndColumnIsReported)
{
    TQuillopane e;
    e.setFont(QFont("DejaVu Sans Mono", 10));
    e.SetOptions(e.Options() | OptionBit(qpoCaretAfterEOL));
    SetStoreText(e, "ab\rcd");
    ASSERT_TRUE(e.BeyondEndMode());
    e.PutSelection(2, 2, false);
    e.SetBeyondEnd(true, 6);
    EXPECT_EQ(e.CaretControl().GetColumn(), 7);
    EXPECT_EQ(e.CaretDisplayColumn(), 6);
    // A caret placed elsewhere from outside ends the virtual column.
    e.SetSel(4, 4, false);
    EXPECT_FALSE(e.BeyondEnd());
    EXPECT_EQ(e.CaretControl().GetColumn(), 2);

    e.setFont(QFont("DejaVu Sans", 10));
    EXPECT_FALSE(e.BeyondEndMode()) << "only with a fixed-pitch font";
}

TEST(QuillopaneCaret, SelectionMessage)
{
    TQuillopane e;
    SetStoreText(e, "abcdefgh\rij");
    TQP_SelectionPair pair{5, 2};
    e.Perform(QM_SELECTION, qmSet, reinterpret_cast<intptr_t>(&pair));
    EXPECT_EQ(e.GetSel().Anchor, 5);
    EXPECT_EQ(e.GetSel().Caret, 2);
    EXPECT_EQ(e.GetSelStart(), 2);
    EXPECT_EQ(e.GetSelLength(), 3);
    TQP_SelectionPair read{};
    e.Perform(QM_SELECTION, 0, reinterpret_cast<intptr_t>(&read));
    EXPECT_EQ(read.Anchor, 5);
    EXPECT_EQ(read.Caret, 2);

    pair = {-1, 0};
    e.Perform(QM_SELECTION, qmSet | qmQuiet, reinterpret_cast<intptr_t>(&pair));
    EXPECT_EQ(e.GetSel().Anchor, 0);
    EXPECT_EQ(e.GetSel().Caret, 11);
    pair = {-7, 40}; // limited to the text
    e.Perform(QM_SELECTION, qmSet, reinterpret_cast<intptr_t>(&pair));
    EXPECT_EQ(e.GetSel().Anchor, 0);
    EXPECT_EQ(e.GetSel().Caret, 11);
}

TEST(QuillopaneCaret, SelectionCounts)
{
    // "ab\rcd\ref": a selection from 1 to 7 holds two line ends.
    struct Case {
        TSelLineStyle style;
        int32_t anchor, caret;
        int32_t selLength;
        std::string selText;
    };
    const Case cases[] = {
        {lsCRLF, 1, 7, 8, "b\r\ncd\r\ne"},
        {lsLF, 1, 7, 6, "b\rcd\re"},
        {lsCRLF, 7, 1, 8, "b\r\ncd\r\ne"},
        {lsCRLF, 2, 3, 2, "\r\n"},
        {lsCRLF, 3, 5, 2, "cd"},
        {lsCRLF, 4, 4, 0, ""},
    };
    for (const Case& c : cases) {
        TQuillopane e;
        SetStoreText(e, "ab\rcd\ref");
        e.SetSelLineStyle(c.style);
        e.SetSel(c.anchor, c.caret, false);
        EXPECT_EQ(e.GetSelLength(), c.selLength) << c.anchor << ".." << c.caret;
        EXPECT_EQ(e.GetSelText(), c.selText) << c.anchor << ".." << c.caret;
        EXPECT_EQ(int32_t(e.GetSelText().size()), e.GetSelLength());
        EXPECT_EQ(e.GetSelStart(), std::min(c.anchor, c.caret));
    }
    // Writes count store characters, whatever the line-end style.
    for (TSelLineStyle style : {lsCRLF, lsLF}) {
        TQuillopane e;
        SetStoreText(e, "ab\rcd\ref");
        e.SetSelLineStyle(style);
        e.SetSelStart(1);
        EXPECT_EQ(Marked(e), "a^b\rcd\ref");
        e.SetSelLength(4);
        EXPECT_EQ(Marked(e), "a[b\rcd]^\ref");
        e.SetSelLength(0);
        EXPECT_EQ(Marked(e), "a^b\rcd\ref");
    }
}

TEST(QuillopaneCaret, WordPositions)
{
    struct Case {
        const char* text;
        int32_t caret;
        int32_t left, right;
    };
    const Case cases[] = {
        {"one two", 0, 0, 4},
        {"one two", 4, 0, 7},
        {"one two", 5, 4, 7},
        {"one two", 7, 4, 7},
        {"one two", 3, 0, 4},
        {"   x", 3, -1, 4},       // no word before: -1
        {"a\rbc d", 2, 0, 5},     // words cross line ends
        {"f(x) + 12y", 5, 2, 9},  // digits cannot start a word
        {"it's re-do", 10, 5, 10}, // apostrophe and hyphen are inside words
        {"_a b", 4, 3, 4},
        {"x 9ab", 5, 3, 5},       // the run's first character is a digit: the word starts after it
        {"x 9ab", 0, 0, 3},
    };
    for (const Case& c : cases) {
        TQuillopane e;
        SetStoreText(e, c.text);
        e.SetSel(c.caret, c.caret, false);
        EXPECT_EQ(e.WordLeftPosition(), c.left) << c.text << " at " << c.caret;
        EXPECT_EQ(e.WordRightPosition(), c.right) << c.text << " at " << c.caret;
    }
    // Replaced word tests take over.
    TQuillopane e;
    SetStoreText(e, "a.b c");
    e.fn_CharIsInWord = [](char c) { return c != ' '; };
    e.SetSel(0, 0, false);
    EXPECT_EQ(e.WordRightPosition(), 4);
}

TEST(QuillopaneCaret, SelectWordAtCaret)
{
    struct Case {
        const char* text;
        int32_t caret;
        const char* marked;
    };
    const Case cases[] = {
        {"abc def", 5, "abc [def]^"},
        {"abc def", 4, "abc [def]^"},
        {"abc def", 3, "[abc]^ def"},   // the blank between two words: the word before it
        {"abc def", 7, "abc [def]^"},
        {"  abc", 1, "  [abc]^"},       // nothing before: the row's first word
        {"x\r  \ry", 3, "x\r ^ \ry"},   // a row without a word selects nothing
        {"a-b c", 1, "[a-b]^ c"},
    };
    for (const Case& c : cases) {
        TQuillopane e;
        SetStoreText(e, c.text);
        e.SetSel(c.caret, c.caret, false);
        e.SelectWordAtCaret();
        EXPECT_EQ(Marked(e), c.marked) << c.text << " at " << c.caret;
    }
}

TEST(QuillopaneCaret, ColumnTrackingKeepsTheColumnOverShortRows)
{
    TQuillopane e;
    SetStoreText(e, "abcdefgh\rab\rabcdefgh");
    e.SetOptions(e.Options() | OptionBit(qpoColumnTrack));
    e.SetSel(6, 6, false);
    EXPECT_EQ(e.RememberedColumn(), 6);
    e.SetVerticalMovePending(true);
    e.PutSelection(9, 9, false); // a vertical move onto the short row
    EXPECT_EQ(e.GetSel().Caret, 11) << "the short row's end";
    EXPECT_EQ(e.RememberedColumn(), 6);
    e.SetVerticalMovePending(true);
    e.PutSelection(12, 12, false);
    EXPECT_EQ(e.GetSel().Caret, 18) << "back on column 6";
    // A move that is not vertical takes the new column.
    e.PutSelection(13, 13, false);
    EXPECT_EQ(e.RememberedColumn(), 1);
    // Without the option the caret stays where the move put it.
    e.SetOptions(e.Options() & ~OptionBit(qpoColumnTrack));
    e.SetSel(6, 6, false);
    e.SetVerticalMovePending(true);
    e.PutSelection(12, 12, false);
    EXPECT_EQ(e.GetSel().Caret, 12);
}

TEST(QuillopaneCaret, ScrollingIntoView)
{
    ShownEditor shown;
    TQuillopane& e = shown.e;
    SetStoreText(e, std::string(300, 'x') + "\r" + Lines(99, "y"));
    e.UpdateScrollBars();
    const int32_t visibleColumns = e.VisibleColumns();
    const int32_t fit = e.ClientHeight() / e.LineHeight();
    ASSERT_GT(visibleColumns, 8);
    ASSERT_GT(fit, 2);
    struct Case {
        int32_t caret;
        int32_t top, left;
    };
    // One run of caret moves; each row gives where the view stands afterwards.
    const Case cases[] = {
        {visibleColumns - 1, 0, 0},          // the last whole column: no scroll
        {visibleColumns + 1, 0, 8},          // past the edge: eight columns
        {visibleColumns + 9, 0, 16},
        {visibleColumns + 3, 0, 16},         // back inside: stays
        {15, 0, 8},                          // left of the left column: eight back
        {3, 0, 0},
        {301 + 2 * (fit - 2), 0, 0},         // row fit - 1, the last row that fits
        {301 + 2 * (fit - 1), 1, 0},         // one below: one row down
        {301 + 2 * (fit + 9), 11, 0},
        {301 + 2 * 4, 5, 0},                 // above the top row: it becomes the top row
        {e.Store().TextLength(), 100 - fit + 1, 0}, // after the final CR: the empty row shows
        {0, 0, 0},
    };
    for (const Case& c : cases) {
        e.SetSel(c.caret, c.caret, true);
        EXPECT_EQ(e.TopRow(), c.top) << "caret " << c.caret;
        EXPECT_EQ(e.LeftColumn(), c.left) << "caret " << c.caret;
    }
    // Points of offsets outside the view: above it (-1, -1), below it no more than a row past the bottom.
    const QPoint below = e.OffsetToPoint(e.Store().TextLength());
    EXPECT_GE(below.y(), e.ClientHeight() - e.LineHeight());
    EXPECT_LT(below.y(), e.ClientHeight() + e.LineHeight());
    e.SetTopRow(10, true);
    EXPECT_EQ(e.OffsetToPoint(0), QPoint(-1, -1));
}

TEST(QuillopaneCaret, ScrollBarScale)
{
    ShownEditor shown;
    TQuillopane& e = shown.e;
    SetStoreText(e, Lines(40000, "row"));
    ASSERT_EQ(e.Store().LineCount(), 40000);
    EXPECT_EQ(e.VerticalScale(), 2);
    QScrollBar& bar = *e.verticalScrollBar();
    const int32_t page = e.VisibleRows();
    EXPECT_EQ(bar.maximum(), 20000 - page / 2 + 1);
    EXPECT_EQ(bar.pageStep(), page / 2);

    // Thumb tracking: the position times the scale.
    bar.setSliderPosition(5000);
    EXPECT_EQ(e.TopRow(), 10000);
    EXPECT_EQ(bar.value(), 5000);
    // Line and page requests move by rows, and the bar shows the row divided by the scale.
    bar.triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(e.TopRow(), 10001);
    EXPECT_EQ(bar.value(), 5000);
    bar.triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(e.TopRow(), 10001 + e.ClientHeight() / e.LineHeight());
    bar.triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(e.TopRow(), 39999);
    bar.triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(e.TopRow(), 0);

    // A caret move far down takes the bar along.
    e.SetSel(4 * 30000, 4 * 30000, true);
    EXPECT_EQ(bar.value(), e.TopRow() / 2);
    EXPECT_GE(e.TopRow(), 30000 - page);

    // Under the scale step the bar counts rows one to one.
    SetStoreText(e, Lines(100, "row"));
    EXPECT_EQ(e.VerticalScale(), 1);
    e.UpdateScrollBars();
    EXPECT_EQ(bar.maximum(), 100 - page + 1);
}

TEST(QuillopaneCaret, HorizontalBar)
{
    ShownEditor shown;
    TQuillopane& e = shown.e;
    SetStoreText(e, std::string(200, 'x') + "\rshort");
    QScrollBar& bar = *e.horizontalScrollBar();
    EXPECT_EQ(bar.maximum(), e.Store().MaxLineLength() - e.VisibleColumns() + 1);
    bar.triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(e.LeftColumn(), 1);
    bar.triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(e.LeftColumn(), 1 + (e.ClientWidth() - e.TextLeft()) / e.CharWidth());
    bar.setSliderPosition(30);
    EXPECT_EQ(e.LeftColumn(), 30);
    // Word wrap has no horizontal bar.
    e.SetWordWrap(true);
    e.UpdateScrollBars();
    EXPECT_EQ(bar.maximum(), 0);
}

// Typing at the end of the longest row grows the horizontal range at every key. The vertical bar has
// nothing new to show and is not painted again; the horizontal bar still comes and goes with its range.
TEST(QuillopaneCaret, ARangeThatGrowsRepaintsOnlyItsOwnBar)
{
    struct TPaints : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            count += event->type() == QEvent::Paint;
            return false;
        }
    } hPaints, vPaints;
    ShownEditor shown(400, 200);
    TQuillopane& e = shown.e;
    SetStoreText(e, std::string(30, 'x') + "\r" + Lines(100, "row"));
    QScrollBar& h = *e.horizontalScrollBar();
    QScrollBar& v = *e.verticalScrollBar();
    auto settle = [] {
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        }
    };
    auto type = [&](Qt::Key key, const char* text, int times) {
        for (int i = 0; i < times; ++i) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text ? QString(text) : QString());
            QApplication::sendEvent(&e, &press);
            settle();
        }
    };
    e.SetSel(30, 30, true);
    settle();
    ASSERT_TRUE(v.isVisible());
    ASSERT_FALSE(h.isVisible()) << "30 columns fit";

    // Typed past the right edge: the bar shows.
    type(Qt::Key_Y, "y", e.VisibleColumns());
    EXPECT_TRUE(h.isVisible());
    h.installEventFilter(&hPaints);
    v.installEventFilter(&vPaints);
    const int before = h.maximum();
    type(Qt::Key_Y, "y", 5);
    EXPECT_EQ(h.maximum(), before + 5);
    EXPECT_GT(hPaints.count, 0);
    EXPECT_EQ(vPaints.count, 0) << "the vertical bar was painted again";

    // No range (word wrap): the bar goes, and comes back with its range.
    e.SetWordWrap(true);
    e.UpdateScrollBars();
    settle();
    EXPECT_FALSE(h.isVisible());
    e.SetWordWrap(false);
    e.UpdateScrollBars();
    settle();
    EXPECT_EQ(h.maximum(), before + 5);
    EXPECT_TRUE(h.isVisible());
}

TEST(QuillopaneCaret, WheelScrollsByTheSystemsLines)
{
    ShownEditor shown;
    TQuillopane& e = shown.e;
    SetStoreText(e, Lines(200, "row"));
    const QPoint at(20, 20);
    auto wheel = [&](int delta) {
        QWheelEvent event(at, e.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(e.viewport(), &event);
    };
    const int lines = QApplication::wheelScrollLines();
    wheel(-120);
    EXPECT_EQ(e.TopRow(), lines);
    wheel(-60); // half a notch waits for the other half
    EXPECT_EQ(e.TopRow(), lines);
    wheel(-60);
    EXPECT_EQ(e.TopRow(), 2 * lines);
    wheel(240);
    EXPECT_EQ(e.TopRow(), 0);

    // A handler that takes the event stops the scrolling.
    int downs = 0;
    e.OnMouseWheelDown = [&](TCustomQuillopane&, Qt::KeyboardModifiers, QPoint, bool& handled) {
        ++downs;
        handled = true;
    };
    wheel(-120);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(e.TopRow(), 0);
}

TEST(QuillopaneCaret, RowsOfOffsets)
{
    TQuillopane e;
    SetStoreText(e, "ab\rcd\r");
    struct Case {
        int32_t offset;
        int32_t row, rowStart, column, caretRow;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0}, {2, 0, 0, 2, 0}, {3, 1, 3, 0, 1}, {5, 1, 3, 2, 1}, {6, 1, 3, 0, 2}, {99, 1, 3, 0, 2},
    };
    for (const Case& c : cases) {
        const TRowPosition at = e.LocateRow(c.offset);
        EXPECT_EQ(at.RowIndex, c.row) << c.offset;
        EXPECT_EQ(at.RowStart, c.rowStart) << c.offset;
        EXPECT_EQ(e.ColumnInRow(c.offset), c.column) << c.offset;
        EXPECT_EQ(e.CaretRow(c.offset), c.caretRow) << c.offset;
    }
    EXPECT_EQ(e.RowByIndex(7).RowIndex, 1) << "the last row for a larger index";
    EXPECT_EQ(e.RowByIndex(0).RowStart, 0);
}

// In a UTF-8 text that begins with a byte order mark the caret's first position is after the mark: Ctrl+Home,
// Home, a click at the start of the first row, Left and Backspace there, and selecting to the end with Delete keep
// it first, so that what is typed and saved comes behind it. In an 8-bit page those bytes are text.
TEST(QuillopaneCaret, TheFirstPositionIsAfterAByteOrderMark)
{
    ShownEditor shown;
    TQuillopane& e = shown.e;
    const std::string bom = "\xEF\xBB\xBF";
    SetStoreText(e, bom + "abc\ndef\n");
    EXPECT_EQ(e.GetSel().Caret, 3) << "after the load";
    QTest::keyClick(&e, Qt::Key_Down);
    QTest::keyClick(&e, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(e.GetSel().Caret, 3);
    QTest::keyClick(&e, Qt::Key_Left);
    QTest::keyClick(&e, Qt::Key_Backspace);
    QTest::keyClicks(&e, "x");
    EXPECT_EQ(e.Store().GetText(), bom + "xabc\rdef\r");
    QTest::keyClick(&e, Qt::Key_End);
    QTest::keyClick(&e, Qt::Key_Home);
    EXPECT_EQ(e.GetSel().Caret, 3);
    QTest::mouseClick(e.viewport(), Qt::LeftButton, {}, QPoint(e.TextLeft() + 1, e.LineHeight() / 2));
    EXPECT_EQ(e.GetSel().Caret, 3);
    QTest::keyClick(&e, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(&e, Qt::Key_Delete);
    QTest::keyClicks(&e, "new");
    EXPECT_EQ(e.Store().GetText(), bom + "new");
    e.SetSaveFormat(sfUNIX);
    TMemoryStream out;
    e.SaveToStream(&out);
    EXPECT_EQ(out.DataString(), bom + "new");

    SetStoreText(e, "\xEF\xBB\xBF\xE9t\xE9\n");
    ASSERT_EQ(e.Store().CodePage(), TCodePage::Windows1252);
    QTest::keyClick(&e, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(e.GetSel().Caret, 0) << "three characters of the page";
}
