// phrasecheck SOURCE_DIR LANG_DIR: lists the English texts the program's code hands to the phrase translator
// and reports, for every language file of LANG_DIR, the texts it lacks.
//
// A text counts when it is a string literal (adjacent literals joined, QString wrappers allowed) at one of
// the places the tables below name. Texts built at run time are not seen: mark a literal of a caption
// table with Phrase("..."), which the scan finds like a call.
#include "platform/strutil.h"
#include "settings/phrase_lookup.h"
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Calls whose arguments the translator looks up as they stand; the numbers are the argument positions.
struct TPhraseCall {
    // Compared with the bare identifier before a "(", so a member call such as dlg.setText(
    // matches as well, whatever the object's class.
    const char* name;
    std::vector<int> args;
    bool format; // the translation must take the same arguments
};
// A new function that translates its argument needs a row here, or its texts go unreported.
// InputQuery has two positions because both its first and second argument are looked up.
const TPhraseCall kLookupCalls[] = {
    {"Translate", {0}, false},
    {"TranslatePhrase", {0}, false},
    {"TranslateFmt", {0}, true},
    {"MessageDlg", {0}, false},
    {"MessageDlgPosHelp", {0}, false},
    {"MessageDlgFmt", {0}, true},
    {"MessageDlgPosHelpFmt", {0}, true},
    {"MessageDlgButtonsFmt", {0}, true},
    {"ShowMessage", {0}, false},
    {"ShowMessagePos", {0}, false},
    {"InputQuery", {0, 1}, false},
    {"Phrase", {0}, false},
};

// Texts a form sets on its controls, translated by TranslateForm with the rules for form values. Only
// files that call TranslateForm are searched for these.
const TPhraseCall kFormCalls[] = {
    {"TranslateValue", {0}, false},
    {"setWindowTitle", {0}, false},
    {"setText", {0}, false},
    {"setTitle", {0}, false},
    {"setToolTip", {0}, false},
    {"setTabText", {1}, false},
    {"setTabToolTip", {1}, false},
    {"addTab", {1}, false},
    {"setHeaderLabels", {0}, false},
    {"setHorizontalHeaderLabels", {0}, false},
};

// Wrappers a literal may stand in.
const std::set<std::string> kWrappers = {"QString", "QStringLiteral", "QLatin1String", "fromUtf8", "fromLatin1",
                                         "string", "QStringList"};

// Folders of the source tree that hold no program code.
const std::set<std::string> kSkippedFolders = {"tests", "bench", "fuzz", "tools", "lib", "scripts", "cmake"};

// Two-character operators come as single tokens, so "::" is two ":" tokens, which LiteralsOf
// relies on. Only the line of an identifier is read later, as the place of a call.
struct TToken {
    enum TKind { tkIdent, tkString, tkPunct } kind;
    std::string text;
    int line;
};

// A small C++ lexer: identifiers, decoded string literals, single punctuation characters.
class TLexer {
public:
    // Keeps a reference only, so the source text must outlive the lexer.
    explicit TLexer(const std::string& s) : s_(s) {}

    // Walks the text once. Each branch must move i_ forward, or the loop would not end. Comments,
    // directives, numbers and character literals leave no token, so the literals of one argument
    // are neighbours in the list even with a comment between them.
    std::vector<TToken> Tokens()
    {
        std::vector<TToken> out;
        bool lineStart = true;
        while (i_ < s_.size()) {
            const char c = s_[i_];
            if (c == '\n') {
                ++line_;
                ++i_;
                lineStart = true;
                continue;
            }
            if (c == ' ' || c == '\t' || c == '\r') {
                ++i_;
                continue;
            }
            // Directives are dropped whole, so the file name of an #include is no string and macro
            // bodies are not searched. Blanks before the "#" leave lineStart set.
            if (c == '#' && lineStart) {
                SkipDirective();
                continue;
            }
            lineStart = false;
            if (s_.compare(i_, 2, "//") == 0) {
                while (i_ < s_.size() && s_[i_] != '\n')
                    ++i_;
            } else if (s_.compare(i_, 2, "/*") == 0) {
                SkipBlockComment();
            } else if (IsIdentStart(c)) {
                Identifier(out);
            } else if (c == '"') {
                out.push_back({TToken::tkString, Quoted('"'), line_});
            } else if (c == '\'') {
                // Read only to get past it: the quote in '"' would otherwise open a string.
                Quoted('\'');
            } else if (c >= '0' && c <= '9') {
                // The apostrophe belongs to the number as digit separator; in 10'000 it must not
                // start a character literal.
                while (i_ < s_.size() && (IsIdentPart(s_[i_]) || s_[i_] == '.' || s_[i_] == '\''))
                    ++i_;
            } else {
                out.push_back({TToken::tkPunct, std::string(1, c), line_});
                ++i_;
            }
        }
        return out;
    }

private:
    static bool IsIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
    static bool IsIdentPart(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }

