/*
 * Turns kept documents into bytes and back, and looks after the private files that hold them. A
 * head of named, sized fields comes first, then records closed by a CRC-32, which ParseKeptText
 * reads until one is not whole. WriteKeptFile creates a file through a partial name and a rename;
 * AppendKeptFile adds records to it later. At the next start FindKeptFiles lists what is there,
 * ReadKeptFile loads it and ParseKeptText takes it apart. The session list uses the same fields
 * under a magic line of its own.
 */
#include "kept_text.h"
#include "private_file.h"
#include "safe_file.h"
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

// Both magic lines are compared byte for byte, the closing line feed included, so a changed
// version number makes files written before unreadable here.
constexpr std::string_view kKeptMagic = "Brindlemark kept text 1\n";
constexpr std::string_view kSessionMagic = "Brindlemark session 1\n";
// Written under the first name, renamed once whole: a file a kill cut short is never offered. The second
// is the prefix the recovery copies of earlier versions have too, so that the next start finds both.
constexpr const char* kKeptPartPrefix = "partial-";
constexpr const char* kKeptPrefix = "unsaved-";
// A part older than this was left by a writer that was killed.
constexpr time_t kStaleKeptPartSeconds = 60;
// A record: its kind, offset and count (each 8 bytes, little-endian), the bytes, and a CRC-32 of them all.
constexpr size_t kRecordHead = 1 + 8 + 8;
constexpr size_t kRecordTail = 4;
constexpr char kSumKind = 'S';
// 2 to the 40th, 1099511627776: TakeRecords refuses a larger offset or count, so its casts to
// int64_t cannot turn negative.
constexpr int64_t kMaxOffset = int64_t(1) << 40;

// Writes six numbers, each followed by a blank, and then the sum or "-". Device and inode go
// through int64_t, so one with its top bit set is written as negative and ParseIdentity's cast
// brings it back.
std::string FormatIdentity(const TFileIdentity& id)
{
    if (!id.Exists)
        return "none";
    const filecache::TFileStamp& s = id.Stamp;
    std::string out;
    for (const int64_t n : {int64_t(s.Device), int64_t(s.Inode), s.Size, s.ModifiedNs, s.ChangedNs, id.TakenNs})
        out.append(std::to_string(n)).append(" ");
    out.append(id.HasSum ? std::to_string(id.Sum) : std::string("-"));
    return out;
}

bool ParseIdentity(std::string_view text, TFileIdentity& id)
{
    id = {};
    if (text == "none")
        return true;
    int64_t n[6] = {};
    for (int64_t& value : n) {
        const size_t blank = text.find(' ');
        if (blank == std::string_view::npos)
            return false;
        const auto [ptr, ec] = std::from_chars(text.data(), text.data() + blank, value);
        if (ec != std::errc() || ptr != text.data() + blank)
            return false;
        text.remove_prefix(blank + 1);
    }
    id.Exists = true;
    id.Stamp = {uint64_t(n[0]), uint64_t(n[1]), n[2], n[3], n[4]};
    id.TakenNs = n[5];
    if (text == "-")
        return true;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), id.Sum);
    id.HasSum = ec == std::errc() && ptr == text.data() + text.size();
    return id.HasSum;
}

void PutNumber(std::string& out, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(char((value >> (8 * i)) & 0xFF));
}

// Expects at least 8 bytes; TakeRecords checks the length before it calls. The lowest byte comes
// first, so 02 01 and six zeros give 258.
uint64_t TakeNumber(std::string_view in)
{
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | uint8_t(in[size_t(i)]);
    return value;
}

