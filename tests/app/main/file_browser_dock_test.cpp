/*
 * Drives the file browser docked in the main window through a started program: the tests build
 * files in a scratch folder, call Start, act on the browser's own widgets and read the result from
 * the window, the disk or the stored settings. Restart tests call Close and then Start again, so
 * whatever they compare has passed through what the program stored. Files that the program reads
 * while starting are therefore written before Start. Helpers on the fixture open documents, bring
 * the browser into view and drag its splitter, and a timer helper steers menus that block the
 * caller.
 */
#include "main_window.h"
#include "app/browser/file_browser.h"
#include "app/documents/html_child_form.h"
#include "app/main/assist_windows.h"
#include "app/main/data_menus.h"
#include "app/main/file_browser_dock.h"
#include "assist/batch/widgets/lower_file_form.h"
#include "editor/control/quillopane.h"
#include "assist/userlists/favorite_collection.h"
#include "platform/gui/splitter_ex.h"
#include "settings/ini_file.h"
#include <QDir>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSplitterHandle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>

using namespace mainwin;

namespace browserdocktest {

// The helpers reach the browser through form, so they are usable only once Start has run. Pointers
// taken from it are fetched again after a restart, as the tree splitter is in the width test.
struct FileBrowserDockTest : MainWindowTest {
    TFileBrowser& Browser() { return *form->FileBrowser->Browser; }
    // Gives back whichever window is active after the call, cast to a text document. The cast
    // yields null when no window is active or the active one is of another kind, which is why
    // callers check the result before using it.
    THTMLChildForm* Open(const std::string& file)
    {
        form->OpenFile(file);
        return qobject_cast<THTMLChildForm*>(form->MDIArea->activeSubWindow());
    }
    // The browser's page brought forward in the bottom panel, laid out.
    void ShowBrowser()
    {
        // The browser may be a tab page itself or sit deeper inside one. isAncestorOf is false for
        // the widget itself, so the loop needs the second comparison as well.
        QTabWidget& bottom = *form->AssistWindows->PagesBottom;
        for (int i = 0; i < bottom.count(); ++i)
            if (bottom.widget(i)->isAncestorOf(&Browser()) || bottom.widget(i) == &Browser())
                bottom.setCurrentIndex(i);
        Browser().Pages->setCurrentIndex(0);
        // A failed ASSERT returns from this helper only, which is also why the helper has to
        // return void. The wait covers up to three seconds, because a widget's visibility can
        // follow the tab change late.
        ASSERT_TRUE(QTest::qWaitFor([this] { return Browser().SplitterDirTree->isVisible(); }, 3000));
        // Pending layout events are worked off here, so that the sizes read by the caller are
        // those of the shown page.
        QApplication::processEvents();
    }
    // Drags the handle between folder tree and list by dx pixels.
    void DragTreeHandle(int dx)
    {
        TSplitterEx* splitter = Browser().SplitterDirTree;
        QSplitterHandle* handle = splitter->handle(1);
        // In the splitter's coordinates: the handle moves under the pointer.
        const QPoint from = handle->geometry().center();
        // The offset is mapped afresh for each event. A handle that has already moved by 10 pixels
        // needs a different local position for the same point of the splitter, and a position
        // computed once would drift.
        const auto at = [&](int x) { return handle->mapFrom(splitter, from + QPoint(x, 0)); };
        QTest::mousePress(handle, Qt::LeftButton, {}, at(0));
        // Multiplying before dividing keeps the last step exact: -40 gives -10, -20, -30 and -40,
        // while -170 gives -42, -85, -127 and -170. The release then happens where the last move
        // ended.
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(handle, at(dx * step / 4));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, at(dx));
    }
};

// A tool button shows its menu in an event loop of its own: step runs in it once menu pops up. A menu that
// never comes is closed, so that the test fails instead of waiting.
void WhenPopup(QMenu* menu, std::function<void()> step)
{
    // The timer has no parent and outlives this call, so it stops and deletes itself after one
    // outcome. The counter is shared with the lambda for the same reason: a local would be gone by
    // the first tick.
    auto* timer = new QTimer;
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, menu, step, ticks] {
        if (QApplication::activePopupWidget() != menu) {
            // The first 599 ticks without the menu just return; at 5 ms each, the 600th comes
            // after about three seconds and gives up. Whatever popup is open then is closed, which
            // ends the event loop the test is blocked in.
            if (++*ticks < 600)
                return;
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
            ADD_FAILURE() << "no menu";
        } else {
            step();
        }
        timer->stop();
        timer->deleteLater();
    });
    timer->start(5);
}

