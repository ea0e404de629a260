/*
 * Checks the scanner half of TQLP_Compiler, from script text to tokens. Scan wraps a script in a
 * memory stream, pulls tokens with Next until tkEnd and renders them as one line of text, or
 * returns the text of the error that stopped it, so token streams and failures sit in the same
 * tables of expected strings. Err builds the error text those tables expect. String decoding is
 * tested directly on raw text, and the include test first writes a small folder tree that its
 * scripts then read.
 */
#include "editor/core/scheme/compiler/qlp_compiler.h"
#include "platform/strutil.h"
#include "test_support.h"
#include <gtest/gtest.h>
#include <filesystem>

namespace {

// Renders the tokens of a script as text: codes, numbers as n=, strings as their raw text.
std::string Scan(const std::string& script, const std::string& folder = std::string())
{
    // Construction and scanning share one try block, so an error replaces whatever was already
    // gathered: "12ab" yields the error about "ab" with no trace of the number 12.
    try {
        TMemoryStream ms(script);
        TQLP_Compiler c(ms, folder);
        std::string out;
        // The guard ends the loop after 1000 tokens, so a scanner that never reaches tkEnd gives a
        // failed comparison instead of a hanging test.
        for (int guard = 0; guard < 1000; ++guard) {
            const int32_t t = c.Next();
            if (t == tkEnd)
                break;
            if (!out.empty())
                out += ' ';
            // Number and RawString describe the token that Next has just returned, so they are
            // read before Next is called again.
            if (t == tkNumber)
                out += "n=" + std::to_string(c.Number());
            else if (t == tkString)
                out += "'" + c.RawString() + "'";
            else
                out += std::to_string(t);
        }
        return out;
    } catch (const EQLP_COMP_ERROR& e) {
        return e.what();
    }
}

// The column is the reading position when the error is raised, usually one past the offending
// text: "namex" has five characters and is reported at column 6. The directive errors for a
// missing macro name stop on the character itself, as with "#define 5" at column 9.
std::string Err(int line, int column, const std::string& message)
{
    return Format("** ERROR near line %d, Column %d: %s", line, column, message.c_str());
}

} // namespace

// Covers whole scripts rather than single tokens, because macros, conditionals and line counting
// depend on what came before in the text.
TEST(SchemeScanner, RawTokensOfScripts)
{
    struct Case { const char* script; std::string expected; };
    // Some results worth knowing before a change: 4294967297 is 2^32 + 1 and wraps to 1. "=+" is
    // two tokens, 25 and 38, while "+=" is the single token 105. A macro body is expanded when
    // used, so X may name X2 before X2 is defined. Skipped text is not split into tokens, so the
    // #endif inside 'str #endif' ends the skipping and the quote after it opens a new string that
    // runs to the end. Strings keep their escapes here, but a backslash at a line end joins the
    // lines and drops the leading blanks.
    const Case cases[] = {
        // comments
        {"/**/ 5", "n=5"},
        {"/***/ 5", "n=5"},
        {"/* a * b */ 5", "n=5"},
        {"/* * / */ 5", "n=5"},
        {"/* open to the end", ""},
        {"// line\r5 // more", "n=5"},
        {"/ 5", Err(1, 2, "Unknown character in input stream: #$2F")},
        // keywords, symbols and identifier rules
        {"%%LANGUAGE name Case", "20 21 22"},
        {"%%handler %%handlers %%TRIGGERCONTEXTS", "26 26 106"},
        {"+= =+ .. ( ) [ ] , ? | * -", "105 25 38 104 35 36 40 41 37 42 67 72 39"},
        {"namex", Err(1, 6, "Identifier \"namex\" Unknown")},
        {"name5", Err(1, 6, "Identifier \"name5\" Unknown")},
        {"name=5", "21 25 n=5"},
        {"\r\r  .", Err(3, 4, "Unknown character in input stream: #$2E")},
        {"12ab", Err(1, 5, "Identifier \"ab\" Unknown")},
        {"4294967297", "n=1"},
        // line ends in every form count lines
        {"1\n2\r\n3\r4 $", Err(4, 4, "Unknown character in input stream: #$24")},
        // macros
        {"#define name 7\rname names", Err(2, 12, "Identifier \"names\" Unknown")},
        {"#define name 7\rname", "n=7"},
        {"#define X 1 + X2\r#define X2 (2)\rX", "n=1 38 35 n=2 36"},
        {"#define x x\rx", Err(2, 2, "Identifier \"x\" Unknown")},
        {"#define Aa bB\r#define Bb aA\rAA", Err(3, 7, "Recursive expansion of macro 'aa'")},
        {"ver400", Err(1, 13, "Recursive expansion of macro 'ver400'")},
        {"#ifdef ver400 1 #endif", "n=1"},
        {"#define E\r E 3", "n=3"},
        {"#define A #define A 7\rA A", "n=7"},
        {"#define 5", Err(1, 9, "Macro name expected")},
        {"#ifdef (", Err(1, 8, "Macro name expected after #ifdef")},
        {"#ifndef\r\r 4", Err(3, 2, "Macro name expected after #ifdef")},
        {"#foo", Err(1, 2, "Unknown character in input stream: #$23")},
        {"#", Err(1, 2, "Unknown character in input stream: #$23")},
        // conditionals
        {"#ifdef X\r#ifdef Y\r1\r#endif\r2\r#else\r3\r#endif", "n=3"},
        {"#ifdef X\r#ifdef Y\r1\r#else\r2\r#endif\r#else 4 #endif 5", "n=4 n=5"},
        {"#ifndef X\r1\r#else\r2\r#endif", "n=1"},
        {"#ifdef clRed 1 #else 2 #endif", "n=1"},
        {"#define X\r#ifndef X 1 #else 2 #endif", "n=2"},
        {"#ifdef X 'str #endif' %%map #endif 6", "' %%map #endif 6'"},
        {"#ifdef X #define Y 1 \r#endif Y", Err(2, 9, "Identifier \"Y\" Unknown")},
        {"#ifdef X 1", ""},
        {"#else 1 #endif 2", "n=1 n=2"},
        // strings
        {"'a\\tb' 'x\\'y'", "'a\\tb' 'x\\'y'"},
        {"'abc'''x'", "'abc' 'x'"},
        {"'ab\\\r   \\cd' 1", "'abcd' n=1"},
        {"'ab\\\r\r  ef'", "'abef'"},
        {"'a\rb'", "'a\rb'"},
        {"'open", "'open'"},
        {"'end\\", "'end\\'"},
    };
    // EXPECT_EQ lets the remaining cases run after a failure, and the streamed script tells which
    // one failed.
    for (const Case& c : cases)
        EXPECT_EQ(Scan(c.script), c.expected) << c.script;
}

