#include "editor/core/lang/qp_settings.h"
#include "editor/core/lang/syntax_keywords.h"
#include "editor/core/scheme/compiler/qlp_compiler.h"
#include "editor/core/text/text_store.h"
#include "test_support.h"
#include "tests/editor/core/scheme/scheme_test_support.h"
#include <gtest/gtest.h>
#include <random>

using namespace schemetest;

namespace {

std::unique_ptr<TQuillopaneParser> CompileFixture(const std::string& name)
{
    auto parser = std::make_unique<TQuillopaneParser>();
    parser->SetScript(std::string(BM_TEST_DATA) + "/" + name);
    parser->CompileScript();
    return parser;
}

std::string Fixture(const std::string& name)
{
    return bmtest::ReadFileBytes(std::string(BM_TEST_DATA) + "/" + name);
}

// Frees the token bytes of the row at index and of every row after it.
void DropTokensFrom(TTextStore& store, int index)
{
    int i = 0;
    for (TLineNode* r = store.FirstLine(); r; r = r->Next, ++i)
        if (i >= index) {
            ClearLineNodeTokens(r);
        }
}

// For every row as the dirty row: a pass from the restart point the rules pick, over a text whose rows
// from the dirty row on have lost their bytes, gives the bytes of a full scan.
void ExpectRestartProperty(TQuillopaneParser& scheme, const std::string& text)
{
    TPlainStoreView full;
    full.SetRawText(text);
    THighlightScan(scheme, full).HighlightAll();
    const std::string expected = StoredTokenBytes(full);

    TPlainStoreView view;
    view.SetRawText(text);
    THighlightScan scan(scheme, view);
    scan.HighlightAll();
    TTextStore& store = view.Store();
    ASSERT_GT(store.LineCount(), 10);
    for (int row = 0; row < store.LineCount(); ++row) {
        DropTokensFrom(store, row);
        const TRowPosition dirty = store.RowByIndex(row);
        const TRestartPoint rp = scan.Pass(dirty.Row, dirty.RowStart);
        EXPECT_TRUE(scheme.GetAnchorStates().Contains(rp.Token) || rp.Position() == 0) << "row " << row;
        ASSERT_EQ(Render(StoredTokenBytes(view)), Render(expected)) << "dirty row " << row << ", restart at "
                                                                    << rp.Position();
    }
}

} // namespace

TEST(HighlightScan, HtmlFixture)
{
    auto scheme = CompileFixture("html.scm");
    EXPECT_EQ(scheme->Settings().LanguageName(), "HTML fixture");
    const std::string html = "<p class=\"x\">a &amp; b</p><!-- c -->\r"
                             "<script>var n = 1.5e3; // note\r</script>x";
    const std::string tokens = Tokens(*scheme, html);
    // <p class="x"> : tag start kept by the container, attribute names, the value, the tag end.
    EXPECT_EQ(tokens.substr(0, 13), "13n333338444h");
}

TEST(HighlightScan, RestartPropertyOnTheHtmlFixture)
{
    auto scheme = CompileFixture("html.scm");
    ExpectRestartProperty(*scheme, Fixture("sample.html"));
}

TEST(HighlightScan, RestartPropertyWithTheStateStack)
{
    auto scheme = CompileFixture("brackets.scm");
    const std::string text = "if (a (b\r c) (d\r\r e)) 12\r"
                             "x (\r 1 (2 (3\r)) if\r) 45 if\r"
                             "(((\r)))\r"
                             "plain line\r"
                             "(open\r more (inner)\r still\r) done\r"
                             "end 7\r";
    // The stack really nests: ")" closes only as deep as it opened.
    EXPECT_EQ(Tokens(*scheme, "a(b(c)d)e"), "013132320");
    ExpectRestartProperty(*scheme, text);
}

namespace {

// Quotes hold braces; "{" pushes. Restarting at a "{" inside a quote loses the quote, which the trigger
// context of "{" restores from the quote text after the braces.
const char kQuotesAndBraces[] = "%%language anchor = [0, 7]\r"
                                "%%tokens 4 '\"' '' ? '' 0\r"
                                "  InState 1 ( 5 '\"' '' ? '' 0  6 '[^\"{]' '' ? '' 0 )\r"
                                "  InState 2 ( 9 '[^}]' '' ? '' 0 )\r"
                                "%%states 4 (+[1] -[0]) 5 (+[0] -[1])\r"
                                "%%words '{' '' 7 [0, 1] '}' '' 8 [2]\r"
                                "%%states 7 push (+[2] -[0, 1]) 8 () pop\r";

} // namespace

