/*
 * Keeps a dock page in step with the folder the file browser shows and runs CVS commands on its
 * entries. The reader CVS holds the entries; its callback rebuilds the rows, the header and the
 * enabled actions, and a row stores the index of its entry instead of the entry itself. Run
 * executes a command with running_ set, which holds back further commands and timed re-reads until
 * it ends. Changes from outside arrive through the folder watcher, are gathered by the timer
 * reread_ and end in a refresh. A SetDirectory has to be followed by AfterDirectoryWrite, because
 * a reader that loses its folder makes no callback.
 */
#include "cvs_tab.h"
#include "app/documents/base/document_files.h"
#include "app/documents/html_child_form.h"
#include "app/main/main_compare_host.h"
#include "app/main/main_actions.h"
#include "app/main/main_parts.h"
#include "app/browser/file_browser.h"
#include "app/main/scheme_commands.h"
#include "integrations/cvs/ui/cvs_progress_form.h"
#include "platform/codepage.h"
#include "platform/gui/image_list.h"
#include "settings/file_profiles.h"
#include "settings/manual_options.h"
#include "settings/phrase_lookup.h"
#include <QApplication>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <filesystem>

namespace {

// Positions in the image list given to the constructor; RowIcon takes a style icon instead when
// the list has no valid picture there.
constexpr int kFolderImage = 8, kMissingImage = 7;

bool IsExistingFolder(const std::string& path)
{
    // The error_code overload does not throw: a path that cannot be examined counts as no folder.
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

bool IsExistingFile(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// The overlay by state: 0 in CVS, 1 read-only, 2 modified, 3 conflict; -1 none.
int StateOverlay(TCVSFileState state)
{
    // The numbers index the colour table in WithOverlay, so the two must change together. Entries
    // missing, ignored or not in CVS reach the default and get no dot.
    switch (state) {
    case cvsReadOnly: return 1;
    case cvsInCVS: return 0;
    case cvsModified: return 2;
    case cvsConflict: return 3;
    default: return -1;
    }
}

QIcon WithOverlay(const QIcon& base, int overlay)
{
    if (overlay < 0)
        return base;
    // One colour per overlay number: green, grey, orange, red. A new overlay number needs a new
    // colour here, or the index runs past the array.
    static const QColor colours[] = {QColor(0x2E, 0x9E, 0x3A), QColor(0x80, 0x80, 0x80), QColor(0xE0, 0x80, 0x10),
                                     QColor(0xD0, 0x20, 0x20)};
    QPixmap picture = base.pixmap(16, 16);
    // An icon without a picture gives a null pixmap, which cannot be painted on. The replacement
    // is filled because a new pixmap starts with undefined contents.
    if (picture.isNull()) {
        picture = QPixmap(16, 16);
        picture.fill(Qt::transparent);
    }
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colours[overlay]);
    // The dot covers 9 to 16 on both axes, the bottom right corner of the 16 by 16 picture.
    p.drawEllipse(QRectF(9, 9, 7, 7));
    p.end();
    return QIcon(picture);
}

} // namespace

// The main window is the QObject parent and deletes the tab. The other arguments are kept as
// references, so they must outlive it.
TCVSTab::TCVSTab(TMainParts& parts, TMainCompareHost& compare, TFileBrowser& browser, const TImageList& fileImages)
    : QObject(&parts.Window), parts_(parts), actions_(parts.Actions), compare_(compare), browser_(browser),
      fileImages_(fileImages)
{
    DockCVS = new QDockWidget(Tr(Phrase("CVS")), &parts_.Window);
    // QMainWindow saves and restores dock positions by object name, so a changed name would lose
    // the stored place.
    DockCVS->setObjectName(QStringLiteral("DockCVS"));
    BottomTabCVS = new QWidget(DockCVS);
    BottomTabCVS->setObjectName(QStringLiteral("BottomTabCVS"));
    ToolbarCVS = new QToolBar(BottomTabCVS);
    ToolbarCVS->setObjectName(QStringLiteral("ToolbarCVS"));
    ToolbarCVS->setOrientation(Qt::Vertical);
    ToolbarCVS->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolbarCVS->addActions({actions_.Act_CVSUpdateFolder, actions_.Act_CVSUpdateFile, actions_.Act_CVSCommitFile,
                            actions_.Act_CVSDiffFile, actions_.Act_CVSAddFile, actions_.Act_CVSRefresh});
    PanelCVSHeader = new QLabel(BottomTabCVS);
    PanelCVSHeader->setObjectName(QStringLiteral("PanelCVSHeader"));
    PanelCVSHeader->setTextFormat(Qt::PlainText);
    ListViewCVS = new QTreeWidget(BottomTabCVS);
    ListViewCVS->setObjectName(QStringLiteral("ListViewCVS"));
    ListViewCVS->setRootIsDecorated(false);
    ListViewCVS->setUniformRowHeights(true);
    ListViewCVS->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListViewCVS->setHeaderLabels({Tr(Phrase("Name")), Tr(Phrase("Version")), Tr(Phrase("Date")), Tr(Phrase("Tag"))});
    ListViewCVS->header()->resizeSection(2, 150);

    auto* right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->addWidget(PanelCVSHeader);
    right->addWidget(ListViewCVS, 1);
    auto* layout = new QHBoxLayout(BottomTabCVS);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ToolbarCVS);
    layout->addLayout(right, 1);
    DockCVS->setWidget(BottomTabCVS);
    parts_.Window.addDockWidget(Qt::BottomDockWidgetArea, DockCVS);
    // With the integration switched off the page is still built and connected, just hidden.
    DockCVS->setVisible(parts_.Options.Integration);

