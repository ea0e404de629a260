/*
 * Scanner of the scheme script language: it turns script text into keyword, string and number
 * tokens. Next is built on ReadToken, which first calls SkipBlanks; that is where comments,
 * directives, includes and macros are handled, so the token code does not see them. Macros and
 * included files are pushed as new texts on a stack, and Cur drops back to the outer text when one
 * runs out. Conditional parts are tracked by a skipping flag and a stack of saved flags. Strings
 * are kept raw while scanning and decoded on request.
 */
#include "editor/core/scheme/compiler/qlp_compiler.h"
#include "editor/core/scheme/scheme_recognisers.h"
#include "platform/safe_file.h"
#include "platform/strutil.h"
#include <filesystem>

namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsIdentStart(char c) { return IsLetter(c) || c == '_'; }

struct KeywordEntry {
    const char* Word;
    int32_t Code;
};

// Words, section names and operators share one table, so ReadToken recognises them with a single
// match. Two spellings may carry the same code, as "%%handler" and "%%handlers" do.
const KeywordEntry kKeywords[] = {
    {"%%language", tkLanguage}, {"%%words", tkWords}, {"%%handler", tkHandlers}, {"%%handlers", tkHandlers},
    {"%%tokens", tkTokens}, {"%%map", tkMap}, {"%%effects", tkEffects}, {"%%states", tkStates},
    {"%%containers", tkContainers}, {"%%keys", tkKeys}, {"%%autoreplace", tkAutoReplace},
    {"%%templates", tkTemplates}, {"%%kwTables", tkKwTables}, {"%%TriggerContexts", tkTriggerContexts},
    {"name", tkName}, {"case", tkCase}, {"options", tkOptions}, {"exampletext", tkExampleText},
    {"editablestyles", tkEditableStyles}, {"wordwrapcolumn", tkWordWrapColumn}, {"gutter", tkGutter},
    {"anchor", tkAnchor}, {"indentstep", tkIndentStep}, {"wrapoverride", tkWrapOverride},
    {"startstate", tkStartState}, {"seltextcolor", tkSelTextColor}, {"seltextback", tkSelTextBack},
    {"rightmargin", tkRightMargin}, {"fontname", tkFontName}, {"fontsize", tkFontSize},
    {"tabcolumns", tkTabColumns}, {"tabdefault", tkTabDefault}, {"contextstates", tkContextStates},
    {"boundstates", tkBoundStates}, {"guttercolor", tkGutterColor}, {"margincolor", tkMarginColor},
    {"marginwidth", tkMarginWidth}, {"fontcharset", tkFontCharset}, {"GutterFontName", tkGutterFontName},
    {"GutterFontSize", tkGutterFontSize}, {"GutterFontColor", tkGutterFontColor},
    {"GutterFontStyle", tkGutterFontStyle},
    {"InState", tkInState}, {"shift", tkShift}, {"ctrl", tkCtrl}, {"alt", tkAlt}, {"match", tkMatch},
    {"actionkeys", tkActionKeys}, {"hotkey", tkHotKey}, {"forstate", tkForState}, {"endswith", tkEndsWith},
    {"is", tkIs}, {"push", tkPush}, {"pop", tkPop}, {"or", tkOr}, {"ExtendsDefault", tkExtendsDefault},
    {"on", tkOn}, {"seekto", tkSeekTo},
    {"=", tkEquals}, {"(", tkLParen}, {")", tkRParen}, {",", tkComma}, {"+", tkPlus}, {"-", tkMinus},
    {"[", tkLBracket}, {"]", tkRBracket}, {"?", tkQuestion}, {"|", tkBar}, {"*", tkStar},
    {"..", tkDotDot}, {"+=", tkPlusEquals},
};

struct MacroEntry {
    const char* Name;
    int64_t Value;
};

