// The shipped source markers beside universal-ctags (names and lines) and beside grep -aobnP (lines, byte
// offsets and titles of the single-line markers).
#include "assist/codebrowser/code_browse.h"
#include "settings/file_profiles.h"
#include "test_support.h"
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>
#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace codepeers {

// Reads the profile from the source tree, so the tests check the marker file as it stands there
// and not a copy.
std::vector<TCodeMarker> ShippedMarkers(const std::string& profile)
{
    TFileProfile p;
    p.LoadFromFile(std::string(BM_SOURCE_DIR) + "/lib/syntax/fp_" + profile + ".xml");
    return CodeMarkersOf(p.SourceMarkers);
}

// Standard output of a program; the test fails when it does not run or fails.
std::string RunPeer(const QString& program, const QStringList& args)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // The rest of the environment is kept so that the program is still found through the search
    // path.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The grep patterns name code points up to 10FFFF, which grep -P accepts only in a UTF-8
    // locale. Fixing it here also keeps the user's own locale from changing the output.
    env.insert("LC_ALL", "C.UTF-8");
    process.setProcessEnvironment(env);
    process.start(program, args);
    // False stands for a timeout after 60 seconds as well as for a program that could not start.
    // The expectation does not stop the function, so the caller still gets whatever was written.
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_LE(process.exitCode(), 1) << process.readAllStandardError().toStdString(); // grep: 1 = no match
    return process.readAllStandardOutput().toStdString();
}

using TNameLine = std::pair<std::string, int64_t>;

std::set<TNameLine> OursOfTypes(const std::string& text, const std::vector<TCodeMarker>& markers,
                                const std::set<std::string>& types)
{
    TCodeBrowseCollection places;
    places.Build(text, markers);
    // A marker that reports a problem could leave names out, which would otherwise show up only as
    // a puzzling difference from ctags.
    EXPECT_TRUE(places.Problems().empty());
    std::set<TNameLine> out;
    for (const TCodeBrowseCollectionItem& item : places.Items())
        if (types.count(places.TypeStr(item)))
            out.insert({item.TitleStr, item.FoundLine});
    return out;
}

// "name kind line file text" lines of ctags -x, of the given kinds.
std::set<TNameLine> CtagsOfKinds(const std::string& file, const char* language, const std::set<std::string>& kinds)
{
    // The language is forced because the fixture's extension comes from the profile name, and
    // "javascript" is not an extension ctags would go by.
    std::istringstream lines(RunPeer("ctags", {"-x", QString("--language-force=") + language, QString::fromStdString(file)}));
    std::set<TNameLine> out;
    std::string line;
    while (std::getline(lines, line)) {
        // Reading by whitespace takes just the first three columns; the file name and the source
        // text behind them are ignored.
        std::istringstream fields(line);
        std::string name, kind;
        int64_t number = 0;
        fields >> name >> kind >> number;
        if (kinds.count(kind))
            out.insert({name, number});
    }
    return out;
}

// One fixture with its expected result. Profile selects the marker file, while Language is the
// name ctags knows the same language by.
struct TCtagsCase {
    const char* Name;
    const char* Profile;
    const char* Language;
    std::string Text;
    // The two sides name their types differently and divide them differently: the PHP cases ask
    // our markers for "Function" and "Method" but ctags only for "function". A type missing from
    // its set drops out of the comparison without notice.
    std::set<std::string> OurTypes, CtagsKinds;
    // Both sets are compared for equality, so a difference that disappears fails the test just
    // like a new one, and the entry must then be taken out.
    std::set<TNameLine> OnlyOurs, OnlyCtags; // the known differences
};

class CtagsPeer : public ::testing::TestWithParam<TCtagsCase> {};

