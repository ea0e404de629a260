// The writer of kept text: a thread of its own writes what the window's thread hands it (whole kept files,
// edits appended to them, the session list), so that no keystroke waits for the disk. Where a folder will
// not take a file (read-only, full, gone), the next of the kept folders is tried and the failure reported.
#pragma once
#include "platform/file_identity.h"
#include "platform/worker_threads.h"
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class TKeptTextWriter {
public:
    struct TReport {
        enum TKind {
            Kept,       // the document's text is kept in Path now
            Failed,     // Folder would not take it (Why); Path is the folder used instead, "" for none
            NeedsWhole, // an edit could not be appended: the next keeping writes the document whole
            NoThread,   // the writer's thread would not start (Why): what is handed over is written at once
        };
        TKind Kind = Kept;
        uint64_t Doc = 0; // 0 for the session list
        std::string Path, Folder, Why;
    };
    using TReporter = std::function<void(const TReport& report)>;

    // folders: where to keep, in the order tried. report is called on the writer's thread.
    TKeptTextWriter(std::vector<std::string> folders, TReporter report);
    // What was handed over is written first.
    ~TKeptTextWriter();
    TKeptTextWriter(const TKeptTextWriter&) = delete;
    TKeptTextWriter& operator=(const TKeptTextWriter&) = delete;

    // A whole kept file for doc, in place of the one it had (and of what was queued for it). With base set,
    // its edits go over that file, whose sum is appended once read (while it is still that file).
    void Whole(uint64_t doc, std::string bytes, const std::string& base = {}, const TFileIdentity& identity = {});
    // Edit records appended to doc's kept file.
    void Append(uint64_t doc, std::string bytes);
    // doc's text is kept in path already (it was put back from there): the next whole file replaces it.
    void Adopt(uint64_t doc, const std::string& path);
    // What was kept for doc goes.
    void Drop(uint64_t doc);
    // doc is no longer followed; what was kept for it stays.
    void Forget(uint64_t doc);
    void Session(const std::vector<std::string>& files);
    void DropSession();

    // The end has come: from now on no write waits for the disk and no sum is read. Waits until what was
    // handed over is written or deadline passes, then flushes it to the disk while time remains; true when
    // everything was written.
    bool Finish(std::chrono::steady_clock::time_point deadline);
    // Waits until everything handed over is written (tests, benchmarks).
    void WaitIdle();
    // Bytes written to kept files so far.
    uint64_t BytesWritten() const { return written_.load(); }
    // The folder new files go to, "" when none would take one.
    std::string Folder();

private:
    struct TJob {
        enum TKind { Whole, Append, Adopt, Drop, Forget, Sum, Session, DropSession } Kind;
        uint64_t Doc = 0;
        std::string Bytes;
        std::string Base;
        TFileIdentity Identity;
        std::vector<std::string> Files;
    };
    struct TDoc {
        std::string Path;
        filecache::TFileStamp Base; // the file a journal goes over, when it does
        bool FileBase = false;
    };
    void Post(TJob job, bool supersede);
    void Run();
    void Do(TJob& job);
    void DoWhole(TJob& job);
    void DoAppend(TJob& job);
    void DoSum(TJob& job);
    void DoSession(TJob& job);
    // Writes bytes as a new file in the first folder that takes it (under name there, when given), in place
    // of replace; reports each folder that did not.
    std::string WriteSomewhere(uint64_t doc, std::string_view bytes, const std::string& replace,
                               const char* name = nullptr);
    // Folder index would not take a file: the next one serves from now on.
    void FolderFailed(size_t index, uint64_t doc, const std::string& why);
    void Report(TReport report);
    bool Urgent() const { return urgent_.load(); }

    std::vector<std::string> folders_;
    size_t folder_ = 0; // the first folder that may still take files (the writer's thread only)
    TReporter report_;
    std::map<uint64_t, TDoc> docs_; // the writer's thread only
    std::vector<std::string> unsynced_;
    std::string sessionPath_;

    std::mutex lock_;
    std::condition_variable wake_, idle_;
    std::deque<TJob> jobs_;
    bool busy_ = false;
    bool stop_ = false;
    std::string folderShown_;
    std::atomic<bool> urgent_{false};
    std::atomic<uint64_t> written_{0};
    bool inline_ = false;   // no thread: the caller writes
    bool draining_ = false; // the caller is writing (inline only)
    TWorkerThreads threads_{[](std::function<void()>) {}};
};
