// Long logical lines under the shipped schemes: minified files of one line over a hundred rows keep their
// colours through every edit, and undoing every edit gives the loaded text back.
#include "editor_checks.h"
#include "editor/core/scheme/highlight_scan.h"
#include "syntax_test_support.h"
#include <QTest>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>

namespace {

// The shipped scheme of a file name, compiled once for the test run.
TQuillopaneParser& Scheme(const std::string& file)
{
    static std::map<std::string, std::unique_ptr<TQuillopaneParser>> schemes;
    auto& s = schemes[file];
    if (!s)
        s = syntaxtest::LoadScheme(file, syntaxtest::SchemeInfo(file).Php);
    return *s;
}

// The scheme's corpus with its line ends taken out, repeated to length characters: a minified file.
std::string Minified(const std::string& file, size_t length)
{
    std::string joined;
    for (const auto* f : syntaxtest::CorpusFor(syntaxtest::SchemeInfo(file)))
        for (char c : f->Text)
            if (c != '\n' && c != '\r')
                joined += c;
    std::string text;
    while (text.size() < length)
        text += joined;
    text.resize(length);
    return text;
}

// A minified style sheet of `length` characters whose one long line opens a string between two rules at
// its start: a pass for an edit far inside it restarts at the line's start, rows before the edited one.
std::string WithALongString(size_t length)
{
    const std::string header = "/* the style sheet of a site, minified */\r";
    std::string text = header + "a{b:c}'" + std::string(length - 100, 'c') + "'";
    return text + Minified("css.syn", header.size() + length - text.size());
}

// The first offset whose stored token byte differs from a full pass's, or -1.
int64_t FirstStaleByte(TCustomQuillopane& e, TQuillopaneParser& scheme)
{
    const std::string got = StoredTokenBytes(e);
    const std::string expected = syntaxtest::TokenBytes(scheme, e.Store().GetText());
    if (got == expected)
        return -1;
    size_t i = 0;
    while (i < got.size() && i < expected.size() && got[i] == expected[i])
        ++i;
    return int64_t(i);
}

} // namespace

TEST(QuillopaneLongLines, AnEditNearTheEndOfAMinifiedLineKeepsTheColoursOfTheRowsBeforeIt)
{
    struct TCase {
        const char* Scheme;
        std::string Text;
        int32_t At;
        int32_t Deleted;
        const char* Inserted;
    };
    const TCase cases[] = {
        {"css.syn", WithALongString(224000), 221972, 0, "\\"},
        {"css.syn", WithALongString(355000), 50821, 9, ""},
        {"css.syn", Minified("css.syn", 224000), 221972, 0, "\\"},
        {"js.syn", Minified("js.syn", 200000), 199990, 0, "'"},
        {"html.syn", Minified("html.syn", 150000), 149000, 3, "<"},
    };
    for (const TCase& c : cases) {
        for (bool wrap : {false, true}) {
            SCOPED_TRACE(std::string(c.Scheme) + (wrap ? " wrapped" : ""));
            TQuillopane e;
            e.setFont(QFont("DejaVu Sans Mono", 10));
            e.resize(500, 300);
            e.SetWordWrap(wrap);
            e.SetParser(1, &Scheme(c.Scheme));
            edtest::SetStoreText(e, c.Text);
            ASSERT_GE(e.Store().LineCount(), 15);
            ASSERT_EQ(FirstStaleByte(e, Scheme(c.Scheme)), -1) << "after loading";
            e.SetSel(c.At, c.At + c.Deleted, true);
            e.SetSelText(c.Inserted);
            edtest::CheckChain(e.Store());
            EXPECT_EQ(FirstStaleByte(e, Scheme(c.Scheme)), -1);
        }
    }
}

