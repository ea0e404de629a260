// Keyboard and mouse input driven with real Qt events: the default key bindings, typing with auto indent
// and TAB columns, templates by their key, and single, double and triple clicks with explicit timestamps.
#include "editor_checks.h"
#include "editor/control/quillopane_messages.h"
#include "editor/core/lang/keyboard_action_contoller.h"
#include "editor/core/lang/macro_keywords.h"
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDrag>
#include <QPushButton>
#include <QVBoxLayout>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>
#include <string>

using edtest::Marked;
using edtest::ShownEditor;
using edtest::SetStoreText;

namespace {


// Replaces the whole text and collapses the selection to caret, so a table case starts from a
// known state whatever the case before it left. A line end \r counts as one position: in "ab\rcd"
// position 4 lies between c and d.
void Put(TCustomQuillopane& e, const std::string& text, int32_t caret)
{
    SetStoreText(e, text);
    e.SetSel(caret, caret, false);
}

// Changes one option and leaves the other bits alone. Options stay set on the editor, so a loop
// that shares one editor has to set what its cases depend on before each case.
void SetOption(TCustomQuillopane& e, TQuillopaneOption option, bool on)
{
    const uint32_t bit = OptionBit(option);
    e.SetOptions(on ? (e.Options() | bit) : (e.Options() & ~bit));
}

// A mouse event with its own timestamp, sent to the viewport as the window system would.
void Mouse(TCustomQuillopane& e, QEvent::Type type, QPoint at, uint64_t time,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Qt names no causing button for a move, while the held buttons still include the left one;
    // after a release none is held. A move sent through here is therefore a drag, and tests of
    // plain hovering use QTest::mouseMove instead.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, at, e.viewport()->mapToGlobal(at), button, held, modifiers);
    // Click counting is judged by these timestamps and not by the clock, so the tests can place
    // presses any distance apart without waiting.
    event.setTimestamp(time);
    QApplication::sendEvent(e.viewport(), &event);
}

// Sends an ordinary press and release 5 ms apart. It never turns into a double click by itself: a
// test that needs one sends MouseButtonDblClick with Mouse, in place of the second press.
void Click(TCustomQuillopane& e, QPoint at, uint64_t time, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    Mouse(e, QEvent::MouseButtonPress, at, time, modifiers);
    Mouse(e, QEvent::MouseButtonRelease, at, time + 5, modifiers);
}

// The middle of the cell of offset's character.
QPoint CellOf(TCustomQuillopane& e, int32_t offset)
{
    // The one pixel less keeps the point in the left half of the cell, so a click there puts the
    // caret before the character and not after it. CellOf(e, 5) in "one two" gives "one t^wo".
    return e.OffsetToPoint(offset) + QPoint(e.CharWidth() / 2 - 1, e.LineHeight() / 2);
}

} // namespace

TEST(QuillopaneInput, KeysThroughTheDefaultBindings)
{
    ShownEditor shown;
    TQuillopane& e = shown.e;
    struct Case {
        const char* text;
        int32_t caret;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // In Marked's notation, brackets enclose the selection and ^ is the caret. "^[one] two" is
        // thus a selection made backwards, with the caret at its start.
        const char* expected;
    };
    // In the first case the caret goes from offset 1 to the same column one row down, offset 5,
    // and the anchor stays at 1. Ctrl+Y at offset 4 removes the whole row "cd" with its line end
    // although the caret is in the middle of it, and leaves the caret at 3.
    const Case cases[] = {
        {"abc\rdef", 1, Qt::Key_Down, Qt::ShiftModifier, "a[bc\rd]^ef"}, // Shift stripped, selection extended
        {"abc\rdef", 5, Qt::Key_Up, Qt::NoModifier, "a^bc\rdef"},
        {"one two", 7, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier, "one ^[two]"},
        {"one two", 0, Qt::Key_End, Qt::NoModifier, "one two^"},
        {"one two", 3, Qt::Key_Home, Qt::ShiftModifier, "^[one] two"},
        {"one two", 7, Qt::Key_Backspace, Qt::ControlModifier, "one ^"},
        {"one two", 7, Qt::Key_Backspace, Qt::ShiftModifier, "one tw^"},
        {"abc", 1, Qt::Key_Delete, Qt::NoModifier, "a^c"},
        {"ab\rcd\ref", 4, Qt::Key_Y, Qt::ControlModifier, "ab\r^ef"},
        {"abc", 3, Qt::Key_A, Qt::AltModifier, "abc^"}, // Alt+letter types nothing
        {"abc", 3, Qt::Key_Escape, Qt::NoModifier, "abc^"},
        {"ab", 1, Qt::Key_X, Qt::NoModifier, "ax^b"},
    };
    for (const Case& c : cases) {
        Put(e, c.text, c.caret);
        QTest::keyClick(&e, c.key, c.modifiers);
        EXPECT_EQ(Marked(e), c.expected) << c.text << " key " << c.key;
    }
}

