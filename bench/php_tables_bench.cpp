// The PHP keyword tables: what the start-up spends on them (load "phpfuncs.xml", sort, collect the words
// and add the tables to the two PHP-aware schemes), and the full highlighting pass over 10 MB of PHP with
// the tables of the shipped function list in place and without them.
#include "assist/phpfunc/php_func_collection.h"
#include "assist/phpfunc/php_keywords.h"
#include "editor/core/lang/qp_settings.h"
#include "editor/core/scheme/highlight_scan.h"
#include "editor/core/scheme/quillopane_parser.h"
#include "editor/core/text/plain_store_view.h"
#include "tests/lib/syntax/corpus_gen.h"
#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>

namespace {

std::string LibraryFile(const char* sub, const char* name)
{
    // The data folder sits beside the executable.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe");
    return (exe.parent_path() / "lib" / sub / name).string();
}

std::unique_ptr<TQuillopaneParser> Scheme(const char* name)
{
    auto scheme = std::make_unique<TQuillopaneParser>();
    scheme->SetScript(LibraryFile("syntax", name));
    scheme->CompileScript();
    return scheme;
}

void AddShippedTables(TQuillopaneParser& scheme)
{
    TPHPFuncCollection functions;
    functions.LoadFromFile(LibraryFile("php", "phpfuncs.xml"));
    functions.SortByName();
    AddPHPKeywordTables(scheme.Settings(), CollectPHPKeywords(functions, 80200, {}), CollectPHPDocTags());
}

void BM_PHPTablesAtStartup(benchmark::State& state)
{
    auto html = Scheme("html.syn");
    auto php = Scheme("php.syn");
    size_t words = 0;
    for (auto _ : state) {
        TPHPFuncCollection functions;
        functions.LoadFromFile(LibraryFile("php", "phpfuncs.xml"));
        functions.SortByName();
        // As the main window does: the words are collected for each scheme that asks for them.
        for (TQuillopaneParser* scheme : {html.get(), php.get()}) {
            const TPHPWords keywords = CollectPHPKeywords(functions, 80200, PHPModulesOf(functions));
            AddPHPKeywordTables(scheme->Settings(), keywords, CollectPHPDocTags());
            words = keywords.size();
        }
    }
    state.counters["words"] = double(words);
}
BENCHMARK(BM_PHPTablesAtStartup)->Unit(benchmark::kMillisecond);

const std::string& PhpText()
{
    static const std::string text = [] {
        schemecorpus::TRng rng(11);
        return schemecorpus::detail::PhpScriptFile(rng, size_t(10) << 20);
    }();
    return text;
}

void BM_HighlightPHP(benchmark::State& state)
{
    auto scheme = Scheme("php.syn");
    if (state.range(0))
        AddShippedTables(*scheme);
    TPlainStoreView view;
    view.SetRawText(PhpText());
    const int64_t size = int64_t(PhpText().size());
    for (auto _ : state) {
        THighlightScan(*scheme, view).HighlightAll();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.SetLabel(state.range(0) ? "with the PHP tables" : "without them");
}
BENCHMARK(BM_HighlightPHP)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
