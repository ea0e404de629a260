/*
 * Drives the PHP function assistant, the quick-search box, the profile and window pickers and the
 * profile menu by sending key events to a started main window, then checks widgets, document text
 * and written settings. PHPAssistantTest starts the window, opens a document and keeps pointers to
 * that document and to the assistant; PickerTest adds profile lookups to it. What is typed in the
 * assistant's edit fills the function list, the selected row feeds the labels and the help pane,
 * and Enter writes the name into the document. Keys go to the focused widget, so tests set or
 * check the focus before sending them.
 */
#include "main_window.h"
#include "app/documents/html_child_form.h"
#include "app/documents/icon_display.h"
#include "app/documents/image_child_form.h"
#include "app/main/main_actions.h"
#include "app/main/php_assistant.h"
#include "app/main/assist_windows.h"
#include "app/main/search_commands.h"
#include "app/main/scheme_commands.h"
#include "assist/phpfunc/php_func_collection.h"
#include "assist/phpfunc/php_keywords.h"
#include "platform/gui/url_opener.h"
#include "platform/strutil.h"
#include "settings/file_profiles.h"
#include "settings/ini_file.h"
#include "settings/manual_options.h"
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include "platform/gui/splitter_ex.h"
#include <QDockWidget>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTextBrowser>
#include <QUrl>
#include <set>

using namespace mainwin;

namespace {

// Takes the texts from top to bottom, so that one comparison covers content, order and number of
// rows; an empty list gives an empty vector.
std::vector<std::string> Rows(const QListWidget& list)
{
    std::vector<std::string> rows;
    for (int i = 0; i < list.count(); ++i)
        rows.push_back(list.item(i)->text().toStdString());
    return rows;
}

// Both pointers stay null until StartWithDocument, or for text alone OpenDocument, has run. The
// fixture does not delete what they point to.
struct PHPAssistantTest : MainWindowTest {
    THTMLChildForm* text = nullptr;
    TPHPAssistant* assistant = nullptr;

    // Takes whichever window is active after the opening as text, so a second call moves text on
    // to the new document; a test that still needs the earlier one has to copy the pointer first.
    // A failed ASSERT leaves this helper, not the test that called it.
    void OpenDocument(const std::string& name, const std::string& content)
    {
        form->OpenFile(File(name, content));
        text = qobject_cast<THTMLChildForm*>(form->MDIArea->activeSubWindow());
        ASSERT_NE(text, nullptr);
    }
    void StartWithDocument()
    {
        // The window comes first: the assistant is a member of form and the document opens in it.
        Start();
        assistant = form->PHPAssistant;
        ASSERT_NE(assistant, nullptr);
        OpenDocument("a.php", "<?php\n\n");
        // Offset 6 is just behind "<?php\n", the start of the empty second line. The texts and
        // caret positions expected after an insertion count from here.
        text->Editor->SetSel(6, 6, true);
    }
    QWidget* Focus() const { return QApplication::focusWidget(); }
    // Asks for the focus anew at each call, so when one key moves the focus the next goes to the
    // new widget. The events are processed afterwards so that posted reactions are in place before
    // a check.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        ASSERT_NE(Focus(), nullptr);
        QTest::keyClick(Focus(), Qt::Key(key), modifiers);
        QApplication::processEvents();
    }
    // Without a current row the result is an empty string, so a comparison with a name fails
    // plainly instead of reading through null.
    std::string Selected() const
    {
        const QListWidgetItem* row = assistant->List_PHPFuncs->currentItem();
        return row ? row->text().toStdString() : std::string();
    }
};

