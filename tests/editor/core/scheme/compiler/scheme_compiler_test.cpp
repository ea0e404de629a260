/*
 * Compiles small scheme scripts and checks what the compiler leaves behind in the parser. Compile
 * returns a parser whose Tables, Settings and Keywords the tests read, while CompileError returns
 * the error text, or an empty string when the script compiles. Most tests take one section of the
 * language, give it a script with its variants and compare the resulting records, which are
 * indexed by token, state or start character. The last tests pin the error messages and the limits
 * on table sizes.
 */
#include "editor/core/lang/keyboard_action_contoller.h"
#include "editor/core/lang/macro_keywords.h"
#include "editor/core/lang/qp_settings.h"
#include "editor/core/lang/syntax_keywords.h"
#include "editor/core/scheme/compiler/qlp_compiler.h"
#include "platform/strutil.h"
#include "tests/editor/core/scheme/scheme_test_support.h"
#include <gtest/gtest.h>

using namespace schemetest;

namespace {

// For errors that carry a place. Range errors and re-specified tokens come without line and
// column, so the tests compare those with the bare message.
std::string At(int line, int column, const std::string& message)
{
    return Format("** ERROR near line %d, Column %d: %s", line, column, message.c_str());
}

// Both ends belong to the set, as in the script form [from..to]; from greater than to gives an
// empty set.
TStateSet Range(int from, int to)
{
    TStateSet s;
    for (int i = from; i <= to; ++i)
        s.Include(i);
    return s;
}

// The keyword record of word valid in states, or nil.
const TKeywordRecord* KeywordIn(const TQuillopaneParser& p, const std::string& word, const TStateSet& states)
{
    // The search uses the table's own case flag, so the result depends on the script's case
    // setting and not on the caller.
    const TKeywordNode* node = p.Keywords().Find(word, p.Keywords().CaseFlag());
    if (!node)
        return nullptr;
    // One word can have several records, each for its own states; the first that shares a state
    // with the request is taken.
    for (const TKeywordRecord* r = node->Keywords; r; r = r->Next)
        if (r->States.Intersects(states))
            return r;
    // The word exists but is not valid in any of the requested states.
    return nullptr;
}

} // namespace

// Fixes the defaults that the other tests build on: state 0 is the anchor and the start, and no
// token has a record.
TEST(SchemeCompiler, EmptyScriptGivesEmptyTables)
{
    auto p = Compile("  // nothing but a comment\r");
    const TSchemeTables& t = p->Tables();
    for (int v = 0; v < 256; ++v) {
        // No context states were given, so the entries fall back to the start set, which is {0}
        // here.
        EXPECT_EQ(t.ContextStates[size_t(v)], TStateSet{0});
        EXPECT_FALSE(t.Handlers[size_t(v)]);
        EXPECT_FALSE(t.DefaultTokens[size_t(v)]);
        EXPECT_FALSE(t.StateRecords[size_t(v)]);
        EXPECT_FALSE(t.Triggers[size_t(v)]);
    }
    EXPECT_EQ(t.AnchorSet, TStateSet{0});
    EXPECT_EQ(t.StartSet, TStateSet{0});
    EXPECT_TRUE(t.BoundSet.IsEmpty());
    EXPECT_TRUE(t.NoStateTables);
    EXPECT_FALSE(t.CaseSensitive);
    EXPECT_EQ(p->Settings().LanguageName(), "<Custom language>");
}

