// The main window's assistant panels: the Tags/Snippets views (menu, tree, bands) built from 50 pages of 40
// tags, and the restore of a layout with four assistant windows.
#include "app/main/assist_panels.h"
#include "app/main/assist_windows.h"
#include "app/main/main_form.h"
#include "bench/widget_bench_main.h"
#include "settings/ini_file.h"
#include <QDockWidget>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// Both benchmarks share one main window, made on first use by Form() inside a temporary program
// folder that also holds the generated tag file. One loads that file into the tag views again and
// again; the other spreads four sheets over assistant windows, saves that layout once and times
// its restore. The window depends on its folder, so the folder is made first and released last.
std::unique_ptr<QTemporaryDir> gFolder;
std::unique_ptr<TMainForm> gForm;

TMainForm& Form()
{
    // The folder, the link to the shipped data and the closed settings file must all be there
    // before TMainForm is constructed with that path; later calls skip the block and return the
    // same window.
    if (!gForm) {
        gFolder = std::make_unique<QTemporaryDir>();
        const std::filesystem::path dir = gFolder->path().toStdString();
        std::filesystem::create_directory_symlink(std::filesystem::path(BM_SOURCE_DIR) / "lib", dir / "lib");
        std::filesystem::create_directories(dir / "conf");
        QFile manconf(QString::fromStdString((dir / "conf/manconf.ini").string()));
        manconf.open(QIODevice::WriteOnly);
        manconf.write("[PhraseTranslator]\nLanguage=english.lng\n");
        manconf.close();
        gForm = std::make_unique<TMainForm>(TMainFormSetup{dir.string(), std::vector<std::string>{}});
        gForm->show();
    }
    return *gForm;
}

// Only the first tag of a page gets a nonzero shortcut, and the values repeat every ten pages:
// pages 2 and 12 both write 0x6000 + '0' + 2 = 24626.
std::string SnippetFile(int pages, int tags)
{
    std::string xml = "<?xml version = \"1.0\"?><HTMLPage-list>";
    for (int p = 0; p < pages; ++p) {
        xml += "<HTMLPage><HTMLTags>";
        for (int t = 0; t < tags; ++t)
            xml += "<HTMLTag><HTMLTagBegin><![CDATA[<t" + std::to_string(t) + ">]]></HTMLTagBegin><HTMLTagEnd></HTMLTagEnd>"
                   "<HTMLTagInfos><TagText><c>Tag & " + std::to_string(t) + "</c><d>hint</d><lng>en</lng></TagText>"
                   "</HTMLTagInfos><HTMLTagTitle>T" + std::to_string(t) + "</HTMLTagTitle><Mode>0</Mode><ShortCut>" +
                   std::to_string(t == 0 ? 0x6000 + '0' + p % 10 : 0) + "</ShortCut><Steno>s" + std::to_string(t) +
                   "</Steno></HTMLTag>";
        xml += "</HTMLTags><PageInfos><TagText><c>Page " + std::to_string(p) + "</c><lng>en</lng></TagText></PageInfos></HTMLPage>";
    }
    return xml + "</HTMLPage-list>";
}

void BM_TagViews50x40(benchmark::State& state)
{
    // Form() has to run before gFolder is used, since it creates the folder. The 2 000 tags are
    // written and the file closed ahead of the loop, so generating them is not timed.
    TMainForm& form = Form();
    const std::string file = gFolder->filePath("htmlbtn.xml").toStdString();
    QFile out(QString::fromStdString(file));
    out.open(QIODevice::WriteOnly);
    out.write(QByteArray::fromStdString(SnippetFile(50, 40)));
    out.close();
    for (auto _ : state)
        benchmark::DoNotOptimize(form.AssistPanels->LoadTagButtons(file));
}
BENCHMARK(BM_TagViews50x40)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_FourWindowLayoutRestore(benchmark::State& state)
{
    TMainForm& form = Form();
    TAssistWindows& w = *form.AssistWindows;
    // Sheets 0 to 2 each get a window, placed at (0,0), (20,20) and (40,40); sheet 3 then joins
    // sheet 0, so the saved layout also has a page control with two sheets.
    const char* sheets[] = {"TabAssist_Colors", "TabAssist_Search", "TabAssist_TagList", "TabAssist_Sizer"};
    for (int i = 0; i < 3; ++i)
        w.CreateAssistWindow(QPoint(20 * i, 20 * i), form.findChild<QWidget*>(sheets[i]), "assistwindow" + std::to_string(i + 1));
    w.MoveTabSheet(w.PageControlOf(form.findChild<QWidget*>(sheets[0])), form.findChild<QWidget*>(sheets[3]));
    TIniFile ini;
    form.SaveWorkspaceLayout(ini);
    for (auto _ : state) {
        // Everything back into the main panel, then the saved layout again.
        state.PauseTiming();
        for (const char* name : sheets)
            w.MoveTabSheet(w.PagesAssist, form.findChild<QWidget*>(name));
        state.ResumeTiming();
        form.LoadWorkspaceLayout(ini);
    }
    state.counters["windows"] = double(form.findChildren<QDockWidget*>().size());
}
BENCHMARK(BM_FourWindowLayoutRestore)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv, [] {
        // The window goes before the folder it was started from.
        gForm.reset();
        gFolder.reset();
    });
}