// Follows one session at the edit: filter, move through the list, show help, use the clipboard,
// insert. The steps build on one another, since later ones rely on the row and text left by the
// earlier.
TEST_F(PHPAssistantTest, TypedPrefixListsTheFunctionsAndTheKeysOfTheEditWork)
{
    StartWithDocument();
    text->Editor->setFocus();
    Key(Qt::Key_F6);
    ASSERT_EQ(Focus(), assistant->edit_phpfunc);
    EXPECT_TRUE(assistant->TabAssist_PHPFunc->isVisible());
    // Mixed case on purpose: the list has to match without regard to case, while the edit keeps
    // "sTr" as typed, which is checked further down.
    QTest::keyClicks(assistant->edit_phpfunc, "sTr");

    std::vector<std::string> expected;
    // The expectation is worked out from the loaded functions in their own order, so the test
    // holds when the data grows, and it fails if the list reorders them.
    for (int i = 0; i < form->PHPFunctions->Count(); ++i) {
        const std::string& name = form->PHPFunctions->Items(i).t;
        if (name.size() >= 3 && SameTextAscii(name.substr(0, 3), "str"))
            expected.push_back(name);
    }
    // Keeps the test from passing on an empty or tiny list; front(), back() and expected[1] below
    // need the entries too.
    ASSERT_GT(expected.size(), 20u);
    ASSERT_EQ(Rows(*assistant->List_PHPFuncs), expected);
    EXPECT_EQ(Selected(), expected.front());
    EXPECT_EQ(assistant->Label_PHPInfo->text().toStdString(), expected.front());
    EXPECT_TRUE(assistant->htmlLite_helper->toPlainText().contains(QString::fromStdString(expected.front())));

    Key(Qt::Key_End);
    EXPECT_EQ(Selected(), expected.back());
    // At the last row Down stays where it is, and Up does the same at the first: the selection
    // does not wrap round.
    Key(Qt::Key_Down);
    EXPECT_EQ(Selected(), expected.back());
    Key(Qt::Key_Home);
    EXPECT_EQ(Selected(), expected.front());
    Key(Qt::Key_Up);
    EXPECT_EQ(Selected(), expected.front());
    Key(Qt::Key_Down);
    EXPECT_EQ(Selected(), expected[1]);
    // Moving with the arrows has to renew the label and the shown function just as typing does.
    EXPECT_EQ(assistant->Label_PHPInfo->text().toStdString(), expected[1]);
    EXPECT_EQ(assistant->ShownFunction(), expected[1]);
    EXPECT_EQ(assistant->edit_phpfunc->text(), QStringLiteral("sTr")); // the keys were the list's, not the edit's

    form->SplitterBottom->SetMaximized(true); // the bottom panel with the help pane folded away
    Key(Qt::Key_F1);
    EXPECT_FALSE(form->SplitterBottom->Maximized());
    EXPECT_TRUE(assistant->htmlLite_helper->isVisible());

    // Here Shift+Insert copies the selected name out, where a plain line edit would paste. Insert
    // alone goes the other way and brings the clipboard into the edit.
    Key(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), expected[1]);
    QGuiApplication::clipboard()->setText(QStringLiteral("strpos is what I want, and this goes on and on"));
    // The clipboard text replaces "sTr" rather than joining it, and is cut to length, so a long
    // clipboard cannot flood the edit.
    Key(Qt::Key_Insert);
    EXPECT_EQ(assistant->edit_phpfunc->text(), QStringLiteral("strpos is what I want, and this goes on ")); // 40 characters
    // No function name begins with that sentence, so the list runs empty.
    EXPECT_EQ(assistant->List_PHPFuncs->count(), 0);
    EXPECT_EQ(assistant->Label_PHPInfo->text().toStdString(), expected[1]); // an empty list leaves the labels

    assistant->edit_phpfunc->clear();
    QTest::keyClicks(assistant->edit_phpfunc, "strtoupper");
    ASSERT_EQ(Selected(), "strtoupper");
    Key(Qt::Key_Return);
    EXPECT_EQ(text->GetDocumentText(), "<?php\nstrtoupper()\n");
    // The line starts at 6 and "strtoupper(" has 11 characters, so the caret stands between the
    // parentheses, ready for the arguments.
    EXPECT_EQ(text->Editor->CaretPosition(), 6 + 11);
    EXPECT_EQ(Focus(), text->Editor);
}

