// The "CVS" page: the CVS state of the folder the file browser shows, its list, header and the commands
// run through the CVS command runner; the folder is watched so that changes from outside show.
#pragma once
#include "integrations/cvs/qv_cvs.h"
#include "platform/byte_folder.h"
#include <QIcon>
#include <QObject>
#include <QTimer>
#include <functional>
#include <map>
#include <string>
#include <utility>

class QAction;
class QDockWidget;
class QLabel;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TCVSProgressForm;
class TFileBrowser;
class TImageList;
class TMainActions;
class TMainCompareHost;
struct TMainParts;

class TCVSTab : public QObject {
    Q_OBJECT
public:
    static constexpr int kRereadDelayMs = 200;
    static constexpr int kEntryRole = Qt::UserRole;     // the entry's index in the reader
    static constexpr int kStateRole = Qt::UserRole + 1; // its TCVSFileState

    // fileImages: the file profiles' pictures, which the rows show.
    TCVSTab(TMainParts& parts, TMainCompareHost& compare, TFileBrowser& browser, const TImageList& fileImages);
    ~TCVSTab() override;

    TqvCVS CVS;
    QDockWidget* DockCVS;
    QWidget* BottomTabCVS;
    QLabel* PanelCVSHeader;
    QToolBar* ToolbarCVS;
    QTreeWidget* ListViewCVS;

    // The browser's folder changed: the reader follows it.
    void FollowBrowser();
    // Reads of the folder so far (each rebuilds the list).
    int Rereads() const { return rereads_; }

    void CVSDirectoryChanged();
    void ListViewCVSChange();
    void ListViewCVSDblClick();
    // A document was written into folder.
    void FolderWritten(const std::string& folder);
    // After a command that may have rewritten files (update, commit, add): the file or folder it ran on.
    std::function<void(const std::string& path)> FilesRewritten;

private:
    // The folder the tab follows: the file browser's.
    std::string BrowserFolder();
    void AfterDirectoryWrite();
    void ClearList();
    void SetCommandStates(bool enabled);
    const TCVSEntry* SelectedEntry() const;
    std::string SelectedPath() const;
    // A command that needs no row runs on the folder the tab shows, whatever row is selected.
    void Run(bool reread, const std::function<bool(TCVSProgressForm&, const std::string&, const TCVSEntry&)>& command,
             bool needsRow = true);
    void Watch();
    void Changed();
    void DelayedReread();
    bool DocumentModified(const std::string& path) const;
    QIcon RowIcon(const TCVSEntry& entry) const;

    TMainParts& parts_;
    TMainActions& actions_;
    TMainCompareHost& compare_;
    TFileBrowser& browser_;
    const TImageList& fileImages_;
    // Told at once: the tab waits kRereadDelayMs itself, and a run's own changes are told while it runs.
    TFolderWatcher watcher_{0};
    std::string watched_;
    QTimer reread_;
    bool running_ = false;
    int rereads_ = 0;
    mutable std::map<std::pair<int, int>, QIcon> icons_; // by picture and overlay
};
