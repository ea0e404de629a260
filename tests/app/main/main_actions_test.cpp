/*
 * Checks the main window's commands on a test bench that supplies the window, the actions, the
 * options and the document area. Commands are set off by triggering their actions or by pressing
 * real keys, and the effect is read from the documents, options, panels or files. The enabled
 * state of the commands is brought up to date by UpdateDocumentUI, so tests that change a document
 * or a preview option call it before they look. Separate tests cover the action table with its
 * keys, the icons, the option toggles, the folding bottom panel and the tiling of windows.
 */
#include "main_bench.h"
#include "app/documents/imaging/picture_files.h"
#include "imaging/picture_fixtures.h"
#include "platform/gui/theme_icons.h"
#include <QAction>
#include <QClipboard>
#include <QDockWidget>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <set>

namespace {

using maintest::MainBench;

// The first half compares the static table with the actions made from it, the second half collects
// the keys of the live window and of one open text document.
TEST_F(MainBench, TheTableHoldsEveryActionOnceAndEveryKeyBelongsToOneAction)
{
    const std::vector<TMainActionSpec>& table = MainActionTable();
    // Both counts are fixed on purpose: adding or removing an action means changing the number
    // here, in the table check and in the check of the created actions.
    ASSERT_EQ(table.size(), 106u);
    ASSERT_EQ(actions->Actions().size(), 106u);
    const std::set<std::string> categories = {"File", "Edit", "Search", "Change", "ESI", "Tags", "Options", "View",
                                              "FileExpl", "CVS", "Xdebug", "Plugins", "Help", "Program", "Fenster"};
    std::set<std::string> names;
    for (const TMainActionSpec& spec : table) {
        // insert reports false in second when the name is already in the set, so a duplicate fails
        // at its second appearance and is named.
        EXPECT_TRUE(names.insert(spec.Name).second) << spec.Name;
        EXPECT_TRUE(categories.count(spec.Category)) << spec.Name;
        EXPECT_NE(actions->Find(spec.Name), nullptr) << spec.Name;
    }
    // Every key of the main window and of a text window, which share one window, runs one action.
    THTMLChildForm* text = OpenText("a.html", "x");
    // emplace leaves an existing entry alone. On a clash the map still holds the first action, and
    // the message can name both. The loop goes through all shortcuts of an action, not just its
    // primary one.
    std::map<QKeySequence, QString> owner;
    QList<QAction*> all = window.actions();
    all += text->actions();
    for (QAction* a : all)
        for (const QKeySequence& key : a->shortcuts())
            EXPECT_TRUE(owner.emplace(key, a->objectName()).second)
                << key.toString().toStdString() << ": " << a->objectName().toStdString() << " and "
                << owner[key].toStdString();
    struct Case { const char* key; const char* action; };
    // A key that nobody owns gives an empty name from the map, so a missing shortcut fails here
    // just like a wrong one.
    for (const Case& c : {Case{"Ctrl+N", "Act_FileNewBlank"}, Case{"F2", "Act_FocusOnEdit"}, Case{"Shift+Tab", "Act_HideTools"},
                          Case{"Ctrl+W", "Act_FileClose"}, Case{"F11", "Act_ShowTagInspector"}})
        EXPECT_EQ(owner[QKeySequence(QString::fromLatin1(c.key))], c.action) << c.key;
    // Ctrl+N belongs to Act_FileNewBlank, as checked above, so this action must carry no key of
    // its own.
    EXPECT_TRUE(actions->Act_FileNew->shortcut().isEmpty());
    EXPECT_FALSE(actions->Act_CVSLogFile->isVisible());
    EXPECT_FALSE(actions->Act_OptFileProfiles->isVisible());
}

TEST_F(MainBench, TheStandardCommandsShowTheThemesPicturesOfTheirNames)
{
    const std::pair<QAction*, const char*> cases[] = {
        {actions->Act_Edit_Cut, "edit-cut"},     {actions->Act_Edit_Copy, "edit-copy"},
        {actions->Act_Edit_Paste, "edit-paste"}, {actions->Act_Edit_Undo, "edit-undo"},
        {actions->Act_Edit_Redo, "edit-redo"},   {actions->Act_FileOpen, "document-open"},
        {actions->Act_FileSave, "document-save"}, {actions->Act_FilePrint, "document-print"},
        {actions->Act_Search, "edit-find"},      {actions->Act_FileNewBlank, "document-new"},
    };
    // Icons cannot be compared directly. Both are drawn at 16 by 16 and brought to the same pixel
    // format, so that equal pictures compare equal whatever format they came in.
    auto picture = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32); };
    for (const auto& [action, name] : cases)
        EXPECT_EQ(picture(action->icon()), picture(StandardIcon(name))) << name;
}

