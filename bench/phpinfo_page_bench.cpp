// Reading phpinfo() pages: a page of today's size, the largest page the reader takes naming its modules in
// falling order, and one with the additional-modules heading followed by tables that never close, where
// the table expression gives up.
#include "options/base/phpinfo_page.h"
#include <benchmark/benchmark.h>
#include <string>

namespace {

// Module sections with their tables of settings; 55 modules are about the size of PHP 8.2's own page.
std::string RealisticPage(int modules)
{
    std::string page = "<html><body><h1 class=\"p\">PHP Version 8.2.36</h1>\n";
    for (int m = 0; m < modules; ++m) {
        const std::string name = "mod" + std::to_string(m);
        page += "<h2><a name=\"module_" + name + "\" href=\"#module_" + name + "\">" + name + "</a></h2>\n<table>\n";
        for (int r = 0; r < 20; ++r)
            page += "<tr><td class=\"e\">" + name + ".setting" + std::to_string(r) +
                    "</td><td class=\"v\">Off</td><td class=\"v\">Off</td></tr>\n";
        page += "</table>\n";
    }
    return page + "<h2>Additional Modules</h2>\n<table>\n<tr class=\"h\"><th>Module Name</th></tr>\n</table>\n";
}

std::string HostilePage()
{
    std::string page = "<h2>Additional Modules</h2>";
    while (page.size() + 8 <= kMaxPhpInfoPage)
        page += "<table>x";
    return page;
}

// The argument is the number of modules: today's page, and a page of that kind as large as the reader takes.
void BM_RealisticPage(benchmark::State& state)
{
    const std::string page = RealisticPage(int(state.range(0)));
    for (auto _ : state) {
        const TPhpInfo info = ReadPhpInfoPage(page);
        if (info.LimitHit || info.Modules.size() != size_t(state.range(0)))
            state.SkipWithError("a real page was not read whole");
        benchmark::DoNotOptimize(info.Modules.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.size()));
}
BENCHMARK(BM_RealisticPage)->Arg(55)->Arg(4800)->Unit(benchmark::kMillisecond);

// Module anchors only, their names falling, as many as the largest page holds.
std::string FallingModulesPage()
{
    std::string page = "<h1>PHP Version 8.2.36</h1>\n";
    for (int n = 9'999'999; page.size() < kMaxPhpInfoPage - 64; --n) {
        const std::string name = "m" + std::to_string(n);
        page += "<a name=\"module_" + name + "\">" + name + "</a>\n";
    }
    return page;
}

void BM_FallingModulesPage(benchmark::State& state)
{
    const std::string page = FallingModulesPage();
    size_t modules = 0;
    for (auto _ : state) {
        const TPhpInfo info = ReadPhpInfoPage(page);
        if (info.LimitHit || !info.Found)
            state.SkipWithError("the page was not read whole");
        modules = info.Modules.size();
        benchmark::DoNotOptimize(modules);
    }
    state.counters["modules"] = double(modules);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.size()));
}
BENCHMARK(BM_FallingModulesPage)->Unit(benchmark::kMillisecond);

void BM_HostileTablePage(benchmark::State& state)
{
    const std::string page = HostilePage();
    for (auto _ : state) {
        const TPhpInfo info = ReadPhpInfoPage(page);
        if (!info.LimitHit)
            state.SkipWithError("the table expression did not give up");
        benchmark::DoNotOptimize(info.LimitHit);
    }
}
BENCHMARK(BM_HostileTablePage)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
