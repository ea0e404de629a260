// The state the program remembers by itself in "autoconf.ini": histories, last values, the reopen list.
#pragma once
#include "window_placement.h"
#include <cstdint>
#include <string>
#include <vector>

class TAutoOptions {
public:
    // Reads every key; a missing file or key gives the defaults. [StdValues] keeps the present values as defaults.
    void Load(const std::string& fileName);
    // Writes every key into the file, keeping the sections of others. EFCreateError when it cannot be written.
    void Save(const std::string& fileName) const;

    int32_t Parser = 1;                     // [Syntax]
    bool TabHiding = false;                 // [ToolWindows]
    std::string ToolWindows;                // [ToolWindows], comma text
    bool AspectRatio = true;                // [Images]
    int32_t JPEGQuality = 60;
    int32_t ResizeFilter = 0;
    std::string Urls;                       // [ESI], written quoted
    bool Entities = false;                  // [XML]
    std::string Infourls;                   // [PHP], comma text
    int32_t Page = 0;                       // [TagEdit]
    std::vector<std::string> SearchPattern; // [Search], written quoted, most recent first
    std::vector<std::string> ReplacePattern;
    std::vector<std::string> SearchFileFilters;
    bool CaseSensitive = false, RegEx = false, WholeWords = false, SingleLine = false, MultiLine = false,
         Ungreedy = false, FromCursor = false, ReplaceRegEx = false;
    bool SubDirs = true, ReplaceConfirm = true;
    int32_t WhereMode = 0;
    std::string DirTree;                    // [StdValues]
    int32_t DirTreeStyle = 0;
    std::string ColorAss = "#000000";       // the colour assistant's colour text
    std::vector<std::string> ReOpenFiles;   // [ReOpenFiles] F1..
    std::vector<std::string> CVSCommitMsg;  // [CVSCommitMsg] M1..
    std::vector<std::string> PalFiles;      // [PalFiles] M1..
    TWindowPlacementRec DiffWin;            // [DiffWin]
};

// A numbered list section: the value of each of its lines in file order, whatever the keys.
std::vector<std::string> ReadNumberedList(const TIniFile& ini, std::string_view section);
// Erases the section and writes the entries under prefix + 1, prefix + 2, ...
void WriteNumberedList(TIniFile& ini, std::string_view section, char prefix, const std::vector<std::string>& entries);
