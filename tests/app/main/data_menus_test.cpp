// The menus built from data files, the new-document commands, the programs run with a document and the
// Help menu's files, in a started main window.
#include "data_menus_test.h"
#include "main_window.h"
#include "app/documents/html_child_form.h"
#include "app/main/assist_panels.h"
#include "app/main/data_menus.h"
#include "app/main/main_actions.h"
#include "assist/dir2url/dir2url_collection.h"
#include "assist/entities/ui/entity_ed_form.h"
#include "assist/snippets/widgets/html_button_form.h"
#include "assist/taginsp/widgets/html_helper.h"
#include "assist/taginsp/widgets/html_tag_inspector.h"
#include "assist/taginsp/widgets/tag_data_editors.h"
#include "assist/userlists/favorite_collection.h"
#include "assist/userlists/template_collection.h"
#include "assist/userlists/widgets/templ_ed_form.h"
#include "platform/codepage.h"
#include "settings/file_profiles.h"
#include "settings/ini_file.h"
#include "settings/manual_options.h"
#include "settings/menu_items.h"
#include <QDesktopServices>
#include <QLineEdit>
#include <utility>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextBrowser>
#include <QMenu>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTreeWidget>

using namespace mainwin;

namespace {

// A program folder whose "snippet/", "html/" and "lang/" are private (the data files copied, the language
// files linked), so that a test may change them.
struct DataMenusTest : MainWindowTest {
    // Mirrors the shipped lib entry by entry. Whatever lies outside the three private folders is
    // one link to the original, so a test that wrote beneath it would change the source tree
    // itself.
    void SetUp() override
    {
        namespace fs = std::filesystem;
        const fs::path lib = program.path() / "lib";
        fs::create_directories(lib);
        const fs::path shipped = fs::path(BM_SOURCE_DIR) / "lib";
        for (const auto& entry : fs::directory_iterator(shipped)) {
            const fs::path name = entry.path().filename();
            if (name != "snippet" && name != "lang" && name != "html") {
                fs::create_directory_symlink(entry.path(), lib / name);
                continue;
            }
            // The folder itself is real, so a test can add files to it. In "lang" the files are
            // still links: a new one may be put beside them, but writing to an existing one would
            // reach the shipped file. The other two are copied because tests overwrite their
            // files, and copy_file throws on a subfolder, so both must stay flat.
            fs::create_directories(lib / name);
            for (const auto& file : fs::directory_iterator(entry.path()))
                if (name == "lang")
                    fs::create_symlink(file.path(), lib / name / file.path().filename());
                else
                    fs::copy_file(file.path(), lib / name / file.path().filename());
        }
        fs::create_directories(program.path() / "conf");
        Manconf("");
    }
    void Manconf(const std::string& more)
    {
        // Replaces the whole file, so what an earlier call added is gone. The language stays
        // English because the tests compare captions and messages word for word. The added text
        // must open with its own section header, or its keys fall under PhraseTranslator.
        bmtest::WriteFileBytes(Conf("manconf.ini"), "[PhraseTranslator]\nLanguage=english.lng\n" + more);
    }
    std::string Templates() const { return program.file("lib/snippet/template.xml"); }
    // An item of a menu of the menu bar, clicked as the user does.
    void ClickMenuItem(const char* menuName, const char* itemName)
    {
        // Whatever editor the item opens runs through the RunDialog hook, so EditWith or a hook of
        // the test's own has to be set before this is called. A failed ASSERT here leaves only
        // this helper; the calling test goes on.
        QMenuBar* bar = form->menuBar();
        QMenu* menu = bar->findChild<QMenu*>(menuName);
        QAction* item = form->findChild<QAction*>(itemName);
        ASSERT_TRUE(menu && item) << itemName;
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
        // The click on the item needs a menu that is laid out and on screen, so the popup is
        // awaited before the item's place in it is used.
        ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 3000)) << menuName;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        // Lets queued events run, so that the caller can check the files and the panels right
        // after this returns.
        QApplication::processEvents();
    }
    // Shows the editor, runs the user's steps on it, returns how it ended.
    void EditWith(std::function<void(QDialog&)> steps)
    {
        // The hook stands in for the modal run: the dialog is shown without a loop of its own, and
        // the steps have to end it by OK, Cancel or Escape. The steps are copied into the hook
        // because it runs after EditWith has returned. The hook belongs to the current window's
        // menus, so it is set again after a new Start.
        Menus().RunDialog = [steps](QDialog& dialog) {
            dialog.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            steps(dialog);
            // Read as soon as the steps return. A dialog that they left open reports 0, the same
            // as Rejected.
            return dialog.result();
        };
    }
    static void Click(QDialog& dialog, const char* button)
    {
        auto* b = dialog.findChild<QPushButton*>(button);
        ASSERT_TRUE(b) << button;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    TDataMenus& Menus() { return *form->DataMenus; }
    // Null when no document is active and also when the active one is of another kind, so tests
    // check it before use.
    THTMLChildForm* Active() { return qobject_cast<THTMLChildForm*>(form->Actions->ActiveDocument()); }
    static std::vector<std::string> Captions(QMenu& menu)
    {
        // Separators are left out, so a position in this list matches one in actions() only for a
        // menu without them. The text is taken as it stands, with the & of a mnemonic if there is
        // one.
        std::vector<std::string> out;
        for (QAction* a : menu.actions())
            if (!a->isSeparator())
                out.push_back(a->text().toStdString());
        return out;
    }
    void WriteFavorites(const std::string& existing, const std::string& gone)
    {
        // One group "Work" with two links, the existing folder at position 0 and the other at 1.
        // Each is titled by the last part of its path, so a path ending in a slash would get an
        // empty title. No folder is created or checked here.
        TFavoritesGroupCollection groups;
        TFavoritesGroupCollectionItem& group = groups.Add();
        group.Title = "Work";
        for (const std::string& folder : {existing, gone}) {
            TFavoriteCollectionItem& link = group.Links().Add();
            link.Title = std::filesystem::path(folder).filename().string();
            link.Link = folder;
        }
        ASSERT_TRUE(groups.SaveToFile(Conf("favorite.xml")));
    }
    void WritePrograms(const std::string& program, const std::string& params)
    {
        // One program, "Viewer". The parameters are stored with their placeholders; {url} and
        // {file} are replaced only when the menu item is triggered, from the document active then.
        TProgramCollection programs;
        TProgramCollectionItem& p = programs.Add();
        p.Title = "Viewer";
        p.Filename = program;
        p.Params = params;
        ASSERT_TRUE(programs.SaveToFile(Conf("programs.xml")));
    }
};

} // namespace

