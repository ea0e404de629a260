// The browser's models of the file system, holding every name as its bytes: the folder tree (read as it is
// opened) and the list of one folder. A name that is not UTF-8 shows as the program shows such bytes
// (BytesToQString: "caf\xE9" as "café") and is entered, opened and renamed by its own bytes. Both follow
// changes from outside through a folder watcher.
#pragma once
#include "platform/byte_folder.h"
#include <QAbstractItemModel>
#include <QCollator>
#include <QFileIconProvider>
#include <memory>
#include <string>
#include <vector>

// The path's bytes of an item of either model (a QByteArray).
constexpr int kFolderPathRole = Qt::UserRole + 40;
// What the list's columns sort by: the name, the size, the type and the time as values.
constexpr int kFolderSortRole = Qt::UserRole + 41;

// Folders from "/" down, hidden ones (a leading ".") left out unless shown or asked for by path; one column.
class TFolderTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TFolderTreeModel(QObject* parent = nullptr);
    ~TFolderTreeModel() override;

    // The item of an existing folder (absolute bytes, cleaned), reading the folders on its way; invalid
    // when there is no such folder.
    QModelIndex IndexOf(const std::string& folder);
    // The folder's path, no trailing "/" but for "/" itself ("" for an invalid index).
    std::string PathOf(const QModelIndex& index) const;
    // Reads a folder that was read before again, keeping the rest of the tree.
    void Reread(const std::string& folder);
    // Hidden folders shown too; set before the first read.
    void SetShowHidden(bool show) { showHidden_ = show; }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    struct TNode {
        std::string Name; // "/" for the top
        TNode* Parent = nullptr;
        std::vector<std::unique_ptr<TNode>> Children;
        bool Read = false;
        bool Asked = false; // hidden, but shown because it was asked for
    };

    TNode* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOfNode(const TNode* node) const;
    std::string PathOfNode(const TNode* node) const;
    TNode* FindRead(const std::string& folder);
    TNode* Walk(const std::string& clean, bool read);
    void Read(TNode* node);
    size_t SortedPlace(const TNode* node, const std::string& name) const;
    void Insert(TNode* node, const std::string& name, bool asked);
    void Forget(const TNode* node);

    bool Hides(const std::string& name) const { return !showHidden_ && !name.empty() && name[0] == '.'; }

    TNode top_; // the invisible root; its one child is "/"
    bool showHidden_ = false;
    TFolderWatcher watcher_;
    QCollator collator_;
    QIcon folderIcon_;
};

// The entries of one folder (hidden ones left out) in the columns name, size, type and date; the name can
// be edited in place, which renames the entry by its bytes.
class TFolderListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TFolderListModel(QObject* parent = nullptr);
    ~TFolderListModel() override;

    // Shows folder (bytes); "" shows nothing.
    void SetFolder(const std::string& folder);
    const std::string& Folder() const { return folder_; }
    // Reads the folder again: rows that stay are kept (and stay selected).
    void Reread();
    std::string PathOf(const QModelIndex& index) const;
    std::string NameOf(const QModelIndex& index) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The new name (EditRole, column 0) as UTF-8; false when it exists, is empty, holds a "/" or the
    // rename fails.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

    // False when changes from outside cannot be followed (no inotify instance left): Reread then.
    bool Following() const { return watcher_.Available(); }

private:
    struct TRow {
        TFolderEntry Entry;
        mutable QString Type; // from the icon provider, when first shown
        mutable QIcon Icon;
    };
    void Describe(const TRow& row) const;
    // The rows whose keep is not set go.
    void RemoveRows(const std::vector<bool>& keep);
    // Watches the folder, or, while it is gone, the nearest folder above it.
    void WatchFolder();

    std::string folder_;
    std::string awaited_; // the folder above watched while folder_ is gone
    std::vector<TRow> rows_;
    TFolderWatcher watcher_;
    QFileIconProvider icons_;
};
