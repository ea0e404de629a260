// Feeds arbitrary language files to the translator's formats: whatever a translation says, filling it with
// the program's arguments never fails and never reads past them.
#include "settings/phrase_lookup.h"
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

struct TFormatCase {
    const char* english;
    TFormatArgs args;
};

const TFormatCase kCases[] = {
    {"File \"%s\" not Found!", {"index.html"}},
    {"%s in file \"%s\" at line %d. %s %s", {"Warning", "a.php", 12, "\n", "Undefined variable"}},
    {"Page %d of %d", {3, 9}},
    {"ActiveScript error in \"%s\" at line %d char %d: %s", {"x.js", 1, 2, "oops"}},
    {"%d%% done, %-8.3f left, %x", {50, 1.25, 255}},
    {"%*d|%.*s", {6, 42, 3, "abcdef"}},
};

const std::string& DictionaryPath()
{
    static const std::string path = "/tmp/fuzz_translate_fmt_" + std::to_string(getpid()) + ".lng";
    static const bool cleanup = std::atexit([] { std::remove(DictionaryPath().c_str()); }) == 0;
    (void)cleanup;
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The input is a language file; its first line is also offered as the translation of every format.
    std::string file = text + "\r\n[PhraseTranslator]\r\n";
    const std::string firstLine = text.substr(0, text.find_first_of("\r\n"));
    for (const TFormatCase& c : kCases)
        file += std::string(c.english) + "=" + firstLine + "\r\n";
    if (std::FILE* f = std::fopen(DictionaryPath().c_str(), "wb")) {
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
    }
    TPhraseLookup phrases;
    phrases.Dictionary = DictionaryPath();
    for (const TFormatCase& c : kCases) {
        const std::string filled = phrases.TranslateFmt(c.english, c.args);
        if (filled.size() > size_t(1) << 24)
            __builtin_trap();
    }
    (void)phrases.LanguageID();
    return 0;
}
