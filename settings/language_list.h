// The language files of the library's "lang/" folder as the language chooser lists them, and the user's
// language as a Windows language identifier.
#pragma once
#include <QLocale>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The language identifier (primary language in the low 10 bits, sub-language above) of a locale; a
// language the table does not know gives English (United States).
uint16_t LanguageIdOfLocale(const QLocale& locale);
uint16_t UserDefaultLangID();

// Entries are "file name=display text", the display text being [General] LanguageName (the file name when
// empty) + " (" + LanguageId + ")". They stand in name order; of equal names the one read later comes first.
struct TLanguageList {
    std::vector<std::string> Entries;
    // The file whose LanguageIdNum matches the user's language ("english.lng" when none does) and the
    // index of its entry, -1 when it has none.
    std::string Preselected = "english.lng";
    int Selected = -1;
};

// Reads every "*.lng" file of the folder, in file-name order; a file that cannot be read is passed over.
TLanguageList ReadLanguageList(const std::string& langDir, uint16_t userLangId);

std::string EntryFileName(std::string_view entry);
std::string EntryDisplayText(std::string_view entry);
