// The main window: the MDI frame that owns the option objects, the shared lists and the document workspace,
// with its start-up, its shut-down and the routine that every file opened as a document goes through.
#pragma once
#include "app/documents/document_host.h"
#include "settings/ui/form_placement.h"
#include <QByteArray>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class QLabel;
class TAssistPanels;
class TAssistWindows;
class TSplitterEx;
class QMdiArea;
class QMdiSubWindow;
class QProgressBar;
class TAutoOptions;
class TBaseOptions;
class TDataMenus;
class TDocumentKeeper;
class TDir2URLCollection;
class TFileProfileCollection;
class TIniFile;
class TIconSelForm;
class TMainCompareHost;
class TMainFileBrowser;
class TInternalOptions;
class TDocumentCommands;
class TCVSTab;
class TDebuggerTab;
class TPBClipBoard;
class TMainActions;
class TOptionsCommands;
class TPHPAssistant;
class TPHPFuncCollection;
class TPHPVersionCollection;
class TPluginHost;
class TPluginMenus;
class TSchemeCommands;
class TMainScriptHost;
struct TMainParts;
class TManualOptions;
class TSearchCommands;
class TTextAidsCommands;
class TTextCommands;
class TPrintCommands;
class TPhraseTranslator;
class TStartUpOptions;
class TSyntaxCollection;
class TOutsideChanges;
class TTBTaskbar;
struct TDocumentWorkspace;

// How a main window starts: its program folder and command line. Empty: this process's.
struct TMainFormSetup {
    std::string ProgramDir; // with or without a trailing "/"
    std::optional<std::vector<std::string>> Arguments;
};

class TMainForm : public QMainWindow, public TDocumentHost {
    Q_OBJECT
public:
    static constexpr const char* kCaption = "Brindlemark 4 beta 3.9.17.2";
    // What the program calls itself (the custom message boxes' caption); window titles do not repeat it.
    static constexpr const char* kApplicationTitle = "Brindlemark 4";
    static constexpr int kStatusPanels = 8;

    // Builds the window and runs FormCreate; installs itself as the document host and its translator as
    // the program's phrases and, unless another is installed, as the dialog service.
    explicit TMainForm(TMainFormSetup setup = {}, QWidget* parent = nullptr);
    ~TMainForm() override;

    // ---- folders ----
    std::string ProgramDir;  // ends in "/"
    std::string UserDataDir; // ends in "/"
    // UserDataDir + "conf/" + sub; the folder is made when missing.
    std::string ConfigDir(const std::string& sub = {});
    std::string ConfigFile(const std::string& name);
    // ProgramDir + "lib/" + sub; the folder is made when missing.
    std::string LibraryDir(const std::string& sub = {});
    std::string LibraryFile(const std::string& name, const std::string& sub);
    void ResolveUserDataDir();

    // ---- what the window owns ----
    std::unique_ptr<TBaseOptions> BaseOptions;
    std::unique_ptr<TInternalOptions> InternalOptions;
    std::unique_ptr<TAutoOptions> AutoOptions;
    std::unique_ptr<TManualOptions> ManualOptions;
    std::unique_ptr<TStartUpOptions> StartUpOptions;
    std::vector<std::string> BrowserHistoryBack, BrowserHistoryForward;
    std::unique_ptr<TDir2URLCollection> Dir2URLs; // empty when skipped; written only by its editor
    std::unique_ptr<TSyntaxCollection> SyntaxSchemes;
    std::unique_ptr<TFileProfileCollection> FileProfiles;
    std::unique_ptr<TPHPVersionCollection> PHPVersions; // "versions.xml", read before "manconf.ini"
    std::unique_ptr<TPHPFuncCollection> PHPFunctions;   // "phpfuncs.xml", sorted by name
    std::unique_ptr<TPhraseTranslator> PhraseTranslator;
    std::unique_ptr<TDocumentWorkspace> Workspace;
    std::unique_ptr<TIconSelForm> IconSelForm;
    // The address the exception box names ([Debug] ReportAddress of "manconf.ini").
    std::string ErrorReportAddress;

