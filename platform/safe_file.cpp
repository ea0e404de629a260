#include "safe_file.h"
#include "exceptions.h"
#include "private_file.h"
#include "strutil.h"
#include "worker_threads.h"
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>
#include <zlib.h>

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

std::string NameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The absolute path with every link resolved; "" with errno set when it cannot be had.
std::string RealPath(const std::string& path)
{
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : std::string();
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The digits of text from pos up to stop; false when there are none or something else stands there.
bool DigitsUpTo(std::string_view text, size_t pos, size_t stop, bool hex = false)
{
    if (stop <= pos)
        return false;
    for (size_t i = pos; i < stop; ++i)
        if ((text[i] < '0' || text[i] > '9') && (!hex || text[i] < 'a' || text[i] > 'f'))
            return false;
    return true;
}

// Twins are named after at most this much of their file's name, so that a long name still leaves room.
constexpr size_t kTwinNameStem = 200;

// The part of a file's name that the names of its twins begin with.
std::string TwinStem(const std::string& name) { return name.substr(0, kTwinNameStem); }

// The process id in a name ".NAME.PID.R" + tail (R the random digits, or a number of an older save), with
// NAME, or 0 when entry is no such name. The digits are read from the end, so a NAME with dots and digits of
// its own stays whole.
pid_t SaverOf(std::string_view entry, std::string_view tail, std::string_view& name)
{
    if (entry.size() <= tail.size() + 5 || entry[0] != '.' || !entry.ends_with(tail))
        return 0;
    const size_t stop = entry.size() - tail.size();
    const size_t last = entry.rfind('.', stop - 1);
    if (last == std::string_view::npos || last < 3 || !DigitsUpTo(entry, last + 1, stop, true))
        return 0;
    const size_t dot = entry.rfind('.', last - 1);
    if (dot == std::string_view::npos || dot < 2 || !DigitsUpTo(entry, dot + 1, last) || last - dot - 1 > 9)
        return 0;
    name = entry.substr(1, dot - 1);
    return pid_t(std::atol(std::string(entry.substr(dot + 1, last - dot - 1)).c_str()));
}

constexpr const char* kAccessList = "system.posix_acl_access";

// The file's access list ("" when it has none); false when it has one that cannot be read.
bool ReadAccessList(const std::string& from, std::string& list)
{
    list.clear();
    const ssize_t size = ::getxattr(from.c_str(), kAccessList, nullptr, 0);
    if (size < 0)
        return errno == ENODATA || errno == ENOTSUP;
    list.assign(size_t(size), '\0');
    const ssize_t got = ::getxattr(from.c_str(), kAccessList, list.data(), list.size());
    if (got < 0)
        return false;
    list.resize(size_t(got));
    return true;
}

void CutTo(int fd, off_t size)
{
    while (::ftruncate(fd, size) != 0 && errno == EINTR) {
    }
}

bool WriteAllAt(int fd, const char* data, size_t size, off_t at)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        data += n;
        size -= size_t(n);
        at += n;
    }
    return true;
}

// Up to size bytes, fewer only at the end of the file; -1 on an error.
ssize_t ReadFull(int fd, char* data, size_t size)
{
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, data + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += size_t(n);
    }
    return ssize_t(got);
}

// Copies and in-place writes go in pieces of this size.
constexpr size_t kPiece = size_t(1) << 20;

struct TFd {
    int fd;
    explicit TFd(int f) : fd(f) {}
    ~TFd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
};

std::string InFolder(const std::string& folder, const std::string& name)
{
    return (folder == "/" ? folder : folder + "/") + name;
}

std::atomic<TInPlaceStepHook>& StepHook()
{
    static std::atomic<TInPlaceStepHook> hook{nullptr};
    return hook;
}

void Step(TInPlaceStep step)
{
    if (const TInPlaceStepHook hook = StepHook().load())
        hook(step);
}

// The rename or the new name itself reaches the disk with the folder.
void SyncFolder(const std::string& folder)
{
    const TFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd >= 0)
        ::fsync(dir.fd);
}

// The name under which the folder of kept copies holds those of one file: its device, inode and name, so
// that copies of files of one name in different folders stay apart.
std::string KeptKey(const struct stat& st, const std::string& name)
{
    return Format("%llu-%llu-", static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)) +
           name.substr(0, 128);
}

// The folder made where missing (private to this user) and true when it is this user's own, not a link.
bool MakeOwnFolder(const std::string& folder)
{
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string level = folder.substr(0, slash);
        if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    struct stat st;
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 022) == 0;
}

