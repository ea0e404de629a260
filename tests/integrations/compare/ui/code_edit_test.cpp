// The compare panes' edit control driven with real key and mouse events on a shown window: the key table,
// the clipboard, drag-moves, dropped files, scrolling, and the pixels of rows, selection and gutter.
#include "integrations/compare/ui/code_edit.h"
#include "platform/sys_colors.h"
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace codeedit {

// Puts the line break between lines and none behind the last, so the lines "a" and "" give "a\n".
// No lines and one empty line both give an empty string, so a test that must tell them apart asks
// Lines() instead.
std::string TextOf(const TLines& lines)
{
    std::string text;
    for (int32_t i = 0; i < lines.Count(); ++i)
        text += (i ? "\n" : "") + lines[i];
    return text;
}

// Goes past the keyboard path, so it fills a read-only control too. Lines set this way do not
// count as modified: the pixel test below relies on that when it expects grey on the one row it
// Put afterwards.
void SetText(TCodeEdit& edit, const std::string& text)
{
    const std::vector<std::string> lines = TextToLines(text);
    edit.Lines().AssignStrings(lines);
}

// A shown window with the control and a line edit that can take the focus from it.
struct TShownEdit {
    QWidget window;
    // Both are children of window, which deletes them; the struct holds them by plain pointer and
    // must not delete them itself.
    TCodeEdit* edit;
    QLineEdit* other;

    TShownEdit()
    {
        auto* layout = new QVBoxLayout(&window);
        edit = new TCodeEdit(&window);
        // A fixed-pitch font at a fixed pixel size, because Cell and Edge find a column by
        // multiplying it with one CharWidth.
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPixelSize(13);
        edit->setFont(font);
        other = new QLineEdit(&window);
        layout->addWidget(edit, 1);
        layout->addWidget(other);
        window.resize(400, 300);
        window.show();
        window.activateWindow();
        // Keyboard focus needs an active window, so this wait comes before setFocus. EXPECT is
        // used because a gtest ASSERT returns from its function and cannot stand in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
        QApplication::processEvents();
    }
    // Takes the viewport, gutter included, so that image coordinates are the same as those of
    // Cell, Edge and GutterWidth.
    QImage Grab() { return edit->viewport()->grab().toImage(); }
    // The middle of a text cell of the viewport.
    QPoint Cell(int32_t column, int32_t row) const
    {
        // CharWidth may be a fraction, so the sum is made first and cut to whole pixels last. With
        // LeftCol 0 and a width of 8, column 2 lies at TextLeft + 20. The row is the line's index
        // in the text and not its place on the screen, as the click on row 39999 below shows.
        return {int(edit->TextLeft() + (column - edit->LeftCol()) * edit->CharWidth() + edit->CharWidth() / 2),
                edit->RowTop(row) + edit->LineHeight() / 2};
    }
    // The left edge of a text cell, where a press puts the caret before that column.
    QPoint Edge(int32_t column, int32_t row) const
    {
        // One pixel inside the cell: exactly on the border, cutting the fraction could land in the
        // column before.
        return {int(edit->TextLeft() + (column - edit->LeftCol()) * edit->CharWidth() + 1),
                edit->RowTop(row) + edit->LineHeight() / 2};
    }
};

// When Typed is set, Key and Mods are not used; {Key_X, {}, "xy"} types the two letters x and y.
struct TKey {
    Qt::Key Key;
    Qt::KeyboardModifiers Mods = Qt::NoModifier;
    const char* Typed = nullptr; // typed text in place of a key
};

// One row of the key table: the start text and caret, the keys in order, and the text, caret and
// selection length they must leave. Points hold the column in x and the row in y.
struct TKeyCase {
    const char* Name;
    const char* Text;
    QPoint Caret;
    std::vector<TKey> Keys;
    const char* Expected;
    QPoint ExpectedCaret;
    int64_t SelLength = 0; // of the selection that ends at the caret's offset
    bool ReadOnly = false;
    bool WantTabs = false;
};

class CodeEditKeys : public ::testing::TestWithParam<TKeyCase> {};

TEST_P(CodeEditKeys, MoveAndEdit)
{
    const TKeyCase& c = GetParam();
    TShownEdit shown;
    TCodeEdit& edit = *shown.edit;
    // Set before any key is sent, since both flags decide what the key handling may do: ReadOnly
    // holds back edits, WantTabs makes Tab a character instead of a focus change.
    edit.ReadOnly = c.ReadOnly;
    edit.WantTabs = c.WantTabs;
    SetText(edit, c.Text);
    edit.SetCaretPos(c.Caret.x(), c.Caret.y());
    for (const TKey& key : c.Keys) {
        if (key.Typed)
            QTest::keyClicks(&edit, key.Typed);
        else
            QTest::keyClick(&edit, key.Key, key.Mods);
    }
    EXPECT_EQ(TextOf(edit.Lines()), c.Expected);
    EXPECT_EQ(edit.CaretPos(), c.ExpectedCaret);
    // A row of the table that names no SelLength thereby also checks that no selection is left
    // over.
    EXPECT_EQ(edit.SelEnd() - edit.SelStart(), c.SelLength);
}

const Qt::KeyboardModifiers kCtrl = Qt::ControlModifier, kShift = Qt::ShiftModifier;

// Some rows traced: Ctrl+Left from column 9 of "foo bar  baz" passes both blanks and stops at 4,
// where "bar" starts. Down twice from column 5 passes the two-letter line "ab" and still arrives
// at column 5. Shift+Down from column 1 of "abc" selects "bc\nd", so Delete leaves "aef". The two
// bytes of "\xC3\xA4" are one caret step and one Backspace. Cutting "b\nc" out of "ab\ncd" leaves
// "ad", and pasting it in front gives "b\ncad".
INSTANTIATE_TEST_SUITE_P(
    Table, CodeEditKeys,
    ::testing::Values(
        TKeyCase{"RightCrossesTheLineEnd", "ab\ncd", {2, 0}, {{Qt::Key_Right}}, "ab\ncd", {0, 1}},
        TKeyCase{"LeftCrossesTheLineStart", "ab\ncd", {0, 1}, {{Qt::Key_Left}}, "ab\ncd", {2, 0}},
        TKeyCase{"CtrlRightGoesToTheNextWord", "foo bar  baz", {1, 0}, {{Qt::Key_Right, kCtrl}}, "foo bar  baz", {4, 0}},
        TKeyCase{"CtrlLeftGoesToTheWordStart", "foo bar  baz", {9, 0}, {{Qt::Key_Left, kCtrl}}, "foo bar  baz", {4, 0}},
        TKeyCase{"ShiftExtends", "abcd", {0, 0}, {{Qt::Key_Right, kShift}, {Qt::Key_Right, kShift}}, "abcd", {2, 0}, 2},
        TKeyCase{"MoveWithoutShiftCollapses", "abcd", {0, 0}, {{Qt::Key_End, kShift}, {Qt::Key_Left}}, "abcd", {3, 0}},
        TKeyCase{"HomeAndEnd", "abc\ndef", {1, 1}, {{Qt::Key_End}}, "abc\ndef", {3, 1}},
        TKeyCase{"CtrlHomeGoesToTheFirstLine", "abc\ndef", {2, 1}, {{Qt::Key_Home, kCtrl}}, "abc\ndef", {0, 0}},
        TKeyCase{"CtrlEndGoesToTheLastLine", "abc\ndefg", {1, 0}, {{Qt::Key_End, kCtrl}}, "abc\ndefg", {4, 1}},
        TKeyCase{"UpAndDownKeepTheColumn", "abcdef\nab\nabcdef", {5, 0}, {{Qt::Key_Down}, {Qt::Key_Down}},
                 "abcdef\nab\nabcdef", {5, 2}},
        TKeyCase{"DeleteAtTheEndJoins", "ab\ncd", {2, 0}, {{Qt::Key_Delete}}, "abcd", {2, 0}},
        TKeyCase{"BackspaceAtTheStartJoins", "ab\ncd", {0, 1}, {{Qt::Key_Backspace}}, "abcd", {2, 0}},
        TKeyCase{"EnterSplitsWithoutIndent", "  ab", {3, 0}, {{Qt::Key_Return}}, "  a\nb", {0, 1}},
        TKeyCase{"TypingReplacesTheSelection", "abc\ndef", {0, 0}, {{Qt::Key_A, kCtrl}, {Qt::Key_X, {}, "xy"}}, "xy",
                 {2, 0}},
        TKeyCase{"ShiftSelectionAcrossLinesDeleted", "abc\ndef", {1, 0},
                 {{Qt::Key_Down, kShift}, {Qt::Key_Delete}}, "aef", {1, 0}},
        TKeyCase{"WideCharacterIsOneStep", "\xC3\xA4" "b", {0, 0}, {{Qt::Key_Right}, {Qt::Key_Backspace}}, "b", {0, 0}},
        TKeyCase{"TabTypedWhenWanted", "ab", {1, 0}, {{Qt::Key_Tab}}, "a\tb", {2, 0}, 0, false, true},
        TKeyCase{"ReadOnlyIgnoresTyping", "ab", {1, 0}, {{Qt::Key_X, {}, "x"}, {Qt::Key_Return}, {Qt::Key_Backspace}},
                 "ab", {1, 0}, 0, true},
        TKeyCase{"CtrlXInReadOnlyCopiesOnly", "ab", {0, 0}, {{Qt::Key_A, kCtrl}, {Qt::Key_X, kCtrl}}, "ab", {2, 0}, 2,
                 true},
        TKeyCase{"CopyAndPaste", "ab\ncd", {0, 0},
                 {{Qt::Key_End, kShift}, {Qt::Key_C, kCtrl}, {Qt::Key_End, kCtrl}, {Qt::Key_V, kCtrl}}, "ab\ncdab",
                 {4, 1}},
        TKeyCase{"CutAndPasteAcrossLines", "ab\ncd", {1, 0},
                 {{Qt::Key_Down, kShift}, {Qt::Key_X, kCtrl}, {Qt::Key_Home, kCtrl}, {Qt::Key_Insert, kShift}},
                 "b\ncad", {1, 1}}),
    [](const ::testing::TestParamInfo<TKeyCase>& info) { return std::string(info.param.Name); });

// Without WantTabs the key must do two things: leave the text alone and hand the focus to the next
// widget, the line edit below the control.
TEST(CodeEdit, TabWithoutWantTabsMovesTheFocus)
{
    TShownEdit shown;
    SetText(*shown.edit, "ab");
    QTest::keyClick(shown.edit, Qt::Key_Tab);
    EXPECT_EQ(TextOf(shown.edit->Lines()), "ab");
    EXPECT_TRUE(shown.other->hasFocus());
}

TEST(CodeEdit, PageDownMovesByTheVisibleRows)
{
    TShownEdit shown;
    TCodeEdit& edit = *shown.edit;
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "line " + std::to_string(i) + "\n";
    SetText(edit, text);
    const int32_t rows = edit.VisibleRows();
    // The expectations below would say little for a window that shows next to no rows, so the test
    // stops there.
    ASSERT_GT(rows, 2);
    QTest::keyClick(&edit, Qt::Key_PageDown);
    EXPECT_EQ(edit.CaretPos().y(), rows);
    // Caret and top row move by the same count, which keeps the caret at the same height on the
    // screen; PageUp takes both back to 0.
    EXPECT_EQ(edit.TopRow(), rows);
    QTest::keyClick(&edit, Qt::Key_PageUp);
    EXPECT_EQ(edit.CaretPos().y(), 0);
    EXPECT_EQ(edit.TopRow(), 0);
}

TEST(CodeEdit, ScrollBarReachesTheLastOfManyRows)
{
    TShownEdit shown;
    TCodeEdit& edit = *shown.edit;
    std::vector<std::string> lines(40000);
    for (size_t i = 0; i < lines.size(); ++i)
        lines[i] = std::to_string(i + 1);
    edit.Lines().AssignStrings(lines);
    int scrolls = 0;
    edit.OnScroll = [&](TCodeEdit&) { ++scrolls; };
    edit.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    // At the end of the bar the last row is the last visible one, with no blank rows behind it: 20
    // visible rows would put the top row at 39980.
    EXPECT_EQ(edit.TopRow() + edit.VisibleRows(), 40000);
    // One move of the bar is reported once, though it passes almost 40000 rows.
    EXPECT_EQ(scrolls, 1);
    // The last row is painted with its number in the gutter and its text.
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, {}, shown.Cell(2, 39999));
    EXPECT_EQ(edit.CaretPos().y(), 39999);
}

