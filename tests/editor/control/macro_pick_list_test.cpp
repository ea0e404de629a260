/*
 * Drives the template pick list with simulated keys and clicks, and checks the editor's text, the
 * list's state and the focus. Ctrl+J either expands a template at once or opens the list, which
 * then takes the focus and the following keys. Choosing an entry or pressing Escape hides the list
 * and hands the focus back to the editor. The fixture's three templates stand in rows 0 to 2, and
 * many expectations rest on that order.
 */
#include "stand_in_editor.h"
#include <QApplication>
#include <QFontMetrics>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class PickListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        editor.resize(400, 200);
        TCodeTemplates& t = editor.Settings_().Templates();
        // The "|" marks where the caret lands after the expansion. The line break comes out as a
        // single CR, followed by the indentation of the line the template was typed on.
        t.AddTemplate("for", "for loop", "for (|) {\r\n}");
        t.AddTemplate("foreach", "foreach loop", "foreach ($|)");
        t.AddTemplate("while", "while loop", "while (|)");
        editor.show();
        // Keys go to the application's focus widget, so the window has to be active before any
        // test sends one.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
        editor.setFocus();
    }

    // The list now open (an old one is freed once events are processed).
    TMacroPickListWidget* List()
    {
        // Closed lists stay children of the editor until their deferred deletion runs, so
        // visibility tells the open one from the old ones.
        for (TMacroPickListWidget* w : editor.findChildren<TMacroPickListWidget*>())
            if (w->isVisible())
                return w;
        return nullptr;
    }
    void CtrlJ() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_J, Qt::ControlModifier); }

    StandInEditor editor;
};

TEST_F(PickListTest, CtrlJExpandsTheNameBeforeTheCaret)
{
    // "for" is a complete name and expands directly, although "foreach" starts with it too.
    QTest::keyClicks(&editor, "  for");
    CtrlJ();
    EXPECT_EQ(editor.TextWithCaret(), "  for (^) {\r  }");
    EXPECT_EQ(List(), nullptr);
    QTest::keyClicks(&editor, "i");
    EXPECT_EQ(editor.TextWithCaret(), "  for (i^) {\r  }");
}

TEST_F(PickListTest, OpensOnThePrefixAndExpandsWithReturn)
{
    QTest::keyClicks(&editor, "x = hil");
    CtrlJ();
    TMacroPickListWidget* list = List();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), list);
    EXPECT_EQ(list->currentRow(), 2); // "while" is the first name holding "hil"
    // The typed part is selected while the list is open, so a choice replaces it: "hil" becomes
    // "while (^)".
    EXPECT_EQ(editor.TextWithCaret(), "x = [hil]");

    // Sizes: rows as high as bold "Wy" plus 2; the list as wide as the widest description and name plus 48.
    QFont bold = list->font();
    bold.setBold(true);
    const QFontMetrics plain(list->font()), boldMetrics(bold);
    EXPECT_EQ(list->RowHeight(), boldMetrics.height() + 2);
    EXPECT_EQ(list->DescriptionColumn(), plain.horizontalAdvance("foreach loop") + 24);
    // The frame takes room on both sides, hence twice its width on top of the text and the
    // spacing.
    EXPECT_EQ(list->width(),
              plain.horizontalAdvance("foreach loop") + boldMetrics.horizontalAdvance("foreach") + 48 + 2 * list->frameWidth());
    EXPECT_EQ(list->y(), StandInEditor::kLineHeight);       // the line below the caret
    // "x = hil" is 7 characters long, so the list begins at the caret's column and not at the
    // start of the selected part.
    EXPECT_EQ(list->x(), 7 * StandInEditor::kCellWidth);

    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), &editor);
    EXPECT_EQ(editor.TextWithCaret(), "x = while (^)");
}

