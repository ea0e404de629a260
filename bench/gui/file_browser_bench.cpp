// The file browser's models on large folders: the list of a folder of N files shown in the details view,
// the folder tree reading a folder of N folders, and Qt's file system model loading the same N files as
// the peer (its reading runs on a thread of its own; the time is until all rows are there); and the list
// following 50 000 removals from outside.
#include "app/browser/file_browser.h"
#include "platform/gui/folder_models.h"
#include "bench/widget_bench_main.h"
#include <QAbstractItemView>
#include <QCoreApplication>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>

namespace {

// One folder of files and one of folders per size, and an empty one to step away to.
struct TBigFolders {
    QTemporaryDir Dir;
    std::string Path(const std::string& name) const { return Dir.filePath(QString::fromStdString(name)).toStdString(); }
    std::string Files(int count)
    {
        const std::string folder = Path("files" + std::to_string(count));
        if (std::filesystem::create_directory(folder))
            for (int i = 0; i < count; ++i)
                std::ofstream(folder + "/page" + std::to_string(i) + ".html") << "<p>";
        return folder;
    }
    std::string Folders(int count)
    {
        const std::string folder = Path("folders" + std::to_string(count));
        if (std::filesystem::create_directory(folder))
            for (int i = 0; i < count; ++i)
                std::filesystem::create_directory(folder + "/site" + std::to_string(i));
        return folder;
    }
    std::string Empty()
    {
        std::filesystem::create_directories(Path("empty"));
        return Path("empty");
    }
};

TBigFolders& Folders()
{
    static TBigFolders folders;
    return folders;
}

struct TNoHost : TFileBrowserHost {
    void OpenFile(const std::string&) override {}
    std::string FileReference(const std::string& f, bool) override { return f; }
    std::string MakeImageTag(const std::string&) override { return {}; }
};

void BM_BrowserShowsAFolderOfFiles(benchmark::State& state)
{
    const int count = int(state.range(0));
    const std::string big = Folders().Files(count), empty = Folders().Empty();
    TNoHost host;
    TFileBrowser browser(host);
    browser.resize(900, 500);
    browser.show();
    if (!QTest::qWaitForWindowExposed(&browser))
        state.SkipWithError("no window");
    for (auto _ : state) {
        browser.SetBrowserFolderBytes(big);
        browser.FileView()->viewport()->repaint();
        if (browser.FileView()->model()->rowCount(browser.FileView()->rootIndex()) != count)
            state.SkipWithError("rows missing");
        state.PauseTiming();
        browser.SetBrowserFolderBytes(empty);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_BrowserShowsAFolderOfFiles)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_TreeReadsAFolderOfFolders(benchmark::State& state)
{
    const int count = int(state.range(0));
    const std::string big = Folders().Folders(count);
    const std::string last = big + "/site" + std::to_string(count - 1);
    for (auto _ : state) {
        TFolderTreeModel tree;
        if (!tree.IndexOf(last).isValid() || tree.rowCount(tree.IndexOf(big)) != count)
            state.SkipWithError("folder missing");
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_TreeReadsAFolderOfFolders)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_QtFileSystemModelLoadsAFolderOfFiles(benchmark::State& state)
{
    const int count = int(state.range(0));
    const QString big = QString::fromStdString(Folders().Files(count));
    for (auto _ : state) {
        QFileSystemModel model;
        const QModelIndex root = model.setRootPath(big);
        if (!QTest::qWaitFor([&] { return model.rowCount(root) == count; }, 60000))
            state.SkipWithError("rows missing");
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_QtFileSystemModelLoadsAFolderOfFiles)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The list of a shown folder of 100 000 files after half of them were removed from outside (a clean-up, a
// checkout): the time from the removals' end until the list holds the 50 000 that stayed, with one row
// selected, on the window's thread. The removals themselves are not timed.
void BM_ListFollowsHalfOfAFolderRemoved(benchmark::State& state)
{
    constexpr int kEntries = 100000;
    const std::string folder = Folders().Path("thinned");
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        for (int i = 0; i < kEntries; ++i)
            std::ofstream(folder + "/page" + std::to_string(i) + ".html");
        TFolderListModel model;
        model.SetFolder(folder);
        QTreeView view;
        view.setModel(&model);
        view.setCurrentIndex(model.index(kEntries - 1, 0));
        for (int i = 0; i < kEntries; i += 2)
            std::filesystem::remove(folder + "/page" + std::to_string(i) + ".html");
        state.ResumeTiming();
        if (!QTest::qWaitFor([&] { return model.rowCount() == kEntries / 2; }, 120000))
            state.SkipWithError("the list did not follow");
    }
    state.counters["removed"] = kEntries / 2;
}
BENCHMARK(BM_ListFollowsHalfOfAFolderRemoved)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