TEST_F(DataMenusTest, CtrlNTakesTheDefaultProfileOrTheFirst)
{
    for (const std::string& profile : {std::string("PHP"), std::string("Nothing")}) {
        SCOPED_TRACE(profile);
        Manconf("[Editor]\nDefaultProfile=" + profile + "\n");
        Start();
        QTest::keyClick(form.get(), Qt::Key_N, Qt::ControlModifier);
        ASSERT_EQ(Windows(), 1);
        ASSERT_TRUE(Active());
        // "PHP" is looked up by name, so the order of the profiles may change. "Nothing" names no
        // profile, and the new document must then take the first one, index 0.
        const int expected = profile == "PHP" ? form->FileProfiles->IndexOfProfileName("PHP") : 0;
        EXPECT_EQ(Active()->ProfileIndex, expected);
        EXPECT_EQ(Active()->GetDocumentText(), "");
        // The window is closed so that the next round's Start reads the newly written settings.
        Stop();
    }
}

TEST_F(DataMenusTest, TheTemplatesMenuMakesDocumentsAndAStaleItemDoesNothing)
{
    Start();
    // The order counts as well as the names: the triggers below pick their templates by position,
    // 2 for "PHP script" and 3 for "Style sheet".
    EXPECT_EQ(Captions(*Menus().TemplatesMenu),
              (std::vector<std::string>{"HTML page", "XHTML page", "PHP script", "Style sheet"}));
    Menus().TemplatesMenu->actions().at(2)->trigger();
    ASSERT_EQ(Windows(), 1);
    EXPECT_EQ(Active()->GetDocumentText(), "<?php\n\n?>\n");
    EXPECT_EQ(Active()->ProfileIndex, form->FileProfiles->IndexOfProfileName("PHP"));

    // The file lost its last template after the menu was built.
    THTMLTemplatePageCollection pages;
    pages.LoadFromFile(Templates());
    // Position 3 counted from 0 is "Style sheet". Only the file loses it; the menu built at the
    // start still has the item, and triggering that must neither open a second window nor show a
    // message.
    pages.GetItem(0).HTMLTemplates().Delete(3);
    ASSERT_TRUE(pages.SaveToFile(Templates()));
    Menus().TemplatesMenu->actions().at(3)->trigger();
    EXPECT_EQ(Windows(), 1);
    EXPECT_TRUE(dialogs.Texts.empty());

    // The editor's OK rebuilds the menu.
    Menus().RunDialog = [](QDialog& dialog) {
        // The cast holds because the only command run under this hook is the one that opens the
        // templates editor. The dialog is never shown here: the click on OK alone ends it and sets
        // its result.
        auto& editor = static_cast<TTemplEdForm&>(dialog);
        QTreeWidgetItem* node = editor.Tree()->topLevelItem(0)->child(0);
        node->setText(0, "Page");
        editor.OkButton()->click();
        return dialog.result();
    };
    form->findChild<QAction*>("menu_extras_templates")->trigger();
    // Three captions remain: the first is the renamed one, and "Style sheet" is missing because
    // the editor was opened on the file that had already lost it.
    EXPECT_EQ(Captions(*Menus().TemplatesMenu), (std::vector<std::string>{"Page", "XHTML page", "PHP script"}));
}

