// This editor side by side with QScintilla (QsciScintilla with QsciLexerHTML, Debian's
// libqscintilla2-qt6-dev) in one process: the same generated PHP texts, widgets of one size and one font,
// each row running both editors in turn, timed by the thread's CPU time. Every row prints here_ms, peer_ms
// and ratio (here / peer: above 1 this editor is slower), and a table of all rows closes the run.
//
// Run it from the build tree:  build/bin/bench_qscintilla_peer_bench [--benchmark_filter=Keystroke] [--here-only]
#include "bench/heap_held.h"
#include "bench/quillopane_bench_support.h"
#include "editor/control/quillopane.h"
#include "editor/core/text/row_pool.h"
#include "tests/lib/syntax/corpus_gen.h"
#include "tests/support/resident_bytes.h"
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

// The time this thread ran, in the process and in the kernel for it (page faults too): both editors work on
// this thread alone, and a machine shared with other work then gives the same figures as an idle one.
struct TClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<TClock>;
    static constexpr bool is_steady = true;
    static time_point now()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return time_point(duration(int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec));
    }
};
constexpr int kWidth = 1000;
constexpr int kHeight = 720;

QFont BenchFont() { return QFont("DejaVu Sans Mono", 10); }

double MsSince(TClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(TClock::now() - start).count();
}

// The kernel's part of this thread's time so far.
double SystemMs()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_stime.tv_sec) * 1e3 + double(usage.ru_stime.tv_usec) / 1e3;
}

// ---- the texts ----

// One PHP block without block comments or closing tags: "/*" near its start comments out the rest.
std::string PhpProgram(size_t bytes, uint64_t seed)
{
    schemecorpus::TRng r(seed);
    std::string text = "<?php\n";
    text.reserve(bytes + 4096);
    while (text.size() < bytes) {
        const std::string s = schemecorpus::detail::PhpStatement(r, 0, 0);
        if (s.find("*/") == std::string::npos && s.find("?>") == std::string::npos)
            text += s;
    }
    return text;
}

// PHP-like files of 2 to 50 kB: classes with doc comments, scripts with some HTML after the code.
std::vector<std::string> SmallPhpFiles(int count)
{
    schemecorpus::TRng r(5);
    std::vector<std::string> files;
    for (int i = 0; i < count; ++i) {
        const size_t size = 2048 + size_t(r.Below(48 * 1024));
        files.push_back(i % 2 ? schemecorpus::detail::PhpClassFile(r, size)
                              : schemecorpus::detail::PhpScriptFile(r, size));
    }
    return files;
}

struct TTextFile {
    QTemporaryDir dir;
    QString path;
    explicit TTextFile(const std::string& text) : path(dir.filePath("text.php"))
    {
        std::ofstream(path.toStdString(), std::ios::binary) << text;
    }
};

// ---- the two editors behind one face ----

// Counts the paints a viewport gets, to show that every measured step painted.
int allPaints = 0;
class TPaintCounter : public QObject {
public:
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++Paints;
            ++allPaints;
        }
        return false;
    }
};

// Paints what the last event marked for painting in the widget's window, at once: the posted events and
// the update request a window gets before its next frame, but no timers. A paint may ask for more (the peer
// that finds more to restyle while painting gives up and posts a full repaint), so this goes on until a
// round paints nothing.
void FlushPaint(QWidget* widget)
{
    for (int round = 0; round < 8; ++round) {
        const int before = allPaints;
        QCoreApplication::sendPostedEvents();
        QEvent request(QEvent::UpdateRequest);
        QApplication::sendEvent(widget->window(), &request);
        if (allPaints == before)
            return;
    }
}

// Notes when the event loop first turns to other work (a timer, a queued call, a posted event of the
// program's own) once the viewport has painted more than paints times.
class TAfterPaint : public QObject {
public:
    std::optional<TClock::time_point> Next;
    TAfterPaint(const TPaintCounter& counter, int paints) : counter_(counter), paints_(paints)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~TAfterPaint() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        const auto type = event->type();
        if (!Next && counter_.Paints > paints_ &&
            (type == QEvent::Timer || type == QEvent::MetaCall || type >= QEvent::User))
            Next = TClock::now();
        return false;
    }

