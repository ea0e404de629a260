#include "safe_file.h"
#include "exceptions.h"
#include "strutil.h"
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string ReadWholeFile(const std::string& path, int64_t maxSize)
{
    // Without O_NONBLOCK a FIFO without a writer would block the open for ever; fstat refuses it next.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw EFOpenError(Format("Cannot open file \"%s\". %s", path.c_str(), std::strerror(errno)));
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw EFOpenError(Format("Cannot open file \"%s\". %s", path.c_str(), "Not a regular file"));
    }
    if (st.st_size > maxSize) {
        ::close(fd);
        throw EFOpenError(Format("Cannot open file \"%s\". %s", path.c_str(), "File too large"));
    }
    std::string data;
    data.resize(size_t(st.st_size));
    size_t got = 0;
    for (;;) {
        if (got == data.size()) {
            // The file may have grown since fstat; read on, within the cap.
            if (int64_t(data.size()) >= maxSize)
                break;
            data.resize(std::min<size_t>(size_t(maxSize), data.size() + 65536));
        }
        ssize_t n = ::read(fd, data.data() + got, data.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            int err = errno;
            ::close(fd);
            throw EFOpenError(Format("Cannot open file \"%s\". %s", path.c_str(), std::strerror(err)));
        }
        if (n == 0)
            break;
        got += size_t(n);
    }
    ::close(fd);
    data.resize(got);
    return data;
}

namespace {

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a write to path replaces: path itself, or where its chain of symbolic links ends (a link to
// nothing yet names the file to create). Relative link texts count from the link's folder.
std::string ResolveLinks(const std::string& path)
{
    std::string at = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st;
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return at;
        std::string link(size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(at.c_str(), link.data(), link.size());
        if (n < 0 || size_t(n) >= link.size())
            return at;
        link.resize(size_t(n));
        at = !link.empty() && link[0] == '/' ? link : FolderOf(at) + "/" + link;
    }
    return at; // a loop: the open below reports it
}

} // namespace

TSafeFileStream::TSafeFileStream(const std::string& path) : path_(path), target_(ResolveLinks(path))
{
    struct stat old;
    const bool exists = ::stat(target_.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        error_ = S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
        Fail();
    }
    const size_t slash = target_.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    // A name of our own beside the target, so that the rename stays within one file system.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        temp_ = Format("%s.%s.%d.%u.tmp", folder.c_str(), name.c_str(), int(::getpid()), ++counter + unsigned(attempt));
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST)
            break;
    }
    if (fd_ < 0) {
        error_ = errno;
        Fail();
    }
    if (exists && ::fchmod(fd_, old.st_mode & 07777) != 0) {
        error_ = errno;
        ::close(fd_);
        fd_ = -1;
        ::unlink(temp_.c_str());
        Fail();
    }
}

TSafeFileStream::~TSafeFileStream()
{
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(temp_.c_str());
    }
}

void TSafeFileStream::Fail() const
{
    throw EFCreateError(Format("Cannot create file \"%s\". %s", path_.c_str(), std::strerror(error_ ? error_ : EIO)));
}

int64_t TSafeFileStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0 || fd_ < 0)
        return 0;
    const char* p = static_cast<const char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd_, p + done, size_t(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error_ = n < 0 ? errno : ENOSPC;
            break;
        }
        done += n;
    }
    return done;
}

int64_t TSafeFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    if (fd_ < 0)
        return 0;
    const int whence = origin == TSeekOrigin::soCurrent ? SEEK_CUR : origin == TSeekOrigin::soEnd ? SEEK_END : SEEK_SET;
    off_t to = ::lseek(fd_, off_t(offset), whence);
    if (to < 0)
        to = ::lseek(fd_, 0, SEEK_SET);
    return int64_t(to);
}

void TSafeFileStream::Commit()
{
    if (fd_ < 0) {
        error_ = error_ ? error_ : EBADF;
        Fail();
    }
    const int fd = fd_;
    fd_ = -1;
    if (::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(temp_.c_str(), target_.c_str()) != 0) {
        error_ = errno;
        ::unlink(temp_.c_str());
        Fail();
    }
    // The rename itself reaches the disk with the folder.
    const int folder = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

void WriteFileAtomically(const std::string& path, std::string_view bytes)
{
    TSafeFileStream file(path);
    if (file.Write(bytes.data(), int64_t(bytes.size())) != int64_t(bytes.size()))
        file.Fail();
    file.Commit();
}
