// The main window with its compare window and CVS runner: a document compared with its file through the
// text window's "Show Diff", the runner's look-ups of documents by exact path, and a CVS diff that ends in
// the compare window, each modal window driven with real mouse events.
#include "main_window.h"
#include "compare_script.h"
#include "app/documents/html_child_form.h"
#include "app/main/main_compare_host.h"
#include "app/main/main_actions.h"
#include "integrations/compare/ui/code_edit.h"
#include "integrations/compare/ui/diff_form.h"
#include "integrations/cvs/ui/cvs_progress_form.h"
#include "settings/auto_options.h"
#include "settings/manual_options.h"
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <functional>

using namespace mainwin;

namespace comparehost {

using mainwin::TCompareWindowScript;

THTMLChildForm* TextWindow(TMainForm& form, const std::string& file)
{
    form.OpenFile(file);
    return qobject_cast<THTMLChildForm*>(form.Actions->ActiveDocument());
}

TEST_F(MainWindowTest, ShowDiffComparesWithTheFileAndTakesTheMergedText)
{
    Start();
    const std::string file = File("page.txt", "one\ntwo\nthree\n");
    const std::string other = File("other.txt", "other\n");
    ASSERT_NE(TextWindow(*form, other), nullptr);
    THTMLChildForm* window = TextWindow(*form, file);
    ASSERT_NE(window, nullptr);
    window->SetDocumentText("one\nTWO\nthree\nfour\n");
    std::vector<std::string> menu;
    TCompareWindowScript script([&](TDiffForm& diff) {
        EXPECT_EQ(diff.Label_Caption_Left->text().toStdString(), file);
        EXPECT_EQ(diff.Label_Caption_Right->text().toStdString(), file);
        EXPECT_EQ(diff.ChangeCount(), 2);
        for (QAction* a : diff.menu_load_document->actions())
            menu.push_back(a->text().toStdString());
        // Take the file's second line back, keep the added one.
        diff.CodeEditLeft->setFocus();
        diff.CodeEditLeft->SetCaretPos(0, 1);
        QTest::mouseClick(diff.ToolBar->widgetForAction(diff.Act_merge), Qt::LeftButton);
        QTest::mouseClick(diff.BtnOk, Qt::LeftButton);
    });
    window->Act_ShowDiff->trigger();
    EXPECT_EQ(script.Shown, 1);
    EXPECT_EQ(menu, (std::vector<std::string>{other, file}));
    EXPECT_EQ(window->GetDocumentText(), "one\ntwo\nthree\nfour\n");
    // The window's placement is remembered for the next time.
    EXPECT_GT(form->AutoOptions->DiffWin.Right, form->AutoOptions->DiffWin.Left);
}

// "&Show" in the reload question: a block of the file merged into the document and taken over with OK, the
// change is not asked about again, and Ctrl+S writes the merge.
TEST_F(MainWindowTest, AnOutsideChangeLookedAtAndMergedIsAskedAboutOnce)
{
    Start();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    const std::string file = File("page.txt", "one\ntwo\nthree\n");
    THTMLChildForm* window = TextWindow(*form, file);
    ASSERT_NE(window, nullptr);
    window->SetDocumentText("one\ntwo\nthree\nfour\n");
    // Of the same size, written just after the read: the bytes tell.
    bmtest::WriteFileBytes(file, "one\nTWO\nthree\n");
    TCompareWindowScript script([&](TDiffForm& diff) {
        diff.CodeEditLeft->setFocus();
        diff.CodeEditLeft->SetCaretPos(0, 1);
        QTest::mouseClick(diff.ToolBar->widgetForAction(diff.Act_merge), Qt::LeftButton);
        QTest::mouseClick(diff.BtnOk, Qt::LeftButton);
    });
    dialogs.Answers = {mrShow, mrOk, mrOk};
    window->CheckOutsideChange();
    EXPECT_EQ(script.Shown, 1);
    ASSERT_EQ(dialogs.Texts.size(), 1u);
    EXPECT_EQ(dialogs.Texts[0].rfind("The file \"" + file + "\" was changed.", 0), 0u) << dialogs.Texts[0];
    EXPECT_EQ(window->GetDocumentText(), "one\nTWO\nthree\nfour\n");
    window->CheckOutsideChange();
    // The modal window gone, the main window is the active one again.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    window->Editor->setFocus();
    QTest::keyClick(window->Editor, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(bmtest::ReadFileBytes(file), "one\nTWO\nthree\nfour\n");
    EXPECT_EQ(dialogs.Texts.size(), 1u);
}

TEST_F(MainWindowTest, CancelledCompareLeavesTheDocument)
{
    Start();
    THTMLChildForm* window = TextWindow(*form, File("page.txt", "a\nb\n"));
    ASSERT_NE(window, nullptr);
    window->SetDocumentText("a\nB\n");
    TCompareWindowScript script([](TDiffForm& diff) { QTest::mouseClick(diff.BtnCancel, Qt::LeftButton); });
    window->Act_ShowDiff->trigger();
    EXPECT_EQ(script.Shown, 1);
    EXPECT_EQ(window->GetDocumentText(), "a\nB\n");
}

TEST_F(MainWindowTest, RunnerFindsDocumentsByTheirExactPath)
{
    Start();
    const std::string file = File("Page.txt", "x\n");
    File("page.txt", "y\n");
    const std::string other = File("other.txt", "o\n");
    ASSERT_NE(TextWindow(*form, file), nullptr);
    ASSERT_NE(TextWindow(*form, other), nullptr);
    TMainCompareHost& host = *form->CompareHost;
    EXPECT_FALSE(host.BringTextDocumentToFront(files.file("page.txt")));
    // The other document is active: no compare window for this one.
    EXPECT_FALSE(host.CompareWithText(file, "CVS version", "x\n"));
    EXPECT_TRUE(host.BringTextDocumentToFront(file));
    EXPECT_EQ(qobject_cast<THTMLChildForm*>(form->Actions->ActiveDocument())->FileName(), file);
    EXPECT_TRUE(host.ProfileKnowsFile(files.file("index.html")));
    EXPECT_FALSE(host.ProfileKnowsFile(files.file("data.qqq")));
    TCompareWindowScript script([](TDiffForm& diff) {
        EXPECT_EQ(diff.Label_Caption_Left->text(), "CVS version");
        QTest::mouseClick(diff.BtnCancel, Qt::LeftButton);
    });
    EXPECT_TRUE(host.CompareWithText(file, "CVS version", "x\nold\n"));
    EXPECT_EQ(script.Shown, 1);
}

TEST_F(MainWindowTest, CvsDiffEndsInTheCompareWindow)
{
    Start();
    bmtest::TempDir home;
    const std::string root = ":local:" + home.file("repo");
    std::string output;
    const std::map<std::string, std::string> env{{"HOME", home.path().string()}, {"CVSROOT", ""}};
    ASSERT_EQ(bmtest::RunProgram("cvs", {"-d", root, "init"}, output, home.path().string(), env), 0) << output;
    std::filesystem::create_directory(home.path() / "import");
    bmtest::WriteFileBytes(home.file("import/page.txt"), "one\ntwo\n");
    ASSERT_EQ(bmtest::RunProgram("cvs", {"-d", root, "-Q", "import", "-m", "m", "proj", "v", "s"}, output,
                                 home.file("import"), env),
              0)
        << output;
    ASSERT_EQ(bmtest::RunProgram("cvs", {"-d", root, "-Q", "checkout", "-d", "w", "proj"}, output,
                                 home.path().string(), env),
              0)
        << output;
    const std::string file = home.file("w/page.txt");
    bmtest::WriteFileBytes(file, "one\nTWO\n");
    std::vector<std::string> left;
    TCompareWindowScript script([&](TDiffForm& diff) {
        EXPECT_EQ(diff.Label_Caption_Left->text(), "CVS version");
        for (int32_t i = 0; i < diff.CodeEditLeft->Lines().Count(); ++i)
            left.push_back(diff.CodeEditLeft->Lines()[i]);
        QTest::mouseClick(diff.BtnCancel, Qt::LeftButton);
    });
    {
        std::unique_ptr<TCVSProgressForm> runner = form->CompareHost->CreateCVSRunner();
        EXPECT_TRUE(runner->DiffFile(file));
    }
    EXPECT_EQ(script.Shown, 1);
    EXPECT_EQ(left, (std::vector<std::string>{"one", "two"}));
    // The runner opened the file.
    EXPECT_EQ(qobject_cast<THTMLChildForm*>(form->Actions->ActiveDocument())->FileName(), file);

    // Without a client: an error and no compare window.
    form->ManualOptions->Executable = home.file("no-cvs-here");
    dialogs.Texts.clear();
    {
        std::unique_ptr<TCVSProgressForm> runner = form->CompareHost->CreateCVSRunner();
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (runner->isVisible() && !runner->Running())
                QTest::mouseClick(runner->btnClose, Qt::LeftButton);
        });
        closer.start(10);
        EXPECT_FALSE(runner->DiffFile(file));
    }
    EXPECT_EQ(script.Shown, 1);
    ASSERT_EQ(dialogs.Texts.size(), 1u);
    EXPECT_NE(dialogs.Texts[0].find("could not be started"), std::string::npos);
}

} // namespace comparehost
