// The PHP highlighting against PHP's own tokenizer: php-cli runs php_categories.php on PHP files
// and says, per byte, whether PHP takes it for a comment, a string, a variable, a number or an open
// or close tag; the schemes' styles must agree on 99% of the bytes that either side puts there.
#include "editor/core/lang/qp_settings.h"
#include "syntax_test_support.h"
#include "test_support.h"
#include <gtest/gtest.h>
#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sys/wait.h>

using namespace syntaxtest;

namespace {

// What PHP's categories are called among a scheme's editable styles (in lower case).
const std::map<std::string, char>& CategoryOfStyleName()
{
    // Built on the first call and shared afterwards. The letters have to be the ones
    // php_categories.php prints, because Compare tests them for equality byte by byte; all three
    // comment styles fall together into 'c'.
    static const std::map<std::string, char> names = {
        {"tag", 't'}, {"comment", 'c'}, {"doc comment", 'c'}, {"doc tag", 'c'}, {"string", 's'},
        {"variable", 'v'}, {"number", 'n'}};
    return names;
}

// The category of every style of the scheme; in the HTML scheme only the PHP styles count.
std::array<char, 256> StyleCategories(const TQuillopaneParser& scheme, const std::string& prefix)
{
    return StyleClasses(scheme, [&prefix](const std::string& name) {
        // rfind from position 0 is a starts-with test. With the prefix "php ", a style "php
        // string" is looked up as "string" and gives 's', while a plain "string" gives '.'; an
        // empty prefix lets every name through.
        if (name.rfind(prefix, 0) != 0)
            return '.';
        auto it = CategoryOfStyleName().find(name.substr(prefix.size()));
        return it != CategoryOfStyleName().end() ? it->second : '.';
    });
}

struct TAgreement {
    size_t Counted = 0;
    size_t Agreed = 0;
    std::string FirstMisses;
    // With nothing counted the rate is 0 rather than a division by zero, so an empty comparison
    // fails the 99% check.
    double Rate() const { return Counted ? double(Agreed) / double(Counted) : 0.0; }
};

// Adds one file's counts to a, so the rate is pooled over the bytes of all files and a long file
// weighs more than a short one.
void Compare(TQuillopaneParser& scheme, const std::array<char, 256>& cat, const std::string& name,
             const std::string& text, const std::string& php, TAgreement& a)
{
    // The loop indexes php and bytes by text offset, so both need exactly one character per byte.
    // A failed ASSERT leaves only this function: the file adds nothing to a, and the caller goes
    // on to the next one.
    ASSERT_EQ(php.size(), text.size()) << name;
    const std::string bytes = TokenBytes(scheme, text);
    ASSERT_EQ(bytes.size(), text.size()) << name;
    int shown = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Token byte to style index to category. The cast keeps values above 127 from turning
        // negative where char is signed.
        const char mine = cat[scheme.Settings().GetStyleIndex(uint8_t(bytes[i]))];
        // Bytes that are plain on both sides are left out, or they would hide misses: with 900
        // plain bytes and 2 misses in 100 others, the rate is 98%, not 99.8%.
        if (mine == '.' && php[i] == '.')
            continue;
        ++a.Counted;
        if (mine == php[i]) {
            // At most three misses are told per file, and none once the text has reached 2000
            // characters.
            ++a.Agreed;
        } else if (shown++ < 3 && a.FirstMisses.size() < 2000) {
            a.FirstMisses += name + " at " + std::to_string(i) + ": PHP '" + php[i] + "', scheme '" + mine +
                             "' before \"" + text.substr(i, 16) + "\"\n";
        }
    }
}

TAgreement Agreement(const std::string& schemeFile, const std::string& prefix,
                     const std::vector<std::pair<std::string, std::string>>& files)
{
    auto scheme = LoadScheme(schemeFile, true);
    const auto cat = StyleCategories(*scheme, prefix);
    bmtest::TempDir dir;
    TAgreement a;
    const std::string script = std::string(BM_SOURCE_DIR) + "/tests/lib/syntax/php_categories.php";
    for (const auto& [name, text] : files) {
        const std::string path = dir.file(name);
        bmtest::WriteFileBytes(path, text);
        std::string out;
        int status = -1;
        // ASSERT macros need a void function, so a failed run is only recorded here and its output
        // still reaches Compare, whose size check stops output of the wrong length.
        EXPECT_TRUE(RunProgram({"php", script, path}, out, status)) << name;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "php-cli (scripts/setup installs it) failed on " << name;
        Compare(*scheme, cat, name, text, out, a);
    }
    return a;
}

std::vector<std::pair<std::string, std::string>> HandWritten(std::initializer_list<const char*> names)
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const char* n : names)
        files.emplace_back(n, bmtest::ReadFileBytes(std::string(BM_TEST_DATA) + "/php/" + n));
    return files;
}

std::vector<std::pair<std::string, std::string>> FromCorpus(std::initializer_list<const char*> prefixes)
{
    std::vector<std::pair<std::string, std::string>> files;
    // A file is added once for each prefix it matches, so prefixes that overlap would count it
    // twice.
    for (const auto& f : Corpus())
        for (const char* p : prefixes)
            if (f.Name.rfind(p, 0) == 0)
                files.emplace_back(f.Name, f.Text);
    return files;
}

void Report(const char* what, const TAgreement& a)
{
    std::printf("%s: %.3f%% of %zu characters agree\n", what, 100.0 * a.Rate(), a.Counted);
    // A high rate over a handful of bytes would prove little, so a minimum amount of compared text
    // is required as well.
    EXPECT_GT(a.Counted, 1000u);
    EXPECT_GE(a.Rate(), 0.99) << a.FirstMisses;
}

} // namespace

TEST(PhpAgreement, ThePhpSchemeOnPhpFiles)
{
    auto files = FromCorpus({"class", "script"});
    for (auto& f : HandWritten({"edge_cases.php"}))
        files.push_back(std::move(f));
    Report("PHP scheme", Agreement("php.syn", "", files));
}

TEST(PhpAgreement, TheHtmlSchemeOnPagesWithPhp)
{
    auto files = FromCorpus({"template", "class", "script"});
    for (auto& f : HandWritten({"edge_cases.php", "guestbook.php"}))
        files.push_back(std::move(f));
    Report("HTML scheme", Agreement("html.syn", "php ", files));
}

TEST(PhpAgreement, HandWrittenFilesAloneStayAbove99Percent)
{
    // Run apart from the corpus, since a pooled rate could drown the misses in these few files.
    Report("PHP scheme, hand-written", Agreement("php.syn", "", HandWritten({"edge_cases.php"})));
    Report("HTML scheme, hand-written",
           Agreement("html.syn", "php ", HandWritten({"edge_cases.php", "guestbook.php"})));
}
