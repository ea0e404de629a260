/*
 * Looks English texts up in a language file and gives the text back when there is no translation.
 * The dictionary is opened by the first lookup, taken from a shared file cache, and held until
 * CloseDictionary. TranslatePhrase does the lookup and the logging; Translate adds the closing,
 * TranslateFmt a check of the format's arguments, and TranslateValue the rules for which form
 * values are looked up at all. The current translator is one pointer for the whole process,
 * without a lock.
 */
#include "phrase_lookup.h"
#include "platform/date_format.h"
#include "platform/file_cache.h"
#include "platform/strutil.h"
#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

constexpr const char* kPhraseSection = "PhraseTranslator";

// Line breaks are left in place, so CanBeKey still sees them and refuses the text.
std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool Listed(const std::vector<std::string>& list, std::string_view name)
{
    return std::any_of(list.begin(), list.end(), [&](const std::string& s) { return SameTextAscii(s, name); });
}

bool HasLetter(std::string_view s)
{
    // Only ASCII letters count: "100 %" has none, and neither has a value written wholly in
    // another script.
    return std::any_of(s.begin(), s.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

} // namespace

// These characters have a meaning in an INI file: "[" opens a section, ";" a comment, "=" ends the
// key and a line break ends the entry. Blanks are trimmed first, so "  ;x" is refused as well.
bool TPhraseLookup::CanBeKey(std::string_view phrase)
{
    const std::string_view key = TrimBlanks(phrase);
    return !key.empty() && key.front() != '[' && key.front() != ';' &&
           key.find_first_of("=\r\n") == std::string_view::npos;
}

namespace {

std::shared_ptr<const TPhraseLookup::TDictionary> ParseDictionary(const std::string& fileName)
{
    auto d = std::make_shared<TPhraseLookup::TDictionary>();
    d->ini = TIniFile(fileName);
    if (d->ini.ReadFailed())
        return nullptr;
    for (auto& [key, value] : d->ini.ReadSectionValues(kPhraseSection))
        d->phrases.try_emplace(LowerCaseAscii(key), std::move(value));
    return d;
}

} // namespace

bool TPhraseLookup::OpenDictionary()
{
    // An open dictionary is used even if Dictionary names another file by now.
    if (dictionary_)
        return true;
    if (Dictionary.empty())
        return false;
    dictionary_ = CachedFile<TDictionary>(Dictionary, ParseDictionary);
    return dictionary_ != nullptr;
}

void TPhraseLookup::CloseDictionary()
{
    // Gives up only this translator's share; others that hold the same dictionary keep it.
    dictionary_.reset();
}

// The dictionary must be open, as it is used without a test. The pointer leads into it and is
// valid only while it is held, so callers copy the text before closing. The key is lower-cased as
// in ParseDictionary, and outer blanks are ignored: " Open" finds "open".
const std::string* TPhraseLookup::Find(const std::string& phrase) const
{
    if (!CanBeKey(phrase))
        return nullptr;
    const auto it = dictionary_->phrases.find(LowerCaseAscii(TrimBlanks(phrase)));
    return it == dictionary_->phrases.end() ? nullptr : &it->second;
}

bool TPhraseLookup::Knows(const std::string& phrase)
{
    return OpenDictionary() && Find(phrase) != nullptr;
}

std::string TPhraseLookup::TranslatePhrase(const std::string& phrase, const std::string& context)
{
    if (!OpenDictionary()) {
        Log("IniFile " + Dictionary + " not initialisized", "");
        return phrase;
    }
    if (const std::string* translation = Find(phrase))
        return *translation;
    Log("Not Found: " + phrase, context);
    return phrase;
}

std::string TPhraseLookup::Translate(const std::string& text)
{
    std::string result = TranslatePhrase(text, "");
    CloseDictionary();
    return result;
}

std::string TPhraseLookup::TranslateFmt(const std::string& format, const TFormatArgs& args)
{
    std::string translated = Translate(format);
    // A text without a translation comes back equal to the format and needs no check. A
    // translation that has "%s" where the English has "%d" is logged and dropped.
    if (translated != format && !FormatFitsOriginal(translated, format)) {
        Log("Format Mismatch: " + translated, format);
        translated = format;
    }
    return FormatArgs(translated, args);
}

// The tests run in order, and the first one keeps blank text away from value.back() below. Except
// for that test, each rule applies only while its option is set.
std::optional<std::string> TPhraseLookup::ValuePhrase(const std::string& value) const
{
    const std::string trimmed = Trim(value);
    if (trimmed.empty())
        return std::nullopt;
    if (Has(toIgnoreSpecialCharOnly) && !HasLetter(value))
        return std::nullopt;
    if (Has(toIgnoreValues) && Listed(IgnoreValues, value))
        return std::nullopt;
    // Only the drive form counts as a path, such as "C:\temp"; "/usr/lib" goes on to the lookup.
    if (Has(toIgnorePathOnly) && trimmed.size() >= 3 && trimmed.compare(1, 2, ":\\") == 0)
        return std::nullopt;
    // "Name:" is looked up as "Name". The last character of the untrimmed value decides, so "Name:
    // " keeps its colon. TranslateValue does not put the colon back, even when nothing is found.
    if (Has(toReplaceDblPoint) && value.back() == ':') {
        std::string rest = Trim(std::string_view(value).substr(0, value.size() - 1));
        if (rest.empty())
            return std::nullopt;
        return rest;
    }
    return value;
}

std::string TPhraseLookup::TranslateValue(const std::string& value, const std::string& context)
{
    const std::optional<std::string> phrase = ValuePhrase(value);
    return phrase ? TranslatePhrase(*phrase, context) : value;
}

std::string TPhraseLookup::LanguageID()
{
    if (!OpenDictionary()) {
        Log("IniFile " + Dictionary + " not initialisized", "");
        return "en";
    }
    // Tested separately from the read so that a missing key can be logged; both failures end in
    // "en". The dictionary stays open afterwards.
    if (!dictionary_->ini.ValueExists("General", "LanguageID")) {
        Log("Keine LanguageID", "");
        return "en";
    }
    return LowerCaseAscii(dictionary_->ini.ReadString("General", "LanguageID", "en"));
}

bool TPhraseLookup::IgnoresProperty(std::string_view name) const
{
    return Has(toIgnoreProperties) && Listed(IgnoreProperties, name);
}

bool TPhraseLookup::IgnoresClass(std::string_view name) const
{
    return Has(toIgnoreClasses) && Listed(IgnoreClasses, name);
}

void TPhraseLookup::Log(const std::string& message, const std::string& context)
{
    if (!LogMode || LogFile.empty())
        return;
    const QDateTime now = Clock ? Clock() : QDateTime::currentDateTime();
    // In this pattern "nn" stands for the minutes, as "mm" is the month.
    const std::string line = "[" + FormatDateTime("yyyy-mm-dd hh:nn:ss", now) + "] \"" + message + "\" \"" + context +
                             "\"\r\n";
    // The log is only ever appended to; a failure to write it is of no consequence.
    if (std::FILE* f = std::fopen(LogFile.c_str(), "ab")) {
        std::fwrite(line.data(), 1, line.size(), f);
        std::fclose(f);
    }
}

// Replaces the three lists rather than adding to them. Names are compared whole and without regard
// to ASCII case: "text" also covers "Text", while "R" does not cover "Red".
void UseMainWindowIgnoreLists(TPhraseLookup& phrases)
{
    phrases.IgnoreProperties = {"version", "text", "category", "filter", "Compile", "AutoSaveKey", "AutoSaveName",
                                "DefFontName", "DefPreFontName", "RootAlias", "Shape", "DefaultExt", "HexColor",
                                "Prefix", "Root"};
    phrases.IgnoreClasses = {"THTMLTagInspector", "TdfsStatusBar", "TdfsVersionInfoResource", "TWebBrowser",
                             "TMozillaBrowser", "THttpCli", "TStShellTreeView", "TStShellComboBox",
                             "TStShellListView", "TpsvActiveScriptWindow", "TqvCVS", "TQuillopane"};
    phrases.IgnoreValues = {"-", "R", "G", "B", "H", "S", "L", "cvs.exe", "Brindlemark", "Brindlemark 4 beta 3.9.17.2",
                            "Brindlemark - free flexible webeditor", "Quorvane Brindlemark 4 beta",
                            "http://www.brindlemark.example", "http://www.brindlemark.example/",
                            "2001-2004 Tomas Quorvane"};
}

namespace {

// With no Dictionary set and LogMode off, this one returns texts unchanged and writes no log.
TPhraseLookup defaultTranslator;
TPhraseLookup* currentTranslator = nullptr;

} // namespace

TPhraseLookup& Translator()
{
    return currentTranslator ? *currentTranslator : defaultTranslator;
}

// The caller must take its translator out again before destroying it. The result is nullptr when
// the default was in use, and passing that back restores the default.
TPhraseLookup* SetTranslator(TPhraseLookup* translator)
{
    return std::exchange(currentTranslator, translator);
}