// Calls found for every ".NAME.PID.R" + tail in folder, NAME one that ofName takes, that a process of this
// user, now gone, left there.
template <class OfName, class Found>
void ForEachLeftBehindOf(const std::string& folder, OfName ofName, std::string_view tail, Found found)
{
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return;
    DIR* list = ::fdopendir(dir);
    if (!list) {
        ::close(dir);
        return;
    }
    while (const dirent* entry = ::readdir(list)) {
        std::string_view of;
        const pid_t pid = SaverOf(entry->d_name, tail, of);
        // A live process may be writing its file right now, whoever it is.
        if (pid <= 0 || !ofName(of) || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH)
            continue;
        struct stat st;
        if (::fstatat(dir, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == ::geteuid())
            found(dir, entry->d_name, st);
    }
    ::closedir(list);
}

template <class Found>
void ForEachLeftBehind(const std::string& folder, const std::string& name, std::string_view tail, Found found)
{
    ForEachLeftBehindOf(folder, [&name](std::string_view of) { return of == name; }, tail, found);
}

// ---- the notes of kept copies ----
// Before an in-place save changes a byte of its file it notes, privately, what its copy of the old bytes
// was when made (size and time, checked when the copy is read back) and the size and hash of the new text.
// A file found to hold that new text later was saved whole, even when the save was killed before its copy
// went. The note of a copy lives in the user's own folder of copies, named as the copy with ".note".

constexpr std::string_view kNoteMagic = "Brindlemark kept copy note 1\n";
constexpr std::string_view kKeptTail = ".kept";
constexpr std::string_view kNoteTail = ".note";

struct TKeptNote {
    TPrivateFileStamp Copy;
    int64_t NewSize = 0;
    std::string NewHash; // TTextSum
    std::string CopyPath;
};

// CRC-32 and Adler-32 of a text, with its size enough to tell the whole new text from any mixture of old
// and new bytes, and quick on a text of hundreds of megabytes.
class TTextSum {
public:
    void Add(std::string_view bytes)
    {
        crc_ = crc32_z(crc_, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
        adler_ = adler32_z(adler_, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
    }
    std::string Hex() const
    {
        return Format("%08lx%08lx", static_cast<unsigned long>(crc_), static_cast<unsigned long>(adler_));
    }

private:
    uLong crc_ = crc32_z(0, nullptr, 0);
    uLong adler_ = adler32_z(0, nullptr, 0);
};

constexpr size_t kSumDigits = 16;

std::string SumOf(std::string_view bytes)
{
    TTextSum sum;
    sum.Add(bytes);
    return sum.Hex();
}

// The note's path for a copy; "" when there is no folder of copies or no such copy name.
std::string NoteOf(const std::string& copy)
{
    const std::string own = KeptCopyFolder();
    const std::string name = NameOf(copy);
    if (own.empty() || !std::string_view(name).ends_with(kKeptTail))
        return {};
    return InFolder(own, name.substr(0, name.size() - kKeptTail.size()) + std::string(kNoteTail));
}

std::string FormatNote(const TKeptNote& note)
{
    return std::string(kNoteMagic) +
           Format("old %lld %lld\nnew %lld %s\ncopy ", static_cast<long long>(note.Copy.Size),
                  static_cast<long long>(note.Copy.ModifiedNs), static_cast<long long>(note.NewSize),
                  note.NewHash.c_str()) +
           note.CopyPath;
}

// The number at the start of text and the blank or line end after it, taken off.
bool TakeNumber(std::string_view& text, int64_t& value, char end)
{
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr == text.data() + text.size() || *ptr != end)
        return false;
    text.remove_prefix(size_t(ptr - text.data()) + 1);
    return true;
}

bool TakeWord(std::string_view& text, std::string_view word)
{
    if (!text.starts_with(word))
        return false;
    text.remove_prefix(word.size());
    return true;
}

bool ParseNote(std::string_view text, TKeptNote& note)
{
    if (!TakeWord(text, kNoteMagic) || !TakeWord(text, "old ") || !TakeNumber(text, note.Copy.Size, ' ') ||
        !TakeNumber(text, note.Copy.ModifiedNs, '\n') || !TakeWord(text, "new ") || !TakeNumber(text, note.NewSize, ' '))
        return false;
    const size_t end = text.find('\n');
    if (end != kSumDigits || !DigitsUpTo(text, 0, end, true))
        return false;
    note.NewHash.assign(text.substr(0, end));
    text.remove_prefix(end + 1);
    if (!TakeWord(text, "copy ") || text.empty())
        return false;
    note.CopyPath.assign(text);
    return true;
}

// A note read through a checked descriptor; false when it is none.
bool ReadNoteFile(const std::string& path, TKeptNote& note)
{
    std::string why, bytes;
    const TFd fd(path.empty() ? -1 : OpenPrivateFile(path, nullptr, why));
    return fd.fd >= 0 && ReadPrivateFile(fd.fd, bytes, 65536) && ParseNote(bytes, note);
}

// The note of copy; false when there is none that names this copy.
bool ReadNote(const std::string& copy, TKeptNote& note)
{
    return ReadNoteFile(NoteOf(copy), note) && note.CopyPath == copy;
}

// True when the file at path holds size bytes whose hash is hash.
bool FileHoldsText(const std::string& path, int64_t size, const std::string& hash)
{
    const TFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat st;
    if (fd.fd < 0 || ::fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode) || int64_t(st.st_size) != size)
        return false;
    TTextSum sum;
    std::vector<char> piece(kPiece);
    for (;;) {
        const ssize_t n = ReadFull(fd.fd, piece.data(), piece.size());
        if (n < 0)
            return false;
        if (n == 0)
            break;
        sum.Add(std::string_view(piece.data(), size_t(n)));
    }
    return sum.Hex() == hash;
}

// Notes whose copy is gone: a kill between the removal of a copy and of its note.
void RemoveOrphanNotes(const std::string& folder)
{
    DIR* list = ::opendir(folder.c_str());
    if (!list)
        return;
    std::vector<std::string> orphans;
    while (const dirent* entry = ::readdir(list)) {
        const std::string name = entry->d_name;
        if (!std::string_view(name).ends_with(kNoteTail))
            continue;
        TKeptNote note;
        struct stat st;
        if (ReadNoteFile(InFolder(folder, name), note) && ::lstat(note.CopyPath.c_str(), &st) != 0 && errno == ENOENT)
            orphans.push_back(InFolder(folder, name));
    }
    ::closedir(list);
    for (const std::string& orphan : orphans)
        ::unlink(orphan.c_str());
}

} // namespace

