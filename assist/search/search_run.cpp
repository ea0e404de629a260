#include "search_run.h"
#include "assist/search/search_files.h"
#include "assist/webutil/esi_funcs.h"
#include "platform/line_breaks.h"
#include "platform/safe_file.h"
#include "platform/strutil.h"
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

bool IsLinkName(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

} // namespace

TSearchRun::TSearchRun(TSearchRunRequest request) : request_(std::move(request))
{
    if (request_.Searcher) {
        request_.Settings = request_.Searcher->Settings();
        request_.Searcher->SetMatchCap(request_.MatchCap);
    }
}

TSearchRun::~TSearchRun()
{
    Cancel();
    thread_.Join();
}

bool TSearchRun::Start(std::function<void()> finished)
{
    if (thread_.Start([this, finished] {
            Run();
            if (finished)
                finished();
        }))
        return true;
    result_.NotStarted = thread_.Refusal();
    result_.Groups.TakeFrom(request_.Groups);
    finished_.store(true);
    if (finished)
        finished();
    return false;
}

void TSearchRun::Wait() { thread_.Join(); }

std::string TSearchRun::CurrentFile() const
{
    std::lock_guard<std::mutex> lock(currentLock_);
    return current_;
}

void TSearchRun::SetCurrent(const std::string& name)
{
    std::lock_guard<std::mutex> lock(currentLock_);
    current_ = name;
}

void TSearchRun::Run()
{
    // Only a replacement needs a file's bytes as they were beside its LF text.
    file_.SetSearchOnly(!ReplacesInScan() && request_.Kind != TSearchRunKind::ReplaceGroups);
    if (!request_.WriteFile)
        batch_ = std::make_unique<TSafeFileBatch>([this](const struct stat& st) {
            // The new file, its twin meanwhile: a link to it must not bring it back into the run.
            visited_.Visit(uint64_t(st.st_dev), uint64_t(st.st_ino));
        });
    try {
        switch (request_.Kind) {
        case TSearchRunKind::Texts:
            SearchTexts();
            break;
        case TSearchRunKind::Files:
            SearchFiles();
            break;
        case TSearchRunKind::Folder:
            SearchFolder();
            break;
        case TSearchRunKind::ReplaceGroups:
            ReplaceGroups();
            break;
        }
    } catch (const std::exception& e) {
        // Out of memory, most likely: what was found stands, and the run says it ended early.
        result_.Failed.emplace_back(CurrentFile(), e.what());
    }
    FinishWrites();
    // A file written has nothing left to replace.
    if (!written_.empty())
        result_.Groups.DeleteIf([this](const TMatchGroupCollectionItem& g) { return written_.count(&g) > 0; });
    result_.Cancelled = cancel_.load();
    finished_.store(true);
}

const TSearchWindowText* TSearchRun::WindowOf(const std::string& name, const TFileId& id) const
{
    for (const TSearchWindowText& w : request_.Windows) {
        if (w.FileName.empty())
            continue;
        if (w.Id.Known() && id.Known() ? w.Id == id : w.FileName == name)
            return &w;
    }
    return nullptr;
}

std::string TSearchRun::WindowRoot(const std::string& met, const TSearchWindowText& window) const
{
    if (root_.empty() || !RealPathInside(met, root_).empty() || !RealPathInside(window.FileName, root_).empty())
        return {};
    return root_;
}

bool TSearchRun::SearchText(const std::string& name, std::string_view text, bool offsets, bool window,
                            TMatchGroupCollectionItem*& group)
{
    ++result_.Counters.FilesSearched;
    // The group joins the result only once it holds a match: most files of a tree have none.
    if (!scratch_)
        scratch_ = std::make_unique<TMatchGroupCollectionItem>();
    scratch_->Clear();
    scratch_->Filename = name;
    const TTextEnd end = request_.Searcher->Search(text, *scratch_, result_.Counters, offsets, &cancel_, page_.Page);
    scratch_->Incomplete = end == TTextEnd::MatchCap || end == TTextEnd::LimitHit;
    scratch_->Root = root_;
    scratch_->Id = window ? TFileId{} : file_.Id();
    if (scratch_->Count() > 0) {
        scratch_->Link = !window && IsLinkName(name);
        // A window's text may change under its rows: they show the text searched.
        if (window)
            scratch_->SetSourceText(std::make_shared<const std::string>(text));
        else
            scratch_->SetSourceFile(file_.Normalized(), file_.Marks());
        scratch_->Shrink();
    }
    group = scratch_->Count() > 0 ? &result_.Groups.Adopt(std::move(scratch_), name) : scratch_.get();
    // A replacing run names such a file among those it left as they were.
    if (end == TTextEnd::LimitHit && !ReplacesInScan())
        result_.LimitHit.push_back(name);
    if (end == TTextEnd::MatchCap) {
        result_.MatchCap = true;
        stop_ = true;
    }
    return !Stopped();
}

