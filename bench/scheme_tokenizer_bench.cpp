// Tokenizing a 10 MB HTML text with the fixture scheme of the tests (a full highlighting pass).
#include "editor/core/scheme/highlight_scan.h"
#include "editor/core/text/plain_store_view.h"
#include "editor/core/scheme/quillopane_parser.h"
#include "platform/safe_file.h"
#include <benchmark/benchmark.h>
#include <string>

#include <filesystem>

namespace {

// The fixtures live with the tests, beside this folder.
const std::string kData =
    (std::filesystem::path(__FILE__).parent_path().parent_path() / "tests/editor/core/scheme/data/").string();

std::string TenMegabytesOfHtml()
{
    const std::string page = ReadWholeFile(kData + "sample.html");
    std::string text;
    text.reserve(10u << 20);
    // The size is tested before a whole page and paragraph are added, so the text ends at or a
    // little past 10 MB (10,485,760 bytes), never inside a tag of the added paragraph.
    for (int i = 0; text.size() < (10u << 20); ++i) {
        text += page;
        text += "<p id=\"n" + std::to_string(i) + "\">Paragraph " + std::to_string(i) + " &amp; more</p>\n";
    }
    return text;
}

void BM_TokenizeHtml(benchmark::State& state)
{
    TQuillopaneParser scheme;
    scheme.SetScript(kData + "html.scm");
    scheme.CompileScript();
    scheme.SetTolerantPop(true);
    TPlainStoreView view;
    view.SetRawText(TenMegabytesOfHtml());
    const int64_t length = view.Store().TextLength();
    for (auto _ : state) {
        // Each pass constructs its own scan over the same scheme and view, so that construction is
        // timed along with the highlighting.
        THighlightScan(scheme, view).HighlightAll();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * length);
}

} // namespace

// Asks for at least two seconds of measuring, so that a slow pass over 10 MB is still repeated
// enough to average.
BENCHMARK(BM_TokenizeHtml)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();
