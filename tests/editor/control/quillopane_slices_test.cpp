// Highlighting of a large text in slices: a pass covers the screen, the rest follows from the event loop,
// queries finish the rows they read, and a typed key repaints only the rows it changed.
#include "editor_checks.h"
#include "editor/control/quillopane_messages.h"
#include "editor/core/scheme/highlight_scan.h"
#include "platform/streams.h"
#include "syntax_test_support.h"
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QTest>
#include <gtest/gtest.h>
#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace slicetest {

// The rows' token bytes as they stand, without finishing a paused pass (0 for a row without bytes).
std::string RawTokenBytes(TCustomQuillopane& e)
{
    std::string out;
    for (TLineNode* r = e.Store().FirstLine(); r; r = r->Next)
        for (int32_t i = 0; i < r->Length; ++i)
            out += char(r->Tokens ? r->Tokens[i] : 0);
    return out;
}

// The scheme's corpus (or its example) repeated to about length characters.
std::string LongText(TQuillopaneParser& scheme, const syntaxtest::TSchemeInfo& info, size_t length)
{
    std::string unit;
    for (const auto* f : syntaxtest::CorpusFor(info))
        unit += f->Text + "\r";
    if (unit.empty())
        unit = scheme.Settings().ExampleText() + "\r";
    std::string text;
    while (text.size() < length)
        text += unit;
    return text;
}

size_t FirstDifference(const std::string& a, const std::string& b, size_t n)
{
    size_t i = 0;
    while (i < n && i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return i;
}

// Paint events of the viewport, as the region each one painted.
class TPaintLog : public QObject {
public:
    QRegion Painted;
    int Events = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            Painted += static_cast<QPaintEvent*>(event)->region();
            ++Events;
        }
        return false;
    }
};

void FlushPaints(QWidget& w)
{
    QApplication::processEvents();
    QApplication::sendPostedEvents();
    QEvent request(QEvent::UpdateRequest);
    QApplication::sendEvent(w.window(), &request);
}

} // namespace slicetest

TEST(QuillopaneSlices, TokensBeforeThePauseAndAfterTheLastSliceEqualAFullPassThroughEdits)
{
    static const char* const pieces[] = {"x", " ", "\r", "/*", "*/", "//", "\"", "'", "<", ">", "<?php ", "?>",
        "<!--", "-->", "{", "}", ";", "<script>", "</script>", "<style>", "</style>", "\\", "words and more "};
    uint64_t seed = 77;
    for (const syntaxtest::TSchemeInfo& info : syntaxtest::Schemes()) {
        auto scheme = syntaxtest::LoadScheme(info.File, info.Php);
        for (bool wrap : {false, true}) {
            SCOPED_TRACE(std::string(info.File) + (wrap ? " wrapped" : ""));
            schemecorpus::TRng rng(++seed);
            edtest::ShownEditor v(400, 200);
            TQuillopane& e = v.e;
            e.SetWrapAtColumn(30);
            e.SetWordWrap(wrap);
            e.SetPassAllowance(400, 900);
            e.SetParser(1, scheme.get());
            edtest::SetStoreText(e, slicetest::LongText(*scheme, info, 24000));
            int pauses = 0, edits = 0;
            for (int step = 0; step < 2000 && (e.PassPending() || edits < 12); ++step) {
                const std::string expected = syntaxtest::TokenBytes(*scheme, e.Store().GetText());
                const std::string got = slicetest::RawTokenBytes(e);
                const int32_t paused = e.PassPausedAt();
                const size_t final = paused < 0 ? std::string::npos : size_t(paused);
                const size_t stale = slicetest::FirstDifference(got, expected, final);
                ASSERT_TRUE(stale == std::min(final, expected.size()))
                    << "step " << step << ": stale byte at " << stale << ", paused at " << paused;
                pauses += paused >= 0;
                if (edits < 12 && (rng.Chance(25) || !e.PassPending())) {
                    // An edit between two slices, before or after the pause.
                    const int32_t length = e.Store().TextLength();
                    const int32_t at = e.CharStartAtOrBefore(rng.Below(length + 1));
                    if (rng.Chance(30) && at < length)
                        e.SetSel(at, e.CharStartAtOrBefore(std::min(length, at + 1 + rng.Below(20))), true);
                    else
                        e.SetSel(at, at, true);
                    e.SetSelText(rng.Pick(pieces));
                    ++edits;
                } else {
                    e.HighlightSlice();
                }
            }
            ASSERT_FALSE(e.PassPending());
            EXPECT_EQ(slicetest::RawTokenBytes(e), syntaxtest::TokenBytes(*scheme, e.Store().GetText()));
            EXPECT_GT(pauses, 3) << "the passes ran in slices";
        }
    }
}

