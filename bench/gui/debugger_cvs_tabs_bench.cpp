// The bottom pages at scale: the CVS page re-reading a working copy of 5000 files and rebuilding its
// list, the debugger's locals tree shown for 100 000 variables, and the debugger page under a flood of
// 400 000 short replies and of 20 MiB of 1 KB ones, with the longest the window went without answering.
#include "app/main/cvs_tab.h"
#include "app/main/debugger_tab.h"
#include "app/main/locals_model.h"
#include "app/main/main_actions.h"
#include "app/main/main_form.h"
#include "settings/manual_options.h"
#include "bench/widget_bench_main.h"
#include "integrations/debugger/php_variable.h"
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cstdint>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A working copy written by hand as the client leaves one: Root, Repository, Entries and the files,
// whose times match their entries.
struct TWorkingCopy {
    // The folder must stay the first member, because the initializers of both paths below call
    // temp.path().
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
        // All files share one time, an hour back in whole seconds. The same value goes into the
        // entries as UTC text and onto the files, with zero nanoseconds, so the two agree exactly.
        const time_t then = std::time(nullptr) - 3600;
        char stamp[64];
        std::strftime(stamp, sizeof stamp, "%a %b %e %H:%M:%S %Y", std::gmtime(&then));
        for (int i = 0; i < files; ++i) {
            // Every third name is an HTML page: page0.html, page1.php, page2.php, page3.html.
            const std::string name = "page" + std::to_string(i) + (i % 3 ? ".php" : ".html");
            // The unnamed stream closes at the end of this statement. Were it still open, its late
            // write would move the file time past the one set below.
            std::ofstream(copy + name) << "x\n";
            const struct timespec times[2] = {{then, 0}, {then, 0}};
            ::utimensat(AT_FDCWD, (copy + name).c_str(), times, 0);
            // Revisions run from 1.1 to 1.7 and start over: file 9 gives 9 % 7 + 1 = 3, so its
            // line begins with /page9.html/1.3/.
            entries << "/" << name << "/1." << (i % 7 + 1) << "/" << stamp << "//\n";
        }
        entries << "D\n";
    }
};

void BM_CVSPageRereadOf5000Files(benchmark::State& state)
{
    // Declared before the form, so the files outlive the window that reads them.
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
    // The variables come before the model, and the model before the view, so each is destroyed
    // only after the one that points to it.
    TPHPVariables locals(true);
    for (int i = 0; i < 100000; ++i) {
        TPHPVariable* v = locals.Add();
        v->SetName("var" + std::to_string(i));
        // Every tenth variable is an array with three string members: 20 is an array, 21 an
        // integer. That adds 30 000 members below the 100 000 top-level variables.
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
    // With equal heights the tree view need not measure each row, which matters at this row count.
    view.setUniformRowHeights(true);
    view.setHeaderHidden(true);
    view.resize(400, 300);
    view.setModel(&model);
    view.show();
    QApplication::processEvents();
    for (auto _ : state) {
        model.SetVariables(&locals);
        // repaint() paints at once instead of queueing, so the painting falls inside the timed
        // part; the events after it cover work the view has put off.
        view.repaint();
        QApplication::processEvents();
        state.PauseTiming();
        // Emptying the model untimed makes each pass start from an empty tree, not from a list
        // already shown.
        model.SetVariables(nullptr);
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["variables"] = double(locals.Count());
}
BENCHMARK(BM_LocalsOf100000VariablesShown)->Unit(benchmark::kMillisecond)->Iterations(10);

// An interpreter on its own thread: it opens a session, waits for the two commands of the start, then
// sends replies lines of reply (a status line, "+" and what follows) and a last line, and hangs up.
void FloodPeer(int port, int replies, const std::string& reply = "+")
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed connection just ends the peer. The caller then sees too few lines and reports the
    // error once its time limit is over.
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0)
            ::close(fd);
        return;
    }
    // send() may take only part of the text, so the rest is offered again until all is gone.
    // MSG_NOSIGNAL turns a closed connection into an error return instead of a signal that would
    // end the whole benchmark.
    const auto sendAll = [fd](const std::string& text) {
        for (size_t sent = 0; sent < text.size();) {
            const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += size_t(n);
        }
        return true;
    };
    sendAll("?init /srv/a.php\n");
    // Commands are counted by their line ends, one byte at a time; a closed connection or an error
    // ends the wait early.
    for (int lines = 0; lines < 2;) {
        char c = 0;
        if (::recv(fd, &c, 1, 0) <= 0)
            break;
        lines += c == '\n';
    }
    // The first two lines answer the two commands of the start. The flood is built as one string
    // before sending, so the peer does not pause to format replies.
    std::string flood = "+\n+\n";
    for (int i = 0; i < replies; ++i)
        flood += reply + "\n";
    sendAll(flood + "last\n");
    ::close(fd);
}

