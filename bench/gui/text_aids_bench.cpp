// The editing aids in a text window over huge texts: the tag read on a caret move and a typed ">" in
// 100 MB without a "<", and escaping the quotes of 10 MB that holds 100 000 of them.
#include "app/documents/aids/text_aids.h"
#include "bench/gui/bench_workspace.h"
#include "bench/widget_bench_main.h"
#include <QKeyEvent>
#include <filesystem>
#include <memory>

namespace {

// A text window of the HTML profile on an MDI area of its own.
struct TBenchWindow : TBenchWorkspace {
    explicit TBenchWindow(const std::string& text)
    {
        const std::string syntax = std::string(BM_SOURCE_DIR) + "/lib/syntax/";
        schemes.SetSchemeDir(syntax);
        schemes.LoadFromFile(syntax + "syntax.xml");
        schemes.CompileAll();
        profiles.LoadAtStartup(std::filesystem::temp_directory_path().string() + "/bm-bench-fileprofs.xml", syntax);
        area.resize(800, 600);
        window = dynamic_cast<THTMLChildForm*>(CreateDocumentWindow(workspace, dkText, "bench.html"));
        window->SelectProfileForFile("bench.html");
        window->SetDocumentText(text);
        window->Editor->SetSel(0, 0, true);
    }
};

// Rows of 99 characters and a line break, without a "<".
std::string TextWithoutTags(size_t bytes, char quoteEvery = 0)
{
    std::string text;
    text.reserve(bytes);
    while (text.size() < bytes) {
        std::string row = "the quick brown fox jumps over the lazy dog; the quick brown fox jumps over the lazy dog again.";
        row.resize(99, 'x');
        if (quoteEvery)
            row[50] = '"';
        text += row + "\n";
    }
    return text;
}

void BM_CaretMoveReadsTheTag(benchmark::State& state)
{
    TBenchWindow bench(TextWithoutTags(100u << 20));
    TCustomQuillopane& editor = *bench.window->Editor;
    const int32_t length = editor.Store().TextLength();
    int32_t caret = length / 2;
    for (auto _ : state) {
        caret = (caret + 7919) % length;
        editor.SetSel(caret, caret, false);
        bench.window->ReadTagAtCaret();
    }
}
BENCHMARK(BM_CaretMoveReadsTheTag)->Unit(benchmark::kMicrosecond);

void BM_TypedGreaterThan(benchmark::State& state)
{
    TBenchWindow bench(TextWithoutTags(100u << 20));
    TCustomQuillopane& editor = *bench.window->Editor;
    const int32_t length = editor.Store().TextLength();
    editor.SetSel(length / 2, length / 2, true);
    for (auto _ : state) {
        // The key as the window gets it, completion first; then taken out again.
        QKeyEvent greater(QEvent::KeyPress, Qt::Key_Greater, Qt::NoModifier, QStringLiteral(">"));
        QCoreApplication::sendEvent(&editor, &greater);
        QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QCoreApplication::sendEvent(&editor, &back);
    }
    state.SetLabel("a typed \">\" and a Backspace");
}
BENCHMARK(BM_TypedGreaterThan)->Unit(benchmark::kMicrosecond);

void BM_CompleteTagOnly(benchmark::State& state)
{
    TBenchWindow bench(TextWithoutTags(100u << 20));
    TCustomQuillopane& editor = *bench.window->Editor;
    editor.SetSel(editor.Store().TextLength() / 2, editor.Store().TextLength() / 2, true);
    // Nothing to complete in this text: the key is only looked at, never typed.
    QKeyEvent greater(QEvent::KeyPress, Qt::Key_Greater, Qt::NoModifier, QStringLiteral(">"));
    for (auto _ : state)
        bench.window->CompleteTag(greater);
}
BENCHMARK(BM_CompleteTagOnly)->Unit(benchmark::kMicrosecond);

void BM_EscapeQuotes(benchmark::State& state)
{
    // 10 MB with one quote in each 100 characters: about 100 000 quotes.
    const std::string text = TextWithoutTags(10u << 20, 1);
    TBenchWindow bench(text);
    for (auto _ : state) {
        state.PauseTiming();
        bench.window->SetDocumentText(text);
        const int32_t length = bench.window->Editor->Store().TextLength();
        state.ResumeTiming();
        bench.window->EscapeQuotes(length, 1);
    }
}
BENCHMARK(BM_EscapeQuotes)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

namespace {

// The scan's share of escaping: the rest is the editor's edit cycle, once per backslash.
void BM_QuotesToEscapeOnly(benchmark::State& state)
{
    const std::string text = TextWithoutTags(10u << 20, 1);
    TBenchWindow bench(text);
    const int32_t length = bench.window->Editor->Store().TextLength();
    for (auto _ : state)
        benchmark::DoNotOptimize(QuotesToEscape(*bench.window->Editor, length, 1));
}
BENCHMARK(BM_QuotesToEscapeOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