TEST(QuillopaneSlices, AQueryForARowNotYetReachedGetsThatRowsFinalTokens)
{
    auto scheme = syntaxtest::LoadScheme("php.syn", true);
    std::string text = "<?php\r";
    while (text.size() < 200000)
        text += "$total = strlen(\"name\") + 42; // a comment\r";
    struct TQuery {
        const char* Name;
        std::function<void(TQuillopane&, int32_t offset)> Ask;
    };
    const TQuery queries[] = {
        {"TokenAt", [](TQuillopane& e, int32_t at) { e.TokenAt(at); }},
        {"GetTokenTextAt",
         [](TQuillopane& e, int32_t at) {
             int32_t start = 0;
             std::string run;
             e.GetTokenTextAt(at, start, run);
         }},
        {"painting the rows there",
         [](TQuillopane& e, int32_t at) {
             e.SetSel(at, at, true);
             e.ScrollCaretIntoView(at);
             slicetest::FlushPaints(e);
         }},
    };
    for (const TQuery& q : queries) {
        SCOPED_TRACE(q.Name);
        edtest::ShownEditor v(400, 200);
        TQuillopane& e = v.e;
        e.SetPassAllowance(2000, 4000);
        e.SetParser(1, scheme.get());
        edtest::SetStoreText(e, text);
        // A comment opened at the top: every row after it changes colour.
        e.SetSel(6, 6, true);
        e.SetSelText("/*");
        ASSERT_TRUE(e.PassPending());
        const int32_t at = e.Store().TextLength() * 3 / 4;
        ASSERT_GT(at, e.PassPausedAt());
        const std::string expected = syntaxtest::TokenBytes(*scheme, e.Store().GetText());
        q.Ask(e, at);
        EXPECT_EQ(e.TokenAt(at), uint8_t(expected[size_t(at)]));
        const int32_t row = e.Store().RowFromChar(at);
        const int32_t rowEnd = e.Store().RowStart(row + 1);
        EXPECT_TRUE(!e.PassPending() || e.PassPausedAt() >= rowEnd) << "the row read is final";
        const std::string got = slicetest::RawTokenBytes(e);
        EXPECT_EQ(got.substr(0, size_t(rowEnd)), expected.substr(0, size_t(rowEnd)));
        while (e.HighlightSlice()) {
        }
        EXPECT_EQ(slicetest::RawTokenBytes(e), expected);
    }
}

