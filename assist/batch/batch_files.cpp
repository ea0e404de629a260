/*
 * Finds the files of a batch, changes them one by one and words the outcome for the user.
 * ListBatchFiles reports matching paths to a callback; RunBatch applies a given operation to the
 * ticked files and sorts each outcome into a TBatchResult, which MakeBatchReport turns into text.
 * LowercaseFileName and RefreshFileIncludes each handle one file and return such an outcome. A
 * file that fails doesn't stop the batch, while an exception does.
 */
#include "batch_files.h"
#include "assist/webutil/esi_funcs.h"
#include "assist/webutil/web_func.h"
#include "platform/byte_folder.h"
#include "platform/strutil.h"
#include "platform/exceptions.h"
#include "platform/line_breaks.h"
#include "platform/safe_file.h"
#include "settings/phrase_lookup.h"
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// stat follows links, so this is also true for a link that leads to a folder.
bool IsFolder(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// folder must end with a slash, as names are appended to it directly. Subfolders are collected and
// entered after closedir, so one directory handle is open at a time however deep the tree, and a
// folder's own files are reported before those below it. A folder that can't be opened is passed
// over.
void ListFolder(const std::string& folder, const std::string& mask, bool subfolders, const std::atomic<bool>& stop,
                const std::function<void(const std::string&)>& found, int64_t& leftOut)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> folders;
    while (!stop.load()) {
        const dirent* entry = readdir(dir);
        if (!entry)
            break;
        const std::string name = entry->d_name;
        if (name.empty())
            continue;
        const std::string path = folder + name;
        struct stat st {};
        // lstat: a link to a folder is no folder here, so a loop of links ends.
        if (lstat(path.c_str(), &st) != 0)
            continue;
        // Tested before the dot names, or a version control folder starting with a dot would be
        // skipped without being counted. It counts as left out only when subfolders were wanted.
        if (S_ISDIR(st.st_mode) && IsVersionControlFolder(name)) {
            leftOut += subfolders ? 1 : 0;
            continue;
        }
        // This drops hidden entries and also "." and "..", which would otherwise lead the search
        // round in circles.
        if (name[0] == '.')
            continue;
        if (S_ISDIR(st.st_mode)) {
            if (subfolders)
                folders.push_back(path + "/");
        } else if (S_ISLNK(st.st_mode) && IsFolder(path)) {
            // A link to a folder is no file of the batch.
        } else if (MatchWildcard(name, mask)) {
            found(path);
        }
    }
    closedir(dir);
    for (const std::string& sub : folders) {
        if (stop.load())
            return;
        ListFolder(sub, mask, subfolders, stop, found, leftOut);
    }
}

bool HasNul(const std::string& bytes) { return bytes.find('\0') != std::string::npos; }

} // namespace

// Text without a star matches anywhere in the name: "htm" becomes "*htm*", while "*.htm" stays as
// it is.
std::string BatchMask(const std::string& text)
{
    return text.find('*') != std::string::npos ? text : "*" + text + "*";
}

// Returns how many version control folders were skipped. An empty folder name lists nothing.
int64_t ListBatchFiles(const std::string& folder, const std::string& mask, bool subfolders,
                       const std::atomic<bool>& stop, const std::function<void(const std::string&)>& found)
{
    int64_t leftOut = 0;
    if (!folder.empty())
        ListFolder(AddTrailingDelimiter(folder), mask, subfolders, stop, found, leftOut);
    return leftOut;
}