// What the commands show for the active document.
struct TShown {
    // The tests fill this struct by position, so the order of the members is part of every
    // expected row. A new member has to be added at the same place in the output operator, in the
    // shown lambda and in each row.
    bool Save, Print, Indent, Goto, Changes, Reload, Cut, Copy, Paste, Undo, Redo, EditMenu, TextSign, ModifiedSign;
    bool operator==(const TShown&) const = default;
};
// Writes one digit per member, so that a failed comparison can be read by position. A freshly
// opened text page prints as 01111100100110.
std::ostream& operator<<(std::ostream& os, const TShown& s)
{
    for (bool b : {s.Save, s.Print, s.Indent, s.Goto, s.Changes, s.Reload, s.Cut, s.Copy, s.Paste, s.Undo, s.Redo,
                   s.EditMenu, s.TextSign, s.ModifiedSign})
        os << b;
    return os;
}

// One long sequence, in which each stage builds on the last: no document, a text page, the same
// page edited, a JPEG, a GIF, and finally the windows being closed. UpdateDocumentUI is called
// after each change because the commands are compared as of the latest refresh.
TEST_F(MainBench, TheCommandsFollowTheActiveDocument)
{
    // Commands that must agree are compared with each other while the state is read, so the struct
    // needs only one value for each such group. These checks run again at every stage that calls
    // the lambda.
    auto shown = [this] {
        TMainActions& a = *actions;
        EXPECT_EQ(a.Act_FilePrint->isEnabled(), a.Act_FilePrintPreview->isEnabled());
        EXPECT_EQ(a.Act_Edit_Indent->isEnabled(), a.Act_Edit_Undent->isEnabled());
        EXPECT_EQ(a.Act_Edit_Indent->isEnabled(), a.Act_Edit_TopStyle_File->isEnabled());
        EXPECT_FALSE(a.Act_Edit_TopStyle_Block->isEnabled()) << "no outside CSS editor";
        return TShown{a.Act_FileSave->isEnabled(), a.Act_FilePrint->isEnabled(), a.Act_Edit_Indent->isEnabled(),
                      a.Act_Edit_GotoLine->isEnabled(), a.btn_changes->isEnabled(), a.Act_FileReload->isEnabled(),
                      a.Act_Edit_Cut->isEnabled(), a.Act_Edit_Copy->isEnabled(), a.Act_Edit_Paste->isEnabled(),
                      a.Act_Edit_Undo->isEnabled(), a.Act_Edit_Redo->isEnabled(), a.menu_edit->isEnabled(),
                      panels[0]->isEnabled(), panels[1]->isEnabled()};
    };
    // The state expected when there is no source document to preview: the source view is checked
    // and both browser views are off.
    auto sourceOnly = [this] {
        EXPECT_TRUE(actions->Act_View_Source->isEnabled());
        EXPECT_TRUE(actions->Act_View_Source->isChecked());
        EXPECT_FALSE(actions->Act_View_IE->isEnabled());
        EXPECT_FALSE(actions->Act_View_Mozilla->isEnabled());
    };
    // Text on the clipboard takes one reason for a disabled Paste away. The differences in that
    // column then come from the document.
    QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
    // Hidden actions are never enabled: the previews on, so the view commands show.
    options.UsePreviewIE = options.UsePreviewMozilla = true;
    const TShown none{false, false, false, false, false, false, false, false, false, false, false, false, false, false};
    // As the window starts, before the first refresh.
    for (QAction* a : {actions->Act_FileSave, actions->Act_FilePrint, actions->Act_FilePrintPreview, actions->Act_View_IE,
                       actions->Act_View_Mozilla, actions->Act_CVSUpdateFolder})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_FALSE(actions->menu_edit->isEnabled());
    EXPECT_TRUE(actions->Act_View_Source->isChecked());
    actions->UpdateDocumentUI(false);
    EXPECT_EQ(shown(), none);
    sourceOnly();
    EXPECT_TRUE(panels[2]->text().isEmpty());

    THTMLChildForm* text = OpenText("page.html", "one\ntwo");
    actions->UpdateDocumentUI(false);
    // Nothing is changed or selected yet, so Save, Cut, Copy, Undo and Redo are off, while Paste
    // is on thanks to the clipboard.
    EXPECT_EQ(shown(), TShown({false, true, true, true, true, true, false, false, true, false, false, true, true, false}));
    // The lists are compared by pointer: the main menu shows the very actions of the document, so
    // no second state has to be kept in step.
    EXPECT_EQ(actions->menu_edit->actions(), text->menu_edit->actions()) << "the document's own items, linked";
    text->GotoLineCol(2, 3);
    Type(*text, "xy");
    actions->UpdateDocumentUI(false);
    // Compared with the unedited page exactly three values change: Save, Undo and the sign for a
    // modified document.
    EXPECT_EQ(shown(), TShown({true, true, true, true, true, true, false, false, true, true, false, true, true, true}));
    EXPECT_EQ(panels[2]->text(), "2");
    EXPECT_EQ(panels[3]->text(), "5");
    // The view commands mirror the document's own.
    for (auto [mine, own] : {std::pair{actions->Act_View_Source, text->Act_ShowSource},
                             std::pair{actions->Act_View_IE, text->Act_ShowIE}}) {
        // An action of the document can be enabled and yet hidden, so both conditions count for
        // the main window's command.
        EXPECT_EQ(mine->isEnabled(), own->isVisible() && own->isEnabled());
        EXPECT_EQ(mine->isChecked(), own->isChecked());
    }
    // With the preview options off the three view commands are hidden.
    options.UsePreviewIE = options.UsePreviewMozilla = false;
    actions->UpdateDocumentUI(false);
    EXPECT_FALSE(actions->Act_View_Source->isVisible());
    EXPECT_FALSE(actions->Act_View_IE->isVisible());
    // One preview is enough to bring the source command back, together with the command of that
    // preview. The other stays hidden until its own option is on.
    options.UsePreviewIE = true;
    actions->UpdateDocumentUI(false);
    EXPECT_TRUE(actions->Act_View_Source->isVisible());
    EXPECT_TRUE(actions->Act_View_IE->isVisible());
    EXPECT_FALSE(actions->Act_View_Mozilla->isVisible());
    options.UsePreviewMozilla = true;

    bmtest::WriteFileBytes(dir.file("pic.jpg"), EncodeJPEG(imgtest::Pattern(8, 6), 80));
    auto* jpeg = qobject_cast<TImageChildForm*>(Open(dir.file("pic.jpg")));
    ASSERT_NE(jpeg, nullptr);
    actions->UpdateDocumentUI(false);
    // For the JPEG only Reload and the Edit menu are on; the commands for text and for the source
    // are off.
    EXPECT_EQ(shown(), TShown({false, false, false, false, false, true, false, false, false, false, false, true, false, false}));
    EXPECT_EQ(actions->menu_edit->actions(), jpeg->menu_edit->actions());
    // The picture is 8 by 6, and a quarter turn would make it 6 wide. A width of 8 after Undo
    // therefore proves that the command reached the picture, not just that its state changed.
    jpeg->menu_edit_turn_leftClick();
    actions->UpdateDocumentUI(false);
    EXPECT_TRUE(actions->Act_Edit_Undo->isEnabled()) << "the picture's undo";
    actions->Act_Edit_Undo->trigger();
    actions->UpdateDocumentUI(false);
    EXPECT_FALSE(actions->Act_Edit_Undo->isEnabled());
    EXPECT_EQ(jpeg->ShownPicture().Width, 8) << "the turn was undone";

    bmtest::WriteFileBytes(dir.file("anim.gif"), imgtest::WriteGif(2, 2, {{0, 0, 2, 2, {1, 2, 3, 1}, 0, 0, -1}}));
    TMDIChildForm* gif = Open(dir.file("anim.gif"));
    ASSERT_NE(qobject_cast<TImageChildForm*>(gif), nullptr);
    actions->UpdateDocumentUI(false);
    // The GIF opens in the same kind of window as the JPEG, yet its Edit menu is off too, which
    // leaves Reload as the only command.
    EXPECT_EQ(shown(), TShown({false, false, false, false, false, true, false, false, false, false, false, false, false, false}));
    sourceOnly();

    // The last window going: told so, the refresh treats the list as empty.
    delete jpeg;
    delete text;
    // The GIF's window still exists at this point. With true the refresh must give the same result
    // as with no window at all, and deleting the GIF afterwards must not bring anything back.
    actions->UpdateDocumentUI(true);
    EXPECT_EQ(shown(), none);
    delete gif;
    EXPECT_EQ(shown(), none);
}

