// The HTML fragment cut out of pasted or dropped HTML by the source-type flags.
#include "editor/core/exchange/html_fragment.h"
#include <gtest/gtest.h>

TEST(HtmlFragment, FlagsDecideWhatIsCut)
{
    // The version line stands before the first tag, so cutting there and cutting out the fragment
    // give different results.
    const std::string page = "Version:0.9\r\n<html><body><!--StartFragment--><b>bold text here</b><!--EndFragment--></body>";
    struct Case {
        const char* name;
        std::string text;
        uint32_t flags;
        std::string expected;
    };
    // The rows fix the order of the flags: without dsHtml, or with dsKeepData, the text comes back
    // whole, and dsCutBeforeTag is preferred to dsFragmentOnly. A fragment is cut only if both
    // markers are there, in order, with at least one character between them. Otherwise the whole
    // text is returned, not an empty string.
    const Case cases[] = {
        {"not HTML", page, dsText | dsFragmentOnly, page},
        {"kept as it is", page, dsHtml | dsKeepData | dsFragmentOnly, page},
        {"no cutting asked", page, dsHtml, page},
        {"fragment", page, dsHtml | dsFragmentOnly, "<b>bold text here</b>"},
        {"before the first tag", page, dsHtml | dsCutBeforeTag, page.substr(page.find('<'))},
        {"cut before tag wins over fragment", page, dsHtml | dsCutBeforeTag | dsFragmentOnly,
         page.substr(page.find('<'))},
        {"no tag at all", "plain words", dsHtml | dsCutBeforeTag, "plain words"},
        {"empty fragment", "<!--StartFragment--><!--EndFragment-->", dsHtml | dsFragmentOnly,
         "<!--StartFragment--><!--EndFragment-->"},
        {"end marker before start", "<!--EndFragment-->x<!--StartFragment-->y", dsHtml | dsFragmentOnly,
         "<!--EndFragment-->x<!--StartFragment-->y"},
        {"no end marker", "<!--StartFragment-->abc", dsHtml | dsFragmentOnly, "<!--StartFragment-->abc"},
        {"one character", "<!--StartFragment-->x<!--EndFragment-->", dsHtml | dsFragmentOnly, "x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExtractHtmlFragment(c.text, c.flags), c.expected) << c.name;
}
