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

// Runs a program with arguments (no shell) and returns what it wrote to its standard output.
bool RunProgram(const std::vector<std::string>& args, std::string& out, int& status);

} // namespace syntaxtest
