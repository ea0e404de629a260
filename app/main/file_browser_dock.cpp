/*
 * Gives the main window a dock with the file browser in it and answers what the browser and its
 * batch tools ask of the window, mostly by passing the question on to the parts gathered in
 * TMainParts. The constructor restores the view style and folder from the auto options, and
 * SaveState writes them back. A batch calls BeginBatch, then BatchProgress as it goes, then
 * EndBatch, and the window takes no input in between. Requests about a file that may be open first
 * look for its document window in the MDI area.
 */
#include "file_browser_dock.h"
#include "image_tag.h"
#include "main_actions.h"
#include "main_parts.h"
#include "app/documents/document_creation.h"
#include "app/documents/document_host.h"
#include "app/browser/thumbs_list_view.h"
#include "app/documents/html_child_form.h"
#include "app/documents/mdi_child_form.h"
#include "assist/dir2url/dir2url_collection.h"
#include "assist/webutil/esi_funcs.h"
#include "platform/byte_folder.h"
#include "platform/codepage.h"
#include "settings/auto_options.h"
#include "settings/phrase_lookup.h"
#include "settings/file_profiles.h"
#include "settings/manual_options.h"
#include <QDockWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QToolBar>
#include <QToolButton>

// As a child of the main window this object is deleted with it at the latest. progress may be
// null; the methods that fill the bar check for that.
TMainFileBrowser::TMainFileBrowser(TMainParts& parts, QProgressBar* progress)
    : QObject(&parts.Window), parts_(parts), progress_(progress)
{
    QMainWindow& window = parts.Window;
    BrowserDock = new QDockWidget(Tr(Phrase("Filebrowser")), &window);
    // The name identifies the dock: TMainActions::HideTools records hidden docks by it, and
    // QMainWindow needs it to save and restore a layout.
    BrowserDock->setObjectName("FileBrowserDock");
    Browser = new TFileBrowser(*this, BrowserDock);
    BrowserDock->setWidget(Browser);
    window.addDockWidget(Qt::BottomDockWidgetArea, BrowserDock);
    // Only a direct child of the menu bar with this name counts. Without such a menu the browser
    // still works, just with no submenu.
    if (auto* extras = window.menuBar()->findChild<QMenu*>(QStringLiteral("menu_extras"), Qt::FindDirectChildrenOnly)) {
        QMenu* sub = extras->addMenu(Tr(Phrase("&Filebrowser")));
        sub->setObjectName("menu_extras_filebrowser");
        Browser->FillMenu(sub);
    }

    Browser->SetViewStyle(parts.AutoOptions.DirTreeStyle);
    const std::string& folder = parts.AutoOptions.DirTree;
    // A first start begins where the program was started (a site's folder, most often).
    Browser->SetBrowserFolderBytes(IsFolderPath(folder) ? folder : CleanFolderPath("."));
}

TMainFileBrowser::~TMainFileBrowser() = default;

void TMainFileBrowser::SaveState()
{
    parts_.AutoOptions.DirTreeStyle = Browser->ViewStyle();
    const std::string folder = Browser->CurrentBrowserDir();
    // An empty current folder leaves the stored one as it was, so the next start still has a
    // folder to open.
    if (!folder.empty())
        parts_.AutoOptions.DirTree = folder;
}

void TMainFileBrowser::AddFavoritesButton(QMenu* favorites)
{
    // The new button goes in front of the view style button. If that button has no action on the
    // bar, behind stays null and insertAction appends at the end.
    QToolBar* bar = Browser->Toolbar_DirTree;
    QAction* behind = nullptr;
    for (QAction* action : bar->actions())
        if (bar->widgetForAction(action) == Browser->btn_expl_viewstyle)
            behind = action;
    bar->insertAction(behind, favorites->menuAction());
    // The toolbar makes its own button for the menu's action, so it can be fetched only after the
    // insertion. InstantPopup opens the menu on a click anywhere on the button.
    if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(favorites->menuAction()))) {
        button->setObjectName(QStringLiteral("btn_favorites"));
        button->setPopupMode(QToolButton::InstantPopup);
    }
}

