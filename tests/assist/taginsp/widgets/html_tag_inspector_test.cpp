/*
 * Drives the tag inspector and the tag helper panel as a user and an owning window would, with
 * real key presses and mouse clicks, and checks what they show and report. The inspector tests
 * share a fixture that loads small definitions, shows the window and records each text handed to
 * OnEncode. A typical test sets a tag, selects a row, opens its editor with F2, enters a value and
 * lets the event loop run before it looks at the recorded text. Later tests cover read-only tags,
 * missing or damaged definition files, and owners that change the tag from within OnEncode. The
 * helper test stands apart and uses a help file and a page template of its own.
 */
#include "assist/taginsp/widgets/html_helper.h"
#include "assist/taginsp/widgets/html_tag_inspector.h"
#include "tests/assist/taginsp/def_files.h"
#include "test_support.h"
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using bmtest::WriteDefs;

// GoogleTest builds a new fixture for each test, so recorded texts and counts start empty. dir is
// declared before the inspector and is therefore removed after it.
struct InspectorFixture : ::testing::Test {
    bmtest::TempDir dir;
    THTMLTagInspector inspector;
    std::vector<std::string> encoded;
    int decodes = 0;

    void SetUp() override
    {
        WriteDefs(dir.file("htmltags.xml"),
                  {{"img", {"src=dialog(file)", "alt=", "border=boolean", "align=list(ialign)", "class="}}});
        WriteDefs(dir.file("taglists.xml"), {{"ialign", {"top", "middle", "bottom"}}});
        inspector.SetLongBool(true);
        // The order matters: OnDoDialog receives the position of the row's dialog name in this
        // list, so "file" arrives as 1.
        inspector.DialogNames = {"color", "file", "css", "font"};
        inspector.SetTagDefinitions(dir.file("htmltags.xml"));
        inspector.SetListDefinitions(dir.file("taglists.xml"));
        // The handlers are attached after the definitions are loaded, so nothing that happens
        // during loading can enter the counts.
        inspector.OnEncode = [this](THTMLTagInspector& i) { encoded.push_back(i.HTMLTagStr()); };
        inspector.OnDecode = [this](THTMLTagInspector&) { ++decodes; };
        inspector.resize(300, 400);
        inspector.show();
        inspector.activateWindow();
        // Editor() relies on the application's focus widget, which exists only while one of its
        // windows is active, so the setup stops here if activation fails.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&inspector));
    }

    // Gives the first row with exactly this caption, or null. When a tag has two class attributes,
    // the second can only be reached by its position in the grid.
    QTreeWidgetItem* Row(const char* caption)
    {
        auto found = inspector.Grid().findItems(caption, Qt::MatchExactly, 0);
        return found.isEmpty() ? nullptr : found.front();
    }
    // Puts the value cell of the row under the keyboard.
    void Select(const char* caption)
    {
        QTreeWidgetItem* row = Row(caption);
        // A missing row ends Select but not the calling test, which goes on with whatever row was
        // current before.
        ASSERT_NE(row, nullptr) << caption;
        inspector.Grid().setFocus();
        // Column 0 holds the name and column 1 the value, which is the cell that F2 and Space act
        // on.
        inspector.Grid().setCurrentItem(row, 1);
    }
    // An open editor holds the keyboard focus. When none has opened, the grid still has it, so a
    // cast of this result to an editor type gives null.
    QWidget* Editor() { return QApplication::focusWidget(); }
    // Opens the text row's editor with F2, types text over its value and enters it; false without an editor.
    bool TypeIntoRow(const char* caption, const char* text)
    {
        Select(caption);
        // Return only starts the commit, which finishes from the event loop; callers have to
        // process events before they check what was encoded.
        QTest::keyClick(&inspector.Grid(), Qt::Key_F2);
        auto* line = qobject_cast<QLineEdit*>(Editor());
        if (!line)
            return false;
        line->selectAll();
        QTest::keyClicks(line, text);
        QTest::keyClick(line, Qt::Key_Return);
        return true;
    }
    std::vector<std::string> Captions()
    {
        std::vector<std::string> out;
        for (int i = 0; i < inspector.Grid().topLevelItemCount(); ++i)
            out.push_back(inspector.Grid().topLevelItem(i)->text(0).toStdString());
        return out;
    }
};

} // namespace

