#include "search_files.h"
#include "assist/webutil/esi_funcs.h"
#include "assist/webutil/web_func.h"
#include "platform/safe_file.h"
#include "platform/strutil.h"
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/mman.h>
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

// The room a file's reader keeps from file to file; more is given back once it is no longer needed.
constexpr size_t kKeptRoom = size_t(4) << 20;

struct TDirCloser {
    void operator()(DIR* d) const { closedir(d); }
};
using TDirHandle = std::unique_ptr<DIR, TDirCloser>;

bool IsCancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(std::memory_order_relaxed); }

// Tries open again while its failure passes; a few hundred milliseconds at most for descriptors to come free.
template <class Open>
int OpenRetried(Open open)
{
    constexpr int kTries = 200;
    for (int tried = 0;; ++tried) {
        const int fd = open();
        if (fd >= 0)
            return fd;
        if (errno == EINTR)
            continue;
        if ((errno != EMFILE && errno != ENFILE) || tried >= kTries)
            return -1;
        const int error = errno;
        usleep(tried < 20 ? 100 : 2000);
        errno = error;
    }
}


// One folder: its matching regular files go to found at once, its sub-folders (full paths with a trailing
// "/", not yet entered) are returned. Names are sorted as bytes. stop is set when found ended the walk.
std::vector<std::string> VisitFolder(const std::string& folder, bool subDirs, const std::vector<std::string>& masks,
                                     TVisitedFiles& folders, const std::atomic<bool>* cancel, const TFoundFile& found,
                                     bool& stop, int64_t& leftOut, bool lazyIds, const TUnreadableFolder& unreadable)
{
    std::vector<std::string> subFolders;
    const int open = OpenRetried([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    TDirHandle dir(open >= 0 ? fdopendir(open) : nullptr);
    if (!dir) {
        const int error = errno;
        if (open >= 0)
            close(open);
        if (unreadable)
            unreadable(folder, error);
        return subFolders;
    }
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
               const std::atomic<bool>* cancel, const TFoundFile& found, int64_t* foldersLeftOut, bool lazyIds,
               const TUnreadableFolder& unreadable)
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
            VisitFolder(at, subDirs, masks, folders, cancel, found, stop, leftOut, lazyIds, unreadable);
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

void TFileRoom::Resize(size_t capacity, size_t keep)
{
    // Above malloc's own threshold for mapping, so that small files' room comes from the heap as before.
    constexpr size_t kMapped = size_t(1) << 20;
    const bool map = capacity >= kMapped;
    char* data = nullptr;
    if (map) {
        void* at = mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (at == MAP_FAILED)
            throw std::bad_alloc();
        data = static_cast<char*>(at);
    } else {
        data = static_cast<char*>(std::malloc(std::max<size_t>(capacity, 1)));
        if (!data)
            throw std::bad_alloc();
    }
    if (keep > 0)
        std::memcpy(data, data_, std::min({keep, capacity, capacity_}));
    Free();
    data_ = data;
    capacity_ = capacity;
    mapped_ = map;
}

void TFileRoom::Free()
{
    if (data_) {
        if (mapped_)
            munmap(data_, capacity_);
        else
            std::free(data_);
    }
    data_ = nullptr;
    capacity_ = 0;
    mapped_ = false;
}

bool TSearchFileText::Binary() const { return hasNul_ || !IsTextBytes(searchOnly_ ? Text() : Bytes()); }

void TSearchFileText::Normalize()
{
    marks_.clear();
    if (searchOnly_) {
        lfSize_ = NormalizeLineBreaksInto(room_.Data(), size_, room_.Data(), &marks_);
        size_ = 0;
        return;
    }
    lf_.resize(size_);
    lf_.resize(NormalizeLineBreaksInto(room_.Data(), size_, lf_.data(), &marks_));
}

void TSearchFileText::Release()
{
    // Small files' room is used again; a large file's would stay held for the rest of the run.
    if (room_.Capacity() > kKeptRoom) {
        room_.Free();
        size_ = lfSize_ = 0;
        hasCR_ = hasNul_ = false;
    }
    if (lf_.capacity() > kKeptRoom) {
        lf_ = std::string();
        hasCR_ = false;
    }
    if (marks_.capacity() > kKeptRoom / sizeof(TLfMark))
        marks_ = {};
    if (turn_.owns_lock())
        turn_.unlock();
}

TFileRead TSearchFileText::Fail(int error)
{
    size_ = 0;
    hasNul_ = hasCR_ = false;
    error_ = error ? error : EIO;
    return TFileRead::Passed;
}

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
bool ReadToEnd(int fd, TFileRoom& room, size_t& got, TReadCall readCall, size_t sizeEnds)
{
    // One byte beyond the cap tells a file that is too large.
    constexpr size_t kLimit = size_t(kMaxWholeFileSize) + 1;
    got = 0;
    for (;;) {
        if (got == room.Capacity()) {
            if (room.Capacity() >= kLimit)
                return true;
            room.Resize(std::min(std::max<size_t>(room.Capacity() * 2, 4096), kLimit), got);
        }
        const ssize_t n = readCall(fd, room.Data() + got, room.Capacity() - got);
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
    file.size_ = file.lfSize_ = 0;
    file.hasNul_ = file.hasCR_ = false;
    file.error_ = 0;
    if (file.turn_.owns_lock())
        file.turn_.unlock();
    struct stat st;
    if (fstat(fd, &st) != 0)
        return file.Fail(errno);
    if (!S_ISREG(st.st_mode))
        return file.Fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    file.id_ = FileIdOf(st);
    if (visited && !visited->Visit(file.id_.Device, file.id_.Inode))
        return TFileRead::Passed;
    if (st.st_size > kMaxWholeFileSize)
        return TFileRead::TooLarge;
    // One byte more than the file has, so that a whole file is read without growing the buffer.
    const size_t wanted = size_t(std::max<off_t>(st.st_size, 0)) + 1;
    if (file.gate_ && wanted > kLargeFileBytes)
        file.turn_ = std::unique_lock<std::mutex>(file.gate_->Turn);
    // The room grows for a larger file, and shrinks back after a large one.
    const size_t capacity = file.room_.Capacity();
    if (capacity < wanted || (capacity > kKeptRoom && capacity / 2 > wanted))
        file.room_.Resize(std::min(capacity < wanted ? std::max(wanted, std::min(capacity * 2, kKeptRoom)) : wanted,
                                   size_t(kMaxWholeFileSize) + 1));
    size_t got = 0;
    if (!ReadToEnd(fd, file.room_, got, readCall ? readCall : &::read,
                   file.searchOnly_ ? wanted - 1 : 0)) {
        file.error_ = errno ? errno : EIO;
        return TFileRead::Passed;
    }
    if (got > size_t(kMaxWholeFileSize))
        return TFileRead::TooLarge;
    file.size_ = got;
    if (const void* nul = std::memchr(file.room_.Data(), 0, got)) {
        file.size_ = size_t(static_cast<const char*>(nul) - file.room_.Data());
        file.hasNul_ = true;
    }
    if (std::memchr(file.room_.Data(), '\r', file.size_)) {
        file.hasCR_ = true;
        file.Normalize();
    }
    return TFileRead::Read;
}

// O_NONBLOCK: should the name have become a FIFO since, the open must not wait for a writer.
int OpenToSearch(const std::string& path)
{
    return OpenRetried([&] { return open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); });
}

int OpenToSearchAt(int folderFd, const std::string& name)
{
    return OpenRetried([&] { return openat(folderFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); });
}

TFileRead ReadSearchFile(const std::string& path, TSearchFileText& file, TVisitedFiles* visited)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return file.Fail(errno);
    if (!S_ISREG(st.st_mode))
        return file.Fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    const int fd = OpenToSearch(path);
    return fd >= 0 ? ReadOpenedFile(fd, file, visited) : file.Fail(errno);
}

TFileRead ReadSearchFileAt(int folderFd, const std::string& name, TSearchFileText& file, TVisitedFiles* visited)
{
    const int fd = OpenToSearchAt(folderFd, name);
    return fd >= 0 ? ReadOpenedFile(fd, file, visited) : file.Fail(errno);
}

bool MayWriteFile(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return false;
    return (st.st_mode & S_IWUSR) != 0 && access(path.c_str(), W_OK) == 0;
}
