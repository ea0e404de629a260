// Folder search beside grep and ripgrep: a generated tree of 20 000 files, 200 MB, a quarter of them with
// CR LF line ends, searched for a plain word in a few files (sparse), a word on every 20th line of every file
// (dense) and an expression, by the search run and by "grep -rnF" / "rg -nF" / "grep -rnP" (same tree, same
// pattern, warm cache, their lines written into a file); the ratios the search is held to beside them; a 5 MB
// one-line file with 100 000 matches (time and the bytes its results hold); the dense search again over the
// first 5 000 and 10 000 files, to see it grow with the tree; the peak memory of a search of a site holding
// eight 200 MB dumps against the largest of them. cpu_ms is the processor time of every thread (or of the
// outside program) per search: on a shared machine the wall time of threads that wait for a processor says
// little.
#include "bench/bench_peer.h"
#include "assist/search/search_run.h"
#include "bench/heap_held.h"
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>


namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 20000;
constexpr size_t kTreeBytes = size_t(200) << 20;
const char* const kPlain = "searchTarget";
const char* const kRegex = "search[A-Z][a-z]+[0-9]{2}";
const char* const kDense = "function";

// HTML-like lines; every 16th file holds the word a few times (once followed by two digits).
std::string MakeFile(std::mt19937& rng, size_t bytes, bool hit)
{
    static const char* const words[] = {"table", "search", "result", "content", "header", "footer", "navigation",
                                        "section", "article", "paragraph", "searchTarge", "earchTarget", "value"};
    std::string text;
    text.reserve(bytes + 128);
    int line = 0;
    while (text.size() < bytes) {
        text += "  <div class=\"";
        text += words[rng() % 13];
        text += "\"><a href=\"/";
        text += words[rng() % 13];
        text += ".html\">";
        for (int i = 0, n = int(rng() % 8); i < n; ++i) {
            text += words[rng() % 13];
            text += ' ';
        }
        if (hit && ++line % 37 == 0)
            text += line % 74 == 0 ? "searchTarget42 " : "searchTarget ";
        if (!hit)
            ++line;
        if (line % 20 == 0)
            text += "function ";
        text += "</a></div>\n";
    }
    return text;
}

struct TTree {
    benchpeer::TBenchFolder Folder{"bm-search-bench"};
    const std::string& Root = Folder.Path();
    benchpeer::TBenchFolder Out{"bm-search-out"}; // where grep and rg write their lines, outside the tree
    const std::string Lines = Out.Path() + "lines";
    TTree()
    {
        std::mt19937 rng(11);
        for (int i = 0; i < kFiles; ++i) {
            // The first 5 000 files and the first 10 000 lie in folders of their own, the smaller trees.
            const char* part = i < 5000 ? "t10/t5/" : i < 10000 ? "t10/" : "";
            const std::string folder =
                Root + part + "d" + std::to_string(i / 500) + "/s" + std::to_string(i % 7) + "/";
            fs::create_directories(folder);
            std::string text = MakeFile(rng, kTreeBytes / kFiles, i % 16 == 0);
            // Every fourth page was saved on Windows: its lines end in CR LF.
            if (i % 4 == 3)
                for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
                    text.insert(at, 1, '\r');
            std::ofstream(folder + "page" + std::to_string(i) + ".html", std::ios::binary) << text;
        }
        RunGrep("-rnF", kPlain); // the cache is warm before the first measurement
    }
    // Runs grep (or another program of its options) with an argument list, its output thrown away; its
    // exit code.
    int RunGrep(const char* options, const char* pattern, const char* program = "grep") const
    {
        return benchpeer::RunPeer({program, options, "-e", pattern, Root}, false, nullptr, Lines);
    }
};

