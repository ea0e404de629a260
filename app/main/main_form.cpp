/*
 * Builds the main window, takes it through start, document opening and exit, and answers the
 * document windows as their host. The constructor makes the option objects, then the widgets, then
 * runs FormCreate, which reads the settings and makes the command parts that depend on them. The
 * first showEvent reopens earlier files and starts the splash timer, whose tick opens the command
 * line's files. Names from there and from a hand-off end in OpenFileEx. FormClose empties the
 * document area, and the destructor saves the settings through FormDestroy before it takes the
 * parts down.
 */
#include "main_form.h"
#include "app/main/document_keeper.h"
#include "platform/kept_text.h"
#include <chrono>
#include "data_menus.h"
#include "app/main/file_browser_dock.h"
#include "app/documents/base/document_files.h"
#include "app/documents/document_creation.h"
#include "app/documents/html_child_form.h"
#include "app/documents/icon_display.h"
#include "app/documents/mdi_child_form.h"
#include "app/documents/splash_form.h"
#include "app/documents/tb_taskbar.h"
#include "app/main/assist_panels.h"
#include "app/main/assist_windows.h"
#include "assist/colors/frame/frame_ass_color.h"
#include "app/main/main_compare_host.h"
#include "app/main/cvs_tab.h"
#include "app/main/debugger_tab.h"
#include "app/main/document_commands.h"
#include "app/main/application.h"
#include "app/main/main_actions.h"
#include "app/main/main_parts.h"
#include "app/main/options_commands.h"
#include "app/main/outside_changes.h"
#include "app/main/program_icon.h"
#include "app/main/main_script_host.h"
#include "app/main/search_commands.h"
#include "app/main/php_assistant.h"
#include "app/main/print_commands.h"
#include "app/main/main_plugin_host.h"
#include "app/main/plugin_menus.h"
#include "app/main/scheme_commands.h"
#include "app/main/single_instance.h"
#include "platform/gui/splitter_ex.h"
#include "app/main/text_aids_commands.h"
#include "assist/dir2url/dir2url_collection.h"
#include "assist/phpfunc/php_func_collection.h"
#include "assist/webutil/esi_funcs.h"
#include "assist/webutil/web_func.h"
#include "options/base/syntax_files.h"
#include "platform/codepage.h"
#include "platform/dialog_service.h"
#include "platform/safe_file.h"
#include "settings/auto_options.h"
#include "settings/base_options.h"
#include "settings/file_profiles.h"
#include "settings/folders.h"
#include "settings/ini_file.h"
#include "settings/internal_options.h"
#include "settings/manual_options.h"
#include "settings/startup_options.h"
#include "settings/syntax_collection.h"
#include "settings/ui/language_select_form.h"
#include "settings/ui/phrase_translator.h"
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

