/*
 * Tests the PHP function help from the function list to the finished page. The first part looks up
 * names in the sorted list, the second turns the list into keyword tables and runs them through
 * the shipped PHP scheme, and the third builds HTML pages from module files. Sorting links them:
 * names are added first, then SortByName is called, and then they are looked up. The page tests
 * share a fixture whose callbacks supply the settings and collect the finished pages.
 */
#include "assist/phpfunc/php_func_collection.h"
#include "assist/phpfunc/php_func_page.h"
#include "assist/phpfunc/php_keywords.h"
#include "editor/core/scheme/highlight_scan.h"
#include "editor/core/scheme/quillopane_parser.h"
#include "editor/core/text/plain_store_view.h"
#include "test_support.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <map>

namespace {

const std::string kLib = std::string(BM_SOURCE_DIR) + "/lib/";
const std::string kData = std::string(BM_TEST_DATA) + "/";

// Leaves the list unsorted, so callers run SortByName before they search it. An empty version text
// leaves the entry's versions as Add made them.
TPHPFuncCollectionItem& AddFunction(TPHPFuncCollection& list, const std::string& name, const std::string& module = "ext_standard",
                                    const std::string& versions = "80200", const std::string& ft = "function",
                                    const std::string& af = "")
{
    TPHPFuncCollectionItem& f = list.Add();
    f.t = name;
    f.mn = module;
    f.ft = ft;
    f.af = af;
    if (!versions.empty())
        f.ver = {versions};
    return f;
}

// Loads and sorts the list on the first call and shares it afterwards. An empty list serves as the
// sign that it is not loaded yet, so a load that yields nothing is tried again on the next call.
const TPHPFuncCollection& ShippedFunctions()
{
    static TPHPFuncCollection list;
    if (list.Count() == 0) {
        list.LoadFromFile(kLib + "php/phpfuncs.xml");
        list.SortByName();
    }
    return list;
}

} // namespace

// ---- lookup ----

TEST(PHPFunctionLookup, EveryShippedFunctionIsFoundAlsoWithCapitalsAndAMissingNameIsNot)
{
    // The cast gives access to the shared list as a changeable one. The test just reads it and
    // must not alter it, since later callers get the same object.
    TPHPFuncCollection& list = const_cast<TPHPFuncCollection&>(ShippedFunctions());
    // Without this floor, a list that failed to load would pass the loop below with nothing
    // checked.
    ASSERT_GT(list.Count(), 1000);
    for (int i = 0; i < list.Count(); ++i) {
        const std::string& name = list.Items(i).t;
        // Compares addresses, so the search must return this very entry and not another of the
        // same name.
        ASSERT_EQ(list.FindByName(name), &list.Items(i)) << name;
        std::string upper = name;
        // Changes a to z alone and leaves other bytes as they are, independent of the locale.
        std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; });
        ASSERT_EQ(list.FindByName(upper), &list.Items(i)) << upper;
    }
    // Covers an empty name, a known name with one character too many, a bare beginning of names,
    // and names towards both ends of the order.
    for (const char* missing : {"", "strlen_", "aaaa", "zzzz", "str"})
        EXPECT_EQ(list.FindByName(missing), nullptr) << missing;
}

