// One search or replace run over document texts, files or a folder, on a worker thread of its own: the
// windows' texts are taken before it starts and their new texts handed back after it ends, so the run
// itself touches nothing but files and its own result.
#pragma once
#include "assist/search/match_groups.h"
#include "assist/search/search_engine.h"
#include "assist/search/search_files.h"
#include "platform/safe_file.h"
#include "platform/worker_threads.h"
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// A document window's text, taken on the user-interface thread. Window is the caller's number for it.
struct TSearchWindowText {
    size_t Window = 0;
    std::string FileName; // "" for an unnamed document
    std::string Text;     // LF line breaks
    // What its file is when the text was taken (unknown: the file is gone or unnamed); a file a run meets
    // is the window's when it is the same file, whatever name led to it.
    TFileId Id;
    // The code page of the window's document.
    TTextPage Page;
};

enum class TSearchRunKind {
    Texts,        // the window texts in order, the first with the start and stop offsets
    Files,        // the file list; a file open in a window is searched in the window's text
    Folder,       // the folder's files, then as Files
    ReplaceGroups // the groups handed over, each replaced in its window's text or its file
};

struct TSearchRunRequest {
    TSearchRunKind Kind = TSearchRunKind::Texts;
    // Compiled by the caller, so that an expression's error is reported before a run starts; its settings
    // become Settings. ReplaceGroups needs none.
    std::unique_ptr<TTextSearcher> Searcher;
    TSearchSettings Settings;
    std::vector<TSearchWindowText> Windows;
    // Folder: a replacement writes only files whose real path lies inside it.
    std::string Folder; // with a trailing "/"
    bool SubDirs = false;
    std::vector<std::string> Files;
    // Files: the real folder each may be written in ("" or missing: no limit), as the groups it came from had.
    std::vector<std::string> FileRoots;
    // The matches a run may hold.
    int64_t MatchCap = kMaxRunMatches;
    // Folder: the files a search may have handed to its workers and not taken back.
    size_t FolderWindow = 4096;
    // ReplaceGroups: the groups, and for each the index in Windows of its window's text (npos: its file).
    TMatchGroupCollection Groups;
    std::vector<size_t> GroupWindows;
    // How a replaced file is written; raises on failure, leaving the old file whole. Without one the run
    // writes its files as one safe batch, each counted as written once its folder is synced at the end.
    std::function<void(const std::string& path, std::string_view bytes)> WriteFile;
};

// A window's new text, for the user-interface thread to set; Group goes when that succeeded.
struct TWindowReplacement {
    size_t Window = 0;
    std::string Text;
    TMatchGroupCollectionItem* Group = nullptr;
    int64_t Replaced = 0; // the matches replaced in Text, counted once the window has it
};

// Why a file was left as it was.
enum class TLeftReason {
    TooLarge,      // more than kMaxWholeFileSize bytes: not searched
    Incomplete,    // the search of it ended early, so not all of its matches are known: not rewritten
    OutsideFolder, // reached through a link, it lies outside the folder searched: searched, not rewritten
    CodePage,      // the replacement holds a character that its code page lacks: not rewritten
    Changed,       // it changed since the search, so that its matches are not those listed: not rewritten
};

struct TSearchRunResult {
    TMatchGroupCollection Groups;
    // The window whose text each group of a Texts run was found in.
    std::vector<std::pair<TMatchGroupCollectionItem*, size_t>> GroupWindows;
    TSearchCounters Counters;
    std::vector<TWindowReplacement> WindowTexts;
    std::vector<std::pair<std::string, std::string>> Failed; // a file that could not be written, and why
    std::vector<std::string> Skipped;                        // holds a NUL or is not text: never rewritten
    std::vector<std::string> LimitHit;                       // searched up to an expression's match limit
    std::vector<std::pair<std::string, TLeftReason>> Left;   // left as it was, and why
    std::vector<std::pair<std::string, std::string>> Unreadable; // could not be opened or read, and why
    bool Cancelled = false;
    bool MatchCap = false; // ended at the request's MatchCap
    // Why the run's thread could not start ("" when it ran): nothing was searched or written, and the
    // groups handed over to a replacement are back in Groups.
    std::string NotStarted;
};

struct TFolderSlot;

class TSearchRun {
public:
    explicit TSearchRun(TSearchRunRequest request);
    // Cancels a run still going and waits for it.
    ~TSearchRun();
    TSearchRun(const TSearchRun&) = delete;
    TSearchRun& operator=(const TSearchRun&) = delete;