// Runs through the items of the language section in one script. The second %%language adds to the
// first instead of resetting it, as the third editable style shows.
TEST(SchemeCompiler, LanguageItems)
{
    auto p = Compile(
        "%%language\r"
        "  name = 'A name longer than thirty-five characters'\r"
        "  case = __sensitive\r"
        "  options = __OPT_WORDWRAP or __OPT_USE_TAB\r"
        "  exampletext = 'one\\n' exampletext += 'two'\r"
        "  editablestyles = ('Keyword', 1), ('Comment', 2)\r"
        "%%language editablestyles ('Number', 3)\r"
        "  wordwrapcolumn = 72 gutter = 40 rightmargin = 100 marginwidth = 5 tabdefault = 8 indentstep = 4\r"
        "  wrapoverride = '#>' fontname = 'Mono' fontsize = 12 fontcharset = RUSSIAN_CHARSET\r"
        "  tabcolumns = '5 9,13'\r"
        "  seltextcolor = [*] clRed seltextback = [] clBlue guttercolor = clGray margincolor = clAqua\r"
        "  GutterFontName = 'Sans' GutterFontSize = 7 GutterFontColor = clNavy\r"
        "  GutterFontStyle = [fsBold, fsUnderline]\r");
    const TQP_Settings& s = p->Settings();
    // The name is cut to its first 35 characters.
    EXPECT_EQ(s.LanguageName(), std::string("A name longer than thirty-five characters").substr(0, 35));
    EXPECT_TRUE(p->Tables().CaseSensitive);
    EXPECT_EQ(s.Options(), 1024u | 8388608u);
    // The += form appends to the text so far, and the \n of the script is decoded to a carriage
    // return.
    EXPECT_EQ(s.ExampleText(), "one\rtwo");
    EXPECT_EQ(s.GetEditableStyle(1).Name, "Keyword");
    EXPECT_EQ(s.GetEditableStyle(2).StyleIndex, 2);
    EXPECT_EQ(s.GetEditableStyle(3).Name, "Number");
    // Asking for a style beyond the three defined ones gives an entry with an empty name.
    EXPECT_TRUE(s.GetEditableStyle(4).Name.empty());
    EXPECT_EQ(s.WrapAtColumn(), 72);
    EXPECT_EQ(s.Gutter(), 40);
    EXPECT_EQ(s.RightMargin(), 100);
    EXPECT_EQ(s.Margin(), 5);
    EXPECT_EQ(s.TabDefault(), 8);
    EXPECT_EQ(s.IndentStep(), 4);
    EXPECT_EQ(s.WrapOverride(), "#>");
    EXPECT_EQ(s.FontName(), "Mono");
    EXPECT_EQ(s.FontSize(), 12);
    EXPECT_EQ(s.Charset(), 204);
    // Columns count from 1 in the script and from 0 in the settings, so 5 becomes 4 and 13 becomes
    // 12. Blanks and commas both separate them.
    EXPECT_EQ(s.GetTabColumn(0), 4);
    EXPECT_EQ(s.GetTabColumn(2), 12);
    // An index past the last tab column answers -1.
    EXPECT_EQ(s.GetTabColumn(3), -1);
    EXPECT_EQ(s.SelTextColor(), 255);
    // The [*] before a colour sets its default flag, yet the colour itself is still stored. An
    // empty [] leaves the flag off, as the next pair shows.
    EXPECT_TRUE(s.SelTextDefault());
    EXPECT_EQ(s.SelTextBack(), 0xFF0000);
    EXPECT_FALSE(s.SelBackDefault());
    EXPECT_EQ(s.GutterColor(), 0x808080);
    EXPECT_FALSE(s.GutterDefault());
    EXPECT_EQ(s.MarginColor(), 0xFFFF00);
    EXPECT_EQ(s.GutterFont().Name, "Sans");
    EXPECT_EQ(s.GutterFont().Size, 7);
    EXPECT_EQ(s.GutterFont().Color, 0x800000);
    // Each style name is a bit number: fsBold is 0 and fsUnderline is 2, giving 1 << 0 and 1 << 2.
    EXPECT_EQ(s.GutterFont().Style, 1 | 4);
}

// Shows how "=" and "+=" treat the three state sets, which start as {0}, {0} and empty.
TEST(SchemeCompiler, StateSetItems)
{
    struct Case { const char* item; TStateSet anchor, start, bound; };
    // A bracketed set after "=" replaces the old set, but a bare number is added even after "=":
    // "startstate = 5" gives {0, 5}, while "startstate = [5]" gives {5}. An empty anchor set ends
    // up as {0} again. Inside brackets a blank separates values as well as a comma does.
    const Case cases[] = {
        {"startstate = [5]", {0}, {5}, {}},
        {"startstate = 5", {0}, {0, 5}, {}},
        {"startstate += [5]", {0}, {0, 5}, {}},
        {"startstate = [1..3, 7 9]", {0}, Range(1, 3) | TStateSet{7, 9}, {}},
        {"anchor = []", {0}, {0}, {}},
        {"anchor = [3, 4]", {3, 4}, {0}, {}},
        {"anchor += 9", {0, 9}, {0}, {}},
        {"boundstates = [2] boundstates += 4", {0}, {0}, {2, 4}},
        {"boundstates = 6", {0}, {0}, {6}},
    };
    for (const Case& c : cases) {
        auto p = Compile(std::string("%%language ") + c.item);
        // All three sets are compared in each case, so an item that changes a set other than its
        // own is noticed.
        EXPECT_EQ(p->Tables().AnchorSet, c.anchor) << c.item;
        EXPECT_EQ(p->Tables().StartSet, c.start) << c.item;
        EXPECT_EQ(p->Tables().BoundSet, c.bound) << c.item;
    }
}