TEST_P(CtagsPeer, NamesAndLinesAgreeButForTheKnownDifferences)
{
    const TCtagsCase& c = GetParam();
    // The folder must last until ctags has read the fixture, so it is declared before the file is
    // written and lives to the end of the test.
    bmtest::TempDir dir;
    const std::string file = dir.file(std::string("fixture.") + c.Profile);
    bmtest::WriteFileBytes(file, c.Text);
    // The markers read the text from memory and ctags reads the same bytes from the file, so line
    // numbers can be compared directly.
    const std::set<TNameLine> ours = OursOfTypes(c.Text, ShippedMarkers(c.Profile), c.OurTypes);
    const std::set<TNameLine> theirs = CtagsOfKinds(file, c.Language, c.CtagsKinds);
    // An empty result would mean that ctags did not understand the file. Stopping here keeps that
    // from appearing as a long list of names only we found.
    ASSERT_FALSE(theirs.empty()) << "ctags found nothing";
    std::set<TNameLine> onlyOurs, onlyTheirs;
    // set_difference needs sorted ranges, which std::set provides; pairs are ordered by name and
    // then by line.
    std::set_difference(ours.begin(), ours.end(), theirs.begin(), theirs.end(), std::inserter(onlyOurs, onlyOurs.end()));
    std::set_difference(theirs.begin(), theirs.end(), ours.begin(), ours.end(), std::inserter(onlyTheirs, onlyTheirs.end()));
    EXPECT_EQ(onlyOurs, c.OnlyOurs);
    EXPECT_EQ(onlyTheirs, c.OnlyCtags);
}

INSTANTIATE_TEST_SUITE_P(
    Shipped, CtagsPeer,
    ::testing::Values(
        TCtagsCase{"Php", "php", "PHP",
                   "<?php\n"
                   "namespace App;\n"
                   "interface Shape { public function area(); }\n"
                   "trait Named { public function name() { return 'x'; } }\n"
                   "abstract class Base implements Shape {\n"
                   "    abstract protected function build();\n"
                   "    public static function create() { return new static(); }\n"
                   "    function legacy() {}\n"
                   "}\n"
                   "final class Circle extends Base {\n"
                   "    private function build() {}\n"
                   "    public function area() { return 3.14; }\n"
                   "}\n"
                   "function helper($a) { return $a; }\n"
                   "function &byRef() { static $x; return $x; }\n"
                   "function funci\xC3\xB3n() {}\n"
                   "$closure = function ($x) { return $x; };\n"
                   "// function inComment() {}\n"
                   "$s = \"function inString() {}\";\n"
                   "echo Circle::class;\n",
                   {"Function", "Method", "Class", "Interface", "Trait"},
                   {"function", "class", "interface", "trait"},
                   // Comments and strings are text to the markers.
                   {{"inComment", 18}, {"inString", 19}},
                   // A closure has no name of its own; ctags names it after its variable.
                   {{"closure", 17}}},
        // Declarations only: the words after "class", "interface" and "trait" in doc comments and in
        // comments ending in them are prose, as ctags reads them.
        TCtagsCase{"PhpDocComments", "php", "PHP",
                   "<?php\n"
                   "/**\n"
                   " * Core class used to implement displaying installed plugins in a list table.\n"
                   " *\n"
                   " * @see WP_List_Table\n"
                   " */\n"
                   "class WP_Plugins_List_Table extends WP_List_Table {\n"
                   "\t/**\n"
                   "\t * Fires before the class used to render the table is loaded.\n"
                   "\t */\n"
                   "\tpublic function prepare_items() {}\n"
                   "}\n"
                   "/**\n"
                   " * Interface used by the classes that render themselves.\n"
                   " */\n"
                   "interface Renderable {}\n"
                   "/* A trait used to log. */\n"
                   "trait Logs {}\n"
                   "\n"
                   "// Mock Memcache class\n"
                   "class Memcache {}\n"
                   "abstract class Base {}\n"
                   "final readonly class Point {}\n"
                   "    readonly final class Size {}\n"
                   "// class InComment {}\n"
                   "$s = \"class InString\";\n"
                   "echo Base::class;\n"
                   "  interface\n"
                   "  Spread {}\n",
                   {"Function", "Method", "Class", "Interface", "Trait"},
                   {"function", "class", "interface", "trait"},
                   {},
                   {}},
        // A comment or a string that ends in "function" names nothing on the next line; neither does
        // a "function" keyword whose name would stand on another line.
        TCtagsCase{"PhpFunctionAtALineEnd", "php", "PHP",
                   "<?php\n"
                   "// Call the callback function\n"
                   "if ($ready) { run(); }\n"
                   "/* Wraps the old API in a function\n"
                   " */\n"
                   "foreach ($items as $item) {}\n"
                   "    # the static function\n"
                   "    while (false) {}\n"
                   "$doc = 'a public function';\n"
                   "define('X', 'function');\n"
                   "function real($a) {}\n"
                   "final class Holder {\n"
                   "    public static function make() {}\n"
                   "}\n",
                   {"Function", "Method", "Class"},
                   {"function", "class"},
                   {},
                   {}},
        TCtagsCase{"JavaScriptFunctionAtALineEnd", "javascript", "JavaScript",
                   "// Wrap it in a function\n"
                   "if (ready) { run(); }\n"
                   "var name = 'function'\n"
                   "switch (x) {}\n"
                   "function real(a) {}\n",
                   {"Function", "Class"},
                   {"function", "class"},
                   {},
                   {}},
        TCtagsCase{"JavaScript", "javascript", "JavaScript",
                   "function alpha(a) { return a; }\n"
                   "var beta = function () {};\n"
                   "var obj = {\n"
                   "  gamma: function () {},\n"
                   "};\n"
                   "class Delta {\n"
                   "  method() {}\n"
                   "}\n"
                   "// function inComment() {}\n"
                   "var s = \"function inString() {}\";\n"
                   "function* gen() {}\n"
                   // The word after "class" in prose is no class: only a body or "extends" makes one.
                   "/**\n"
                   " * Core class used to draw the table.\n"
                   " */\n"
                   "class Epsilon extends Delta\n"
                   "{\n"
                   "}\n"
                   "// the class names are kept here\n",
                   {"Function", "Class"},
                   {"function", "class", "method"},
                   // Comments and strings again, and a generator, which this ctags leaves out.
                   {{"inComment", 9}, {"inString", 10}, {"gen", 11}},
                   // Methods of a class body and an object literal as a class are ctags' own.
                   {{"method", 7}, {"obj", 3}}}),
    [](const ::testing::TestParamInfo<TCtagsCase>& info) { return std::string(info.param.Name); });

