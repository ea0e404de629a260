// The editor's highlighting pass: incremental passes equal a full highlighting, where passes stop,
// capitalisation, the pass events and the token queries.
#include "editor_checks.h"
#include "editor/core/lang/qp_settings.h"
#include "editor/core/scheme/highlight_scan.h"
#include "syntax_test_support.h"
#include "platform/streams.h"
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using edtest::SetStoreText;

namespace {

// Block comments and strings, the states an edit can open and close far away.
std::unique_ptr<TQuillopaneParser> FixtureScheme()
{
    // The tests rely on the numbers in this script: a string gets token 1, a block comment token
    // 3, and plain text token 0.
    auto scheme = std::make_unique<TQuillopaneParser>();
    TMemoryStream script(std::string("%%words '/*' '' 3 %%tokens 1 __STD_C_STRING %%handlers 3 '[^]' ? '*/' 1"));
    scheme->CompileFromStream(script, std::string());
    return scheme;
}

// Token bytes of a full pass over the editor's text, in a window-less view of its own.
std::string FullBytes(TQuillopaneParser& scheme, TCustomQuillopane& e)
{
    return syntaxtest::TokenBytes(scheme, e.Store().GetText());
}

struct TEditCase {
    std::string Label;
    // Not owned. Whoever builds the case must keep the parser alive while it runs.
    TQuillopaneParser* Scheme;
    std::string Text;
};

// Random edits through the editor's own operations; after each the stored bytes must be a full pass's.
void ExpectIncrementalEqualsFull(const TEditCase& c, bool wrap, uint64_t seed)
{
    // Mostly openers and closers of strings, comments, tags and blocks, because one of them can
    // change the tokens of all the text after it. Breaks and blanks shift the wrapped rows as
    // well.
    static const char* const pieces[] = {"x", " ", "\r", "\r\r", "/*", "*/", "//", "#", "\"", "'", "`", "<", ">",
        "<?php ", "?>", "<!--", "-->", "{", "}", "(", ")", ";", "$a", "<<<EOT\r", "EOT;\r", "<script>",
        "</script>", "<style>", "</style>", "style=\"", "=", "\\", "url(", "--", "select ", "\t", "words and more "};
    TQuillopane e;
    e.setFont(QFont("DejaVu Sans Mono", 10));
    e.SetWrapAtColumn(12);
    e.SetWordWrap(wrap);
    // Attached before the text is loaded, so the first comparison checks the highlighting done by
    // the load itself.
    e.SetParser(1, c.Scheme);
    SetStoreText(e, c.Text);
    ASSERT_EQ(StoredTokenBytes(e), FullBytes(*c.Scheme, e)) << c.Label << " after loading";
    // The seed fixes the sequence of edits, so a failing case can be run again with the same ones.
    schemecorpus::TRng rng(seed);
    for (int edit = 0; edit < 30; ++edit) {
        const int32_t length = e.Store().TextLength();
        // The random offset is moved back to the start of its character, so an edit does not begin
        // inside a multi-byte one. The text's end can be chosen too.
        const int32_t at = e.CharStartAtOrBefore(rng.Below(length + 1));
        std::string what;
        if (rng.Chance(10) && e.CanUndo()) {
            what = "undo";
            e.Undo();
        } else if (rng.Chance(35) && at < length) {
            // Takes up to 24 bytes and is clipped to the text's length. Moving the end back to a
            // character start can bring it down to "at" when that character has several bytes, and
            // then nothing is deleted.
            const int32_t end = e.CharStartAtOrBefore(std::min(length, at + 1 + rng.Below(24)));
            what = "delete " + std::to_string(at) + ".." + std::to_string(end);
            e.SetSel(at, end, true);
            e.SetSelText("");
        } else {
            const std::string piece = rng.Pick(pieces);
            what = "insert \"" + piece + "\" at " + std::to_string(at);
            e.SetSel(at, at, true);
            e.SetSelText(piece);
        }
        // Checks the rows themselves before their tokens, so damage to the chain is reported as
        // such.
        edtest::CheckChain(e.Store());
        const std::string got = StoredTokenBytes(e);
        const std::string expected = FullBytes(*c.Scheme, e);
        if (got != expected) {
            // Looks for the first byte that differs. If one string is the beginning of the other,
            // i ends at the shorter length. The run stops after one failure, since later edits
            // would build on bytes already wrong.
            size_t i = 0;
            while (i < got.size() && i < expected.size() && got[i] == expected[i])
                ++i;
            ADD_FAILURE() << c.Label << (wrap ? " wrapped" : "") << ", edit " << edit << " (" << what
                          << "): first stale byte at " << i;
            return;
        }
    }
}

} // namespace

