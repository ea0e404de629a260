/*
 * Checks how snippet pages and their tags pick texts by language, map shortcuts to text and back,
 * take begin and end texts according to a tag's mode, and survive a save and load. Apart from the
 * shortcut test, each test builds its own tree: a collection holds pages, a page holds tags, and
 * both carry texts by language. The two tests that need files work in a temporary directory, and
 * one of them records dialogs to tell silent failures from reported ones.
 */
#include "assist/snippets/html_page_collection.h"
#include "platform/virtual_keys.h"
#include "test_support.h"
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

void AddText(TTagTextCollection& texts, const std::string& lng, const std::string& c, const std::string& d = "")
{
    TTagTextCollectionItem& t = texts.Add();
    t.lng = lng;
    t.c = c;
    t.d = d;
}

} // namespace

TEST(TagTexts, CaptionsAndHintsByLanguage)
{
    THTMLPageCollection pages;
    THTMLPageCollectionItem& page = pages.Add();
    THTMLTagCollectionItem& tag = page.HTMLTags().Add();
    tag.HTMLTagTitle = "Bold";
    struct Case {
        std::vector<std::array<std::string, 3>> texts; // lng, c, d
        std::string language, caption, hint, pageCaption;
    };
    // Caption and hint are looked up separately: first the asked language, then "en", then the
    // tag's title or "unnamed" for a page. An empty text counts as missing, so "de" with only a
    // hint gives caption "B" from "en" but keeps "nur Hinweis". Other languages are no fallback,
    // the last of two equal languages wins, and "DE" does not match "de".
    const std::vector<Case> cases = {
        {{}, "en", "Bold", "", "unnamed"},
        {{{"de", "Fett", "fett machen"}}, "en", "Bold", "", "unnamed"},
        {{{"de", "Fett", ""}}, "de", "Fett", "", "Fett"},
        {{{"en", "Bold text", "makes bold"}, {"de", "Fett", ""}}, "de", "Fett", "makes bold", "Fett"},
        {{{"en", "Bold text", "makes bold"}}, "pl", "Bold text", "makes bold", "Bold text"},
        {{{"en", "first", "h1"}, {"en", "last", "h2"}}, "fi", "last", "h2", "last"},
        {{{"de", "", "nur Hinweis"}, {"en", "B", ""}}, "de", "B", "nur Hinweis", "B"},
        {{{"DE", "Gross", ""}}, "de", "Bold", "", "unnamed"},
    };
    for (const Case& c : cases) {
        // Both lists are emptied because the tag and page are shared by the cases; a text left
        // over could answer for a missing one.
        tag.HTMLTagInfos().Clear();
        page.PageInfos().Clear();
        for (const auto& t : c.texts) {
            AddText(tag.HTMLTagInfos(), t[0], t[1], t[2]);
            AddText(page.PageInfos(), t[0], t[1], t[2]);
        }
        EXPECT_EQ(tag.HTMLTagInfos().GetCaption(c.language), c.caption) << c.caption;
        EXPECT_EQ(tag.HTMLTagInfos().GetDescription(c.language), c.hint) << c.caption;
        EXPECT_EQ(page.PageInfos().GetCaption(c.language), c.pageCaption) << c.caption;
    }
}

TEST(TagShortCuts, TheSixtyEightValues)
{
    const auto& table = TagShortCuts();
    // The value is a modifier plus a key code: 16384 for Ctrl and 49 for the character 1 make
    // 16433.
    EXPECT_EQ(table[0], 16433);
    EXPECT_EQ(ShortCutToText(table[0]), "Ctrl+1");
    EXPECT_EQ(ShortCutToText(table[9]), "Ctrl+0");
    EXPECT_EQ(ShortCutToText(table[10]), "Shift+Ctrl+1");
    EXPECT_EQ(ShortCutToText(table[20]), "Shift+Alt+1");
    EXPECT_EQ(ShortCutToText(table[39]), "Ctrl+Alt+0");
    // The letters start at 40 without a gap, so index 64 is 24 letters after A, which is Y.
    EXPECT_EQ(ShortCutToText(table[40]), "Shift+Ctrl+A");
    EXPECT_EQ(ShortCutToText(table[64]), "Shift+Ctrl+Y");
    EXPECT_EQ(table[65], 8205);
    EXPECT_EQ(table[66], 8224);
    EXPECT_EQ(table[67], 16397);
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_FALSE(ShortCutToText(table[i]).empty()) << i;
        // Looking a value up must return its own index, which also proves that no shortcut occurs
        // twice in the table.
        EXPECT_EQ(TagShortCutIndex(table[i]), int(i));
    }
    EXPECT_EQ(TagShortCutIndex(0), -1);
}