TEST(SchemeCompiler, ContextStatesAndTheStartSetFallback)
{
    // Tokens listed before a bracketed set share it, so 1 and 3 both get states 4 to 5. The start
    // set is {2} to tell the fallback apart from the usual {0}.
    auto p = Compile("%%language startstate = [2] contextstates = (1 3 [4..5]), (6)");
    const TSchemeTables& t = p->Tables();
    EXPECT_EQ(t.ContextStates[1], Range(4, 5));
    EXPECT_EQ(t.ContextStates[3], Range(4, 5));
    // Listed without a set (empty) or not listed: the start set.
    EXPECT_EQ(t.ContextStates[6], TStateSet{2});
    EXPECT_EQ(t.ContextStates[7], TStateSet{2});
}

TEST(SchemeCompiler, ExpressionsWrapIn32Bits)
{
    struct Case { const char* expr; uint32_t options; };
    // The sums are taken modulo 2^32: 0 - 1 gives 0xFFFFFFFF, and 4294967295 + 2 is 2^32 + 1,
    // which leaves 1. Brackets bind first, so 2 - (1 - 3) is 2 + 2 = 4.
    const Case cases[] = {
        {"1 + 2 - 1", 2u}, {"(1 + 2) or 4", 7u}, {"0 - 1", 0xFFFFFFFFu}, {"4294967295 + 2", 1u},
        {"2 - (1 - 3)", 4u}, {"((8))", 8u}, {"clRed or clBlue", 0xFF00FFu},
    };
    // The options item serves as the probe because its value keeps all 32 bits of the result.
    for (const Case& c : cases)
        EXPECT_EQ(Compile(std::string("%%language options = ") + c.expr)->Settings().Options(), c.options) << c.expr;
}

TEST(SchemeCompiler, WordsFollowTheCaseItemBeforeThem)
{
    // An entry is the word, the group for its end, the token and an optional state set. 'Echo' has
    // no set and is valid in state 0.
    auto insensitive = Compile("%%words 'Echo' '' 3 'Print' '[^a-z]' 4 [1, 2]");
    EXPECT_TRUE(KeywordIn(*insensitive, "echo", {0}));
    const TKeywordRecord* print = KeywordIn(*insensitive, "print", {1});
    ASSERT_TRUE(print);
    EXPECT_EQ(print->Value, 4);
    // A given set replaces the default state 0 for the word itself, although the state record of
    // the token, checked next, still contains 0.
    EXPECT_FALSE(KeywordIn(*insensitive, "print", {0}));
    // The token's state record: {0} plus the states of the word.
    EXPECT_EQ(insensitive->Tables().StateRecords[4]->Valid, (TStateSet{0, 1, 2}));
    EXPECT_EQ(insensitive->Tables().StateRecords[3]->Valid, TStateSet{0});

    auto sensitive = Compile("%%language case = 1 %%words 'Echo' '' 3");
    EXPECT_TRUE(KeywordIn(*sensitive, "Echo", {0}));
    EXPECT_FALSE(KeywordIn(*sensitive, "echo", {0}));
    // The case setting holds for the whole script, also for words before it.
    auto late = Compile("%%words 'Echo' '' 3 %%language case = 1");
    // The words were read before the case item, so the setting must be applied to the table
    // afterwards and not just to words that follow it.
    EXPECT_TRUE(KeywordIn(*late, "Echo", {0}));
    EXPECT_FALSE(KeywordIn(*late, "echo", {0}));
}

TEST(SchemeCompiler, ExtraKeywordTables)
{
    // Each table names its states, the group that ends a word, and lists of words under a value.
    // The second table begins at the next forstate, without repeating the section name.
    auto p = Compile("%%kwTables forstate [] endswith '[^a-z]' (5 is 'abs', 'cos' 6 is 'pi')\r"
                     "  forstate [2..3] endswith '' (7 is 'x')");
    const TQP_Settings& s = p->Settings();
    ASSERT_EQ(s.KeywordTableCount(), 2);
    // An empty state set stands for state 0.
    EXPECT_EQ(s.KeywordTable(0).States, TStateSet{0});
    EXPECT_EQ(s.KeywordTable(0).WordEnd, "[^a-z]");
    // The lists are flattened to pairs in script order, so a value with two words appears twice.
    const std::vector<std::pair<std::string, int32_t>> words{{"abs", 5}, {"cos", 5}, {"pi", 6}};
    EXPECT_EQ(s.KeywordTable(0).Words, words);
    EXPECT_EQ(s.KeywordTable(1).States, Range(2, 3));
}

