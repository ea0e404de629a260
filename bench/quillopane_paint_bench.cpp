// Painting a full screen of 60 highlighted rows of an HTML/PHP page, frame after frame.
#include "tests/lib/syntax/corpus_gen.h"
#include "bench/quillopane_bench_support.h"
#include "bench/widget_bench_main.h"
#include <QImage>

namespace {

void BM_PaintHighlightedScreen(benchmark::State& state)
{
    auto scheme = ShippedScheme("html.syn");
    TQuillopane editor;
    editor.setFont(QFont("DejaVu Sans Mono", 10));
    editor.SetParser(1, scheme.get());
    Load(editor, schemecorpus::MixedDocument(size_t(256) << 10));
    editor.HighlightAll();
    editor.SetOptions(editor.Options() | OptionBit(qpoLineNumbers));
    editor.resize(100 * editor.CharWidth() + editor.TextLeft() + 40, 60 * editor.LineHeight() + 30);
    editor.show();
    editor.SetTopRow(200, true);
    QImage frame(editor.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    const int rows = editor.viewport()->height() / editor.LineHeight();
    for (auto _ : state) {
        // A full repaint of the viewport into an image, as the backing store gets it.
        editor.viewport()->render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["rows"] = rows;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PaintHighlightedScreen)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
