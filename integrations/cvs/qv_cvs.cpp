/*
 * Lists a folder with the CVS state of its items. SetDirectory and Refresh drop what was read
 * before; ReadWorkingCopy then loads the administration files, ReadEntries turns the "Entries"
 * lines into entries with a first state, ScanFolder settles that state by file times and adds
 * unlisted items, and SortEntries orders the list. mergeTimes runs parallel to the entries by
 * index, so sorting has to come last. Two free functions cut the password out of a CVS root and
 * match names against ignore patterns.
 */
#include "qv_cvs.h"
#include "integrations/cvs/cvs_date.h"
#include "platform/codepage.h"
#include "platform/exceptions.h"
#include "platform/safe_file.h"
#include "platform/strutil.h"
#include <QCollator>
#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unordered_map>

namespace {

// No working folder has administration files this large; a bigger one is damage.
constexpr int64_t kMaxAdminFileSize = int64_t(64) << 20;
// Entries times are whole seconds; file systems that keep two-second times round either way.
constexpr int64_t kTimeTolerance = 2;

bool StatPath(const std::string& path, struct stat& st)
{
    // lstat steps in when a link's target is gone, so that a dangling link is still listed.
    return ::stat(path.c_str(), &st) == 0 || ::lstat(path.c_str(), &st) == 0;
}

bool IsFolder(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string WithSlash(std::string path)
{
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

std::string FirstLine(const std::string& path)
{
    const std::string text = ReadWholeFile(path, kMaxAdminFileSize);
    const auto lines = SplitAdminFileLines(text);
    return lines.empty() ? std::string() : std::string(lines.front());
}

// Whether a CVS date lies within the tolerance of a file time (seconds since the epoch, UTC).
bool IsNearFileTime(std::string_view cvsDate, int64_t fileTime)
{
    const QDateTime listed = ParseCVSDate(cvsDate);
    // A listed 08:03:09 is near a file time of 08:03:11 but not of 08:03:12. Text that is no date
    // is near no time.
    return listed.isValid() && std::llabs(listed.toSecsSinceEpoch() - fileTime) <= kTimeTolerance;
}

size_t CharLength(std::string_view text, size_t at)
{
    return size_t(Utf8SequenceLength(reinterpret_cast<const unsigned char*>(text.data()) + at, text.size() - at));
}

} // namespace

void TqvCVS::SetDirectory(const std::string& value)
{
    // A one-character value such as "/" is treated like a missing folder: the state is emptied and
    // OnDirectoryChanged is not called.
    if (value.size() > 1 && IsFolder(value)) {
        const std::string folder = WithSlash(value);
        // The slash is added before the comparison, so "/a/b" and "/a/b/" count as the same
        // folder, which is not read again.
        if (folder != directory_) {
            directory_ = folder;
            Refresh();
        }
        return;
    }
    directory_.clear();
    ClearReadState();
}

void TqvCVS::ClearReadState()
{
    isCVS_ = false;
    cvsDirectory_.clear();
    cvsRoot_.clear();
    cvsRepository_.clear();
    readError_.clear();
    ignorePatterns_.clear();
    entries_.Clear();
}

void TqvCVS::Refresh()
{
    ClearReadState();
    if (!directory_.empty() && IsFolder(directory_)) {
        cvsDirectory_ = WithSlash(directory_) + "CVS/";
        if (IsFolder(cvsDirectory_)) {
            try {
                ReadWorkingCopy();
            } catch (const Exception& e) {
                // Copied because ClearReadState empties it. What was read before the failure is
                // dropped; the path and the message stay.
                const std::string cvsDirectory = cvsDirectory_;
                ClearReadState();
                cvsDirectory_ = cvsDirectory;
                readError_ = e.what();
            }
        }
    }
    if (OnDirectoryChanged)
        OnDirectoryChanged(*this);
}

void TqvCVS::ReadWorkingCopy()
{
    const std::string root = cvsDirectory_ + "Root";
    const std::string repository = cvsDirectory_ + "Repository";
    const std::string entries = cvsDirectory_ + "Entries";
    // A folder without all three files is no working copy, which is not an error: isCVS_ stays
    // false and readError_ empty.
    if (!IsFile(root) || !IsFile(repository) || !IsFile(entries))
        return;
    cvsRoot_ = FirstLine(root);
    cvsRepository_ = FirstLine(repository);
    const std::string ignoreFile = directory_ + ".cvsignore";
    if (IsFile(ignoreFile)) {
        const std::string text = ReadWholeFile(ignoreFile, kMaxAdminFileSize);
        for (std::string_view line : SplitAdminFileLines(text)) {
            if (!Trim(line).empty())
                ignorePatterns_.emplace_back(line);
        }
    }
    std::vector<std::string> mergeTimes;
    ReadEntries(ReadWholeFile(entries, kMaxAdminFileSize), mergeTimes);
    isCVS_ = true;
    ScanFolder(mergeTimes);
    SortEntries();
}

// mergeTimes receives, for each entry, the text after the "+" of a merge timestamp.
void TqvCVS::ReadEntries(std::string_view text, std::vector<std::string>& mergeTimes)
{
    for (std::string_view line : SplitAdminFileLines(text)) {
        const auto parsed = ParseCVSEntriesLine(line);
        if (!parsed)
            continue;
        TCVSEntry& entry = entries_.Add();
        std::string mergeTime;
        entry.FileName = parsed->Name;
        if (parsed->isFolder) {
            entry.SetIsFolder(true);
            entry.CVSState = cvsInCVS;
        } else {
            // The kind is set first: a new entry counts as a folder, and SetIsBinary drops the
            // flag on a folder.
            entry.SetIsFile(true);
            entry.Version = parsed->Revision;
            entry.Modified = parsed->Timestamp;
            entry.TagStr = parsed->Tag;
            entry.SetIsBinary(parsed->Options == "-kb");
            const size_t plus = entry.Modified.find('+');
            // Tested before the "+", so a missing file keeps its whole timestamp.
            if (!IsFile(directory_ + parsed->Name)) {
                entry.CVSState = cvsMissing;
            } else if (plus == std::string::npos) {
                entry.CVSState = cvsInCVS;
            } else {
                // A provisional state that ScanFolder can change to cvsModified. "Result of
                // merge+Sun Jan  5 08:03:09 2003" leaves "Result of merge" in Modified and the
                // date in mergeTime.
                entry.CVSState = cvsConflict;
                mergeTime = entry.Modified.substr(plus + 1);
                entry.Modified.resize(plus);
            }
        }
        // Added for folders and plain files too, as an empty text, to keep the indexes in step
        // with entries_.
        mergeTimes.push_back(std::move(mergeTime));
    }
}

void TqvCVS::ScanFolder(const std::vector<std::string>& mergeTimes)
{
    std::unordered_map<std::string, int> listed; // by name, to the first entry of it
    // Run backwards so that, of several entries with one name, the first overwrites the others.
    for (int i = entries_.Count() - 1; i >= 0; --i)
        listed[entries_.Items(i).FileName] = i;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(directory_.c_str()), ::closedir);
    if (!dir)
        return;
    struct Item {
        std::string name;
        bool folder;
        int64_t time;
    };
    std::vector<Item> items;
    while (const dirent* found = ::readdir(dir.get())) {
        const std::string name = found->d_name;
        struct stat st;
        if (name == "." || name == ".." || name == "CVS" || !StatPath(directory_ + name, st))
            continue;
        items.push_back({name, S_ISDIR(st.st_mode), int64_t(st.st_mtim.tv_sec)});
    }
    for (const Item& item : items) {
        const QDateTime utc = QDateTime::fromSecsSinceEpoch(item.time, Qt::UTC);
        const auto at = listed.find(item.name);
        if (at == listed.end()) {
            TCVSEntry& entry = entries_.Add();
            entry.FileName = item.name;
            entry.Modified = FormatCVSDate(utc.toLocalTime());
            entry.SetIsFolder(item.folder);
            entry.CVSState = IsIgnored(item.name) ? cvsIgnored : cvsNotInCVS;
            continue;
        }
        TCVSEntry& entry = entries_.Items(at->second);
        entry.ModifiedLocal = FormatCVSDate(utc);
        if (!entry.isFile() || item.folder)
            continue;
        // listed was filled before unlisted items were added, so its indexes lie within
        // mergeTimes.
        const std::string& mergeTime = mergeTimes[size_t(at->second)];
        if (entry.CVSState == cvsConflict) {
            // A conflict stands while the file has one of the two recorded times; a time away from
            // both makes it modified.
            if (!IsNearFileTime(entry.Modified, item.time) && !IsNearFileTime(mergeTime, item.time))
                entry.CVSState = cvsModified;
        } else if (!IsNearFileTime(entry.Modified, item.time)) {
            entry.CVSState = cvsModified;
        }
    }
}

void TqvCVS::SortEntries()
{
    // Compared one pair at a time: in the C locale Qt's sort keys ignore the case setting.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<TCVSEntry>& list = entries_.items_;
    std::vector<size_t> order(list.size());
    std::vector<QString> names;
    names.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        order[i] = i;
        names.push_back(BytesToQString(list[i].FileName));
    }
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const TCVSEntry& x = list[a];
        const TCVSEntry& y = list[b];
        if (x.isFolder() != y.isFolder())
            return x.isFolder();
        // The higher enumerator comes first: conflicts, then modified files, with ignored items at
        // the end.
        if (x.CVSState != y.CVSState)
            return x.CVSState > y.CVSState;
        if (const int byName = collator.compare(names[a], names[b]))
            return byName < 0;
        // Names that differ in case alone can compare equal above. The bytes settle their order,
        // since std::sort promises none for equal items.
        return x.FileName < y.FileName;
    });
    std::vector<TCVSEntry> sorted;
    sorted.reserve(list.size());
    for (size_t i : order)
        sorted.push_back(std::move(list[i]));
    list = std::move(sorted);
}