    void SkipDirective()
    {
        while (i_ < s_.size() && s_[i_] != '\n') {
            // A backslash at the line end carries the directive on to the next line. The last
            // newline is left for Tokens, which counts it and sets lineStart.
            if (s_[i_] == '\\' && i_ + 1 < s_.size() && s_[i_ + 1] == '\n')
                ++line_, ++i_;
            ++i_;
        }
    }

    void SkipBlockComment()
    {
        i_ += 2;
        while (i_ < s_.size() && s_.compare(i_, 2, "*/") != 0)
            line_ += s_[i_++] == '\n';
        i_ = std::min(s_.size(), i_ + 2);
    }

    void Identifier(std::vector<TToken>& out)
    {
        const size_t start = i_;
        while (i_ < s_.size() && IsIdentPart(s_[i_]))
            ++i_;
        const std::string word = s_.substr(start, i_ - start);
        // A prefix counts only when the quote follows at once; then the word is part of the
        // literal and no identifier.
        const bool prefix = word == "u8" || word == "L" || word == "u" || word == "U";
        if (i_ < s_.size() && s_[i_] == '"' && prefix) {
            out.push_back({TToken::tkString, Quoted('"'), line_});
        } else if (i_ < s_.size() && s_[i_] == '"' && (word == "R" || word == "u8R" || word == "LR")) {
            out.push_back({TToken::tkString, Raw(), line_});
        } else {
            out.push_back({TToken::tkIdent, word, line_});
        }
    }

    std::string Raw()
    {
        // i_ stands on the quote, and what lies between it and the "(" is the delimiter: for
        // R"x(text)x" the closing mark is )x".
        const size_t open = s_.find('(', i_);
        if (open == std::string::npos) {
            i_ = s_.size();
            return {};
        }
        const std::string close = ")" + s_.substr(i_ + 1, open - i_ - 1) + "\"";
        const size_t end = s_.find(close, open);
        const std::string body = s_.substr(open + 1, (end == std::string::npos ? s_.size() : end) - open - 1);
        // Raw text may span lines, which the main loop never sees, so they are counted here to
        // keep later line numbers right.
        line_ += int(std::count(body.begin(), body.end(), '\n'));
        i_ = end == std::string::npos ? s_.size() : end + close.size();
        return body;
    }

    // Returns the decoded value, since the translator sees the text as it is at run time. An
    // escaped quote becomes part of the text and does not end it.
    std::string Quoted(char quote)
    {
        std::string value;
        ++i_;
        while (i_ < s_.size() && s_[i_] != quote && s_[i_] != '\n') {
            if (s_[i_] != '\\' || i_ + 1 >= s_.size()) {
                value += s_[i_++];
                continue;
            }
            const char e = s_[i_ + 1];
            i_ += 2;
            switch (e) {
            case 'n': value += '\n'; break;
            case 'r': value += '\r'; break;
            case 't': value += '\t'; break;
            case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': {
                int v = e - '0';
                // At most three octal digits in all: "\101" goes 1, 8, 65 and gives "A".
                for (int k = 0; k < 2 && i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '7'; ++k)
                    v = v * 8 + (s_[i_++] - '0');
                value += char(v);
                break;
            }
            case 'x': {
                int v = 0;
                while (i_ < s_.size() && HexDigitValue(s_[i_]) >= 0)
                    v = (v * 16 + HexDigitValue(s_[i_++])) & 0xFF;
                value += char(v);
                break;
            }
            default: value += e; break;
            }
        }
        ++i_;
        return value;
    }

    const std::string& s_;
    size_t i_ = 0;
    int line_ = 1;
};

struct TFoundPhrase {
    std::string text;
    std::string where;
    bool formValue; // looked up by the rules for form values
    bool format;
};

using TRange = std::pair<size_t, size_t>; // [first, last) of a token list

