/*
 * Drives a real, shown file browser with synthetic keys, clicks and triggered actions, and checks
 * what the user, the clipboard and the host get from it. FakeHost stands in for the program around
 * the browser and records the calls it receives. BrowserFixture joins a temporary folder, recorded
 * message boxes, that host and the browser; its constructor shows the folder and waits for the
 * rows, so a test that adds files later has to wait again. LatinNames supplies names that differ
 * in bytes but look alike, for the tests that follow a path from tree, list, history and path
 * combo back to the disk.
 */
#include "file_browser_test.h"
#include "app/browser/file_browser.h"
#include "platform/gui/folder_models.h"
#include "app/browser/path_combo.h"
#include "app/browser/thumbs_list_view.h"
#include "platform/codepage.h"
#include "test_support.h"
#include "free_descriptor.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <gtest/gtest.h>
#include <filesystem>

namespace browsertest {

namespace fs = std::filesystem;
using bmtest::WriteFileBytes;

// Answers the browser by fixed rules and keeps what it is told, in order. Opened holds the paths
// exactly as bytes, so a test can tell which of two files that look alike was meant; Folders holds
// the announced folders with their trailing "/".
struct FakeHost : TFileBrowserHost {
    std::vector<std::string> Opened, Folders;
    void OpenFile(const std::string& fileName) override { Opened.push_back(fileName); }
    // The bare name keeps the temporary folder's path out of the expected clipboard texts: the
    // link to part.html has just "part.html" as its target.
    std::string FileReference(const std::string& fileName, bool) override
    {
        return fs::path(fileName).filename().string();
    }
    std::string MakeImageTag(const std::string& fileName) override { return "<img src=\"" + fileName + "\">"; }
    // The extension is compared with its dot and in its exact case, so ".HTML" would not be
    // claimed. The popup test needs .xyz to be absent here: its notes.xyz has to come out as a
    // file that cannot be opened.
    bool ProfileClaims(const std::string& fileName) override
    {
        const std::string ext = fs::path(fileName).extension().string();
        return ext == ".html" || ext == ".php" || ext == ".png";
    }
    void FolderChanged(const std::string& folder) override { Folders.push_back(folder); }
};

// A browser on a folder of its own, shown so that its views lay out their rows.
struct BrowserFixture {
    // The order of the members matters: they are destroyed from the last to the first, so the
    // browser goes while its host, the dialogs and the folder it shows still exist.
    bmtest::TempDir dir;
    bmtest::TRecordingDialogs dialogs;
    FakeHost host;
    std::unique_ptr<TFileBrowser> browser;

