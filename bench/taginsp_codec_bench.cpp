// Decoding and encoding a 500-byte tag, as every caret move onto a tag and every edit in the grid do.
#include "assist/taginsp/html_tag_model.h"
#include <benchmark/benchmark.h>

namespace {

std::string LongTag()
{
    std::string tag = "<img src=\"images/photos/summer/beach.jpg\" alt=\"The beach at noon, seen from the dunes\"";
    for (int i = 0; tag.size() < 480; ++i)
        tag += " data-k" + std::to_string(i) + "='v" + std::to_string(i * 7) + " x = y'";
    return tag + " border>";
}

void BM_DecodeEncode500(benchmark::State& state)
{
    const std::string text = LongTag();
    THTMLTagModel model;
    model.LongBool = true;
    bool flip = false;
    for (auto _ : state) {
        // A text differing from the last one is decoded anew.
        model.SetHTMLTagStr(flip ? text : text + " ");
        flip = !flip;
        model.SetParamValue(0, "images/other.jpg");
        model.Encode();
        benchmark::DoNotOptimize(model.HTMLTagStr());
    }
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_DecodeEncode500)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
