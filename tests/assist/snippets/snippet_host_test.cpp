/*
 * Checks how a snippet reaches a document, either inserted directly from a tag or by expanding a
 * typed word. A fake host holds one text with a selection and records the script it was asked to
 * run, so each test compares the text, caret and engine afterwards. Tags with a script engine go
 * to the host's script call; the others replace the selection and then set the caret.
 */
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
    // The start stays and the length becomes that of the new text, so the inserted text is left
    // selected. Offsets are not clamped: a start beyond the end of the text makes the string
    // functions throw.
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
    // The caret is 4 for the old start, plus 4 for "<b>" with one LF, plus 3 for "two", which is
    // 11. Counting CR LF as two would put it too far right.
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

namespace {

// Two pages: a declined file snippet and a CR LF snippet share "tbl"; "js" and "php" run scripts.
struct TMnemonicPages {
    THTMLPageCollection pages;
    TMnemonicPages()
    {
        // The reference first is used again after another page is added, so pages must keep their
        // address when the collection grows.
        THTMLPageCollectionItem& first = pages.Add();
        THTMLTagCollectionItem& file = first.HTMLTags().Add();
        file.Steno = "tbl";
        file.Mode = tmFile;
        file.Filename = "missing/table.txt";
        THTMLTagCollectionItem& table = pages.Add().HTMLTags().Add();
        table.Steno = "tbl";
        table.HTMLTagBegin = "<table>\r\n<tr><td>";
        table.HTMLTagEnd = "</td></tr>\r\n</table>";
        THTMLTagCollectionItem& again = pages.GetItem(1).HTMLTags().Add();
        again.Steno = "tbl";
        again.HTMLTagBegin = "second";
        // Neither script tag sets a language, so their engines come from the mode alone.
        THTMLTagCollectionItem& js = first.HTMLTags().Add();
        js.Steno = "js";
        js.Mode = 3;
        js.Filename = "scripts/a.js";
        THTMLTagCollectionItem& php = first.HTMLTags().Add();
        php.Steno = "php";
        php.Mode = tmActiveScript;
        php.Filename = "scripts/a.php";
    }
};

} // namespace

TEST(SnippetMnemonic, TheFirstTagWhoseTextsComeApplies)
{
    const TMnemonicPages data;
    // The end offset is exclusive: "tbl" in "x tbl y" spans 2 to 5. The word itself is replaced,
    // not wrapped. The caret lands at 2 plus the 16 characters of the begin text, so 18; a caret
    // of -1 means it is not checked.
    const struct {
        std::string text, word;
        int start, end;
        std::string result;
        int caret;
        std::string script, engine;
    } cases[] = {
        // the declined file snippet is passed by, the second "tbl" never replaces the first one's text;
        // the caret goes back by the end text with its line break counted once
        {"x tbl y", "tbl", 2, 5, "x <table>\n<tr><td></td></tr>\n</table> y", 18, "", ""},
        {"b", "b", 0, 1, "b", -1, "", ""}, // no tag has it
        {"tbl", "tbl", 0, 3, "<table>\n<tr><td></td></tr>\n</table>", 16, "", ""},
        {"js", "js", 0, 2, "js", -1, "/opt/scripts/a.js", "JScript"},
        {"php", "php", 0, 3, "php", -1, "/opt/scripts/a.php", "ActivePHP"},
    };
    for (const auto& c : cases) {
        TFakeHost host;
        host.text = c.text;
        // The selection starts empty at 0, so the word must be found through the offsets passed
        // in, not through the host's selection.
        host.selStart = 0;
        host.selLength = 0;
        const bool applied = ExpandMnemonic(host, data.pages, c.word, c.start, c.end, "/opt/");
        // Success means that the text changed or a script ran. For "b" neither happens, so false
        // is expected; for "js" the typed word stays in the text but the result is true.
        EXPECT_EQ(applied, c.result != c.text || !c.script.empty()) << c.text;
        EXPECT_EQ(host.text, c.result) << c.text;
        if (c.caret >= 0) {
            EXPECT_EQ(host.selStart, c.caret) << c.text;
            EXPECT_EQ(host.selLength, 0) << c.text;
        }
        EXPECT_EQ(host.ranScript, c.script) << c.text;
        EXPECT_EQ(host.ranEngine, c.engine) << c.text;
    }
}

TEST(SnippetInsert, ScriptTagsRunWithTheirEngines)
{
    // Only tmActiveScript uses the tag's language, with ActivePHP when it is empty. Modes 3 and 4
    // fix the engine, so mode 4 gives VBScript although the tag says ActivePHP. An internal tag
    // has no engine even with a language set.
    const struct {
        int mode;
        std::string language, engine;
    } cases[] = {{tmActiveScript, "JScript", "JScript"}, {tmActiveScript, "", "ActivePHP"}, {3, "", "JScript"},
                 {4, "ActivePHP", "VBScript"}, {tmInternal, "JScript", ""}};
    for (const auto& c : cases) {
        THTMLPageCollection pages;
        THTMLTagCollectionItem& tag = pages.Add().HTMLTags().Add();
        tag.Mode = c.mode;
        tag.ScriptLanguage = c.language;
        tag.Filename = "s.txt";
        tag.HTMLTagBegin = "<b>";
        EXPECT_EQ(TagScriptEngine(tag), c.engine) << c.mode;
        TFakeHost host;
        ASSERT_TRUE(InsertHTMLTag(host, tag, "/opt/"));
        // For the internal tag the host's script call must not happen, so its recorded engine
        // stays empty like the expected one.
        EXPECT_EQ(host.ranEngine, c.engine) << c.mode;
        EXPECT_EQ(host.text != "one two three", c.engine.empty()) << "a script inserts nothing";
    }
}