// The numbers are stored as decimal text and scanned again when the name is used: clRed becomes
// "255" and comes out as a number token. Colours have red in the lowest byte, so clBlue is
// 0xFF0000.
const MacroEntry kMacros[] = {
    {"pt_DEFAULT", 0}, {"_use_", 1}, {"_discard_", 0}, {"__insensitive", 0}, {"__sensitive", 1},
    {"_edge", 0}, {"_default_gutter", 34}, {"_DEFAULT_START_ANCHOR", 0}, {"__DEFAULT_OPTIONS", 0x3FFDBFC},
    {"_PASCAL_CHAR", 0}, {"_WEB_CHAR", 1}, {"_ORIGINAL_CHAR", 2},
    {"__OPT_LINE_NUMBERS", 1}, {"__OPT_APPLY_CAPITALIZATION", 2}, {"__OPT_TRIPLE_CLICK_SELECT_LINE", 4},
    {"__OPT_END_IGNORES_TRAILSPACE", 8}, {"__OPT_SYNTAX_HIGHLIGHT", 16}, {"__OPT_PRINT_WRAP", 32},
    {"__OPT_PRINT_LINENOS", 64}, {"__OPT_PRINT_FILENAME", 128}, {"__OPT_PRINT_DATE", 256},
    {"__OPT_PRINT_PAGENOS", 512}, {"__OPT_WORDWRAP", 1024}, {"__OPT_AUTOINDENT", 2048},
    {"__OPT_TABCOLUMN", 4096}, {"__OPT_WRAP_OVERRIDE", 8192}, {"__WORD_SELECT", 16384},
    {"__OPT_SHOW_RIGHT_MARGIN", 32768}, {"__OPT_SHOW_RMARGIN", 32768}, {"__OPT_SHOW_GUTTER", 65536},
    {"__OPT_SHOW_WRAPCOLUMN", 131072}, {"__OPT_TITLE_AS_FILENAME", 262144},
    {"__OPT_PROCESS_DROP_FILES", 524288}, {"__OPT_BLOCK_CURSOR", 1048576}, {"__OPT_WRAP_GLYPH", 2097152},
    {"__OPT_COLUMN_TRACK", 4194304}, {"__OPT_USE_TAB", 8388608}, {"__OPT_SMART_FILL", 16777216},
    {"__OPT_OLE_DRAG_SOURCE", 33554432}, {"__OPT_SHOW_CONTROL_CHARS", 67108864},
    {"__OPT_CARET_AFTER_EOL", 134217728},
    {"__STD_IDENTIFIER", ClassOfRecogniser(rnIdentifier)}, {"__STD_NUMBER_OR_FP", ClassOfRecogniser(rnNumber)},
    {"__STD_PASCALSTRING", ClassOfRecogniser(rnPascalString)}, {"__STD_C_STRING", ClassOfRecogniser(rnCString)},
    {"__STD_C_CHAR", ClassOfRecogniser(rnCChar)},
    {"__STD_C_NUMBER_OR_FP_SIGNED", ClassOfRecogniser(rnSignedNumber)},
    {"__STD_NUMBER", ClassOfRecogniser(rnDigits)}, {"__STD_MAIL_URL", ClassOfRecogniser(rnMailUrl)},
    {"__STD_HTML_STRING", ClassOfRecogniser(rnHtmlString)},
    {"__STD_JS_LINE_COMMENT", ClassOfRecogniser(rnJsLineComment)},
    {"__STD_C_STRING_SQ", ClassOfRecogniser(rnCStringSingleQuoted)},
    {"fsBold", 0}, {"fsItalic", 1}, {"fsUnderline", 2}, {"fsStrikeout", 3},
    {"Unchanged", 99}, {"Uppercase", 100}, {"Lowercase", 101}, {"InitialCap", 102},
    {"clBlack", 0x000000}, {"clMaroon", 0x000080}, {"clGreen", 0x008000}, {"clOlive", 0x008080},
    {"clNavy", 0x800000}, {"clPurple", 0x800080}, {"clTeal", 0x808000}, {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF}, {"clLime", 0x00FF00}, {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000}, {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00}, {"clWhite", 0xFFFFFF},
    {"clDkGray", 0x808080}, {"clLtGray", 0xC0C0C0},
    {"caLEFT", 0}, {"caRIGHT", 1}, {"caLINEHOME", 2}, {"caLINEEND", 3}, {"caUP", 4}, {"caDOWN", 5},
    {"caPAGEUP", 6}, {"caPAGEDOWN", 7}, {"caWORDLEFT", 8}, {"caWORDRIGHT", 9}, {"caDOCSTART", 10},
    {"caDOCEND", 11}, {"caCUT", 12}, {"caCOPY", 13}, {"caPASTE", 14}, {"caDELETE", 15},
    {"caBACKSPACE", 16}, {"caBLOCKIND", 17}, {"caBLOCKUND", 18}, {"caINSTOGGLE", 19},
    {"caDELETELINE", 40}, {"caUNDO", 41}, {"caREDO", 42}, {"caDELPREVWORD", 43}, {"caPRINTSEL", 44},
    {"caDELNEXTWORD", 45},
    {"LEFT", 37}, {"RIGHT", 39}, {"UP", 38}, {"DOWN", 40}, {"PGUP", 33}, {"PGDN", 34}, {"HOME", 36},
    {"END", 35}, {"DELETE", 46}, {"BACKSPACE", 8}, {"INSERT", 45}, {"None", 0},
    {"ANSI_CHARSET", 0}, {"DEFAULT_CHARSET", 1}, {"SYMBOL_CHARSET", 2}, {"SHIFTJIS_CHARSET", 128},
    {"HANGEUL_CHARSET", 129}, {"GB2312_CHARSET", 134}, {"CHINESEBIG5_CHARSET", 136}, {"OEM_CHARSET", 255},
    {"JOHAB_CHARSET", 130}, {"HEBREW_CHARSET", 177}, {"ARABIC_CHARSET", 178}, {"GREEK_CHARSET", 161},
    {"TURKISH_CHARSET", 162}, {"THAI_CHARSET", 222}, {"EASTEUROPE_CHARSET", 238},
    {"RUSSIAN_CHARSET", 204}, {"MAC_CHARSET", 77}, {"BALTIC_CHARSET", 186},
};

} // namespace

