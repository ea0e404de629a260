/*
 * Exercises the external programs editor: sorting on load, renaming, adding and deleting entries,
 * inserting placeholders into the parameters, and choosing the executable. The tests work the
 * form's widgets and compare the visible list, the edit fields, the collection behind the form
 * and, after OK or Esc, the file. List order and collection order can differ once an entry is
 * renamed, which is why rows and saved titles are checked separately. Starting from a missing file
 * gives an empty collection, so the first added entry is item 0.
 */
#include "assist/userlists/widgets/form_ext_progs.h"
#include "test_support.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <filesystem>

namespace ext_progs_test {

// The titles are written out of order so that the sorting done on load can be seen.
void WritePrograms(const std::string& path)
{
    TProgramCollection programs;
    for (const char* title : {"zeta", "Alpha", "beta"}) {
        TProgramCollectionItem& p = programs.Add();
        p.Title = title;
        p.Filename = std::string("/usr/bin/") + title;
        p.Params = "{url}";
    }
    ASSERT_TRUE(programs.SaveToFile(path));
}

std::vector<std::string> Rows(QTreeWidget& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        out.push_back(list.topLevelItem(i)->text(0).toStdString());
    return out;
}

// Does not scroll, so the row must already be visible in the list.
void ClickRow(QTreeWidget& list, int row)
{
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.topLevelItem(row)).center());
}

} // namespace ext_progs_test

using namespace ext_progs_test;

TEST(ProgramsEditor, SortedOnLoadARenamedEntryKeepsItsPlaceInTheFile)
{
    bmtest::TempDir dir;
    WritePrograms(dir.file("programs.xml"));
    TFormExtProgs form;
    ASSERT_TRUE(form.LoadFromFile(dir.file("programs.xml")));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(Rows(*form.List()), (std::vector<std::string>{"Alpha", "beta", "zeta"}));
    // Nothing is selected after loading, so there is no entry for the fields to edit.
    EXPECT_FALSE(form.TitleEdit()->isEnabled());

    ClickRow(*form.List(), 0);
    EXPECT_EQ(form.ProgramEdit()->text().toStdString(), "/usr/bin/Alpha");
    form.TitleEdit()->setFocus();
    QTest::keyClick(form.TitleEdit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(form.TitleEdit(), "omega");
    // The row moves from 0 to 1 while the field is being typed in, and the whole word still has to
    // land in the same entry.
    EXPECT_EQ(Rows(*form.List()), (std::vector<std::string>{"beta", "omega", "zeta"}));
    QTest::mouseClick(form.findChild<QPushButton*>("btn_add"), Qt::LeftButton);
    EXPECT_EQ(form.TitleEdit()->text().toStdString(), "new entry");
    ClickRow(*form.List(), 0); // beta
    QTest::mouseClick(form.findChild<QPushButton*>("btn_delete"), Qt::LeftButton);
    EXPECT_FALSE(form.TitleEdit()->isEnabled());
    QTest::mouseClick(form.OkButton(), Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);

    TProgramCollection saved;
    saved.LoadFromFile(dir.file("programs.xml"));
    std::vector<std::string> titles;
    for (int i = 0; i < saved.Count(); ++i)
        titles.push_back(saved.GetItem(i).Title);
    // Loading sorts the collection itself to Alpha, beta, zeta. Renaming Alpha leaves it at index
    // 0, deleting beta closes the gap and the added entry goes last. Had the file's original order
    // been kept, zeta would come first.
    EXPECT_EQ(titles, (std::vector<std::string>{"omega", "zeta", "new entry"}));
}

TEST(ProgramsEditor, PlaceholdersGoBehindTheSelection)
{
    struct Case {
        const char* params;
        int selStart, selLength; // selLength 0: the caret at selStart
        int placeholder;
        const char* expected;
    };
    // Index 0 inserts {url} and index 1 {file}, both in quotes. In the fourth case characters 0 to
    // 2, "-a ", are selected: they stay, and the placeholder goes in at position 3, in front of
    // "-b".
    const Case cases[] = {
        {"", 0, 0, 1, "\"{file}\""},
        {"-a -b", 0, 0, 0, "\"{url}\"-a -b"},
        {"-a -b", 3, 0, 0, "-a \"{url}\"-b"},
        {"-a -b", 0, 3, 1, "-a \"{file}\"-b"},
        {"-a ", 3, 0, 1, "-a \"{file}\""},
    };
    bmtest::TempDir dir;
    TFormExtProgs form;
    ASSERT_TRUE(form.LoadFromFile(dir.file("none.xml")));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::mouseClick(form.findChild<QPushButton*>("btn_add"), Qt::LeftButton);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        QLineEdit& params = *form.ParamsEdit();
        // One entry is reused for all cases, so the previous text is cleared first; typing an
        // empty string then leaves the field empty.
        params.setFocus();
        QTest::keyClick(&params, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&params, Qt::Key_Delete);
        QTest::keyClicks(&params, c.params);
        params.setSelection(c.selStart, c.selLength);
        if (c.selLength == 0)
            params.setCursorPosition(c.selStart);
        form.PlaceholderBox()->setCurrentIndex(c.placeholder);
        QTest::mouseClick(form.InsertButton(), Qt::LeftButton);
        EXPECT_EQ(params.text().toStdString(), c.expected);
        // The insertion must reach the stored entry as well as the field, as typed text does.
        EXPECT_EQ(form.Programs().GetItem(0).Params, c.expected);
    }
}

