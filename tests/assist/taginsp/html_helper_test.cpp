/*
 * Checks the tag help from the raw tag text to the finished page. A tag is reduced to its name,
 * the name is looked up in a collection of entries, and the entry's fields fill an HTML template.
 * THTMLHelpModel joins these steps: it takes a template, a helper file and a tag, and gives a
 * caption and the page's lines. Its setters return whether anything changed, which the tests check
 * along with the text.
 */
#include "assist/taginsp/html_helper_collection.h"
#include "test_support.h"
#include <QUrl>
#include <gtest/gtest.h>
#include <random>

namespace {

// The description is derived from the title, so a page shows which entry filled it: "td" gives
// "about td".
void AddEntry(THTMLHelperCollection& list, const std::string& title, const std::string& word = "w")
{
    THTMLHelperCollectionItem& e = list.Add();
    e.HTMLTagTitle = title;
    e.EnglishWord = word;
    e.Description = "about " + title;
}

} // namespace

TEST(HTMLHelp, TagNameReduction)
{
    // Only one slash after the bracket is dropped, so "<//x>" keeps "/x". The name ends at a
    // blank, a tab, a line break or another "<", and its case is kept.
    const std::pair<const char*, const char*> cases[] = {
        {"<td width=\"5\">", "td"}, {"</td>", "td"},   {"<TD>", "TD"},         {"<br/>", "br"},
        {"<td\r\nwidth=1>", "td"},  {"<td\twidth>", "td"}, {"<a<?php", "a"}, {"<//x>", "/x"},
        {"", ""},                   {"<!--", "!--"},   {"<?php echo ?>", "?php"}, {"/", ""},
    };
    for (const auto& [text, name] : cases)
        EXPECT_EQ(ReduceHelpTagName(text), name) << text;
}

TEST(HTMLHelp, LookupAgreesWithALinearSearch)
{
    // The fixed seed makes each run draw the same titles. The few short pieces produce many titles
    // that are equal or differ only in case, and the bytes above ASCII must not be folded.
    std::mt19937 rng(104);
    const std::vector<std::string> pieces = {"a", "B", "b", "td", "TD", "\xC3\xA9", "\xC3\x89", "\xE9", "!", "-", "z", "1"};
    const auto randomTitle = [&] {
        std::string t;
        const int n = 1 + int(rng() % 3);
        for (int i = 0; i < n; ++i)
            t += pieces[rng() % pieces.size()];
        return t;
    };
    for (int size : {0, 1, 2, 3, 17, 1000}) {
        THTMLHelperCollection list;
        std::vector<std::string> titles;
        for (int i = 0; i < size; ++i) {
            titles.push_back(randomTitle());
            // The word holds the entry's position in the file, so a hit tells which of several
            // equal titles was returned.
            AddEntry(list, titles.back(), std::to_string(i));
        }
        // Sorting must keep equal titles in file order: with "b" at 4 and "B" at 9, either name
        // has to find 4.
        list.SortByTitle();
        for (int probe = 0; probe < 300; ++probe) {
            // The first probes use titles known to be present, the later ones random names that
            // may be missing. With 1000 entries all 300 are present.
            const std::string name = probe < size ? titles[size_t(probe)] : randomTitle();
            // The first entry of the file whose title is the name with ASCII case ignored.
            std::string expected = "none";
            for (int i = 0; i < size; ++i)
                if (CompareHelpTitles(titles[size_t(i)], name) == 0) {
                    expected = std::to_string(i);
                    break;
                }
            const THTMLHelperCollectionItem* found = list.FindHelpEntry(name);
            ASSERT_EQ(found ? found->EnglishWord : "none", expected) << size << " " << name;
        }
    }
}

TEST(HTMLHelp, PageFillsTheFirstPlaceholderOfTheTemplateOnly)
{
    THTMLHelperCollection list;
    THTMLHelperCollectionItem& e = list.Add();
    e.KeyParams = "href";
    e.Description = "mentions [AllParams] and [description]";
    e.AllParams = "href, name";
    e.EnglishWord = "anchor";
    // The description comes before [AllParams] and itself contains that placeholder. Filling the
    // growing text one placeholder after another would hit the inserted one, so inserted text must
    // not be searched. The title comes from the last argument, as the entry has none.
    const std::string page = BuildHelpPage(
        "<base href=\"[exepath]\">[Description]|[DESCRIPTION]|[AllParams]|[KeyParams]|[EnglishWord]|[HTMLTagTitle]",
        e, "file:///opt/bm/", "A");
    EXPECT_EQ(page, "<base href=\"file:///opt/bm/\">mentions [AllParams] and [description]|[DESCRIPTION]|href, name|"
                    "href|anchor|A");
    EXPECT_EQ(BuildHelpPage("no placeholders", e, "x", "y"), "no placeholders");
}

