/*
 * Puts a folder tree, a filtered file list and a thumbnail page into one widget and passes the
 * work on files to a host. The tree's current index decides the folder: the path box, history, Up
 * and "From document" all set it, and its change signal runs FolderSelected, which updates
 * history, list, path box and host. Two views share one filter proxy and one selection model, so
 * an index taken from them must be mapped to the source before files_ can give its path. Paths
 * travel as bytes and become QString for display and for the clipboard.
 */
#include "file_browser.h"
#include "platform/gui/folder_models.h"
#include "path_combo.h"
#include "thumbs_list_view.h"
#include "app/documents/base/document_files.h"
#include "assist/webutil/esi_funcs.h"
#include "platform/byte_folder.h"
#include "platform/codepage.h"
#include "platform/dialog_service.h"
#include "platform/exceptions.h"
#include "platform/gui/splitter_ex.h"
#include "platform/gui/url_opener.h"
#include "platform/safe_file.h"
#include "settings/ui/phrase_translator.h"
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

// Whether a name is being edited in place: the letter jump is off meanwhile.
class TEditingProbe {
public:
    virtual ~TEditingProbe() = default;
    // The view's state() is protected in Qt, so the event filter, which stands outside the view,
    // asks through this interface instead.
    virtual bool Editing() const = 0;
};

// Qt's type-ahead gives way to the browser's own letter jump.
class TNoTypeAheadList : public QListView, public TEditingProbe {
public:
    using QListView::QListView;
    // Left empty on purpose: letters that the event filter lets through must not move the
    // selection by Qt's own search as well.
    void keyboardSearch(const QString&) override {}
    bool Editing() const override { return state() == EditingState; }
};

class TNoTypeAheadTree : public QTreeView, public TEditingProbe {
public:
    using QTreeView::QTreeView;
    void keyboardSearch(const QString&) override {}
    bool Editing() const override { return state() == EditingState; }
};

// On a mismatch the last "*" takes one more character and matching resumes just after it. For the
// name "aab" and the mask "*ab", the star first takes nothing, "a" fits, then "a" fails against
// "b"; the star now takes the first "a" and the rest fits. Going back to the last star is enough,
// since an earlier one could gain nothing by taking more.
bool GlobMatch(const std::u32string& name, size_t n, const std::u32string& mask, size_t m)
{
    // Iterative match with one back-tracking point for the last "*".
    size_t starMask = std::u32string::npos, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == U'?' || mask[m] == name[n])) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == U'*') {
            starMask = m++;
            starName = n;
        } else if (starMask != std::u32string::npos) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // The name is used up here, and stars left at the end of the mask may stand for nothing: "ab"
    // fits "ab**". Anything else left over means no match.
    while (m < mask.size() && mask[m] == U'*')
        ++m;
    return m == mask.size();
}

bool IsRegular(const std::string& path)
{
    // stat follows symbolic links, so a link to a file counts as a file and a dangling link does
    // not. Folders, pipes and devices are turned down, and so is the empty path that stands for
    // "nothing selected".
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(const std::string& path)
{
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void SetClipboardText(const std::string& text) { QGuiApplication::clipboard()->setText(BytesToQString(text)); }

} // namespace

bool MatchNameMask(const QString& name, const QString& mask)
{
    // A character beyond the basic plane takes two units in a QString. Compared as UCS-4 it is one
    // element, so one "?" covers it.
    const QList<uint> n = name.toUcs4(), m = mask.toUcs4();
    return GlobMatch(std::u32string(n.begin(), n.end()), 0, std::u32string(m.begin(), m.end()), 0);
}

// ---- the filter ----

void TFileFilterProxy::SetMask(const QString& mask)
{
    // The mask must come in lower case, because filterAcceptsRow lowers the names and leaves the
    // mask as it is; FilterChanged sees to that.
    mask_ = mask;
    invalidateFilter();
}

bool TFileFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    // Needed as a case of its own: an empty mask given to MatchNameMask would fit nothing but an
    // empty name.
    if (mask_.isEmpty())
        return true;
    // The name is read from column 0 whatever column the list is sorted by, and the source row is
    // used because the proxy row does not exist yet while filtering.
    const QString name = sourceModel()->index(sourceRow, 0, sourceParent).data().toString();
    return MatchNameMask(name.toLower(), mask_);
}

