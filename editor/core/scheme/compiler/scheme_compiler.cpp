/*
 * Compiles a scheme script by recursive descent, writing straight into the run-time tables, the
 * editor settings and the keyword store. The scanner holds the current token as the one token of
 * look-ahead, and the parsing methods share it: a reader starts on its first token and leaves the
 * token after its last one current. Run picks a section reader by heading, and the reader takes
 * entries until a token does not fit, which Run then dispatches in turn. Results are stored as
 * they are read, so an error leaves what came before it in place, while the closing defaults in
 * Run need the whole script.
 */
#include "editor/core/scheme/compiler/scheme_compiler.h"
#include "editor/core/base/quillopane_errors.h"
#include "editor/core/lang/char_group.h"
#include "editor/core/lang/keyboard_action_contoller.h"
#include "editor/core/lang/macro_keywords.h"
#include "editor/core/lang/qp_settings.h"
#include "editor/core/lang/syntax_keywords.h"
#include "editor/core/lang/tab_columns.h"
#include "editor/core/scheme/compiler/qlp_compiler.h"
#include "editor/core/scheme/scheme_recognisers.h"
#include "platform/strutil.h"
#include <array>
#include <set>
#include <utility>
#include <vector>

namespace {

// Action codes 0..47 are the editor's; nothing else can run.
constexpr int32_t kLastActionCode = 47;

// Good for one run, since the scanner works through its stream once. The tables, settings and
// keyword store are held by reference and must outlive the object.
class TSchemeCompiler {
public:
    TSchemeCompiler(TSchemeTables& tables, TQP_Settings& settings, TSyntaxKeywords& keywords, TStream& script,
                    const std::string& includeFolder)
        : sc_(script, includeFolder), t_(tables), set_(settings), kw_(keywords)
    {
    }

    void Run();

private:
    int32_t Tok() const { return sc_.Token(); }
    void Next() { sc_.Next(); }
    // The scanner adds the line and column it has reached, so a check made before Next reports a
    // place near the offending token.
    [[noreturn]] void Error(const std::string& message) const { sc_.Error(message); }
    // Stepping on after the check means the caller goes straight on with what follows the token.
    // When the check fails the token stays current.
    void Expect(int32_t token, const char* message)
    {
        if (Tok() != token)
            Error(message);
        Next();
    }
    // These are the two tokens Term accepts, so list loops can use this to decide whether another
    // value follows. A sign does not start an expression: minus one has to be written as 0 - 1.
    static bool StartsExpression(int32_t token) { return token == tkNumber || token == tkLParen; }

    uint32_t Expression();
    uint32_t Sum();
    uint32_t Term();
    static int32_t RangeChecked(uint32_t value, int32_t low, int32_t high);
    // A recogniser of a token record's body or end: one of the fourteen, or one of our own.
    static int32_t RecogniserNumber(uint32_t value)
    {
        // Own recognisers are tested first because their numbers need not lie in the built-in
        // range, which the check would otherwise enforce.
        return IsOwnRecogniser(int32_t(value)) ? int32_t(value) : RangeChecked(value, 0, kRecogniserCount - 1);
    }
    uint8_t ByteExpression() { return uint8_t(RangeChecked(Expression(), 0, 255)); }
    TStateSet StateSet();
    // S (when a "[" stands here) or a single E in 0..255.
    TStateSet SetOrSingle(bool& isSet);
    // The current string token (decoded or raw), then the next token; "String value expected" otherwise.
    std::string String(bool raw);
    // The position counts from 1 and is moved past the group that was read, so a caller can go on
    // from there.
    TQP_CharGroup ParseGroup(const std::string& raw, int32_t& position);
    TQP_CharGroup SingleGroupValue(const std::string& raw);
    uint16_t SingleGroup(const std::string& raw) { return Register(SingleGroupValue(raw)); }
    uint16_t Register(const TQP_CharGroup& group);
    void GroupsEnd(const std::string& raw, TSchemeEndPart& end);
    uint16_t KeyShortcut(bool allowModifiers);

    // The loop every section shares: its heading may stand again anywhere in it; entry reads one item and
    // returns false where the section ends.
    template <class Entry>
    void Section(int32_t heading, Entry entry)
    {
        // The heading is tested before the entry reader runs. An entry that returns true must have
        // consumed at least one token, or this loop would not end.
        for (;;) {
            if (Tok() == heading)
                Next();
            else if (!entry())
                return;
        }
    }

    // Items separated by commas.
    template <class Item>
    void CommaList(Item item)
    {
        // The first item is read unconditionally, so an empty list is an error raised by the item
        // itself, and so is a comma with nothing after it.
        item();
        while (Tok() == tkComma) {
            Next();
            item();
        }
    }
    // A list of "(tokens [states])": each token value gets its states once; found collects the values.
    void TokenStates(std::array<TStateSet, 256>& target, TStateSet* found);
    // "[v, ...]" of font style values; take gets each value.
    template <class Take>
    void FontStyleList(Take take)
    {
        // The brackets are required but may be empty, and a comma before the closing one is
        // accepted.
        Expect(tkLBracket, "'[' expected");
        try {
            while (StartsExpression(Tok())) {
                take(Expression());
                if (Tok() != tkComma)
                    break;
                Next();
            }
        } catch (const EQuillopane&) {
            // This replaces any error from the values, from take or from the scanner inside the
            // list. The brackets are checked outside the try block and keep their own messages.
            Error("Bad font style specifier");
        }
        Expect(tkRBracket, "']' expected");
    }

