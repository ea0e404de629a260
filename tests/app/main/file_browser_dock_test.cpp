#include "main_window.h"
#include "app/browser/file_browser.h"
#include "app/documents/html_child_form.h"
#include "app/main/file_browser_dock.h"
#include "assist/batch/widgets/lower_file_form.h"
#include <QDir>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>

using namespace mainwin;

namespace browserdocktest {

struct FileBrowserDockTest : MainWindowTest {
    TFileBrowser& Browser() { return *form->FileBrowser->Browser; }
    THTMLChildForm* Open(const std::string& file)
    {
        form->OpenFile(file);
        return qobject_cast<THTMLChildForm*>(form->MDIArea->activeSubWindow());
    }
};

TEST_F(FileBrowserDockTest, StyleAndFolderComeBackAfterARestart)
{
    Start();
    EXPECT_EQ(form->CurrentBrowserDir(), QDir::homePath().toStdString() + "/");
    std::vector<QString> followed;
    QObject::connect(form->FileBrowser, &TMainFileBrowser::BrowserFolderChanged,
                     [&](const QString& folder) { followed.push_back(folder); });
    Browser().SetViewStyle(1);
    form->SetBrowserFolder(QString::fromStdString(files.path().string()));
    EXPECT_EQ(form->CurrentBrowserDir(), files.path().string() + "/");
    ASSERT_EQ(followed.size(), 1u);
    EXPECT_EQ(followed[0].toStdString(), files.path().string() + "/");
    ASSERT_TRUE(Close());
    Start();
    EXPECT_EQ(Browser().ViewStyle(), 1);
    EXPECT_EQ(form->CurrentBrowserDir(), files.path().string() + "/");
}

TEST_F(FileBrowserDockTest, TheExtrasMenuCarriesTheBrowserToolbar)
{
    std::filesystem::create_directories(files.path() / "sub");
    Start();
    auto* sub = form->menuBar()->findChild<QMenu*>("menu_extras_filebrowser");
    ASSERT_NE(sub, nullptr);
    const auto* extras = form->menuBar()->findChild<QMenu*>("menu_extras", Qt::FindDirectChildrenOnly);
    ASSERT_NE(extras, nullptr);
    EXPECT_TRUE(extras->actions().contains(sub->menuAction()));
    // The toolbar's own actions: one state, one command.
    const QList<QAction*> items = sub->actions();
    for (QAction* a : {Browser().Act_FileExpl_FolderUp, Browser().Act_FileExplRefresh, Browser().btn_ScanThumbs,
                       Browser().btn_openwinexpl, Browser().menu_prior->menuAction(), Browser().menu_next->menuAction(),
                       Browser().menu_viewstyle->menuAction(), Browser().menu_batch->menuAction()})
        EXPECT_TRUE(items.contains(a)) << a->text().toStdString();

    form->SetBrowserFolder(QString::fromStdString(files.file("sub")));
    form->SetBrowserFolder(QString::fromStdString(files.path().string()));
    EXPECT_TRUE(Browser().menu_prior->menuAction()->isEnabled());
    EXPECT_FALSE(Browser().menu_next->menuAction()->isEnabled());
    // Back's first entry from the menu goes back, and Forward then has the way return.
    ASSERT_FALSE(Browser().menu_prior->actions().isEmpty());
    Browser().menu_prior->actions().first()->trigger();
    EXPECT_EQ(form->CurrentBrowserDir(), files.file("sub") + "/");
    EXPECT_TRUE(Browser().menu_next->menuAction()->isEnabled());
    Browser().Act_FileExpl_FolderUp->trigger();
    EXPECT_EQ(form->CurrentBrowserDir(), files.path().string() + "/");
}

TEST_F(FileBrowserDockTest, RenamedDocumentsTakeTheNewNameAndOpenOnesRefreshInTheirWindow)
{
    const std::string page = File("Page.HTML", "<p>");
    const std::string block = "<!--esi file=\"menu.inc\"-->old<!--/esi file-->";
    const std::string included = File("inc.html", block);
    File("menu.inc", "MENU");
    Start();
    form->SetBrowserFolder(QString::fromStdString(files.path().string()));
    THTMLChildForm* renamed = Open(page);
    ASSERT_NE(renamed, nullptr);
    THTMLChildForm* refreshed = Open(included);
    ASSERT_NE(refreshed, nullptr);

    TLowerFileForm lower(*form->FileBrowser, TLowerFileForm::bmLowercase);
    lower.Edit_Mask->setText("Page");
    lower.FillFileList();
    lower.WaitForList();
    EXPECT_EQ(lower.LowercaseFileNames().Changed, 1);
    EXPECT_EQ(renamed->FileName(), files.file("page.html"));

    TLowerFileForm refresh(*form->FileBrowser, TLowerFileForm::bmRefreshIncludes);
    refresh.Edit_Mask->setText("inc.html");
    refresh.FillFileList();
    refresh.WaitForList();
    EXPECT_EQ(refresh.RefreshIncludes().Changed, 1);
    EXPECT_EQ(refreshed->GetDocumentText(), "<!--esi file=\"menu.inc\"-->MENU<!--/esi file-->");
    EXPECT_EQ(bmtest::ReadFileBytes(included), block); // the window holds the change until it is saved
}

TEST_F(FileBrowserDockTest, AQuoteInAFileNameIsEscapedInReferences)
{
    const std::string picture = File("say \"hi\".png", PngBytes());
    Start();
    ASSERT_NE(Open(File("index.html", "<p>")), nullptr);
    const std::string reference = form->FileBrowser->FileReference(picture, false);
    EXPECT_EQ(reference.find('"'), std::string::npos) << reference;
    EXPECT_NE(reference.find("%22hi%22"), std::string::npos) << reference;
    const std::string tag = form->MakeImageTag(picture);
    EXPECT_NE(tag.find("%22hi%22"), std::string::npos) << tag;
}

} // namespace browserdocktest