bool TqvCVS::IsIgnored(std::string_view name) const
{
    return std::any_of(ignorePatterns_.begin(), ignorePatterns_.end(),
                       [&](const std::string& pattern) { return MatchCVSIgnorePattern(name, pattern); });
}

std::string CVSRootForDisplay(std::string_view root)
{
    size_t start = 0;
    if (root.starts_with(':')) {
        const size_t methodEnd = root.find(':', 1);
        if (methodEnd == std::string_view::npos)
            return std::string(root);
        start = methodEnd + 1;
    }
    const std::string_view rest = root.substr(start);
    // The password ends at the "@" before the path; a path can hold "@" too, a password "/".
    const size_t slash = rest.find('/');
    // In "user:pw@host:/path" this finds the "@" at 7, the last one before the "/" at 13, and the
    // result is "user@host:/path".
    size_t at = slash == std::string_view::npos ? std::string_view::npos : rest.rfind('@', slash);
    // Reached, for one, when the password holds the first "/", as in "user:p/w@host:/path".
    if (at == std::string_view::npos)
        at = rest.rfind('@');
    const size_t colon = rest.find(':');
    // With the first colon after the "@", as in "user@host:/path", there is no password to cut.
    if (at == std::string_view::npos || colon == std::string_view::npos || colon > at)
        return std::string(root);
    return std::string(root.substr(0, start)) + std::string(rest.substr(0, colon)) + std::string(rest.substr(at));
}

bool MatchCVSIgnorePattern(std::string_view name, std::string_view pattern)
{
    // One pass with a return to the last "*": at most name × pattern steps, whatever the stars.
    size_t n = 0, p = 0;
    size_t starPattern = std::string_view::npos, starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            // The star matches nothing at first; the pattern position after it and the place in
            // the name are kept for a retry.
            starPattern = ++p;
            starName = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            n += CharLength(name, n);
            ++p;
        } else if (p < pattern.size() && pattern[p] == name[n]) {
            ++n;
            ++p;
        } else if (starPattern != std::string_view::npos) {
            // A mismatch lets the last star take one more character: "*.o" against "ab.o" fails at
            // "a" and "b", then matches from ".o" on. Earlier stars need no retry, since the last
            // one can absorb whatever they would.
            starName += CharLength(name, starName);
            n = starName;
            p = starPattern;
        } else {
            return false;
        }
    }
    // The name is used up, so the rest of the pattern may hold only stars: "a*" matches "a", "a*b"
    // does not.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}