uint32_t Crc(std::string_view bytes)
{
    return uint32_t(crc32_z(crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

// count is what the record says, bytes what it carries: the two differ for a Delete, which carries
// none. An Insert of 5 bytes takes 17 + 5 + 4 = 26 bytes, a Delete of any length 21.
std::string Record(char kind, uint64_t at, uint64_t count, std::string_view bytes)
{
    std::string out(1, kind);
    PutNumber(out, at);
    PutNumber(out, count);
    out.append(bytes);
    const uint32_t crc = Crc(out);
    for (int i = 0; i < 4; ++i)
        out.push_back(char((crc >> (8 * i)) & 0xFF));
    return out;
}

// The records after the head; stops at the first that is not whole and says why.
void TakeRecords(std::string_view in, TKeptText& kept)
{
    while (!in.empty()) {
        if (in.size() < kRecordHead + kRecordTail) {
            kept.Tail = "the last edit was cut short";
            return;
        }
        const char kind = in[0];
        const uint64_t at = TakeNumber(in.substr(1));
        const uint64_t count = TakeNumber(in.substr(9));
        if ((kind != TKeptEdit::Insert && kind != TKeptEdit::Delete && kind != kSumKind) || at > uint64_t(kMaxOffset) ||
            count > uint64_t(kMaxOffset)) {
            kept.Tail = "an edit is damaged";
            return;
        }
        const uint64_t payload = kind == TKeptEdit::Delete ? 0 : count;
        // The size was found large enough above, so this subtraction cannot wrap, while adding to
        // payload is avoided.
        if (payload > in.size() - kRecordHead - kRecordTail) {
            kept.Tail = "the last edit was cut short";
            return;
        }
        const size_t whole = kRecordHead + size_t(payload);
        const std::string_view tail = in.substr(whole, kRecordTail);
        const uint32_t crc = uint32_t(uint8_t(tail[0])) | uint32_t(uint8_t(tail[1])) << 8 |
                             uint32_t(uint8_t(tail[2])) << 16 | uint32_t(uint8_t(tail[3])) << 24;
        // The CRC covers kind, offset, count and payload. A sum record must carry exactly 8 bytes,
        // or TakeNumber below would take in bytes that are not the sum.
        if (crc != Crc(in.substr(0, whole)) || (kind == kSumKind && (count != 8 || at != 0))) {
            kept.Tail = "an edit is damaged";
            return;
        }
        if (kind == kSumKind) {
            // A sum means something only for a file the head names.
            if (kept.Head.Over.Exists) {
                kept.Head.Over.Sum = TakeNumber(in.substr(kRecordHead));
                kept.Head.Over.HasSum = true;
            }
        } else {
            kept.Edits.push_back({TKeptEdit::TKind(kind), int64_t(at), kind == TKeptEdit::Delete ? int64_t(count) : 0,
                                  std::string(in.substr(kRecordHead, size_t(payload)))});
        }
        in.remove_prefix(whole + kRecordTail);
    }
}

int SyncPath(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const int result = ::fsync(fd);
    ::close(fd);
    return result;
}

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), std::min<size_t>(bytes.size(), size_t(1) << 24));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of nothing sets no errno; EIO gives the caller, which reads errno, a reason
            // to report.
            if (n == 0)
                errno = EIO;
            return false;
        }
        bytes.remove_prefix(size_t(n));
    }
    return true;
}

std::string Reason(const std::string& what, int error) { return what + ": " + std::strerror(error); }

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

// A relative or empty value counts as unset and the default under HOME is taken, such as
// /home/u/.local/state/Brindlemark/recovery. Without a homeDefault, as for XDG_RUNTIME_DIR, or
// without an absolute HOME the result is empty and KeptTextFolders leaves it out.
std::string EnvFolder(const char* name, const char* homeDefault, const char* tail)
{
    if (const char* value = std::getenv(name); value && value[0] == '/')
        return std::string(value) + tail;
    if (!homeDefault)
        return {};
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return std::string(home) + homeDefault + tail;
    return {};
}

} // namespace

// The size stands before the bytes, so a value may itself hold line feeds: base with the value
// file becomes "base 4" and "file", each ended by a line feed.
void PutKeptField(std::string& out, std::string_view name, std::string_view value)
{
    out.append(name).append(" ").append(std::to_string(value.size())).append("\n").append(value).append("\n");
}