namespace {

// Set first thing in the constructor, so code called while the window is being built already finds
// it through MainForm(). The destructor clears it only if it still points to that window.
TMainForm* gMainForm = nullptr;

// Stands in when manconf.ini gives no ReportAddress in its Debug section; ApplicationException
// puts the result into its message.
constexpr const char* kDefaultReportAddress = "https://brindlemark.example.org/bugs";

// The error_code overload does not throw: a path that cannot be examined counts as no file, as
// does a folder.
bool IsFile(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// The name a document opens under; "" when it names no file.
std::string DocumentFileName(const std::string& fileName)
{
    // Only a name holding a '~' goes through LongFileName before it is expanded.
    const std::string file =
        ExpandDocFileName(fileName.find('~') != std::string::npos ? LongFileName(fileName) : fileName);
    return !file.empty() && IsFile(file) ? file : std::string();
}

// The %s takes the list made by ReportNames, which brings its own line breaks, so no space or
// break follows the colon.
constexpr const char* kMissingFiles = "These files were not found:%s";

// One box for a list of names, each on a line of its own after the format's text.
void ReportNames(const char* format, const std::vector<std::string>& names)
{
    // Callers pass their list without testing it; an empty one shows no box.
    if (names.empty())
        return;
    // Each name brings its line break in front: "a" and "b" give "\na\nb", so the first name also
    // starts below the format's text.
    std::string list;
    for (const std::string& name : names)
        list += "\n" + name;
    Dialogs().MessageDlgFmt(format, {list}, mtWarning, Btn(mbOK), 0);
}

} // namespace

TMainForm* MainForm() { return gMainForm; }

TMainForm::TMainForm(TMainFormSetup setup, QWidget* parent) : QMainWindow(parent)
{
    gMainForm = this;
    std::string programDir = setup.ProgramDir;
    if (programDir.empty())
        programDir = ProgramDataDir(QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString());
    ProgramDir = AddTrailingDelimiter(programDir);
    // A first value only: FormCreate replaces it through ResolveUserDataDir once baseconf.ini is
    // read. A configuration path asked for before that lies under the program folder.
    UserDataDir = ProgramDir;
    // Taken once at the start, so a later change of the process's current folder does not alter
    // what WorkingFolder answers for windows without a folder of their own.
    startFolder_ = AddTrailingDelimiter(QFile::encodeName(QDir::currentPath()).toStdString());
    // Empty when the variable is not set, which turns MeasureLine and MeasureFirstScreen off.
    measureLog_ = qgetenv("BRINDLEMARK_MEASURE_LOG").toStdString();

    Keeper = std::make_unique<TDocumentKeeper>(this);
    Keeper->SessionFiles = [this] { return SessionFiles(); };
    Keeper->OnTrouble = [this](const std::string& folder, const std::string& why, const std::string& instead) {
        TellKeepingTrouble(folder, why, instead);
    };
    // These objects must stand before BuildInterface, which hands references to several of them to
    // SchemeCommands. They are members, so they outlive the document windows that the destructor
    // deletes by hand.
    BaseOptions = std::make_unique<TBaseOptions>(ProgramDir);
    InternalOptions = std::make_unique<TInternalOptions>();
    AutoOptions = std::make_unique<TAutoOptions>();
    ManualOptions = std::make_unique<TManualOptions>(ProgramDir);
    StartUpOptions = std::make_unique<TStartUpOptions>();
    Dir2URLs = std::make_unique<TDir2URLCollection>();
    SyntaxSchemes = std::make_unique<TSyntaxCollection>();
    FileProfiles = std::make_unique<TFileProfileCollection>();
    PHPVersions = std::make_unique<TPHPVersionCollection>();
    PHPFunctions = std::make_unique<TPHPFuncCollection>();
    PhraseTranslator = std::make_unique<TPhraseTranslator>();
    UseMainWindowIgnoreLists(*PhraseTranslator);
    PhraseTranslator->ApplicationTitle = kApplicationTitle;
    SetPhrases(PhraseTranslator.get());
    // A service installed before (the tests' scripted answers) stays.
    if (TDialogService* earlier = SetDialogService(PhraseTranslator.get()))
        SetDialogService(earlier);
    // The earlier host is kept so that the destructor can put it back.
    previousHost_ = SetDocumentHost(this);

    // Must come before FormCreate, which picks between these arguments and the process's own
    // command line.
    arguments_ = std::move(setup.Arguments);
    // The program's windows, the document windows among them, carry its own icon.
    QApplication::setWindowIcon(ProgramIcon());
    BuildInterface();
    try {
        FormCreate();
    } catch (const std::exception& e) {
        // The window goes on with what was set up.
        ApplicationException(e);
    }
    // After FormCreate, so that the files that failed in any of its steps come in one box.
    ReportDamagedDataFiles();
    // Once told, a damaged index of the file profiles is kept aside and written anew: it is told once.
    if (!fileProfilesLoaded_ && !sessionEnding_ && !TBrindlemarkApplication::TerminationPending()) {
        // If this throws, fileProfilesLoaded_ stays false, and RunExitSaves then leaves
        // fileprofs.xml as it is.
        try {
            fileProfilesLoaded_ = FileProfiles->KeepDamagedIndex(ConfigFile("fileprofs.xml"));
        } catch (const std::exception& e) {
            std::cerr << "Brindlemark: fileprofs.xml not saved: " << e.what() << '\n';
        }
    }
    // Settings files the exit may not replace: said now, while what the user changes can still be kept
    // otherwise, and not again at the exit.
    std::vector<std::pair<std::string, std::string>> unkept;
    // Looks for single files that cannot be replaced in a folder that can be written. A
    // configuration folder that is read-only as a whole gives no message here.
    if (IsDirectoryWritable(ConfigFolderPath()))
        for (const char* name : {"manconf.ini", "autoconf.ini"})
            if (const std::string why = TIniFile::WhyNotReplaceable(ConfigFile(name)); !why.empty())
                unkept.emplace_back(name, why);
    // TellSettingsNotKept remembers the names told here, so a failed save of the same file at the
    // exit brings no second box.
    TellSettingsNotKept("These settings files cannot be written, so changes to the settings will not be kept:%s",
                        unkept);
}

TMainForm::~TMainForm()
{
    // The saves come first, while the options, the file browser and the plug-in host they read
    // from still exist.
    FormDestroy();
    // The windows go before the lists they use.
    for (QMdiSubWindow* window : MDIArea->subWindowList())
        delete window;
    // The peers hold pointers to parts that are deleted just below, so they are emptied before
    // those go.
    if (OptionsCommands)
        OptionsCommands->Peers = {};
    // Deleted by hand because C++ destroys this class's members, Workspace and the options among
    // them, before the Qt base class frees its remaining children. Setting each pointer to null
    // lets the guarded host methods, such as ShiftSearchMatches and FolderWritten, do nothing from
    // here on.
    delete SearchCommands;
    SearchCommands = nullptr;
    delete DebuggerTab;
    DebuggerTab = nullptr;
    delete CVSTab;
    CVSTab = nullptr;
    SetDocumentHost(previousHost_);
    // The translator dies with this window, so it is withdrawn wherever it is still the installed
    // one. A service set by someone else is left in place, which is why both installations are
    // compared first.
    if (&Phrases() == PhraseTranslator.get())
        SetPhrases(nullptr);
    if (&Dialogs() == PhraseTranslator.get())
        SetDialogService(nullptr);
    if (gMainForm == this)
        gMainForm = nullptr;
}

void TMainForm::BuildInterface()
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QString::fromLatin1(kCaption));
    resize(900, 680);
    MDIArea = new QMdiArea(this);
    MDIArea->setObjectName(QStringLiteral("MDIArea"));
    // The area is a scroll view, so Qt delivers its mouse events to the viewport; a filter on the
    // area itself would miss the double clicks that eventFilter looks for.
    MDIArea->viewport()->installEventFilter(this);
    AssistWindows = new TAssistWindows(*this);
    SplitterBottom = new TSplitterEx(Qt::Vertical, false, this);
    SplitterBottom->setObjectName(QStringLiteral("SplitterBottom"));
    SplitterBottom->addWidget(MDIArea);
    SplitterBottom->addWidget(AssistWindows->PagesBottom);
    // Extra height goes to the document area, while the bottom pages keep theirs when the window
    // grows.
    SplitterBottom->setStretchFactor(0, 1);
    SplitterBottom->setStretchFactor(1, 0);
    setCentralWidget(SplitterBottom);

    Taskbar = new TTBTaskbar(MDIArea, this);
    // QMainWindow's saved state identifies toolbars by object name, so changing this name loses
    // the bar's stored place.
    Taskbar->setObjectName(QStringLiteral("Taskbar"));
    addToolBar(Qt::BottomToolBarArea, Taskbar);

    BuildStatusBar();

    // Made before SchemeCommands, which takes a reference to it; Workspace later gets a pointer to
    // the same form.
    IconSelForm = std::make_unique<TIconSelForm>();
    IconSelForm->hide();
    SchemeCommands = new TSchemeCommands(*this, *SyntaxSchemes, *FileProfiles, *ManualOptions, *PHPFunctions, *IconSelForm);

    // Connected before FormCreate has run, so ApplicationActivate may be called while parts such
    // as OutsideChanges are not made yet.
    connect(qApp, &QApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            ApplicationActivate();
    });
}

// ---- folders ----

std::string TMainForm::ConfigFolderPath() const { return UserDataDir + "conf/"; }

// The folders are put together anew at each call, so the answer follows UserDataDir when
// ResolveUserDataDir changes it.
std::string TMainForm::ConfigDir(const std::string& sub) { return TMainFolders{ProgramDir, UserDataDir}.ConfigDir(sub); }

std::string TMainForm::ConfigFile(const std::string& name) { return ConfigDir() + name; }

std::string TMainForm::LibraryDir(const std::string& sub) { return TMainFolders{ProgramDir, UserDataDir}.LibraryDir(sub); }

std::string TMainForm::LibraryFile(const std::string& name, const std::string& sub) { return LibraryDir(sub) + name; }

// The leading :: picks the free function; without it this method would be the one found by name.
// BaseOptions must be loaded by then, as the answer is drawn from it.
void TMainForm::ResolveUserDataDir() { UserDataDir = ::ResolveUserDataDir(*BaseOptions, ProgramDir); }

// ---- start-up ----

