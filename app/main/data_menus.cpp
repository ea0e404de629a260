/*
 * Fills the menus for templates, favorites, programs and languages from data files, opens the
 * dialogs that edit this data, and creates new documents. The constructor makes the menus and
 * hooks them into the toolbar and menu bar; BuildLanguageMenu and LoadDataGroups put the data in
 * afterwards. LoadDataGroups also notes which groups the start skipped, and those flags gate both
 * the menus and the editors. When an editor is accepted, the menu or panel that shows its data is
 * read again from the file. New documents, from a template or blank, go through NewDocument, and
 * files for the desktop go through OpenLocalFile. The object also passes itself to the template
 * code as the host that supplies file choice, script engines and profile names.
 */
#include "data_menus.h"
#include "main_actions.h"
#include "main_parts.h"
#include "text_aids_commands.h"
#include "assist_panels.h"
#include "document_commands.h"
#include "app/documents/document_creation.h"
#include "app/documents/document_host.h"
#include "app/documents/file_filter.h"
#include "app/documents/html_child_form.h"
#include "app/documents/image_child_form.h"
#include "app/documents/info_form.h"
#include "app/documents/tb_taskbar.h"
#include "assist/dir2url/dir2url_collection.h"
#include "assist/entities/ui/entity_ed_form.h"
#include "assist/snippets/widgets/html_button_form.h"
#include "assist/taginsp/widgets/html_helper.h"
#include "assist/taginsp/widgets/html_tag_inspector.h"
#include "assist/taginsp/widgets/tag_data_editors.h"
#include "assist/userlists/favorite_collection.h"
#include "assist/userlists/template_collection.h"
#include "integrations/scripting/script_engine.h"
#include "assist/userlists/widgets/fav_ed_form.h"
#include "assist/userlists/widgets/form_ext_progs.h"
#include "assist/userlists/widgets/templ_ed_form.h"
#include "assist/userlists/widgets/template_form.h"
#include "platform/codepage.h"
#include "platform/gui/menu_mnemonics.h"
#include "platform/dialog_service.h"
#include "platform/gui/url_opener.h"
#include "settings/file_profiles.h"
#include "settings/auto_options.h"
#include "settings/ini_file.h"
#include "settings/internal_options.h"
#include "settings/language_list.h"
#include "settings/manual_options.h"
#include "settings/menu_items.h"
#include "settings/startup_options.h"
#include "settings/ui/phrase_translator.h"
#include <QFile>
#include <QFileDialog>
#include <QMainWindow>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <filesystem>
#include <fstream>

