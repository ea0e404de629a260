/*
 * Schemes are compiled into fresh parsers, sample texts are built from per-language units, and a
 * highlighting pass turns each text into token bytes that are then shown as letters. The scheme
 * list drives the rest: its file names select the script, the unit and, through name prefixes, the
 * corpus files. TokenBytes is the common step under both letter views, which differ only in how a
 * style index becomes a letter. The list, corpus and units are function-local statics, built on
 * first call and shared by later callers. The process runner at the end stands apart from the
 * schemes.
 */
#include "syntax_test_support.h"
#include "editor/core/lang/qp_settings.h"
#include "editor/core/text/line_node.h"
#include <cctype>
#include <map>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace syntaxtest {

// Being built on first call, the list can be read while other translation units are still
// initialising, as parameterised tests may do when they register.
const std::vector<TSchemeInfo>& Schemes()
{
    static const std::vector<TSchemeInfo> schemes = {
        {"html.syn", "HTML", true, {"page", "template", "class", "script"}},
        {"php.syn", "PHP", true, {"class", "script"}},
        {"css.syn", "CSS", false, {"style"}},
        {"js.syn", "JavaScript", false, {"code"}},
        {"sql.syn", "SQL", false, {"query"}},
        {"text.syn", "Text", false, {"page", "query"}},
    };
    return schemes;
}

// The match is on the whole file name with its extension, so "php" throws where "php.syn" is
// found.
const TSchemeInfo& SchemeInfo(const std::string& file)
{
    for (const TSchemeInfo& s : Schemes())
        if (file == s.File)
            return s;
    throw std::invalid_argument("no scheme " + file);
}

std::string SchemePath(const std::string& file)
{
    return std::string(BM_SOURCE_DIR) + "/lib/syntax/" + file;
}

void AddPhpTables(TQuillopaneParser& scheme)
{
    static const char* const keywords[] = {"abstract", "array", "as", "break", "case", "catch", "const",
        "continue", "declare", "default", "die", "do", "echo", "else", "elseif", "empty", "enddeclare",
        "endfor", "endforeach", "endif", "endswitch", "endwhile", "eval", "exit", "extends", "final", "for",
        "foreach", "if", "implements", "include", "include_once", "instanceof", "isset", "interface",
        "global", "list", "new", "parent", "print", "private", "protected", "public", "require",
        "require_once", "return", "self", "static", "switch", "throw", "try", "unset", "use", "var",
        "virtual", "while"};
    static const char* const constants[] = {"__CLASS__", "__FILE__", "__FUNCTION__", "__LINE__",
        "__METHOD__", "NULL", "PHP_VERSION", "PHP_OS", "TRUE", "FALSE", "E_ERROR", "E_WARNING", "E_PARSE",
        "E_NOTICE", "E_ALL", "PHP_EOL"};
    static const char* const types[] = {"array", "bool", "boolean", "double", "float", "int", "integer",
        "object", "real", "string"};
    static const char* const tags[] = {"@abstract", "@access", "@author", "@param", "@return", "@see",
        "@since", "@throws", "@todo", "@var", "@version", "@package"};
    std::vector<std::pair<std::string, int32_t>> words;
    // The first value given to a word stays, so the order of the calls below decides. "array" is
    // among both the keywords and the types: it is added with 112 first, and the later 114 is
    // dropped.
    auto add = [&words](const std::string& w, int32_t value) {
        for (const auto& p : words)
            if (p.first == w)
                return;
        words.emplace_back(w, value);
    };
    for (const char* f : {"strlen", "count", "htmlspecialchars", "array_map", "implode", "sprintf",
                          "number_format", "json_encode", "in_array", "trim", "date", "preg_match"})
        add(f, 110);
    add("mysql_query", 111);
    for (const char* w : keywords)
        add(w, 112);
    for (const char* w : constants)
        add(w, 113);
    for (const char* w : types)
        add(w, 114);
    TQP_Settings& settings = scheme.Settings();
    settings.AddKeywordTable(TStateSet{100}, "[^_A-Za-z0-9]", 0, words);
    // The lambda holds words by reference, so clearing it lets the same lambda build the second
    // table without the PHP words in it.
    words.clear();
    for (const char* t : tags)
        add(t, 130);
    settings.AddKeywordTable(TStateSet{250}, "[^_A-Za-z0-9]", 0, words);
}