// Rows are the tag's attributes plus those of the definition, sorted by name, with a repeated
// attribute keeping a row for each occurrence. Uppercase IMG and SRC appear in the spelling of the
// definition, and a closing tag has no rows.
TEST_F(InspectorFixture, RowsShowTheMergedAttributesSortedAndTheTitle)
{
    inspector.SetHTMLTagStr("<IMG SRC=\"a.gif\" class=x class=y>");
    EXPECT_EQ(decodes, 1);
    EXPECT_EQ(inspector.TitlePanel().text(), "<img>");
    EXPECT_EQ(Captions(), (std::vector<std::string>{"align", "alt", "border", "class", "class", "src"}));
    // The tag has no border; the row comes from the definition and starts unchecked.
    EXPECT_EQ(Row("border")->checkState(1), Qt::Unchecked);
    // Setting the same text again decodes nothing.
    inspector.SetHTMLTagStr("<IMG SRC=\"a.gif\" class=x class=y>");
    EXPECT_EQ(decodes, 1);
    inspector.SetHTMLTagStr("</td>");
    EXPECT_EQ(inspector.TitlePanel().text(), "</td>");
    EXPECT_EQ(inspector.Grid().topLevelItemCount(), 0);
}

TEST_F(InspectorFixture, TextRowTypedAndEnteredEncodesAndMovesOn)
{
    inspector.SetHTMLTagStr("<img src=\"a.gif\" class=x class=y>");
    // The second class row is the second class attribute.
    inspector.Grid().setFocus();
    // The sorted rows are align, alt, border, class, class, src, so index 4 is the second class
    // and the edit must leave class=x alone.
    inspector.Grid().setCurrentItem(inspector.Grid().topLevelItem(4), 1);
    QTest::keyClick(&inspector.Grid(), Qt::Key_F2);
    auto* line = qobject_cast<QLineEdit*>(Editor());
    ASSERT_NE(line, nullptr);
    line->selectAll();
    QTest::keyClicks(line, "big");
    QTest::keyClick(line, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(encoded.size(), 1u);
    EXPECT_EQ(encoded[0], "<img src=\"a.gif\" class=x class=big>");
    // Entering a value moves the selection one row down, from index 4 to src at index 5. The
    // Key_Up below relies on this to get back to the edited row.
    EXPECT_EQ(inspector.Grid().currentItem()->text(0), "src");
    EXPECT_EQ(inspector.Grid().topLevelItem(4)->text(1), "big");
    // Typing the same text again changes nothing.
    QTest::keyClick(&inspector.Grid(), Qt::Key_Up);
    QTest::keyClick(&inspector.Grid(), Qt::Key_F2);
    line = qobject_cast<QLineEdit*>(Editor());
    ASSERT_NE(line, nullptr);
    QTest::keyClick(line, Qt::Key_Return);
    QApplication::processEvents();
    // The editor was opened and closed with the same text, so OnEncode must not have been called a
    // second time.
    EXPECT_EQ(encoded.size(), 1u);
}

TEST_F(InspectorFixture, PickRowOffersItsListAndKeepsOtherValues)
{
    inspector.SetHTMLTagStr("<img align=left>");
    Select("align");
    QTest::keyClick(&inspector.Grid(), Qt::Key_F2);
    // The focus may be in the line edit inside the combo box or on the combo box itself, so the
    // parent is tried first and then the widget.
    auto* combo = qobject_cast<QComboBox*>(Editor()->parentWidget());
    if (!combo)
        combo = qobject_cast<QComboBox*>(Editor());
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 3);
    // The list is offered sorted, although the file has it as top, middle, bottom.
    EXPECT_EQ(combo->itemText(0), "bottom");
    EXPECT_EQ(combo->currentText(), "left"); // not in the list, still shown
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), "middle");
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(encoded.size(), 1u);
    EXPECT_EQ(encoded[0], "<img align=middle>");
}

