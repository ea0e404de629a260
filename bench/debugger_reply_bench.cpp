// A "show" reply of 100 000 variables in nested arrays, parsed and read as a session's locals (target: 100 ms).
#include "integrations/debugger/xdebug_reply.h"
#include <benchmark/benchmark.h>
#include <string>

namespace {

// 10 arrays of 100 arrays of 100 integers: 100 000 integers, 1 010 arrays.
std::string Reply()
{
    std::string text = "<xdebug><show>";
    for (int a = 0; a < 10; ++a) {
        text += "<var name=\"top" + std::to_string(a) + "\"><array>";
        for (int b = 0; b < 100; ++b) {
            text += "<var name=\"row" + std::to_string(b) + "\"><array>";
            for (int c = 0; c < 100; ++c)
                text += "<var name=\"" + std::to_string(c) + "\"><int>" + std::to_string(a * 10000 + b * 100 + c) +
                        "</int></var>";
            text += "</array></var>";
        }
        text += "</array></var>";
    }
    text += "</show></xdebug>";
    return text;
}

void BM_ParseAndReadLocals(benchmark::State& state)
{
    const std::string reply = Reply();
    TXmlTree tree;
    TPHPVariables locals(true);
    int64_t reported = 0;
    const TVariableReadEvent onRead = [&](TPHPVariable&) { ++reported; };
    for (auto _ : state) {
        tree.Parse(reply);
        ReadXdebugLocals(*tree.Root()->FindChild("show"), locals, onRead);
        benchmark::DoNotOptimize(locals.Count());
    }
    state.counters["variables"] = double(reported) / double(state.iterations());
    state.SetBytesProcessed(int64_t(reply.size()) * state.iterations());
}
// A session reuses its tree and lists for every reply; the warm-up also lets the heap take its pages,
// which the first reply of a process pays for once.
BENCHMARK(BM_ParseAndReadLocals)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1.0)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