// Moves in past the field on success. On a false return in may already stand inside the field, so
// the caller has to give up rather than try another name.
bool TakeKeptField(std::string_view& in, std::string_view name, std::string& value)
{
    if (in.size() <= name.size() || in.substr(0, name.size()) != name || in[name.size()] != ' ')
        return false;
    in.remove_prefix(name.size() + 1);
    const size_t end = in.find('\n');
    // A size as it is written: digits without a leading zero, so that one file has one form.
    if (end == std::string_view::npos || end == 0 || end > 20 || (in[0] == '0' && end > 1))
        return false;
    size_t size = 0;
    const auto [ptr, ec] = std::from_chars(in.data(), in.data() + end, size);
    if (ec != std::errc() || ptr != in.data() + end)
        return false;
    in.remove_prefix(end + 1);
    // The closing line feed must be there too, hence >= and not >. The size is compared before
    // anything is added to it, so a huge one cannot overflow.
    if (size >= in.size() || in[size] != '\n')
        return false;
    value.assign(in.substr(0, size));
    in.remove_prefix(size + 1);
    return true;
}

std::string FormatKeptHead(const TKeptHead& head, std::string_view base)
{
    std::string out(kKeptMagic);
    out.reserve(out.size() + base.size() + head.FileName.size() + head.Caption.size() + 256);
    PutKeptField(out, "file", head.FileName);
    PutKeptField(out, "caption", head.Caption);
    PutKeptField(out, "profile", head.Profile);
    TFileIdentity over = head.Over;
    // The sum comes as a record of its own.
    if (head.FileBase)
        over.HasSum = false;
    PutKeptField(out, "over", FormatIdentity(over));
    PutKeptField(out, "base", head.FileBase ? "file" : "text");
    if (!head.FileBase)
        PutKeptField(out, "text", base);
    // For a file base the sum is left out of the identity and put behind the head as a record, the
    // same form as one found later and appended; TakeRecords puts it into Head.Over in either
    // case.
    if (head.FileBase && head.Over.HasSum)
        out += FormatKeptSum(head.Over.Sum);
    return out;
}

std::string FormatKeptEdit(const TKeptEdit& edit)
{
    if (edit.Kind == TKeptEdit::Delete)
        return Record(edit.Kind, uint64_t(edit.At), uint64_t(edit.Count), {});
    return Record(edit.Kind, uint64_t(edit.At), edit.Bytes.size(), edit.Bytes);
}

std::string FormatKeptSum(uint64_t sum)
{
    std::string bytes;
    PutNumber(bytes, sum);
    return Record(kSumKind, 0, 8, bytes);
}

bool IsKeptText(std::string_view bytes) { return bytes.starts_with(kKeptMagic); }

bool ParseKeptText(std::string_view bytes, TKeptText& kept, std::string& why)
{
    kept = {};
    if (!IsKeptText(bytes)) {
        why = "it is not a file of kept text";
        return false;
    }
    bytes.remove_prefix(kKeptMagic.size());
    std::string over, base;
    if (!TakeKeptField(bytes, "file", kept.Head.FileName) || !TakeKeptField(bytes, "caption", kept.Head.Caption) ||
        !TakeKeptField(bytes, "profile", kept.Head.Profile) || !TakeKeptField(bytes, "over", over) ||
        !TakeKeptField(bytes, "base", base) || (base != "file" && base != "text")) {
        why = "its head is damaged";
        return false;
    }
    if (!ParseIdentity(over, kept.Head.Over)) {
        why = "the identity of its file is damaged";
        return false;
    }
    kept.Head.FileBase = base == "file";
    // Edits over a file need its name and its identity, or there is nothing to check and replay
    // them against.
    if (kept.Head.FileBase && (kept.Head.FileName.empty() || !kept.Head.Over.Exists)) {
        why = "its edits go over a file it does not name";
        return false;
    }
    if (!kept.Head.FileBase && !TakeKeptField(bytes, "text", kept.Base)) {
        why = "its text is cut short";
        return false;
    }
    TakeRecords(bytes, kept);
    return true;
}

// A folder that two variables both lead to is listed once, so FindKeptFiles does not name its
// files twice.
std::vector<std::string> KeptTextFolders()
{
    std::vector<std::string> folders;
    for (const std::string& folder : {EnvFolder("XDG_STATE_HOME", "/.local/state", "/Brindlemark/recovery"),
                                      EnvFolder("XDG_CACHE_HOME", "/.cache", "/Brindlemark/recovery"),
                                      EnvFolder("XDG_RUNTIME_DIR", nullptr, "/brindlemark-recovery")})
        if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    return folders;
}

