// Highlighting a 10 MB page of HTML with CSS, JavaScript and PHP throughout with the shipped HTML
// scheme (and PHP tables of the kind the program adds), through the highlighting pass the editor
// uses.
#include "editor/core/scheme/highlight_scan.h"
#include "editor/core/text/plain_store_view.h"
#include "editor/core/lang/qp_settings.h"
#include "editor/core/scheme/quillopane_parser.h"
#include "tests/lib/syntax/corpus_gen.h"
#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>

namespace {

std::string SchemeFile(const char* name)
{
    // The data folder sits beside the executable.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe");
    // Built from the executable's own path, so the scheme is found whatever the working directory
    // is.
    return (exe.parent_path() / "lib" / "syntax" / name).string();
}

// Extends an already compiled scheme with two keyword tables. The first gathers three word lists,
// each tagged with its own number (112, 110 and 113), so one table yields different numbers for
// different words.
void AddPhpTables(TQuillopaneParser& scheme)
{
    std::vector<std::pair<std::string, int32_t>> words;
    for (const char* w : {"abstract", "array", "as", "break", "case", "catch", "const", "continue", "declare",
                          "default", "die", "do", "echo", "else", "elseif", "empty", "endfor", "endforeach",
                          "endif", "endwhile", "eval", "exit", "extends", "final", "for", "foreach", "if",
                          "implements", "include", "include_once", "instanceof", "isset", "interface", "global",
                          "list", "new", "parent", "print", "private", "protected", "public", "require",
                          "require_once", "return", "self", "static", "switch", "throw", "try", "unset", "use",
                          "var", "while"})
        words.emplace_back(w, 112);
    for (const char* w : {"strlen", "count", "htmlspecialchars", "array_map", "implode", "explode", "sprintf",
                          "str_replace", "in_array", "array_keys", "trim", "intval", "json_encode", "date",
                          "preg_match", "strtolower", "number_format", "substr", "strpos", "array_merge"})
        words.emplace_back(w, 110);
    for (const char* w : {"NULL", "TRUE", "FALSE", "PHP_EOL", "E_ALL"})
        words.emplace_back(w, 113);
    // Held by reference, so the tables land in the scheme's own settings and stay there after this
    // function returns.
    TQP_Settings& s = scheme.Settings();
    // The pattern is a character class for anything that cannot continue an identifier: "(" or a
    // space fits it, while a letter, digit or underscore does not. Both tables use it, but each is
    // registered under a different state set.
    s.AddKeywordTable(TStateSet{100}, "[^_A-Za-z0-9]", 0, words);
    s.AddKeywordTable(TStateSet{250}, "[^_A-Za-z0-9]", 0, {{"@param", 130}, {"@return", 130}, {"@package", 130}});
}

void BM_HtmlSchemeMixedPage(benchmark::State& state)
{
    // The script is named, compiled and then extended before the loop starts, so none of this
    // setup is in the measured time.
    TQuillopaneParser scheme;
    scheme.SetScript(SchemeFile("html.syn"));
    scheme.CompileScript();
    AddPhpTables(scheme);
    TPlainStoreView view;
    view.SetRawText(schemecorpus::MixedDocument(size_t(10) << 20));
    // Taken from the store rather than from the generated string, so the bytes per second refer to
    // the text the pass really goes over.
    const int64_t size = int64_t(view.Store().GetText().size());
    for (auto _ : state) {
        // A new scan object is made for each iteration and its construction is timed too, while
        // the scheme and the view are shared by all of them.
        THighlightScan(scheme, view).HighlightAll();
        // Makes the compiler treat memory as read here, so the pass's writes cannot be optimised
        // away.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * size);
}
// The library repeats the pass until at least two seconds have been measured, instead of using a
// fixed count.
BENCHMARK(BM_HtmlSchemeMixedPage)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