// A template decides the new document's page: the page it declares, and a template file is read in its own.
TEST_F(DataMenusTest, ATemplateDecidesTheNewDocumentsPage)
{
    // A round uses either text, stored inside the template, or file, the bytes of an external
    // template; a non-empty file wins. The saved bytes are the template's followed by the "café"
    // typed at the end.
    struct Case { std::string text; std::string file; TCodePage page; std::string saved; };
    // Some literals are split before an "e" because a hex escape takes every hex digit that
    // follows: "\xDFe" would be read as one number that does not fit a byte.
    const Case cases[] = {
        // Declared Latin-1: a Windows-1252 document, which takes "café" as E9.
        {"<meta charset=\"iso-8859-1\">\n", "", TCodePage::Windows1252, "<meta charset=\"iso-8859-1\">\ncaf\xE9"},
        {"<meta charset=\"iso-8859-2\">\n", "", TCodePage::Iso8859_2, "<meta charset=\"iso-8859-2\">\ncaf\xE9"},
        {"<p>\n", "", TCodePage::Utf8, "<p>\ncaf\xC3\xA9"},
        // A Windows-1252 file without a declaration comes into a UTF-8 document as its letters.
        {"", "<p>Stra\xDF" "e</p>\n", TCodePage::Utf8, "<p>Stra\xC3\x9F" "e</p>\ncaf\xC3\xA9"},
        {"", "<meta charset=\"windows-1252\">\n", TCodePage::Windows1252, "<meta charset=\"windows-1252\">\ncaf\xE9"},
    };
    Start();
    for (const Case& c : cases) {
        THTMLTemplatePageCollection pages;
        pages.LoadFromFile(Templates());
        THTMLTemplateCollectionItem& item = pages.GetItem(0).HTMLTemplates().GetItem(0);
        item.TemplateText = c.text;
        item.TemplateType = c.file.empty() ? ttInternal : ttExternal;
        if (!c.file.empty()) {
            // The template names its file without a folder, and the file is written to the program
            // folder, where such a name has to be looked up.
            bmtest::WriteFileBytes(program.file("page.tpl"), c.file);
            item.TemplateFile = "page.tpl";
        }
        ASSERT_TRUE(pages.SaveToFile(Templates()));
        // The menu is not rebuilt between the rounds. Each round gets its own text only because
        // the command reads the template file again when it is triggered.
        Menus().TemplatesMenu->actions().at(0)->trigger();
        THTMLChildForm* w = Active();
        ASSERT_TRUE(w);
        EXPECT_EQ(w->Editor->Store().CodePage(), c.page) << c.saved;
        // An empty selection at the very end, so the next call inserts there and replaces nothing.
        // The text is handed over in UTF-8 whatever the document's page: C3 A9 goes in, and a
        // Windows-1252 document saves it as the single byte E9.
        w->Editor->SetSel(w->Editor->Store().TextLength(), w->Editor->Store().TextLength(), true);
        w->Editor->SetSelText("caf\xC3\xA9");
        ASSERT_TRUE(w->SaveToNamedFile(files.file("saved.html"), true));
        std::string saved = bmtest::ReadFileBytes(files.file("saved.html"));
        // Carriage returns are dropped so that the comparison does not depend on the line ends the
        // document was saved with.
        saved.erase(std::remove(saved.begin(), saved.end(), '\r'), saved.end());
        EXPECT_EQ(saved, c.saved);
        // The next round saves to the same name and asks for the active document again, so this
        // one must be gone by then.
        delete w;
    }
}

