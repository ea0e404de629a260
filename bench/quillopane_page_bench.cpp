// A 50 MB page in Windows-1252 against the same size in UTF-8: a letter typed and taken back in the middle
// with its paint, a full screen painted, and the caret moved over a row of letters outside ASCII. An 8-bit
// page should cost no more than a UTF-8 one.
#include "bench/quillopane_bench_support.h"
#include "bench/widget_bench_main.h"
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <string>

namespace {

constexpr size_t kSize = size_t(50) << 20;

// German lines in the page's bytes (arg 0: Windows-1252, declared; 1: UTF-8), to 50 MB.
const std::string& PageText(int64_t page)
{
    static std::string texts[2];
    std::string& text = texts[page];
    if (text.empty()) {
        const std::string line = page == 0 ? "<p>Gru\xDF\x93 Fu\xDF\x85 \xC9\xBB \xFC\xE4\xF6 Stra\xDF" "e und Br\xFC" "cke</p>\r"
                                           : "<p>Gru\xC3\x9F\xE2\x80\x9C Fu\xC3\x9F\xE2\x80\xA6 \xC3\x89\xC2\xBB "
                                             "\xC3\xBC\xC3\xA4\xC3\xB6 Stra\xC3\x9F" "e und Br\xC3\xBC" "cke</p>\r";
        text = page == 0 ? "<meta charset=\"windows-1252\">\r" : "<meta charset=\"utf-8\">\r";
        text.reserve(kSize + line.size());
        while (text.size() < kSize)
            text += line;
    }
    return text;
}

void Key(QWidget& target, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(&target, &release);
}

// The editor with the page loaded, shown at its middle row.
void ShowMiddle(TQuillopane& editor, int64_t page)
{
    editor.setFont(QFont("DejaVu Sans Mono", 10));
    editor.resize(900, 600);
    editor.show();
    Load(editor, PageText(page));
    const int32_t middle = editor.Store().TextLength() / 2;
    const int32_t at = editor.Store().RowAt(middle).RowStart + 3;
    editor.SetSel(at, at, true);
    QApplication::processEvents();
}

void BM_TypingInTheMiddle(benchmark::State& state)
{
    TQuillopane editor;
    ShowMiddle(editor, state.range(0));
    for (auto _ : state) {
        Key(editor, 0, QString::fromUtf8("\xC3\xA4"));
        QApplication::processEvents();
        Key(editor, Qt::Key_Backspace, QString());
        QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_TypingInTheMiddle)->Arg(0)->Arg(1)->ArgName("utf8")->Unit(benchmark::kMicrosecond);

void BM_PaintScreen(benchmark::State& state)
{
    TQuillopane editor;
    ShowMiddle(editor, state.range(0));
    QImage frame(editor.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        editor.viewport()->render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_PaintScreen)->Arg(0)->Arg(1)->ArgName("utf8")->Unit(benchmark::kMicrosecond);

// Right across the row and back: every step a character of the page.
void BM_CaretOverARow(benchmark::State& state)
{
    TQuillopane editor;
    ShowMiddle(editor, state.range(0));
    const int32_t start = editor.CaretPosition() - 3;
    for (auto _ : state) {
        editor.SetSel(start, start, true);
        for (int i = 0; i < 30; ++i)
            Key(editor, Qt::Key_Right, QString());
        for (int i = 0; i < 30; ++i)
            Key(editor, Qt::Key_Left, QString());
        QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * 60);
}
BENCHMARK(BM_CaretOverARow)->Arg(0)->Arg(1)->ArgName("utf8")->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
