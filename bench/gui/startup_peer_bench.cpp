// The program's start beside Geany's, each started as a process on an X server of the benchmark's own, the
// two taking turns: from the start until the main window is mapped and until the file's text is shown (the
// window's picture at rest), with one 1 MB PHP file, warm and cold (the page cache of the program's files,
// its libraries and the PHP file dropped first); and the memory each holds with 20 PHP files open. Each
// figure is the median of the runs, and each ratio is ours over Geany's.
#include "bench/bench_peer.h"
#include "bench/gui/x_window_watch.h"
#include "tests/support/xvfb_display.h"
#include <benchmark/benchmark.h>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using benchpeer::Median;
using benchpeer::TClock;

double Ms(TClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// PHP of about bytes bytes; seed makes files of one size differ.
std::string PhpText(size_t bytes, int seed)
{
    std::string text;
    for (int i = 0; text.size() < bytes; ++i)
        text += "<?php\n// a comment line " + std::to_string(seed) + "\nfunction f" + std::to_string(i) +
                "($a, $b) {\n    $s = \"text $a\";\n    return $a + $b * 2; /* sum */\n}\n?>\n"
                "<p class=\"x\">Some <b>HTML</b></p>\n";
    return text;
}

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// One program under measurement: how it is started on a file list, in a folder of its own.
struct TContender {
    std::string Name;
    std::vector<std::string> Command; // the files follow
    std::vector<std::string> Environment;
    std::set<std::string> Files; // what it maps, found in the first run, dropped before a cold one
};

// The environment both programs start in: the benchmark's display and folders, no session bus or
// accessibility bridge to wait for.
std::vector<std::string> BaseEnvironment(const std::string& display, const std::string& home)
{
    std::vector<std::string> env{"DISPLAY=" + display, "HOME=" + home, "XDG_CONFIG_HOME=" + home + "config",
                                 "XDG_CACHE_HOME=" + home + "cache", "XDG_STATE_HOME=" + home + "state",
                                 "XDG_DATA_HOME=" + home + "data", "NO_AT_BRIDGE=1", "LANG=C.UTF-8"};
    for (const char* keep : {"PATH"})
        if (const char* value = std::getenv(keep))
            env.push_back(std::string(keep) + "=" + value);
    return env;
}

pid_t Spawn(const TContender& who, const std::vector<std::string>& files)
{
    std::vector<std::string> args = who.Command;
    args.insert(args.end(), files.begin(), files.end());
    std::vector<char*> argv, envp;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = who.Environment;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Asks the program to end, as a desktop does, and makes sure it has.
void End(pid_t pid)
{
    kill(pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

std::set<std::string> MappedFiles(pid_t pid)
{
    std::set<std::string> files;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        const size_t slash = line.find('/');
        if (slash != std::string::npos && line.find(" (deleted)") == std::string::npos)
            files.insert(line.substr(slash));
    }
    return files;
}

double StatusMiB(pid_t pid, const std::string& key)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key + ":", 0) == 0)
            return std::stod(line.substr(key.size() + 1)) / 1024.0;
    return -1;
}

// Pages of the files in the page cache, and pages in all.
std::pair<int64_t, int64_t> CachedPages(const std::set<std::string>& files)
{
    int64_t cached = 0, all = 0;
    const long page = sysconf(_SC_PAGESIZE);
    for (const std::string& file : files) {
        const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) {
            if (fd >= 0)
                close(fd);
            continue;
        }
        void* map = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
        close(fd);
        if (map == MAP_FAILED)
            continue;
        std::vector<unsigned char> resident(size_t((st.st_size + page - 1) / page));
        if (mincore(map, size_t(st.st_size), resident.data()) == 0)
            for (unsigned char r : resident)
                cached += r & 1;
        all += int64_t(resident.size());
        munmap(map, size_t(st.st_size));
    }
    return {cached, all};
}

