// Painting a full screen of 60 highlighted rows of an HTML/PHP page, frame after frame; a screen of a
// wrapped text with line numbers at its start and at its end, which should cost the same; and a letter
// typed into that screen with the paint of the rows it marked.
#include "tests/lib/syntax/corpus_gen.h"
#include "bench/quillopane_bench_support.h"
#include "bench/widget_bench_main.h"
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <string>

namespace {

// A highlighted HTML/PHP page of 256 kB shown 60 rows high from row 200.
void ShowHighlightedPage(TQuillopane& editor, TQuillopaneParser& scheme, bool lineNumbers)
{
    editor.setFont(QFont("DejaVu Sans Mono", 10));
    editor.SetParser(1, &scheme);
    Load(editor, schemecorpus::MixedDocument(size_t(256) << 10));
    editor.HighlightAll();
    if (lineNumbers)
        editor.SetOptions(editor.Options() | OptionBit(qpoLineNumbers));
    editor.resize(100 * editor.CharWidth() + editor.TextLeft() + 40, 60 * editor.LineHeight() + 30);
    editor.show();
    editor.SetTopRow(200, true);
}

void BM_PaintHighlightedScreen(benchmark::State& state)
{
    auto scheme = ShippedScheme("html.syn");
    TQuillopane editor;
    ShowHighlightedPage(editor, *scheme, true);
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

void SendKey(QWidget& w, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(&w, &release);
}

// The paints the editor asked for, done now (no timers): what the window system would get next.
void FlushPaints(QWidget& w)
{
    QApplication::sendPostedEvents();
    QEvent request(QEvent::UpdateRequest);
    QApplication::sendEvent(w.window(), &request);
}

// "x" typed in the middle of a highlighted screen of 60 rows, the key and its paint timed; taken away again
// untimed.
void BM_TypedKeyWithItsPaint(benchmark::State& state)
{
    auto scheme = ShippedScheme("html.syn");
    TQuillopane editor;
    ShowHighlightedPage(editor, *scheme, false);
    editor.setFocus();
    const int32_t at = editor.LineIndex(230);
    editor.SetSel(at, at, true);
    QApplication::processEvents();
    FlushPaints(editor);
    for (auto _ : state) {
        SendKey(editor, Qt::Key_X, "x");
        FlushPaints(editor);
        state.PauseTiming();
        SendKey(editor, Qt::Key_Backspace, QString());
        FlushPaints(editor);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TypedKeyWithItsPaint)->Unit(benchmark::kMicrosecond);

// 100 000 lines, two of every three wrapped into more rows; the screen at the first row (0) or the last (1).
void BM_PaintWrappedScreen(benchmark::State& state)
{
    std::string text;
    for (int n = 0; n < 100000; ++n) {
        text += "line " + std::to_string(n);
        if (n % 3 > 0)
            text += " with words enough to run past the wrap column of the view and onto a second row";
        if (n % 3 > 1)
            text += " and a third row when it goes on for a while longer than that";
        text += "\r";
    }
    TQuillopane editor;
    editor.setFont(QFont("DejaVu Sans Mono", 10));
    Load(editor, text);
    editor.SetOptions(editor.Options() | OptionBit(qpoLineNumbers));
    editor.SetWrapAtColumn(80);
    editor.SetWordWrap(true);
    editor.resize(100 * editor.CharWidth() + editor.TextLeft() + 40, 60 * editor.LineHeight() + 30);
    editor.show();
    const int32_t rows = editor.viewport()->height() / editor.LineHeight();
    const int32_t top = state.range(0) ? editor.Store().LineCount() - rows : 0;
    editor.SetTopRow(top, true);
    QImage frame(editor.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        editor.viewport()->render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["top_row"] = editor.TopRow();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PaintWrappedScreen)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
