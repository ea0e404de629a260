// The compare window opened on two 100 000-line texts with one line in a hundred changed: both sides
// loaded, compared, the panes built and the window painted once. Target: under a second.
#include "bench/widget_bench_main.h"
#include "integrations/compare/ui/code_edit.h"
#include "integrations/compare/ui/diff_form.h"
#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>
#include <random>
#include <string>

namespace {

constexpr int kLines = 100'000;

std::string CodeLine(std::mt19937& rng)
{
    static const char* const words[] = {"int", "value", "return", "if", "for", "while", "const", "auto",
                                        "std::string", "count", "index", "result", "buffer", "line", "item"};
    if (rng() % 7 == 0)
        return "    }";
    std::string line = "    ";
    for (int i = 0, n = 2 + int(rng() % 6); i < n; ++i)
        line += std::string(words[rng() % std::size(words)]) + (i + 1 < n ? " " : ";");
    return line;
}

struct TTexts {
    std::string Left, Right;
    TTexts()
    {
        std::mt19937 rng(6107);
        for (int i = 0; i < kLines; ++i) {
            const std::string line = CodeLine(rng);
            Left += line + "\n";
            // One line in a hundred deleted, replaced or followed by a new one.
            const unsigned what = rng() % 300;
            if (what == 0)
                continue;
            Right += (what == 1 ? CodeLine(rng) : line) + "\n";
            if (what == 2)
                Right += CodeLine(rng) + "\n";
        }
    }
};

// The window at its benchmark size, shown, with both texts loaded.
void ShowCompared(TDiffForm& form, const TTexts& texts)
{
    form.OnBeep = nullptr;
    form.resize(696, 480);
    form.show();
    form.LoadSide(texts.Right, "right", true);
    form.LoadSide(texts.Left, "left", false);
}

void BM_CompareWindowOpen(benchmark::State& state)
{
    static const TTexts texts;
    QImage target(696, 480, QImage::Format_RGB32);
    for (auto _ : state) {
        TDiffForm form(nullptr, nullptr);
        ShowCompared(form, texts);
        form.render(&target);
        benchmark::DoNotOptimize(target.constBits());
        if (!form.Compared() || form.CodeEditRight->Lines().Count() < kLines)
            state.SkipWithError("the texts were not compared");
        state.counters["changes"] = form.ChangeCount();
    }
}
BENCHMARK(BM_CompareWindowOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Typing in a pane of the compared texts: one character, painted.
void BM_CompareWindowKeystroke(benchmark::State& state)
{
    static const TTexts texts;
    TDiffForm form(nullptr, nullptr);
    ShowCompared(form, texts);
    TCodeEdit& pane = *form.CodeEditRight;
    pane.SetCaretPos(4, kLines / 2);
    QImage target(pane.viewport()->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        pane.SetSelection(pane.SelStart(), pane.SelStart());
        pane.Lines().Put(kLines / 2, pane.Lines()[kLines / 2] + "x");
        pane.viewport()->render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_CompareWindowKeystroke)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
