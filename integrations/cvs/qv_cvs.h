// The CVS working-copy reader: the administration files of one folder and the state of its items.
#pragma once
#include "integrations/cvs/cvs_entries.h"
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TqvCVS {
public:
    // A value longer than one character naming an existing folder is stored with a trailing "/" and read
    // when it differs from the current one; any other value empties Directory and the read state.
    void SetDirectory(const std::string& value);
    const std::string& Directory() const { return directory_; }
    const std::string& CVSDirectory() const { return cvsDirectory_; }
    // The first line of "Root" as it stands; it can hold a password, so show CVSRootForDisplay of it.
    const std::string& CVSRoot() const { return cvsRoot_; }
    const std::string& CVSRepository() const { return cvsRepository_; }
    const TCVSEntries& CVSEntries() const { return entries_; }
    bool isCVS() const { return isCVS_; }
    // Why the administration files of a working folder could not be read; empty after a good read.
    const std::string& ReadError() const { return readError_; }

    // Reads the folder again and raises OnDirectoryChanged, always.
    void Refresh();

    std::function<void(TqvCVS& sender)> OnDirectoryChanged;

private:
    void ClearReadState();
    void ReadWorkingCopy();
    void ReadEntries(std::string_view text, std::vector<std::string>& mergeTimes);
    void ScanFolder(const std::vector<std::string>& mergeTimes);
    void SortEntries();
    bool IsIgnored(std::string_view name) const;

    std::string directory_;
    std::string cvsDirectory_;
    std::string cvsRoot_;
    std::string cvsRepository_;
    std::string readError_;
    TCVSEntries entries_;
    bool isCVS_ = false;
    std::vector<std::string> ignorePatterns_;
};

// A root without the password it may hold (":pserver:user:secret@host:/path" gives ":pserver:user@host:/path").
std::string CVSRootForDisplay(std::string_view root);

// The ".cvsignore" rule: "?" is any one character, "*" any run of characters; the rest matches itself,
// case-sensitively, over the whole name.
bool MatchCVSIgnorePattern(std::string_view name, std::string_view pattern);