std::unique_ptr<TQuillopaneParser> LoadScheme(const std::string& file, bool php)
{
    auto scheme = std::make_unique<TQuillopaneParser>();
    scheme->SetScript(SchemePath(file));
    scheme->CompileScript();
    if (php)
        AddPhpTables(*scheme);
    return scheme;
}

const std::vector<schemecorpus::TCorpusFile>& Corpus()
{
    static const std::vector<schemecorpus::TCorpusFile> corpus = schemecorpus::GenerateCorpus();
    return corpus;
}

// The pointers refer to elements of the static corpus and stay valid for the whole run. A file is
// pushed once per matching prefix, so no prefix of a scheme may begin another one, or the file
// would be listed twice.
std::vector<const schemecorpus::TCorpusFile*> CorpusFor(const TSchemeInfo& info)
{
    std::vector<const schemecorpus::TCorpusFile*> files;
    for (const auto& f : Corpus())
        for (const std::string& prefix : info.Corpus)
            if (f.Name.rfind(prefix, 0) == 0)
                files.push_back(&f);
    return files;
}

// The view is new for each call, so no token of an earlier text is left in it; the parser is the
// caller's and keeps its settings between passes.
std::string TokenBytes(TQuillopaneParser& scheme, const std::string& text)
{
    TPlainStoreView view;
    view.SetRawText(text);
    THighlightScan(scheme, view).HighlightAll();
    return StoredTokenBytes(view);
}

// A scheme without an entry makes at() throw std::out_of_range, so one added to Schemes() needs a
// unit here too.
const std::string& LongLineUnit(const std::string& scheme)
{
    static const std::map<std::string, std::string> units = {
        {"css.syn", "a.b{color:red;background:url(x.png) no-repeat}p .c{content:'it is';margin:0 .5em}"
                    "@media print{d{e:\"f\"}}/* note */@import url(print.css);"},
        {"js.syn", "var a='x',b=\"y\";function f(c){return c/2+/re[/]g/.test(`t${c}`)}/* c */if(a)b();"},
        {"html.syn", "<p class=\"a\" title='b'>t<b>x</b></p><script>var s='<',t=`${s}`;</script>"
                     "<style>a{b:c}</style><!-- c --><?php echo 'x'; ?>"},
        {"php.syn", "<?php $a='x';echo \"y $a\";/* c */function f($b){return $b*2;}?><b>t</b>"},
        {"sql.syn", "select a,'x''y' from `t` where b=\"c\" /* c */ and d=1.5 or e='f';"},
        {"text.syn", "words and more words, 'quoted' and \"double\" and <tags> too. "},
    };
    return units.at(scheme);
}

// Whole pieces are appended until each bound is reached, so the line may run past length by part
// of a unit. With 3000, units fill it to at least 1000, plain words to at least 2000, and units
// again to at least 3000.
std::string LongLineText(const std::string& scheme, size_t length)
{
    const std::string& unit = LongLineUnit(scheme);
    std::string line;
    while (line.size() < length / 3)
        line += unit;
    while (line.size() < 2 * length / 3)
        line += "lorem ipsum dolor sit amet ";
    while (line.size() < length)
        line += unit;
    return "first line\r" + line + "\r" + unit + "\r" + unit + "\r";
}

std::string MinifiedLineText(const std::string& scheme)
{
    return LongLineText(scheme, size_t(4 * kMaxRowLength));
}

// Only one half is told: with a nonzero Delete, the Insert text is left out.
std::string TTextEdit::Told() const
{
    std::string t = Delete ? "delete " + std::to_string(Delete) + " at " + std::to_string(At)
                           : "insert \"" + Insert + "\" at " + std::to_string(At);
    // Carriage returns are shown as '~' so that the description stays on one line.
    for (char& c : t)
        c = c == '\r' ? '~' : c;
    return t;
}

