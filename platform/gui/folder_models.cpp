/*
 * Gives Qt views a folder tree read on demand and a flat list of one folder, both kept current by
 * a TFolderWatcher. Names stay the bytes the disk gave and become QString for display and sorting,
 * so paths are built from the bytes. The tree reads a folder when a view fetches it or IndexOf
 * walks through it, then watches it; a change signal leads to Reread, which removes and inserts
 * the rows that differ. The list works alike for its one folder, but waits on a folder above when
 * its own cannot be watched, and finds types and icons late.
 */
#include "platform/gui/folder_models.h"
#include "platform/codepage.h"
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QMimeData>
#include <QMimeDatabase>
#include <QUrl>
#include <algorithm>
#include <set>
#include <unordered_map>

namespace {

bool IsHiddenName(const std::string& name) { return !name.empty() && name[0] == '.'; }

// A file URL that holds the path's own bytes, percent-encoded where they are no UTF-8.
QUrl ByteFileUrl(const std::string& path)
{
    // Slashes are left as they are so that the path keeps its parts; a '#' or '?' in a name is
    // encoded and cannot be taken for a fragment or a query.
    return QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"));
}

} // namespace

// ---- the tree ----

TFolderTreeModel::TFolderTreeModel(QObject* parent) : QAbstractItemModel(parent)
{
    // Numeric mode compares runs of digits by value: "file2" comes before "file10".
    collator_.setNumericMode(true);
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
    folderIcon_ = QFileIconProvider().icon(QAbstractFileIconProvider::Folder);
    auto slash = std::make_unique<TNode>();
    slash->Name.assign(1, '/');
    slash->Parent = &top_;
    top_.Children.push_back(std::move(slash));
    // top_ stands for the invalid index and holds the "/" node alone. Marked as read, it is not
    // fetched by views, so Read does not run on its empty path.
    top_.Read = true;
    connect(&watcher_, &TFolderWatcher::FolderChanged, this, &TFolderTreeModel::Reread);
}

TFolderTreeModel::~TFolderTreeModel() = default;

TFolderTreeModel::TNode* TFolderTreeModel::NodeOf(const QModelIndex& index) const
{
    // The pointer is the one createIndex stored, so an index is good as long as its node lives;
    // rows have to be removed through the model's begin and end calls.
    return index.isValid() ? static_cast<TNode*>(index.internalPointer()) : const_cast<TNode*>(&top_);
}

QModelIndex TFolderTreeModel::IndexOfNode(const TNode* node) const
{
    if (!node || node == &top_)
        return {};
    // Nodes do not store their row, which inserts and removals would shift; it is searched among
    // the siblings each time.
    const auto& siblings = node->Parent->Children;
    const auto at = std::find_if(siblings.begin(), siblings.end(), [node](const auto& n) { return n.get() == node; });
    return createIndex(int(at - siblings.begin()), 0, const_cast<TNode*>(node));
}

// Climbs the Parent links on each call, so it works for nodes still linked to their parents. The
// "/" node ends the climb, and top_ has no path.
std::string TFolderTreeModel::PathOfNode(const TNode* node) const
{
    if (node == &top_)
        return {};
    if (node->Parent == &top_)
        return "/";
    return JoinFolderPath(PathOfNode(node->Parent), node->Name);
}

std::string TFolderTreeModel::PathOf(const QModelIndex& index) const
{
    return index.isValid() ? PathOfNode(NodeOf(index)) : std::string();
}

size_t TFolderTreeModel::SortedPlace(const TNode* node, const std::string& name) const
{
    const QString shown = BytesToQString(name);
    // Needs the children in the very order that Read sorts them in. Names the collator holds
    // equal, such as "A" and "a", are ordered by their bytes, so the place is the same each time.
    const auto at = std::lower_bound(node->Children.begin(), node->Children.end(), name,
                                     [&](const std::unique_ptr<TNode>& child, const std::string&) {
                                         const int order = collator_.compare(BytesToQString(child->Name), shown);
                                         return order < 0 || (order == 0 && child->Name < name);
                                     });
    return size_t(at - node->Children.begin());
}

void TFolderTreeModel::Insert(TNode* node, const std::string& name, bool asked)
{
    const size_t place = SortedPlace(node, name);
    // Qt wants the change announced before the children are touched, with the row the new child
    // will have, so the place is worked out first.
    beginInsertRows(IndexOfNode(node), int(place), int(place));
    auto child = std::make_unique<TNode>();
    child->Name = name;
    child->Parent = node;
    // Marks a hidden folder that is in the tree because its path was asked for; Reread keeps it
    // although Hides says no.
    child->Asked = asked;
    node->Children.insert(node->Children.begin() + std::ptrdiff_t(place), std::move(child));
    endInsertRows();
}

