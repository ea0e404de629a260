// Whole-file reading with a size cap, and atomic writing through a temporary file in the same folder.
#pragma once
#include "streams.h"
#include <cstdint>
#include <string>
#include <string_view>

// Files larger than this are refused by readers that take a whole file into memory.
constexpr int64_t kMaxWholeFileSize = int64_t(1) << 31;

// Reads a regular file whole. EFOpenError when it cannot be opened, is not a regular file or exceeds maxSize.
std::string ReadWholeFile(const std::string& path, int64_t maxSize = kMaxWholeFileSize);

// Writes bytes to a temporary file beside path, flushed to disk, and renames it over path, keeping path's
// permissions. The path is taken as bytes (a name need not be UTF-8); a symbolic link's target is written
// and the link kept. On failure the old file stays whole and EFCreateError "Cannot create file \"%s\". %s"
// is raised.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

// A file written in pieces through a temporary file beside path (beside a symbolic link's target); Commit
// flushes it to disk and renames it over the target, keeping its permissions. Without Commit the old file
// stays whole and the temporary file goes. A failed write is a short write; opening and Commit raise
// EFCreateError "Cannot create file \"%s\". %s".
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

private:
    std::string path_;   // as the caller named it, for messages
    std::string target_; // the file replaced: path_, or the file its links lead to
    std::string temp_;
    int fd_ = -1;
    int error_ = 0;      // errno of the last failure
};