// CPU time of the calling thread alone: neither the peer's work nor time spent waiting is in it.
int64_t ThreadNanoseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

void DebuggerPageUnderAFlood(benchmark::State& state, int replies, const std::string& reply)
{
    QTemporaryDir temp;
    const std::string program = temp.path().toStdString() + "/prog";
    fs::create_directories(program + "/conf");
    fs::create_directory_symlink(fs::path(BM_SOURCE_DIR) / "lib", program + "/lib");
    std::ofstream(program + "/conf/manconf.ini") << "[PhraseTranslator]\nLanguage=english.lng\n";
    TMainForm form(TMainFormSetup{program, std::vector<std::string>{}});
    TDebuggerTab& tab = *form.DebuggerTab;
    int port = 0;
    // Tries up to 200 random ports from 10000 to 32767. If a failed attempt left the action
    // checked, the first trigger switches it off, so that the second one switches it on with the
    // new port.
    for (int attempt = 0; attempt < 200 && !tab.Xdebugger.Active(); ++attempt) {
        port = 10000 + int(QRandomGenerator::global()->bounded(22768));
        form.ManualOptions->Port = port;
        if (form.Actions->Act_xdebugactivate->isChecked())
            form.Actions->Act_xdebugactivate->trigger();
        form.Actions->Act_xdebugactivate->trigger();
    }
    if (!tab.Xdebugger.Active()) {
        state.SkipWithError("no free port");
        return;
    }
    int64_t lines = 0;
    // The page's own handler is kept and called from the counting one, so the cost of showing the
    // lines stays in the measurement.
    const auto shown = tab.Xdebugger.OnProtocol;
    tab.Xdebugger.OnProtocol = [&](TCustomXdebug& x, const std::string& line) {
        ++lines;
        shown(x, line);
    };
    const int kReplies = replies;
    int64_t longestWall = 0, longestThread = 0;
    for (auto _ : state) {
        lines = 0;
        QElapsedTimer clock;
        clock.start();
        int64_t lastWall = 0, lastThread = ThreadNanoseconds();
        QTimer tick;
        tick.setInterval(10);
        // The gap between two ticks shows how long the window answered nothing. An idle window
        // already gives about 10 ms, the timer's interval; a handler that runs for 80 ms gives a
        // gap of at least 80. The thread's CPU time is compared the same way, which leaves out
        // delays caused by other load.
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const int64_t wall = clock.nsecsElapsed(), thread = ThreadNanoseconds();
            longestWall = std::max(longestWall, wall - lastWall);
            longestThread = std::max(longestThread, thread - lastThread);
            lastWall = wall;
            lastThread = thread;
        });
        tick.start();
        // Written by the peer's thread and read by this one, hence atomic.
        std::atomic<bool> sent = false;
        std::thread peer([&] {
            FloodPeer(port, kReplies, reply);
            sent = true;
        });
        // The pass ends when the peer is through, the replies have been counted and no session is
        // left, so the next pass starts without one. After two minutes it gives up.
        while (!sent || lines < kReplies || tab.Xdebugger.Sessions().Count() > 0) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            if (clock.elapsed() > 120'000)
                break;
        }
        // A std::thread must be joined before it is destroyed, or the program terminates.
        peer.join();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (lines < kReplies)
            state.SkipWithError("the replies did not all come through");
    }
    state.counters["lines"] = double(lines);
    state.counters["longest_wait_ms"] = double(longestWall) / 1e6;
    state.counters["longest_busy_ms"] = double(longestThread) / 1e6;
    // The added byte is the line end. Greeting, status lines and last line are not counted.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(replies) * int64_t(reply.size() + 1));
    form.FormClose();
}

void BM_DebuggerPageUnderAFloodOf400000Replies(benchmark::State& state) { DebuggerPageUnderAFlood(state, 400'000, "+"); }
BENCHMARK(BM_DebuggerPageUnderAFloodOf400000Replies)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// 20 MiB of 1 KB reply lines. Target: drained at 20 MiB/s or more, the window never 100 ms without answering.
void BM_DebuggerPageUnderAFloodOf20MiBOf1KBLines(benchmark::State& state)
{
    // 1 + 1022 characters and the line end make 1024 bytes, times 20 480 lines is 20 971 520
    // bytes, exactly 20 MiB.
    DebuggerPageUnderAFlood(state, 20 * 1024, "+" + std::string(1022, 'r'));
}
BENCHMARK(BM_DebuggerPageUnderAFloodOf20MiBOf1KBLines)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

// No cleanup callback is passed, as each benchmark here owns its window and folder as locals.
int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
