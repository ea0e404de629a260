// Loading a compiled scheme against compiling its script, for the fixture schemes of the tests.
#include "editor/core/scheme/quillopane_parser.h"
#include "platform/safe_file.h"
#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>

namespace {

// Must stay above kData and kLib, which are built from it: globals of one source file are
// initialised in the order they are written. The first parent_path drops the file name and the
// second drops bench, leaving the folder that holds both tests and lib.
const std::filesystem::path kSource = std::filesystem::path(__FILE__).parent_path().parent_path();
// The closing slash matters here and in kLib, because file names are joined to these strings with
// a plain +.
const std::string kData = (kSource / "tests/editor/core/scheme/data/").string();
const std::string kLib = (kSource / "lib/syntax/").string();

std::string Folder(const char* name)
{
    // A fixture wins over a library scheme of the same name. The library folder is returned
    // without a check, so a name found in neither place is noticed only when the file is read.
    return std::filesystem::exists(kData + name) ? kData : kLib;
}

void BM_CompileScript(benchmark::State& state, const char* name)
{
    const std::string folder = Folder(name);
    const std::string script = ReadWholeFile(folder + name);
    TQuillopaneParser scheme;
    for (auto _ : state) {
        // The script is read from disk once, before the loop, but the stream over it is built anew
        // in each pass and counts in the measured time.
        TMemoryStream ms(script);
        scheme.CompileFromStream(ms, folder);
        benchmark::ClobberMemory();
    }
}

void BM_LoadCompiled(benchmark::State& state, const char* name)
{
    TQuillopaneParser compiled;
    compiled.SetScript(Folder(name) + name);
    // Compiling and saving happen once, outside the timed loop, so the passes measure loading from
    // memory alone.
    compiled.CompileScript();
    TMemoryStream saved;
    compiled.SaveToStream(saved);
    TQuillopaneParser scheme;
    for (auto _ : state) {
        // All passes share one stream, so each has to go back to its first byte before loading.
        saved.SetPosition(0);
        scheme.LoadFromStream(saved);
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = double(saved.GetSize());
}

void BM_SaveCompiled(benchmark::State& state, const char* name)
{
    TQuillopaneParser scheme;
    scheme.SetScript(Folder(name) + name);
    scheme.CompileScript();
    for (auto _ : state) {
        // A fresh stream per pass keeps the output from piling up; its growth is part of the
        // measured time.
        TMemoryStream out;
        scheme.SaveToStream(out);
        benchmark::DoNotOptimize(out.GetSize());
    }
}

} // namespace

BENCHMARK_CAPTURE(BM_CompileScript, html, "html.scm")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LoadCompiled, html, "html.scm")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SaveCompiled, html, "html.scm")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CompileScript, tables, "tables.scm")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LoadCompiled, tables, "tables.scm")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CompileScript, php, "php.syn")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LoadCompiled, php, "php.syn")->Unit(benchmark::kMicrosecond);
// The second argument is only a label in the report: lib_html keeps html.syn apart from the
// html.scm runs above.
BENCHMARK_CAPTURE(BM_CompileScript, lib_html, "html.syn")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LoadCompiled, lib_html, "html.syn")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CompileScript, css, "css.syn")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LoadCompiled, css, "css.syn")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CompileScript, js, "js.syn")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LoadCompiled, js, "js.syn")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CompileScript, sql, "sql.syn")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LoadCompiled, sql, "sql.syn")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CompileScript, text, "text.syn")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LoadCompiled, text, "text.syn")->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