bool TFileFilterProxy::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // In-place edits from both views arrive here, since both have the proxy as their model. Column
    // 0 in the edit role is a rename and gets the checks below; other edits go straight to the
    // base class.
    auto* model = qobject_cast<TFolderListModel*>(sourceModel());
    if (model && role == Qt::EditRole && index.column() == 0) {
        // The folder model knows its own indexes only, and the proxy's rows differ from them once
        // the list is sorted or filtered.
        const QModelIndex source = mapToSource(index);
        const QString newName = value.toString();
        // An emptied or unchanged name counts as giving up the edit, so it ends without a message.
        if (newName.isEmpty() || newName == source.data().toString())
            return false;
        // The new name is typed, so UTF-8; the old one keeps its bytes.
        const std::string target = JoinFolderPath(model->Folder(), QStringToBytes(newName));
        struct stat st {};
        // lstat looks at the name itself and not at what it points to, so a dangling symbolic link
        // also counts as taken. A "/" is refused because the joined path would then lead into
        // another folder.
        if (newName.contains(u'/') || lstat(target.c_str(), &st) == 0) {
            Dialogs().MessageDlgFmt("A file named \"%s\" exists already.", {QStringToBytes(newName)}, mtError,
                                    Btn(mbOK), 0);
            return false;
        }
        if (!QSortFilterProxyModel::setData(index, value, role)) {
            Dialogs().MessageDlgFmt("\"%s\" could not be renamed. %s", {model->NameOf(source), std::strerror(errno)},
                                    mtError, Btn(mbOK), 0);
            return false;
        }
        return true;
    }
    return QSortFilterProxyModel::setData(index, value, role);
}

// ---- the browser ----

TFileBrowser::TFileBrowser(TFileBrowserHost& host, QWidget* parent) : QWidget(parent), host_(host)
{
    setObjectName("FileBrowser");
    dirs_ = new TFolderTreeModel(this);
    // The shown folder removed: the view would move on to a sibling; the browser goes up to its parent.
    // Connected before the view takes the model, so this runs before the view moves its current row.
    connect(dirs_, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex& parent, int first, int last) {
        // Climbs from the current folder towards the root, because removing any ancestor takes the
        // current folder along. With /a/b/c current and b being removed from /a, c does not match
        // but its parent b does, and /a becomes current. DirTree is still null until BuildViews
        // has run, hence the test.
        for (QModelIndex at = DirTree ? DirTree->currentIndex() : QModelIndex(); at.isValid(); at = at.parent())
            if (at.parent() == parent && at.row() >= first && at.row() <= last) {
                DirTree->setCurrentIndex(parent);
                // The current index has moved by now, so the walk up from the old one must stop.
                return;
            }
    });
    // Renaming in place only; the views take no drops, so nothing is moved or deleted through them.
    files_ = new TFolderListModel(this);
    proxy_ = new TFileFilterProxy(this);
    proxy_->setSourceModel(files_);
    // Sorting compares the model's values for this role, not the text on display.
    proxy_->setSortRole(kFolderSortRole);
    proxy_->setSortCaseSensitivity(Qt::CaseInsensitive);
    // The order matters. BuildViews puts the toolbar made here into its layout, the translator can
    // reach only widgets and actions that exist already, and SetViewStyle needs both the style
    // actions and the stacked views.
    BuildToolbar();
    BuildViews();
    BuildPopups();
    Phrases().TranslateForm(this);
    SetViewStyle(3);
    // Without a watcher the list catches up whenever the user comes back to the program.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // With a working watcher the models are up to date already, so the folder is read again
        // only when there is none.
        if (state == Qt::ApplicationActive && !files_->Following())
            RefreshTree();
    });
}

TFileBrowser::~TFileBrowser() = default;

