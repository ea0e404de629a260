/*
 * Drives the main window from start to exit, with real files in temporary folders, and checks the
 * open windows, the dialog texts, the status panels and the bytes left on disk. Settings are read
 * by Start, so a test that needs special ones writes them under Conf first; Close saves them, so
 * the files are examined after it. In between, the form is worked through its own calls, through
 * actions and through simulated keys and clicks. The fixture's dialogs object stands between the
 * two sides: Answers supplies the replies in order and Texts collects what was said, so its size
 * tells how many questions came up.
 */
#include "main_window.h"
#include "app/documents/html_child_form.h"
#include "app/documents/image_child_form.h"
#include "assist/dir2url/dir2url_collection.h"
#include "app/documents/document_creation.h"
#include "app/main/document_commands.h"
#include "app/main/main_actions.h"
#include "assist/webutil/web_func.h"
#include "settings/auto_options.h"
#include "settings/file_profiles.h"
#include "settings/folders.h"
#include "settings/ini_file.h"
#include "settings/manual_options.h"
#include <QAction>
#include <QTimer>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <filesystem>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace mainwin;

namespace {

// Lists windows by creation, not by stacking, so the result does not depend on which window is in
// front and can be compared with a fixed list.
std::vector<std::string> WindowFiles(TMainForm& form)
{
    // The cast result is used without a check: a subwindow in the area has to be a TMDIChildForm.
    std::vector<std::string> names;
    for (QMdiSubWindow* sub : form.MDIArea->subWindowList(QMdiArea::CreationOrder))
        names.push_back(qobject_cast<TMDIChildForm*>(sub)->FileName());
    return names;
}

// Every file of a folder with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& folder)
{
    // Keyed by path, so the order in which the folder is walked does not matter. A folder gets an
    // entry with an empty string, so an empty folder that appears or vanishes also makes two
    // snapshots differ.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        files[entry.path().string()] = entry.is_regular_file() ? bmtest::ReadFileBytes(entry.path().string()) : "";
    return files;
}

} // namespace

TEST_F(MainWindowTest, OpenFileExDecidesByProfileImageAndContent)
{
    // The cases share one run of the program. Each is a file name with its content, the reply to
    // give and what must come of it.
    Start();
    struct Case {
        const char* name;
        std::string bytes;
        int answer;          // to "Unknown filetype!", when asked
        bool asked, opened;
        const char* kind;    // the window class opened
    };
    // The length is passed because the third byte is zero: built from the bare literal, the string
    // would end after two bytes.
    const std::string binary("\x01\x02\0\x03", 4);
    const std::vector<Case> cases = {
        {"page.php", "<?php echo 1; ?>", mrNo, false, true, "THTMLChildForm"},         // a profile lists .php
        {"picture.png", PngBytes(), mrNo, false, true, "TImageChildForm"},             // an image extension
        {"notes.xyz", "plain words\r\nand more\r\n", mrNo, false, true, "THTMLChildForm"}, // looks like text
        {"data.bin", binary, mrNo, true, false, ""},                                    // unknown, refused
        {"data2.bin", binary, mrYes, true, true, "THTMLChildForm"},                     // unknown, confirmed
        {"empty.xyz", "", mrNo, true, false, ""},                                       // empty is not text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = File(c.name, c.bytes);
        // Windows of earlier cases stay open, so the count is compared with the one before this
        // case and not with a fixed number.
        const int before = Windows();
        dialogs.Texts.clear();
        // An answer is laid ready even where no question is expected; an unexpected question then
        // shows up in the count of Texts.
        dialogs.Answers = {c.answer};
        form->OpenFileEx(file, true);
        EXPECT_EQ(dialogs.Texts.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(dialogs.Texts[0], "Unknown filetype! Open \"" + file + "\"?");
        }
        // An ASSERT, because the lines below look at the active window, which would be one from an
        // earlier case if nothing had opened.
        ASSERT_EQ(Windows(), before + (c.opened ? 1 : 0));
        if (c.opened) {
            QMdiSubWindow* active = form->MDIArea->activeSubWindow();
            ASSERT_NE(active, nullptr);
            // The class name is compared for an exact match; a qobject_cast would also accept a
            // derived class.
            EXPECT_STREQ(active->metaObject()->className(), c.kind);
            EXPECT_EQ(qobject_cast<TMDIChildForm*>(active)->FileName(), file);
        }
    }
}

