#include "editor/core/lang/qp_settings.h"
#include "editor/core/lang/syntax_keywords.h"
#include "editor/core/text/ed_stream.h"
#include "tests/editor/core/scheme/scheme_test_support.h"
#include <gtest/gtest.h>

using namespace schemetest;

namespace {

struct Golden {
    const char* text;
    const char* tokens;
};

void ExpectGolden(const char* script, std::initializer_list<Golden> cases)
{
    auto scheme = Compile(script);
    for (const Golden& g : cases)
        EXPECT_EQ(Tokens(*scheme, g.text), g.tokens) << script << "\n  text: " << g.text;
}

// Raw NextToken calls from the text start: "value:length" per token.
std::string RawTokens(TQuillopaneParser& scheme, const std::string& text)
{
    TPlainStoreView view;
    view.SetRawText(text);
    auto stream = CreateEdStreamAt(&view, 0);
    scheme.ResetState(0);
    std::string out;
    for (int guard = 0; guard < 1000 && !stream->Eof(); ++guard) {
        int32_t length = 0;
        const int32_t v = scheme.NextToken(&view, *stream, length);
        out += (out.empty() ? "" : " ") + std::to_string(v) + ":" + std::to_string(length);
    }
    return out;
}

} // namespace

TEST(SchemeTokenizer, EmptyTablesGiveValueZeroForEveryCharacter)
{
    TQuillopaneParser scheme;
    EXPECT_EQ(Tokens(scheme, "ab c\r\nd"), "000000");
    EXPECT_EQ(RawTokens(scheme, "ab"), "0:1 0:1");
}

TEST(SchemeTokenizer, NumberRecognisers)
{
    ExpectGolden("%%tokens 1 __STD_NUMBER_OR_FP",
                 {{"1.5e-3", "111111"}, {"1..2", "1001"}, {"1. x", "1000"}, {"12. x", "11000"},
                  {"7e+", "111"}, {"3E5.", "1110"}, {"2e", "11"}, {".5", "01"}, {"4.25E+10", "11111111"}});
    ExpectGolden("%%tokens 2 __STD_C_NUMBER_OR_FP_SIGNED",
                 {{"-1.5 +3", "2222022"}, {"1. x", "0000"}, {"12. x", "22000"}, {"-x", "00"},
                  {"+1.5e-3", "2222222"}});
    ExpectGolden("%%tokens 3 __STD_NUMBER", {{"12.5", "3303"}, {"x9", "03"}});
}

TEST(SchemeTokenizer, StringRecognisers)
{
    // C strings: a backslash takes the next character; an open string stops before the line end.
    ExpectGolden("%%tokens 1 __STD_C_STRING 2 __STD_C_CHAR",
                 {{"\"a\\\"b\" x", "11111100"}, {"\"ab\r\"", "11101"}, {"'c' '\\''", "22202222"}});
    // Pascal strings: a doubled apostrophe continues the string.
    ExpectGolden("%%tokens 3 __STD_PASCALSTRING", {{"'it''s' x", "333333300"}, {"'open\rx", "3333300"}});
    // HTML strings take the line end of an open string too.
    ExpectGolden("%%tokens 4 __STD_HTML_STRING", {{"\"a\\\"b", "44440"}, {"\"ab\rc", "44440"}});
    ExpectGolden("%%tokens 5 __STD_C_STRING_SQ", {{"'a\\'b' ", "5555550"}});
}

TEST(SchemeTokenizer, CommentForms)
{
    // A block comment: keyword, any body, end included.
    ExpectGolden("%%words '/*' '' 3 %%handlers 3 '[^]' ? '*/' 1",
                 {{"/* a * b */x", "333333333330"}, {"/**/x", "33330"}, {"/* a\r b */ c", "333333333300"},
                  {"x /* open", "003333333"}});
    // Without the include flag the end starts the next token.
    ExpectGolden("%%words '/*' '' 3 %%handlers 3 '[^]' ? '*/' 0", {{"/*a*/", "33300"}});
    ExpectGolden("%%tokens 4 __STD_JS_LINE_COMMENT",
                 {{"// c\rx", "444400"}, {"/--->", "44000"}, {"//a-->", "444000"}, {"/->", "444"}});
    // One letter, three dashes and ">" from the letter on: the letter and the first dash.
    ExpectGolden("%%words 'x' '' 5 %%handlers 5 __STD_JS_LINE_COMMENT", {{"x--->", "55000"}});
}

TEST(SchemeTokenizer, MailAndWebAddresses)
{
    ExpectGolden("%%tokens 6 __STD_MAIL_URL", {{"me@x.org. ", "6666666600"}, {"a.b c", "00000"},
                                              {"~a@b", "0666"}});
    ExpectGolden("%%words 'http:' '' 7 %%handlers 7 1", {{"http://a.b/c?d=1. x", "7777777777777777000"},
                                                         {"http: x", "0000000"}});
}