// Drops the files from the page cache: the whole clean cache where this process may (root), and each file's
// own pages in any case. Pages another running process maps stay; the share still cached says how many.
// Whether the whole cache could be dropped.
bool DropFromCache(const std::set<std::string>& files)
{
    sync();
    bool whole = false;
    if (FILE* drop = std::fopen("/proc/sys/vm/drop_caches", "w")) {
        whole = std::fputs("1\n", drop) >= 0;
        whole = std::fclose(drop) == 0 && whole;
    }
    for (const std::string& file : files) {
        const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            close(fd);
        }
    }
    return whole;
}

struct TStartTimes {
    double Mapped = -1, Shown = -1, RssMiB = -1;
};

// One start: until the main window is mapped and its picture has come to rest; then the memory held.
TStartTimes StartOnce(benchpeer::TXWindowWatch& watch, TContender& who, const std::vector<std::string>& files)
{
    TStartTimes times;
    const TClock::time_point start = TClock::now();
    const pid_t pid = Spawn(who, files);
    if (pid < 0)
        return times;
    const std::optional<xcb_window_t> window = watch.WaitForMainWindow(uint32_t(pid), start + std::chrono::seconds(60));
    if (window) {
        times.Mapped = Ms(TClock::now() - start);
        const auto pictures = watch.WatchUntilAtRest(*window, std::chrono::milliseconds(1500), start + std::chrono::seconds(90));
        times.Shown = Ms(benchpeer::TXWindowWatch::Settled(pictures) - start);
        times.RssMiB = StatusMiB(pid, "VmRSS");
        if (who.Files.empty())
            who.Files = MappedFiles(pid);
    }
    End(pid);
    return times;
}

// The benchmark's world: its display, its folder, the PHP files, the two programs.
class TStartBench {
public:
    TStartBench() : folder_("bm-startpeer")
    {
        const std::string& dir = folder_.Path();
        display_ = xvfb_.Start();
        php_ = dir + "big.php";
        Write(php_, PhpText(1 << 20, 0));
        for (int i = 0; i < 20; ++i) {
            twenty_.push_back(dir + "file" + std::to_string(i) + ".php");
            Write(twenty_.back(), PhpText(size_t(20000 + 3000 * i), i));
        }
        const std::string env = ":" + std::to_string(display_);
        // The program in a folder of its own with the shipped library: its settings live beside it.
        const std::string program = dir + "prog/";
        fs::create_directories(program + "conf");
        fs::create_directories(dir + "run");
        ::chmod((dir + "run").c_str(), 0700);
        // BM_START_PROGRAM_DIR names the folder of another build to measure.
        const char* other = std::getenv("BM_START_PROGRAM_DIR");
        const fs::path built = fs::path(other && *other ? other : BM_PROGRAM_DIR);
        for (const auto& entry : fs::directory_iterator(built))
            if (entry.path().filename().string().starts_with("brindlemark"))
                fs::copy_file(entry.path(), program + entry.path().filename().string());
        fs::create_directory_symlink(fs::path(BM_SOURCE_DIR) / "lib", program + "lib");
        // Neither program opens the files of its last run: each opens what it is given.
        Write(program + "conf/manconf.ini", "[PhraseTranslator]\nLanguage=english.lng\n[Editor]\nReOpenFiles=0\n");
        ours_.Name = "brindlemark";
        ours_.Command = {program + "brindlemark"};
        ours_.Environment = BaseEnvironment(env, dir + "home-ours/");
        ours_.Environment.push_back("XDG_RUNTIME_DIR=" + dir + "run");
        ours_.Environment.push_back("QT_QPA_PLATFORM=xcb");
        geany_.Name = "geany";
        geany_.Command = {"geany", "--new-instance", "--no-session", "--config=" + dir + "geany-config"};
        geany_.Environment = BaseEnvironment(env, dir + "home-geany/");
        geany_.Environment.push_back("GDK_BACKEND=x11");
    }

    bool Ready() const { return display_ >= 0 && benchpeer::TXWindowWatch(Display()).Connected(); }
    std::string Display() const { return ":" + std::to_string(display_); }

