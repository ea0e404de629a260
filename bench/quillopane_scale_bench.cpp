// The editor at scale: Replace All with 80 000 matches in a 10 MB text against the same replacements made
// directly, the row count of the Lines view at a million rows, and typing at column 2 000 against column 20
// with a proportional font.
#include "bench/quillopane_bench_support.h"
#include "bench/widget_bench_main.h"
#include "editor/control/quillopane_messages.h"
#include "editor/control/quillopane_strings.h"
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <string>
#include <vector>

namespace {

constexpr int kMatches = 80000;
constexpr const char* kNeedle = "needle";
constexpr const char* kPin = "pin";

// 80 000 lines of 131 characters, each with one match: 10 MB.
const std::string& ManyMatches()
{
    static const std::string text = [] {
        std::string t;
        const std::string filler = "words of a plain text line that go on and on before the one thing looked for "
                                   "comes, and then a few more after it";
        for (int i = 0; i < kMatches; ++i)
            t += filler.substr(0, 118) + " " + kNeedle + " " + std::to_string(i % 10) + "\r";
        return t;
    }();
    return text;
}

// Every match of the text, as the replace-all collects them.
std::vector<int32_t> MatchStarts(const std::string& text)
{
    std::vector<int32_t> starts;
    for (size_t at = text.find(kNeedle); at != std::string::npos; at = text.find(kNeedle, at + 1))
        starts.push_back(int32_t(at));
    return starts;
}

void BM_ReplaceAll(benchmark::State& state)
{
    TQuillopane editor;
    editor.resize(600, 400);
    editor.Perform(QM_REPLACEDIALOG, 0, 0);
    QDialog* dialog = editor.ReplaceDialog();
    dialog->findChild<QLineEdit*>("FindText")->setText(kNeedle);
    dialog->findChild<QLineEdit*>("ReplaceText")->setText(kPin);
    for (auto _ : state) {
        state.PauseTiming();
        Load(editor, ManyMatches());
        editor.SetSel(0, 0, false);
        state.ResumeTiming();
        editor.ReplaceEvent(true);
    }
    state.counters["replacements"] = kMatches;
    state.SetItemsProcessed(state.iterations() * kMatches);
}
// Enough runs that the loads between them do not decide the figure.
BENCHMARK(BM_ReplaceAll)->Unit(benchmark::kMillisecond)->MinTime(3);

// The same replacements, one undo group, each selected and replaced where the ones before left it.
void BM_ReplaceDirectly(benchmark::State& state)
{
    TQuillopane editor;
    editor.resize(600, 400);
    const std::vector<int32_t> starts = MatchStarts(ManyMatches());
    const int32_t n = int32_t(std::string(kNeedle).size());
    const int32_t shift = int32_t(std::string(kPin).size()) - n;
    for (auto _ : state) {
        state.PauseTiming();
        Load(editor, ManyMatches());
        state.ResumeTiming();
        editor.BeginUndoGroup(ugReplace);
        int32_t moved = 0;
        for (int32_t at : starts) {
            editor.SetSel(at + moved, at + moved + n, false);
            editor.ReplaceSelection(kPin);
            moved += shift;
        }
        editor.EndUndoGroup(ugReplace);
    }
    state.counters["replacements"] = double(starts.size());
    state.SetItemsProcessed(state.iterations() * int64_t(starts.size()));
}
BENCHMARK(BM_ReplaceDirectly)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_LinesCountOfAMillionRows(benchmark::State& state)
{
    TQuillopane editor;
    std::string text;
    for (int i = 0; i < 1000000; ++i)
        text += "row " + std::to_string(i % 1000) + "\r";
    Load(editor, text);
    int64_t rows = 0;
    for (auto _ : state) {
        rows = editor.Lines().Count();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_LinesCountOfAMillionRows)->Unit(benchmark::kMicrosecond);

void Key(QWidget& target, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(&target, &release);
}

// A character typed and taken back at column 20 or 2 000 of a long row, each with its paint.
void BM_TypingAtAColumnWithAProportionalFont(benchmark::State& state)
{
    const int32_t column = int32_t(state.range(0));
    TQuillopane editor;
    editor.setFont(QFont("DejaVu Sans", 10));
    editor.resize(800, 400);
    editor.show();
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += std::string(2100, char('a' + i % 26)) + "\r";
    Load(editor, text);
    editor.SetSel(column, column, true);
    QApplication::processEvents();
    for (auto _ : state) {
        Key(editor, Qt::Key_X, "x");
        QApplication::processEvents();
        Key(editor, Qt::Key_Backspace, QString());
        QApplication::processEvents();
    }
    state.counters["fixed_pitch"] = editor.FixedPitch();
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_TypingAtAColumnWithAProportionalFont)->Arg(20)->Arg(2000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
