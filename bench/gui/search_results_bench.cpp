// The result list painted with rows of large CR LF files on screen: two 300 MB logs (exports made on
// Windows) with matches at their start and their end, every row shown, each paint timed whole on the
// window's thread, with the bytes it read. A row reads about its line, so neither grows with the files.
#include "assist/search/search_run.h"
#include "assist/search/widgets/search_result_list.h"
#include "bench/bench_peer.h"
#include "bench/widget_bench_main.h"
#include <QTest>
#include <benchmark/benchmark.h>
#include <fstream>
#include <string>

namespace {

// The bytes this process read so far.
int64_t BytesRead()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    int64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return 0;
}

struct TLogs {
    benchpeer::TBenchFolder Folder{"bm-search-rows"};
    TMatchGroupCollection Groups;
    TLogs()
    {
        std::string block;
        for (int i = 0; block.size() < (size_t(1) << 20); ++i)
            block += "2026-12-18 03:14:15 GET /wp-admin/admin-ajax.php?action=heartbeat&n=" + std::to_string(i) + " 200\r\n";
        for (const char* name : {"access.log", "error.log"}) {
            std::ofstream out(Folder.Path() + name, std::ios::binary);
            out << "2026-12-18 00:00:01 FATAL at the start\r\n";
            for (int mb = 0; mb < 300; ++mb)
                out << block;
            out << "2026-12-18 23:59:59 FATAL at the end\r\n";
        }
        TSearchSettings s;
        s.Pattern = "FATAL";
        s.CaseSensitive = true;
        s.Masks = {"*.log"};
        TSearchRunRequest request;
        request.Kind = TSearchRunKind::Folder;
        request.Folder = Folder.Path();
        request.Searcher = std::make_unique<TTextSearcher>(s);
        TSearchRun run(std::move(request));
        run.Run();
        Groups.TakeFrom(run.Result().Groups);
        for (size_t g = 0; g < Groups.Count(); ++g)
            Groups.Items(g)->Opened = true;
    }
};

void BM_ResultListPaintWithLargeCrLfFiles(benchmark::State& state)
{
    static TLogs logs;
    TSearchResultList list(logs.Groups);
    list.resize(600, 300);
    list.Fill();
    list.show();
    if (!QTest::qWaitForWindowExposed(&list) || list.model()->rowCount() != 6)
        state.SkipWithError("the rows are not there");
    int64_t read = 0;
    for (auto _ : state) {
        const int64_t before = BytesRead();
        list.viewport()->repaint();
        read += BytesRead() - before;
    }
    state.counters["read_KiB_per_paint"] = double(read) / 1024.0 / double(state.iterations());
    state.counters["file_MiB"] = 300;
}
BENCHMARK(BM_ResultListPaintWithLargeCrLfFiles)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
