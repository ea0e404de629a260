/*
 * Runs the disk work for kept texts on one thread, so that callers just queue jobs. The public
 * methods pack their arguments into a job for Post; Run takes the jobs out in order and Do carries
 * each out. lock_ guards the queue, busy_, stop_ and folderShown_, while docs_, folder_ and
 * sessionPath_ belong to the thread that runs Do. When the thread cannot start, Post works the
 * queue off itself on the caller's thread. A folder that fails to take a file gives way to the
 * next one, and the reporter hears of it.
 */
#include "kept_text_writer.h"
#include "kept_text.h"
#include <algorithm>
#include <utility>

TKeptTextWriter::TKeptTextWriter(std::vector<std::string> folders, TReporter report)
    : folders_(std::move(folders)), report_(std::move(report))
{
    // Set before the thread starts, since that thread changes it under lock_.
    folderShown_ = folders_.empty() ? std::string() : folders_.front();
    if (!threads_.Start([this] { Run(); })) {
        inline_ = true;
        Report({TReport::NoThread, 0, {}, {}, threads_.Refusal()});
    }
}

TKeptTextWriter::~TKeptTextWriter()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        stop_ = true;
    }
    wake_.notify_all();
    threads_.Join();
}

void TKeptTextWriter::Post(TJob job, bool supersede)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        // A whole file or a drop makes what was queued for the document before it useless.
        if (supersede)
            std::erase_if(jobs_, [&](const TJob& queued) {
                // Adopt and Forget stay queued: they decide which path docs_ holds for the
                // document, and a Whole replaces that path's file and a Drop removes it.
                return queued.Doc == job.Doc &&
                       (queued.Kind == TJob::Whole || queued.Kind == TJob::Append || queued.Kind == TJob::Sum);
            });
        if (job.Kind == TJob::Session)
            std::erase_if(jobs_, [](const TJob& queued) { return queued.Kind == TJob::Session; });
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
    // A reporter called from Do may post again; draining_ makes that inner call just queue its
    // job, and the loop here takes it in turn. Do runs without lock_, which FolderFailed takes
    // itself.
    if (inline_ && !draining_) {
        draining_ = true;
        while (!jobs_.empty()) {
            TJob next = std::move(jobs_.front());
            jobs_.pop_front();
            Do(next);
        }
        draining_ = false;
    }
}

void TKeptTextWriter::Whole(uint64_t doc, std::string bytes, const std::string& base, const TFileIdentity& identity)
{
    Post({TJob::Whole, doc, std::move(bytes), base, identity, {}}, true);
}

void TKeptTextWriter::Append(uint64_t doc, std::string bytes) { Post({TJob::Append, doc, std::move(bytes), {}, {}, {}}, false); }

void TKeptTextWriter::Adopt(uint64_t doc, const std::string& path) { Post({TJob::Adopt, doc, path, {}, {}, {}}, false); }

void TKeptTextWriter::Drop(uint64_t doc) { Post({TJob::Drop, doc, {}, {}, {}, {}}, true); }

// The document is no longer tracked, but its file stays on the disk, unlike after a Drop.
void TKeptTextWriter::Forget(uint64_t doc) { Post({TJob::Forget, doc, {}, {}, {}, {}}, false); }

void TKeptTextWriter::Session(const std::vector<std::string>& files) { Post({TJob::Session, 0, {}, {}, {}, files}, false); }

void TKeptTextWriter::DropSession() { Post({TJob::DropSession, 0, {}, {}, {}, {}}, false); }

bool TKeptTextWriter::Finish(std::chrono::steady_clock::time_point deadline)
{
    // Set before the lock is taken, so that it reaches a job already running: DoSum hands its
    // address to SumOfFile.
    urgent_ = true;
    std::unique_lock<std::mutex> guard(lock_);
    std::erase_if(jobs_, [](const TJob& queued) { return queued.Kind == TJob::Sum; });
    // busy_ counts too, as Run takes a job off the queue before doing it. A true result means the
    // queue was worked off, even if the deadline cuts the flushes below short.
    const bool all = idle_.wait_until(guard, deadline, [this] { return jobs_.empty() && !busy_; });
    if (!all)
        return false;
    // What was written without waiting for the disk goes there now, as far as time allows.
    const std::vector<std::string> unsynced = std::exchange(unsynced_, {});
    guard.unlock();
    for (const std::string& path : unsynced) {
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        SyncKeptFile(path);
    }
    return true;
}

void TKeptTextWriter::WaitIdle()
{
    std::unique_lock<std::mutex> guard(lock_);
    idle_.wait(guard, [this] { return jobs_.empty() && !busy_; });
}

std::string TKeptTextWriter::Folder()
{
    std::lock_guard<std::mutex> guard(lock_);
    return folderShown_;
}

void TKeptTextWriter::Run()
{
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        wake_.wait(guard, [this] { return stop_ || !jobs_.empty(); });
        if (jobs_.empty()) {
            // Asked only with an empty queue: jobs still waiting at destruction are carried out
            // first.
            if (stop_)
                return;
            continue;
        }
        TJob job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        guard.unlock();
        Do(job);
        guard.lock();
        busy_ = false;
        if (jobs_.empty())
            idle_.notify_all();
    }
}