TEST_F(PickListTest, TypingSearchesAndArrowsMove)
{
    CtrlJ();
    TMacroPickListWidget* list = List();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->currentRow(), 0);
    QTest::keyClicks(list, "w");
    EXPECT_EQ(list->currentRow(), 2);
    QTest::keyClicks(list, "F"); // "wf" matches nothing: the search starts again from "f"
    EXPECT_EQ(list->currentRow(), 0);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentRow(), 1);
    // Qt::Key_Enter is the keypad's key; it has to expand just like Qt::Key_Return.
    QTest::keyClick(list, Qt::Key_Enter);
    EXPECT_EQ(editor.TextWithCaret(), "foreach ($^)");
}

TEST_F(PickListTest, EscapeLeavesTheTextAndCollapsesTheSelection)
{
    QTest::keyClicks(&editor, "fo");
    CtrlJ();
    TMacroPickListWidget* list = List();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(editor.TextWithCaret(), "[fo]");
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), &editor);
    EXPECT_EQ(editor.TextWithCaret(), "fo^");
    // A new list each time the key opens one; the old one goes.
    CtrlJ();
    TMacroPickListWidget* second = List();
    ASSERT_NE(second, nullptr);
    // The old list is hidden but not yet freed, so its address cannot have been reused and the
    // comparison is meaningful. It must stay ahead of the deferred deletion below.
    EXPECT_NE(second, list);
    // No event loop runs here to carry out deferred deletions, so they are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(editor.findChildren<TMacroPickListWidget*>().size(), 1);
}

TEST_F(PickListTest, DoubleClickExpandsAndAChoiceWithoutThePrefixGoesAfterIt)
{
    // No template name contains "zz", so the list offers all rows and the chosen text is added
    // behind the letters instead of replacing them.
    QTest::keyClicks(&editor, "zz");
    CtrlJ();
    TMacroPickListWidget* list = List();
    ASSERT_NE(list, nullptr);
    const QRect row = list->visualItemRect(list->item(2));
    // A real double click: a click, then the second press.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(editor.TextWithCaret(), "zzwhile (^)");
}

TEST_F(PickListTest, OpensAboveTheCaretNearTheBottomAndStaysInsideOnTheRight)
{
    // Three rows high, with the caret on the second: there is too little room below it for the
    // list.
    editor.resize(200, 3 * StandInEditor::kLineHeight);
    QTest::keyClicks(&editor, "a");
    QTest::keyClick(&editor, Qt::Key_Return);
    QTest::keyClicks(&editor, "                   b");
    CtrlJ();
    TMacroPickListWidget* list = List();
    ASSERT_NE(list, nullptr);
    // The list's lower edge meets the top of the caret's row; if it is taller than the space
    // above, it starts at 0.
    EXPECT_EQ(list->y(), std::max(0, StandInEditor::kLineHeight - list->height()));
    EXPECT_LE(list->x() + list->width(), editor.width() - 24);
}

TEST_F(PickListTest, AutoReplaceOnSpaceKeepsTheSpace)
{
    editor.Settings_().AutoReplace().AddReplacement("teh", "the");
    // Whole words only: "xteh" stays. The last "teh" is replaced by typing ";", so a space is not
    // the only trigger, and the typed character is kept.
    QTest::keyClicks(&editor, "teh xteh teh;");
    EXPECT_EQ(editor.TextWithCaret(), "the xteh the;^");
}

TEST_F(PickListTest, KeyBindingsTakeTheKeysLeft)
{
    QTest::keyClick(&editor, Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(&editor, Qt::Key_Shift, Qt::ShiftModifier);
    QTest::keyClick(&editor, Qt::Key_U, Qt::ShiftModifier);
    QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    // Four key clicks come to two actions: Ctrl+K and Shift+U form one, and the lone Shift press
    // between them does not break the pair. None of the keys leaves text behind.
    EXPECT_EQ(editor.Actions, (std::vector<int32_t>{18, 42}));
    EXPECT_EQ(editor.TextWithCaret(), "^");
}

} // namespace