// A program opened after "Unknown filetype!" is answered Yes: read-only in title and status bar, the
// keyboard's edits and Ctrl+S leave its bytes alone.
TEST_F(MainWindowTest, AProgramOpenedAnywayIsReadOnly)
{
    Start();
    const std::string file = files.file("ls");
    // A real executable gives content that is surely not text. The test works on a copy, so a key
    // that got through would change only that copy.
    std::filesystem::copy_file("/bin/ls", file);
    const std::string bytes = bmtest::ReadFileBytes(file);
    dialogs.Answers = {mrYes};
    form->OpenFile(file);
    ASSERT_EQ(dialogs.Texts.size(), 1u);
    EXPECT_EQ(dialogs.Texts[0], "Unknown filetype! Open \"" + file + "\"?");
    // The cast also checks that the file landed in the text editor window, whose Editor is needed
    // for the keys below.
    auto* window = qobject_cast<THTMLChildForm*>(form->MDIArea->activeSubWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle().toStdString(), file + " [read-only]");
    EXPECT_EQ(form->StatusPanels.back()->text().toStdString(), "Read-only: \"" + file + "\" is not a text file.");

    window->Editor->setFocus();
    // Three different ways to change the file: inserting, deleting and saving.
    QTest::keyClicks(window->Editor, "x");
    QTest::keyClick(window->Editor, Qt::Key_Backspace);
    QTest::keyClick(window->Editor, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(window->GetState() & StateBit(dsModified));
    // Still the one question from opening: neither the keys nor Ctrl+S brought up another.
    EXPECT_EQ(dialogs.Texts.size(), 1u);
    // Compared inside EXPECT_TRUE so that a failure does not print the whole binary.
    EXPECT_TRUE(bmtest::ReadFileBytes(file) == bytes);
}

// A CR LF page typed into and saved with Ctrl+S keeps CR LF on every line, with "Unix Linebreaks" on
// and after it was toggled off.
TEST_F(MainWindowTest, ACrLfPageKeepsItsLineEndsThroughCtrlS)
{
    Start();
    std::string expected;
    for (int i = 0; i < 96; ++i)
        expected += "define( 'LINE_" + std::to_string(i) + "', '' );\r\n";
    const std::string file = File("wp-config-sample.php", expected);
    QAction* unix = form->Actions->Act_Opt_UnixLineBreaks;
    // The rounds below count on the option being on at the start.
    ASSERT_TRUE(unix->isChecked());
    form->OpenFile(file);
    auto* window = qobject_cast<THTMLChildForm*>(form->MDIArea->activeSubWindow());
    ASSERT_NE(window, nullptr);
    window->Editor->setFocus();
    // Round 0 saves with the option on, then turns it off; round 1 saves with it off, then turns
    // it on again. That is why isChecked() must equal "round == 1" after the trigger.
    for (int round = 0; round < 2; ++round) {
        QTest::keyClicks(window->Editor, "x");
        // The caret stays at the top of the file, so after round 1 the text begins "xxdefine(" and
        // the CR LF pairs are all as they were.
        expected = "x" + expected;
        QTest::keyClick(window->Editor, Qt::Key_S, Qt::ControlModifier);
        EXPECT_FALSE(window->GetState() & StateBit(dsModified));
        EXPECT_EQ(bmtest::ReadFileBytes(file), expected) << round;
        unix->trigger();
        EXPECT_EQ(unix->isChecked(), round == 1);
    }
}

TEST_F(MainWindowTest, TheStatusBarNamesTheActiveDocumentsCodePage)
{
    Start();
    // The same word in two encodings: the single byte E9 before "<" is not valid UTF-8, while C3
    // A9 is the UTF-8 form of the same letter.
    const std::string old = File("old.html", "<p>caf\xE9</p>\n");
    const std::string fresh = File("new.html", "<p>caf\xC3\xA9</p>\n");
    QLabel* panel = form->StatusPanels[6];
    form->OpenFile(old);
    EXPECT_EQ(panel->text(), "Windows-1252");
    form->OpenFile(fresh);
    EXPECT_EQ(panel->text(), "UTF-8");
    // The file already has a window, so this only activates it. The panel has to follow the change
    // of window, not just the loading of a file.
    form->OpenFile(old);
    EXPECT_EQ(panel->text(), "Windows-1252") << "brought forward again";
    form->MDIArea->closeAllSubWindows();
    // The panels need not be empty as soon as the windows are told to close, so events are
    // processed for up to five seconds until the caret's panel is.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->StatusPanels[3]->text().isEmpty(); }, 5000));
    EXPECT_EQ(panel->text(), "") << "as the caret's line";
}

// A language file made for the Windows program is Windows-1252: its letters show in the menus as in the dialogs.
TEST_F(MainWindowTest, AWindows1252LanguageFileShowsItsLettersInTheMenus)
{
    namespace fs = std::filesystem;
    // The library folder is rebuilt as a real folder whose entries link to the source tree, all
    // but "lang". The language file can then be written without touching the sources. fs::remove
    // takes away a single entry and would throw on a folder with content.
    const fs::path lib = program.path() / "lib";
    fs::remove(lib);
    fs::create_directory(lib);
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(BM_SOURCE_DIR) / "lib"))
        if (e.path().filename() != "lang")
            fs::create_directory_symlink(e.path(), lib / e.path().filename());
    fs::create_directories(lib / "lang");
    // The literal is split after \xDF because a hex escape takes every hex digit that follows, and
    // the "e" of "en" is one. In \xE4 the next letter is "t", which ends the escape by itself.
    bmtest::WriteFileBytes((lib / "lang" / "windows.lng").string(),
                           "[PhraseTranslator]\n&Close=Schl&i\xDF" "en\n&File=D\xE4tei\n");
    bmtest::WriteFileBytes(Conf("manconf.ini"), "[PhraseTranslator]\nLanguage=windows.lng\n");
    Start();
    EXPECT_EQ(form->Actions->Act_FileClose->text(), QString::fromUtf8("Schl&i\xC3\x9F" "en"));
    QStringList menuTexts;
    // findChildren searches the whole tree below the form, so submenus are covered as well. Titles
    // and action texts go into one list, since a phrase can be used in either.
    for (QMenu* menu : form->findChildren<QMenu*>()) {
        menuTexts << menu->title();
        for (QAction* a : menu->actions())
            menuTexts << a->text();
    }
    EXPECT_TRUE(menuTexts.contains(QString::fromUtf8("D\xC3\xA4tei"))) << "a menu's title";
    EXPECT_TRUE(menuTexts.contains(QString::fromUtf8("Schl&i\xC3\x9F" "en"))) << "an action in its menu";
    // U+FFFD is what a decoder puts in place of bytes it cannot read, so finding one would mean
    // the file was taken for UTF-8.
    EXPECT_FALSE(menuTexts.join(u'|').contains(QChar(0xFFFD))) << menuTexts.join(u'|').toStdString();
}

