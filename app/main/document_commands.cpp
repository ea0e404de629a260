/*
 * Handles opening, saving, closing and reloading documents, keeps the recent-files list, and
 * builds the menus and tool bars whose actions start this work. A triggered action reaches
 * TDocumentCommands, which acts on the active document or walks the document windows, newest
 * first. Opening is handed on: chosen, dropped or recent paths go out through the OpenFiles and
 * OpenFile callbacks. Saving and closing can end with windows destroyed, so the walks hold guarded
 * pointers, and DocumentsChanged runs once after the closing is over. BuildMainMenus needs a
 * finished TDocumentCommands, because it inserts the recent-files menu made in the constructor.
 */
#include "document_commands.h"
#include "app/documents/document_creation.h"
#include "app/documents/mdi_child_form.h"
#include "app/documents/tb_taskbar.h"
#include "main_actions.h"
#include "platform/codepage.h"
#include "platform/dialog_service.h"
#include "platform/gui/menu_mnemonics.h"
#include "app/documents/file_filter.h"
#include "settings/auto_options.h"
#include "settings/ini_file.h"
#include "settings/menu_items.h"
#include "settings/phrase_lookup.h"
#include "settings/ui/phrase_translator.h"
#include <QAction>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QToolBar>
#include <algorithm>
#include <filesystem>

// Puts the name at the front and removes its earlier entry, so the list stays free of duplicates
// with the newest first: adding C to A, B, C gives C, A, B. Names are compared byte for byte, so
// two spellings of one path count as two entries.
void TMRUFileList::Add(const std::string& fileName)
{
    if (fileName.empty())
        return;
    std::erase(items_, fileName);
    items_.insert(items_.begin(), fileName);
    // The newest entry is at the front, so cutting the tail drops the oldest one.
    if (items_.size() > kMaxEntries)
        items_.resize(kMaxEntries);
}

// Reads keys F1 up to F followed by kMaxEntries, replacing what the list held. Gaps don't end the
// reading: F1=a, F2 empty, F3=a, F4=b gives a, b.
void TMRUFileList::Load(const TIniFile& ini)
{
    items_.clear();
    for (size_t i = 1; i <= kMaxEntries; ++i) {
        const std::string name = ini.ReadString("OpenedFiles", "F" + std::to_string(i), "");
        // Keeps the rule that Add sets, no empty names and no duplicates, even if the ini file was
        // edited by hand. The first occurrence wins, as it is the more recent one.
        if (!name.empty() && std::find(items_.begin(), items_.end(), name) == items_.end())
            items_.push_back(name);
    }
}

// Section and key letter must match those in Load, or the list is lost between runs.
void TMRUFileList::Save(TIniFile& ini) const { WriteNumberedList(ini, "OpenedFiles", 'F', items_); }

