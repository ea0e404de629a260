// The files a search goes through: the file filter, the folder walk, reading a file as LF text and
// writing back what a replacement made of it.
#pragma once
#include "assist/webutil/esi_funcs.h"
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

// Each piece before a ";" is a mask, and the rest after the last one; pieces are not trimmed.
std::vector<std::string> SplitFileFilter(const std::string& filter);
// The name matches a mask that is not blank (the mask itself used untrimmed) by the case-sensitive
// wildcard match; "*.*" matches every name, as it means all files.
bool MatchesFileFilter(std::string_view name, const std::vector<std::string>& masks);

// What a file is, whatever name reaches it: its device and inode.
struct TFileId {
    uint64_t Device = 0, Inode = 0;
    bool Known() const { return Inode != 0; }
    bool operator==(const TFileId&) const = default;
};
TFileId FileIdOf(const struct stat& st);
// What the file that path names (links followed) is; unknown when there is none.
TFileId FileIdOf(const std::string& path);

// Real files and folders by device and inode, so that links do not bring one back twice in a run.
class TVisitedFiles {
public:
    // True the first time.
    bool Visit(uint64_t device, uint64_t inode);

private:
    // Open addressing, a power of two of slots at most half full: a tree's every file passes here, and a
    // node allocated for each costs the walk more than the look-up.
    struct TSlot {
        uint64_t Device = 0, Inode = 0;
        bool Used = false;
    };
    std::vector<TSlot> slots_;
    size_t count_ = 0;
};

// Visits the regular files of folder (ending in "/") whose names match the masks, names in byte order and
// each folder's files before its sub-folders' files; found gets the open folder, the name in it, the
// full path (folder + name) and what the file is, and answers false to end the walk. Links are followed;
// each real folder is entered once. Stops when cancel is set.
// Version-control folders (IsVersionControlFolder, web_func.h) are never entered; foldersLeftOut, when given,
// counts them.
using TFoundFile =
    std::function<bool(int folderFd, const std::string& name, const std::string& path, const TFileId& id)>;
// With lazyIds a name the folder's listing says is a regular file comes unchecked and without what it is
// (an unknown id): the caller learns that as it opens it, the walk spared a stat of each file.
// unreadable, when given, hears of each folder that could not be listed (its path and errno).
using TUnreadableFolder = std::function<void(const std::string& folder, int error)>;
void WalkFiles(const std::string& folder, bool subDirs, const std::vector<std::string>& masks,
               const std::atomic<bool>* cancel, const TFoundFile& found, int64_t* foldersLeftOut = nullptr,
               bool lazyIds = false, const TUnreadableFolder& unreadable = {});

// How reading a file for a search went.
enum class TFileRead {
    Read,     // its text is held
    Passed,   // no regular file, not readable, or visited already: passed over without a word
    TooLarge, // more than kMaxWholeFileSize bytes: not searched, and the run says so
};

// open(2) and openat(2) of a file to search, tried again where the failure passes: a signal (EINTR) or,
// the descriptors of the process or the system used up for a moment (EMFILE, ENFILE), after a short wait.
int OpenToSearch(const std::string& path);
int OpenToSearchAt(int folderFd, const std::string& name);

// The system's read(2), or a stand-in that tests give to see short reads.
using TReadCall = ssize_t (*)(int fd, void* buffer, size_t count);

// One large file at a time: the files over kLargeFileBytes that workers read side by side take turns, so
// that a site of database dumps holds one of them in memory, not one per worker.
constexpr size_t kLargeFileBytes = size_t(16) << 20;
struct TLargeFileGate {
    std::mutex Turn;
};

// Room for a file's bytes. Large room is mapped from the system and given back to it as it goes, where a
// thread's heap would keep it for the rest of the run.
class TFileRoom {
public:
    TFileRoom() = default;
    ~TFileRoom() { Free(); }
    TFileRoom(const TFileRoom&) = delete;
    TFileRoom& operator=(const TFileRoom&) = delete;
    char* Data() const { return data_; }
    size_t Capacity() const { return capacity_; }
    // Room for capacity bytes, the first keep of the present room copied into it; raises std::bad_alloc.
    void Resize(size_t capacity, size_t keep = 0);
    void Free();

private:
    char* data_ = nullptr;
    size_t capacity_ = 0;
    bool mapped_ = false;
};

// A file read for searching; reused from file to file, so that its buffers are allocated once for a run.
class TSearchFileText {
public:
    TSearchFileText() = default;
    TSearchFileText(const TSearchFileText&) = delete;
    TSearchFileText& operator=(const TSearchFileText&) = delete;

    // As on disk, up to the first NUL; for a search only, not kept where its line breaks were normalized.
    std::string_view Bytes() const { return {room_.Data(), size_}; }
    // What is searched: Bytes with every line break one LF (NormalizeLineBreaks).
    std::string_view Text() const
    {
        return !hasCR_ ? Bytes() : searchOnly_ ? std::string_view(room_.Data(), lfSize_) : std::string_view(lf_);
    }
    // Holds a NUL or fails the text-or-binary test: searched, never written back.
    bool Binary() const;
    // Text is not Bytes: its line breaks were normalized.
    bool Normalized() const { return hasCR_; }
    // Where the LF text's places lie in the file's bytes, about every 64 KiB (only when Normalized).
    const std::vector<TLfMark>& Marks() const { return marks_; }
    const TFileId& Id() const { return id_; }
    // Why the last read passed the file over (errno: it could not be opened or read, or is no regular
    // file); 0 when it was read, or passed over as met already.
    int Error() const { return error_; }
    // Passed over for error (errno), nothing held.
    TFileRead Fail(int error);
    // For a search only: a file read up to the size it had when opened is read, without the one more read
    // that tells its end (a file growing meanwhile is searched as it was), and its line breaks are
    // normalized where it was read, Bytes not kept. A replacement reads to the end and keeps both.
    void SetSearchOnly(bool searchOnly) { searchOnly_ = searchOnly; }
    // Large files read through this file wait for their turn at gate.
    void SetLargeFileGate(TLargeFileGate* gate) { gate_ = gate; }
    // Done with the file: its turn at the gate ends, and the room of a large file is given back.
    void Release();

private:
    friend TFileRead ReadOpenedFile(int fd, TSearchFileText& file, TVisitedFiles* visited, TReadCall readCall);
    void Normalize();
    TFileRoom room_;
    size_t size_ = 0, lfSize_ = 0;
    bool hasNul_ = false;
    bool hasCR_ = false;
    bool searchOnly_ = false;
    int error_ = 0;
    std::string lf_;
    std::vector<TLfMark> marks_;
    TFileId id_;
    TLargeFileGate* gate_ = nullptr;
    std::unique_lock<std::mutex> turn_;
};

// Reads a regular file, checked before it is opened (so a FIFO never blocks), to its end: a read that
// gives less than asked is not the end. Passed when it is no regular file, cannot be read, or the real
// file was visited already; visited may be nullptr.
TFileRead ReadSearchFile(const std::string& path, TSearchFileText& file, TVisitedFiles* visited = nullptr);
// The same for a file that a walk just found to be a regular file in the open folder.
TFileRead ReadSearchFileAt(int folderFd, const std::string& name, TSearchFileText& file, TVisitedFiles* visited);
// Reads the open file (and closes it) when it is a regular file not visited yet.
TFileRead ReadOpenedFile(int fd, TSearchFileText& file, TVisitedFiles* visited, TReadCall readCall = nullptr);

// False when the user may not write the file: it has no owner write bit (the documents' read-only rule)
// or the process may not write it.
bool MayWriteFile(const std::string& path);