// Right alone must land on the second icon, so a lost first key would show as the HTML page. Right
// and Left must come back to the first, so a lost Left would show as the XHTML one.
TEST_F(DataMenusTest, FileNewsChooserTakesTheKeysFromTheFirst)
{
    // Each key moves in the icons from "HTML page" on; none is lost before the focus gets there.
    struct Case {
        std::vector<Qt::Key> Keys;
        const char* Text; // what the new document holds
    };
    const Case cases[] = {
        {{Qt::Key_Right}, "XHTML 1.0 Strict"},
        {{Qt::Key_Right, Qt::Key_Left}, "<!DOCTYPE html>\n"},
    };
    Start();
    for (const Case& c : cases) {
        EditWith([&c](QDialog& dialog) {
            // Without an active window there is no focus widget to send the keys to. The widget is
            // asked for anew at each key, so the keys go wherever the focus stands at that moment.
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
            for (Qt::Key key : c.Keys)
                QTest::keyClick(QApplication::focusWidget(), key);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        form->Actions->Act_FileNew->trigger();
        ASSERT_TRUE(Active());
        EXPECT_NE(Active()->GetDocumentText().find(c.Text), std::string::npos) << Active()->GetDocumentText();
    }
    // One document per round: the first stays open while the second is made.
    EXPECT_EQ(Windows(), 2);
}

TEST_F(DataMenusTest, ASkippedOrDamagedGroupLeavesItsMenuEmptyAndItsFileAsItWas)
{
    WriteFavorites(files.path().string(), files.file("gone"));
    WritePrograms("/bin/true", "{url}");
    // The three numbers are what each menu must hold: all entries for templates and programs, only
    // the groups for favorites. A round either skips one group by an argument or damages one file,
    // and the other menus must be filled as usual.
    struct Case {
        std::vector<std::string> args;
        std::string damaged; // a file written damaged before the start
        int templates, favorites, programs;
    };
    const Case cases[] = {
        {{"--i=templates"}, "", 0, 1, 1},
        {{"--i=favorites"}, "", 4, 0, 1},
        {{"--i=programs"}, "", 4, 1, 0},
        {{}, "favorite.xml", 4, 0, 1},
        {{}, "programs.xml", 4, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? c.damaged : c.args[0]);
        const std::string favorites = bmtest::ReadFileBytes(Conf("favorite.xml"));
        const std::string programs = bmtest::ReadFileBytes(Conf("programs.xml"));
        const std::string templates = bmtest::ReadFileBytes(Templates());
        std::string damagedBefore;
        if (!c.damaged.empty()) {
            damagedBefore = bmtest::ReadFileBytes(Conf(c.damaged));
            // Half of an XML file has unclosed elements, so it cannot be read as a whole.
            bmtest::WriteFileBytes(Conf(c.damaged), damagedBefore.substr(0, damagedBefore.size() / 2));
        }
        Start(c.args);
        EXPECT_EQ(int(Menus().TemplatesMenu->actions().size()), c.templates);
        int groups = 0;
        // Only actions with a submenu are groups; the menu's other entries are not counted.
        for (QAction* a : Menus().FavoritesMenu->actions())
            groups += a->menu() ? 1 : 0;
        EXPECT_EQ(groups, c.favorites);
        EXPECT_EQ(int(Menus().ProgramsMenu->actions().size()), c.programs);
        // The files are compared after the window has closed, so that anything written on the way
        // out is caught as well.
        ASSERT_TRUE(Close());
        if (c.damaged.empty()) {
            EXPECT_EQ(bmtest::ReadFileBytes(Conf("favorite.xml")), favorites);
            EXPECT_EQ(bmtest::ReadFileBytes(Conf("programs.xml")), programs);
            EXPECT_EQ(bmtest::ReadFileBytes(Templates()), templates);
        } else {
            // The damaged file must still be exactly the half written above, not an empty list
            // saved over it. The full text is then put back, since the next round expects this
            // group to load.
            EXPECT_EQ(bmtest::ReadFileBytes(Conf(c.damaged)), damagedBefore.substr(0, damagedBefore.size() / 2));
            bmtest::WriteFileBytes(Conf(c.damaged), damagedBefore);
        }
        dialogs.Texts.clear();
    }
}

TEST_F(DataMenusTest, AFavoriteShowsItsFolderOnlyWhileTheFolderExists)
{
    std::filesystem::create_directories(files.path() / "site");
    std::filesystem::create_directories(files.path() / "gone");
    WriteFavorites(files.file("site"), files.file("gone"));
    std::filesystem::remove(files.path() / "gone");
    Start();
    std::vector<std::string> shown;
    // The hook takes the place of the browser: it records the folder a favorite asks for, and
    // nothing is browsed.
    Menus().SetBrowserFolder = [&shown](const std::string& folder) { shown.push_back(folder); };
    QMenu* group = nullptr;
    for (QAction* a : Menus().FavoritesMenu->actions())
        if (a->menu())
            group = a->menu();
    ASSERT_TRUE(group);
    EXPECT_EQ(group->title().toStdString(), "Work");
    ASSERT_EQ(group->actions().size(), 2);
    // The missing folder is triggered first, then the existing one. A single recorded folder shows
    // that the first did nothing and did not stop the second.
    group->actions().at(1)->trigger();
    group->actions().at(0)->trigger();
    EXPECT_EQ(shown, std::vector<std::string>{files.file("site")});
}

TEST_F(DataMenusTest, AProgramGetsTheDocumentsAddressAndAFailedStartIsReported)
{
    // The quotes around {file} keep a path with a space in one argument and are not passed on
    // themselves. {url} needs none, as a space in an address becomes %20.
    WritePrograms("/usr/bin/viewer", "{url} \"{file}\"");
    Start();
    std::vector<std::string> got;
    bool starts = true;
    // The launcher is shared by the whole test program and this one refers to local variables, so
    // the previous one is kept and put back at the end of the test.
    TProgramLauncher previous = SetProgramLauncher([&](const std::string&, const std::vector<std::string>& args, const std::string&) {
        got = args;
        return starts;
    });
    ASSERT_EQ(Menus().ProgramsMenu->actions().size(), 1);
    QAction* viewer = Menus().ProgramsMenu->actions().at(0);
    viewer->trigger(); // no document: nothing
    EXPECT_TRUE(got.empty());
    form->OpenFile(File("my page.html", "<p>\n"));
    viewer->trigger();
    EXPECT_EQ(got, (std::vector<std::string>{"file://" + files.file("my%20page.html"), files.file("my page.html")}));
    QTest::keyClick(form.get(), Qt::Key_N, Qt::ControlModifier);
    viewer->trigger();
    EXPECT_EQ(got, (std::vector<std::string>{"file://", ""}));
    starts = false;
    viewer->trigger();
    EXPECT_EQ(dialogs.Texts, std::vector<std::string>{"Cannot start the program \"/usr/bin/viewer\"."});
    SetProgramLauncher(std::move(previous));
}

// A formatter run from the programs menu rewrites the document's file: a saved document shows the new text
// at once, a modified one is asked about and keeps its edits on Cancel.
TEST_F(DataMenusTest, AProgramThatRewritesTheDocumentsFileIsFollowed)
{
    // No launcher is set here, so the real sed runs. Its -i without a suffix is the GNU form, and
    // {file} can go without quotes because the names used below have no spaces.
    WritePrograms("/usr/bin/sed", "-i s/old/new/ {file}");
    Start();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    ASSERT_EQ(Menus().ProgramsMenu->actions().size(), 1);
    QAction* formatter = Menus().ProgramsMenu->actions().at(0);
    form->OpenFile(File("saved.txt", "old\n"));
    THTMLChildForm* saved = Active();
    ASSERT_NE(saved, nullptr);
    formatter->trigger();
    // The program runs on its own and its write has to be noticed afterwards, so the text is
    // awaited, with a generous limit, rather than checked at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved->GetDocumentText() == "new\n"; }, 30000));
    EXPECT_FALSE(saved->GetState() & StateBit(dsModified));
    EXPECT_TRUE(dialogs.Texts.empty());

    form->OpenFile(File("edited.txt", "old\n"));
    THTMLChildForm* edited = Active();
    ASSERT_NE(edited, nullptr);
    edited->Editor->setFocus();
    QTest::keyClicks(edited->Editor, "mine ");
    // Set before the program starts, because the question can come up at any time from then on.
    dialogs.Answers = {mrCancel};
    formatter->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.Texts.empty(); }, 30000));
    // rfind with position 0 can only match at the very beginning, so this checks how the message
    // starts and leaves the rest of its wording open.
    EXPECT_EQ(dialogs.Texts[0].rfind("The file \"" + files.file("edited.txt") + "\" was changed.", 0), 0u)
        << dialogs.Texts[0];
    // After Cancel the window and the disk differ: the edits are kept over the old text, while the
    // file holds what the program wrote.
    EXPECT_EQ(edited->GetDocumentText(), "mine old\n");
    EXPECT_EQ(bmtest::ReadFileBytes(files.file("edited.txt")), "new\n");
    EXPECT_EQ(saved->GetDocumentText(), "new\n");
}

