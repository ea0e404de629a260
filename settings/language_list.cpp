/*
 * Lists the language files of a folder for a selection and finds the one that fits the user's
 * language. LanguageIdOfLocale turns a locale into a numeric identifier through two tables, and
 * ReadLanguageList compares that number with the one each file states. Entries have the form
 * "file=name (id)", which EntryFileName and EntryDisplayText take apart again at the first "=".
 */
#include "language_list.h"
#include "ini_file.h"
#include "platform/strutil.h"
#include <algorithm>
#include <filesystem>

namespace {

struct TPrimaryLanguage {
    QLocale::Language language;
    uint16_t primary;
};

// The primary language identifiers of the languages a user of the program is likely to have.
const TPrimaryLanguage kPrimaries[] = {
    {QLocale::English, 0x09},   {QLocale::German, 0x07},    {QLocale::French, 0x0c},   {QLocale::Spanish, 0x0a},
    {QLocale::Italian, 0x10},   {QLocale::Dutch, 0x13},     {QLocale::Polish, 0x15},   {QLocale::Finnish, 0x0b},
    {QLocale::Portuguese, 0x16}, {QLocale::Russian, 0x19},  {QLocale::Czech, 0x05},    {QLocale::Danish, 0x06},
    {QLocale::Swedish, 0x1d},   {QLocale::NorwegianBokmal, 0x14}, {QLocale::Hungarian, 0x0e},
    {QLocale::Japanese, 0x11},  {QLocale::Chinese, 0x04},   {QLocale::Turkish, 0x1f},  {QLocale::Greek, 0x08},
    {QLocale::Korean, 0x12},
};

struct TSubLanguage {
    QLocale::Language language;
    QLocale::Territory territory;
    uint16_t sub;
};

// Sub-languages other than the default one (1).
const TSubLanguage kSubs[] = {
    {QLocale::English, QLocale::UnitedKingdom, 2}, {QLocale::English, QLocale::Australia, 3},
    {QLocale::English, QLocale::Canada, 4},        {QLocale::English, QLocale::NewZealand, 5},
    {QLocale::English, QLocale::Ireland, 6},       {QLocale::German, QLocale::Switzerland, 2},
    {QLocale::German, QLocale::Austria, 3},        {QLocale::German, QLocale::Luxembourg, 4},
    {QLocale::German, QLocale::Liechtenstein, 5},  {QLocale::French, QLocale::Belgium, 2},
    {QLocale::French, QLocale::Canada, 3},         {QLocale::French, QLocale::Switzerland, 4},
    {QLocale::Spanish, QLocale::Spain, 3},         {QLocale::Spanish, QLocale::Mexico, 2},
    {QLocale::Italian, QLocale::Switzerland, 2},   {QLocale::Dutch, QLocale::Belgium, 2},
    {QLocale::Portuguese, QLocale::Portugal, 2},   {QLocale::Chinese, QLocale::China, 2},
};

// The sub-language sits above the low 10 bits: German (7) in Austria (3) gives 3 * 1024 + 7 =
// 3079, or 0x0c07.
constexpr uint16_t MakeLangId(uint16_t primary, uint16_t sub) { return uint16_t(sub << 10 | primary); }

bool IsLanguageFile(const std::filesystem::path& p)
{
    return SameTextAscii(p.extension().string(), ".lng");
}

std::vector<std::string> LanguageFiles(const std::string& langDir)
{
    std::vector<std::string> names;
    std::error_code ec;
    if (!std::filesystem::is_directory(langDir, ec))
        return names;
    for (const auto& e : std::filesystem::directory_iterator(langDir, ec))
        if (e.is_regular_file(ec) && IsLanguageFile(e.path()))
            names.push_back(e.path().filename().string());
    // Directory order is unspecified; sorting makes the result the same on every run.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

uint16_t LanguageIdOfLocale(const QLocale& locale)
{
    for (const TPrimaryLanguage& p : kPrimaries) {
        if (p.language != locale.language())
            continue;
        for (const TSubLanguage& s : kSubs)
            if (s.language == p.language && s.territory == locale.territory())
                return MakeLangId(p.primary, s.sub);
        // A territory without a row of its own gets the default sub-language, so English in the
        // United States gives 0x0409.
        return MakeLangId(p.primary, 1);
    }
    // A language not in the table is treated as English with the default sub-language.
    return MakeLangId(0x09, 1);
}

uint16_t UserDefaultLangID()
{
    return LanguageIdOfLocale(QLocale::system());
}

std::string EntryFileName(std::string_view entry)
{
    // Without "=" the find gives npos and the whole entry is taken as the file name.
    return std::string(entry.substr(0, entry.find('=')));
}

std::string EntryDisplayText(std::string_view entry)
{
    const size_t eq = entry.find('=');
    return eq == std::string_view::npos ? std::string() : std::string(entry.substr(eq + 1));
}

TLanguageList ReadLanguageList(const std::string& langDir, uint16_t userLangId)
{
    TLanguageList list;
    const std::string decimal = std::to_string(userLangId);
    const std::string hex = Format("0x%04x", unsigned(userLangId));
    for (const std::string& file : LanguageFiles(langDir)) {
        const TIniFile ini((std::filesystem::path(langDir) / file).string());
        if (ini.ReadFailed())
            continue;
        std::string name = ini.ReadString("General", "LanguageName", "");
        if (name.empty())
            name = file;
        const std::string idNum = ini.ReadString("General", "LanguageIdNum", "");
        // The number is compared as text, so for 1031 only "1031" and "0x0407" match, not "0x407".
        // If several files match, the last in sorted order wins; if none does, Preselected keeps
        // its initial value.
        if (idNum == decimal || idNum == hex)
            list.Preselected = file;
        const std::string entry = file + "=" + name + " (" + ini.ReadString("General", "LanguageId", "") + ")";
        // The comparison is by bytes, so case matters. An existing entry with the same name has "
        // (" behind it and so counts as greater, which puts the newer file in front.
        const auto before = std::find_if(list.Entries.begin(), list.Entries.end(),
                                         [&](const std::string& e) { return EntryDisplayText(e) > name; });
        list.Entries.insert(before, entry);
    }
    // Done after the last insertion, because each insertion can shift the positions of earlier
    // entries. Selected stays as it was when no entry matches.
    for (size_t i = 0; i < list.Entries.size() && list.Selected < 0; ++i)
        if (SameTextAscii(EntryFileName(list.Entries[i]), list.Preselected))
            list.Selected = int(i);
    return list;
}