// The literal texts an argument consists of: one text of adjacent literals (perhaps in wrappers), or each
// element of a braced list of such texts.
std::vector<std::string> LiteralsOf(const std::vector<TToken>& t, TRange r, bool list)
{
    // Skips the wrappers in front of the first literal and counts the brackets they open:
    // QString::fromUtf8("Open") leaves opens at 1. Any other token means the argument is not a
    // plain literal and gives nothing.
    size_t opens = 0;
    for (; r.first < r.second && t[r.first].kind != TToken::tkString; ++r.first) {
        const TToken& k = t[r.first];
        const bool open = k.text == "(" || (list && k.text == "{");
        const bool wrapper = k.kind == TToken::tkIdent ? kWrappers.count(k.text) > 0 || k.text == "std"
                                                       : k.text == ":" || open;
        if (!wrapper)
            return {};
        opens += open;
    }
    // Takes one closing bracket off the end for each one opened. What is then left over besides
    // literals fails the loop below: QString("a").arg(x) loses its last ")" but still holds
    // ").arg(x" and gives nothing.
    for (; opens > 0; --opens, --r.second)
        if (r.second <= r.first || (t[r.second - 1].text != ")" && t[r.second - 1].text != "}"))
            return {};
    std::vector<std::string> texts;
    std::string text;
    bool inText = false;
    // Adjacent literals run together, so "Save" " as" is "Save as"; in a list, a comma closes a
    // text, so {"Name", "Size"} gives two. One unexpected token drops the whole argument, as half
    // a text would be a wrong key.
    for (size_t i = r.first; i < r.second; ++i) {
        if (t[i].kind == TToken::tkString) {
            text += t[i].text;
            inText = true;
        } else if (list && t[i].text == "," && inText) {
            texts.push_back(text);
            text.clear();
            inText = false;
        } else {
            return {};
        }
    }
    if (inText)
        texts.push_back(text);
    return texts;
}

// The arguments of the call whose "(" is at open, each as a token range.
std::vector<TRange> Arguments(const std::vector<TToken>& t, size_t open)
{
    std::vector<TRange> args;
    // The bracket at open itself raises depth to 1, so only commas of the call's own level split:
    // f(a, g(b, c)) gives a and g(b, c).
    int depth = 0;
    size_t start = open + 1;
    for (size_t i = open; i < t.size(); ++i) {
        // A bracket or comma inside a string is a tkString token and must not count.
        if (t[i].kind != TToken::tkPunct)
            continue;
        const std::string& p = t[i].text;
        if (p == "(" || p == "{" || p == "[") {
            ++depth;
        } else if (p == ")" || p == "}" || p == "]") {
            if (--depth == 0) {
                if (i > start)
                    args.emplace_back(start, i);
                return args;
            }
        } else if (p == "," && depth == 1) {
            args.emplace_back(start, i);
            start = i + 1;
        }
    }
    return args;
}

// Every identifier before a "(" is tried, so a Translate inside the arguments of a MessageDlg is
// found on its own.
void ScanCalls(const std::vector<TToken>& t, const TPhraseCall* calls, size_t count, bool formValue,
               const std::string& file, std::vector<TFoundPhrase>& found)
{
    for (size_t i = 0; i + 1 < t.size(); ++i) {
        if (t[i].kind != TToken::tkIdent || t[i + 1].text != "(")
            continue;
        const TPhraseCall* call = std::find_if(calls, calls + count, [&](const TPhraseCall& c) { return t[i].text == c.name; });
        if (call == calls + count)
            continue;
        const std::vector<TRange> args = Arguments(t, i + 1);
        const bool list = t[i].text.find("HeaderLabels") != std::string::npos;
        for (int a : call->args)
            if (size_t(a) < args.size())
                for (const std::string& text : LiteralsOf(t, args[size_t(a)], list))
                    found.push_back({text, file + ":" + std::to_string(t[i].line), formValue, call->format});
    }
}

std::vector<TFoundPhrase> ScanTree(const fs::path& root)
{
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (it->is_directory(ec)) {
            // Names are compared at any depth, so a "tests" folder deep in the tree is left out
            // too. The call only keeps the iterator from going down into this folder; the walk
            // goes on beside it.
            if (kSkippedFolders.count(name) || name.starts_with("build") || name.starts_with("."))
                it.disable_recursion_pending();
            continue;
        }
        const std::string ext = it->path().extension().string();
        if (ext == ".cpp" || ext == ".h")
            files.push_back(it->path());
    }
    // Directory order is not fixed. Sorting makes the output repeatable and settles which place is
    // the first for a text found twice.
    std::sort(files.begin(), files.end());
    std::vector<TFoundPhrase> found;
    for (const fs::path& p : files) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const std::string source = text.str();
        const std::vector<TToken> tokens = TLexer(source).Tokens();
        const std::string rel = fs::relative(p, root, ec).generic_string();
        ScanCalls(tokens, kLookupCalls, std::size(kLookupCalls), false, rel, found);
        // One mention of the name anywhere in the file is enough; without it setText and the like
        // are taken to set texts that are not translated.
        const bool translatesForms = std::any_of(tokens.begin(), tokens.end(),
                                                 [](const TToken& k) { return k.kind == TToken::tkIdent && k.text == "TranslateForm"; });
        if (translatesForms)
            ScanCalls(tokens, kFormCalls, std::size(kFormCalls), true, rel, found);
    }
    return found;
}

std::string Quote(const std::string& s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '"' || c == '\\')
            out += std::string("\\") + c;
        else
            out += c;
    }
    return out + "\"";
}

