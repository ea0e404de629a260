// The editor's highlighting pass over JavaScript as minifiers write it: 2 MB on one line, with template
// literals nested in each other, regular expressions and numbers; a full pass and the pass after one
// keystroke in the middle, inside a nested template.
#include "editor/control/quillopane.h"
#include "editor/core/scheme/quillopane_parser.h"
#include "tests/lib/syntax/corpus_gen.h"
#include "bench/quillopane_bench_support.h"
#include "bench/widget_bench_main.h"
#include <memory>
#include <string>

namespace {

std::string MinifiedScript(size_t target)
{
    schemecorpus::TRng rng(7);
    std::string s = "!function(){\"use strict\";";
    for (int i = 0; s.size() < target; ++i) {
        const std::string f = schemecorpus::detail::Ident(rng), v = schemecorpus::detail::Ident(rng);
        s += "function " + f + std::to_string(i) + "(e,t){return e.map(n=>`<li class=\"${n.on?\"on\":\"\"}\">${t?`<b>${n." +
             v + "}</b>`:`${n.id/2}`}</li>`).join(\"\").replace(/\\s+/g,\" \")+" + std::to_string(i % 97) + "e-3}";
        s += "var " + v + "=" + f + std::to_string(i) + "([],1),k" + std::to_string(i) + "={a:1,b:[2,3]};";
    }
    return s + "}();\n";
}

struct TScript {
    std::unique_ptr<TQuillopaneParser> Scheme = ShippedScheme("js.syn");
    TQuillopane Editor;
    TScript()
    {
        Editor.SetParser(1, Scheme.get());
        Load(Editor, MinifiedScript(size_t(2) << 20));
    }
};

TScript& Script()
{
    static TScript script;
    return script;
}

void BM_FullPassOverMinifiedScript(benchmark::State& state)
{
    RunFullPasses(state, Script().Editor);
}
BENCHMARK(BM_FullPassOverMinifiedScript)->Unit(benchmark::kMillisecond)->Iterations(5);

// "x" typed into the innermost template near the middle and taken away again.
void BM_KeystrokeInMinifiedScript(benchmark::State& state)
{
    TQuillopane& editor = Script().Editor;
    const std::string text = editor.Store().GetText();
    RunKeystrokes(state, editor, int32_t(text.find("<b>${", text.size() / 2)) + 3);
}
BENCHMARK(BM_KeystrokeInMinifiedScript)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
