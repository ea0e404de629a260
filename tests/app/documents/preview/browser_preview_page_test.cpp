/*
 * Tests the way from a document to its preview. ChoosePreviewTarget picks a server address, a
 * temporary copy, the file itself or a save first; the page then sends the browser of the mode
 * there and tells it which local files the page may read. The fake browsers, browsers[1] for mode
 * 1 and browsers[2] for mode 2, record addresses, reaches and calls, and the tests fire their
 * events by hand to see toolbar, gauge and caption follow. The LocalReach tests check the file
 * rules on their own, with real folders and links.
 */
#include "app/documents/base/preview_text.h"
#include "app/documents/preview/preview_target.h"
#include "tests/app/documents/preview/preview_fixture.h"
#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QToolBar>
#include <sys/stat.h>

using previewtest::PreviewPageTest;
using previewtest::TFakeBrowser;

TEST(PreviewTarget, ServerAddressThenMapThenTemporaryCopy)
{
    TDir2URLCollection map;
    TDir2URLCollectionItem& item = map.Add();
    item.Directory = "/site";
    item.URL = "http://127.0.0.1:8000/";
    using K = TPreviewTarget;
    struct {
        const char* PreviewUrl;
        const char* FileName;
        bool Exists, TempFilePreview, WithMap;
        K::TKind Kind;
        // Empty for a temporary copy and for a save first, where no address is known yet.
        const char* Address;
    } cases[] = {
        {"http://esi/a.php", "/site/a.php", true, true, true, K::ptServer, "http://esi/a.php"},
        {"/site/a.php", "/site/a.php", true, true, true, K::ptServer, "http://127.0.0.1:8000/a.php"},
        {"/site/a.php", "/site/a.php", true, false, true, K::ptServer, "http://127.0.0.1:8000/a.php"},
        {"/site/a.php", "/site/a.php", true, true, false, K::ptTempFile, ""},
        {"/other/b.html", "/other/b.html", true, true, true, K::ptTempFile, ""},
        {"/other/b.html", "/other/b.html", true, false, true, K::ptFile, "/other/b.html"},
        {"/other/gone.html", "/other/gone.html", false, false, true, K::ptSaveFirst, ""},
        {"", "", false, true, true, K::ptTempFile, ""},
        {"", "", false, false, true, K::ptSaveFirst, ""},
        {"http://esi/", "", false, false, true, K::ptServer, "http://esi/"},
    };
    for (const auto& c : cases) {
        // A null map stands for no mapped folders at all, which sends /site/a.php to a temporary
        // copy.
        const TPreviewTarget t = ChoosePreviewTarget(c.PreviewUrl, c.FileName, c.Exists, c.TempFilePreview,
                                                     c.WithMap ? &map : nullptr);
        EXPECT_EQ(t.Kind, c.Kind) << c.PreviewUrl << " " << c.FileName;
        EXPECT_EQ(t.Address, c.Address) << c.PreviewUrl << " " << c.FileName;
    }
}

