// The file browser: the folder tree, the file list of the chosen folder behind a name filter, their
// history, the copy commands for the active document, the thumbnails of the folder's pictures and the
// batch tools. Nothing in the list is ever run or handed to the desktop as a program.
#pragma once
#include "browser_history.h"
#include "assist/batch/widgets/lower_file_form.h"
#include <QSortFilterProxyModel>
#include <QWidget>
#include <string>

class QAction;
class QActionGroup;
class TFolderListModel;
class TFolderTreeModel;
class QLineEdit;
class TPathCombo;
class QListView;
class QMenu;
class QStackedWidget;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeView;
class QAbstractItemView;
class TSplitterEx;
class TThumbsListView;

// What the browser needs of the main window.
class TFileBrowserHost {
public:
    virtual ~TFileBrowserHost() = default;
    virtual void OpenFile(const std::string& fileName) = 0;
    // The file as the active document links to it (textOnly: a text document), or its bare name.
    virtual std::string FileReference(const std::string& fileName, bool textOnly) = 0;
    // The image element of a picture file, also put on the clipboard; "" when the file is missing.
    virtual std::string MakeImageTag(const std::string& fileName) = 0;
    // Whether a file profile claims the file by its extension.
    virtual bool ProfileClaims(const std::string& /*fileName*/) { return false; }
    // The active document's folder ("" without one), for "From document".
    virtual std::string DocumentFolder() { return {}; }
    virtual void FolderChanged(const std::string& /*folder*/) {}
    // A note for the status bar.
    virtual void ShowStatusText(const std::string& /*text*/) {}
    virtual void ScanProgress(int /*percent*/) {}
    virtual int ThumbsSize() { return 100; }
    // The batch tools' host; none: the batch menu does nothing.
    virtual TLowerFileHost* BatchHost() { return nullptr; }
};

// Matches a lower-cased name against a lower-cased mask of "*" and "?", "?" taking one character (one
// UTF-8 sequence), not one byte.
bool MatchNameMask(const QString& name, const QString& mask);

// The list's filter: rows whose lower-cased name matches the mask.
class TFileFilterProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    // "" shows everything.
    void SetMask(const QString& mask);
    const QString& Mask() const { return mask_; }
    // In-place renaming refuses a name that exists.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString mask_;
};

class TFileBrowser : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kThumbMasks = "*.gif;*.png;*.jpg;*.jpeg";

    explicit TFileBrowser(TFileBrowserHost& host, QWidget* parent = nullptr);
    ~TFileBrowser() override;

    QTabWidget* Pages;
    QToolBar* Toolbar_DirTree;
    QAction* Act_FileExpl_FolderUp;
    QAction* Act_FileExpl_Actualdir;
    QAction* Act_FileExplRefresh;
    QToolButton* btn_fileexpl_prior;
    QToolButton* btn_fileexpl_next;
    QMenu* menu_prior;
    QMenu* menu_next;
    QToolButton* btn_expl_viewstyle;
    QActionGroup* ViewStyles;
    QMenu* menu_viewstyle;
    QAction* btn_ScanThumbs;
    QAction* btn_openwinexpl;
    QToolButton* btn_batch;
    QMenu* menu_batch;
    QAction* Act_RefreshIncludes;
    QAction* Act_LowercaseNames;
    TSplitterEx* SplitterDirTree; // the folder tree first, the list beside it
    QTreeView* DirTree = nullptr;
    TPathCombo* PathCombo;
    QLineEdit* Edit_FileBrw_Filter;
    QToolButton* btn_filebrws_filterclear;
    QStackedWidget* ListStack;
    QListView* FileListView;    // styles 0-2
    QTreeView* FileDetailsView; // style 3
    QMenu* Popup_FileExpl;
    QAction* pop_open;
    QAction* pop_copylink;
    QAction* pop_copyimagetag;
    QAction* pop_copyfilename;
    QAction* pop_copyinclude;
    TThumbsListView* ThumbsListView;
    QMenu* Popup_Thumbs;
    QAction* popthumb_imagetag;
    QAction* popthumb_filename;
    QAction* popthumb_open;

    TBrowserHistory History;

    // The current folder with a trailing "/" ("" when none is selected), the bytes of its names.
    std::string CurrentBrowserDir() const;
    // The tree selects the folder (the list follows); a missing folder changes nothing. The bytes are
    // the names' own, whatever their encoding.
    void SetBrowserFolderBytes(const std::string& folder);
    // A folder named in UTF-8.
    void SetBrowserFolder(const QString& folder);
    int ViewStyle() const { return viewStyle_; }
    // 0 big icons, 1 small icons, 2 list, 3 details; others are taken as 3.
    void SetViewStyle(int style);
    // The selected item of the list ("" when none).
    std::string SelectedPath() const;
    // The list view in use.
    QAbstractItemView* FileView() const;
    TFolderTreeModel* DirModel() const { return dirs_; }
    TFolderListModel* FileModel() const { return files_; }
    TFileFilterProxy* FilterProxy() const { return proxy_; }

    // The toolbar's commands as menu items (the same actions; Back, Forward, the styles and the batch
    // tools as sub-menus), for a menu of the window.
    void FillMenu(QMenu* menu);

    // ---- commands ----
    void FolderUp();
    void FromDocument();
    void RefreshTree();
    void GoBack(int index = 0);
    void GoForward(int index = 0);
    void FilterChanged();
    void ScanThumbs();
    void OpenInFileManager();
    void RunBatch(TLowerFileForm::TMode mode);
    // Sets the popup's items for the selected file.
    void UpdateFilePopup();
    void CopyLink();
    void CopyFilename();
    void CopyImagetag();
    void CopyInclude();
    void OpenSelected();
    void UpdateThumbsPopup();
    void ThumbImagetag();
    void ThumbFilename();
    void ThumbOpen();
    // The next item after the selected one whose caption begins with letter (ignoring case), round.
    bool JumpToLetter(QChar letter);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildToolbar();
    void BuildViews();
    void BuildPopups();
    void FolderSelected();
    void RebuildHistoryMenus();
    void ShowFolderInList(const std::string& folder);
    void ActivateIndex(const QModelIndex& index);
    std::string ThumbFile() const;
    QModelIndex SelectedIndex() const; // column 0 of the selected row

    TFileBrowserHost& host_;
    TFolderTreeModel* dirs_;
    TFolderListModel* files_;
    bool toldNotFollowing_ = false;
    TFileFilterProxy* proxy_;
    int viewStyle_ = 3;
    std::string shown_;
};