bool TSearchRun::Replace(const TMatchGroupCollectionItem& group, std::string_view text, std::string& out,
                         std::string* target, int64_t& replaced)
{
    const std::string& name = group.Filename;
    // A file is rewritten whole or not at all: with matches missing it would keep some of them.
    if (group.Incomplete) {
        result_.Left.emplace_back(name, TLeftReason::Incomplete);
        return false;
    }
    if (group.Count() == 0)
        return false;
    std::string real = name;
    if (!group.Root.empty()) {
        // Searched through a link, but what lies outside the folder is not the run's to change.
        real = RealPathInside(name, group.Root);
        if (real.empty()) {
            result_.Left.emplace_back(name, TLeftReason::OutsideFolder);
            return false;
        }
    }
    bool missing = false;
    TSearchCounters counted;
    if (!ApplyReplacements(request_.Settings, group, text, out, counted, page_, &missing, &splices_)) {
        if (missing)
            result_.Left.emplace_back(name, TLeftReason::CodePage);
        return false;
    }
    // Counted once written: a file that could not be written had nothing replaced.
    replaced = counted.MatchesReplaced;
    if (target)
        *target = std::move(real);
    return true;
}

void TSearchRun::WriteBack(const std::string& name, const std::string& target, const TSearchFileText& file,
                           std::function<void()> written)
{
    if (file.Binary()) {
        result_.Skipped.push_back(name);
        return;
    }
    // Every line keeps its own line end; a new line takes the file's first one, and the box decides only
    // for a file that had no line break.
    const std::string out = SpliceKeepingLineBreaks(
        file.Bytes(), splices_, FileLineBreak(FirstLineBreak(file.Bytes()), request_.Settings.UnixLineBreaks));
    if (out == file.Bytes()) {
        written();
        return;
    }
    if (!MayWriteFile(target)) {
        result_.Failed.emplace_back(name, Format("Cannot create file \"%s\". %s", name.c_str(), std::strerror(EACCES)));
        return;
    }
    try {
        // The path checked, not the name: a link swapped since must not lead the write elsewhere.
        if (batch_) {
            batch_->Write(target, out, [this, name, written = std::move(written)](const std::string& error) {
                if (error.empty())
                    written();
                else
                    result_.Failed.emplace_back(name, error);
            });
            return;
        }
        request_.WriteFile(target, out);
        // The rename made a new file: a link to it must not bring it back into the run.
        struct stat st;
        if (stat(target.c_str(), &st) == 0)
            visited_.Visit(uint64_t(st.st_dev), uint64_t(st.st_ino));
        written();
    } catch (const std::exception& e) {
        result_.Failed.emplace_back(name, e.what());
    }
}

void TSearchRun::FinishWrites()
{
    if (!batch_)
        return;
    try {
        batch_->Finish();
    } catch (const std::exception& e) {
        result_.Failed.emplace_back(CurrentFile(), e.what());
    }
    batch_.reset();
}

bool TSearchRun::ReadFile(const std::string& name, TFileRead read)
{
    if (read == TFileRead::TooLarge)
        result_.Left.emplace_back(name, TLeftReason::TooLarge);
    return read == TFileRead::Read;
}

void TSearchRun::SearchTexts()
{
    for (const TSearchWindowText& w : request_.Windows) {
        if (Stopped())
            break;
        SetCurrent(w.FileName);
        page_ = w.Page;
        TMatchGroupCollectionItem* group = nullptr;
        const bool goOn = SearchText(w.FileName, w.Text, true, true, group);
        if (group->Count() > 0)
            result_.GroupWindows.emplace_back(group, w.Window);
        std::string replaced;
        int64_t count = 0;
        if (ReplacesInScan() && Replace(*group, w.Text, replaced, nullptr, count))
            result_.WindowTexts.push_back({w.Window, std::move(replaced), group, count});
        if (!goOn)
            break;
    }
}

