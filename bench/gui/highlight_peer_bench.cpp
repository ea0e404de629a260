// Full highlighting beside QScintilla's lexers (Debian's libqscintilla2-qt6-dev), language by language:
// JavaScript (jQuery as Debian's libjs-jquery installs it, whole and minified), CSS, PHP and HTML (files
// of real sizes made by the scheme tests' generator). Each editor holds the file; every iteration times,
// by the thread's CPU time, this editor's pass over rows without token bytes and the peer's colouring of
// a document whose styles were cleared, the two in turn. Every row prints here_mb_s, peer_mb_s and
// speed (here's MB/s over the peer's, the median of the iterations': at least 4 is the goal), and a
// table closes the run.
//
// Run it from the build tree:  build/bin/bench_highlight_peer_bench [--benchmark_filter=Css] [--here-only]
// (--here-only leaves the peer out, for profiling this editor alone).
#include "bench/quillopane_bench_support.h"
#include "editor/control/quillopane.h"
#include "tests/lib/syntax/corpus_gen.h"
#include <Qsci/qscilexercss.h>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The CPU time of this thread: both editors work on it alone, so a loaded machine gives the figures of
// an idle one.
double ThreadSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A text without its line ends, as minifiers leave style sheets and scripts.
std::string Minified(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '\n' && c != '\r')
            out += c;
    return out;
}

struct TLanguage {
    const char* Name;
    const char* Scheme;
    std::function<QsciLexer*()> PeerLexer;
    std::function<std::vector<std::string>()> Files;
};

std::vector<std::string> JsFiles()
{
    const std::string dir = "/usr/share/javascript/jquery/";
    std::vector<std::string> files = {ReadFile(dir + "jquery.js"), ReadFile(dir + "jquery.min.js")};
    if (files[0].empty() || files[1].empty())
        return {};
    return files;
}

std::vector<std::string> CssFiles()
{
    schemecorpus::TRng r(21);
    const std::string sheet = schemecorpus::detail::CssSheet(r, 200 * 1024);
    return {sheet, Minified(schemecorpus::detail::CssSheet(r, 120 * 1024))};
}

std::vector<std::string> PhpFiles()
{
    schemecorpus::TRng r(22);
    return {schemecorpus::detail::PhpClassFile(r, 120 * 1024), schemecorpus::detail::PhpScriptFile(r, 120 * 1024),
            schemecorpus::detail::HtmlPage(r, 120 * 1024, true)};
}

std::vector<std::string> HtmlFiles()
{
    schemecorpus::TRng r(23);
    return {schemecorpus::detail::HtmlPage(r, 150 * 1024, false), schemecorpus::detail::HtmlPage(r, 150 * 1024, false)};
}

const TLanguage kLanguages[] = {
    {"JavaScript", "js.syn", [] { return new QsciLexerJavaScript; }, JsFiles},
    {"CSS", "css.syn", [] { return new QsciLexerCSS; }, CssFiles},
    {"PHP", "php.syn", [] { return new QsciLexerHTML; }, PhpFiles},
    {"HTML", "html.syn", [] { return new QsciLexerHTML; }, HtmlFiles},
};

// One file in this editor: every pass starts from rows without token bytes.
class THereFile {
public:
    THereFile(TQuillopaneParser& scheme, const std::string& text)
    {
        editor_.SetParser(1, &scheme);
        Load(editor_, text);
        editor_.HighlightAll();
    }
    double Pass()
    {
        editor_.DropAllTokens();
        const double start = ThreadSeconds();
        editor_.HighlightAll();
        return ThreadSeconds() - start;
    }

private:
    TQuillopane editor_;
};

// One file in the peer: every colouring starts from a document whose styles were cleared.
class TPeerFile {
public:
    TPeerFile(QsciLexer* lexer, const std::string& text) : lexer_(lexer)
    {
        editor_.setUtf8(true);
        editor_.setLexer(lexer_.get());
        editor_.SendScintilla(QsciScintillaBase::SCI_SETTEXT, 0UL, text.c_str());
        editor_.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, long(-1));
    }
    ~TPeerFile() { editor_.setLexer(nullptr); }
    double Pass()
    {
        editor_.SendScintilla(QsciScintillaBase::SCI_CLEARDOCUMENTSTYLE);
        const double start = ThreadSeconds();
        editor_.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, long(-1));
        return ThreadSeconds() - start;
    }

private:
    std::unique_ptr<QsciLexer> lexer_;
    QsciScintilla editor_;
};

struct TRow {
    std::string Language;
    double Here = 0, Peer = 0; // MB/s
    double Speed = 0;          // here's MB/s over the peer's
};

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
bool hereOnly = false;

std::vector<TRow>& Rows()
{
    static std::vector<TRow> rows;
    return rows;
}

void BM_FullHighlighting(benchmark::State& state, const TLanguage& language)
{
    const std::vector<std::string> files = language.Files();
    if (files.empty()) {
        state.SkipWithError("the files are missing (scripts/setup installs libjs-jquery)");
        return;
    }
    auto scheme = ShippedScheme(language.Scheme);
    scheme->SetTolerantPop(true);
    std::vector<std::unique_ptr<THereFile>> here;
    std::vector<std::unique_ptr<TPeerFile>> peer;
    double bytes = 0;
    for (const std::string& text : files) {
        here.push_back(std::make_unique<THereFile>(*scheme, text));
        peer.push_back(std::make_unique<TPeerFile>(language.PeerLexer(), text));
        bytes += double(text.size());
    }
    // Per round the files once in each editor; the medians over the rounds, so that a round that another
    // process's load slowed does not decide the figures.
    std::vector<double> hereRounds, peerRounds, speeds;
    int round = 0;
    for (auto _ : state) {
        double seconds[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            const bool peerTurn = (round + k) % 2 == 1;
            if (peerTurn && hereOnly)
                continue;
            for (size_t i = 0; i < files.size(); ++i)
                seconds[peerTurn ? 1 : 0] += peerTurn ? peer[i]->Pass() : here[i]->Pass();
        }
        hereRounds.push_back(seconds[0]);
        peerRounds.push_back(seconds[1]);
        speeds.push_back(seconds[1] / seconds[0]);
        ++round;
    }
    const double mb = bytes / double(1 << 20);
    const TRow row{language.Name, mb / Median(hereRounds), mb / Median(peerRounds), Median(speeds)};
    state.counters["here_mb_s"] = row.Here;
    state.counters["peer_mb_s"] = row.Peer;
    state.counters["speed"] = row.Speed;
    state.counters["kb"] = bytes / 1024;
    Rows().push_back(row);
}

void PrintTable()
{
    std::printf("\n%-12s %14s %14s %10s\n", "full pass", "here MB/s", "QScintilla MB/s", "speed");
    for (const TRow& row : Rows())
        std::printf("%-12s %14.1f %14.1f %9.2fx\n", row.Language.c_str(), row.Here, row.Peer, row.Speed);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (int i = 1; i < argc; ++i)
        hereOnly = hereOnly || std::string(argv[i]) == "--here-only";
    for (const TLanguage& language : kLanguages)
        benchmark::RegisterBenchmark((std::string("BM_FullHighlighting/") + language.Name).c_str(),
                                     [&language](benchmark::State& state) { BM_FullHighlighting(state, language); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(hereOnly ? 200 : 41);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintTable();
    return 0;
}