TEST(SchemeTokenizer, OtherRecogniserNumbers)
{
    // 0: one step of a Pascal string body; 2: the rest of a line that the token starts; 3: identifiers.
    ExpectGolden("%%words 'q' '' 7 %%handlers 7 0", {{"q''x", "7770"}, {"q'x", "000"}, {"qab", "770"}, {"q\r", "00"}});
    ExpectGolden("%%words '#' '' 8 %%handlers 8 2", {{"#def x\r a # b", "8888880000000"}});
    ExpectGolden("%%tokens 9 __STD_IDENTIFIER", {{"a_1 2b", "999009"}});
}

TEST(SchemeTokenizer, KeywordsAndHandlerFallback)
{
    // A keyword whose handler body fails: one character of value 0, then the token tables for it.
    ExpectGolden("%%words 'ab' '' 4 %%handlers 4 '[0-9]'", {{"abx", "000"}, {"ab1x", "4440"}});
    ExpectGolden("%%words 'ab' '' 4 %%handlers 4 '[0-9]' %%tokens 6 'a' 'b' '' 0", {{"abx", "660"}});
    // The keyword's end group decides, and the longest keyword valid in the states wins.
    ExpectGolden("%%words 'for' '[^a-z]' 1 'foreach' '' 2", {{"for(", "1110"}, {"forx", "0000"}, {"foreach(", "22222220"}});
    ExpectGolden("%%words 'Echo' '' 1", {{"ECHO echo", "111101111"}});
    ExpectGolden("%%language case = 1 %%words 'Echo' '' 1", {{"ECHO Echo", "000001111"}});
}

TEST(SchemeTokenizer, TokenRecordForms)
{
    // A group body and no end: the start character and exactly one body character.
    ExpectGolden("%%tokens 7 'a' '[a-z]' '' 0", {{"abcd", "7700"}, {"aacd", "7700"}});
    // An end without the include flag is left for the next token.
    ExpectGolden("%%tokens 3 '<' '[^>]' '>' 0", {{"<abc>", "33330"}});
    ExpectGolden("%%tokens 3 '<' '[^>]' '>' 1", {{"<abc>", "33333"}, {"<ab", "333"}});
    // "?": the end may close the token before any body character.
    ExpectGolden("%%tokens 5 '\"' '[^\"]' ? '\"' 1", {{"\"\"x", "550"}, {"\"a\" \"", "55505"}});
}

TEST(SchemeTokenizer, PushAndPop)
{
    const char* script = "%%words '(' '' 1 ')' '' 2 [1] 'x' '' 3 [1]\r"
                         "%%states 1 push (+[1]) 2 () pop\r";
    // Inside brackets x is a token; a plain removal would lose state 1 at the inner ")".
    ExpectGolden(script, {{"x(x(x)x)x", "013132320"}, {")x", "00"}});
}

TEST(SchemeTokenizer, PopOnAnEmptyStack)
{
    auto scheme = Compile("%%words ']' '' 4 'y' '' 5 %%states 4 () pop");
    EXPECT_FALSE(scheme->TolerantPop());
    try {
        RawTokens(*scheme, "y]y");
        FAIL() << "no underflow";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Stack underflow");
    }
    EXPECT_FALSE(scheme->GetContainerPending());
    scheme->SetTolerantPop(true);
    EXPECT_EQ(RawTokens(*scheme, "y]y"), "5:1 4:1 5:1");
}

// A scheme that pushes without popping stops being remembered at the depth cap: the pushes beyond it are
// dropped, the pops then give back the states of the deepest pushes kept, and ResetState empties the stack.
TEST(SchemeTokenizer, StateStackDepthCap)
{
    auto scheme = Compile("%%words '(' '' 1 ')' '' 2 %%states 1 push (+[1]) 2 () pop");
    const int32_t cap = TRTStack::kMaxDepth;
    const std::string text = std::string(size_t(cap) + 100, '(') + "))";
    TPlainStoreView view;
    view.SetRawText(text);
    auto stream = CreateEdStreamAt(&view, 0);
    scheme->ResetState(0);
    int32_t length = 0;
    for (int32_t k = 0; k < cap + 100; ++k)
        ASSERT_EQ(scheme->NextToken(&view, *stream, length), 1) << k;
    EXPECT_EQ(scheme->StateStack().Count(), cap);
    EXPECT_EQ(scheme->NextToken(&view, *stream, length), 2);
    EXPECT_EQ(scheme->StateStack().Count(), cap - 1);
    EXPECT_EQ(scheme->CurrentStates(), (TStateSet{0, 1}));
    scheme->ResetState(0);
    EXPECT_TRUE(scheme->StateStack().IsEmpty());
}