TEST(QuillopaneHighlight, IncrementalPassesEqualAFullPassOnEveryScheme)
{
    // Owns the parsers that the cases point to. Growing this vector moves the unique_ptrs but not
    // the parsers, so the raw pointers stay valid.
    std::vector<std::unique_ptr<TQuillopaneParser>> schemes;
    std::vector<TEditCase> cases;
    schemes.push_back(FixtureScheme());
    // Holds a comment across two rows and a string left open at a break, so the first edits
    // already meet both states.
    cases.push_back({"fixture", schemes.back().get(), "a \"b\" /* c\r d */ e\rf \"g\r/* h */\r"});
    for (const syntaxtest::TSchemeInfo& info : syntaxtest::Schemes()) {
        schemes.push_back(syntaxtest::LoadScheme(info.File, info.Php));
        TQuillopaneParser* scheme = schemes.back().get();
        // Each scheme is run on its own example text and, if its corpus has any entries, on the
        // first of those as well.
        cases.push_back({info.File, scheme, scheme->Settings().ExampleText()});
        const auto corpus = syntaxtest::CorpusFor(info);
        if (!corpus.empty())
            cases.push_back({info.File + std::string(" ") + corpus.front()->Name, scheme, corpus.front()->Text});
    }
    // Raised before each run, so plain and wrapped runs of a case get different edits, and the
    // same ones each time the test is run.
    uint64_t seed = 5;
    for (const TEditCase& c : cases)
        for (bool wrap : {false, true})
            ExpectIncrementalEqualsFull(c, wrap, ++seed);
}

// A line of each shipped scheme's language wrapped into rows of a dozen characters, edited where strings,
// comments and blocks open and close: after every edit the stored bytes are a full pass's.
TEST(QuillopaneHighlight, EditsOfWrappedLinesEqualAFullPass)
{
    struct TCase {
        const char* Scheme;
        uint64_t Seed;
    };
    const TCase cases[] = {{"css.syn", 1}, {"css.syn", 2}, {"css.syn", 3}, {"js.syn", 4}, {"js.syn", 5},
        {"html.syn", 6}, {"html.syn", 7}, {"php.syn", 8}, {"php.syn", 9}, {"sql.syn", 10}, {"text.syn", 11}};
    for (const TCase& c : cases) {
        auto scheme = syntaxtest::LoadScheme(c.Scheme, syntaxtest::SchemeInfo(c.Scheme).Php);
        TQuillopane e;
        e.setFont(QFont("DejaVu Sans Mono", 10));
        e.SetParser(1, scheme.get());
        e.SetWrapAtColumn(12);
        e.SetWordWrap(true);
        SetStoreText(e, syntaxtest::LongLineText(c.Scheme, 400));
        // Proves that the long line was really broken into rows; without wrapping the test would
        // not reach the states it is about.
        ASSERT_GT(e.Store().LineCount(), 30) << "wrapped";
        schemecorpus::TRng rng(c.Seed);
        // Gathers all edits of the case, so a failure message tells the whole way to the bad state
        // and not just the last step.
        std::string log;
        for (int edit = 0; edit < 80; ++edit) {
            // Chosen from the text as it now stands, so each edit depends on those before it.
            const syntaxtest::TTextEdit x = syntaxtest::OpeningOrClosingEdit(rng, e.Store().GetText());
            log += " " + x.Told() + ";";
            e.SetSel(x.At, x.At + x.Delete, true);
            e.SetSelText(x.Insert);
            const std::string got = StoredTokenBytes(e);
            const std::string expected = FullBytes(*scheme, e);
            if (got != expected) {
                size_t i = 0;
                while (i < got.size() && i < expected.size() && got[i] == expected[i])
                    ++i;
                ADD_FAILURE() << c.Scheme << " seed " << c.Seed << ": first stale byte at " << i << " after" << log;
                // Ends this case alone; the next scheme and seed still run.
                break;
            }
        }
    }
}