TEST_F(MainWindowTest, OpenFileExBringsAnOpenFileForwardAndIgnoresAMissingOne)
{
    Start();
    const std::string first = File("a.php", "<?php ?>");
    const std::string second = File("b.css", "p { }");
    // The last file of the list ends up in front, which gives the checks below a known active
    // window.
    form->OpenFiles({first, second});
    ASSERT_EQ(Windows(), 2);
    EXPECT_EQ(qobject_cast<TMDIChildForm*>(form->MDIArea->activeSubWindow())->FileName(), second);

    // A relative name and a name with ".." mean the same file.
    const std::string here = std::filesystem::current_path().string();
    std::filesystem::current_path(files.path());
    form->OpenFileEx("./sub/../a.php", false); // not brought forward
    EXPECT_EQ(qobject_cast<TMDIChildForm*>(form->MDIArea->activeSubWindow())->FileName(), second);
    form->OpenFile("a.php");
    // The working directory belongs to the whole process, so it is put back before the checks go
    // on.
    std::filesystem::current_path(here);
    EXPECT_EQ(Windows(), 2);
    EXPECT_EQ(qobject_cast<TMDIChildForm*>(form->MDIArea->activeSubWindow())->FileName(), first);

    // Neither name opens a window or asks anything: a path that is not an existing regular file is
    // passed over in silence.
    form->OpenFile(files.file("missing.php"));
    form->OpenFile(files.path().string()); // a folder is no file
    EXPECT_EQ(Windows(), 2);
    EXPECT_TRUE(dialogs.Texts.empty());
}