// A locale's collation ignores "_" and would put "strlen" before "str_pad" and "Ab" before "_a".
TEST(PHPFunctionLookup, SortAndSearchShareTheByteOrderOfSmallLetters)
{
    // The small sizes try the search at its edges, with one, two or three entries. From four on,
    // all the special names are in the list, and 1000 fills it up with numbered ones.
    for (int size : {1, 2, 3, 4, 1000}) {
        SCOPED_TRACE(size);
        TPHPFuncCollection list;
        std::vector<std::string> names = {"strlen", "Ab", "str_pad", "_a"};
        for (int i = 0; int(names.size()) < size; ++i)
            names.push_back("fn" + std::to_string(i));
        names.resize(size_t(size));
        for (const std::string& n : names)
            AddFunction(list, n);
        list.SortByName();
        // Strictly below zero: neighbours must be in order and must not compare as equal.
        for (int i = 1; i < list.Count(); ++i)
            EXPECT_LT(ComparePHPNames(list.Items(i - 1).t, list.Items(i).t), 0);
        if (size >= 4) {
            // The numbered names sort between "Ab" and "str_pad" and are skipped to leave the four
            // special ones. "_" is byte 5F, below "a" at 61 and "l" at 6C, so "_a" comes before
            // "Ab" and "str_pad" before "strlen".
            std::vector<std::string> first;
            for (int i = 0; i < list.Count() && first.size() < 4; ++i)
                if (list.Items(i).t.rfind("fn", 0) != 0)
                    first.push_back(list.Items(i).t);
            EXPECT_EQ(first, (std::vector<std::string>{"_a", "Ab", "str_pad", "strlen"}));
        }
        for (const std::string& n : names) {
            ASSERT_NE(list.FindByName(n), nullptr) << n;
            EXPECT_EQ(list.FindByName(n)->t, n);
        }
        // The beginning of a name is not a match, however many entries surround it.
        EXPECT_EQ(list.FindByName("strl"), nullptr);
    }
}

TEST(PHPFunctionLookup, VersionCaptionsAndModuleFileNames)
{
    TPHPVersionCollection versions;
    versions.LoadFromFile(kData + "versions.xml");
    EXPECT_EQ(versions.GetCaptionByNo(80200), "8.2");
    EXPECT_EQ(versions.GetCaptionByNo(4311), "4.3.11");
    // A number without an entry gives an empty caption.
    EXPECT_EQ(versions.GetCaptionByNo(1), "");

    // The result becomes part of a path, so names with a slash or backslash, and the names "." and
    // "..", give an empty file name. Dots inside a name are allowed, as "a..b" shows.
    const std::pair<const char*, const char*> cases[] = {
        {"ext_standard", "ext_standard.xml"}, {"zend_core", "zend_core.xml"}, {"", ""}, {".", ""}, {"..", ""},
        {"../ext_x", ""}, {"ext/x", ""}, {"ext\\x", ""}, {"/etc/passwd", ""}, {"a..b", "a..b.xml"}};
    for (const auto& [module, file] : cases)
        EXPECT_EQ(PHPModuleFileName(module), file) << module;
}

// ---- keyword tables ----

TEST(PHPKeywordTables, ValuesFollowVersionModulesAndTheFirstOfEqualWords)
{
    TPHPFuncCollection list;
    AddFunction(list, "strlen", "zend_core");
    AddFunction(list, "imagecreate", "ext_gd");
    AddFunction(list, "str_pad", "ext_standard", "80100");
    AddFunction(list, "Array", "ext_gd"); // a function named as a keyword keeps the function's value
    list.SortByName();
    struct Case {
        std::vector<std::string> modules;
        int32_t version;
        std::map<std::string, int32_t> expected;
    };
    // In these cases 110 marks a function that the version and the modules offer, and 111 one that
    // they do not. With no modules chosen, "strlen" gets 110 because zend_core counts as chosen
    // anyway; "imagecreate" gets 111 for its module and "str_pad" for its version. Choosing EXT_GD
    // lifts "imagecreate" to 110 despite the capitals. Under 80100 the version decides: "str_pad"
    // rises to 110 and "strlen" drops to 111.
    const Case cases[] = {
        {{}, 80200, {{"strlen", 110}, {"imagecreate", 111}, {"str_pad", 111}, {"array", 111}, {"bool", 114},
                     {"null", 113}, {"echo", 112}, {"__file__", 113}}},
        {{"EXT_GD"}, 80200, {{"strlen", 110}, {"imagecreate", 110}, {"str_pad", 111}, {"array", 110}}},
        {{"ext_gd"}, 80100, {{"strlen", 111}, {"imagecreate", 111}, {"str_pad", 110}}},
    };
    for (const Case& c : cases) {
        const TPHPWords words = CollectPHPKeywords(list, c.version, c.modules);
        std::map<std::string, int32_t> got;
        for (const auto& [w, v] : words) {
            std::string low = w;
            std::transform(low.begin(), low.end(), low.begin(), [](char ch) { return ch >= 'A' && ch <= 'Z' ? char(ch + 32) : ch; });
            // Words are compared in small letters, so "Array" from the functions and "array" from
            // the keywords would count as a repeat.
            ASSERT_TRUE(got.emplace(low, v).second) << "twice: " << w;
        }
        // A word that is absent from the table reads as 0 here and so fails the comparison.
        for (const auto& [w, v] : c.expected)
            EXPECT_EQ(got[w], v) << w << " version " << c.version;
        // The table comes out in the same strict order that the function list is sorted by.
        for (size_t i = 1; i < words.size(); ++i)
            EXPECT_LT(ComparePHPNames(words[i - 1].first, words[i].first), 0);
    }
    // Keywords come before type names: "array" is a keyword.
    const TPHPWords plain = CollectPHPKeywords(TPHPFuncCollection(), 80200, {});
    EXPECT_EQ(plain.size(), 56u + 35u + 10u - 1u); // "array" is in two lists
    const auto array = std::find_if(plain.begin(), plain.end(), [](const auto& p) { return p.first == "array"; });
    ASSERT_NE(array, plain.end());
    EXPECT_EQ(array->second, kTokPHPKeyword);
    const TPHPWords tags = CollectPHPDocTags();
    ASSERT_EQ(tags.size(), 30u);
    EXPECT_TRUE(std::all_of(tags.begin(), tags.end(), [](const auto& p) { return p.second == kTokPHPDocTag; }));
}