// A wrapped line of a style sheet whose declaration block holds a string over several rows: Delete on the
// "{" turns the block into selectors, and a "'" typed before the string's '"' opens a string that runs on
// past the old string's end, through rows that compare alike inside both strings.
TEST(QuillopaneHighlight, ADeletedBraceAndATypedQuoteRecolourTheWholeWrappedLine)
{
    auto scheme = syntaxtest::LoadScheme("css.syn", false);
    edtest::ShownEditor v(400, 300);
    TQuillopane& e = v.e;
    // The scheme's settings are the editor's once it is attached.
    e.SetParser(1, scheme.get());
    e.SetWrapAtColumn(20);
    e.SetWordWrap(true);
    // 21 bytes long. The "{" after "a" is at 12, which is the length less 9, and the string's
    // opening quote follows at 21.
    const std::string head = "p{margin:0}a{content:";
    SetStoreText(e, head + "\"one two three four five six seven eight nine ten'\"}b{c:d}e{f:g}h{i:j}k{l:m}\r");
    // Several rows are needed, as the point is whether a change of state is carried from row to
    // row.
    ASSERT_GT(e.Store().LineCount(), 4);
    e.SetSel(int32_t(head.size()) - 9, int32_t(head.size()) - 9, true);
    QTest::keyClick(&e, Qt::Key_Delete);
    ASSERT_EQ(StoredTokenBytes(e), FullBytes(*scheme, e)) << "after Delete on the brace";
    // After the Delete the quote has moved from 21 to 20, so this puts the caret right before it.
    e.SetSel(int32_t(head.size()) - 1, int32_t(head.size()) - 1, true);
    QTest::keyClick(&e, Qt::Key_Apostrophe, Qt::NoModifier);
    // Confirms that the key went in between the colon and the old quote before the tokens are
    // judged.
    ASSERT_EQ(e.Store().GetText().substr(head.size() - 2, 3), ":'\"");
    EXPECT_EQ(StoredTokenBytes(e), FullBytes(*scheme, e)) << "after the quote";
}

TEST(QuillopaneHighlight, TypingInTheMiddleOfALargeFileRetokenizesAFewRows)
{
    auto scheme = syntaxtest::LoadScheme("php.syn", true);
    std::string text = "<?php\r";
    while (text.size() < 1000000)
        text += "$total = strlen($name) + 42; // a comment\r";
    TQuillopane e;
    e.SetParser(1, scheme.get());
    SetStoreText(e, text);
    // Loading colours the first screen and some more; the rest follows in slices.
    EXPECT_LT(e.LastPassRows(), e.Store().LineCount() / 2);
    // Begins with the rows the load itself has done, to which the loop adds those of each slice.
    int32_t rows = e.LastPassRows();
    // The sum is updated after the body, so it adds the rows of the slice that has just run.
    // HighlightSlice tells whether more is left, and a text with nothing pending skips the loop.
    for (bool more = e.PassPending(); more; rows += e.LastPassRows())
        more = e.HighlightSlice();
    // A smaller sum would mean rows left out, a larger one rows done twice.
    EXPECT_EQ(rows, e.Store().LineCount()) << "every row once";
    // Three bytes into a row, inside the variable's name, where one more letter changes no state
    // for the rows below.
    const int32_t middle = e.LineIndex(e.Store().LineCount() / 2) + 3;
    e.SetSel(middle, middle, true);
    e.SetSelText("x");
    EXPECT_LE(e.LastPassRows(), 3);
    // The row after the edited one has to be looked at too, since that is where the pass can tell
    // that the state is unchanged and stop.
    EXPECT_GE(e.LastPassRows(), 2);
    EXPECT_FALSE(e.PassPending());
    // An opened block comment runs on to the text's end, after the keystroke in slices.
    e.SetSel(middle, middle, true);
    e.SetSelText("/*");
    EXPECT_TRUE(e.PassPending());
    EXPECT_LT(e.LastPassRows(), e.Store().LineCount() / 2);
    // Nothing calls HighlightSlice here. Asking for the stored bytes brings the pending pass to
    // its end, which the next check confirms.
    EXPECT_EQ(StoredTokenBytes(e), syntaxtest::TokenBytes(*scheme, e.Store().GetText()));
    EXPECT_FALSE(e.PassPending());
}