void TMainForm::FormCreate()
{
    TSplashForm::SetStatus("Loading");
    // baseconf.ini is read from the program folder because it helps decide where the user's folder
    // is. The ConfigFile paths below are right only after ResolveUserDataDir, so no other settings
    // file may be loaded ahead of it.
    BaseOptions->Load(ProgramDir + "baseconf.ini");
    ResolveUserDataDir();
    BrowserHistoryBack.clear();
    BrowserHistoryForward.clear();

    // Arguments given to the constructor take the place of the process's command line. Either way
    // they are parsed before the loading steps, which ask StartUpOptions->Skips whether to run.
    if (arguments_)
        StartUpOptions->ParseArguments(*arguments_);
    else
        StartUpOptions->ParseCommandLine();

    TSplashForm::SetStatus("Loading internal");
    InternalOptions->Load(ConfigFile("intconf.ini"));
    AutoOptions->Load(ConfigFile("autoconf.ini"));
    // LoadPHPVersions runs as part of this call, so the version list is filled before the manual
    // options are read.
    ManualOptions->Load(ConfigFile("manconf.ini"), LoadPHPVersions());
    ErrorReportAddress =
        TIniFile(ConfigFile("manconf.ini")).ReadString("Debug", "ReportAddress", kDefaultReportAddress);

    // A first start, or a language file that has gone from the library, leads to a modal choice
    // here, in the middle of construction and before anything is translated.
    if (ManualOptions->Language.empty() || !IsFile(LibraryFile(ManualOptions->Language, "lang")))
        ManualOptions->Language = ChooseLanguage();

    TSplashForm::SetStatus("Loading language");
    PhraseTranslator->LogMode = ManualOptions->LogMode;
    PhraseTranslator->Dictionary = LibraryFile(ManualOptions->Language, "lang");
    PhraseTranslator->LogFile = ProgramDir + "lnglog.txt";
    PhraseTranslator->TranslateForm(this);

    // The workspace and the commands before any data file: a damaged one must not cost the window its
    // menus or the files it is to open.
    Workspace = std::make_unique<TDocumentWorkspace>(*MDIArea, *ManualOptions, *AutoOptions, *SyntaxSchemes,
                                                     *FileProfiles);
    Workspace->Taskbar = Taskbar;
    Workspace->IconPicker = IconSelForm.get();
    Workspace->ProgramDir = ProgramDir;
    SetUpDocumentBar();
    // Makes Actions, Commands, Parts, SearchCommands, OptionsCommands and CompareHost. The objects
    // created below take references to these, so this call cannot move further down.
    BuildCommands();
    DataMenus = new TDataMenus(*Parts);
    DataMenus->BuildLanguageMenu();
    SchemeCommands->AttachWorkspace(*Workspace, *Actions);
    PHPAssistant = new TPHPAssistant(*this, *Actions, *ManualOptions, *PHPFunctions, *PHPVersions, LibraryDir("php"));
    PHPAssistant->ShowPHPVersion();
    // The peers are filled in one by one as each part comes into being; the destructor empties
    // them again.
    OptionsCommands->Peers.PHP = PHPAssistant;
    FileBrowser = new TMainFileBrowser(*Parts, MainProgressBar);
    DataMenus->SetBrowserFolder = [this](const std::string& folder) { SetBrowserFolderBytes(folder); };
    FileBrowser->AddFavoritesButton(DataMenus->FavoritesMenu);
    DebuggerTab = new TDebuggerTab(*Parts, *PHPAssistant);
    OptionsCommands->Peers.Debugger = DebuggerTab;
    // Takes references to CompareHost, made in BuildCommands, and to the browser made above, so
    // both must exist already.
    CVSTab = new TCVSTab(*Parts, *CompareHost, *FileBrowser->Browser, SchemeCommands->ImagesFile);
    OptionsCommands->Peers.CVS = CVSTab;
    OutsideChanges = new TOutsideChanges(*MDIArea, this);
    // Two links to OutsideChanges: a path that the CVS page reports as rewritten is reread, and a
    // window for which a program was started is noted as expecting a rewrite.
    CVSTab->FilesRewritten = [this](const std::string& path) { OutsideChanges->Reread(path); };
    DataMenus->ProgramStarted = [this](TMDIChildForm& window) { OutsideChanges->ExpectRewrite(window); };
    // CVSTab is the context object, so Qt drops the connection when the destructor deletes the
    // tab, and a later folder change cannot reach it.
    connect(FileBrowser, &TMainFileBrowser::BrowserFolderChanged, CVSTab, [this] { CVSTab->FollowBrowser(); });
    TextAids = new TTextAidsCommands(*Actions);
    // The constructor gets no parent, so the ownership is handed to the window here.
    TextAids->setParent(this);
    TextAids->SnippetDataDir = ProgramDir;
    Scripts = std::make_unique<TMainScriptHost>(*Parts, *SearchCommands, *DataMenus);
    TextAids->RunScriptFile = [this](const std::string& file, const std::string& engine) {
        Scripts->RunScriptFile(file, engine);
    };
    // Takes the function that RunScriptFile holds at this moment, so it has to follow the
    // assignment above; a later change to RunScriptFile would not reach DataMenus.
    DataMenus->ScriptRunner = TextAids->RunScriptFile;
    Actions->TopStyleAvailable = [this] { return TextAids->TopStyleAvailable(); };
    connect(Actions->Act_HelpContext, &QAction::triggered, this, [this] { HelpContext(); });
    Actions->Act_HelpContext->setEnabled(true);
    BuildAssistPanels();

    LoadDataGroups();
    UpdateDebuggerPeers();
    LoadHighlighting();
    LoadFileProfiles();
    CVSTab->FollowBrowser();
    AssistPanels->FrameAssColor->LoadPaletteList(LibraryDir("color"));

    TSplashForm::SetStatus(Phrases().Translate("Loading Interface"));
    LoadWorkspaceLayout();
    AssistPanels->FrameEntity->SetHexNumbers(AutoOptions->Entities);

    PluginHost = new TPluginHost(*Parts, *DataMenus);
    OptionsCommands->Peers.Plugins = PluginHost;
    PluginHost->qvPluginSystem.ScanMarkFile = ConfigFile("plugins.scan");
    // A plug-in that fails is noted like a damaged data file and appears in the same box after
    // FormCreate.
    PluginHost->LoadPlugins([this](const std::exception& e) { DataFileFailed(e); });
    PluginMenus = AttachPluginMenus(*this, *PluginHost, *Actions, ManualOptions->Toolbar);
    OptionsCommands->Peers.PluginMenus = PluginMenus;
    TextAids->TestTopStyle("Brindlemark 4");
}

