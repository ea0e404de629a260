// Loading a compiled scheme against compiling its script, for the fixture schemes of the tests.
#include "editor/core/quillopane_parser.h"
#include "platform/safe_file.h"
#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>

namespace {

const std::string kData =
    (std::filesystem::path(__FILE__).parent_path().parent_path() / "tests/editor/core/data/").string();

void BM_CompileScript(benchmark::State& state, const char* name)
{
    const std::string script = ReadWholeFile(kData + name);
    TQuillopaneParser scheme;
    for (auto _ : state) {
        TMemoryStream ms(script);
        scheme.CompileFromStream(ms, kData);
        benchmark::ClobberMemory();
    }
}

void BM_LoadCompiled(benchmark::State& state, const char* name)
{
    TQuillopaneParser compiled;
    compiled.SetScript(kData + name);
    compiled.CompileScript();
    TMemoryStream saved;
    compiled.SaveToStream(saved);
    TQuillopaneParser scheme;
    for (auto _ : state) {
        saved.SetPosition(0);
        scheme.LoadFromStream(saved);
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = double(saved.GetSize());
}

void BM_SaveCompiled(benchmark::State& state, const char* name)
{
    TQuillopaneParser scheme;
    scheme.SetScript(kData + name);
    scheme.CompileScript();
    for (auto _ : state) {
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
BENCHMARK_MAIN();