namespace {

// A name from a data file as a menu shows it: its "&" is no mnemonic.
QString DataCaption(const std::string& text)
{
    // A title such as "R&D" becomes "R&&D", which a menu draws as "R&D" without underlining the D.
    return BytesToQString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

bool IsFolder(const std::string& path)
{
    // With the error_code a path that cannot be examined gives false instead of an exception.
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

// True for folders as well as files; an empty path counts as absent.
bool Exists(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(path, ec);
}

// The parent owns the menu. The title goes through Tr, so it must be a phrase of the program and
// not text from a data file, which takes DataCaption instead.
QMenu* NamedMenu(QWidget* parent, const char* name, const char* title)
{
    auto* menu = new QMenu(Tr(title), parent);
    menu->setObjectName(QString::fromLatin1(name));
    return menu;
}

// LoadDataGroups finds editor actions by this object name, so a name changed here must change in
// its table too.
QAction* NamedAction(QMenu* menu, const char* name, const char* caption)
{
    QAction* action = menu->addAction(Tr(caption));
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

} // namespace

// Returns true only if the desktop took the file. Both failures are already shown to the user, so
// callers need not report them again.
bool OpenLocalFile(const std::string& path)
{
    // As an address the desktop shows the file; started by name an executable file would run.
    const QUrl url = QUrl::fromLocalFile(QFile::decodeName(path.c_str()));
    if (!IsOpenableFile(url)) {
        Dialogs().MessageDlgFmt("\"%s\" is not handed to the desktop: only plain files that are not executable are opened.",
                                {path}, mtError, Btn(mbOK), 0);
        return false;
    }
    if (OpenUrl(QStringToBytes(url.toString(QUrl::FullyEncoded))))
        return true;
    Dialogs().MessageDlgFmt("The desktop could not open \"%s\".", {path}, mtError, Btn(mbOK), 0);
    return false;
}

// The menus belong to the main window, as does this object. ScriptRunner starts out as
// ReportScriptNotRun, so a script request gets an answer until another runner is set.
TDataMenus::TDataMenus(TMainParts& parts)
    : QObject(&parts.Window), TemplatesMenu(NamedMenu(&parts.Window, "menu_templates", Phrase("Templates"))),
      FavoritesMenu(NamedMenu(&parts.Window, "btn_favorites", Phrase("Favorites"))),
      ProgramsMenu(NamedMenu(&parts.Window, "btn_browser", Phrase("External Programs"))),
      LanguagesMenu(NamedMenu(&parts.Window, "menu_option_languages", Phrase("&Languages"))),
      ScriptRunner(ReportScriptNotRun), parts_(parts)
{
    FavoritesMenu->menuAction()->setToolTip(Tr(Phrase("Favorite folders")));
    BuildMenus();
    for (QMenu* menu : {TemplatesMenu, FavoritesMenu, ProgramsMenu, LanguagesMenu})
        KeepFreeMnemonics(*menu);
}

// Connects the actions and adds entries to menus that already exist. Toolbar and menus are looked
// up by object name, and one that is not found is passed over with its entries.
void TDataMenus::BuildMenus()
{
    TMainActions& a = parts_.Actions;
    // Switched on before any data is read; LoadDataGroups turns Act_FileNew off again if the start
    // skipped the templates.
    for (QAction* action : {a.Act_FileNew, a.Act_FileNewBlank, a.Act_HelpShow, a.Act_FileExecProg})
        action->setEnabled(true);
    connect(a.Act_FileNew, &QAction::triggered, this, [this] { FileNew(); });
    connect(a.Act_FileNewBlank, &QAction::triggered, this, [this] { FileNewBlank(); });
    connect(a.Act_HelpShow, &QAction::triggered, this, [this] { HelpShow(); });
    connect(a.Act_FileExecProg, &QAction::triggered, this, [this] { RunDefaultBrowser(); });
    a.Act_FileExecProg->setMenu(ProgramsMenu);

    if (auto* main = parts_.Window.findChild<QToolBar*>(QStringLiteral("ToolbarMain"))) {
        // The toolbar makes the button for an action itself. If the action is not on the toolbar
        // the cast gives null, and the menu is not attached here.
        if (auto* button = qobject_cast<QToolButton*>(main->widgetForAction(a.Act_FileNewBlank))) {
            button->setMenu(TemplatesMenu);
            // In this mode a click on the button triggers the action, and its arrow opens the
            // menu.
            button->setPopupMode(QToolButton::MenuButtonPopup);
        }
        // Added before the lookup, since the button does not exist until the action is on the
        // toolbar.
        main->addAction(a.Act_FileExecProg);
        if (auto* button = qobject_cast<QToolButton*>(main->widgetForAction(a.Act_FileExecProg))) {
            // ProgramsMenu carries the same object name, so a search for it has to give the type
            // as well.
            button->setObjectName(QStringLiteral("btn_browser"));
            button->setPopupMode(QToolButton::MenuButtonPopup);
        }
    }
    QMenuBar* bar = parts_.Window.menuBar();
    if (auto* extras = bar->findChild<QMenu*>(QStringLiteral("menu_extras"))) {
        extras->addSeparator();
        connect(NamedAction(extras, "menu_extras_htmlbuttons", Phrase("&Tags / Snippets")), &QAction::triggered, this,
                [this] { EditTagButtons(); });
        connect(NamedAction(extras, "menu_extras_templates", Phrase("Tem&plates")), &QAction::triggered, this,
                [this] { EditTemplates(); });
        connect(NamedAction(extras, "menu_extras_entities", Phrase("&Entities")), &QAction::triggered, this,
                [this] { EditEntities(); });
        connect(NamedAction(extras, "menu_extras_htmlhelper", Phrase("HT&MLhelper")), &QAction::triggered, this,
                [this] { EditTagHelp(); });
    }
    if (auto* options = bar->findChild<QMenu*>(QStringLiteral("menu_options"))) {
        options->addSeparator();
        options->addMenu(LanguagesMenu);
        connect(NamedAction(options, "menu_options_taginsp", Phrase("&TagInspector")), &QAction::triggered, this,
                [this] { EditTagInspector(); });
        connect(NamedAction(options, "menu_option_programs", Phrase("&Programs")), &QAction::triggered, this,
                [this] { EditPrograms(); });
    }
    if (auto* help = bar->findChild<QMenu*>(QStringLiteral("menu_help"))) {
        // The path is taken from the options at the click, so a changed setting counts at once.
        connect(NamedAction(help, "menu_help_html", Phrase("HT&ML-Help")), &QAction::triggered, this,
                [this] { OpenHelpDocument(parts_.Options.HTMLDoc); });
        connect(NamedAction(help, "menu_help_php", Phrase("&PHP-Manual")), &QAction::triggered, this,
                [this] { OpenHelpDocument(parts_.Options.PHPDoc); });
        help->addSeparator();
        connect(NamedAction(help, "menu_help_info", Phrase("In&fo")), &QAction::triggered, this, [this] {
            TInfoForm info(&parts_.Window);
            Run(info);
        });
    }
    // Clicking a checkable item toggles its mark by itself, so the marks are set afresh at each
    // opening, by comparing the item's path with the dictionary in use.
    connect(LanguagesMenu, &QMenu::aboutToShow, this, [this] {
        for (QAction* item : LanguagesMenu->actions())
            item->setChecked(item->data().toString() == BytesToQString(parts_.Translator.Dictionary));
    });
    // The separator and the edit entry are permanent; BuildFavoritesMenu puts the groups in front
    // of them.
    FavoritesMenu->addSeparator();
    connect(NamedAction(FavoritesMenu, "menu_editfavdirs", Phrase("&Edit Favorites")), &QAction::triggered, this,
            [this] { EditFavorites(); });
}

// The dialogs run from this class come through here, so RunDialog, when set, decides their result
// in place of exec.
int TDataMenus::Run(QDialog& dialog) { return RunDialog ? RunDialog(dialog) : dialog.exec(); }

// ---- start-up ----

void TDataMenus::BuildLanguageMenu()
{
    // Also deletes the old actions, which the menu owns, together with their connections.
    LanguagesMenu->clear();
    const std::string folder = parts_.Folders.LibraryDir("lang");
    for (const std::string& entry : ReadLanguageList(folder, 0).Entries) {
        const std::string name = EntryFileName(entry);
        const std::string path = folder + name;
        // A listed language whose file cannot be opened gets no entry.
        if (!std::ifstream(path).good())
            continue;
        // The file name serves as caption both when the key is absent and when its value is empty.
        const std::string caption = TIniFile(path).ReadString("General", "LanguageName", name);
        QAction* item = LanguagesMenu->addAction(DataCaption(caption.empty() ? name : caption));
        item->setCheckable(true);
        // The check mark depends on this path being equal to Translator.Dictionary, which
        // ChooseLanguage sets.
        item->setData(BytesToQString(path));
        connect(item, &QAction::triggered, this, [this, path] { ChooseLanguage(path); });
    }
}

// Takes over what the start skipped, sets the editor actions to match and builds the three data
// menus. The flags must be set first, since the build methods read them.
void TDataMenus::LoadDataGroups()
{
    const TStartUpOptions& start = parts_.StartUp;
    templatesOn_ = !start.Skips(skTemplates);
    favoritesOn_ = !start.Skips(skFavorites);
    programsOn_ = !start.Skips(skPrograms);
    snippetsOn_ = !start.Skips(skSnippets);
    entitiesOn_ = !start.Skips(skEntities);
    tagInspOn_ = !start.Skips(skTagInsp);
    parts_.Actions.Act_FileNew->setEnabled(templatesOn_);
    // An editor whose file the start did not read stays shut: its OK would write over a file never shown.
    const std::pair<const char*, bool> editors[] = {
        {"menu_extras_templates", templatesOn_},  {"menu_option_programs", programsOn_},
        {"menu_editfavdirs", favoritesOn_},       {"menu_extras_htmlbuttons", snippetsOn_},
        {"menu_extras_entities", entitiesOn_},    {"menu_extras_htmlhelper", tagInspOn_},
        {"menu_options_taginsp", tagInspOn_}};
    // Both tag editors hang on the same flag. An action that was not created, because its menu was
    // not found, is passed over.
    for (const auto& [name, on] : editors)
        if (QAction* item = parts_.Window.findChild<QAction*>(QString::fromLatin1(name)))
            item->setEnabled(on);
    BuildTemplateMenu();
    BuildFavoritesMenu();
    BuildProgramMenu();
}

void TDataMenus::BuildTemplateMenu()
{
    // Cleared before the flag is tested, so a group that is off shows an empty menu and not old
    // entries.
    TemplatesMenu->clear();
    if (!templatesOn_)
        return;
    THTMLTemplatePageCollection pages;
    try {
        pages.LoadFromFile(parts_.Folders.LibraryFile("template.xml", "snippet"));
    } catch (const std::exception&) {
        // An unreadable file leaves the menu empty without a message; NewFromTemplate does report
        // the error, because there the user asked for a template.
        return;
    }
    if (pages.Count() == 0)
        return;
    // The menu offers the first page only; later pages are not listed here.
    const THTMLTemplateCollection& templates = pages.GetItem(0).HTMLTemplates();
    for (int i = 0; i < templates.Count(); ++i) {
        QAction* item = TemplatesMenu->addAction(TemplateTypeIcon(templates.GetItem(i).TemplateType),
                                                 DataCaption(templates.GetItem(i).TemplateTitle));
        item->setData(i);
        // The entry keeps a position and not the template: NewFromTemplate reads the file again
        // and takes what stands at that position then.
        connect(item, &QAction::triggered, this, [this, i] { NewFromTemplate(i); });
    }
}

void TDataMenus::BuildFavoritesMenu()
{
    // The groups are the items with a submenu, so the separator and the edit entry survive.
    // actions() returns a copy of the list, which makes removing inside the loop possible.
    for (QAction* item : FavoritesMenu->actions())
        if (item->menu()) {
            FavoritesMenu->removeAction(item);
            // Deletion waits for the event loop, because the submenu may still be handling an
            // event.
            item->menu()->deleteLater();
        }
    if (!favoritesOn_)
        return;
    TFavoritesGroupCollection groups;
    try {
        groups.LoadFromFile(parts_.Folders.ConfigFile("favorite.xml"));
    } catch (const std::exception&) {
        return;
    }
    // Once the old groups are gone this is the separator. Each group is inserted before it, which
    // keeps the file's order: groups A and B give A, B, separator, edit entry.
    QAction* first = FavoritesMenu->actions().value(0);
    const QFileIconProvider icons;
    for (int i = 0; i < groups.Count(); ++i) {
        const TFavoritesGroupCollectionItem& group = groups.GetItem(i);
        auto* sub = new QMenu(DataCaption(group.Title), FavoritesMenu);
        sub->setIcon(icons.icon(QFileIconProvider::Folder));
        for (int j = 0; j < group.Links().Count(); ++j) {
            // Copied, because the collection ends with this method while the click handler needs
            // the path later.
            const std::string link = group.Links().GetItem(j).Link;
            QAction* item = sub->addAction(icons.icon(QFileIconProvider::Folder),
                                           DataCaption(group.Links().GetItem(j).Title));
            item->setData(BytesToQString(link));
            connect(item, &QAction::triggered, this, [this, link] {
                // Tested at the click: a folder that has disappeared by then is ignored.
                if (IsFolder(link))
                    SetBrowserFolder(link);
            });
        }
        FavoritesMenu->insertMenu(first, sub);
        KeepFreeMnemonics(*sub);
    }
}

void TDataMenus::BuildProgramMenu()
{
    ProgramsMenu->clear();
    // Programs is emptied and filled along with the menu, so its entries match the menu's in
    // number and order.
    Programs.clear();
    if (!programsOn_)
        return;
    TProgramCollection programs;
    try {
        programs.LoadFromFile(parts_.Folders.ConfigFile("programs.xml"));
    } catch (const std::exception&) {
        return;
    }
    const QFileIconProvider icons;
    for (int i = 0; i < programs.Count(); ++i) {
        const TProgramCollectionItem& p = programs.GetItem(i);
        const QFileInfo info(QFile::decodeName(p.Filename.c_str()));
        // A program whose file is not found still gets its entry, only without an icon; a failed
        // start is reported by RunProgram.
        QAction* item = ProgramsMenu->addAction(info.exists() ? icons.icon(info) : QIcon(), DataCaption(p.Title));
        // The handler keeps its own copy of command and parameters, as the collection is local.
        const TShellMenuItem shell{p.Filename, p.Params};
        Programs.emplace_back(p.Filename, p.Title);
        connect(item, &QAction::triggered, this, [this, shell] { RunProgram(shell); });
    }
}

// ---- new documents ----

THTMLChildForm* TDataMenus::NewDocument(const std::string& profile, const std::string* text)
{
    auto* window = qobject_cast<THTMLChildForm*>(
        CreateDocumentWindow(parts_.Workspace, dkText, Phrases().Translate("New Document")));
    if (!window)
        return nullptr;
    const int index = parts_.Profiles.IndexOfProfileName(profile);
    // An unknown profile name is no error: the window keeps the profile it was created with.
    if (index >= 0 && index < parts_.Profiles.Count()) {
        window->ProfileIndex = index;
        window->ApplyFileProfile();
    }
    // A null text means a blank document, whose code page is left as the window set it; an empty
    // text still sets one.
    if (text) {
        // A template that declares its page makes a document in that page.
        window->Editor->Store().SetCodePage(DeclaredCodePage(*text).value_or(TCodePage::Utf8));
        window->SetDocumentText(*text);
    }
    if (parts_.Workspace.Taskbar)
        parts_.Workspace.Taskbar->UpdateTaskCaptions();
    // Called last, when profile and text are in place, so that the interface reflects the finished
    // document.
    parts_.Host.UpdateDocumentUI(false);
    return window;
}

void TDataMenus::FileNewBlank() { NewDocument(parts_.Options.DefaultProfile, nullptr); }

void TDataMenus::FileNew()
{
    TTemplateForm chooser(&parts_.Window);
    chooser.LoadFromFile(parts_.Folders.LibraryFile("template.xml", "snippet"));
    if (Run(chooser) != QDialog::Accepted)
        return;
    // Without a text no document is opened. The profile comes from the chooser, which therefore
    // has to live until this call.
    if (const std::optional<std::string> text = chooser.GetSelectedTemplateText(parts_.Folders.Program, *this))
        NewDocument(chooser.GetSelectedFileProfile(), &*text);
}

void TDataMenus::NewFromTemplate(int index)
{
    // The file may have changed since the menu was built.
    THTMLTemplatePageCollection pages;
    try {
        pages.LoadFromFile(parts_.Folders.LibraryFile("template.xml", "snippet"));
    } catch (const std::exception& e) {
        Dialogs().MessageDlg(e.what(), mtError, Btn(mbOK), 0);
        return;
    }
    // The index comes from an earlier read of the file and may lie beyond a list that has become
    // shorter.
    if (pages.Count() == 0 || index < 0 || index >= pages.GetItem(0).HTMLTemplates().Count())
        return;
    // A reference into pages, which must stay alive until the document has been made.
    const THTMLTemplateCollectionItem& item = pages.GetItem(0).HTMLTemplates().GetItem(index);
    if (const std::optional<std::string> text = GetTemplateText(&item, parts_.Folders.Program, *this))
        NewDocument(item.FileProfile, &*text);
}

// ---- programs and addresses ----

std::string TDataMenus::DocumentUrl(TMDIChildForm* window)
{
    // Gives the address code a way to map a file to a URL through the Dir2URLs table without
    // knowing that table.
    const auto fileToUrl = [this](const std::string& file) {
        return parts_.Dir2URLs.FileToURL(file);
    };
    const std::string file = window->FileName();
    // Text documents pass their preview address beside the file name; other windows pass the file
    // name twice and set the flag.
    if (auto* text = qobject_cast<THTMLChildForm*>(window))
        return ExternalProgramUrl(text->GetPreviewUrl(), file, false, fileToUrl);
    return ExternalProgramUrl(file, file, true, fileToUrl);
}

// Starts the program on the active document and does nothing if there is none. ProgramStarted is
// optional and is called only after a successful start.
void TDataMenus::RunProgram(const TShellMenuItem& item)
{
    TMDIChildForm* window = parts_.Actions.ActiveDocument();
    if (!window)
        return;
    if (!item.Run(DocumentUrl(window), window->FileName()))
        Dialogs().MessageDlgFmt("Cannot start the program \"%s\".", {item.Program}, mtError, Btn(mbOK), 0);
    else if (ProgramStarted)
        ProgramStarted(*window);
}

void TDataMenus::RunDefaultBrowser()
{
    TMDIChildForm* window = parts_.Actions.ActiveDocument();
    if (!window)
        return;
    const std::string url = DocumentUrl(window);
    if (url.rfind("http", 0) == 0)
        OpenUrl(url);
    else if (!window->FileName().empty())
        OpenLocalFile(window->FileName());
}

// ---- languages and help ----

void TDataMenus::ChooseLanguage(const std::string& path)
{
    // The file may have gone since the menu was built; the current language then stays.
    if (!Exists(path))
        return;
    const std::string name = std::filesystem::path(path).filename().string();
    // The options keep the bare file name, while the translator gets the full path found for it.
    parts_.Options.Language = name;
    parts_.Translator.Dictionary = parts_.Folders.LibraryFile(name, "lang");
    Dialogs().MessageDlg("You need to restart the program.", mtInformation, Btn(mbOK), 0);
}

void TDataMenus::HelpShow()
{
    // The first file that exists wins, in this order. The loop ends there even if it cannot be
    // opened, as OpenLocalFile has then told the user.
    for (const char* name : {"bmhelp.chm", "bmhelp.htm", "bmhelp.pdf"})
        if (const std::string path = parts_.Folders.Program + name; Exists(path)) {
            OpenLocalFile(path);
            return;
        }
    Dialogs().MessageDlg("Helpfile not found!", mtError, Btn(mbOK), 0);
}

// An empty setting or an absent file is passed over in silence.
void TDataMenus::OpenHelpDocument(const std::string& file)
{
    if (Exists(file))
        OpenLocalFile(file);
}

// ---- the editors ----

void TDataMenus::EditTemplates()
{
    // Tested here as well as on the menu entry, so a direct call cannot open the editor for a
    // group that is off.
    if (!templatesOn_)
        return;
    TTemplEdForm editor(*this, parts_.Folders.Program, &parts_.Window);
    // The order counts: a file that does not load keeps the dialog from opening, and the menu is
    // rebuilt only after OK.
    if (editor.LoadFromFile(parts_.Folders.LibraryFile("template.xml", "snippet")) && Run(editor) == QDialog::Accepted)
        BuildTemplateMenu();
}

void TDataMenus::EditFavorites()
{
    if (!favoritesOn_)
        return;
    TFavEdForm editor(&parts_.Window);
    // Gives the editor the folder the browser shows at this moment, before the dialog runs.
    editor.ShowFolder(parts_.Host.CurrentBrowserDir());
    if (editor.LoadFromFile(parts_.Folders.ConfigFile("favorite.xml")) && Run(editor) == QDialog::Accepted)
        BuildFavoritesMenu();
}

void TDataMenus::EditPrograms()
{
    if (!programsOn_)
        return;
    TFormExtProgs editor(&parts_.Window);
    if (editor.LoadFromFile(parts_.Folders.ConfigFile("programs.xml")) && Run(editor) == QDialog::Accepted)
        BuildProgramMenu();
}

void TDataMenus::EditTagButtons()
{
    // Without the panels there is nothing to load the edited data into, and the settings below
    // need them too.
    if (!snippetsOn_ || !AssistPanels)
        return;
    const std::string file = parts_.Folders.LibraryFile("htmlbtn.xml", "snippet");
    THTMLButtonForm editor(&parts_.Window);
    editor.Languages = parts_.InternalOptions.LanguageCodes;
    // The leading :: picks the global function; the member of the same name would hide it.
    for (const auto& [name, installed] : ::ScriptEngines())
        editor.ScriptEngines.push_back({name, installed});
    // A tag's file is kept relative to the folder that snippet files are found from.
    editor.DataDir = AssistPanels->SnippetDataDir;
    // Qt expects several filters in one string with two semicolons between them, as in "A (*.a);;B
    // (*.b)".
    editor.OpenFilter = QStringToBytes(FilterToNameFilters(parts_.Commands.OpenDialogFilter()).join(QStringLiteral(";;")));
    editor.Settings = &parts_.AutoOptions;
    // The panel reads the same file that was edited, so file has to be the path used for both.
    if (editor.LoadFromFile(file) && Run(editor) == QDialog::Accepted)
        AssistPanels->LoadTagButtons(file);
}

void TDataMenus::EditEntities()
{
    if (!entitiesOn_ || !AssistPanels)
        return;
    TEntityPanel& panel = *AssistPanels->FrameEntity->EntityPanel();
    // The panel names its own file here; an empty name means there is nothing to edit and no
    // dialog opens.
    const std::string file = panel.EntityFile();
    TEntityEdForm editor(&parts_.Window);
    if (!file.empty() && editor.LoadFromFile(file) && Run(editor) == QDialog::Accepted)
        panel.ReloadEntities();
}

void TDataMenus::EditTagHelp()
{
    if (!tagInspOn_ || !AssistPanels)
        return;
    const std::string file = parts_.Folders.LibraryFile("htmlhelp.xml", "html");
    THelperEditForm editor(&parts_.Window);
    editor.LoadFromFile(file);
    if (Run(editor) != QDialog::Accepted)
        return;
    THTMLHelper& helper = *AssistPanels->HTMLHelper;
    // A helper already on this file has to read it again; one on another file is switched over to
    // the edited one.
    if (helper.HelperFile() == file)
        helper.ReloadHelperFile();
    else
        helper.SetHelperFile(file);
}

void TDataMenus::EditTagInspector()
{
    if (!tagInspOn_ || !AssistPanels)
        return;
    // One dialog edits both files, so both are read again after OK.
    const std::string tags = parts_.Folders.LibraryFile("htmltags.xml", "html");
    const std::string lists = parts_.Folders.LibraryFile("taglists.xml", "html");
    TTagInspEditForm editor(&parts_.Window);
    editor.LoadFromFiles(tags, lists);
    if (Run(editor) != QDialog::Accepted)
        return;
    // The lists after the tags: the tags name them.
    AssistPanels->HTMLTagInspector->ReloadTagDefinitions(tags);
    AssistPanels->HTMLTagInspector->ReloadListDefinitions(lists);
}

// ---- the host of the lists ----

bool TDataMenus::OpenFileDialog(std::string& file)
{
    const QString name = QFileDialog::getOpenFileName(&parts_.Window, Tr(Phrase("Open")), BytesToQString(parts_.Folders.Program));
    // A cancelled dialog gives an empty name; file then keeps its old value.
    if (name.isEmpty())
        return false;
    // Turns the name into the bytes of the file system's encoding, the reverse of the decodeName
    // used for paths elsewhere in this code.
    file = QFile::encodeName(name).toStdString();
    return true;
}

std::vector<TScriptEngineEntry> TDataMenus::ScriptEngines()
{
    std::vector<TScriptEngineEntry> engines;
    // Without the leading :: this would call itself without end.
    for (const auto& [name, installed] : ::ScriptEngines())
        engines.push_back({name, installed});
    return engines;
}

void TDataMenus::RunScriptFile(const std::string& fileName, const std::string& engine)
{
    // ScriptRunner can be replaced or emptied; when it is empty the request is dropped.
    if (ScriptRunner)
        ScriptRunner(fileName, engine);
}

// The names keep the order of the collection, so a position in the result is also the profile's
// index.
std::vector<std::string> TDataMenus::FileProfileNames()
{
    std::vector<std::string> names;
    for (int i = 0; i < parts_.Profiles.Count(); ++i)
        names.push_back(parts_.Profiles.GetItem(i).Profile().Name);
    return names;
}