TEST(QuillopaneSlices, ATypedKeyRepaintsOnlyTheRowsItMarks)
{
    auto scheme = syntaxtest::LoadScheme("php.syn", true);
    std::string text = "<?php\r";
    // Rows short enough that one more character changes no scroll bar.
    for (int i = 0; i < 60; ++i)
        text += "$a = f($b); // c\r";
    struct TCase {
        const char* Typed;
        int Key;
        int32_t FirstRow, LastRow; // rows whose rectangles the key may paint; -1: to the bottom
    };
    // The caret stands at the start of row 4; the "/" before "*" is typed untimed and unlogged.
    const TCase cases[] = {
        {"x", Qt::Key_X, 4, 4},
        {"*", Qt::Key_Asterisk, 4, -1}, // "/*": a comment to the end of the text
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Typed);
        edtest::ShownEditor v(400, 200);
        TQuillopane& e = v.e;
        e.SetParser(1, scheme.get());
        edtest::SetStoreText(e, text);
        // The scroll bars came with the text: the resize is painted before the caret is placed.
        slicetest::FlushPaints(e);
        const int32_t at = e.LineIndex(4);
        e.SetSel(at, at, true);
        if (c.Key == Qt::Key_Asterisk)
            QTest::keyClick(&e, Qt::Key_Slash, Qt::NoModifier);
        slicetest::FlushPaints(e);
        slicetest::TPaintLog log;
        e.viewport()->installEventFilter(&log);
        QTest::keyClick(&e, Qt::Key(c.Key), Qt::NoModifier);
        slicetest::FlushPaints(e);
        e.viewport()->removeEventFilter(&log);
        ASSERT_GT(log.Events, 0);
        const int lh = e.LineHeight();
        const int bottom = c.LastRow < 0 ? e.viewport()->height() : (c.LastRow + 1) * lh;
        const QRect allowed(0, c.FirstRow * lh, e.viewport()->width(), bottom - c.FirstRow * lh);
        EXPECT_TRUE(allowed.contains(log.Painted.boundingRect()))
            << "painted " << log.Painted.boundingRect().y() << "+" << log.Painted.boundingRect().height()
            << ", rows of " << lh << " pixels";
        EXPECT_TRUE(log.Painted.contains(QRect(0, c.FirstRow * lh, e.viewport()->width(), lh)));
    }
}

namespace slicetest {

// A PHP text of short rows without comments: an edit there changes its own row, "/*" all the rest.
std::string PhpRows(size_t length)
{
    std::string text = "<?php\r";
    while (text.size() < length)
        text += "$total = strlen(\"name\") + 42; $n = 7;\r";
    return text;
}

// Both ways a pass is bounded: by bytes (fixed pauses) and by time, as the program runs.
struct TAllowance {
    const char* Name;
    bool ByBytes;
};
const TAllowance kAllowances[] = {{"bounded by bytes", true}, {"bounded by time", false}};

// The scheme and PhpRows(length) in e, its passes bounded as a says.
void LoadRows(TQuillopane& e, const TAllowance& a, TQuillopaneParser& scheme, size_t length)
{
    if (a.ByBytes)
        e.SetPassAllowance(2000, 4000);
    e.SetParser(1, &scheme);
    edtest::SetStoreText(e, PhpRows(length));
}

} // namespace slicetest

TEST(QuillopaneSlices, AnEditBeforeThePauseEndsWhereTheStateMeetsTheStoredOneAndThePassGoesOnFromItsPause)
{
    auto scheme = syntaxtest::LoadScheme("php.syn", true);
    struct TEdit {
        const char* Name;
        int32_t From, To; // columns of row 9 replaced
        const char* Text;
        int32_t Rows; // the rows the edit leaves, the one after them, and the look-back row before
    };
    const TEdit edits[] = {
        {"a letter typed", 3, 3, "x", 3},
        {"a line broken", 5, 5, "\r", 4},
        {"a word removed", 1, 6, "", 3},
    };
    for (const slicetest::TAllowance& a : slicetest::kAllowances)
        for (const TEdit& edit : edits) {
            SCOPED_TRACE(std::string(a.Name) + ", " + edit.Name);
            edtest::ShownEditor v(400, 200);
            TQuillopane& e = v.e;
            slicetest::LoadRows(e, a, *scheme, 3000000);
            // The load's pass, paused some way past the edited row.
            for (int i = 0; i < 3; ++i)
                ASSERT_TRUE(e.HighlightSlice());
            const int32_t paused = e.PassPausedAt();
            const int32_t at = e.LineIndex(9);
            ASSERT_LT(e.Store().RowFromChar(at) + 10, e.Store().RowFromChar(paused));
            e.SetSel(at + edit.From, at + edit.To, true);
            e.SetSelText(edit.Text);
            const int32_t moved = paused + int32_t(std::strlen(edit.Text)) - (edit.To - edit.From);
            EXPECT_LE(e.LastPassRows(), edit.Rows) << "only the rows up to where the state meets the stored one";
            ASSERT_TRUE(e.PassPending());
            EXPECT_EQ(e.PassPausedAt(), moved) << "the load's pass waits where it paused";
            // The next slice starts at the pause: it goes through the rows after it, none before.
            const int32_t fromRow = e.Store().RowFromChar(moved);
            e.HighlightSlice();
            const int32_t toRow = e.PassPending() ? e.Store().RowFromChar(e.PassPausedAt()) : e.Store().LineCount();
            EXPECT_EQ(e.LastPassRows(), toRow - fromRow);
            while (e.HighlightSlice()) {
            }
            EXPECT_EQ(slicetest::RawTokenBytes(e), syntaxtest::TokenBytes(*scheme, e.Store().GetText()));
        }
}