TEST(ProgramsEditor, OnlyAnExecutableRegularFileIsTakenAsTheProgram)
{
    bmtest::TempDir dir;
    bmtest::WriteFileBytes(dir.file("run.sh"), "#!/bin/sh\n");
    std::filesystem::permissions(dir.file("run.sh"), std::filesystem::perms::owner_all);
    bmtest::WriteFileBytes(dir.file("data.txt"), "x");
    TFormExtProgs form;
    ASSERT_TRUE(form.LoadFromFile(dir.file("none.xml")));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::mouseClick(form.findChild<QPushButton*>("btn_add"), Qt::LeftButton);
    bmtest::TRecordingDialogs dialogs;
    std::string answer;
    // Takes the place of the file dialog. The lambda holds answer by reference, so setting it
    // before a click decides which path is returned; true means a file was chosen.
    form.OnChooseProgram = [&answer](std::string& file) {
        file = answer;
        return true;
    };
    bmtest::TUnprivileged user(dir.path()); // root may run any file with an x bit; a user may not run data
    // A file without an execute bit, a directory and a path that does not exist. Directories
    // normally carry x bits, so testing the permission alone would let the second one through.
    for (const std::string& refused : {dir.file("data.txt"), dir.path().string(), dir.file("none")}) {
        answer = refused;
        QTest::mouseClick(form.ProgramButton(), Qt::LeftButton);
    }
    EXPECT_EQ(dialogs.Texts.size(), 3u);
    EXPECT_EQ(form.ProgramEdit()->text().toStdString(), "");
    answer = dir.file("run.sh");
    QTest::mouseClick(form.ProgramButton(), Qt::LeftButton);
    // The count stays at three, so the script was accepted without a message.
    EXPECT_EQ(dialogs.Texts.size(), 3u);
    EXPECT_EQ(form.Programs().GetItem(0).Filename, dir.file("run.sh"));
    EXPECT_EQ(form.List()->topLevelItem(0)->text(1).toStdString(), dir.file("run.sh"));

    // Esc leaves without saving.
    QTest::keyClick(form.List(), Qt::Key_Escape);
    EXPECT_EQ(form.result(), QDialog::Rejected);
    // The file was missing at the start, so its absence now shows that nothing was written.
    EXPECT_FALSE(std::filesystem::exists(dir.file("none.xml")));
}