    // The files are written before the browser exists, so its first listing already holds them.
    // The folder is set only once the window is exposed, when the views have a size to lay their
    // rows out in.
    explicit BrowserFixture(const std::vector<std::string>& files)
    {
        for (const std::string& name : files)
            WriteFileBytes(dir.file(name), "text\n");
        browser = std::make_unique<TFileBrowser>(host);
        browser->resize(900, 500);
        browser->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(browser.get()));
        Show(dir.path().string());
    }
    void Show(const std::string& folder)
    {
        // Takes the path as bytes, without a detour through QString, so a folder whose name is not
        // valid UTF-8 can be shown as well.
        browser->SetBrowserFolderBytes(folder);
        WaitForRows();
    }
    // Asked of the browser on each call instead of being kept, so keys and selections go to the
    // view that belongs to the current style.
    QAbstractItemView* View() const { return browser->FileView(); }
    void WaitForRows()
    {
        // The list follows the folder's changes a moment after they are made.
        TFolderListModel* model = browser->FileModel();
        const std::string folder = browser->CurrentBrowserDir();
        // Counts the entries on disk, folders included, and compares them with the unfiltered
        // model. A filter typed into the browser therefore does not make the wait run out.
        const int expected = int(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
        // Waits about five seconds at most (500 times 10 ms) and reports nothing when they pass;
        // the test's own checks then show the missing row. The loop waits for rows to arrive, not
        // for rows to go: with too many rows it ends at once.
        for (int i = 0; i < 500 && model->rowCount() < expected; ++i)
            QTest::qWait(10);
        // The proxy sorts what the model has loaded.
        QCoreApplication::processEvents();
    }
    // Reads through the view's own model, so the names are those left after filtering. They are
    // sorted by bytes here, which means that a comparison with Rows() says nothing about the order
    // on the screen.
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> names;
        QAbstractItemModel* model = View()->model();
        const QModelIndex root = View()->rootIndex();
        for (int i = 0; i < model->rowCount(root); ++i)
            names.push_back(model->index(i, 0, root).data().toString().toStdString());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Finds the row by its displayed text, so a Latin-1 name has to be given in the UTF-8 form it
    // is shown in. With no such row the test is marked as failed but goes on with the old current
    // item.
    void Select(const std::string& name)
    {
        QAbstractItemModel* model = View()->model();
        const QModelIndex root = View()->rootIndex();
        for (int i = 0; i < model->rowCount(root); ++i)
            if (model->index(i, 0, root).data().toString().toStdString() == name) {
                View()->setCurrentIndex(model->index(i, 0, root));
                return;
            }
        ADD_FAILURE() << "no row " << name;
    }
    // Gives an empty string when no item is current, since an invalid index has no data.
    std::string Current() const { return View()->currentIndex().data().toString().toStdString(); }
};

TEST(BrowserHistory, BackSeveralStepsKeepsTheSkippedForwardAndANewVisitClearsThem)
{
    TBrowserHistory h;
    // Both arguments are the same here, so an entry reads "/a=/a": the two texts joined by "=".
    // After the four visits "/d" is shown and is in neither list.
    for (const char* folder : {"/a", "/b", "/c", "/d"})
        h.Visit(folder, folder);
    // The latest folder stands first, so the index given to GoBack counts steps: 0 is "/c" and 2
    // is "/a". The step over "/c" and "/b" moves them, with "/d", to Forward, the nearest first.
    EXPECT_EQ(h.Back, (std::vector<std::string>{"/c=/c", "/b=/b", "/a=/a"}));
    EXPECT_EQ(h.GoBack(2), "/a");
    h.Visit("/a", "/a"); // the tree follows: nothing more changes
    EXPECT_TRUE(h.Back.empty());
    EXPECT_EQ(h.Forward, (std::vector<std::string>{"/b=/b", "/c=/c", "/d=/d"}));
    EXPECT_EQ(h.GoForward(0), "/b");
    EXPECT_EQ(h.Back, (std::vector<std::string>{"/a=/a"}));
    EXPECT_EQ(h.Forward, (std::vector<std::string>{"/c=/c", "/d=/d"}));
    // A folder name with the separator in it. The entry becomes "/x=y=/x=y", and PathOf has to
    // give "/x=y" back whole; a cut at the first "=" would give "/x".
    h.Visit("/x=y", "/x=y");
    EXPECT_TRUE(h.Forward.empty());
    EXPECT_EQ(h.Back.front(), "/b=/b");
    EXPECT_EQ(TBrowserHistory::PathOf(h.Shown), "/x=y");
    // Stepping by a visit of the folder that heads a list.
    h.Visit("/b", "/b");
    // "/b" headed the back list, so visiting it counts as a step back: the folder left behind goes
    // to Forward. As a new visit it would have emptied Forward instead.
    EXPECT_EQ(h.Forward, (std::vector<std::string>{"/x=y=/x=y"}));
    // The list is capped at 30. After the visits "/n0" to "/n39" the last one is shown, so Back
    // runs from "/n38" down to "/n9" and the older entries have dropped off its end.
    for (int i = 0; i < 40; ++i)
        h.Visit("/n" + std::to_string(i), "/n" + std::to_string(i));
    EXPECT_EQ(h.Back.size(), 30u);
    EXPECT_EQ(h.Back.front(), "/n38=/n38");
}

TEST(FileBrowser, BackDropDownAndButtonsFollowTheHistory)
{
    BrowserFixture f({});
    for (const char* sub : {"one", "two", "three"})
        fs::create_directory(f.dir.file(sub));
    for (const char* sub : {"one", "two", "three"})
        f.browser->SetBrowserFolder(QString::fromStdString(f.dir.file(sub)));
    // Three entries for four folders shown: "two", "one" and the temporary folder, the latest
    // first. The folder on view is not among them, which is why action 2 is the temporary folder
    // itself.
    ASSERT_EQ(f.browser->menu_prior->actions().size(), 3);
    EXPECT_TRUE(f.browser->btn_fileexpl_prior->isEnabled());
    EXPECT_FALSE(f.browser->btn_fileexpl_next->isEnabled());
    f.browser->menu_prior->actions().at(2)->trigger(); // back three steps: to the folder itself
    EXPECT_EQ(f.browser->CurrentBrowserDir(), f.dir.path().string() + "/");
    EXPECT_EQ(f.browser->menu_next->actions().size(), 3);
    EXPECT_EQ(f.browser->menu_next->actions().at(0)->text().toStdString(), f.dir.file("one"));
    QTest::mouseClick(f.browser->btn_fileexpl_next, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(f.browser->CurrentBrowserDir(), f.dir.file("one") + "/");
    // At this point "two" and "three" lie ahead. Going straight to "three" leaves nothing to go
    // forward to, so the button has to turn grey.
    f.browser->SetBrowserFolder(QString::fromStdString(f.dir.file("three")));
    EXPECT_FALSE(f.browser->btn_fileexpl_next->isEnabled());
    EXPECT_EQ(f.host.Folders.back(), f.dir.file("three") + "/");
    f.browser->Act_FileExpl_FolderUp->trigger();
    EXPECT_EQ(f.browser->CurrentBrowserDir(), f.dir.path().string() + "/");
}

TEST(FileBrowser, FilterMatchesLowerCasedNamesWithWholeCharacters)
{
    BrowserFixture f({"Index.HTML", "about.htm", "style.css", "read.me", "\xC3\x84RGER.txt", "\xC3\xA9.txt", "ab.txt"});
    struct Case {
        const char* typed;
        std::vector<std::string> rows;
    };
    // "htm" has no wildcard and matches inside a name, in either case. "?.*" has to match a
    // one-letter name whose letter takes two bytes, and not "ab.txt"; counting bytes would lose
    // it. The lower-case umlaut has to find its capital, so folding cannot stop at ASCII. A filter
    // of blanks lets all seven files through.
    const Case cases[] = {
        {"htm", {"Index.HTML", "about.htm"}},
        {"*.css", {"style.css"}},
        {"?.*", {"\xC3\xA9.txt"}},
        {"\xC3\xA4rger", {"\xC3\x84RGER.txt"}},
        {"  ", {"Index.HTML", "\xC3\x84RGER.txt", "ab.txt", "about.htm", "read.me", "style.css", "\xC3\xA9.txt"}},
    };
    for (const Case& c : cases) {
        f.browser->Edit_FileBrw_Filter->clear();
        // Typed as a keyboard sends them, letters beyond ASCII among them.
        for (const QChar ch : QString::fromUtf8(c.typed))
            QTest::sendKeyEvent(QTest::Click, f.browser->Edit_FileBrw_Filter, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        std::vector<std::string> expected = c.rows;
        std::sort(expected.begin(), expected.end());
        // There is no wait between the last key and this check: the filter has to take effect
        // while the key is handled.
        EXPECT_EQ(f.Rows(), expected) << c.typed;
    }
    QTest::mouseClick(f.browser->btn_filebrws_filterclear, Qt::LeftButton);
    EXPECT_TRUE(f.browser->Edit_FileBrw_Filter->text().isEmpty());
    EXPECT_EQ(f.Rows().size(), 7u);
}

TEST(FileBrowser, LetterKeysJumpRoundTheListAndEnterOpens)
{
    BrowserFixture f({"apple", "banana", "blueberry", "cherry"});
    // The same keys run in two view styles, each from "apple", so the jump may not depend on which
    // view is shown.
    for (const int style : {3, 2}) {
        f.browser->SetViewStyle(style);
        f.View()->setFocus();
        f.Select("apple");
        struct Step {
            char key;
            const char* lands;
        };
        // The search starts behind the current row and wraps: from "apple", b gives "banana", B
        // gives "blueberry", and b again passes "cherry" and "apple" to reach "banana". A letter
        // that begins no name leaves the current row alone, as z does. Case does not count.
        const Step steps[] = {{'b', "banana"}, {'B', "blueberry"}, {'b', "banana"}, {'z', "banana"}, {'c', "cherry"},
                              {'A', "apple"}};
        for (const Step& s : steps) {
            QTest::keyClick(f.View(), s.key);
            EXPECT_EQ(f.Current(), s.lands) << s.key << " in style " << style;
        }
    }
    // The current row is "apple" again after the last step. Exactly one opened file also shows
    // that none of the letter keys opened something on the way.
    QTest::keyClick(f.View(), Qt::Key_Return);
    EXPECT_EQ(f.host.Opened, std::vector<std::string>{f.dir.file("apple")});
}

TEST(FileBrowser, EnterOnAFolderEntersIt)
{
    BrowserFixture f({"file"});
    fs::create_directory(f.dir.file("sub"));
    // The folder was made after the fixture had listed its own, so it is shown again to wait for
    // the second row before "sub" is selected.
    f.Show(f.dir.path().string());
    f.View()->setFocus();
    f.Select("sub");
    QTest::keyClick(f.View(), Qt::Key_Enter);
    EXPECT_EQ(f.browser->CurrentBrowserDir(), f.dir.file("sub") + "/");
    // A folder must not reach the host as a file to open; entering it is the browser's own work.
    EXPECT_TRUE(f.host.Opened.empty());
}

TEST(FileBrowser, PathComboListsTheFoldersAboveAndGoesWhereItIsTold)
{
    BrowserFixture f({"file"});
    const std::string top = f.dir.path().string(), sub = f.dir.file("sub"), deeper = f.dir.file("sub/deeper");
    fs::create_directories(deeper);
    f.Show(deeper);
    TPathCombo& combo = *f.browser->PathCombo;
    // At least the three folders of the test and the root "/". How many lie between them depends
    // on where the temporary folder is, so the root is looked up from the end.
    ASSERT_GE(combo.count(), 4);
    EXPECT_EQ(combo.itemText(0).toStdString(), deeper);
    EXPECT_EQ(combo.itemText(1).toStdString(), sub);
    EXPECT_EQ(combo.itemText(2).toStdString(), top);
    EXPECT_EQ(combo.itemText(combo.count() - 1).toStdString(), "/");
    EXPECT_EQ(combo.currentText().toStdString(), deeper);

    // Down takes the folder above; the list then starts there.
    combo.setFocus();
    QTest::keyClick(&combo, Qt::Key_Down);
    EXPECT_EQ(f.browser->CurrentBrowserDir(), sub + "/");
    EXPECT_EQ(combo.itemText(0).toStdString(), sub);
    EXPECT_EQ(combo.currentText().toStdString(), sub);

    struct Case {
        std::string typed;
        Qt::Key key;
        std::string shown; // the browser's folder after the key, no trailing "/"
        size_t boxes;
    };
    // A trailing "/" is dropped and ".." is resolved: "sub/deeper/../../sub" goes up twice to the
    // top folder and down to "sub" again. A missing path and a path to a file each bring one
    // message box and leave the folder as it was. Blanks and Escape change nothing and ask
    // nothing, and the box shows the current folder again.
    const Case cases[] = {
        {deeper + "/", Qt::Key_Return, deeper, 0},
        {sub + "/deeper/../../sub", Qt::Key_Enter, sub, 0},
        {top + "/none", Qt::Key_Return, sub, 1},
        {top + "/file", Qt::Key_Return, sub, 1},
        {"   ", Qt::Key_Return, sub, 0},
        {top, Qt::Key_Escape, sub, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Starts each case in "sub", so a case that expects "sub" proves that the browser stayed
        // there or came back, not that the previous case left it there.
        f.Show(sub);
        f.dialogs.Texts.clear();
        combo.setFocus();
        // Selects the text already in the box, so that the typed path replaces it instead of being
        // added to it.
        QTest::keyClick(&combo, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(&combo, QString::fromStdString(c.typed));
        QTest::keyClick(&combo, c.key);
        EXPECT_EQ(f.browser->CurrentBrowserDir(), c.shown + "/");
        EXPECT_EQ(combo.currentText().toStdString(), c.shown);
        EXPECT_EQ(f.dialogs.Texts.size(), c.boxes);
        // Typed text never becomes an entry.
        EXPECT_EQ(combo.itemText(0).toStdString(), c.shown);
        // The second entry is the parent of the first: "sub" below "deeper", the temporary folder
        // below "sub".
        EXPECT_EQ(combo.itemText(1).toStdString(), c.shown == deeper ? sub : top);
    }
}

TEST(FileBrowser, PopupItemsFollowTheSelectedFile)
{
    BrowserFixture f({"page.html", "logo.png", "notes.xyz"});
    // The length is given because the text holds a NUL at its sixth byte; without it the string
    // would end after "<?php" and the file would be plain text.
    WriteFileBytes(f.dir.file("bin.php"), std::string("<?php\0\x01\x02", 8));
    f.WaitForRows();
    struct Case {
        const char* file; // nullptr: nothing selected
        bool open, link, imagetag, filename, include;
    };
    // page.html, logo.png and notes.xyz hold the same line of text, so the differences between
    // them come from their names: the image tag goes to the .png, and text alone does not make a
    // file fit for inclusion. bin.php is claimed by the host and can be opened, but holds control
    // bytes and is not offered for inclusion.
    const Case cases[] = {
        {nullptr, false, false, false, false, false},
        {"page.html", true, true, false, true, true},
        {"logo.png", true, true, true, true, false},
        {"bin.php", true, true, false, true, false},
        {"notes.xyz", false, true, false, true, false},
    };
    for (const Case& c : cases) {
        f.View()->selectionModel()->clearSelection();
        if (c.file)
            f.Select(c.file);
        // Called directly, so the states can be read without opening a menu, which would wait for
        // the user.
        f.browser->UpdateFilePopup();
        const char* name = c.file ? c.file : "(none)";
        EXPECT_EQ(f.browser->pop_open->isEnabled(), c.open) << name;
        EXPECT_EQ(f.browser->pop_copylink->isEnabled(), c.link) << name;
        EXPECT_EQ(f.browser->pop_copyimagetag->isEnabled(), c.imagetag) << name;
        EXPECT_EQ(f.browser->pop_copyfilename->isEnabled(), c.filename) << name;
        EXPECT_EQ(f.browser->pop_copyinclude->isEnabled(), c.include) << name;
    }
}

TEST(FileBrowser, CopyCommandsPutTheirTextOnTheClipboard)
{
    BrowserFixture f({});
    // Mixes both kinds of line end and leaves the last line without one. The copied include has
    // "\r\n" after each of the three lines, so a lone "\n" is widened, "\r\n" is not doubled, and
    // the end marker starts on a line of its own.
    WriteFileBytes(f.dir.file("part.html"), "one\ntwo\r\nthree");
    f.WaitForRows();
    f.Select("part.html");
    f.browser->CopyLink();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "<a href=\"part.html\"></a>");
    f.browser->CopyInclude();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              "<!--esi file=\"part.html\"-->one\r\ntwo\r\nthree\r\n<!--/esi file-->");
}

TEST(FileBrowser, FileManagerGetsTheFolderAsOneFileUrl)
{
    BrowserFixture f({});
    browsertest::UrlCatcher catcher;
    // Qt calls the slot by its name, which is why UrlCatcher is a QObject with a slot "Open". The
    // handler holds for the whole process, so it is taken away again at the end of the test.
    QDesktopServices::setUrlHandler("file", &catcher, "Open");
    // Names that a command line would take apart: blanks and quotes, something that looks like a
    // shell substitution, a leading dash like an option, and a comma. Each has to arrive as a
    // single URL that turns back into the same path.
    for (const char* name : {"a \"b\" $(id)", "-n", "x,y"}) {
        fs::create_directory(f.dir.file(name));
        f.browser->SetBrowserFolder(QString::fromStdString(f.dir.file(name)));
        catcher.Urls.clear();
        f.browser->btn_openwinexpl->trigger();
        ASSERT_EQ(catcher.Urls.size(), 1u) << name;
        EXPECT_EQ(catcher.Urls[0].toLocalFile().toStdString(), f.dir.file(name) + "/") << name;
    }
    QDesktopServices::unsetUrlHandler("file");
    EXPECT_TRUE(f.dialogs.Texts.empty());
}

TEST(FileBrowser, RenamingInPlaceRefusesAnExistingName)
{
    BrowserFixture f({"first.txt", "second.txt"});
    f.View()->setFocus();
    f.Select("first.txt");
    QTest::keyClick(f.View(), Qt::Key_F2);
    // The editor lives in the viewport only while a name is edited, so it has to be looked up
    // after F2 and again for the next rename.
    QWidget* editor = f.View()->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "second.txt");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the delegate commits from the event loop
    EXPECT_EQ(f.dialogs.Texts.size(), 1u);
    EXPECT_EQ(bmtest::ReadFileBytes(f.dir.file("second.txt")), "text\n");
    // The old name still being there, together with the one message box, shows that the rename was
    // refused as a whole.
    EXPECT_TRUE(fs::exists(f.dir.file("first.txt")));
    // While the name is edited, letters are typed, not jumped with.
    QCoreApplication::processEvents(); // the first editor goes
    f.Select("first.txt");
    QTest::keyClick(f.View(), Qt::Key_F2);
    editor = f.View()->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    // With the list itself in focus this letter would jump to "second.txt". Here it has to land in
    // the editor and become the file's new name.
    QTest::keyClicks(editor, "s");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the delegate commits from the event loop
    f.WaitForRows();
    EXPECT_TRUE(fs::exists(f.dir.file("s")));
}

// Folder and file names as an old site holds them: a Latin-1 byte, no UTF-8, beside the same name in UTF-8.
struct LatinNames {
    static constexpr const char* kLatin = "caf\xE9";       // shown as "café"
    static constexpr const char* kUtf8 = "caf\xC3\xA9";    // "café" too
    static constexpr const char* kLatinFile = "a\xE9.php"; // "aé.php"
    static constexpr const char* kShownFile = "a\xC3\xA9.php";
    // Each folder gets a different file, so a listing tells which of the two was really entered
    // although both carry the same caption. The names are put together as bytes and reach the disk
    // unchanged.
    static void Make(const bmtest::TempDir& dir)
    {
        fs::create_directory(dir.file(kLatin));
        fs::create_directory(dir.file(kUtf8));
        WriteFileBytes(dir.file(std::string(kLatin) + "/" + kLatinFile), "<?php\n");
        WriteFileBytes(dir.file(std::string(kUtf8) + "/b.txt"), "b\n");
    }
};

// The items of the tree under index, by what they show.
std::vector<QModelIndex> TreeChildren(QTreeView& tree, const QModelIndex& index)
{
    // Expanding comes before counting, because a model that loads folders on demand may have no
    // rows under an item until it is opened.
    tree.expand(index);
    std::vector<QModelIndex> children;
    for (int i = 0; i < tree.model()->rowCount(index); ++i)
        children.push_back(tree.model()->index(i, 0, index));
    return children;
}

void ClickTreeItem(QTreeView& tree, const QModelIndex& index)
{
    // The item is brought into view first; otherwise the middle of its rectangle could lie outside
    // the viewport and the click would miss it.
    tree.scrollTo(index);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(index).center());
}

TEST(FileBrowser, AFolderNamedInLatinOneIsEnteredListedAndOpenedByItsBytes)
{
    BrowserFixture f({});
    LatinNames::Make(f.dir);
    const std::string latin = f.dir.file(LatinNames::kLatin), utf8 = f.dir.file(LatinNames::kUtf8);
    // The folders were made after the browser had read the tree, so it is read again before its
    // items are counted.
    f.browser->RefreshTree();
    QTreeView& tree = *f.browser->DirTree;
    const std::vector<QModelIndex> shown = TreeChildren(tree, tree.currentIndex());
    ASSERT_EQ(shown.size(), 2u);
    // Both show as "café"; each is its own folder.
    for (const QModelIndex& item : shown)
        EXPECT_EQ(item.data().toString(), QString::fromUtf8("caf\xC3\xA9"));
    tree.setFocus();
    // Among equal captions the Latin-1 folder is expected second: its byte E9 sorts after C3, the
    // first byte of the UTF-8 letter. The Up and Down keys below depend on the same order.
    ClickTreeItem(tree, shown[1]);
    EXPECT_EQ(f.browser->CurrentBrowserDir(), latin + "/");
    EXPECT_EQ(f.host.Folders.back(), latin + "/");
    f.WaitForRows();
    EXPECT_EQ(f.Rows(), std::vector<std::string>{LatinNames::kShownFile});
    // The keys go from one to the other and back.
    QTest::keyClick(&tree, Qt::Key_Up);
    EXPECT_EQ(f.browser->CurrentBrowserDir(), utf8 + "/");
    EXPECT_EQ(f.Rows(), std::vector<std::string>{"b.txt"});
    QTest::keyClick(&tree, Qt::Key_Down);
    EXPECT_EQ(f.browser->CurrentBrowserDir(), latin + "/");
    EXPECT_EQ(f.browser->PathCombo->currentText(), BytesToQString(latin));

    // The file: Enter and a double click open its own bytes.
    const std::string file = latin + "/" + LatinNames::kLatinFile;
    for (const int style : {3, 2}) {
        f.browser->SetViewStyle(style);
        f.View()->setFocus();
        f.Select(LatinNames::kShownFile);
        // The row was found by its UTF-8 caption, but the path has to carry the single byte E9. A
        // path rebuilt from the caption would name a file that does not exist.
        EXPECT_EQ(f.browser->SelectedPath(), file);
        f.host.Opened.clear();
        QTest::keyClick(f.View(), Qt::Key_Return);
        const QRect place = f.View()->visualRect(f.View()->currentIndex());
        QTest::mouseClick(f.View()->viewport(), Qt::LeftButton, {}, place.center());
        QTest::mouseDClick(f.View()->viewport(), Qt::LeftButton, {}, place.center());
        // Two entries from three inputs: Enter opens, the single click only selects, and the
        // double click opens again.
        EXPECT_EQ(f.host.Opened, (std::vector<std::string>{file, file})) << "style " << style;
    }

    // Up (a step back, as the folder above was the one before), then Forward: the history holds the bytes.
    f.browser->Act_FileExpl_FolderUp->trigger();
    EXPECT_EQ(f.browser->CurrentBrowserDir(), f.dir.path().string() + "/");
    QTest::mouseClick(f.browser->btn_fileexpl_next, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(f.browser->CurrentBrowserDir(), latin + "/");
    // So does the path combo: below the folder shown, the one above it.
    fs::create_directory(latin + "/deep");
    f.browser->SetBrowserFolderBytes(latin + "/deep");
    EXPECT_EQ(f.browser->CurrentBrowserDir(), latin + "/deep/");
    TPathCombo& combo = *f.browser->PathCombo;
    combo.setFocus();
    QTest::keyClick(&combo, Qt::Key_Down);
    EXPECT_EQ(f.browser->CurrentBrowserDir(), latin + "/");
    EXPECT_TRUE(f.dialogs.Texts.empty());
}

TEST(FileBrowser, RenamingInPlaceKeepsTheFoldersBytes)
{
    BrowserFixture f({});
    LatinNames::Make(f.dir);
    const std::string latin = f.dir.file(LatinNames::kLatin);
    WriteFileBytes(latin + "/taken.txt", "t\n");
    f.Show(latin);
    struct Case {
        const char* typed;
        const char* kept; // the file's name afterwards, bytes
        size_t boxes;
    };
    // The first name is taken, so one box appears and the file keeps its Latin-1 name. That leaves
    // it in place for the second case, which gives it a UTF-8 name inside a folder that stays
    // Latin-1. The order of the cases matters, as both start from the old file.
    const Case cases[] = {
        {"taken.txt", LatinNames::kLatinFile, 1},
        {"b\xC3\xA9.php", "b\xC3\xA9.php", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        f.dialogs.Texts.clear();
        f.View()->setFocus();
        f.Select(LatinNames::kShownFile);
        QTest::keyClick(f.View(), Qt::Key_F2);
        auto* editor = f.View()->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        for (const QChar ch : QString::fromUtf8(c.typed))
            QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the delegate commits from the event loop
        QCoreApplication::processEvents(); // and its editor goes
        EXPECT_EQ(f.dialogs.Texts.size(), c.boxes);
        EXPECT_EQ(bmtest::ReadFileBytes(latin + "/" + c.kept), "<?php\n");
        EXPECT_EQ(bmtest::ReadFileBytes(latin + "/taken.txt"), "t\n");
    }
    EXPECT_FALSE(fs::exists(latin + "/" + LatinNames::kLatinFile));
    // The renamed file stays selected, and its path joins the folder's old bytes to the new name's
    // UTF-8.
    EXPECT_EQ(f.browser->SelectedPath(), latin + "/b\xC3\xA9.php");
    EXPECT_EQ(f.browser->CurrentBrowserDir(), latin + "/");
}

TEST(FileBrowser, ChangesFromOutsideShowInTheTreeAndTheList)
{
    BrowserFixture f({});
    LatinNames::Make(f.dir);
    const std::string latin = f.dir.file(LatinNames::kLatin);
    f.Show(latin);
    QTreeView& tree = *f.browser->DirTree;
    const QModelIndex folder = tree.currentIndex();
    EXPECT_TRUE(TreeChildren(tree, folder).empty());
    WriteFileBytes(latin + "/new\xE9.txt", "n\n");
    fs::create_directory(latin + "/sub\xE9");
    // No refresh is asked for: the new file and folder have to come in through the browser's own
    // watching of the folder.
    f.WaitForRows();
    EXPECT_EQ(f.Rows(), (std::vector<std::string>{LatinNames::kShownFile, "new\xC3\xA9.txt", "sub\xC3\xA9"}));
    // The tree is waited for separately, since the list having its rows does not mean that the
    // tree has taken in the new folder yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree.model()->rowCount(tree.currentIndex()) == 1; }, 5000));
    EXPECT_EQ(tree.model()->index(0, 0, tree.currentIndex()).data().toString(), QString::fromUtf8("sub\xC3\xA9"));
    // The shown folder goes: the browser goes up to its parent, not on to the folder beside it.
    fs::remove_all(latin);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.browser->CurrentBrowserDir() == f.dir.path().string() + "/"; }, 5000))
        << f.browser->CurrentBrowserDir();
    EXPECT_EQ(TreeChildren(tree, tree.currentIndex()).size(), 1u);
}