namespace {

// A text of lines from 1 to 300 000 characters: short ones, a long one and a minified file of one line.
std::string MixedLengths(const std::string& file, schemecorpus::TRng& rng)
{
    const size_t lengths[] = {1, 80, 2047, 2048, 5000, 300000, 3, 60000};
    std::string text;
    for (size_t n : lengths) {
        const std::string line = Minified(file, n + size_t(rng.Below(40)));
        text += line.substr(0, n);
        text += '\r';
    }
    // And a token longer than many rows, before which no pass can restart.
    const std::string run(30000, 'q');
    if (file == "css.syn")
        text += WithALongString(30000);
    else if (file == "js.syn")
        text += "var s = 'a" + run + "'; f(s);";
    else
        text += "<p title=\"" + run + "\">text</p>";
    return text + '\r';
}

// An offset to edit at: anywhere, or near a row boundary or a line's end, where cuts and joins happen.
int32_t EditPoint(TCustomQuillopane& e, schemecorpus::TRng& rng)
{
    const int32_t length = e.Store().TextLength();
    int32_t at = rng.Below(length + 1);
    if (rng.Chance(40)) {
        const TRowPosition row = e.Store().RowAt(at);
        if (row.Row)
            at = row.RowStart + (rng.Chance(50) ? rng.Below(4) : std::max(0, row.Row->Length - 1 - rng.Below(4)));
    }
    return e.CharStartAtOrBefore(std::clamp(at, 0, length));
}

} // namespace

TEST(QuillopaneLongLines, RandomEditsKeepTheTokenBytesOfAFullPassAndUndoGivesTheLoadedTextBack)
{
    static const char* const pieces[] = {"\\", "'", "\"", "/*", "*/", "{", "}", ";", ":", "<", ">", "</style>",
        "<script>", "</script>", "url(", " ", "x", "\r", "//", "<!--", "-->", "@media ", "#id", "\t", "a\rb"};
    static const int keys[] = {Qt::Key_A, Qt::Key_Space, Qt::Key_Return, Qt::Key_Backspace, Qt::Key_Delete,
        Qt::Key_QuoteDbl, Qt::Key_Apostrophe, Qt::Key_Backslash, Qt::Key_Slash, Qt::Key_Asterisk, Qt::Key_BraceLeft,
        Qt::Key_BraceRight, Qt::Key_Less, Qt::Key_Greater};
    uint64_t seed = 37;
    for (const char* file : {"css.syn", "js.syn", "html.syn"}) {
        for (bool wrap : {false, true}) {
            SCOPED_TRACE(std::string(file) + (wrap ? " wrapped" : ""));
            TQuillopaneParser& scheme = Scheme(file);
            schemecorpus::TRng rng(++seed);
            edtest::ShownEditor v(500, 300);
            TQuillopane& e = v.e;
            e.SetWordWrap(wrap);
            e.SetParser(1, &scheme);
            const std::string loaded = MixedLengths(file, rng);
            edtest::SetStoreText(e, loaded);
            ASSERT_EQ(FirstStaleByte(e, scheme), -1) << "after loading";
            std::string log;
            for (int edit = 0; edit < 24; ++edit) {
                const int32_t at = EditPoint(e, rng);
                if (rng.Chance(50)) {
                    const int32_t end = rng.Chance(40) ? e.CharStartAtOrBefore(
                                                             std::min(e.Store().TextLength(), at + 1 + rng.Below(3000)))
                                                       : at;
                    const std::string piece = rng.Pick(pieces);
                    log += " replace " + std::to_string(at) + ".." + std::to_string(end) + " by \"" + piece + "\";";
                    e.SetSel(at, end, true);
                    e.SetSelText(piece);
                } else {
                    const int key = rng.Pick(keys);
                    log += " key " + std::to_string(key) + " at " + std::to_string(at) + ";";
                    e.SetSel(at, at, true);
                    QTest::keyClick(&e, Qt::Key(key));
                }
                edtest::CheckChain(e.Store());
                const int64_t stale = FirstStaleByte(e, scheme);
                ASSERT_EQ(stale, -1) << "after" << log;
            }
            while (e.CanUndo())
                e.Undo();
            EXPECT_TRUE(e.Store().GetText() == NormalizeTextForStore(loaded)) << "undoing every edit";
        }
    }
}