void TFileBrowser::BuildToolbar()
{
    Toolbar_DirTree = new QToolBar(this);
    Toolbar_DirTree->setObjectName("Toolbar_DirTree");
    Act_FileExpl_FolderUp = Toolbar_DirTree->addAction("&Up");
    Act_FileExpl_FolderUp->setObjectName("Act_FileExpl_FolderUp");
    Act_FileExpl_Actualdir = Toolbar_DirTree->addAction("From &document");
    Act_FileExpl_Actualdir->setObjectName("Act_FileExpl_Actualdir");
    Act_FileExplRefresh = Toolbar_DirTree->addAction("&Refresh");
    Act_FileExplRefresh->setObjectName("Act_FileExplRefresh");
    Act_FileExplRefresh->setShortcut(QKeySequence(Qt::Key_F5));
    Act_FileExplRefresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // This shortcut context covers the widgets that hold the action and their children. The
    // toolbar alone would make F5 work just while the focus is inside the toolbar; adding the
    // action to the browser as well makes it work from the tree and the lists.
    addAction(Act_FileExplRefresh);

    // Makes one button with two uses: a click on the button takes a single step, and its arrow
    // opens the menu to jump further. The menu is returned through the reference because
    // RebuildHistoryMenus refills it later, and it has a title because FillMenu shows it as a
    // sub-menu.
    const auto historyButton = [this](const char* name, const char* caption, const char* menuCaption, QMenu*& menu) {
        auto* button = new QToolButton(Toolbar_DirTree);
        button->setObjectName(name);
        button->setText(caption);
        button->setPopupMode(QToolButton::MenuButtonPopup);
        menu = new QMenu(button);
        menu->setObjectName(QString::fromLatin1(name) + "_menu");
        menu->setTitle(menuCaption);
        button->setMenu(menu);
        Toolbar_DirTree->addWidget(button);
        return button;
    };
    btn_fileexpl_prior = historyButton("btn_fileexpl_prior", "Back", "&Back", menu_prior);
    btn_fileexpl_next = historyButton("btn_fileexpl_next", "Forward", "&Forward", menu_next);
    connect(btn_fileexpl_prior, &QToolButton::clicked, this, [this] { GoBack(0); });
    connect(btn_fileexpl_next, &QToolButton::clicked, this, [this] { GoForward(0); });

    btn_expl_viewstyle = new QToolButton(Toolbar_DirTree);
    btn_expl_viewstyle->setObjectName("btn_expl_viewstyle");
    btn_expl_viewstyle->setText("View style");
    btn_expl_viewstyle->setPopupMode(QToolButton::InstantPopup);
    auto* styles = menu_viewstyle = new QMenu(btn_expl_viewstyle);
    styles->setObjectName("menu_viewstyle"); // the translator names what it translates
    styles->setTitle("&View style");
    // An action group is exclusive by default, so checking one style unchecks the one before.
    ViewStyles = new QActionGroup(this);
    const char* names[] = {"&Big Icons", "&Small Icons", "&List", "&Details"};
    for (int i = 0; i < 4; ++i) {
        QAction* style = styles->addAction(names[i]);
        style->setObjectName(QStringLiteral("viewstyle_%1").arg(i));
        style->setCheckable(true);
        // SetViewStyle finds the action to check by this number, so it must agree with the style
        // passed in the connection below.
        style->setData(i);
        ViewStyles->addAction(style);
        // The signal is triggered and not toggled: SetViewStyle calls setChecked on these actions,
        // which does not emit triggered, so it is not called again from within itself.
        connect(style, &QAction::triggered, this, [this, i] { SetViewStyle(i); });
    }
    btn_expl_viewstyle->setMenu(styles);
    Toolbar_DirTree->addWidget(btn_expl_viewstyle);

    btn_ScanThumbs = Toolbar_DirTree->addAction("Actualize &thumbnails");
    btn_ScanThumbs->setObjectName("btn_ScanThumbs");
    btn_openwinexpl = Toolbar_DirTree->addAction("&Open in file manager");
    btn_openwinexpl->setObjectName("btn_openwinexpl");

    btn_batch = new QToolButton(Toolbar_DirTree);
    btn_batch->setObjectName("btn_batch");
    btn_batch->setText("Batch operations");
    btn_batch->setPopupMode(QToolButton::InstantPopup);
    auto* batch = menu_batch = new QMenu(btn_batch);
    batch->setObjectName("menu_batch");
    batch->setTitle("B&atch operations");
    Act_RefreshIncludes = batch->addAction("&Refresh includes");
    Act_RefreshIncludes->setObjectName("Act_RefreshIncludes");
    Act_LowercaseNames = batch->addAction("&LowerCase FileNames");
    Act_LowercaseNames->setObjectName("Act_LowercaseNames");
    btn_batch->setMenu(batch);
    Toolbar_DirTree->addWidget(btn_batch);

    connect(Act_FileExpl_FolderUp, &QAction::triggered, this, &TFileBrowser::FolderUp);
    connect(Act_FileExpl_Actualdir, &QAction::triggered, this, &TFileBrowser::FromDocument);
    connect(Act_FileExplRefresh, &QAction::triggered, this, &TFileBrowser::RefreshTree);
    connect(btn_ScanThumbs, &QAction::triggered, this, &TFileBrowser::ScanThumbs);
    connect(btn_openwinexpl, &QAction::triggered, this, &TFileBrowser::OpenInFileManager);
    connect(Act_RefreshIncludes, &QAction::triggered, this, [this] { RunBatch(TLowerFileForm::bmRefreshIncludes); });
    connect(Act_LowercaseNames, &QAction::triggered, this, [this] { RunBatch(TLowerFileForm::bmLowercase); });
    // The history is empty at this point, so this leaves Back and Forward disabled until there is
    // somewhere to go.
    RebuildHistoryMenus();
}