bool MakeKeptFolder(const std::string& folder, std::string& why)
{
    if (folder.empty() || folder[0] != '/') {
        why = "there is no home folder";
        return false;
    }
    // Each level made in turn, so that the reason is the step's own (a read-only file system says so,
    // not that a folder further down is missing).
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        // For /a/b the levels are /a and /a/b: when no slash is left, substr takes the whole path
        // and the loop ends. An existing level is no failure.
        const std::string level = folder.substr(0, slash);
        if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) {
            why = Reason(level, errno);
            return false;
        }
        if (slash == std::string::npos)
            break;
    }
    struct stat st {};
    // lstat, so that a symbolic link in the folder's place fails the test for a directory instead
    // of being followed.
    if (::lstat(folder.c_str(), &st) != 0) {
        why = Reason(folder, errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        why = folder + ": not a folder of this user";
        return false;
    }
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        why = Reason(folder, errno);
        return false;
    }
    // A folder that already existed can lie on a read-only file system, which mkdir's EEXIST does
    // not show.
    if (::access(folder.c_str(), W_OK) != 0) {
        why = Reason(folder, errno);
        return false;
    }
    return true;
}

std::string WriteKeptFile(const std::string& folder, std::string_view bytes, const std::string& replace, bool sync,
                          std::string& why)
{
    if (!MakeKeptFolder(folder, why))
        return {};
    std::string part;
    const int fd = CreatePrivateFile(folder, kKeptPartPrefix, "", part);
    if (fd < 0) {
        why = Reason(folder, errno);
        return {};
    }
    // The room taken first: a full disk fails here, before anything is written.
    int error = bytes.empty() ? 0 : ::posix_fallocate(fd, 0, off_t(bytes.size()));
    // posix_fallocate returns its error and leaves errno alone. These two can mean that the file
    // system cannot reserve room; the bytes are then written without it.
    if (error == EOPNOTSUPP || error == EINVAL)
        error = 0;
    // With sync the bytes reach the disk before the rename does; otherwise a power cut could leave
    // the final name on a file without its contents.
    if (error == 0 && (!WriteAll(fd, bytes) || (sync && ::fdatasync(fd) != 0)))
        error = errno;
    ::close(fd);
    const bool over = !replace.empty() && FolderOf(replace) == folder;
    // The new name keeps what follows the prefix of the partial one: partial-x7 becomes
    // unsaved-x7.
    const std::string whole = over ? replace : folder + "/" + kKeptPrefix + part.substr(part.rfind('/') + 1 + std::strlen(kKeptPartPrefix));
    if (error != 0 || ::rename(part.c_str(), whole.c_str()) != 0) {
        why = Reason(folder, error != 0 ? error : errno);
        ::unlink(part.c_str());
        return {};
    }
    // Makes the rename itself last through a power cut. The new file already stands, so a failure
    // here does not fail the call.
    if (sync)
        SyncPath(folder, O_RDONLY | O_DIRECTORY);
    // The old file in another folder goes last, so a whole copy exists throughout.
    if (!replace.empty() && !over)
        ::unlink(replace.c_str());
    return whole;
}

bool AppendKeptFile(const std::string& path, std::string_view bytes, bool sync, std::string& why)
{
    // No O_APPEND: posix_fallocate moves the end of the file, and appended bytes would land behind
    // the reserved room. A 29-byte record on a 500-byte file makes it 529 long and is then written
    // at 500.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        why = Reason(path, errno);
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    // A kill after the room is taken leaves zero bytes from here on; TakeRecords stops at them, as
    // 0 is no kind of record.
    const off_t end = st.st_size;
    // The room taken first (the size grows with it): a full disk fails here, before a record is begun.
    int error = !ok ? errno : bytes.empty() ? 0 : ::posix_fallocate(fd, end, off_t(bytes.size()));
    if (error == EOPNOTSUPP || error == EINVAL)
        error = 0;
    ok = error == 0 && ::lseek(fd, end, SEEK_SET) == end && WriteAll(fd, bytes) && (!sync || ::fdatasync(fd) == 0);
    if (!ok) {
        if (error == 0)
            error = errno;
        // A record left half-written would end the edits there: the file goes back to its whole records.
        [[maybe_unused]] const int cut = ::ftruncate(fd, end);
        why = Reason(path, error);
    }
    ::close(fd);
    return ok;
}