TEST(QuillopaneInput, TwoKeySequences)
{
    ShownEditor shown;
    TQuillopane& e = shown.e;
    SetStoreText(e, "ab\rcd");
    e.SetSel(0, 5, false);
    QTest::keyClick(&e, Qt::Key_K, Qt::ControlModifier);
    // The second key completes the sequence without Ctrl here, and with Ctrl for U below. Both
    // rows get one blank and the selection grows with them, from 5 to 7 characters, so the
    // unindent that follows works on the same block.
    QTest::keyClick(&e, Qt::Key_I);
    EXPECT_EQ(Marked(e), "[ ab\r cd]^") << "Ctrl+K, I indents and types no I";
    QTest::keyClick(&e, Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(&e, Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(Marked(e), "[ab\rcd]^");

    // Ctrl+K 3 sets bookmark 3 on the caret's row, Ctrl+Q 3 goes back there.
    e.SetSel(4, 4, false);
    QTest::keyClick(&e, Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(&e, Qt::Key_3);
    // Rows count from 0: offset 4 in "ab\rcd" is in the second row, which is row 1.
    EXPECT_EQ(e.BookmarkRow(3).RowIndex, 1);
    e.SetSel(0, 0, false);
    QTest::keyClick(&e, Qt::Key_Q, Qt::ControlModifier);
    QTest::keyClick(&e, Qt::Key_3);
    // The jump restores the column too: the caret is back at offset 4 and not at the start of the
    // row.
    EXPECT_EQ(Marked(e), "ab\rc^d");
    // A second key that completes nothing is typed as usual.
    QTest::keyClick(&e, Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(&e, Qt::Key_X);
    EXPECT_EQ(Marked(e), "ab\rcx^d");
}

TEST(QuillopaneInput, HomeOrEndAfterSelectAllLeavesTheTextAlone)
{
    ShownEditor shown;
    TQuillopane& e = shown.e;
    for (Qt::Key key : {Qt::Key_Home, Qt::Key_End}) {
        // The text ends with a line end, so its last row is empty and HOME and END lead to the
        // same offset, 9. The x typed next proves that the selection is gone, since it would
        // otherwise replace the whole text.
        Put(e, "<p>\rtext\r", 0);
        e.SelectAll();
        QTest::keyClick(&e, key);
        QTest::keyClick(&e, Qt::Key_X);
        EXPECT_EQ(Marked(e), "<p>\rtext\rx^") << "key " << key;
    }
}

TEST(QuillopaneInput, CommandHandlerMayChangeTheCode)
{
    ShownEditor shown;
    TQuillopane& e = shown.e;
    Put(e, "abc", 1);
    std::vector<int32_t> seen;
    // The code is passed by reference before the command runs, and the value left in it is what
    // gets executed. Recording it first keeps the original code, which is why seen holds ecRight
    // and ecLeft and not their replacements.
    e.OnCommandRecognised = [&](TCustomQuillopane&, int32_t& code) {
        seen.push_back(code);
        if (code == ecRight)
            code = ecDocumentEnd;
        else if (code == ecLeft)
            code = 99; // does nothing
    };
    QTest::keyClick(&e, Qt::Key_Right);
    EXPECT_EQ(Marked(e), "abc^");
    QTest::keyClick(&e, Qt::Key_Left);
    EXPECT_EQ(Marked(e), "abc^");
    EXPECT_EQ(seen, (std::vector<int32_t>{ecRight, ecLeft}));
}

TEST(QuillopaneInput, ShiftStripSetFollowsTheBindings)
{
    ShownEditor shown;
    TQuillopane& e = shown.e;
    EXPECT_TRUE(e.ShiftStripped(VK_LEFT));
    EXPECT_FALSE(e.ShiftStripped('L'));
    // The binding is added for Ctrl+L without Shift. The set of keys whose Shift may be stripped
    // is derived from the bindings, and the message below makes the editor take the change in.
    e.SettingsInUse().KeyController().AddKey(scCtrl | 'L', 0, ecWordLeft);
    e.Perform(QM_SETTINGSCHANGED, 0, 0);
    EXPECT_TRUE(e.ShiftStripped('L'));
    Put(e, "one two", 7);
    // With Shift stripped this finds the Ctrl+L binding, and the Shift turns the word move into a
    // selection: the caret goes from 7 to 4 while the anchor stays at 7.
    QTest::keyClick(&e, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Marked(e), "one ^[two]");
}

TEST(QuillopaneInput, ReturnWithAutoIndent)
{
    ShownEditor shown;
    TQuillopane& e = shown.e;
    struct Case {
        bool useTab;
        const char* text;
        int32_t caret;
        const char* expected;
    };
    // Indentation is measured in columns and then written as TABs or blanks: two TABs at a width
    // of 4 make column 8, hence eight blanks in the second case. In "  ab" with the caret at 1 the
    // indentation of 2 is cut to 1, and the remaining " ab" follows that one blank. In the last
    // case the row of three blanks counts itself, not the two blanks of the row above.
    const Case cases[] = {
        {true, "\t\tx", 3, "\t\tx\r\t\t^"},
        {false, "\t\tx", 3, "\t\tx\r        ^"},
        {false, "    abc\r", 8, "    abc\r\r    ^"},  // an empty line takes the indentation above it
        {false, "  ab", 1, " \r ^ ab"},               // at most up to the caret (the rest moves down)
        {false, "abc", 3, "abc\r^"},
        {false, "", 0, "\r^"},
        {false, "  x\r   ", 7, "  x\r   \r   ^"},    // a blank row keeps its blanks
    };
    for (const Case& c : cases) {
        SetOption(e, qpoUseTAB, c.useTab);
        Put(e, c.text, c.caret);
        QTest::keyClick(&e, Qt::Key_Return);
        EXPECT_EQ(Marked(e), c.expected) << c.text;
    }
    // Without auto indent RETURN only breaks the line; one undo takes the indented break back.
    SetOption(e, qpoUseTAB, false);
    Put(e, "  ab", 4);
    QTest::keyClick(&e, Qt::Key_Return);
    EXPECT_EQ(Marked(e), "  ab\r  ^");
    // The line end and the blanks after it form a single undo step. The undo also restores the
    // text and caret for the check without auto indent, so no new Put is needed.
    e.Undo();
    EXPECT_EQ(Marked(e), "  ab^");
    SetOption(e, qpoAutoIndent, false);
    QTest::keyClick(&e, Qt::Key_Return);
    EXPECT_EQ(Marked(e), "  ab\r^");
}

TEST(QuillopaneInput, ReturnAndLineFeedWithWantReturns)
{
    ShownEditor shown;
    TQuillopane& e = shown.e;
    // Without auto indent a break adds just \r, so the results below depend on WantReturns alone.
    SetOption(e, qpoAutoIndent, false);
    Put(e, "ab", 1);
    QTest::keyClick(&e, Qt::Key_Return, Qt::ControlModifier); // LF: ignored while RETURN types
    EXPECT_EQ(Marked(e), "a^b");
    // Turning this off swaps the two keys: plain RETURN no longer changes the text, and
    // Ctrl+RETURN, ignored until now, breaks the line.
    e.SetWantReturns(false);
    QTest::keyClick(&e, Qt::Key_Return);
    EXPECT_EQ(Marked(e), "a^b");
    QTest::keyClick(&e, Qt::Key_Return, Qt::ControlModifier); // now LF breaks the line
    EXPECT_EQ(Marked(e), "a\r^b");
}

TEST(QuillopaneInput, TabToTheNextColumn)
{
    ShownEditor shown;
    TQuillopane& e = shown.e;
    struct Case {
        bool tabToColumn, useTab;
        const char* text;
        int32_t caret;
        const char* expected;
    };
    // The target column comes from the row directly above. In the fourth case the caret is at
    // column 6, the words above start at 0 and 5, so the end of that row at column 10 is taken and
    // four blanks are typed. In the sixth the row above is "abcdefgh", not "x", so the caret goes
    // from column 2 to 8 with six blanks.
    const Case cases[] = {
        {true, true, "abc def\r", 8, "abc def\r\t^"},       // under the first word: to the second (column 4)
        {true, false, "abc def\r", 8, "abc def\r    ^"},
        {true, false, "abc def\r  ", 10, "abc def\r    ^"},  // from column 2 to the word at 4
        {true, false, "abc  defgh\rabcdef", 17, "abc  defgh\rabcdef    ^"}, // past the row's words: its end
        {true, false, "ab", 2, "ab  ^"},                    // no row above: the next tab stop
        {true, false, "x\rabcdefgh\rab", 13, "x\rabcdefgh\rab      ^"},
        {false, false, "ab", 2, "ab  ^"},                   // without TAB characters: blanks to the stop
        {false, true, "ab", 2, "ab\t^"},                    // else a TAB character
    };
    for (const Case& c : cases) {
        SetOption(e, qpoTabToColumn, c.tabToColumn);
        SetOption(e, qpoUseTAB, c.useTab);
        Put(e, c.text, c.caret);
        QTest::keyClick(&e, Qt::Key_Tab);
        EXPECT_EQ(Marked(e), c.expected) << c.text << " " << c.tabToColumn << c.useTab;
        EXPECT_TRUE(e.hasFocus()) << "TAB stays in the editor";
    }
}

TEST(QuillopaneInput, TemplateByItsKey)
{
    ShownEditor shown;
    TQuillopane& e = shown.e;
    // The key "fe" is what has to stand before the caret for Ctrl+J; it is replaced by the code,
    // and the "x " before it stays.
    e.SettingsInUse().Templates().AddTemplate("fe", "for each", "foreach ($a as $b)");
    Put(e, "x fe", 4);
    QTest::keyClick(&e, Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(e.Store().GetText(), "x foreach ($a as $b)");
    // The caret ends up behind the inserted code, here at 20, the length of the whole text.
    EXPECT_EQ(e.GetSel().Caret, int32_t(e.Store().GetText().size()));
}

TEST(QuillopaneInput, TextWithoutAVirtualKeyAndInputMethods)
{
    ShownEditor shown;
    TQuillopane& e = shown.e;
    Put(e, "ab", 1);
    // A key of a non-Latin layout has no virtual key; its text still types.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("ж"));
    QApplication::sendEvent(&e, &press);
    // The text is kept as UTF-8, so the one typed letter takes two bytes and the caret stands
    // after both.
    EXPECT_EQ(Marked(e), "a\xD0\xB6^b");
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("日本"));
    QApplication::sendEvent(&e, &commit);
    EXPECT_EQ(Marked(e), "a\xD0\xB6\xE6\x97\xA5\xE6\x9C\xAC^b");
    // The committed text is one undo step of its own: both characters go at once, and the letter
    // typed before them stays.
    e.Undo();
    EXPECT_EQ(Marked(e), "a\xD0\xB6^b");
}

TEST(QuillopaneInput, ReadOnlyTypesNothingButMoves)
{
    ShownEditor shown;
    TQuillopane& e = shown.e;
    Put(e, "ab\rcd", 1);
    e.SetReadOnly(true);
    QTest::keyClicks(&e, "xyz");
    QTest::keyClick(&e, Qt::Key_Return);
    QTest::keyClick(&e, Qt::Key_Tab);
    QTest::keyClick(&e, Qt::Key_Delete);
    QTest::keyClick(&e, Qt::Key_Backspace);
    // The caret has to be unmoved as well as the text unchanged; a refused key must not move it as
    // a side effect.
    EXPECT_EQ(Marked(e), "a^b\rcd");
    // Selecting is still allowed: the caret moves down from 1 to 4 and the anchor stays.
    QTest::keyClick(&e, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(Marked(e), "a[b\rc]^d");
}

TEST(QuillopaneInput, OverwriteMode)
{
    ShownEditor shown;
    TQuillopane& e = shown.e;
    Put(e, "ab\rc", 1);
    QTest::keyClick(&e, Qt::Key_Insert);
    EXPECT_FALSE(e.InsertMode());
    // The x replaces the b; y and z then meet the line end and are inserted, so three typed
    // characters lengthen the row by two.
    QTest::keyClicks(&e, "xyz");
    EXPECT_EQ(Marked(e), "axyz^\rc") << "the line end is not overwritten";
}

TEST(QuillopaneInput, Clicks)
{
    ShownEditor shown;
    TQuillopane& e = shown.e;
    SetStoreText(e, "one two three\rfour five");
    const int interval = QApplication::doubleClickInterval();
    const QPoint inTwo = CellOf(e, 5);
    // Each scenario below first moves this on by ten double-click intervals, so its first press
    // cannot be counted together with the clicks before it.
    uint64_t t = 100000;

    Click(e, inTwo, t);
    EXPECT_EQ(Marked(e), "one t^wo three\rfour five");
    EXPECT_EQ(e.ClickState(), 1);

    // Qt reports the second quick press as a double click: the word is selected.
    t += 10 * interval;
    Click(e, inTwo, t);
    Mouse(e, QEvent::MouseButtonDblClick, inTwo, t + 50);
    Mouse(e, QEvent::MouseButtonRelease, inTwo, t + 55);
    EXPECT_EQ(e.ClickState(), 2);
    EXPECT_EQ(Marked(e), "one [two]^ three\rfour five");
    // The third quick press on the same row selects the row.
    Click(e, inTwo, t + 100);
    EXPECT_EQ(e.ClickState(), 3);
    EXPECT_EQ(Marked(e), "[one two three\r]^four five");

    // Three quick clicks of which the third lands on another row: a plain click there.
    t += 10 * interval;
    Click(e, inTwo, t);
    Mouse(e, QEvent::MouseButtonDblClick, inTwo, t + 50);
    Mouse(e, QEvent::MouseButtonRelease, inTwo, t + 55);
    // Offset 16 is the third character of the second row, which begins at 14. The time would allow
    // a triple click, so it is the other row that makes this a single one.
    Click(e, CellOf(e, 16), t + 100);
    EXPECT_EQ(Marked(e), "one two three\rfo^ur five");

    // Two presses further apart than the double-click time are two single clicks.
    t += 10 * interval;
    Click(e, inTwo, t);
    // One millisecond over the interval is enough to start counting anew.
    Click(e, inTwo, t + interval + 1);
    EXPECT_EQ(e.ClickState(), 1);
    EXPECT_EQ(Marked(e), "one t^wo three\rfour five");

    // Shift+click extends the selection from the anchor.
    t += 10 * interval;
    // The anchor is the caret left at 5 by the click before, so the selection runs from 5 to 16.
    // The next step needs this selection to press into.
    Click(e, CellOf(e, 16), t, Qt::ShiftModifier);
    EXPECT_EQ(Marked(e), "one t[wo three\rfo]^ur five");
    // Pressing inside the selection and releasing without moving places the caret there.
    t += 10 * interval;
    // Offset 8 lies inside the selection from 5 to 16. Such a press could begin a drag, so the
    // selection is given up when the button is released without a move.
    Click(e, CellOf(e, 8), t);
    EXPECT_EQ(Marked(e), "one two ^three\rfour five");

    // A triple click reports itself to a handler when there is one.
    int triples = 0;
    // The first and second press must not get here, so the counter ends at 1 although the sequence
    // contains three presses.
    e.OnTripleClick = [&](TCustomQuillopane&, QPoint, int32_t offset) {
        ++triples;
        EXPECT_EQ(offset, 5);
    };
    t += 10 * interval;
    Click(e, inTwo, t);
    Mouse(e, QEvent::MouseButtonDblClick, inTwo, t + 50);
    Mouse(e, QEvent::MouseButtonRelease, inTwo, t + 55);
    Click(e, inTwo, t + 100);
    EXPECT_EQ(triples, 1);
}

TEST(QuillopaneInput, DraggingSelectsAndScrolls)
{
    ShownEditor shown;
    TQuillopane& e = shown.e;
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "line\r";
    SetStoreText(e, text);
    Mouse(e, QEvent::MouseButtonPress, CellOf(e, 1), 1000);
    // Each row takes five characters with its line end, so 5 + 3 is column 3 of the second row.
    Mouse(e, QEvent::MouseMove, CellOf(e, 5 + 3), 1010);
    EXPECT_EQ(Marked(e).substr(0, 12), "l[ine\rlin]^e");
    // Below the client area the view scrolls and goes on scrolling while the button stays down.
    Mouse(e, QEvent::MouseMove, QPoint(30, e.ClientHeight() + 10), 1020);
    EXPECT_EQ(e.TopRow(), 1);
    // Waits for the timer's steps, however busy the machine is.
    EXPECT_TRUE(QTest::qWaitFor([&] { return e.TopRow() > 2; }, 20000));
    const int32_t top = e.TopRow();
    EXPECT_EQ(e.GetSel().Anchor, 1);
    // The caret follows the scrolling while the anchor stays at 1, so the selection goes on
    // growing.
    EXPECT_GE(e.CaretRow(e.GetSel().Caret), top);
    Mouse(e, QEvent::MouseButtonRelease, QPoint(30, e.ClientHeight() + 10), 1400);
    EXPECT_FALSE(e.Selecting());
    const int32_t stopped = e.TopRow();
    // Lets the event loop run for a while, so that a timer left active after the release would
    // show up as a changed top row.
    QTest::qWait(150);
    EXPECT_EQ(e.TopRow(), stopped) << "the release ends the scrolling";
}

TEST(QuillopaneInput, GutterAndMarginClicks)
{
    ShownEditor shown;
    TQuillopane& e = shown.e;
    e.SetWrapAtColumn(10);
    e.SetWordWrap(true);
    SetStoreText(e, "head\raaaa bbbb cccc dddd eeee\rtail");
    // The gutter has to be there for the click at x = 2 below to mean anything.
    ASSERT_GE(e.Gutter(), 1);
    std::vector<int32_t> lines;
    e.OnGutterClick = [&](TCustomQuillopane&, int32_t line) { lines.push_back(line); };
    // The third row of the wrapped line reports the line's first row + 1.
    Click(e, QPoint(2, 3 * e.LineHeight() + e.LineHeight() / 2), 5000);
    EXPECT_EQ(lines, std::vector<int32_t>{2});
    // The margin strip has a cursor of its own and selects the row.
    const QPoint strip(e.TextLeft() - 1, e.LineHeight() / 2);
    QTest::mouseMove(e.viewport(), strip);
    EXPECT_EQ(e.viewport()->cursor().shape(), Qt::BitmapCursor);
    Click(e, strip, 9000);
    EXPECT_EQ(Marked(e).substr(0, 7), "[head\r]");
    // Over the selection (a drag source) the arrow, elsewhere the I-beam.
    QTest::mouseMove(e.viewport(), CellOf(e, 2));
    EXPECT_EQ(e.viewport()->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseMove(e.viewport(), CellOf(e, 7));
    EXPECT_EQ(e.viewport()->cursor().shape(), Qt::IBeamCursor);
}

TEST(QuillopaneInput, BeyondTheEndByTheMouse)
{
    ShownEditor shown;
    TQuillopane& e = shown.e;
    SetOption(e, qpoCaretAfterEOL, true);
    SetStoreText(e, "ab\rcdef");
    // Column 6 is well past the end of "ab"; the extra pixel puts the point inside that cell and
    // not on its edge.
    const QPoint past(e.DisplayColToPixel(6) + 1, e.LineHeight() / 2);
    Click(e, past, 1000);
    EXPECT_TRUE(e.BeyondEnd());
    EXPECT_EQ(e.VirtualColumn(), 6);
    // The real caret stays at the end of the row, offset 2, and the distance beyond it is kept
    // apart as a virtual column. That one counts from 0 while GetColumn counts from 1, hence 6 and
    // 7.
    EXPECT_EQ(e.GetSel().Caret, 2);
    EXPECT_EQ(e.CaretControl().GetColumn(), 7);
    Click(e, CellOf(e, 1), 5000);
    // A click on a character drops the virtual column again, even with the option still on.
    EXPECT_FALSE(e.BeyondEnd());
    EXPECT_EQ(e.GetSel().Caret, 1);
}

TEST(QuillopaneInput, RightMarginDrag)
{
    ShownEditor shown;
    TQuillopane& e = shown.e;
    SetOption(e, qpoShowRMargin, true);
    e.SetRightMargin(20);
    SetStoreText(e, "short\rrow");
    // One pixel beside the line at column 20, where the margin can still be grabbed.
    const QPoint on(e.DisplayColToPixel(20) + 1, e.LineHeight() / 2);
    QTest::mouseMove(e.viewport(), on);
    EXPECT_EQ(e.viewport()->cursor().shape(), Qt::SplitHCursor);
    Mouse(e, QEvent::MouseButtonPress, on, 1000);
    // Five character widths to the right move the margin by five columns, from 20 to 25.
    Mouse(e, QEvent::MouseMove, on + QPoint(5 * e.CharWidth(), 0), 1010);
    Mouse(e, QEvent::MouseButtonRelease, on + QPoint(5 * e.CharWidth(), 0), 1020);
    EXPECT_EQ(e.RightMargin(), 25);
    EXPECT_EQ(Marked(e), "^short\rrow") << "the drag does not move the caret";
}

TEST(QuillopaneInput, HotSpots)
{
    ShownEditor shown;
    TQuillopane& e = shown.e;
    SetStoreText(e, "see http://x here");
    TQP_Settings& settings = e.SettingsInUse();
    TQP_StyleEntry link = settings.GetTokenStyle(3);
    link.Used = true;
    link.Hotspot = true;
    settings.SetTokenStyle(3, link);
    // Token 7 is drawn with style 3, the one made a hot spot above. The token value and the style
    // number are kept different so that the click handler's type shows which of the two it
    // receives.
    settings.SetStyleIndex(7, 3);
    e.SetHyperCursor(crHandPoint);
    std::vector<uint8_t> tokens(17, 0);
    std::fill(tokens.begin() + 4, tokens.begin() + 12, uint8_t(7));
    TQP_Buffer buffer{reinterpret_cast<char*>(tokens.data()), int32_t(tokens.size())};
    e.Perform(QM_SETTOKENS, 0, reinterpret_cast<intptr_t>(&buffer));
    int hovers = 0;
    std::vector<std::pair<std::string, int32_t>> clicks;
    e.OnHyperlinkHover = [&](TCustomQuillopane&) { ++hovers; };
    e.OnHyperlinkClick = [&](TCustomQuillopane&, const std::string& data, int32_t type) {
        clicks.emplace_back(data, type);
    };
    QTest::mouseMove(e.viewport(), CellOf(e, 6));
    // At least one call is required, not an exact number, as one move of the pointer may lead to
    // more than one move event.
    EXPECT_GE(hovers, 1);
    EXPECT_EQ(e.viewport()->cursor().shape(), Qt::PointingHandCursor);
    Click(e, CellOf(e, 6), 1000);
    ASSERT_EQ(clicks.size(), 1u);
    // A click on one character, offset 6, reports the whole run of the same token. The type is the
    // token value 7, not style 3.
    EXPECT_EQ(clicks[0].first, "http://x");
    EXPECT_EQ(clicks[0].second, 7);
    EXPECT_EQ(e.GetSel().Caret, 6);
    Click(e, CellOf(e, 1), 5000);
    // Offset 1 has token 0, which is no hot spot, so the count stays as it was.
    EXPECT_EQ(clicks.size(), 1u);
}

TEST(QuillopaneInput, MenuShortcutsComeFirst)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* e = new TQuillopane;
    layout->addWidget(e);
    int undos = 0;
    QAction undo("Undo", &window);
    undo.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QObject::connect(&undo, &QAction::triggered, [&] { ++undos; });
    window.addAction(&undo);
    window.resize(400, 200);
    window.show();
    window.activateWindow();
    // Qt runs a window's shortcuts only while that window is active, so without this wait the
    // action might not fire.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    e->setFocus();
    QTest::keyClicks(e, "ab");
    // Qt first offers the key to the focused widget as a shortcut override. If the editor accepted
    // that, the action would not be triggered and the editor would undo its own typing.
    QTest::keyClick(e, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(undos, 1);
    EXPECT_EQ(e->Store().GetText(), "ab") << "the editor's own Ctrl+Z did not run";
    // Keys no menu takes still reach the editor's bindings.
    QTest::keyClick(e, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(e->Store().GetText(), "");
}

TEST(QuillopaneInput, KeysTheEditorDoesNotWantGoToItsDialog)
{
    struct Case {
        const char* name;
        bool wantReturns;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int result; // of the dialog: -1 still open
        std::string text;
    };
    const Case cases[] = {
        {"RETURN without WantReturns: the default button", false, Qt::Key_Return, Qt::NoModifier, QDialog::Accepted,
         "ab"},
        {"RETURN with WantReturns: a line end", true, Qt::Key_Return, Qt::NoModifier, -1, "a\rb"},
        {"Ctrl+RETURN without WantReturns: a line end", false, Qt::Key_Return, Qt::ControlModifier, -1, "a\rb"},
        {"ESC: the dialog's cancel", true, Qt::Key_Escape, Qt::NoModifier, QDialog::Rejected, "ab"},
    };
    for (const Case& c : cases) {
        // A new dialog for each case, because a case may close it. The dialog owns the editor and
        // the button and deletes them with itself.
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        auto* e = new TQuillopane(&dialog);
        e->setFont(QFont("DejaVu Sans Mono", 10));
        layout->addWidget(e);
        auto* ok = new QPushButton("OK", &dialog);
        // QDialog clicks the default button on RETURN, but just for a key event that its focused
        // child has left unaccepted.
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        layout->addWidget(ok);
        SetOption(*e, qpoAutoIndent, false);
        e->SetWantReturns(c.wantReturns);
        Put(*e, "ab", 1);
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        e->setFocus();
        QTest::keyClick(e, c.key, c.modifiers);
        EXPECT_EQ(e->Store().GetText(), c.text) << c.name;
        // A dialog that was never closed has a result of 0, the same as Rejected. Mapping the
        // visible dialog to -1 is what tells "still open" from a cancel by ESC.
        EXPECT_EQ(dialog.isVisible() ? -1 : dialog.result(), c.result) << c.name;
    }
}

TEST(QuillopaneInput, ADragStartsOnlyPastThePlatformsDistance)
{
    ShownEditor shown;
    TQuillopane& e = shown.e;
    SetOption(e, qpoOLEDragSource, true);
    Put(e, "abcdef", 0);
    e.SetSel(0, 4, false);
    int drags = 0;
    // Counts the drags without entering the modal loop of QDrag::exec, which would wait for a real
    // drop. IgnoreAction reports that nothing was dropped.
    e.DragRunner = [&](QDrag&, Qt::DropActions) {
        ++drags;
        return Qt::IgnoreAction;
    };
    // The press is on offset 1, inside the selection from 0 to 4. Outside it the same moves would
    // select text instead of dragging it.
    const QPoint from = CellOf(e, 1);
    Mouse(e, QEvent::MouseButtonPress, from, 1000);
    Mouse(e, QEvent::MouseMove, from + QPoint(1, 0), 1010);
    EXPECT_EQ(drags, 0) << "a one-pixel move";
    // The distance is measured from the press, not from the previous move, and reaching
    // startDragDistance exactly is enough.
    Mouse(e, QEvent::MouseMove, from + QPoint(QApplication::startDragDistance(), 0), 1020);
    EXPECT_EQ(drags, 1);
    Mouse(e, QEvent::MouseButtonRelease, from, 1030);
}