// Changes the last part of the path alone: "/site/IMG/Logo.GIF" becomes "/site/IMG/logo.gif".
// lstat keeps links out, as a link is no regular file to it. newName is written only after a
// successful rename.
TBatchOutcome LowercaseFileName(const std::string& file, std::string* newName)
{
    const size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
    const std::string target = folder + LowerCaseAscii(file.substr(folder.size()));
    struct stat st {};
    if (target == file || lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return TBatchOutcome::boUnchanged;
    if (!RenameEntryNoReplace(file, target))
        return TBatchOutcome::boFailed;
    if (newName)
        *newName = target;
    return TBatchOutcome::boChanged;
}

// Brings the dates and included files in one file up to date. Unlike in the renaming, a link to a
// file is accepted here, but with a folder given, what it leads to must pass RealPathInside.
TBatchOutcome RefreshFileIncludes(const std::string& file, const TIncludeRefresh& how, std::vector<std::string>& refused)
{
    struct stat st {};
    if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return TBatchOutcome::boUnchanged;
    // What the name leads to is written: it must be the folder's own.
    const std::string target = how.Folder.empty() ? file : RealPathInside(file, how.Folder);
    if (target.empty())
        return TBatchOutcome::boOutside;
    const size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string("./") : file.substr(0, slash + 1);
    const std::string root = how.SiteRoot ? how.SiteRoot(folder) : folder;
    // RefreshOpen goes first and may take the file over: a count it returns settles the outcome,
    // and the file on disk is neither read nor written here. Without a value the work goes on with
    // the disk.
    if (how.RefreshOpen)
        if (const std::optional<int> count = how.RefreshOpen(file, root, refused))
            return *count > 0 ? TBatchOutcome::boChanged : TBatchOutcome::boUnchanged;
    if (!(st.st_mode & S_IWUSR))
        return TBatchOutcome::boFailed;
    std::string text;
    try {
        text = ReadWholeFile(file);
    } catch (const Exception&) {
        return TBatchOutcome::boFailed;
    }
    // Written back whole, a binary file would be damaged; a NUL anywhere makes one.
    if (HasNul(text) || !IsTextBytes(text))
        return TBatchOutcome::boFailed;
    // The lines outside the blocks keep their own ends; a block's new lines take the file's first one.
    const TLineBreak own = FileLineBreak(FirstLineBreak(text), how.UnixLineBreaks);
    // Both calls work on text in memory and count what they changed. With a sum of zero nothing is
    // saved, so the file on disk isn't touched.
    const int count = EsiUpdateDates(text) + EsiIncludeFiles(text, folder, root, &refused, own);
    if (count == 0)
        return TBatchOutcome::boUnchanged;
    // Saved under the resolved path, not under the link's name.
    return SaveTextFile(text, target) ? TBatchOutcome::boChanged : TBatchOutcome::boFailed;
}

// A file without an entry in ticked counts as not ticked. apply also gets the result, so it can
// add findings of its own. Unchanged files are not recorded.
TBatchResult RunBatch(const std::vector<std::string>& files, const std::vector<bool>& ticked,
                      const std::function<TBatchOutcome(const std::string&, TBatchResult&)>& apply,
                      const std::function<void(int)>& progress)
{
    TBatchResult result;
    if (progress)
        progress(0);
    try {
        const size_t n = files.size();
        for (size_t i = 0; i < n; ++i) {
            if (i < ticked.size() && ticked[i]) {
                const TBatchOutcome outcome = apply(files[i], result);
                if (outcome == TBatchOutcome::boChanged)
                    ++result.Changed;
                else if (outcome == TBatchOutcome::boFailed)
                    result.Failed.push_back(files[i]);
                else if (outcome == TBatchOutcome::boOutside)
                    result.Outside.push_back(files[i]);
            }
            // Files that aren't ticked move the progress on too. With three files the steps are
            // 33, 67 and 100.
            if (progress)
                progress(std::clamp(int(std::lround(double(i * 100 + 100) / double(n))), 0, 100));
        }
    } catch (const std::exception&) {
        // The remaining files are left undone; what was counted up to here stays in the result.
        result.Error = true;
    }
    // Back to zero at the end, after an exception as well.
    if (progress)
        progress(0);
    return result;
}

TBatchReport MakeBatchReport(const TBatchResult& result, bool renaming)
{
    TBatchReport report;
    TPhraseLookup& phrases = Translator();
    // An error replaces the whole report, so the counts gathered before it are not shown.
    if (result.Error) {
        report.Kind = TBatchReport::Error;
        report.Text = phrases.Translate("Error during batch operation.");
        return report;
    }
    if (result.Changed > 0)
        report.Text = renaming ? phrases.TranslateFmt("%d file(s) renamed", {int64_t(result.Changed)})
                               : phrases.TranslateFmt("%d file(s) changed.", {int64_t(result.Changed)});
    else
        report.Text = phrases.Translate("No files changed.");
    // Names at most ten files, with dots after them from the eleventh on; the number in the
    // heading is still the full one.
    const auto list = [](const std::vector<std::string>& files) {
        std::string text;
        for (size_t i = 0; i < files.size() && i < 10; ++i)
            text += "\n" + files[i];
        if (files.size() > 10)
            text += "\n...";
        return text;
    };
    if (!result.Failed.empty()) {
        report.Kind = TBatchReport::Warning;
        report.Text += "\n\n" + phrases.TranslateFmt("%d file(s) could not be changed:", {int64_t(result.Failed.size())}) + list(result.Failed);
    }
    if (!result.Outside.empty()) {
        report.Kind = TBatchReport::Warning;
        report.Text += "\n\n" + phrases.TranslateFmt("%d file(s) lead outside the folder through a link and were not changed:",
                                                    {int64_t(result.Outside.size())}) + list(result.Outside);
    }
    // Folders left out are mentioned, but don't make the report a warning as the other lists do.
    if (result.FoldersLeftOut > 0)
        report.Text += "\n\n" + phrases.TranslateFmt("%d folders left out", {result.FoldersLeftOut});
    if (!result.Refused.empty()) {
        report.Kind = TBatchReport::Warning;
        report.Text += "\n\n" + phrases.TranslateFmt("%d included file(s) lie outside the site folder and were not read:",
                                                    {int64_t(result.Refused.size())}) + list(result.Refused);
    }
    return report;
}