    // Set once the widgets exist, since the callback writes to the list and the header.
    CVS.OnDirectoryChanged = [this](TqvCVS&) { CVSDirectoryChanged(); };
    connect(ListViewCVS, &QTreeWidget::currentItemChanged, this, [this] { ListViewCVSChange(); });
    connect(ListViewCVS, &QTreeWidget::itemDoubleClicked, this, [this] { ListViewCVSDblClick(); });

    TMainActions& a = actions_;
    connect(a.Act_CVSUpdateFolder, &QAction::triggered, this, [this] {
        // The last argument lets this run with no row selected: it works on the shown folder and
        // ignores the path and entry it is handed.
        Run(true, [this](TCVSProgressForm& r, const std::string&, const TCVSEntry&) { return r.UpdateFolder(CVS.Directory()); },
            false);
    });
    connect(a.Act_CVSUpdateFile, &QAction::triggered, this, [this] {
        Run(true, [](TCVSProgressForm& r, const std::string& path, const TCVSEntry& e) {
            return e.isFile() ? r.UpdateFile(path) : r.UpdateFolder(path);
        });
    });
    connect(a.Act_CVSCommitFile, &QAction::triggered, this, [this] {
        // For a folder row the && stops before the runner is called, so nothing is committed.
        Run(true, [](TCVSProgressForm& r, const std::string& path, const TCVSEntry& e) {
            return e.isFile() && r.CommitFile(path);
        });
    });
    connect(a.Act_CVSDiffFile, &QAction::triggered, this, [this] {
        // Diff and log pass false: Run then neither reads the folder again nor calls
        // FilesRewritten.
        Run(false, [](TCVSProgressForm& r, const std::string& path, const TCVSEntry& e) {
            return e.isFile() && r.DiffFile(path);
        });
    });
    connect(a.Act_CVSLogFile, &QAction::triggered, this, [this] {
        Run(false, [](TCVSProgressForm& r, const std::string& path, const TCVSEntry& e) {
            return e.isFile() && r.LogFile(path);
        });
    });
    connect(a.Act_CVSAddFile, &QAction::triggered, this, [this] {
        Run(true, [](TCVSProgressForm& r, const std::string& path, const TCVSEntry& e) {
            return e.isFile() ? r.AddFile(path) : r.AddFolder(path);
        });
    });
    connect(a.Act_CVSRefresh, &QAction::triggered, this, [this] { CVS.Refresh(); });

    reread_.setSingleShot(true);
    reread_.setInterval(kRereadDelayMs);
    connect(&reread_, &QTimer::timeout, this, [this] { DelayedReread(); });
    connect(&watcher_, &TFolderWatcher::FolderChanged, this, [this] { Changed(); });
    AfterDirectoryWrite();
}

