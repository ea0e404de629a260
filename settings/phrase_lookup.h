// The non-visual half of the phrase translator: English texts looked up in a language file, the rules for
// form values and format strings, and the log of texts that could not be translated.
#pragma once
#include "ini_file.h"
#include "platform/format_args.h"
#include <QDateTime>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

enum TTranslatorOption { toUseActions, toIgnoreProperties, toIgnoreClasses, toIgnoreValues, toIgnorePathOnly,
                         toIgnoreSpecialCharOnly, toReplaceDblPoint, toReplaceQuoted };
using TTranslatorOptions = uint32_t;
constexpr TTranslatorOptions Opt(TTranslatorOption o) { return TTranslatorOptions(1) << o; }
constexpr TTranslatorOptions kAllTranslatorOptions = 0xFF;

// Marks an English text that the code hands to the translator later (a table of captions), so that the
// phrase check finds it. It changes nothing.
constexpr const char* Phrase(const char* english) { return english; }

// A language file ("*.lng"): [General] names the language, [PhraseTranslator] maps each English text (the
// key, compared as INI keys are) to its translation.
class TPhraseLookup {
public:
    virtual ~TPhraseLookup() = default;

    bool LogMode = false;
    std::string LogFile;
    // The language file; a change takes effect at the next lookup after the dictionary was closed.
    std::string Dictionary;
    TTranslatorOptions Options = kAllTranslatorOptions;
    // Property names, class names and values that are never translated (compared without regard to case).
    std::vector<std::string> IgnoreProperties;
    std::vector<std::string> IgnoreClasses;
    std::vector<std::string> IgnoreValues;
    // The time written into the log; empty means the current time.
    std::function<QDateTime()> Clock;

    bool Has(TTranslatorOption o) const { return (Options & Opt(o)) != 0; }

    // [General] LanguageID in lower case; "en" without a dictionary or without the key.
    std::string LanguageID();
    // Looks the text up and closes the dictionary.
    std::string Translate(const std::string& text);
    // The translated format filled with the arguments. A translation that takes other arguments than the
    // English format is not used (it could not be filled safely), and the English format is filled instead.
    std::string TranslateFmt(const std::string& format, const TFormatArgs& args);
    // One lookup, logged with context when nothing is found; the dictionary stays open.
    std::string TranslatePhrase(const std::string& phrase, const std::string& context);
    // A value of a form: blank values, values without letters, ignored values and paths are kept; a final
    // colon is dropped and the rest looked up.
    std::string TranslateValue(const std::string& value, const std::string& context);
    // The phrase TranslateValue looks up for value, or nothing when it keeps the value.
    std::optional<std::string> ValuePhrase(const std::string& value) const;

    // True when the dictionary holds the phrase (opening it when needed).
    bool Knows(const std::string& phrase);
    // False for a text that can never be a key of a language file.
    static bool CanBeKey(std::string_view phrase);

    void Log(const std::string& message, const std::string& context);
    void CloseDictionary();
    bool DictionaryOpen() const { return dictionary_ != nullptr; }

    bool IgnoresProperty(std::string_view name) const;
    bool IgnoresClass(std::string_view name) const;

    // A parsed language file, shared by every translator that opens the same unchanged file.
    struct TDictionary {
        TIniFile ini;
        std::unordered_map<std::string, std::string> phrases; // lower-cased key -> translation
    };

private:
    bool OpenDictionary();
    const std::string* Find(const std::string& phrase) const;

    std::shared_ptr<const TDictionary> dictionary_;
};

// The main window's lists: properties, classes and values it never translates.
void UseMainWindowIgnoreLists(TPhraseLookup& phrases);

// The translator the program's code reaches (the main window installs its own); without one, a translator
// without a dictionary, which gives every text back unchanged.
TPhraseLookup& Translator();
// Installs a translator (not owned); nullptr goes back to the default. Returns the previous one.
TPhraseLookup* SetTranslator(TPhraseLookup* translator);