TEST(QuillopaneSlices, EditsDuringALoadsPassEndWithTheTokensOfAFreshFullPass)
{
    auto scheme = syntaxtest::LoadScheme("php.syn", true);
    // Where each edit goes, as a share of the way to the pause (above 100: after it), and what it does:
    // one that changes its row only, one whose change reaches the pause, one that removes the pause's row
    // start, and a comment opened and closed again.
    struct TEdit {
        int PercentOfPause;
        int32_t Remove;
        const char* Text;
    };
    const std::vector<std::vector<TEdit>> scripts = {
        {{50, 0, "x"}, {20, 0, "/*"}, {60, 0, "y"}},
        {{80, 0, "\"open"}, {150, 0, "*/"}, {10, 3, ""}},
        {{100, 40, "z"}, {30, 0, "/*"}, {31, 0, "*/"}},
        {{140, 0, "/*"}, {90, 0, "q\r"}, {141, 2, ""}},
    };
    for (const slicetest::TAllowance& a : slicetest::kAllowances)
        for (size_t k = 0; k < scripts.size(); ++k) {
            SCOPED_TRACE(std::string(a.Name) + ", script " + std::to_string(k));
            edtest::ShownEditor v(400, 200);
            TQuillopane& e = v.e;
            slicetest::LoadRows(e, a, *scheme, 2000000);
            for (const TEdit& edit : scripts[k]) {
                e.HighlightSlice();
                const int32_t length = e.Store().TextLength();
                const int64_t pause = e.PassPending() ? e.PassPausedAt() : length / 2;
                const int32_t at = std::min(length - 50, int32_t(pause * edit.PercentOfPause / 100));
                e.SetSel(at, at + edit.Remove, true);
                e.SetSelText(edit.Text);
                const std::string expected = syntaxtest::TokenBytes(*scheme, e.Store().GetText());
                const size_t final = e.PassPending() ? size_t(e.PassPausedAt()) : expected.size();
                const std::string got = slicetest::RawTokenBytes(e);
                EXPECT_EQ(slicetest::FirstDifference(got, expected, final), final) << "rows before the pause";
            }
            while (e.HighlightSlice()) {
            }
            EXPECT_EQ(slicetest::RawTokenBytes(e), syntaxtest::TokenBytes(*scheme, e.Store().GetText()));
        }
}

TEST(QuillopaneSlices, AKeysPaintComesBeforeTheNextSlice)
{
    auto scheme = syntaxtest::LoadScheme("php.syn", true);
    edtest::ShownEditor v(400, 200);
    TQuillopane& e = v.e;
    e.SetParser(1, scheme.get());
    edtest::SetStoreText(e, slicetest::PhpRows(3000000));
    slicetest::FlushPaints(e);
    ASSERT_TRUE(e.PassPending());
    const int32_t at = e.LineIndex(3);
    e.SetSel(at, at, true);
    // A slice is due when the key comes.
    QApplication::processEvents();
    ASSERT_TRUE(e.PassPending());
    const int32_t paused = e.PassPausedAt();
    struct TPausedAtPaint : QObject {
        TQuillopane& Editor;
        int32_t At = -2;
        explicit TPausedAtPaint(TQuillopane& editor) : Editor(editor) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && At == -2)
                At = Editor.PassPausedAt();
            return false;
        }
    } watch(e);
    e.viewport()->installEventFilter(&watch);
    QCoreApplication::postEvent(&e, new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x"));
    QCoreApplication::postEvent(&e, new QKeyEvent(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, "x"));
    for (int turn = 0; turn < 1000 && watch.At == -2; ++turn)
        QApplication::processEvents();
    e.viewport()->removeEventFilter(&watch);
    EXPECT_EQ(e.Store().GetText(at, 1), "x");
    EXPECT_EQ(watch.At, paused + 1) << "no slice ran between the key and its paint";
    for (int turn = 0; turn < 100 && e.PassPausedAt() == paused + 1; ++turn)
        QApplication::processEvents();
    EXPECT_GT(e.PassPausedAt(), paused + 1) << "the slices go on after the paint";
}

