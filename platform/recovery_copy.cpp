#include "recovery_copy.h"
#include "private_file.h"
#include "safe_file.h"
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view kMagic = "Brindlemark recovery copy 1\n";
// A copy is written under the first name and renamed to the second once it is whole and synced, so that
// one a kill cut short is never offered.
constexpr const char* kPartialPrefix = "partial-";
constexpr const char* kCopyPrefix = "unsaved-";
// A part older than this was left by a writer that was killed.
constexpr time_t kStalePartSeconds = 60;

void PutField(std::string& out, std::string_view name, std::string_view value)
{
    out.append(name).append(" ").append(std::to_string(value.size())).append("\n").append(value).append("\n");
}

bool TakeField(std::string_view& in, std::string_view name, std::string& value)
{
    if (in.size() <= name.size() || in.substr(0, name.size()) != name || in[name.size()] != ' ')
        return false;
    in.remove_prefix(name.size() + 1);
    const size_t end = in.find('\n');
    // A size as the copy is written: digits without a leading zero, so that one copy has one form.
    if (end == std::string_view::npos || end == 0 || end > 20 || (in[0] == '0' && end > 1))
        return false;
    size_t size = 0;
    const auto [ptr, ec] = std::from_chars(in.data(), in.data() + end, size);
    if (ec != std::errc() || ptr != in.data() + end)
        return false;
    in.remove_prefix(end + 1);
    if (size >= in.size() || in[size] != '\n')
        return false;
    value.assign(in.substr(0, size));
    in.remove_prefix(size + 1);
    return true;
}

bool WriteCopyBytes(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(size_t(n));
    }
    return true;
}

// The folder, made private when missing; false with why when it is not a folder of this user alone.
bool MakeCopyFolder(const std::string& folder, std::string& why)
{
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(folder).parent_path(), ec);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        why = folder + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        why = folder + ": not a folder of this user";
        return false;
    }
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        why = folder + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void SyncCopyFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

std::string RecoveryCopyFolder()
{
    const std::string kept = KeptCopyFolder();
    if (kept.empty())
        return {};
    return std::filesystem::path(kept).parent_path().string() + "/recovery";
}

std::string FormatRecoveryCopy(const TRecoveryCopy& copy)
{
    std::string out(kMagic);
    PutField(out, "file", copy.FileName);
    PutField(out, "caption", copy.Caption);
    PutField(out, "profile", copy.Profile);
    PutField(out, "text", copy.Text);
    return out;
}

bool ParseRecoveryCopy(std::string_view bytes, TRecoveryCopy& copy)
{
    if (!bytes.starts_with(kMagic))
        return false;
    bytes.remove_prefix(kMagic.size());
    return TakeField(bytes, "file", copy.FileName) && TakeField(bytes, "caption", copy.Caption) &&
           TakeField(bytes, "profile", copy.Profile) && TakeField(bytes, "text", copy.Text) && bytes.empty();
}

std::string WriteRecoveryCopy(const TRecoveryCopy& copy, std::string& why, const std::string& folder)
{
    if (folder.empty()) {
        why = "no home folder";
        return {};
    }
    if (!MakeCopyFolder(folder, why))
        return {};
    std::string part;
    const int fd = CreatePrivateFile(folder, kPartialPrefix, "", part);
    if (fd < 0) {
        why = folder + ": " + std::strerror(errno);
        return {};
    }
    const bool written = WriteCopyBytes(fd, FormatRecoveryCopy(copy)) && ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    const std::string name = part.substr(part.rfind('/') + 1 + std::strlen(kPartialPrefix));
    const std::string whole = folder + "/" + kCopyPrefix + name;
    if (!written || ::renameat2(AT_FDCWD, part.c_str(), AT_FDCWD, whole.c_str(), RENAME_NOREPLACE) != 0) {
        why = part + ": " + std::strerror(written ? errno : error);
        ::unlink(part.c_str());
        return {};
    }
    SyncCopyFolder(folder);
    return whole;
}

std::vector<std::string> FindRecoveryCopies(const std::string& folder)
{
    std::vector<std::pair<struct timespec, std::string>> found;
    DIR* dir = folder.empty() ? nullptr : ::opendir(folder.c_str());
    if (!dir)
        return {};
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        const std::string path = folder + "/" + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        if (name.starts_with(kCopyPrefix))
            found.emplace_back(st.st_mtim, path);
        else if (name.starts_with(kPartialPrefix) && now - st.st_mtim.tv_sec > kStalePartSeconds)
            ::unlink(path.c_str());
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        if (a.first.tv_sec != b.first.tv_sec)
            return a.first.tv_sec < b.first.tv_sec;
        if (a.first.tv_nsec != b.first.tv_nsec)
            return a.first.tv_nsec < b.first.tv_nsec;
        return a.second < b.second;
    });
    std::vector<std::string> copies;
    for (auto& f : found)
        copies.push_back(std::move(f.second));
    return copies;
}

bool ReadRecoveryCopy(const std::string& path, TRecoveryCopy& copy, std::string& why)
{
    const int fd = OpenPrivateFile(path, nullptr, why);
    if (fd < 0) {
        why = path + ": " + why;
        return false;
    }
    std::string bytes;
    const bool read = ReadPrivateFile(fd, bytes, kMaxWholeFileSize);
    const int error = errno;
    ::close(fd);
    if (!read) {
        why = path + ": " + std::strerror(error);
        return false;
    }
    if (!ParseRecoveryCopy(bytes, copy)) {
        why = path + ": not a whole recovery copy";
        return false;
    }
    return true;
}
