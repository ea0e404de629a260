#include "search_files.h"
#include "assist/webutil/esi_funcs.h"
#include "assist/webutil/web_func.h"
#include "platform/safe_file.h"
#include "platform/strutil.h"
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

std::vector<std::string> SplitFileFilter(const std::string& filter)
{
    std::vector<std::string> masks;
    size_t start = 0;
    for (size_t semi; (semi = filter.find(';', start)) != std::string::npos; start = semi + 1)
        masks.push_back(filter.substr(start, semi - start));
    masks.push_back(filter.substr(start));
    return masks;
}

bool MatchesFileFilter(std::string_view name, const std::vector<std::string>& masks)
{
    for (const std::string& mask : masks) {
        if (Trim(mask).empty())
            continue;
        if (mask == "*.*" || MatchWildcard(name, mask))
            return true;
    }
    return false;
}

namespace {

struct TDirCloser {
    void operator()(DIR* d) const { closedir(d); }
};
using TDirHandle = std::unique_ptr<DIR, TDirCloser>;

bool IsCancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(std::memory_order_relaxed); }

// One folder: its matching regular files go to found at once, its sub-folders (full paths with a trailing
// "/", not yet entered) are returned. Names are sorted as bytes. stop is set when found ended the walk.
std::vector<std::string> VisitFolder(const std::string& folder, bool subDirs, const std::vector<std::string>& masks,
                                     TVisitedFiles& folders, const std::atomic<bool>* cancel, const TFoundFile& found,
                                     bool& stop)
{
    std::vector<std::string> subFolders;
    TDirHandle dir(opendir(folder.c_str()));
    if (!dir)
        return subFolders;
    const int fd = dirfd(dir.get());
    std::vector<std::string> names;
    while (const dirent* e = readdir(dir.get())) {
        const char* n = e->d_name;
        if (std::strcmp(n, ".") != 0 && std::strcmp(n, "..") != 0)
            names.emplace_back(n);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (IsCancelled(cancel))
            break;
        struct stat st;
        // Followed through links; a link to nothing is passed over.
        if (fstatat(fd, name.c_str(), &st, 0) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            if (subDirs && folders.Visit(uint64_t(st.st_dev), uint64_t(st.st_ino)))
                subFolders.push_back(folder + name + "/");
        } else if (S_ISREG(st.st_mode) && MatchesFileFilter(name, masks) && !found(fd, name, folder + name)) {
            stop = true;
            break;
        }
    }
    return subFolders;
}

} // namespace

void WalkFiles(const std::string& folder, bool subDirs, const std::vector<std::string>& masks,
               const std::atomic<bool>* cancel, const TFoundFile& found)
{
    const std::string root = AddTrailingDelimiter(folder);
    TVisitedFiles folders;
    struct stat st;
    if (root.empty() || stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return;
    folders.Visit(uint64_t(st.st_dev), uint64_t(st.st_ino));
    // Depth first without recursion: a deep tree must not use up the stack. Each level is kept last
    // folder first, so the next one to enter is at its back.
    std::vector<std::vector<std::string>> pending{{root}};
    bool stop = false;
    while (!pending.empty() && !stop && !IsCancelled(cancel)) {
        std::vector<std::string>& level = pending.back();
        if (level.empty()) {
            pending.pop_back();
            continue;
        }
        const std::string at = std::move(level.back());
        level.pop_back();
        std::vector<std::string> subFolders = VisitFolder(at, subDirs, masks, folders, cancel, found, stop);
        if (!subFolders.empty()) {
            std::reverse(subFolders.begin(), subFolders.end());
            pending.push_back(std::move(subFolders));
        }
    }
}

bool TSearchFileText::Binary() const { return hasNul_ || !IsTextBytes(Bytes()); }

bool ReadOpenedFile(int fd, TSearchFileText& file, TVisitedFiles* visited)
{
    file.size_ = 0;
    file.hasNul_ = file.hasCR_ = false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxWholeFileSize ||
        (visited && !visited->Visit(uint64_t(st.st_dev), uint64_t(st.st_ino)))) {
        close(fd);
        return false;
    }
    // One byte more than the file has: a read that falls short of it is the end.
    const size_t wanted = size_t(std::max<off_t>(st.st_size, 0)) + 1;
    if (file.capacity_ < wanted) {
        file.capacity_ = std::max(wanted, file.capacity_ * 2);
        file.buffer_ = std::make_unique_for_overwrite<char[]>(file.capacity_);
    }
    size_t got = 0;
    for (;;) {
        if (got == file.capacity_) {
            // Grown since: read on within the cap.
            if (file.capacity_ >= size_t(kMaxWholeFileSize))
                break;
            const size_t larger = std::min(file.capacity_ * 2, size_t(kMaxWholeFileSize));
            auto buffer = std::make_unique_for_overwrite<char[]>(larger);
            std::memcpy(buffer.get(), file.buffer_.get(), got);
            file.buffer_ = std::move(buffer);
            file.capacity_ = larger;
        }
        const ssize_t n = read(fd, file.buffer_.get() + got, file.capacity_ - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            close(fd);
            return false;
        }
        got += size_t(n);
        if (n == 0 || got < file.capacity_)
            break;
    }
    close(fd);
    file.size_ = got;
    if (const void* nul = std::memchr(file.buffer_.get(), 0, got)) {
        file.size_ = size_t(static_cast<const char*>(nul) - file.buffer_.get());
        file.hasNul_ = true;
    }
    if (std::memchr(file.buffer_.get(), '\r', file.size_)) {
        file.hasCR_ = true;
        file.lf_ = NormalizeLineBreaks(file.Bytes());
    }
    return true;
}

bool ReadSearchFile(const std::string& path, TSearchFileText& file, TVisitedFiles* visited)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // O_NONBLOCK: should the name have become a FIFO since, the open must not wait for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    return fd >= 0 && ReadOpenedFile(fd, file, visited);
}

bool ReadSearchFileAt(int folderFd, const std::string& name, TSearchFileText& file, TVisitedFiles* visited)
{
    const int fd = openat(folderFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    return fd >= 0 && ReadOpenedFile(fd, file, visited);
}

std::string ToFileLineBreaks(std::string_view text, bool unix)
{
    if (unix)
        return std::string(text);
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

bool MayWriteFile(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return false;
    return (st.st_mode & S_IWUSR) != 0 && access(path.c_str(), W_OK) == 0;
}
