// The entries of a CVS working folder: their states, the list the reader fills, one "Entries" line parsed.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum TCVSFileState { cvsIgnored, cvsNotInCVS, cvsReadOnly, cvsInCVS, cvsMissing, cvsModified, cvsConflict };

class TCVSEntry {
public:
    std::string FileName;      // without folder
    std::string Version;       // the revision; empty for items that CVS does not list
    std::string Modified;      // the listed timestamp (before a "+"), or the local file time of an unlisted item
    std::string ModifiedLocal; // the file time in UTC, for listed items found on disk
    TCVSFileState CVSState = cvsIgnored;
    std::string TagStr;        // the last field of the "Entries" line

    bool isFile() const { return isFile_; }
    void SetIsFile(bool value) { isFile_ = value; }
    bool isFolder() const { return !isFile_; }
    void SetIsFolder(bool value) { isFile_ = !value; }
    // Only a file can be binary; the flag set on a folder is dropped.
    bool isBinary() const { return isFile_ && binary_; }
    void SetIsBinary(bool value) { binary_ = isFile_ && value; }

private:
    bool isFile_ = false;
    bool binary_ = false;
};

class TCVSEntries {
public:
    int Count() const { return int(items_.size()); }
    // Exception "List index out of bounds (%d)" outside 0..Count()-1.
    const TCVSEntry& Items(int index) const;
    TCVSEntry& Items(int index);
    TCVSEntry& Add();
    void Clear() { items_.clear(); }

private:
    friend class TqvCVS;
    std::vector<TCVSEntry> items_;
};

// One line of a folder's "Entries" file: "/name/revision/timestamp/options/tag" or "D/name/...".
struct TCVSEntriesLine {
    bool isFolder = false;
    std::string Name;
    std::string Revision;
    std::string Timestamp;
    std::string Options;
    std::string Tag; // everything after the fifth "/", further "/" included
};

// The line trimmed and cut into its fields; nothing for a line of another form, a file line with fewer
// than five "/", and a name that could leave the folder (empty, ".", "..", or holding a NUL byte).
std::optional<TCVSEntriesLine> ParseCVSEntriesLine(std::string_view line);

// The lines of an administration file: split at LF, each line's trailing CR dropped; a last line
// without LF counts when it is not empty.
std::vector<std::string_view> SplitAdminFileLines(std::string_view text);
