// Row look-ups and edits on a text of a million lines, a replace-all-like run of edits over it, and the
// memory a large highlighted text holds.
#include "bench/heap_held.h"
#include "editor/core/scheme/highlight_scan.h"
#include "editor/core/scheme/quillopane_parser.h"
#include "editor/core/text/plain_store_view.h"
#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <malloc.h>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>

namespace {

constexpr int32_t kLines = 1000000;

// Lines of 20 to 60 characters, each ending in CR.
std::string MillionLines()
{
    std::mt19937 rng(11);
    std::string text;
    // A line averages 40 characters and its CR, 41 bytes, so 42 per line leaves about a million
    // bytes to spare.
    text.reserve(size_t(kLines) * 42);
    for (int32_t i = 0; i < kLines; ++i) {
        // The remainder is 0 to 40, which makes 20 to 60 characters.
        const size_t n = 20 + rng() % 41;
        for (size_t k = 0; k < n; ++k)
            text += char('a' + (i + k) % 26);
        text += '\r';
    }
    return text;
}

TPlainStoreView& MillionLineView()
{
    // One store serves the three random-access benchmarks. The characters BM_InsertCharRandom puts
    // in stay there, so the two look-ups are registered before it to run on the text as built; a
    // look-up registered after it would measure an edited store.
    static TPlainStoreView* view = [] {
        auto* v = new TPlainStoreView; // lives for the whole run
        v->Store().SetText(MillionLines());
        return v;
    }();
    return *view;
}

void BM_RowStartRandom(benchmark::State& state)
{
    TTextStore& store = MillionLineView().Store();
    std::mt19937 rng(1);
    std::uniform_int_distribution<int32_t> line(0, store.LineCount() - 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(store.RowStart(line(rng)));
}
BENCHMARK(BM_RowStartRandom)->Unit(benchmark::kMicrosecond);

void BM_LineFromCharRandom(benchmark::State& state)
{
    TPlainStoreView& view = MillionLineView();
    std::mt19937 rng(2);
    std::uniform_int_distribution<int32_t> position(0, view.Store().TextLength() - 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(view.LineFromChar(position(rng)));
}
BENCHMARK(BM_LineFromCharRandom)->Unit(benchmark::kMicrosecond);

void BM_InsertCharRandom(benchmark::State& state)
{
    TTextStore& store = MillionLineView().Store();
    std::mt19937 rng(3);
    for (auto _ : state) {
        // Made anew in each round because the text has grown by one character since the last.
        std::uniform_int_distribution<int32_t> position(0, store.TextLength() - 1);
        store.InsertText(position(rng), "x");
    }
}
BENCHMARK(BM_InsertCharRandom)->Unit(benchmark::kMicrosecond);

// 10 000 replacements spread evenly from the start to the end, each a deletion and a longer insertion.
void BM_ReplaceAllLoop(benchmark::State& state)
{
    const std::string text = MillionLines();
    for (auto _ : state) {
        state.PauseTiming();
        // Each round needs a fresh store, as the one before left its text 20,000 characters
        // longer. Loading it and freeing it are kept out of the timing.
        auto view = std::make_unique<TPlainStoreView>();
        view->Store().SetText(text);
        state.ResumeTiming();
        TTextStore& store = view->Store();
        constexpr int32_t kEdits = 10000;
        // Every edit takes out 4 characters and puts in 6, so edit i finds its place shifted by 2
        // * i. With a step of 4100, edit 3 goes to 3 * 4102 = 12306, which is offset 12300 of the
        // original text. The offsets only grow, so the edits sweep the text once.
        const int32_t step = store.TextLength() / kEdits;
        for (int32_t i = 0; i < kEdits; ++i) {
            const int32_t at = i * (step + 2);
            store.DeleteText(at, 4);
            store.InsertText(at, "abcdef");
        }
        benchmark::DoNotOptimize(store.TextLength());
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReplaceAllLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

std::string SchemeFile(const char* name)
{
    // The path starts from the program's own directory, so the working directory doesn't matter.
    // It needs the lib/syntax folder beside the executable, and read_symlink throws where /proc is
    // missing.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe");
    return (exe.parent_path() / "lib" / "syntax" / name).string();
}

// Resident memory of the process, whatever allocator holds it.
size_t ResidentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        // The first two fields are the total and the resident size, both in pages, hence the page
        // size below. If the file can't be opened or parsed the result is 0.
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return size_t(resident) * size_t(sysconf(_SC_PAGESIZE));
}

// 100 MB of HTML in lines of 31 bytes (30 characters and the line end), loaded and highlighted whole.
void BM_LoadAndHighlight100MB(benchmark::State& state)
{
    std::string raw;
    {
        const char* const lines[] = {"<p class=\"abc\">lorem ipsum</p>\n", "<td>cell</td><td>cell 222</td>\n",
                                     "  <a href=\"x.html\">link</a>   \n", "text text text text text text \n"};
        raw.reserve(100u << 20);
        for (size_t i = 0; raw.size() < (100u << 20); ++i)
            raw += lines[i % 4];
    }
    // Compiled once ahead of the loop, so neither the time nor the memory figures include building
    // the scheme.
    TQuillopaneParser scheme;
    scheme.SetScript(SchemeFile("html.syn"));
    scheme.CompileScript();
    double perByte = 0;
    double residentPerByte = 0;
    for (auto _ : state) {
        const size_t before = HeapInUse();
        const size_t residentBefore = ResidentBytes();
        {
            TPlainStoreView view;
            view.SetRawText(raw);
            // The scan is a temporary and is gone at the end of this statement, so the figures
            // below count what the view keeps, not the scan's own working memory.
            THighlightScan(scheme, view).HighlightAll();
            perByte = double(HeapInUse() - before) / double(raw.size());
            residentPerByte = double(ResidentBytes() - residentBefore) / double(raw.size());
            // Paused inside the block on purpose: the view is destroyed at the closing brace, and
            // that must not be timed.
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.counters["held_bytes_per_text_byte"] = perByte;
    state.counters["resident_bytes_per_text_byte"] = residentPerByte;
}
// A single round: the counters keep the last round's figures, and a second round could reuse
// memory the first one freed, which would make the resident growth look too small.
BENCHMARK(BM_LoadAndHighlight100MB)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