    QMdiArea* MDIArea;
    TTBTaskbar* Taskbar;
    std::array<QLabel*, kStatusPanels> StatusPanels{}; // the last one stretches and shows the hints
    QProgressBar* MainProgressBar = nullptr;           // in panel 0
    // Tells the main window of every change of the clipboard, made here or by another program.
    TPBClipBoard* ClipBoardNotify = nullptr;

    // ---- start-up and shut-down ----
    void FormCreate();
    void FormShow();
    void SplashTimerTick();
    // The close request: true when every document window agreed and is gone.
    bool FormClose();
    // Writes the settings (only into an existing, writable configuration folder); runs once.
    void FormDestroy();
    // The saves of the exit, each tried; false when one failed (each failure is written to standard error).
    bool RunExitSaves();
    std::string ChooseLanguage();
    // False for a data group skipped by its start-up word or not loaded because of an error: its file is
    // then not written back.
    bool FileProfilesLoaded() const { return fileProfilesLoaded_; }

    // ---- application hooks ----
    void ApplicationHint(const std::string& hint);
    void ApplicationException(const std::exception& e);
    void ApplicationActivate();

    // ---- opening documents ----
    void OpenFile(const std::string& fileName);
    void OpenFileEx(const std::string& fileName, bool activate);
    void OpenFiles(const std::vector<std::string>& files) override;
    void OpenCommandLineFiles();
    // A later start's hand-off: the window comes forward and opens each line of the text; names of no
    // file are told in one box.
    void WMOpenCommandLine(const std::string& text);
    // A hand-off taken while the window is busy (a box, a load, the questions of an exit): kept until
    // OpenHandedOff, which the caller runs once no box is up. An exit whose questions it came during
    // stops there, so that its files open here; an end by a signal keeps them in the reopen list.
    void QueueHandOff(const std::string& text);
    void OpenHandedOff();
    // Called now and then while a long load keeps the event loop from running: answers later starts.
    std::function<void()> WhileLoading;

    // ---- unsaved text kept as it is typed, and the end of a session from outside (main_form_session.cpp) ----
    // Keeps every modified text document's unsaved state and the session list as they change.
    std::unique_ptr<TDocumentKeeper> Keeper;
    void DocumentEdited(TMDIChildForm* window, int32_t start, int32_t extent) override;
    void DocumentLoaded(TMDIChildForm* window) override;
    void DocumentSaved(TMDIChildForm* window) override;
    // A signal or a lost display ends the program: what is kept is brought up to date and the reopen list
    // written, within a second; from then on a close asks nothing.
    void EndSession();
    bool SessionEnding() const { return sessionEnding_; }
    // What an earlier run kept of unsaved text, each offered with its document: put back (modified, not
    // saved) or left where it is. Stops when the program is asked to end.
    void OfferRecoveryCopies();
    // How long the end from outside waits for the kept text to reach the disk.
    static constexpr int kKeepAtEndMs = 700;

    // ---- the document host ----
    void UpdateDocumentUI(bool closing) override;
    void ShowStatusText(const std::string& text) override;
    // A load that runs long paints its progress on the status bar; SIGTERM ends it.
    bool LoadProgress(int64_t read, int64_t total) override;
    void LoadEnded() override;
    void ApplyDocumentState(uint16_t state) override;
    void FormDragOver(QDragMoveEvent* event) override;
    void FormDragDrop(QDropEvent* event) override;
    std::string MakeImageTag(const std::string& fileName) override;
    QAction* MainAction(const std::string& name) override;
    void FormActivate();
    // A double click on the empty MDI area runs Act_FileOpen.
    void FormDblClick();

