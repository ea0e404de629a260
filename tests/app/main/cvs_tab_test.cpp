// The "CVS" page in the main window against the real client: a :local: repository and HOME in a
// temporary folder, the browser's folder standing at a working copy.
#include "main_window.h"
#include "app/browser/file_browser.h"
#include "platform/gui/folder_models.h"
#include "app/documents/html_child_form.h"
#include "app/main/assist_windows.h"
#include "app/main/cvs_tab.h"
#include "app/main/file_browser_dock.h"
#include "app/main/main_actions.h"
#include "app/main/outside_changes.h"
#include "integrations/compare/ui/diff_form.h"
#include "integrations/cvs/ui/cvs_commit_form.h"
#include "integrations/cvs/ui/cvs_progress_form.h"
#include "platform/codepage.h"
#include "tests/integrations/cvs/cvs_test_support.h"
#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>
#include <ctime>
#include <set>

using namespace mainwin;

namespace cvstab {

struct CVSTabTest : MainWindowTest {
    bmtest::TempDir home;
    cvstest::TScopedEnvironment environment{home.path().string()};
    std::string root, w1, w2;
    TCVSTab* tab = nullptr;
    TMainActions* a = nullptr;
    QTimer closer;
    int diffWindows = 0;
    std::string commitMessage = "from the tab";
    std::vector<std::string> failedRuns; // the protocols of runners that stayed open