// Covers the keys that arrive while the list has the focus: a letter belongs to the edit, Enter
// inserts as it does from the edit.
TEST_F(PHPAssistantTest, TypingInTheListGoesOnInTheEditAndEnterInsertsThere)
{
    StartWithDocument();
    form->Actions->Act_ShowPHPFuncEdit->trigger();
    QTest::keyClicks(assistant->edit_phpfunc, "array_su");
    assistant->List_PHPFuncs->setFocus();
    // The letter is added behind "array_su", giving the 9 characters of "array_sum". The focus
    // goes along and the cursor stands at the end, so the next letter would follow on.
    Key(Qt::Key_M);
    EXPECT_EQ(assistant->edit_phpfunc->text(), QStringLiteral("array_sum"));
    EXPECT_EQ(Focus(), assistant->edit_phpfunc);
    EXPECT_EQ(assistant->edit_phpfunc->cursorPosition(), 9);
    EXPECT_EQ(Rows(*assistant->List_PHPFuncs), std::vector<std::string>{"array_sum"});
    // The letter took the focus away, so the list needs it again for Enter to be tried from there.
    assistant->List_PHPFuncs->setFocus();
    Key(Qt::Key_Return);
    EXPECT_EQ(text->GetDocumentText(), "<?php\narray_sum()\n");
}

TEST_F(PHPAssistantTest, F1InTheQuickSearchBoxShowsTheSelectedFunctionsHelp)
{
    StartWithDocument();
    form->Actions->Act_ShowPHPFuncEdit->trigger();
    QTest::keyClicks(assistant->edit_phpfunc, "strtoupper");
    ASSERT_EQ(Selected(), "strtoupper");
    // Folds the help pane away first; otherwise it could not be told whether F1 brought it up.
    form->SplitterBottom->SetMaximized(true);
    QLineEdit* quick = form->SearchCommands->Edit_SearchText;
    // The sheet has to be shown before the focus is set, as a widget on a hidden sheet cannot take
    // the keyboard.
    TAssistWindows::ShowSheet(quick);
    quick->setFocus();
    ASSERT_EQ(Focus(), quick);
    // The box holds just "strto", while the page expected below is that of strtoupper, the row
    // selected in the assistant.
    QTest::keyClicks(quick, "strto");
    Key(Qt::Key_F1);
    // The function's page in the help pane, not the document's context help.
    EXPECT_FALSE(form->SplitterBottom->Maximized());
    EXPECT_TRUE(assistant->htmlLite_helper->isVisible());
    EXPECT_TRUE(assistant->htmlLite_helper->toPlainText().contains(QStringLiteral("strtoupper")));
    // The help comes up without taking the keyboard, so typing in the box can go on.
    EXPECT_EQ(Focus(), quick);
}

// Runs the configured help addresses through the three places they show up: links in the page,
// entries of the menu and the addresses opened by a click.
TEST_F(PHPAssistantTest, TheInfosMenuFollowsTheHelpsAndOpensTheirAddresses)
{
    StartWithDocument();
    std::vector<std::string> opened;
    // Records addresses instead of starting a browser. The lambda refers to the local vector, so
    // the former receiver is kept and put back before that vector goes.
    const TUrlReceiver previous = SetUrlReceiver([&opened](const QUrl& url) {
        opened.push_back(url.toString(QUrl::FullyEncoded).toStdString());
        return true;
    });
    struct Case {
        std::vector<std::string> helps;
        std::vector<std::string> items;
        bool link;
    };
    // Both spellings, %f and %F, are replaced by the function name. The second case has no
    // addresses: the page then has no such link and the menu keeps its two fixed entries.
    const Case cases[] = {
        {{"https://a.example/?f=%f", "http://b.example/%F/x"},
         {"https://a.example/?f=strrev", "http://b.example/strrev/x"}, true},
        {{}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.helps.size());
        form->ManualOptions->Helps = c.helps;
        assistant->Pages.Forget();
        // Both cases look up strrev, and a line edit that is given the text it already holds emits
        // no textChanged. Emptying it makes the second setText a change again.
        assistant->edit_phpfunc->clear();
        assistant->edit_phpfunc->setText(QStringLiteral("strrev"));
        ASSERT_EQ(assistant->ShownFunction(), "strrev");
        const QString html = assistant->htmlLite_helper->toHtml();
        EXPECT_EQ(html.contains(QStringLiteral("href=\"https://a.example/?f=strrev\"")), c.link);
        assistant->InfosPopup();
        const QList<QAction*> items = assistant->menu_phphelps->actions();
        // Two fixed entries, the help action and a separator, stand before the addresses: 4
        // entries in the first case, 2 in the second. It is an ASSERT because the entries are
        // indexed next.
        ASSERT_EQ(items.size(), qsizetype(2 + c.items.size()));
        EXPECT_EQ(items[0], assistant->btn_showphphelper);
        EXPECT_TRUE(items[1]->isSeparator());
        opened.clear();
        for (size_t i = 0; i < c.items.size(); ++i) {
            EXPECT_EQ(items[qsizetype(i + 2)]->text().toStdString(), "&" + std::to_string(i + 1) + " " + c.items[i]);
            items[qsizetype(i + 2)]->trigger();
        }
        // Triggering the entries in turn must open exactly these addresses in this order; opened
        // was cleared so that nothing earlier counts.
        EXPECT_EQ(opened, c.items);
    }
    // A link of the page goes to the desktop's browser, never into the pane.
    opened.clear();
    emit assistant->htmlLite_helper->anchorClicked(QUrl(QStringLiteral("https://a.example/?f=strrev")));
    EXPECT_EQ(opened, std::vector<std::string>{"https://a.example/?f=strrev"});
    SetUrlReceiver(previous);

    form->SplitterBottom->SetMaximized(true);
    // The menu's first entry unfolds the help pane, as F1 does.
    assistant->btn_showphphelper->trigger();
    EXPECT_FALSE(form->SplitterBottom->Maximized());
}