void RemoveStaleTwins(const std::string& folder, const std::string& name)
{
    ForEachLeftBehind(folder, TwinStem(name), ".tmp", [](int dir, const char* entry, const struct stat&) {
        ::unlinkat(dir, entry, 0);
    });
}

std::string KeptCopyFolder()
{
    std::string base;
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/')
        base = state;
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        base = std::string(home) + "/.local/state";
    else
        return {};
    return base + "/Brindlemark/kept";
}

std::vector<std::string> FindKeptCopies(const std::string& path)
{
    const std::string target = RealPath(path);
    struct stat st;
    if (target.empty() || ::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    std::vector<std::pair<struct timespec, std::string>> found;
    const auto look = [&found](const std::string& folder, const std::string& key) {
        ForEachLeftBehind(folder, key, ".kept", [&](int, const char* entry, const struct stat& copy) {
            found.emplace_back(copy.st_mtim, InFolder(folder, entry));
        });
    };
    look(FolderOf(target), NameOf(target));
    if (const std::string own = KeptCopyFolder(); !own.empty())
        look(own, KeptKey(st, NameOf(target)));
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.first.tv_sec != b.first.tv_sec ? a.first.tv_sec > b.first.tv_sec : a.first.tv_nsec > b.first.tv_nsec;
    });
    std::vector<std::string> copies;
    for (auto& f : found)
        copies.push_back(std::move(f.second));
    return copies;
}

void RestoreKeptCopy(const std::string& copy, const std::string& path)
{
    TKeptNote note;
    const bool noted = ReadNote(copy, note);
    std::string why, bytes;
    {
        // The copy is read through the descriptor that was checked: a name swapped meanwhile leads nowhere.
        const TFd fd(OpenPrivateFile(copy, noted ? &note.Copy : nullptr, why));
        if (fd.fd < 0)
            throw EFOpenError(Format("Cannot open file \"%s\". %s", copy.c_str(), why.c_str()));
        if (!ReadPrivateFile(fd.fd, bytes, kMaxWholeFileSize))
            throw EFOpenError(Format("Cannot open file \"%s\". %s", copy.c_str(), std::strerror(errno)));
    }
    WriteFileAtomically(path, bytes);
    RemoveKeptCopy(copy);
}