    void SetUp() override
    {
        MainWindowTest::SetUp();
        bmtest::WriteFileBytes(Conf("manconf.ini"), "[PhraseTranslator]\nLanguage=english.lng\n[CVS]\nIntegration=1\n");
        root = ":local:" + home.file("repo");
        Cvs(home.path().string(), {"-d", root, "init"});
        std::filesystem::create_directories(home.path() / "import" / "sub");
        bmtest::WriteFileBytes(home.file("import/page.txt"), "one\ntwo\nthree\n");
        bmtest::WriteFileBytes(home.file("import/gone.txt"), "gone\n");
        bmtest::WriteFileBytes(home.file("import/clash.txt"), "base\n");
        bmtest::WriteFileBytes(home.file("import/sub/s.txt"), "s\n");
        Cvs(home.file("import"), {"-d", root, "-Q", "import", "-m", "start", "proj", "vendor", "start"});
        Cvs(home.path().string(), {"-d", root, "-Q", "checkout", "-d", "w1", "proj"});
        Cvs(home.path().string(), {"-d", root, "-Q", "checkout", "-d", "w2", "proj"});
        w1 = home.file("w1") + "/";
        w2 = home.file("w2") + "/";
        BackDate(w1);
        // The modal runners and compare windows get their answers from here.
        closer.setInterval(20);
        QObject::connect(&closer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* diff = qobject_cast<TDiffForm*>(modal)) {
                ++diffWindows;
                diff->reject();
            } else if (auto* commit = qobject_cast<TCVSCommitForm*>(modal)) {
                commit->MemoMessage->setPlainText(QString::fromStdString(commitMessage));
                QTest::mouseClick(commit->btn_ok, Qt::LeftButton);
            } else if (auto* runner = qobject_cast<TCVSProgressForm*>(modal);
                       runner && !runner->Running() && runner->btnClose->isEnabled() && runner->btnClose->isVisible()) {
                failedRuns.push_back(runner->ProtocolText());
                QTest::mouseClick(runner->btnClose, Qt::LeftButton);
            }
        });
        closer.start();
    }
    void TearDown() override
    {
        closer.stop();
        MainWindowTest::TearDown();
    }

    std::string Cvs(const std::string& folder, const std::vector<std::string>& args)
    {
        std::string output;
        const int code = bmtest::RunProgram("cvs", args, output, folder, {}, true);
        EXPECT_EQ(code, 0) << output;
        return output;
    }
    // A shell line in folder with $L the Latin-1 folder "caf\xE9" and $F its file "a\xE9.txt": Qt's process
    // class would pass such bytes on as other ones.
    std::string LatinShell(const std::string& folder, const std::string& line)
    {
        std::string output;
        const int code = bmtest::RunProgram(
            "sh", {"-c", "L=$(printf 'caf\\351'); F=$(printf 'a\\351.txt'); " + line}, output, folder, {}, true);
        EXPECT_EQ(code, 0) << output;
        return output;
    }
    // The files' times an hour back, and the client told: a write made now is then a change for sure.
    void BackDate(const std::string& copy)
    {
        const int64_t then = int64_t(std::time(nullptr)) - 3600;
        for (const auto& item : std::filesystem::recursive_directory_iterator(copy))
            if (item.is_regular_file() && item.path().parent_path().filename() != "CVS")
                cvstest::SetFileTime(item.path().string(), then);
        Cvs(copy, {"-Q", "update"});
    }
    void StartIn(const std::string& folder)
    {
        Start();
        tab = form->CVSTab;
        a = form->Actions;
        ASSERT_NE(tab, nullptr);
        // The rows are clicked: the page must be the one the bottom panel shows.
        TAssistWindows::ShowSheet(tab->BottomTabCVS);
        form->SetBrowserFolder(QString::fromStdString(folder));
        ASSERT_EQ(form->CurrentBrowserDir(), folder.back() == '/' ? folder : folder + "/");
        tab->FollowBrowser();
    }
    QTreeWidgetItem* Row(const std::string& name) const
    {
        for (int i = 0; i < tab->ListViewCVS->topLevelItemCount(); ++i)
            if (tab->ListViewCVS->topLevelItem(i)->text(0).toStdString() == name)
                return tab->ListViewCVS->topLevelItem(i);
        return nullptr;
    }
    int State(const std::string& name) const
    {
        QTreeWidgetItem* row = Row(name);
        return row ? row->data(0, TCVSTab::kStateRole).toInt() : -1;
    }
    // A click on the row, as the user selects it.
    void Select(const std::string& name)
    {
        QTreeWidgetItem* row = Row(name);
        ASSERT_NE(row, nullptr) << name;
        tab->ListViewCVS->scrollToItem(row);
        const QRect place = tab->ListViewCVS->visualItemRect(row);
        QTest::mouseClick(tab->ListViewCVS->viewport(), Qt::LeftButton, Qt::NoModifier, place.center());
        ASSERT_EQ(tab->ListViewCVS->currentItem(), row);
    }
    // A double click on the row, as the user gives it.
    void DoubleClick(const std::string& name)
    {
        QTreeWidgetItem* row = Row(name);
        ASSERT_NE(row, nullptr) << name;
        tab->ListViewCVS->scrollToItem(row);
        const QPoint at = tab->ListViewCVS->visualItemRect(row).center();
        QTest::mouseClick(tab->ListViewCVS->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(tab->ListViewCVS->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
    // A click on the folder in the browser's tree, as the user enters it there (its parent shown).
    void EnterInTree(const std::string& folder)
    {
        TFileBrowser& browser = *form->FileBrowser->Browser;
        TAssistWindows::ShowSheet(browser.DirTree);
        ASSERT_TRUE(QTest::qWaitFor([&] { return browser.DirTree->isVisible(); }, 3000));
        QTreeView& tree = *browser.DirTree;
        tree.expand(tree.currentIndex());
        QModelIndex item;
        for (int i = 0; i < tree.model()->rowCount(tree.currentIndex()); ++i) {
            const QModelIndex child = tree.model()->index(i, 0, tree.currentIndex());
            if (child.data(kFolderPathRole).toByteArray().toStdString() == folder)
                item = child;
        }
        ASSERT_TRUE(item.isValid()) << folder;
        tree.scrollTo(item);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(item).center());
        TAssistWindows::ShowSheet(tab->BottomTabCVS);
    }
    // The commands offered (the log is never shown, so never enabled to the eye).
    std::set<std::string> Enabled() const
    {
        std::set<std::string> names;
        for (QAction* action : {a->Act_CVSCommitFile, a->Act_CVSUpdateFile, a->Act_CVSDiffFile, a->Act_CVSAddFile})
            if (action->isEnabled())
                names.insert(action->objectName().toStdString().substr(7)); // after "Act_CVS"
        return names;
    }
};

TEST_F(CVSTabTest, AFolderWithoutCVSShowsNothing)
{
    StartIn(files.path().string());
    File("plain.txt", "x\n");
    EXPECT_EQ(tab->ListViewCVS->topLevelItemCount(), 0);
    EXPECT_TRUE(tab->PanelCVSHeader->text().isEmpty());
    EXPECT_FALSE(a->Act_CVSUpdateFolder->isEnabled());
    EXPECT_FALSE(a->Act_CVSRefresh->isEnabled());
    EXPECT_TRUE(Enabled().empty());
}

TEST_F(CVSTabTest, TheStatesOfFilesAndFoldersAndTheCommandsTheyOffer)
{
    // In w1: a change, a new file, a deleted one, a new folder; clash.txt changed here and committed from w2.
    bmtest::WriteFileBytes(w2 + "clash.txt", "theirs\n");
    Cvs(w2, {"-Q", "commit", "-m", "theirs"});
    bmtest::WriteFileBytes(w1 + "clash.txt", "mine\n");
    bmtest::WriteFileBytes(w1 + "page.txt", "one\ntwo\nthree\nfour\n");
    bmtest::WriteFileBytes(w1 + "new.txt", "new\n");
    std::filesystem::remove(w1 + "gone.txt");
    std::filesystem::create_directory(w1 + "newdir");
    bmtest::WriteFileBytes(w1 + "kept.txt", "kept\n");
    Cvs(w1, {"-Q", "add", "kept.txt"});
    std::string output;
    bmtest::RunProgram("cvs", {"-Q", "update", "clash.txt"}, output, w1, {}, true);
    StartIn(w1);
    ASSERT_NE(tab->ListViewCVS->topLevelItemCount(), 0);
    EXPECT_TRUE(a->Act_CVSUpdateFolder->isEnabled());
    EXPECT_TRUE(a->Act_CVSRefresh->isEnabled());
    EXPECT_EQ(tab->PanelCVSHeader->text().toStdString(), root + "/proj");

    struct Case {
        const char* name;
        int state; // -1: not listed
        std::set<std::string> commands;
    };
    const Case cases[] = {
        {"clash.txt", cvsConflict, {}},
        {"page.txt", cvsModified, {"CommitFile", "UpdateFile", "DiffFile"}},
        {"new.txt", cvsNotInCVS, {"AddFile"}},
        {"gone.txt", cvsMissing, {"UpdateFile"}},
        {"sub", cvsInCVS, {"UpdateFile"}},
        {"newdir", cvsNotInCVS, {"AddFile", "UpdateFile"}},
        {"sub/s.txt", -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(State(c.name), c.state);
        if (c.state < 0)
            continue;
        Select(c.name);
        EXPECT_EQ(Enabled(), c.commands);
    }
    // The conflict shows its own overlay: the picture differs from a file merely in CVS.
    EXPECT_NE(Row("clash.txt")->icon(0).pixmap(16).toImage(), Row("page.txt")->icon(0).pixmap(16).toImage());

    // Selected rows survive a re-read, and with several selected the current one decides.
    Select("new.txt");
    Row("page.txt")->setSelected(true);
    a->Act_CVSRefresh->trigger();
    ASSERT_NE(tab->ListViewCVS->currentItem(), nullptr);
    EXPECT_EQ(tab->ListViewCVS->currentItem()->text(0), "new.txt");
    EXPECT_EQ(Enabled(), std::set<std::string>{"AddFile"});
}

TEST_F(CVSTabTest, ADoubleClickedFolderBecomesTheBrowsersFolderAndTheListFollowsTheBrowser)
{
    StartIn(w1);
    DoubleClick("sub");
    EXPECT_EQ(form->CurrentBrowserDir(), w1 + "sub/");
    EXPECT_NE(Row("s.txt"), nullptr);
    EXPECT_EQ(Row("page.txt"), nullptr);
    // The browser goes elsewhere: the list goes with it.
    form->SetBrowserFolder(QString::fromStdString(w1));
    EXPECT_NE(Row("page.txt"), nullptr);
    EXPECT_EQ(Row("s.txt"), nullptr);
    // A file's row opens the file, and the browser stays.
    DoubleClick("page.txt");
    ASSERT_NE(a->ActiveDocument(), nullptr);
    EXPECT_EQ(a->ActiveDocument()->FileName(), w1 + "page.txt");
    EXPECT_EQ(form->CurrentBrowserDir(), w1);
}

TEST_F(CVSTabTest, AnOpenChangedDocumentOffersDiffWhichOpensTheCompareWindow)
{
    StartIn(w1);
    const std::string page = w1 + "page.txt";
    form->OpenFile(page);
    auto* text = qobject_cast<THTMLChildForm*>(a->ActiveDocument());
    ASSERT_NE(text, nullptr);
    Select("page.txt");
    EXPECT_EQ(State("page.txt"), int(cvsInCVS));
    EXPECT_EQ(Enabled(), (std::set<std::string>{"UpdateFile"}));
    text->Editor->setFocus();
    QTest::keyClicks(text->Editor, "zero ");
    Select("page.txt");
    EXPECT_EQ(Enabled(), (std::set<std::string>{"UpdateFile", "DiffFile"}));

    // Saved: the document's write re-reads the folder and the file is modified.
    a->Act_FileSave->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return State("page.txt") == int(cvsModified); }, 10000));
    Select("page.txt");
    a->Act_CVSDiffFile->trigger();
    EXPECT_EQ(diffWindows, 1);
    EXPECT_TRUE(failedRuns.empty()) << failedRuns.front();
}