TEST(SchemeCompiler, HandlerRecords)
{
    // An entry is the token, a body, an optional end and a flag telling whether the end belongs to
    // the token. A body or end may be a character group, a recogniser number or match with a
    // number.
    auto p = Compile("%%handlers\r"
                     "  1 '[^\\n]' ? '\\n' 0\r"
                     "  2 __STD_C_STRING\r"
                     "  3 match (77) ?\r"
                     "  4 'a' match (9) 1\r"
                     "  5 '[0-9]' '->[a-c]' 1\r");
    const TSchemeTables& t = p->Tables();
    const TQP_CharGroupManager& g = p->Keywords().Groups();
    const THandlerRecord& h1 = *t.Handlers[1];
    // The question mark sets First on the body.
    EXPECT_TRUE(h1.Body.First);
    EXPECT_FALSE(h1.Body.NotGroup);
    EXPECT_TRUE(g.Get(h1.Body.Group).Contains('a'));
    // The script's \n is decoded to a carriage return, so that is the character the negated group
    // leaves out and the end group contains.
    EXPECT_FALSE(g.Get(h1.Body.Group).Contains('\r'));
    EXPECT_EQ(h1.End.GroupCount, 1);
    EXPECT_TRUE(g.Get(h1.End.Groups[0]).Contains('\r'));
    EXPECT_FALSE(h1.End.Include);
    const THandlerRecord& h2 = *t.Handlers[2];
    // NotGroup means that Value holds a recogniser number rather than Group holding characters;
    // Custom further marks a number that came from match.
    EXPECT_TRUE(h2.Body.NotGroup);
    EXPECT_FALSE(h2.Body.Custom);
    EXPECT_EQ(h2.Body.Value, 13);
    EXPECT_FALSE(h2.End.HasEnd());
    const THandlerRecord& h3 = *t.Handlers[3];
    EXPECT_TRUE(h3.Body.Custom);
    EXPECT_EQ(h3.Body.Value, 77);
    EXPECT_TRUE(h3.Body.First);
    EXPECT_FALSE(h3.End.HasEnd());
    const THandlerRecord& h4 = *t.Handlers[4];
    // Here match stands in the place of the end, so the flags are set on End and not on Body.
    EXPECT_TRUE(h4.End.NotGroup && h4.End.Custom);
    EXPECT_EQ(h4.End.Value, 9);
    EXPECT_TRUE(h4.End.Include);
    // The groups of one string are read one after another; the next string starts another entry.
    const THandlerRecord& h5 = *t.Handlers[5];
    // '->[a-c]' splits into three groups, one each for '-', '>' and the range a to c, and
    // Groups[2] is therefore the range.
    EXPECT_EQ(h5.End.GroupCount, 3);
    EXPECT_TRUE(g.Get(h5.End.Groups[2]).Contains('b'));
    // One match in the whole script is enough to set this; the plain script below leaves it off.
    EXPECT_TRUE(p->Tables().UsesCustomParse);
    EXPECT_FALSE(Compile("%%handlers 1 'a'")->Tables().UsesCustomParse);
}

// These numbers lie outside the ranges that the range errors name, yet they are accepted: 21 and
// 24 as handler bodies, 24 as a token body and 23 as a token end. Numbers in the gap, such as 20
// for an end, are still refused.
TEST(SchemeCompiler, OwnRecognisersInBodiesAndEnds)
{
    // Past the classes, so that a handler can name them as well as a token record.
    auto p = Compile("%%handlers 1 21 2 24 ? '%' 1\r"
                     "%%tokens 3 'a' 24 '' 0 4 'b' 'c' 23 0\r");
    const TSchemeTables& t = p->Tables();
    EXPECT_TRUE(t.Handlers[1]->Body.NotGroup);
    EXPECT_EQ(t.Handlers[1]->Body.Value, 21);
    EXPECT_EQ(t.Handlers[2]->Body.Value, 24);
    // A token's record is found through its start character, so the table is indexed by 'a' and
    // not by token 3.
    EXPECT_EQ(t.DefaultTokens['a']->Body.Value, 24);
    EXPECT_TRUE(t.DefaultTokens['b']->End.NotGroup);
    EXPECT_EQ(t.DefaultTokens['b']->End.Value, 23);
    EXPECT_EQ(CompileError("%%tokens 1 'a' 'b' 20 0"), "Range error, value outwith 0 .. 13");
}

