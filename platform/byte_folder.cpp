#include "byte_folder.h"
#include <QSocketNotifier>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

bool ReadFolderEntries(const std::string& folder, std::vector<TFolderEntry>& entries, bool foldersOnly)
{
    entries.clear();
    DIR* dir = opendir(folder.empty() ? "/" : folder.c_str());
    if (!dir)
        return false;
    while (const dirent* item = readdir(dir)) {
        const std::string name = item->d_name;
        if (name.empty() || name == "." || name == "..")
            continue;
        // Folders only: the entry's type spares a stat of every file.
        if (foldersOnly && item->d_type != DT_DIR && item->d_type != DT_LNK && item->d_type != DT_UNKNOWN)
            continue;
        TFolderEntry entry;
        entry.Name = name;
        const std::string path = JoinFolderPath(folder, name);
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0)
            continue;
        entry.Link = S_ISLNK(st.st_mode);
        struct stat target {};
        // A broken link is listed as what it is.
        if (entry.Link && stat(path.c_str(), &target) == 0)
            st = target;
        entry.Folder = S_ISDIR(st.st_mode);
        if (foldersOnly && !entry.Folder)
            continue;
        entry.Size = entry.Folder ? 0 : int64_t(st.st_size);
        entry.Modified = int64_t(st.st_mtime);
        entries.push_back(std::move(entry));
    }
    closedir(dir);
    return true;
}

std::string JoinFolderPath(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return "/" + name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string CleanFolderPath(const std::string& path)
{
    std::string whole = path;
    if (whole.empty() || whole[0] != '/') {
        char here[PATH_MAX];
        if (!getcwd(here, sizeof here))
            return {};
        whole = JoinFolderPath(here, whole);
    }
    std::vector<std::string> parts;
    size_t from = 0;
    while (from <= whole.size()) {
        size_t end = whole.find('/', from);
        if (end == std::string::npos)
            end = whole.size();
        const std::string part = whole.substr(from, end - from);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        from = end + 1;
    }
    std::string clean;
    for (const std::string& part : parts)
        clean += "/" + part;
    return clean.empty() ? "/" : clean;
}

bool IsFolderPath(const std::string& path)
{
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool RenameEntryNoReplace(const std::string& from, const std::string& to)
{
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    // A file system without the flag: a second link fails on an existing name, then the old one goes.
    if (link(from.c_str(), to.c_str()) == 0) {
        if (unlink(from.c_str()) == 0)
            return true;
        const int error = errno;
        unlink(to.c_str());
        errno = error;
        return false;
    }
    if (errno == EEXIST)
        return false;
    // A folder, or a file system without hard links: the check and the rename are two steps there.
    struct stat st {};
    if (lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return rename(from.c_str(), to.c_str()) == 0;
}

// ---- the watcher ----

namespace {
constexpr uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF
                                   | IN_ATTRIB | IN_CLOSE_WRITE | IN_ONLYDIR;
} // namespace

TFolderWatcher::TFolderWatcher(int delayMs, QObject* parent) : QObject(parent)
{
    // A burst of changes (a checkout, an unpacked archive) is read once.
    delay_.setSingleShot(true);
    delay_.setInterval(delayMs);
    connect(&delay_, &QTimer::timeout, this, &TFolderWatcher::Report);
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0)
        return;
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TFolderWatcher::ReadEvents);
}

TFolderWatcher::~TFolderWatcher()
{
    // The event loop lets go of the descriptor before it is closed.
    delete notifier_;
    if (fd_ >= 0)
        close(fd_);
}

bool TFolderWatcher::Watch(const std::string& folder)
{
    if (fd_ < 0 || folder.empty())
        return false;
    // Asked again each time: the name may lead to another folder now (made anew, or a link put in its place),
    // and the system gives the watch of the folder it names.
    const int wd = inotify_add_watch(fd_, folder.c_str(), kFolderEvents);
    if (const auto held = byPath_.find(folder); held != byPath_.end() && held->second != wd) {
        if (const auto old = byWatch_.find(held->second); old != byWatch_.end() && old->second == folder) {
            inotify_rm_watch(fd_, held->second);
            byWatch_.erase(old);
        }
        byPath_.erase(held);
    }
    if (wd < 0)
        return false;
    // Two paths of one folder (a link) share the watch: the later one is reported.
    if (const auto old = byWatch_.find(wd); old != byWatch_.end() && old->second != folder)
        byPath_.erase(old->second);
    byWatch_[wd] = folder;
    byPath_[folder] = wd;
    return true;
}

void TFolderWatcher::Unwatch(const std::string& folder)
{
    const auto found = byPath_.find(folder);
    if (found == byPath_.end())
        return;
    inotify_rm_watch(fd_, found->second);
    byWatch_.erase(found->second);
    byPath_.erase(found);
    pending_.erase(folder);
    pendingNames_.erase(folder);
    pendingWhole_.erase(folder);
}

void TFolderWatcher::UnwatchAll()
{
    for (const auto& [wd, path] : byWatch_)
        inotify_rm_watch(fd_, wd);
    byWatch_.clear();
    byPath_.clear();
    pending_.clear();
    pendingNames_.clear();
    pendingWhole_.clear();
}

void TFolderWatcher::ReadEvents()
{
    alignas(inotify_event) char buffer[16 * 1024];
    bool overflow = false;
    for (;;) {
        const ssize_t got = read(fd_, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                overflow = true;
                continue;
            }
            const auto found = byWatch_.find(event->wd);
            if (found == byWatch_.end())
                continue;
            pending_.insert(found->second);
            if (event->len > 0 && event->name[0] != '\0')
                pendingNames_[found->second].insert(std::string(event->name));
            else
                pendingWhole_.insert(found->second);
            // The system dropped the watch (the folder went), or the folder went elsewhere under another name:
            // the watch no longer follows what the name names.
            if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
                if (!(event->mask & IN_IGNORED))
                    inotify_rm_watch(fd_, event->wd);
                byPath_.erase(found->second);
                byWatch_.erase(found);
            }
        }
    }
    if (overflow)
        Renew();
    if (!pending_.empty() && !delay_.isActive())
        delay_.start();
}

void TFolderWatcher::Renew()
{
    // Events were lost, a folder's going among them maybe: each watched folder is told as changed and watched
    // anew under its name, and one that is gone is no longer held.
    std::vector<std::string> paths;
    for (const auto& [path, wd] : byPath_)
        paths.push_back(path);
    for (const std::string& path : paths) {
        Watch(path);
        pending_.insert(path);
        pendingWhole_.insert(path);
    }
}

void TFolderWatcher::Report()
{
    const std::set<std::string> changed = std::move(pending_);
    std::map<std::string, std::set<std::string>> names = std::move(pendingNames_);
    const std::set<std::string> whole = std::move(pendingWhole_);
    pending_.clear();
    pendingNames_.clear();
    pendingWhole_.clear();
    for (const std::string& folder : changed) {
        emit FolderChanged(folder);
        emit EntriesChanged(folder, whole.count(folder) ? std::set<std::string>() : names[folder]);
    }
}