TEST_F(InspectorFixture, DialogRowButtonRunsTheOwnersDialog)
{
    std::string askedName, askedValue;
    // Starts at a value that is neither a list position nor the -1 for an unknown name, so a
    // handler that never ran would show.
    int askedIndex = -2;
    inspector.OnDoDialog = [&](THTMLTagInspector&, const std::string& name, int index, std::string& value) {
        askedName = name;
        askedIndex = index;
        askedValue = value;
        // The value is passed by reference, and what the handler leaves in it becomes the new
        // value of the row.
        value = "b.gif";
    };
    inspector.SetHTMLTagStr("<img src=\"a.gif\">");
    Select("src");
    QTest::keyClick(&inspector.Grid(), Qt::Key_F2);
    auto* button = inspector.Grid().findChild<QToolButton*>("DialogRowButton");
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(askedName, "file");
    EXPECT_EQ(askedIndex, 1);
    EXPECT_EQ(askedValue, "a.gif");
    ASSERT_EQ(encoded.size(), 1u);
    EXPECT_EQ(encoded[0], "<img src=\"b.gif\">");
    EXPECT_EQ(Row("src")->text(1), "b.gif");
    // A dialog name the owner does not know is passed with -1; an unchanged value is no edit.
    inspector.DialogNames = {"color"};
    inspector.OnDoDialog = [&](THTMLTagInspector&, const std::string&, int index, std::string&) { askedIndex = index; };
    // The handler leaves the value as it is, so DoDialog returns false and the count of encoded
    // texts stays at 1.
    EXPECT_FALSE(inspector.DoDialog(0));
    EXPECT_EQ(askedIndex, -1);
    EXPECT_EQ(encoded.size(), 1u);
}

TEST_F(InspectorFixture, CheckRowTogglesWithSpaceAndUneditedBytesStay)
{
    // The byte E9 does not form valid UTF-8 here. The row shows it as an accented letter, yet the
    // edit of another row has to write back that same single byte.
    inspector.SetHTMLTagStr("<img alt=\"caf\xE9\" border>");
    EXPECT_EQ(Row("alt")->text(1), QString::fromUtf8("caf\xC3\xA9"));
    EXPECT_EQ(Row("border")->checkState(1), Qt::Checked);
    Select("border");
    QTest::keyClick(&inspector.Grid(), Qt::Key_Space);
    ASSERT_EQ(encoded.size(), 1u);
    EXPECT_EQ(encoded[0], "<img alt=\"caf\xE9\">");
    QTest::keyClick(&inspector.Grid(), Qt::Key_Space);
    ASSERT_EQ(encoded.size(), 2u);
    // Unchecking removed the attribute altogether, so checking it again writes a new one. It gets
    // the long form because the fixture turns LongBool on, not the bare border the tag began with.
    EXPECT_EQ(encoded[1], "<img alt=\"caf\xE9\" border=\"border\">");
}

TEST_F(InspectorFixture, ReadOnlyTagsTakeNoEdits)
{
    // The quote after alt= is left open, which makes the tag read-only. Space must not toggle the
    // border row, and F2 must leave the focus on the grid, the sign that no editor opened.
    inspector.SetHTMLTagStr("<img alt=\"<");
    Select("border");
    QTest::keyClick(&inspector.Grid(), Qt::Key_Space);
    QTest::keyClick(&inspector.Grid(), Qt::Key_F2);
    EXPECT_EQ(QApplication::focusWidget(), &inspector.Grid());
    EXPECT_TRUE(encoded.empty());
    EXPECT_EQ(inspector.HTMLTagStr(), "<img alt=\"<");
}

TEST_F(InspectorFixture, MissingAndDamagedDefinitions)
{
    bmtest::TRecordingDialogs dialogs;
    inspector.SetHTMLTagStr("<img src=a nowrap>");
    // The reload replaces the definitions and rebuilds the rows without the tag being set again:
    // align, alt, border and class disappear, and the two attributes of the tag stay. A missing
    // file raises no message.
    inspector.ReloadTagDefinitions(dir.file("missing.xml"));
    EXPECT_TRUE(dialogs.Texts.empty());
    EXPECT_EQ(Captions(), (std::vector<std::string>{"nowrap", "src"}));
    bmtest::WriteFileBytes(dir.file("bad.xml"), "<HTMLDef-list><HTMLDef>");
    inspector.ReloadTagDefinitions(dir.file("bad.xml"));
    // A damaged file, unlike a missing one, is reported once with its name, and the rows fall back
    // to the tag's own attributes.
    ASSERT_EQ(dialogs.Texts.size(), 1u);
    EXPECT_NE(dialogs.Texts[0].find("bad.xml"), std::string::npos);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"nowrap", "src"}));
    // A pick row whose list is missing offers nothing.
    inspector.ReloadTagDefinitions(dir.file("htmltags.xml"));
    // The tag definition still makes align a pick row, so its editor opens, but with no choices in
    // it.
    inspector.ReloadListDefinitions(dir.file("missing.xml"));
    Select("align");
    QTest::keyClick(&inspector.Grid(), Qt::Key_F2);
    auto* combo = inspector.Grid().findChild<QComboBox*>("PickRowEditor");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 0);
}