    void Language();
    // One item: its name, its sign, its value.
    void LanguageItem();
    // "=" or "+=" after an item whose value may be added to; true for "=".
    bool AssignOrAdd();
    void ExampleText(bool assign);
    void Anchor(bool assign);
    void StartOrBoundStates(int32_t item, bool assign);
    void EditableStyle();
    void IndentStep();
    void Colour(void (TQP_Settings::*setColour)(int32_t), void (TQP_Settings::*setDefault)(bool));
    // Changes one field of the gutter font; the others keep their values.
    template <class Change>
    void GutterFont(Change change)
    {
        // The change works on a copy and may itself parse the value. If that raises, the stored
        // font is untouched.
        TQP_FontData font = set_.GutterFont();
        change(font);
        set_.SetGutterFont(font);
    }
    void GutterFontStyle();
    // The case setting holds for the whole script: words filed before it are filed again.
    void RefileKeywords();
    void Words();
    void KwTables();
    void Handlers();
    void Tokens();
    void TokenEntry(TTokenTable& table, const TStateSet& baseStates);
    void Map();
    void Effects();
    void States(bool containers);
    void Keys();
    void AutoReplace();
    void Templates();
    void TriggerContexts();

    // It is constructed from the script stream before Run asks for a token, and its current token
    // is the parser's whole look-ahead.
    TQLP_Compiler sc_;
    TSchemeTables& t_;
    TQP_Settings& set_;
    TSyntaxKeywords& kw_;
};

// ---- common syntax ----

uint32_t TSchemeCompiler::Expression()
{
    // Term reads one token past the value, so the catch also covers scanner errors met on the
    // token after the expression, not just those within it.
    try {
        return Sum();
    } catch (const EQuillopane&) {
        Error("Expression expected");
    }
}

// Plus, minus and or have equal rank and are applied strictly left to right: 1 or 1 + 1 gives (1 |
// 1) + 1 = 2, not 3. Unsigned arithmetic makes 0 - 1 wrap to 0xFFFFFFFF, which later casts to
// int32_t read as -1.
uint32_t TSchemeCompiler::Sum()
{
    uint32_t value = Term();
    for (;;) {
        const int32_t op = Tok();
        if (op != tkPlus && op != tkMinus && op != tkOr)
            return value;
        Next();
        const uint32_t rhs = Term();
        // 32-bit arithmetic that wraps, left to right.
        value = op == tkPlus ? value + rhs : op == tkMinus ? value - rhs : value | rhs;
    }
}

uint32_t TSchemeCompiler::Term()
{
    if (Tok() == tkNumber) {
        // The number is copied before Next, because the scanner holds just the latest one.
        const uint32_t v = sc_.Number();
        Next();
        return v;
    }
    if (Tok() == tkLParen) {
        Next();
        // The inner part goes to Sum rather than Expression, so an error at any depth is reworded
        // once, by the outermost Expression.
        const uint32_t v = Sum();
        if (Tok() != tkRParen)
            Error("Expression expected");
        Next();
        return v;
    }
    Error("Expression expected");
}

// Both bounds are inclusive. The value is compared as signed, so a wrapped 0xFFFFFFFF counts as -1
// and fails a range that starts at 0.
int32_t TSchemeCompiler::RangeChecked(uint32_t value, int32_t low, int32_t high)
{
    const int32_t v = int32_t(value);
    if (v < low || v > high)
        throw EQuillopane(Format("Range error, value outwith %d .. %d", low, high));
    return v;
}

// Reads a bracketed set of states 0..255 with single values and ranges: "[1, 3..5]" gives 1, 3, 4
// and 5, and "[]" gives the empty set.
TStateSet TSchemeCompiler::StateSet()
{
    // The opening bracket is optional because KwTables has already stepped over it when it calls
    // this.
    if (Tok() == tkLBracket)
        Next();
    TStateSet set;
    while (StartsExpression(Tok())) {
        const int32_t from = RangeChecked(Expression(), 0, 255);
        int32_t to = from;
        if (Tok() == tkDotDot) {
            Next();
            // The start of the range is the lower bound for its end, so "5..3" raises instead of
            // giving an empty range, while "5..5" is just 5.
            to = RangeChecked(Expression(), from, 255);
        }
        for (int32_t s = from; s <= to; ++s)
            set.Include(s);
        // The comma is optional: "[1 2]" and "[1, 2]" are the same set.
        if (Tok() == tkComma)
            Next();
    }
    Expect(tkRBracket, "']' expected");
    return set;
}

// isSet lets the caller tell "[3]" from a plain 3, which give the same value but may be assigned
// differently, as in StartOrBoundStates.
TStateSet TSchemeCompiler::SetOrSingle(bool& isSet)
{
    isSet = Tok() == tkLBracket;
    if (isSet)
        return StateSet();
    return TStateSet{ByteExpression()};
}

std::string TSchemeCompiler::String(bool raw)
{
    if (Tok() != tkString)
        Error("String value expected");
    // The text is copied out before Next, which may read another string into the scanner. The raw
    // form keeps the escapes for texts that are parsed further, such as character groups.
    std::string s = raw ? sc_.RawString() : sc_.StringValue();
    Next();
    return s;
}

// Reads one group starting at position. A parse error is raised again through Error, so that it
// carries the place in the script.
TQP_CharGroup TSchemeCompiler::ParseGroup(const std::string& raw, int32_t& position)
{
    TQP_CharGroup group;
    try {
        const int32_t after = group.Parse(raw, position);
        // A parse that took nothing would not end a list of groups.
        position = after > position ? after : position + 1;
    } catch (const Exception& e) {
        Error(e.what());
    }
    return group;
}

// Records refer to a group by this 16-bit number. The range is tested before the cast, since 65536
// would otherwise turn into 0 and name another group.
uint16_t TSchemeCompiler::Register(const TQP_CharGroup& group)
{
    const int id = kw_.AddGroup(group);
    if (id < 0 || id > 0xFFFF)
        Error("Too many character groups");
    return uint16_t(id);
}

// The whole text must be one group. An empty text gives an empty group without parsing.
TQP_CharGroup TSchemeCompiler::SingleGroupValue(const std::string& raw)
{
    int32_t position = 1;
    const TQP_CharGroup group = raw.empty() ? TQP_CharGroup() : ParseGroup(raw, position);
    // Positions count from 1, so a text of three characters is used up when position is 4.
    // Anything lower means a second group follows.
    if (position <= int32_t(raw.size()))
        Error("Single character specifier expected");
    return group;
}

// Splits the text into consecutive groups and registers them in order, up to four. An empty text
// leaves the count at 0.
void TSchemeCompiler::GroupsEnd(const std::string& raw, TSchemeEndPart& end)
{
    end.NotGroup = false;
    end.GroupCount = 0;
    int32_t position = 1;
    while (position <= int32_t(raw.size())) {
        const TQP_CharGroup group = ParseGroup(raw, position);
        // The fifth group is refused before it is stored, so GroupCount does not pass 4.
        if (end.GroupCount == 4)
            Error("Maximum of 4 character specifier allowed");
        end.Groups[end.GroupCount++] = Register(group);
    }
}

// Reads items such as "(5, 6 [1..3])", which file the states 1, 2 and 3 under both 5 and 6. target
// keeps its content between calls, so the test for repeats spans all items that share it; found
// may be null.
void TSchemeCompiler::TokenStates(std::array<TStateSet, 256>& target, TStateSet* found)
{
    CommaList([&] {
        Expect(tkLParen, "'(' expected");
        std::vector<uint8_t> tokens;
        while (StartsExpression(Tok())) {
            tokens.push_back(ByteExpression());
            if (Tok() == tkComma)
                Next();
        }
        // Without a bracketed list the states stay empty. For the context states, Run later puts
        // the start set in their place.
        const TStateSet states = Tok() == tkLBracket ? StateSet() : TStateSet();
        Expect(tkRParen, "')' expected");
        for (uint8_t token : tokens) {
            if (found)
                found->Include(token);
            // A non-empty entry marks a token as already specified. The test runs for each value
            // in turn, so "(5, 5 [1])" also raises: the first 5 fills the entry that the second
            // one finds.
            if (!target[token].IsEmpty())
                throw EQuillopane(Format("Token value %d re-specified in ContextState", int(token)));
            target[token] = states;
        }
    });
}

// ---- dispatcher ----

void TSchemeCompiler::Run()
{
    // The scanner starts with no current token, so one has to be read before the first test.
    Next();
    // There is no Next in this loop. The section readers step over their own heading and return
    // with the token that ended them still current.
    while (Tok() != tkEnd) {
        switch (Tok()) {
        case tkLanguage: Language(); break;
        case tkWords: Words(); break;
        case tkKwTables: KwTables(); break;
        case tkHandlers: Handlers(); break;
        case tkTokens: Tokens(); break;
        case tkMap: Map(); break;
        case tkEffects: Effects(); break;
        case tkStates: States(false); break;
        case tkContainers: States(true); break;
        case tkKeys: Keys(); break;
        case tkAutoReplace: AutoReplace(); break;
        case tkTemplates: Templates(); break;
        case tkTriggerContexts: TriggerContexts(); break;
        default: Error("Script syntax error");
        }
    }
    // This waits for the end of the script because the start set may be given after the context
    // states, or changed by a later section.
    for (TStateSet& context : t_.ContextStates)
        if (context.IsEmpty())
            context = t_.StartSet;
    // A single flag that tells the run-time code whether any state has a token table of its own,
    // taken from the set that Tokens fills.
    t_.NoStateTables = t_.StatesWithTables.IsEmpty();
}

// ---- %%language ----

bool IsLanguageItem(int32_t token)
{
    // This list must agree with the cases in LanguageItem. An item missing here ends the section
    // and becomes a syntax error in Run; one listed here without a case there would have its sign
    // read and its value left over.
    switch (token) {
    case tkName: case tkCase: case tkOptions: case tkExampleText: case tkEditableStyles:
    case tkWordWrapColumn: case tkGutter: case tkRightMargin: case tkMarginWidth: case tkTabDefault:
    case tkIndentStep: case tkWrapOverride: case tkFontName: case tkFontSize: case tkFontCharset:
    case tkTabColumns: case tkSelTextColor: case tkSelTextBack: case tkGutterColor: case tkMarginColor:
    case tkAnchor: case tkStartState: case tkBoundStates: case tkContextStates: case tkGutterFontName:
    case tkGutterFontSize: case tkGutterFontColor: case tkGutterFontStyle:
        return true;
    default:
        return false;
    }
}

// Words live in two places, the keyword store and the keyword tables of the settings, and both
// must follow the new case rule. Words that differ in case alone may become equal when case stops
// mattering, which is reported as a duplicate.
void TSchemeCompiler::RefileKeywords()
{
    const uint8_t flag = t_.CaseSensitive ? 1 : 0;
    try {
        kw_.SetCaseSensitivity(flag);
    } catch (const EQuillopane&) {
        Error("Duplicate entry in %%word table");
    }
    try {
        set_.SetKeywordTablesCase(flag);
    } catch (const Exception& e) {
        Error(e.what());
    }
}

void TSchemeCompiler::Language()
{
    Section(tkLanguage, [&] {
        if (IsLanguageItem(Tok()))
            LanguageItem();
        else
            return false;
        return true;
    });
}

// The items fall into two groups. The first switch handles those that accept "+=" or do without a
// sign, and returns; the rest need a plain "=" and go on to the second switch.
void TSchemeCompiler::LanguageItem()
{
    // The item is kept because Next replaces the current token with the sign or value after it.
    const int32_t item = Tok();
    Next();
    switch (item) {
    case tkExampleText: ExampleText(AssignOrAdd()); return;
    case tkAnchor: Anchor(AssignOrAdd()); return;
    case tkStartState:
    case tkBoundStates: StartOrBoundStates(item, AssignOrAdd()); return;
    case tkEditableStyles:
        // The sign may be left out here, as the entries begin with their own parenthesis.
        if (Tok() == tkEquals)
            Next();
        CommaList([&] { EditableStyle(); });
        return;
    default: break;
    }
    Expect(tkEquals, "'=' expected");
    switch (item) {
    case tkName: set_.SetLanguageName(String(false)); break;
    case tkCase:
        // The flag must be set before RefileKeywords, which reads it from the tables. Any value
        // other than 0 means case-sensitive.
        t_.CaseSensitive = Expression() != 0;
        RefileKeywords();
        break;
    case tkOptions: set_.SetOptions(Expression()); break;
    case tkWordWrapColumn: set_.SetWrapAtColumn(int32_t(Expression())); break;
    case tkGutter: set_.SetGutter(int32_t(Expression())); break;
    case tkRightMargin: set_.SetRightMargin(int32_t(Expression())); break;
    case tkMarginWidth: set_.SetMargin(int32_t(Expression())); break;
    case tkTabDefault: set_.SetTabDefault(int32_t(Expression())); break;
    case tkIndentStep: IndentStep(); break;
    case tkWrapOverride: set_.SetWrapOverride(String(false)); break;
    case tkFontName: set_.SetFontName(String(false)); break;
    case tkFontSize: set_.SetFontSize(int32_t(Expression())); break;
    case tkFontCharset: set_.SetCharset(uint8_t(RangeChecked(Expression(), 0, 255))); break;
    case tkTabColumns: set_.SetTabColumns(ParseTabColumns(String(true))); break;
    case tkSelTextColor: Colour(&TQP_Settings::SetSelTextColor, &TQP_Settings::SetSelTextDefault); break;
    case tkSelTextBack: Colour(&TQP_Settings::SetSelTextBack, &TQP_Settings::SetSelBackDefault); break;
    case tkGutterColor: Colour(&TQP_Settings::SetGutterColor, &TQP_Settings::SetGutterDefault); break;
    case tkMarginColor: Colour(&TQP_Settings::SetMarginColor, &TQP_Settings::SetMarginDefault); break;
    case tkContextStates: TokenStates(t_.ContextStates, nullptr); break;
    case tkGutterFontName: GutterFont([&](TQP_FontData& font) { font.Name = String(false); }); break;
    case tkGutterFontSize: GutterFont([&](TQP_FontData& font) { font.Size = int32_t(Expression()); }); break;
    case tkGutterFontColor: GutterFont([&](TQP_FontData& font) { font.Color = int32_t(Expression()); }); break;
    case tkGutterFontStyle: GutterFontStyle(); break;
    default: break;
    }
}

// Must be called with the sign as the current token. LanguageItem evaluates it as an argument, so
// the item's own method starts on the value.
bool TSchemeCompiler::AssignOrAdd()
{
    const int32_t sign = Tok();
    if (sign != tkEquals && sign != tkPlusEquals)
        Error("'=' expected");
    Next();
    return sign == tkEquals;
}

void TSchemeCompiler::ExampleText(bool assign)
{
    const std::string text = String(false);
    set_.SetExampleText(assign ? text : set_.ExampleText() + text);
}

// "=" empties the set first, while "+=" keeps it, including a 0 that was put in for an empty set.
// The bracketed list here takes single values without ranges.
void TSchemeCompiler::Anchor(bool assign)
{
    if (assign)
        t_.AnchorSet = TStateSet();
    if (Tok() == tkLBracket) {
        Next();
        while (StartsExpression(Tok())) {
            t_.AnchorSet.Include(ByteExpression());
            if (Tok() == tkComma)
                Next();
        }
        Expect(tkRBracket, "']' expected");
    } else {
        t_.AnchorSet.Include(ByteExpression());
    }
    // An empty anchor set stands for state 0.
    if (t_.AnchorSet.IsEmpty())
        t_.AnchorSet = TStateSet{0};
}

// The brackets matter with "=": for the start states, "= 5" gives {0, 5} but "= [5]" gives {5}.
// The bound states begin empty, so "= 5" gives {5} there.
void TSchemeCompiler::StartOrBoundStates(int32_t item, bool assign)
{
    const bool start = item == tkStartState;
    TStateSet& target = start ? t_.StartSet : t_.BoundSet;
    if (assign)
        target = start ? TStateSet{0} : TStateSet();
    bool isSet = false;
    const TStateSet value = SetOrSingle(isSet);
    // "= [..]" replaces; a single state, or "+=", adds.
    if (isSet && assign)
        target = value;
    else
        target |= value;
}

// Each entry has the form "(name, style)" and takes the first free slot, so entries add to those
// already present and do not replace them.
void TSchemeCompiler::EditableStyle()
{
    Expect(tkLParen, "'(' expected");
    const std::string name = String(false);
    Expect(tkComma, "',' expected");
    const uint32_t style = Expression();
    // The comparison is unsigned, so a negative result, which has wrapped to a large number, is
    // refused as well.
    if (style >= 256)
        Error("Value must be 0..255");
    Expect(tkRParen, "')' expected");
    // Slots count from 1, and an empty name marks a free one. If none is free, slot ends at
    // kEditableStyles + 1.
    int slot = 1;
    while (slot <= TQP_Settings::kEditableStyles && !set_.GetEditableStyle(slot).Name.empty())
        ++slot;
    if (slot > TQP_Settings::kEditableStyles)
        Error("Too many editable styles");
    TQP_EditableStyle editable;
    // A longer name is cut to its first 25 bytes without an error.
    editable.Name = name.substr(0, 25);
    editable.StyleIndex = uint8_t(style);
    set_.SetEditableStyle(slot, editable);
}

void TSchemeCompiler::IndentStep()
{
    const uint32_t step = Expression();
    set_.SetIndentStep(int32_t(step));
    RangeChecked(step, 0, 20);
}

// Reads a colour with an optional "[*]" in front that asks for the default. The two member
// pointers let four settings share this code.
void TSchemeCompiler::Colour(void (TQP_Settings::*setColour)(int32_t), void (TQP_Settings::*setDefault)(bool))
{
    bool useDefault = false;
    if (Tok() == tkLBracket) {
        Next();
        if (Tok() == tkStar) {
            useDefault = true;
            Next();
        }
        Expect(tkRBracket, "']' expected");
    }
    // The colour is required even after "[*]". Both setters run each time, so a colour without the
    // star also switches the default off.
    const int32_t colour = int32_t(Expression());
    (set_.*setColour)(colour);
    (set_.*setDefault)(useDefault);
}

void TSchemeCompiler::GutterFontStyle()
{
    uint8_t style = 0;
    FontStyleList([&](uint32_t v) {
        // Each value is a bit number: "[0, 2]" gives 1 + 4 = 5. Values from 8 up would not fit the
        // byte and are ignored.
        if (v < 8)
            style |= uint8_t(1u << v);
    });
    GutterFont([&](TQP_FontData& font) { font.Style = style; });
}

// ---- %%words and %%kwTables ----

void TSchemeCompiler::Words()
{
    // An entry is a word, a character group, a token value and optional states. The word is
    // decoded, while the group is taken raw for the group parser.
    Section(tkWords, [&] {
        if (Tok() != tkString)
            return false;
        const std::string word = String(false);
        const TQP_CharGroup group = SingleGroupValue(String(true));
        const uint8_t token = ByteExpression();
        const TStateSet states = Tok() == tkLBracket ? StateSet() : TStateSet{0};
        try {
            // The catch for a full table stands first so that its own text reaches the user. Any
            // other refusal is reported as a duplicate.
            kw_.AddKeyword(word, t_.CaseSensitive ? 1 : 0, token, states, group);
        } catch (const EKeywordTableFull& e) {
            Error(e.what());
        } catch (const EQuillopane&) {
            Error("Duplicate entry in %%word table");
        }
        // The token must also be valid in the states where its word is. A new record gets state 0
        // as well: states "[3]" give {0, 3}. An existing record gains just the listed states.
        if (TStateRecord* record = t_.StateRecords[token].get())
            record->Valid |= states;
        else
            t_.StateRecordFor(token).Valid = TStateSet{0} | states;
        return true;
    });
}

void TSchemeCompiler::KwTables()
{
    Section(tkKwTables, [&] {
        if (Tok() != tkForState)
            return false;
        Next();
        if (Tok() != tkLBracket)
            Error("']' expected");
        // The bracket is stepped over here, so that "[]" can be told apart and stand for state 0
        // instead of an empty set.
        Next();
        TStateSet states{0};
        if (Tok() == tkRBracket)
            Next();
        else
            states = StateSet();
        if (Tok() != tkEndsWith)
            Error("'[' expected");
        Next();
        const std::string wordEnd = String(true);
        if (!wordEnd.empty()) {
            // Checked here, so that a damaged class is a compile error with its place.
            int32_t position = 1;
            // The group is parsed for its errors alone and the result is dropped, as the settings
            // are given the raw text.
            ParseGroup(wordEnd, position);
        }
        Expect(tkLParen, "'(' expected");
        // The words are gathered first and handed over together, so a syntax error within the
        // parentheses adds no table.
        std::vector<std::pair<std::string, int32_t>> words;
        while (StartsExpression(Tok())) {
            const uint8_t token = ByteExpression();
            if (Tok() != tkIs)
                Error("String value expected");
            Next();
            // One token value can cover several words: 5, "is" and two words separated by a comma
            // give two pairs, both with 5.
            CommaList([&] { words.emplace_back(String(true), token); });
        }
        Expect(tkRParen, "')' expected");
        try {
            set_.AddKeywordTable(states, wordEnd, t_.CaseSensitive ? 1 : 0, words);
        } catch (const Exception& e) {
            Error(e.what());
        }
        return true;
    });
}

// ---- %%handlers and %%tokens ----

void TSchemeCompiler::Handlers()
{
    Section(tkHandlers, [&] {
        if (!StartsExpression(Tok()))
            return false;
        const uint8_t token = ByteExpression();
        if (t_.Handlers[token])
            Error("Duplicate entry in %%handler table");
        // The record is built apart and stored as the last step, so an entry that fails halfway
        // leaves no handler behind.
        auto h = std::make_unique<THandlerRecord>();
        bool matchBody = false;
        if (Tok() == tkMatch) {
            Next();
            Expect(tkLParen, "'(' expected");
            h->Body.Value = int32_t(Expression());
            Expect(tkRParen, "')' expected");
            h->Body.NotGroup = true;
            h->Body.Custom = true;
            t_.UsesCustomParse = true;
            // A body given by match stands alone, and the part that reads an end is skipped for
            // it.
            matchBody = true;
        } else if (Tok() == tkString) {
            h->Body.Group = SingleGroup(String(true));
        } else {
            // A recogniser number, or a recogniser class run once.
            const uint32_t body = Expression();
            // The upper limit is the last recogniser class, not the last plain recogniser as in
            // RecogniserNumber, because a handler body may name a class too.
            h->Body.Value = IsOwnRecogniser(int32_t(body)) ? int32_t(body) : RangeChecked(body, 0, kLastRecogniserClass);
            h->Body.NotGroup = true;
        }
        if (Tok() == tkQuestion) {
            h->Body.First = true;
            Next();
        }
        // The end is optional and must begin with match or a string. A number here is taken as the
        // token value of the next entry, so an end cannot be given by recogniser number as it can
        // in TokenEntry.
        if (!matchBody) {
            if (Tok() == tkMatch) {
                Next();
                Expect(tkLParen, "'(' expected");
                h->End.Value = int32_t(Expression());
                Expect(tkRParen, "')' expected");
                h->End.NotGroup = true;
                h->End.Custom = true;
                t_.UsesCustomParse = true;
                // The value after the end tells whether the end belongs to the token; any value
                // other than 0 means it does.
                h->End.Include = Expression() != 0;
            } else if (Tok() == tkString) {
                GroupsEnd(String(true), h->End);
                h->End.Include = Expression() != 0;
            }
        }
        t_.Handlers[token] = std::move(h);
        return true;
    });
}

void TSchemeCompiler::Tokens()
{
    Section(tkTokens, [&] {
        if (Tok() == tkInState) {
            Next();
            const uint8_t state = ByteExpression();
            Expect(tkLParen, "'(' expected");
            // The table is made on the first mention of the state. Naming the state again adds
            // entries to the same table.
            if (!t_.StateTokens[state])
                t_.StateTokens[state] = std::make_unique<TTokenTable>();
            t_.StatesWithTables.Include(state);
            // Entries in this block are valid in the named state from the outset, whereas those
            // outside such a block start from state 0.
            while (StartsExpression(Tok()))
                TokenEntry(*t_.StateTokens[state], TStateSet{state});
            Expect(tkRParen, "')' expected");
            return true;
        }
        if (StartsExpression(Tok())) {
            TokenEntry(t_.DefaultTokens, TStateSet{0});
            return true;
        }
        return false;
    });
}

// Reads one token rule in one of two forms: a start group in a string followed by a body and an
// end, or the number of a recogniser class, which brings its own start set. The finished record is
// filed under every character that can start the token.
void TSchemeCompiler::TokenEntry(TTokenTable& table, const TStateSet& baseStates)
{
    TTokenRecord rec;
    rec.Token = ByteExpression();
    // The group itself is kept beside its registered number, because the loop at the end has to
    // test all 256 characters against it.
    TQP_CharGroup startGroup;
    if (Tok() == tkString) {
        startGroup = SingleGroupValue(String(true));
        rec.Start.Group = Register(startGroup);
        // A match body takes the place of body, end and include value together, so the states are
        // the next thing read.
        if (Tok() == tkMatch) {
            Next();
            Expect(tkLParen, "'(' expected");
            rec.Body.Value = int32_t(Expression());
            Expect(tkRParen, "')' expected");
            rec.Body.NotGroup = true;
            rec.Body.Custom = true;
            t_.UsesCustomParse = true;
        } else {
            if (Tok() == tkString)
                rec.Body.Group = SingleGroup(String(true));
            else {
                rec.Body.Value = RecogniserNumber(Expression());
                rec.Body.NotGroup = true;
            }
            if (Tok() == tkQuestion) {
                rec.Body.First = true;
                Next();
            }
            if (Tok() == tkMatch) {
                Next();
                Expect(tkLParen, "'(' expected");
                rec.End.Value = int32_t(Expression());
                Expect(tkRParen, "')' expected");
                rec.End.NotGroup = true;
                rec.End.Custom = true;
                t_.UsesCustomParse = true;
            } else if (Tok() == tkString) {
                GroupsEnd(String(true), rec.End);
            } else {
                // Unlike in a handler, the end is required here, so a number in this place can be
                // read as a recogniser without ambiguity.
                rec.End.Value = RecogniserNumber(Expression());
                rec.End.NotGroup = true;
            }
            rec.End.Include = Expression() != 0;
        }
    } else {
        // A leading number must name a recogniser class. The characters that start the token come
        // from the class, and no body or end is read.
        const int32_t cls = int32_t(Expression());
        if (!IsRecogniserClass(cls))
            Error("Script syntax error");
        startGroup.AddSet(RecogniserClassStartSet(cls));
        rec.Start.Group = Register(startGroup);
        rec.Start.NotGroup = true;
        rec.Start.Value = cls;
    }
    rec.ValidStates = baseStates;
    // Listed states are added to the base states and do not replace them: "[4]" outside a state
    // block gives {0, 4}.
    if (Tok() == tkLBracket)
        rec.ValidStates |= StateSet();
    // The state record is shared by all rules that yield this token, so the states are merged and
    // an earlier rule's states are kept.
    if (TStateRecord* record = t_.StateRecords[rec.Token].get())
        record->Valid |= rec.ValidStates;
    else
        t_.StateRecordFor(rec.Token).Valid = rec.ValidStates;
    // Looking a rule up by its first character then needs no search. Each start character owns a
    // separate copy of the record: a group of a, b and c fills entries 97, 98 and 99.
    for (int c = 0; c < 256; ++c) {
        if (!startGroup.Contains(uint8_t(c)))
            continue;
        // Two rules in one table may not share a start character. The same character can still be
        // used in the table of another state.
        if (table[size_t(c)])
            Error("Ambigious start set in %%token table");
        table[size_t(c)] = std::make_unique<TTokenRecord>(rec);
    }
}

// ---- %%map and %%effects ----

void TSchemeCompiler::Map()
{
    Section(tkMap, [&] {
        if (!StartsExpression(Tok()))
            return false;
        // Token and style follow each other without a separator: "10 3" gives token 10 the style
        // 3. A plus or minus between them would join them into one expression.
        const uint8_t token = ByteExpression();
        const uint8_t style = ByteExpression();
        set_.SetStyleIndex(token, style);
        return true;
    });
}

void TSchemeCompiler::Effects()
{
    Section(tkEffects, [&] {
        if (!StartsExpression(Tok()))
            return false;
        const uint8_t style = ByteExpression();
        // The capitalisation is reset first, so an entry that lists none of the codes 99..102 ends
        // up with 0.
        set_.SetCapitalisation(style, 0);
        TQP_StyleEntry entry;
        // Beside the font styles, 99..102 set the style's capitalisation.
        FontStyleList([&](uint32_t v) {
            // Codes 100 and 101 stand for 2 and 1, not in counting order, so the mapping must stay
            // explicit. If several are listed, the last one holds.
            if (v == 99)
                set_.SetCapitalisation(style, 0);
            else if (v == 100)
                set_.SetCapitalisation(style, 2);
            else if (v == 101)
                set_.SetCapitalisation(style, 1);
            else if (v == 102)
                set_.SetCapitalisation(style, 3);
            else if (v <= 7)
                entry.FontStyle |= uint8_t(1u << v);
        });
        entry.ForeColor = int32_t(Expression());
        // Here the star comes after the colour it belongs to, whereas Colour expects it in
        // brackets before the colour.
        if (Tok() == tkStar) {
            entry.ForeDefault = true;
            Next();
        }
        entry.BackColor = int32_t(Expression());
        if (Tok() == tkStar) {
            entry.BackDefault = true;
            Next();
        }
        // The string is looked at without being consumed. Any other text stays current, ends the
        // section and is then refused by Run.
        if (Tok() == tkString && LowerCaseAscii(sc_.StringValue()) == "hotspot") {
            entry.Hotspot = true;
            Next();
        }
        // Style 0 is exempt and may be given again, the later entry replacing the earlier one.
        // Other styles can be set once.
        if (style != 0 && set_.GetTokenStyle(style).Used)
            Error("Duplicate %%effect entry");
        entry.Used = true;
        set_.SetTokenStyle(style, entry);
        return true;
    });
}

// ---- %%states and %%containers ----

void TSchemeCompiler::States(bool containers)
{
    // The two sections share this code but not their heading, so a containers heading ends a
    // states section and the other way round.
    const int32_t own = containers ? tkContainers : tkStates;
    Section(own, [&] {
        if (!StartsExpression(Tok()))
            return false;
        const uint8_t token = ByteExpression();
        uint8_t flags = 0;
        if (!containers && (Tok() == tkPush || Tok() == tkPop)) {
            // A push or pop in front of the parentheses takes effect before the state change; one
            // after them, read below, takes effect after it.
            flags = Tok() == tkPush ? sfPushBefore : sfPopBefore;
            Next();
        }
        // The record may already exist from words, tokens or the sibling section. What is read
        // here is added to it, and its valid states are left alone.
        TStateRecord& record = t_.StateRecordFor(token);
        Expect(tkLParen, "'(' expected");
        while (Tok() == tkPlus || Tok() == tkMinus) {
            const bool add = Tok() == tkPlus;
            Next();
            bool isSet = false;
            // Each sign applies to one set or state: "(+[1, 2] -3)" adds 1 and 2 and removes 3.
            const TStateSet states = SetOrSingle(isSet);
            (add ? record.Add : record.Remove) |= states;
        }
        Expect(tkRParen, "')' expected");
        // This looks at the record as a whole, so changes from an earlier entry for the same token
        // count too.
        record.NoChange = record.Add.IsEmpty() && record.Remove.IsEmpty();
        if (!containers && (Tok() == tkPush || Tok() == tkPop)) {
            // A push or pop here overwrites one read before the parentheses, so a token carries a
            // single stack action.
            flags = Tok() == tkPush ? sfPushAfter : sfPopAfter;
            Next();
            if (flags == sfPopAfter) {
                // With a pop after the token, the changes in the parentheses are dropped and the
                // record counts as making no change.
                record.Add = TStateSet();
                record.Remove = TStateSet();
                record.NoChange = true;
            }
        }
        // An entry without push or pop leaves a flag set by an earlier entry for the token as it
        // was.
        if (flags)
            record.Flags = flags;
        if (containers)
            record.Container = true;
        return true;
    });
}

// ---- %%keys, %%autoreplace, %%templates ----

uint16_t TSchemeCompiler::KeyShortcut(bool allowModifiers)
{
    uint16_t modifiers = 0;
    if (allowModifiers && Tok() == tkLBracket) {
        Next();
        while (Tok() == tkShift || Tok() == tkCtrl || Tok() == tkAlt) {
            // Each modifier is one bit above the low byte that holds the key, so repeating one has
            // no effect. Shift and Ctrl with "a" give 8192 + 16384 + 65 = 24641.
            modifiers |= Tok() == tkShift ? 8192 : Tok() == tkCtrl ? 16384 : 32768;
            Next();
            if (Tok() == tkComma)
                Next();
        }
        Expect(tkRBracket, "']' expected");
    }
    int32_t key;
    if (Tok() == tkString) {
        const std::string text = sc_.StringValue();
        if (text.size() != 1)
            Error("Single character specifier expected");
        // Letters are stored in upper case. The cast to uint8_t keeps characters above 127 from
        // becoming negative and failing the range check below.
        key = uint8_t(UpCaseChar(text[0]));
        Next();
    } else if (StartsExpression(Tok())) {
        key = int32_t(Expression());
    } else {
        Error("Key specification required");
    }
    return uint16_t(RangeChecked(uint32_t(key), 0, 255) + modifiers);
}

void TSchemeCompiler::Keys()
{
    TKeyboardActionContoller& keys = set_.KeyController();
    // The list is cleared on entry to the reader, not for each heading, so a keys section that
    // follows some other section discards the keys of an earlier one.
    keys.Clear();
    std::set<int32_t> named;
    Section(tkKeys, [&] {
        if (Tok() == tkExtendsDefault) {
            Next();
            keys.Assign(DefaultKeyController());
            return true;
        }
        if (!StartsExpression(Tok()))
            return false;
        const int32_t action = RangeChecked(Expression(), 0, kLastActionCode);
        // The first mention of an action drops the keys it already has, such as those taken from
        // the default set. Later mentions in the section add to the new ones.
        if (named.insert(action).second) {
            uint16_t first = 0, second = 0;
            // The guard bounds the loop even if a removal should leave the key in place. With two
            // keys it removes both while guard is 2 and 1, and the search at 0 finds nothing.
            for (int guard = keys.KeyCount(action); guard >= 0 && keys.FindFirstKey(action, first, second); --guard)
                keys.RemoveKey(first, second);
        }
        if (Tok() == tkLParen) {
            Next();
            for (;;) {
                // A bar separates alternatives and a comma adds a second key, which takes no
                // modifiers. Ctrl with "K", then "B", is stored as 16459 and 66; a shortcut
                // without a second key stores 0 for it.
                const uint16_t first = KeyShortcut(true);
                uint16_t second = 0;
                if (Tok() == tkComma) {
                    Next();
                    second = KeyShortcut(false);
                }
                keys.AddKey(first, second, action);
                if (Tok() != tkBar)
                    break;
                Next();
            }
            Expect(tkRParen, "')' expected");
        }
        // The name is optional and can be given without any keys, which leaves the action with a
        // name but no shortcut of its own.
        if (Tok() == tkString) {
            const std::string name = String(false);
            if (name.empty())
                Error("Key function name cannot be blank");
            keys.SetActionName(action, name);
        }
        return true;
    });
}

void TSchemeCompiler::AutoReplace()
{
    TAutoReplace& list = set_.AutoReplace();
    // As with the keys, a later separate section starts from an empty list.
    list.Clear();
    Section(tkAutoReplace, [&] {
        if (Tok() == tkActionKeys) {
            Next();
            Expect(tkEquals, "'=' expected");
            // The activation keys are passed on raw, with their escapes as written, while the
            // words and replacements below are decoded.
            list.SetActivationKeys(String(true));
            return true;
        }
        if (Tok() == tkString) {
            const std::string word = String(false);
            Expect(tkEquals, "'=' expected");
            list.AddReplacement(word, String(false));
            return true;
        }
        return false;
    });
}

void TSchemeCompiler::Templates()
{
    TCodeTemplates& list = set_.Templates();
    list.Clear();
    Section(tkTemplates, [&] {
        if (Tok() == tkHotKey) {
            Next();
            Expect(tkEquals, "'=' expected");
            Expect(tkLParen, "'(' expected");
            // The shortcut shares its syntax and encoding with the keys section, but a second key
            // is not accepted here.
            list.HotKey = KeyShortcut(true);
            Expect(tkRParen, "')' expected");
            return true;
        }
        if (Tok() == tkString) {
            const std::string name = String(false);
            // The description stays empty when no parentheses follow the name.
            std::string description;
            if (Tok() == tkLParen) {
                Next();
                description = String(false);
                Expect(tkRParen, "')' expected");
            }
            Expect(tkEquals, "'=' expected");
            list.AddTemplate(name, description, String(false));
            return true;
        }
        return false;
    });
}

// ---- %%TriggerContexts ----

void TSchemeCompiler::TriggerContexts()
{
    Section(tkTriggerContexts, [&] {
        // The words for on and seek-to are optional, so an entry can consist of the trigger value
        // and its list alone.
        if (Tok() != tkOn && !StartsExpression(Tok()))
            return false;
        if (Tok() == tkOn)
            Next();
        const uint8_t trigger = ByteExpression();
        if (Tok() == tkSeekTo)
            Next();
        // Entries for the same trigger share one record. Its tokens accumulate, and giving states
        // again to a token that already has them raises in TokenStates.
        if (!t_.Triggers[trigger])
            t_.Triggers[trigger] = std::make_unique<TTriggerRecord>();
        TTriggerRecord& record = *t_.Triggers[trigger];
        TokenStates(record.States, &record.Tokens);
        return true;
    });
}

} // namespace

// Nothing is cleared here beyond the lists that individual sections reset. The caller must empty
// the tables first, because content from an earlier script would be reported as duplicates. If
// this raises, the tables are partly filled and the closing defaults from Run are not applied.
void CompileScheme(TSchemeTables& tables, TQP_Settings& settings, TSyntaxKeywords& keywords, TStream& script,
                   const std::string& includeFolder)
{
    TSchemeCompiler compiler(tables, settings, keywords, script, includeFolder);
    compiler.Run();
}