void TFileBrowser::BuildViews()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Toolbar_DirTree);
    Pages = new QTabWidget(this);
    Pages->setObjectName("BrowserPages");
    layout->addWidget(Pages, 1);

    auto* browserPage = new QWidget(Pages);
    browserPage->setObjectName("TabFileBrowser");
    // The tree can be folded away and comes back at its width ([Splitter] SplitterDirTree).
    SplitterDirTree = new TSplitterEx(Qt::Horizontal, true, browserPage);
    SplitterDirTree->setObjectName("SplitterDirTree");
    auto* split = SplitterDirTree;
    DirTree = new QTreeView(split);
    DirTree->setObjectName("DirTree");
    // setModel gives the view a new selection model. The connection to currentChanged below must
    // therefore come after it, and a later setModel would need that connection made again.
    DirTree->setModel(dirs_);
    DirTree->setHeaderHidden(true);
    DirTree->setSelectionMode(QAbstractItemView::SingleSelection);
    // Folders cannot be renamed in the tree; renaming is done in the file list.
    DirTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(DirTree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { FolderSelected(); });

    auto* right = new QWidget(split);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    PathCombo = new TPathCombo(right);
    PathCombo->setObjectName("PathCombo");
    rightLayout->addWidget(PathCombo);
    connect(PathCombo, &TPathCombo::FolderChosen, this, &TFileBrowser::SetBrowserFolderBytes);
    auto* filterRow = new QHBoxLayout;
    Edit_FileBrw_Filter = new QLineEdit(right);
    Edit_FileBrw_Filter->setObjectName("Edit_FileBrw_Filter");
    btn_filebrws_filterclear = new QToolButton(right);
    btn_filebrws_filterclear->setObjectName("btn_filebrws_filterclear");
    btn_filebrws_filterclear->setText("Clear");
    filterRow->addWidget(Edit_FileBrw_Filter, 1);
    filterRow->addWidget(btn_filebrws_filterclear);
    rightLayout->addLayout(filterRow);
    connect(Edit_FileBrw_Filter, &QLineEdit::textChanged, this, &TFileBrowser::FilterChanged);
    // Clearing the field emits textChanged, which leads to FilterChanged, so the button needs no
    // code for the mask.
    connect(btn_filebrws_filterclear, &QToolButton::clicked, Edit_FileBrw_Filter, &QLineEdit::clear);

    ListStack = new QStackedWidget(right);
    FileListView = new TNoTypeAheadList(ListStack);
    FileListView->setObjectName("FileListView");
    FileDetailsView = new TNoTypeAheadTree(ListStack);
    FileDetailsView->setObjectName("FileDetailsView");
    // Without branches or expanding, the tree view looks like a flat table with columns.
    FileDetailsView->setRootIsDecorated(false);
    FileDetailsView->setItemsExpandable(false);
    // A click on a header sorts the proxy itself, and the icon view reads the same proxy, so the
    // order chosen in the details stays when the style changes.
    FileDetailsView->setSortingEnabled(true);
    FileDetailsView->sortByColumn(0, Qt::AscendingOrder);
    FileListView->setModel(proxy_);
    FileDetailsView->setModel(proxy_);
    // One selection for both views, so that a change of style keeps the selected item.
    FileListView->setSelectionModel(FileDetailsView->selectionModel());
    // Both views get the same behaviour here, so that a change of style alters the looks only. The
    // selection covers whole rows, which SelectedIndex counts on when it picks column 0.
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(FileListView),
                                    static_cast<QAbstractItemView*>(FileDetailsView)}) {
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        // Renaming starts with the platform's edit key or with a click on an item already
        // selected. A double click is left out because it opens the item.
        view->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
        view->setDragDropMode(QAbstractItemView::DragOnly);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        // The filter sits on the view and not on its viewport, since the view is what receives the
        // keys.
        view->installEventFilter(this);
        connect(view, &QAbstractItemView::doubleClicked, this, &TFileBrowser::ActivateIndex);
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& at) {
            // The items must be set before the menu opens, because they depend on the file
            // selected at that moment.
            UpdateFilePopup();
            // Scroll areas report this position in the coordinates of their viewport, not of the
            // view. Mapping from the view would shift the menu by the height of the header, for
            // one.
            Popup_FileExpl->popup(view->viewport()->mapToGlobal(at));
        });
    }
    ListStack->addWidget(FileListView);
    ListStack->addWidget(FileDetailsView);
    rightLayout->addWidget(ListStack, 1);
    split->setStretchFactor(1, 2);
    auto* pageLayout = new QVBoxLayout(browserPage);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(split);
    Pages->addTab(browserPage, QStringLiteral("Filebrowser"));

    ThumbsListView = new TThumbsListView(Pages);
    ThumbsListView->setObjectName("ThumbsListView");
    ThumbsListView->DisableOwner = false;
    ThumbsListView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ThumbsListView, &TThumbsListView::ProgressChanged, this, [this](int p) { host_.ScanProgress(p); });
    // A double click on a thumbnail does the same as "Copy Imagetag" in its menu.
    connect(ThumbsListView, &TThumbsListView::ItemDblClick, this, &TFileBrowser::ThumbImagetag);
    connect(ThumbsListView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        UpdateThumbsPopup();
        Popup_Thumbs->popup(ThumbsListView->viewport()->mapToGlobal(at));
    });
    Pages->addTab(ThumbsListView, QStringLiteral("Thumbnails"));
}