// Line ends become a single CR, the character by which Step counts lines: "a", CR LF, "b", LF, "c"
// turns into "a", CR, "b", CR, "c".
std::string NormalizeScriptText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The scanner takes a zero byte as the end of a text, so anything behind the first one is
        // cut off here.
        if (c == '\0')
            break;
        if (c == '\n') {
            out += '\r';
        } else if (c == '\r') {
            out += '\r';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}

TQLP_Compiler::TQLP_Compiler(TStream& input, std::string includeFolder) : includeFolder_(std::move(includeFolder))
{
    const int64_t size = input.Remaining();
    // Checked before the buffer is sized, so an oversized script is refused without being loaded.
    if (size > kMaxSchemeScriptSize)
        Error("Script too large");
    std::string data;
    data.resize(size_t(size > 0 ? size : 0));
    if (size > 0)
        input.ReadBuffer(data.data(), size);
    script_ = std::make_shared<const std::string>(NormalizeScriptText(data));
    current_ = script_;
    // text_ is a bare pointer into the string current_ holds. The two must change together, as
    // they do in PushText and PopText.
    text_ = current_->c_str();
    // The stores must be filled before SkipBlanks below, which already expands macros and runs
    // directives standing at the top of the script. A script error can therefore be raised from
    // the constructor.
    FillStores();
    line_ = 0;
    column_ = 0;
    SkipBlanks();
}

namespace {

TWordStore BuildKeywordStore()
{
    TWordStore store;
    for (const KeywordEntry& k : kKeywords)
        store.AddValue(k.Word, k.Code);
    return store;
}

TWordStore BuildMacroStore()
{
    TWordStore store;
    for (const MacroEntry& m : kMacros)
        store.AddText(m.Name, std::to_string(m.Value));
    for (const char* v : {"ver200", "ver400", "ver401"})
        store.AddText(v, v);
    // The bookmark actions take 20 to 29 for setting and 30 to 39 for going to one, filling the
    // gap in kMacros between caINSTOGGLE at 19 and caDELETELINE at 40.
    for (int i = 0; i < 10; ++i) {
        store.AddText(Format("caSETBOOKMARK%d", i), std::to_string(20 + i));
        store.AddText(Format("caGOTOBOOKMARK%d", i), std::to_string(30 + i));
    }
    // F1 becomes 112 and F12 becomes 123.
    for (int i = 1; i <= 12; ++i)
        store.AddText(Format("F%d", i), std::to_string(111 + i));
    return store;
}

} // namespace