TEST(CodeEdit, AutomaticGutterFollowsTheDigits)
{
    TShownEdit shown;
    TCodeEdit& edit = *shown.edit;
    EXPECT_EQ(edit.GutterWidth(), TCodeEdit::kAutoGutterEmpty);
    SetText(edit, "1\n2\n3\n4\n5\n6\n7\n8\n9");
    // The width is the digits of the line count plus one character: 2 for nine lines, 3 as soon as
    // the tenth is added. An empty control uses its own constant instead.
    EXPECT_EQ(edit.GutterWidth(), int(std::lround(2 * edit.CharWidth())));
    edit.Lines().Add("10");
    EXPECT_EQ(edit.GutterWidth(), int(std::lround(3 * edit.CharWidth())));
    // Switched off first, so that the width set by hand is the one in force; a negative width
    // counts as 0.
    edit.SetAutoLineNum(false);
    edit.SetGutterWidth(-5);
    EXPECT_EQ(edit.GutterWidth(), 0);
}

TEST(CodeEdit, ColourChangeLeavesOtherColours)
{
    TCodeEdit edit;
    edit.SetColor(clWhite);
    SetText(edit, "a\nb\nc");
    edit.Lines().GetLineObj(1).Color = 0x99FF99;
    edit.SetColor(0x00FFFF);
    EXPECT_EQ(edit.Lines().GetLineObj(0).Color, 0x00FFFFu);
    EXPECT_EQ(edit.Lines().GetLineObj(1).Color, 0x99FF99u);
    EXPECT_EQ(edit.Lines().GetLineObj(2).Color, 0x00FFFFu);
    edit.Lines().Add("d");
    EXPECT_EQ(edit.Lines().GetLineObj(3).Color, 0x00FFFFu);
}