// A hard link is another name of the same file: opening it brings the window on the file forward, as a
// symbolic link does, while a copy of the same bytes is a file of its own.
TEST_F(MainWindowTest, AnOpenFileOpenedThroughAHardLinkBringsItsWindowForward)
{
    Start();
    const std::string page = File("page.php", "<?php echo 1; ?>");
    const std::string other = File("other.css", "p { }");
    const std::string hard = files.file("sub/hard.php"), soft = files.file("soft.php"), copy = File("copy.php", "<?php echo 1; ?>");
    // The folder must exist before the link is made in it, as link() creates no folders.
    std::filesystem::create_directory(files.file("sub"));
    ASSERT_EQ(::link(page.c_str(), hard.c_str()), 0);
    std::filesystem::create_symlink(page, soft);
    form->OpenFiles({page, other});
    ASSERT_EQ(Windows(), 2);
    for (const std::string& name : {hard, soft}) {
        SCOPED_TRACE(name);
        // The other window is put in front first; otherwise the page would already be active and
        // the next step would prove nothing.
        form->OpenFile(other);
        ASSERT_EQ(qobject_cast<TMDIChildForm*>(form->MDIArea->activeSubWindow())->FileName(), other);
        form->OpenFile(name);
        EXPECT_EQ(Windows(), 2);
        // The window keeps the name it was opened under, not the name of the link used to reach
        // it.
        EXPECT_EQ(qobject_cast<TMDIChildForm*>(form->MDIArea->activeSubWindow())->FileName(), page);
    }
    form->OpenFile(copy);
    EXPECT_EQ(Windows(), 3);
    EXPECT_EQ(qobject_cast<TMDIChildForm*>(form->MDIArea->activeSubWindow())->FileName(), copy);
}

TEST_F(MainWindowTest, CommandLineFilesOpenAtTheSplashTickAfterTheReopenList)
{
    const std::string a = File("a.php", "<?php ?>"), b = File("b.html", "<p>"), c = File("c.css", "p {}");
    // ReOpenFiles=1 turns the list on, and the list itself is in "autoconf.ini". Both files have
    // to be written before Start reads them.
    bmtest::WriteFileBytes(Conf("manconf.ini"), "[PhraseTranslator]\nLanguage=english.lng\n[Editor]\nReOpenFiles=1\n");
    bmtest::WriteFileBytes(Conf("autoconf.ini"), "[ReOpenFiles]\nF1=" + b + "\nF2=" + a + "\n");
    Start({c, files.file("none.php")});
    // The list gives b and a in its own order, then c comes from the command line. The missing
    // "none.php" leaves no window and does not stop the start.
    EXPECT_EQ(WindowFiles(*form), (std::vector<std::string>{b, a, c}));
    EXPECT_EQ(qobject_cast<TMDIChildForm*>(form->MDIArea->activeSubWindow())->FileName(), c);
    // The list is used up by the start, so a later exit begins with an empty one.
    EXPECT_TRUE(form->AutoOptions->ReOpenFiles.empty());
}

TEST_F(MainWindowTest, ExitRefusedByTheSecondOfThreeWindows)
{
    Start();
    const std::string a = File("a.txt", "one"), b = File("b.txt", "two"), c = File("c.txt", "three");
    form->OpenFiles({a, b, c});
    // Each document is typed into so that each would ask about saving at the exit.
    for (QMdiSubWindow* sub : form->MDIArea->subWindowList()) {
        auto* window = qobject_cast<THTMLChildForm*>(sub);
        form->MDIArea->setActiveSubWindow(window);
        QTest::keyClicks(window->Editor, "x");
        ASSERT_TRUE(window->GetState() & StateBit(dsModified));
    }
    // From the last: c is not saved and closes, b refuses.
    dialogs.Answers = {mrNo, mrCancel};
    EXPECT_FALSE(form->close());
    // The refusal stops the exit at b: c is already gone, a was not asked, and the form stays
    // usable with two windows.
    EXPECT_EQ(WindowFiles(*form), (std::vector<std::string>{a, b}));
    // The broken-off exit leaves c in the list in memory.
    EXPECT_EQ(form->AutoOptions->ReOpenFiles, std::vector<std::string>{c});
    EXPECT_EQ(dialogs.Texts.size(), 2u);

    // The next exit builds the list from the windows it closes.
    dialogs.Answers = {mrNo, mrNo};
    EXPECT_TRUE(Close());
    const TIniFile autoconf(Conf("autoconf.ini"));
    // Windows are closed from the last, so b comes before a. The c left over from the refused exit
    // must not turn up here.
    EXPECT_EQ(ReadNumberedList(autoconf, "ReOpenFiles"), (std::vector<std::string>{b, a}));
    EXPECT_EQ(bmtest::ReadFileBytes(c), "three"); // nothing was saved
}