void TFileBrowser::BuildPopups()
{
    // One menu serves both list views. Its items act on the shared selection and not on the point
    // clicked, so they need no word of which view opened it.
    Popup_FileExpl = new QMenu(this);
    Popup_FileExpl->setObjectName("Popup_FileExpl");
    pop_open = Popup_FileExpl->addAction("&Open");
    pop_open->setObjectName("pop_fileexpl_open");
    pop_copylink = Popup_FileExpl->addAction("Copy &Link");
    pop_copylink->setObjectName("pop_fileexpl_copylink");
    pop_copyimagetag = Popup_FileExpl->addAction("Copy &Imagetag");
    pop_copyimagetag->setObjectName("pop_fileexpl_copyimagetag");
    pop_copyfilename = Popup_FileExpl->addAction("Copy &Filename");
    pop_copyfilename->setObjectName("pop_fileexpl_copyfilename");
    pop_copyinclude = Popup_FileExpl->addAction("Copy In&clude");
    pop_copyinclude->setObjectName("pop_fileexpl_copyinclude");
    connect(pop_open, &QAction::triggered, this, &TFileBrowser::OpenSelected);
    connect(pop_copylink, &QAction::triggered, this, &TFileBrowser::CopyLink);
    connect(pop_copyimagetag, &QAction::triggered, this, &TFileBrowser::CopyImagetag);
    connect(pop_copyfilename, &QAction::triggered, this, &TFileBrowser::CopyFilename);
    connect(pop_copyinclude, &QAction::triggered, this, &TFileBrowser::CopyInclude);

    Popup_Thumbs = new QMenu(this);
    Popup_Thumbs->setObjectName("Popup_Thumbs");
    popthumb_imagetag = Popup_Thumbs->addAction("Copy &Imagetag");
    popthumb_imagetag->setObjectName("popthumb_imagetag");
    popthumb_filename = Popup_Thumbs->addAction("Copy &Filename");
    popthumb_filename->setObjectName("popthumb_filename");
    popthumb_open = Popup_Thumbs->addAction("&Open Image");
    popthumb_open->setObjectName("popthumb_open");
    connect(popthumb_imagetag, &QAction::triggered, this, &TFileBrowser::ThumbImagetag);
    connect(popthumb_filename, &QAction::triggered, this, &TFileBrowser::ThumbFilename);
    connect(popthumb_open, &QAction::triggered, this, &TFileBrowser::ThumbOpen);
}

