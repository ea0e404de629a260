// The tag definition and tag help editors: the shipped files round trip, edits reach the right file, and
// damaged or unwritable files are reported without being written over.
#include "assist/taginsp/widgets/tag_data_editors.h"
#include "test_support.h"
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <filesystem>
#include <utility>
#include <vector>

namespace tagdataed {

// Reads from the source tree, so the tests run on the data that ships and compare against its
// exact bytes. The fixture below has a method of the same name that hides this one, which is why
// calls inside it are qualified.
std::string Shipped(const char* name) { return bmtest::ReadFileBytes(std::string(BM_SOURCE_DIR) + "/lib/html/" + name); }

// Gives the first row whose text matches exactly, or -1 when none does. Passed to setCurrentRow,
// -1 leaves the list without a current item, so a misspelled title shows up as a null currentItem
// later in the test.
int RowOf(QListWidget* list, const QString& text)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == text)
            return i;
    return -1;
}

// googletest builds a new fixture for each test, so edits and recorded dialogs never carry over.
// The member order matters: tags and lists are initialised from dir, and dialogs is in place
// before the form and outlives it.
struct TagEditorTest : testing::Test {
    bmtest::TempDir dir;
    bmtest::TRecordingDialogs dialogs;
    std::string tags = dir.file("htmltags.xml"), lists = dir.file("taglists.xml");
    TTagInspEditForm form;

    // Works on copies in the temporary folder, so a save in a test never writes into the source
    // tree.
    void Shipped()
    {
        bmtest::WriteFileBytes(tags, tagdataed::Shipped("htmltags.xml"));
        bmtest::WriteFileBytes(lists, tagdataed::Shipped("taglists.xml"));
        form.LoadFromFiles(tags, lists);
    }
    void SelectTag(const char* title) { form.lb_tags->setCurrentRow(RowOf(form.lb_tags, title)); }
    // Parameter lines belong to the selected tag, so call SelectTag first. The whole line has to
    // be given, for example dir=list(dir), not just the name.
    void SelectParam(const char* line) { form.lb_params->setCurrentRow(RowOf(form.lb_params, line)); }
    // Reads the stored tag rather than the list widget, so a test can tell an edit that reached
    // the data from one that only changed the display. An unknown title and a tag without lines
    // both give an empty vector.
    std::vector<std::string> Definition(const char* title)
    {
        return form.Tags.FindByTitle(title) ? form.Tags.FindByTitle(title)->Definition() : std::vector<std::string>{};
    }
};

} // namespace tagdataed

using tagdataed::RowOf;
using tagdataed::TagEditorTest;

TEST_F(TagEditorTest, ShippedFilesSaveBackUnchanged)
{
    Shipped();
    // Makes sure that the load filled the list before anything is saved and compared.
    ASSERT_GT(form.lb_tags->count(), 10);
    EXPECT_TRUE(form.SaveToFiles(tags, lists));
    EXPECT_EQ(bmtest::ReadFileBytes(tags), tagdataed::Shipped("htmltags.xml"));
    EXPECT_EQ(bmtest::ReadFileBytes(lists), tagdataed::Shipped("taglists.xml"));
    // Neither the load nor the save may have reported anything.
    EXPECT_TRUE(dialogs.Texts.empty());
}

namespace tagdataed {

// Files in the layout the program writes, their items not in title order.
std::string DefFile(const std::vector<std::pair<std::string, std::string>>& items)
{
    // The result is compared byte for byte, so the line ends count: CR LF follows each definition,
    // each title and each closed item, but neither the opening nor the closing of the root. Titles
    // and definitions go in as given, so the caller has to escape them.
    std::string text = "<?xml version = \"1.0\"?><HTMLDef-list>";
    for (const auto& [title, definition] : items)
        text += "<HTMLDef><Definition>" + definition + "</Definition>\r\n<Title>" + title + "</Title>\r\n</HTMLDef>\r\n";
    return text + "</HTMLDef-list>";
}

// The references x28 and x29 are the round brackets, so the second item reads href=dialog(file)
// once loaded. They are spelled this way because the saved file is expected to hold them escaped
// again.
const std::string kUnsortedTags = DefFile({{"table", "border=text,width=text"},
                                            {"a", "href=dialog&#x28;file&#x29;,name=text"},
                                            {"img", "alt=text,src=text"}});
const std::string kUnsortedLists = DefFile({{"valign", "bottom,middle,top"}, {"align", "center,left,right"}});

// Collects the texts in display order, so one comparison checks both the content and the sorting.
std::vector<QString> Rows(const QListWidget* list)
{
    std::vector<QString> rows;
    for (int i = 0; i < list->count(); ++i)
        rows.push_back(list->item(i)->text());
    return rows;
}

} // namespace tagdataed