TEST(CodeEdit, MouseSelectsAndDoubleClickTakesTheWord)
{
    TShownEdit shown;
    TCodeEdit& edit = *shown.edit;
    SetText(edit, "alpha beta_2 gamma\nsecond");
    int selections = 0, carets = 0;
    edit.OnSelectionChange = [&](TCodeEdit&) { ++selections; };
    edit.OnCaretPtChange = [&](TCodeEdit&) { ++carets; };
    QTest::mousePress(edit.viewport(), Qt::LeftButton, {}, shown.Edge(2, 0));
    QTest::mouseMove(edit.viewport(), shown.Edge(3, 1));
    QTest::mouseRelease(edit.viewport(), Qt::LeftButton, {}, shown.Edge(3, 1));
    EXPECT_EQ(edit.SelText(), "pha beta_2 gamma\nsec");
    // How many notices a drag gives depends on its mouse events, so the test asks for some and not
    // for a number.
    EXPECT_GT(selections, 0);
    EXPECT_GT(carets, 0);

    QTest::mouseDClick(edit.viewport(), Qt::LeftButton, {}, shown.Cell(7, 0));
    // Column 7 is the "e" of "beta_2"; the word taken ends before the underscore.
    EXPECT_EQ(edit.SelText(), "beta");
    // A press in the gutter leaves the caret where it is.
    const QPoint caret = edit.CaretPos();
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, {}, QPoint(edit.GutterWidth() / 2, shown.Cell(0, 1).y()));
    EXPECT_EQ(edit.CaretPos(), caret);
}