TEST_F(InspectorFixture, FocusingThePanelFocusesTheGrid)
{
    inspector.setFocus();
    EXPECT_EQ(QApplication::focusWidget(), &inspector.Grid());
}

TEST(HTMLHelperPanel, CaptionAndPageFollowTheTag)
{
    bmtest::TempDir dir;
    THTMLHelperCollection list;
    THTMLHelperCollectionItem& e = list.Add();
    e.HTMLTagTitle = "td";
    e.EnglishWord = "table data";
    e.Description = "a cell";
    ASSERT_TRUE(list.SaveToFile(dir.file("htmlhelp.xml")));
    // The template has two lines, and the page is expected as two entries with the placeholder in
    // each one filled in.
    bmtest::WriteFileBytes(dir.file("htmlhelp.txt"), "<link href=\"[ExePath]x.css\">\n[Description]\n");
    THTMLHelper helper;
    int changes = 0;
    helper.OnChange = [&](THTMLHelper&) { ++changes; };
    helper.SetUnknownTag("no help");
    helper.SetHTMLTemplate(dir.file("htmlhelp.txt"));
    helper.SetHelperFile(dir.file("htmlhelp.xml"));
    // The name ends at the line break, so td is looked up without the attributes. The count of 1
    // below also shows that the setters above raised no change while no tag was set.
    helper.SetHTMLTag("<td\r\nclass=x>");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(helper.CaptionPanel().text(), "td [table data]");
    ASSERT_EQ(helper.Page().size(), 2u);
    EXPECT_EQ(helper.Page()[1], "a cell");
    // "[ExePath]" is the data folder as a file URL.
    EXPECT_EQ(helper.Page()[0].rfind("<link href=\"file:///", 0), 0u);
    EXPECT_NE(helper.Page()[0].find("/x.css"), std::string::npos);
    helper.SetHTMLTag("</td>");
    // The closing tag has the same name as the one already shown, so the page stays and no change
    // is reported.
    EXPECT_EQ(changes, 1);
    helper.SetHTMLTag("<zz>");
    EXPECT_EQ(helper.CaptionPanel().text(), "no help");
    EXPECT_TRUE(helper.Page().empty());
    bmtest::TRecordingDialogs dialogs;
    bmtest::WriteFileBytes(dir.file("htmlhelp.xml"), "<HTMLHelper-list><HTMLHelper>");
    helper.ReloadHelperFile();
    EXPECT_EQ(dialogs.Texts.size(), 1u);
    // Two more changes since the closing tag, across the switch to an unknown tag and the reload
    // of the damaged file, which also raised one message.
    EXPECT_EQ(changes, 3);
}