// An entry has a start, a body, an end, an include flag and an optional state set. The entries
// stand in for each way of giving the start: a recogniser, one character, a negated group and a
// table for one state.
TEST(SchemeCompiler, TokenRecords)
{
    auto p = Compile("%%tokens\r"
                     "  6 __STD_NUMBER_OR_FP\r"
                     "  7 '\"' '[^\"]' ? '\"' _use_ [3]\r"
                     "  8 '[^a-z0-9.\"]' '[ ]' 4 0\r"
                     "  InState 2 ( 9 '[a-z]' 'x' '' 0 )\r");
    const TSchemeTables& t = p->Tables();
    const TQP_CharGroupManager& g = p->Keywords().Groups();
    // With a recogniser alone, the start characters come from the recogniser: the ten digits and
    // the dot each get a record for token 6.
    for (char c : std::string("0123456789.")) {
        // An assertion rather than an expectation, because the next lines dereference the pointer.
        ASSERT_TRUE(t.DefaultTokens[uint8_t(c)]) << c;
        EXPECT_TRUE(t.DefaultTokens[uint8_t(c)]->Start.NotGroup);
        EXPECT_EQ(t.DefaultTokens[uint8_t(c)]->Start.Value, 11);
        EXPECT_EQ(t.DefaultTokens[uint8_t(c)]->Token, 6);
    }
    const TTokenRecord& q = *t.DefaultTokens['"'];
    EXPECT_EQ(q.Token, 7);
    // The optional set adds to state 0 here, whereas for a keyword it replaces it.
    EXPECT_EQ(q.ValidStates, (TStateSet{0, 3}));
    EXPECT_TRUE(q.Body.First);
    EXPECT_TRUE(q.End.Include);
    EXPECT_TRUE(g.Get(q.End.Groups[0]).Contains('"'));
    // A negated start group gives a record to every character outside it.
    EXPECT_EQ(t.DefaultTokens['#']->Token, 8);
    EXPECT_EQ(t.DefaultTokens[200]->Token, 8);
    // 'q' falls in the a-z range that the negated group of token 8 excludes, and no other entry
    // outside InState starts with a letter.
    EXPECT_FALSE(t.DefaultTokens['q']);
    EXPECT_FALSE(t.DefaultTokens['#']->Body.NotGroup);
    EXPECT_TRUE(t.DefaultTokens['#']->End.NotGroup);
    EXPECT_EQ(t.DefaultTokens['#']->End.Value, 4);
    EXPECT_FALSE(t.DefaultTokens['#']->End.Include);
    // InState tables: their own records with {state} as valid states.
    ASSERT_TRUE(t.StateTokens[2]);
    // StateTokens holds a pointer to a whole table for the state, so it is dereferenced before
    // indexing by character.
    EXPECT_EQ((*t.StateTokens[2])['m']->Token, 9);
    EXPECT_EQ((*t.StateTokens[2])['m']->ValidStates, TStateSet{2});
    EXPECT_EQ(t.StatesWithTables, TStateSet{2});
    EXPECT_FALSE(t.NoStateTables);
    EXPECT_EQ(t.StateRecords[7]->Valid, (TStateSet{0, 3}));
    EXPECT_EQ(t.StateRecords[9]->Valid, TStateSet{2});
    // The same start in another table is no ambiguity.
    EXPECT_EQ(CompileError("%%tokens 1 __STD_NUMBER InState 1 (2 '5' 'x' '' 0)"), "");
    // The recogniser has already claimed all digits in this table, so '5' would give a second
    // record for the same character.
    EXPECT_EQ(CompileError("%%tokens 1 __STD_NUMBER 2 '5' 'x' '' 0"),
              At(1, 41, "Ambigious start set in %%token table"));
}

// %%map pairs a token with a style, and %%effects describes the styles.
TEST(SchemeCompiler, MapAndEffects)
{
    // Style 0 is listed twice on purpose: the second entry is accepted and its italic wins. For
    // style 3, the error tests expect a duplicate to be refused.
    auto p = Compile("%%map 1 2 3 4\r"
                     "%%effects\r"
                     "  0 [] clBlack clWhite\r"
                     "  0 [fsItalic] clBlack clWhite\r"
                     "  2 [fsBold, Uppercase] clRed * clWhite 'HotSpot'\r"
                     "  4 [InitialCap, fsStrikeout] clBlue clYellow *\r"
                     "  5 [Lowercase] 0 0\r");
    const TQP_Settings& s = p->Settings();
    EXPECT_EQ(s.GetStyleIndex(1), 2);
    EXPECT_EQ(s.GetStyleIndex(3), 4);
    EXPECT_EQ(s.GetTokenStyle(0).FontStyle, 2);
    const TQP_StyleEntry& two = s.GetTokenStyle(2);
    EXPECT_TRUE(two.Used);
    // Uppercase shares the bracket with fsBold but is kept apart from the font bits, so FontStyle
    // holds just 1 << 0.
    EXPECT_EQ(two.FontStyle, 1);
    EXPECT_EQ(two.ForeColor, 255);
    // The star after a colour marks it as default, and the colour remains readable.
    EXPECT_TRUE(two.ForeDefault);
    EXPECT_FALSE(two.BackDefault);
    // The word is matched without regard to case, since the script spells it 'HotSpot'.
    EXPECT_TRUE(two.Hotspot);
    // The stored codes are not the macro values: Lowercase is kept as 1, Uppercase as 2 and
    // InitialCap as 3.
    EXPECT_EQ(s.GetCapitalisation(2), 2);
    const TQP_StyleEntry& four = s.GetTokenStyle(4);
    EXPECT_EQ(four.FontStyle, 8);
    EXPECT_TRUE(four.BackDefault);
    EXPECT_FALSE(four.Hotspot);
    EXPECT_EQ(s.GetCapitalisation(4), 3);
    EXPECT_EQ(s.GetCapitalisation(5), 1);
    // A string that is not "hotspot" starts the next entry, and a string cannot start one.
    EXPECT_EQ(CompileError("%%effects 5 [] 0 0 'other'"), At(1, 27, "Script syntax error"));
}