// A style and a folder are set in one run and expected in the next. Nothing is set again after the
// second Start, so the values can only come from what was stored.
TEST_F(FileBrowserDockTest, StyleAndFolderComeBackAfterARestart)
{
    Start();
    // No folder stored yet: the folder the program was started in.
    EXPECT_EQ(form->CurrentBrowserDir(), QDir::currentPath().toStdString() + "/");
    std::vector<QString> followed;
    // The connection is made before the style is changed. The single entry expected below thus
    // shows two things: the folder change is reported once, and the style change is not reported
    // as one.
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
    // The submenu is looked up at any depth below the menu bar, the Extras menu only among its
    // direct children. The link between the two is then checked through the submenu's own menu
    // action.
    auto* sub = form->menuBar()->findChild<QMenu*>("menu_extras_filebrowser");
    ASSERT_NE(sub, nullptr);
    const auto* extras = form->menuBar()->findChild<QMenu*>("menu_extras", Qt::FindDirectChildrenOnly);
    ASSERT_NE(extras, nullptr);
    EXPECT_TRUE(extras->actions().contains(sub->menuAction()));
    // The toolbar's own actions: one state, one command.
    const QList<QAction*> items = sub->actions();
    // contains compares pointers, so a copy with the same text would not pass. Sharing the action
    // is what keeps enabled state and command identical in toolbar and menu.
    for (QAction* a : {Browser().Act_FileExpl_FolderUp, Browser().Act_FileExplRefresh, Browser().btn_ScanThumbs,
                       Browser().btn_openwinexpl, Browser().menu_prior->menuAction(), Browser().menu_next->menuAction(),
                       Browser().menu_viewstyle->menuAction(), Browser().menu_batch->menuAction()})
        EXPECT_TRUE(items.contains(a)) << a->text().toStdString();

    // Visiting sub and then its parent leaves sub as the newest step back and nothing ahead, hence
    // Back enabled and Forward disabled. Going up from sub at the end leads to the parent again.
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

// Two batch tools run over files that are open at the same time. The rename has to reach the
// window of Page.HTML, and the include refresh has to change the text in a window instead of the
// file.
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

    // Of the files made here only Page.HTML has capitals, so one change is expected. The window
    // opened under the old name must report page.html without being opened again.
    TLowerFileForm lower(*form->FileBrowser, TLowerFileForm::bmLowercase);
    lower.Edit_Mask->setText("Page");
    lower.FillFileList();
    // The list has to be complete before the tool works on it, so each run fills it, waits and
    // only then starts the change.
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

// A file the browser's tools reach through another link than the open document's is that document: its
// window is refreshed with the edits in it kept, and the file is not written under it.
TEST_F(FileBrowserDockTest, AnOpenFileReachedThroughAnotherLinkIsRefreshedInItsWindow)
{
    const std::string block = "<!--esi file=\"menu.inc\"-->old<!--/esi file-->";
    File("menu.inc", "MENU");
    // Lambdas without captures convert to plain function pointers, so each case carries its own
    // way of making a link and the loop body stays the same.
    struct Case {
        const char* name;
        void (*make)(const std::filesystem::path& target, const std::filesystem::path& link);
    };
    const Case cases[] = {
        {"hard-link", [](const auto& target, const auto& link) { std::filesystem::create_hard_link(target, link); }},
        {"symbolic-link", [](const auto& target, const auto& link) { std::filesystem::create_symlink(target, link); }},
    };
    Start();
    form->SetBrowserFolder(QString::fromStdString(files.path().string()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's name goes into both file names, page-of-hard-link.html and via-hard-link.html
        // for instance, so the second round meets no files or windows of the first.
        const std::string page = File(std::string("page-of-") + c.name + ".html", block);
        THTMLChildForm* window = Open(page);
        ASSERT_NE(window, nullptr);
        // The caret is put at the very start and the text typed there, in front of the include
        // block. The final text can then show both the kept edit and the replaced block.
        window->Editor->SetSel(0, 0, true);
        window->Editor->ReplaceSelection("typed ", ugTyping);
        const int windows = Windows();
        const std::string link = std::string("via-") + c.name + ".html";
        c.make(page, files.path() / link);

        TLowerFileForm refresh(*form->FileBrowser, TLowerFileForm::bmRefreshIncludes);
        // The mask is the link's name, not the page's. The one row in the list is therefore the
        // link, and the tool has to find out by itself that it leads to the open document.
        refresh.Edit_Mask->setText(QString::fromStdString(link));
        refresh.FillFileList();
        refresh.WaitForList();
        ASSERT_EQ(refresh.FileList->topLevelItemCount(), 1);
        EXPECT_EQ(refresh.RefreshIncludes().Changed, 1);
        EXPECT_EQ(window->GetDocumentText(), "typed <!--esi file=\"menu.inc\"-->MENU<!--/esi file-->");
        EXPECT_EQ(bmtest::ReadFileBytes(page), block) << "not written under the window";
        EXPECT_EQ(Windows(), windows);
    }
}

// An old site's folder and page named in Latin-1 bytes: the browser opens the page by its own name, and
// the folder comes back after a restart.
TEST_F(FileBrowserDockTest, APageInAFolderNamedInLatinOneOpensFromTheListAndTheFolderComesBack)
{
    // A lone E9 byte is not valid UTF-8. QString::fromStdString would replace it, so this test
    // hands the folder over as bytes instead of going through a QString like the others.
    const std::string folder = files.file("caf\xE9");
    std::filesystem::create_directory(folder);
    // A hex escape in a C++ literal runs on for as long as hex digits follow. Here a slash, a dot
    // and an angle bracket end it, so the bytes stay E9 and FC.
    const std::string page = File("caf\xE9/men\xFC.html", "<p>Men\xFC</p>");
    Start();
    ShowBrowser();
    form->SetBrowserFolderBytes(folder);
    ASSERT_EQ(form->CurrentBrowserDir(), folder + "/");
    QAbstractItemView* list = Browser().FileView();
    list->setFocus();
    // With exactly one row below the root, the index taken next is certain to be the page. The
    // Return key then opens it the way a user would.
    ASSERT_EQ(list->model()->rowCount(list->rootIndex()), 1);
    list->setCurrentIndex(list->model()->index(0, 0, list->rootIndex()));
    QTest::keyClick(list, Qt::Key_Return);
    auto* opened = qobject_cast<THTMLChildForm*>(form->MDIArea->activeSubWindow());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->FileName(), page);
    EXPECT_EQ(opened->GetDocumentBytes().Bytes(), "<p>Men\xFC</p>");
    ASSERT_TRUE(Close());
    Start();
    EXPECT_EQ(form->CurrentBrowserDir(), folder + "/");
}

TEST_F(FileBrowserDockTest, AQuoteInAFileNameIsEscapedInReferences)
{
    // The quotes belong to the file name itself. In a reference each must become %22, since a bare
    // one would end a quoted attribute value.
    const std::string picture = File("say \"hi\".png", PngBytes());
    Start();
    ASSERT_NE(Open(File("index.html", "<p>")), nullptr);
    const std::string reference = form->FileBrowser->FileReference(picture, false);
    EXPECT_EQ(reference.find('"'), std::string::npos) << reference;
    EXPECT_NE(reference.find("%22hi%22"), std::string::npos) << reference;
    // A tag may well have quotes of its own around its values, so here only the escaped form is
    // looked for, not the absence of quotes.
    const std::string tag = form->MakeImageTag(picture);
    EXPECT_NE(tag.find("%22hi%22"), std::string::npos) << tag;
}

TEST_F(FileBrowserDockTest, TheFavoritesButtonOfTheToolbarShowsAFolderThatExists)
{
    std::filesystem::create_directories(files.path() / "site");
    std::filesystem::create_directories(files.path() / "gone");
    // The favorites are written to the settings folder before Start. Both folders exist while the
    // links are saved; one is removed afterwards, which leaves a link to a folder that is no
    // longer there.
    TFavoritesGroupCollection groups;
    TFavoritesGroupCollectionItem& group = groups.Add();
    group.Title = "Work";
    for (const char* name : {"site", "gone"}) {
        TFavoriteCollectionItem& link = group.Links().Add();
        link.Title = name;
        link.Link = files.file(name);
    }
    ASSERT_TRUE(groups.SaveToFile(Conf("favorite.xml")));
    std::filesystem::remove(files.path() / "gone");
    Start();
    ShowBrowser();
    auto* button = Browser().Toolbar_DirTree->findChild<QToolButton*>("btn_favorites");
    ASSERT_NE(button, nullptr);
    QMenu* favorites = form->DataMenus->FavoritesMenu;
    EXPECT_EQ(button->defaultAction()->menu(), favorites);
    EXPECT_EQ(button->text(), QStringLiteral("Favorites"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Favorite folders"));
    // The only group saved is expected as the first entry, and its links as the submenu behind it.
    QMenu* work = favorites->actions().at(0)->menu();
    ASSERT_NE(work, nullptr);
    const std::string home = form->CurrentBrowserDir();
    // The n-th link of the group, chosen by keys in the menu the button shows.
    const auto choose = [&](int n) {
        // Each step is armed before the action that opens its menu, because the mouse click below
        // does not return until the menu has closed. That also keeps the captured references alive
        // while the steps run.
        WhenPopup(favorites, [&] {
            QTest::keyClick(favorites, Qt::Key_Down);
            QTest::keyClick(favorites, Qt::Key_Right);
            WhenPopup(work, [&] {
                // Opening the submenu with the Right key already selects its first link. No
                // further press therefore means site, and one press means gone.
                for (int i = 0; i < n; ++i)
                    QTest::keyClick(work, Qt::Key_Down);
                QTest::keyClick(work, Qt::Key_Return);
            });
        });
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
    };
    // The missing folder comes first, while the start folder is still current, so an unwanted
    // change would show. The second choice proves that the keys do reach the links.
    choose(1); // the folder that was deleted
    EXPECT_EQ(form->CurrentBrowserDir(), home);
    choose(0);
    EXPECT_EQ(form->CurrentBrowserDir(), files.file("site") + "/");
}

// Three runs in a row: the first narrows the tree, the second folds it by dragging, the third
// finds it folded and opens it to the old width.
TEST_F(FileBrowserDockTest, TheFolderTreesWidthAndFoldComeBackAfterARestart)
{
    Start();
    ShowBrowser();
    TSplitterEx* tree = Browser().SplitterDirTree;
    const int wide = tree->PanelSize();
    // Enough width is required for the tree to lose 40 pixels and still stay open.
    ASSERT_GT(wide, 60);
    DragTreeHandle(-40);
    const int width = tree->PanelSize();
    EXPECT_EQ(width, wide - 40);
    // The bottom panel folded, the tree not: the tree's width is what is kept.
    form->SplitterBottom->SetMaximized(true);
    ASSERT_TRUE(Close());
    // Fold and width are stored as separate values. The bottom panel reads 1 and the tree 0, so
    // folding the one must not be recorded for the other.
    TIniFile saved(Conf("autoconf.ini"));
    EXPECT_EQ(saved.ReadString("Splitter", "SplitterBottom", ""), "1");
    EXPECT_EQ(saved.ReadString("Splitter", "SplitterDirTree", ""), "0");
    EXPECT_EQ(saved.ReadInteger("Splitter", "SplitterDirTreeSize", 0), width);

    Start();
    // The panel was closed folded. It is opened before ShowBrowser, which waits for the tree's
    // splitter to be visible.
    form->SplitterBottom->SetMaximized(false);
    ShowBrowser();
    tree = Browser().SplitterDirTree;
    EXPECT_FALSE(tree->Maximized());
    EXPECT_EQ(tree->PanelSize(), width);
    // The drag ends 20 pixels past the left edge, more than the panel's whole width, so it closes
    // the tree instead of making it narrow.
    DragTreeHandle(-tree->PanelSize() - 20); // dragged shut
    EXPECT_TRUE(tree->Maximized());
    EXPECT_EQ(tree->PanelSize(), 0);
    ASSERT_TRUE(Close());
    // The settings are read into a new object, since the first one was loaded before the second
    // run wrote its values. The width stays the last open one although the panel's size is now 0.
    saved = TIniFile(Conf("autoconf.ini"));
    EXPECT_EQ(saved.ReadString("Splitter", "SplitterDirTree", ""), "1");
    EXPECT_EQ(saved.ReadInteger("Splitter", "SplitterDirTreeSize", 0), width);

    Start();
    ShowBrowser();
    tree = Browser().SplitterDirTree;
    EXPECT_TRUE(tree->Maximized());
    EXPECT_EQ(tree->sizes().value(0), 0);
    // This run has not shown the tree open yet, so the width it unfolds to has to come from the
    // stored value.
    tree->SetMaximized(false);
    EXPECT_EQ(tree->PanelSize(), width);
}

} // namespace browserdocktest