TEST(PHPKeywordTables, ModulesOfTheListEachOnceAndTheChosenTest)
{
    TPHPFuncCollection list;
    // Modules are compared without regard to capitals and the first spelling stays, so "EXT_GD"
    // adds nothing after "ext_gd". The empty module name is left out.
    for (const char* m : {"ext_gd", "ext_standard", "EXT_GD", "zend_core", "ext_gd", ""})
        AddFunction(list, std::string("f_") + m, m);
    EXPECT_EQ(PHPModulesOf(list), (std::vector<std::string>{"ext_gd", "ext_standard", "zend_core"}));
    // The first four are chosen although the list of modules is empty. Other modules must be
    // listed by their whole name in any capitals: "ext_GD" selects "ext_gd", but "ext_g" does not.
    const std::tuple<const char*, std::vector<std::string>, bool> cases[] = {
        {"ext_standard", {}, true}, {"ext_Standard", {}, true}, {"zend_core", {}, true}, {"ext_zend_opcache", {}, true},
        {"ext_gd", {}, false},      {"ext_gd", {"ext_GD"}, true}, {"ext_gd", {"ext_g"}, false}};
    for (const auto& [module, modules, chosen] : cases)
        EXPECT_EQ(IsPHPModuleChosen(module, modules), chosen) << module;
}