private:
    const TPaintCounter& counter_;
    int paints_;
};

class TEditorUnderTest {
public:
    virtual ~TEditorUnderTest() = default;
    TPaintCounter Painted;
    virtual QAbstractScrollArea* Area() = 0;
    virtual QWidget* Widget() = 0;
    virtual void OpenFile(const QString& path) = 0;
    virtual void SetText(const std::string& text) = 0;
    virtual void HighlightAll() = 0;
    virtual void GoTo(int64_t offset) = 0;
    // What the editor does while the event loop is idle (colouring the rest of a text), untimed.
    virtual void Idle() {}

    void Show()
    {
        Area()->viewport()->installEventFilter(&Painted);
        Widget()->resize(kWidth, kHeight);
        Widget()->show();
        Widget()->setFocus();
        if (!QTest::qWaitForWindowExposed(Widget()))
            std::fprintf(stderr, "the editor's window was not exposed\n");
        QApplication::processEvents();
        FlushPaint(Widget());
    }
    void Key(int key, QString text = QString())
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(Widget(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(Widget(), &release);
        FlushPaint(Widget());
    }
    // The key as the window system hands it over: posted, then the event loop runs (timers and idle work
    // included) until the viewport has painted after it and nothing more waits to be painted. Returns the
    // milliseconds from the post to the paint's end: the loop's next work after the paint is not counted.
    double KeyThroughLoop(int key, QString text = QString())
    {
        const int paints = Painted.Paints;
        TAfterPaint after(Painted, paints);
        const auto start = TClock::now();
        QCoreApplication::postEvent(Widget(), new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
        QCoreApplication::postEvent(Widget(), new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (Painted.Paints == paints && std::chrono::steady_clock::now() < giveUp)
            QCoreApplication::processEvents();
        // A paint that asked for another one while painting (the peer gives up when it finds more to restyle
        // and asks for a full repaint) is followed to its end; paints asked for by work the loop turned to
        // after the first one are not the key's.
        for (int round = 0; round < 8 && !after.Next; ++round) {
            const int before = Painted.Paints;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
            if (Painted.Paints == before)
                break;
        }
        const auto end = after.Next ? *after.Next : TClock::now();
        return std::chrono::duration<double, std::milli>(end - start).count();
    }
    // The rows the last keystroke's highlighting pass went through (-1: the editor does not tell).
    virtual int KeyPassRows() const { return -1; }
    // Whether a highlighting pass is still on its way through the text.
    virtual bool PassRunning() const { return false; }
};

TQuillopaneParser& PhpScheme()
{
    static std::unique_ptr<TQuillopaneParser> scheme = [] {
        auto s = ShippedScheme("php.syn");
        s->Settings().SetFontName("DejaVu Sans Mono");
        s->Settings().SetFontSize(BenchFont().pointSize());
        return s;
    }();
    return *scheme;
}

class THere : public TEditorUnderTest {
public:
    // The font comes with the scheme's settings, as it does in the program.
    explicit THere(bool readBehind)
    {
        editor_.SetReadBehind(readBehind);
        editor_.SetParser(1, &PhpScheme());
        editor_.installEventFilter(&keyRows_);
        keyRows_.Editor = &editor_;
    }
    int KeyPassRows() const override { return keyRows_.Rows; }
    bool PassRunning() const override { return editor_.PassPending(); }
    QWidget* Widget() override { return &editor_; }
    QAbstractScrollArea* Area() override { return &editor_; }
    void OpenFile(const QString& path) override { editor_.LoadFromFile(path.toStdString()); }
    void SetText(const std::string& text) override { Load(editor_, text); }
    void HighlightAll() override { editor_.HighlightAll(); }
    void Idle() override
    {
        while (editor_.HighlightSlice()) {
        }
    }
    void GoTo(int64_t offset) override
    {
        editor_.SetSel(int32_t(offset), int32_t(offset), true);
        editor_.ScrollCaretIntoView(int32_t(offset));
    }

private:
    // The release comes right after the press it follows: the pass rows then are the press's.
    struct TKeyRows : QObject {
        TQuillopane* Editor = nullptr;
        int Rows = -1;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::KeyRelease)
                Rows = Editor->LastPassRows();
            return false;
        }
    };
    TQuillopane editor_;
    TKeyRows keyRows_;
};

class TPeer : public TEditorUnderTest {
public:
    TPeer()
    {
        editor_.setUtf8(true);
        lexer_.setDefaultFont(BenchFont());
        lexer_.setFont(BenchFont(), -1);
        editor_.setLexer(&lexer_);
    }
    ~TPeer() override { editor_.setLexer(nullptr); }
    QWidget* Widget() override { return &editor_; }
    QAbstractScrollArea* Area() override { return &editor_; }
    void OpenFile(const QString& path) override
    {
        // The file's bytes as they are, its quickest way in (read() goes through a QString), and no undo step
        // that keeps a copy of them, as an editor loads a file.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return;
        editor_.SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0UL);
        editor_.SendScintilla(QsciScintillaBase::SCI_SETTEXT, 0UL, file.readAll().constData());
        editor_.SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 1UL);
        editor_.SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    }
    void SetText(const std::string& text) override
    {
        editor_.SendScintilla(QsciScintillaBase::SCI_SETTEXT, 0UL, text.c_str());
    }
    void HighlightAll() override { editor_.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, long(-1)); }
    void GoTo(int64_t offset) override { editor_.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, (unsigned long)offset); }

