#include "preview_copies.h"
#include "platform/codepage.h"
#include <QStandardPaths>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kLockSuffix = ".lock";

// A lock held by nobody: its process is gone (the kernel drops a lock with its last descriptor).
bool Abandoned(const fs::path& lockFile)
{
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (free) {
        std::error_code ec;
        fs::path folder = lockFile;
        folder.replace_extension();
        fs::remove_all(folder, ec);
        // Unlinked while still locked, so that a process opening it now finds a file that is gone.
        ::unlink(lockFile.c_str());
    }
    ::close(fd);
    return free;
}

} // namespace

TPreviewCopies::TPreviewCopies(const std::string& parent) : parent_(parent)
{
    std::error_code ec;
    if (parent_.empty() || (!fs::create_directories(parent_, ec) && !fs::is_directory(parent_, ec)))
        return;
    ::chmod(parent_.c_str(), 0700);
    Sweep();
    if (!Open())
        folder_.clear();
}

TPreviewCopies::~TPreviewCopies()
{
    if (lock_ < 0)
        return;
    std::error_code ec;
    fs::remove_all(folder_, ec);
    ::unlink(lockName_.c_str());
    ::close(lock_);
}

void TPreviewCopies::Sweep()
{
    std::error_code ec;
    for (fs::directory_iterator it(parent_, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path path = it->path();
        if (path.extension() == kLockSuffix) {
            Abandoned(path);
        } else if (it->is_directory(ec) && !fs::exists(path.string() + kLockSuffix, ec)) {
            // A lock comes before its folder and goes after it: a folder without one is left over.
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    }
}

bool TPreviewCopies::Open()
{
    const std::string name = (fs::path(parent_) / std::to_string(::getpid())).string();
    lockName_ = name + kLockSuffix;
    // A sweeping process may unlink the file between our open and our lock: then try once more.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int fd = ::open(lockName_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return false;
        struct stat held {}, named {};
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 && ::stat(lockName_.c_str(), &named) == 0 &&
            held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
            lock_ = fd;
            break;
        }
        ::close(fd);
    }
    if (lock_ < 0)
        return false;
    std::error_code ec;
    fs::create_directory(name, ec);
    if (!fs::is_directory(name, ec)) {
        ::unlink(lockName_.c_str());
        ::close(lock_);
        lock_ = -1;
        return false;
    }
    folder_ = name;
    return true;
}

std::string ProcessPreviewFolder()
{
    static const std::unique_ptr<TPreviewCopies> copies = [] {
        for (const auto location : {QStandardPaths::RuntimeLocation, QStandardPaths::GenericCacheLocation}) {
            const std::string base = QStringToBytes(QStandardPaths::writableLocation(location));
            if (base.empty())
                continue;
            auto made = std::make_unique<TPreviewCopies>(base + "/brindlemark-previews");
            if (!made->Folder().empty())
                return made;
        }
        return std::unique_ptr<TPreviewCopies>();
    }();
    return copies ? copies->Folder() : std::string();
}