std::string TFileBrowser::CurrentBrowserDir() const
{
    const QModelIndex current = DirTree->currentIndex();
    if (!current.isValid())
        return {};
    std::string path = dirs_->PathOf(current);
    // Callers may append a name straight away: "/home" becomes "/home/", while the root "/" stays
    // as it is and does not turn into "//".
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

void TFileBrowser::SetBrowserFolder(const QString& folder) { SetBrowserFolderBytes(QStringToBytes(folder)); }

void TFileBrowser::SetBrowserFolderBytes(const std::string& folder)
{
    if (folder.empty())
        return;
    // The path is cleaned before the lookup. A folder the tree model has no index for ends the
    // call here, with tree, list and history untouched.
    const QModelIndex index = dirs_->IndexOf(CleanFolderPath(folder));
    if (!index.isValid())
        return;
    // The folder may lie inside closed branches, so its ancestors are opened first; the folder
    // itself is left as it was.
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
        DirTree->expand(up);
    // This sets off FolderSelected before the call returns. If the folder is current already, Qt
    // sends no signal, so neither history, list nor filter changes.
    DirTree->setCurrentIndex(index);
    DirTree->scrollTo(index);
}

void TFileBrowser::FolderSelected()
{
    const QModelIndex current = DirTree->currentIndex();
    // A top folder has no valid parent, so there is nothing to go up to.
    Act_FileExpl_FolderUp->setEnabled(current.isValid() && current.parent().isValid());
    const std::string path = dirs_->PathOf(current);
    if (current.isValid()) {
        // The path serves as caption too, which is the form of entry that can be split again even
        // when the folder's name holds "=". After GoBack or GoForward the entry is on show in the
        // history already, and this call changes nothing there.
        History.Visit(path, path);
        RebuildHistoryMenus();
        ShowFolderInList(path);
    }
    PathCombo->SetPath(path);
    host_.FolderChanged(CurrentBrowserDir());
    // A filter typed for the last folder would hide files of the new one. Clearing the field
    // removes the mask through FilterChanged.
    Edit_FileBrw_Filter->clear();
}

void TFileBrowser::ShowFolderInList(const std::string& folder)
{
    // Kept for RefreshTree, which rereads this folder in the tree model.
    shown_ = folder;
    files_->SetFolder(folder);
    // Watching can fail again for each folder opened; the flag limits the note to one in the
    // browser's lifetime.
    if (!files_->Following() && !toldNotFollowing_) {
        toldNotFollowing_ = true;
        host_.ShowStatusText(Phrases().Translate(
            "The file browser cannot follow changes from outside (no inotify instance is left); it reads the folder again when the program is activated."));
    }
}

void TFileBrowser::RebuildHistoryMenus()
{
    const auto fill = [this](QMenu* menu, const std::vector<std::string>& entries, bool back) {
        menu->clear();
        for (size_t i = 0; i < entries.size(); ++i) {
            // Each item remembers its position in the list, and that is right only as long as the
            // list does not change. The menus must therefore be filled anew after every change of
            // the history, as FolderSelected, GoBack and GoForward do.
            QAction* entry = menu->addAction(BytesToQString(TBrowserHistory::CaptionOf(entries[i])));
            connect(entry, &QAction::triggered, this, [this, i, back] { back ? GoBack(int(i)) : GoForward(int(i)); });
        }
    };
    fill(menu_prior, History.Back, true);
    fill(menu_next, History.Forward, false);
    btn_fileexpl_prior->setEnabled(!History.Back.empty());
    btn_fileexpl_next->setEnabled(!History.Forward.empty());
    // The menu's own action is what shows when FillMenu puts it into another menu as a sub-menu,
    // so it is disabled along with the button.
    menu_prior->menuAction()->setEnabled(!History.Back.empty());
    menu_next->menuAction()->setEnabled(!History.Forward.empty());
}

void TFileBrowser::FillMenu(QMenu* menu)
{
    menu->addActions({Act_FileExpl_FolderUp, Act_FileExpl_Actualdir, Act_FileExplRefresh});
    menu->addSeparator();
    // addMenu does not take the menu over: the history menus still belong to their toolbar
    // buttons, and refilling them shows in both places.
    menu->addMenu(menu_prior);
    menu->addMenu(menu_next);
    menu->addSeparator();
    menu->addMenu(menu_viewstyle);
    menu->addActions({btn_ScanThumbs, btn_openwinexpl});
    menu->addMenu(menu_batch);
}

void TFileBrowser::GoBack(int index)
{
    // The history moves before the tree does. With Back holding /b, /a, /c on show and index 1,
    // Forward becomes /b, /c and /a is on show; when the tree then selects /a, Visit finds the
    // same entry and adds nothing. Selecting the folder first would record the step as a new
    // visit. A negative index is taken as 0.
    const std::string path = History.GoBack(size_t(std::max(index, 0)));
    RebuildHistoryMenus();
    if (!path.empty())
        SetBrowserFolderBytes(path);
}

void TFileBrowser::GoForward(int index)
{
    // The mirror of GoBack: the history moves first here too, and an index beyond the list gives
    // an empty path, which leaves the tree alone.
    const std::string path = History.GoForward(size_t(std::max(index, 0)));
    RebuildHistoryMenus();
    if (!path.empty())
        SetBrowserFolderBytes(path);
}

void TFileBrowser::FolderUp()
{
    // With no folder selected, or at a top folder, the parent is invalid and the command does
    // nothing.
    const QModelIndex up = DirTree->currentIndex().parent();
    if (up.isValid())
        DirTree->setCurrentIndex(up);
}

void TFileBrowser::FromDocument()
{
    const std::string folder = host_.DocumentFolder();
    // The host gives an empty string when there is no document folder, and IsDirectory turns that
    // down together with folders that are gone.
    if (IsDirectory(folder))
        SetBrowserFolderBytes(folder);
}

void TFileBrowser::RefreshTree()
{
    // The models watch what they show; this reads the list and the tree's folder at once all the same.
    if (shown_.empty())
        return;
    // The tree goes first: if rereading removes the shown folder's row, the handler from the
    // constructor moves to the parent, and the list then rereads the folder it has been given by
    // that.
    dirs_->Reread(shown_);
    files_->Reread();
}

void TFileBrowser::SetViewStyle(int style)
{
    if (style < 0 || style > 3)
        style = 3;
    viewStyle_ = style;
    if (style == 3) {
        ListStack->setCurrentWidget(FileDetailsView);
    } else {
        // setViewMode adapts the properties nobody has set, so flow, wrapping and resizing are
        // stated each time and do not depend on the style before. Style 1 fills rows from left to
        // right, style 2 fills columns from top to bottom, and both use the list mode.
        FileListView->setViewMode(style == 0 ? QListView::IconMode : QListView::ListMode);
        FileListView->setFlow(style == 2 ? QListView::TopToBottom : QListView::LeftToRight);
        FileListView->setWrapping(true);
        FileListView->setResizeMode(QListView::Adjust);
        // Big icons have an edge of 32 pixels, small icons and the list one of 16.
        const int edge = style == 0 ? 32 : 16;
        FileListView->setIconSize(QSize(edge, edge));
        ListStack->setCurrentWidget(FileListView);
    }
    // Also needed when the style comes from code and not from the menu, as in the constructor,
    // where no click has checked an action.
    for (QAction* action : ViewStyles->actions())
        action->setChecked(action->data().toInt() == style);
    if (QAction* chosen = ViewStyles->checkedAction())
        btn_expl_viewstyle->setIcon(chosen->icon());
}

QAbstractItemView* TFileBrowser::FileView() const
{
    return viewStyle_ == 3 ? static_cast<QAbstractItemView*>(FileDetailsView) : FileListView;
}

QModelIndex TFileBrowser::SelectedIndex() const
{
    // A selected row gives one index for each of its columns. Column 0 is the one that the name,
    // the path and the letter jump work with. Asking the details view is right in the other styles
    // too, as the selection model is shared.
    for (const QModelIndex& index : FileDetailsView->selectionModel()->selectedIndexes())
        if (index.column() == 0)
            return index;
    return {};
}

std::string TFileBrowser::SelectedPath() const
{
    const QModelIndex selected = SelectedIndex();
    // The selected index belongs to the proxy and must be mapped first; unmapped, it would name
    // the wrong file in a sorted list.
    return selected.isValid() ? files_->PathOf(proxy_->mapToSource(selected)) : std::string();
}

void TFileBrowser::FilterChanged()
{
    QString text = Edit_FileBrw_Filter->text().trimmed();
    if (text.isEmpty()) {
        proxy_->SetMask(QString());
        return;
    }
    // A plain word is looked for anywhere in the name: "Ab" becomes "*ab*" and "a?c" becomes
    // "*a?c*". A text with a star of its own has to fit the whole name, so "*.PNG" becomes "*.png"
    // and leaves out "a.png.bak".
    if (!text.contains(u'*'))
        text = u'*' + text + u'*';
    proxy_->SetMask(text.toLower());
}

void TFileBrowser::ActivateIndex(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    const std::string path = files_->PathOf(proxy_->mapToSource(index));
    // Asked of the disk at this moment, since the list may lag behind it. A file goes to the host
    // and a folder is selected in the tree; whatever is neither, such as a pipe or a file just
    // deleted, is ignored.
    if (IsRegular(path))
        host_.OpenFile(path);
    else if (IsDirectory(path))
        SetBrowserFolderBytes(path);
}

bool TFileBrowser::JumpToLetter(QChar letter)
{
    QAbstractItemView* view = FileView();
    const QModelIndex selected = SelectedIndex();
    // The search starts from the selected row, so without a selection there is no jump.
    if (!selected.isValid())
        return false;
    const QModelIndex root = view->rootIndex();
    const int rows = proxy_->rowCount(root);
    const QChar wanted = letter.toLower();
    // Starts one below the selection and ends on it. With 5 rows and row 3 selected the order is
    // 4, 0, 1, 2, 3, so pressing the letter again moves to the next match, and a sole match finds
    // itself.
    for (int step = 1; step <= rows; ++step) {
        const int row = (selected.row() + step) % rows;
        const QModelIndex candidate = proxy_->index(row, 0, root);
        const QString caption = candidate.data(Qt::DisplayRole).toString();
        if (!caption.isEmpty() && caption.at(0).toLower() == wanted) {
            view->setCurrentIndex(candidate);
            // Selects the row in all its columns, so that the details view marks the whole line
            // and SelectedIndex finds column 0 in it.
            view->selectionModel()->select(candidate, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            view->scrollTo(candidate);
            return true;
        }
    }
    return false;
}

bool TFileBrowser::eventFilter(QObject* watched, QEvent* event)
{
    auto* view = qobject_cast<QAbstractItemView*>(watched);
    // The two list classes inherit from both the Qt view and the probe, so this cast across the
    // bases works for them and gives null for other objects.
    const auto* probe = dynamic_cast<const TEditingProbe*>(watched);
    // While a name is being edited, keys that the editor does not use can reach the view. They
    // must neither open the file nor move the selection.
    if (view && probe && event->type() == QEvent::KeyPress && !probe->Editing()) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            ActivateIndex(SelectedIndex());
            // The key is used up here, so the view's own handling of Enter does not run as well.
            return true;
        }
        const QString text = key->text();
        // Shift is not in the list, so capitals jump too, while letters with Ctrl, Alt or Meta
        // stay free for shortcuts.
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (plain && text.size() == 1 && ((text[0] >= u'a' && text[0] <= u'z') || (text[0] >= u'A' && text[0] <= u'Z'))) {
            JumpToLetter(text[0]);
            // The letter is used up even when no caption begins with it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- the file popup ----

void TFileBrowser::UpdateFilePopup()
{
    // Nothing selected gives an empty path, IsRegular says no, and every item below ends up
    // disabled. The host and the file's contents are asked only once the file is known to exist.
    const std::string file = SelectedPath();
    const bool exists = IsRegular(file);
    const bool image = exists && IsImageFile(FileExtension(file));
    const bool claimed = exists && host_.ProfileClaims(file);
    pop_copylink->setEnabled(exists);
    pop_copyfilename->setEnabled(exists);
    pop_copyimagetag->setEnabled(image);
    pop_open->setEnabled(claimed || image);
    // Pictures pasted as text would be their bytes.
    pop_copyinclude->setEnabled(claimed && !image && IsTextFile(file));
}

void TFileBrowser::OpenSelected()
{
    const std::string file = SelectedPath();
    // Checked again although the menu was set up for this file: it may have gone while the menu
    // was open.
    if (IsRegular(file))
        host_.OpenFile(file);
}

void TFileBrowser::CopyLink()
{
    const std::string file = SelectedPath();
    // The link is copied with no text between its tags.
    if (IsRegular(file))
        SetClipboardText("<a href=\"" + host_.FileReference(file, false) + "\"></a>");
}

void TFileBrowser::CopyFilename()
{
    const std::string file = SelectedPath();
    if (IsRegular(file))
        SetClipboardText(host_.FileReference(file, false));
}

void TFileBrowser::CopyImagetag()
{
    const std::string file = SelectedPath();
    // Unlike the other copy commands this one reports a missing file, and since it tests with
    // IsRegular, a selected folder or no selection leads there as well.
    if (!IsRegular(file)) {
        Dialogs().MessageDlgFmt("File \"%s\" not Found!", {file}, mtError, Btn(mbOK), 0);
        return;
    }
    host_.MakeImageTag(file);
}

void TFileBrowser::CopyInclude()
{
    const std::string file = SelectedPath();
    if (!IsRegular(file))
        return;
    std::string bytes;
    try {
        // The file is read before anything goes to the clipboard, so a failure leaves the
        // clipboard as it was.
        bytes = ReadWholeFile(file);
    } catch (const Exception& e) {
        Dialogs().MessageDlgFmt("File \"%s\" could not be read. %s", {file, std::string(e.what())}, mtError, Btn(mbOK), 0);
        return;
    }
    const std::string text = NormalizeLineBreaks(bytes);
    std::string lines;
    size_t from = 0;
    // Gives each line a CR LF ending, the last one included even if the file does not end with a
    // break. "a", LF, "b" gives two lines, and "a", LF gives one and no empty line after it,
    // because from has then reached the end. An empty file adds nothing.
    while (from < text.size()) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos)
            end = text.size();
        lines += text.substr(from, end - from) + "\r\n";
        from = end + 1;
    }
    // The file's text goes between the two markers, and the opening one carries the reference. No
    // break is put after that marker, so the first line of the file follows it directly.
    SetClipboardText("<!--esi file=\"" + host_.FileReference(file, true) + "\"-->" + lines + "<!--/esi file-->");
}

// ---- thumbnails ----

void TFileBrowser::ScanThumbs()
{
    // During a scan the command serves to stop it. Either answer ends the call here, so a new scan
    // takes another click after the old one is cancelled.
    if (ThumbsListView->Scanning()) {
        if (Dialogs().MessageDlg("Scanning already in Progress. Cancel Scan?", mtConfirmation, Btn(mbYes) | Btn(mbNo), 0)
            == mrYes)
            ThumbsListView->Cancel();
        return;
    }
    // The size is asked of the host for each scan and set before the scan begins, so a changed
    // setting takes effect with the next one.
    ThumbsListView->SetThumbsSize(host_.ThumbsSize());
    ThumbsListView->ScanFolder(CurrentBrowserDir(), {}, kThumbMasks);
}

std::string TFileBrowser::ThumbFile() const { return ThumbsListView->GetFileName(ThumbsListView->ItemIndex()); }

void TFileBrowser::UpdateThumbsPopup()
{
    // Looks at the selection only. The file may have gone since the scan, so the commands check it
    // themselves.
    const bool selected = ThumbsListView->ItemIndex() >= 0;
    popthumb_imagetag->setEnabled(selected);
    popthumb_filename->setEnabled(selected);
    popthumb_open->setEnabled(selected);
}

void TFileBrowser::ThumbImagetag()
{
    const std::string file = ThumbFile();
    // An empty name means that no thumbnail is chosen and is passed over in silence; a name whose
    // file is missing gets the message below.
    if (file.empty())
        return;
    if (!IsRegular(file)) {
        Dialogs().MessageDlgFmt("File \"%s\" not Found!", {file}, mtError, Btn(mbOK), 0);
        return;
    }
    host_.MakeImageTag(file);
}

void TFileBrowser::ThumbFilename()
{
    const std::string file = ThumbFile();
    SetClipboardText(IsRegular(file) ? host_.FileReference(file, false) : std::string());
}

void TFileBrowser::ThumbOpen()
{
    const std::string file = ThumbFile();
    if (IsRegular(file))
        host_.OpenFile(file);
}

// ---- outside ----

void TFileBrowser::OpenInFileManager()
{
    // Only the folder is handed over, whatever file is selected in the list.
    const std::string folder = CurrentBrowserDir();
    if (folder.empty())
        return;
    if (!OpenFolder(folder))
        Dialogs().MessageDlgFmt("The folder \"%s\" could not be opened in the file manager.", {folder}, mtError,
                                Btn(mbOK), 0);
}

void TFileBrowser::RunBatch(TLowerFileForm::TMode mode)
{
    TLowerFileHost* batchHost = host_.BatchHost();
    // The host may offer no batch tools, and its default does not, so this has to be tested before
    // the form takes a reference.
    if (!batchHost)
        return;
    TLowerFileForm form(*batchHost, mode, window());
    // The list is filled before the dialog opens so that the user sees it before agreeing. exec
    // blocks until the dialog is closed, which is why the form can live on the stack, and Run
    // follows only if it was accepted.
    form.FillFileList();
    if (form.exec() == QDialog::Accepted)
        form.Run();
}