// The callback captures this. The reader is a member and outlives the destructor's body, so it
// must not be left able to call into a tab that is being taken down.
TCVSTab::~TCVSTab() { CVS.OnDirectoryChanged = nullptr; }

std::string TCVSTab::BrowserFolder() { return browser_.CurrentBrowserDir(); }

void TCVSTab::FollowBrowser()
{
    // A folder that is read reports itself through OnDirectoryChanged, which fills the page; the
    // call after it deals with a reader left without a folder.
    CVS.SetDirectory(BrowserFolder());
    AfterDirectoryWrite();
}

// The reader clears itself for a folder that is gone without telling: the old rows must not stay, for
// their commands would run without a folder.
void TCVSTab::AfterDirectoryWrite()
{
    if (!CVS.Directory().empty())
        return;
    ClearList();
    PanelCVSHeader->clear();
    PanelCVSHeader->setToolTip(QString());
    actions_.Act_CVSUpdateFolder->setEnabled(false);
    actions_.Act_CVSRefresh->setEnabled(false);
    ListViewCVSChange();
    // With an empty folder this drops the watches on the old one.
    Watch();
}

void TCVSTab::ClearList()
{
    ListViewCVS->clear();
}

void TCVSTab::CVSDirectoryChanged()
{
    ++rereads_;
    // A re-read still waiting is pointless now that the folder has just been read.
    reread_.stop();
    // The name is remembered, not the item or its index: clearing deletes the items, and an
    // entry's index can shift between reads.
    const QTreeWidgetItem* selected = ListViewCVS->currentItem();
    const QString remembered = selected ? selected->text(0) : QString();
    {
        // Blocked so that clearing and refilling do not run ListViewCVSChange on half-built rows;
        // it is called once at the end instead.
        const QSignalBlocker quiet(ListViewCVS);
        ClearList();
        QList<QTreeWidgetItem*> rows;
        QTreeWidgetItem* again = nullptr;
        const TCVSEntries& entries = CVS.CVSEntries();
        for (int i = 0; i < entries.Count(); ++i) {
            const TCVSEntry& e = entries.Items(i);
            if (e.CVSState == cvsIgnored)
                continue;
            auto* row = new QTreeWidgetItem({BytesToQString(e.FileName), BytesToQString(e.Version),
                                             BytesToQString(e.Modified), BytesToQString(e.TagStr)});
            // Ignored entries get no row, so row number and entry index can differ. With entries
            // a, b (ignored) and c, the row of c is number 1 but stores index 2.
            row->setData(0, kEntryRole, i);
            row->setData(0, kStateRole, int(e.CVSState));
            row->setIcon(0, RowIcon(e));
            if (!again && !remembered.isEmpty() && row->text(0) == remembered)
                again = row;
            rows.append(row);
        }
        ListViewCVS->addTopLevelItems(rows);
        if (again)
            ListViewCVS->setCurrentItem(again);
    }
    // The root as shown never holds a password.
    const std::string header =
        CVS.CVSRoot().empty() ? std::string() : CVSRootForDisplay(CVS.CVSRoot()) + "/" + CVS.CVSRepository();
    PanelCVSHeader->setText(BytesToQString(header));
    PanelCVSHeader->setToolTip(BytesToQString(header));
    // Counts the reader's entries, ignored ones included, so the folder commands can be on above
    // an empty list.
    const bool any = CVS.CVSEntries().Count() > 0;
    actions_.Act_CVSUpdateFolder->setEnabled(any);
    actions_.Act_CVSRefresh->setEnabled(any);
    // The list's signals were blocked during the rebuild, so the row commands are set here.
    ListViewCVSChange();
    Watch();
}

