// The main window's document commands: the open dialog, drops from the desktop, the recent files, save,
// save all, close, close all, reload, the window arrangement and the task bar's document popup.
#pragma once
#include <QObject>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QDragMoveEvent;
class QDropEvent;
class QMainWindow;
class QMenu;
class QToolBar;
class TIniFile;
class TMDIChildForm;
class TMainActions;
struct TDocumentWorkspace;

// The recent files, the most recent first, each once.
class TMRUFileList {
public:
    static constexpr size_t kMaxEntries = 20;
    void Add(const std::string& fileName);
    const std::vector<std::string>& Items() const { return items_; }
    // [OpenedFiles] F1 .. F20, F1 the most recent; blank entries are dropped.
    void Load(const TIniFile& ini);
    void Save(TIniFile& ini) const;

private:
    std::vector<std::string> items_;
};

// What the open dialog starts with.
struct TOpenDialogState {
    std::string Filter;     // "Caption|masks|..."
    std::string InitialDir; // "" keeps where the dialog was
};

class TDocumentCommands : public QObject {
    Q_OBJECT
public:
    // Connects itself to the file and window commands of actions; everything outlives it.
    TDocumentCommands(QMainWindow& window, TDocumentWorkspace& workspace, TMainActions& actions);
    ~TDocumentCommands() override;

    // The main window's open routines.
    std::function<void(const std::string& fileName)> OpenFile;
    std::function<void(const std::vector<std::string>& files)> OpenFiles;
    // The file browser's folder ("" when there is none).
    std::function<std::string()> BrowserDir;
    // The open dialog: the chosen files, none on Cancel (a file dialog unless replaced).
    std::function<std::vector<std::string>(const TOpenDialogState& state)> ExecuteOpenDialog;
    // "intconf.ini", whose [fileopenmasks] is the open dialog's filter.
    std::string InternalConfigFile;
    // The built-in filter ("Caption|masks|..."), for a missing or empty [fileopenmasks].
    std::string DefaultOpenFilter;

    // [fileopenmasks], else the built-in filter with its captions translated.
    std::string OpenDialogFilter() const;
    void FileOpen();
    // The drop target of the main window and its document windows: copy drops of files open them.
    void FormDragOver(QDragMoveEvent* event);
    void FormDragDrop(QDropEvent* event);

    TMRUFileList MRUFileList;
    QMenu* menu_file_lastopened = nullptr;
    void AddRecentFile(const std::string& fileName);

    void FileSave();
    void FileSaveAs();
    // Stops at the first save that fails; false then.
    bool FileSaveAll();
    void FileClose();
    // Stops at the first window that refuses; false then.
    bool FileCloseAll();
    void FileReload();

    // The task bar's popup on one document's button.
    QMenu* Popup_Win = nullptr;
    void Popup_WinPopup();
    void CloseOthers();

    // After a document came or went.
    void DocumentsChanged();

private:
    // Asks the window, then frees it at once; false when it refused.
    bool CloseDocument(TMDIChildForm* window);
    void RebuildRecentMenu();
    void BuildPopupWin();

    QMainWindow& window_;
    TDocumentWorkspace& workspace_;
    TMainActions& actions_;
    std::string lastOpenDir_;
    QAction* popup_close_ = nullptr;
    QAction* popup_closeothers_ = nullptr;
    QAction* popup_restore_ = nullptr;
    QAction* popup_minimize_ = nullptr;
    QAction* popup_maximize_ = nullptr;
};

// The toolbars the main window shows of its commands.
struct TMainToolbars {
    QToolBar* ToolbarMain = nullptr;
    QToolBar* ToolbarEdit = nullptr;
    QToolBar* ToolbarOptions = nullptr;
};
// The menu bar (File, Edit, View, Options, Window, Help) and the toolbars of the built commands.
TMainToolbars BuildMainMenus(QMainWindow& window, TMainActions& actions, TDocumentCommands& commands);