// The shipped PHP scheme with the tables of the shipped list, as the main window builds them.
TEST(PHPKeywordTables, TokensOfTheShippedPHPScheme)
{
    // The script is compiled before the keyword tables go into the scheme's settings, and the scan
    // runs when both are in place.
    TQuillopaneParser scheme;
    scheme.SetScript(kLib + "syntax/php.syn");
    scheme.CompileScript();
    TPHPFuncCollection list;
    list.LoadFromFile(kLib + "php/phpfuncs.xml");
    list.SortByName();
    // The name is added after the first sort, so the list has to be sorted again before the
    // keywords are collected.
    AddFunction(list, "mb_foo\xC3\xA4", "ext_mbstring"); // a name with bytes from 0x80
    list.SortByName();
    AddPHPKeywordTables(scheme.Settings(), CollectPHPKeywords(list, 80200, {}), CollectPHPDocTags());

    // A hexadecimal escape in a C++ string runs on over any hexadecimal digits that follow. The
    // "(" and "x" after these escapes end them; a letter from a to f there would become part of
    // the byte.
    const std::string text = "<?php\n$n = StrLen($s) + imagecreate(1, 2) + strlenx();\n"
                             "/** @param int $x */ $a = array(NULL); bool; mb_foo\xC3\xA4(); mb_foo\xC3\xA4x;\n";
    TPlainStoreView view;
    view.SetRawText(text);
    THighlightScan(scheme, view).HighlightAll();
    const std::string tokens = StoredTokenBytes(view);
    // There is one token byte for each byte of text, so an offset found in the text can be used in
    // tokens directly.
    ASSERT_EQ(tokens.size(), text.size());
    // Gives the token at the first byte of the word's first occurrence from the given offset, or
    // -1 if the word does not occur.
    auto tokenAt = [&](const std::string& word, size_t from = 0) {
        const size_t at = text.find(word, from);
        return at == std::string::npos ? -1 : int(uint8_t(tokens[at]));
    };
    EXPECT_EQ(tokenAt("StrLen"), kTokPHPFunction);
    EXPECT_EQ(tokenAt("imagecreate"), kTokPHPFunctionUnusable); // ext_gd is not chosen
    // A longer word that merely begins with a function name must not be coloured as that function.
    EXPECT_NE(tokenAt("strlenx"), kTokPHPFunction);
    EXPECT_EQ(tokenAt("@param"), kTokPHPDocTag);
    EXPECT_EQ(tokenAt("array"), kTokPHPKeyword);
    EXPECT_EQ(tokenAt("NULL"), kTokPHPConstant);
    EXPECT_EQ(tokenAt("bool"), kTokPHPType);
    // The bracket in the search text picks the call itself and not the longer name ending in "x".
    // Its module ext_mbstring is not chosen, hence the unusable token.
    EXPECT_EQ(tokenAt("mb_foo\xC3\xA4("), kTokPHPFunctionUnusable);
    EXPECT_NE(tokenAt("mb_foo\xC3\xA4x"), kTokPHPFunctionUnusable);
}

// ---- pages ----

namespace {

struct Pages : ::testing::Test {
    TPHPFuncCollection functions;
    TPHPVersionCollection versions;
    // Declared after the two collections because it is built from them. The tests fill them later,
    // and pages works with what they hold at the time of the call.
    TPHPFunctionPages pages{functions, versions};
    std::vector<std::string> shown;
    TPHPPageSettings settings;

    void SetUp() override
    {
        versions.LoadFromFile(kData + "versions.xml");
        pages.ModuleFolder = kData;
        // Asked for through a callback, so a test can change settings between two pages and the
        // next page follows.
        pages.Settings = [this] { return settings; };
        // A text of the test's own, by which the missing page can be recognised.
        pages.MissingText = [](const std::string& name) { return "Keine Beschreibung von " + name + "."; };
        pages.OnShowPage = [this](const std::string& html) { shown.push_back(html); };
        settings.Version = 80200;
    }
    // A target name makes the entry an alias, otherwise it is a plain function. Sort functions
    // after the last Add and before showing a page.
    TPHPFuncCollectionItem& Add(const std::string& name, const std::string& module = "ext_fixture",
                                const std::string& af = "")
    {
        TPHPFuncCollectionItem& f = AddFunction(functions, name, module, "80200", af.empty() ? "function" : "alias", af);
        return f;
    }
};

} // namespace