TEST(CodeEdit, DragMovesTheSelectedText)
{
    TShownEdit shown;
    TCodeEdit& edit = *shown.edit;
    SetText(edit, "one two three\nfour");
    // "two " selected, then dragged behind "four".
    edit.SetSelection(4, 8);
    QTest::mousePress(edit.viewport(), Qt::LeftButton, {}, shown.Cell(5, 0));
    // The press on the "w" lies inside the selection, so it starts a drag and no new selection.
    // The first move gets the drag going, the second takes it to the drop place behind "four".
    QTest::mouseMove(edit.viewport(), shown.Cell(2, 1));
    QTest::mouseMove(edit.viewport(), shown.Edge(4, 1));
    QTest::mouseRelease(edit.viewport(), Qt::LeftButton, {}, shown.Edge(4, 1));
    EXPECT_EQ(TextOf(edit.Lines()), "one three\nfourtwo ");
    // The moved text stays selected at its new place, which the next drag below starts from.
    EXPECT_EQ(edit.SelText(), "two ");
    EXPECT_TRUE(edit.Lines().GetLineObj(1).Modified);

    // Released inside the selection after a drag: nothing moves.
    QTest::mousePress(edit.viewport(), Qt::LeftButton, {}, shown.Cell(5, 1));
    QTest::mouseMove(edit.viewport(), shown.Cell(7, 1));
    QTest::mouseRelease(edit.viewport(), Qt::LeftButton, {}, shown.Cell(6, 1));
    EXPECT_EQ(TextOf(edit.Lines()), "one three\nfourtwo ");
    EXPECT_EQ(edit.SelText(), "two ");

    // A lines-long block moved up in front of its own first line's start.
    SetText(edit, "a\nbb\ncc\nd");
    // Offsets count a line break as two: "a" and its break fill 0 to 2, "bb" starts at 3, its
    // break is 5 and 6, and "cc" ends before 9. The block goes in front of "a" and leaves an empty
    // line where it was, hence "bb\ncca\n\nd".
    edit.SetSelection(3, 9); // "bb\ncc"
    QTest::mousePress(edit.viewport(), Qt::LeftButton, {}, shown.Cell(0, 1));
    QTest::mouseMove(edit.viewport(), shown.Cell(0, 0));
    QTest::mouseRelease(edit.viewport(), Qt::LeftButton, {}, shown.Edge(0, 0));
    EXPECT_EQ(TextOf(edit.Lines()), "bb\ncca\n\nd");
    EXPECT_EQ(edit.SelText(), "bb\ncc");
}

