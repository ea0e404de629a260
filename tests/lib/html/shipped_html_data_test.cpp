/*
 * Loads the tag, list, help and snippet files of the lib folder and checks them against each other
 * and against the code that reads them. The first test follows the references from tags to lists,
 * dialogs and help. The second builds a sample tag from each definition and compares two encoders
 * on it. The third checks the snippets and writes them back for a byte comparison.
 */
#include "assist/snippets/html_page_collection.h"
#include "assist/taginsp/html_helper_collection.h"
#include "assist/taginsp/html_tag_model.h"
#include "tests/assist/taginsp/plain_codec.h"
#include "test_support.h"
#include <gtest/gtest.h>
#include <set>

namespace {

// Ends in a slash because the file names are simply appended to it.
const std::string kLib = std::string(BM_SOURCE_DIR) + "/lib/";

} // namespace

TEST(ShippedHTMLData, EveryListAndDialogNamedExistsAndEveryTagHasHelp)
{
    THTMLDefCollection tags, lists;
    tags.LoadFromFile(kLib + "html/htmltags.xml");
    lists.LoadFromFile(kLib + "html/taglists.xml");
    THTMLHelperCollection help;
    help.LoadFromFile(kLib + "html/htmlhelp.xml");
    help.SortByTitle();
    // The exact count stops the test if the file loads short; with an empty collection the loop
    // below would pass without checking a thing.
    ASSERT_EQ(tags.Count(), 91);
    const std::set<std::string> dialogs = {"color", "file", "css", "font"};
    std::set<std::string> used;
    for (int i = 0; i < tags.Count(); ++i) {
        const THTMLDefCollectionItem& tag = tags.GetItem(i);
        EXPECT_NE(help.FindHelpEntry(tag.Title), nullptr) << tag.Title;
        for (const std::string& line : tag.Definition()) {
            const THTMLDefLine def = ParseDefLine(line);
            if (def.Type.Kind == THTMLParamKind::List) {
                EXPECT_NE(lists.FindByTitle(def.Type.ListName), nullptr) << line;
                // A set, so a list named by several tags counts once and the size can be compared
                // with the number of lists at the end.
                used.insert(def.Type.ListName);
            }
            if (def.Type.Kind == THTMLParamKind::Dialog) {
                EXPECT_EQ(dialogs.count(def.Type.DialogName), 1u) << line;
            }
        }
    }
    EXPECT_EQ(used.size(), size_t(lists.Count())); // no list stands unused
    for (const char* extra : {"!--", "!doctype", "?php"})
        EXPECT_NE(help.FindHelpEntry(extra), nullptr) << extra;
}

// On plain tags of every shipped element, ours writes what the plain codec writes.
TEST(ShippedHTMLData, PlainTagsOfEveryElementEncodeAsThePlainCodec)
{
    bmtest::TempDir dir;
    THTMLTagModel model;
    // The long form of booleans, to match the name="name" text built below.
    model.LongBool = true;
    model.LoadTagDefinitions(kLib + "html/htmltags.xml");
    model.LoadListDefinitions(kLib + "html/taglists.xml");
    for (int i = 0; i < model.TagDefinitions().Count(); ++i) {
        const THTMLDefCollectionItem& tag = model.TagDefinitions().GetItem(i);
        std::string text = "<" + tag.Title;
        // Numbers the free values v0, v1 and so on within one tag, so that swapped or lost
        // attributes show up in the comparison.
        int n = 0;
        for (const std::string& line : tag.Definition()) {
            // A list attribute takes the first entry of its list. The lookup result is used
            // unchecked, which relies on every named list existing, as the test above verifies,
            // and on its having at least one entry.
            const THTMLDefLine def = ParseDefLine(line);
            // Written as the plain codec writes them: an unedited tag keeps its bytes.
            if (def.Type.Kind == THTMLParamKind::Boolean)
                text += " " + def.Name + "=\"" + def.Name + "\"";
            else if (def.Type.Kind == THTMLParamKind::List)
                text += " " + def.Name + "=\"" +
                        model.ListDefinitions().FindByTitle(def.Type.ListName)->Definition().front() + "\"";
            else
                text += " " + def.Name + "=\"v" + std::to_string(n++) + "\"";
        }
        // Each tag is tried in the open and in the self-closed form, since the ending must survive
        // the round trip as well.
        for (const char* end : {">", " />"}) {
            SCOPED_TRACE(text + end);
            // The order matters: the text is set first, then Encode runs, and only then is the
            // model's text read for the comparison.
            model.SetHTMLTagStr(text + end);
            model.Encode();
            EXPECT_EQ(model.HTMLTagStr(), plain::Encode(plain::Decode(text + end), true));
        }
    }
}

TEST(ShippedHTMLData, SnippetFileLoadsAndSavesUnchanged)
{
    bmtest::TempDir dir;
    THTMLPageCollection pages;
    pages.LoadFromFile(kLib + "snippet/htmlbtn.xml");
    ASSERT_GT(pages.Count(), 0);
    for (int i = 0; i < pages.Count(); ++i)
        for (int j = 0; j < pages.GetItem(i).HTMLTags().Count(); ++j) {
            const THTMLTagCollectionItem& tag = pages.GetItem(i).HTMLTags().GetItem(j);
            // A shortcut of 0 passes as none set; any other value must be one that
            // TagShortCutIndex finds.
            EXPECT_TRUE(tag.ShortCut == 0 || TagShortCutIndex(tag.ShortCut) >= 0) << tag.HTMLTagTitle;
            // The path given leads from lib back up to the source folder.
            EXPECT_EQ(GetHTMLTagTexts(tag, kLib + "../").Ok, true) << tag.HTMLTagTitle;
        }
    // Stops here on failure, as the comparison needs the written file.
    ASSERT_TRUE(pages.SaveToFile(dir.file("htmlbtn.xml")));
    EXPECT_EQ(bmtest::ReadFileBytes(dir.file("htmlbtn.xml")), bmtest::ReadFileBytes(kLib + "snippet/htmlbtn.xml"));
}
