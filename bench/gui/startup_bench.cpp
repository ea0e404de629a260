// Start-up with one 1 MB PHP file: the program from process start until the paint of the file's first screen
// has ended, its rows highlighted (the 250 ms splash timer included). And the built program with a large HTML
// file (100 MB, 1 GiB) until its first screen, with the memory it then holds, and until the whole file is
// read. The program tells the moment of the paint in its measure log.
#include "app/documents/html_child_form.h"
#include "app/documents/splash_form.h"
#include "app/main/main_form.h"
#include "bench/widget_bench_main.h"
#include <QDir>
#include <QMdiArea>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <ctime>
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

// The monotonic clock in nanoseconds: the clock of the program's measure log.
int64_t MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// A line of the measure log ($BRINDLEMARK_MEASURE_LOG): when, and what ("painted rows ..." for the first
// screen of the start's document, "loaded" at the end of each load).
struct TMeasured {
    int64_t At = -1;
    std::string What;
};

// The first line of the log that begins with what, else At -1.
TMeasured FindMeasured(const std::string& log, const std::string& what)
{
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        const size_t blank = line.find(' ');
        if (blank != std::string::npos && line.compare(blank + 1, what.size(), what) == 0)
            return {std::stoll(line.substr(0, blank)), line.substr(blank + 1)};
    }
    return {};
}

// Waits, with the event loop running, until the log has a line for what.
TMeasured AwaitMeasured(const std::string& log, const std::string& what, int waitMs)
{
    TMeasured found;
    if (!QTest::qWaitFor([&] { return (found = FindMeasured(log, what)).At >= 0; }, waitMs))
        return {};
    return found;
}

// The main window in this process: splash, creation, show, the timer's tick that opens the file, until the
// end of the paint of the file's first screen, highlighted.
void BM_MainWindowShownUntilFirstScreen(benchmark::State& state)
{
    TStartFolder folder;
    {
        TMainForm first(TMainFormSetup{folder.program, std::vector<std::string>{}}); // writes the profile index
    }
    const std::string log = folder.dir + "/measure.log";
    qputenv("BRINDLEMARK_MEASURE_LOG", QByteArray::fromStdString(log));
    for (auto _ : state) {
        fs::remove(log);
        const int64_t start = MonotonicNs();
        TSplashForm::ShowSplash();
        auto form = std::make_unique<TMainForm>(TMainFormSetup{folder.program, std::vector<std::string>{folder.php}});
        form->show();
        const TMeasured painted = AwaitMeasured(log, "painted", 20000);
        if (painted.At < 0)
            state.SkipWithError("the file's first screen was not painted");
        state.SetIterationTime(double(painted.At - start) / 1e9);
        state.SetLabel("until the first screen is " + painted.What);
        state.PauseTiming();
        auto* window = qobject_cast<THTMLChildForm*>(form->MDIArea->activeSubWindow());
        if (!window || window->Editor->TokenAt(0) == 0)
            state.SkipWithError("the first screen was not highlighted");
        form->FormClose();
        form.reset();
        state.ResumeTiming();
    }
    qunsetenv("BRINDLEMARK_MEASURE_LOG");
}
BENCHMARK(BM_MainWindowShownUntilFirstScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A value of /proc/<pid>/status in MiB ("VmRSS", "VmHWM"); -1 when it cannot be read.
double ProcessMiB(qint64 pid, const std::string& key)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key + ":", 0) == 0)
            return std::stod(line.substr(key.size() + 1)) / 1024.0;
    return -1;
}

// The built program started with file: from the start until the end of the paint of the file's first screen,
// as the program's measure log tells it, with the memory then held; then until the whole file is read
// (loaded_s) and the memory and peak then.
void RunProgramUntilFirstScreen(benchmark::State& state, TStartFolder& folder, const std::string& file, int waitMs)
{
    const std::string program = QDir(QString::fromUtf8(BM_PROGRAM_DIR)).filePath("brindlemark").toStdString();
    fs::copy_file(program, folder.program + "/brindlemark", fs::copy_options::overwrite_existing);
    const std::string log = folder.dir + "/measure.log";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(folder.runtime));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("BRINDLEMARK_MEASURE_LOG", QString::fromStdString(log));
    double first = 0, loadedAt = 0, held = 0, peak = 0;
    for (auto _ : state) {
        fs::remove(log);
        QProcess process;
        process.setProcessEnvironment(env);
        const int64_t start = MonotonicNs();
        process.start(QString::fromStdString(folder.program + "/brindlemark"), {QString::fromStdString(file)});
        const TMeasured painted = AwaitMeasured(log, "painted", waitMs);
        if (painted.At < 0)
            state.SkipWithError("the file's first screen was not painted");
        state.SetIterationTime(double(painted.At - start) / 1e9);
        state.SetLabel("until the first screen is " + painted.What);
        state.PauseTiming();
        first += ProcessMiB(process.processId(), "VmRSS");
        const TMeasured loaded = AwaitMeasured(log, "loaded", waitMs);
        if (loaded.At < 0)
            state.SkipWithError("the file was not read to its end");
        loadedAt += double(loaded.At - start) / 1e9;
        held += ProcessMiB(process.processId(), "VmRSS");
        peak += ProcessMiB(process.processId(), "VmHWM");
        process.terminate();
        process.waitForFinished(waitMs);
        state.ResumeTiming();
    }
    const auto average = [](double sum) { return benchmark::Counter(sum, benchmark::Counter::kAvgIterations); };
    state.counters["rss_first_MiB"] = average(first);
    state.counters["loaded_s"] = average(loadedAt);
    state.counters["rss_MiB"] = average(held);
    state.counters["peak_MiB"] = average(peak);
}

void BM_ProgramStartWithFileUntilFirstScreen(benchmark::State& state)
{
    TStartFolder folder;
    RunProgramUntilFirstScreen(state, folder, folder.php, 20000);
}
BENCHMARK(BM_ProgramStartWithFileUntilFirstScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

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
void BM_ProgramStartWithLargeHtmlUntilFirstScreen(benchmark::State& state)
{
    TStartFolder folder;
    const std::string html = folder.dir + "/large.html";
    WriteLargeHtml(html, state.range(0), state.range(1));
    RunProgramUntilFirstScreen(state, folder, html, 900000);
    state.SetBytesProcessed(state.iterations() * int64_t(fs::file_size(html)));
}
BENCHMARK(BM_ProgramStartWithLargeHtmlUntilFirstScreen)
    ->ArgsProduct({{100, 1024}, {0, 100000, int64_t(1) << 40}})
    ->ArgNames({"MiB", "line"})
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

} // namespace

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
