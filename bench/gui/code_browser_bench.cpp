// The code browser on a generated 10 MB PHP file with the shipped markers: the list built and filled, one
// keystroke's refilter, and a whole-document Change command through the text window (get, convert, set).
#include "app/documents/document_creation.h"
#include "app/documents/html_child_form.h"
#include "assist/changes/chg_func.h"
#include "assist/codebrowser/widgets/code_browse_form.h"
#include "bench/widget_bench_main.h"
#include "settings/auto_options.h"
#include "settings/file_profiles.h"
#include "settings/manual_options.h"
#include "settings/syntax_collection.h"
#include <QLineEdit>
#include <QMdiArea>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <string>

namespace {

const std::string kLib = std::string(BM_SOURCE_DIR) + "/lib/syntax/";

// Classes of methods with bodies and comments, and free functions, to at least 10 MB.
const std::string& PhpText()
{
    static const std::string text = [] {
        std::string t = "<?php\n";
        for (int c = 0; t.size() < (size_t(10) << 20); ++c) {
            t += "/**\n * Class number " + std::to_string(c) + " of the generated file.\n */\n";
            t += "class Generated" + std::to_string(c) + " extends Base implements Shape {\n";
            for (int m = 0; m < 8; ++m) {
                t += "    public function method" + std::to_string(m) + "_" + std::to_string(c) + "($a, $b = null) {\n";
                t += "\t\t$value = $a + $b; // add the two and keep the sum\n";
                t += "\t\treturn $value * " + std::to_string(m) + ";\n    }\n\n";
            }
            t += "}\n\nfunction helper" + std::to_string(c) + "($x) {\n\treturn strtoupper($x);\n}\n\n";
        }
        return t;
    }();
    return text;
}

std::vector<TCodeMarker> PhpMarkers()
{
    TFileProfile profile;
    profile.LoadFromFile(kLib + "fp_php.xml");
    return CodeMarkersOf(profile.SourceMarkers);
}

void BM_BuildCodeList(benchmark::State& state)
{
    const std::vector<TCodeMarker> markers = PhpMarkers();
    size_t rows = 0;
    for (auto _ : state) {
        // The window and its copy of the text are made before, as the main window does it.
        state.PauseTiming();
        auto form = std::make_unique<TCodeBrowseForm>();
        form->Text = PhpText();
        form->Markers = markers;
        state.ResumeTiming();
        form->BuildCodeList();
        rows = form->View().Rows().size();
        benchmark::DoNotOptimize(rows);
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
    state.counters["places"] = double(rows);
    state.counters["MB"] = double(PhpText().size()) / (1 << 20);
}
BENCHMARK(BM_BuildCodeList)->Unit(benchmark::kMillisecond)->Iterations(5);

// One typed letter: the rows rebuilt, sorted and the first one shown.
void BM_RefilterKeystroke(benchmark::State& state)
{
    TCodeBrowseForm form;
    form.Text = PhpText();
    form.Markers = PhpMarkers();
    form.BuildCodeList();
    bool longer = false;
    for (auto _ : state) {
        form.Edit_Search->setText(longer ? "method1" : "method");
        longer = !longer;
        benchmark::DoNotOptimize(form.View().Rows().size());
    }
    state.counters["rows"] = double(form.View().Rows().size());
}
BENCHMARK(BM_RefilterKeystroke)->Unit(benchmark::kMillisecond);

// "Tab to spaces" and back over the whole document, as the Change commands do it.
void BM_WholeDocumentChange(benchmark::State& state)
{
    QTemporaryDir temp;
    TManualOptions options{temp.path().toStdString() + "/"};
    TAutoOptions autoOptions;
    TSyntaxCollection schemes;
    schemes.SetSchemeDir(kLib);
    schemes.LoadFromFile(kLib + "syntax.xml");
    schemes.CompileAll();
    schemes.ApplyEditorOptions(options);
    TFileProfileCollection profiles;
    profiles.LoadProfiles(kLib);
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    TDocumentWorkspace workspace{area, options, autoOptions, schemes, profiles};
    auto* window = dynamic_cast<THTMLChildForm*>(CreateDocumentWindow(workspace, dkText, "Untitled1"));
    window->SetDocumentText(PhpText());
    bool expand = true;
    for (auto _ : state) {
        const std::string text = window->GetDocumentText();
        const int tab = window->Editor->TabDefault();
        window->SetDocumentText(expand ? TabToSpace(text, tab, true) : SpaceToTab(text, tab, true));
        expand = !expand;
    }
    delete window;
}
BENCHMARK(BM_WholeDocumentChange)->Unit(benchmark::kMillisecond)->Iterations(4);

} // namespace

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
