// Start-up with one 1 MB PHP file: the program from process start until its window is shown, the file
// open and its visible rows highlighted and painted (the 250 ms splash timer included).
#include "app/documents/html_child_form.h"
#include "app/documents/splash_form.h"
#include "app/main/main_form.h"
#include "app/main/single_instance.h"
#include "bench/widget_bench_main.h"
#include <QDir>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// A program folder of its own (the shipped library, English, the profile index written once) and the file.
struct TStartFolder {
    QTemporaryDir temp;
    std::string dir = temp.path().toStdString();
    std::string program = dir + "/prog";
    std::string runtime = dir + "/run";
    std::string php = dir + "/big.php";

    TStartFolder()
    {
        fs::create_directories(program + "/conf");
        fs::create_directories(runtime);
        ::chmod(runtime.c_str(), 0700);
        fs::create_directory_symlink(fs::path(BM_SOURCE_DIR) / "lib", program + "/lib");
        std::ofstream(program + "/conf/manconf.ini") << "[PhraseTranslator]\nLanguage=english.lng\n";
        std::ofstream out(php, std::ios::binary);
        const std::string block = "<?php\n// a comment line\nfunction f$i($a, $b) {\n    $s = \"text $a\";\n"
                                  "    return $a + $b * 2; /* sum */\n}\n?>\n<p class=\"x\">Some <b>HTML</b></p>\n";
        for (size_t size = 0; size < (1u << 20); size += block.size())
            out << block;
    }
};

bool Highlighted(TMainForm& form)
{
    auto* window = qobject_cast<THTMLChildForm*>(form.MDIArea->activeSubWindow());
    if (!window)
        return false;
    window->Editor->repaint();
    return window->Editor->TokenAt(0) != 0;
}

// The main window in this process: splash, creation, show, the timer's tick that opens the file, the paint.
void BM_MainWindowShownWithFileHighlighted(benchmark::State& state)
{
    TStartFolder folder;
    {
        TMainForm first(TMainFormSetup{folder.program, std::vector<std::string>{}}); // writes the profile index
    }
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        TSplashForm::ShowSplash();
        auto form = std::make_unique<TMainForm>(TMainFormSetup{folder.program, std::vector<std::string>{folder.php}});
        form->show();
        if (!QTest::qWaitFor([&] { return SplashForm() == nullptr && Highlighted(*form); }, 20000))
            state.SkipWithError("the file did not open");
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        state.PauseTiming();
        form->FormClose();
        form.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MainWindowShownWithFileHighlighted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The built program: from starting the process with the file until it answers a later start, has the file
// open (a hand-off of the same file returns once it is) and is past its splash tick.
void BM_ProgramStartWithFileUntilReady(benchmark::State& state)
{
    TStartFolder folder;
    const std::string program = QDir(QString::fromUtf8(BM_PROGRAM_DIR)).filePath("brindlemark").toStdString();
    fs::copy_file(program, folder.program + "/brindlemark");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(folder.runtime));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    for (auto _ : state) {
        QProcess process;
        process.setProcessEnvironment(env);
        QElapsedTimer clock;
        clock.start();
        process.start(QString::fromStdString(folder.program + "/brindlemark"),
                      {QString::fromStdString(folder.php)});
        TSingleInstance probe(folder.runtime);
        while (!probe.HandOff("", 100) && clock.elapsed() < 20000)
            QTest::qWait(1);
        const qint64 answered = clock.nsecsElapsed();
        probe.HandOff(BuildHandOffText({folder.php}), 20000);
        // The tick comes 250 ms after the show, which came before the first answer.
        const qint64 ready = std::max(clock.nsecsElapsed(), answered + 250 * 1000000LL);
        state.SetIterationTime(double(ready) / 1e9);
        state.PauseTiming();
        process.terminate();
        process.waitForFinished(20000);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ProgramStartWithFileUntilReady)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