void SyncKeptFile(const std::string& path)
{
    SyncPath(path, O_RDONLY);
    SyncPath(FolderOf(path), O_RDONLY | O_DIRECTORY);
}

std::vector<std::string> FindKeptFiles(const std::vector<std::string>& folders)
{
    std::vector<std::pair<struct timespec, std::string>> found;
    const time_t now = ::time(nullptr);
    for (const std::string& folder : folders) {
        DIR* dir = folder.empty() ? nullptr : ::opendir(folder.c_str());
        if (!dir)
            continue;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            const std::string path = folder + "/" + name;
            struct stat st {};
            if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
                continue;
            // The session list has neither prefix and so is not offered as a document. A part 61
            // seconds old is removed, one of 60 stays, since it may still be in the middle of
            // being written.
            if (name.starts_with(kKeptPrefix))
                found.emplace_back(st.st_mtim, path);
            else if (name.starts_with(kKeptPartPrefix) && now - st.st_mtim.tv_sec > kStaleKeptPartSeconds)
                ::unlink(path.c_str());
        }
        ::closedir(dir);
    }
    // Equal times fall back on the path, so the order does not hang on how readdir returns the
    // entries.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        if (a.first.tv_sec != b.first.tv_sec)
            return a.first.tv_sec < b.first.tv_sec;
        if (a.first.tv_nsec != b.first.tv_nsec)
            return a.first.tv_nsec < b.first.tv_nsec;
        return a.second < b.second;
    });
    std::vector<std::string> files;
    for (auto& f : found)
        files.push_back(std::move(f.second));
    return files;
}

std::vector<std::string> FindKeptFiles() { return FindKeptFiles(KeptTextFolders()); }

bool ReadKeptFile(const std::string& path, std::string& bytes, std::string& why)
{
    const int fd = OpenPrivateFile(path, nullptr, why);
    if (fd < 0) {
        why = path + ": " + why;
        return false;
    }
    const bool read = ReadPrivateFile(fd, bytes, kMaxWholeFileSize);
    const int error = errno;
    ::close(fd);
    if (!read)
        why = Reason(path, error);
    return read;
}

std::string FormatKeptSession(const std::vector<std::string>& files)
{
    std::string out(kSessionMagic);
    for (const std::string& file : files)
        PutKeptField(out, "file", file);
    return out;
}

// On false, files may hold the names read before the damage; FindKeptSession parses into a list of
// its own, so its caller does not see them.
bool ParseKeptSession(std::string_view bytes, std::vector<std::string>& files)
{
    files.clear();
    if (!bytes.starts_with(kSessionMagic))
        return false;
    bytes.remove_prefix(kSessionMagic.size());
    while (!bytes.empty()) {
        std::string file;
        if (!TakeKeptField(bytes, "file", file))
            return false;
        files.push_back(std::move(file));
    }
    return true;
}

bool FindKeptSession(std::vector<std::string>& files, const std::vector<std::string>& folders)
{
    struct timespec newest {};
    bool found = false;
    for (const std::string& folder : folders) {
        const std::string path = folder + "/" + kKeptSessionName;
        struct stat st {};
        std::string bytes, why;
        std::vector<std::string> list;
        if (::lstat(path.c_str(), &st) != 0 || !ReadKeptFile(path, bytes, why) || !ParseKeptSession(bytes, list))
            continue;
        // Only a strictly newer list replaces the one found, so of two with the same time the
        // earlier folder's wins. files stays untouched when no list can be read.
        if (!found || st.st_mtim.tv_sec > newest.tv_sec ||
            (st.st_mtim.tv_sec == newest.tv_sec && st.st_mtim.tv_nsec > newest.tv_nsec)) {
            newest = st.st_mtim;
            files = std::move(list);
            found = true;
        }
    }
    return found;
}

void RemoveKeptSessions(const std::vector<std::string>& folders)
{
    for (const std::string& folder : folders)
        ::unlink((folder + "/" + kKeptSessionName).c_str());
}