void TMainFileBrowser::OpenFile(const std::string& fileName) { parts_.OpenFile(fileName, true); }

std::string TMainFileBrowser::FileReference(const std::string& fileName, bool textOnly)
{
    // With textOnly, an active window that is not a text document counts as no document. The
    // folder is then empty and the reference comes out as the bare file name.
    TMDIChildForm* active = parts_.Actions.ActiveDocument();
    if (textOnly && !qobject_cast<THTMLChildForm*>(active))
        active = nullptr;
    // The leading :: picks the free function of image_tag.h; without it the lookup would stop at
    // this method, which has the same name.
    return ::FileReference(fileName, active ? active->FilePath() : std::string());
}

std::string TMainFileBrowser::MakeImageTag(const std::string& fileName) { return parts_.Host.MakeImageTag(fileName); }

bool TMainFileBrowser::ProfileClaims(const std::string& fileName)
{
    return parts_.Profiles.IndexOfFile(fileName) >= 0;
}

std::string TMainFileBrowser::DocumentFolder()
{
    const TMDIChildForm* active = parts_.Actions.ActiveDocument();
    return active ? active->FilePath() : std::string();
}

void TMainFileBrowser::FolderChanged(const std::string& folder) { emit BrowserFolderChanged(BytesToQString(folder)); }

void TMainFileBrowser::ScanProgress(int percent)
{
    if (progress_)
        progress_->setValue(percent);
}

int TMainFileBrowser::ThumbsSize() { return parts_.Options.Size; }

std::string TMainFileBrowser::BrowserFolder() { return Browser->CurrentBrowserDir(); }

// The window stays disabled until EndBatch, so the user can't edit or close documents while the
// tools work on files. Each call therefore needs its EndBatch, on failure too.
void TMainFileBrowser::BeginBatch()
{
    parts_.Window.setEnabled(false);
    BatchProgress(0);
}

void TMainFileBrowser::BatchProgress(int percent)
{
    if (progress_) {
        progress_->setValue(percent);
        // A batch may run without returning to the event loop, so the bar is painted at once and
        // not left to a later paint event.
        progress_->repaint();
    }
}

void TMainFileBrowser::EndBatch()
{
    BatchProgress(0);
    parts_.Window.setEnabled(true);
}

// An open document follows its file to the new name. The name is set first, so that
// RememberFileTime works with the new one.
void TMainFileBrowser::FileRenamed(const std::string& from, const std::string& to)
{
    if (TMDIChildForm* window = DocumentWindowOf(parts_.Workspace.Area, from)) {
        window->SetFileName(to);
        window->RememberFileTime();
    }
}

// The two functions in the result hold this object's pointer, so they must not be called after it
// is gone.
TIncludeRefresh TMainFileBrowser::IncludeRefresh()
{
    TIncludeRefresh how;
    how.UnixLineBreaks = parts_.Options.UnixLineBreaks;
    how.SiteRoot = [this](const std::string& folder) { return SiteRootOf(&parts_.Dir2URLs, folder); };
    how.RefreshOpen = [this](const std::string& file, const std::string& root,
                             std::vector<std::string>& refused) -> std::optional<int> {
        // No value means the file is not open as text, which differs from 0, open but with nothing
        // to refresh. A window of another kind is still brought to the front before no value is
        // returned.
        TMDIChildForm* window = DocumentWindowOf(parts_.Workspace.Area, file);
        if (!window)
            return std::nullopt;
        parts_.Workspace.Area.setActiveSubWindow(window);
        auto* text = qobject_cast<THTMLChildForm*>(window);
        if (!text)
            return std::nullopt;
        std::string content = text->GetDocumentText();
        const int count = EsiUpdateDates(content) + EsiIncludeFiles(content, text->FilePath(), root, &refused);
        // Both functions work on the copy in content. With a count of 0 the editor's text is not
        // set again.
        if (count > 0)
            text->SetDocumentText(content);
        return count;
    };
    return how;
}

void TMainFileBrowser::ShowStatusText(const std::string& text) { parts_.Host.ShowStatusText(text); }
