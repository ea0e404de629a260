// The main window's menus built from data files (templates, favourite folders, external programs,
// languages), the new-document commands, the editors of those files and the Help menu's files.
#pragma once
#include "assist/userlists/user_lists_host.h"
#include <QObject>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QDialog;
class QMenu;
class TAssistPanels;
struct TMainParts;
class TMDIChildForm;
class THTMLChildForm;
struct TShellMenuItem;

class TDataMenus : public QObject, public TUserListsHost {
    Q_OBJECT
public:
    explicit TDataMenus(TMainParts& parts);

    QMenu* TemplatesMenu; // the drop-down of btn_new
    QMenu* FavoritesMenu; // btn_favorites: the groups, then "Edit Favorites"
    QMenu* ProgramsMenu;  // btn_browser, the drop-down of Act_FileExecProg
    QMenu* LanguagesMenu; // menu_option_languages
    // The programs of ProgramsMenu in its order: program file and caption.
    std::vector<std::pair<std::string, std::string>> Programs;

    // Makes the file browser show a folder; nothing until there is a file browser.
    std::function<void(const std::string& folder)> SetBrowserFolder = [](const std::string&) {};
    // An external program was started on the document's file, which it may rewrite.
    std::function<void(TMDIChildForm& window)> ProgramStarted;
    // How a script file runs with an engine; until scripting exists every engine is missing.
    std::function<void(const std::string& fileName, const std::string& engine)> ScriptRunner;
    // The assistant panels, whose files the editors write and the panels read again; none until they exist.
    TAssistPanels* AssistPanels = nullptr;
    // Runs a modal dialog; exec() unless replaced.
    std::function<int(QDialog&)> RunDialog;

    // Start-up, after the translator: the languages; then the templates, favourites and programs unless
    // their start-up word was given. A skipped group leaves its menu empty and its editor closed.
    void BuildLanguageMenu();
    void LoadDataGroups();
    void BuildTemplateMenu();
    void BuildFavoritesMenu();
    void BuildProgramMenu();

    // The new-document commands.
    void FileNewBlank();
    void FileNew();
    void NewFromTemplate(int index);
    // A new text window with the profile of that name (the first when none has it), the text when given.
    THTMLChildForm* NewDocument(const std::string& profile, const std::string* text);

    // The program item run with the active document; the default browser with its address.
    void RunProgram(const TShellMenuItem& item);
    void RunDefaultBrowser();
    void ChooseLanguage(const std::string& path);

    void HelpShow();
    // [Help] HTMLDoc or PHPDoc: opened when it exists.
    void OpenHelpDocument(const std::string& file);

    void EditTemplates();
    void EditFavorites();
    void EditPrograms();
    // The editors of the assistants' files; after OK the assistant reads its file again.
    void EditTagButtons();
    void EditEntities();
    void EditTagHelp();
    void EditTagInspector();

    // ---- what the lists and editors need of the main window ----
    bool OpenFileDialog(std::string& file) override;
    std::vector<TScriptEngineEntry> ScriptEngines() override;
    void RunScriptFile(const std::string& fileName, const std::string& engine) override;
    std::vector<std::string> FileProfileNames() override;

private:
    void BuildMenus();
    int Run(QDialog& dialog);
    std::string DocumentUrl(TMDIChildForm* window);

    TMainParts& parts_;
    bool templatesOn_ = false, favoritesOn_ = false, programsOn_ = false;
    bool snippetsOn_ = false, entitiesOn_ = false, tagInspOn_ = false;
};

// Opens a local file with the desktop as a file address, never starting it; false, said why, when it was not
// handed on.
bool OpenLocalFile(const std::string& path);