// Checks the usable and unusable pictures first through the assistant's rows, then for aliases by
// calling PHPFunctionIcon on a small list of its own.
TEST_F(PHPAssistantTest, TheChosenVersionAndModulesDecideTheRowPictures)
{
    StartWithDocument();
    EXPECT_EQ(assistant->Label_phpversion->text(), QStringLiteral("PHP 8.2"));
    struct Case {
        const char* name;
        int32_t version;
        std::vector<std::string> modules;
        int icon;
    };
    // strlen stays usable with just ext_gd chosen, while imagecreate turns unusable once ext_curl
    // stands in its place. With 70400 as the version even strlen is unusable, though the modules
    // are those of the first case.
    const Case cases[] = {
        {"strlen", 80200, {"ext_gd"}, piUsable},
        {"imagecreate", 80200, {"ext_gd"}, piUsable},
        {"imagecreate", 80200, {"ext_curl"}, piUnusable},
        {"strlen", 70400, {"ext_gd"}, piUnusable},
    };
    for (const Case& c : cases) {
        form->ManualOptions->Version = c.version;
        form->ManualOptions->Modules = c.modules;
        // The second and third case both name imagecreate; without this the edit would see no
        // change of text and the new modules would not be tried.
        assistant->edit_phpfunc->clear();
        assistant->edit_phpfunc->setText(QString::fromLatin1(c.name));
        ASSERT_EQ(Selected(), c.name);
        // The row carries its picture number as data, so it can be checked without comparing
        // images.
        EXPECT_EQ(assistant->List_PHPFuncs->currentItem()->data(Qt::UserRole + 1).toInt(), c.icon) << c.name;
    }
    // After the options changed: the label and the rows follow; a version without a caption reads "PHP ".
    form->ManualOptions->Version = 80200;
    // The loop ended with strlen under 70400, shown as unusable. The options are changed directly
    // here and the edit is left alone, so it is this call that has to bring the row up to date.
    assistant->ShowPHPVersion();
    EXPECT_EQ(assistant->List_PHPFuncs->currentItem()->data(Qt::UserRole + 1).toInt(), piUsable);
    form->ManualOptions->Version = 70400;
    assistant->ShowPHPVersion();
    EXPECT_EQ(assistant->Label_phpversion->text(), QStringLiteral("PHP "));
    EXPECT_EQ(assistant->List_PHPFuncs->currentItem()->data(Qt::UserRole + 1).toInt(), piUnusable);

    // Aliases: usable when their own versions hold the chosen one and they stand for a listed function.
    TPHPFuncCollection list;
    // The last argument names the function an alias stands for and is empty for a plain function.
    auto add = [&list](const char* name, const char* module, const char* ver, const char* ft, const char* af) {
        TPHPFuncCollectionItem& f = list.Add();
        f.t = name, f.mn = module, f.ft = ft, f.af = af;
        f.ver = {ver};
    };
    add("real", "ext_standard", "80200", "function", "");
    add("good", "ext_standard", "80200", "alias", "real");
    // Written with a capital A and still expected to get an alias picture, so the kind is matched
    // without regard to case. It is unusable because 70400 is not the 80200 asked for.
    add("stale", "ext_standard", "70400", "Alias", "real");
    // Its own version fits, but no function called "none" is in the list, so the alias leads
    // nowhere.
    add("dangling", "ext_standard", "80200", "alias", "none");
    // The icon calls below pass no modules. That leaves ext_gd out, while "good" from ext_standard
    // is usable all the same.
    add("elsewhere", "ext_gd", "80200", "alias", "real");
    list.SortByName();
    const std::pair<const char*, int> aliases[] = {
        {"good", piAliasUsable}, {"stale", piAliasUnusable}, {"dangling", piAliasUnusable}, {"elsewhere", piAliasUnusable}};
    for (const auto& [name, icon] : aliases)
        EXPECT_EQ(PHPFunctionIcon(list.FindByName(name), list, 80200, {}), icon) << name;
    // A null item is allowed and gets the plain usable picture.
    EXPECT_EQ(PHPFunctionIcon(nullptr, list, 80200, {}), piUsable);
}

