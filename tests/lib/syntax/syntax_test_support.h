// Helpers of the scheme tests: the shipped schemes with the program's PHP tables, full and
// restarted highlighting passes, and token values shown as letters.
#pragma once
#include "corpus_gen.h"
#include "editor/core/scheme/highlight_scan.h"
#include "editor/core/text/plain_store_view.h"
#include "editor/core/scheme/quillopane_parser.h"
#include <gtest/gtest.h>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace syntaxtest {

struct TSchemeInfo {
    const char* File;
    const char* Name;
    bool Php;                         // listed with the PHP keyword tables
    std::vector<std::string> Corpus;  // name prefixes of the corpus files written for it
};

// The six schemes of lib/syntax.
const std::vector<TSchemeInfo>& Schemes();
const TSchemeInfo& SchemeInfo(const std::string& file);

std::string SchemePath(const std::string& file);

// A test name for a scheme parameter: its file name without the extension.
inline std::string SchemeParamName(const ::testing::TestParamInfo<TSchemeInfo>& p)
{
    const std::string n = p.param.File;
    return n.substr(0, n.find('.'));
}

// Compiles a shipped scheme; with php, adds the PHP tables the way the main window does: a table
// for {100} (a few functions with 110 and 111, the keywords 112, constants 113, types 114) and one
// for {250} (the doc-comment tags, 130).
std::unique_ptr<TQuillopaneParser> LoadScheme(const std::string& file, bool php);
void AddPhpTables(TQuillopaneParser& scheme);

// The corpus (generated once per test run).
const std::vector<schemecorpus::TCorpusFile>& Corpus();
std::vector<const schemecorpus::TCorpusFile*> CorpusFor(const TSchemeInfo& info);

// Token values of a full highlighting pass, one byte per character (line ends as CR).
std::string TokenBytes(TQuillopaneParser& scheme, const std::string& text);

// Each character's style (the map of the scheme's settings) as a letter of legend, whose n-th
// character stands for style n ('?' beyond it).
std::string StyleLetters(TQuillopaneParser& scheme, const std::string& text, const std::string& legend);

// A letter for every style of the scheme, given by classOf from the name of the editable style that
// edits it (in lower case); '.' for a style that no editable style names.
std::array<char, 256> StyleClasses(const TQuillopaneParser& scheme,
                                   const std::function<char(const std::string& name)>& classOf);
// Each character's letter of classes after a full pass, by its style.
std::string ClassLetters(TQuillopaneParser& scheme, const std::string& text, const std::array<char, 256>& classes);

// A line of a scheme's language written here, with strings, comments and blocks that an edit may open
// or close (the embedded languages too in the HTML and PHP schemes).
const std::string& LongLineUnit(const std::string& scheme);
// A line of about length characters (store form): the unit repeated around a stretch of plain words of a
// third of it (as data in a minified file), so that a string or comment opened before the stretch holds
// whole rows; a line before it and two lines of one unit after it.
std::string LongLineText(const std::string& scheme, size_t length);
// The same over four of the store's longest rows: a minified file.
std::string MinifiedLineText(const std::string& scheme);

// One edit of a text: count characters deleted at At, then Insert put there.
struct TTextEdit {
    int32_t At = 0;
    int32_t Delete = 0;
    std::string Insert;
    std::string Told() const;
};
// An edit that opens or closes what runs far (strings, comments, blocks, embedded languages), or takes
// away one of the characters that do, as a user deletes a "{" or a quote.
TTextEdit OpeningOrClosingEdit(schemecorpus::TRng& rng, const std::string& text);

// Runs a program with arguments (no shell) and returns what it wrote to its standard output.
bool RunProgram(const std::vector<std::string>& args, std::string& out, int& status);

} // namespace syntaxtest