void TFolderTreeModel::Read(TNode* node)
{
    // Set before rows are announced: a view that answers the insert by fetching again would
    // otherwise start a second read and double the children. A folder that yields no entries
    // counts as read as well.
    node->Read = true;
    const std::string path = PathOfNode(node);
    std::vector<TFolderEntry> entries;
    ReadFolderEntries(path, entries, true);
    std::vector<std::pair<QString, std::string>> names;
    // std::move is just a cast here, so the QString is made from the name before the pair takes it
    // over. Sorting then works on finished QStrings instead of converting at each comparison.
    for (TFolderEntry& e : entries)
        if (!Hides(e.Name))
            names.emplace_back(BytesToQString(e.Name), std::move(e.Name));
    std::sort(names.begin(), names.end(), [this](const auto& a, const auto& b) {
        const int order = collator_.compare(a.first, b.first);
        return order < 0 || (order == 0 && a.second < b.second);
    });
    // An empty range must not be announced. Rows start at 0 because a node has no children before
    // its first read: Walk reads before it inserts, and Reread leaves unread nodes alone.
    if (!names.empty()) {
        beginInsertRows(IndexOfNode(node), 0, int(names.size()) - 1);
        for (auto& [shown, name] : names) {
            auto child = std::make_unique<TNode>();
            child->Name = std::move(name);
            child->Parent = node;
            node->Children.push_back(std::move(child));
        }
        endInsertRows();
    }
    watcher_.Watch(path);
}

// The node of a cleaned absolute path: with read, the folders on the way are read and a child missing
// from an earlier read (hidden, or made since) is put in; without, only what was read counts.
TFolderTreeModel::TNode* TFolderTreeModel::Walk(const std::string& clean, bool read)
{
    // Starts at the "/" node, past the leading slash. "/usr/lib" gives "usr" from 1 to 4, then
    // "lib" from 5 to 8; for "/" the loop does not run and the start node is the answer.
    TNode* node = top_.Children.front().get();
    size_t from = 1;
    while (from < clean.size()) {
        size_t end = clean.find('/', from);
        if (end == std::string::npos)
            end = clean.size();
        const std::string part = clean.substr(from, end - from);
        if (read && !node->Read)
            Read(node);
        const auto named = [&](const auto& child) { return child->Name == part; };
        auto at = std::find_if(node->Children.begin(), node->Children.end(), named);
        if (at == node->Children.end()) {
            if (!read)
                return nullptr;
            Insert(node, part, Hides(part));
            // Searched again because the insert may have moved the vector's elements and left the
            // old iterator invalid.
            at = std::find_if(node->Children.begin(), node->Children.end(), named);
        }
        node = at->get();
        from = end + 1;
    }
    return node;
}

TFolderTreeModel::TNode* TFolderTreeModel::FindRead(const std::string& folder)
{
    return Walk(CleanFolderPath(folder), false);
}

QModelIndex TFolderTreeModel::IndexOf(const std::string& folder)
{
    const std::string clean = CleanFolderPath(folder);
    // Tested before the walk, since Walk puts in a node for a part it does not find and a wrong
    // path would leave such nodes in the tree.
    if (!IsFolderPath(clean))
        return {};
    return IndexOfNode(Walk(clean, true));
}

// Ends the watches of a branch about to be removed. It must run before the erase, as PathOfNode
// needs the nodes and their Parent links. An unread node has neither a watch nor children, so the
// descent stops there.
void TFolderTreeModel::Forget(const TNode* node)
{
    if (!node->Read)
        return;
    watcher_.Unwatch(PathOfNode(node));
    for (const auto& child : node->Children)
        Forget(child.get());
}

void TFolderTreeModel::Reread(const std::string& folder)
{
    TNode* node = FindRead(folder);
    // The signal may name a folder whose node has gone or was not read; there are no rows to
    // compare then.
    if (!node || !node->Read)
        return;
    const std::string path = PathOfNode(node);
    std::vector<TFolderEntry> entries;
    ReadFolderEntries(path, entries, true);
    std::set<std::string> present;
    for (const TFolderEntry& e : entries)
        present.insert(e.Name);
    // From the last row up, so that an erase does not shift rows still to be checked.
    for (int row = int(node->Children.size()) - 1; row >= 0; --row) {
        const TNode* child = node->Children[size_t(row)].get();
        // A child stays when it is still on disk and is either not hidden or was asked for by
        // path.
        if (present.count(child->Name) && (!Hides(child->Name) || child->Asked))
            continue;
        beginRemoveRows(IndexOfNode(node), row, row);
        Forget(child);
        node->Children.erase(node->Children.begin() + row);
        endRemoveRows();
    }
    // Gathered after the removals, so what is in present but not here is new; each goes in at its
    // sorted place.
    std::set<std::string> shown;
    for (const auto& child : node->Children)
        shown.insert(child->Name);
    for (const std::string& name : present)
        if (!Hides(name) && !shown.count(name))
            Insert(node, name, false);
    // A folder made anew under its old name is watched again.
    watcher_.Watch(path);
}