TEST_F(InspectorFixture, TheOwnerDecodingAgainDuringAnEditTakesEffectOnceTheEditReturns)
{
    // As the main window does: the edited tag is put into the text, and the tag at the caret read again.
    enum class Owner { DecodesAgain, SetsAnotherTag };
    // Within this test the name hides the fixture's Row method, so rows are reached through Select
    // and TypeIntoRow.
    enum class Row { CheckWithSpace, TextWithEnter, DialogButton };
    for (const Owner owner : {Owner::DecodesAgain, Owner::SetsAnotherTag}) {
        for (const Row row : {Row::CheckWithSpace, Row::TextWithEnter, Row::DialogButton}) {
            const std::string what = std::to_string(int(owner)) + "/" + std::to_string(int(row));
            // Setting the text it already holds decodes nothing, so another tag goes in first and
            // each round starts from freshly built rows whatever the last one left.
            inspector.SetHTMLTagStr("<p>");
            inspector.SetHTMLTagStr("<img src=\"a.gif\" alt=\"x\" border>");
            encoded.clear();
            inspector.OnDoDialog = [](THTMLTagInspector&, const std::string&, int, std::string& value) { value = "b.gif"; };
            // Runs while the inspector is still in the middle of the edit. Both branches ask for
            // new rows at that moment, while the row or editor being edited is still in use, so
            // the rebuild has to wait until the edit returns.
            inspector.OnEncode = [this, owner](THTMLTagInspector& i) {
                encoded.push_back(i.HTMLTagStr());
                if (owner == Owner::DecodesAgain)
                    i.Decode();
                else
                    i.SetHTMLTagStr("<a href=\"h\" title=\"t\">");
            };
            if (row == Row::CheckWithSpace) {
                Select("border");
                QTest::keyClick(&inspector.Grid(), Qt::Key_Space);
            } else if (row == Row::TextWithEnter) {
                ASSERT_TRUE(TypeIntoRow("alt", "y")) << what;
            } else {
                Select("src");
                QTest::keyClick(&inspector.Grid(), Qt::Key_F2);
                auto* button = inspector.Grid().findChild<QToolButton*>("DialogRowButton");
                ASSERT_NE(button, nullptr) << what;
                QTest::mouseClick(button, Qt::LeftButton);
            }
            // The editor commits from the event loop; the rebuild it asks for comes in the next round.
            QApplication::processEvents();
            QApplication::processEvents();
            // Exactly one text per edit: the decode started from the handler must not come back as
            // an edit of its own.
            ASSERT_EQ(encoded.size(), 1u) << what;
            if (owner == Owner::DecodesAgain) {
                EXPECT_EQ(Captions(), (std::vector<std::string>{"align", "alt", "border", "class", "src"})) << what;
                // Decoding again keeps the edited tag, so the inspector's text still equals the
                // one it reported.
                EXPECT_EQ(inspector.HTMLTagStr(), encoded[0]) << what;
            } else {
                EXPECT_EQ(Captions(), (std::vector<std::string>{"href", "title"})) << what;
                EXPECT_EQ(inspector.TitlePanel().text(), "<a>") << what;
            }
            // The rebuilt rows take edits again.
            encoded.clear();
            // Replaces the handler that decodes or swaps the tag, so that the next edit is a plain
            // one and shows whether the new rows are bound to the current attributes.
            inspector.OnEncode = [&](THTMLTagInspector& i) { encoded.push_back(i.HTMLTagStr()); };
            ASSERT_TRUE(TypeIntoRow(owner == Owner::DecodesAgain ? "alt" : "title", "z")) << what;
            QApplication::processEvents();
            ASSERT_EQ(encoded.size(), 1u) << what;
            // Both alt and title stand in double quotes in their tags, so the new value is
            // expected in the same quotes.
            EXPECT_NE(encoded[0].find("=\"z\""), std::string::npos) << what << ": " << encoded[0];
        }
    }
    inspector.OnDoDialog = nullptr;
}

TEST_F(InspectorFixture, ATagHoldingCodeShowsItsValuesAsWrittenAndSaysWhyItIsNotEdited)
{
    const struct {
        const char* tag;
        const char* note; // a word the note must hold; "" for no note
    } cases[] = {
        {"<img class=\"btn\" src=\"<?php echo esc_url( home_url( \"/\" ) ); ?>\" alt=\"Home &amp; more\">", "PHP"},
        {"<img {{ attr }} src=\"x.gif\">", "template"},
        {"<img src=\"x.gif", "not complete"},
        {"<img src=\"x.gif\">", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        inspector.SetHTMLTagStr(c.tag);
        const bool noted = *c.note != '\0';
        // isVisible is true only if the parent window is shown too, which the fixture's setup
        // takes care of.
        EXPECT_EQ(inspector.ReadOnlyNote().isVisible(), noted);
        EXPECT_TRUE(inspector.ReadOnlyNote().text().contains(QString::fromUtf8(c.note)));
        QTreeWidgetItem* src = Row("src");
        ASSERT_NE(src, nullptr);
        EXPECT_EQ(src->flags().testFlag(Qt::ItemIsEditable), !noted);
        if (!noted)
            continue;
        // The value shows as written, and the keyboard cannot change it.
        const std::string tag = c.tag;
        // Skips the five characters of src=" to reach the start of the value.
        const size_t at = tag.find("src=\"") + 5;
        // Finds the end of the value. If the tag has "?>", the search for the closing quote starts
        // there, because the PHP code holds quotes of its own, as in home_url( "/" ). For the tag
        // cut off in src nothing is found, and the very large length makes substr run to the end,
        // giving x.gif.
        const std::string written = tag.substr(at, tag.find_first_of("\"", tag.find("?>") == std::string::npos ? at : tag.find("?>")) - at);
        EXPECT_EQ(src->text(1).toStdString(), written);
        Select("src");
        QTest::keyClick(&inspector.Grid(), Qt::Key_F2);
        // F2 on a read-only row must open no line editor; the checks that follow make sure that
        // nothing was reported and the tag kept its bytes.
        EXPECT_EQ(qobject_cast<QLineEdit*>(Editor()), nullptr);
        EXPECT_TRUE(encoded.empty());
        EXPECT_EQ(inspector.HTMLTagStr(), c.tag);
    }
}
