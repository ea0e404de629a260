// Speed of the line difference on two 100 000-line files: split, hash and compare, beside GNU diff on
// the same files.
#include "integrations/compare/diff.h"
#include "tests/integrations/compare/code_text.h"
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kLines = 100'000;

using comparetest::CodeLine;

std::string CodeFile(std::mt19937& rng)
{
    std::string text;
    for (int i = 0; i < kLines; ++i)
        text += CodeLine(rng) + "\n";
    return text;
}

// The text with one line in a hundred deleted, replaced or followed by a new one.
std::string OnePercentChanged(std::mt19937& rng, const std::string& text)
{
    std::string result;
    for (const std::string_view line : SplitDiffLines(text)) {
        const unsigned what = rng() % 300;
        if (what == 0)
            continue;
        result += what == 1 ? CodeLine(rng) : std::string(line);
        result += "\n";
        if (what == 2)
            result += CodeLine(rng) + "\n";
    }
    return result;
}

struct TFilePair {
    std::string left, right;
    std::string leftPath, rightPath;
};

class TBenchFiles {
public:
    TBenchFiles()
    {
        std::string templ = (std::filesystem::temp_directory_path() / "bmbench-XXXXXX").string();
        if (mkdtemp(templ.data()))
            dir_ = templ;
        std::mt19937 rng(6107);
        onePercent.left = CodeFile(rng);
        onePercent.right = OnePercentChanged(rng, onePercent.left);
        whollyDifferent.left = onePercent.left;
        whollyDifferent.right = CodeFile(rng);
        Save(onePercent, "one-percent");
        Save(whollyDifferent, "wholly-different");
    }
    ~TBenchFiles()
    {
        std::error_code ec;
        if (!dir_.empty())
            std::filesystem::remove_all(dir_, ec);
    }

    TFilePair onePercent, whollyDifferent;

private:
    void Save(TFilePair& pair, const std::string& name)
    {
        pair.leftPath = dir_ + "/" + name + "-left";
        pair.rightPath = dir_ + "/" + name + "-right";
        for (const auto& [path, text] : {std::pair(pair.leftPath, &pair.left), std::pair(pair.rightPath, &pair.right)}) {
            if (FILE* f = std::fopen(path.c_str(), "wb")) {
                std::fwrite(text->data(), 1, text->size(), f);
                std::fclose(f);
            }
        }
    }

    std::string dir_;
};

const TBenchFiles& Files()
{
    static const TBenchFiles files;
    return files;
}

// effort: how boxes are split (0: by the bit-parallel count alone).
void CompareTexts(benchmark::State& state, const TFilePair& pair, int32_t effort = TDiff().DiagonalEffort)
{
    int changes = 0;
    int64_t unchanged = 0;
    for (auto _ : state) {
        const auto left = SplitDiffLines(pair.left);
        const auto right = SplitDiffLines(pair.right);
        TDiff diff;
        diff.DiagonalEffort = effort;
        if (!diff.Execute(left, right))
            state.SkipWithError("not compared");
        changes = diff.ChangeCount();
        int64_t edits = 0;
        for (const TDiffChange& c : diff.Changes())
            edits += c.Kind == dkChange ? 2 * c.Count : c.Count;
        unchanged = (int64_t(left.size()) + int64_t(right.size()) - edits) / 2;
    }
    state.counters["changes"] = changes;
    state.counters["unchanged"] = double(unchanged);
}

// GNU diff on the same pair, its output thrown away; wall time of the whole run.
void RunGnuDiff(benchmark::State& state, const TFilePair& pair, bool minimal)
{
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        std::string program = "diff", flag = "--minimal";
        std::vector<char*> argv{program.data()};
        if (minimal)
            argv.push_back(flag.data());
        std::string left = pair.leftPath, right = pair.rightPath;
        argv.push_back(left.data());
        argv.push_back(right.data());
        argv.push_back(nullptr);
        const auto start = std::chrono::steady_clock::now();
        pid_t pid;
        int status = 0;
        if (posix_spawnp(&pid, "diff", &actions, nullptr, argv.data(), environ) != 0 || waitpid(pid, &status, 0) < 0 ||
            !WIFEXITED(status) || WEXITSTATUS(status) > 1)
            state.SkipWithError("diff did not run");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        posix_spawn_file_actions_destroy(&actions);
    }
}

void BM_DiffOnePercent(benchmark::State& state) { CompareTexts(state, Files().onePercent); }
BENCHMARK(BM_DiffOnePercent)->Unit(benchmark::kMillisecond);

void BM_GnuDiffMinimalOnePercent(benchmark::State& state) { RunGnuDiff(state, Files().onePercent, true); }
BENCHMARK(BM_GnuDiffMinimalOnePercent)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_DiffWhollyDifferent(benchmark::State& state) { CompareTexts(state, Files().whollyDifferent); }
BENCHMARK(BM_DiffWhollyDifferent)->Unit(benchmark::kMillisecond);

// The same pairs split by the bit-parallel count alone, for what the diagonals save.
void BM_DiffOnePercentByCount(benchmark::State& state) { CompareTexts(state, Files().onePercent, 0); }
BENCHMARK(BM_DiffOnePercentByCount)->Unit(benchmark::kMillisecond);

void BM_DiffWhollyDifferentByCount(benchmark::State& state) { CompareTexts(state, Files().whollyDifferent, 0); }
BENCHMARK(BM_DiffWhollyDifferentByCount)->Unit(benchmark::kMillisecond);

// Without --minimal: with it GNU diff needs most of a minute on this pair.
void BM_GnuDiffWhollyDifferent(benchmark::State& state) { RunGnuDiff(state, Files().whollyDifferent, false); }
BENCHMARK(BM_GnuDiffWhollyDifferent)->Unit(benchmark::kMillisecond)->UseManualTime();

// The character view of one long changed row: a minified script's row of 739 kB against itself with "e"
// and "t" swapped, within the view's budget (declined), and a 4 kB piece of it, compared in full; then
// pieces of it within the worker's budget, which declines the longer ones after about a second.
std::string MinifiedRow(size_t bytes)
{
    std::mt19937 rng(7);
    return comparetest::CodeRow(rng, bytes);
}

std::string Swapped(std::string row) { return comparetest::SwapLetters(std::move(row)); }

void CharView(benchmark::State& state, size_t bytes, int64_t budget = kCharViewBudget)
{
    const std::string upper = MinifiedRow(bytes), lower = Swapped(upper);
    bool declined = false;
    int changes = 0;
    for (auto _ : state) {
        const auto left = SplitUtf8Chars(upper), right = SplitUtf8Chars(lower);
        TDiff diff;
        diff.Budget = budget;
        diff.Execute(left, right);
        declined = diff.Declined();
        changes = diff.ChangeCount();
    }
    state.counters["declined"] = declined;
    state.counters["changes"] = changes;
}

void BM_CharViewLongRow(benchmark::State& state) { CharView(state, 739'000); }
BENCHMARK(BM_CharViewLongRow)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_CharViewShortRow(benchmark::State& state) { CharView(state, size_t(state.range(0))); }
BENCHMARK(BM_CharViewShortRow)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_CharViewWorker(benchmark::State& state) { CharView(state, size_t(state.range(0)), kCharViewWorkerBudget); }
BENCHMARK(BM_CharViewWorker)
    ->Arg(16000)
    ->Arg(30000)
    ->Arg(60000)
    ->Arg(200000)
    ->Arg(739000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