    TContender& Ours() { return ours_; }
    TContender& Geany() { return geany_; }
    const std::string& Php() const { return php_; }
    const std::vector<std::string>& Twenty() const { return twenty_; }

private:
    benchpeer::TBenchFolder folder_;
    bmtest::TXvfb xvfb_;
    int display_ = -1;
    std::string php_;
    std::vector<std::string> twenty_;
    TContender ours_, geany_;
};

TStartBench& Bench()
{
    static TStartBench bench;
    return bench;
}

bool PeerMissing(benchmark::State& state)
{
    if (benchpeer::RunPeer({"geany", "--version"}, true) != 0) {
        state.SkipWithError("geany is not installed (scripts/setup installs it)");
        return true;
    }
    if (!Bench().Ready()) {
        state.SkipWithError("no X server");
        return true;
    }
    return false;
}

// cold: each start after its files were dropped from the page cache.
void StartBesideGeany(benchmark::State& state, bool cold)
{
    if (PeerMissing(state))
        return;
    TStartBench& bench = Bench();
    benchpeer::TXWindowWatch watch(bench.Display());
    const std::vector<std::string> file{bench.Php()};
    // A first start of each writes its settings and shows what it maps.
    for (TContender* who : {&bench.Ours(), &bench.Geany()}) {
        StartOnce(watch, *who, file);
        who->Files.insert(bench.Php());
    }
    std::map<std::string, std::vector<double>> figures;
    bool whole = true;
    double stillCached = 0;
    for (auto _ : state) {
        for (TContender* who : {&bench.Ours(), &bench.Geany()}) {
            if (cold) {
                whole = DropFromCache(who->Files) && whole;
                const auto [cached, all] = CachedPages(who->Files);
                stillCached = std::max(stillCached, all ? 100.0 * double(cached) / double(all) : 0.0);
            }
            const TStartTimes times = StartOnce(watch, *who, file);
            if (times.Shown < 0) {
                state.SkipWithError((who->Name + " showed no main window").c_str());
                return;
            }
            figures[who->Name + "_mapped_ms"].push_back(times.Mapped);
            figures[who->Name + "_shown_ms"].push_back(times.Shown);
        }
        const auto& m = figures["brindlemark_mapped_ms"];
        const auto& s = figures["brindlemark_shown_ms"];
        figures["mapped_ratio"].push_back(m.back() / figures["geany_mapped_ms"].back());
        figures["shown_ratio"].push_back(s.back() / figures["geany_shown_ms"].back());
        state.SetIterationTime(s.back() / 1000);
    }
    for (const auto& [name, values] : figures)
        state.counters[name] = Median(values);
    if (cold) {
        // The share of the two programs' pages still cached after the drop: what other processes map.
        state.counters["still_cached_pct"] = stillCached;
        state.SetLabel(whole ? "page cache dropped" : "no right to drop the whole page cache: each file's own pages dropped");
    }
}

void BM_StartBesideGeanyWarm(benchmark::State& state) { StartBesideGeany(state, false); }
BENCHMARK(BM_StartBesideGeanyWarm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StartBesideGeanyCold(benchmark::State& state) { StartBesideGeany(state, true); }
BENCHMARK(BM_StartBesideGeanyCold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Resident memory once 20 PHP files are open and shown.
void BM_MemoryWithTwentyFilesBesideGeany(benchmark::State& state)
{
    if (PeerMissing(state))
        return;
    TStartBench& bench = Bench();
    benchpeer::TXWindowWatch watch(bench.Display());
    std::map<std::string, std::vector<double>> figures;
    for (auto _ : state) {
        for (TContender* who : {&bench.Ours(), &bench.Geany()}) {
            const TStartTimes times = StartOnce(watch, *who, bench.Twenty());
            if (times.RssMiB < 0) {
                state.SkipWithError((who->Name + " showed no main window").c_str());
                return;
            }
            figures[who->Name + "_rss_MiB"].push_back(times.RssMiB);
        }
        figures["rss_ratio"].push_back(figures["brindlemark_rss_MiB"].back() / figures["geany_rss_MiB"].back());
    }
    for (const auto& [name, values] : figures)
        state.counters[name] = Median(values);
}
BENCHMARK(BM_MemoryWithTwentyFilesBesideGeany)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