TEST(SchemeTokenizer, Containers)
{
    const char* script = "%%tokens 1 '\\'' '[^\\']' ? '\\'' 1\r"
                         "%%containers 1 (+[1] -[0])\r"
                         "%%words '\\\\n' '' 5 [1]\r";
    // Inside the string the escape has its own value; the rest keeps the container's.
    ExpectGolden(script, {{"a 'x\\ny' b", "0011551100"}, {"'a' 'b'", "1110111"}, {"\\n", "00"},
                          {"'a\r\\nb'", "1115511"}});
}

TEST(SchemeTokenizer, ContainerFlagsFollowTheRescan)
{
    auto scheme = Compile("%%tokens 1 '\\'' '[^\\']' ? '\\'' 1 %%containers 1 (+[1] -[0])");
    TPlainStoreView view;
    view.SetRawText("'ab' c");
    auto stream = CreateEdStreamAt(&view, 0);
    scheme->ResetState(0);
    int32_t length = 0;
    EXPECT_EQ(scheme->NextToken(&view, *stream, length), 1);
    EXPECT_EQ(length, 4);
    EXPECT_TRUE(scheme->GetContainerPending());
    EXPECT_EQ(scheme->CurrentStates(), TStateSet{1});
    // The rescan from the token's start, in the container's states.
    stream->SetPosition(0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(scheme->NextToken(&view, *stream, length), 0);
        EXPECT_TRUE(scheme->GetContainerPending());
    }
    // The token that reaches the container's end closes it and restores the states.
    EXPECT_EQ(scheme->NextToken(&view, *stream, length), 0);
    EXPECT_FALSE(scheme->GetContainerPending());
    EXPECT_FALSE(scheme->InContainer());
    EXPECT_EQ(scheme->CurrentStates(), TStateSet{0});
}

TEST(SchemeTokenizer, ValidationAgainstTheStateRecord)
{
    // Token 9 counts only in state 3; a custom body that produces it in state 0 yields one character of 0.
    auto scheme = Compile("%%tokens 1 'a' match (5)\r"
                          "  InState 3 (9 'z' 'z' '' 0)\r");
    std::vector<int32_t> ids;
    scheme->OnCustomParse = [&](TCustomQuillopaneParser&, int32_t id, TEdStream& s, int32_t& length, int32_t& value) {
        ids.push_back(id);
        s.Next();
        ++length;
        value = s.CurChar() == '!' ? 9 : 2;
        return true;
    };
    EXPECT_EQ(Tokens(*scheme, "ab!ab"), "00022");
    EXPECT_EQ(ids, (std::vector<int32_t>{5, 5}));
}

TEST(SchemeTokenizer, ExtraKeywordTablesAfterTheSchemesOwn)
{
    ExpectGolden("%%kwTables forstate [] endswith '[^a-z]' (5 is 'abs')\r"
                 "%%words 'abs' '' 6 [2]\r",
                 {{"abs abx ABS", "55500000555"}});
    ExpectGolden("%%language case = 1 %%kwTables forstate [] endswith '[^a-z]' (5 is 'abs')",
                 {{"abs ABS", "5550000"}});
    // A token from an extra table is not checked against the state record.
    ExpectGolden("%%kwTables forstate [] endswith '' (9 is 'k') %%tokens InState 3 (9 'z' 'z' '' 0)",
                 {{"kz", "90"}});
}

TEST(SchemeTokenizer, GroupBodiesRunAcrossRowsToTheirEnds)
{
    // An end of two groups tested inside the run, a body across line ends, a body up to the text's end.
    ExpectGolden("%%tokens 3 '/' '[^/]' '*/' 1", {{"/ab*c*/d /a\r\nb\r\n*/x /a*", "333333300333333300333"}});
    // A line comment over a line of 5000 characters, which the store keeps in rows of at most 2047: the
    // token's bytes and its reported length both cover the whole comment.
    auto scheme = Compile("%%words 'rem' '' 4 %%handlers 4 '[^\\n]' ? '\\n' 0");
    const std::string comment = "rem " + std::string(5000, 'a');
    EXPECT_EQ(Tokens(*scheme, "x " + comment + "\r\nrem b"), "00" + std::string(5004, '4') + "0" + "44444");
    EXPECT_EQ(RawTokens(*scheme, comment + "\r\nx"), "4:5004 0:1 0:1");
    EXPECT_EQ(RawTokens(*scheme, "rem ab"), "4:6");
}

TEST(SchemeTokenizer, BodyStepsThatTakeNothingEndTheToken)
{
    // The line recogniser succeeds at a line end without taking a character; the end never comes.
    ExpectGolden("%%words '#' '' 8 %%handlers 8 2 'x' 1", {{"#\rx", "800"}, {"#ab\rx", "88800"}});
    ExpectGolden("%%tokens 8 '#' 2 'x' 1", {{"#ab\rx", "88800"}});
}