void TKeptTextWriter::Do(TJob& job)
{
    switch (job.Kind) {
    case TJob::Whole:
        DoWhole(job);
        break;
    case TJob::Append:
        DoAppend(job);
        break;
    case TJob::Adopt:
        docs_[job.Doc] = {job.Bytes, {}, false};
        break;
    case TJob::Drop:
        if (const auto it = docs_.find(job.Doc); it != docs_.end()) {
            if (!it->second.Path.empty())
                ::unlink(it->second.Path.c_str());
            docs_.erase(it);
        }
        break;
    case TJob::Forget:
        docs_.erase(job.Doc);
        break;
    case TJob::Sum:
        DoSum(job);
        break;
    case TJob::Session:
        DoSession(job);
        break;
    case TJob::DropSession:
        if (!sessionPath_.empty())
            ::unlink(sessionPath_.c_str());
        sessionPath_.clear();
        break;
    }
}

std::string TKeptTextWriter::WriteSomewhere(uint64_t doc, std::string_view bytes, const std::string& replace,
                                            const char* name)
{
    const bool sync = !Urgent();
    // Starts at the folder in use and only moves on: one that failed is not tried again. An empty
    // result means that none is left.
    for (size_t i = folder_; i < folders_.size(); ++i) {
        std::string why;
        const std::string path = WriteKeptFile(folders_[i], bytes, name ? folders_[i] + "/" + name : replace, sync, why);
        if (!path.empty()) {
            written_ += bytes.size();
            if (!sync)
                unsynced_.push_back(path);
            return path;
        }
        // The next folder serves from now on; the user hears which, and why.
        FolderFailed(i, doc, why);
    }
    return {};
}

void TKeptTextWriter::DoWhole(TJob& job)
{
    // Creates the entry when there is none. If no folder takes a first file, the path stays empty
    // and DoAppend asks for the whole again.
    TDoc& doc = docs_[job.Doc];
    const std::string path = WriteSomewhere(job.Doc, job.Bytes, doc.Path);
    if (path.empty())
        return;
    doc = {path, job.Identity.Stamp, !job.Base.empty()};
    Report({TReport::Kept, job.Doc, path, {}, {}});
    // Without a thread of its own the sum would hold up the caller: the edits go without it.
    if (!job.Base.empty() && !job.Identity.HasSum && !Urgent() && !inline_)
        Post({TJob::Sum, job.Doc, {}, job.Base, job.Identity, {}}, false);
}

void TKeptTextWriter::DoAppend(TJob& job)
{
    const auto it = docs_.find(job.Doc);
    if (it == docs_.end() || it->second.Path.empty()) {
        // Its whole file was never written (no folder took it): it is asked for again.
        Report({TReport::NeedsWhole, job.Doc, {}, {}, {}});
        return;
    }
    std::string why;
    if (AppendKeptFile(it->second.Path, job.Bytes, !Urgent(), why)) {
        written_ += job.Bytes.size();
        if (Urgent())
            unsynced_.push_back(it->second.Path);
        return;
    }
    const std::string folder = it->second.Path.substr(0, it->second.Path.rfind('/'));
    const auto at = std::find(folders_.begin(), folders_.end(), folder);
    // A folder given up earlier must not set folder_ back: with folder_ at 2, a failure in folder
    // 0 would make it 1.
    if (at != folders_.end() && size_t(at - folders_.begin()) >= folder_)
        FolderFailed(size_t(at - folders_.begin()), job.Doc, why);
    Report({TReport::NeedsWhole, job.Doc, {}, {}, {}});
}

void TKeptTextWriter::DoSum(TJob& job)
{
    const auto it = docs_.find(job.Doc);
    // The document may have been dropped, or written anew over another state of its file, since
    // the sum was queued.
    if (it == docs_.end() || !it->second.FileBase || it->second.Base != job.Identity.Stamp)
        return;
    uint64_t sum = 0;
    filecache::TFileStamp after;
    // Stamped again after the reading: had the file changed meanwhile, the sum would not be that
    // of the file the head names. Without a sum the kept edits stay as they are.
    if (!SumOfFile(job.Base, sum, &urgent_) || !filecache::StampOf(job.Base, after) || after != job.Identity.Stamp)
        return;
    std::string why;
    const std::string record = FormatKeptSum(sum);
    if (AppendKeptFile(it->second.Path, record, !Urgent(), why))
        written_ += record.size();
}

void TKeptTextWriter::DoSession(TJob& job)
{
    // Under its own name in the folder in use: the one there is replaced.
    const std::string path = WriteSomewhere(0, FormatKeptSession(job.Files), {}, kKeptSessionName);
    if (path.empty())
        return;
    // The list in the former folder goes once the new one stands, so the next start does not find
    // both.
    if (!sessionPath_.empty() && sessionPath_ != path)
        ::unlink(sessionPath_.c_str());
    sessionPath_ = path;
}

void TKeptTextWriter::FolderFailed(size_t index, uint64_t doc, const std::string& why)
{
    // folder_ can reach folders_.size(); WriteSomewhere then tries nothing and Folder gives an
    // empty string.
    folder_ = index + 1;
    const std::string next = folder_ < folders_.size() ? folders_[folder_] : std::string();
    {
        std::lock_guard<std::mutex> guard(lock_);
        folderShown_ = next;
    }
    Report({TReport::Failed, doc, next, folders_[index], why});
}

void TKeptTextWriter::Report(TReport report)
{
    if (report_)
        report_(report);
}