TEST(TagTexts, TextsByMode)
{
    bmtest::TempDir dir;
    const std::string data = dir.path().string() + "/";
    std::filesystem::create_directories(dir.path() / "snip");
    const std::string marker(kSnippetSplitMarker);
    struct Case {
        std::string what, file;
        bool ok;
        std::string begin, end;
    };
    // Only the first marker splits, so a second one stays in the end text. CR LF and a lone CR
    // both become one LF. The NUL case needs the explicit length 3, since a plain literal would
    // stop at "b" before the file is written.
    const std::vector<Case> cases = {
        {"no marker", "a\r\nb", true, "a\nb", ""},
        {"one marker", "<b>" + marker + "</b>\r", true, "<b>", "</b>\n"},
        {"two markers", "1" + marker + "2" + marker + "3", true, "1", "2" + marker + "3"},
        {"line ends", "a\rb\r\nc\n", true, "a\nb\nc\n", ""},
        {"a NUL ends the text", "a" + marker + std::string("b\0c", 3) + marker, true, "a", "b"},
        {"empty", "", true, "", ""},
    };
    THTMLPageCollection pages;
    THTMLTagCollectionItem& tag = pages.Add().HTMLTags().Add();
    tag.Mode = tmFile;
    for (const Case& c : cases) {
        bmtest::WriteFileBytes(dir.file("snip/s.txt"), c.file);
        tag.Filename = "snip/s.txt";
        const THTMLTagTexts t = GetHTMLTagTexts(tag, data);
        EXPECT_EQ(t.Ok, c.ok) << c.what;
        EXPECT_EQ(t.Begin, c.begin) << c.what;
        EXPECT_EQ(t.End, c.end) << c.what;
    }
    bmtest::TRecordingDialogs dialogs;
    tag.Filename = "snip/missing.txt";
    EXPECT_FALSE(GetHTMLTagTexts(tag, data).Ok);
    tag.Filename = "snip";
    EXPECT_FALSE(GetHTMLTagTexts(tag, data).Ok);
    // A missing file and a directory both fail without a dialog; only the FIFO below raises one.
    EXPECT_TRUE(dialogs.Texts.empty());
    // A file that exists but does not read is reported.
    ASSERT_EQ(mkfifo(dir.file("snip/fifo").c_str(), 0600), 0);
    tag.Filename = "snip/fifo";
    EXPECT_FALSE(GetHTMLTagTexts(tag, data).Ok);
    ASSERT_EQ(dialogs.Texts.size(), 1u);
    EXPECT_NE(dialogs.Texts[0].find("snip/fifo"), std::string::npos);

    tag.Mode = tmActiveScript;
    tag.Filename = "snip/x.js";
    // For a script tag the begin text is the path of the script, not its content: snip/x.js is
    // never created here.
    EXPECT_EQ(GetHTMLTagTexts(tag, data).Begin, data + "snip/x.js");
    tag.Mode = 4;
    EXPECT_TRUE(GetHTMLTagTexts(tag, data).Ok);
    // A mode without special handling falls back to the tag's own texts, and their outer blanks
    // are kept.
    tag.Mode = 7;
    tag.HTMLTagBegin = " <b>";
    tag.HTMLTagEnd = "</b> ";
    const THTMLTagTexts own = GetHTMLTagTexts(tag, data);
    EXPECT_TRUE(own.Ok);
    EXPECT_EQ(own.Begin + "|" + own.End, " <b>|</b> ");
}

