// The editor control with its text: loading and saving a 50 MB file, and single-character edits in 10 MB.
#include "bench/heap_held.h"
#include "bench/widget_bench_main.h"
#include "editor/control/quillopane.h"
#include "platform/streams.h"
#include <QApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <random>
#include <unistd.h>

namespace {

// Source-like lines of 20 to 100 bytes with CR LF ends.
std::string GenerateText(size_t bytes)
{
    // The fixed seed makes every run build the same text, byte for byte, so timings from different
    // runs compare like with like.
    std::mt19937 rng(11);
    static const char* const pieces[] = {"<div class=\"row\">", "</div>", "\t", "$value = 42;", "echo $x;",
                                         "lorem ipsum", "<a href=\"x.html\">", "</a>", "\xC3\xA9t\xC3\xA9", " "};
    std::string out;
    out.reserve(bytes + 200);
    while (out.size() < bytes) {
        // The target is 20 to 100 bytes, and pieces are added whole until it is reached. The
        // longest piece has 17 bytes, so a row at 99 of 100 can end at 116, or 118 with its line
        // end. The 200 bytes reserved beyond the requested size cover that last overshoot, so the
        // string does not reallocate while it grows.
        const size_t target = 20 + rng() % 81;
        const size_t start = out.size();
        while (out.size() - start < target)
            out += pieces[rng() % (sizeof pieces / sizeof pieces[0])];
        out += "\r\n";
    }
    return out;
}

std::string TempPath(const char* name)
{
    // The process id in the name keeps two runs at the same time from writing over each other's
    // files.
    return (std::filesystem::temp_directory_path() / (std::string("bm_bench_") + std::to_string(getpid()) + name)).string();
}

const std::string& SourceFile()
{
    // The static initialiser writes the file on the first call; later calls only return the path.
    // The stream is a temporary that closes at the end of its statement, so the bytes are written
    // out before a caller opens the file.
    static const std::string path = [] {
        const std::string p = TempPath("_50mb.txt");
        std::ofstream(p, std::ios::binary) << GenerateText(50u << 20);
        return p;
    }();
    return path;
}

void BM_LoadFile(benchmark::State& state)
{
    const std::string& path = SourceFile();
    const int64_t size = int64_t(std::filesystem::file_size(path));
    double held = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto editor = std::make_unique<TQuillopane>();
        // Hands freed heap pages back to the system, so a later iteration does not start with
        // memory the previous editor left behind.
        malloc_trim(0);
        const size_t before = HeapInUse();
        state.ResumeTiming();
        editor->LoadFromFile(path);
        state.PauseTiming();
        // Measured while the editor is still alive, against a baseline that already includes the
        // empty editor, so the figure is what the load added. 75 MB more for a 50 MB file gives
        // 1.5. The last iteration's value is the one reported.
        held = double(HeapInUse() - before) / double(size);
        // Destroyed while the clock is stopped, so freeing the text does not count as loading.
        editor.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["held_per_byte"] = held;
}
BENCHMARK(BM_LoadFile)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveFile(benchmark::State& state)
{
    TQuillopane editor;
    editor.LoadFromFile(SourceFile());
    const std::string out = TempPath("_saved.txt");
    const int64_t size = int64_t(std::filesystem::file_size(SourceFile()));
    for (auto _ : state)
        editor.SaveToFile(out);
    state.SetBytesProcessed(state.iterations() * size);
    std::filesystem::remove(out);
}
BENCHMARK(BM_SaveFile)->Unit(benchmark::kMillisecond)->Iterations(3);

// The rendering alone, into memory: the save without the file system.
void BM_SaveToMemory(benchmark::State& state)
{
    TQuillopane editor;
    editor.LoadFromFile(SourceFile());
    const int64_t size = int64_t(std::filesystem::file_size(SourceFile()));
    for (auto _ : state) {
        // A new stream each time, so growing its buffer from empty is part of the measured cost.
        TMemoryStream out;
        editor.SaveToStream(&out);
        benchmark::DoNotOptimize(out.Memory());
    }
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_SaveToMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

// 100 000 typed characters at random places of a 10 MB text, each one typing group with its undo records.
void BM_RandomTyping(benchmark::State& state)
{
    TQuillopane editor;
    {
        TMemoryStream text(GenerateText(10u << 20));
        editor.LoadFromStream(text);
    }
    std::mt19937 rng(5);
    const int kEdits = 100000;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kEdits; ++i) {
            // The length is read again for each edit because every insertion makes the text one
            // longer; the offset stays between 0 and length - 1.
            const int32_t at = int32_t(rng() % uint32_t(editor.Store().TextLength()));
            editor.SetSel(at, at, false);
            editor.ReplaceSelection("x", ugTyping);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetItemsProcessed(state.iterations() * kEdits);
    // Averages over all edits: 2 seconds for one iteration of 100 000 edits gives 20 us.
    state.counters["us_per_edit"] = seconds * 1e6 / double(state.iterations() * kEdits);
}
// One iteration, since a second would start from a text already 100 000 characters longer.
BENCHMARK(BM_RandomTyping)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    const int result = RunWidgetBenchmarks(argc, argv);
    // Runs after the last benchmark that reads the file. If none of those that ran asked for it,
    // this call first creates it and then deletes it.
    std::filesystem::remove(SourceFile());
    return result;
}