void TMainForm::LoadDataGroups()
{
    LoadAssistData();
    DataMenus->LoadDataGroups();
    // Data groups switched off by a start-up option are passed over without a message.
    if (!StartUpOptions->Skips(skDir2Url)) {
        TSplashForm::SetStatus(Phrases().Translate("Loading Directory 2 Url"));
        const std::string map = ConfigFile(TDir2URLCollection::kFileName);
        // A damaged map leaves it empty; the rest of the start must not be lost for it.
        try {
            // A missing map is no error: the collection simply stays as it is and nothing is
            // reported.
            if (IsFile(map))
                Dir2URLs->LoadFromFile(map);
        } catch (const std::exception& e) {
            Dir2URLs->Clear();
            DataFileFailed(e);
        }
    }
    LoadPHPFunctions();
}

// Returns the number of the last version in the list, or nothing when the list is empty or could
// not be read. ManualOptions->Load receives this answer.
std::optional<int32_t> TMainForm::LoadPHPVersions()
{
    // A damaged list is an empty one: the chosen version is then kept as it was.
    try {
        PHPVersions->LoadFromFile(LibraryFile("versions.xml", "php"));
    } catch (const std::exception& e) {
        PHPVersions->Clear();
        DataFileFailed(e);
    }
    if (PHPVersions->Count() == 0)
        return std::nullopt;
    // With three entries this is GetItem(2).No, the last one by position; no comparison of the
    // numbers is made.
    return PHPVersions->GetItem(PHPVersions->Count() - 1).No;
}

void TMainForm::LoadPHPFunctions()
{
    if (StartUpOptions->Skips(skPHPFuncs))
        return;
    TSplashForm::SetStatus(Phrases().Translate("Loading PHP functions"));
    try {
        PHPFunctions->LoadFromFile(LibraryFile("phpfuncs.xml", "php"));
    } catch (const std::exception& e) {
        // Drops whatever was read before the failure, so the list is either whole or empty. The
        // sort below then works on an empty list.
        PHPFunctions->Clear();
        DataFileFailed(e);
    }
    PHPFunctions->SortByName();
}

void TMainForm::LoadHighlighting()
{
    TSplashForm::SetStatus(Phrases().Translate("Loading highlighting"));
    if (StartUpOptions->Skips(skHighlighting)) {
        // Without schemes the list still holds the editor settings the option commands show.
        SchemeCommands->ApplyEditorOptions(false);
        return;
    }
    try {
        // The options dialog keeps its copy in the configuration folder when the library cannot be written.
        SchemeCommands->LoadSyntaxSchemes(SyntaxDataReadPath(LibraryDir("syntax"), ConfigFolderPath(), "syntax.xml"),
                                          LibraryDir("syntax"));
    } catch (const std::exception& e) {
        // Documents open with the schemes that loaded.
        DataFileFailed(e);
    }
}

void TMainForm::LoadFileProfiles()
{
    TSplashForm::SetStatus(Phrases().Translate("Loading file profiles"));
    if (StartUpOptions->Skips(skFileProfiles))
        return;
    const std::string index = ConfigFile("fileprofs.xml");
    const std::string folder = LibraryDir("syntax");
    try {
        if (!IsFile(index) && !IsDirectoryWritable(ConfigFolderPath())) {
            // The first start writes the index at once; a read-only configuration folder gets nothing.
            FileProfiles->LoadProfiles(folder);
            FileProfiles->SortByName();
        } else {
            FileProfiles->LoadAtStartup(index, folder);
        }
    } catch (const std::exception& e) {
        // The profiles that did load are there; the damaged files are named at the end of the start.
        FileProfiles->SortByName();
        DataFileFailed(e);
    }
    // Decides whether the exit may write fileprofs.xml. After a failed load it is false, so the
    // incomplete collection does not replace the file on disk.
    fileProfilesLoaded_ = !FileProfiles->LoadFailed();
    SchemeCommands->LoadFileProfileIcons(folder);
    // The menu and the combo were made with the workspace, before any profile was read.
    SchemeCommands->BuildFileProfileMenu();
}

// Only collects the message. The box is left to ReportDamagedDataFiles, so loading is not
// interrupted once for each file.
void TMainForm::DataFileFailed(const std::exception& e) { damagedDataFiles_.push_back(e.what()); }

void TMainForm::ReportDamagedDataFiles()
{
    // The exchange empties the list while handing it over, so a second call would tell only what
    // failed since.
    ReportNames("These data files are damaged; the program goes on without them:%s",
                std::exchange(damagedDataFiles_, {}));
}

void TMainForm::TellSettingsNotKept(const char* format,
                                    const std::vector<std::pair<std::string, std::string>>& files)
{
    // The file name is the key: insert(...).second is true only the first time a name is seen.
    // RunExitSaves has two entries called autoconf.ini, so if both fail, the box gets one line,
    // with the reason of the first.
    std::vector<std::string> lines;
    for (const auto& [what, why] : files)
        if (settingsNotKeptTold_.insert(what).second)
            lines.push_back(ConfigFile(what) + ": " + why);
    ReportNames(format, lines);
}

void TMainForm::LoadWorkspaceLayout()
{
    TIniFile ini(ConfigFile("autoconf.ini"));
    LoadWorkspaceLayout(ini);
}

void TMainForm::SaveWorkspaceLayout()
{
    // Works on autoconf.ini through an ini object of its own, apart from AutoOptions->Save, which
    // writes to the same file. RunExitSaves lists this step before that one.
    TIniFile ini(ConfigFile("autoconf.ini"));
    SaveWorkspaceLayout(ini);
    ini.UpdateFile();
}

std::string TMainForm::ChooseLanguage()
{
    const std::string fallback = "english.lng";
    TSplashForm* splash = SplashForm();
    // The splash is taken away while the modal form is up and brought back after it.
    if (splash)
        splash->hide();
    std::string answer;
    {
        // The inner block ends the form's life before the splash is shown again.
        TLanguageSelectForm form(*PhraseTranslator, LibraryDir("lang"));
        form.exec();
        answer = form.GetSelectedFile(fallback);
    }
    // Asked for anew: exec() ran an event loop, in which the splash may have been closed and
    // freed.
    if ((splash = SplashForm())) {
        splash->show();
        splash->raise();
        // Paints at once, because the start goes on without returning to the event loop that would
        // deliver an ordinary update.
        splash->repaint();
    }
    return answer;
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Qt sends a show event each time the window is shown again, but the steps below belong to the
    // first one.
    if (!shown_) {
        shown_ = true;
        // The dock extents read at the start are taken relative to the window's size: once more now.
        if (!pendingState_.isEmpty())
            restoreState(std::exchange(pendingState_, {}), 1);
        // After the main window's own map request has gone out: a floating window mapped before it is taken
        // by the desktop for a window without an owner, which goes below the main window at every click.
        QMetaObject::invokeMethod(this, [this] { AssistWindows->ShowWindowsMadeAtStart(); }, Qt::QueuedConnection);
        // Runs directly, so files are reopened before the queued call above is delivered, unless a
        // question on the way runs an event loop.
        FormShow();
    }
}