TEST(HighlightScan, TriggerContextRestoresTheStatesAfterARestart)
{
    const std::string text = "x \"q\r {c} z\r y\" w\r";
    const std::string full = "00466" "6798666" "665000";
    for (bool withTrigger : {false, true}) {
        auto scheme = Compile(std::string(kQuotesAndBraces) + (withTrigger ? "%%TriggerContexts 7 (6 [1])" : ""));
        SCOPED_TRACE(withTrigger);
        TPlainStoreView view;
        view.SetRawText(text);
        THighlightScan scan(*scheme, view);
        scan.HighlightAll();
        ASSERT_EQ(Render(StoredTokenBytes(view)), full);
        // The third row changed: the pass restarts at the "{" of the second, with the states of the text.
        DropTokensFrom(view.Store(), 2);
        const TRowPosition dirty = view.Store().RowByIndex(2);
        const TRestartPoint rp = scan.Pass(dirty.Row, dirty.RowStart);
        EXPECT_EQ(rp.Position(), 6);
        EXPECT_EQ(rp.Token, 7);
        if (withTrigger)
            EXPECT_EQ(Render(StoredTokenBytes(view)), full);
        else
            EXPECT_EQ(Render(StoredTokenBytes(view)), "00466" "6798000" "004666");
    }
}

TEST(HighlightScan, SchemeNeedingCustomParseStoresNothingWithoutIt)
{
    auto scheme = Compile("%%tokens 1 'a' match (3)");
    TPlainStoreView view;
    view.SetRawText("abc\rdef");
    THighlightScan(*scheme, view).HighlightAll();
    for (TLineNode* r = view.Store().FirstLine(); r; r = r->Next)
        EXPECT_EQ(r->Tokens, nullptr);
    scheme->OnCustomParse = [](TCustomQuillopaneParser&, int32_t, TEdStream&, int32_t&, int32_t& value) {
        value = 2;
        return true;
    };
    EXPECT_EQ(Tokens(*scheme, "abc"), "200");
}

TEST(HighlightScan, CommitRowDecidesWhereThePassEnds)
{
    auto scheme = Compile("%%words 'k' '' 1 %%tokens 2 '\\'' '[^\\']' ? '\\'' 1 %%containers 2 (+[1] -[0])");
    TPlainStoreView view;
    view.SetRawText("k\r'a\rb'\rk\rk\r");
    THighlightScan scan(*scheme, view);
    std::vector<std::pair<std::string, bool>> commits;
    scan.CommitRow = [&](TLineNode& row, const uint8_t* bytes, bool, bool pending) {
        commits.emplace_back(Render(std::string(bytes, bytes + row.Length)), pending);
        return pending || commits.size() < 4;
    };
    scan.HighlightAll();
    // The container's first row is committed when the token is read and again by the rescan, both
    // times pending; the row where it ends is the first one the pass may stop after.
    const std::vector<std::pair<std::string, bool>> expected{
        {"10", false}, {"222", true}, {"222", true}, {"220", false}};
    EXPECT_EQ(commits, expected);
    EXPECT_EQ(Render(StoredTokenBytes(view)), "10" "222" "220" "00" "00");
}

