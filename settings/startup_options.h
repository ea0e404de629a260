// The command line: the files to open and the words that skip loading steps at start.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

enum TStartUpSkip {
    skSnippets, skTagInsp, skPHPFuncs, skPlugins, skDir2Url, skEntities, skPrograms, skFavorites, skTemplates,
    skHighlighting, skFileProfiles, skCount
};

// The words after "--i=", in the order of TStartUpSkip.
extern const std::array<const char*, skCount> kStartUpSkipWords;

class TStartUpOptions {
public:
    // The arguments of this process (without the program itself).
    void ParseCommandLine();
    void ParseArguments(const std::vector<std::string>& args);
    bool Skips(TStartUpSkip word) const { return Skip[word]; }

    std::vector<std::string> Files;
    // Names that are neither a start-up word nor anything that exists, as given (trimmed).
    std::vector<std::string> Missing;
    std::array<bool, skCount> Skip{};
};
