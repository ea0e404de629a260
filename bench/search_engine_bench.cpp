// Speed of the editor's searches: a plain word over 100 MB of HTML, and a regular expression
// with a literal prefix over 10 MB.
#include "editor/core/text/ed_stream.h"
#include "editor/core/text/plain_store_view.h"
#include "editor/core/search/re_parser.h"
#include "editor/core/search/search_ed_stream.h"
#include <benchmark/benchmark.h>
#include <random>
#include <string>

namespace {

// HTML-like rows of tags, attributes and words, with the sought text once at the very end.
std::string MakeHtml(size_t bytes, const std::string& tail)
{
    // The near misses make the search work: searchTarge shares the first 11 of the 12 letters of
    // searchTarget, and earchTarget the last 11. A quote, a dot or a space follows each word, so
    // the filler never forms the whole word. The 13 entries must agree with the rng() % 13 below.
    static const char* const words[] = {"table", "search", "result", "content", "header", "footer", "navigation",
                                        "section", "article", "paragraph", "searchTarge", "earchTarget", "value"};
    // The fixed seed gives the same text in every run, so timings can be compared.
    std::mt19937 rng(7);
    std::string html = "<html>\n<head><title>Page</title></head>\n<body>\n";
    while (html.size() < bytes) {
        html += "  <div class=\"";
        html += words[rng() % 13];
        html += "\"><a href=\"/";
        html += words[rng() % 13];
        html += ".html\">";
        for (int i = 0, n = int(rng() % 8); i < n; ++i) {
            html += words[rng() % 13];
            html += ' ';
        }
        html += "</a></div>\n";
    }
    // Added after the filler, so a search from the start has to pass all of it before it can
    // succeed.
    html += tail;
    html += "\n</body>\n</html>\n";
    return html;
}

TPlainStoreView& HtmlView(size_t bytes, const std::string& tail)
{
    auto* view = new TPlainStoreView; // lives for the whole run
    view->SetRawText(MakeHtml(bytes, tail));
    return *view;
}

void PlainSearch(benchmark::State& state, bool caseSensitive, const char* word)
{
    // Static because the library may call a benchmark function several times while it settles the
    // number of passes. The text is built on the first call only and serves both the
    // case-sensitive and the caseless search.
    static TPlainStoreView& view = HtmlView(100u << 20, "<p>searchTarget</p>");
    const int32_t len = view.Store().TextLength();
    TSkipTable table;
    for (auto _ : state) {
        // Each pass starts from a new stream at position 0.
        auto stream = CreateEdStreamAt(&view, 0);
        int32_t at = SearchEdStream(&view, *stream, len - 1, table, false, caseSensitive, false, 0, word);
        // A position at or past the text length counts as no match.
        if (at >= len)
            state.SkipWithError("not found");
        benchmark::DoNotOptimize(at);
    }
    // The product needs 64 bits: 21 passes over 100 MB already exceed the largest int32_t.
    state.SetBytesProcessed(int64_t(state.iterations()) * len);
}

void BM_PlainSearch(benchmark::State& state) { PlainSearch(state, true, "searchTarget"); }
BENCHMARK(BM_PlainSearch)->Unit(benchmark::kMillisecond);

// The text holds the word only in mixed case, so the capitals can match only when case is ignored.
void BM_PlainSearchNoCase(benchmark::State& state) { PlainSearch(state, false, "SEARCHTARGET"); }
BENCHMARK(BM_PlainSearchNoCase)->Unit(benchmark::kMillisecond);

void BM_RegexLiteralPrefix(benchmark::State& state)
{
    static TPlainStoreView& view = HtmlView(10u << 20, "<p id=\"searchTarget42\">");
    const int32_t len = view.Store().TextLength();
    TREParser re;
    // After C++ unescaping the expression ends in \", a quote, so it matches searchTarget42" in
    // the tail. The filler holds no digits and no full searchTarget.
    if (!re.Compile("searchTarget[0-9]+\\\""))
        state.SkipWithError("does not compile");
    for (auto _ : state) {
        auto stream = CreateEdStreamAt(&view, 0);
        if (!re.MatchStream(stream.get(), true))
            state.SkipWithError("not found");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * len);
}
BENCHMARK(BM_RegexLiteralPrefix)->Unit(benchmark::kMillisecond);

void BM_RegexClassStart(benchmark::State& state)
{
    static TPlainStoreView& view = HtmlView(10u << 20, "<p id=\"searchTarget42\">");
    const int32_t len = view.Store().TextLength();
    TREParser re;
    // The class [s] accepts just the letter s, so this finds the same text as
    // BM_RegexLiteralPrefix, but the expression opens with a class instead of a literal. Comparing
    // the two times shows what that start costs.
    if (!re.Compile("[s]earchTarget[0-9]+\\\""))
        state.SkipWithError("does not compile");
    for (auto _ : state) {
        auto stream = CreateEdStreamAt(&view, 0);
        if (!re.MatchStream(stream.get(), true))
            state.SkipWithError("not found");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * len);
}
BENCHMARK(BM_RegexClassStart)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