// Compares the whole page byte for byte, so any change to the page's layout has to be made in the
// expected text too.
TEST_F(Pages, GoldenPageOfAFunctionWithBothPrototypes)
{
    Add("strlen");
    functions.SortByName();
    // Both placeholders, %f and %F, are replaced by the function name. The ampersand between them
    // is escaped in the finished link.
    settings.FirstHelp = "https://example.org/?q=%f&x=%F";
    ASSERT_TRUE(pages.ShowPHPFunctionByName("STRLEN"));
    ASSERT_EQ(shown.size(), 1u);
    // The search was in capitals, but the stored spelling is what gets reported and printed.
    EXPECT_EQ(pages.ShownName(), "strlen");
    // Versions are grouped in one table per major number, and the caption without that number
    // heads the column. Version 4.3.11 appears as 3 above 11 under PHP 4, while 8.2 appears as a
    // lone 2 under PHP 8.
    const std::string expected =
        "<html>\n"
        "<body bgcolor=\"#EEEEFF\" text=\"#000000\">\n"
        "<basefont face=\"verdana, helvetica, arial\">\n"
        "<table border=\"0\" width=\"100%\" cellpadding=\"4\" cellspacing=\"0\">\n"
        "<td bgcolor=\"#9E9EF5\" align=\"center\"><small>\n"
        "<b><a href=\"https://example.org/?q=strlen&amp;x=strlen\"><font color=\"#000000\">strlen</font></a></b> - "
        "<i>ext_fixture</i>\n"
        "</td>\n"
        "<tr><td width=\"100%\" bgcolor=\"#EEEEFF\">PHP 4: <font face=\"courier new\">int strlen(string str)</font></td></tr>\n"
        "<tr><td width=\"100%\" bgcolor=\"#EEEEFF\">PHP 5: <font face=\"courier new\">int strlen(string $string)</font></td></tr>\n"
        "<tr>\n"
        "<td bgcolor=\"#9E9EF5\">Length of a string</td>\n"
        "</tr>\n"
        "<tr>\n"
        "<tr><td>\n"
        "<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" hspace=\"4\" vspace=\"0\" align=\"left\">\n"
        "<tr><td bgcolor=\"#9E9EF5\">\n"
        "<table border=\"0\" cellpadding=\"2\" cellspacing=\"1\">\n"
        "<tr valign=\"top\"><td colspan=\"2\">PHP 4.*.*</td></tr>\n"
        "<tr valign=\"top\"><td align=\"center\" bgcolor=\"#EEEEFF\">3<br>11</td><td align=\"center\" "
        "bgcolor=\"#EEEEFF\">4<br>0</td></tr><tr valign=\"top\"><th bgcolor=\"#EEEEFF\">X</th><th "
        "bgcolor=\"#EEEEFF\">X</th></tr>\n"
        "</table>\n"
        "</td></tr></table>\n"
        "<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" hspace=\"4\" vspace=\"0\">\n"
        "<tr><td bgcolor=\"#9E9EF5\">\n"
        "<table border=\"0\" cellpadding=\"2\" cellspacing=\"1\">\n"
        "<tr valign=\"top\"><td colspan=\"1\">PHP 5.*.*</td></tr>\n"
        "<tr valign=\"top\"><td align=\"center\" bgcolor=\"#EEEEFF\">0<br>4</td></tr><tr valign=\"top\"><th "
        "bgcolor=\"#EEEEFF\">X</th></tr>\n"
        "</table>\n"
        "</td></tr></table>\n"
        "<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" hspace=\"4\" vspace=\"0\">\n"
        "<tr><td bgcolor=\"#9E9EF5\">\n"
        "<table border=\"0\" cellpadding=\"2\" cellspacing=\"1\">\n"
        "<tr valign=\"top\"><td colspan=\"1\">PHP 8.*.*</td></tr>\n"
        "<tr valign=\"top\"><th align=\"center\" bgcolor=\"#EEEEFF\">2</th></tr><tr valign=\"top\"><th "
        "bgcolor=\"#EEEEFF\">X</th></tr>\n"
        "</table>\n"
        "</td></tr></table>\n"
        "</td></tr>\n"
        "</table>\n"
        "</body>\n"
        "</html>\n";
    EXPECT_EQ(shown[0], expected);
}

