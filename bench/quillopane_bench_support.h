// What the editor control's benchmarks share: a shipped scheme compiled from the data folder, and loading text.
#pragma once
#include "editor/control/quillopane.h"
#include "editor/core/scheme/quillopane_parser.h"
#include "platform/streams.h"
#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>
#include <string>

inline std::unique_ptr<TQuillopaneParser> ShippedScheme(const char* name)
{
    // The data folder sits beside the executable.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe");
    auto scheme = std::make_unique<TQuillopaneParser>();
    scheme->SetScript((exe.parent_path() / "lib" / "syntax" / name).string());
    scheme->CompileScript();
    return scheme;
}

inline void Load(TCustomQuillopane& editor, const std::string& text)
{
    TMemoryStream stream(text);
    editor.LoadFromStream(stream);
}

// A full highlighting pass over the editor's text each iteration, from rows without token bytes.
inline void RunFullPasses(benchmark::State& state, TCustomQuillopane& editor)
{
    const int64_t size = editor.Store().TextLength();
    for (auto _ : state) {
        state.PauseTiming();
        editor.DropAllTokens();
        state.ResumeTiming();
        editor.HighlightAll();
    }
    state.SetBytesProcessed(state.iterations() * size);
}

// One character typed at an offset and taken away again each iteration: two edit cycles, each with its
// pass, and the rows a pass goes over.
inline void RunKeystrokes(benchmark::State& state, TCustomQuillopane& editor, int32_t at)
{
    int64_t rows = 0;
    for (auto _ : state) {
        editor.SetSel(at, at, false);
        editor.ReplaceSelection("x", ugTyping);
        rows += editor.LastPassRows();
        editor.SetSel(at, at + 1, false);
        editor.ReplaceSelection("", ugDelete);
        rows += editor.LastPassRows();
    }
    state.SetItemsProcessed(state.iterations() * 2);
    state.counters["rows_per_pass"] = double(rows) / double(state.iterations() * 2);
}
