// A user script walking a 10 MB document of 60-byte lines: for every line the caret goes to it, the
// selection is set to the line's length and the selected text compared with the line; every step must
// stay near the caret, so the whole run is linear in the lines. And 3 438 edits spread over the document,
// each placed by selstart or by gotoline: a position costs what a line costs, however many edits came
// before it.
#include "app/main/main_actions.h"
#include "app/main/main_form.h"
#include "app/main/main_script_host.h"
#include "bench/widget_bench_main.h"
#include "platform/dialog_service.h"
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {

namespace fs = std::filesystem;

class TBenchDialogs : public TDialogService {
public:
    int MessageDlg(const std::string& text, TMsgDlgType, TMsgDlgButtons, int) override
    {
        Texts.push_back(text);
        return mrOk;
    }
    void ShowMessage(const std::string& text) override { Texts.push_back(text); }
    bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
    std::vector<std::string> Texts;
};

constexpr int kLines = 10 * 1024 * 1024 / 60;

// The script knows the lines as the bench wrote them (a byte of no UTF-8 sequence reads as U+DC00 + byte).
const char* const kWalk = R"JS(
var d = application.document, bad = 0, n = 0;
var pads = ["\uDCE9".repeat(60), "x".repeat(60)];
for (var i = 0; i < LINES; ++i) {
    var head = i + " ", line = head + pads[i % 2].substring(0, 59 - head.length);
    d.gotoline(i + 1);
    d.sellength = line.length;
    if (d.seltext !== line) ++bad;
    ++n;
}
application.showmessage(n + " " + bad);
)JS";

// An "x" put at every 3 000th UTF-16 position (a line and its break are 60 of them): the caret placed by
// selstart, which counts what stands before it.
const char* const kEditsBySelStart = R"JS(
var d = application.document, bad = 0;
for (var i = 0; i < EDITS; ++i) {
    d.selstart = i * 3001;
    d.seltext = "x";
    if (d.sellength !== 1) ++bad;
}
application.showmessage(EDITS + " " + bad);
)JS";

// The same number of edits, each at the start of every 50th line, placed by gotoline.
const char* const kEditsByGotoLine = R"JS(
var d = application.document, bad = 0;
for (var i = 0; i < EDITS; ++i) {
    d.gotoline(i * 50 + 1);
    d.seltext = "x";
    if (d.sellength !== 1) ++bad;
}
application.showmessage(EDITS + " " + bad);
)JS";

constexpr int kEdits = 3438;

struct TBenchWindow {
    QTemporaryDir temp;
    std::string program = temp.path().toStdString() + "/prog";
    std::string script = temp.path().toStdString() + "/script.js";
    std::unique_ptr<TMainForm> form;

    explicit TBenchWindow(std::string source, const char* placeholder = "LINES", int value = kLines)
    {
        fs::create_directories(program + "/conf");
        fs::create_directory_symlink(fs::path(BM_SOURCE_DIR) / "lib", program + "/lib");
        std::ofstream(program + "/conf/manconf.ini") << "[PhraseTranslator]\nLanguage=english.lng\n[Scripts]\nMaxRunTime=0\n";
        const std::string file = temp.path().toStdString() + "/big.txt";
        {
            std::ofstream out(file, std::ios::binary);
            for (int i = 0; i < kLines; ++i) {
                std::string line = std::to_string(i) + " ";
                line += std::string(59 - line.size(), i % 2 ? 'x' : '\xE9'); // Windows-1252 bytes too
                out << line << "\n";
            }
        }
        for (size_t at; (at = source.find(placeholder)) != std::string::npos;)
            source.replace(at, std::string(placeholder).size(), std::to_string(value));
        std::ofstream(script) << source;
        form = std::make_unique<TMainForm>(TMainFormSetup{program, std::vector<std::string>{}});
        form->OpenFile(file);
    }
};

// Runs the window's script once per iteration; it must report count and no faults.
void RunScript(benchmark::State& state, TBenchWindow& w, int count)
{
    TBenchDialogs dialogs;
    TDialogService* previous = SetDialogService(&dialogs);
    for (auto _ : state) {
        dialogs.Texts.clear();
        w.form->Scripts->RunScriptFile(w.script, "JScript");
    }
    SetDialogService(previous);
    const std::string expected = std::to_string(count) + " 0";
    if (dialogs.Texts.size() != 1 || dialogs.Texts[0] != expected)
        state.SkipWithError(("the script said: " + (dialogs.Texts.empty() ? std::string("nothing") : dialogs.Texts[0])).c_str());
}

void BM_ScriptWalksEveryLine(benchmark::State& state)
{
    TBenchWindow w(kWalk);
    RunScript(state, w, kLines);
}
BENCHMARK(BM_ScriptWalksEveryLine)->Unit(benchmark::kSecond)->Iterations(1);

void BM_ScriptEditsPlacedBySelStart(benchmark::State& state)
{
    TBenchWindow w(kEditsBySelStart, "EDITS", kEdits);
    RunScript(state, w, kEdits);
}
BENCHMARK(BM_ScriptEditsPlacedBySelStart)->Unit(benchmark::kSecond)->Iterations(1);

void BM_ScriptEditsPlacedByGotoLine(benchmark::State& state)
{
    TBenchWindow w(kEditsByGotoLine, "EDITS", kEdits);
    RunScript(state, w, kEdits);
}
BENCHMARK(BM_ScriptEditsPlacedByGotoLine)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