// A found text with the key it is looked up under, once per key (first place wins).
struct TKeyedPhrase {
    std::string key;
    TFoundPhrase found;
};

// Turns found texts into dictionary keys. status is only ever set to 1, so the caller's value
// survives when all is well.
std::vector<TKeyedPhrase> Keys(const std::vector<TFoundPhrase>& found, int& status)
{
    TPhraseLookup rules;
    UseMainWindowIgnoreLists(rules);
    std::vector<TKeyedPhrase> keys;
    std::set<std::string> seen;
    for (const TFoundPhrase& f : found) {
        std::string key = f.text;
        if (f.formValue) {
            // No phrase means the rules leave this form value untranslated, so no language file
            // needs it.
            const std::optional<std::string> phrase = rules.ValuePhrase(f.text);
            if (!phrase)
                continue;
            key = *phrase;
        }
        if (!TPhraseLookup::CanBeKey(key)) {
            if (Trim(key).empty())
                continue;
            std::cout << f.where << ": " << Quote(key) << " can never be translated (it holds \"=\" or a line break, or"
                      << " starts with \"[\" or \";\")\n";
            status = 1;
            continue;
        }
        // Case and outer blanks do not make a new key: "Open" and " open " count once, with the
        // first place.
        if (seen.insert(LowerCaseAscii(Trim(key))).second)
            keys.push_back({key, f});
    }
    return keys;
}

// Reports all problems of one file instead of stopping at the first, and returns false if there
// was one. Unused keys are printed but do not count as a problem.
bool CheckLanguageFile(const fs::path& file, const std::vector<TKeyedPhrase>& keys, bool unused)
{
    bool ok = true;
    const std::string name = file.filename().string();
    TIniFile ini(file.string());
    for (const char* key : {"LanguageName", "LanguageID"})
        if (ini.ReadString("General", key, "").empty()) {
            std::cout << name << ": [General] " << key << " is missing\n";
            ok = false;
        }
    TPhraseLookup phrases;
    // A lookup of its own for each file, so phrases of one language do not answer for another.
    phrases.Dictionary = file.string();
    std::set<std::string> used;
    for (const TKeyedPhrase& k : keys) {
        used.insert(LowerCaseAscii(Trim(k.key)));
        if (!phrases.Knows(k.key)) {
            std::cout << name << ": missing " << Quote(k.key) << " (" << k.found.where << ")\n";
            // Asked only once the phrase is known. A translation must take the same arguments as
            // its key, since both are filled with the same values.
            ok = false;
        } else if (k.found.format && !FormatFitsOriginal(phrases.TranslatePhrase(k.key, ""), k.key)) {
            std::cout << name << ": the translation of " << Quote(k.key) << " takes other arguments (" << k.found.where
                      << ")\n";
            ok = false;
        }
    }
    if (unused)
        for (const auto& [key, value] : ini.ReadSectionValues("PhraseTranslator"))
            if (!used.count(LowerCaseAscii(key)))
                std::cout << name << ": not used " << Quote(key) << "\n";
    return ok;
}

int Usage()
{
    std::cerr << "usage: phrasecheck [--list] [--unused] SOURCE_DIR LANG_DIR\n"
                 "  reports the phrases of the code under SOURCE_DIR that a \"*.lng\" file of LANG_DIR lacks\n"
                 "  --list    prints every phrase with the place it was found first\n"
                 "  --unused  also prints the keys of each language file that no code uses\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    bool list = false, unused = false;
    std::vector<std::string> dirs;
    // Options may stand before, between or after the folders; an unknown one ends in the usage
    // text.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--list")
            list = true;
        else if (a == "--unused")
            unused = true;
        else if (a.starts_with("--"))
            return Usage();
        else
            dirs.push_back(a);
    }
    std::error_code ec;
    if (dirs.size() != 2 || !fs::is_directory(dirs[0], ec) || !fs::is_directory(dirs[1], ec))
        return Usage();

    int status = 0;
    const std::vector<TKeyedPhrase> keys = Keys(ScanTree(dirs[0]), status);
    if (list)
        for (const TKeyedPhrase& k : keys)
            std::cout << k.found.where << ": " << Quote(k.key) << "\n";
    std::vector<fs::path> languages;
    for (const auto& e : fs::directory_iterator(dirs[1], ec))
        if (e.is_regular_file(ec) && SameTextAscii(e.path().extension().string(), ".lng"))
            languages.push_back(e.path());
    std::sort(languages.begin(), languages.end());
    // All files are checked even after one fails. The exit code is 0 when nothing is wrong, 1 for
    // findings and 2 for a bad command line.
    for (const fs::path& file : languages)
        if (!CheckLanguageFile(file, keys, unused))
            status = 1;
    return status;
}
