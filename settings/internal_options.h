// The built-in tables: accented letters with their entity names, window sizes, language codes, the open filter.
#pragma once
#include <string>
#include <vector>

class TInternalOptions {
public:
    TInternalOptions();
    // Handed "intconf.ini", and reads nothing from it.
    void Load(const std::string& fileName);

    // U+00C0 .. U+00FF without U+00D0, U+00D7 and U+00F7, each as its UTF-8 text, in code order.
    std::vector<std::string> AccentedLetters;
    // "&Agrave;" .. "&yuml;", one for each accented letter.
    std::vector<std::string> EntityNames;
    std::vector<std::string> WindowSizes;
    std::vector<std::string> LanguageCodes;
    std::string OpenDialogFilter;
};
