// The commit dialog with real key events: messages typed on several lines, the history chosen from, and
// the history's order, size and stored form.
#include "integrations/cvs/ui/cvs_commit_form.h"
#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace commitform {

// Drives the commit dialog with synthesized keys and clicks, then checks its result code, the
// message it returns and the history vector. The fixture owns the history and passes it to each
// dialog, so a second Open in a test starts from what the first one left. Open has to come before
// Type, which needs a form in an active window.
struct CommitFormTest : ::testing::Test {
    std::vector<std::string> history;
    std::unique_ptr<TCVSCommitForm> form;

    void Open()
    {
        form = std::make_unique<TCVSCommitForm>(history);
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    void Type(const std::vector<const char*>& lines)
    {
        form->MemoMessage->setFocus();
        for (size_t i = 0; i < lines.size(); ++i) {
            // Return goes between lines only, so {"   ", ""} presses it once and leaves a blank
            // line and an empty one.
            if (i)
                QTest::keyClick(form->MemoMessage, Qt::Key_Return);
            QTest::keyClicks(form->MemoMessage, lines[i]);
        }
    }
};

TEST_F(CommitFormTest, LinesGoOutJoinedByLineFeedsAndComeBackFromTheHistory)
{
    Open();
    EXPECT_FALSE(form->ComboBoxMessage->isEnabled());
    Type({"first \"line\"", "second", "third"});
    QTest::mouseClick(form->btn_ok, Qt::LeftButton);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(form->GetMessage(), "first \"line\"\nsecond\nthird");
    // The memo's two line feeds are stored as a backslash and an "n", which keeps the entry on one
    // line.
    EXPECT_EQ(history, std::vector<std::string>{"first \"line\"\\nsecond\\nthird"});

    Open();
    ASSERT_TRUE(form->ComboBoxMessage->isEnabled());
    form->ComboBoxMessage->setFocus();
    QTest::keyClick(form->ComboBoxMessage, Qt::Key_Down);
    EXPECT_EQ(form->MemoMessage->toPlainText(), "first \"line\"\nsecond\nthird");
    // Three blocks prove that the stored breaks became real lines again.
    EXPECT_EQ(form->MemoMessage->document()->blockCount(), 3);
}

TEST_F(CommitFormTest, BlankMemoCommitsTheDefaultAndKeepsTheHistory)
{
    history = {"older"};
    Open();
    Type({"   ", ""});
    // Ctrl+Return accepts the dialog, whereas a plain Return in the memo starts a new line.
    QTest::keyClick(form->MemoMessage, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(form->GetMessage(), "BM Commit");
    EXPECT_EQ(history, std::vector<std::string>{"older"});
}

TEST_F(CommitFormTest, HistoryKeepsTwentyNewestFirst)
{
    for (int i = 1; i <= 20; ++i)
        history.push_back("message " + std::to_string(i));
    Open();
    Type({"new one"});
    // No button is pressed here, so the history is checked only after GetMessage has returned.
    EXPECT_EQ(form->GetMessage(), "new one");
    ASSERT_EQ(history.size(), 20u);
    EXPECT_EQ(history.front(), "new one");
    EXPECT_EQ(history[1], "message 1");
    // The new message and the 20 old ones make 21; the cut to 20 drops "message 20".
    EXPECT_EQ(history.back(), "message 19");

    // An existing one, in other letters, moves to the front and drops nothing.
    Open();
    Type({"MESSAGE 7"});
    EXPECT_EQ(form->GetMessage(), "MESSAGE 7");
    ASSERT_EQ(history.size(), 20u);
    EXPECT_EQ(history.front(), "MESSAGE 7");
    // The match ignores case and the new spelling replaces the old one, so the count stays at 20.
    EXPECT_EQ(std::count(history.begin(), history.end(), "message 7"), 0);
    EXPECT_EQ(history[1], "new one");
    EXPECT_EQ(history.back(), "message 19");
}

TEST_F(CommitFormTest, EscapeCancels)
{
    Open();
    Type({"never sent"});
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_TRUE(history.empty());
}

TEST(CommitMessageForms, StoredAndBack)
{
    EXPECT_EQ(StoredCommitMessage("a\nb"), "a\\nb");
    EXPECT_EQ(CommitMessageFromStored("a\\nb\\nc"), "a\nb\nc");
    // A backslash with nothing after it is no stored line break and stays.
    EXPECT_EQ(CommitMessageFromStored("tail\\"), "tail\\");
}

} // namespace commitform