// Compares the module options with the function data after a start, uses them for highlighting,
// then reads what closing wrote to the settings.
TEST_F(PHPAssistantTest, ModulesAreFilledOnceEachAndThePHPSchemesHighlightFunctions)
{
    StartWithDocument();
    const std::vector<std::string> modules = form->ManualOptions->Modules;
    // The set drops repeated module names and sorts them, so the options have to hold each name
    // once and in sorted order to be equal.
    const std::vector<std::string> expected = [&] {
        std::set<std::string> all;
        for (int i = 0; i < form->PHPFunctions->Count(); ++i)
            all.insert(form->PHPFunctions->Items(i).mn);
        return std::vector<std::string>(all.begin(), all.end());
    }();
    EXPECT_EQ(modules, expected);
    // Every module chosen: the engine's and the image functions alike are usable.
    text->SetDocumentText("<?php\nstrlen($a); imagecreate(1, 1); nosuchfunction();\n");
    // Highlights the whole text before tokens are read, so the checks do not depend on what has
    // been painted.
    text->Editor->HighlightAll();
    // Finds the word in a copy of the document text. The text is plain ASCII, so the byte offset
    // in the string is also the position in the editor.
    auto tokenAt = [&](const char* word) {
        const std::string all = "<?php\nstrlen($a); imagecreate(1, 1); nosuchfunction();\n";
        return text->Editor->TokenAt(int32_t(all.find(word)));
    };
    EXPECT_EQ(tokenAt("strlen"), kTokPHPFunction);
    EXPECT_EQ(tokenAt("imagecreate"), kTokPHPFunction);
    // Called just like the other two, so it is the name, not the parenthesis behind it, that makes
    // a PHP function token.
    EXPECT_NE(tokenAt("nosuchfunction"), kTokPHPFunction);
    // The changed text makes closing ask about saving; the answer has to be queued before Close()
    // brings up the question.
    dialogs.Answers.push_back(mrNo); // not saved
    ASSERT_TRUE(Close());
    const std::string written = TIniFile(Conf("manconf.ini")).ReadString("PHP", "Modules", "");
    std::set<std::string> once;
    size_t count = 0;
    // Splits at commas, the last piece included. For "a,b" start goes 0, 2, 4: the missing second
    // comma is taken as the end, 3, and 4 is beyond the size, which ends the loop. An empty value
    // would count as one empty piece.
    for (size_t start = 0; start <= written.size();) {
        const size_t comma = std::min(written.find(',', start), written.size());
        once.insert(written.substr(start, comma - start));
        ++count;
        start = comma + 1;
    }
    // The number of pieces shows that none is missing or extra, and the size of the set that none
    // is written twice.
    EXPECT_EQ(count, expected.size());
    EXPECT_EQ(once.size(), expected.size());
}

// ---- the pickers ----