TEST(QuillopaneHighlight, PassEventsAndTokenValueChanges)
{
    auto scheme = FixtureScheme();
    TQuillopane e;
    e.SetParser(1, scheme.get());
    std::vector<std::pair<int32_t, int32_t>> seen;
    // The token value comes by reference, so what the handler leaves in it is what gets stored:
    // the string's 1 becomes 7 and is found again through TokenAt.
    e.OnTokenSeen = [&](TCustomQuillopane&, int32_t& value, int32_t start, int32_t end) {
        seen.emplace_back(start, end);
        if (value == 1)
            value = 7; // a handler may store another value
    };
    SetStoreText(e, "a \"b\"");
    ASSERT_GE(seen.size(), 3u);
    // A pass announces its start with the pair -1, -1 and its end with -2, -2. Handlers must tell
    // these from real offsets.
    EXPECT_EQ(seen.front(), std::make_pair(-1, -1));
    EXPECT_EQ(seen.back(), std::make_pair(-2, -2));
    EXPECT_EQ(e.TokenAt(2), 7);
    EXPECT_EQ(e.TokenAt(0), 0);
    int32_t start = 0;
    std::string run;
    // Offset 3 is inside the string, so the run is the whole token from its quote at 2.
    e.GetTokenTextAt(3, start, run);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(run, "\"b\"");
    // Past the text's end the call gives back the asked offset and an empty run.
    e.GetTokenTextAt(99, start, run);
    EXPECT_EQ(start, 99);
    EXPECT_EQ(run, "");
}

TEST(QuillopaneHighlight, TokenRunsCrossRows)
{
    auto scheme = FixtureScheme();
    TQuillopane e;
    e.SetParser(1, scheme.get());
    SetStoreText(e, "x /* one\rtwo */ y");
    int32_t start = 0;
    std::string run;
    e.GetTokenTextAt(10, start, run);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(run, "/* one\rtwo */");
    // Without token bytes TokenAt falls back to 0 and the run is empty. Neither query starts a
    // pass, so HighlightAll is needed to bring the tokens back.
    e.DropAllTokens();
    EXPECT_EQ(e.TokenAt(3), 0) << "a row never highlighted";
    e.GetTokenTextAt(3, start, run);
    EXPECT_EQ(run, "");
    e.HighlightAll();
    EXPECT_EQ(e.TokenAt(3), 3);
    EXPECT_EQ(e.PassBudget(), -1);
}

TEST(QuillopaneHighlight, ASchemeWithCustomTokensAndNoHandlerLeavesRowsWithoutBytes)
{
    auto scheme = std::make_unique<TQuillopaneParser>();
    TMemoryStream script(std::string("%%tokens 1 'a' match (3)"));
    scheme->CompileFromStream(script, std::string());
    // The rest has meaning only for a scheme that relies on custom parsing, so this is checked
    // first.
    ASSERT_TRUE(scheme->UsesCustomParse());
    TQuillopane e;
    e.SetParser(1, scheme.get());
    SetStoreText(e, "a \"b\"\rc");
    // Rows carry a null pointer here rather than bytes that are all 0, so code that reads Tokens
    // has to allow for null.
    for (TLineNode* r = e.Store().FirstLine(); r; r = r->Next)
        EXPECT_EQ(r->Tokens, nullptr);
}