TEST_F(MainBench, OptionTogglesChangeTheOptionsAndTheirChecks)
{
    // Values are read through functions, so that each check sees the option as it is after the
    // trigger and not a copy from the start.
    struct Case {
        QAction* action;
        std::function<bool()> option;
        // Left null for options that the scheme list does not hold.
        std::function<bool()> scheme; // the scheme list's value, when it holds one
    };
    const Case cases[] = {
        {actions->Act_Opt_WordWrap, [this] { return options.WordWrap; }, [this] { return schemes.WordWrap(); }},
        {actions->Act_Opt_ShowAllChars, [this] { return options.ShowControlChars; },
         [this] { return schemes.ShowControlChars(); }},
        {actions->Act_Opt_UnixLineBreaks, [this] { return options.UnixLineBreaks; }, nullptr},
        {actions->Act_Opt_TagInsp, [this] { return options.HTMLTagInspector; }, nullptr},
        {actions->Act_Opt_ReplaceEntities, [this] { return options.ReplaceEntities; }, nullptr},
    };
    for (const Case& c : cases) {
        const std::string name = c.action->objectName().toStdString();
        ASSERT_EQ(c.action->isChecked(), c.option()) << name;
        // Two rounds switch the option over and back. Both directions are checked, and each option
        // ends with the value it had.
        for (int round = 0; round < 2; ++round) {
            const bool before = c.option();
            c.action->trigger();
            EXPECT_EQ(c.option(), !before) << name;
            EXPECT_EQ(c.action->isChecked(), c.option()) << name;
            // A std::function made from nullptr tests false, so only word wrap and the control
            // characters are compared with the schemes.
            if (c.scheme) {
                EXPECT_EQ(c.scheme(), c.option()) << name;
            }
        }
    }
}

