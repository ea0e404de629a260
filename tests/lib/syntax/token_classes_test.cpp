// The PHP, JavaScript, CSS and SQL schemes held to the languages' own tokenizers on small cases,
// character by character and class by class: php-cli's token_get_all() (php_categories.php), a standard
// JavaScript tokenizer (js_classes.js on acorn), tinycss2 (css_classes.py) and sqlparse (sql_classes.py),
// each run here on the case written to a file.
#include "syntax_test_support.h"
#include "test_support.h"
#include <gtest/gtest.h>
#include <sys/wait.h>

using namespace syntaxtest;

namespace {

struct TClassCase {
    const char* Name;
    std::string Text;
    bool AlsoInHtml; // the HTML scheme is held to it too (it leaves a line end after "?>" to HTML)
};

std::string CaseName(const ::testing::TestParamInfo<TClassCase>& p) { return p.param.Name; }

// What the peer says of each character of text, run as command plus the file's name.
std::string PeerClasses(std::vector<std::string> command, const std::string& text)
{
    bmtest::TempDir dir;
    const std::string path = dir.file("case");
    bmtest::WriteFileBytes(path, text);
    command.push_back(path);
    std::string out;
    int status = -1;
    EXPECT_TRUE(RunProgram(command, out, status)) << command[0];
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << command[0] << " (scripts/setup installs it) failed on:\n" << text;
    return out;
}

// Line by line, the text and both sides' letters where they differ.
std::string Differences(const std::string& text, const std::string& peer, const std::string& mine)
{
    std::string report;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string p = peer.substr(start, end - start), m = mine.substr(start, end - start);
        if (p != m)
            report += "  text   " + text.substr(start, end - start - (text[end - 1] == '\n')) + "\n  peer   " + p +
                      "\n  scheme " + m + "\n";
        start = end;
    }
    return report;
}

void ExpectSameClasses(const std::string& label, const std::string& text, const std::string& peer,
                       const std::string& mine)
{
    ASSERT_EQ(peer.size(), text.size()) << label;
    ASSERT_EQ(mine.size(), text.size()) << label;
    EXPECT_EQ(mine, peer) << label << ":\n" << Differences(text, peer, mine);
}

// How a language's scheme is held to the peer: its own scheme, and the HTML scheme, whose styles of
// the language are named with Prefix, on the case put between Open and Close.
struct TLanguage {
    const char* Scheme;
    bool Php;
    char (*ClassOf)(const std::string& styleName);
    std::string Prefix;
    char OtherInHtml; // the class of the HTML scheme's other styles
    std::string Open, Close;
};

void ExpectClassesOfThePeer(const TLanguage& language, const TClassCase& c, const std::string& peer)
{
    auto scheme = LoadScheme(language.Scheme, language.Php);
    ExpectSameClasses(std::string(language.Scheme), c.Text, peer,
                      ClassLetters(*scheme, c.Text, StyleClasses(*scheme, language.ClassOf)));
    if (!c.AlsoInHtml)
        return;
    auto html = LoadScheme("html.syn", true);
    const auto classes = StyleClasses(*html, [&language](const std::string& name) {
        if (name + " " == language.Prefix)
            return language.ClassOf(std::string());
        return name.rfind(language.Prefix, 0) == 0 ? language.ClassOf(name.substr(language.Prefix.size()))
                                                  : language.OtherInHtml;
    });
    const std::string page = ClassLetters(*html, language.Open + c.Text + language.Close, classes);
    ExpectSameClasses("html.syn", c.Text, peer, page.substr(language.Open.size(), c.Text.size()));
}

// ---- PHP ----

// s string  c comment (doc comments too)  v variable  n number  t open or close tag
// h text outside PHP  . code
char PhpClass(const std::string& name)
{
    if (name == "string")
        return 's';
    if (name == "comment" || name == "doc comment" || name == "doc tag")
        return 'c';
    if (name == "variable")
        return 'v';
    if (name == "number")
        return 'n';
    if (name == "tag")
        return 't';
    if (name == "text outside php")
        return 'h';
    return '.';
}

class PhpClasses : public ::testing::TestWithParam<TClassCase> {};

TEST_P(PhpClasses, AgreeWithTokenGetAll)
{
    const TClassCase& c = GetParam();
    const std::string script = std::string(BM_SOURCE_DIR) + "/tests/lib/syntax/php_categories.php";
    // Short tags as the schemes take them: "<?" before a blank or a line end opens PHP.
    const std::string php = PeerClasses({"php", "-d", "short_open_tag=1", script, "--inline"}, c.Text);
    ExpectClassesOfThePeer({"php.syn", true, PhpClass, "php ", 'h', "", ""}, c, php);
}