TEST_F(TagEditorTest, UnsortedFilesAreShownSortedAndSavedInTheirOwnOrder)
{
    bmtest::WriteFileBytes(tags, tagdataed::kUnsortedTags);
    bmtest::WriteFileBytes(lists, tagdataed::kUnsortedLists);
    form.LoadFromFiles(tags, lists);
    // The file order is table, a, img and the display order is a, img, table. A row number is
    // therefore not a position in the file.
    EXPECT_EQ(tagdataed::Rows(form.lb_tags), (std::vector<QString>{"a", "img", "table"}));
    EXPECT_EQ(tagdataed::Rows(form.lb_lists), (std::vector<QString>{"align", "valign"}));
    // The combo box on the tag page has to offer the lists in the same sorted order as the Lists
    // page.
    EXPECT_EQ(form.cb_lists->itemText(0), "align");
    ASSERT_TRUE(form.SaveToFiles(tags, lists));
    EXPECT_EQ(bmtest::ReadFileBytes(tags), tagdataed::kUnsortedTags);
    EXPECT_EQ(bmtest::ReadFileBytes(lists), tagdataed::kUnsortedLists);

    // An edit changes its own item only; a new one goes last.
    SelectTag("img");
    SelectParam("alt=text");
    // Clicking a type button rewrites the selected line at once, here from alt=text to
    // alt=boolean.
    QTest::mouseClick(form.rb_boolean, Qt::LeftButton);
    form.NewList();
    ASSERT_TRUE(form.SaveToFiles(tags, lists));
    // img is the second row on screen but the third item in the file. An edit stored by row number
    // would land in a, so the whole file is compared.
    EXPECT_EQ(bmtest::ReadFileBytes(tags),
              tagdataed::DefFile({{"table", "border=text,width=text"},
                                  {"a", "href=dialog&#x28;file&#x29;,name=text"},
                                  {"img", "alt=boolean,src=text"}}));
    // By title, New list would stand between align and valign. In the file it comes after both,
    // with an empty definition.
    EXPECT_EQ(bmtest::ReadFileBytes(lists),
              tagdataed::DefFile({{"valign", "bottom,middle,top"}, {"align", "center,left,right"}, {"New list", ""}}));
}

TEST_F(TagEditorTest, ParameterLinesFollowTheTypeChosen)
{
    Shipped();
    SelectTag("a");
    // A line is a name, an equals sign and a type, with the list or dialog named in brackets.
    // Selecting dir=list(dir) has to set the list button, the combo box and the name field from
    // those three parts.
    SelectParam("dir=list(dir)");
    EXPECT_TRUE(form.rb_list->isChecked());
    EXPECT_EQ(form.cb_lists->currentText(), "dir");
    EXPECT_EQ(form.edit_param->text(), "dir");
    QTest::mouseClick(form.rb_boolean, Qt::LeftButton);
    const auto lines = Definition("a");
    // The stored definition is checked here and the visible row just after it, since the click has
    // to change both.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "dir=boolean"), lines.end());
    EXPECT_EQ(form.lb_params->currentItem()->text(), "dir=boolean");
    // Dialog with none chosen names the first dialog.
    QTest::mouseClick(form.rb_dialog, Qt::LeftButton);
    EXPECT_EQ(form.lb_params->currentItem()->text(), "dir=dialog(color)");
    // The row is looked up by its text, so href must still have its shipped line after the edits
    // to dir.
    SelectParam("href=dialog(file)");
    EXPECT_TRUE(form.rb_dialog->isChecked());
    // Index 0 is color, the dialog named by default above, and file comes after it.
    EXPECT_EQ(form.cb_dialogs->currentIndex(), 1);
    // A new name typed in.
    form.edit_param->selectAll();
    // The selected text is replaced by the first key. Only the name part of the line changes,
    // while the type dialog(file) stays.
    QTest::keyClicks(form.edit_param, "src");
    EXPECT_EQ(form.lb_params->currentItem()->text(), "src=dialog(file)");
}

