// The shipped schemes restart correctly where the editor restarts them, and their bound states
// keep the editor's pass going wherever a shorter pass would leave stale highlighting.
#include "editor/core/text/line_node.h"
#include "editor/core/lang/qp_settings.h"
#include "editor/core/text/text_store.h"
#include "syntax_test_support.h"
#include <gtest/gtest.h>
#include <cstring>
#include <map>

using namespace syntaxtest;

namespace {

std::vector<TStateSet> StackOf(const TQuillopaneParser& scheme)
{
    return scheme.StateStack().States();
}

struct TRowEnd {
    TStateSet States;
    std::vector<TStateSet> Stack;
    std::string Label;
    bool operator==(const TRowEnd&) const = default;
};

class SchemeRestart : public ::testing::TestWithParam<TSchemeInfo> {};

// For every row as the dirty row: the pass restarted where the editor's rules pick gives every row
// the bytes of a full scan, up to a row after the dirty row where the scheme's states and stack are
// those of the full scan again (from there on the scan cannot differ).
void ExpectRestartProperty(TQuillopaneParser& scheme, const std::string& text, const std::string& label)
{
    TPlainStoreView view;
    view.SetRawText(text);
    TTextStore& store = view.Store();
    std::map<const TLineNode*, int> index;
    std::vector<TRowEnd> ends;
    {
        THighlightScan full(scheme, view);
        full.CommitRow = [&](TLineNode& row, const uint8_t*, bool, bool) {
            index[&row] = int(ends.size());
            ends.push_back({scheme.CurrentStates(), StackOf(scheme), scheme.Label()});
            return true;
        };
        full.HighlightAll();
    }
    const std::string expected = StoredTokenBytes(view);
    ASSERT_EQ(expected.size(), store.GetText().size());

    for (int r = 0; r < store.LineCount(); ++r) {
        const TRowPosition dirty = store.RowByIndex(r);
        if (dirty.Row->Length == 0)
            continue;
        bool mismatch = false;
        int badRow = -1;
        THighlightScan scan(scheme, view);
        scan.CommitRow = [&](TLineNode& row, const uint8_t* bytes, bool, bool) {
            const int i = index.at(&row);
            if (std::memcmp(bytes, row.Tokens, size_t(row.Length)) != 0 && !mismatch) {
                mismatch = true;
                badRow = i;
            }
            return !(mismatch ||
                     (i > r && ends[size_t(i)] == TRowEnd{scheme.CurrentStates(), StackOf(scheme), scheme.Label()}));
        };
        const TRestartPoint rp = scan.Pass(dirty.Row, dirty.RowStart);
        EXPECT_TRUE(scheme.GetAnchorStates().Contains(rp.Token) || rp.Position() == 0) << label << " row " << r;
        if (mismatch) {
            const TRowPosition bad = store.RowByIndex(badRow);
            ADD_FAILURE() << label << ": dirty row " << r << " restarted at " << rp.Position() << " (value "
                          << int(rp.Token) << ") gives other bytes in row " << badRow << ": "
                          << std::string(bad.Row->Text, size_t(bad.Row->Length));
            // The rows keep the wrong bytes: highlight them anew for the next rows' restarts.
            THighlightScan(scheme, view).HighlightAll();
            return;
        }
    }
}

TEST_P(SchemeRestart, RestartingAtTheChosenAnchorGivesTheBytesOfAFullScan)
{
    const TSchemeInfo& info = GetParam();
    auto scheme = LoadScheme(info.File, info.Php);
    ExpectRestartProperty(*scheme, scheme->Settings().ExampleText(), "example text");
    for (const auto* f : CorpusFor(info))
        ExpectRestartProperty(*scheme, f->Text, f->Name);
}

// The editor's stop rule: after a row whose bytes did not change (and that ends bound or unbound as
// before) the pass stops, unless the row is the first of the pass or carries flag 16, the next row has
// no bytes, or the scheme is in a bound state.
bool EditorGoesOn(TQuillopaneParser& scheme, const TLineNode& row, bool same, bool first, bool pending)
{
    if (pending || !same)
        return true;
    if (first || (row.Flags & lfResumeHighlight) || (row.Next && !row.Next->Tokens))
        return true;
    return scheme.InBoundState();
}

// After an edit at offset at: the editor's pass from its dirty row leaves the rows with what a full scan
// of the edited text gives. False (and a failure told) where a row keeps stale bytes.
bool ExpectPassHighlightsLikeAFullScan(TQuillopaneParser& scheme, TPlainStoreView& view, int32_t at,
                                       const std::string& label, std::string what)
{
    TTextStore& store = view.Store();
    // The store rebuilt the rows around the change without token bytes: the first of them is
    // the editor's dirty row.
    TRowPosition dirty = store.RowAt(at);
    for (int i = 0; i < store.LineCount(); ++i) {
        const TRowPosition p = store.RowByIndex(i);
        if (!p.Row->Tokens) {
            dirty = p;
            break;
        }
    }
    dirty.Row->Flags |= lfResumeHighlight;
    THighlightScan scan(scheme, view);
    scan.CommitRow = [&](TLineNode& row, const uint8_t*, bool first, bool pending) {
        return EditorGoesOn(scheme, row, scan.SameAsStored, first, pending);
    };
    scan.Pass(dirty.Row, dirty.RowStart);
    const std::string expected = TokenBytes(scheme, store.GetText());
    const std::string got = StoredTokenBytes(view);
    if (got == expected)
        return true;
    size_t i = 0;
    while (i < got.size() && got[i] == expected[i])
        ++i;
    const std::string t = store.GetText();
    std::string near = t.substr(i > 40 ? i - 40 : 0, 40) + "|" + t.substr(i, 20);
    for (char& c : what)
        c = c == '\r' ? '~' : c;
    for (char& c : near)
        c = c == '\r' ? '~' : c;
    ADD_FAILURE() << label << " (" << what << "): stale byte at " << i << " near \"" << near
                  << "\" (~ is a line end)";
    return false;
}

// Random edits, each followed by the pass the editor runs; the rows must then hold what a full scan
// of the edited text gives.
void ExpectEditsHighlightLikeAFullScan(TQuillopaneParser& scheme, const std::string& text,
                                       const std::string& label, uint64_t seed)
{
    static const char* const pieces[] = {"x", " ", "\r", "\r\r", "/*", "*/", "/**", "//", "#", "\"", "'", "`",
        "<", ">", "<?php ", "?>", "<?= ", "<!--", "-->", "{", "}", "(", ")", "[", "]", ";", "$a", "${",
        "<<<EOT\r", "EOT;\r", "<<<'N'\r", "N;\r", "<script>", "</script>", "<style>", "</style>",
        "style=\"", "onclick='", "=", "/", "\\", "@media x {", "url(", ":", "--", "-- x\r"};
    schemecorpus::TRng rng(seed);
    TPlainStoreView view;
    view.SetRawText(text);
    TTextStore& store = view.Store();
    THighlightScan(scheme, view).HighlightAll();
    for (int edit = 0; edit < 40; ++edit) {
        const int32_t length = int32_t(store.GetText().size());
        const int32_t at = rng.Below(length + 1);
        std::string what;
        if (rng.Chance(35) && at < length) {
            const int32_t n = std::min<int32_t>(1 + rng.Below(24), length - at);
            what = "delete " + std::to_string(n) + " at " + std::to_string(at);
            store.DeleteText(at, n);
        } else {
            const std::string piece = rng.Pick(pieces);
            what = "insert \"" + piece + "\" at " + std::to_string(at);
            store.InsertText(at, piece);
        }
        if (!ExpectPassHighlightsLikeAFullScan(scheme, view, at, label + ", edit " + std::to_string(edit), what))
            return;
    }
}

// A row of nothing but a line comment reads alike inside a template's "${...}" and outside it: a pass
// that meets it once an edit has taken the rows out of the template goes on.
TEST(SchemeRestartJs, ACommentRowThatLeavesATemplateDoesNotEndThePass)
{
    auto scheme = LoadScheme("js.syn", false);
    scheme->SetTolerantPop(true);
    struct TCase {
        const char* Text;
        const char* Cut; // the edit deletes the first occurrence of this
    };
    const TCase cases[] = {
        {"s = `${1 +\r//x\ry}`;\rz = 2;\r", "`"},
        {"s = `a${f(\r  //**\r   * b\r  c)}`;\rz = 'q';\r", "`a"},
        {"s = `${ {k: `${x}`}.k +\r/* c */ //d\rn}` + 1;\r", "`${x}`"},
    };
    for (const TCase& c : cases) {
        TPlainStoreView view;
        view.SetRawText(c.Text);
        THighlightScan(*scheme, view).HighlightAll();
        const int32_t at = int32_t(std::string(c.Text).find(c.Cut));
        view.Store().DeleteText(at, int32_t(std::strlen(c.Cut)));
        ExpectPassHighlightsLikeAFullScan(*scheme, view, at, "case " + std::to_string(&c - cases),
                                          std::string("delete ") + c.Cut);
    }
}

TEST_P(SchemeRestart, EditsFollowedByTheEditorsPassHighlightLikeAFullScan)
{
    const TSchemeInfo& info = GetParam();
    auto scheme = LoadScheme(info.File, info.Php);
    scheme->SetTolerantPop(true);
    uint64_t seed = 11;
    ExpectEditsHighlightLikeAFullScan(*scheme, scheme->Settings().ExampleText(), "example text", seed);
    for (const auto* f : CorpusFor(info))
        ExpectEditsHighlightLikeAFullScan(*scheme, f->Text, f->Name, ++seed);
}

// A style sheet of one line whose declaration block holds a string longer than a row. The "{" deleted, the
// block is read as selectors, where a string runs to its own kind of quote; a "'" typed before the
// string's '"' then opens a string that runs on past the old string's end. The rows after that end must
// take their new colours too, whatever the rows inside both strings compare like.
TEST(SchemeRestartCss, AStringThatNowRunsPastItsOldEndRecoloursTheRowsAfterIt)
{
    auto scheme = LoadScheme("css.syn", false);
    std::string rules;
    while (rules.size() < 3000)
        rules += "b{c:d}";
    std::string lorem;
    while (lorem.size() < 4000)
        lorem += "lorem ipsum ";
    const std::string head = rules.substr(0, 498) + "a{content:";
    TPlainStoreView view;
    view.SetRawText(head + "\"" + lorem + "'\"}" + rules + "\r");
    ASSERT_GT(head.size() + lorem.size(), size_t(2 * kMaxRowLength)) << "the string holds a whole row";
    THighlightScan(*scheme, view).HighlightAll();
    const int32_t brace = int32_t(head.size()) - 9;
    view.Store().DeleteText(brace, 1);
    ASSERT_TRUE(ExpectPassHighlightsLikeAFullScan(*scheme, view, brace, "css", "delete the {"));
    view.Store().InsertText(int32_t(head.size()) - 1, "'");
    ExpectPassHighlightsLikeAFullScan(*scheme, view, int32_t(head.size()) - 1, "css", "insert ' before the string");
}

struct TLongLineCase {
    const char* Scheme;
    uint64_t Seed;
};

class LongLines : public ::testing::TestWithParam<TLongLineCase> {};

// Edits of a minified line, each followed by the editor's pass.
TEST_P(LongLines, EditsOfAMinifiedLineHighlightLikeAFullScan)
{
    const TLongLineCase& c = GetParam();
    auto scheme = LoadScheme(c.Scheme, SchemeInfo(c.Scheme).Php);
    scheme->SetTolerantPop(true);
    schemecorpus::TRng rng(c.Seed);
    TPlainStoreView view;
    view.SetRawText(MinifiedLineText(c.Scheme));
    TTextStore& store = view.Store();
    THighlightScan(*scheme, view).HighlightAll();
    std::string log;
    for (int edit = 0; edit < 150; ++edit) {
        const TTextEdit e = OpeningOrClosingEdit(rng, store.GetText());
        log += " " + e.Told() + ";";
        if (e.Delete)
            store.DeleteText(e.At, e.Delete);
        else
            store.InsertText(e.At, e.Insert);
        if (!ExpectPassHighlightsLikeAFullScan(*scheme, view, e.At, c.Scheme, log))
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, LongLines, ::testing::Values(
    TLongLineCase{"css.syn", 1}, TLongLineCase{"css.syn", 113}, TLongLineCase{"css.syn", 135},
    TLongLineCase{"js.syn", 4}, TLongLineCase{"js.syn", 5}, TLongLineCase{"js.syn", 6},
    TLongLineCase{"html.syn", 7}, TLongLineCase{"html.syn", 8}, TLongLineCase{"html.syn", 9},
    TLongLineCase{"php.syn", 10}, TLongLineCase{"php.syn", 11}, TLongLineCase{"php.syn", 12},
    TLongLineCase{"sql.syn", 13}, TLongLineCase{"sql.syn", 14}, TLongLineCase{"sql.syn", 15},
    TLongLineCase{"text.syn", 16}, TLongLineCase{"text.syn", 17}),
    [](const ::testing::TestParamInfo<TLongLineCase>& p) {
        const std::string n = p.param.Scheme;
        return n.substr(0, n.find('.')) + "_" + std::to_string(p.param.Seed);
    });

INSTANTIATE_TEST_SUITE_P(Shipped, SchemeRestart, ::testing::ValuesIn(Schemes()), SchemeParamName);

} // namespace
