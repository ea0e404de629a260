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
#include <utility>
#include <vector>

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
                                     bool& stop, int64_t& leftOut, bool lazyIds)
{
    std::vector<std::string> subFolders;
    TDirHandle dir(opendir(folder.c_str()));
    if (!dir)
        return subFolders;
    const int fd = dirfd(dir.get());
    std::vector<std::pair<std::string, unsigned char>> names;
    while (const dirent* e = readdir(dir.get())) {
        const char* n = e->d_name;
        if (std::strcmp(n, ".") != 0 && std::strcmp(n, "..") != 0)
            names.emplace_back(n, e->d_type);
    }
    std::sort(names.begin(), names.end());
    for (const auto& [name, type] : names) {
        if (IsCancelled(cancel))
            break;
        if (lazyIds && type == DT_REG) {
            if (MatchesFileFilter(name, masks) && !found(fd, name, folder + name, TFileId{})) {
                stop = true;
                break;
            }
            continue;
        }
        struct stat st;
        // Followed through links; a link to nothing is passed over.
        if (fstatat(fd, name.c_str(), &st, 0) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            if (!subDirs)
                continue;
            if (IsVersionControlFolder(name))
                ++leftOut;
            else if (folders.Visit(uint64_t(st.st_dev), uint64_t(st.st_ino)))
                subFolders.push_back(folder + name + "/");
        } else if (S_ISREG(st.st_mode) && MatchesFileFilter(name, masks) &&
                   !found(fd, name, folder + name, FileIdOf(st))) {
            stop = true;
            break;
        }
    }
    return subFolders;
}

} // namespace

void WalkFiles(const std::string& folder, bool subDirs, const std::vector<std::string>& masks,
               const std::atomic<bool>* cancel, const TFoundFile& found, int64_t* foldersLeftOut, bool lazyIds)
{
    int64_t leftOut = 0;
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
        std::vector<std::string> subFolders =
            VisitFolder(at, subDirs, masks, folders, cancel, found, stop, leftOut, lazyIds);
        if (!subFolders.empty()) {
            std::reverse(subFolders.begin(), subFolders.end());
            pending.push_back(std::move(subFolders));
        }
    }
    if (foldersLeftOut)
        *foldersLeftOut += leftOut;
}

bool TVisitedFiles::Visit(uint64_t device, uint64_t inode)
{
    if ((count_ + 1) * 2 > slots_.size()) {
        std::vector<TSlot> old = std::move(slots_);
        slots_.assign(std::max<size_t>(64, old.size() * 2), TSlot{});
        count_ = 0;
        for (const TSlot& s : old)
            if (s.Used)
                Visit(s.Device, s.Inode);
    }
    const size_t mask = slots_.size() - 1;
    uint64_t h = (inode ^ (device * 0x9E3779B97F4A7C15u)) * 0xBF58476D1CE4E5B9u;
    for (size_t i = size_t(h ^ (h >> 31)) & mask;; i = (i + 1) & mask) {
        TSlot& s = slots_[i];
        if (!s.Used) {
            s = {device, inode, true};
            ++count_;
            return true;
        }
        if (s.Device == device && s.Inode == inode)
            return false;
    }
}

bool TSearchFileText::Binary() const { return hasNul_ || !IsTextBytes(Bytes()); }

TFileId FileIdOf(const struct stat& st) { return {uint64_t(st.st_dev), uint64_t(st.st_ino)}; }

TFileId FileIdOf(const std::string& path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 ? FileIdOf(st) : TFileId{};
}

namespace {

struct TFdCloser {
    int fd;
    ~TFdCloser() { close(fd); }
};

// Reads fd to its end into the buffer (or, with sizeEnds, until it holds size bytes); false when that
// fails. A file that grew past the cap since its size was taken ends with more than kMaxWholeFileSize
// bytes held.
bool ReadToEnd(int fd, std::unique_ptr<char[]>& buffer, size_t& capacity, size_t& got, TReadCall readCall,
               size_t sizeEnds)
{
    // One byte beyond the cap tells a file that is too large.
    constexpr size_t kLimit = size_t(kMaxWholeFileSize) + 1;
    got = 0;
    for (;;) {
        if (got == capacity) {
            if (capacity >= kLimit)
                return true;
            const size_t larger = std::min(std::max<size_t>(capacity * 2, 4096), kLimit);
            auto grown = std::make_unique_for_overwrite<char[]>(larger);
            std::memcpy(grown.get(), buffer.get(), got);
            buffer = std::move(grown);
            capacity = larger;
        }
        const ssize_t n = readCall(fd, buffer.get() + got, capacity - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        // Only a read that gives nothing is the end: a large or slow file comes in pieces.
        if (n == 0)
            return true;
        got += size_t(n);
        if (sizeEnds > 0 && got == sizeEnds)
            return true;
    }
}

} // namespace

TFileRead ReadOpenedFile(int fd, TSearchFileText& file, TVisitedFiles* visited, TReadCall readCall)
{
    const TFdCloser closer{fd};
    file.size_ = 0;
    file.hasNul_ = file.hasCR_ = false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return TFileRead::Passed;
    file.id_ = FileIdOf(st);
    if (visited && !visited->Visit(file.id_.Device, file.id_.Inode))
        return TFileRead::Passed;
    if (st.st_size > kMaxWholeFileSize)
        return TFileRead::TooLarge;
    // One byte more than the file has, so that a whole file is read without growing the buffer.
    const size_t wanted = size_t(std::max<off_t>(st.st_size, 0)) + 1;
    if (file.capacity_ < wanted) {
        file.capacity_ = std::min(std::max(wanted, file.capacity_ * 2), size_t(kMaxWholeFileSize) + 1);
        file.buffer_ = std::make_unique_for_overwrite<char[]>(file.capacity_);
    }
    size_t got = 0;
    if (!ReadToEnd(fd, file.buffer_, file.capacity_, got, readCall ? readCall : &::read,
                   file.sizeEnds_ ? wanted - 1 : 0))
        return TFileRead::Passed;
    if (got > size_t(kMaxWholeFileSize))
        return TFileRead::TooLarge;
    file.size_ = got;
    if (const void* nul = std::memchr(file.buffer_.get(), 0, got)) {
        file.size_ = size_t(static_cast<const char*>(nul) - file.buffer_.get());
        file.hasNul_ = true;
    }
    if (std::memchr(file.buffer_.get(), '\r', file.size_)) {
        file.hasCR_ = true;
        file.lf_ = NormalizeLineBreaks(file.Bytes());
    }
    return TFileRead::Read;
}

TFileRead ReadSearchFile(const std::string& path, TSearchFileText& file, TVisitedFiles* visited)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return TFileRead::Passed;
    // O_NONBLOCK: should the name have become a FIFO since, the open must not wait for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    return fd >= 0 ? ReadOpenedFile(fd, file, visited) : TFileRead::Passed;
}

TFileRead ReadSearchFileAt(int folderFd, const std::string& name, TSearchFileText& file, TVisitedFiles* visited)
{
    const int fd = openat(folderFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    return fd >= 0 ? ReadOpenedFile(fd, file, visited) : TFileRead::Passed;
}

bool MayWriteFile(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return false;
    return (st.st_mode & S_IWUSR) != 0 && access(path.c_str(), W_OK) == 0;
}