void TQLP_Compiler::FillStores()
{
    // Built once; each compilation works on its own copy (the texts are shared and never changed).
    static const TWordStore keywords = BuildKeywordStore();
    static const TWordStore macros = BuildMacroStore();
    keywords_ = keywords;
    macros_ = macros;
}

void TQLP_Compiler::Error(const std::string& message) const
{
    // Line and column are counted from 0 and shown from 1. They are not saved in a frame, so they
    // run on through macro and include text.
    throw EQLP_COMP_ERROR(Format("** ERROR near line %d, Column %d: %s", line_ + 1, column_ + 1, message.c_str()));
}

char TQLP_Compiler::Cur()
{
    // Finished texts are popped here, which hides their ends from the callers: a zero byte comes
    // back only at the end of the script itself. A loop is needed because several nested texts can
    // end at the same point.
    while (text_[pos_] == '\0' && !expansion_.empty())
        PopText();
    return text_[pos_];
}

void TQLP_Compiler::Step()
{
    const char c = Cur();
    // Standing still at the end keeps pos_ from running past the closing zero byte.
    if (c == '\0')
        return;
    ++pos_;
    if (c == '\r') {
        ++line_;
        column_ = 0;
    } else {
        ++column_;
    }
}

std::string TQLP_Compiler::ReadIdentText()
{
    const size_t start = pos_;
    // Reads text_ directly and not through Cur, so a name ends with the text it began in: the last
    // letters of a macro do not join up with what follows its use.
    while (TWordStore::IsIdentChar(text_[pos_]))
        ++pos_;
    column_ += int32_t(pos_ - start);
    return std::string(text_ + start, pos_ - start);
}

void TQLP_Compiler::PushText(std::string name, std::shared_ptr<const std::string> text, std::string folder)
{
    // A name stays in expanding_ while its text is being read, so a macro that leads back to
    // itself, even through others, is stopped here. File names carry a prefix that no macro name
    // can begin with, so the two kinds do not clash.
    if (expanding_.count(name))
        Error(Format("Recursive expansion of macro '%s'", name.c_str()));
    // An empty folder marks a macro, any other an included file. PopText does not lower these
    // totals, so they limit the whole compilation. That also stops growth without recursion: 30
    // macros, each using the one before twice, would give about a thousand million copies.
    if (folder.empty()) {
        macroText_ += int64_t(text->size());
        if (macroText_ > kMaxMacroText)
            Error("Macro expansion too large");
    } else {
        includedText_ += int64_t(text->size());
        if (includedText_ > kMaxIncludedText)
            Error("Included text too large");
    }
    expanding_.insert(name);
    Frame f;
    f.Name = std::move(name);
    f.Folder = std::move(folder);
    // Moving the outer text into the frame keeps it alive until PopText restores it. pos_ is saved
    // as it stands, so it must already be past the macro name or the directive.
    f.SavedText = std::move(current_);
    f.SavedPos = pos_;
    expansion_.push_back(std::move(f));
    current_ = std::move(text);
    text_ = current_->c_str();
    pos_ = 0;
}

void TQLP_Compiler::PopText()
{
    Frame& f = expansion_.back();
    if (!f.Folder.empty())
        --includeDepth_;
    current_ = std::move(f.SavedText);
    pos_ = f.SavedPos;
    text_ = current_->c_str();
    // f refers to the frame itself, so its name has to be used before pop_back destroys it.
    expanding_.erase(f.Name);
    expansion_.pop_back();
}