TEST_F(MainWindowTest, AnUnnamedDocumentIsNotInTheReopenList)
{
    Start();
    const std::string a = File("a.php", "<?php ?>");
    form->OpenFile(a);
    // A window made without a file has only a caption, "Untitled1", which could not be opened
    // again.
    ASSERT_NE(CreateDocumentWindow(*form->Workspace, dkText, "Untitled1"), nullptr);
    const std::string gone = File("gone.php", "<?php ?>");
    form->OpenFile(gone);
    // Deleted while its window is open: of three windows at the exit, only a has both a name and a
    // file on disk.
    std::filesystem::remove(gone);
    ASSERT_EQ(Windows(), 3);
    EXPECT_TRUE(Close());
    EXPECT_EQ(ReadNumberedList(TIniFile(Conf("autoconf.ini")), "ReOpenFiles"), std::vector<std::string>{a});
}

TEST_F(MainWindowTest, SkippedFileProfilesAreNotWrittenBack)
{
    Start();
    EXPECT_TRUE(form->FileProfilesLoaded());
    EXPECT_GT(form->FileProfiles->Count(), 0);
    EXPECT_TRUE(Close());
    // The first start wrote the index; a comment of the user's shows whether it is written again.
    const std::string index = Conf("fileprofs.xml");
    // The program writes the index from the profiles it holds, so a comment added by hand does not
    // outlive a save and serves as a marker.
    const std::string mine = bmtest::ReadFileBytes(index) + "<!-- mine -->\n";
    bmtest::WriteFileBytes(index, mine);

    // With this step skipped the collection is empty. Saving it at the exit would replace the
    // user's index with an empty one, which is what FileProfilesLoaded() guards against.
    Start({"--i=fileprofiles"});
    EXPECT_FALSE(form->FileProfilesLoaded());
    EXPECT_EQ(form->FileProfiles->Count(), 0);
    form->OpenFile(File("a.php", "<?php ?>")); // still opens, as text
    EXPECT_EQ(Windows(), 1);
    EXPECT_TRUE(Close());
    EXPECT_EQ(bmtest::ReadFileBytes(index), mine);

    // The counter-check: a run with the profiles loaded does write the index, so the marker really
    // does reveal a save.
    Start();
    EXPECT_TRUE(Close());
    EXPECT_NE(bmtest::ReadFileBytes(index), mine);
}

TEST_F(MainWindowTest, AReadOnlyConfigurationFolderGetsNothingWritten)
{
    const std::string a = File("a.php", "<?php ?>");
    const auto before = Snapshot(program.file("conf"));
    // The check is replaced for every folder, so the result does not depend on the rights of the
    // user who runs the tests. It must be in place before Start, and the snapshot is taken earlier
    // still, so that files made during the start would count too.
    const TDirectoryCheck old = SetDirectoryWritableCheck([](const std::string&) { return false; });
    Start({a});
    ASSERT_EQ(Windows(), 1);
    // Gives the exit a changed setting that it would otherwise save.
    form->ManualOptions->TabStop = 7;
    EXPECT_TRUE(Close());
    // Restored only after Close, because the saves at the exit need the replaced check; left in
    // place it would affect later tests.
    SetDirectoryWritableCheck(old);
    EXPECT_EQ(Snapshot(program.file("conf")), before);
}