// Looks for fragments instead of the whole page, so that one table of cases can cover languages,
// prototypes and version marks.
TEST_F(Pages, DescriptionsPrototypesAndMarks)
{
    Add("strlen");
    Add("str_only5");
    functions.SortByName();
    struct Case {
        const char* name;
        const char* language;
        const char* description;
        const char* prototypes;
        const char* marks;
    };
    const Case cases[] = {
        // The translator's language wins; an "en" text stands in for the others; p5d before p4d.
        {"strlen", "de", "Stringl\xC3\xA4nge", "PHP 4: ", "X</th><th bgcolor=\"#EEEEFF\">X"},
        {"strlen", "fr", "Length of a string", "PHP 5: ", nullptr},
        // Prototypes equal when trimmed: one row with p4; present only in PHP 5.
        {"str_only5", "en", "Old text", "PHP 4/5: <font face=\"courier new\">void str_only5()</font>",
         "<th bgcolor=\"#EEEEFF\">-</th><th bgcolor=\"#EEEEFF\">-</th></tr>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.language);
        shown.clear();
        // Asking for the function already shown builds no new page. Without this call, the second
        // "strlen" case would find shown empty.
        pages.Forget();
        settings.LanguageID = c.language;
        ASSERT_TRUE(pages.ShowPHPFunctionByName(c.name));
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].find("<td bgcolor=\"#9E9EF5\">" + std::string(c.description) + "</td>"), std::string::npos);
        EXPECT_NE(shown[0].find(c.prototypes), std::string::npos);
        // A null entry means that the case makes no claim about the marks.
        if (c.marks) {
            EXPECT_NE(shown[0].find(c.marks), std::string::npos);
        }
        // Without a help address the title is plain bold text.
        EXPECT_NE(shown[0].find("<b>" + std::string(c.name) + "</b> - <i>ext_fixture</i>"), std::string::npos);
    }
}

TEST_F(Pages, WithoutAPHP5VersionTheLaterPrototypeCarriesTheNewestCaption)
{
    // Replaces the versions from the file with two of PHP 8, so that neither PHP 4 nor PHP 5 has
    // an entry.
    versions.Clear();
    for (auto [no, caption] : {std::pair{80100, "8.1"}, std::pair{80200, "8.2"}}) {
        TPHPVersionCollectionItem& v = versions.Add();
        v.No = no;
        v.Caption = caption;
    }
    Add("strlen");
    functions.SortByName();
    ASSERT_TRUE(pages.ShowPHPFunctionByName("strlen"));
    EXPECT_NE(shown[0].find(">PHP 8.2: <font"), std::string::npos);
    // The PHP 4 table stays even without versions and then spans 0 columns, whereas the PHP 5
    // table is dropped. Both remaining versions fall under PHP 8, which gives its table 2 columns.
    EXPECT_NE(shown[0].find("<td colspan=\"0\">PHP 4.*.*</td>"), std::string::npos);
    EXPECT_EQ(shown[0].find("PHP 5.*.*"), std::string::npos);
    EXPECT_NE(shown[0].find("<td colspan=\"2\">PHP 8.*.*</td>"), std::string::npos);
}

// The second request succeeds without sending a page, and it makes no difference whether it comes
// by name or by entry.
TEST_F(Pages, TheSameFunctionTwiceBuildsOnePage)
{
    Add("strlen");
    functions.SortByName();
    EXPECT_TRUE(pages.ShowPHPFunctionByName("strlen"));
    EXPECT_TRUE(pages.ShowFunction(*functions.FindByName("strlen")));
    EXPECT_EQ(shown.size(), 1u);
}

// With 4 links the way is a0, a1, a2, a3, strlen: four steps, and the page appears. With 5 links
// a4 comes in between, the fifth step is refused, and the result is false with no page.
TEST_F(Pages, AliasChainsStopAfterFiveStepsAndLoopsEnd)
{
    // a0 -> a1 -> ... -> a(n-1) -> strlen
    for (int links : {4, 5}) {
        SCOPED_TRACE(links);
        functions.Clear();
        Add("strlen");
        // The last alias points to the function itself and the others to their successor.
        for (int i = 0; i < links; ++i)
            Add("a" + std::to_string(i), "ext_fixture", i + 1 < links ? "a" + std::to_string(i + 1) : "strlen");
        functions.SortByName();
        shown.clear();
        // Both rounds end with "strlen" as the wanted page, so the page remembered from the first
        // round has to be dropped.
        pages.Forget();
        const bool found = pages.ShowPHPFunctionByName("a0");
        EXPECT_EQ(found, links <= 4);
        EXPECT_EQ(shown.size(), links <= 4 ? 1u : 0u);
        // The counter starts afresh: the function itself still shows.
        EXPECT_TRUE(pages.ShowPHPFunctionByName("strlen"));
    }
    // Two aliases that name each other must end in false instead of running on. A blank name and
    // an unknown one give the same result, and none of them sends a page.
    functions.Clear();
    Add("loop_a", "ext_fixture", "loop_b");
    Add("loop_b", "ext_fixture", "loop_a");
    functions.SortByName();
    shown.clear();
    EXPECT_FALSE(pages.ShowPHPFunctionByName("loop_a"));
    EXPECT_FALSE(pages.ShowPHPFunctionByName(" "));
    EXPECT_FALSE(pages.ShowPHPFunctionByName("nothing"));
    EXPECT_TRUE(shown.empty());
}