private:
    QsciScintilla editor_;
    QsciLexerHTML lexer_;
};

// This editor reads a file whole unless readBehind, as the program reads it: the first part, then the rest
// behind the first screen.
std::unique_ptr<TEditorUnderTest> Make(bool peer, bool readBehind = false)
{
    if (peer)
        return std::make_unique<TPeer>();
    return std::make_unique<THere>(readBehind);
}

// Both editors with one text, shown.
class TEditorPair {
public:
    explicit TEditorPair(const std::string& text) : editors_{Make(false), Make(true)}
    {
        for (auto& e : editors_) {
            e->SetText(text);
            e->Show();
            e->Idle();
        }
    }
    TEditorUnderTest& operator[](bool peer) { return *editors_[peer]; }

private:
    std::unique_ptr<TEditorUnderTest> editors_[2];
};

// ---- the rows and their table ----

struct TRow {
    std::string Work;
    double Here = 0;
    double Peer = 0;
    std::string Unit = "ms";
};
std::vector<TRow>& Rows()
{
    static std::vector<TRow> rows;
    return rows;
}

// Adds one measurement of each editor; the row's figures are the means.
class TPair {
public:
    void Add(bool peer, double value) { (peer ? peer_ : here_).push_back(value); }
    // The counters are named after key (the unit when none is given).
    void Report(benchmark::State& state, const std::string& work, const char* unit = "ms", const char* key = nullptr)
    {
        const double here = Mean(here_), peer = Mean(peer_);
        const std::string name = key ? key : unit;
        state.counters["here_" + name] = here;
        state.counters["peer_" + name] = peer;
        if (!key)
            state.counters["ratio"] = peer > 0 ? here / peer : 0;
        Rows().push_back({work, here, peer, unit});
    }

private:
    static double Mean(const std::vector<double>& v)
    {
        double sum = 0;
        for (double x : v)
            sum += x;
        return v.empty() ? 0 : sum / double(v.size());
    }
    std::vector<double> here_, peer_;
};

// Set by --here-only: the peer is left out (for profiling this editor alone).
bool hereOnly = false;

// Both editors each iteration, the order swapped every time.
template <class Measure>
void Alternate(benchmark::State& state, TPair& pair, Measure measure)
{
    int round = 0;
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            const bool peer = (round + k) % 2 == 1;
            if (peer && hereOnly)
                continue;
            pair.Add(peer, measure(peer));
        }
        ++round;
    }
}

// The first screen of a file of the given MB, from the open until its paint has ended: this editor as the
// program has it, showing the first screen once the first part is read and reading the rest behind it, the
// peer reading the whole file first. Printed beside it, this editor's figure over its figure at 1 MB (when
// that size ran first in the run): the first screen should not grow with the file.
std::map<int64_t, double>& FirstScreenMs()
{
    static std::map<int64_t, double> ms;
    return ms;
}

