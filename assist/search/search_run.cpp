#include "search_run.h"
#include "assist/search/search_files.h"
#include "platform/safe_file.h"
#include "platform/strutil.h"
#include <cerrno>
#include <cstring>
#include <set>
#include <sys/stat.h>

TSearchRun::TSearchRun(TSearchRunRequest request) : request_(std::move(request))
{
    if (request_.Searcher)
        request_.Settings = request_.Searcher->Settings();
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
            SearchFiles(request_.Files);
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

const TSearchWindowText* TSearchRun::WindowOf(const std::string& name) const
{
    for (const TSearchWindowText& w : request_.Windows)
        if (!w.FileName.empty() && w.FileName == name)
            return &w;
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
    const TTextEnd end = request_.Searcher->Search(text, *scratch_, result_.Counters, offsets, &cancel_);
    group = scratch_->Count() > 0 ? &result_.Groups.Adopt(std::move(scratch_), name) : scratch_.get();
    if (end == TTextEnd::LimitHit)
        result_.LimitHit.push_back(name);
    if (end == TTextEnd::MatchCap) {
        result_.MatchCap = true;
        stop_ = true;
    }
    return !Stopped();
}

bool TSearchRun::WriteBack(const std::string& name, const TSearchFileText& file, std::string_view newText)
{
    if (file.Binary()) {
        result_.Skipped.push_back(name);
        return false;
    }
    const std::string out = ToFileLineBreaks(newText, request_.Settings.UnixLineBreaks);
    if (out == file.Bytes())
        return true;
    if (!MayWriteFile(name)) {
        result_.Failed.emplace_back(name, Format("Cannot create file \"%s\". %s", name.c_str(), std::strerror(EACCES)));
        return false;
    }
    try {
        request_.WriteFile(name, out);
        // The rename made a new file: a link to it must not bring it back into the run.
        struct stat st;
        if (stat(name.c_str(), &st) == 0)
            visited_.Visit(uint64_t(st.st_dev), uint64_t(st.st_ino));
        return true;
    } catch (const std::exception& e) {
        result_.Failed.emplace_back(name, e.what());
        return false;
    }
}

void TSearchRun::SearchTexts()
{
    const TSearchSettings& s = request_.Settings;
    for (const TSearchWindowText& w : request_.Windows) {
        if (Stopped())
            break;
        SetCurrent(w.FileName);
        TMatchGroupCollectionItem* group = nullptr;
        const bool goOn = SearchText(w.FileName, w.Text, true, group);
        if (group->Count() > 0)
            result_.GroupWindows.emplace_back(group, w.Window);
        std::string replaced;
        if (s.Replacing && !s.Confirm && ApplyReplacements(s, *group, w.Text, replaced, result_.Counters))
            result_.WindowTexts.push_back({w.Window, std::move(replaced), group});
        if (!goOn)
            break;
    }
}

bool TSearchRun::SearchFile(const std::string& name, const std::function<bool(TSearchFileText& file)>& read)
{
    const TSearchSettings& s = request_.Settings;
    const bool replace = s.Replacing && !s.Confirm;
    SetCurrent(name);
    TMatchGroupCollectionItem* group = nullptr;
    std::string replaced;
    bool goOn;
    if (const TSearchWindowText* w = WindowOf(name)) {
        if (!windowsSearched_.insert(name).second)
            return true;
        goOn = SearchText(name, w->Text, false, group);
        if (group->Count() > 0 && replace && ApplyReplacements(s, *group, w->Text, replaced, result_.Counters))
            result_.WindowTexts.push_back({w->Window, std::move(replaced), group});
        return goOn;
    }
    // A file that cannot be read is passed over, as is a real file met again through a link.
    if (!read(file_))
        return true;
    goOn = SearchText(name, file_.Text(), false, group);
    if (group->Count() > 0 && replace && ApplyReplacements(s, *group, file_.Text(), replaced, result_.Counters) &&
        WriteBack(name, file_, replaced))
        result_.Groups.Delete(group);
    return goOn;
}

void TSearchRun::SearchFiles(const std::vector<std::string>& files)
{
    for (const std::string& name : files)
        if (Stopped() ||
            !SearchFile(name, [&](TSearchFileText& file) { return ReadSearchFile(name, file, &visited_); }))
            break;
}

void TSearchRun::SearchFolder()
{
    WalkFiles(request_.Folder, request_.SubDirs, request_.Settings.Masks, &cancel_,
              [this](int folderFd, const std::string& name, const std::string& path) {
                  return !Stopped() && SearchFile(path, [&](TSearchFileText& file) {
                      return ReadSearchFileAt(folderFd, name, file, &visited_);
                  });
              });
}

void TSearchRun::ReplaceGroups()
{
    result_.Groups.TakeFrom(request_.Groups);
    const TSearchSettings& s = request_.Settings;
    std::string replaced;
    std::set<const TMatchGroupCollectionItem*> written;
    for (size_t i = 0; i < result_.Groups.Count() && !Stopped(); ++i) {
        TMatchGroupCollectionItem* group = result_.Groups.Items(i);
        SetCurrent(group->Filename);
        const size_t window = i < request_.GroupWindows.size() ? request_.GroupWindows[i] : std::string::npos;
        if (window < request_.Windows.size()) {
            const TSearchWindowText& w = request_.Windows[window];
            if (ApplyReplacements(s, *group, w.Text, replaced, result_.Counters))
                result_.WindowTexts.push_back({w.Window, std::move(replaced), group});
            continue;
        }
        // A file that cannot be opened keeps its group.
        if (ReadSearchFile(group->Filename, file_, &visited_) &&
            ApplyReplacements(s, *group, file_.Text(), replaced, result_.Counters) &&
            WriteBack(group->Filename, file_, replaced))
            written.insert(group);
    }
    result_.Groups.DeleteIf([&](const TMatchGroupCollectionItem& g) { return written.count(&g) > 0; });
}