namespace {

struct TRowReadCase {
    const char* Name;
    std::string Script;  // a script, or "@file" for a fixture
    std::string Text;
};

// Letters each add a state of their own and "-" takes them all away, so that a text of letters meets
// more sets of states than the tokenizer keeps plans for; brackets push and pop around them, before and
// after their change of states.
std::string ManyStatesScript()
{
    std::string tokens = "%%tokens\r";
    std::string states = "%%states\r";
    for (int n = 1; n <= 11; ++n) {
        tokens += " " + std::to_string(n) + " '" + char('a' + n - 1) + "' '' ? '' 0\r";
        states += " " + std::to_string(n) + " (+[" + std::to_string(n) + "])\r";
    }
    tokens += " 12 '-' '' ? '' 0\r 13 '(' '' ? '' 0\r 14 ')' '' ? '' 0\r 15 '<' '' ? '' 0\r 16 '>' '' ? '' 0\r";
    states += " 12 (-[1..11])\r 13 push ( )\r 14 ( ) pop\r 15 (+[12]) push\r 16 pop (-[12])\r";
    return tokens + states;
}

std::string ManyStatesText()
{
    std::minstd_rand rng(7);
    std::string text;
    for (int i = 0; i < 60000; ++i) {
        const unsigned r = unsigned(rng() % 100);
        text += r < 14 ? '-' : r < 17 ? '(' : r < 20 ? ')' : r < 22 ? '<' : r < 24 ? '>' : r < 26 ? '\r'
                                                                                           : char('a' + rng() % 11);
    }
    return text;
}

// Lines longer than a row, moved on a character at a time, so that the rows end before, on and after the
// end characters that the tokens below take in: an entity's ";" after its handler, a tag's ">".
std::string IncludedEndsText()
{
    std::string text = "&amp; x&; & y <b>t</b><> <open\r&end;<a\r&ab\r";
    for (int shift = 0; shift < 10; ++shift) {
        std::string line(size_t(shift), ' ');
        while (line.size() < 2700)
            line += "&amp;x<i>";
        text += line + "\r";
    }
    return text + "&nbsp";
}

std::vector<TRowReadCase> RowReadCases()
{
    return {
        {"EveryKindOfTable", "@tables.scm",
         "begin x End -- note\r\"str\" 12 $ab->c ; , begin abs cos End\rbegin\r End End ; \r \"open\r"},
        {"NestingAndPopsOnAnEmptyStack", "@brackets.scm",
         "if (a (b\r c) (d\r\r e)) 12\r)) x ) if (\r(((\r)))))\r plain (open\r more (inner)\r still\r) done\r"},
        {"TriggerContexts", std::string(kQuotesAndBraces) + "%%TriggerContexts 7 (6 [1])",
         "x \"q\r {c} z\r y\" w\r{a}\"{b}\"\r\"{\r}\"\r"},
        // "a" goes on with x up to a y, or falls back to a name; a blank goes on with blanks; "#" takes
        // the "#" after it before one can end it.
        {"KeywordsAndTheirHandlers",
         "%%words 'ab' '[^a-z]' 1 'a' '' 2 ' ' '' 3 'x' '' 5\r"
         "%%handlers 3 '[ \\t]' ? '[^ \\t]' 0\r 2 '[x]' ? '[y]' 0\r"
         "%%tokens 4 '[a-z]' '[a-z]' ? '[^a-z]' 0\r 6 '[0-9]' '[0-9]' ? '[^0-9]' 0\r 7 '#' '[a-z#]' '[#]' 0\r",
         "ab axxy abc x  \t q12 axx\r ab\rabc  \r   axxxxxxxxxx\r   \rab ##a#b ##b #\r#"},
        // A number's tail, with "%" in the token or ";" after it; also as the handler of a keyword.
        {"NumberTails",
         "%%words '.' '[0-9]' 4\r%%handlers 4 24 ? '%' 1\r"
         "%%tokens 1 '[0-9]' 24 ? '%' 1\r 2 '[a-z]' '[a-z]' ? '[^a-z]' 0\r 3 '#' 24 '[;]' 0\r",
         "12.5e-3% 0x1e+5 7e+ 9%% #ab; #; 3\r4e\r1e-\r5 x1.2.3abc%\r7 .5e-3% .7rem; .x .%\r.4e+\r.9"},
        // Group loops that take their end in: a keyword's handler and a token record, each also failing
        // on a line end, and ended by the end of the text.
        {"EndsTakenIn",
         "%%words '&' '' 1\r%%handlers 1 '[a-z]' ? ';' 1\r"
         "%%tokens 2 '<' '[^>\\n]' ? '>' 1\r 3 '[a-z]' '[a-z]' ? '[^a-z]' 0\r",
         IncludedEndsText()},
        {"CaseInsensitiveWords",
         "%%language case = __insensitive\r%%words 'Begin' '[^a-z]' 1 'END' '' 2\r"
         "%%tokens 3 '[A-Za-z]' '[A-Za-z]' ? '[^A-Za-z]' 0\r",
         "begin BEGIN Begin end End beginning\rENDbegin\r"},
        {"Containers", "%%words 'k' '' 1 %%tokens 2 '\\'' '[^\\']' ? '\\'' 1 %%containers 2 (+[1] -[0])",
         "k 'a k\rb' k\rk 'x' k 'y\r\r'\r'open"},
        {"MoreStateSetsThanPlans", ManyStatesScript(), ManyStatesText()},
    };
}

void PrintTo(const TRowReadCase& c, std::ostream* os) { *os << c.Name; }

class RowRead : public ::testing::TestWithParam<TRowReadCase> {};

} // namespace

// Reading the tokens of a row at once ends every row as reading them one by one does.
TEST_P(RowRead, EndsEveryRowAsTokenByToken)
{
    const TRowReadCase& c = GetParam();
    auto scheme = c.Script[0] == '@' ? CompileFixture(c.Script.substr(1)) : Compile(c.Script);
    scheme->SetTolerantPop(true);
    EXPECT_EQ(FirstRowReadOtherwise(*scheme, c.Text), -1);
}

INSTANTIATE_TEST_SUITE_P(Schemes, RowRead, ::testing::ValuesIn(RowReadCases()),
                         [](const ::testing::TestParamInfo<TRowReadCase>& p) { return std::string(p.param.Name); });

// A keyword added to the table between two passes is read by the second.
TEST(HighlightScan, AKeywordAddedBetweenPassesIsRead)
{
    auto scheme = Compile("%%words 'if' '[^a-z]' 1\r%%tokens 2 '[a-z]' '[a-z]' ? '[^a-z]' 0\r");
    EXPECT_EQ(Tokens(*scheme, "if do\r"), "11022" "0");
    scheme->Keywords().AddKeyword("do", 1, 3, TStateSet{0}, TQP_CharGroup());
    EXPECT_EQ(Tokens(*scheme, "if do\r"), "11033" "0");
}