bool KeptCopyOutlived(const std::string& copy, const std::string& path)
{
    if (SameFileBytes(copy, path))
        return true;
    TKeptNote note;
    return ReadNote(copy, note) && FileHoldsText(path, note.NewSize, note.NewHash);
}

void RemoveKeptCopy(const std::string& copy)
{
    ::unlink(copy.c_str());
    if (const std::string note = NoteOf(copy); !note.empty())
        ::unlink(note.c_str());
}

bool SameFileBytes(const std::string& a, const std::string& b)
{
    const TFd first(::open(a.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    const TFd second(::open(b.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat sa, sb;
    if (first.fd < 0 || second.fd < 0 || ::fstat(first.fd, &sa) != 0 || ::fstat(second.fd, &sb) != 0 ||
        !S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode) || sa.st_size != sb.st_size)
        return false;
    std::vector<char> x(kPiece), y(kPiece);
    for (;;) {
        const ssize_t n = ReadFull(first.fd, x.data(), x.size());
        const ssize_t m = ReadFull(second.fd, y.data(), y.size());
        if (n < 0 || n != m || std::memcmp(x.data(), y.data(), size_t(n)) != 0)
            return false;
        if (n == 0)
            return true;
    }
}

void SetInPlaceStepHook(TInPlaceStepHook hook) { StepHook().store(hook); }

TSafeFileStream::TSafeFileStream(const std::string& path) : path_(path)
{
    // O_PATH opens nothing (no FIFO blocks, no device wakes) but lets the kernel walk the links, with
    // its protection of links in sticky folders.
    const int probe = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (probe >= 0) {
        OpenExisting(probe);
        return;
    }
    if (errno != ENOENT)
        Fail(errno);
    struct stat link;
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
        OpenNew();
        return;
    }
    // A link to nothing yet: the kernel makes its target as the link's folder rules allow, and the save
    // then replaces that empty file.
    const int made = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (made < 0)
        Fail(errno);
    struct stat st;
    madeTarget_ = ::fstat(made, &st) == 0 && st.st_size == 0;
    ::close(made);
    const int again = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (again < 0)
        Fail(errno);
    OpenExisting(again);
}

void TSafeFileStream::OpenExisting(int probe)
{
    struct stat st;
    const bool statted = ::fstat(probe, &st) == 0;
    const int statError = errno;
    ::close(probe);
    if (!statted)
        Fail(statError);
    if (!S_ISREG(st.st_mode))
        Fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    target_ = RealPath(path_);
    struct stat real;
    const bool same = !target_.empty() && ::stat(target_.c_str(), &real) == 0 && SameFile(real, st);
    if (!same)
        target_ = path_;
    // A rename keeps the file only when it is the one name of the file and the twin can be what it is.
    if (same && st.st_nlink == 1 && MakeTwin(&st))
        return;
    OpenInPlace(st);
}

void TSafeFileStream::OpenNew()
{
    const std::string folder = RealPath(FolderOf(path_));
    if (folder.empty())
        Fail(errno);
    target_ = (folder == "/" ? folder : folder + "/") + NameOf(path_);
    if (!MakeTwin(nullptr))
        Fail(error_);
}

// The twin beside target_ with keep's owner and group, readable by this user alone until CommitRename gives
// it the file's mode and access list: a twin left by a killed run must not hand a page's secrets to others.
// False, leaving no twin, when the folder may not be written or the owner, group or access list cannot be
// given; other failures raise.
bool TSafeFileStream::MakeTwin(const struct stat* keep)
{
    // Random digits: in a folder others may write (a sticky /tmp) nobody can take the name ahead. A new
    // file gets what the umask leaves.
    const std::string prefix = "." + TwinStem(NameOf(target_)) + Format(".%d.", int(::getpid()));
    fd_ = CreateUnguessableFile(FolderOf(target_), prefix, ".tmp", keep ? 0600 : 0666, temp_);
    if (fd_ < 0) {
        error_ = errno;
        if (error_ == EACCES || error_ == EPERM || error_ == EROFS)
            return false;
        Fail(error_);
    }
    if (!keep)
        return true;
    // The owner and group first: a change of owner clears the set-id bits that the mode then gives back.
    if (::fchown(fd_, keep->st_uid, keep->st_gid) != 0 || !ReadAccessList(target_, accessList_)) {
        Discard();
        return false;
    }
    keepMode_ = true;
    mode_ = keep->st_mode & 07777;
    return true;
}

// The twin becomes what the file is: its access list, then its mode (which the list's mask must not narrow).
int TSafeFileStream::GiveTwinItsMode()
{
    if (!keepMode_)
        return 0;
    if (!accessList_.empty() && ::fsetxattr(fd_, kAccessList, accessList_.data(), accessList_.size(), 0) != 0)
        return errno ? errno : EPERM;
    if (::fchmod(fd_, mode_) != 0)
        return errno ? errno : EPERM;
    keepMode_ = false;
    return 0;
}

void TSafeFileStream::OpenInPlace(const struct stat& st)
{
    method_ = TSaveMethod::smInPlace;
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0)
        Fail(errno);
    struct stat now;
    if (::fstat(fd_, &now) != 0 || !SameFile(now, st)) {
        ::close(fd_);
        fd_ = -1;
        Fail(EAGAIN); // the name was given to another file meanwhile
    }
}

void TSafeFileStream::Discard()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (method_ == TSaveMethod::smRename && !temp_.empty())
        ::unlink(temp_.c_str());
    temp_.clear();
    if (!keptPart_.empty())
        ::unlink(keptPart_.c_str());
    keptPart_.clear();
    // Once the file's bytes began to change, its copy goes only with the old bytes back in place.
    if (!touched_)
        DropKeptCopy();
}

