// Whole-file reading with a size cap, and writing that leaves the old file whole on failure and keeps
// the file what it was: its links, owner, group and permissions.
#pragma once
#include "private_file.h"
#include "streams.h"
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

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
// The kernel follows the path's symbolic links (a loop is an error). The twin ".NAME.PID.R.tmp" (R random
// digits, made with O_CREAT|O_EXCL, so that nobody can take the name ahead) beside the file the links lead
// to gets the file's permissions, access list, owner and group; where the rename would change what the
// file is (more than one link, an owner, group or access list this process cannot give, a folder it may
// not write) the bytes are kept until Commit and written in place. Twins left by killed saves go at Commit.
// An in-place Commit first keeps a whole copy of the old bytes, private and synced, as ".NAME.PID.R.kept"
// beside the file (where that folder may not be written, as ".DEV-INO-NAME.PID.R.kept" in KeptCopyFolder()),
// notes in KeptCopyFolder() what that copy is and the size and hash of the new bytes, and removes both only
// once the new bytes are on disk, so a kill at any moment leaves the file or its copy whole and a later
// look can tell whether the new text got there whole; a write that fails puts the old bytes back.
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
    friend class TSafeFileBatch;
    [[noreturn]] void Fail(int error);
    // Commit without the look for stale twins; with syncFolder false the folder is left for the caller.
    void CommitFile(bool syncFolder);
    // A rename twin's bytes begin their way to the disk; SyncTwin then waits for them (errno or 0).
    void StartWriteback();
    int SyncTwin();
    void OpenExisting(int probe);
    void OpenNew();
    bool MakeTwin(const struct stat* keep);
    int GiveTwinItsMode();
    void OpenInPlace(const struct stat& st);
    void CommitRename(bool syncFolder);
    void CommitInPlace();
    void Discard();
    void ForgetMadeTarget();
    void KeepOldBytes(const struct stat& st);
    bool CopyOldBytesInto(const std::string& folder, const std::string& key, int from);
    void Reserve(const struct stat& before);
    bool WriteHeldBytes();
    void PutOldBytesBack(off_t size);
    void DropKeptCopy();
    void NoteNewBytes();

    std::string path_;   // as the caller named it, for messages
    std::string target_; // the file replaced: the real path of what path_ names (or will name)
    std::string temp_;
    bool keepMode_ = false;  // rename: the twin is private until mode_ and accessList_ are given it
    unsigned mode_ = 0;
    std::string accessList_;
    TSaveMethod method_ = TSaveMethod::smRename;
    int fd_ = -1;        // the twin (rename) or the file itself (in place)
    std::string held_;   // in place: the new bytes until Commit
    int64_t pos_ = 0;    // in place: the write position in held_
    bool madeTarget_ = false; // an empty file was made through a dangling link; it goes again on failure
    int error_ = 0;      // errno of the last failure
    std::string keptPart_;    // in place: the copy of the old bytes while it is written
    std::string kept_;        // in place: the whole, synced copy of the old bytes
    TPrivateFileStamp keptStamp_; // in place: what that copy was when made
    std::string note_;        // in place: the note of the copy and of the new bytes' size and hash
    bool touched_ = false;    // in place: the file's own bytes began to change
    std::string keptNote_;    // said with a failure that left the old bytes only in their copy
    bool synced_ = false;     // rename: the twin's bytes are on disk already
};

// Many files written as WriteFileAtomically writes one, at a fraction of its cost: each file's twin is
// written and its bytes sent to the disk at once; a group of twins is then synced together and renamed
// over the files, and at Finish each folder written in is synced and looked through for stale twins once.
// A file counts as written only once its folder is synced: done gets "" then, or the error that left the
// old file whole (or, from a folder that could not be synced, the new file possibly not yet on disk).
class TSafeFileBatch {
public:
    using TDone = std::function<void(const std::string& error)>;
    // made gets what each file written will be (for a rename, its twin, which the rename keeps) as soon as
    // it is made: a walk of the folders meanwhile must not take a twin for a file of its own.
    explicit TSafeFileBatch(std::function<void(const struct stat& st)> made = {});
    // Twins not yet renamed go; their files stay as they were, and their done is never called.
    ~TSafeFileBatch();
    TSafeFileBatch(const TSafeFileBatch&) = delete;
    TSafeFileBatch& operator=(const TSafeFileBatch&) = delete;

    // Raises EFCreateError, as WriteFileAtomically, when the file cannot be written at all.
    void Write(const std::string& path, std::string_view bytes, TDone done);
    // Every twin written so far synced and renamed; every done called.
    void Finish();

private:
    struct TPending {
        std::unique_ptr<TSafeFileStream> File;
        std::string Path;
        TDone Done;
    };
    struct TFolder {
        std::set<std::string> Names; // whose stale twins go
        std::vector<std::pair<std::string, TDone>> Written;
    };
    void Flush();
    void Placed(TPending& file);
    void NoteFolderOf(const std::string& path);
    void DropNote();

    std::function<void(const struct stat& st)> made_;
    // The private note of the folders this batch makes twins in (see RemoveTwinsOfKilledBatches).
    int noteFd_ = -1;
    std::string note_;
    size_t noteSize_ = 0;
    std::set<std::string> noted_;
    std::vector<TPending> pending_;
    std::map<std::string, TFolder> folders_;
};

// Removes the twins a batch killed before its end left in the folders it noted (this user's batches, their
// process gone); each batch does it as it starts, the program at its start.
void RemoveTwinsOfKilledBatches();
// Removes twins ".NAME.PID.R.tmp" of name in folder that a save killed before its end left behind: those
// of this user whose process is gone.
void RemoveStaleTwins(const std::string& folder, const std::string& name);

// Where in-place saves keep their copies of files whose own folder may not be written:
// $XDG_STATE_HOME/Brindlemark/kept (default ~/.local/state/...); "" when there is no home.
std::string KeptCopyFolder();
// The whole copies of the old bytes of the file at path that in-place saves killed before their end left
// behind (this user's, their process gone), newest first.
std::vector<std::string> FindKeptCopies(const std::string& path);
// The file at path takes the copy's bytes (by a safe save of its own), then the copy goes. The copy is
// read through a descriptor opened without following links and checked (a regular file of this user with
// one link, as it was made where its note says). Raises EFOpenError naming the copy, or EFCreateError,
// keeping the copy, when that fails.
void RestoreKeptCopy(const std::string& copy, const std::string& path);
// True when the copy is of no more use: the file at path holds its old bytes (the save changed nothing)
// or exactly the new text the save noted before it began to write (the save got that far).
bool KeptCopyOutlived(const std::string& copy, const std::string& path);
// Removes a copy and its note.
void RemoveKeptCopy(const std::string& copy);
// True when both files can be read and hold the same bytes.
bool SameFileBytes(const std::string& a, const std::string& b);

// The moments of an in-place Commit, in their order, and of a batch; tests stop a save at one of them.
enum class TInPlaceStep {
    TwinsWritten, // a batch's twins hold their new bytes; none is synced or renamed yet
    CopyPart,    // the first piece of the old bytes is in the copy
    CopyWritten, // the copy holds every old byte, not yet synced
    CopyKept,    // the copy is synced under its final name
    Reserved,    // the new size is reserved
    PartWritten, // the first piece of the new bytes is in the file
    Written,     // every new byte is in the file, not yet cut to size
    Cut,         // the file is cut to its new size, not yet synced
    Synced,      // the new bytes are on disk; the copy is still there
};
using TInPlaceStepHook = void (*)(TInPlaceStep step);
void SetInPlaceStepHook(TInPlaceStepHook hook);
