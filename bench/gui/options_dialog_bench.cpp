// Options > General on a main window with the shipped schemes: the dialog made, filled (its private scheme
// list loaded and compiled, fonts, modules, profiles, languages) and shown; Cancel ends each round.
#include "app/main/main_form.h"
#include "app/main/options_commands.h"
#include "bench/gui/bench_program.h"
#include "bench/widget_bench_main.h"
#include "options/opt_editor_form.h"
#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

struct TBenchWindow {
    QTemporaryDir temp;
    std::string program = temp.path().toStdString() + "/prog";
    std::unique_ptr<TMainForm> form;
    TBenchWindow()
    {
        MakeBenchProgramFolder(program);
        form = std::make_unique<TMainForm>(TMainFormSetup{program, std::vector<std::string>{}});
    }
};

std::unique_ptr<TBenchWindow> gWindow;

void BM_OptionsDialogShown(benchmark::State& state)
{
    if (!gWindow)
        gWindow = std::make_unique<TBenchWindow>();
    int pages = 0;
    for (auto _ : state) {
        gWindow->form->OptionsCommands->ShowOptions([&](TOptEditorForm& form) {
            form.show();
            QCoreApplication::processEvents();
            pages = form.PageControl->count();
            return 2;
        });
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_OptionsDialogShown)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv, [] { gWindow.reset(); });
}