namespace slicetest {

// Each row's text with its continuation mark, in order.
std::vector<std::string> RowCut(TCustomQuillopane& e)
{
    std::vector<std::string> rows;
    for (TLineNode* r = e.Store().FirstLine(); r; r = r->Next)
        rows.push_back(((r->Marks & lmContinuation) ? "+" : "") + std::string(r->View()));
    return rows;
}

// Words and blanks up to length characters, with a TAB and a two-byte character now and then.
std::string Words(schemecorpus::TRng& rng, size_t length)
{
    static const char* const words[] = {"alpha ", "be ", "gamma\t", "d\xC3\xA9j\xC3\xA0 ", "$total = 42; ",
                                        "<b>bold</b> ", "ccccccccccccccccccccccccccccccccccccccc"};
    std::string out;
    while (out.size() < length)
        out += rng.Pick(words);
    return out;
}

} // namespace slicetest

TEST(QuillopaneSlices, ALayoutInSlicesGivesTheRowsAndTokensOfAWholeOneThroughEditsSavesAndUndo)
{
    auto scheme = syntaxtest::LoadScheme("php.syn", true);
    schemecorpus::TRng rng(11);
    struct TCase {
        const char* Name;
        std::string Text;
        bool Wrap;
    };
    std::string shortLines = "<?php\r";
    while (shortLines.size() < 60000)
        shortLines += slicetest::Words(rng, 10 + rng.Below(70)) + "\r";
    std::string mixed;
    for (int i = 0; i < 40; ++i)
        mixed += slicetest::Words(rng, i % 5 == 0 ? 5000 + rng.Below(3000) : 1 + rng.Below(200)) + "\r";
    const TCase cases[] = {
        {"short lines", shortLines, true},
        {"long and short lines", mixed, true},
        {"one line of 400 kB", slicetest::Words(rng, 400000), true},
        {"one line of 400 kB without blanks", std::string(400000, 'x') + "\r" + mixed, true},
        {"long lines without word wrap", mixed, false},
    };
    static const char* const pieces[] = {"x", " ", "\r", "/*", "*/", "words and more ", "\t", "\xC3\xA9"};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        edtest::ShownEditor v(400, 200), w(400, 200);
        // The wrap settings are the scheme's, which both editors share.
        for (TQuillopane* e : {&v.e, &w.e}) {
            e->SetParser(1, scheme.get());
            e->SetWrapAtColumn(30);
            e->SetWordWrap(c.Wrap);
        }
        TQuillopane& e = v.e;
        e.SetLayoutAllowance(0, 3000);
        e.SetPassAllowance(400, 900);
        edtest::SetStoreText(e, c.Text);
        // Turning word wrap on and off lays the whole text out again, in slices here too.
        if (!c.Wrap) {
            e.SetWordWrap(true);
            e.SetWordWrap(false);
        }
        EXPECT_TRUE(e.LayoutPending() || !c.Wrap);
        std::string text = c.Text;
        int slices = 0, edits = 0;
        for (int step = 0; step < 20000 && (e.LayoutPending() || e.PassPending()); ++step) {
            if (edits < 16 && rng.Chance(e.LayoutPending() ? 30 : 8)) {
                // An edit before, at or after the pause, then a save and now and then an undo.
                const int32_t length = e.Store().TextLength();
                const int32_t paused = e.LayoutPausedAt();
                int32_t at = rng.Chance(50) && paused >= 0 ? paused + int32_t(rng.Below(200)) - 100
                                                           : int32_t(rng.Below(uint32_t(length) + 1));
                at = e.CharStartAtOrBefore(std::clamp(at, 0, length));
                const int32_t to = e.CharStartAtOrBefore(std::min(length, at + int32_t(rng.Below(40))));
                e.SetSel(at, rng.Chance(40) ? to : at, true);
                e.SetSelText(rng.Pick(pieces));
                if (rng.Chance(30))
                    e.Undo();
                ++edits;
                text = e.Store().GetText();
                TMemoryStream saved;
                e.SetSaveFormat(sfUNIX);
                e.SaveToStream(&saved);
                std::string expected = text;
                std::replace(expected.begin(), expected.end(), '\r', '\n');
                ASSERT_EQ(saved.DataString(), expected) << "saved at step " << step;
                // A search finds what lies beyond the pause.
                const std::string needle = text.substr(text.size() - std::min<size_t>(text.size(), 12));
                e.SetSel(0, 0, true);
                if (needle.find('\r') == std::string::npos && !needle.empty()) {
                    EXPECT_EQ(e.Perform(QM_FIND, qfNoDialog, reinterpret_cast<intptr_t>(needle.c_str())),
                              intptr_t(text.find(needle)));
                }
            } else {
                slices += e.LayoutPending();
                e.LayoutPending() ? e.LayoutSlice() : e.HighlightSlice();
            }
            ASSERT_EQ(e.Store().GetText(), text);
        }
        ASSERT_FALSE(e.LayoutPending());
        EXPECT_GT(slices, 2) << "the layout went in slices";
        edtest::CheckChain(e.Store());
        // The same text laid out and highlighted at once.
        edtest::SetStoreText(w.e, text);
        w.e.HighlightAll();
        e.HighlightAll();
        EXPECT_EQ(slicetest::RowCut(e), slicetest::RowCut(w.e));
        EXPECT_EQ(slicetest::RawTokenBytes(e), slicetest::RawTokenBytes(w.e));
        EXPECT_EQ(e.Store().MaxLineLength(), w.e.Store().MaxLineLength());
    }
}