TEST_F(TagEditorTest, NewAndDeletedItemsGoToTheirOwnFile)
{
    Shipped();
    form.NewList();
    // Adding a list also turns to its page and selects it, so the title field and the memo already
    // belong to the new list when the typing starts.
    EXPECT_EQ(form.Pages->currentWidget(), form.PageLists);
    EXPECT_EQ(form.edit_listtitle->text(), "New list");
    form.memo_elements->setFocus();
    QTest::keyClicks(form.memo_elements, "one");
    form.NewTag();
    EXPECT_EQ(form.Pages->currentWidget(), form.PageTags);
    // The line goes into the tag just added, as NewTag leaves it selected. It also makes that tag
    // non-empty for the refused deletion further down.
    form.NewParam();
    EXPECT_EQ(form.lb_params->currentItem()->text(), "New=text");
    ASSERT_TRUE(form.SaveToFiles(tags, lists));
    EXPECT_NE(bmtest::ReadFileBytes(lists).find("<Title>New list</Title>"), std::string::npos);
    EXPECT_NE(bmtest::ReadFileBytes(lists).find("<Definition>one</Definition>"), std::string::npos);
    // The reverse check: an item written to both files would pass the searches above and fail
    // here.
    EXPECT_EQ(bmtest::ReadFileBytes(tags).find("New list"), std::string::npos);
    EXPECT_NE(bmtest::ReadFileBytes(tags).find("<Title>New tag</Title>"), std::string::npos);

    // A tag with lines is not deleted; the accent is U+00B4.
    form.DeleteTag();
    ASSERT_EQ(dialogs.Texts.size(), 1u);
    // The accent is written as its two UTF-8 bytes. The hex escape ends before the letter t
    // because t is not a hex digit; a letter from a to f there would be read as part of the
    // escape.
    EXPECT_EQ(dialogs.Texts[0], "The selected Tag isn\xC2\xB4t empty.");
    form.DeleteParam();
    // With its only line removed, the tag is empty and the same call now deletes it.
    form.DeleteTag();
    EXPECT_EQ(form.Tags.FindByTitle("New tag"), nullptr);
    // The list deleted is the one selected on the Lists page, whatever tag is selected.
    SelectTag("a");
    form.Pages->setCurrentWidget(form.PageLists);
    // The count is taken first, so that the check below proves exactly one list went and not just
    // that dir is gone.
    const int before = form.Lists.Count();
    form.lb_lists->setCurrentRow(RowOf(form.lb_lists, "dir"));
    form.DeleteList();
    EXPECT_EQ(form.Lists.Count(), before - 1);
    EXPECT_EQ(form.Lists.FindByTitle("dir"), nullptr);
    // Tag a was selected on the other page throughout and must survive the deletion of the list.
    EXPECT_NE(form.Tags.FindByTitle("a"), nullptr);
}

TEST_F(TagEditorTest, ListTypeWaitsForAList)
{
    form.LoadFromFiles(tags, lists); // neither exists: two empty lists
    EXPECT_EQ(form.lb_tags->count(), 0);
    form.NewTag();
    form.NewParam();
    // A list type has to name a list, and none exists yet, so the button stays off while a type
    // without a name, such as boolean, can be chosen.
    EXPECT_FALSE(form.rb_list->isEnabled());
    EXPECT_TRUE(form.rb_boolean->isEnabled());
    form.NewList();
    // NewList has turned to the Lists page, so the test goes back to the tag and its line before
    // looking at the button again.
    form.Pages->setCurrentWidget(form.PageTags);
    form.lb_params->setCurrentRow(0);
    EXPECT_TRUE(form.rb_list->isEnabled());
}