    // ---- the commands, their states, menus and toolbars (main_actions.h, document_commands.h) ----
    // Made in FormCreate once the workspace exists; owned by the window.
    TMainActions* Actions = nullptr;
    TDocumentCommands* Commands = nullptr;
    TSearchCommands* SearchCommands = nullptr; // with the search dialog and its results
    TTextCommands* TextCommands = nullptr;     // Change, ESI, tag wraps, code browser (text_commands.h)
    TPrintCommands* PrintCommands = nullptr;   // print, printer setup, preview, the Sizer
    TOptionsCommands* OptionsCommands = nullptr; // Options > General (options_commands.h)
    // What the helpers below share of the window (main_parts.h); made with the commands.
    std::unique_ptr<TMainParts> Parts;
    void AddRecentFile(const std::string& fileName) override;
    void ShiftSearchMatches(TMDIChildForm* window, int32_t start, int32_t extent) override;
    // The file browser's folder (file_browser_dock.h); made with the commands.
    TMainFileBrowser* FileBrowser = nullptr;
    std::string CurrentBrowserDir() override;
    std::string WorkingFolder(const TMDIChildForm* window) override;
    // The file browser shows the folder (the favourite folders' seam): named in UTF-8, or by its bytes.
    void SetBrowserFolder(const QString& folder);
    void SetBrowserFolderBytes(const std::string& folder);
    // The schemes, the file profiles and their pickers (scheme_commands.h); made with the window.
    TSchemeCommands* SchemeCommands = nullptr;
    // The PHP function tab and the "Helper" pane (php_assistant.h); made with the commands.
    TPHPAssistant* PHPAssistant = nullptr;
    // The plug-in system with the main window's handlers (main_plugin_host.h); made at the plug-in step.
    TPluginHost* PluginHost = nullptr;
    // The plug-ins' menus and toolbar (plugin_menus.h); rebuilt after the options dialog too.
    TPluginMenus* PluginMenus = nullptr;
    QMenu* FileProfilesMenu() override;
    void RefreshProfileMarks() override;
    void FormKeyDown(QKeyEvent* event) override;
    void FormKeyUp(QKeyEvent* event) override;
    void CancelPickers() override;
    // The text windows' editing aids (text_aids_commands.h): the outside CSS editor, mnemonics, F1.
    TTextAidsCommands* TextAids = nullptr;
    // User scripts: their object model over this window, and the runner (main_script_host.h).
    std::unique_ptr<TMainScriptHost> Scripts;
    bool ExpandMnemonic(TMDIChildForm* window, const std::string& word, int32_t start, int32_t end) override;
    bool ShowPHPFunctionByName(const std::string& name) override;
    void ShowPHPHelper() override;
    TTopStyleBridge* TopStyle() override;
    // F1: the PHP help of the function selected in the PHP function tab when it has the focus, else the
    // active text document's context help.
    void HelpContext();
    // The menus built from the template, favourites, programs and language files, the new-document
    // commands and the Help menu's files (data_menus.h); made with the commands.
    TDataMenus* DataMenus = nullptr;
    // The compare window and the CVS command runner's view of the window (main_compare_host.h).
    TMainCompareHost* CompareHost = nullptr;
    std::optional<std::string> ShowCompare(const TCompareRequest& request) override;
    bool CanCompare() override { return CompareHost != nullptr; }
    // The "Debugger" page with the debugger component (debugger_tab.h) and the "CVS" page (cvs_tab.h).
    TDebuggerTab* DebuggerTab = nullptr;
    TCVSTab* CVSTab = nullptr;
    // The open documents' files followed on disk (outside_changes.h); made with the workspace.
    TOutsideChanges* OutsideChanges = nullptr;
    void ToggleBreakpoint(const std::string& fileName, int32_t line) override;
    std::vector<TDocumentBreakpoint> Breakpoints() override;
    void FolderWritten(const std::string& folder) override;
    // The debugger's listening address and accepted peers follow the options (the options dialog calls it).
    void UpdateDebuggerPeers();

