// The compare window opened on two 100 000-line texts with one line in a hundred changed: both sides
// loaded, compared, the panes built and the window painted once. Target: under a second. And its first
// view of a 10 000-line pair beside GNU diff's run on the same files. Target: within twice diff's time.
#include "bench/bench_peer.h"
#include "bench/widget_bench_main.h"
#include "tests/integrations/compare/code_text.h"
#include "integrations/compare/ui/code_edit.h"
#include "integrations/compare/ui/diff_form.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <fstream>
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

// Two builds of a minified script: one row of 739 kB (or a 200 000-byte piece of it), "e" and "t" swapped
// all through the right one. The load compares the pair and puts the caret on the row, whose character
// view the window's thread declines at once and hands to the worker; then the caret steps off the row and
// back onto it by keys, and the window handles its events until the worker's view is in. Target: each
// step of the window's thread within 100 ms, the character view ready or declined within 1 s.
void BM_CompareWindowMinifiedRow(benchmark::State& state)
{
    const size_t bytes = size_t(state.range(0));
    static const std::string full = [] {
        std::mt19937 rng(4109);
        std::string text;
        while (text.size() < 739'000)
            text += CodeLine(rng) + (rng() % 3 == 0 ? "," : ";");
        text.resize(739'000);
        return text;
    }();
    const std::string row = full.substr(0, bytes);
    std::string swapped = row;
    for (char& c : swapped)
        c = c == 'e' ? 't' : c == 't' ? 'e' : c;
    using TClock = std::chrono::steady_clock;
    const auto ms = [](TClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    double loadRight = 0, loadLeft = 0, caretOn = 0, firstView = 0, view = 0, longestStep = 0;
    bool declined = false;
    // Handles the window's events until the worker's view is in; each round of events is a step.
    const auto waitForView = [&](TDiffForm& form) {
        const auto start = TClock::now();
        while (form.ImageLineDiff->Pending()) {
            const auto t = TClock::now();
            QApplication::processEvents();
            longestStep = std::max(longestStep, ms(TClock::now() - t));
        }
        return ms(TClock::now() - start);
    };
    for (auto _ : state) {
        TDiffForm form(nullptr, nullptr);
        form.OnBeep = nullptr;
        form.resize(696, 480);
        form.show();
        const auto t0 = TClock::now();
        form.LoadSide("/* built */\n" + swapped + "\n", "right", true);
        QApplication::processEvents();
        const auto t1 = TClock::now();
        form.LoadSide("/* built */\n" + row + "\n", "left", false);
        QApplication::processEvents();
        const auto t2 = TClock::now();
        if (!form.Compared() || form.CodeEditLeft->CaretPos().y() != 1 || !form.ImageLineDiff->Pending())
            state.SkipWithError("the row was not compared and handed to the worker");
        firstView = std::max(firstView, ms(t2 - t1) + waitForView(form));
        form.CodeEditLeft->setFocus();
        form.CodeEditLeft->SetCaretPos(0, 0);
        QApplication::processEvents();
        const auto t3 = TClock::now();
        form.CodeEditLeft->SetCaretPos(0, 1);
        QApplication::processEvents();
        const auto t4 = TClock::now();
        view = std::max(view, ms(t4 - t3) + waitForView(form));
        declined = form.ImageLineDiff->Declined();
        loadRight = std::max(loadRight, ms(t1 - t0));
        loadLeft = std::max(loadLeft, ms(t2 - t1));
        caretOn = std::max(caretOn, ms(t4 - t3));
    }
    // The longest each step kept the window's thread, in milliseconds.
    state.counters["load_right_ms"] = loadRight;
    state.counters["load_left_compare_ms"] = loadLeft;
    state.counters["caret_onto_row_ms"] = caretOn;
    state.counters["longest_wait_step_ms"] = longestStep;
    // From the load of the left side, and from the caret's step onto the row, until the view is in.
    state.counters["load_until_view_ms"] = firstView;
    state.counters["caret_until_view_ms"] = view;
    state.counters["declined"] = declined;
}
BENCHMARK(BM_CompareWindowMinifiedRow)
    ->Arg(739'000)
    ->Arg(200'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// Two files of 10 000 code lines, one line in a hundred deleted, replaced or followed by a new one.
struct TSmallPair {
    benchpeer::TBenchFolder folder{"bm-compare-view"};
    std::string Left = folder.Path() + "left.cpp", Right = folder.Path() + "right.cpp";
    TSmallPair()
    {
        std::mt19937 rng(6107);
        std::ofstream left(Left, std::ios::binary), right(Right, std::ios::binary);
        for (int i = 0; i < 10'000; ++i) {
            const std::string line = comparetest::CodeLine(rng);
            left << line << "\n";
            const unsigned what = rng() % 300;
            if (what != 0)
                right << (what == 1 ? comparetest::CodeLine(rng) : line) << "\n";
            if (what == 2)
                right << comparetest::CodeLine(rng) << "\n";
        }
    }
};

// Counts the paints of a widget.
class TPaintCount : public QObject {
public:
    int Count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        Count += event->type() == QEvent::Paint;
        return false;
    }
};

double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// From the window's creation until it has painted its panes once with both files read and compared; GNU
// diff from its start until it has written its differences. The two take turns. The CPU times (the
// window's thread; diff's process) say the same with less of the machine's load in them.
void BM_CompareWindowFirstViewBesideDiff(benchmark::State& state)
{
    static const TSmallPair pair;
    std::vector<double> ours, diffs, ratios, oursCpu, diffsCpu;
    for (auto _ : state) {
        QElapsedTimer diffClock;
        diffClock.start();
        double diffCpu = 0;
        if (benchpeer::RunPeer({"diff", pair.Left, pair.Right}, true, &diffCpu) != 1)
            state.SkipWithError("diff did not run");
        diffs.push_back(double(diffClock.nsecsElapsed()) / 1e6);
        diffsCpu.push_back(diffCpu * 1e3);

        const double cpu = ThreadCpuMs();
        QElapsedTimer clock;
        clock.start();
        {
            TDiffForm form(nullptr, nullptr);
            form.OnBeep = nullptr;
            form.resize(696, 480);
            TPaintCount paints;
            form.CodeEditRight->viewport()->installEventFilter(&paints);
            form.show();
            form.LoadSideFromFile(pair.Right, true);
            form.LoadSideFromFile(pair.Left, false);
            while (paints.Count == 0)
                QApplication::processEvents();
            ours.push_back(double(clock.nsecsElapsed()) / 1e6);
            oursCpu.push_back(ThreadCpuMs() - cpu);
            if (!form.Compared())
                state.SkipWithError("the files were not compared");
            state.PauseTiming();
        }
        QApplication::processEvents();
        state.ResumeTiming();
        state.SetIterationTime(ours.back() / 1000);
        ratios.push_back(ours.back() / diffs.back());
    }
    state.counters["window_ms"] = benchpeer::Median(ours);
    state.counters["diff_ms"] = benchpeer::Median(diffs);
    state.counters["ratio"] = benchpeer::Median(ratios);
    state.counters["window_cpu_ms"] = benchpeer::Median(oursCpu);
    state.counters["diff_cpu_ms"] = benchpeer::Median(diffsCpu);
}
BENCHMARK(BM_CompareWindowFirstViewBesideDiff)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);

} // namespace

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