TEST(HTMLHelp, PanelModelLoadsLooksUpAndReloads)
{
    bmtest::TempDir dir;
    THTMLHelperCollection list;
    AddEntry(list, "td", "table data");
    AddEntry(list, "a", "anchor");
    ASSERT_TRUE(list.SaveToFile(dir.file("htmlhelp.xml")));
    // One line ends in CR LF and the other in LF; both have to split cleanly, with no empty line
    // at the end.
    bmtest::WriteFileBytes(dir.file("htmlhelp.txt"), "<h1>[HTMLTagTitle]</h1>\r\n<p>[Description]</p>\n");

    THTMLHelpModel model;
    model.UnknownTag = "?";
    model.SetHTMLTemplate(dir.file("htmlhelp.txt"));
    EXPECT_TRUE(model.SetHelperFile(dir.file("htmlhelp.xml")));
    EXPECT_FALSE(model.SetHelperFile(dir.file("htmlhelp.xml")));
    EXPECT_TRUE(model.SetHTMLTag("<TD width=\"1\">"));
    // The caption takes the entry's spelling, "td", while the page below shows the tag as written,
    // "TD".
    EXPECT_EQ(model.Caption(), "td [table data]");
    EXPECT_EQ(model.Page(), (std::vector<std::string>{"<h1>TD</h1>", "<p>about td</p>"}));
    // "<TD>" reduces to the name already set, so nothing changes. "</td>" counts as a change
    // because the two names are compared with their case.
    EXPECT_FALSE(model.SetHTMLTag("<TD>"));
    EXPECT_TRUE(model.SetHTMLTag("</td>"));
    EXPECT_EQ(model.HTMLTag(), "td");
    EXPECT_TRUE(model.SetHTMLTag("<blink>"));
    EXPECT_EQ(model.Caption(), "?");
    EXPECT_TRUE(model.Page().empty());

    // A reload keeps the caption and rebuilds the page.
    model.SetHTMLTag("<a>");
    // Item 1 is "a", since this list was never sorted.
    list.GetItem(1).Description = "changed";
    list.GetItem(1).EnglishWord = "new word";
    ASSERT_TRUE(list.SaveToFile(dir.file("htmlhelp.xml")));
    EXPECT_TRUE(model.ReloadHelperFile());
    EXPECT_EQ(model.Caption(), "a [anchor]");
    EXPECT_EQ(model.Page()[1], "<p>changed</p>");

    // A damaged file leaves no entries; a missing one keeps them.
    bmtest::WriteFileBytes(dir.file("htmlhelp.xml"), "<HTMLHelper-list><HTMLHelper>");
    EXPECT_THROW(model.ReloadHelperFile(), EXMLDataError);
    // The old entries are gone although the reload threw, and the caption falls back to
    // UnknownTag.
    EXPECT_EQ(model.Entries().Count(), 0);
    EXPECT_EQ(model.Caption(), "?");
    THTMLHelpModel other;
    EXPECT_FALSE(other.SetHelperFile(dir.file("missing.xml")));
    EXPECT_FALSE(other.ReloadHelperFile());
    // Without a template the page is empty.
    EXPECT_TRUE(other.Page().empty());
}

TEST(HTMLHelp, TheExePathIsAnEscapedFileURL)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/bm/", "file:///opt/bm/"},
        {"/opt/bm", "file:///opt/bm/"},
        {"/home/u/my programs/bm/", "file:///home/u/my%20programs/bm/"},
        {"/srv/a#b/", "file:///srv/a%23b/"},
        {"/srv/100%/", "file:///srv/100%25/"},
        {"/srv/caf\xC3\xA9/", "file:///srv/caf%C3%A9/"},
    };
    // An unescaped "#" would end the path and start a fragment. The closing slash matters too:
    // without it, "x.css" relative to "/opt/bm" would resolve to "/opt/x.css".
    for (const auto& [folder, url] : cases) {
        EXPECT_EQ(HelpExePath(folder), url) << folder;
        // A relative link of the page resolves inside the folder.
        EXPECT_EQ(QUrl(QString::fromStdString(HelpExePath(folder))).resolved(QUrl("x.css")).toLocalFile().toStdString(),
                  std::string(folder) + (std::string(folder).back() == '/' ? "" : "/") + "x.css")
            << folder;
    }
}
