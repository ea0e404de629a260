// A pass of the shipped schemes that reads the tokens of a row at once colours as the pass that reads
// token by token: the same bytes, and at every row's end the same states, stack and label.
#include "syntax_test_support.h"
#include "tests/editor/core/scheme/scheme_test_support.h"
#include <gtest/gtest.h>

using namespace syntaxtest;

namespace {

void ExpectRowsReadAsTokens(TQuillopaneParser& scheme, const std::string& text, const std::string& label)
{
    const int row = schemetest::FirstRowReadOtherwise(scheme, text);
    EXPECT_EQ(row, -1) << label << ": row " << row << " ends otherwise when read at once";
}

// Pieces of the scheme's own texts joined at random places, so that rows start and end in the middle of
// strings, comments, tags and embedded languages, and the text ends anywhere.
std::string Scrambled(const std::vector<std::string>& sources, uint64_t seed)
{
    schemecorpus::TRng rng(seed);
    std::string out;
    while (out.size() < 20000) {
        const std::string& from = sources[size_t(rng.Below(int(sources.size())))];
        const size_t at = size_t(rng.Below(int(from.size())));
        out += from.substr(at, size_t(1 + rng.Below(400)));
        if (rng.Chance(20))
            out += '\r';
    }
    return out;
}

class RowScan : public ::testing::TestWithParam<TSchemeInfo> {};

TEST_P(RowScan, ReadsTheRowsOfEveryKindOfTextAsTokenByToken)
{
    const TSchemeInfo& info = GetParam();
    auto scheme = LoadScheme(info.File, info.Php);
    scheme->SetTolerantPop(true);
    std::vector<std::string> sources{LongLineText(info.File, 3000), MinifiedLineText(info.File)};
    for (const schemecorpus::TCorpusFile* f : CorpusFor(info))
        sources.push_back(f->Text);
    for (size_t i = 0; i < sources.size(); ++i)
        ExpectRowsReadAsTokens(*scheme, sources[i], "text " + std::to_string(i));
    for (uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u})
        ExpectRowsReadAsTokens(*scheme, Scrambled(sources, seed), "scrambled, seed " + std::to_string(seed));
    // The minified line moved on a character at a time, so that the ends of its rows cut every kind of
    // token somewhere: one that the row reading must leave to the tokenizer.
    const std::string minified = MinifiedLineText(info.File);
    for (size_t shift = 1; shift < 64; ++shift) {
        std::string text = minified;
        text.insert(text.find('\r') + 1, std::string(shift, ' '));
        ExpectRowsReadAsTokens(*scheme, text, "minified line after " + std::to_string(shift) + " blanks");
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, RowScan, ::testing::ValuesIn(Schemes()), SchemeParamName);

// The PHP tables come after a first pass, as the main window adds them to a scheme in use: what the
// first pass worked out for the scheme without them is not used for the next.
TEST(RowScanPhp, TablesAddedAfterAPassColourTheNextPass)
{
    const std::string text = "<?php\r$n = count($items) + strlen(PHP_VERSION);\rif (TRUE) { echo $n; }\r?>\r";
    auto late = LoadScheme("php.syn", false);
    const std::string before = TokenBytes(*late, text);
    AddPhpTables(*late);
    auto early = LoadScheme("php.syn", true);
    const std::string expected = TokenBytes(*early, text);
    ASSERT_NE(before, expected);
    EXPECT_EQ(TokenBytes(*late, text), expected);
}

} // namespace
