/*
 * Runs the entity editor dialog through real clicks and key events and compares its rows, its
 * fields and the file it saves. Open writes an entity file, loads it and shows the form; a test
 * then picks a row, retypes the fields and presses OK. Messages are collected in dialogs, where
 * the tests read them. Loading and saving both sort by code, while edits in between leave the rows
 * where they are.
 */
#include "assist/entities/ui/entity_ed_form.h"
#include "tests/assist/entities/entity_fixture.h"
#include "test_support.h"
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

class EntityEdFormTest : public ::testing::Test {
protected:
    std::string File() const { return dir.file("entities.xml"); }
    // ASSERT leaves only this helper when it fails; the calling test goes on.
    void Open(const std::vector<std::pair<int, std::string>>& entities)
    {
        WriteEntityFile(File(), entities);
        ASSERT_TRUE(form.LoadFromFile(File()));
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        for (int i = 0; i < form.List()->count(); ++i)
            rows.push_back(form.List()->item(i)->text().toStdString());
        return rows;
    }
    void ClickRow(int row)
    {
        QListWidget* list = form.List();
        // Item rectangles are in viewport coordinates, so the click goes to the viewport and not
        // to the list itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    }
    // Replaces the field's text by typing, the way a user does.
    static void Retype(QLineEdit* edit, const QString& text)
    {
        // Select all first: the first typed character then replaces the old text.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : text) {
            // The events are built by hand so that they can carry characters such as the euro
            // sign, which the char form of QTest::keyClick cannot. Each QChar is sent alone, so
            // characters that need a surrogate pair would arrive in halves.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &release);
        }
    }
    static void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    // The order of the members matters: form is built last and destroyed first, so the folder and
    // the message recorder exist for its whole life.
    bmtest::TempDir dir;
    bmtest::TRecordingDialogs dialogs;
    TEntityEdForm form;
};

} // namespace

TEST_F(EntityEdFormTest, LoadSortsAndShowsRowsAsWritten)
{
    Open({{228, "&auml;"}, {65, "first"}, {300, "&far;"}, {38, "<b>&amp;</b>"}, {65, "second"}});
    EXPECT_EQ(form.windowTitle(), "Entities");
    // Sorted by code, with the two entries of 65 in file order. Markup is shown as plain text, and
    // code 300 has no character, so its row starts with nothing.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"& -> <b>&amp;</b>", "A -> first", "A -> second",
                                                "\xC3\xA4 -> &auml;", " -> &far;"}));
    EXPECT_FALSE(form.EntityEdit()->isEnabled());
    EXPECT_FALSE(form.CodeEdit()->isEnabled());
    EXPECT_EQ(form.EntityEdit()->text(), "");
    ClickRow(3);
    EXPECT_TRUE(form.EntityEdit()->isEnabled());
    EXPECT_EQ(form.EntityEdit()->text(), QString::fromUtf8("\xC3\xA4"));
    EXPECT_EQ(form.CodeEdit()->text(), "&auml;");
    // From row 3 up to row 2, the second entry of code 65.
    QTest::keyClick(form.List(), Qt::Key_Up); // a key in the list selects too
    EXPECT_EQ(form.CodeEdit()->text(), "second");
}

TEST_F(EntityEdFormTest, EditingRunSavesTheSortedList)
{
    Open({{228, "&auml;"}, {65, "first"}, {300, "&far;"}, {38, "&amp;"}, {65, "second"}});
    // After loading, the rows are 38, 65 first, 65 second, 228 and 300, so row 1 is "first".
    ClickRow(1);
    Retype(form.EntityEdit(), "B");
    EXPECT_EQ(Rows()[1], "B -> first");
    Retype(form.CodeEdit(), "&Bgr;");
    EXPECT_EQ(Rows()[1], "B -> &Bgr;");
    Retype(form.EntityEdit(), QString::fromUtf8("\xE2\x82\xAC"));
    // The field holds a Unicode character, but the entry keeps the Windows-1252 code: 128 for the
    // euro sign. The row stays at 1 although 128 now sorts behind 65.
    EXPECT_EQ(form.Entities().GetItem(1).TargetChar, 128);
    Retype(form.EntityEdit(), QString::fromUtf8("\xE4\xB8\xAD")); // no Windows-1252 code: refused
    EXPECT_EQ(form.EntityEdit()->text(), QString::fromUtf8("\xE2\x82\xAC"));
    EXPECT_EQ(form.Entities().GetItem(1).TargetChar, 128);
    QTest::keyClick(form.EntityEdit(), Qt::Key_Backspace); // an emptied field keeps the code
    EXPECT_EQ(form.Entities().GetItem(1).TargetChar, 128);
    EXPECT_EQ(Rows()[1], "\xE2\x82\xAC -> &Bgr;");

    Click(form.AddButton());
    EXPECT_EQ(form.List()->currentRow(), 5);
    // A new entry goes to the end with x, code 120, as its character, and is selected at once.
    EXPECT_EQ(Rows()[5], "x -> [...]");
    EXPECT_EQ(form.CodeEdit()->text(), "[...]");
    Click(form.DeleteButton());
    EXPECT_EQ(form.List()->currentRow(), 4); // the last row
    EXPECT_EQ(form.CodeEdit()->text(), "&far;");
    ClickRow(0);
    Click(form.DeleteButton());
    EXPECT_EQ(form.List()->currentRow(), 0); // the row now at the same place
    EXPECT_EQ(form.CodeEdit()->text(), "&Bgr;");

    // The rows now hold the codes 128, 65, 228 and 300; saving puts 65 first.
    Click(form.OkButton());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(bmtest::ReadFileBytes(File()),
              EntityFileXML(EntityXML(65, "second") + EntityXML(128, "&#x26;Bgr;") + EntityXML(228, "&#x26;auml;") +
                            EntityXML(300, "&#x26;far;")));
    EXPECT_TRUE(dialogs.Texts.empty());
}