QModelIndex TFolderTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const TNode* node = NodeOf(parent);
    if (row < 0 || column != 0 || size_t(row) >= node->Children.size())
        return {};
    return createIndex(row, column, node->Children[size_t(row)].get());
}

QModelIndex TFolderTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    // The parent of "/" is top_, which IndexOfNode turns into the invalid index Qt expects for a
    // top-level row.
    return IndexOfNode(NodeOf(child)->Parent);
}

int TFolderTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    return int(NodeOf(parent)->Children.size());
}

int TFolderTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant TFolderTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const TNode* node = NodeOf(index);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return BytesToQString(node->Name);
    case Qt::DecorationRole: return folderIcon_;
    // Handed out as bytes, so a name that is not UTF-8 reaches the receiver unchanged.
    case kFolderPathRole: return QByteArray::fromStdString(PathOfNode(node));
    default: return {};
    }
}

Qt::ItemFlags TFolderTreeModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

bool TFolderTreeModel::hasChildren(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return false;
    const TNode* node = NodeOf(parent);
    // Not read yet: the folder may have some, and is read when it is opened.
    return !node->Read || !node->Children.empty();
}

bool TFolderTreeModel::canFetchMore(const QModelIndex& parent) const { return !NodeOf(parent)->Read; }

void TFolderTreeModel::fetchMore(const QModelIndex& parent)
{
    TNode* node = NodeOf(parent);
    // Guards against a second call, as Read appends its children without looking for earlier ones.
    if (!node->Read)
        Read(node);
}

// ---- the list ----

TFolderListModel::TFolderListModel(QObject* parent) : QAbstractTableModel(parent)
{
    connect(&watcher_, &TFolderWatcher::FolderChanged, this, [this](const std::string& folder) {
        // A change in the awaited folder above matters once folder_ itself is there again; other
        // changes up there are ignored.
        if (folder == folder_ || (folder == awaited_ && IsFolderPath(folder_)))
            Reread();
    });
}

TFolderListModel::~TFolderListModel() = default;

void TFolderListModel::SetFolder(const std::string& folder)
{
    beginResetModel();
    // Drops the watch on an awaited folder too, which is why awaited_ can be cleared below without
    // an Unwatch.
    watcher_.UnwatchAll();
    folder_ = folder;
    rows_.clear();
    std::vector<TFolderEntry> entries;
    if (!folder_.empty())
        ReadFolderEntries(folder_, entries);
    // Type and icon stay empty here; Describe fills them when a view asks.
    for (TFolderEntry& e : entries)
        if (!IsHiddenName(e.Name))
            rows_.push_back(TRow{std::move(e), {}, {}});
    endResetModel();
    awaited_.clear();
    if (!folder_.empty())
        WatchFolder();
}

void TFolderListModel::Reread()
{
    if (folder_.empty())
        return;
    std::vector<TFolderEntry> entries;
    ReadFolderEntries(folder_, entries);
    // Entries matched to a row are erased from this map as the rows are gone through, so what is
    // left at the end is new.
    std::unordered_map<std::string, TFolderEntry> present;
    present.reserve(entries.size());
    // The key is copied from the name before the entry is moved in, as a pair builds its first
    // member first.
    for (TFolderEntry& e : entries)
        if (!IsHiddenName(e.Name))
            present.emplace(e.Name, std::move(e));
    std::vector<bool> keep(rows_.size(), false);
    int firstChanged = -1, lastChanged = -1;
    for (size_t row = 0; row < rows_.size(); ++row) {
        TRow& r = rows_[row];
        const auto found = present.find(r.Entry.Name);
        if (found == present.end())
            continue;
        keep[row] = true;
        const TFolderEntry& now = found->second;
        if (now.Folder != r.Entry.Folder || now.Link != r.Entry.Link || now.Size != r.Entry.Size ||
            now.Modified != r.Entry.Modified) {
            // A changed entry loses its type and icon, so Describe works them out again; unchanged
            // rows keep theirs.
            r.Entry = now;
            r.Type.clear();
            r.Icon = QIcon();
            if (firstChanged < 0)
                firstChanged = int(row);
            lastChanged = int(row);
        }
        present.erase(found);
    }
    // One signal spans the first to the last changed row, with unchanged ones between them
    // included. It goes out before RemoveRows, while these row numbers still hold.
    if (firstChanged >= 0)
        emit dataChanged(index(firstChanged, 0), index(lastChanged, columnCount() - 1));
    RemoveRows(keep);
    if (!present.empty()) {
        const int first = int(rows_.size());
        beginInsertRows({}, first, first + int(present.size()) - 1);
        // New rows go to the end in the map's order, which is arbitrary: the model itself keeps no
        // sorted order.
        for (auto& [name, entry] : present)
            rows_.push_back(TRow{std::move(entry), {}, {}});
        endInsertRows();
    }
    // Also moves the watch: a folder that vanished is awaited from above, and one that came back
    // is watched itself again.
    WatchFolder();
}