TEST_F(TagEditorTest, DamagedFileIsNamedAndOkLeavesItAlone)
{
    // The text breaks off inside a closing tag, so it is not well-formed XML. The lists file is
    // intact, which leaves the tags file as the only one to report.
    const std::string damaged = "<?xml version = \"1.0\"?><HTMLDef-list><HTMLDef><Title>a</Tit";
    bmtest::WriteFileBytes(tags, damaged);
    bmtest::WriteFileBytes(lists, tagdataed::Shipped("taglists.xml"));
    form.LoadFromFiles(tags, lists);
    ASSERT_EQ(dialogs.Texts.size(), 1u);
    // With two files loaded together, the message has to carry the path of the damaged one.
    EXPECT_NE(dialogs.Texts[0].find(tags), std::string::npos);
    // isVisible is true only for a shown form, so without this call the check after the click
    // could not tell a refused OK from a closed form.
    form.show();
    QTest::mouseClick(form.btn_ok, Qt::LeftButton);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(bmtest::ReadFileBytes(tags), damaged);
}

TEST_F(TagEditorTest, FailedSaveKeepsTheDialogAndItsEdits)
{
    Shipped();
    // The tags come from a good file and the lists from a path in a folder that is not there, so
    // only the second file can make the save fail.
    form.LoadFromFiles(tags, dir.file("missing/taglists.xml"));
    form.NewList();
    form.show();
    // Drops whatever the loads reported, so that the count below is about the save alone.
    dialogs.Texts.clear();
    QTest::mouseClick(form.btn_ok, Qt::LeftButton);
    EXPECT_TRUE(form.isVisible());
    ASSERT_EQ(dialogs.Texts.size(), 1u);
    EXPECT_NE(dialogs.Texts[0].find("missing/taglists.xml"), std::string::npos);
    // The new list has to be still in memory, so the user can try again without typing it anew.
    EXPECT_NE(form.Lists.FindByTitle("New list"), nullptr);
}

namespace tagdataed {

// Nothing is written to the path here. A test that skips writing it starts from a missing file,
// which loads as an empty list.
struct HelpEditorTest : testing::Test {
    bmtest::TempDir dir;
    bmtest::TRecordingDialogs dialogs;
    std::string file = dir.file("htmlhelp.xml");
    THelperEditForm form;
};

// Expects text that ends in CR LF and has no LF without a CR before it; empty text fails. A line
// feed in first place fails before the byte in front of it would be read. For example, a, LF, b,
// CR LF passes the end check and fails at index 1. A CR on its own is not looked for.
bool EveryLineEndsInCRLF(const std::string& text)
{
    if (text.empty() || text.substr(text.size() - 2) != "\r\n")
        return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            return false;
    return true;
}

} // namespace tagdataed

using tagdataed::HelpEditorTest;

TEST_F(HelpEditorTest, ShippedFileSavesBackWithoutDeclarationAndWithCRLF)
{
    const std::string shipped = tagdataed::Shipped("htmlhelp.xml");
    bmtest::WriteFileBytes(file, shipped);
    form.LoadFromFile(file);
    ASSERT_GT(form.lb_tags->count(), 10);
    ASSERT_TRUE(form.SaveToFile(file));
    const std::string saved = bmtest::ReadFileBytes(file);
    // Searching backwards from position 0 can match only at the very start, so a declaration or
    // anything else before the root makes this fail.
    EXPECT_EQ(saved.rfind("<HTMLHelper-list>", 0), 0u);
    EXPECT_TRUE(tagdataed::EveryLineEndsInCRLF(saved));
    // Loaded again, the same entries in the same order.
    THelperEditForm again;
    again.LoadFromFile(file);
    // Stops the test on a mismatch, since the loop uses the index of one collection in both.
    ASSERT_EQ(again.Entries.Count(), form.Entries.Count());
    for (int i = 0; i < form.Entries.Count(); ++i) {
        EXPECT_EQ(again.Entries.GetItem(i).HTMLTagTitle, form.Entries.GetItem(i).HTMLTagTitle);
        EXPECT_EQ(again.Entries.GetItem(i).Description, form.Entries.GetItem(i).Description);
    }
    // Saved again, byte for byte the same.
    ASSERT_TRUE(again.SaveToFile(file));
    EXPECT_EQ(bmtest::ReadFileBytes(file), saved);
    EXPECT_TRUE(dialogs.Texts.empty());
}