// Keys as the keyboard sends them while Ctrl is held (QTest's clicks press and release the modifiers too).
void SendKey(QWidget* target, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers)
{
    // sendEvent delivers before it returns and does not take ownership, so the event may live on
    // the stack.
    QKeyEvent event(type, key, modifiers);
    QApplication::sendEvent(target, &event);
    QApplication::processEvents();
}
// Leaves Ctrl down. A test has to follow it with ReleaseCtrl, because the release is what carries
// out the choice and closes the picker.
void HoldCtrl(QWidget* target) { SendKey(target, QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier); }
// Presses and releases the key while Ctrl stays down, so several calls in a row step the same
// picker further.
void CtrlKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
{
    SendKey(target, QEvent::KeyPress, key, modifiers);
    SendKey(target, QEvent::KeyRelease, key, modifiers);
}
void ReleaseCtrl(QWidget* target) { SendKey(target, QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier); }

struct PickerTest : PHPAssistantTest {
    // Keeps the collection's order, which the pickers step through and the menu and combo list;
    // positions in this vector therefore predict where a step leads.
    std::vector<std::string> ActiveProfileNames()
    {
        std::vector<std::string> names;
        for (int i = 0; i < form->FileProfiles->Count(); ++i)
            if (form->FileProfiles->GetItem(i).Active)
                names.push_back(form->FileProfiles->GetItem(i).Profile().Name);
        return names;
    }
    // A window without a profile gives an empty name.
    std::string ProfileName(THTMLChildForm& w) { return w.Profile ? w.Profile->Profile().Name : std::string(); }
};

TEST_F(PickerTest, CtrlHTwiceAndCtrlUpGiveTheProfileTwoFurther)
{
    Start();
    OpenDocument("a.html", "<p>x</p>");
    const std::vector<std::string> names = ActiveProfileNames();
    // With three or more profiles, two steps cannot lead back to the start and pass unnoticed.
    ASSERT_GE(names.size(), 3u);
    const auto at = std::find(names.begin(), names.end(), ProfileName(*text));
    ASSERT_NE(at, names.end());
    text->Editor->setFocus();
    TIconSelForm& picker = *form->IconSelForm;
    for (int presses : {2, 1}) {
        SCOPED_TRACE(presses);
        // Looked up again in each round, since the round before has changed the profile.
        const size_t from = size_t(std::find(names.begin(), names.end(), ProfileName(*text)) - names.begin());
        HoldCtrl(text->Editor);
        for (int i = 0; i < presses; ++i) {
            // The first press already moves one step besides showing the picker, so two presses
            // give two steps.
            CtrlKey(text->Editor, Qt::Key_H);
            EXPECT_TRUE(picker.isVisible());
        }
        EXPECT_EQ(picker.IconDisplay->Icons().size(), names.size());
        ReleaseCtrl(text->Editor);
        EXPECT_FALSE(picker.isVisible());
        // Stepping wraps behind the last: with 5 profiles and from 3, two presses give (3 + 2) % 5
        // = 0, the first.
        EXPECT_EQ(ProfileName(*text), names[(from + size_t(presses)) % names.size()]);
    }
    // J goes back, wrapping below the first.
    const size_t from = size_t(std::find(names.begin(), names.end(), ProfileName(*text)) - names.begin());
    HoldCtrl(text->Editor);
    // Makes from + 1 steps back: from index 2 it goes 1, 0, and then round to the last profile.
    for (size_t i = 0; i <= from; ++i)
        CtrlKey(text->Editor, Qt::Key_J);
    ReleaseCtrl(text->Editor);
    EXPECT_EQ(ProfileName(*text), names.back());
    // The menu and the combo follow.
    form->SchemeCommands->RefreshProfileMarks();
    EXPECT_EQ(form->SchemeCommands->combo_profiles->currentText().toStdString(), names.back());
    // Counting matters: without it a menu with no mark at all would pass the loop.
    int checked = 0;
    for (QAction* a : form->SchemeCommands->menu_xtras_fileprof->actions())
        if (a->isChecked()) {
            ++checked;
            EXPECT_EQ(a->text().toStdString(), names.back());
        }
    EXPECT_EQ(checked, 1);
}