void TMainForm::FormShow()
{
    // Chooses the files to reopen, opens them if the splash is still there and the option asks for
    // it, then arms the timer that leads to SplashTimerTick. Without a splash neither the
    // reopening nor the tick takes place.
    TSplashForm::SetStatus(Phrases().Translate("Ready in a moment"));
    TSplashForm* splash = SplashForm();
    // A run that did not end by itself left the files it had open: newer than the settings' list.
    if (std::vector<std::string> kept; FindKeptSession(kept))
        AutoOptions->ReOpenFiles = kept;
    if (splash && ManualOptions->ReOpenFiles) {
        OpenFiles(AutoOptions->ReOpenFiles);
        // The list has served its purpose; FormClose or CloseForEnd fills it again at the exit.
        AutoOptions->ReOpenFiles.clear();
    }
    // Opening files can ask questions, and the splash may have gone meanwhile, so the earlier
    // pointer is not reused.
    if ((splash = SplashForm())) {
        splash->Timer->setSingleShot(true);
        // The unique connection keeps a second pass from making one timeout call SplashTimerTick
        // twice.
        connect(splash->Timer, &QTimer::timeout, this, &TMainForm::SplashTimerTick, Qt::UniqueConnection);
        TSplashForm::StartCloseTimer();
    }
}

void TMainForm::SplashTimerTick()
{
    TSplashForm* splash = SplashForm();
    if (!splash)
        return;
    // Opening the files below may run an event loop for a question; a stopped timer cannot fire
    // into it.
    splash->Timer->stop();
    // Follows the reopening done in FormShow, so the files named on the command line are opened
    // last.
    OpenCommandLineFiles();
    if ((splash = SplashForm()))
        splash->close(); // freed on closing
    OfferRecoveryCopies();
    // A folder replace killed before its end left twins beside the files it was writing.
    RemoveTwinsOfKilledBatches();
}

// ---- shut-down ----

void TMainForm::closeEvent(QCloseEvent* event)
{
    // A false answer means that a document stayed open or that new files are waiting, so the
    // window must remain.
    if (!FormClose()) {
        event->ignore();
        return;
    }
    event->accept();
    emit Closed();
}

bool TMainForm::FormClose()
{
    // When the session ends from outside there are no questions: CloseForEnd records the files and
    // drops the windows.
    if (sessionEnding_) {
        CloseForEnd();
        return true;
    }
    // An earlier attempt that was cancelled may have left names here, so the list is built from
    // nothing each time.
    AutoOptions->ReOpenFiles.clear();
    // The questions of MayClose run event loops in which any window may go.
    std::vector<QPointer<TMDIChildForm>> windows;
    // Guarded pointers turn null when a window is deleted, so this list stays usable while
    // questions run. It is walked from its end, the newest window first, which is also the order
    // SessionFiles uses.
    for (QMdiSubWindow* sub : MDIArea->subWindowList(QMdiArea::CreationOrder))
        windows.emplace_back(qobject_cast<TMDIChildForm*>(sub));
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        const QPointer<TMDIChildForm>& window = *it;
        if (!window)
            continue;
        // One refusal ends the round. With A, B and C open, C may agree and go; if B then refuses,
        // B and A stay and the method returns false.
        if (!window->MayClose())
            break;
        // The window may have gone during its own question, so it is tested again before it is
        // used.
        if (!window)
            continue;
        // Looked at after MayClose, so the name and the file on disk are as the questions left
        // them. Documents without a file are not listed for reopening.
        if (!window->FileName().empty() && IsFile(window->FileName()))
            AutoOptions->ReOpenFiles.push_back(ExpandDocFileName(window->FileName()));
        delete window;
    }
    // A later start came while the questions were up: its files open here rather than go with the exit.
    if (!handedOff_.empty())
        return false;
    // Also false when the area holds a subwindow that is not a TMDIChildForm, since the loop
    // passes over those.
    return MDIArea->subWindowList().isEmpty();
}

std::vector<std::string> TMainForm::SessionFiles()
{
    // Lists the open documents that exist on disk, newest first, followed by the files of
    // hand-offs still waiting. The Keeper calls this too, so it must not change anything.
    std::vector<std::string> files;
    const QList<QMdiSubWindow*> windows = MDIArea->subWindowList(QMdiArea::CreationOrder);
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (auto* window = qobject_cast<TMDIChildForm*>(*it))
            if (!window->FileName().empty() && IsFile(window->FileName()))
                files.push_back(ExpandDocFileName(window->FileName()));
    // Files that another start has handed over but that are not open yet count as part of the
    // session. Lines beginning with "--" are options and are left out, as are names without a
    // file.
    for (const std::string& text : handedOff_)
        for (const std::string& line : SplitHandOffText(text))
            if (const std::string file = line.starts_with("--") ? std::string() : DocumentFileName(line); !file.empty())
                files.push_back(file);
    return files;
}

void TMainForm::CloseForEnd()
{
    // Nothing is asked: the text of every modified document is kept already.
    AutoOptions->ReOpenFiles = SessionFiles();
    // The waiting files are in the reopen list by now; emptying the queue keeps OpenHandedOff from
    // opening them during the exit.
    handedOff_.clear();
    // Deleted directly, without MayClose, so nothing can hold up the end.
    for (QMdiSubWindow* window : MDIArea->subWindowList())
        delete window;
}