// Push and pop may stand before or after the bracketed changes, and their place decides which flag
// is set.
TEST(SchemeCompiler, StatesAndContainers)
{
    auto p = Compile("%%states\r"
                     "  7 (+1) pop\r"
                     "  8 push (+[2, 3] -1)\r"
                     "  9 pop (-[2]) push\r"
                     "  10 ()\r"
                     "%%containers 11 (+[5] -[0])\r");
    const TSchemeTables& t = p->Tables();
    const TStateRecord& seven = *t.StateRecords[7];
    // A bare number after + adds no state, so (+1) counts as no change, the same as (). After a
    // minus the bare number does count, as token 8 shows.
    EXPECT_TRUE(seven.NoChange);
    EXPECT_TRUE(seven.Add.IsEmpty());
    EXPECT_EQ(seven.Flags, sfPopAfter);
    const TStateRecord& eight = *t.StateRecords[8];
    EXPECT_EQ(eight.Flags, sfPushBefore);
    EXPECT_EQ(eight.Add, (TStateSet{2, 3}));
    EXPECT_EQ(eight.Remove, TStateSet{1});
    EXPECT_FALSE(eight.NoChange);
    // No token or word entry mentions 8, so its record keeps state 0 as the valid state.
    EXPECT_EQ(eight.Valid, TStateSet{0});
    // Pop before and push after were both given, but the flags hold the later one alone.
    EXPECT_EQ(t.StateRecords[9]->Flags, sfPushAfter);
    EXPECT_TRUE(t.StateRecords[10]->NoChange);
    EXPECT_FALSE(t.StateRecords[10]->Container);
    const TStateRecord& eleven = *t.StateRecords[11];
    EXPECT_TRUE(eleven.Container);
    EXPECT_EQ(eleven.Add, TStateSet{5});
    // Containers use the same add and remove form, but their record is marked Container and
    // carries no push or pop flags. The last check shows that push is not accepted there.
    EXPECT_EQ(eleven.Remove, TStateSet{0});
    EXPECT_EQ(eleven.Flags, 0);
    EXPECT_EQ(CompileError("%%containers 1 push ()"), At(1, 20, "'(' expected"));
}

// The words "on" and "seekto" may be left out, as the entry for 21 does.
TEST(SchemeCompiler, TriggerContexts)
{
    auto p = Compile("%%TriggerContexts\r"
                     "  on 20 seekto (1 2 [3]), (4 [5..6])\r"
                     "  21 (7)\r");
    const TTriggerRecord& r = *p->Tables().Triggers[20];
    // Tokens collects the tokens of both bracketed groups; States then gives the set for each of
    // them.
    EXPECT_EQ(r.Tokens, (TStateSet{1, 2, 4}));
    EXPECT_EQ(r.States[1], TStateSet{3});
    EXPECT_EQ(r.States[2], TStateSet{3});
    EXPECT_EQ(r.States[4], Range(5, 6));
    EXPECT_TRUE(r.States[3].IsEmpty());
    EXPECT_EQ(p->Tables().Triggers[21]->Tokens, TStateSet{7});
    // A token without a set keeps an empty one here. The start set is not filled in as it is for
    // context states.
    EXPECT_TRUE(p->Tables().Triggers[21]->States[7].IsEmpty());
    EXPECT_TRUE(p->HasTriggerContexts());
}