// DecodeString takes text as RawString delivers it, with the quotes gone and the escapes still in
// place, so no scanner is needed.
TEST(SchemeScanner, StringDecoding)
{
    struct Case { const char* raw; std::string decoded; };
    // The letters do not follow C: \n gives 0x0D and \r gives 0x0A. Numeric escapes keep the low 8
    // bits: octal 777 is 511, which becomes 0xFF, and \x4142 becomes 0x42, the letter B. A
    // backslash before another character yields that character, and a value of 0 cuts off the
    // rest, so "a\0b" decodes to "a".
    const Case cases[] = {
        {"\\b\\e\\n\\r\\s\\t", std::string("\x08\x1b\x0d\x0a\x20\x09")},
        {"\\B\\E\\N\\R\\S\\T", std::string("\x08\x1b\x0d\x0a\x20\x09")},
        {"\\101\\x41\\X41", "AAA"},
        {"\\777z", "\xFF" "z"},
        {"\\x4142", "B"},          // all hex digits count, kept in 8 bits
        {"\\q\\\\\\'", "q\\'"},
        {"ab\\x", "ab"},
        {"ab\\xg cd", "ab"},       // \x without digits is 0, which ends the value
        {"a\\0b", "a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TQLP_Compiler::DecodeString(c.raw), c.decoded) << c.raw;
}

// Pins the numbers behind the built-in names, since scripts use the names and a changed value
// would silently alter what they compile to.
TEST(SchemeScanner, PredefinedMacroValues)
{
    struct Case { const char* name; uint32_t value; };
    // The __OPT_ values are single bits meant to be joined with "or". __DEFAULT_OPTIONS, 67099644,
    // is all the bits below 67108864 (sum 67108863) less 1, 2, 1024 and 8192, so line numbers,
    // capitalization, word wrap and wrap override start switched off. Colours hold red in the
    // lowest byte: clRed is 255 and clBlue is 255 * 65536 = 16711680. The bookmark actions run in
    // order of their digit, so caSETBOOKMARK5 is 20 + 5.
    const Case cases[] = {
        {"pt_DEFAULT", 0}, {"_use_", 1}, {"_discard_", 0}, {"__insensitive", 0}, {"__sensitive", 1},
        {"_edge", 0}, {"_default_gutter", 34}, {"_DEFAULT_START_ANCHOR", 0}, {"__DEFAULT_OPTIONS", 67099644},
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
        {"__STD_IDENTIFIER", 10}, {"__STD_NUMBER_OR_FP", 11}, {"__STD_PASCALSTRING", 12},
        {"__STD_C_STRING", 13}, {"__STD_C_CHAR", 14}, {"__STD_C_NUMBER_OR_FP_SIGNED", 15},
        {"__STD_NUMBER", 16}, {"__STD_MAIL_URL", 17}, {"__STD_HTML_STRING", 18},
        {"__STD_JS_LINE_COMMENT", 19}, {"__STD_C_STRING_SQ", 20},
        {"fsBold", 0}, {"fsItalic", 1}, {"fsUnderline", 2}, {"fsStrikeout", 3},
        {"Unchanged", 99}, {"Uppercase", 100}, {"Lowercase", 101}, {"InitialCap", 102},
        {"clBlack", 0}, {"clMaroon", 128}, {"clGreen", 32768}, {"clOlive", 32896}, {"clNavy", 8388608},
        {"clPurple", 8388736}, {"clTeal", 8421376}, {"clGray", 8421504}, {"clSilver", 12632256},
        {"clRed", 255}, {"clLime", 65280}, {"clYellow", 65535}, {"clBlue", 16711680},
        {"clFuchsia", 16711935}, {"clAqua", 16776960}, {"clWhite", 16777215},
        {"clDkGray", 8421504}, {"clLtGray", 12632256},
        {"caLEFT", 0}, {"caRIGHT", 1}, {"caLINEHOME", 2}, {"caLINEEND", 3}, {"caUP", 4}, {"caDOWN", 5},
        {"caPAGEUP", 6}, {"caPAGEDOWN", 7}, {"caWORDLEFT", 8}, {"caWORDRIGHT", 9}, {"caDOCSTART", 10},
        {"caDOCEND", 11}, {"caCUT", 12}, {"caCOPY", 13}, {"caPASTE", 14}, {"caDELETE", 15},
        {"caBACKSPACE", 16}, {"caBLOCKIND", 17}, {"caBLOCKUND", 18}, {"caINSTOGGLE", 19},
        {"caSETBOOKMARK0", 20}, {"caSETBOOKMARK5", 25}, {"caSETBOOKMARK9", 29},
        {"caGOTOBOOKMARK0", 30}, {"caGOTOBOOKMARK4", 34}, {"caGOTOBOOKMARK9", 39},
        {"caDELETELINE", 40}, {"caUNDO", 41}, {"caREDO", 42}, {"caDELPREVWORD", 43}, {"caPRINTSEL", 44},
        {"caDELNEXTWORD", 45},
        {"LEFT", 37}, {"RIGHT", 39}, {"UP", 38}, {"DOWN", 40}, {"PGUP", 33}, {"PGDN", 34}, {"HOME", 36},
        {"END", 35}, {"DELETE", 46}, {"BACKSPACE", 8}, {"INSERT", 45}, {"F1", 112}, {"F2", 113},
        {"F3", 114}, {"F4", 115}, {"F5", 116}, {"F6", 117}, {"F7", 118}, {"F8", 119}, {"F9", 120},
        {"F10", 121}, {"F11", 122}, {"F12", 123}, {"None", 0},
        {"ANSI_CHARSET", 0}, {"DEFAULT_CHARSET", 1}, {"SYMBOL_CHARSET", 2}, {"MAC_CHARSET", 77},
        {"SHIFTJIS_CHARSET", 128}, {"HANGEUL_CHARSET", 129}, {"JOHAB_CHARSET", 130}, {"GB2312_CHARSET", 134},
        {"CHINESEBIG5_CHARSET", 136}, {"GREEK_CHARSET", 161}, {"TURKISH_CHARSET", 162},
        {"HEBREW_CHARSET", 177}, {"ARABIC_CHARSET", 178}, {"BALTIC_CHARSET", 186},
        {"RUSSIAN_CHARSET", 204}, {"THAI_CHARSET", 222}, {"EASTEUROPE_CHARSET", 238}, {"OEM_CHARSET", 255},
    };
    for (const Case& c : cases) {
        // Comparing the whole output also proves that the name expands to exactly one number token
        // and nothing else.
        EXPECT_EQ(Scan(c.name), "n=" + std::to_string(c.value)) << c.name;
        // Macro names are matched without regard to case.
        EXPECT_EQ(Scan(UpperCaseAscii(c.name)), "n=" + std::to_string(c.value)) << c.name;
    }
}

// Guards against a short script that expands to an enormous token stream without being recursive,
// which the recursion check would not catch.
TEST(SchemeScanner, MacroExpansionIsBounded)
{
    // Each level names the next four times: the full expansion would be 4^15 numbers.
    std::string script;
    // The loop defines the fifteen macros a to o, and o names p, which is defined last. Expanding
    // a would therefore give 4^15 = 1073741824 tokens.
    for (char c = 'a'; c < 'p'; ++c)
        script += Format("#define %c %c %c %c %c\r", c, c + 1, c + 1, c + 1, c + 1);
    script += "#define p 1\ra";
    TMemoryStream ms(script);
    // The compiler is driven directly because Scan stops after 1000 tokens and could return before
    // the limit is met.
    TQLP_Compiler c(ms, std::string());
    try {
        while (c.Next() != tkEnd) {
        }
        FAIL() << "the expansion was not bounded";
    } catch (const EQLP_COMP_ERROR& e) {
        // The line and column are left open, as they depend on where in the expansion the limit
        // strikes.
        EXPECT_NE(std::string(e.what()).find(": Macro expansion too large"), std::string::npos) << e.what();
    }
}

// Checks how include names are resolved, how loops between files are found and how errors inside
// included text are placed.
TEST(SchemeScanner, Includes)
{
    bmtest::TempDir dir;
    std::filesystem::create_directory(dir.path() / "sub");
    bmtest::WriteFileBytes(dir.file("top.inc"), "#define FROMTOP 11\n");
    // b.inc is named without a folder and exists only in sub, so this works only if the lookup
    // starts beside a.inc rather than in the root folder.
    bmtest::WriteFileBytes(dir.file("sub/a.inc"), "#include \"b.inc\"\nFROMB 1\n");
    bmtest::WriteFileBytes(dir.file("sub/b.inc"), "#define FROMB 22\n");
    bmtest::WriteFileBytes(dir.file("sub/self.inc"), "7 #include \"./self.inc\"\n");
    // The two loop files name each other in different forms, one relative with "..", one in angle
    // brackets from the root. The expected error shows the plain path, so recursion has to be
    // recognised on the resolved path, not on the spelling.
    bmtest::WriteFileBytes(dir.file("sub/loop1.inc"), "#include \"../sub/loop2.inc\"\n");
    bmtest::WriteFileBytes(dir.file("sub/loop2.inc"), "#include <sub/loop1.inc>\n");
    // The expected messages contain full paths, so they are built from the temporary folder at run
    // time.
    const std::string root = dir.path().string();
    const std::string sub = (dir.path() / "sub").string();

    struct Case { std::string script; std::string expected; };
    // Included text counts as part of the including line. The script with self.inc has 23
    // characters, the included line adds 23 up to its closing quote, and the error is reported at
    // 23 + 23 + 1 = 47. Macros from a nested file stay defined afterwards, which is why FROMB
    // still gives 22 in the outer script. A folder fails to open like a missing file, and an
    // include in a skipped branch is not opened at all.
    const Case cases[] = {
        {"#include <top.inc>\rFROMTOP", "n=11"},
        {"#include \"top.inc\" FROMTOP", "n=11"},
        // a quoted include inside an included file is found beside that file
        {"#include <sub/a.inc> FROMB", "n=22 n=1 n=22"},
        {"#include \"sub/self.inc\"",
         Err(1, 47, "Recursive expansion of macro '-file-: " + sub + "/self.inc'")},
        {"#include \"sub/loop1.inc\"",
         Err(1, 76, "Recursive expansion of macro '-file-: " + sub + "/loop1.inc'")},
        {"#include <nothere.inc>", Err(1, 23, "Unable to open #include file <" + root + "/nothere.inc>")},
        {"#include \"sub\"", Err(1, 15, "Unable to open #include file \"" + root + "/sub\"")},
        {"#include top.inc", Err(1, 10, "#include filename not enclosed in \"...\" or <...>")},
        {"#include <top.inc", Err(1, 18, "#include filename missing terminating >")},
        {"#include \"top.inc\r\"", Err(1, 18, "#include filename missing terminating \"")},
        {"#ifdef X #include <nothere.inc> #endif 3", "n=3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Scan(c.script, root), c.expected) << c.script;
}
