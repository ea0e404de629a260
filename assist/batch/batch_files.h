// The batch tools over a folder's files: the listing by a mask, renaming to small letters and refreshing
// the edit-side include blocks, with the counts the report is made of.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// "*" in the text: the text; else "*" + text + "*" (plain text matches names holding it, "" every name).
std::string BatchMask(const std::string& text);

// Calls found with folder + name for every file below folder whose name matches mask (case-sensitive),
// in folder order; names beginning with "." are skipped, symbolically linked folders never entered nor
// listed, version-control folders left out, and sub-folders only with subfolders. Ends early when stop is
// set. Returns the number of version-control folders left out.
int64_t ListBatchFiles(const std::string& folder, const std::string& mask, bool subfolders,
                       const std::atomic<bool>& stop, const std::function<void(const std::string& file)>& found);

enum class TBatchOutcome { boUnchanged, boChanged, boFailed, boOutside };

// The file's name in small ASCII letters, in its folder. Only a regular file is renamed (a link, even to a
// folder, keeps the name pages refer to). An existing file of that name is never replaced (on a
// case-sensitive file system "a.txt" beside "A.txt" is another file): that counts as failed.
TBatchOutcome LowercaseFileName(const std::string& file, std::string* newName = nullptr);

// What the refresh of one file's text needs of the program.
struct TIncludeRefresh {
    // The folder the files were listed from: a file whose real path lies outside it (a link leading out)
    // is never written, nor is its open document changed. Empty: no such limit.
    std::string Folder;
    // The folder of the site the file's folder belongs to; includes outside it are refused.
    std::function<std::string(const std::string& folder)> SiteRoot;
    // An open text document of the file refreshes its own text (the count of refreshed blocks, with the
    // refused includes added to refused); nullopt when the file is not open.
    std::function<std::optional<int>(const std::string& file, const std::string& siteRoot,
                                     std::vector<std::string>& refused)>
        RefreshOpen;
    // The line ends of a file that had none of its own ([Editor] UnixLineBreaks): LF, else CR LF.
    bool UnixLineBreaks = true;
};

// Refreshes the date and file blocks of a file (or of its open document): changed when a block was
// refreshed. The file is written back with its own line ends (its first line break decides), the
// included texts' too. A file holding a NUL or binary bytes, one without its owner's write bit, or one that cannot
// be read or written fails and stays byte for byte; one outside how.Folder is outside and stays too.
TBatchOutcome RefreshFileIncludes(const std::string& file, const TIncludeRefresh& how, std::vector<std::string>& refused);

// A run over the ticked files, the progress reported after each file (ticked or not).
struct TBatchResult {
    int Changed = 0;
    int64_t FoldersLeftOut = 0; // version-control folders the listing left out
    bool Error = false;
    std::vector<std::string> Failed;  // files
    std::vector<std::string> Outside; // files whose links lead outside the folder listed
    std::vector<std::string> Refused; // included files outside their site
};
TBatchResult RunBatch(const std::vector<std::string>& files, const std::vector<bool>& ticked,
                      const std::function<TBatchOutcome(const std::string& file, TBatchResult& result)>& apply,
                      const std::function<void(int percent)>& progress);

// The report's text and whether it warns: "%d file(s) renamed" / "%d file(s) changed." / "No files
// changed." / the error; failed files and refused includes turn it into a warning naming up to 10 of them.
struct TBatchReport {
    std::string Text;
    enum { Information, Warning, Error } Kind = Information;
};
TBatchReport MakeBatchReport(const TBatchResult& result, bool renaming);
