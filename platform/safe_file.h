// Whole-file reading with a size cap, and writing that leaves the old file whole on failure and keeps
// the file what it was: its links, owner, group and permissions.
#pragma once
#include "streams.h"
#include <cstdint>
#include <string>
#include <string_view>

// Files larger than this are refused by readers that take a whole file into memory.
constexpr int64_t kMaxWholeFileSize = int64_t(1) << 31;

// Reads a regular file whole. EFOpenError when it cannot be opened, is not a regular file or exceeds maxSize.
std::string ReadWholeFile(const std::string& path, int64_t maxSize = kMaxWholeFileSize);

// Writes bytes to path through TSafeFileStream. On failure EFCreateError "Cannot create file \"%s\". %s"
// is raised with the system's reason.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

// How a save replaces the file.
enum class TSaveMethod {
    smRename,  // a temporary twin beside the file, flushed, then renamed over it
    smInPlace, // the file's own blocks: new size reserved first, written, cut to size, flushed
};

// A file written in pieces and put in place by Commit; without Commit the old file stays whole.
// The kernel follows the path's symbolic links (a loop is an error). The twin ".NAME.PID.N.tmp" beside
// the file the links lead to gets the file's permissions, access list, owner and group; where the rename
// would change what the file is (more than one link, an owner, group or access list this process cannot
// give, a folder it may not write) the bytes are kept until Commit and written in place. Twins left by killed saves go at Commit.
// A failed write is a short write; opening and Commit raise EFCreateError "Cannot create file \"%s\". %s".
class TSafeFileStream : public TStream {
public:
    explicit TSafeFileStream(const std::string& path);
    ~TSafeFileStream() override;
    TSafeFileStream(const TSafeFileStream&) = delete;
    TSafeFileStream& operator=(const TSafeFileStream&) = delete;
    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void Commit();
    // Raises the EFCreateError of the file's last error.
    [[noreturn]] void Fail() const;
    TSaveMethod Method() const { return method_; }

private:
    [[noreturn]] void Fail(int error);
    void OpenExisting(int probe);
    void OpenNew();
    bool MakeTwin(const struct stat* keep);
    void OpenInPlace(const struct stat& st);
    void CommitRename();
    void CommitInPlace();
    void Discard();
    void ForgetMadeTarget();

    std::string path_;   // as the caller named it, for messages
    std::string target_; // the file replaced: the real path of what path_ names (or will name)
    std::string temp_;
    TSaveMethod method_ = TSaveMethod::smRename;
    int fd_ = -1;        // the twin (rename) or the file itself (in place)
    std::string held_;   // in place: the new bytes until Commit
    int64_t pos_ = 0;    // in place: the write position in held_
    bool madeTarget_ = false; // an empty file was made through a dangling link; it goes again on failure
    int error_ = 0;      // errno of the last failure
};

// Removes twins ".NAME.PID.N.tmp" of name in folder that a save killed before its end left behind: those
// of this user whose process is gone.
void RemoveStaleTwins(const std::string& folder, const std::string& name);