// A function that is in the list gets a page in any case, with the missing text where its details
// cannot be read. This differs from an unknown name, which returns false.
TEST_F(Pages, NoModuleFileOrNoDetailGivesTheMissingPage)
{
    Add("strlen");
    Add("gone", "ext_missing");
    // This module name yields an empty file name, so no file outside the module folder is opened.
    Add("outside", "../fixture");
    Add("nodetail");
    Add("damaged", "ext_damaged");
    functions.SortByName();
    bmtest::TempDir dir;
    // The character reference has no valid digits, so the file cannot be read as XML.
    bmtest::WriteFileBytes(dir.file("ext_damaged.xml"), "<PHPModuleFunc-list><PHPModuleFunc><ver>&#xZZ;</ver></PHPModuleFunc></PHPModuleFunc-list>");
    bmtest::WriteFileBytes(dir.file("ext_fixture.xml"), bmtest::ReadFileBytes(kData + "ext_fixture.xml"));
    // The folder is given with a slash at its end, as kData has it.
    pages.ModuleFolder = dir.path().string() + "/";
    // "strlen" comes first and last: the failures in between must not keep a readable module from
    // being shown again.
    for (const char* name : {"strlen", "gone", "outside", "nodetail", "damaged", "strlen"}) {
        SCOPED_TRACE(name);
        shown.clear();
        EXPECT_TRUE(pages.ShowPHPFunctionByName(name));
        ASSERT_EQ(shown.size(), 1u);
        const bool missing = std::string(name) != "strlen";
        EXPECT_EQ(shown[0].find("Keine Beschreibung von " + std::string(name) + ".") != std::string::npos, missing);
        EXPECT_EQ(shown[0].find("int strlen(string $string)") != std::string::npos, !missing);
    }
}

// Feeds markup characters through the name, the module, the prototype, the description and the
// help address. They must reach the page as visible text and not as tags or attributes.
TEST(PHPFunctionPage, ValuesAreEscapedAndTheNameIsPercentEncodedInAddresses)
{
    TPHPVersionCollection versions;
    TPHPModuleFuncCollection module;
    TPHPModuleFuncCollectionItem& d = module.Add();
    d.t = "a<b>\"c";
    d.p5 = "<script>x</script>";
    d.p5d = "&amp; \"quoted\"";
    TPHPPageSettings settings;
    settings.FirstHelp = "https://h.example/\"><img src=x>%f";
    const std::string page = BuildPHPFunctionPage(d, "m<o>d", versions, settings);
    EXPECT_EQ(page.find("<script>"), std::string::npos);
    EXPECT_EQ(page.find("<img"), std::string::npos);
    EXPECT_NE(page.find("&lt;script&gt;x&lt;/script&gt;"), std::string::npos);
    // The ampersand of an entity already in the text is escaped as well, so the reader sees the
    // text as it was written.
    EXPECT_NE(page.find("&amp;amp; &quot;quoted&quot;"), std::string::npos);
    // The two encodings apply to different parts. The name is percent-encoded when it is put in
    // for %f, so "<" becomes %3C and the quote %22, while the address around it is escaped as
    // HTML.
    EXPECT_NE(page.find("href=\"https://h.example/&quot;&gt;&lt;img src=x&gt;a%3Cb%3E%22c\""), std::string::npos);
    EXPECT_NE(page.find("<i>m&lt;o&gt;d</i>"), std::string::npos);
    // A space in the name becomes %20. "%g" is not a placeholder and stays as it is.
    EXPECT_EQ(FillHelpAddress("u?%f&%F&%g", "a b"), "u?a%20b&a%20b&%g");
}