TEST_F(EntityEdFormTest, AnUnchangedListSavesTheSameBytes)
{
    // Written sorted, with three entities of one code and one without a character.
    WriteEntityFile(File(), {{38, "&amp;"}, {65, "one"}, {65, "two"}, {65, "three"}, {160, "&nbsp;"}, {999, "kept"}});
    // The bytes are compared whole, so a sort that moved equal codes, or dropping code 999, would
    // show.
    const std::string bytes = bmtest::ReadFileBytes(File());
    ASSERT_TRUE(form.LoadFromFile(File()));
    form.show();
    Click(form.OkButton());
    EXPECT_EQ(bmtest::ReadFileBytes(File()), bytes);
}

TEST_F(EntityEdFormTest, FailedSaveIsReportedAndKeepsTheDialogAndTheFile)
{
    Open({{65, "A"}});
    const std::string bytes = bmtest::ReadFileBytes(File());
    // Neither the folder (for a twin) nor the file (in place) may be written.
    const std::string folder = dir.path().string();
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    ASSERT_EQ(::chmod(File().c_str(), 0444), 0);
    std::string out;
    // Root is not held back by permission bits, so the immutable flag is tried instead. For other
    // users the first condition is false and chattr is not run.
    const bool immutable = ::geteuid() == 0 && bmtest::RunProgram("chattr", {"+i", File()}, out) == 0 &&
                           bmtest::RunProgram("chattr", {"+i", folder}, out) == 0;
    // Asked before OK is pressed; if the file can still be written, the save cannot be made to
    // fail and the test is skipped further down.
    const bool writable = ::access(File().c_str(), W_OK) == 0 && !immutable;
    Click(form.AddButton());
    Click(form.OkButton());
    // The flags go first, because an immutable file refuses chmod. All rights are restored before
    // the first check that could end the test, so the folder can be removed and the second OK can
    // write.
    if (immutable) {
        bmtest::RunProgram("chattr", {"-i", folder}, out);
        bmtest::RunProgram("chattr", {"-i", File()}, out);
    }
    ::chmod(folder.c_str(), 0755);
    ::chmod(File().c_str(), 0644);
    if (writable)
        GTEST_SKIP() << "the folder cannot be made read-only here";
    ASSERT_EQ(dialogs.Texts.size(), 1u);
    EXPECT_NE(dialogs.Texts[0].find(File()), std::string::npos) << dialogs.Texts[0];
    EXPECT_EQ(dialogs.LastType, mtError);
    EXPECT_TRUE(form.isVisible());
    EXPECT_NE(form.result(), QDialog::Accepted);
    // One loaded entry and the added one.
    EXPECT_EQ(form.List()->count(), 2); // the edits are still there
    EXPECT_EQ(bmtest::ReadFileBytes(File()), bytes);
    Click(form.OkButton()); // writable again: the next OK saves
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // The added entry was left at its defaults: x is code 120.
    EXPECT_EQ(bmtest::ReadFileBytes(File()), EntityFileXML(EntityXML(65, "A") + EntityXML(120, "[...]")));
}

TEST_F(EntityEdFormTest, AFileThatDoesNotReadIsNotOpened)
{
    bmtest::WriteFileBytes(File(), "<Entity-list><Entity><TargetChar>1x</TargetChar></Entity></Entity-list>");
    // 1x is not a number, so the load fails with a message naming the file, and the list stays
    // empty.
    EXPECT_FALSE(form.LoadFromFile(File()));
    ASSERT_EQ(dialogs.Texts.size(), 1u);
    EXPECT_NE(dialogs.Texts[0].find(File()), std::string::npos);
    EXPECT_EQ(form.List()->count(), 0);

    // A file that does not exist is no error, unlike one that cannot be read as entities.
    EXPECT_TRUE(form.LoadFromFile(dir.file("missing.xml"))); // a new list
    EXPECT_EQ(form.List()->count(), 0);
}

TEST_F(EntityEdFormTest, OkWithoutAFileSavesNothing)
{
    form.show();
    Click(form.AddButton());
    Click(form.OkButton());
    // Nothing was loaded before, so OK has no path to save to; it reports that and leaves the
    // dialog open.
    ASSERT_EQ(dialogs.Texts.size(), 1u);
    EXPECT_EQ(dialogs.Texts[0], "Cannot save \"\".");
    EXPECT_TRUE(form.isVisible());
}
