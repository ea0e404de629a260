// Folder replace beside perl: N files of one folder (N from the argument, up to 20 000), each replaced by
// the replace run (safe writes, synced) and by "perl -pi -e" (which does not sync) over a copy of its own;
// each pass turns the word back and forth, so that every pass writes every file.
#include "assist/search/search_run.h"
#include "bench/bench_peer.h"
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>


namespace fs = std::filesystem;

namespace {

const char* const kWords[] = {"alpha", "omega"};

// About 4 kB of HTML-like lines, the word on a few of them.
std::string MakeFile(std::mt19937& rng)
{
    static const char* const words[] = {"table", "result", "content", "header", "footer", "section", "value"};
    std::string text;
    for (int line = 0; text.size() < 4000; ++line) {
        text += "  <div class=\"";
        text += words[rng() % 7];
        text += "\">";
        for (int i = 0, n = int(rng() % 8); i < n; ++i) {
            text += words[rng() % 7];
            text += ' ';
        }
        if (line % 9 == 0)
            text += "alpha ";
        text += "</div>\n";
    }
    return text;
}

// One folder of n files, and which word its files hold now.
struct TFolder {
    benchpeer::TBenchFolder Made{"bm-replace-bench"};
    const std::string& Path = Made.Path();
    std::vector<std::string> Files;
    int Word = 0;
    explicit TFolder(int n)
    {
        std::mt19937 rng(5);
        for (int i = 0; i < n; ++i) {
            Files.push_back(Path + "page" + std::to_string(i) + ".html");
            std::ofstream(Files.back(), std::ios::binary) << MakeFile(rng);
        }
    }
};

TFolder& Folder(int n, bool perl)
{
    static std::map<std::pair<int, bool>, std::unique_ptr<TFolder>> folders;
    auto& folder = folders[{n, perl}];
    if (!folder)
        folder = std::make_unique<TFolder>(n);
    return *folder;
}

void BM_FolderReplace(benchmark::State& state)
{
    TFolder& folder = Folder(int(state.range(0)), false);
    int64_t written = 0;
    for (auto _ : state) {
        TSearchSettings s;
        s.Pattern = kWords[folder.Word];
        s.ReplaceText = kWords[1 - folder.Word];
        s.CaseSensitive = true;
        s.Replacing = true;
        s.UnixLineBreaks = true;
        s.Masks = {"*.*"};
        TSearchRunRequest request;
        request.Kind = TSearchRunKind::Folder;
        request.Searcher = std::make_unique<TTextSearcher>(s);
        request.Folder = folder.Path;
        TSearchRun run(std::move(request));
        run.Run();
        if (!run.Result().Failed.empty() || run.Result().Groups.Count() != 0) {
            state.SkipWithError("a file was not written");
            break;
        }
        folder.Word = 1 - folder.Word;
        written += int64_t(folder.Files.size());
    }
    state.counters["files"] = double(folder.Files.size());
    state.counters["per_file_us"] =
        benchmark::Counter(double(written), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PerlReplace(benchmark::State& state)
{
    TFolder& folder = Folder(int(state.range(0)), true);
    for (auto _ : state) {
        std::vector<std::string> args = {"perl", "-pi", "-e",
                                         std::string("s/") + kWords[folder.Word] + "/" + kWords[1 - folder.Word] + "/g"};
        args.insert(args.end(), folder.Files.begin(), folder.Files.end());
        if (benchpeer::RunPeer(std::move(args), false) != 0) {
            state.SkipWithError("perl failed");
            break;
        }
        folder.Word = 1 - folder.Word;
    }
    state.counters["files"] = double(folder.Files.size());
    state.counters["per_file_us"] = benchmark::Counter(double(int64_t(state.iterations()) * int64_t(folder.Files.size())),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Sizes(benchmark::internal::Benchmark* b)
{
    for (int n : {1000, 5000, 20000})
        b->Arg(n);
}

} // namespace

BENCHMARK(BM_FolderReplace)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PerlReplace)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