bool TMainForm::RunExitSaves()
{
    // Gathers the saves as named steps and lets the free RunExitSaves carry them out. The steps
    // refer to this local by reference, which holds because they run before this method returns.
    const std::string conf = ConfigFolderPath();
    std::vector<TExitSave> saves;
    saves.emplace_back("manconf.ini", [&] { ManualOptions->Save(conf + "manconf.ini"); });
    saves.emplace_back("autoconf.ini", [&] { SaveWorkspaceLayout(); });
    saves.emplace_back("autoconf.ini", [&] {
        // Comes before the save, so that whatever the browser puts into the options is written
        // along with them.
        if (FileBrowser)
            FileBrowser->SaveState();
        AutoOptions->Save(conf + "autoconf.ini");
    });
    // With plug-ins switched off for this run none were loaded, and a cache written now would not
    // reflect the installed ones.
    if (PluginHost && !StartUpOptions->Skips(skPlugins))
        saves.emplace_back("plugins.xml", [&] { PluginHost->SaveCache(conf + "plugins.xml"); });
    if (fileProfilesLoaded_)
        saves.emplace_back("fileprofs.xml", [&] {
            // SaveToFile reports failure by its return value; the exception turns that into the
            // form in which a save step reports trouble.
            if (!FileProfiles->SaveToFile(conf + "fileprofs.xml"))
                throw std::runtime_error("Cannot write \"" + conf + "fileprofs.xml\"");
        });
    std::vector<std::pair<std::string, std::string>> failed;
    // The callback only gathers names and reasons, so that they can be told together afterwards.
    const bool all = ::RunExitSaves(conf, saves, std::cerr, [&](const std::string& what, const std::string& why) {
        failed.emplace_back(what, why);
    });
    // A session that ends from outside cannot wait on a box: standard error is all it has.
    if (!sessionEnding_ && !TBrindlemarkApplication::TerminationPending())
        TellSettingsNotKept("The settings could not be kept:%s", failed);
    return all;
}

void TMainForm::FormDestroy()
{
    // Lets the saves run once, even if the method is called again.
    if (destroyed_)
        return;
    destroyed_ = true;
    // Set before the saves begin, so that Actions knows of the exit while they run.
    if (Actions)
        Actions->Terminating = true;
    RunExitSaves();
    // The settings hold the reopen list now (or, in a folder that cannot be written, nothing does, as ever).
    if (Keeper)
        Keeper->SessionEnded();
}

// ---- application hooks ----

