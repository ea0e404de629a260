#include "search_run.h"
#include "assist/search/search_files.h"
#include "assist/webutil/esi_funcs.h"
#include "platform/safe_file.h"
#include "platform/strutil.h"
#include <cerrno>
#include <cstring>
#include <set>
#include <sys/stat.h>

TSearchRun::TSearchRun(TSearchRunRequest request) : request_(std::move(request))
{
    if (request_.Searcher) {
        request_.Settings = request_.Searcher->Settings();
        request_.Searcher->SetMatchCap(request_.MatchCap);
    }
    if (!request_.WriteFile)
        request_.WriteFile = [](const std::string& path, std::string_view bytes) { WriteFileAtomically(path, bytes); };
}

TSearchRun::~TSearchRun()
{
    Cancel();
    if (thread_.joinable())
        thread_.join();
}

void TSearchRun::Start(std::function<void()> finished)
{
    thread_ = std::thread([this, finished = std::move(finished)] {
        Run();
        if (finished)
            finished();
    });
}

void TSearchRun::Wait()
{
    if (thread_.joinable())
        thread_.join();
}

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

bool TSearchRun::SearchText(const std::string& name, std::string_view text, bool offsets,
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
                         std::string* target)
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
    if (!ApplyReplacements(request_.Settings, group, text, out, result_.Counters, page_, &missing)) {
        if (missing)
            result_.Left.emplace_back(name, TLeftReason::CodePage);
        return false;
    }
    if (target)
        *target = std::move(real);
    return true;
}

bool TSearchRun::WriteBack(const std::string& name, const std::string& target, const TSearchFileText& file,
                           std::string_view newText)
{
    if (file.Binary()) {
        result_.Skipped.push_back(name);
        return false;
    }
    const std::string out = ToFileLineBreaks(newText, request_.Settings.UnixLineBreaks);
    if (out == file.Bytes())
        return true;
    if (!MayWriteFile(target)) {
        result_.Failed.emplace_back(name, Format("Cannot create file \"%s\". %s", name.c_str(), std::strerror(EACCES)));
        return false;
    }
    try {
        // The path checked, not the name: a link swapped since must not lead the write elsewhere.
        request_.WriteFile(target, out);
        // The rename made a new file: a link to it must not bring it back into the run.
        struct stat st;
        if (stat(target.c_str(), &st) == 0)
            visited_.Visit(uint64_t(st.st_dev), uint64_t(st.st_ino));
        return true;
    } catch (const std::exception& e) {
        result_.Failed.emplace_back(name, e.what());
        return false;
    }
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
        const bool goOn = SearchText(w.FileName, w.Text, true, group);
        if (group->Count() > 0)
            result_.GroupWindows.emplace_back(group, w.Window);
        std::string replaced;
        if (ReplacesInScan() && Replace(*group, w.Text, replaced, nullptr))
            result_.WindowTexts.push_back({w.Window, std::move(replaced), group});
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
        const bool goOn = SearchText(w->FileName, w->Text, false, group);
        if (group->Count() > 0)
            result_.GroupWindows.emplace_back(group, w->Window);
        if (ReplacesInScan() && Replace(*group, w->Text, replaced, nullptr))
            result_.WindowTexts.push_back({w->Window, std::move(replaced), group});
        return goOn;
    }
    // A file that cannot be read is passed over, as is a real file met again through a link.
    if (!ReadFile(name, read(file_)))
        return true;
    page_ = FilePageOf(name, file_.Text());
    const bool goOn = SearchText(name, file_.Text(), false, group);
    if (ReplacesInScan() && Replace(*group, file_.Text(), replaced, &target) && WriteBack(name, target, file_, replaced))
        result_.Groups.Delete(group);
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

void TSearchRun::SearchFolder()
{
    root_ = request_.Folder;
    WalkFiles(request_.Folder, request_.SubDirs, request_.Settings.Masks, &cancel_,
              [this](int folderFd, const std::string& name, const std::string& path, const TFileId& id) {
                  return !Stopped() && SearchFile(path, id, [&](TSearchFileText& file) {
                      return ReadSearchFileAt(folderFd, name, file, &visited_);
                  });
              });
}

void TSearchRun::ReplaceGroups()
{
    result_.Groups.TakeFrom(request_.Groups);
    std::string replaced, target;
    std::set<const TMatchGroupCollectionItem*> written;
    for (size_t i = 0; i < result_.Groups.Count() && !Stopped(); ++i) {
        TMatchGroupCollectionItem* group = result_.Groups.Items(i);
        SetCurrent(group->Filename);
        const size_t window = i < request_.GroupWindows.size() ? request_.GroupWindows[i] : std::string::npos;
        if (window < request_.Windows.size()) {
            const TSearchWindowText& w = request_.Windows[window];
            page_ = w.Page;
            if (Replace(*group, w.Text, replaced, nullptr))
                result_.WindowTexts.push_back({w.Window, std::move(replaced), group});
            continue;
        }
        // A file that cannot be opened keeps its group.
        if (!ReadFile(group->Filename, ReadSearchFile(group->Filename, file_, &visited_)))
            continue;
        page_ = FilePageOf(group->Filename, file_.Text());
        if (Replace(*group, file_.Text(), replaced, &target) && WriteBack(group->Filename, target, file_, replaced))
            written.insert(group);
    }
    result_.Groups.DeleteIf([&](const TMatchGroupCollectionItem& g) { return written.count(&g) > 0; });
}