// Needs one flag for each row of rows_, in the same order.
void TFolderListModel::RemoveRows(const std::vector<bool>& keep)
{
    // A few runs of rows go run by run; many (half a large folder cleaned up) in one change of the layout,
    // the rows that stay keeping their selection: row by row would cost a move of the rest for each.
    constexpr size_t kRuns = 32;
    std::vector<std::pair<size_t, size_t>> runs; // first row, one past the last
    for (size_t row = 0; row < keep.size(); ++row) {
        if (keep[row])
            continue;
        // A dropped row right after the last run makes it longer: flags 1 0 0 1 0 give the runs
        // (1, 3) and (4, 5).
        if (!runs.empty() && runs.back().second == row)
            ++runs.back().second;
        else
            runs.emplace_back(row, row + 1);
    }
    if (runs.empty())
        return;
    if (runs.size() <= kRuns) {
        // The last run goes first, so the row numbers of the runs before it stay right.
        for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
            beginRemoveRows({}, int(run->first), int(run->second) - 1);
            rows_.erase(rows_.begin() + std::ptrdiff_t(run->first), rows_.begin() + std::ptrdiff_t(run->second));
            endRemoveRows();
        }
        return;
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Old row to new row, -1 for a dropped one: flags 1 0 1 give 0, -1, 1.
    std::vector<int> moved(keep.size(), -1);
    std::vector<TRow> kept;
    kept.reserve(rows_.size());
    for (size_t row = 0; row < rows_.size(); ++row)
        if (keep[row]) {
            moved[row] = int(kept.size());
            kept.push_back(std::move(rows_[row]));
        }
    // Must come before index() is called below, which checks the row against the new rowCount. The
    // persistent indexes still carry their old rows until changePersistentIndexList replaces them.
    rows_ = std::move(kept);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& at : before) {
        const int row = at.row() >= 0 && size_t(at.row()) < moved.size() ? moved[size_t(at.row())] : -1;
        // An invalid index tells Qt that the row is gone, which drops it from selections.
        after.append(row >= 0 ? index(row, at.column()) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TFolderListModel::WatchFolder()
{
    if (watcher_.Watch(folder_)) {
        if (!awaited_.empty())
            watcher_.Unwatch(awaited_);
        awaited_.clear();
        return;
    }
    // The folder is gone (or not yet there): the nearest folder above it tells when it comes back.
    std::string above = folder_;
    while (above.size() > 1) {
        // The search starts before the last character, so a slash at the end is passed over.
        // "/a/b" gives "/a", then "/"; the root is tried as well before the loop ends.
        const size_t slash = above.find_last_of('/', above.size() - 2);
        above = slash == 0 || slash == std::string::npos ? "/" : above.substr(0, slash);
        if (IsFolderPath(above) && watcher_.Watch(above))
            break;
    }
    if (!awaited_.empty() && awaited_ != above)
        watcher_.Unwatch(awaited_);
    awaited_ = above;
}

std::string TFolderListModel::NameOf(const QModelIndex& index) const
{
    return index.isValid() && size_t(index.row()) < rows_.size() ? rows_[size_t(index.row())].Entry.Name : std::string();
}

std::string TFolderListModel::PathOf(const QModelIndex& index) const
{
    const std::string name = NameOf(index);
    // An empty name means an index without a row; joined, it would give the folder's own path.
    return name.empty() ? std::string() : JoinFolderPath(folder_, name);
}

int TFolderListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int TFolderListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 4; }

void TFolderListModel::Describe(const TRow& row) const
{
    // A filled Type marks the row as described. Whoever changes an entry must clear it, as Reread
    // and setData do, or the old type and icon stay.
    if (!row.Type.isEmpty())
        return;
    const std::string path = JoinFolderPath(folder_, row.Entry.Name);
    // A UTF-8 path is what Qt's own classes can find: they look as they always did. Other bytes go by
    // the entry's kind and the name's extension.
    if (IsValidUtf8(path)) {
        const QFileInfo info(QString::fromStdString(path));
        row.Type = icons_.type(info);
        row.Icon = icons_.icon(info);
    } else if (row.Entry.Folder) {
        row.Type = QGuiApplication::translate("QAbstractFileIconProvider", "Folder", "All other platforms");
        row.Icon = icons_.icon(QAbstractFileIconProvider::Folder);
    } else {
        const QMimeType mime = QMimeDatabase().mimeTypeForFile(BytesToQString(row.Entry.Name), QMimeDatabase::MatchExtension);
        // A type without a description shows its name instead, so that Type does not stay empty
        // and the work is not repeated at the next call.
        row.Type = mime.comment().isEmpty() ? mime.name() : mime.comment();
        row.Icon = icons_.icon(QAbstractFileIconProvider::File);
    }
}

QVariant TFolderListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= rows_.size())
        return {};
    const TRow& row = rows_[size_t(index.row())];
    const TFolderEntry& e = row.Entry;
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (column) {
        case 0: return BytesToQString(e.Name);
        case 1: return e.Folder ? QString() : QLocale::system().formattedDataSize(e.Size);
        case 2: Describe(row); return row.Type;
        case 3: return QLocale::system().toString(QDateTime::fromSecsSinceEpoch(e.Modified), QLocale::ShortFormat);
        default: return {};
        }
    case Qt::DecorationRole:
        if (column != 0)
            return {};
        // Looked up here rather than while reading, so a large folder opens without finding an
        // icon for rows no view asks about.
        Describe(row);
        return row.Icon;
    case Qt::TextAlignmentRole:
        if (column == 1)
            return QVariant(Qt::AlignTrailing | Qt::AlignVCenter);
        return {};
    case kFolderSortRole:
        switch (column) {
        case 0: return BytesToQString(e.Name);
        // Raw numbers, because as texts "10 kB" would sort before "9 kB". The -1 puts folders
        // below an empty file of size 0.
        case 1: return qint64(e.Folder ? -1 : e.Size);
        case 2: Describe(row); return row.Type;
        case 3: return qint64(e.Modified);
        default: return {};
        }
    case kFolderPathRole: return QByteArray::fromStdString(JoinFolderPath(folder_, e.Name));
    default: return {};
    }
}