bool TSearchRun::SearchFile(const std::string& name, const TFileId& id,
                            const std::function<TFileRead(TSearchFileText& file)>& read)
{
    SetCurrent(name);
    TMatchGroupCollectionItem* group = nullptr;
    std::string replaced, target;
    // The window's text is what the user has; the file behind it is not rewritten under it.
    if (const TSearchWindowText* w = WindowOf(name, id)) {
        if (!windowsSearched_.insert(w->Window).second)
            return true;
        page_ = w->Page;
        const bool goOn = SearchText(w->FileName, w->Text, false, true, group);
        group->Root = WindowRoot(name, *w);
        if (group->Count() > 0)
            result_.GroupWindows.emplace_back(group, w->Window);
        int64_t count = 0;
        if (ReplacesInScan() && Replace(*group, w->Text, replaced, nullptr, count))
            result_.WindowTexts.push_back({w->Window, std::move(replaced), group, count});
        return goOn;
    }
    // A file that cannot be read is named; a real file met again through a link is passed over.
    const TFileRead got = read(file_);
    if (got == TFileRead::Passed && file_.Error() != 0)
        result_.Unreadable.emplace_back(name, std::strerror(file_.Error()));
    if (!ReadFile(name, got))
        return true;
    page_ = FilePageOf(name, file_.Text());
    const bool goOn = SearchText(name, file_.Text(), false, false, group);
    int64_t count = 0;
    if (ReplacesInScan() && Replace(*group, file_.Text(), replaced, &target, count))
        WriteBack(name, target, file_, [this, group, count] {
            written_.insert(group);
            result_.Counters.MatchesReplaced += count;
        });
    return goOn;
}

void TSearchRun::SearchFiles()
{
    const std::vector<std::string>& files = request_.Files;
    for (size_t i = 0; i < files.size() && !Stopped(); ++i) {
        const std::string& name = files[i];
        root_ = i < request_.FileRoots.size() ? request_.FileRoots[i] : std::string();
        if (!SearchFile(name, FileIdOf(name),
                        [&](TSearchFileText& file) { return ReadSearchFile(name, file, &visited_); }))
            break;
    }
}

// A folder's descriptor, shared by the slots of its files: a worker opens a file by its name in the folder
// rather than by its whole path. Held counts those open, so that the descriptors of a run grow with its
// workers, not with the files waiting for them (a tree of many small folders).
struct TFolderFd {
    int Fd = -1;
    std::atomic<size_t>& Held;
    TFolderFd(int fd, std::atomic<size_t>& held) : Fd(fd), Held(held) { Held.fetch_add(1); }
    ~TFolderFd()
    {
        if (Fd >= 0)
            close(Fd);
        Held.fetch_sub(1);
    }
    TFolderFd(const TFolderFd&) = delete;
    TFolderFd& operator=(const TFolderFd&) = delete;
};

// One file of a folder search handed to the workers, and what its search found.
struct TFolderSlot {
    std::string Path;
    std::shared_ptr<const TFolderFd> Folder; // where Name is, or none: opened by Path
    std::string Name;
    TFileId Id;                                // from the walk, or else as the worker opened it
    const TSearchWindowText* Window = nullptr; // searched in the window's text instead
    std::unique_ptr<TMatchGroupCollectionItem> Group; // only with matches
    TSearchCounters Counters;
    TFileRead Read = TFileRead::Passed;
    TTextEnd End = TTextEnd::Done;
    int ReadError = 0; // why the file could not be read (Read is Passed)
    std::string Error;
    std::atomic<bool> Done{false}; // set by the worker once all above is

    // Ready for another file, its strings keeping their room.
    void Reset()
    {
        Path.clear();
        Folder.reset();
        Name.clear();
        Id = {};
        Window = nullptr;
        Group.reset();
        Counters = {};
        Read = TFileRead::Passed;
        End = TTextEnd::Done;
        ReadError = 0;
        Error.clear();
        Done.store(false);
    }
};