void BM_OpenToFirstScreen(benchmark::State& state)
{
    const int64_t mb = state.range(0);
    const TTextFile file(PhpProgram(size_t(mb) << 20, 1));
    TPair pair, kernel;
    Alternate(state, pair, [&](bool peer) {
        auto editor = Make(peer, true);
        editor->Show();
        const double system = SystemMs();
        const auto start = TClock::now();
        editor->OpenFile(file.path);
        FlushPaint(editor->Widget());
        const double ms = MsSince(start);
        kernel.Add(peer, SystemMs() - system);
        if (!peer && editor->Painted.Paints == 0)
            state.SkipWithError("nothing was painted");
        return ms;
    });
    const std::string work = "open " + std::to_string(mb) + " MB of PHP until the first screen is painted";
    pair.Report(state, work);
    kernel.Report(state, "  of it in the kernel", "ms", "kernel_ms");
    const double here = state.counters["here_ms"];
    FirstScreenMs()[mb] = here;
    if (FirstScreenMs().count(1) && FirstScreenMs()[1] > 0)
        state.counters["here_over_1mb"] = here / FirstScreenMs()[1];
}
BENCHMARK(BM_OpenToFirstScreen)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Iterations(2)->Unit(benchmark::kMillisecond);

// HTML in lines of 31 bytes, four kinds of markup and text in turn.
std::string ShortHtmlLines(size_t bytes)
{
    const char* const lines[] = {"<p class=\"abc\">lorem ipsum</p>\n", "<td>cell</td><td>cell 222</td>\n",
                                 "  <a href=\"x.html\">link</a>   \n", "text text text text text text \n"};
    std::string text;
    text.reserve(bytes + 64);
    for (size_t i = 0; text.size() < bytes; ++i)
        text += lines[i % 4];
    return text;
}

// What each editor holds for 100 MB read whole (and highlighted to its end when asked), in bytes per byte of
// the file: the heap's blocks and this editor's row pool once the work is done, and the most the process held
// meanwhile above what it held before (its peak resident bytes; the file read in too).
void BM_MemoryOnceLoaded100Mb(benchmark::State& state)
{
    const bool html = state.range(0) == 1, highlighted = state.range(1) == 1;
    const TTextFile file(html ? ShortHtmlLines(size_t(100) << 20) : PhpProgram(size_t(100) << 20, 1));
    const double size = double(QFileInfo(file.path).size());
    TPair held, peak;
    Alternate(state, held, [&](bool peer) {
        malloc_trim(0);
        const size_t before = HeapInUse(), residentBefore = ResidentBytes();
        const bool reset = ResetPeakResident();
        double perByte = 0;
        {
            auto editor = Make(peer, false);
            editor->OpenFile(file.path);
            if (highlighted)
                editor->HighlightAll();
            perByte = double(HeapInUse() - before) / size;
            peak.Add(peer, reset ? double(PeakResidentBytes() - residentBefore) / size : 0);
        }
        malloc_trim(0);
        return perByte;
    });
    const std::string what = html ? "100 MB of HTML in lines of 31 bytes" : "100 MB of PHP";
    held.Report(state, "memory held once " + what + (highlighted ? " is read and highlighted" : " is read"), "B/byte");
    peak.Report(state, "  the peak meanwhile", "B/byte", "peak_per_byte");
}
BENCHMARK(BM_MemoryOnceLoaded100Mb)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"html", "highlighted"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// "/" typed after the opening tag, then the "*" that makes the rest of the text a comment is timed; both
// are taken away again untimed.
void BM_KeystrokeOpeningComment(benchmark::State& state)
{
    const size_t bytes = size_t(state.range(0)) << 20;
    const std::string text = PhpProgram(bytes, 2);
    TPair pair;
    TEditorPair editors(text);
    Alternate(state, pair, [&](bool peer) {
        TEditorUnderTest& e = editors[peer];
        e.GoTo(6);
        e.Key(Qt::Key_Slash, "/");
        const int paints = e.Painted.Paints;
        const auto start = TClock::now();
        e.Key(Qt::Key_Asterisk, "*");
        const double ms = MsSince(start);
        if (e.Painted.Paints == paints)
            state.SkipWithError("the keystroke painted nothing");
        e.Key(Qt::Key_Backspace);
        e.Key(Qt::Key_Backspace);
        e.Idle();
        return ms;
    });
    pair.Report(state, "worst keystroke: \"/*\" opening a comment to the end, " + std::to_string(state.range(0)) + " MB");
}
BENCHMARK(BM_KeystrokeOpeningComment)->Arg(1)->Arg(10)->Iterations(10)->Unit(benchmark::kMillisecond);