TEST(QuillopaneHighlight, AStrayCloserNeverRaisesWhileTyping)
{
    auto scheme = syntaxtest::LoadScheme("php.syn", true);
    // With tolerance off, the scheme would raise on a closer that has no opener, which is just
    // what typing produces.
    scheme->SetTolerantPop(false);
    TQuillopane e;
    e.SetParser(1, scheme.get());
    SetStoreText(e, "<?php\r$a = 1;\r");
    for (const char* closer : {"}", ")", "]", "?>", "*/", "</script>", "-->"}) {
        // Offset 6 is the start of the second row. Each closer goes in front of the earlier ones,
        // so the stray closers pile up from step to step.
        e.SetSel(6, 6, true);
        EXPECT_NO_THROW(e.SetSelText(closer)) << closer;
    }
    EXPECT_FALSE(scheme->TolerantPop()) << "the scheme's own setting comes back";
    // One token byte for each byte of text: no row was left without its bytes by a pass that broke
    // off.
    EXPECT_EQ(StoredTokenBytes(e).size(), size_t(e.Store().TextLength()));
}

TEST(QuillopaneHighlight, CapitalisationReachesARowOnceTheCaretLeavesIt)
{
    auto scheme = syntaxtest::LoadScheme("sql.syn", false);
    ASSERT_FALSE(scheme->CaseSensitive());
    // Token 2 is the one "select" gets in this scheme. Capitalisation hangs on the style, so the
    // token's style is looked up first, and the value 2 set below gives upper case.
    const uint8_t keywordStyle = scheme->Settings().GetStyleIndex(2);
    scheme->Settings().SetCapitalisation(keywordStyle, 2);
    scheme->Settings().SetOptions(scheme->Settings().Options() | OptionBit(qpoApplyCaps));
    TQuillopane e;
    e.SetParser(1, scheme.get());
    SetStoreText(e, "\rx");
    e.SetSel(0, 0, true);
    // Typed letter by letter, as the rule concerns a row that is being typed on.
    for (char c : std::string("select"))
        e.ReplaceSelection(std::string(1, c), ugTyping);
    EXPECT_EQ(e.Store().GetText(), "select\rx") << "not while the caret is on the row";
    EXPECT_TRUE(e.Modified());
    const int32_t undoSteps = e.UndoStack()->Count();
    // Offset 8 is the end of the text, on the second row, so the caret leaves the row with the
    // keyword.
    e.SetSel(8, 8, true);
    EXPECT_EQ(e.Store().GetText(), "SELECT\rx");
    EXPECT_EQ(e.UndoStack()->Count(), undoSteps) << "no undo record for capitalisation";
    // Undoing everything must still give the first text, although the letters to be removed are no
    // longer in the case in which they were typed.
    while (e.CanUndo())
        e.Undo();
    EXPECT_EQ(e.Store().GetText(), "\rx");

    // A loaded text is capitalised at once, except on the caret's row.
    SetStoreText(e, "select 1\rselect 2");
    EXPECT_EQ(e.Store().GetText(), "select 1\rSELECT 2");
    // Changing the case after a load does not count as an edit.
    EXPECT_FALSE(e.Modified());
}

TEST(QuillopaneHighlight, TokenAtMouse)
{
    auto scheme = FixtureScheme();
    TQuillopane e;
    e.setFont(QFont("DejaVu Sans Mono", 10));
    e.resize(400, 300);
    e.SetParser(1, scheme.get());
    SetStoreText(e, "ab \"cd\"\rx");
    e.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
    // 255 is the answer for no token at all, which differs from 0 for plain text.
    EXPECT_EQ(e.TokenAtMouse(), 255) << "no mouse position yet";
    // Offset 4 is the "c" inside the string. One pixel right and half a row down keeps the point
    // within that letter's cell.
    const QPoint string = e.OffsetToPoint(4) + QPoint(1, e.LineHeight() / 2);
    QTest::mouseMove(e.viewport(), string);
    EXPECT_EQ(e.TokenAtMouse(), 1);
    QTest::mouseMove(e.viewport(), e.OffsetToPoint(0) + QPoint(1, e.LineHeight() / 2));
    EXPECT_EQ(e.TokenAtMouse(), 0);
    // Five rows down, while the text has two.
    QTest::mouseMove(e.viewport(), QPoint(e.TextLeft() + 2, e.LineHeight() * 5));
    EXPECT_EQ(e.TokenAtMouse(), 255) << "below the text";
}