void TQLP_Compiler::SkipBlanks()
{
    for (;;) {
        const char c = Cur();
        const uint8_t u = uint8_t(c);
        if (c == '\t' || c == ' ' || u == 160) {
            Step();
        } else if (c == '\r') {
            Step();
        } else if (c == '\n') {
            ++pos_;
        } else if (c == '#' && !(flags_ & kInDirective)) {
            // The word is looked at without moving pos_. If it is not a known directive, the "#"
            // stays where it is and is left to ReadToken.
            size_t p = pos_ + 1;
            while (IsLetter(text_[p]))
                ++p;
            if (p == pos_ + 1)
                return;
            const std::string word(text_ + pos_ + 1, p - pos_ - 1);
            if (word != "define" && word != "ifdef" && word != "ifndef" && word != "else" && word != "endif" &&
                word != "include")
                return;
            column_ += int32_t(p - pos_);
            pos_ = p;
            // While this flag is set, the SkipBlanks calls made by the directives neither expand
            // macros nor start another directive. #ifdef thus sees the name itself and not its
            // value.
            flags_ |= kInDirective;
            Directive(word);
            flags_ &= uint8_t(~kInDirective);
        } else if (c == '/' && Peek1() == '*') {
            Step();
            Step();
            bool star = true; // the "*" of "/*" may already start the closing run
            for (;;) {
                const char d = Cur();
                // A comment left open runs to the end of the script without an error.
                if (d == '\0')
                    break;
                Step();
                if (d == '/' && star)
                    break;
                star = d == '*';
            }
        } else if (c == '/' && Peek1() == '/') {
            // Stops in front of the line end, which the next turn of the loop steps over and
            // counts.
            while (Cur() != '\r' && Cur() != '\0')
                Step();
        } else if (IsIdentStart(c) && !(flags_ & (kInDirective | kSkipping))) {
            const size_t start = pos_;
            const int32_t startColumn = column_;
            const std::string word = ReadIdentText();
            // The loop goes on inside the pushed text, so macros within macros are expanded too
            // and an empty one simply vanishes. If the word is no macro, the position is put back
            // for ReadToken to read it again.
            if (auto text = macros_.FindText(word)) {
                PushText(LowerCaseAscii(word), std::move(text), std::string());
            } else {
                pos_ = start;
                column_ = startColumn;
                return;
            }
        } else {
            return;
        }
    }
}

void TQLP_Compiler::Directive(const std::string& word)
{
    if (word == "define") {
        DefineDirective();
    } else if (word == "ifdef" || word == "ifndef") {
        IfDirective(word == "ifdef");
    } else if (word == "else") {
        // The saved flags tell whether the surrounding text is live. If so, #else flips the state;
        // inside a skipped block nothing changes, so neither branch comes alive. An #else without
        // an open condition has no effect.
        if (!conditions_.empty() && !(conditions_.back() & kSkipping))
            flags_ ^= kSkipping;
    } else if (word == "endif") {
        if (!conditions_.empty()) {
            // The saved flags were stored without kInDirective, so it is added back while the
            // directive is still being handled.
            flags_ = uint8_t(conditions_.back() | kInDirective);
            conditions_.pop_back();
        }
    } else if (word == "include") {
        if (!(flags_ & kSkipping))
            IncludeDirective();
    }
}

void TQLP_Compiler::DefineDirective()
{
    const bool skipping = flags_ & kSkipping;
    if (skipping) {
        // Skipped text: the line is read but defines nothing.
        while (Cur() != '\r' && Cur() != '\0')
            Step();
        return;
    }
    SkipBlanks();
    if (!IsIdentStart(Cur()))
        Error("Macro name expected");
    const std::string name = ReadIdentText();
    // Reads on within the same text and stops at the line end, so a name with nothing behind it
    // gets an empty value.
    while (text_[pos_] == ' ' || text_[pos_] == '\t' || uint8_t(text_[pos_]) == 160) {
        ++pos_;
        ++column_;
    }
    const size_t start = pos_;
    while (text_[pos_] != '\r' && text_[pos_] != '\0')
        ++pos_;
    column_ += int32_t(pos_ - start);
    // The value is kept as written. Macros inside it are looked up when it is used, not here.
    const std::string value = TrimRight(std::string_view(text_ + start, pos_ - start));
    // A name defined as itself, letter case aside, would fail as recursive on its first use, so it
    // is not added.
    if (!SameTextAscii(name, value))
        macros_.AddText(name, value);
}