// Adds a record of the status bar's texts to the host, so a test can count how often the browser
// speaks up.
struct StatusHost : FakeHost {
    std::vector<std::string> Status;
    void ShowStatusText(const std::string& text) override { Status.push_back(text); }
};

// Where no inotify instance is left, the browser says once, in the status bar, that it cannot follow; F5
// reads the folder all the same. With a watcher it says nothing.
TEST(FileBrowser, WithoutAWatcherItSaysOnceThatItCannotFollowAndF5ReadsTheFolder)
{
    bmtest::TempDir dir;
    WriteFileBytes(dir.file("a.txt"), "x\n");
    fs::create_directory(dir.file("sub"));
    bmtest::TRecordingDialogs dialogs;
    StatusHost host;
    std::unique_ptr<TFileBrowser> browser;
    {
        // The limit holds only inside this block, around the constructor. The browser has to fail
        // to get its watcher there, while everything after the block can open folders and files
        // again.
        const bmtest::TOpenFileLimit none(bmtest::LowestFreeDescriptor());
        ASSERT_TRUE(none.Set);
        browser = std::make_unique<TFileBrowser>(host);
    }
    browser->resize(900, 500);
    browser->show();
    browser->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(browser.get()));
    browser->SetBrowserFolderBytes(dir.file("sub"));
    browser->SetBrowserFolderBytes(dir.path().string());
    // Two folders were shown and still there is one text: the message belongs to the browser, not
    // to each folder it shows.
    ASSERT_EQ(host.Status.size(), 1u);
    EXPECT_NE(host.Status[0].find("cannot follow"), std::string::npos) << host.Status[0];
    TFolderListModel* model = browser->FileModel();
    EXPECT_EQ(model->rowCount(), 2);
    WriteFileBytes(dir.file("b.txt"), "x\n");
    browser->FileView()->setFocus();
    QTest::keyClick(browser->FileView(), Qt::Key_F5);
    // The third row has to be there as soon as the key is handled. Without a watcher nothing else
    // would bring it in, so F5 itself must read the folder.
    EXPECT_EQ(model->rowCount(), 3);

    // The counterpart, built with descriptors to spare: it must stay silent, or the message would
    // say nothing about the missing watcher.
    StatusHost watched;
    TFileBrowser following(watched);
    following.SetBrowserFolderBytes(dir.path().string());
    EXPECT_TRUE(watched.Status.empty());
}

TEST(FileBrowser, ScanWhileScanningAsksAndNoLetsItGoOn)
{
    BrowserFixture f({});
    for (int i = 0; i < 30; ++i)
        WriteFileBytes(f.dir.file("p" + std::to_string(i) + ".png"), "not really");
    bmtest::TScriptedDialogs answers;
    // Takes the question in place of the fixture's recorder and answers No. The scan has to go on,
    // so Cancelled() stays false; the Yes given later sets it.
    answers.Answers = {mrNo};
    f.browser->btn_ScanThumbs->trigger();
    ASSERT_TRUE(f.browser->ThumbsListView->Scanning());
    f.browser->btn_ScanThumbs->trigger();
    EXPECT_EQ(answers.Texts, std::vector<std::string>{"Scanning already in Progress. Cancel Scan?"});
    EXPECT_FALSE(f.browser->ThumbsListView->Cancelled());
    answers.Answers = {mrYes};
    f.browser->btn_ScanThumbs->trigger();
    EXPECT_TRUE(f.browser->ThumbsListView->Cancelled());
    // Waits for the cancelled scan to finish before the fixture removes the folder it reads from.
    f.browser->ThumbsListView->WaitForScan();
}

} // namespace browsertest