// A colleague's commit brought in by an update of the folder (a row of another file selected): the open
// saved document shows it at once, the modified one is asked about, and its reload is one undo step back to
// the edits. Nothing more is asked afterwards.
TEST_F(CVSTabTest, AnUpdateReadsAgainTheOpenDocumentsItChanged)
{
    bmtest::WriteFileBytes(w2 + "page.txt", "one\n2\nthree\n");
    bmtest::WriteFileBytes(w2 + "sub/s.txt", "s from w2\n");
    Cvs(w2, {"-Q", "commit", "-m", "theirs"});
    StartIn(w1);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->OpenFile(w1 + "page.txt");
    auto* saved = qobject_cast<THTMLChildForm*>(a->ActiveDocument());
    form->OpenFile(w1 + "sub/s.txt");
    auto* edited = qobject_cast<THTMLChildForm*>(a->ActiveDocument());
    ASSERT_TRUE(saved && edited && saved != edited);
    edited->Editor->setFocus();
    QTest::keyClicks(edited->Editor, "mine ");
    Select("gone.txt");
    dialogs.Answers = {mrOk};
    a->Act_CVSUpdateFolder->trigger();
    EXPECT_TRUE(failedRuns.empty()) << failedRuns.front();
    EXPECT_EQ(saved->GetDocumentText(), "one\n2\nthree\n");
    EXPECT_FALSE(saved->GetState() & StateBit(dsModified));
    ASSERT_EQ(dialogs.Texts.size(), 1u);
    EXPECT_EQ(dialogs.Texts[0].rfind("The file \"" + w1 + "sub/s.txt\" was changed.", 0), 0u) << dialogs.Texts[0];
    EXPECT_EQ(edited->GetDocumentText(), "s from w2\n");
    EXPECT_FALSE(edited->GetState() & StateBit(dsModified));
    QTest::keyClick(edited->Editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edited->GetDocumentText(), "mine s\n");
    EXPECT_TRUE(edited->GetState() & StateBit(dsModified));
    QTest::qWait(3 * TOutsideChanges::kDelayMs);
    EXPECT_EQ(dialogs.Texts.size(), 1u);
}

