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

// One folder's entries by kind, names sorted as bytes.
struct TFolderEntries {
    std::vector<std::string> Files;
    std::vector<std::string> Folders; // full paths with a trailing "/", not yet entered
};

TFolderEntries ReadFolder(const std::string& folder, bool subDirs, const std::vector<std::string>& masks,
                          TVisitedFiles& folders)
{
    TFolderEntries entries;
    TDirHandle dir(opendir(folder.c_str()));
    if (!dir)
        return entries;
    const int fd = dirfd(dir.get());
    std::vector<std::string> names;
    while (const dirent* e = readdir(dir.get())) {
        const char* n = e->d_name;
        if (std::strcmp(n, ".") != 0 && std::strcmp(n, "..") != 0)
            names.emplace_back(n);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        struct stat st;
        // Followed through links; a link to nothing is passed over.
        if (fstatat(fd, name.c_str(), &st, 0) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            if (subDirs && folders.Visit(uint64_t(st.st_dev), uint64_t(st.st_ino)))
                entries.Folders.push_back(folder + name + "/");
        } else if (S_ISREG(st.st_mode) && MatchesFileFilter(name, masks)) {
            entries.Files.push_back(folder + name);
        }
    }
    return entries;
}

} // namespace

std::vector<std::string> ListFiles(const std::string& folder, bool subDirs, const std::vector<std::string>& masks,
                                   const std::atomic<bool>* cancel)
{
    std::vector<std::string> files;
    const std::string root = AddTrailingDelimiter(folder);
    TVisitedFiles folders;
    struct stat st;
    if (root.empty() || stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return files;
    folders.Visit(uint64_t(st.st_dev), uint64_t(st.st_ino));
    // Depth first without recursion: a deep tree must not use up the stack. Each level is kept last
    // folder first, so the next one to enter is at its back.
    std::vector<std::vector<std::string>> pending{{root}};
    while (!pending.empty() && !IsCancelled(cancel)) {
        std::vector<std::string>& level = pending.back();
        if (level.empty()) {
            pending.pop_back();
            continue;
        }
        const std::string at = std::move(level.back());
        level.pop_back();
        TFolderEntries entries = ReadFolder(at, subDirs, masks, folders);
        files.insert(files.end(), std::make_move_iterator(entries.Files.begin()),
                     std::make_move_iterator(entries.Files.end()));
        if (!entries.Folders.empty()) {
            std::reverse(entries.Folders.begin(), entries.Folders.end());
            pending.push_back(std::move(entries.Folders));
        }
    }
    return files;
}

bool ReadSearchFile(const std::string& path, TSearchFileText& file, TVisitedFiles* visited)
{
    file.Bytes.clear();
    file.Binary = false;
    file.hasCR_ = false;
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxWholeFileSize)
        return false;
    // O_NONBLOCK: should the name have become a FIFO since, the open must not wait for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat opened;
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) ||
        (visited && !visited->Visit(uint64_t(opened.st_dev), uint64_t(opened.st_ino)))) {
        close(fd);
        return false;
    }
    size_t got = 0;
    file.Bytes.resize(size_t(std::max<off_t>(opened.st_size, 0)) + 1);
    for (;;) {
        if (got == file.Bytes.size()) {
            // Grown since: read on within the cap.
            if (file.Bytes.size() >= size_t(kMaxWholeFileSize))
                break;
            file.Bytes.resize(std::min(file.Bytes.size() * 2, size_t(kMaxWholeFileSize)));
        }
        const ssize_t n = read(fd, file.Bytes.data() + got, file.Bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            close(fd);
            file.Bytes.clear();
            return false;
        }
        if (n == 0)
            break;
        got += size_t(n);
    }
    close(fd);
    file.Bytes.resize(got);
    if (const void* nul = std::memchr(file.Bytes.data(), 0, got)) {
        file.Bytes.resize(size_t(static_cast<const char*>(nul) - file.Bytes.data()));
        file.Binary = true;
    }
    file.Binary = file.Binary || !IsTextBytes(file.Bytes);
    if (std::memchr(file.Bytes.data(), '\r', file.Bytes.size())) {
        file.hasCR_ = true;
        file.lf_ = NormalizeLineBreaks(file.Bytes);
    }
    return true;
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