bool TMainForm::event(QEvent* event)
{
    if (event->type() == QEvent::StatusTip) {
        ApplicationHint(QStringToBytes(static_cast<QStatusTipEvent*>(event)->tip()));
        // Handled here completely: QMainWindow's own treatment would show the tip as a temporary
        // message in the status bar, on top of the panels.
        return true;
    }
    // Not consumed; the base class still has to see the activation.
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QMainWindow::event(event);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    // Only the empty area: a double click a document window let through is not meant.
    if (watched == MDIArea->viewport() && event->type() == QEvent::MouseButtonDblClick &&
        !MDIArea->viewport()->childAt(static_cast<QMouseEvent*>(event)->position().toPoint()))
        FormDblClick();
    // The double click is passed on even when it opened the file dialog, so the area's own
    // handling is unchanged.
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::ApplicationHint(const std::string& hint)
{
    // The long part of a "short|long" hint.
    const size_t bar = hint.find('|');
    // "Open|Open a file" shows "Open a file", and a hint without a bar is shown whole. The last
    // panel is used, the same one ShowStatusText writes to.
    StatusPanels.back()->setText(BytesToQString(bar == std::string::npos ? hint : hint.substr(bar + 1)));
}

void TMainForm::ApplicationException(const std::exception& e)
{
    // The option can turn these boxes off, in which case the exception passes without a message.
    if (!ManualOptions->ShowExeptions)
        return;
    // Not translated: the report must be readable by whoever receives it.
    const std::string text = std::string("Program Error: \n\nPlease report it on ") + ErrorReportAddress + "!\n\n" + e.what();
    Dialogs().PlainMessageDlg(text, mtError, Btn(mbOK));
}

void TMainForm::ApplicationActivate()
{
    if (auto* window = qobject_cast<TMDIChildForm*>(MDIArea->activeSubWindow()))
        window->CheckOutsideChange();
    // Not there until FormCreate has made it, while activations can arrive earlier.
    if (OutsideChanges)
        OutsideChanges->ApplicationActivated();
}

void TMainForm::FormActivate() { UpdateDocumentUI(false); }

void TMainForm::FormDblClick()
{
    // The action is looked up by object name, so renaming it would end this without a message.
    // Going through trigger() respects a disabled action, which Qt does not fire.
    if (auto* open = findChild<QAction*>(QStringLiteral("Act_FileOpen")))
        open->trigger();
}

// ---- opening documents ----

void TMainForm::OpenFile(const std::string& fileName) { OpenFileEx(fileName, true); }

void TMainForm::OpenFileEx(const std::string& fileName, bool activate)
{
    if (!Workspace)
        return;
    const std::string file = DocumentFileName(fileName);
    // A name without a file is dropped silently. Callers that want to tell the user, such as
    // WMOpenCommandLine, test it themselves beforehand.
    if (file.empty())
        return;
    // The activate flag matters only here, for a document that is already open; one opened below
    // does not receive it.
    if (IsDocumentOpen(*Workspace, file, activate))
        return;
    // Any one of the three tests is enough to open without asking: a file profile for the name, an
    // image extension, or being a text file.
    if (FileProfiles->IndexOfFile(file) >= 0 || IsImageFile(FileExtension(file)) || IsTextFile(file)) {
        OpenDocumentFile(*Workspace, file);
        return;
    }
    if (Dialogs().MessageDlgFmt("Unknown filetype! Open \"%s\"?", {file}, mtConfirmation, Btn(mbYes) | Btn(mbNo), 0) ==
        mrYes)
        OpenDocumentFile(*Workspace, file);
}

void TMainForm::OpenFiles(const std::vector<std::string>& files)
{
    if (files.size() == 1) {
        OpenFile(files.front());
        return;
    }
    // Only the last name asks for activation. With three files already open, the first two stay
    // where they are and the third comes to the front.
    for (size_t i = 0; i < files.size(); ++i)
        OpenFileEx(files[i], i + 1 == files.size());
}

void TMainForm::OpenCommandLineFiles()
{
    // The names were sorted into existing and missing when the arguments were parsed. The box
    // comes after the files are open, and the measuring last, because it needs the active
    // document.
    OpenFiles(StartUpOptions->Files);
    ReportNames(kMissingFiles, StartUpOptions->Missing);
    MeasureFirstScreen();
}

void TMainForm::MeasureLine(const std::string& what) const
{
    if (measureLog_.empty())
        return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // One line holds the monotonic time in nanoseconds and the text: 2 s and 5 ns give 2000000005.
    // The cast comes before the multiplication so that it is done in 64 bits. The file is opened
    // to append and closed again for each line, so earlier lines are on disk if the process dies.
    std::ofstream(measureLog_, std::ios::app) << int64_t(now.tv_sec) * 1000000000 + now.tv_nsec << ' ' << what << '\n';
}

void TMainForm::MeasureFirstScreen()
{
    auto* window = qobject_cast<THTMLChildForm*>(MDIArea->activeSubWindow());
    // Only a THTMLChildForm has the editor whose paint is measured; without an active one nothing
    // is recorded.
    if (measureLog_.empty() || !window)
        return;
    // The end of the first paint of the document's rows: the screen the user sees first.
    auto painted = std::make_shared<bool>(false);
    // The handler stays installed after its one report. The flag lives behind a shared pointer, so
    // copies of the function object share it, and later paints return at once. A paint with no
    // lines yet does not count.
    window->Editor->OnAfterPaint = [this, painted](TCustomQuillopane& editor, QPainter&) {
        if (*painted || editor.LineCount() == 0)
            return;
        *painted = true;
        MeasureLine("painted rows " + std::to_string(editor.TopRow()) + "-" +
                    std::to_string(editor.TopRow() + editor.VisibleRows()) + " of " + std::to_string(editor.LineCount()) +
                    (editor.ReadingRest() ? ", the rest still being read" : ", the whole file read"));
    };
}

void TMainForm::WMOpenCommandLine(const std::string& text)
{
    // Raising a minimised window would not restore it, so that comes first.
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    std::vector<std::string> missing;
    const std::vector<std::string> lines = SplitHandOffText(text);
    // Worked out from all the lines before any file opens, so it applies to every document
    // wherever the option stands.
    const std::string from = HandOffWorkingFolder(lines);
    for (const std::string& line : lines) {
        if (line.starts_with(kHandOffFolderOption)) {
            continue;
        } else if (line.starts_with("--")) {
            // An option line goes to OpenFile as it is; if it names no file, nothing happens and
            // it is not listed as missing.
            OpenFile(line);
        } else if (DocumentFileName(line).empty()) {
            missing.push_back(line);
        } else {
            // The current subwindow is asked for below rather than the active one, because Qt may
            // report no active subwindow while the application itself is not in front.
            OpenFile(line);
            // The document came with the sender's working folder, for the scopes that go by it.
            if (auto* window = qobject_cast<TMDIChildForm*>(MDIArea->currentSubWindow()); window && !from.empty())
                window->StartFolder = from;
        }
    }
    ReportNames(kMissingFiles, missing);
}

// Only queues. OpenHandedOff opens the texts later; until then SessionFiles counts their files and
// FormClose refuses to finish because of them.
void TMainForm::QueueHandOff(const std::string& text) { handedOff_.push_back(text); }

void TMainForm::OpenHandedOff()
{
    // Each one out of the list before it opens: opening asks questions, in which more may come.
    while (!handedOff_.empty() && !sessionEnding_) {
        // A copy, because the erase below destroys the element. The loop tests the queue and the
        // session's end again after each text, so arrivals during a question are picked up.
        const std::string text = handedOff_.front();
        handedOff_.erase(handedOff_.begin());
        WMOpenCommandLine(text);
    }
}

// ---- the document host ----

void TMainForm::ShowStatusText(const std::string& text)
{
    // The last panel is the free one.
    StatusPanels.back()->setText(BytesToQString(text));
}

bool TMainForm::LoadProgress(int64_t read, int64_t total)
{
    // A load going on while the process is asked to end gets false as its answer.
    if (TBrindlemarkApplication::TerminationPending())
        return false;
    // The first call of a load starts the clock; LoadEnded makes it invalid again for the next
    // one.
    if (!loadClock_.isValid()) {
        loadClock_.start();
        loadShownAt_ = 0;
    }
    // A short load shows nothing; a long one paints its progress a few times a second. No event is
    // processed meanwhile (a timer would run inside this open); only later starts are answered, and
    // their files wait for the load's end.
    const qint64 now = loadClock_.elapsed();
    // At least 50 ms lie between two calls. With progress reported at 30, 60, 90 and 120 ms, the
    // hook runs at 60 and 120.
    if (WhileLoading && now - servedAt_ >= 50) {
        servedAt_ = now;
        WhileLoading();
    }
    // Nothing is painted before 250 ms, and then at most every 100 ms. With calls at 240, 260, 320
    // and 370 ms, the bar is painted at 260 and 370.
    if (now < 250 || now - loadShownAt_ < 100 || !MainProgressBar)
        return true;
    loadShownAt_ = now;
    // 512 of 2048 bytes give 25. An unknown total shows 0 rather than dividing by zero, and a file
    // that grows while being read stops at 100.
    MainProgressBar->setValue(total > 0 ? int(std::clamp<int64_t>(read * 100 / total, 0, 100)) : 0);
    // Painted directly, since an ordinary update would wait for events that are not processed
    // during the load.
    MainProgressBar->repaint();
    return true;
}

void TMainForm::LoadEnded()
{
    MeasureLine("loaded");
    // loadShownAt_ is above zero only if the bar was painted, so a short load does not touch it.
    if (loadShownAt_ > 0 && MainProgressBar) {
        MainProgressBar->setValue(0);
        MainProgressBar->repaint();
    }
    loadClock_.invalidate();
    loadShownAt_ = 0;
    servedAt_ = 0;
}

void TMainForm::UpdateDocumentUI(bool closing)
{
    if (Actions)
        Actions->UpdateDocumentUI(closing);
    // Every open, close and save comes here: the watched folders follow the documents.
    if (OutsideChanges)
        OutsideChanges->Follow();
}

void TMainForm::ApplyDocumentState(uint16_t state)
{
    if (Actions)
        Actions->ApplyDocumentState(state);
    // Diff on the CVS page follows whether the open document is changed.
    if (CVSTab)
        CVSTab->ListViewCVSChange();
}

void TMainForm::FormDragOver(QDragMoveEvent* event)
{
    // The assist windows get the first say about a drag; what they do not take is accepted here
    // whatever it carries, and the drop sorts it out.
    if (AssistWindows && AssistWindows->DragOver(event))
        return;
    event->acceptProposedAction();
}

void TMainForm::FormDragDrop(QDropEvent* event)
{
    if (AssistWindows && AssistWindows->Drop(event))
        return;
    // Once the commands exist they handle the drop. The lines below serve a window without them:
    // they take the local files from the dropped addresses and ignore the rest.
    if (Commands) {
        Commands->FormDragDrop(event);
        return;
    }
    std::vector<std::string> files;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            files.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    event->acceptProposedAction();
    OpenFiles(files);
}

// ---- the commands ----

void TMainForm::BuildCommands()
{
    // Comes first because Commands, SearchCommands, PrintCommands and CompareHost below all take a
    // reference to it.
    Actions = new TMainActions(*this, *Workspace, *ManualOptions);
    Actions->Status = {StatusPanels[1], StatusPanels[2], StatusPanels[3], StatusPanels[4], StatusPanels[6]};
    SetStatusSigns();
    Commands = new TDocumentCommands(*this, *Workspace, *Actions);
    Commands->OpenFile = [this](const std::string& fileName) { OpenFile(fileName); };
    Commands->OpenFiles = [this](const std::vector<std::string>& files) { OpenFiles(files); };
    Commands->InternalConfigFile = ConfigFile("intconf.ini");
    Commands->DefaultOpenFilter = InternalOptions->OpenDialogFilter;
    // Filled by position, so the values must follow the order in which TMainParts declares its
    // members. It is built after ResolveUserDataDir, hence with the final user folder, and it
    // refers to objects of this window, so it must not be used after them.
    Parts.reset(new TMainParts{*this, *this, {ProgramDir, UserDataDir}, *ManualOptions, *AutoOptions, *InternalOptions,
                               *StartUpOptions, *Dir2URLs, *FileProfiles, *PhraseTranslator, *Workspace, *Actions,
                               *Commands,
                               [this](const std::string& fileName, bool activate) { OpenFileEx(fileName, activate); },
                               [this](const std::string& name, const std::string& why) {
                                   TellSettingsNotKept("The settings could not be kept:%s", {{name, why}});
                               }});
    BuildMainMenus(*this, *Actions, *Commands);
    OptionsCommands = new TOptionsCommands(*Parts, *SchemeCommands, *AssistWindows, *PHPVersions, *PHPFunctions,
                                           fileProfilesLoaded_);
    SearchCommands = new TSearchCommands(*this, *Workspace, *Actions);
    BuildTextCommands();
    PrintCommands = new TPrintCommands(*this, *Workspace, *Actions, *ManualOptions, InternalOptions->WindowSizes);
    CompareHost = new TMainCompareHost(*this, *Workspace, *Actions, *Commands);
    // Qt sends the window no drag events until this is set, so drops begin once Commands can take
    // them.
    setAcceptDrops(true);
    Actions->UpdateDocumentUI(false);
}

bool TMainForm::ExpandMnemonic(TMDIChildForm* window, const std::string& word, int32_t start, int32_t end)
{
    // The window is the document host before FormCreate has made its parts, so this and similar
    // host methods test the part first and otherwise give a neutral answer, here false.
    return TextAids && TextAids->ExpandMnemonic(window, word, start, end);
}

bool TMainForm::ShowPHPFunctionByName(const std::string& name)
{
    return PHPAssistant && PHPAssistant->ShowPHPFunctionByName(name);
}

void TMainForm::ShowPHPHelper()
{
    if (PHPAssistant)
        PHPAssistant->ShowPHPHelper();
}

TTopStyleBridge* TMainForm::TopStyle() { return TextAids ? TextAids->TopStyle() : nullptr; }

void TMainForm::HelpContext()
{
    QWidget* focus = QApplication::focusWidget();
    // With the focus in the PHP function field or its list, the key belongs to the assistant.
    // Without a current function nothing happens, and the document does not get the request
    // either.
    if (PHPAssistant && focus && (focus == PHPAssistant->edit_phpfunc || focus == PHPAssistant->List_PHPFuncs)) {
        if (PHPAssistant->List_PHPFuncs->currentItem())
            PHPAssistant->ShowPHPHelper();
        return;
    }
    // The quick search is where a function name is often typed too.
    if (PHPAssistant && SearchCommands && focus && focus == SearchCommands->Edit_SearchText &&
        PHPAssistant->List_PHPFuncs->currentItem()) {
        // Differs from the case above: from the quick search, the assistant answers only if a
        // function is current, and otherwise the request falls through to the document.
        PHPAssistant->ShowPHPHelper();
        return;
    }
    if (auto* text = qobject_cast<THTMLChildForm*>(Actions->ActiveDocument()))
        text->ShowContextHelp();
}

// Used without a test, here and in the next methods, because SchemeCommands is made in
// BuildInterface, ahead of FormCreate.
QMenu* TMainForm::FileProfilesMenu() { return SchemeCommands->menu_xtras_fileprof; }

void TMainForm::RefreshProfileMarks() { SchemeCommands->RefreshProfileMarks(); }

void TMainForm::FormKeyDown(QKeyEvent* event) { SchemeCommands->FormKeyDown(event); }

void TMainForm::FormKeyUp(QKeyEvent* event) { SchemeCommands->FormKeyUp(event); }

void TMainForm::CancelPickers() { SchemeCommands->CancelPickers(); }

void TMainForm::AddRecentFile(const std::string& fileName)
{
    if (Commands)
        Commands->AddRecentFile(fileName);
}

void TMainForm::ShiftSearchMatches(TMDIChildForm* window, int32_t start, int32_t extent)
{
    if (SearchCommands)
        SearchCommands->ShiftSearchMatches(window, start, extent);
}

std::string TMainForm::WorkingFolder(const TMDIChildForm* window)
{
    // A document that came with a hand-off carries its sender's folder; others, and a null window,
    // get the folder this program was started in.
    return window && !window->StartFolder.empty() ? window->StartFolder : startFolder_;
}

std::string TMainForm::CurrentBrowserDir() { return FileBrowser ? FileBrowser->Browser->CurrentBrowserDir() : std::string(); }

// The rest of the window handles folder names as bytes, so the text is converted here and takes
// the same path.
void TMainForm::SetBrowserFolder(const QString& folder) { SetBrowserFolderBytes(QStringToBytes(folder)); }

void TMainForm::SetBrowserFolderBytes(const std::string& folder)
{
    if (FileBrowser)
        FileBrowser->Browser->SetBrowserFolderBytes(folder);
}

void TMainForm::ToggleBreakpoint(const std::string& fileName, int32_t line)
{
    if (DebuggerTab)
        DebuggerTab->ToggleBreakpoint(fileName, line);
}

std::vector<TDocumentBreakpoint> TMainForm::Breakpoints()
{
    return DebuggerTab ? DebuggerTab->Breakpoints() : std::vector<TDocumentBreakpoint>();
}

void TMainForm::FolderWritten(const std::string& folder)
{
    if (CVSTab)
        CVSTab->FolderWritten(folder);
}

void TMainForm::UpdateDebuggerPeers()
{
    if (DebuggerTab)
        DebuggerTab->UpdateDebuggerPeers();
}

// Qt sends the later move events only if the enter event was accepted, so both go through the same
// decision. The enter event derives from the move event, which lets one handler take both.
void TMainForm::dragEnterEvent(QDragEnterEvent* event) { FormDragOver(event); }

void TMainForm::dragMoveEvent(QDragMoveEvent* event) { FormDragOver(event); }

void TMainForm::dropEvent(QDropEvent* event) { FormDragDrop(event); }