void TSafeFileStream::DropKeptCopy()
{
    if (!kept_.empty())
        ::unlink(kept_.c_str());
    kept_.clear();
    if (!note_.empty())
        ::unlink(note_.c_str());
    note_.clear();
}

// What the copy was made as and what the file is to hold, noted before the file changes. Without a folder
// for the note the save goes on: a kill after its end is then taken for one before it.
void TSafeFileStream::NoteNewBytes()
{
    const std::string own = KeptCopyFolder();
    const std::string path = NoteOf(kept_);
    if (path.empty() || !MakeOwnFolder(own))
        return;
    RemoveOrphanNotes(own);
    const std::string text = FormatNote({keptStamp_, int64_t(held_.size()), SumOf(held_), kept_});
    const TFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600));
    if (fd.fd < 0)
        return;
    note_ = path;
    if (!WriteAllAt(fd.fd, text.data(), text.size(), 0) || ::fsync(fd.fd) != 0) {
        ::unlink(note_.c_str());
        note_.clear();
        return;
    }
    SyncFolder(own);
}

TSafeFileStream::~TSafeFileStream()
{
    Discard();
    ForgetMadeTarget();
}

void TSafeFileStream::ForgetMadeTarget()
{
    struct stat st;
    if (madeTarget_ && ::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
        ::unlink(target_.c_str());
    madeTarget_ = false;
}

void TSafeFileStream::Fail() const
{
    throw EFCreateError(Format("Cannot create file \"%s\". %s%s", path_.c_str(), std::strerror(error_ ? error_ : EIO),
                               keptNote_.c_str()));
}

void TSafeFileStream::Fail(int error)
{
    error_ = error ? error : EIO;
    Discard();
    ForgetMadeTarget();
    Fail();
}

int64_t TSafeFileStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0 || fd_ < 0)
        return 0;
    const char* p = static_cast<const char*>(buffer);
    if (method_ == TSaveMethod::smInPlace) {
        if (size_t(pos_) + size_t(count) > held_.size())
            held_.resize(size_t(pos_) + size_t(count));
        std::memcpy(held_.data() + pos_, p, size_t(count));
        pos_ += count;
        return count;
    }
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
    if (method_ == TSaveMethod::smInPlace) {
        const int64_t base = origin == TSeekOrigin::soCurrent ? pos_
                             : origin == TSeekOrigin::soEnd   ? int64_t(held_.size())
                                                              : 0;
        pos_ = base + offset < 0 ? 0 : base + offset;
        return pos_;
    }
    const int whence = origin == TSeekOrigin::soCurrent ? SEEK_CUR : origin == TSeekOrigin::soEnd ? SEEK_END : SEEK_SET;
    off_t to = ::lseek(fd_, off_t(offset), whence);
    if (to < 0)
        to = ::lseek(fd_, 0, SEEK_SET);
    return int64_t(to);
}

void TSafeFileStream::Commit()
{
    CommitFile(true);
    RemoveStaleTwins(FolderOf(target_), NameOf(target_));
}

void TSafeFileStream::CommitFile(bool syncFolder)
{
    if (fd_ < 0)
        Fail(error_ ? error_ : EBADF);
    if (method_ == TSaveMethod::smInPlace)
        CommitInPlace();
    else
        CommitRename(syncFolder);
    madeTarget_ = false;
}