TEST_F(MainWindowTest, EveryExitSaveIsTriedWhenOneFails)
{
    Start({File("a.php", "<?php ?>")});
    // A folder where "manconf.ini" should be: that save fails, the later ones still run.
    std::filesystem::remove(Conf("manconf.ini"));
    // A folder cannot be replaced by a file of the same name, so this save fails whatever the
    // rights of the user are.
    std::filesystem::create_directory(Conf("manconf.ini"));
    testing::internal::CaptureStderr();
    EXPECT_TRUE(Close());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("manconf.ini not saved"), std::string::npos) << err;
    ASSERT_EQ(dialogs.Texts.size(), 1u) << "said in the window too";
    EXPECT_NE(dialogs.Texts[0].find("The settings could not be kept"), std::string::npos) << dialogs.Texts[0];
    EXPECT_NE(dialogs.Texts[0].find(Conf("manconf.ini")), std::string::npos) << dialogs.Texts[0];
    // The reopen list and the file profiles are looked at separately, as each is a save of its own
    // that must survive the first failure.
    EXPECT_EQ(ReadNumberedList(TIniFile(Conf("autoconf.ini")), "ReOpenFiles"), std::vector<std::string>{files.file("a.php")});
    EXPECT_TRUE(std::filesystem::exists(Conf("fileprofs.xml")));
}

// A settings file the exit may not replace (made read-only by the user, or too large to read) is said
// once, at the start, in the window, and stays as it was through the run and its exit.
TEST_F(MainWindowTest, ASettingsFileThatCannotBeKeptIsSaidOnceAndLeftAsItIs)
{
    struct Case {
        const char* name;
        // Returns void because the ASSERT macros need that. A failed one leaves only the lambda,
        // not the test.
        std::function<void(const std::string& path)> make;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"manconf.ini", [](const std::string& path) { ASSERT_EQ(::chmod(path.c_str(), 0444), 0); }, "read-only"},
        {"autoconf.ini",
         [](const std::string& path) {
             bmtest::WriteFileBytes(path, "[Main]\r\nShow=1\r\n");
             // One byte over the limit, the smallest size that is refused. resize_file fills the
             // added part with zeros.
             std::filesystem::resize_file(path, uintmax_t(TIniFile::kMaxFileSize) + 1);
         },
         "could not be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Conf(c.name);
        c.make(path);
        const std::string bytes = bmtest::ReadFileBytes(path);
        // The word "struct" is needed here, as stat is also the name of the function called below.
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        dialogs.Texts.clear();
        Start({File("a.php", "<?php ?>")});
        ASSERT_EQ(dialogs.Texts.size(), 1u);
        EXPECT_NE(dialogs.Texts[0].find(path + ": "), std::string::npos) << dialogs.Texts[0];
        EXPECT_NE(dialogs.Texts[0].find(c.why), std::string::npos) << dialogs.Texts[0];
        // One change for each settings file: the tab stop belongs to "manconf.ini", the window's
        // position to "autoconf.ini". Either case therefore has something to save.
        form->ManualOptions->TabStop = 7;
        form->setGeometry(100, 100, 500, 400);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(Close());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(std::string(c.name) + " not saved"), std::string::npos) << err;
        EXPECT_EQ(dialogs.Texts.size(), 1u) << "said once a run";
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        // A save that writes a new file and renames it over the old one gives another inode, even
        // when the bytes are equal.
        EXPECT_EQ(after.st_ino, before.st_ino) << "not replaced";
        EXPECT_TRUE(bmtest::ReadFileBytes(path) == bytes);
        // The next case expects exactly one message, so this file has to be writable again and the
        // oversized one must go.
        ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
        if (std::string(c.name) == "autoconf.ini")
            std::filesystem::remove(path);
    }
}

TEST_F(MainWindowTest, TheWindowPlacementIsKeptAcrossRuns)
{
    Start();
    form->setGeometry(120, 90, 640, 480);
    // Read back from the form, since the window system may not grant exactly what was asked for.
    const QRect placed = form->geometry();
    EXPECT_TRUE(Close());
    TWindowPlacementRec rec;
    ReadWindowPlacement(TIniFile(Conf("autoconf.ini")), "MainForm", rec);
    EXPECT_EQ(rec.Left, placed.left());
    // Right is the edge just past the window, unlike QRect::right(), which is one less. With left
    // 120 and width 640, Right is 760 while QRect::right() gives 759.
    EXPECT_EQ(rec.Right - rec.Left, placed.width());
    EXPECT_EQ(rec.Show, 1);

    Start();
    // Only the size is compared, as the position is up to the window system.
    EXPECT_EQ(form->geometry().size(), placed.size());
}