INSTANTIATE_TEST_SUITE_P(Cases, PhpClasses, ::testing::Values(
    // A template is text up to its first tag, apostrophes and all.
    TClassCase{"TemplateStartingInHtml",
               "<p>Don't panic</p>\n"
               "<?php echo 'x'; // it's ?> after\n"
               "<a title=\"it's\"><?= $v ?></a>\n"
               "Hello\n"
               "<?php\n"
               "$x = 'end';\n",
               true},
    TClassCase{"ShortTagsAndLineEndsAfterTheCloseTag",
               "<ul>\n"
               "<? foreach ($list as $item): ?>\n"
               "<li><?= $item ?></li>\n"
               "<?\tendforeach ?>\n"
               "</ul>\n",
               false},
    // A heredoc ends at its own label alone, indented or not, whatever follows it.
    TClassCase{"HeredocClosings",
               "<?php\n"
               "$a = <<<EOT\n"
               "  text $v, more\n"
               "  foo;\n"
               "  bar, baz)\n"
               "  x]\n"
               "  EOTX and EOT_ too\n"
               "  EOT\n"
               "  ;\n"
               "$b = <<<\"EOT\"\n"
               "\"q\" $w\n"
               "EOT . 'z';\n"
               "$c = [<<<EOT\n"
               "    in array\n"
               "    EOT, 2];\n"
               "f(<<< EOT\n"
               "\targ\n"
               "\tEOT);\n"
               "$e = <<<EOT\n"
               "EOT;\n",
               true},
    TClassCase{"Nowdocs",
               "<?php\n"
               "$n = <<<'EOT'\n"
               "  raw $v {$w}\n"
               "  EOT;\n"
               "  EOT;\n"
               "$m = <<< 'END'\n"
               "  $notvar, and foo;\n"
               "  END\n"
               ". 'x';\n"
               "$e = <<<'END'\n"
               "END;\n",
               true},
    TClassCase{"NumbersWithExponents",
               "<?php\n"
               "$x = 1e-5 + 1.5E+3 - .5e-3 + 2E5 + 7. + 1.5e3;\n"
               "$y = 0xE-1 + 0x1e+1 + 1_000 + 0b101 + 017 - 3;\n",
               true},
    TClassCase{"CommentsAndVariables",
               "<?php\n"
               "/** Doc @param $x */\n"
               "function f($x) { # hash\n"
               "  return $x /* block */ + $this->y; // line\n"
               "}\n",
               true}),
    CaseName);

// ---- JavaScript ----

// s string or template text  c comment  n number  r regular expression  . code
char JsClass(const std::string& name)
{
    if (name == "string")
        return 's';
    if (name == "comment")
        return 'c';
    if (name == "number")
        return 'n';
    if (name == "regular expression" || name == "regexp")
        return 'r';
    return '.';
}

class JsClasses : public ::testing::TestWithParam<TClassCase> {};

TEST_P(JsClasses, AgreeWithAJavaScriptTokenizer)
{
    const TClassCase& c = GetParam();
    const std::string script = std::string(BM_SOURCE_DIR) + "/tests/lib/syntax/js_classes.js";
    const std::string peer = PeerClasses({"node", script}, c.Text);
    // In a page, the code stands in a <script>.
    ExpectClassesOfThePeer({"js.syn", false, JsClass, "javascript ", '?', "<script>\n", "</script>\n"}, c, peer);
}

INSTANTIATE_TEST_SUITE_P(Cases, JsClasses, ::testing::Values(
    TClassCase{"NestedTemplates",
               "x = `a${b || `c${d}e`}f`;\n"
               "y = `${`${`${1}`}`}` + 2;\n"
               "z = `${ {a: 1}.a } and ${(() => { return `in ${k}`; })()}`;\n"
               "after = 'code again';\n",
               true},
    TClassCase{"TemplatesBuildingMarkup",
               "list.innerHTML = items.map(i => `<li class=\"${i.on ? 'on' : ''}\">${i.name}</li>`).join('');\n"
               "!function(){var e=`${n?`<b>${t}</b>`:\"\"}`;return e.replace(/\\s+/g,\" \")}();var q=1e-3;\n",
               true},
    TClassCase{"BracesAndSlashesInsideTemplates",
               "s = `${a /* } */ + b} ${'}' + \"{\"} ${/}/.source} ${c / 2}`;\n"
               "t = `multi\n"
               "line ${`\n"
               "inner`}`;\n",
               true},
    TClassCase{"RegularExpressionFlags",
               "r = /ab+c/gi.test(s) && /[/]x/u.exec(t) && s.replace(/a/g, '') / 2;\n"
               "m = s.match(/^\\d+$/dgimsuy);\n",
               true},
    TClassCase{"NumbersWithExponents",
               "n = 1e-5 + 1.5E+3 - .5e-3 + 0xE-1 + 10n + 1_000 + 2e5;\n",
               true},
    // A hashbang line is a comment; "-->" opens one only where a line starts.
    TClassCase{"HashbangLine",
               "#!/usr/bin/env node\n"
               "'use strict';\n",
               false},
    TClassCase{"HtmlCloseCommentOnlyAtALineStart",
               "while (z-->0) x--;\n"
               "if (a-->b) y = a --> 2;\n"
               "--> the rest is a comment\n"
               "   --> so is this\n"
               "z = 1;\n",
               true}),
    CaseName);

