// The phrase translator at start: the main window's captions looked up one Translate at a time, each of
// which opens and closes the shipped German language file; and the parse of that file alone.
#include "settings/ini_file.h"
#include "settings/phrase_lookup.h"
#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string kLang = (std::filesystem::path(__FILE__).parent_path().parent_path() / "lib/lang/").string();

void BM_TranslateCaptions(benchmark::State& state)
{
    TPhraseLookup phrases;
    phrases.Dictionary = kLang + "german.lng";
    std::vector<std::string> captions;
    for (const auto& [key, value] : TIniFile(phrases.Dictionary).ReadSectionValues("PhraseTranslator"))
        if (captions.size() < size_t(state.range(0)))
            captions.push_back(key);
    for (auto _ : state)
        for (const std::string& caption : captions)
            benchmark::DoNotOptimize(phrases.Translate(caption));
    state.SetItemsProcessed(state.iterations() * int64_t(captions.size()));
}
BENCHMARK(BM_TranslateCaptions)->Arg(106)->Unit(benchmark::kMicrosecond);

// What every Translate paid when each one read and parsed the file again.
void BM_ParseLanguageFile(benchmark::State& state)
{
    for (auto _ : state) {
        TIniFile ini(kLang + "german.lng");
        benchmark::DoNotOptimize(ini.ReadSectionValues("PhraseTranslator").size());
    }
}
BENCHMARK(BM_ParseLanguageFile)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