TEST(CodeEdit, DroppedFilesGoToTheOwner)
{
    TShownEdit shown;
    TCodeEdit& edit = *shown.edit;
    QMimeData data;
    // The files need not exist, since the control passes on the names and opens nothing.
    data.setUrls({QUrl::fromLocalFile("/some/where/first.txt"), QUrl::fromLocalFile("/some/where/second.txt")});
    const QPoint at = shown.Cell(1, 0);
    {
        // Without a handler the control takes no drop.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(edit.viewport(), &enter);
        EXPECT_FALSE(enter.isAccepted());
    }
    std::vector<std::string> names;
    bool answer = true;
    // The handler's answer goes back through accepted and decides whether the drop event is
    // accepted. It reads answer by reference, so the test can change it between two drops.
    edit.OnDropFiles = [&](TCodeEdit&, const std::string& name, bool& accepted) {
        names.push_back(name);
        accepted = answer;
    };
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(edit.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(edit.viewport(), &drop);
    // Two files were dropped and the first is handed over. The list also shows that the drag's
    // entering does not call the handler.
    EXPECT_EQ(names, std::vector<std::string>{"/some/where/first.txt"});
    EXPECT_TRUE(drop.isAccepted());
    answer = false;
    QDropEvent refused(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(edit.viewport(), &refused);
    EXPECT_FALSE(refused.isAccepted());
    EXPECT_TRUE(edit.Lines().Empty());
}

TEST(CodeEdit, PixelsOfRowsSelectionAndGutter)
{
    TShownEdit shown;
    TCodeEdit& edit = *shown.edit;
    edit.SetColor(clWhite);
    SetText(edit, "plain\nmodified\ncoloured\nselected line");
    // Put marks the line as modified even with the same text, which gives row 1 its grey
    // background.
    edit.Lines().Put(1, "modified");
    edit.Lines().GetLineObj(2).Color = 0x99FF99;
    edit.SetSelection(edit.Lines().LineStart(3), edit.Lines().LineStart(3) + 4);
    // Column 20 lies behind the longest text, "selected line" with 13 characters, so these points
    // show the bare row background.
    const QPoint blankOfRow0 = shown.Cell(20, 0), blankOfRow1 = shown.Cell(20, 1), blankOfRow2 = shown.Cell(20, 2);
    const QPoint selected = shown.Cell(2, 3), unselectedBlank = shown.Cell(20, 3);
    // The bottom pixel line of the row, below the digits of the line number.
    const QPoint gutter(edit.GutterWidth() / 2, edit.RowTop(0) + edit.LineHeight() - 1);

    QImage image = shown.Grab();
    EXPECT_EQ(image.pixelColor(blankOfRow0), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(blankOfRow1), QColor(0xE0, 0xE0, 0xE0)); // ModifiedLineColor 14737632
    EXPECT_EQ(image.pixelColor(blankOfRow2), QColor(0x99, 0xFF, 0x99));
    EXPECT_EQ(image.pixelColor(unselectedBlank), QColor(Qt::white));
    // Taken one pixel below the top of the row, where no letter covers the background.
    EXPECT_EQ(image.pixelColor(QPoint(selected.x(), edit.RowTop(3) + 1)), edit.palette().color(QPalette::Highlight));
    EXPECT_EQ(image.pixelColor(gutter), QColor(0xEE, 0xEE, 0xAA));
    EXPECT_EQ(image.pixelColor(QPoint(edit.GutterWidth() - 2, gutter.y())), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(image.pixelColor(QPoint(edit.GutterWidth() - 1, gutter.y())), QColor(0xC0, 0xC0, 0xC0));

    shown.other->setFocus();
    QApplication::processEvents();
    ASSERT_FALSE(edit.hasFocus());
    image = shown.Grab();
    // Without the focus the selection and the gutter turn grey, while the colour of a modified row
    // stays.
    EXPECT_EQ(image.pixelColor(QPoint(selected.x(), edit.RowTop(3) + 1)), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(image.pixelColor(gutter), QColor(0xD0, 0xD0, 0xD0));
    EXPECT_EQ(image.pixelColor(blankOfRow1), QColor(0xE0, 0xE0, 0xE0));
}

TEST(CodeEdit, CaretShowsOnlyWhileFocusedAndEditable)
{
    TShownEdit shown;
    TCodeEdit& edit = *shown.edit;
    edit.SetColor(clWhite);
    // Blanks, so that no letter can colour the pixel where the caret is looked for.
    SetText(edit, "   ");
    edit.SetCaretPos(1, 0);
    const QPoint caret(int(std::lround(edit.TextLeft() + edit.CharWidth())), edit.RowTop(0) + edit.LineHeight() / 2);
    const QColor text = edit.palette().color(QPalette::Text);
    EXPECT_EQ(shown.Grab().pixelColor(caret), text);
    edit.ReadOnly = true;
    // ReadOnly is assigned like a plain field, so the test asks for the repaint itself.
    edit.viewport()->update();
    EXPECT_EQ(shown.Grab().pixelColor(caret), QColor(Qt::white));
    edit.ReadOnly = false;
    shown.other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(shown.Grab().pixelColor(caret), QColor(Qt::white));
}

} // namespace codeedit