    // ---- the assistant windows and panels (assist_windows.h, assist_panels.h) ----
    // Pages join them with AssistWindows->AddSheet(page, caption) or AddBottomPage(page, caption).
    TAssistWindows* AssistWindows = nullptr;
    TAssistPanels* AssistPanels = nullptr;
    // The work area over the bottom pages.
    TSplitterEx* SplitterBottom = nullptr;
    void CaretTagChanged(const std::string& tag) override;
    bool TagHelpHasTag() override;
    TSnippetKeys SnippetShortcutKeys() override;
    QMenu* SnippetsMenu() override;
    // The layout of "autoconf.ini": assistant sheets, bands, placement, splitters, panel values, task bar,
    // recent files and the docks' and toolbars' state. Each part goes on when another fails.
    void LoadWorkspaceLayout(const TIniFile& ini);
    void SaveWorkspaceLayout(TIniFile& ini);

signals:
    // The close request was granted: the program ends.
    void Closed();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Files dropped from the desktop on the window open as documents.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildInterface();
    // The status bar's panels: the progress bar, the text and modified signs, line, column, search, hints.
    void BuildStatusBar();
    void SetStatusSigns();
    // The task bar as the main window shows it, the active document and the clipboard followed.
    void SetUpDocumentBar();
    // [TaskBar] Showed and the image windows' [MaxBands] of the workspace layout.
    void LoadDocumentLayout(const TIniFile& ini);
    void SaveDocumentLayout(TIniFile& ini);
    // The active document changed, or the clipboard: the commands follow.
    void FollowDocuments();
    // A maximised document that closes leaves the next one maximised.
    void KeepMaximized(QMdiSubWindow* window);
    QPointer<QObject> activeWindow_;
    bool activeMaximized_ = false;
    void LoadDataGroups();
    std::optional<int32_t> LoadPHPVersions();
    void LoadPHPFunctions();
    void LoadHighlighting();
    void LoadFileProfiles();
    void LoadWorkspaceLayout();
    void SaveWorkspaceLayout();
    void BuildAssistPanels();
    void LoadAssistData();
    // The docks' state read before the first show, applied again once the window has its size.
    QByteArray pendingState_;
    // A data file that did not load: named in one box at the end of the start.
    void DataFileFailed(const std::exception& e);
    void ReportDamagedDataFiles();
    // Settings files that cannot be kept (what, why), said in one box with the format; each file once a run.
    void TellSettingsNotKept(const char* format, const std::vector<std::pair<std::string, std::string>>& files);
    std::string ConfigFolderPath() const;
    void BuildCommands();
    void BuildTextCommands();

    // The files of the open windows, the last window first, then those of hand-offs not yet opened.
    std::vector<std::string> SessionFiles();
    void CloseForEnd();
    // The keeping could not use a folder: said in the window now, with the reason and where it goes instead.
    void TellKeepingTrouble(const std::string& folder, const std::string& why, const std::string& instead);
    // One kept file offered with its document.
    void OfferKeptText(const std::string& path, const struct TKeptText& kept);
    void OfferEarlierCopy(const std::string& path, const struct TRecoveryCopy& copy);
    std::vector<std::string> handedOff_;
    // The working folder the program was started in, with a trailing "/".
    std::string startFolder_;
    bool sessionEnding_ = false;
    qint64 servedAt_ = 0; // when WhileLoading last ran in the running load

    std::optional<std::vector<std::string>> arguments_;
    TDocumentHost* previousHost_ = nullptr;
    bool shown_ = false;
    bool destroyed_ = false;
    bool fileProfilesLoaded_ = false;
    std::vector<std::string> damagedDataFiles_;
    std::set<std::string> settingsNotKeptTold_;
    QElapsedTimer loadClock_;  // since the running load began
    qint64 loadShownAt_ = 0;
    // For measuring a start from outside: $BRINDLEMARK_MEASURE_LOG names a file that hears, with the
    // monotonic clock's nanoseconds, when the start's document first painted its screen and when each load
    // ended. Empty when unset.
    std::string measureLog_;
    void MeasureLine(const std::string& what) const;
    void MeasureFirstScreen();
};

// The one main window while it exists, else nullptr.
TMainForm* MainForm();
