// A text window on a 200 MB file and the looks at that file: the activation's outside-change check with no
// change (a stat, whatever the size), the look before a save, just after a save (the bytes are read: the
// stamp could still be kept by another write) and once the bytes were looked at off the window's thread,
// and the whole save with its look.
#include "bench/gui/bench_workspace.h"
#include "bench/widget_bench_main.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace {

constexpr size_t kBytes = size_t(200) << 20;

std::string gFile; // made by the first benchmark that needs it, removed at the end

std::string BenchFile()
{
    static const std::string path = [] {
        const std::string p = (std::filesystem::temp_directory_path() /
                               ("bm_bench_" + std::to_string(getpid()) + "_outside.html")).string();
        gFile = p;
        std::string row = "<p class=\"row\">the quick brown fox jumps over the lazy dog</p>";
        row.resize(99, 'x');
        row += '\n';
        std::ofstream out(p, std::ios::binary);
        for (size_t written = 0; written < kBytes; written += row.size())
            out << row;
        return p;
    }();
    return path;
}

struct TBenchWindow : TBenchWorkspace {
    TBenchWindow()
    {
        window = dynamic_cast<THTMLChildForm*>(OpenDocumentFile(workspace, BenchFile()));
    }
    // The look at the bytes that follows a save, waited for.
    void Settle()
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 4000 && window->FileIdentity().TakenNs - window->FileIdentity().Stamp.ModifiedNs <=
                                             filecache::kRacyNs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
};

std::unique_ptr<TBenchWindow> gBench;

TBenchWindow& Window()
{
    if (!gBench)
        gBench = std::make_unique<TBenchWindow>();
    return *gBench;
}

void BM_ActivationCheckWithoutChange(benchmark::State& state)
{
    THTMLChildForm& w = *Window().window;
    for (auto _ : state)
        w.CheckOutsideChange();
}
BENCHMARK(BM_ActivationCheckWithoutChange)->Unit(benchmark::kMicrosecond);

void BM_LookBeforeASave(benchmark::State& state)
{
    TBenchWindow& bench = Window();
    THTMLChildForm& w = *bench.window;
    w.SetState(dsModified, true);
    w.Save();
    if (state.range(0))
        bench.Settle();
    bool changed = false;
    for (auto _ : state)
        changed = w.ChangedOnDisk() || changed;
    state.counters["changed"] = changed;
    state.SetLabel(state.range(0) ? "bytes looked at later" : "just after a save");
}
BENCHMARK(BM_LookBeforeASave)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SaveWithItsLook(benchmark::State& state)
{
    TBenchWindow& bench = Window();
    THTMLChildForm& w = *bench.window;
    for (auto _ : state) {
        state.PauseTiming();
        bench.Settle();
        w.SetState(dsModified, true);
        state.ResumeTiming();
        w.Save();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kBytes));
}
BENCHMARK(BM_SaveWithItsLook)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv, [] {
        gBench.reset();
        std::error_code error;
        if (!gFile.empty())
            std::filesystem::remove(gFile, error);
    });
}