TEST_F(DataMenusTest, AProgramGetsTheMappedAddressOfAPageWithAnAwkwardName)
{
    WritePrograms("/usr/bin/viewer", "{url}");
    Start();
    // The mapping is added to the running window's own list, with no settings file involved. An
    // address is then the mapped URL, a slash and the encoded name of the file.
    TDir2URLCollectionItem& site = form->Dir2URLs->Add();
    site.Directory = files.path().string();
    site.URL = "http://127.0.0.1:8080/site";
    std::vector<std::string> got;
    TProgramLauncher previous = SetProgramLauncher([&](const std::string&, const std::vector<std::string>& args, const std::string&) {
        got = args;
        return true;
    });
    QAction* viewer = Menus().ProgramsMenu->actions().at(0);
    // Left as they are, # would start a fragment, ? a query, and % an escape. So "50%.php" must
    // become "50%25.php", and the space %20, which also keeps the unquoted {url} one argument.
    for (const auto& [name, address] : {std::pair{"a#b.php", "a%23b.php"}, std::pair{"a?b.php", "a%3Fb.php"},
                                        std::pair{"a b.php", "a%20b.php"}, std::pair{"50%.php", "50%25.php"}}) {
        form->OpenFile(File(name, "<p>\n"));
        viewer->trigger();
        EXPECT_EQ(got, std::vector<std::string>{std::string("http://127.0.0.1:8080/site/") + address}) << name;
    }
    SetProgramLauncher(std::move(previous));
}