namespace {

bool FolderExists(const std::string& folder)
{
    // The error_code overload reports an unreachable or malformed path as false instead of
    // throwing.
    std::error_code error;
    return !folder.empty() && std::filesystem::is_directory(folder, error);
}

// Runs the modal dialog and returns the chosen paths. Cancelling gives an empty list, which
// FileOpen takes as nothing to do.
std::vector<std::string> AskWithOpenDialog(QWidget* parent, const TOpenDialogState& state)
{
    QFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("OpenDlg"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters(FilterToNameFilters(state.Filter));
    if (!state.InitialDir.empty())
        dialog.setDirectory(BytesToQString(state.InitialDir));
    std::vector<std::string> files;
    if (dialog.exec() == QDialog::Accepted)
        for (const QString& f : dialog.selectedFiles())
            files.push_back(QStringToBytes(f));
    return files;
}

// A recent-files entry: the file it opens.
class TFileMenuAction : public QAction {
public:
    using QAction::QAction;
    // The click handler takes the path from here, because the action's text is a numbered caption
    // and not the bare file name.
    TFileMenuItem Item;
};

// The document windows, first created first.
std::vector<QPointer<TMDIChildForm>> DocumentWindows(QMdiArea& area)
{
    // A snapshot with guarded pointers: callers save and close windows while walking it, and an
    // entry whose window is destroyed meanwhile turns null instead of dangling. Sub-windows of
    // other classes are left out.
    std::vector<QPointer<TMDIChildForm>> windows;
    for (QMdiSubWindow* sub : area.subWindowList(QMdiArea::CreationOrder))
        if (auto* w = qobject_cast<TMDIChildForm*>(sub))
            windows.emplace_back(w);
    return windows;
}

} // namespace

TDocumentCommands::TDocumentCommands(QMainWindow& window, TDocumentWorkspace& workspace, TMainActions& actions)
    : QObject(&window), window_(window), workspace_(workspace), actions_(actions)
{
    // The dialog sits behind a callable member, so another one can be assigned without touching
    // FileOpen.
    ExecuteOpenDialog = [this](const TOpenDialogState& state) { return AskWithOpenDialog(&window_, state); };
    connect(actions.Act_FileOpen, &QAction::triggered, this, [this] { FileOpen(); });
    connect(actions.Act_FileSave, &QAction::triggered, this, [this] { FileSave(); });
    connect(actions.Act_FileSaveAs, &QAction::triggered, this, [this] { FileSaveAs(); });
    connect(actions.Act_FileSaveAll, &QAction::triggered, this, [this] { FileSaveAll(); });
    connect(actions.Act_FileClose, &QAction::triggered, this, [this] { FileClose(); });
    connect(actions.Act_FileCloseAll, &QAction::triggered, this, [this] { FileCloseAll(); });
    connect(actions.Act_FileReload, &QAction::triggered, this, [this] { FileReload(); });

    menu_file_lastopened = new QMenu(Tr(Phrase("&Recent files")), &window);
    menu_file_lastopened->setObjectName(QStringLiteral("menu_file_lastopened"));
    // The menu is filled just before it opens, so AddRecentFile has to change the list only.
    connect(menu_file_lastopened, &QMenu::aboutToShow, this, [this] { RebuildRecentMenu(); });
    BuildPopupWin();
}

TDocumentCommands::~TDocumentCommands() = default;

// A filter from the configuration's fileopenmasks section is used as it stands. The built-in
// filter with translated captions serves when that section yields nothing.
std::string TDocumentCommands::OpenDialogFilter() const
{
    std::string filter = ReadSectionAsFilter(InternalConfigFile, "fileopenmasks");
    if (!filter.empty())
        return filter;
    // The built-in filter's captions, named here for the language files.
    [[maybe_unused]] static constexpr const char* kCaptions[] = {Phrase("All files"), Phrase("Text files"),
                                                                 Phrase("Image files")};
    QStringList parts = BytesToQString(DefaultOpenFilter).split(QLatin1Char('|'));
    // Captions and masks alternate, so the step of two translates the captions alone: in
    // caption|mask|caption|mask, parts 0 and 2 change while 1 and 3 keep their masks.
    for (qsizetype i = 0; i < parts.size(); i += 2)
        parts[i] = Tr(parts[i].toUtf8().constData());
    return QStringToBytes(parts.join(QLatin1Char('|')));
}

// The dialog starts in the active document's folder if that exists, else in the browser's folder,
// else in the folder of the last choice made here. The callbacks are tested before use, since they
// may be unset.
void TDocumentCommands::FileOpen()
{
    TOpenDialogState state;
    state.Filter = OpenDialogFilter();
    const TMDIChildForm* active = actions_.ActiveDocument();
    const std::string browserDir = BrowserDir ? BrowserDir() : std::string();
    if (active && FolderExists(active->FilePath()))
        state.InitialDir = active->FilePath();
    else if (FolderExists(browserDir))
        state.InitialDir = browserDir;
    else
        state.InitialDir = lastOpenDir_;
    const std::vector<std::string> files = ExecuteOpenDialog ? ExecuteOpenDialog(state) : std::vector<std::string>();
    if (files.empty())
        return;
    // Reached after a real choice only, so a cancelled dialog leaves the remembered folder alone.
    // The first file stands for the whole selection.
    lastOpenDir_ = std::filesystem::path(files.front()).parent_path().string();
    if (OpenFiles)
        OpenFiles(files);
}

// Accepts each move without looking at the data; FormDragDrop decides what can be taken.
void TDocumentCommands::FormDragOver(QDragMoveEvent* event)
{
    event->acceptProposedAction();
}

void TDocumentCommands::FormDragDrop(QDropEvent* event)
{
    // Dropped files are opened where they lie, so the source has to offer copying; one that offers
    // moving alone is refused.
    if (!(event->possibleActions() & Qt::CopyAction) || !event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    std::vector<std::string> files;
    // URLs that aren't local files are skipped. A drop holding nothing else is still accepted but
    // opens nothing.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            files.push_back(QStringToBytes(url.toLocalFile()));
    // Set before accepting, so that the source is told of a copy even if it proposed a move, and
    // has no cause to remove its files.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (!files.empty() && OpenFiles)
        OpenFiles(files);
}

void TDocumentCommands::AddRecentFile(const std::string& fileName) { MRUFileList.Add(fileName); }

void TDocumentCommands::RebuildRecentMenu()
{
    // Clearing deletes the actions the menu owns, and their connections go with them, so the item
    // pointer captured below can't outlive its action.
    menu_file_lastopened->clear();
    size_t n = 0;
    for (const std::string& name : MRUFileList.Items()) {
        auto* item = new TFileMenuAction(menu_file_lastopened);
        item->Item.FileName = name;
        item->setText(NumberedCaption(n++, BytesToQString(name)));
        menu_file_lastopened->addAction(item);
        connect(item, &QAction::triggered, this, [this, item] {
            if (OpenFile)
                OpenFile(item->Item.FileName);
        });
    }
    menu_file_lastopened->setEnabled(!MRUFileList.Items().empty());
}

void TDocumentCommands::FileSave()
{
    if (TMDIChildForm* w = actions_.ActiveDocument())
        w->Save();
}

void TDocumentCommands::FileSaveAs()
{
    if (TMDIChildForm* w = actions_.ActiveDocument())
        w->SaveAs();
}

// Saves modified text documents and stops at the first save that fails, returning false; files
// saved before that stay saved. The result is true as well when nothing needed saving.
bool TDocumentCommands::FileSaveAll()
{
    const std::vector<QPointer<TMDIChildForm>> windows = DocumentWindows(workspace_.Area);
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        TMDIChildForm* w = *it;
        if (!w)
            continue;
        const TDocumentState state = w->GetState();
        // Both bits must be set, so an unmodified document or one that isn't text is passed over.
        if (!(state & StateBit(dsTextDocument)) || !(state & StateBit(dsModified)))
            continue;
        if (!w->Save())
            return false;
    }
    return true;
}

// Returns false if the window refuses to close, true once it is gone. The window must not be null.
bool TDocumentCommands::CloseDocument(TMDIChildForm* window)
{
    // MayClose could end with the window already destroyed. The guard is then null, and deleting
    // null does nothing.
    QPointer<TMDIChildForm> guard(window);
    if (!window->MayClose())
        return false;
    // Deleted at once and not deferred, so the callers' DocumentsChanged no longer finds the
    // window.
    delete guard.data();
    return true;
}

// Call it after the last window of a batch is closed, so that captions and actions are brought up
// to date once.
void TDocumentCommands::DocumentsChanged()
{
    if (workspace_.Taskbar)
        workspace_.Taskbar->UpdateTaskCaptions();
    actions_.UpdateDocumentUI(false);
}

void TDocumentCommands::FileClose()
{
    if (TMDIChildForm* w = actions_.ActiveDocument())
        if (CloseDocument(w))
            DocumentsChanged();
}

// The first refusal ends the closing. With windows 1, 2 and 3 where 2 refuses, 3 is closed, 1 and
// 2 stay, and the result is false.
bool TDocumentCommands::FileCloseAll()
{
    const std::vector<QPointer<TMDIChildForm>> windows = DocumentWindows(workspace_.Area);
    bool all = true;
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (*it && !CloseDocument(*it)) {
            all = false;
            break;
        }
    // Needed after a refusal too, since newer windows may have been closed before it.
    DocumentsChanged();
    return all;
}

void TDocumentCommands::FileReload()
{
    TMDIChildForm* w = actions_.ActiveDocument();
    // A document without a file name, or whose file is no longer a regular file on disk, is left
    // as it is without a message.
    if (!w || w->FileName().empty())
        return;
    std::error_code error;
    if (!std::filesystem::is_regular_file(w->FileName(), error))
        return;
    // The question runs an event loop in which the window may be closed.
    const QPointer<TMDIChildForm> alive(w);
    if (Dialogs().MessageDlgFmt("Do you want to reload \"%s\" from disk?", {w->FileName()}, mtConfirmation,
                                Btn(mbYes) | Btn(mbCancel), 0) != mrYes ||
        !alive)
        return;
    w->ReloadFromFile();
    actions_.UpdateDocumentUI(false);
}

// The taskbar is looked up when an item is clicked, but it gets the menu here, so it must be in
// the workspace before this object is constructed.
void TDocumentCommands::BuildPopupWin()
{
    Popup_Win = new QMenu(&window_);
    Popup_Win->setObjectName(QStringLiteral("Popup_Win"));
    popup_close_ = Popup_Win->addAction(Tr(Phrase("&Close")));
    popup_closeothers_ = Popup_Win->addAction(Tr(Phrase("Close &others")));
    Popup_Win->addSeparator();
    popup_restore_ = Popup_Win->addAction(Tr(Phrase("&Restore")));
    popup_minimize_ = Popup_Win->addAction(Tr(Phrase("Mi&nimize")));
    popup_maximize_ = Popup_Win->addAction(Tr(Phrase("Ma&ximize")));
    connect(Popup_Win, &QMenu::aboutToShow, this, [this] { Popup_WinPopup(); });
    connect(popup_close_, &QAction::triggered, this, [this] {
        if (workspace_.Taskbar)
            workspace_.Taskbar->CloseWindow();
    });
    connect(popup_closeothers_, &QAction::triggered, this, [this] { CloseOthers(); });
    connect(popup_restore_, &QAction::triggered, this, [this] {
        if (workspace_.Taskbar)
            workspace_.Taskbar->RestoreWindow();
    });
    connect(popup_minimize_, &QAction::triggered, this, [this] {
        if (workspace_.Taskbar)
            workspace_.Taskbar->MinimizeWindow();
    });
    connect(popup_maximize_, &QAction::triggered, this, [this] {
        if (workspace_.Taskbar)
            workspace_.Taskbar->MaximizeWindow();
    });
    if (workspace_.Taskbar)
        workspace_.Taskbar->TaskPopup = Popup_Win;
}

// Sets the items by the taskbar's current window just before the menu shows. For a maximized
// window, Restore and Minimize are enabled and Maximize is not.
void TDocumentCommands::Popup_WinPopup()
{
    popup_closeothers_->setEnabled(workspace_.Area.subWindowList().size() > 1);
    TMDIChildForm* current = workspace_.Taskbar ? workspace_.Taskbar->CurrentWindow() : nullptr;
    if (!current) {
        for (QAction* a : {popup_close_, popup_restore_, popup_minimize_, popup_maximize_})
            a->setEnabled(false);
        return;
    }
    popup_close_->setEnabled(true);
    popup_restore_->setEnabled(current->isMinimized() || current->isMaximized());
    popup_minimize_->setEnabled(!current->isMinimized());
    popup_maximize_->setEnabled(!current->isMaximized());
}

// Closes the document windows except the taskbar's current one and stops at the first that
// refuses. The null test comes first because an entry's window may have gone during the walk.
void TDocumentCommands::CloseOthers()
{
    TMDIChildForm* current = workspace_.Taskbar ? workspace_.Taskbar->CurrentWindow() : nullptr;
    const std::vector<QPointer<TMDIChildForm>> windows = DocumentWindows(workspace_.Area);
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (*it && *it != current && !CloseDocument(*it))
            break;
    DocumentsChanged();
}

// Menus and tool bars share the same action objects, so enabled and checked states agree in both
// places. The tool bars are returned to the caller and belong to the window.
TMainToolbars BuildMainMenus(QMainWindow& window, TMainActions& a, TDocumentCommands& commands)
{
    QMenuBar* bar = window.menuBar();
    QMenu* file = bar->addMenu(Tr(Phrase("&File")));
    file->setObjectName(QStringLiteral("menu_file"));
    // A separate action stands in the menu for Act_FileNew and forwards its clicks. The text is
    // copied once, while the enabled state is followed.
    QAction* fileNew = file->addAction(a.Act_FileNew->text());
    fileNew->setObjectName(QStringLiteral("menu_file_new"));
    QObject::connect(fileNew, &QAction::triggered, a.Act_FileNew, &QAction::trigger);
    // The changed signal reports later changes only, so the present state has to be copied first.
    fileNew->setEnabled(a.Act_FileNew->isEnabled());
    QObject::connect(a.Act_FileNew, &QAction::changed, fileNew, [fileNew, n = a.Act_FileNew] { fileNew->setEnabled(n->isEnabled()); });
    file->addAction(a.Act_FileOpen);
    file->addMenu(commands.menu_file_lastopened);
    file->addAction(a.Act_FileReload);
    file->addSeparator();
    file->addActions({a.Act_FileSave, a.Act_FileSaveAs, a.Act_FileSaveAll});
    file->addSeparator();
    file->addActions({a.Act_FileClose, a.Act_FileCloseAll});
    file->addSeparator();
    file->addActions({a.Act_FilePrint, a.Act_FilePrintPreview, a.Act_FilePrintSetup});
    file->addSeparator();
    file->addAction(a.Act_ProgramEnd);

    bar->addMenu(a.menu_edit);

    QMenu* view = bar->addMenu(Tr(Phrase("&View")));
    view->setObjectName(QStringLiteral("menu_view"));
    view->addActions({a.Act_View_Source, a.Act_View_IE, a.Act_View_Mozilla});

    QMenu* options = bar->addMenu(Tr(Phrase("&Options")));
    options->setObjectName(QStringLiteral("menu_options"));
    options->addActions({a.Act_Opt_WordWrap, a.Act_Opt_ShowAllChars, a.Act_Opt_UnixLineBreaks, a.Act_Opt_TagInsp,
                         a.Act_Opt_ReplaceEntities});

    TMainToolbars bars;
    auto makeBar = [&window](const char* name, const char* title) {
        auto* tb = new QToolBar(Tr(title), &window);
        // QMainWindow identifies tool bars by object name when it saves and restores their layout,
        // so these names should stay stable.
        tb->setObjectName(QString::fromLatin1(name));
        window.addToolBar(tb);
        return tb;
    };
    bars.ToolbarMain = makeBar("ToolbarMain", Phrase("File"));
    bars.ToolbarMain->addActions({a.Act_FileNewBlank, a.Act_FileOpen});
    // The button exists only once its action has been added to the bar, hence the naming after
    // addActions.
    if (QWidget* button = bars.ToolbarMain->widgetForAction(a.Act_FileNewBlank))
        button->setObjectName(QStringLiteral("btn_new"));
    if (QWidget* button = bars.ToolbarMain->widgetForAction(a.Act_FileOpen))
        button->setObjectName(QStringLiteral("btn_open"));
    bars.ToolbarMain->addActions({a.Act_FileSave, a.Act_FileSaveAll, a.Act_FileClose});
    bars.ToolbarEdit = makeBar("ToolbarEdit", Phrase("Edit"));
    bars.ToolbarEdit->addActions({a.Act_Edit_Cut, a.Act_Edit_Copy, a.Act_Edit_Paste, a.Act_Edit_Undo, a.Act_Edit_Redo});
    bars.ToolbarEdit->addAction(a.btn_changes);
    bars.ToolbarOptions = makeBar("ToolbarOptions", Phrase("Options"));
    bars.ToolbarOptions->addActions({a.Act_Opt_WordWrap, a.Act_Opt_ShowAllChars, a.Act_Opt_UnixLineBreaks,
                                     a.Act_Opt_TagInsp, a.Act_Opt_ReplaceEntities});
    bars.ToolbarOptions->addActions({a.Act_View_Source, a.Act_View_IE, a.Act_View_Mozilla});

    // Built after the tool bars because its items take pointers to them.
    QMenu* windows = bar->addMenu(Tr(Phrase("&Window")));
    windows->setObjectName(QStringLiteral("menu_window"));
    windows->addActions({a.Act_WindowCascade, a.Act_WindowTileHorizontal, a.Act_WindowTileVertical});
    windows->addSeparator();
    a.AddToolbarItem(*windows, bars.ToolbarMain, "menu_window_barfile");
    a.AddToolbarItem(*windows, bars.ToolbarEdit, "menu_window_baredit");
    a.AddToolbarItem(*windows, bars.ToolbarOptions, "menu_window_bar_option");
    a.AddTaskbarItem(*windows);
    windows->addSeparator();
    windows->addActions({a.Act_BottomPanelShowHide, a.Act_FocusOnEdit});
    QObject::connect(windows, &QMenu::aboutToShow, &a, [windows, &a] { a.WindowMenuPopup(*windows); });
    // The items naming tool bars and assistant sheets take their letters as the menu opens.
    KeepFreeMnemonics(*windows);

    QMenu* help = bar->addMenu(Tr(Phrase("&Help")));
    help->setObjectName(QStringLiteral("menu_help"));
    help->addActions({a.Act_HelpShow, a.Act_HelpContext});
    return bars;
}