TTextEdit OpeningOrClosingEdit(schemecorpus::TRng& rng, const std::string& text)
{
    static const char* const pieces[] = {"'", "\"", "`", "{", "}", "/*", "*/", "<!--", "-->", "(", ")",
        "<?php ", "?>", "<style>", "</style>", "<script>", "x", " ", "\\", ";", ":", "\r"};
    TTextEdit edit;
    edit.At = rng.Below(int32_t(text.size()));
    if (rng.Chance(50)) {
        // The search runs forward from the random place and does not wrap. In "a{b", place 0 moves
        // to 1 and deletes the brace, while place 2 finds nothing and deletes the "b" itself.
        const size_t found = text.find_first_of("{}'\"`*/<>();", size_t(edit.At));
        edit.At = found == std::string::npos ? edit.At : int32_t(found);
        edit.Delete = 1;
    } else {
        edit.Insert = rng.Pick(pieces);
    }
    return edit;
}

std::string StyleLetters(TQuillopaneParser& scheme, const std::string& text, const std::string& legend)
{
    std::string out;
    for (char b : TokenBytes(scheme, text)) {
        // Where char is signed, a token value of 130 is held as -126; the cast restores 130 before
        // the lookup.
        const size_t style = scheme.Settings().GetStyleIndex(uint8_t(b));
        out += style < legend.size() ? legend[style] : '?';
    }
    return out;
}

std::array<char, 256> StyleClasses(const TQuillopaneParser& scheme,
                                   const std::function<char(const std::string& name)>& classOf)
{
    std::array<char, 256> classes;
    classes.fill('.');
    const TQP_Settings& s = scheme.Settings();
    // Editable styles are numbered from 1, and the first empty name ends the list, with 50 as the
    // upper limit. If two of them edit the same style index, the later one sets the letter.
    for (int n = 1; n <= 50 && !s.GetEditableStyle(n).Name.empty(); ++n) {
        const TQP_EditableStyle e = s.GetEditableStyle(n);
        std::string name = e.Name;
        for (char& c : name)
            c = char(std::tolower(uint8_t(c)));
        classes[e.StyleIndex] = classOf(name);
    }
    return classes;
}

std::string ClassLetters(TQuillopaneParser& scheme, const std::string& text, const std::array<char, 256>& classes)
{
    std::string out;
    for (char b : TokenBytes(scheme, text))
        out += classes[scheme.Settings().GetStyleIndex(uint8_t(b))];
    return out;
}

// The result is false only if the pipe or the fork fails. A program that cannot be started still
// gives true, with exit code 127 in status, which is the raw waitpid value to be read with
// WIFEXITED and WEXITSTATUS. Output is appended to out, and args must hold at least the program
// name.
bool RunProgram(const std::vector<std::string>& args, std::string& out, int& status)
{
    int pipeFd[2];
    if (pipe(pipeFd) != 0)
        return false;
    const pid_t pid = fork();
    if (pid < 0) {
        close(pipeFd[0]);
        close(pipeFd[1]);
        return false;
    }
    if (pid == 0) {
        dup2(pipeFd[1], 1);
        close(pipeFd[0]);
        close(pipeFd[1]);
        // The pointers lead into the strings of args, which outlive the exec call; execvp needs
        // the null pointer at the end.
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only if execvp fails. _exit skips the exit handlers and stdio buffers copied
        // from the parent, which would otherwise run or be flushed a second time.
        _exit(127);
    }
    // The parent must drop its own write end, or read would never see the end of the output.
    close(pipeFd[1]);
    char buf[65536];
    ssize_t n;
    // The pipe is drained before waitpid, because a child that fills it blocks until someone
    // reads, and waiting first would then hang both.
    while ((n = read(pipeFd[0], buf, sizeof buf)) > 0)
        out.append(buf, size_t(n));
    close(pipeFd[0]);
    waitpid(pid, &status, 0);
    return true;
}

} // namespace syntaxtest