namespace {

// Workers that read and search the files a walk hands them, each with a searcher of its own; the walk takes
// the results back in its own order. Those the system will not start are done without.
class TFolderWorkers {
public:
    using TWindowOf = std::function<const TSearchWindowText*(const std::string& name, const TFileId& id)>;
    TFolderWorkers(const TSearchSettings& settings, int64_t matchCap, const std::atomic<bool>& cancel, unsigned count,
                   std::string root, TWindowOf windowOf)
        : cancel_(cancel), root_(std::move(root)), windowOf_(std::move(windowOf)), count_(std::max(count, 1u))
    {
        for (unsigned i = 0; i < count; ++i) {
            auto searcher = std::make_shared<TTextSearcher>(settings);
            searcher->SetMatchCap(matchCap);
            if (!threads_.Start([this, searcher] { Work(*searcher); }))
                break;
        }
    }
    ~TFolderWorkers()
    {
        {
            std::lock_guard<std::mutex> lock(lock_);
            quit_ = true;
        }
        wake_.notify_all();
        threads_.Join();
    }
    TFolderWorkers(const TFolderWorkers&) = delete;
    TFolderWorkers& operator=(const TFolderWorkers&) = delete;

    size_t Started() const { return threads_.Running(); }

    // A wake, and the lock the workers share, cost the walk more than a small file's search: files are
    // handed over a few at a time, an idle worker woken for them, and the walk only while it waits. The
    // slots in order are the walk's alone.
    void Add(std::unique_ptr<TFolderSlot> slot)
    {
        added_.push_back(slot.get());
        slots_.push_back(std::move(slot));
        if (added_.size() >= kWakeAt)
            HandOver();
    }
    size_t Pending() const { return slots_.size(); }
    // A slot for the next file: one taken back before, so that a file costs the walk no allocation.
    std::unique_ptr<TFolderSlot> NewSlot()
    {
        if (free_.empty())
            return std::make_unique<TFolderSlot>();
        std::unique_ptr<TFolderSlot> slot = std::move(free_.back());
        free_.pop_back();
        slot->Reset();
        return slot;
    }
    void Recycle(std::unique_ptr<TFolderSlot> slot)
    {
        // Its folder closes once no file waits in it.
        slot->Folder.reset();
        slot->Group.reset();
        free_.push_back(std::move(slot));
    }
    // The oldest slot once it is searched (waiting for it with wait, else nullptr while it is not done);
    // nullptr when none is left.
    std::unique_ptr<TFolderSlot> TakeFirst(bool wait = true)
    {
        if (slots_.empty())
            return nullptr;
        TFolderSlot* front = slots_.front().get();
        if (!front->Done.load()) {
            if (!wait)
                return nullptr;
            HandOver();
            // Published before Done is looked at again: a worker that sets Done after this wakes the walk.
            awaited_.store(front);
            std::unique_lock<std::mutex> lock(lock_);
            if (idle_ > 0 && !todo_.empty())
                wake_.notify_all();
            done_.wait(lock, [front] { return front->Done.load(); });
            awaited_.store(nullptr);
        }
        std::unique_ptr<TFolderSlot> slot = std::move(slots_.front());
        slots_.pop_front();
        return slot;
    }

private:
    void HandOver()
    {
        if (added_.empty())
            return;
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(lock_);
            todo_.insert(todo_.end(), added_.begin(), added_.end());
            wake = idle_ > 0;
        }
        added_.clear();
        if (wake)
            wake_.notify_one();
    }

    void Work(TTextSearcher& searcher)
    {
        TSearchFileText file;
        file.SetSearchOnly(true);
        file.SetLargeFileGate(&large_);
        // Most files of a tree have no match: their group is this one, used again.
        auto group = std::make_unique<TMatchGroupCollectionItem>();
        for (;;) {
            // A few files at once while many wait, one as the queue runs low.
            TFolderSlot* taken[kTakeAtOnce];
            size_t count = 0;
            {
                std::unique_lock<std::mutex> lock(lock_);
                ++idle_;
                wake_.wait(lock, [this] { return quit_ || !todo_.empty(); });
                --idle_;
                if (quit_)
                    return;
                const size_t share = std::clamp<size_t>(todo_.size() / (2 * count_), 1, kTakeAtOnce);
                for (; count < share; ++count) {
                    taken[count] = todo_.front();
                    todo_.pop_front();
                }
            }
            for (size_t i = 0; i < count; ++i) {
                Search(searcher, file, group, taken[i]);
                file.Release();
            }
        }
    }