// A letter typed at the start of the middle line and taken away again; the letter is timed.
void BM_TypingInTheMiddle(benchmark::State& state)
{
    const std::string text = PhpProgram(size_t(30) << 20, 3);
    const int64_t middle = int64_t(text.find('\n', text.size() / 2) + 1);
    TPair pair;
    TEditorPair editors(text);
    Alternate(state, pair, [&](bool peer) {
        TEditorUnderTest& e = editors[peer];
        e.GoTo(middle);
        FlushPaint(e.Widget());
        const auto start = TClock::now();
        e.Key(Qt::Key_X, "x");
        const double ms = MsSince(start);
        e.Key(Qt::Key_Backspace);
        e.Idle();
        return ms;
    });
    pair.Report(state, "typing at the middle of 30 MB, per key");
}
BENCHMARK(BM_TypingInTheMiddle)->Iterations(10)->Unit(benchmark::kMillisecond);

// "/*" typed at the start of the second line, both keys, each through the event loop until its paint.
void BM_LoopOpeningComment10Mb(benchmark::State& state)
{
    const std::string text = PhpProgram(size_t(10) << 20, 2);
    TPair pair, rows;
    TEditorPair editors(text);
    Alternate(state, pair, [&](bool peer) {
        TEditorUnderTest& e = editors[peer];
        e.GoTo(6);
        FlushPaint(e.Widget());
        const int paints = e.Painted.Paints;
        const double ms = e.KeyThroughLoop(Qt::Key_Slash, "/") + e.KeyThroughLoop(Qt::Key_Asterisk, "*");
        if (e.Painted.Paints < paints + 2)
            state.SkipWithError("a keystroke painted nothing");
        if (!peer)
            rows.Add(peer, e.KeyPassRows());
        e.Key(Qt::Key_Backspace);
        e.Key(Qt::Key_Backspace);
        e.Idle();
        return ms;
    });
    pair.Report(state, "\"/*\" at line 2 of 10 MB, both keys, through the event loop");
    rows.Report(state, "  rows the \"*\" key's pass went through", "rows", "pass_rows");
}
BENCHMARK(BM_LoopOpeningComment10Mb)->Iterations(6)->Unit(benchmark::kMillisecond);

// PHP classes with doc comments to about bytes, a doc comment on the second line.
std::string PhpWithDocComments(size_t bytes)
{
    schemecorpus::TRng r(9);
    // A file's header as sites' files have them: apostrophes, quotes and a link, which the key turns into code.
    std::string text = "<?php\n/**\n * The base settings of the shop\n *\n"
                       " * The shop's set-up script uses this file while it installs.\n"
                       " * You need not use the web pages: copy this file to \"settings.php\"\n"
                       " * and fill in the values. A theme calls <?php shop_head(); ?> in its <head>.\n *\n"
                       " * This file holds the following settings:\n *\n"
                       " * * Database settings\n * * Secret keys\n * * Table prefix\n * * ROOTPATH\n *\n"
                       " * @link https://example.org/docs/article/editing-settings/\n *\n"
                       " * @package Shop\n */\n";
    while (text.size() < bytes) {
        const std::string file = schemecorpus::detail::PhpClassFile(r, 8192 + size_t(r.Below(32 * 1024)));
        text.append(file, file.find('\n') + 1);
        if (text.size() >= 6 && text.compare(text.size() - 3, 3, "?>\n") == 0)
            text.resize(text.size() - 3);
    }
    return text;
}