TEST_F(DataMenusTest, LanguagesAreListedByNameAndChoosingOneAsksForARestart)
{
    const std::filesystem::path lang = program.path() / "lib/lang";
    // This file gives no name for its language, so the menu falls back to the name of the file.
    // The link made next points at nothing and must not be listed at all.
    bmtest::WriteFileBytes((lang / "plain.lng").string(), "[PhraseTranslator]\nNew=Neu\n");
    std::filesystem::create_symlink(lang / "missing-target", lang / "broken.lng");
    Start();
    std::vector<std::string> captions = Captions(*Menus().LanguagesMenu);
    // Sorted so that the check does not depend on the order in which the files were found.
    std::sort(captions.begin(), captions.end());
    EXPECT_EQ(captions, (std::vector<std::string>{"Deutsch", "English", "plain.lng"}));
    // Sends the signal that a menu gives when it opens, without opening it. The check marks are
    // read only after this, and the caption that was "English" above now carries an & for its
    // mnemonic.
    emit Menus().LanguagesMenu->aboutToShow();
    int checked = 0;
    QAction* english = nullptr;
    for (QAction* a : Menus().LanguagesMenu->actions())
        if (a->isChecked()) {
            ++checked;
            english = a;
        }
    ASSERT_EQ(checked, 1);
    EXPECT_EQ(english->text().toStdString(), "&English");
    // Choosing the language already in use also brings up the restart message, and the setting
    // keeps its value.
    english->trigger();
    EXPECT_EQ(dialogs.Texts, std::vector<std::string>{"You need to restart the program."});
    EXPECT_EQ(form->ManualOptions->Language, "english.lng");
}