// The focus starts in a line edit of a docked tool window, outside any document, so the first key
// has to work without an editor's help.
TEST_F(MainBench, KeysRunTheirCommandsWhereverTheFocusIs)
{
    auto* dock = new QDockWidget(QStringLiteral("Tools"), &window);
    // This object name is what the options record when the tool windows are hidden, so it must
    // match the text expected further down.
    dock->setObjectName(QStringLiteral("AssistWindow0"));
    auto* edit = new QLineEdit(dock);
    dock->setWidget(edit);
    window.addDockWidget(Qt::LeftDockWidgetArea, dock);
    THTMLChildForm* first = OpenText("first.html", "first");
    THTMLChildForm* second = OpenText("second.html", "second");
    edit->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(edit->hasFocus());

    Press(Qt::Key_F2);
    EXPECT_TRUE(second->Editor->hasFocus()) << "F2 puts the focus into the active editor";

    // The caret of the newly opened document is at its start, so the typed character lands before
    // the text. Reading the file back shows that Ctrl+S saved the active document.
    Type(*second, "!");
    Press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(bmtest::ReadFileBytes(dir.file("second.html")), "!second");

    // Shift+Tab reaches the program as Backtab: it hides the tool windows, then brings them back.
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_FALSE(dock->isVisible());
    EXPECT_TRUE(autoOptions.TabHiding);
    EXPECT_EQ(autoOptions.ToolWindows, "AssistWindow0");
    // The list of hidden windows is emptied once they are shown again, so the next press starts
    // from a clean state.
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(dock->isVisible());
    EXPECT_FALSE(autoOptions.TabHiding);
    EXPECT_EQ(autoOptions.ToolWindows, "");

    std::vector<TOpenDialogState> asked;
    // The replaced dialog records each call and returns an empty list, as if no file had been
    // chosen. The key can be tested without a real dialog blocking the run.
    commands->ExecuteOpenDialog = [&asked](const TOpenDialogState& state) {
        asked.push_back(state);
        return std::vector<std::string>();
    };
    Press(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(asked.size(), 1u);

    // The focus is set into the document again, so that Ctrl+W is pressed from an editor. Closing
    // the second window must leave the first as the current one.
    second->Editor->setFocus();
    Press(Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(Windows(), std::vector<TMDIChildForm*>({first}));
    EXPECT_EQ(area->currentSubWindow(), first);
}

TEST_F(MainBench, TheBottomPanelFoldsAwayAndComesBack)
{
    auto* splitter = new QSplitter(Qt::Vertical, &window);
    auto* top = new QLabel(QStringLiteral("top"));
    auto* bottom = new QLabel(QStringLiteral("bottom"));
    splitter->addWidget(top);
    splitter->addWidget(bottom);
    splitter->resize(300, 400);
    splitter->setSizes({300, 100});
    splitter->show();
    // The actions work on whatever splitter is set here, so the test hands them one of its own
    // before pressing the key.
    actions->SplitterBottom = splitter;
    // The size is read back instead of taken as 100, because the splitter shares out its height
    // less the handle. The same value must return after folding and unfolding.
    const int shown = splitter->sizes().last();
    ASSERT_GT(shown, 50);
    Press(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(splitter->sizes().last(), 0);
    EXPECT_FALSE(actions->Act_BottomPanelShowHide->isChecked());
    Press(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(splitter->sizes().last(), shown);
    EXPECT_TRUE(actions->Act_BottomPanelShowHide->isChecked());
}

// Act_WindowTileHorizontal puts the windows next to each other, Act_WindowTileVertical puts them
// on top of each other.
TEST_F(MainBench, WindowsTileSideBySideAndOneAboveTheOther)
{
    OpenText("a.html", "a");
    OpenText("b.html", "b");
    // The sizes are taken from the viewport, the area that the windows can really fill.
    const QSize client = area->viewport()->size();
    actions->Act_WindowTileHorizontal->trigger();
    std::vector<TMDIChildForm*> w = Windows();
    EXPECT_EQ(w[0]->geometry(), QRect(0, 0, client.width() / 2, client.height()));
    // Halves are whole numbers: in a viewport 801 pixels wide the first window gets 400 and the
    // second starts at 400. For the second window only its start and its full height are checked,
    // so the odd pixel is left open.
    EXPECT_EQ(w[1]->geometry().left(), client.width() / 2);
    EXPECT_EQ(w[1]->geometry().height(), client.height());
    actions->Act_WindowTileVertical->trigger();
    EXPECT_EQ(w[0]->geometry(), QRect(0, 0, client.width(), client.height() / 2));
    EXPECT_EQ(w[1]->geometry().top(), client.height() / 2);
    EXPECT_EQ(w[1]->geometry().width(), client.width());
}

} // namespace