// Within the brackets "|" separates alternative bindings of an action, and a comma joins two keys
// pressed one after the other.
TEST(SchemeCompiler, KeysReplaceTheBindings)
{
    auto p = Compile("%%keys\r"
                     "  ExtendsDefault\r"
                     "  caUNDO ([ctrl] 'u' | [shift, alt] F2) 'Take back'\r"
                     "  caINSTOGGLE ([ctrl] 'K', 'y')\r");
    TKeyboardActionContoller& keys = p->Settings().KeyController();
    EXPECT_EQ(keys.KeyCount(41), 2);
    uint16_t first = 0, second = 0;
    ASSERT_TRUE(keys.FindFirstKey(41, first, second));
    // A key is its code plus modifier bits: 16384 for ctrl, 8192 for shift and 32768 for alt.
    // Letters are stored in upper case, so 'u' becomes 'U'.
    EXPECT_EQ(first, 16384 + 'U');
    EXPECT_EQ(second, 0);
    // FindNextKey continues from the FindFirstKey call above, so the order of the two calls
    // matters. The 113 below is F2.
    ASSERT_TRUE(keys.FindNextKey(41, first, second));
    EXPECT_EQ(first, 8192 + 32768 + 113);
    EXPECT_EQ(keys.GetActionName(41), "Take back");
    // Insert no longer toggles; the new two-key sequence does.
    ASSERT_EQ(keys.KeyCount(19), 1);
    ASSERT_TRUE(keys.FindFirstKey(19, first, second));
    EXPECT_EQ(first, 16384 + 'K');
    EXPECT_EQ(second, 'Y');
    // Untouched codes keep the default bindings.
    EXPECT_EQ(keys.KeyCount(13), 1);
    // Without ExtendsDefault only the script's bindings exist.
    auto bare = Compile("%%keys 1 (RIGHT)");
    // Code 13 had one binding in the first script thanks to ExtendsDefault; this script omits the
    // word and the code has none.
    EXPECT_EQ(bare->Settings().KeyController().KeyCount(13), 0);
    EXPECT_EQ(bare->Settings().KeyController().KeyCount(1), 1);
}

TEST(SchemeCompiler, AutoReplaceAndTemplates)
{
    auto p = Compile("%%autoreplace\r"
                     "  actionkeys = '\\{Space};'\r"
                     "  'teh' = 'the'\r"
                     "%%templates\r"
                     "  hotkey = ([ctrl, shift] 'T')\r"
                     "  'for' ('for loop') = 'for (|;;)\\n{\\n}'\r"
                     "  'if' = 'if ()'\r");
    const TAutoReplace& ar = p->Settings().AutoReplace();
    // The activation keys keep their backslash, so this string is stored raw, unlike the template
    // text further down, where \n becomes a carriage return.
    EXPECT_EQ(ar.ActivationKeys(), "\\{Space};");
    ASSERT_EQ(ar.Count(), 1);
    EXPECT_EQ(ar.Entry(0).Name, "teh");
    EXPECT_EQ(ar.Entry(0).Text, "the");
    const TCodeTemplates& t = p->Settings().Templates();
    EXPECT_EQ(t.HotKey, 16384 + 8192 + 'T');
    ASSERT_EQ(t.Count(), 2);
    EXPECT_EQ(t.Entry(0).Name, "for");
    EXPECT_EQ(t.Entry(0).Description, "for loop");
    EXPECT_EQ(t.Entry(0).Text, "for (|;;)\r{\r}");
    // The bracketed description is optional and comes out empty when it is left out.
    EXPECT_EQ(t.Entry(1).Description, "");
    // A section that begins again clears its list.
    auto again = Compile("%%templates 'a' = 'x' %%map 1 1 %%templates 'b' = 'y'");
    // The %%map section in between ends the first template section, so the second one starts
    // afresh and 'a' is gone.
    ASSERT_EQ(again->Settings().Templates().Count(), 1);
    EXPECT_EQ(again->Settings().Templates().Entry(0).Name, "b");
}