QVariant TFolderListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The texts (and so the translations) Qt's file system model has.
    switch (section) {
    case 0: return QCoreApplication::translate("QFileSystemModel", "Name");
    case 1: return QCoreApplication::translate("QFileSystemModel", "Size");
    case 2: return QCoreApplication::translate("QFileSystemModel", "Type", "All other platforms");
    case 3: return QCoreApplication::translate("QFileSystemModel", "Date Modified");
    default: return {};
    }
}

Qt::ItemFlags TFolderListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
    // Editing means renaming, so just the name column allows it; setData makes the same check.
    if (index.column() == 0)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool TFolderListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || index.column() != 0 || !index.isValid() || size_t(index.row()) >= rows_.size())
        return false;
    TRow& row = rows_[size_t(index.row())];
    const std::string name = QStringToBytes(value.toString());
    // A slash would lead the joined path into another folder, and "." and ".." name folders that
    // exist. An unchanged name ends here without touching the disk.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos || name == row.Entry.Name)
        return false;
    // The disk comes first: when the rename fails, the row keeps its old name and the view is told
    // that nothing was set.
    if (!RenameEntryNoReplace(JoinFolderPath(folder_, row.Entry.Name), JoinFolderPath(folder_, name)))
        return false;
    // Changed at once, so that the Reread a watcher signal brings finds the new name in its row
    // and does not remove the row and add another, which would lose the selection.
    row.Entry.Name = name;
    // A new extension can mean another type and icon.
    row.Type.clear();
    row.Icon = QIcon();
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return true;
}

QStringList TFolderListModel::mimeTypes() const { return {QStringLiteral("text/uri-list")}; }

QMimeData* TFolderListModel::mimeData(const QModelIndexList& indexes) const
{
    QList<QUrl> urls;
    // A selected row comes with an index for each column, so counting the first alone gives one
    // URL per file instead of four.
    for (const QModelIndex& index : indexes)
        if (index.column() == 0)
            urls.append(ByteFileUrl(PathOf(index)));
    // Given to the caller, who owns it, as Qt's drag and clipboard code expects.
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}