TEST_F(MainWindowTest, TheHintShowsItsLongPartInTheLastPanel)
{
    Start();
    struct Case {
        const char* tip;
        const char* shown;
    };
    // A tip with a bar shows the part after it; one without a bar is shown whole, and its "&" is
    // kept as a character.
    for (const Case& c : {Case{"Open|Opens a file", "Opens a file"}, Case{"Fish & chips", "Fish & chips"}}) {
        QAction action(form.get());
        action.setStatusTip(QString::fromUtf8(c.tip));
        // Sends the form the same status tip event that hovering over the action would.
        action.showStatusText(form.get());
        EXPECT_EQ(form->StatusPanels.back()->text().toStdString(), c.shown);
    }
    EXPECT_EQ(form->StatusPanels.size(), 8u);
}

TEST_F(MainWindowTest, TheExceptionBoxFollowsTheDebugSetting)
{
    for (const bool show : {false, true}) {
        bmtest::WriteFileBytes(Conf("manconf.ini"), std::string("[PhraseTranslator]\nLanguage=english.lng\n") +
                                                        "[Debug]\nShowExeptions=" + (show ? "1" : "0") +
                                                        "\nReportAddress=https://bugs.test/\n");
        Start();
        // Drops whatever the start may have said, so that only the exception box is counted.
        dialogs.Texts.clear();
        form->ApplicationException(std::runtime_error("Boom"));
        if (show) {
            ASSERT_EQ(dialogs.Texts.size(), 1u);
            EXPECT_EQ(dialogs.Texts[0], "Program Error: \n\nPlease report it on https://bugs.test/!\n\nBoom");
            EXPECT_EQ(dialogs.LastType, mtError);
        } else {
            EXPECT_TRUE(dialogs.Texts.empty());
        }
        // The run must end here, because the next round's setting is read only by a new Start.
        EXPECT_TRUE(Close());
    }
}

TEST_F(MainWindowTest, AMissingLanguageFileAsksForOneAndKeepsTheAnswer)
{
    bmtest::WriteFileBytes(Conf("manconf.ini"), "[PhraseTranslator]\nLanguage=klingon.lng\n");
    bool asked = false;
    QTimer poll;
    // Start does not return while the chooser is open. The timer fires in the chooser's own event
    // loop, finds it as the active modal widget and presses Escape; it stops first, so this
    // happens once.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget* chooser = QApplication::activeModalWidget()) {
            poll.stop();
            asked = chooser->metaObject()->className() == std::string("TLanguageSelectForm");
            QTest::keyClick(chooser, Qt::Key_Escape);
        }
    });
    poll.start(20);
    Start();
    EXPECT_TRUE(asked);
    // Even when the chooser is left with Escape, a language other than the missing one is set, so
    // the next start need not ask again.
    EXPECT_FALSE(form->ManualOptions->Language.empty());
    EXPECT_NE(form->ManualOptions->Language, "klingon.lng");
    const std::string chosen = form->ManualOptions->Language;
    EXPECT_TRUE(Close());
    EXPECT_EQ(TIniFile(Conf("manconf.ini")).ReadString("PhraseTranslator", "Language", ""), chosen);
}

TEST_F(MainWindowTest, FoldersFollowTheBaseOptions)
{
    bmtest::TempDir user;
    // The "{user}" in the path is replaced by the user's name, which gives each user a data folder
    // of their own below this one.
    bmtest::WriteFileBytes(program.file("baseconf.ini"), "[Configuration]\nMode=2\nPath=" + user.path().string() + "/{user}\n");
    std::filesystem::create_directories(user.path() / GetWindowsUserName() / "conf");
    bmtest::WriteFileBytes(user.file(GetWindowsUserName() + "/conf/manconf.ini"), "[PhraseTranslator]\nLanguage=english.lng\n");
    Start();
    // Folder names end with a slash, so callers can append a file name directly, as the lines
    // below do.
    EXPECT_EQ(form->ProgramDir, program.path().string() + "/");
    EXPECT_EQ(form->UserDataDir, user.path().string() + "/" + GetWindowsUserName() + "/");
    EXPECT_EQ(form->ConfigFile("x.ini"), form->UserDataDir + "conf/x.ini");
    EXPECT_EQ(form->LibraryFile("syntax.xml", "syntax"), form->ProgramDir + "lib/syntax/syntax.xml");
    // Unlike ConfigFile, which only builds a name here, ConfigDir also creates the missing levels.
    const std::string made = form->ConfigDir("sub/deeper");
    EXPECT_TRUE(std::filesystem::is_directory(made));
    EXPECT_TRUE(Close());
    EXPECT_TRUE(std::filesystem::exists(user.file(GetWindowsUserName() + "/conf/autoconf.ini")));
}

