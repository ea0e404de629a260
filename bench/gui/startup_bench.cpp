// Start-up with one 1 MB PHP file: the program from process start until its window is shown, the file
// open and its visible rows highlighted and painted (the 250 ms splash timer included). And the built
// program with a large HTML file of short lines (100 MB, 1 GiB) until its first screen, with the memory it
// then holds.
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
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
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

// A value of /proc/<pid>/status in MiB ("VmRSS", "VmHWM"); -1 when it cannot be read.
double ProcessMiB(qint64 pid, const std::string& key)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key + ":", 0) == 0)
            return std::stod(line.substr(key.size() + 1)) / 1024.0;
    return -1;
}

// The built program started with file: from the start until it answers a later start, has the file open
// and shown (a hand-off of the same file, then two pings) and is past its splash tick; the memory it then
// holds.
void RunProgramUntilReady(benchmark::State& state, TStartFolder& folder, const std::string& file, int waitMs)
{
    const std::string program = QDir(QString::fromUtf8(BM_PROGRAM_DIR)).filePath("brindlemark").toStdString();
    fs::copy_file(program, folder.program + "/brindlemark", fs::copy_options::overwrite_existing);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(folder.runtime));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    for (auto _ : state) {
        QProcess process;
        process.setProcessEnvironment(env);
        QElapsedTimer clock;
        clock.start();
        process.start(QString::fromStdString(folder.program + "/brindlemark"), {QString::fromStdString(file)});
        TSingleInstance probe(folder.runtime);
        while (!probe.HandOff("", 100) && clock.elapsed() < waitMs)
            QTest::qWait(1);
        const qint64 answered = clock.nsecsElapsed();
        probe.HandOff(BuildHandOffText({file}), waitMs);
        // The hand-off is answered before its file opens; a ping is answered only when the open has ended
        // and, at the second, the paint it asked for has been done.
        probe.HandOff("", waitMs);
        probe.HandOff("", waitMs);
        // The tick comes 250 ms after the show, which came before the first answer.
        const qint64 ready = std::max(clock.nsecsElapsed(), answered + 250 * 1000000LL);
        state.SetIterationTime(double(ready) / 1e9);
        state.PauseTiming();
        state.counters["rss_MiB"] = ProcessMiB(process.processId(), "VmRSS");
        state.counters["peak_MiB"] = ProcessMiB(process.processId(), "VmHWM");
        process.terminate();
        process.waitForFinished(waitMs);
        state.ResumeTiming();
    }
}

void BM_ProgramStartWithFileUntilReady(benchmark::State& state)
{
    TStartFolder folder;
    RunProgramUntilReady(state, folder, folder.php, 20000);
}
BENCHMARK(BM_ProgramStartWithFileUntilReady)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// HTML of the given number of MiB: short lines of about 19 bytes on average (lineBytes 0), or the same
// markup in lines of lineBytes (or fewer at the end).
void WriteLargeHtml(const std::string& path, int64_t mib, int64_t lineBytes)
{
    static const char* const pieces[] = {"<p class=\"x\">", "</p>", "<b>bold</b>", "text ", "more words ",
                                         "<a href=\"a.html\">link</a>", "&amp; ", "<br>", "<div>", "</div>"};
    std::string block;
    uint32_t seed = 1;
    for (int line = 0; line < 20000; ++line) {
        for (int n = 1 + int((seed = seed * 1103515245u + 12345u) >> 16) % 3; n > 0; --n)
            block += pieces[((seed = seed * 1103515245u + 12345u) >> 16) % std::size(pieces)];
        block += "\n";
    }
    if (lineBytes > 0)
        std::replace(block.begin(), block.end(), '\n', ' ');
    std::ofstream out(path, std::ios::binary);
    int64_t sinceBreak = 0;
    for (int64_t size = 0; size < (mib << 20); size += int64_t(block.size())) {
        if (lineBytes == 0) {
            out << block;
            continue;
        }
        // A break wherever a line reaches its length.
        for (size_t at = 0; at < block.size();) {
            const size_t n = size_t(std::min<int64_t>(int64_t(block.size() - at), lineBytes - sinceBreak));
            out.write(block.data() + at, std::streamsize(n));
            at += n;
            sinceBreak += int64_t(n);
            if (sinceBreak == lineBytes) {
                out << '\n';
                sinceBreak = 0;
            }
        }
    }
}

// The file is made once per size and line length (0: short lines) and removed with the folder.
void BM_ProgramStartWithLargeHtmlUntilReady(benchmark::State& state)
{
    TStartFolder folder;
    const std::string html = folder.dir + "/large.html";
    WriteLargeHtml(html, state.range(0), state.range(1));
    RunProgramUntilReady(state, folder, html, 900000);
    state.SetBytesProcessed(state.iterations() * int64_t(fs::file_size(html)));
}
BENCHMARK(BM_ProgramStartWithLargeHtmlUntilReady)
    ->ArgsProduct({{100, 1024}, {0, 100000, int64_t(1) << 40}})
    ->ArgNames({"MiB", "line"})
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

} // namespace

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
