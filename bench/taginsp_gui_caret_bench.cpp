// A caret move from one tag to another as the main window hands it over: the inspector decodes the tag,
// merges it with a 40-line definition and rebuilds its grid, and the help panel builds the tag's page.
#include "assist/taginsp/widgets/html_helper.h"
#include "assist/taginsp/widgets/html_tag_inspector.h"
#include "bench/widget_bench_main.h"
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Writes the definition and help files into a temporary directory and loads the two widgets from
// them by path. dir is declared first, so it is destroyed last: the files outlast the inspector
// and the helper.
struct TFixture {
    QTemporaryDir dir;
    THTMLTagInspector inspector;
    THTMLHelper helper;
    std::string Path(const char* name) const { return dir.filePath(name).toStdString(); }
    TFixture()
    {
        THTMLDefCollection tags, lists;
        for (const char* name : {"td", "a"}) {
            THTMLDefCollectionItem& def = tags.Add();
            def.Title = name;
            std::vector<std::string> lines;
            // The four kinds of value take turns, ten lines of each: attr0 names the list, attr1
            // the color dialog, attr2 is boolean and attr3 has nothing after its equals sign. The
            // tags of the benchmark below use attributes of all four kinds.
            for (int i = 0; i < 40; ++i)
                lines.push_back("attr" + std::to_string(i) +
                                (i % 4 == 0 ? "=list(align)" : i % 4 == 1 ? "=dialog(color)" : i % 4 == 2 ? "=boolean" : "="));
            def.SetDefinition(lines);
        }
        // Its title is the name the =list(align) lines above give.
        THTMLDefCollectionItem& align = lists.Add();
        align.Title = "align";
        align.SetDefinition({"left", "center", "right", "justify"});
        tags.SaveToFile(Path("htmltags.xml"));
        lists.SaveToFile(Path("taglists.xml"));
        THTMLHelperCollection help;
        for (int i = 0; i < 94; ++i) {
            THTMLHelperCollectionItem& e = help.Add();
            // Entries 0 and 1 carry the two tags the benchmark shows; the other 92, t2 to t93,
            // only give the collection its size.
            e.HTMLTagTitle = i == 0 ? "td" : i == 1 ? "a" : "t" + std::to_string(i);
            e.Description = "Some words about the tag, long enough to be a real help text.";
            e.AllParams = "attr0, attr1, attr2, attr3, attr4, attr5, attr6, attr7, attr8, attr9";
            e.EnglishWord = "word";
        }
        help.SaveToFile(Path("htmlhelp.xml"));
        QFile page(dir.filePath("htmlhelp.txt"));
        page.open(QIODevice::WriteOnly);
        page.write("<html><body><h1>[HTMLTagTitle]</h1><p>[Description]</p><p>[KeyParams]</p>\r\n"
                   "<p>[AllParams]</p><p>[EnglishWord]</p><img src=\"[ExePath]x.png\"></body></html>\r\n");
        // Closing writes out what the file object still buffers, so the page is complete on disk
        // before the helper is given its path.
        page.close();
        inspector.SetLongBool(true);
        inspector.SetTagDefinitions(Path("htmltags.xml"));
        inspector.SetListDefinitions(Path("taglists.xml"));
        helper.SetHTMLTemplate(Path("htmlhelp.txt"));
        helper.SetHelperFile(Path("htmlhelp.xml"));
        inspector.resize(300, 600);
        // A hidden widget gets no paint events, so without this the grid's painting would be
        // missing from the timing.
        inspector.show();
    }
};

void BM_CaretMoveBetweenTwoTags(benchmark::State& state)
{
    TFixture f;
    const std::string tags[] = {"<td attr0=left attr1=\"#FF0000\" attr2 attr3=\"x\" class=c>",
                                "<a attr4=center attr5=red attr7='y' href=\"page.html\">"};
    int n = 0;
    for (auto _ : state) {
        // The two texts alternate, td first, so no round hands over the text the widgets already
        // have.
        const std::string& tag = tags[n++ % 2];
        f.inspector.SetHTMLTagStr(tag);
        f.helper.SetHTMLTag(tag);
        // Runs the events the two calls left in the queue, such as repaints, inside the round that
        // caused them.
        QApplication::processEvents();
        benchmark::DoNotOptimize(f.helper.Page().size());
    }
    state.counters["rows"] = double(f.inspector.Grid().topLevelItemCount());
}
BENCHMARK(BM_CaretMoveBetweenTwoTags)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv);
}