TEST_F(PreviewPageTest, ATemporaryCopyWithTheFolderAsBaseShowsTheUnsavedText)
{
    const std::string file = File("p.html", "<html><head><title>t</title></head><img src=\"i.png\"></html>");
    THTMLChildForm* w = Open(file);
    ASSERT_NE(w->PreviewPage(), nullptr);
    // Position 6 is just behind the opening html tag. The typed X exists only in the editor, so
    // finding it in the copy proves that the unsaved text is previewed.
    w->Editor->SetSel(6, 6, true);
    Type(*w, "X");
    w->Editor->setFocus();
    QTest::keyClick(w->Editor, Qt::Key_F9);
    EXPECT_EQ(w->PreviewMode, 1);
    ASSERT_EQ(browsers[1]->Navigated.size(), 1u);
    const std::string temp = browsers[1]->Navigated[0];
    EXPECT_EQ(temp, w->TempFile);
    EXPECT_EQ(TempFiles(), std::vector<std::string>{temp});
    EXPECT_TRUE(std::filesystem::path(temp).filename().string().starts_with("bm~"));
    EXPECT_EQ(std::filesystem::path(temp).extension(), ".html");
    struct stat st {};
    ASSERT_EQ(stat(temp.c_str(), &st), 0);
    // Only the owner may read or write the copy, since it holds unsaved text. The mask drops the
    // file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The copy lies in another folder than the document, so without this element the relative
    // i.png would be looked for beside the copy. It goes right behind the head tag, ahead of
    // whatever uses a relative address.
    const std::string base = "<base href=\"" + FolderFileURL(dir.path().string()) + "\" />";
    EXPECT_EQ(bmtest::ReadFileBytes(temp), "<html>X<head>" + base + "<title>t</title></head><img src=\"i.png\"></html>");
    EXPECT_EQ(w->GetDocumentText().find("<base"), std::string::npos) << "the document itself is unchanged";
    EXPECT_TRUE(dialogs.Texts.empty()) << "a temporary preview asks nothing";
    EXPECT_TRUE(browsers[2]->Navigated.empty());

    // The next preview reuses the file; the window takes it away when it goes.
    QTest::keyClick(w->Editor, Qt::Key_F2);
    Type(*w, "Y");
    QTest::keyClick(w->Editor, Qt::Key_F9, Qt::ControlModifier);
    EXPECT_EQ(w->PreviewMode, 2);
    EXPECT_EQ(browsers[2]->Navigated, std::vector<std::string>{temp});
    // The first 14 characters are 6 of the html tag, the 2 typed letters and 6 of the head tag. Y
    // follows X, so the caret kept its place through the preview.
    EXPECT_EQ(bmtest::ReadFileBytes(temp).substr(0, 14), "<html>XY<head>");
    delete w;
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(PreviewPageTest, AnUnnamedDocumentPreviewsWithTheBrowserFolderOrIsSavedFirst)
{
    // An unnamed document has no folder of its own, so this one becomes the base of its relative
    // addresses.
    host.BrowserDir = dir.path().string() + "/sub/";
    THTMLChildForm* w = NewWindow();
    w->SetDocumentText("<head></head>");
    w->Act_ShowIE->trigger();
    ASSERT_EQ(browsers[1]->Navigated.size(), 1u);
    EXPECT_EQ(bmtest::ReadFileBytes(w->TempFile),
              "<head><base href=\"" + FolderFileURL(host.BrowserDir) + "\" /></head>");
    // The base resolves names, but the page reaches no folder: its private copy alone.
    ASSERT_EQ(browsers[1]->Reaches.size(), 1u);
    EXPECT_EQ(browsers[1]->Reaches[0].Folder, "");
    EXPECT_EQ(browsers[1]->Reaches[0].File, w->TempFile);

    // With temporary copies switched off, an unnamed document has nothing to show until it gets a
    // name.
    options.TempFilePreview = false;
    THTMLChildForm* v = NewWindow();
    v->SetDocumentText("<p>v</p>");
    std::vector<std::string> asked;
    std::string answer;
    // Takes the place of the save dialog: an empty answer acts as a cancel, any other as the
    // chosen name.
    v->ExecuteSaveDialog = [&](TSaveDialogState& state) {
        asked.push_back("save");
        state.FileName = answer;
        return !answer.empty();
    };
    v->Act_ShowIE->trigger();
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_TRUE(browsers[1]->Navigated.empty()) << "a refused name leaves the browser where it was";
    v->Act_ShowSource->trigger();
    answer = dir.file("named.html");
    v->Act_ShowIE->trigger();
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(bmtest::ReadFileBytes(answer), "<p>v</p>");
    // The saved file itself is shown, so no temporary copy is made for this window.
    EXPECT_EQ(browsers[1]->Navigated.back(), answer);
    EXPECT_TRUE(v->TempFile.empty());
}

TEST_F(PreviewPageTest, ServerAddressesAndMappedURLsFollowTheSaveQuestion)
{
    MapFolder(dir.path().string(), "http://127.0.0.1:8000/site");
    // The address in the document's own esi comment wins over the map: port 9000 is opened
    // although the file also lies in the folder mapped to port 8000.
    const std::string esi = File("e.php", "<!--esi localhost=\"http://127.0.0.1:9000/e.php\"--><?php echo 1; ?>");
    const std::string mapped = File("m.php", "<?php echo 2; ?>");
    struct {
        std::string File;
        bool Modify;
        // Replies for the question dialog. A server can show only what is on disk, so a modified
        // document asks first: Cancel opens nothing, No opens the address with the old file, Yes
        // saves and then opens it. An unmodified document asks nothing.
        std::deque<int> Answers;
        size_t Questions;
        std::string Navigated; // "" for none
        std::string Saved;
    } cases[] = {
        {esi, false, {}, 0, "http://127.0.0.1:9000/e.php", ""},
        {mapped, false, {}, 0, "http://127.0.0.1:8000/site/m.php", ""},
        {mapped, true, {mrCancel}, 1, "", ""},
        {mapped, true, {mrNo}, 1, "http://127.0.0.1:8000/site/m.php", ""},
        {esi, true, {mrYes}, 1, "http://127.0.0.1:9000/e.php", "Z<!--esi"},
    };
    for (auto& c : cases) {
        THTMLChildForm* w = Open(c.File);
        if (c.Modify) {
            w->Editor->SetSel(0, 0, true);
            Type(*w, "Z");
        }
        dialogs.Texts.clear();
        dialogs.Answers = c.Answers;
        w->Act_ShowIE->trigger();
        EXPECT_EQ(dialogs.Texts.size(), c.Questions) << c.File;
        // The list is empty before each case because every window gets fresh fake browsers; one
        // case's address cannot pass for another's.
        EXPECT_EQ(browsers[1]->Navigated, c.Navigated.empty() ? std::vector<std::string>{}
                                                              : std::vector<std::string>{c.Navigated})
            << c.File;
        if (!c.Saved.empty()) {
            EXPECT_EQ(bmtest::ReadFileBytes(c.File).substr(0, c.Saved.size()), c.Saved);
        }
        EXPECT_TRUE(TempFiles().empty());
        w->SetState(dsModified, false);
        delete w;
    }
}

TEST_F(PreviewPageTest, TheShownBrowsersEventsReachStatusBarToolbarAndCaption)
{
    THTMLChildForm* w = Open(File("c.html", "<head></head>"));
    TBrowserPreviewPage& page = Page(*w);
    w->Act_ShowMoz->trigger();
    TFakeBrowser& shown = *browsers[2];
    TFakeBrowser& hidden = *browsers[1];
    // The test calls the handlers itself from here on, so the page must have set them.
    ASSERT_TRUE(shown.OnProgressChange);
    EXPECT_FALSE(hidden.OnProgressChange) << "only the shown browser reports";
    EXPECT_TRUE(page.Toolbar_Browser->isVisible());
    EXPECT_TRUE(page.Panel_BrowserMoz->isVisible());
    EXPECT_FALSE(page.Panel_BrowserIE->isVisible());

    struct {
        // The gauge shows a rounded percentage: 1 of 3 gives 33, 2 of 3 gives 67. 300 of 200 is
        // held at 100, a negative progress at 0, and a maximum of 0 gives 0 instead of a division
        // by zero.
        int Progress, Maximum, Gauge;
    } progress[] = {{50, 200, 25}, {1, 3, 33}, {2, 3, 67}, {300, 200, 100}, {5, 0, 0}, {-1, 100, 0}, {0, 10, 0}};
    for (const auto& p : progress) {
        shown.OnProgressChange(p.Progress, p.Maximum);
        EXPECT_EQ(page.Gauge->value(), p.Gauge) << p.Progress << "/" << p.Maximum;
    }
    shown.OnStatusTextChange("http://link/");
    EXPECT_EQ(page.StatusText->text(), "http://link/");
    shown.OnTitleChange("Browser title");
    EXPECT_EQ(w->windowTitle(), "Browser title");

    // Back and forward are reported one by one, and each report changes its own button alone.
    shown.OnCommandStateChange(bcNavigateBack, true);
    EXPECT_TRUE(page.btn_back->isEnabled());
    EXPECT_FALSE(page.btn_next->isEnabled());
    shown.OnCommandStateChange(bcNavigateForward, true);
    EXPECT_TRUE(page.btn_next->isEnabled());
    shown.IsBusy = true;
    // This event makes the page look at the browser's busy state: while it loads, only stop is of
    // use, and home and refresh are off.
    shown.OnCommandStateChange(bcUpdateCommands, true);
    EXPECT_FALSE(page.btn_home->isEnabled());
    EXPECT_FALSE(page.btn_refresh->isEnabled());
    EXPECT_TRUE(page.btn_stop->isEnabled());
    // IsBusy is still true here, so completion itself must switch the buttons back, without asking
    // the browser again.
    shown.OnDocumentComplete();
    EXPECT_TRUE(page.btn_home->isEnabled());
    EXPECT_TRUE(page.btn_refresh->isEnabled());
    EXPECT_FALSE(page.btn_stop->isEnabled());

    // Back in the source view the file name is the caption again, the caret where it was.
    w->Editor->setFocus();
    w->Act_ShowSource->trigger();
    EXPECT_EQ(w->windowTitle().toStdString(), w->FileName());
    EXPECT_FALSE(page.Widget()->isVisible());
    EXPECT_TRUE(w->Editor->isVisible());
}

TEST_F(PreviewPageTest, ToolbarButtonsDriveTheBrowserOfTheMode)
{
    THTMLChildForm* w = Open(File("b.html", "<head></head>b"));
    w->Editor->SetSel(3, 3, true);
    QTest::keyClick(w->Editor, Qt::Key_F9);
    TBrowserPreviewPage& page = Page(*w);
    TFakeBrowser& ie = *browsers[1];
    // Back and forward stay disabled until the browser reports them possible, and a disabled
    // button ignores the click.
    ie.OnCommandStateChange(bcNavigateBack, true);
    ie.OnCommandStateChange(bcNavigateForward, true);
    page.btn_stop->setEnabled(true);
    // Clicks the tool button that shows the action instead of triggering the action, so the
    // toolbar itself is tested as well.
    const auto click = [&](QAction* action) {
        QWidget* button = page.Toolbar_Browser->widgetForAction(action);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    };
    click(page.btn_back);
    click(page.btn_next);
    click(page.btn_refresh);
    click(page.btn_stop);
    EXPECT_EQ(ie.Calls, (std::vector<std::string>{"back", "forward", "refresh", "stop"}));
    EXPECT_EQ(browsers[2]->Calls, std::vector<std::string>{"stop"}) << "stop halts both";

    // Home previews the document afresh.
    w->SetDocumentText("<head></head>new");
    click(page.btn_home);
    // Home writes the current text and navigates a second time. It does not refresh, so the last
    // recorded call is still a stop.
    EXPECT_EQ(ie.Calls.back(), "stop");
    ASSERT_EQ(ie.Navigated.size(), 2u);
    EXPECT_NE(bmtest::ReadFileBytes(w->TempFile).find("new"), std::string::npos);

    w->Act_ShowSource->trigger();
    EXPECT_EQ(w->PreviewMode, 0);
    EXPECT_FALSE(page.Toolbar_Browser->isVisible());
}

TEST_F(PreviewPageTest, OnlyTheBrowsersSwitchedOnExist)
{
    struct {
        bool IE, Moz;
        bool Page, IEAction, MozAction;
    } cases[] = {{true, true, true, true, true}, {true, false, true, true, false}, {false, true, true, false, true},
                 {false, false, false, false, false}};
    // The options take effect when a window is made, hence a new one for each case. The page
    // exists if at least one browser is on, and each action follows its own browser.
    for (const auto& c : cases) {
        options.UsePreviewIE = c.IE;
        options.UsePreviewMozilla = c.Moz;
        THTMLChildForm* w = NewWindow();
        EXPECT_EQ(w->PreviewPage() != nullptr, c.Page);
        EXPECT_EQ(w->Act_ShowIE->isEnabled(), c.IEAction);
        EXPECT_EQ(w->Act_ShowMoz->isEnabled(), c.MozAction);
        delete w;
    }
}

TEST(LocalReach, TheFileItselfAndItsFolderTreeOnly)
{
    bmtest::TempDir dir;
    const std::string site = dir.file("site"), other = dir.file("site2");
    std::filesystem::create_directories(site + "/sub");
    std::filesystem::create_directories(other);
    bmtest::WriteFileBytes(dir.file("secret.txt"), "s");
    bmtest::WriteFileBytes(site + "/sub/a.css", "a");
    // Real links are needed because the rule judges where a path leads, not how it is spelled:
    // this one sits in the tree but leads out, the next sits outside but leads in.
    std::filesystem::create_symlink(dir.file("secret.txt"), site + "/leak.txt");
    std::filesystem::create_symlink(site + "/sub", dir.file("via"));
    // Neither this file nor its folder is ever created, so the check must also work for paths that
    // do not exist.
    const std::string copy = dir.file("copies/bm~abc.html");
    const TLocalReach reach{site, copy};
    const struct {
        std::string File;
        bool Allowed;
    } cases[] = {
        {site + "/index.html", true},
        {site + "/sub/a.css", true},
        {site + "/sub/../sub/a.css", true},
        {site + "/not/there/yet.js", true},
        {site, true},
        {copy, true},
        {dir.file("copies/bm~other.html"), false}, // another window's copy
        {dir.file("secret.txt"), false},
        {site + "/../secret.txt", false},
        {site + "/sub/../../secret.txt", false},
        {site + "/leak.txt", false}, // a link inside the tree that leads out of it
        {dir.file("via/a.css"), true}, // a link from outside that leads in
        {other + "/x.html", false},    // a folder whose name only begins like the tree's
        {"/etc/passwd", false},
        {"relative.html", false},
        {"", false},
    };
    // Parent steps are resolved before comparing: site/sub/../../secret.txt leaves the tree and is
    // refused, while site/sub/../sub/a.css stays inside.
    for (const auto& c : cases)
        EXPECT_EQ(LocalReachAllows(reach, c.File), c.Allowed) << c.File;
    // Without a folder only the file itself; a server address reaches no file.
    EXPECT_TRUE(LocalReachAllows({"", copy}, copy));
    // An empty folder must mean no tree. Taken as a prefix it would match every path.
    EXPECT_FALSE(LocalReachAllows({"", copy}, site + "/index.html"));
    EXPECT_FALSE(LocalReachAllows({"", "http://127.0.0.1/"}, site + "/index.html"));
}

TEST(LocalReach, TheTreeIsTheDeepestMappedFolderElseTheDocumentsOwn)
{
    TDir2URLCollection map;
    // The entries differ in letter case and in the closing slash, and neither keeps a folder from
    // being found.
    for (const char* folder : {"/srv/Www/", "/srv/www/site", "/srv/www/site/blog/"}) {
        TDir2URLCollectionItem& item = map.Add();
        item.Directory = folder;
        item.URL = "";
    }
    // All three folders hold this file and the deepest wins. A mapped folder comes back with a
    // closing slash, while a document's own folder, as for /home/u/d.html, comes back without one.
    EXPECT_EQ(DocumentTree("/srv/www/site/blog/2024/a.html", &map), "/srv/www/site/blog/");
    EXPECT_EQ(DocumentTree("/srv/www/site/b.html", &map), "/srv/www/site/");
    EXPECT_EQ(DocumentTree("/srv/www/c.html", &map), "/srv/www/"); // the file's own spelling of the folder
    EXPECT_EQ(DocumentTree("/home/u/d.html", &map), "/home/u");
    EXPECT_EQ(DocumentTree("/home/u/d.html", nullptr), "/home/u");
}

TEST_F(PreviewPageTest, EachPreviewTellsItsBrowserTheReachOfItsPage)
{
    const std::string site = dir.file("site");
    std::filesystem::create_directories(site + "/docs");
    MapFolder(site, ""); // holds the document, publishes nothing
    THTMLChildForm* w = Open(File("site/docs/p.html", "<head></head>"));
    w->Act_ShowIE->trigger();
    ASSERT_EQ(browsers[1]->Reaches.size(), 1u);
    // The reach is the mapped folder, not docs where the document lies, so the page may use files
    // from the whole site. The entry has no URL, so the page is still shown from a temporary copy.
    EXPECT_EQ(browsers[1]->Reaches[0].Folder, site + "/");
    EXPECT_EQ(browsers[1]->Reaches[0].File, w->TempFile);

    options.TempFilePreview = false;
    std::filesystem::create_directories(dir.file("other"));
    THTMLChildForm* v = Open(File("other/q.html", "<head></head>"));
    v->Act_ShowIE->trigger();
    ASSERT_EQ(browsers[1]->Reaches.size(), 1u);
    // No mapped folder holds this document, so its own folder is the tree; with copies switched
    // off, the single file is the document itself.
    EXPECT_EQ(browsers[1]->Reaches[0].Folder, dir.file("other"));
    EXPECT_EQ(browsers[1]->Reaches[0].File, v->FileName());

    // A page's refused request is told in the status bar.
    browsers[1]->OnRequestBlocked("file:///etc/passwd");
    EXPECT_EQ(Page(*v).StatusText->text().toStdString(),
              "Blocked file:///etc/passwd: a page opened from a file reads only the files of its own folder");
}