// Chooses the picture by kind: folder, missing file, or the small icon of the file's profile.
// Picture 0 stands for no picture of its own and leads to a style icon.
QIcon TCVSTab::RowIcon(const TCVSEntry& entry) const
{
    int image = 0;
    if (entry.isFolder()) {
        image = kFolderImage;
    } else if (entry.CVSState == cvsMissing) {
        image = kMissingImage;
    } else {
        const int profile = parts_.Profiles.IndexOfFile(entry.FileName);
        TFileProfileCollectionItem* item = profile >= 0 ? parts_.Profiles.ProfileItem(profile) : nullptr;
        image = item ? item->SmallIcon : 0;
    }
    const int overlay = entry.CVSState == cvsMissing ? -1 : StateOverlay(entry.CVSState);
    // Thousands of rows share a few pictures: each is drawn once.
    const auto key = std::make_pair(image * 2 + (entry.isFolder() ? 1 : 0), overlay);
    // The key doubles the picture number and adds 1 for folders, as their fallback icon differs
    // from a file's: picture 8 gives 17 for a folder and 16 for a file.
    if (const auto found = icons_.find(key); found != icons_.end())
        return found->second;
    const TImageList& images = fileImages_;
    QIcon base;
    if (images.Valid(image) && image > 0)
        base = images.Icon(image);
    else
        base = QApplication::style()->standardIcon(entry.isFolder()               ? QStyle::SP_DirIcon
                                                   : entry.CVSState == cvsMissing ? QStyle::SP_MessageBoxWarning
                                                                                  : QStyle::SP_FileIcon);
    return icons_[key] = WithOverlay(base, overlay);
}

// The pointer leads into the reader's entries and holds only until the next read; Run copies the
// entry for that reason. Null means no current row, no folder or an index out of range.
const TCVSEntry* TCVSTab::SelectedEntry() const
{
    const QTreeWidgetItem* row = ListViewCVS->currentItem();
    if (!row || CVS.Directory().empty())
        return nullptr;
    const int index = row->data(0, kEntryRole).toInt();
    return index >= 0 && index < CVS.CVSEntries().Count() ? &CVS.CVSEntries().Items(index) : nullptr;
}

std::string TCVSTab::SelectedPath() const
{
    const TCVSEntry* entry = SelectedEntry();
    // Name and directory are joined without a separator, so the reader's directory must end in
    // one; Watch relies on the same.
    return entry ? CVS.Directory() + entry->FileName : std::string();
}

// True only for an open text document whose own file name equals path exactly and whose modified
// bit is set.
bool TCVSTab::DocumentModified(const std::string& path) const
{
    THTMLChildForm* text = compare_.TextDocumentOf(path);
    return text && text->FileName() == path && (text->GetState() & StateBit(dsModified)) != 0;
}

void TCVSTab::SetCommandStates(bool enabled)
{
    TMainActions& a = actions_;
    for (QAction* action : {a.Act_CVSCommitFile, a.Act_CVSUpdateFile, a.Act_CVSDiffFile, a.Act_CVSLogFile,
                            a.Act_CVSAddFile})
        action->setEnabled(enabled);
}

// With several rows selected, the current row decides.
void TCVSTab::ListViewCVSChange()
{
    // Switched off first, so the early returns below leave the row commands off, also while a
    // command runs.
    SetCommandStates(false);
    const TCVSEntry* e = SelectedEntry();
    if (!e || running_)
        return;
    TMainActions& a = actions_;
    const auto enable = [](std::initializer_list<QAction*> list) {
        for (QAction* action : list)
            action->setEnabled(true);
    };
    // Commit, diff and log stay off for folders, matching the commands in the constructor that run
    // them for files only.
    if (e->isFolder()) {
        if (e->CVSState == cvsNotInCVS)
            enable({a.Act_CVSAddFile, a.Act_CVSUpdateFile});
        else if (e->CVSState == cvsReadOnly || e->CVSState == cvsInCVS || e->CVSState == cvsMissing)
            enable({a.Act_CVSUpdateFile});
        return;
    }
    switch (e->CVSState) {
    case cvsNotInCVS: enable({a.Act_CVSAddFile}); break;
    case cvsReadOnly: enable({a.Act_CVSCommitFile, a.Act_CVSUpdateFile, a.Act_CVSLogFile}); break;
    case cvsInCVS:
        enable({a.Act_CVSUpdateFile, a.Act_CVSLogFile});
        // A file in this state gets a diff only if an open document holds changes not yet saved to
        // it.
        if (DocumentModified(CVS.Directory() + e->FileName))
            enable({a.Act_CVSDiffFile});
        break;
    case cvsMissing: enable({a.Act_CVSUpdateFile, a.Act_CVSLogFile}); break;
    case cvsModified: enable({a.Act_CVSCommitFile, a.Act_CVSUpdateFile, a.Act_CVSDiffFile, a.Act_CVSLogFile}); break;
    case cvsConflict: enable({a.Act_CVSLogFile}); break;
    case cvsIgnored: break;
    }
}