TEST_F(MainWindowTest, ActivationOffersToReloadTheActiveDocumentChangedOnDisk)
{
    Start();
    const std::string a = File("a.txt", "old"), b = File("b.txt", "old");
    form->OpenFiles({a, b});
    // The new time is set by hand: a write straight after opening could fall within the same clock
    // step and look like no change.
    const auto later = std::filesystem::last_write_time(a) + std::chrono::seconds(60);
    bmtest::WriteFileBytes(a, "new a");
    bmtest::WriteFileBytes(b, "new b");
    std::filesystem::last_write_time(a, later);
    std::filesystem::last_write_time(b, later);
    dialogs.Answers = {mrOk};
    form->ApplicationActivate();
    ASSERT_EQ(dialogs.Texts.size(), 1u); // only the active document is checked
    auto* active = qobject_cast<THTMLChildForm*>(form->MDIArea->activeSubWindow());
    EXPECT_EQ(active->FileName(), b);
    EXPECT_EQ(active->GetDocumentText(), "new b");
    // The file a has changed too but is still not asked about, as its window is not the active
    // one.
    form->ApplicationActivate(); // each change is asked about once
    EXPECT_EQ(dialogs.Texts.size(), 1u);
}

TEST_F(MainWindowTest, ADoubleClickOnTheEmptyAreaRunsFileOpen)
{
    Start();
    int opened = 0;
    // Replaces the file dialog, which would block the test. It counts the calls and returns no
    // names, so nothing is opened.
    form->Commands->ExecuteOpenDialog = [&](const TOpenDialogState&) {
        ++opened;
        return std::vector<std::string>();
    };
    form->OpenFile(File("a.txt", "words"));
    auto* window = form->MDIArea->activeSubWindow();
    // A maximized window would cover the whole area. Shrunk into the top left corner, it leaves
    // the bottom right free for the second click.
    window->showNormal();
    window->setGeometry(0, 0, 200, 150);
    QTest::mouseDClick(window->widget(), Qt::LeftButton, {}, QPoint(20, 20));
    // A double click inside a document belongs to that document and must not reach the area behind
    // it.
    EXPECT_EQ(opened, 0);
    QWidget* viewport = form->MDIArea->viewport();
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, QPoint(viewport->width() - 10, viewport->height() - 10));
    EXPECT_EQ(opened, 1);
}

TEST_F(MainWindowTest, TheDirectoryMapLoadsUnlessSkippedOrDamaged)
{
    {
        TDir2URLCollection map;
        TDir2URLCollectionItem& item = map.Add();
        // A folder is mapped by its prefix: "/web/site/a/b.php" loses "/web/site/" and the rest,
        // "a/b.php", is put after the URL.
        item.Directory = "/web/site/";
        item.URL = "http://localhost/site/";
        ASSERT_TRUE(map.SaveToFile(Conf("path2url.xml")));
    }
    const std::string saved = bmtest::ReadFileBytes(Conf("path2url.xml"));
    struct Case {
        std::vector<std::string> args;
        std::string file; // "" keeps the saved map
        int entries;
    };
    const std::vector<Case> cases = {
        {{}, "", 1},
        {{"--i=dir2url"}, "", 0},
        {{}, "<?xml version=\"1.0\"?>\nno root element here", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.empty() ? "saved" : "damaged");
        // Written anew for each case, so the damaged text or an earlier run cannot carry over.
        bmtest::WriteFileBytes(Conf("path2url.xml"), c.file.empty() ? saved : c.file);
        Start(c.args);
        // Skipped and damaged both end with an empty map; neither stops the start.
        EXPECT_EQ(form->Dir2URLs->Count(), c.entries);
        if (c.entries) {
            EXPECT_EQ(form->Dir2URLs->FileToURL("/web/site/a/b.php"), "http://localhost/site/a/b.php");
        }
        EXPECT_GT(form->FileProfiles->Count(), 0); // the later steps still ran
        EXPECT_TRUE(Close());
        // The map is written only by its editor.
        EXPECT_EQ(bmtest::ReadFileBytes(Conf("path2url.xml")), c.file.empty() ? saved : c.file);
    }
}