TEST(TagFile, SaveLoadSaveIsByteIdentical)
{
    bmtest::TempDir dir;
    THTMLPageCollection pages;
    THTMLPageCollectionItem& page = pages.Add();
    AddText(page.PageInfos(), "en", "Text & more", "Formatting");
    AddText(page.PageInfos(), "de", "Text \xC3\xBC", "");
    const auto& shortcuts = TagShortCuts();
    for (size_t i = 0; i < shortcuts.size(); ++i) {
        THTMLTagCollectionItem& tag = page.HTMLTags().Add();
        tag.HTMLTagTitle = "Tag " + std::to_string(i);
        tag.HTMLTagBegin = "  <p class=\"x\">\r\n\t";
        // Odd tags test blanks and line breaks at the edges. Even tags hold "]]>", a closing tag
        // and the lone byte E9, which is not valid UTF-8, so they test escaping and raw bytes.
        tag.HTMLTagEnd = i % 2 ? "\n</p>  " : "</p>\xC3\xA9\xE9 ]]> </HTMLTag>";
        tag.ShortCut = shortcuts[i];
        tag.Steno = "t" + std::to_string(i);
        tag.Mode = int32_t(i % 3);
        tag.Filename = "snippet/x.txt";
        AddText(tag.HTMLTagInfos(), "en", "Caption " + std::to_string(i), "<hint>");
    }
    pages.Add(); // a page without texts or tags
    const std::string path = dir.file("htmlbtn.xml");
    ASSERT_TRUE(pages.SaveToFile(path));
    const std::string first = bmtest::ReadFileBytes(path);
    EXPECT_NE(first.find("<HTMLTagBegin><![CDATA[  <p class=\"x\">\r\n\t]]></HTMLTagBegin>\r\n"), std::string::npos);
    THTMLPageCollection back;
    back.LoadFromFile(path);
    ASSERT_EQ(back.Count(), 2);
    const THTMLTagCollection& tags = back.GetItem(0).HTMLTags();
    ASSERT_EQ(tags.Count(), kTagShortCutCount);
    EXPECT_EQ(tags.GetItem(1).HTMLTagBegin, "  <p class=\"x\">\r\n\t");
    EXPECT_EQ(tags.GetItem(1).HTMLTagEnd, "\n</p>  ");
    // A text that holds a closing tag of the file cannot go into CDATA: it loses its edge blanks only.
    EXPECT_EQ(tags.GetItem(0).HTMLTagEnd, "</p>\xC3\xA9\xE9 ]]> </HTMLTag>");
    EXPECT_EQ(tags.GetItem(67).ShortCut, 16397);
    EXPECT_EQ(tags.GetItem(5).HTMLTagInfos().GetDescription("en"), "<hint>");
    EXPECT_EQ(back.GetItem(0).PageInfos().GetCaption("de"), "Text \xC3\xBC");
    ASSERT_TRUE(back.SaveToFile(path));
    // Comparing bytes of the second save catches any change made by loading or saving, even in
    // fields that are not checked one by one above.
    EXPECT_EQ(bmtest::ReadFileBytes(path), first);
}

TEST(TagFile, CopiesOwnTheirTexts)
{
    THTMLPageCollection pages;
    THTMLTagCollection& tags = pages.Add().HTMLTags();
    THTMLTagCollectionItem& a = tags.Add();
    a.HTMLTagTitle = "A";
    a.ShortCut = 16433;
    AddText(a.HTMLTagInfos(), "en", "cap");
    THTMLTagCollectionItem& b = tags.Add();
    b.Assign(a);
    // The reference a is used after a second Add, so adding items must not move the existing ones.
    a.HTMLTagInfos().GetItem(0).c = "changed";
    EXPECT_EQ(b.HTMLTagInfos().GetCaption("en"), "cap");
    EXPECT_EQ(b.ShortCut, 16433);
    // With its texts gone, b falls back to the title "A" that Assign copied.
    b.HTMLTagInfos().Clear();
    EXPECT_EQ(b.HTMLTagInfos().GetCaption("en"), "A");
}