void TSafeFileStream::StartWriteback()
{
    if (method_ == TSaveMethod::smRename && fd_ >= 0)
        ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
}

int TSafeFileStream::SyncTwin()
{
    if (method_ != TSaveMethod::smRename || fd_ < 0 || synced_)
        return 0;
    if (::fsync(fd_) != 0)
        return errno ? errno : EIO;
    synced_ = true;
    return 0;
}

void TSafeFileStream::CommitRename(bool syncFolder)
{
    if (const int error = GiveTwinItsMode(); error != 0) {
        Discard();
        Fail(error);
    }
    if ((!synced_ && ::fsync(fd_) != 0) || ::close(fd_) != 0) {
        fd_ = -1;
        Fail(errno);
    }
    fd_ = -1;
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp_.c_str());
        Fail(err);
    }
    temp_.clear();
    if (syncFolder)
        SyncFolder(FolderOf(target_));
}

void TSafeFileStream::CommitInPlace()
{
    struct stat before;
    if (::fstat(fd_, &before) != 0)
        Fail(errno);
    KeepOldBytes(before);
    NoteNewBytes();
    Reserve(before);
    const off_t size = off_t(held_.size());
    bool done = WriteHeldBytes() && ::ftruncate(fd_, size) == 0;
    if (done)
        Step(TInPlaceStep::Cut);
    done = done && ::fsync(fd_) == 0;
    if (!done) {
        const int err = errno;
        PutOldBytesBack(before.st_size);
        Fail(err);
    }
    Step(TInPlaceStep::Synced);
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) {
        const int err = errno;
        keptNote_ = Format(" The old text is kept in \"%s\".", kept_.c_str());
        Fail(err);
    }
    DropKeptCopy();
    std::string().swap(held_);
}

// A whole copy of the old bytes, synced, before a byte of the file changes: beside the file, or in the
// folder of kept copies where the file's folder may not take it.
void TSafeFileStream::KeepOldBytes(const struct stat& st)
{
    const TFd from(::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (from.fd < 0)
        Fail(errno);
    struct stat now;
    if (::fstat(from.fd, &now) != 0 || !SameFile(now, st))
        Fail(EAGAIN);
    bool kept = CopyOldBytesInto(FolderOf(target_), NameOf(target_), from.fd);
    if (!kept) {
        const std::string own = KeptCopyFolder();
        const std::string key = KeptKey(st, NameOf(target_));
        if (!own.empty() && MakeOwnFolder(own)) {
            RemoveStaleTwins(own, key);
            kept = CopyOldBytesInto(own, key, from.fd);
        }
    }
    if (!kept)
        Fail(error_);
}

// The bytes of from into ".KEY.PID.R.tmp" in folder, synced, then named ".KEY.PID.R.kept": a copy under
// that name is always whole. False, leaving nothing, when the folder cannot take the file; other failures raise.
bool TSafeFileStream::CopyOldBytesInto(const std::string& folder, const std::string& key, int from)
{
    const int fd = CreatePrivateFile(folder, "." + key + Format(".%d.", int(::getpid())), ".tmp", keptPart_);
    if (fd < 0) {
        error_ = errno;
        keptPart_.clear();
        if (error_ == EACCES || error_ == EPERM || error_ == EROFS || error_ == ENAMETOOLONG)
            return false;
        Fail(error_);
    }
    const TFd copy(fd);
    std::vector<char> piece(kPiece);
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(from, piece.data(), piece.size(), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || (n > 0 && !WriteAllAt(copy.fd, piece.data(), size_t(n), at)))
            Fail(errno);
        if (n == 0)
            break;
        if (at == 0)
            Step(TInPlaceStep::CopyPart);
        at += n;
    }
    Step(TInPlaceStep::CopyWritten);
    if (::fsync(copy.fd) != 0 || !PrivateFileStamp(copy.fd, keptStamp_))
        Fail(errno);
    const std::string kept = keptPart_.substr(0, keptPart_.size() - 4) + ".kept";
    if (::renameat2(AT_FDCWD, keptPart_.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) != 0)
        Fail(errno);
    keptPart_.clear();
    kept_ = kept;
    SyncFolder(folder);
    Step(TInPlaceStep::CopyKept);
    return true;
}