void TQLP_Compiler::IfDirective(bool ifdef)
{
    // Pushed in skipped text as well, so that a nested #endif closes its own condition and not the
    // outer one.
    conditions_.push_back(uint8_t(flags_ & ~kInDirective));
    if (flags_ & kSkipping)
        return;
    SkipBlanks();
    if (!IsIdentStart(Cur()))
        Error("Macro name expected after #ifdef");
    const std::string name = ReadIdentText();
    const bool defined = macros_.Contains(name);
    if (ifdef ? !defined : defined)
        flags_ |= kSkipping;
}

std::string TQLP_Compiler::IncludeBaseFolder() const
{
    // Searched from the innermost text outwards. Macro frames have no folder and are passed over,
    // so an #include met in a macro counts from the file that uses it.
    for (auto f = expansion_.rbegin(); f != expansion_.rend(); ++f)
        if (!f->Folder.empty())
            return f->Folder;
    return includeFolder_;
}

void TQLP_Compiler::IncludeDirective()
{
    SkipBlanks();
    const char open = Cur();
    if (open != '"' && open != '<')
        Error("#include filename not enclosed in \"...\" or <...>");
    const char close = open == '<' ? '>' : '"';
    Step();
    std::string name;
    for (;;) {
        const char c = text_[pos_];
        if (c == '\r' || c == '\0')
            Error(Format("#include filename missing terminating %c", close));
        ++pos_;
        ++column_;
        if (c == close)
            break;
        name += c;
    }
    namespace fs = std::filesystem;
    // Angle includes come from the include folder, quoted ones from the including script's folder.
    const std::string base = open == '<' ? includeFolder_ : IncludeBaseFolder();
    fs::path path(name);
    if (!path.is_absolute() && !base.empty())
        path = fs::path(base) / path;
    const std::string shown = path.string();
    std::error_code ec;
    // Resolves links and ".." and fails if the file does not exist. One file reached by two paths
    // gets the same name, which lets PushText catch a file that includes itself.
    const fs::path canonical = fs::canonical(path, ec);
    std::string data;
    bool ok = !ec && !name.empty();
    if (ok) {
        try {
            data = ReadWholeFile(canonical.string(), kMaxSchemeScriptSize);
        } catch (const Exception&) {
            ok = false;
        }
    }
    if (!ok)
        Error(Format("Unable to open #include file %c%s%c", open, shown.c_str(), close));
    if (includeDepth_ >= kMaxIncludeDepth)
        Error("#include files nested too deeply");
    std::string folder = canonical.parent_path().string();
    // An empty folder would make PushText and PopText take the file for a macro, so one is filled
    // in.
    if (folder.empty())
        folder = "/";
    PushText("-file-: " + canonical.string(), std::make_shared<const std::string>(NormalizeScriptText(data)),
             std::move(folder));
    // Raised after PushText, so a push that fails leaves the depth as it was. PopText lowers it
    // when the file ends.
    ++includeDepth_;
}

void TQLP_Compiler::ReadString()
{
    Step(); // the opening apostrophe
    // raw_ collects the text with its escapes untouched; DecodeString resolves them later. A line
    // end inside the string is kept as a CR, and a string left open ends with the script.
    raw_.clear();
    for (;;) {
        const char c = Cur();
        if (c == '\0')
            break;
        if (c == '\'') {
            Step();
            if (Cur() == '\'')
                Step();
            break;
        }
        if (c == '\\') {
            Step();
            const char d = Cur();
            if (d == '\r') {
                // A line continuation: the line end and the next line's indent go, and one backslash
                // standing first on it.
                Step();
                while (Cur() != '\0' && (uint8_t(Cur()) <= 32 || uint8_t(Cur()) == 160))
                    Step();
                if (Cur() == '\\')
                    Step();
                continue;
            }
            // The backslash and the character after it are taken together, so an escaped
            // apostrophe does not end the string.
            raw_ += '\\';
            if (d == '\0')
                break;
            raw_ += d;
            Step();
            continue;
        }
        raw_ += c;
        Step();
    }
}

