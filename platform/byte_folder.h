// Folders read and watched by the bytes of their names: a name that is not UTF-8 (an old site's Latin-1
// "caf\xE9") stays the name it is, where Qt's own file classes would turn it into another.
#pragma once
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class QSocketNotifier;

struct TFolderEntry {
    std::string Name;      // the bytes
    bool Folder = false;   // a folder, or a link to one
    bool Link = false;     // a symbolic link
    int64_t Size = 0;      // of a file (a link's target)
    int64_t Modified = 0;  // seconds since 1970
};

// The entries of folder (bytes; a trailing "/" or none), "." and ".." left out, in the order the system
// gives them; false when the folder cannot be read.
bool ReadFolderEntries(const std::string& folder, std::vector<TFolderEntry>& entries, bool foldersOnly = false);
// The path of name in folder: one "/" between them.
std::string JoinFolderPath(const std::string& folder, const std::string& name);
// An absolute path without "." and ".." parts, double or trailing slashes ("/" stays "/"); a relative one
// is taken from the working folder. Byte for byte otherwise.
std::string CleanFolderPath(const std::string& path);
bool IsFolderPath(const std::string& path);
// Renames inside one folder, never over an existing entry: false (errno set) when newName exists.
bool RenameEntryNoReplace(const std::string& from, const std::string& to);

// Tells when the entries of a watched folder change (one signal for a burst of changes), or the folder
// itself goes. On Linux through inotify with the folders' bytes.
class TFolderWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int kDelayMs = 50;
    // A burst of changes within delayMs is one signal.
    explicit TFolderWatcher(int delayMs = kDelayMs, QObject* parent = nullptr);
    ~TFolderWatcher() override;

    // False when the system refuses (no such folder, no watches left).
    bool Watch(const std::string& folder);
    void Unwatch(const std::string& folder);
    void UnwatchAll();
    bool Watching(const std::string& folder) const { return byPath_.count(folder) != 0; }
    // False when the system gave no watcher (no inotify instance left): nothing is told then.
    bool Available() const { return fd_ >= 0; }

signals:
    // folder as it was given to Watch.
    void FolderChanged(const std::string& folder);
    // After FolderChanged: the names of the entries made, written, moved, removed or changed in their
    // mode; none when any entry may have changed (the folder itself went, or the system lost events).
    void EntriesChanged(const std::string& folder, const std::set<std::string>& names);

private:
    void ReadEvents();
    void Renew();
    void Report();

    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    std::map<int, std::string> byWatch_;
    std::map<std::string, int> byPath_;
    std::set<std::string> pending_;
    std::map<std::string, std::set<std::string>> pendingNames_;
    std::set<std::string> pendingWhole_; // folders whose every entry counts as changed
    QTimer delay_;
};