// The new size taken before a byte changes, so that a full disk fails the save here.
void TSafeFileStream::Reserve(const struct stat& before)
{
    const off_t size = off_t(held_.size());
    if (size <= 0)
        return;
    // Without a change of size the file still reads as its old self.
    if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, size) != 0) {
        if (errno != EOPNOTSUPP && errno != ENOSYS)
            Fail(errno);
        const int reserved = ::posix_fallocate(fd_, 0, size);
        if (reserved != 0 && reserved != EOPNOTSUPP) {
            struct stat after;
            // Whatever the reservation added beyond the old end goes again.
            if (::fstat(fd_, &after) == 0 && after.st_size != before.st_size)
                CutTo(fd_, before.st_size);
            Fail(reserved);
        }
    }
    Step(TInPlaceStep::Reserved);
}

bool TSafeFileStream::WriteHeldBytes()
{
    touched_ = true;
    for (size_t done = 0; done < held_.size();) {
        const size_t n = std::min(kPiece, held_.size() - done);
        if (!WriteAllAt(fd_, held_.data() + done, n, off_t(done)))
            return false;
        if (done == 0)
            Step(TInPlaceStep::PartWritten);
        done += n;
    }
    Step(TInPlaceStep::Written);
    return true;
}

// After a failed write the old bytes go back from their copy, which then goes; where that fails too, the
// copy stays and the failure names it.
void TSafeFileStream::PutOldBytesBack(off_t size)
{
    const TFd from(::open(kept_.c_str(), O_RDONLY | O_CLOEXEC));
    bool back = from.fd >= 0;
    std::vector<char> piece(kPiece);
    off_t at = 0;
    while (back) {
        const ssize_t n = ReadFull(from.fd, piece.data(), piece.size());
        if (n <= 0) {
            back = n == 0;
            break;
        }
        back = WriteAllAt(fd_, piece.data(), size_t(n), at);
        at += n;
    }
    if (back && at == size && ::ftruncate(fd_, size) == 0 && ::fsync(fd_) == 0)
        touched_ = false;
    else
        keptNote_ = Format(" The old text is kept in \"%s\".", kept_.c_str());
}

void WriteFileAtomically(const std::string& path, std::string_view bytes)
{
    TSafeFileStream file(path);
    if (file.Write(bytes.data(), int64_t(bytes.size())) != int64_t(bytes.size()))
        file.Fail();
    file.Commit();
}

namespace {

// Twins synced in one go: enough to keep the disk busy, few enough descriptors held.
constexpr size_t kBatchTwins = 256;
constexpr unsigned kSyncThreads = 8;

// errno of the folder's sync, or 0.
int SyncFolderChecked(const std::string& folder)
{
    const TFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd < 0)
        return errno ? errno : EIO;
    return ::fsync(dir.fd) == 0 ? 0 : (errno ? errno : EIO);
}

std::string CreateError(const std::string& path, int error)
{
    return Format("Cannot create file \"%s\". %s", path.c_str(), std::strerror(error));
}

} // namespace

// The folders a batch makes twins in are noted, privately, before its first twin in each: a batch killed
// before its end leaves twins no later save of those files may come to, and the next start or batch
// finds them by the note. The note is named as a twin is, so that a live batch's is known from a dead one's.
std::string BatchNoteFolder()
{
    const std::string kept = KeptCopyFolder();
    return kept.empty() ? std::string() : FolderOf(kept) + "/batches";
}

void RemoveTwinsOfKilledBatches()
{
    const std::string notes = BatchNoteFolder();
    if (notes.empty())
        return;
    std::vector<std::string> left;
    ForEachLeftBehindOf(notes, [](std::string_view of) { return of == "batch"; }, ".list",
                        [&](int, const char* entry, const struct stat&) { left.push_back(InFolder(notes, entry)); });
    for (const std::string& note : left) {
        std::string why, folders;
        const int fd = OpenPrivateFile(note, nullptr, why);
        if (fd < 0)
            continue;
        const bool read = ReadPrivateFile(fd, folders, int64_t(64) << 20);
        ::close(fd);
        if (!read)
            continue;
        for (size_t at = 0, end; at < folders.size(); at = end + 1) {
            end = folders.find('\0', at);
            if (end == std::string::npos)
                end = folders.size();
            // Every twin of a process gone is stale, whichever file it was to become.
            ForEachLeftBehindOf(folders.substr(at, end - at), [](std::string_view) { return true; }, ".tmp",
                                [](int dir, const char* entry, const struct stat&) { ::unlinkat(dir, entry, 0); });
        }
        ::unlink(note.c_str());
    }
}