int32_t TQLP_Compiler::ReadToken()
{
    SkipBlanks();
    const char c = Cur();
    if (c == '\0')
        return token_ = tkEnd;
    size_t p = pos_;
    // Keywords are tried before strings, numbers and names. SkipBlanks and Cur have dropped any
    // finished text by now, so text_ and pos_ can be used directly.
    const int32_t code = keywords_.MatchAt(text_, p);
    if (code >= 0) {
        column_ += int32_t(p - pos_);
        pos_ = p;
        return token_ = code;
    }
    // In a skipped part text is passed one character at a time, apart from keywords, so odd
    // characters or an open string there raise no error. SkipBlanks above still sees the #else or
    // #endif that ends it.
    if (flags_ & kSkipping) {
        Step();
        return token_ = tkNone;
    }
    if (c == '\'') {
        ReadString();
        return token_ = tkString;
    }
    if (IsDigit(c)) {
        // Unsigned arithmetic makes a number that is too long wrap around instead of overflowing:
        // 4294967296 gives 0.
        uint32_t v = 0;
        while (IsDigit(text_[pos_])) {
            v = v * 10u + uint32_t(text_[pos_] - '0');
            ++pos_;
            ++column_;
        }
        number_ = v;
        return token_ = tkNumber;
    }
    if (IsIdentStart(c)) {
        // SkipBlanks has expanded known macros by now, so a name that gets here is neither a macro
        // nor a keyword, and Next reports it.
        ident_ = ReadIdentText();
        return token_ = tkIdentifier;
    }
    badChar_ = c;
    Step();
    return token_ = tkBadChar;
}

int32_t TQLP_Compiler::Next()
{
    ReadToken();
    // Reading a token can itself change the flag, because SkipBlanks runs directives. The first
    // token after the closing #endif is therefore returned, while one read just after a failed
    // #ifdef is dropped. An unclosed condition ends in tkEnd.
    while ((flags_ & kSkipping) && token_ != tkEnd)
        ReadToken();
    if (token_ == tkIdentifier)
        Error("Identifier \"" + ident_ + "\" Unknown");
    if (token_ == tkBadChar)
        Error(Format("Unknown character in input stream: #$%.2X", unsigned(uint8_t(badChar_))));
    return token_;
}

std::string TQLP_Compiler::StringValue() const
{
    return DecodeString(raw_);
}

std::string TQLP_Compiler::DecodeString(const std::string& raw)
{
    std::string out;
    auto hexValue = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        // A lone backslash at the very end is dropped.
        if (++i >= raw.size())
            break;
        c = raw[i];
        switch (LowCaseChar(c)) {
        case 'b': out += char(8); break;
        case 'e': out += char(27); break;
        // \n gives CR (13) and \r gives LF (10), in line with the CR line ends of the normalised
        // script.
        case 'n': out += char(13); break;
        case 'r': out += char(10); break;
        case 's': out += char(32); break;
        case 't': out += char(9); break;
        case 'x': {
            if (i + 1 >= raw.size())
                break;
            uint32_t v = 0;
            // Takes as many hex digits as follow and keeps the low byte: \x41 gives "A", and so
            // does \x141.
            while (i + 1 < raw.size() && hexValue(raw[i + 1]) >= 0)
                v = v * 16u + uint32_t(hexValue(raw[++i]));
            out += char(uint8_t(v));
            break;
        }
        default:
            // An octal escape, also without a limit on digits: \101 gives 65, the letter "A". 8
            // and 9 are not octal and stand for themselves, like other characters without a
            // meaning here.
            if (c >= '0' && c <= '7') {
                uint32_t v = uint32_t(c - '0');
                while (i + 1 < raw.size() && raw[i + 1] >= '0' && raw[i + 1] <= '7')
                    v = v * 8u + uint32_t(raw[++i] - '0');
                out += char(uint8_t(v));
            } else {
                out += c;
            }
        }
    }
    // The result ends at the first zero byte, so "ab\0cd" comes out as "ab".
    const size_t nul = out.find('\0');
    if (nul != std::string::npos)
        out.resize(nul);
    return out;
}