// User and system time so far, in milliseconds, of this process or of its ended children.
double CpuMs(int who)
{
    struct rusage u;
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

const TTree& Tree()
{
    static const TTree tree;
    return tree;
}

// The folder of the first files of the tree: 5 000, 10 000 or all 20 000.
std::string TreeOf(const TTree& tree, int files)
{
    return tree.Root + (files <= 5000 ? "t10/t5/" : files <= 10000 ? "t10/" : "");
}

// A search of every file below folder (sub-folders too unless told) for pattern, case as typed.
TSearchRunRequest FolderRequest(const std::string& folder, const char* pattern, bool regex = false, bool subDirs = true)
{
    TSearchSettings s;
    s.Pattern = pattern;
    s.CaseSensitive = true;
    s.RegEx = regex;
    s.Masks = {"*.*"};
    TSearchRunRequest request;
    request.Kind = TSearchRunKind::Folder;
    request.Searcher = std::make_unique<TTextSearcher>(s);
    request.Folder = folder;
    request.SubDirs = subDirs;
    return request;
}

void FolderSearch(benchmark::State& state, const char* pattern, bool regex, int files = kFiles)
{
    const TTree& tree = Tree();
    int64_t matches = 0;
    size_t held = 0;
    const double cpu = CpuMs(RUSAGE_SELF);
    for (auto _ : state) {
        TSearchRunRequest request = FolderRequest(TreeOf(tree, files), pattern, regex);
        const size_t before = HeapInUse();
        auto run = std::make_unique<TSearchRun>(std::move(request));
        run->Run();
        matches = run->Result().Counters.MatchesFound;
        // What the results hold once the run and its buffers are gone.
        TMatchGroupCollection kept;
        kept.TakeFrom(run->Result().Groups);
        run.reset();
        held = HeapInUse() - before;
    }
    state.counters["matches"] = double(matches);
    state.counters["cpu_ms"] = (CpuMs(RUSAGE_SELF) - cpu) / double(state.iterations());
    // With the groups' file names and folders: a file's share spread over its matches.
    state.counters["held_bytes_per_match"] = matches > 0 ? double(held) / double(matches) : 0;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTreeBytes) * files / kFiles);
}

void Grep(benchmark::State& state, const char* options, const char* pattern, const char* program = "grep",
          int files = kFiles)
{
    const TTree& tree = Tree();
    const double cpu = CpuMs(RUSAGE_CHILDREN);
    for (auto _ : state)
        if (benchpeer::RunPeer({program, options, "-e", pattern, TreeOf(tree, files)}, false, nullptr,
                               tree.Lines) != 0)
            state.SkipWithError("found nothing or failed");
    state.counters["cpu_ms"] = (CpuMs(RUSAGE_CHILDREN) - cpu) / double(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTreeBytes) * files / kFiles);
}

// One folder search of the whole tree for a plain word; its processor time (every thread's) in milliseconds.
double OneFolderSearchCpuMs(const TTree& tree, const char* pattern)
{
    const double cpu = CpuMs(RUSAGE_SELF);
    TSearchRun run(FolderRequest(tree.Root, pattern));
    run.Run();
    return CpuMs(RUSAGE_SELF) - cpu;
}

// One run of grep or ripgrep over the whole tree, its lines written into a file; its processor time in
// milliseconds, or -1 when it failed.
double OnePeerCpuMs(const TTree& tree, const char* program, const char* options, const char* pattern)
{
    double seconds = 0;
    if (benchpeer::RunPeer({program, options, "-e", pattern, tree.Root}, false, &seconds, tree.Lines) > 1)
        return -1;
    return seconds * 1e3;
}

