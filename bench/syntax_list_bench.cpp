// Loading the scheme list with every shipped scheme, from the scripts and from compiled tables made at
// build time: what the program's start pays for its highlighting.
#include "settings/syntax_collection.h"
#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>

namespace {

const std::string kScripts =
    (std::filesystem::path(__FILE__).parent_path().parent_path() / "lib/syntax/").string();

// The shipped list with every scheme file replaced by its compiled tables.
std::string CompiledList()
{
    TSyntaxCollection list;
    list.LoadFromFile(kScripts + "syntax.xml");
    for (int i = 0; i < list.Count(); ++i)
        list.GetItem(i).Filename = std::filesystem::path(list.GetItem(i).Filename).replace_extension(".scc").string();
    list.SaveToFile(BM_COMPILED_SCHEMES "syntax.xml");
    return BM_COMPILED_SCHEMES;
}

void BM_LoadSchemeList(benchmark::State& state, bool compiled)
{
    const std::string folder = compiled ? CompiledList() : kScripts;
    for (auto _ : state) {
        TSyntaxCollection list;
        list.SetSchemeDir(folder);
        list.LoadFromFile(folder + "syntax.xml");
        for (int i = 0; i < list.Count(); ++i)
            if (!list.GetItem(i).Compile()) {
                state.SkipWithError(("cannot load " + list.GetItem(i).Filename).c_str());
                return;
            }
        benchmark::DoNotOptimize(list.Count());
    }
}

} // namespace

BENCHMARK_CAPTURE(BM_LoadSchemeList, scripts, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadSchemeList, compiled_tables, true)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
