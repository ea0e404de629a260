#include "assist/snippets/snippet_host.h"
#include "test_support.h"
#include <gtest/gtest.h>

namespace {

// A document of one text with a selection.
class TFakeHost : public TSnippetHost {
public:
    bool document = true;
    std::string text = "one two three";
    int selStart = 4, selLength = 3;
    std::string ranScript, ranEngine;

    bool HasTextDocument() const override { return document; }
    std::string GetSelectedText() override { return text.substr(size_t(selStart), size_t(selLength)); }
    int GetSelectionStart() override { return selStart; }
    void ReplaceSelection(const std::string& t) override
    {
        text.replace(size_t(selStart), size_t(selLength), t);
        selLength = int(t.size());
    }
    void SetSelectionStart(int s) override { selStart = s; }
    void SetSelectionLength(int l) override { selLength = l; }
    void RunScriptFile(const std::string& f, const std::string& e) override
    {
        ranScript = f;
        ranEngine = e;
    }
};

} // namespace

TEST(SnippetInsert, TextsGoAroundTheSelectionAndTheCaretBeforeTheEnd)
{
    THTMLPageCollection pages;
    THTMLTagCollectionItem& tag = pages.Add().HTMLTags().Add();
    tag.HTMLTagBegin = "<b>\r\n";
    tag.HTMLTagEnd = "\r\n</b>";
    TFakeHost host;
    ASSERT_TRUE(InsertHTMLTag(host, tag, "/opt/"));
    EXPECT_EQ(host.text, "one <b>\ntwo\n</b> three");
    EXPECT_EQ(host.selStart, 11);
    EXPECT_EQ(host.selLength, 0);
    host.document = false;
    EXPECT_FALSE(InsertHTMLTag(host, tag, "/opt/"));
    // A script runs without a document.
    tag.Mode = tmActiveScript;
    tag.Filename = "scripts/a.js";
    tag.ScriptLanguage = "JScript";
    ASSERT_TRUE(InsertHTMLTag(host, tag, "/opt/"));
    EXPECT_EQ(host.ranScript, "/opt/scripts/a.js");
    EXPECT_EQ(host.ranEngine, "JScript");
    // A missing snippet file inserts nothing.
    host.document = true;
    tag.Mode = tmFile;
    tag.Filename = "none.txt";
    EXPECT_FALSE(InsertHTMLTag(host, tag, "/opt/"));
    EXPECT_EQ(host.text, "one <b>\ntwo\n</b> three");
}