// ---- grep ----

struct TGrepCase {
    // Becomes part of the test name, so it must be unique within the suite and hold no blanks or
    // punctuation.
    const char* Name;
    const char* Profile;
    // The type as TypeStr returns it; places of other types in the same profile are skipped.
    const char* Type;
    // What stands before \K must match but is not part of the result, so grep prints the title
    // alone and gives the offset of the title and not of the keyword.
    const char* GrepPattern; // the marker with its title through \K
};

class GrepPeer : public ::testing::TestWithParam<TGrepCase> {};

// UTF-8 names, Windows-1252 bytes inside and beside names, and a line of 100 000 bytes.
std::string GrepFixture()
{
    // The raw bytes are not valid UTF-8, so both sides have to agree on where a name beside one
    // ends, and offsets must count bytes and not characters. Some lines are there to be passed
    // over, such as the prose after "class" and the function with "public". "\x9C" and "bersicht"
    // are separate literals because "b" and "e" are hexadecimal digits.
    std::string text = "<?php\n"
                       "function funci\xC3\xB3n() {}\n"
                       "function gr\xFC\xDF() {} function ok1() {}\n"
                       "\xE4\xF6 class Caf\xC3\xA9 {} class K\xE4se {}\n"
                       " * Core class used to tell names from prose\n"
                       "abstract class Caf\xC3\xA9 {}\n"
                       "  final readonly class K\xE4se {}\n"
                       "<h2 class=\"x\">\xC3\x9C" "bersicht</h2><H3>Third \xA9</H3><h1>One</h1>\n"
                       "CREATE TABLE `users` (id int); create temporary table if not exists t2 (x int);\n"
                       "public function notAFunction() {}\n";
    std::string longLine;
    // The loop runs until the line has at least 100 000 bytes. The counter makes each name
    // different, so a title reported at a wrong offset cannot pass for its neighbour.
    for (int i = 0; longLine.size() < 100'000; ++i)
        longLine += "function f" + std::to_string(i) + "() {} \xE9 class C" + std::to_string(i) + " {} ";
    // A function behind the long line shows that line number and offset are still right after it.
    text += longLine + "\nfunction last() {}\n";
    return text;
}

TEST_P(GrepPeer, LinesOffsetsAndTitlesAgree)
{
    const TGrepCase& c = GetParam();
    const std::string text = GrepFixture();
    bmtest::TempDir dir;
    bmtest::WriteFileBytes(dir.file("fixture"), text);
    std::vector<std::string> theirs;
    // The flags read the file as text (-a), print only the match (-o) with its byte offset (-b)
    // and line (-n), and use Perl patterns (-P). Each output line thus has the form
    // line:offset:title.
    std::istringstream lines(RunPeer("grep", {"-aobnP", c.GrepPattern, QString::fromStdString(dir.file("fixture"))}));
    for (std::string line; std::getline(lines, line);)
        theirs.push_back(line);
    // This sorts text and not numbers, so "10:" comes before "2:". That does no harm, as both
    // lists are sorted the same way.
    std::sort(theirs.begin(), theirs.end());

    TCodeBrowseCollection places;
    places.Build(text, ShippedMarkers(c.Profile));
    std::vector<std::string> ours;
    for (const TCodeBrowseCollectionItem& item : places.Items())
        if (places.TypeStr(item) == c.Type)
            ours.push_back(std::to_string(item.FoundLine) + ":" + std::to_string(item.FoundPos - 1) + ":" + item.TitleStr);
    std::sort(ours.begin(), ours.end());
    // Two empty lists would be equal, so a minimum is required. The SQL case just reaches it, with
    // "users" and "t2".
    EXPECT_GE(ours.size(), 2u);
    EXPECT_EQ(ours, theirs);
}

// Each pattern restates a shipped marker by hand, so a change to that marker in its profile needs
// the same change here. The lookbehinds of PhpFunction leave out functions with a modifier such as
// "public ", and its lookahead requires the "(" without adding it to the title. In SqlTable the
// opening quote stands before \K, so the title is "users" without it.
INSTANTIATE_TEST_SUITE_P(
    Shipped, GrepPeer,
    ::testing::Values(
        TGrepCase{"PhpFunction", "php", "Function",
                  "(?<!public )(?<!protected )(?<!private )(?<!static )(?<!abstract )(?<!final )\\bfunction\\s+&?\\s*\\K"
                  "[A-Za-z_\\x{80}-\\x{10FFFF}][\\w\\x{80}-\\x{10FFFF}]*(?=\\s*\\()"},
        TGrepCase{"PhpClass", "php", "Class",
                  "^[ \\t]*(?:<\\?php\\s+)?(?:(?:abstract|final|readonly)\\s+)*class\\s+\\K"
                  "[A-Za-z_\\x{80}-\\x{10FFFF}][\\w\\x{80}-\\x{10FFFF}]*"},
        TGrepCase{"HtmlHeading", "html", "Heading", "(?i)<h[1-6][^>]*>\\K[^<]+"},
        TGrepCase{"SqlTable", "sql", "Table",
                  "(?i)\\bcreate\\s+(?:temporary\\s+)?table\\s+(?:if\\s+not\\s+exists\\s+)?[`\"]?\\K\\w+"}),
    [](const ::testing::TestParamInfo<TGrepCase>& info) { return std::string(info.param.Name); });

} // namespace codepeers