TEST(SchemeCompiler, ErrorMessages)
{
    struct Case { const char* script; std::string expected; };
    const Case cases[] = {
        {"5", At(1, 2, "Script syntax error")},
        {"%%map 1 2 foo", At(1, 14, "Expression expected")},
        {"%%map 1 (2", At(1, 11, "Expression expected")},
        {"%%language name 'x'", At(1, 20, "'=' expected")},
        {"%%language exampletext - 'a'", At(1, 25, "'=' expected")},
        {"%%language editablestyles 'a'", At(1, 30, "'(' expected")},
        {"%%language editablestyles ('a', 1", At(1, 34, "')' expected")},
        {"%%language editablestyles ('a' 1)", At(1, 33, "',' expected")},
        {"%%language GutterFontStyle = 1", At(1, 31, "'[' expected")},
        {"%%language startstate = [1 2", At(1, 29, "']' expected")},
        {"%%language name = 5", At(1, 20, "String value expected")},
        {"%%language editablestyles ('s', 300)", At(1, 37, "Value must be 0..255")},
        {"%%words 'if' '' 1 'if' '' 2", At(1, 28, "Duplicate entry in %%word table")},
        {"%%words 'if' 'ab' 1", At(1, 20, "Single character specifier expected")},
        {"%%handlers 1 'a' 'abcde' 1", At(1, 27, "Maximum of 4 character specifier allowed")},
        {"%%handlers 1 'a' 1 'b'", At(1, 23, "Duplicate entry in %%handler table")},
        {"%%tokens 1 'a' 'b' 'c' 0 2 'a' 'x' 'y' 0", At(1, 41, "Ambigious start set in %%token table")},
        {"%%tokens 1 9", At(1, 13, "Script syntax error")},
        {"%%effects 3 [] 0 0 3 [] 0 0", At(1, 28, "Duplicate %%effect entry")},
        {"%%effects 3 [1, (] 0 0", At(1, 19, "Bad font style specifier")},
        {"%%language GutterFontStyle = [1, x]", At(1, 35, "Bad font style specifier")},
        {"%%keys 1 ''", At(1, 12, "Key function name cannot be blank")},
        {"%%keys 1 ('ab')", At(1, 15, "Single character specifier expected")},
        {"%%keys 1 (%%map)", At(1, 16, "Key specification required")},
        {"%%kwTables forstate 1", At(1, 22, "']' expected")},
        {"%%kwTables forstate [] 'x'", At(1, 27, "'[' expected")},
        {"%%kwTables forstate [] endswith 'x' (1 'a')", At(1, 43, "String value expected")},
        {"%%tokens 1 'z-a' 'b' 'c' 0", At(1, 21, "Characters not in correct order for range specifier")},
        {"%%kwTables forstate [] endswith '[z-a]' (1 is 'a')", At(1, 42, "Characters not in correct order for range specifier")},
        {"%%kwTables forstate [1] endswith '' (1 is 'a')\r%%kwTables forstate [1, 2] endswith '' (2 is 'b')",
         At(2, 50, "Ambigious key table state definition")},
        {"%%words 'If' '' 1 'if' '' 2\r%%language case = 0", At(2, 11, "Duplicate entry in %%word table")},
        // without line and column
        {"%%map 256 1", "Range error, value outwith 0 .. 255"},
        {"%%language startstate = [5 .. 3]", "Range error, value outwith 5 .. 255"},
        {"%%language indentstep = 21", "Range error, value outwith 0 .. 20"},
        {"%%words 'a' '' 300", "Range error, value outwith 0 .. 255"},
        {"%%handlers 1 26", "Range error, value outwith 0 .. 20"},
        {"%%tokens 1 'a' 'b' 14 0", "Range error, value outwith 0 .. 13"},
        {"%%keys 48 (1)", "Range error, value outwith 0 .. 47"},
        {"%%keys 1 (256)", "Range error, value outwith 0 .. 255"},
        {"%%language contextstates = (1 2 [3]), (2)", "Token value 2 re-specified in ContextState"},
        {"%%TriggerContexts 5 (1 [2]) %%TriggerContexts 5 (1 [3])", "Token value 1 re-specified in ContextState"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompileError(c.script), c.expected) << c.script;
}

// Keyword text beyond the table's cap is a compile error with its place, not gigabytes of trie.
TEST(SchemeCompiler, KeywordTableHasACap)
{
    // One character more than the table may hold, so this single word must already fail.
    const std::string longWord(TKeywords::kMaxKeywordCharacters + 1, 'w');
    // The second line has the word, its two quotes and the five characters of " '' 2", which is
    // size + 7, and the position after them is size + 8.
    EXPECT_EQ(CompileError("%%words 'ab' '' 1\r'" + longWord + "' '' 2"), At(2, int(longWord.size()) + 8, "Keyword table too large"));
    // The loop offers cap / 4 words of 8 characters, twice the cap in total. Multiplying by an odd
    // number modulo 2^32 gives a different result for each i, so no word repeats and the duplicate
    // error cannot come first.
    std::string many = "%%words";
    // Words of eight characters that share little: the cap is met after about a hundred thousand.
    for (uint32_t i = 0; i < uint32_t(TKeywords::kMaxKeywordCharacters / 4); ++i)
        many += Format(" '%08x' '' 1", unsigned(i * 2654435761u));
    const std::string error = CompileError(many);
    // The exact place depends on how many letters the words share, so it is not pinned. The output
    // is cut to 200 characters to keep a failure readable.
    EXPECT_NE(error.find(": Keyword table too large"), std::string::npos) << error.substr(0, 200);
}

TEST(SchemeCompiler, TooManyEditableStyles)
{
    std::string script = "%%language editablestyles";
    // Gives 51 styles, s0 to s50, one more than the table takes.
    for (int i = 0; i < 51; ++i)
        script += Format("%s('s%d', 1)", i ? ", " : " ", i);
    const std::string error = CompileError(script);
    // The place is left out of the comparison, as only the limit matters here.
    EXPECT_NE(error.find(": Too many editable styles"), std::string::npos) << error;
    // The fifty before the error stay.
    auto p = std::make_unique<TQuillopaneParser>();
    TMemoryStream ms(script);
    // The parser is made by hand so that it outlives the exception and its settings can still be
    // read.
    EXPECT_THROW(p->CompileFromStream(ms, std::string()), EQLP_COMP_ERROR);
    // Styles are numbered from 1 and the names from 0, so the fiftieth style is s49.
    EXPECT_EQ(p->Settings().GetEditableStyle(50).Name, "s49");
}