double WallMs(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The figures the folder search is held to, beside "rg -nF" and "grep -rnF" over the whole tree: for a
// sparse word (a few lines of every 16th file), one found nowhere and a dense one (every 20th line), the
// processor time of our search per ripgrep's and per grep's (at most 1.2 against ripgrep); then with this
// process and its children held to two processors, for the sparse word, grep's wall time per ours (above 1:
// ahead of grep) and our processor time per ripgrep's. Medians of rounds in which the three take turns, so
// that a change in the machine's load falls on all alike.
void BM_BesideRipgrepAndGrep(benchmark::State& state)
{
    const TTree& tree = Tree();
    constexpr int kRounds = 7;
    const struct {
        const char* Name;
        const char* Pattern;
    } cases[] = {{"sparse", kPlain}, {"no_match", "checkout"}, {"dense", kDense}};
    // A round first that counts for nothing: the tree was just written, and each of the three reads it once.
    for (const auto& c : cases) {
        OneFolderSearchCpuMs(tree, c.Pattern);
        OnePeerCpuMs(tree, "rg", "-nF", c.Pattern);
    }
    for (auto _ : state) {
        for (const auto& c : cases) {
            std::vector<double> ours, rg, grep;
            for (int round = 0; round < kRounds; ++round) {
                ours.push_back(OneFolderSearchCpuMs(tree, c.Pattern));
                rg.push_back(OnePeerCpuMs(tree, "rg", "-nF", c.Pattern));
                grep.push_back(OnePeerCpuMs(tree, "grep", "-rnF", c.Pattern));
            }
            if (*std::min_element(rg.begin(), rg.end()) < 0 || *std::min_element(grep.begin(), grep.end()) < 0) {
                state.SkipWithError("rg or grep failed");
                return;
            }
            const std::string name = c.Name;
            state.counters[name + "_cpu_ms"] = benchpeer::Median(ours);
            state.counters[name + "_per_rg"] = benchpeer::Median(ours) / benchpeer::Median(rg);
            state.counters[name + "_per_grep"] = benchpeer::Median(ours) / benchpeer::Median(grep);
        }
        cpu_set_t all, two;
        CPU_ZERO(&two);
        sched_getaffinity(0, sizeof all, &all);
        for (int cpu = 0, held = 0; cpu < CPU_SETSIZE && held < 2; ++cpu)
            if (CPU_ISSET(cpu, &all)) {
                CPU_SET(cpu, &two);
                ++held;
            }
        sched_setaffinity(0, sizeof two, &two);
        std::vector<double> ours, grep, oursCpu, rgCpu;
        for (int round = 0; round < kRounds; ++round) {
            ours.push_back(WallMs([&] { oursCpu.push_back(OneFolderSearchCpuMs(tree, kPlain)); }));
            grep.push_back(WallMs([&] { OnePeerCpuMs(tree, "grep", "-rnF", kPlain); }));
            rgCpu.push_back(OnePeerCpuMs(tree, "rg", "-nF", kPlain));
        }
        sched_setaffinity(0, sizeof all, &all);
        state.counters["two_cores_ms"] = benchpeer::Median(ours);
        state.counters["two_cores_grep_per_ours"] = benchpeer::Median(grep) / benchpeer::Median(ours);
        state.counters["two_cores_sparse_per_rg"] = benchpeer::Median(oursCpu) / benchpeer::Median(rgCpu);
    }
}
BENCHMARK(BM_BesideRipgrepAndGrep)->Unit(benchmark::kMillisecond)->Iterations(1);

// The walk alone, as the search walks (files not looked at: lazy) and with each file's stat.
void FolderWalkOnly(benchmark::State& state, bool lazy)
{
    const TTree& tree = Tree();
    int64_t files = 0;
    for (auto _ : state) {
        files = 0;
        WalkFiles(
            tree.Root, true, {"*.*"}, nullptr,
            [&](int, const std::string&, const std::string&, const TFileId&) {
                ++files;
                return true;
            },
            nullptr, lazy);
    }
    state.counters["files"] = double(files);
}
void BM_FolderWalkOnly(benchmark::State& state) { FolderWalkOnly(state, true); }
void BM_FolderWalkStatting(benchmark::State& state) { FolderWalkOnly(state, false); }
BENCHMARK(BM_FolderWalkOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FolderWalkStatting)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FolderPlain(benchmark::State& state) { FolderSearch(state, kPlain, false); }
void BM_GrepPlain(benchmark::State& state) { Grep(state, "-rnF", kPlain); }
void BM_FolderRegex(benchmark::State& state) { FolderSearch(state, kRegex, true); }
void BM_GrepRegex(benchmark::State& state) { Grep(state, "-rnP", kRegex); }
void BM_RgPlain(benchmark::State& state) { Grep(state, "-nF", kPlain, "rg"); }
void BM_FolderDense(benchmark::State& state) { FolderSearch(state, kDense, false); }
void BM_GrepDense(benchmark::State& state) { Grep(state, "-rnF", kDense); }
void BM_RgDense(benchmark::State& state) { Grep(state, "-nF", kDense, "rg"); }
BENCHMARK(BM_FolderPlain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GrepPlain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RgPlain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FolderDense)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GrepDense)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RgDense)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FolderRegex)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GrepRegex)->Unit(benchmark::kMillisecond)->UseRealTime();

