// The editor's highlighting pass: a full pass over a 10 MB HTML/PHP page, the pass after one keystroke
// in it, and a 100 MB PHP file of short lines opened and highlighted, with the memory it holds.
#include "bench/heap_held.h"
#include "editor/control/quillopane.h"
#include "editor/core/scheme/quillopane_parser.h"
#include "platform/streams.h"
#include "tests/lib/syntax/corpus_gen.h"
#include "bench/quillopane_bench_support.h"
#include "bench/widget_bench_main.h"
#include <chrono>
#include <filesystem>
#include <malloc.h>
#include <memory>

namespace {

struct TPage {
    std::unique_ptr<TQuillopaneParser> Scheme = ShippedScheme("html.syn");
    TQuillopane Editor;
    TPage()
    {
        Editor.SetParser(1, Scheme.get());
        Load(Editor, schemecorpus::MixedDocument(size_t(10) << 20));
    }
};

TPage& Page()
{
    static TPage page;
    return page;
}

void BM_FullPassOverMixedPage(benchmark::State& state)
{
    RunFullPasses(state, Page().Editor);
}
BENCHMARK(BM_FullPassOverMixedPage)->Unit(benchmark::kMillisecond)->Iterations(3);

// One character typed in the middle of the page and taken away again: two edit cycles, each with its pass.
void BM_KeystrokeInMixedPage(benchmark::State& state)
{
    TQuillopane& editor = Page().Editor;
    RunKeystrokes(state, editor, editor.LineIndex(editor.Store().LineCount() / 2) + 2);
}
BENCHMARK(BM_KeystrokeInMixedPage)->Unit(benchmark::kMicrosecond);

// The pass alone for a row made dirty in the middle of the page (no edit, no position look-up).
void BM_PassAfterOneRowInMixedPage(benchmark::State& state)
{
    TQuillopane& editor = Page().Editor;
    const int32_t row = editor.Store().LineCount() / 2;
    for (auto _ : state) {
        state.PauseTiming();
        TLineNode* node = editor.Store().RowByIndex(row).Row;
        ClearLineNodeTokens(node);
        node->Flags |= lfChanged;
        state.ResumeTiming();
        editor.HighlightFrom(row);
    }
}
BENCHMARK(BM_PassAfterOneRowInMixedPage)->Unit(benchmark::kMicrosecond);

void BM_OpenLargePhpFile(benchmark::State& state)
{
    auto scheme = ShippedScheme("php.syn");
    schemecorpus::TRng rng(3);
    std::string text = "<?php\r\n";
    while (text.size() < (size_t(100) << 20))
        text += "$" + schemecorpus::detail::Ident(rng) + " = strlen($name) + " + schemecorpus::detail::Num(rng) + ";\r\n";
    const int64_t size = int64_t(text.size());
    double held = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto editor = std::make_unique<TQuillopane>();
        editor->SetParser(1, scheme.get());
        malloc_trim(0);
        const size_t before = HeapInUse();
        TMemoryStream stream(text);
        state.ResumeTiming();
        editor->LoadFromStream(stream);
        state.PauseTiming();
        held = double(HeapInUse() - before - text.size()) / double(size);
        editor.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["held_per_byte"] = held;
}
BENCHMARK(BM_OpenLargePhpFile)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
