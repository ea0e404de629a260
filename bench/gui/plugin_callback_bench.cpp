// The plug-in call-back's document commands on large documents: caret to a line (3), selection start in
// CR LF counting (6) and length (7) on 1 000 000 lines, none of which may walk the text; and the whole
// text read (10) and written back (11) on 10 MB.
#include "app/documents/html_child_form.h"
#include "app/main/main_actions.h"
#include "app/main/main_form.h"
#include "app/main/main_plugin_host.h"
#include "bench/gui/bench_program.h"
#include "bench/widget_bench_main.h"
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct TBenchWindow {
    QTemporaryDir temp;
    std::string program = temp.path().toStdString() + "/prog";
    std::unique_ptr<TMainForm> form;
    THTMLChildForm* text = nullptr;

    // A main window with one plain-text document of lines lines of width characters.
    int lines;
    TBenchWindow(int lineCount, int width) : lines(lineCount)
    {
        MakeBenchProgramFolder(program);
        const std::string file = temp.path().toStdString() + "/big.txt";
        {
            std::ofstream out(file, std::ios::binary);
            const std::string line = std::string(size_t(width), 'x') + "\r\n";
            for (int i = 0; i < lineCount; ++i)
                out << line;
        }
        form = std::make_unique<TMainForm>(TMainFormSetup{program, std::vector<std::string>{}});
        form->OpenFile(file);
        text = qobject_cast<THTMLChildForm*>(form->Actions->ActiveDocument());
    }
    std::string Call(int32_t command, const std::string& params)
    {
        return form->PluginHost->qvPluginSystem.DoCallBack(command, params);
    }
};

// The windows go before the application object, at the end of main.
std::vector<std::unique_ptr<TBenchWindow>> gWindows;

TBenchWindow& Window(int lines, int width)
{
    for (auto& w : gWindows)
        if (w->lines == lines)
            return *w;
    gWindows.push_back(std::make_unique<TBenchWindow>(lines, width));
    return *gWindows.back();
}

TBenchWindow& Lines() { return Window(1000000, 20); }

void BM_CallBackCaretToLine(benchmark::State& state)
{
    TBenchWindow& w = Lines();
    int line = 1;
    for (auto _ : state) {
        line = line * 7919 % 999983 + 1;
        benchmark::DoNotOptimize(w.Call(3, std::to_string(line) + ",3"));
    }
}
BENCHMARK(BM_CallBackCaretToLine);

void BM_CallBackSelectionStartCRLF(benchmark::State& state)
{
    TBenchWindow& w = Lines();
    w.text->GotoLineCol(987654, 5);
    for (auto _ : state)
        benchmark::DoNotOptimize(w.Call(6, ""));
}
BENCHMARK(BM_CallBackSelectionStartCRLF);

void BM_CallBackSelectionLength(benchmark::State& state)
{
    TBenchWindow& w = Lines();
    w.text->SetSelectionStart(1000);
    w.text->SetSelectionLength(15000000);
    for (auto _ : state)
        benchmark::DoNotOptimize(w.Call(7, ""));
}
BENCHMARK(BM_CallBackSelectionLength);

// 10 MB: 500 000 lines of 18 characters and CR LF.
void BM_CallBackWholeTextRead(benchmark::State& state)
{
    TBenchWindow& w = Window(500000, 18);
    for (auto _ : state)
        benchmark::DoNotOptimize(w.Call(10, ""));
}
BENCHMARK(BM_CallBackWholeTextRead)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CallBackWholeTextWritten(benchmark::State& state)
{
    TBenchWindow& w = Window(500000, 18);
    std::string text = w.Call(10, "").substr(2);
    for (auto _ : state) {
        text[0] = text[0] == 'x' ? 'y' : 'x'; // a real change each time
        benchmark::DoNotOptimize(w.Call(11, text));
    }
    state.counters["MB"] = double(text.size()) / 1e6;
}
BENCHMARK(BM_CallBackWholeTextWritten)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv, [] { gWindows.clear(); });
}