TEST_F(DataMenusTest, HelpFilesOpenAsAddressesNeverAsPrograms)
{
    TUrlCatcher catcher;
    // Every "file" address that would go to the desktop is now passed to the catcher's Catch slot,
    // which is found by its name. The handler is global and the catcher is local, so it is unset
    // before the test ends.
    QDesktopServices::setUrlHandler("file", &catcher, "Catch");
    std::vector<std::string> started;
    TProgramLauncher previous = SetProgramLauncher([&](const std::string& p, const std::vector<std::string>&, const std::string&) {
        started.push_back(p);
        return true;
    });
    const auto url = [](const std::string& path) { return QUrl::fromLocalFile(QString::fromStdString(path)).toString(); };
    Manconf("[Help]\nPHPDoc=" + files.file("php manual.html") + "\n");
    Start();
    form->Actions->Act_HelpShow->trigger();
    EXPECT_EQ(dialogs.Texts, std::vector<std::string>{"Helpfile not found!"});
    form->findChild<QAction*>("menu_help_php")->trigger(); // the file is not there
    EXPECT_TRUE(catcher.Urls.isEmpty());

    // An opener starts an executable file instead of showing it: such a help file is refused, and said so.
    const std::string help = program.file("bmhelp.htm");
    // A script under the name of the help file: if anything ran it, it would leave a ".ran" file
    // beside itself, which is looked for at the end.
    bmtest::WriteFileBytes(help, "#!/bin/sh\ntouch \"$0.ran\"\n");
    std::filesystem::permissions(help, std::filesystem::perms::owner_all);
    File("php manual.html", "<p>");
    form->Actions->Act_HelpShow->trigger();
    form->findChild<QAction*>("menu_help_php")->trigger();
    // The help file was triggered first and gave no address, so the PHP manual, which exists by
    // now, is the only one caught.
    EXPECT_EQ(catcher.Urls, QStringList{url(files.file("php manual.html"))});
    EXPECT_EQ(dialogs.Texts.back(),
              "\"" + help + "\" is not handed to the desktop: only plain files that are not executable are opened.");
    // The same bytes without the execute permission are opened, so the permission decides and not
    // the content.
    std::filesystem::permissions(help, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    form->Actions->Act_HelpShow->trigger();
    EXPECT_EQ(catcher.Urls.back(), url(help));
    EXPECT_TRUE(started.empty());
    EXPECT_FALSE(std::filesystem::exists(help + ".ran"));
    // The two messages are the help file not found and the executable one refused. The PHP manual
    // that was missing at first gave none.
    EXPECT_EQ(dialogs.Texts.size(), 2u);
    SetProgramLauncher(std::move(previous));
    QDesktopServices::unsetUrlHandler("file");
}

TEST_F(DataMenusTest, TheAssistantsEditorsSaveTheirFilesAndTheAssistantsReadThemAgain)
{
    Start();
    TAssistPanels& panels = *form->AssistPanels;
    // A tag that neither the inspector nor the help knows: the edits below make it known.
    form->CaretTagChanged("<zzz>");
    // The click gives the field the focus and Ctrl+A selects what it holds, so the typed text
    // replaces it instead of being added to it.
    const auto typeInto = [](QWidget* edit, const char* text) {
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
    };
    struct Case {
        const char *menu, *item, *file;
        std::function<void(QDialog&)> steps;
        std::function<int()> shown; // what the assistant shows; one more after OK
    };
    const Case cases[] = {
        {"menu_extras", "menu_extras_htmlbuttons", "lib/snippet/htmlbtn.xml",
         [](QDialog& d) {
             // The new page's own editor, taken as it comes.
             static_cast<THTMLButtonForm&>(d).RunEditor = [](THTMLButtonEditForm&) { return int(QDialog::Accepted); };
             // The page's editor is answered by the hook above with Accepted, so the new page goes
             // in with its default values and no second window.
             Click(d, "btn_newpage");
             Click(d, "btn_ok");
         },
         [&] { return int(panels.menu_htmltags->actions().size()); }},
        {"menu_extras", "menu_extras_entities", "lib/snippet/entities.xml",
         [](QDialog& d) {
             auto& editor = static_cast<TEntityEdForm&>(d);
             QTest::mouseClick(editor.AddButton(), Qt::LeftButton);
             QTest::mouseClick(editor.OkButton(), Qt::LeftButton);
         },
         [&] { return int(panels.FrameEntity->EntityPanel()->Buttons().size()); }},
        {"menu_extras", "menu_extras_htmlhelper", "lib/html/htmlhelp.xml",
         [&](QDialog& d) {
             auto& editor = static_cast<THelperEditForm&>(d);
             QTest::mouseClick(editor.btn_add, Qt::LeftButton);
             typeInto(editor.edit_tag, "zzz");
             typeInto(editor.memo_description, "Zed help");
             QTest::mouseClick(editor.btn_ok, Qt::LeftButton);
         },
         [&] { return int(panels.HelpPane->toPlainText().count(QStringLiteral("Zed help"))); }},
        {"menu_options", "menu_options_taginsp", "lib/html/htmltags.xml",
         [&](QDialog& d) {
             auto& editor = static_cast<TTagInspEditForm&>(d);
             editor.NewTag(); // the commands of the New button's menu
             typeInto(editor.edit_tag, "zzz");
             editor.NewParam();
             QTest::mouseClick(editor.btn_ok, Qt::LeftButton);
         },
         [&] { return panels.HTMLTagInspector->Grid().topLevelItemCount(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const std::string before = bmtest::ReadFileBytes(program.file(c.file));
        // Taken anew in each round, so the check after OK is about one more than before and not
        // about what the shipped files contain.
        const int shown = c.shown();
        // Cancel: nothing written, nothing read again.
        EditWith([](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); });
        ClickMenuItem(c.menu, c.item);
        EXPECT_EQ(bmtest::ReadFileBytes(program.file(c.file)), before);
        EXPECT_EQ(c.shown(), shown);
        EditWith(c.steps);
        ClickMenuItem(c.menu, c.item);
        EXPECT_NE(bmtest::ReadFileBytes(program.file(c.file)), before);
        // The caret's tag is not announced again after OK. The panels must read the saved file and
        // refresh what they show for <zzz> by themselves.
        EXPECT_EQ(c.shown(), shown + 1);
    }
    EXPECT_TRUE(dialogs.Texts.empty());

    // A file that no longer reads: said so, the editor stays shut and the file as it is.
    for (const char* item : {"menu_extras_htmlbuttons", "menu_extras_entities"}) {
        SCOPED_TRACE(item);
        const std::string file = program.file(item == std::string("menu_extras_entities") ? "lib/snippet/entities.xml"
                                                                                          : "lib/snippet/htmlbtn.xml");
        // The first 100 bytes end long before the closing tags, so the file no longer reads as
        // XML.
        const std::string damaged = bmtest::ReadFileBytes(file).substr(0, 100);
        bmtest::WriteFileBytes(file, damaged);
        bool shown = false;
        // This hook only notes that an editor was about to run. The flag must stay false, as the
        // file has to be found unreadable before any editor is opened.
        Menus().RunDialog = [&shown](QDialog&) {
            shown = true;
            return int(QDialog::Accepted);
        };
        dialogs.Texts.clear();
        ClickMenuItem("menu_extras", item);
        EXPECT_FALSE(shown);
        EXPECT_EQ(dialogs.Texts.size(), 1u);
        EXPECT_EQ(bmtest::ReadFileBytes(file), damaged);
    }
}

TEST_F(DataMenusTest, TheTagEditorsPageIsKeptInTheSettingsFromOneRunToTheNext)
{
    std::vector<int> shown;
    // Edits the first tag of the tree (or the page holding it), leaves its editor on page leave and cancels.
    const auto edit = [&](bool tag, int leave) {
        EditWith([&, tag, leave](QDialog& d) {
            auto& tree = static_cast<THTMLButtonForm&>(d);
            // Stands in for the tag editor: notes the page it came up on, moves it to the page
            // asked for and cancels. The page must be remembered although the edit itself is
            // rejected.
            tree.RunEditor = [&, leave](THTMLButtonEditForm& editor) {
                shown.push_back(editor.ActivePage());
                editor.SetActivePage(leave);
                return int(QDialog::Rejected);
            };
            ASSERT_GT(tree.Tree().topLevelItemCount(), 0);
            ASSERT_GT(tree.Tree().topLevelItem(0)->childCount(), 0);
            QTreeWidgetItem* page = tree.Tree().topLevelItem(0);
            tree.Tree().setCurrentItem(tag ? page->child(0) : page);
            tree.EditSelected();
            QTest::keyClick(&d, Qt::Key_Escape);
        });
        ClickMenuItem("menu_extras", "menu_extras_htmlbuttons");
    };
    // Read from the file, so it is asked for only after the window has closed; -1 would mean that
    // no page was stored.
    const auto stored = [&] { return TIniFile(Conf("autoconf.ini")).ReadInteger("TagEdit", "Page", -1); };
    Start();
    edit(true, THTMLButtonEditForm::pgData);
    ASSERT_TRUE(Close());
    EXPECT_EQ(stored(), THTMLButtonEditForm::pgData);
    // A page shows its Infos only: closed there, a tag opens there next.
    Start();
    edit(true, THTMLButtonEditForm::pgGeneral);
    // The page asked for is not one that this editor can show, so it stays on its Infos, and that
    // is what gets stored.
    edit(false, THTMLButtonEditForm::pgGeneral);
    ASSERT_TRUE(Close());
    EXPECT_EQ(stored(), THTMLButtonEditForm::pgInfos);
    Start();
    edit(true, THTMLButtonEditForm::pgGeneral);
    // In order: General in the first run, with nothing stored yet; Data in the second, as the
    // first run left it; Infos for the page edited there; and Infos again for the tag in the third
    // run.
    EXPECT_EQ(shown, (std::vector<int>{THTMLButtonEditForm::pgGeneral, THTMLButtonEditForm::pgData,
                                       THTMLButtonEditForm::pgInfos, THTMLButtonEditForm::pgInfos}));
}

TEST_F(DataMenusTest, TheEditorsOfGroupsTheStartSkippedStayShut)
{
    // Three skipped groups have to disable four editors, so one group can stand behind more than
    // one of them. The templates belong to none of the three, and their editor stays available.
    Start({"--i=snippets", "--i=entities", "--i=taginsp"});
    for (const char* item : {"menu_extras_htmlbuttons", "menu_extras_entities", "menu_extras_htmlhelper",
                             "menu_options_taginsp"})
        EXPECT_FALSE(form->findChild<QAction*>(item)->isEnabled()) << item;
    EXPECT_TRUE(form->findChild<QAction*>("menu_extras_templates")->isEnabled());
}