TEST(SchemeTokenizer, RecogniserNumbersFromTablesOutOfRangeFailSafely)
{
    auto scheme = Compile("%%words 'k' '' 5 %%handlers 5 3 %%tokens 6 __STD_NUMBER");
    TSchemeTables& t = scheme->Tables();
    t.Handlers[5]->Body.Value = 99;
    t.DefaultTokens['1']->Start.Value = -4;
    t.DefaultTokens['2'] = std::make_unique<TTokenRecord>(*t.DefaultTokens['1']);
    t.DefaultTokens['2']->Start.NotGroup = false;
    t.DefaultTokens['2']->Start.Group = 999;
    t.DefaultTokens['2']->Body.Group = 999;
    t.DefaultTokens['2']->Token = 7;
    EXPECT_EQ(Tokens(*scheme, "kab 12x"), "0000000");
}

TEST(SchemeTokenizer, ResetStateAndTriggerQueries)
{
    auto scheme = Compile("%%language startstate = [4] boundstates = [6] contextstates = (2 [6])\r"
                          "%%TriggerContexts 3 (1 [5])");
    scheme->ResetState(1);
    EXPECT_EQ(scheme->CurrentStates(), TStateSet{4});
    EXPECT_FALSE(scheme->InBoundState());
    scheme->ResetState(2);
    EXPECT_EQ(scheme->CurrentStates(), TStateSet{6});
    EXPECT_TRUE(scheme->InBoundState());
    EXPECT_EQ(scheme->GetTriggerContext(3).Tokens, TStateSet{1});
    try {
        scheme->GetTriggerContext(4);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Invalid trigger token");
    }
    scheme->ApplyTriggerState(3, 2); // no states for 2: unchanged
    EXPECT_EQ(scheme->CurrentStates(), TStateSet{6});
    scheme->ApplyTriggerState(3, 1);
    EXPECT_EQ(scheme->CurrentStates(), TStateSet{5});
}

TEST(SchemeTokenizer, NumberTailRecogniser)
{
    // The rest of a number after its first character: a sign belongs to it only right after the
    // exponent's "e" and before a digit, and never in a hexadecimal number.
    ExpectGolden("%%tokens 1 '[0-9]' 24 '' 0",
                 {{"1e-5", "1111"}, {"1.5E+3", "111111"}, {"0xE-1", "11101"}, {"0x1e+1", "111101"},
                  {"2e-x", "1100"}, {"7-1", "101"}, {"1_000n", "111111"}, {"5", "1"}, {"3e+", "110"}});
    ExpectGolden("%%words '.' '[0-9]' 2 %%handlers 2 24", {{".5e-3 .", "2222200"}});
}

// "<<<" and a label open text that a line end followed by the same label closes.
const char kLabelScript[] =
    "%%words '<<<' '' 1 '<<<\\'' '' 2 '\\n' '' 3 [5]\r"
    "%%handlers 1 21 2 22 3 23\r"
    "%%states 1 ( -[0] +[5] ) 2 ( -[0] +[5] ) 3 ( -[5] +[0] )\r"
    "%%tokens InState 5 ( 4 '[^\\n]' '[^\\n]' ? '\\n' 0 4 '\\n' '' ? '' 0 )\r";

TEST(SchemeTokenizer, LabelRecognisers)
{
    ExpectGolden(kLabelScript,
                 {{"<<<A\rx\r A;", "1111443330"},
                  // Only the label itself, not a longer name, and not another label.
                  {"<<<A\rAB\rB\rA", "11114444433"},
                  {"<<< \"Q\"\rQ", "111111133"},
                  {"<<<'N'\r\tN", "222222333"},
                  // No label, or more after it on its line: no opening.
                  {"<<< \r", "00000"},
                  {"<<<A x\r", "0000000"},
                  {"<<<'N\r", "000000"}});
}

TEST(SchemeTokenizer, TheLabelIsPartOfTheScanningState)
{
    auto scheme = Compile(kLabelScript);
    TPlainStoreView view;
    view.SetRawText("<<<Label\r");
    auto stream = CreateEdStreamAt(&view, 0);
    scheme->ResetState(0);
    int32_t length = 0;
    EXPECT_EQ(scheme->NextToken(&view, *stream, length), 1);
    EXPECT_EQ(scheme->Label(), "Label");
    const TQuillopaneParser::TScanState saved = scheme->SaveScanState();
    scheme->ResetState(0);
    EXPECT_EQ(scheme->Label(), "");
    scheme->RestoreScanState(saved);
    EXPECT_EQ(scheme->Label(), "Label");
    EXPECT_EQ(scheme->CurrentStates(), TStateSet{5});
}