// The dense search over the first 5 000, 10 000 and 20 000 files: the time should grow with the tree alone.
void BM_FolderDenseTreeSize(benchmark::State& state) { FolderSearch(state, kDense, false, int(state.range(0))); }
void BM_GrepDenseTreeSize(benchmark::State& state) { Grep(state, "-rnF", kDense, "grep", int(state.range(0))); }
BENCHMARK(BM_FolderDenseTreeSize)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GrepDenseTreeSize)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A minified file: 5 MB on one line, a match every 50 bytes.
struct TMinified {
    benchpeer::TBenchFolder Folder{"bm-search-bench"};
    std::string Path = Folder.Path() + "minified.js";
    TMinified()
    {
        std::string text;
        while (text.size() < (size_t(5) << 20))
            text += "var a=function(b){return b*2};c.push(a(1));key++;";
        std::ofstream(Path, std::ios::binary) << text;
    }
};

void BM_OneLineManyMatches(benchmark::State& state)
{
    static const TMinified minified;
    const std::string& file = minified.Path;
    size_t held = 0;
    int64_t matches = 0;
    for (auto _ : state) {
        const size_t before = HeapInUse();
        TSearchSettings s;
        s.Pattern = "key";
        s.CaseSensitive = true;
        TSearchRunRequest request;
        request.Kind = TSearchRunKind::Files;
        request.Searcher = std::make_unique<TTextSearcher>(s);
        request.Files = {file};
        auto run = std::make_unique<TSearchRun>(std::move(request));
        run->Run();
        // What the results hold once the file's text is gone.
        TMatchGroupCollection kept;
        kept.TakeFrom(run->Result().Groups);
        run.reset();
        held = HeapInUse() - before;
        matches = int64_t(kept.MatchCount());
    }
    state.counters["matches"] = double(matches);
    state.counters["held_MB"] = double(held) / double(1 << 20);
    state.counters["held_bytes_per_match"] = matches > 0 ? double(held) / double(matches) : 0;
}
BENCHMARK(BM_OneLineManyMatches)->Unit(benchmark::kMillisecond)->UseRealTime();

// A site that holds eight database dumps of 200 MB (CR LF, as exported on Windows) beside its pages: the
// peak memory of a folder search of it against the largest file, the peak taken by the kernel's own high-water
// mark reset before the run.
struct TDumps {
    benchpeer::TBenchFolder Folder{"bm-search-dumps"};
    static constexpr size_t kDump = size_t(200) << 20;
    TDumps()
    {
        std::string block;
        for (int i = 0; block.size() < (size_t(1) << 20); ++i)
            block += "INSERT INTO `wp_posts` VALUES (" + std::to_string(i) + ",1,'2026-12-18','a post');\r\n";
        for (int d = 0; d < 8; ++d) {
            std::ofstream out(Folder.Path() + "dump" + std::to_string(d) + ".sql", std::ios::binary);
            for (size_t written = 0; written < kDump; written += block.size())
                out << block;
            out << "-- Dump completed\r\n";
        }
        for (int p = 0; p < 200; ++p)
            std::ofstream(Folder.Path() + "page" + std::to_string(p) + ".php", std::ios::binary)
                << block.substr(0, 4096);
    }
};

size_t PeakResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return size_t(std::stoull(line.substr(6))) * 1024;
    return 0;
}

void BM_FolderSearchPeakMemory(benchmark::State& state)
{
    static const TDumps dumps;
    double peakMb = 0;
    for (auto _ : state) {
        const bool reset = bool(std::ofstream("/proc/self/clear_refs") << "5");
        const size_t before = PeakResidentBytes();
        TSearchRun run(FolderRequest(dumps.Folder.Path(), "Dump completed", false, false));
        run.Run();
        if (!reset || run.Result().Counters.MatchesFound != 8)
            state.SkipWithError("no peak to reset, or the dumps' ends not found");
        peakMb = double(PeakResidentBytes() - std::min(PeakResidentBytes(), before)) / double(1 << 20);
    }
    state.counters["peak_MB_above_start"] = peakMb;
    state.counters["largest_file_MB"] = double(TDumps::kDump >> 20);
    state.counters["peak_per_largest_file"] = peakMb / double(TDumps::kDump >> 20);
}
BENCHMARK(BM_FolderSearchPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