TEST(QuillopaneHighlight, ASchemeAttachedReplacedOrRemovedOnTypedTextHighlightsItAtOnce)
{
    // Strings and comments; comments only. Each paints its own token in a colour of its own.
    auto strings = FixtureScheme();
    // The fixture's comment rule without its string rule, so the same text is coloured differently
    // by the two schemes.
    auto comments = std::make_unique<TQuillopaneParser>();
    TMemoryStream script(std::string("%%words '/*' '' 3 %%handlers 3 '[^]' ? '*/' 1"));
    comments->CompileFromStream(script, std::string());
    // Sets up style 7 and points the token at it. Each scheme has its own settings, so both can
    // use the same style number.
    const auto paint = [](TQuillopaneParser& scheme, int token, int32_t back) {
        TQP_StyleEntry entry;
        entry.BackColor = back;
        entry.Used = true;
        scheme.Settings().SetTokenStyle(7, entry);
        scheme.Settings().SetStyleIndex(token, 7);
    };
    // The lowest byte is red and the highest blue, the reverse of the "#rrggbb" names compared
    // with below: 0x00FFFF is "#ffff00".
    paint(*strings, 1, 0x00FFFF);  // yellow
    paint(*comments, 3, 0xFFFF00); // cyan
    const std::string yellow = "#ffff00", cyan = "#00ffff", white = "#ffffff";

    edtest::ShownEditor v(420, 120);
    TQuillopane& e = v.e;
    // Keeps the caret from changing between the pictures that are taken of the view.
    e.SetCaretBlinking(false);
    int passes = 0;
    // Adds one for each pass by counting its start mark, whatever number of tokens follows.
    e.OnTokenSeen = [&](TCustomQuillopane&, int32_t&, int32_t start, int32_t) { passes += start == -1; };
    // The sampled cells are blanks between blanks: no face's glyph reaches into them.
    const std::string text = "a \"   \" /*   */";
    // Typed before any scheme is attached, so no load can have highlighted it.
    QTest::keyClicks(&e, QString::fromStdString(text));
    ASSERT_EQ(e.Store().GetText(), text);
    // Takes the background from the middle of a cell in the first row. Column 4 is the middle
    // blank of the string and column 11 that of the comment.
    const auto cell = [&](int column) {
        return e.viewport()->grab().toImage().pixelColor(
            QPoint(e.TextLeft() + column * e.CharWidth() + e.CharWidth() / 2, e.LineHeight() / 2)).name().toStdString();
    };

    struct Step {
        const char* what;
        std::function<void()> act;
        TQuillopaneParser* tokensOf; // nullptr: no row carries token bytes
        int passes;
        std::string atString, atComment; // the painted background of a cell of each
    };
    // The steps run in order on one editor, each starting from what the last one left. Making the
    // active slot active again costs no pass, and emptying the active slot removes the colours
    // though slot 1 still holds a scheme.
    const Step steps[] = {
        {"attached", [&] { e.SetParser(1, strings.get()); }, strings.get(), 1, yellow, white},
        {"the same again", [&] { e.SetActiveParser(1); }, strings.get(), 0, yellow, white},
        {"replaced", [&] { e.SetParser(1, comments.get()); }, comments.get(), 1, white, cyan},
        {"another slot made active", [&] { e.SetParser(2, strings.get()); e.SetActiveParser(2); }, strings.get(), 1,
         yellow, white},
        {"removed", [&] { e.SetParser(2, nullptr); }, nullptr, 0, white, white},
    };
    for (const Step& s : steps) {
        passes = 0;
        s.act();
        EXPECT_EQ(passes, s.passes) << s.what;
        if (s.tokensOf) {
            EXPECT_EQ(StoredTokenBytes(e), FullBytes(*s.tokensOf, e)) << s.what;
        } else {
            // Removing the scheme must also free the rows of their old bytes, or the old colours
            // would go on being painted.
            for (TLineNode* r = e.Store().FirstLine(); r; r = r->Next)
                EXPECT_EQ(r->Tokens, nullptr) << s.what;
        }
        EXPECT_EQ(cell(4), s.atString) << s.what;
        EXPECT_EQ(cell(11), s.atComment) << s.what;
    }
}