    // Reads and searches one file into its slot; group is the worker's empty group, handed on with matches.
    void Search(TTextSearcher& searcher, TSearchFileText& file, std::unique_ptr<TMatchGroupCollectionItem>& group,
                TFolderSlot* slot)
    {
        try {
            group->Clear();
            slot->Read = slot->Folder ? ReadSearchFileAt(slot->Folder->Fd, slot->Name, file, nullptr)
                                      : ReadSearchFile(slot->Path, file, nullptr);
            slot->ReadError = slot->Read == TFileRead::Passed ? file.Error() : 0;
            if (!slot->Id.Known() && slot->Read != TFileRead::Passed)
                slot->Id = file.Id();
            // The window's text is what the user has, not the file behind it.
            slot->Window = windowOf_(slot->Path, slot->Id);
            if (slot->Window) {
                ++slot->Counters.FilesSearched;
                slot->End = searcher.Search(slot->Window->Text, *group, slot->Counters, false, &cancel_,
                                            slot->Window->Page.Page);
            } else if (slot->Read == TFileRead::Read) {
                ++slot->Counters.FilesSearched;
                // Each file in its own code page, as an editor loading it decides it, where the page
                // changes what matches.
                const TCodePage page =
                    searcher.PageMatters() ? FilePageOf(slot->Path, file.Text()).Page : TCodePage::Utf8;
                slot->End = searcher.Search(file.Text(), *group, slot->Counters, false, &cancel_, page);
            }
            if (group->Count() > 0) {
                // What the walk would do for each group is done here, beside it.
                if (slot->Window) {
                    group->SetSourceText(std::make_shared<const std::string>(slot->Window->Text));
                    group->Filename = slot->Window->FileName;
                    group->Id = {};
                } else {
                    group->SetSourceFile(file.Normalized(), file.Marks());
                    group->Filename = slot->Path;
                    group->Root = root_;
                    group->Id = slot->Id;
                }
                group->Shrink();
                slot->Group = std::move(group);
                group = std::make_unique<TMatchGroupCollectionItem>();
            }
        } catch (const std::exception& e) {
            slot->Error = e.what();
        }
        slot->Done.store(true);
        // The walk waits for its oldest file only: a wake for any other is wasted.
        if (awaited_.load() == slot) {
            std::lock_guard<std::mutex> lock(lock_);
            done_.notify_one();
        }
    }

    static constexpr size_t kWakeAt = 4, kTakeAtOnce = 4;
    const std::atomic<bool>& cancel_;
    const std::string root_;
    const TWindowOf windowOf_;
    const size_t count_; // of the workers
    std::mutex lock_;
    TLargeFileGate large_;
    std::condition_variable wake_, done_;
    std::deque<TFolderSlot*> todo_;
    std::deque<std::unique_ptr<TFolderSlot>> slots_; // in the walk's order
    std::vector<TFolderSlot*> added_;                // not handed over yet
    std::vector<std::unique_ptr<TFolderSlot>> free_; // taken back, for NewSlot
    bool quit_ = false;
    unsigned idle_ = 0;                          // workers waiting for a file
    std::atomic<TFolderSlot*> awaited_{nullptr}; // the oldest file, while the walk waits for it
    TWorkerThreads threads_;
};