void TCVSTab::ListViewCVSDblClick()
{
    // Without a selected entry the path is empty, fails both tests and nothing happens.
    const std::string path = SelectedPath();
    if (IsExistingFile(path)) {
        parts_.OpenFile(path, true);
    } else if (IsExistingFolder(path)) {
        // The browser goes there, and the reader follows the browser.
        browser_.SetBrowserFolderBytes(path);
    }
}

// Runs one command in a fresh runner and brings the page up to date afterwards. The command's
// result is not used; reread says whether the folder may have changed.
void TCVSTab::Run(bool reread,
                  const std::function<bool(TCVSProgressForm&, const std::string&, const TCVSEntry&)>& command,
                  bool needsRow)
{
    if (running_ || CVS.Directory().empty())
        return;
    const TCVSEntry* selected = SelectedEntry();
    if (needsRow && !selected)
        return;
    // Copied: the runner's event loop may see the list read again.
    const TCVSEntry entry = selected ? *selected : TCVSEntry();
    const std::string path = selected ? SelectedPath() : CVS.Directory();
    // With a.txt selected in /p/, a row command reports /p/a.txt, while the folder command reports
    // /p/ although path still names the row.
    const std::string ranOn = needsRow ? path : CVS.Directory();
    // From here Changed and DelayedReread do nothing, and a second Run returns at once. The flag
    // must fall again on every way out, hence the catch below.
    running_ = true;
    reread_.stop();
    try {
        std::unique_ptr<TCVSProgressForm> runner = compare_.CreateCVSRunner();
        command(*runner, path, entry);
    } catch (const std::exception&) {
        // The runner reported what it could; the list is read again all the same.
    }
    running_ = false;
    reread_.stop();
    // Without a refresh nothing rebuilds the list, so the commands are switched on again directly.
    if (reread && !CVS.Directory().empty())
        CVS.Refresh();
    else
        ListViewCVSChange();
    // The open documents the command rewrote are read again, once the list shows the folder as it is.
    if (reread && FilesRewritten)
        FilesRewritten(ranOn);
}

// ---- changes from outside ----

void TCVSTab::Watch()
{
    // The folder's own watch sees its files written (in place too); the CVS folder's sees Entries
    // rewritten. Both by the names' bytes, whatever their encoding.
    const std::string folder = CVS.Directory();
    // Runs after each read; the old watches are dropped only when the folder is a different one.
    if (folder != watched_) {
        watcher_.UnwatchAll();
        watched_ = folder;
    }
    if (folder.empty())
        return;
    watcher_.Watch(folder);
    // Asked for again even when the folder is unchanged, so a CVS folder created since the last
    // read is asked for too.
    watcher_.Watch(folder + "CVS");
}

void TCVSTab::Changed()
{
    // Each start begins the 200 ms anew: changes at 0, 100 and 150 ms give one re-read at 350 ms.
    // News during a run is dropped, as Run refreshes by itself when the command may have changed
    // files.
    if (!running_)
        reread_.start();
}

void TCVSTab::DelayedReread()
{
    if (running_)
        return;
    // A folder that has been removed cannot be refreshed, so the tab goes to wherever the browser
    // is now.
    if (CVS.Directory().empty() || !IsExistingFolder(CVS.Directory())) {
        FollowBrowser();
        return;
    }
    CVS.Refresh();
}

void TCVSTab::FolderWritten(const std::string& folder)
{
    // Both names are expanded before the comparison. Going through Changed joins a save and the
    // watcher's news of it into one read.
    if (!CVS.Directory().empty() && ExpandDocFileName(folder) == ExpandDocFileName(CVS.Directory()))
        Changed();
}