namespace tagdataed {

// An entry's five fields as the file holds them (escaped), in the file's element order.
struct THelpFields {
    // The entries below are initialised by position, so this order decides which text lands in
    // which field.
    std::string AllParams, Description, EnglishWord, HTMLTagTitle, KeyParams;
};

// A help file in the layout the editor writes: no declaration, CR LF after every line.
std::string HelpFile(const std::vector<THelpFields>& entries)
{
    // Unlike the definition files, this layout also has CR LF after the closed root. The fields go
    // in as given and must already be escaped.
    std::string text = "<HTMLHelper-list>";
    for (const THelpFields& e : entries)
        text += "<HTMLHelper><AllParams>" + e.AllParams + "</AllParams>\r\n<Description>" + e.Description +
                "</Description>\r\n<EnglishWord>" + e.EnglishWord + "</EnglishWord>\r\n<HTMLTagTitle>" +
                e.HTMLTagTitle + "</HTMLTagTitle>\r\n<KeyParams>" + e.KeyParams + "</KeyParams>\r\n</HTMLHelper>\r\n";
    return text + "</HTMLHelper-list>\r\n";
}

// Memo fields without a final line end, one of them of two lines, and an empty one.
const THelpFields kAnchor{"href, name, target", "Line one&#x0D;&#x0A;Line two", "anchor", "a", ""};
// The second entry is never edited, so it shows any change that spills out of the first.
const THelpFields kBold{"class", "Bold text", "bold", "b", "style"};

} // namespace tagdataed