// "/" typed before the "/**" at the start of line 2 of 1 MB of PHP with comments (the doc comment turns
// into code up to its end), then "*" (a block comment to that same end), each through the event loop until
// its paint; both taken away again untimed.
void BM_LoopSlashBeforeDocComment1Mb(benchmark::State& state)
{
    const std::string text = PhpWithDocComments(size_t(1) << 20);
    TPair slash, star, rows;
    TEditorPair editors(text);
    Alternate(state, slash, [&](bool peer) {
        TEditorUnderTest& e = editors[peer];
        e.GoTo(6);
        FlushPaint(e.Widget());
        const int paints = e.Painted.Paints;
        const double ms = e.KeyThroughLoop(Qt::Key_Slash, "/");
        if (!peer)
            rows.Add(peer, e.KeyPassRows());
        star.Add(peer, e.KeyThroughLoop(Qt::Key_Asterisk, "*"));
        if (e.Painted.Paints < paints + 2)
            state.SkipWithError("a keystroke painted nothing");
        e.Key(Qt::Key_Backspace);
        e.Key(Qt::Key_Backspace);
        e.Idle();
        return ms;
    });
    slash.Report(state, "\"/\" before the doc comment at line 2 of 1 MB of PHP, through the event loop");
    star.Report(state, "  then \"*\" there", "ms", "star_ms");
    rows.Report(state, "  rows the \"/\" key's pass went through", "rows", "pass_rows");
}
BENCHMARK(BM_LoopSlashBeforeDocComment1Mb)->Iterations(10)->Unit(benchmark::kMillisecond);

// 30 MB opened, the middle line shown, then 300 letters typed there at once, each through the event loop
// until its paint: the load's pass is still on its way when they come.
void BM_LoopKeysRightAfterOpening30Mb(benchmark::State& state)
{
    static const std::string text = PhpProgram(size_t(30) << 20, 3);
    static const TTextFile file(text);
    const int64_t middle = int64_t(text.find('\n', text.size() / 2) + 1);
    constexpr int kKeys = 300;
    TPair first, last, all, firstRows, lastRows, running, during;
    Alternate(state, first, [&](bool peer) {
        auto e = Make(peer);
        e->Show();
        e->OpenFile(file.path);
        FlushPaint(e->Widget());
        e->GoTo(middle);
        FlushPaint(e->Widget());
        double sum = 0, firstMs = 0;
        int keysWhileRunning = 0;
        double sumWhileRunning = 0;
        for (int k = 0; k < kKeys; ++k) {
            const bool passRunning = e->PassRunning();
            const double ms = e->KeyThroughLoop(Qt::Key_X, "x");
            sum += ms;
            if (passRunning) {
                ++keysWhileRunning;
                sumWhileRunning += ms;
            }
            if (k == 0) {
                firstMs = ms;
                if (!peer)
                    firstRows.Add(peer, e->KeyPassRows());
            }
            if (k == kKeys - 1) {
                last.Add(peer, ms);
                if (!peer)
                    lastRows.Add(peer, e->KeyPassRows());
            }
        }
        all.Add(peer, sum / kKeys);
        if (!peer) {
            running.Add(peer, keysWhileRunning);
            during.Add(peer, keysWhileRunning ? sumWhileRunning / keysWhileRunning : 0);
        }
        return firstMs;
    });
    first.Report(state, "30 MB just opened: first key at the middle, through the loop");
    firstRows.Report(state, "  rows its pass went through", "rows", "first_pass_rows");
    last.Report(state, "  the 300th key there", "ms", "last_ms");
    lastRows.Report(state, "  rows its pass went through", "rows", "last_pass_rows");
    all.Report(state, "  mean of the 300 keys", "ms", "mean_ms");
    running.Report(state, "  keys that came while the load's pass ran", "keys", "keys_during_pass");
    during.Report(state, "  mean of those keys", "ms", "mean_during_pass_ms");
}
BENCHMARK(BM_LoopKeysRightAfterOpening30Mb)->Iterations(2)->Unit(benchmark::kMillisecond);

// Page Down from the top, 100 pages, each painted; the figure is per page.
void BM_PageDown(benchmark::State& state)
{
    const std::string text = PhpProgram(size_t(10) << 20, 4);
    constexpr int kPages = 100;
    TPair pair;
    TEditorPair editors(text);
    Alternate(state, pair, [&](bool peer) {
        TEditorUnderTest& e = editors[peer];
        e.GoTo(0);
        FlushPaint(e.Widget());
        const auto start = TClock::now();
        for (int i = 0; i < kPages; ++i)
            e.Key(Qt::Key_PageDown);
        return MsSince(start) / kPages;
    });
    pair.Report(state, "page-down through 10 MB, per page");
}
BENCHMARK(BM_PageDown)->Iterations(3)->Unit(benchmark::kMillisecond);

