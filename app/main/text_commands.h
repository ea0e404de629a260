// The main window's text commands on the active text document: the Change menu (and its toolbar button),
// the ESI menu, the tag wraps and the code browser.
#pragma once
#include <QObject>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QDialog;
class QMainWindow;
class QMenu;
class TDir2URLCollection;
class THTMLChildForm;
class TInternalOptions;
class TMainActions;
struct TDocumentWorkspace;

// The selection's text with a backslash put before each double quote that has none before it; before is
// the character in front of the selection ("" at the start of the text).
std::string EscapeQuotesText(std::string_view before, std::string_view selection);
// [ESI] Urls after the dialog chose address: a new, non-blank one goes to the top, the last one dropped
// first when ten are listed.
std::vector<std::string> RememberLocalhostUrl(std::vector<std::string> urls, const std::string& address);

class TTextCommands : public QObject {
    Q_OBJECT
public:
    // Connects the commands of actions and places them in the menus; everything outlives it.
    TTextCommands(QMainWindow& window, TDocumentWorkspace& workspace, TMainActions& actions);
    ~TTextCommands() override;

    // What the main window provides.
    const TInternalOptions* Internal = nullptr; // the accented letters and their entity names
    const TDir2URLCollection* Dir2URLs = nullptr;
    // The entity panel's "code=notation" lines.
    std::function<std::vector<std::string>()> EntityCodeList;
    // The file to include: its full name, "" on Cancel (a file dialog unless replaced).
    std::function<std::string(const std::string& initialDir)> ExecuteIncludeDialog;
    // Shows a modal dialog of the commands (date, localhost, code browser) and returns its result.
    std::function<int(QDialog& dialog)> ExecDialog;

    QMenu* menu_extras = nullptr;
    QMenu* menu_extras_changes = nullptr;
    QMenu* menu_esi = nullptr;
    QMenu* menu_tags = nullptr;

    // A Change conversion of the selection, or of the whole text when selectionOnly is off and nothing is
    // selected.
    void Change(std::string (*convert)(TTextCommands& self, THTMLChildForm& window, std::string_view text),
                bool selectionOnly);
    void EscapeQuotes();
    void RefreshIncludes();
    void IncludeFile();
    void IncludeDate();
    void LocalhostChange();
    void Wrap(const char* before, const char* after);
    void BrowseCode();

    // The tables of the conversions.
    const std::vector<std::string>& AccentedLetters() const;
    const std::vector<std::string>& EntityNames() const;
    std::vector<std::string> CodeList() const;

private:
    void Connect();
    void BuildMenus();
    THTMLChildForm* ActiveText() const;
    // The active text document, or the ESI commands' error box.
    THTMLChildForm* EsiTarget() const;
    // Text inserted at the start of the selection, which collapses first.
    void InsertAtSelectionStart(THTMLChildForm& window, const std::string& text);
    int Exec(QDialog& dialog);

    QMainWindow& window_;
    TDocumentWorkspace& workspace_;
    TMainActions& actions_;
};
