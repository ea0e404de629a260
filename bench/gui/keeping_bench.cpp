// Typing into a 200 MB document while its unsaved text is kept: a key at a time, ten a second, with the
// event loop running between keys as it does for a person, for long enough that the keeping runs several
// times. Counted: the longest the window's thread was taken by one key or one turn of the loop (the
// keeping's share included), the longest step of the keeping alone, and the bytes written to keep the text
// per key; beside it the same typing without the keeping.
#include "app/documents/html_child_form.h"
#include "app/main/document_keeper.h"
#include "app/main/main_form.h"
#include "bench/widget_bench_main.h"
#include "platform/dialog_service.h"
#include <QElapsedTimer>
#include <QMdiArea>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

namespace fs = std::filesystem;

class TBenchDialogs : public TDialogService {
public:
    int MessageDlg(const std::string&, TMsgDlgType, TMsgDlgButtons, int) override { return mrNo; }
    void ShowMessage(const std::string&) override {}
    bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
};

void BM_TypingIntoA200MBDocumentWhileItIsKept(benchmark::State& state)
{
    QTemporaryDir temp;
    const std::string root = temp.path().toStdString();
    ::setenv("XDG_STATE_HOME", (root + "/state").c_str(), 1);
    const std::string program = root + "/prog";
    fs::create_directories(program + "/conf");
    fs::create_directory_symlink(fs::path(BM_SOURCE_DIR) / "lib", program + "/lib");
    std::ofstream(program + "/conf/manconf.ini") << "[PhraseTranslator]\nLanguage=english.lng\n";
    const std::string file = root + "/big.html";
    {
        std::string block;
        for (int i = 0; block.size() < (1u << 20); ++i)
            block += "<p>line " + std::to_string(i) + " of the large page</p>\r\n";
        std::ofstream out(file, std::ios::binary);
        for (int i = 0; i < 200; ++i)
            out << block;
    }
    TBenchDialogs dialogs;
    TDialogService* previous = SetDialogService(&dialogs);
    auto form = std::make_unique<TMainForm>(TMainFormSetup{program, std::vector<std::string>{}});
    form->show();
    form->OpenFile(file);
    auto* window = qobject_cast<THTMLChildForm*>(form->MDIArea->activeSubWindow());
    if (!window) {
        state.SkipWithError("the document did not open");
        return;
    }
    window->Editor->setFocus();
    QCoreApplication::processEvents();
    const int keys = int(state.range(0));
    // Without the keeping, the same typing shows what the keys cost alone.
    const bool keeping = state.range(1) != 0;
    if (!keeping)
        form->Keeper.reset();
    int64_t longest = 0, longestKey = 0, longestTurn = 0, longestKeeping = 0, typed = 0;
    const uint64_t before = keeping ? form->Keeper->Writer().BytesWritten() : 0;
    for (auto _ : state) {
        for (int i = 0; i < keys; ++i) {
            QElapsedTimer step;
            step.start();
            QTest::keyClick(window->Editor, char('a' + i % 26));
            longestKey = std::max<int64_t>(longestKey, step.nsecsElapsed());
            ++typed;
            // Now and then the keeping's own step on the window's thread, timed alone.
            if (keeping && i % 10 == 9) {
                step.restart();
                form->Keeper->KeepNow(false);
                longestKeeping = std::max<int64_t>(longestKeeping, step.nsecsElapsed());
            }
            // The rest of the tenth of a second the loop runs, each turn timed.
            QElapsedTimer pace;
            pace.start();
            while (pace.elapsed() < 100) {
                step.restart();
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                longestTurn = std::max<int64_t>(longestTurn, step.nsecsElapsed());
            }
        }
    }
    if (keeping) {
        form->Keeper->KeepNow(true);
        state.counters["longest_keeping_step_ms"] = double(longestKeeping) / 1e6;
        state.counters["bytes_written_per_key"] =
            double(form->Keeper->Writer().BytesWritten() - before) / double(typed);
    }
    longest = std::max(longestKey, longestTurn);
    state.counters["longest_stall_ms"] = double(longest) / 1e6;
    state.counters["longest_key_ms"] = double(longestKey) / 1e6;
    state.counters["longest_turn_ms"] = double(longestTurn) / 1e6;
    form->FormClose();
    form.reset();
    SetDialogService(previous);
}
BENCHMARK(BM_TypingIntoA200MBDocumentWhileItIsKept)->Args({100, 1})->Args({100, 0})->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