    // Runs on a worker thread; finished is called on that thread when the result is complete. When the
    // thread cannot start, the result says so at once, finished is called here, and false comes back.
    bool Start(std::function<void()> finished = {});
    // Runs in the calling thread.
    void Run();
    void Cancel() { cancel_.store(true); }
    bool CancelRequested() const { return cancel_.load(); }
    // Waits for a started run.
    void Wait();
    bool Finished() const { return finished_.load(); }
    // The file being searched now.
    std::string CurrentFile() const;

    // Complete once Finished; the caller takes what it needs.
    TSearchRunResult& Result() { return result_; }
    const TSearchRunRequest& Request() const { return request_; }

private:
    void SetCurrent(const std::string& name);
    bool Stopped() const { return cancel_.load(std::memory_order_relaxed) || stop_; }
    bool ReplacesInScan() const { return request_.Settings.Replacing && !request_.Settings.Confirm; }
    void SearchTexts();
    void SearchFiles();
    void SearchFolder();
    // A search without replacement: files read and searched by workers, their results taken in walk order;
    // false, with nothing done, when no worker could start.
    bool SearchFolderSideBySide();
    void TakeFolderResult(TFolderSlot& slot);
    // Names a folder the walk could not list.
    TUnreadableFolder UnreadableFolder();
    // One file of a Files or Folder run; read reads it into file_. False when the run is to stop.
    bool SearchFile(const std::string& name, const TFileId& id, const std::function<TFileRead(TSearchFileText& file)>& read);
    void ReplaceGroups();
    // Searches one text (a window's, else file_'s) into a new group for name, limited to root_; false when
    // the run is to stop.
    bool SearchText(const std::string& name, std::string_view text, bool offsets, bool window,
                    TMatchGroupCollectionItem*& group);
    // The group's matches replaced in text; false (the file named in Left when it must be left as it was)
    // when nothing is to change. target becomes the path to write: the real path inside the group's root.
    // replaced gets the number of matches replaced in out, splices_ the stretches replaced.
    bool Replace(const TMatchGroupCollectionItem& group, std::string_view text, std::string& out, std::string* target,
                 int64_t& replaced);
    // The group searched again in text (RecheckGroup): false, the file named in Left, when its matches
    // changed; else fresh holds what to replace, with the group's name and root.
    bool Recheck(TTextSearcher& searcher, const TMatchGroupCollectionItem& group, std::string_view text,
                 TMatchGroupCollectionItem& fresh);
    // The group's name now leads through a link to another file than the one searched.
    bool SwappedForLink(const TMatchGroupCollectionItem& group, const TFileId& now) const;
    // Writes a file with the stretches of splices_ replaced, every other byte kept; written is called (now, or
    // when the run's writes are finished) once it is.
    void WriteBack(const std::string& name, const std::string& target, const TSearchFileText& file,
                   std::function<void()> written);
    // The batched writes on disk and told.
    void FinishWrites();
    // The window whose file this is (the same file, or the same name where either is unknown); nullptr when none.
    const TSearchWindowText* WindowOf(const std::string& name, const TFileId& id) const;
    // The root a window's group keeps when the run met its file as met: none when the file has a name
    // inside root_ (a hard link there is the file's own name), else root_, so that a replacement leaves it.
    std::string WindowRoot(const std::string& met, const TSearchWindowText& window) const;
    // Reads a file that names no window: false (named in Left when too large) when there is nothing to search.
    bool ReadFile(const std::string& name, TFileRead read);

    TSearchRunRequest request_;
    TSearchRunResult result_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> finished_{false};
    bool stop_ = false; // the match cap
    TVisitedFiles visited_;
    std::set<size_t> windowsSearched_;
    TSearchFileText file_;
    std::string root_; // the real folder files of this run may be written in ("" for no limit)
    TTextPage page_; // how the text searched now is written
    std::vector<TTextSplice> splices_; // what the last Replace replaced
    std::unique_ptr<TMatchGroupCollectionItem> scratch_; // the group of the file being searched
    std::unique_ptr<TSafeFileBatch> batch_;
    std::set<const TMatchGroupCollectionItem*> written_; // groups whose files were written
    mutable std::mutex currentLock_;
    std::string current_;
    TWorkerThreads thread_;
};