// Threads that read and search files beside the walk: one for each processor this process may run on;
// more gain little against the disk and the cache.
unsigned FolderWorkerCount()
{
    cpu_set_t mine;
    const int allowed = sched_getaffinity(0, sizeof mine, &mine) == 0 ? CPU_COUNT(&mine) : 0;
    return std::min(8u, allowed > 0 ? unsigned(allowed) : std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace

void TSearchRun::SearchFolder()
{
    // Files are read and searched side by side; a replacement writes them in order on this thread, and
    // a search whose workers could not start reads them here too.
    if (!ReplacesInScan() && FolderWorkerCount() > 1 && SearchFolderSideBySide())
        return;
    root_ = request_.Folder;
    WalkFiles(request_.Folder, request_.SubDirs, request_.Settings.Masks, &cancel_,
              [this](int folderFd, const std::string& name, const std::string& path, const TFileId& id) {
                  return !Stopped() && SearchFile(path, id, [&](TSearchFileText& file) {
                      return ReadSearchFileAt(folderFd, name, file, &visited_);
                  });
              },
              &result_.Counters.FoldersLeftOut, false, UnreadableFolder());
}

TUnreadableFolder TSearchRun::UnreadableFolder()
{
    return [this](const std::string& folder, int error) { result_.Unreadable.emplace_back(folder, std::strerror(error)); };
}

bool TSearchRun::SearchFolderSideBySide()
{
    root_ = request_.Folder;
    TFolderWorkers workers(request_.Settings, request_.MatchCap, cancel_, FolderWorkerCount(), root_,
                           [this](const std::string& name, const TFileId& id) { return WindowOf(name, id); });
    if (workers.Started() == 0)
        return false;
    // Results taken back in order as the walk goes on, those ready at once; once the window is out the
    // walk waits until half are taken. Many: on a busy machine each wait of the walk costs a wake that
    // comes late, and the workers run dry meanwhile.
    const size_t window = std::max<size_t>(request_.FolderWindow, 2);
    // The walk only lists: what each file is comes from its opening by a worker, and whether it was met
    // already is decided as its result is taken, in the walk's order.
    // The folder of the files met last, held open for the workers while few are; past that, files are
    // opened by their paths.
    constexpr size_t kHeldFolders = 64;
    std::atomic<size_t> held{0};
    std::string folderPath;
    std::shared_ptr<const TFolderFd> folder;
    WalkFiles(
        request_.Folder, request_.SubDirs, request_.Settings.Masks, &cancel_,
        [&](int folderFd, const std::string& name, const std::string& path, const TFileId& id) {
            if (Stopped())
                return false;
            SetCurrent(path);
            const std::string_view in = std::string_view(path).substr(0, path.size() - name.size());
            if (in != folderPath) {
                folderPath.assign(in);
                folder.reset();
                const int fd = held.load() < kHeldFolders ? fcntl(folderFd, F_DUPFD_CLOEXEC, 0) : -1;
                if (fd >= 0)
                    folder = std::make_shared<const TFolderFd>(fd, held);
            }
            std::unique_ptr<TFolderSlot> slot = workers.NewSlot();
            slot->Path = path;
            slot->Folder = folder;
            slot->Name = name;
            slot->Id = id;
            workers.Add(std::move(slot));
            const bool full = workers.Pending() >= window;
            while (!Stopped()) {
                std::unique_ptr<TFolderSlot> done = workers.TakeFirst(full && workers.Pending() > window / 2);
                if (!done)
                    break;
                TakeFolderResult(*done);
                workers.Recycle(std::move(done));
            }
            return !Stopped();
        },
        &result_.Counters.FoldersLeftOut, true, UnreadableFolder());
    while (!Stopped())
        if (const std::unique_ptr<TFolderSlot> slot = workers.TakeFirst())
            TakeFolderResult(*slot);
        else
            break;
    return true;
}

void TSearchRun::TakeFolderResult(TFolderSlot& slot)
{
    if (!slot.Error.empty()) {
        result_.Failed.emplace_back(slot.Path, slot.Error);
        stop_ = true;
        return;
    }
    // A file that could not be read is named; one the walk found and that went before its turn too.
    if (!slot.Window && slot.Read == TFileRead::Passed && slot.ReadError != 0) {
        result_.Unreadable.emplace_back(slot.Path, std::strerror(slot.ReadError));
        return;
    }
    // A window searched once, a real file met again through a link passed over.
    if (slot.Window ? !windowsSearched_.insert(slot.Window->Window).second
                    : slot.Read == TFileRead::Passed || !visited_.Visit(slot.Id.Device, slot.Id.Inode))
        return;
    const std::string& name = slot.Window ? slot.Window->FileName : slot.Path;
    if (!slot.Window && !ReadFile(name, slot.Read))
        return;
    result_.Counters.FilesSearched += slot.Counters.FilesSearched;
    // The run's match cap counts the matches of every file before this one.
    if (!slot.Group) {
        if (slot.End == TTextEnd::LimitHit)
            result_.LimitHit.push_back(name);
        if (slot.End == TTextEnd::MatchCap) {
            result_.MatchCap = true;
            stop_ = true;
        }
        return;
    }
    TMatchGroupCollectionItem& group = *slot.Group;
    const int64_t room = std::max<int64_t>(0, request_.MatchCap - result_.Counters.MatchesFound);
    const bool capped = slot.End == TTextEnd::MatchCap || int64_t(group.Count()) > room;
    if (int64_t(group.Count()) > room) {
        group.Truncate(size_t(room));
        group.Shrink();
    }
    result_.Counters.MatchesFound += int64_t(group.Count());
    group.Incomplete = capped || slot.End == TTextEnd::LimitHit;
    // A file's group came with its name and folder.
    if (slot.Window)
        group.Root = WindowRoot(slot.Path, *slot.Window);
    else
        group.Link = IsLinkName(slot.Path);
    if (slot.End == TTextEnd::LimitHit)
        result_.LimitHit.push_back(name);
    if (group.Count() > 0) {
        TMatchGroupCollectionItem& adopted = result_.Groups.Adopt(std::move(slot.Group));
        if (slot.Window)
            result_.GroupWindows.emplace_back(&adopted, slot.Window->Window);
    }
    if (capped) {
        result_.MatchCap = true;
        stop_ = true;
    }
}

void TSearchRun::ReplaceGroups()
{
    result_.Groups.TakeFrom(request_.Groups);
    // Each text is searched again before a byte of it is replaced: it may have changed since the search.
    std::unique_ptr<TTextSearcher> searcher;
    try {
        searcher = std::make_unique<TTextSearcher>(request_.Settings);
    } catch (const std::exception& e) {
        result_.Failed.emplace_back(std::string(), e.what());
        return;
    }
    TMatchGroupCollectionItem fresh;
    std::string replaced, target;
    for (size_t i = 0; i < result_.Groups.Count() && !Stopped(); ++i) {
        TMatchGroupCollectionItem* group = result_.Groups.Items(i);
        SetCurrent(group->Filename);
        if (group->Incomplete) {
            result_.Left.emplace_back(group->Filename, TLeftReason::Incomplete);
            continue;
        }
        const size_t window = i < request_.GroupWindows.size() ? request_.GroupWindows[i] : std::string::npos;
        int64_t count = 0;
        if (window < request_.Windows.size()) {
            const TSearchWindowText& w = request_.Windows[window];
            page_ = w.Page;
            if (Recheck(*searcher, *group, w.Text, fresh) && Replace(fresh, w.Text, replaced, nullptr, count))
                result_.WindowTexts.push_back({w.Window, std::move(replaced), group, count});
            continue;
        }
        // A file that cannot be read keeps its group, and is named.
        const TFileRead read = ReadSearchFile(group->Filename, file_, &visited_);
        if (read == TFileRead::Passed) {
            // Not named when it was met already under another name.
            if (file_.Error() != 0)
                result_.Unreadable.emplace_back(group->Filename, std::strerror(file_.Error()));
            continue;
        }
        if (!ReadFile(group->Filename, read))
            continue;
        if (SwappedForLink(*group, file_.Id())) {
            result_.Left.emplace_back(group->Filename, TLeftReason::Changed);
            continue;
        }
        page_ = FilePageOf(group->Filename, file_.Text());
        if (Recheck(*searcher, *group, file_.Text(), fresh) && Replace(fresh, file_.Text(), replaced, &target, count))
            WriteBack(group->Filename, target, file_, [this, group, count] {
                written_.insert(group);
                result_.Counters.MatchesReplaced += count;
            });
    }
}

bool TSearchRun::Recheck(TTextSearcher& searcher, const TMatchGroupCollectionItem& group, std::string_view text,
                         TMatchGroupCollectionItem& fresh)
{
    if (RecheckGroup(searcher, group, text, page_.Page, fresh) == TRecheck::Changed) {
        result_.Left.emplace_back(group.Filename, TLeftReason::Changed);
        return false;
    }
    fresh.Filename = group.Filename;
    fresh.Root = group.Root;
    fresh.Incomplete = false;
    return true;
}

bool TSearchRun::SwappedForLink(const TMatchGroupCollectionItem& group, const TFileId& now) const
{
    // Another file under the name may be the same page saved anew; a link put in its place leads elsewhere.
    return !group.Link && group.Id.Known() && now.Known() && !(group.Id == now) && IsLinkName(group.Filename);
}
