// The scheme script scanner: blanks, comments, the preprocessor, macros and the raw tokens.
#pragma once
#include "editor/core/base/quillopane_errors.h"
#include "editor/core/scheme/compiler/word_store.h"
#include "platform/streams.h"
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

// A compile error of a scheme script, its text carrying the line and column.
class EQLP_COMP_ERROR : public EQuillopane { using EQuillopane::EQuillopane; };

// Token codes of the scheme language.
enum TQLP_Token : int32_t {
    tkNone = -1,
    tkLanguage = 20, tkName = 21, tkCase = 22, tkOptions = 23, tkWords = 24, tkEquals = 25,
    tkHandlers = 26, tkTokens = 27, tkMap = 28, tkEffects = 29,
    tkExampleText = 33, tkEditableStyles = 34,
    tkLParen = 35, tkRParen = 36, tkComma = 37, tkPlus = 38, tkMinus = 39, tkLBracket = 40,
    tkRBracket = 41, tkQuestion = 42,
    tkWordWrapColumn = 43, tkGutter = 44, tkAnchor = 45, tkStates = 46, tkIndentStep = 47,
    tkWrapOverride = 48, tkContainers = 49, tkKeys = 50, tkShift = 51, tkCtrl = 52, tkAlt = 53,
    tkStartState = 54, tkSelTextColor = 55, tkSelTextBack = 56, tkRightMargin = 57, tkFontName = 58,
    tkFontSize = 59, tkTabColumns = 60, tkTabDefault = 61, tkContextStates = 62, tkInState = 63,
    tkBoundStates = 64, tkGutterColor = 65, tkMatch = 66, tkBar = 67, tkAutoReplace = 68,
    tkTemplates = 69, tkMarginColor = 70, tkMarginWidth = 71, tkStar = 72, tkActionKeys = 73,
    tkHotKey = 74, tkKwTables = 75, tkForState = 76, tkEndsWith = 77, tkIs = 78, tkPush = 79,
    tkPop = 80, tkOr = 81, tkFontCharset = 82,
    tkIdentifier = 90, tkNumber = 91, tkString = 92, tkEnd = 93, tkBadChar = 94,
    tkGutterFontName = 95, tkGutterFontSize = 96, tkGutterFontColor = 97, tkGutterFontStyle = 98,
    tkExtendsDefault = 103, tkDotDot = 104, tkPlusEquals = 105, tkTriggerContexts = 106,
    tkOn = 107, tkSeekTo = 108,
};

// Limits that keep a hostile script from exhausting the machine.
constexpr int64_t kMaxSchemeScriptSize = int64_t(16) << 20;  // the script and each included file
constexpr int64_t kMaxMacroText = int64_t(1) << 20;          // all macro text expanded
constexpr int64_t kMaxIncludedText = int64_t(16) << 20;      // all included file text
constexpr int kMaxIncludeDepth = 16;

class TQLP_Compiler {
public:
    // Reads the rest of input, fills the stores and skips to the first token. includeFolder is
    // where "<...>" includes and the script's own quoted includes are found.
    TQLP_Compiler(TStream& input, std::string includeFolder);
    TQLP_Compiler(const TQLP_Compiler&) = delete;
    TQLP_Compiler& operator=(const TQLP_Compiler&) = delete;

    // The next raw token; tkNone for a character stepped over in skipped text.
    int32_t ReadToken();
    // The next token of the text that is not skipped; unknown identifiers and bad characters raise.
    int32_t Next();
    int32_t Token() const { return token_; }

    // The last string: decoded, and raw (escapes kept as written).
    std::string StringValue() const;
    const std::string& RawString() const { return raw_; }
    const std::string& Identifier() const { return ident_; }
    uint32_t Number() const { return number_; }
    char BadChar() const { return badChar_; }
    int32_t Line() const { return line_; }
    int32_t Column() const { return column_; }

    // EQLP_COMP_ERROR "** ERROR near line %d, Column %d: %s".
    [[noreturn]] void Error(const std::string& message) const;

    const TWordStore& Macros() const { return macros_; }
    bool Skipping() const { return (flags_ & kSkipping) != 0; }

    static std::string DecodeString(const std::string& raw);

private:
    static constexpr uint8_t kInDirective = 1;
    static constexpr uint8_t kSkipping = 2;

    struct Frame {
        std::string Name;          // lower-cased macro name, or "-file-: " and the canonical path
        std::string Folder;        // an included file's folder (empty for a macro)
        std::shared_ptr<const std::string> SavedText;
        size_t SavedPos = 0;
    };

    void FillStores();
    char Cur();                     // the current character; leaves finished macro and file texts
    char Peek1() const { return text_[pos_] ? text_[pos_ + 1] : '\0'; }
    void Step();                    // over the current character, counting line and column
    void SkipBlanks();
    std::string ReadIdentText();    // letters, digits, "_" of the current text
    void PushText(std::string name, std::shared_ptr<const std::string> text, std::string folder);
    void PopText();
    void Directive(const std::string& word);
    void DefineDirective();
    void IfDirective(bool ifdef);
    void IncludeDirective();
    std::string IncludeBaseFolder() const;
    void ReadString();

    std::shared_ptr<const std::string> script_;
    std::shared_ptr<const std::string> current_;
    const char* text_ = "";
    size_t pos_ = 0;
    int32_t line_ = 0;
    int32_t column_ = 0;
    uint8_t flags_ = 0;
    std::vector<uint8_t> conditions_;
    std::vector<Frame> expansion_;
    std::unordered_set<std::string> expanding_; // names of the frames, for the recursion test
    int includeDepth_ = 0;
    int64_t macroText_ = 0;
    int64_t includedText_ = 0;
    TWordStore macros_;
    TWordStore keywords_;
    std::string includeFolder_;

    int32_t token_ = tkNone;
    std::string raw_;
    std::string ident_;
    uint32_t number_ = 0;
    char badChar_ = 0;
};

// Script text as the scanner reads it: CR LF and lone LF become CR, and a NUL ends the text.
std::string NormalizeScriptText(std::string_view text);
