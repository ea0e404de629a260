// A user script walking a 10 MB document of 60-byte lines: for every line the caret goes to it, the
// selection is set to the line's length and the selected text compared with the line; every step must
// stay near the caret, so the whole run is linear in the lines.
#include "app/main/main_actions.h"
#include "app/main/main_form.h"
#include "app/main/script_host.h"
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

struct TBenchWindow {
    QTemporaryDir temp;
    std::string program = temp.path().toStdString() + "/prog";
    std::string script = temp.path().toStdString() + "/walk.js";
    std::unique_ptr<TMainForm> form;

    TBenchWindow()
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
        std::string walk = kWalk;
        walk.replace(walk.find("LINES"), 5, std::to_string(kLines));
        std::ofstream(script) << walk;
        form = std::make_unique<TMainForm>(TMainFormSetup{program, std::vector<std::string>{}});
        form->OpenFile(file);
    }
};

void BM_ScriptWalksEveryLine(benchmark::State& state)
{
    TBenchWindow w;
    TBenchDialogs dialogs;
    TDialogService* previous = SetDialogService(&dialogs);
    for (auto _ : state) {
        dialogs.Texts.clear();
        w.form->Scripts->RunScriptFile(w.script, "JScript");
    }
    SetDialogService(previous);
    const std::string expected = std::to_string(kLines) + " 0";
    if (dialogs.Texts.size() != 1 || dialogs.Texts[0] != expected)
        state.SkipWithError(("the script said: " + (dialogs.Texts.empty() ? std::string("nothing") : dialogs.Texts[0])).c_str());
}
BENCHMARK(BM_ScriptWalksEveryLine)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
