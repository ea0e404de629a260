// The bottom pages at scale: the CVS page re-reading a working copy of 5000 files and rebuilding its
// list, and the debugger's locals tree shown for 100 000 variables.
#include "app/main/cvs_tab.h"
#include "app/main/locals_model.h"
#include "app/main/main_form.h"
#include "bench/widget_bench_main.h"
#include "integrations/debugger/php_variable.h"
#include <QApplication>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// A working copy written by hand as the client leaves one: Root, Repository, Entries and the files,
// whose times match their entries.
struct TWorkingCopy {
    QTemporaryDir temp;
    std::string program = temp.path().toStdString() + "/prog";
    std::string copy = temp.path().toStdString() + "/wc/";

    explicit TWorkingCopy(int files)
    {
        fs::create_directories(program + "/conf");
        fs::create_directory_symlink(fs::path(BM_SOURCE_DIR) / "lib", program + "/lib");
        std::ofstream(program + "/conf/manconf.ini") << "[PhraseTranslator]\nLanguage=english.lng\n[CVS]\nIntegration=1\n";
        fs::create_directories(copy + "CVS");
        std::ofstream(copy + "CVS/Root") << ":local:/srv/cvs\n";
        std::ofstream(copy + "CVS/Repository") << "site\n";
        std::ofstream entries(copy + "CVS/Entries");
        const time_t then = std::time(nullptr) - 3600;
        char stamp[64];
        std::strftime(stamp, sizeof stamp, "%a %b %e %H:%M:%S %Y", std::gmtime(&then));
        for (int i = 0; i < files; ++i) {
            const std::string name = "page" + std::to_string(i) + (i % 3 ? ".php" : ".html");
            std::ofstream(copy + name) << "x\n";
            const struct timespec times[2] = {{then, 0}, {then, 0}};
            ::utimensat(AT_FDCWD, (copy + name).c_str(), times, 0);
            entries << "/" << name << "/1." << (i % 7 + 1) << "/" << stamp << "//\n";
        }
        entries << "D\n";
    }
};

void BM_CVSPageRereadOf5000Files(benchmark::State& state)
{
    TWorkingCopy wc(5000);
    TMainForm form(TMainFormSetup{wc.program, std::vector<std::string>{}});
    TCVSTab& tab = *form.CVSTab;
    tab.CVS.SetDirectory(wc.copy);
    for (auto _ : state) {
        tab.CVS.Refresh();
        benchmark::DoNotOptimize(tab.ListViewCVS->topLevelItemCount());
    }
    state.counters["rows"] = double(tab.ListViewCVS->topLevelItemCount());
    form.FormClose();
}
BENCHMARK(BM_CVSPageRereadOf5000Files)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_LocalsOf100000VariablesShown(benchmark::State& state)
{
    TPHPVariables locals(true);
    for (int i = 0; i < 100000; ++i) {
        TPHPVariable* v = locals.Add();
        v->SetName("var" + std::to_string(i));
        v->Type = i % 10 ? ptInt : ptArray;
        v->Value = std::to_string(i);
        if (v->Type == ptArray)
            for (int c = 0; c < 3; ++c) {
                TPHPVariable* child = v->Add();
                child->SetName(std::to_string(c));
                child->Type = ptString;
                child->Value = "member";
            }
    }
    TLocalsModel model;
    QTreeView view;
    view.setUniformRowHeights(true);
    view.setHeaderHidden(true);
    view.resize(400, 300);
    view.setModel(&model);
    view.show();
    QApplication::processEvents();
    for (auto _ : state) {
        model.SetVariables(&locals);
        view.repaint();
        QApplication::processEvents();
        state.PauseTiming();
        model.SetVariables(nullptr);
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["variables"] = double(locals.Count());
}
BENCHMARK(BM_LocalsOf100000VariablesShown)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