// The same, answered Cancel: the edits stay, and the next save over the colleague's text asks first.
TEST_F(CVSTabTest, AnUpdateUnderUnsavedEditsKeepsThemAndTheSaveAsksBeforeWritingOverIt)
{
    bmtest::WriteFileBytes(w2 + "page.txt", "one\n2\nthree\n");
    Cvs(w2, {"-Q", "commit", "-m", "theirs"});
    StartIn(w1);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->OpenFile(w1 + "page.txt");
    auto* edited = qobject_cast<THTMLChildForm*>(a->ActiveDocument());
    ASSERT_NE(edited, nullptr);
    edited->Editor->setFocus();
    QTest::keyClicks(edited->Editor, "mine ");
    Select("page.txt");
    dialogs.Answers = {mrCancel, mrCancel};
    a->Act_CVSUpdateFile->trigger();
    ASSERT_EQ(dialogs.Texts.size(), 1u);
    EXPECT_EQ(edited->GetDocumentText(), "mine one\ntwo\nthree\n");
    EXPECT_EQ(bmtest::ReadFileBytes(w1 + "page.txt"), "one\n2\nthree\n");
    // The modal window gone, the main window is the active one again.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    edited->Editor->setFocus();
    QTest::keyClick(edited->Editor, Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(dialogs.Texts.size(), 2u);
    EXPECT_EQ(dialogs.Texts[1].rfind("The file \"" + w1 + "page.txt\" was changed on disk since it was read", 0), 0u);
    EXPECT_EQ(bmtest::ReadFileBytes(w1 + "page.txt"), "one\n2\nthree\n");
}

TEST_F(CVSTabTest, AConflictFromAnUpdateShowsAtOnce)
{
    bmtest::WriteFileBytes(w2 + "clash.txt", "theirs\n");
    Cvs(w2, {"-Q", "commit", "-m", "theirs"});
    bmtest::WriteFileBytes(w1 + "clash.txt", "mine\n");
    StartIn(w1);
    Select("clash.txt");
    EXPECT_EQ(State("clash.txt"), int(cvsModified));
    const int before = tab->Rereads();
    a->Act_CVSUpdateFile->trigger();
    EXPECT_EQ(State("clash.txt"), int(cvsConflict));
    EXPECT_EQ(tab->Rereads(), before + 1);
    ASSERT_NE(tab->ListViewCVS->currentItem(), nullptr);
    EXPECT_EQ(tab->ListViewCVS->currentItem()->text(0), "clash.txt") << "the row is selected again";
    EXPECT_TRUE(Enabled().empty());
}

// An old site's folder and file named in Latin-1 bytes, not UTF-8: entered through the browser, listed,
// committed and updated by the names' own bytes.
TEST_F(CVSTabTest, AFolderNamedInLatinOneIsFollowedAndItsFileCommittedAndUpdated)
{
    const std::string latin = "caf\xE9", file = "a\xE9.txt";
    const std::string shownFile = "a\xC3\xA9.txt"; // "aé.txt"
    std::filesystem::create_directory(w1 + latin);
    bmtest::WriteFileBytes(w1 + latin + "/" + file, "one\n");
    LatinShell(w1, "cvs -Q add \"$L\" && cd \"$L\" && cvs -Q add \"$F\" && cd .. && cvs -Q commit -m latin");
    Cvs(w2, {"-Q", "update", "-d"});
    BackDate(w1);
    StartIn(w1);
    EXPECT_EQ(State("caf\xC3\xA9"), int(cvsInCVS));
    EnterInTree(w1 + latin);
    ASSERT_EQ(form->CurrentBrowserDir(), w1 + latin + "/");
    EXPECT_EQ(tab->CVS.Directory(), w1 + latin + "/");
    EXPECT_EQ(tab->PanelCVSHeader->text(), BytesToQString(root + "/proj/" + latin));
    EXPECT_EQ(State(shownFile), int(cvsInCVS));
    EXPECT_EQ(Row("page.txt"), nullptr);

    // A change from outside shows; committed from the tab, it reaches the other working copy.
    bmtest::WriteFileBytes(w1 + latin + "/" + file, "one\ntwo\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return State(shownFile) == int(cvsModified); }, 10000));
    Select(shownFile);
    a->Act_CVSCommitFile->trigger();
    EXPECT_TRUE(failedRuns.empty()) << failedRuns.front();
    EXPECT_EQ(State(shownFile), int(cvsInCVS));
    Cvs(w2, {"-Q", "update"});
    EXPECT_EQ(bmtest::ReadFileBytes(w2 + latin + "/" + file), "one\ntwo\n");
    EXPECT_NE(LatinShell(w2, "cvs log \"$L/$F\"").find(commitMessage), std::string::npos);

    // One committed there comes here by the tab's update.
    bmtest::WriteFileBytes(w2 + latin + "/" + file, "one\ntwo\nthree\n");
    Cvs(w2, {"-Q", "commit", "-m", "theirs"});
    Select(shownFile);
    a->Act_CVSUpdateFile->trigger();
    EXPECT_TRUE(failedRuns.empty()) << failedRuns.front();
    EXPECT_EQ(bmtest::ReadFileBytes(w1 + latin + "/" + file), "one\ntwo\nthree\n");
    EXPECT_EQ(State(shownFile), int(cvsInCVS));
}

TEST_F(CVSTabTest, APasswordInTheRootIsNeverShown)
{
    bmtest::WriteFileBytes(w1 + "CVS/Root", ":pserver:user:secret@host:/cvs\n");
    StartIn(w1);
    EXPECT_EQ(tab->PanelCVSHeader->text().toStdString(), ":pserver:user@host:/cvs/proj");
    std::vector<QString> shown;
    for (QWidget* w : tab->BottomTabCVS->findChildren<QWidget*>()) {
        shown.push_back(w->toolTip());
        shown.push_back(w->statusTip());
        shown.push_back(w->windowTitle());
        if (auto* label = qobject_cast<QLabel*>(w))
            shown.push_back(label->text());
    }
    for (int i = 0; i < tab->ListViewCVS->topLevelItemCount(); ++i)
        for (int c = 0; c < 4; ++c) {
            shown.push_back(tab->ListViewCVS->topLevelItem(i)->text(c));
            shown.push_back(tab->ListViewCVS->topLevelItem(i)->toolTip(c));
        }
    for (QAction* action : tab->ToolbarCVS->actions())
        shown.push_back(action->toolTip());
    for (const QString& text : shown)
        EXPECT_FALSE(text.contains("secret")) << text.toStdString();
}

TEST_F(CVSTabTest, AFileAppendedInPlaceByAnotherProgramIsNoticed)
{
    StartIn(w1);
    EXPECT_EQ(State("page.txt"), int(cvsInCVS));
    const int before = tab->Rereads();
    QProcess append;
    append.setWorkingDirectory(QString::fromStdString(w1));
    append.start("sh", {"-c", "printf 'more\\n' >> page.txt"});
    ASSERT_TRUE(append.waitForFinished(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return State("page.txt") == int(cvsModified); }, 10000));
    QTest::qWait(3 * TCVSTab::kRereadDelayMs);
    EXPECT_EQ(tab->Rereads(), before + 1);
}

TEST_F(CVSTabTest, AnUpdateOfFiveHundredFilesIsOneReread)
{
    // Imported on the vendor branch, they are the head for w1's update.
    std::filesystem::create_directory(home.path() / "many");
    for (int i = 0; i < 500; ++i)
        bmtest::WriteFileBytes(home.file("many/f" + std::to_string(i) + ".txt"), "x\n");
    Cvs(home.file("many"), {"-d", root, "-Q", "import", "-m", "many", "proj", "vendor", "many"});
    StartIn(w1);
    const int before = tab->Rereads();
    a->Act_CVSUpdateFolder->trigger();
    EXPECT_TRUE(failedRuns.empty());
    EXPECT_EQ(State("f499.txt"), int(cvsInCVS));
    QTest::qWait(4 * TCVSTab::kRereadDelayMs);
    EXPECT_EQ(tab->Rereads(), before + 1);
}

TEST_F(CVSTabTest, TheBrowsedFolderRemovedEmptiesTheList)
{
    StartIn(w1);
    ASSERT_NE(tab->ListViewCVS->topLevelItemCount(), 0);
    // The browsed folder goes.
    std::filesystem::remove_all(w1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->ListViewCVS->topLevelItemCount() == 0; }, 10000));
    // The browser goes up to the parent, not on to the working copy beside it.
    const std::string parent = home.path().string() + "/";
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->CurrentBrowserDir() == parent; }, 10000)) << form->CurrentBrowserDir();
    QTest::qWait(4 * TCVSTab::kRereadDelayMs);
    EXPECT_EQ(tab->ListViewCVS->topLevelItemCount(), 0);
    // The reader lets the folder go.
    EXPECT_NE(tab->CVS.Directory(), w1);
    EXPECT_TRUE(tab->PanelCVSHeader->text().isEmpty());
    EXPECT_TRUE(Enabled().empty());
    EXPECT_FALSE(a->Act_CVSUpdateFolder->isEnabled());
}

} // namespace cvstab