// ---- a 9 kB file opened first in a process of its own ----


// The child's work: fonts and the scheme ready as a started program has them, then one editor made, shown
// and given the file until its first screen is painted. Prints milliseconds and resident kilobytes added.
int FirstOpenChild(int argc, char** argv, bool peer, const QString& path)
{
    QApplication app(argc, argv);
    // A started program has its main window shown, with the style, scroll bars and the font's glyphs in use,
    // when it opens its first file in a window inside that one.
    QWidget host;
    host.resize(kWidth, kHeight);
    QPlainTextEdit warm("<?php echo $text; // warm", &host);
    warm.setFont(BenchFont());
    warm.resize(kWidth, kHeight);
    host.show();
    (void)QTest::qWaitForWindowExposed(&host);
    QApplication::processEvents();
    FlushPaint(&host);
    warm.hide();
    FlushPaint(&host);
    if (!peer)
        PhpScheme();
    const int64_t before = int64_t(ResidentBytes());
    const auto start = TClock::now();
    auto editor = Make(peer);
    editor->Area()->viewport()->installEventFilter(&editor->Painted);
    editor->Widget()->setParent(&host);
    editor->Widget()->resize(kWidth, kHeight);
    editor->Widget()->show();
    editor->OpenFile(path);
    FlushPaint(&host);
    const double ms = MsSince(start);
    if (editor->Painted.Paints == 0)
        return 1; // nothing painted: no figures
    std::printf("%.3f %.0f\n", ms, double(int64_t(ResidentBytes()) - before) / 1024.0);
    return 0;
}

void BM_OpenSmallFileFirstInProcess(benchmark::State& state)
{
    schemecorpus::TRng r(6);
    std::string text = schemecorpus::detail::PhpScriptFile(r, 9 * 1024);
    text.resize(9 * 1024);
    const TTextFile file(text);
    TPair time, rss;
    Alternate(state, time, [&](bool peer) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {peer ? "--first-open-peer" : "--first-open-here", file.path});
        child.waitForFinished(60000);
        double ms = 0, kb = 0;
        if (std::sscanf(child.readAllStandardOutput().constData(), "%lf %lf", &ms, &kb) != 2)
            state.SkipWithError("the child printed no figures");
        rss.Add(peer, kb / 1024.0);
        return ms;
    });
    time.Report(state, "open a 9 kB file (first in the process)");
    rss.Report(state, "  resident memory it adds", "MB");
}
BENCHMARK(BM_OpenSmallFileFirstInProcess)->Iterations(5)->Unit(benchmark::kMillisecond);

// Each file in an editor of its own: the scheme attached, the text set and highlighted to its end.
void BM_HighlightSmallFiles(benchmark::State& state)
{
    static const std::vector<std::string> files = SmallPhpFiles(400);
    TPair pair;
    Alternate(state, pair, [&](bool peer) {
        std::vector<std::unique_ptr<TEditorUnderTest>> editors;
        editors.reserve(files.size());
        const auto start = TClock::now();
        for (const std::string& text : files) {
            editors.push_back(Make(peer));
            editors.back()->SetText(text);
            editors.back()->HighlightAll();
        }
        return MsSince(start);
    });
    pair.Report(state, "full highlighting, 400 PHP-like files of 2-50 kB");
}
BENCHMARK(BM_HighlightSmallFiles)->Iterations(5)->Unit(benchmark::kMillisecond);

void PrintTable()
{
    std::printf("\n%-60s %12s %12s %8s\n", "work", "here", "QScintilla", "ratio");
    for (const TRow& row : Rows())
        std::printf("%-60s %9.2f %-2s %9.2f %-2s %8.2f\n", row.Work.c_str(), row.Here, row.Unit.c_str(), row.Peer,
                    row.Unit.c_str(), row.Peer > 0 ? row.Here / row.Peer : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--first-open-here" || arg == "--first-open-peer")
            return FirstOpenChild(1, argv, arg == "--first-open-peer", QString::fromLocal8Bit(argv[i + 1]));
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i)
        hereOnly = hereOnly || std::string(argv[i]) == "--here-only";
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintTable();
    return 0;
}