TEST_F(PickerTest, AnotherKeyDisarmsAndCtrlKChoosesAmongTheWindows)
{
    Start();
    OpenDocument("a.html", "a");
    // The next OpenDocument moves text to another window, so this one is remembered.
    THTMLChildForm* first = text;
    const std::string before = ProfileName(*first);
    text->Editor->setFocus();
    TIconSelForm& picker = *form->IconSelForm;
    // Ctrl+K with one window shows it alone; releasing Ctrl changes nothing.
    HoldCtrl(text->Editor);
    CtrlKey(text->Editor, Qt::Key_K);
    EXPECT_TRUE(picker.isVisible());
    ASSERT_EQ(picker.IconDisplay->Icons().size(), 1u);
    EXPECT_EQ(picker.IconDisplay->Icons()[0].Text, first->FileName());
    ReleaseCtrl(text->Editor);
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(form->MDIArea->activeSubWindow(), first);

    OpenDocument("b.css", "b");
    THTMLChildForm* second = text;
    second->Editor->setFocus();
    HoldCtrl(second->Editor);
    CtrlKey(second->Editor, Qt::Key_K);
    // With two windows open, one step from the second leads to the first, and the switch is made
    // at the release.
    ReleaseCtrl(second->Editor);
    EXPECT_EQ(form->MDIArea->activeSubWindow(), first);

    // An image window hands its keys on too; its entry shows the image icon.
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString(files.file("c.png")), "PNG"));
    form->OpenFile(files.file("c.png"));
    QMdiSubWindow* image = form->MDIArea->activeSubWindow();
    ASSERT_NE(qobject_cast<TImageChildForm*>(image), nullptr);
    HoldCtrl(image);
    // L steps back through a.html, b.css and c.png, from entry 2 to entry 1.
    CtrlKey(image, Qt::Key_L);
    ASSERT_EQ(picker.IconDisplay->Icons().size(), 3u);
    EXPECT_EQ(picker.IconDisplay->Icons()[2].IconIndex, 3);
    ReleaseCtrl(image);
    EXPECT_EQ(form->MDIArea->activeSubWindow(), second);

    // Ctrl+H, then the letter without exactly Ctrl: nothing armed any more, the release shows nothing.
    first->Editor->setFocus();
    HoldCtrl(first->Editor);
    // Sent singly rather than through CtrlKey, because the press with Shift has to come before H
    // is released.
    SendKey(first->Editor, QEvent::KeyPress, Qt::Key_H, Qt::ControlModifier);
    SendKey(first->Editor, QEvent::KeyPress, Qt::Key_H, Qt::ShiftModifier | Qt::ControlModifier);
    SendKey(first->Editor, QEvent::KeyRelease, Qt::Key_H, Qt::ControlModifier);
    EXPECT_FALSE(picker.isVisible());
    ReleaseCtrl(first->Editor);
    // The first H alone would have moved the profile on at the release, so the unchanged name
    // shows that the step was dropped.
    EXPECT_EQ(ProfileName(*first), before);
}

TEST_F(PickerTest, TheMenuAndTheComboGiveTheDocumentAProfile)
{
    Start();
    OpenDocument("a.html", "a");
    QMenu* menu = form->SchemeCommands->menu_xtras_fileprof;
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(form->FileProfilesMenu(), menu);
    const std::vector<std::string> names = ActiveProfileNames();
    // One entry for each active profile, with no separators or further commands among them.
    ASSERT_EQ(menu->actions().size(), qsizetype(names.size()));
    for (QAction* a : menu->actions())
        EXPECT_TRUE(a->icon().isNull()) << "the shipped profiles name no icon files";
    menu->actions().back()->trigger();
    EXPECT_EQ(ProfileName(*text), names.back());
    QComboBox* combo = form->SchemeCommands->combo_profiles;
    EXPECT_EQ(combo->currentText().toStdString(), names.back());
    combo->setFocus();
    // Home picks the combo's first item. The menu left the last profile on the document, so the
    // change comes from the combo.
    QTest::keyClick(combo, Qt::Key_Home);
    EXPECT_EQ(ProfileName(*text), names.front());
    // The marks are brought up to date before they are read.
    form->SchemeCommands->RefreshProfileMarks();
    EXPECT_TRUE(menu->actions().front()->isChecked());
}

} // namespace