TEST_F(HelpEditorTest, AnEditChangesItsOwnFieldOnlyAndAnUntouchedFileSavesBackByteForByte)
{
    using tagdataed::THelpFields;
    const std::string stored = tagdataed::HelpFile({tagdataed::kAnchor, tagdataed::kBold});
    bmtest::WriteFileBytes(file, stored);
    form.LoadFromFile(file);
    // Selecting an entry fills the edit fields, and that must not count as an edit. If the memos
    // were written back, the anchor's description would gain a final CR LF and the comparison
    // would fail.
    form.lb_tags->setCurrentRow(0);
    ASSERT_TRUE(form.SaveToFile(file));
    EXPECT_EQ(bmtest::ReadFileBytes(file), stored);

    // Every case builds its own form, so the field is given as a function that picks the widget
    // from a form, and not as a pointer. Lambdas without captures convert to these plain function
    // pointers.
    struct TCase {
        const char* name;
        QWidget* (*field)(THelperEditForm&);
        const char* typed;
        void (*expect)(THelpFields&);
    };
    const TCase cases[] = {
        {"title", [](THelperEditForm& f) -> QWidget* { return f.edit_tag; }, "anchors",
         [](THelpFields& e) { e.HTMLTagTitle = "anchors"; }},
        {"long name", [](THelperEditForm& f) -> QWidget* { return f.edit_long; }, "link",
         [](THelpFields& e) { e.EnglishWord = "link"; }},
        {"key params", [](THelperEditForm& f) -> QWidget* { return f.memo_keyparams; }, "href",
         [](THelpFields& e) { e.KeyParams = "href&#x0D;&#x0A;"; }}, // an edited memo's lines end in CR LF
        {"description", [](THelperEditForm& f) -> QWidget* { return f.memo_description; }, "New",
         [](THelpFields& e) { e.Description = "New&#x0D;&#x0A;"; }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        bmtest::WriteFileBytes(file, stored);
        THelperEditForm editor;
        editor.LoadFromFile(file);
        editor.show();
        // Focus and key presses need a window that is really on screen, so the test waits for it
        // before using the field.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
        editor.lb_tags->setCurrentRow(0);
        QWidget* field = c.field(editor);
        field->setFocus();
        // Ctrl+A selects the whole text in a line edit and in a memo alike, so one line serves
        // both kinds of field and the typing replaces the old content.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, c.typed);
        ASSERT_TRUE(editor.SaveToFile(file));
        THelpFields expected = tagdataed::kAnchor;
        c.expect(expected);
        // Comparing the whole file proves that the other four fields and the second entry kept
        // their bytes.
        EXPECT_EQ(bmtest::ReadFileBytes(file), tagdataed::HelpFile({expected, tagdataed::kBold}));
    }
    EXPECT_TRUE(dialogs.Texts.empty());
}

TEST_F(HelpEditorTest, TypedFieldsAreStoredAtOnceAndDeleteTakesTheSelected)
{
    form.LoadFromFile(file); // missing: empty
    QTest::mouseClick(form.btn_add, Qt::LeftButton);
    ASSERT_EQ(form.Entries.Count(), 1);
    EXPECT_EQ(form.lb_tags->currentItem()->text(), "New");
    form.edit_tag->selectAll();
    QTest::keyClicks(form.edit_tag, "blink");
    EXPECT_EQ(form.lb_tags->currentItem()->text(), "blink");
    form.memo_keyparams->setFocus();
    QTest::keyClicks(form.memo_keyparams, "a");
    QTest::keyClick(form.memo_keyparams, Qt::Key_Return);
    QTest::keyClicks(form.memo_keyparams, "b");
    EXPECT_EQ(form.Entries.GetItem(0).HTMLTagTitle, "blink");
    // Checked before any save, so the typing itself must have stored the text. Two typed lines
    // become a and b with CR LF after both, the last one included.
    EXPECT_EQ(form.Entries.GetItem(0).KeyParams, "a\r\nb\r\n");
    ASSERT_TRUE(form.SaveToFile(file));
    EXPECT_TRUE(tagdataed::EveryLineEndsInCRLF(bmtest::ReadFileBytes(file)));
    QTest::mouseClick(form.btn_add, Qt::LeftButton);
    // Selects blink rather than the entry just added, so deleting the newest entry instead of the
    // selected one would leave the wrong title behind.
    form.lb_tags->setCurrentRow(0);
    QTest::mouseClick(form.btn_delete, Qt::LeftButton);
    ASSERT_EQ(form.Entries.Count(), 1);
    EXPECT_EQ(form.Entries.GetItem(0).HTMLTagTitle, "New");
}

TEST_F(HelpEditorTest, DamagedOrUnwritableFilesAreReported)
{
    // None of the three opened elements is closed, so the file cannot be parsed.
    const std::string damaged = "<HTMLHelper-list><HTMLHelper><HTMLTagTitle>a";
    bmtest::WriteFileBytes(file, damaged);
    form.LoadFromFile(file);
    ASSERT_EQ(dialogs.Texts.size(), 1u);
    EXPECT_NE(dialogs.Texts[0].find(file), std::string::npos);
    form.show();
    QTest::mouseClick(form.btn_ok, Qt::LeftButton);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(bmtest::ReadFileBytes(file), damaged);

    THelperEditForm other;
    other.LoadFromFile(dir.file("missing/htmlhelp.xml"));
    QTest::mouseClick(other.btn_add, Qt::LeftButton);
    // Only the failed save may count in the check of the messages.
    dialogs.Texts.clear();
    EXPECT_FALSE(other.SaveToFile(dir.file("missing/htmlhelp.xml")));
    EXPECT_EQ(dialogs.Texts.size(), 1u);
    // The entry added before the failed save has to be kept.
    EXPECT_EQ(other.Entries.Count(), 1);
}