// Ctrl+End at any moment of the wrap slices of a large text shows the caret on the last row, at the
// bottom of the view, and the view stays there as the slices go on.
TEST(QuillopaneSlices, CtrlEndDuringTheWrapSlicesShowsTheCaretOnTheLastRow)
{
    schemecorpus::TRng rng(5);
    // Long lines, so that the rows the slices have not cut yet are far fewer than the ones they make.
    std::string text;
    while (text.size() < 1500000)
        text += slicetest::Words(rng, 200 + rng.Below(400)) + "\r";
    for (const int slicesFirst : {0, 3, 40}) {
        SCOPED_TRACE(slicesFirst);
        edtest::ShownEditor v(400, 200);
        TQuillopane& e = v.e;
        e.SetWrapAtColumn(30);
        e.SetWordWrap(true);
        e.SetLayoutAllowance(0, 20000);
        edtest::SetStoreText(e, text);
        ASSERT_TRUE(e.LayoutPending());
        for (int i = 0; i < slicesFirst && e.LayoutPending(); ++i)
            e.LayoutSlice();
        ASSERT_TRUE(e.LayoutPending());
        QTest::keyClick(&e, Qt::Key_End, Qt::ControlModifier);
        const int32_t end = e.Store().TextLength();
        ASSERT_EQ(e.GetSelStart(), end);
        const auto caretShown = [&] {
            QApplication::processEvents();
            const QPoint at = e.OffsetToPoint(end);
            return at.y() >= 0 && at.y() + e.LineHeight() <= e.ClientHeight();
        };
        EXPECT_TRUE(caretShown()) << "at once";
        for (int i = 0; i < 10 && e.LayoutPending(); ++i)
            e.LayoutSlice();
        EXPECT_TRUE(caretShown()) << "as the slices go on";
        // The caret's row is the view's last: the view went no further than the text's end.
        EXPECT_GT(e.OffsetToPoint(end).y() + 2 * e.LineHeight(), e.ClientHeight());
    }
}