TSafeFileBatch::TSafeFileBatch(std::function<void(const struct stat& st)> made) : made_(std::move(made))
{
    RemoveTwinsOfKilledBatches();
}

TSafeFileBatch::~TSafeFileBatch()
{
    // Twins not renamed go with their streams; the note after them.
    pending_.clear();
    DropNote();
}

void TSafeFileBatch::NoteFolderOf(const std::string& path)
{
    std::string real = RealPath(path);
    const std::string folder = real.empty() ? RealPath(FolderOf(path)) : FolderOf(real);
    if (folder.empty() || !noted_.insert(folder).second)
        return;
    if (noteFd_ < 0) {
        const std::string notes = BatchNoteFolder();
        if (notes.empty() || !MakeOwnFolder(notes))
            return;
        noteFd_ = CreatePrivateFile(notes, Format(".batch.%d.", int(::getpid())), ".list", note_);
        if (noteFd_ < 0)
            return;
    }
    const std::string entry = folder + '\0';
    if (!WriteAllAt(noteFd_, entry.data(), entry.size(), off_t(noteSize_)))
        return;
    noteSize_ += entry.size();
}

void TSafeFileBatch::DropNote()
{
    if (noteFd_ < 0)
        return;
    ::close(noteFd_);
    ::unlink(note_.c_str());
    noteFd_ = -1;
    noteSize_ = 0;
    noted_.clear();
}

void TSafeFileBatch::Write(const std::string& path, std::string_view bytes, TDone done)
{
    NoteFolderOf(path);
    auto file = std::make_unique<TSafeFileStream>(path);
    struct stat st;
    if (made_ && ::fstat(file->fd_, &st) == 0)
        made_(st);
    if (file->Write(bytes.data(), int64_t(bytes.size())) != int64_t(bytes.size()))
        file->Fail();
    TPending pending{std::move(file), path, std::move(done)};
    // In place the folder keeps its names: nothing to wait for beside the others.
    if (pending.File->Method() == TSaveMethod::smInPlace) {
        pending.File->CommitFile(false);
        Placed(pending);
        return;
    }
    pending.File->StartWriteback();
    pending_.push_back(std::move(pending));
    if (pending_.size() >= kBatchTwins)
        Flush();
}

void TSafeFileBatch::Placed(TPending& file)
{
    const std::string& target = file.File->target_;
    TFolder& folder = folders_[FolderOf(target)];
    folder.Names.insert(TwinStem(NameOf(target)));
    folder.Written.emplace_back(std::move(file.Path), std::move(file.Done));
    file.File.reset();
}

void TSafeFileBatch::Flush()
{
    if (!pending_.empty())
        Step(TInPlaceStep::TwinsWritten);
    // Each twin's writeback began as it was written; waiting for them side by side lets their journal
    // commits join.
    std::vector<int> errors(pending_.size(), 0);
    std::atomic<size_t> next{0};
    const auto sync = [&] {
        for (size_t i; (i = next.fetch_add(1)) < pending_.size();)
            errors[i] = pending_[i].File->SyncTwin();
    };
    // A helper the system will not start leaves its share to the others and this thread.
    TWorkerThreads helpers;
    const size_t wanted = std::min<size_t>(kSyncThreads, pending_.size() / 8);
    for (size_t t = 0; t < wanted; ++t)
        if (!helpers.Start(sync))
            break;
    sync();
    helpers.Join();
    for (size_t i = 0; i < pending_.size(); ++i) {
        TPending& file = pending_[i];
        try {
            if (errors[i] != 0)
                file.File->Fail(errors[i]);
            file.File->CommitFile(false);
        } catch (const std::exception& e) {
            const TDone done = std::move(file.Done);
            file.File.reset();
            if (done)
                done(e.what());
            continue;
        }
        Placed(file);
    }
    pending_.clear();
}

void TSafeFileBatch::Finish()
{
    Flush();
    for (auto& [path, folder] : folders_) {
        const int error = SyncFolderChecked(path);
        const std::set<std::string>& names = folder.Names;
        ForEachLeftBehindOf(
            path, [&names](std::string_view of) { return names.count(std::string(of)) > 0; }, ".tmp",
            [](int dir, const char* entry, const struct stat&) { ::unlinkat(dir, entry, 0); });
        for (auto& [file, done] : folder.Written)
            if (done)
                done(error == 0 ? std::string() : CreateError(file, error));
    }
    folders_.clear();
    DropNote();
}
