// Building a store from a large HTML text and walking it with the character stream.
#include "bench/heap_held.h"
#include "editor/core/text/ed_stream.h"
#include "editor/core/text/plain_store_view.h"
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <random>

namespace {

// About `bytes` of HTML with lines of 60 bytes on average, CR LF line ends.
std::string GenerateHtml(size_t bytes)
{
    // A fixed seed, and plain remainders instead of a library distribution, give the same text on
    // every run and with every standard library.
    std::mt19937 rng(7);
    static const char* const pieces[] = {
        "<div class=\"item\">", "</div>", "<a href=\"page.html\">link</a>", "<p>Some text here</p>",
        "<?php echo $value; ?>", "<span style=\"color:red\">x</span>", "&nbsp;", "<br>", "lorem ipsum dolor",
        "<td>cell</td>", "<img src=\"a.png\" alt=\"\">", "\t",
    };
    std::string out;
    // The last line starts below the wanted size and adds at most 133 bytes: 99 before its last
    // piece, 32 for the longest piece and 2 for the line end. The spare 200 bytes therefore spare
    // the string a reallocation.
    out.reserve(bytes + 200);
    while (out.size() < bytes) {
        size_t target = 20 + rng() % 81; // 20..100, 60 on average
        size_t start = out.size();
        // Pieces are added whole, so a line can pass its target: at 19 of 20 bytes another 32 may
        // still follow.
        while (out.size() - start < target)
            out += pieces[rng() % (sizeof pieces / sizeof pieces[0])];
        out += "\r\n";
    }
    return out;
}

const std::string& Html()
{
    // Built by the first benchmark that asks and then shared, so the cost of generating 52,428,800
    // bytes is paid once. That first call comes before the timed loop in each benchmark.
    static const std::string html = GenerateHtml(50u << 20);
    return html;
}

void BM_BuildStore(benchmark::State& state)
{
    const std::string& html = Html();
    for (auto _ : state) {
        auto view = std::make_unique<TPlainStoreView>();
        view->Store().LoadRawText(html);
        benchmark::DoNotOptimize(view->Store().LineCount());
        // Only loading is timed; freeing the store falls in the pause.
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(html.size()));
    // What the store holds, measured once outside the timing.
    size_t before = HeapInUse();
    auto view = std::make_unique<TPlainStoreView>();
    view->Store().LoadRawText(html);
    // Read while the view is still alive, so the difference is what the loaded view holds, not
    // what loading used for a while.
    size_t held = HeapInUse() - before;
    state.counters["store_bytes_per_text_byte"] = double(held) / double(html.size());
}

void BM_WalkStoreByCharacter(benchmark::State& state)
{
    TPlainStoreView view;
    view.Store().LoadRawText(Html());
    int64_t length = view.Store().TextLength();
    for (auto _ : state) {
        auto s = CreateEdStreamAt(&view, 0);
        unsigned sum = 0;
        while (!s->Eof()) {
            // The sum gives every character read a use, and DoNotOptimize below keeps the sum, so
            // the walk can't be dropped as dead code.
            sum += static_cast<unsigned char>(s->CurChar());
            s->Next();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * length);
}

void BM_WalkStoreByRead(benchmark::State& state)
{
    TPlainStoreView view;
    view.Store().LoadRawText(Html());
    int64_t length = view.Store().TextLength();
    std::string buf(65536, '\0');
    for (auto _ : state) {
        auto s = CreateEdStreamAt(&view, 0);
        unsigned sum = 0;
        // A read of 0 bytes ends the walk, so n - 1 is a valid index inside the loop. Only the
        // last byte of each block is looked at, which leaves the reading itself as nearly all of
        // the time.
        while (int64_t n = s->Read(buf.data(), int64_t(buf.size())))
            sum += static_cast<unsigned char>(buf[size_t(n - 1)]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * length);
}

} // namespace

BENCHMARK(BM_BuildStore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkStoreByCharacter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkStoreByRead)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