// ---- CSS ----

// s string, and the address of a url(...)  c comment  n number with its unit  a at-keyword  . the rest
char CssClass(const std::string& name)
{
    if (name == "string")
        return 's';
    if (name == "comment")
        return 'c';
    if (name == "number")
        return 'n';
    if (name == "at-rule")
        return 'a';
    return '.';
}

class CssClasses : public ::testing::TestWithParam<TClassCase> {};

TEST_P(CssClasses, AgreeWithACssTokenizer)
{
    const TClassCase& c = GetParam();
    const std::string script = std::string(BM_SOURCE_DIR) + "/tests/lib/syntax/css_classes.py";
    const std::string peer = PeerClasses({BM_PYTHON3, script}, c.Text);
    // In a page, the sheet stands in a <style>.
    ExpectClassesOfThePeer({"css.syn", false, CssClass, "css ", '?', "<style>\n", "</style>\n"}, c, peer);
}

INSTANTIATE_TEST_SUITE_P(Cases, CssClasses, ::testing::Values(
    // The address of an @import or @namespace is an address as in a value, quoted or not.
    TClassCase{"AddressesInPreludes",
               "@import url(print.css) print;\n"
               "@import url(\"theme.css\") screen and (min-width: 600px);\n"
               "@import 'plain.css';\n"
               "@namespace svg url(http://www.w3.org/2000/svg);\n"
               "@media print { a { color: red } }\n",
               true},
    TClassCase{"AddressesInValues",
               "a { background: url(img/bg.png) no-repeat, url('x.png'); }\n"
               "@font-face { src: url(fonts/a.woff2) format(\"woff2\"); }\n",
               true},
    TClassCase{"NumbersAndComments",
               "/* layout */ p { margin: 0 .5em 1.5E-2px; width: 50%; line-height: 1.25 }\n",
               true}),
    CaseName);

// ---- SQL ----

// k keyword or type  n number  s string  q quoted name  c comment  p parameter  . the rest
char SqlClass(const std::string& name)
{
    if (name == "keyword" || name == "type")
        return 'k';
    if (name == "number")
        return 'n';
    if (name == "string")
        return 's';
    if (name == "quoted name")
        return 'q';
    if (name == "comment")
        return 'c';
    if (name == "parameter")
        return 'p';
    return '.';
}

class SqlClasses : public ::testing::TestWithParam<TClassCase> {};

TEST_P(SqlClasses, AgreeWithAnSqlTokenizer)
{
    const TClassCase& c = GetParam();
    const std::string script = std::string(BM_SOURCE_DIR) + "/tests/lib/syntax/sql_classes.py";
    const std::string peer = PeerClasses({BM_PYTHON3, script}, c.Text);
    ExpectClassesOfThePeer({"sql.syn", false, SqlClass, "", '.', "", ""}, c, peer);
}

INSTANTIATE_TEST_SUITE_P(Cases, SqlClasses, ::testing::Values(
    TClassCase{"NumbersWithFractionsAndExponents",
               "SELECT x FROM t WHERE a = 1.5e-3 OR b = .5 OR c = 2.5E-10 AND d = 10 OR e = 7.25;\n",
               false},
    // Reserved words of MySQL.
    TClassCase{"ReservedWords",
               "CREATE TRIGGER tr BEFORE UPDATE ON t FOR EACH ROW SET x = 1;\n"
               "ALTER TABLE t CHANGE a b INT, RENAME TO u;\n"
               "ALTER TABLE t DEFAULT CHARACTER SET utf8;\n"
               "INSERT IGNORE INTO t SELECT INTERVAL (n, 10, 20) FROM u;\n",
               false},
    TClassCase{"StringsNamesAndComments",
               "SELECT 'it''s', \"name\", `col` FROM t -- rest\n"
               "/* block */ WHERE a = :min # hash\n",
               false}),
    CaseName);

} // namespace
