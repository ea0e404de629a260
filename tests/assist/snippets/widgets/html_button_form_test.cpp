/*
 * Drives the tag editor form and the page-and-tag tree form through real Qt widgets and checks the
 * collections, files and messages that result. The editor tests load a THTMLButtonEditForm with
 * SetTag or SetPage, act on its widgets and read the outcome back with GetTag or GetPage. The tree
 * tests write a small file, load it into a THTMLButtonForm and compare the tree's text, the
 * shortcut counts or the file saved again. Where a test makes the tree form open the editor,
 * RunEditor holds a callback that plays the user and returns the dialog's result. Tests that send
 * keys show the window first and wait until it is exposed.
 */
#include "assist/snippets/widgets/html_button_form.h"
#include "settings/ui/phrase_translator.h"
#include "test_support.h"
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Returns the collection's own item, not a copy, so callers can set more fields on it or hand it
// straight to SetTag.
THTMLTagCollectionItem& AddTag(THTMLPageCollectionItem& page, const std::string& title, int32_t shortcut = 0)
{
    THTMLTagCollectionItem& tag = page.HTMLTags().Add();
    tag.HTMLTagTitle = title;
    tag.ShortCut = shortcut;
    return tag;
}

// A page's caption is not a field of the page: it is the c of a text entry keyed by lng. A page
// made here has just the English one; a test that needs another language adds a second entry.
THTMLPageCollectionItem& AddPage(THTMLPageCollection& pages, const std::string& caption)
{
    THTMLPageCollectionItem& page = pages.Add();
    TTagTextCollectionItem& t = page.PageInfos().Add();
    t.lng = "en";
    t.c = caption;
    return page;
}

// Two pages: Text (Bold with Ctrl+1, Italic with Ctrl+1) and Lists (Item with Ctrl+2).
void WriteSample(const std::string& path)
{
    THTMLPageCollection pages;
    THTMLPageCollectionItem& text = AddPage(pages, "Text");
    // 16433 is 16384 + 49, the code of the digit 1, so the next digit's shortcut is one higher.
    // Italic gets the same value, which gives the tests a shortcut used twice.
    THTMLTagCollectionItem& bold = AddTag(text, "Bold", 16433);
    // The leading blank and the closing CR LF are expected back byte for byte after a load and a
    // save.
    bold.HTMLTagBegin = " <b>";
    bold.HTMLTagEnd = "</b>\r\n";
    AddTag(text, "Italic", 16433);
    AddTag(AddPage(pages, "Lists"), "Item", 16434);
    // A failed ASSERT leaves only this helper. The calling test is marked as failed but runs on.
    ASSERT_TRUE(pages.SaveToFile(path));
}

// Gives one string per page: its caption, a colon, then each tag's title after a blank. A page
// without tags ends at the colon, as in "unnamed:".
std::vector<std::string> TreeText(QTreeWidget& tree)
{
    std::vector<std::string> out;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        QTreeWidgetItem* page = tree.topLevelItem(i);
        std::string line = page->text(0).toStdString() + ":";
        for (int j = 0; j < page->childCount(); ++j)
            line += " " + page->child(j)->text(0).toStdString();
        out.push_back(line);
    }
    return out;
}

// The colour is asked for by position in the shortcut table, which starts at 0 with Ctrl+1. An
// int16_t ends at 32767, so a value such as 32856 must not be passed here.
QColor BoxColor(const THTMLButtonEditForm& form, int16_t value)
{
    return form.ShortCutColor(TagShortCutIndex(value));
}

// The tests expect green for a shortcut no tag uses, lime for one used once and red for one used
// by two tags.
const QColor kGreen(0, 128, 0), kLime(0, 255, 0), kRed(255, 0, 0);

} // namespace

// The field's text builds up through the whole test, so each expectation depends on the steps
// before it.
TEST(TagEditForm, MnemonicTakesLettersThenDigitsInSmallLetters)
{
    THTMLButtonEditForm form;
    THTMLPageCollection pages;
    form.SetTag(AddTag(AddPage(pages, "p"), "t"));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QLineEdit& steno = form.StenoEdit();
    steno.setFocus();
    // A digit is refused while the field is empty, because a letter has to come first.
    QTest::keyClicks(&steno, "1");
    EXPECT_EQ(steno.text(), "");
    // The capital is stored small, the digit is accepted now that letters precede it, and the
    // hyphen is dropped.
    QTest::keyClicks(&steno, "Ab1-");
    EXPECT_EQ(steno.text(), "ab1");
    // The key code is 0, so the event carries nothing but its text, a letter outside ASCII.
    QKeyEvent accented(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("\xC3\xA9"));
    QApplication::sendEvent(&steno, &accented);
    EXPECT_EQ(steno.text(), "ab1");
    // A paste holding anything else is refused whole.
    QApplication::clipboard()->setText("x y");
    QTest::keyClick(&steno, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(steno.text(), "ab1");
    QApplication::clipboard()->setText("CD2");
    QTest::keyClick(&steno, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(steno.text(), "ab1cd2");
    // Six characters are there and 15 more are typed, but the field holds 15, so only a to i fit.
    // Backspace then removes the i, which leaves the 14 characters GetTag writes.
    QTest::keyClicks(&steno, "abcdefghijklmno");
    EXPECT_EQ(steno.text().size(), 15);
    QTest::keyClick(&steno, Qt::Key_Backspace);
    EXPECT_EQ(steno.text().size(), 14);
    THTMLTagCollectionItem& out = pages.GetItem(0).HTMLTags().GetItem(0);
    form.GetTag(out);
    EXPECT_EQ(out.Steno, "ab1cd2abcdefgh");
}

TEST(TagEditForm, TypeEnablesItsFieldsAndFilesAreStoredRelative)
{
    THTMLButtonEditForm form;
    THTMLPageCollection pages;
    THTMLTagCollectionItem& tag = AddTag(AddPage(pages, "p"), "t");
    // A plain text edit gives its lines back joined by a bare LF. Copying the memo into the tag
    // would lose the CR, so GetTag must leave a text nobody edited alone.
    tag.HTMLTagBegin = "a\r\nb";
    form.DataDir = "/opt/bm/";
    // Takes the place of the file dialog: it fills in a path and returns true for a file chosen.
    // The path lies under DataDir, so the form cuts "/opt/bm/" off and keeps "snippet/table.txt".
    form.OnBrowseFile = [](std::string& file) {
        file = "/opt/bm/snippet/table.txt";
        return true;
    };
    form.SetScriptEngines({{"JScript", true}, {"VBScript", false}});
    form.SetTag(tag);
    EXPECT_TRUE(form.BeginMemo().isEnabled());
    EXPECT_FALSE(form.FileEdit().isEnabled());
    form.TypeBox().setCurrentIndex(tmFile);
    EXPECT_FALSE(form.BeginMemo().isEnabled());
    EXPECT_TRUE(form.FileButton().isEnabled());
    EXPECT_FALSE(form.EngineBox().isEnabled());
    form.TypeBox().setCurrentIndex(tmActiveScript);
    EXPECT_TRUE(form.EngineBox().isEnabled());
    // The click has an effect only because the script type enables the file button as well as the
    // engine box; a disabled button would ignore it.
    QTest::mouseClick(&form.FileButton(), Qt::LeftButton);
    EXPECT_EQ(form.FileEdit().text(), "snippet/table.txt");
    form.GetTag(tag);
    EXPECT_EQ(tag.Mode, tmActiveScript);
    EXPECT_EQ(tag.Filename, "snippet/table.txt");
    // Switching to the script type does not pick an engine by itself. The language stays empty
    // until an entry of the box is chosen.
    EXPECT_EQ(tag.ScriptLanguage, "");
    EXPECT_EQ(tag.HTMLTagBegin, "a\r\nb"); // not edited: the bytes stay
    form.EngineBox().setCurrentIndex(0);
    form.GetTag(tag);
    EXPECT_EQ(tag.ScriptLanguage, "JScript");

    // An engine this machine lacks is offered as missing and stays the tag's.
    tag.ScriptLanguage = "PerlScript";
    THTMLButtonEditForm other;
    other.SetScriptEngines({{"JScript", true}});
    other.SetTag(tag);
    EXPECT_EQ(other.EngineBox().currentText(), "PerlScript");
    other.GetTag(tag);
    EXPECT_EQ(tag.ScriptLanguage, "PerlScript");
}

// Add first offers a language that has no text yet, here "de" since the page has "en". Once both
// are there it adds a row with no language and the caption "new".
TEST(TagEditForm, InfosAddTheMissingLanguagesThenANewText)
{
    THTMLButtonEditForm form;
    THTMLPageCollection pages;
    THTMLPageCollectionItem& page = AddPage(pages, "Text");
    form.SetLanguages({"en", "de"});
    form.SetPage(page);
    EXPECT_FALSE(form.Pages().isTabVisible(THTMLButtonEditForm::pgGeneral));
    EXPECT_EQ(form.InfoList().topLevelItemCount(), 1);
    form.AddButton().click();
    EXPECT_EQ(form.InfoList().currentItem()->text(0), "de");
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The keys go to the caption of the row just added, which Add has made the current one.
    QTest::keyClicks(&form.CaptionEdit(), "Texte");
    form.AddButton().click();
    EXPECT_EQ(form.InfoList().currentItem()->text(0), "");
    EXPECT_EQ(form.InfoList().currentItem()->text(1), "new");
    form.GetPage(page);
    ASSERT_EQ(page.PageInfos().Count(), 2); // the text without a language is dropped
    EXPECT_EQ(page.PageInfos().GetCaption("de"), "Texte");
    // Three rows are in the list at this point. Removing "en" leaves "de" and the row without a
    // language, and GetPage writes only "de".
    form.InfoList().setCurrentItem(form.InfoList().topLevelItem(0));
    form.DeleteButton().click();
    form.GetPage(page);
    EXPECT_EQ(page.PageInfos().Count(), 1);
}

TEST(TagTreeForm, LoadsBuildsTheTreeAndCountsShortcuts)
{
    bmtest::TempDir dir;
    WriteSample(dir.file("htmlbtn.xml"));
    THTMLButtonForm form;
    ASSERT_TRUE(form.LoadFromFile(dir.file("htmlbtn.xml")));
    EXPECT_EQ(TreeText(form.Tree()), (std::vector<std::string>{"Text: Bold Italic", "Lists: Item"}));
    // Position 0 is Ctrl+1, held by Bold and Italic; position 1 is Ctrl+2, held by Item alone.
    EXPECT_EQ(form.ShortCutUse()[0], 2);
    EXPECT_EQ(form.ShortCutUse()[1], 1);

    // A missing file gives an empty tree; a damaged one is reported and the editor is not to be shown.
    EXPECT_TRUE(form.LoadFromFile(dir.file("none.xml")));
    EXPECT_EQ(form.Tree().topLevelItemCount(), 0);
    bmtest::TRecordingDialogs dialogs;
    bmtest::WriteFileBytes(dir.file("bad.xml"), "<HTMLPage-list><HTMLPage>");
    EXPECT_FALSE(form.LoadFromFile(dir.file("bad.xml")));
    EXPECT_EQ(dialogs.Texts.size(), 1u);
}

TEST(TagTreeForm, DropsMoveNodesAndTheFileFollowsTheTree)
{
    bmtest::TempDir dir;
    WriteSample(dir.file("htmlbtn.xml"));
    THTMLButtonForm form;
    ASSERT_TRUE(form.LoadFromFile(dir.file("htmlbtn.xml")));
    // The drop point is computed from visualItemRect, so the window has to be shown and the tree
    // laid out before the rectangle is read.
    form.resize(400, 300);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.Tree().expandAll();
    QTreeWidget& tree = form.Tree();
    // Both pointers are used again after the drop, so a move has to relocate the existing nodes
    // and not rebuild the tree.
    QTreeWidgetItem* text = tree.topLevelItem(0);
    QTreeWidgetItem* lists = tree.topLevelItem(1);
    // A tag dropped on a page goes last into it.
    tree.setCurrentItem(text->child(0));
    // The drop carries no data, so the node to move can only be the tree's current item, set just
    // above.
    QMimeData mime;
    QDropEvent drop(QPointF(tree.visualItemRect(lists).center()), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    form.Tree().dropEvent(&drop);
    ASSERT_EQ(TreeText(tree), (std::vector<std::string>{"Text: Italic", "Lists: Item Bold"}));
    // A tag dropped on a tag goes in front of it; a page dropped on a tag goes in front of its page.
    form.MoveNode(lists->child(1), lists->child(0));
    EXPECT_EQ(TreeText(tree), (std::vector<std::string>{"Text: Italic", "Lists: Bold Item"}));
    form.MoveNode(lists, text->child(0));
    EXPECT_EQ(TreeText(tree), (std::vector<std::string>{"Lists: Bold Item", "Text: Italic"}));
    tree.setCurrentItem(tree.topLevelItem(0));
    // The button is found by its object name. If that name changes, findChild returns null and the
    // click has no target.
    QTest::mouseClick(form.findChild<QPushButton*>("btn_ok"), Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // OK writes to the path the form was loaded from. Reading it into a fresh collection shows the
    // order of pages and tags on disk, not just in the widget.
    THTMLPageCollection saved;
    saved.LoadFromFile(dir.file("htmlbtn.xml"));
    ASSERT_EQ(saved.Count(), 2);
    EXPECT_EQ(saved.GetItem(0).PageInfos().GetCaption("en"), "Lists");
    ASSERT_EQ(saved.GetItem(0).HTMLTags().Count(), 2);
    const THTMLTagCollectionItem& bold = saved.GetItem(0).HTMLTags().GetItem(0);
    EXPECT_EQ(bold.HTMLTagTitle, "Bold");
    EXPECT_EQ(bold.HTMLTagBegin, " <b>");
    EXPECT_EQ(bold.HTMLTagEnd, "</b>\r\n");
}

TEST(TagTreeForm, NewDeleteAndTheirMessages)
{
    bmtest::TempDir dir;
    WriteSample(dir.file("htmlbtn.xml"));
    THTMLButtonForm form;
    int edits = 0;
    // Each run is cancelled, yet the new nodes are expected to stay: creating a page or tag is not
    // undone by leaving its editor.
    form.RunEditor = [&](THTMLButtonEditForm&) {
        ++edits;
        return int(QDialog::Rejected);
    };
    ASSERT_TRUE(form.LoadFromFile(dir.file("htmlbtn.xml")));
    bmtest::TRecordingDialogs dialogs;
    // With no current node there is no page to put a tag into. The editor must not open either,
    // since the count is still 1 after the next, successful call.
    form.Tree().setCurrentItem(nullptr);
    form.NewTag();
    ASSERT_EQ(dialogs.Texts.size(), 1u);
    EXPECT_EQ(dialogs.Texts[0], "Please select/create a page!");
    EXPECT_EQ(dialogs.LastType, mtWarning);
    // The current node is a tag here, so the new one goes to the end of that tag's page.
    form.Tree().setCurrentItem(form.Tree().topLevelItem(1)->child(0));
    form.NewTag();
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(TreeText(form.Tree())[1], "Lists: Item Unnamed");
    form.Tree().setCurrentItem(form.Tree().topLevelItem(1));
    form.DeleteSelected();
    EXPECT_EQ(dialogs.Texts.back(), "Page is not empty!");
    EXPECT_EQ(dialogs.LastType, mtInformation);
    // The new page becomes the current node, which is why DeleteSelected below removes it without
    // another selection. Being empty, it is not refused as Lists was.
    form.NewPage();
    EXPECT_EQ(edits, 2);
    EXPECT_EQ(TreeText(form.Tree()).back(), "unnamed:");
    form.DeleteSelected();
    EXPECT_EQ(form.Tree().topLevelItemCount(), 2);
}

TEST(TagTreeForm, ShortcutColoursAfterSharedDeletedAndCancelledShortcuts)
{
    bmtest::TempDir dir;
    WriteSample(dir.file("htmlbtn.xml"));
    THTMLButtonForm form;
    QColor ctrl1, ctrl2, ctrl3;
    // choose is the box entry to pick, or -1 to look at the colours only; answer is what the
    // dialog returns. The callback captures both by reference, so changing them between calls
    // changes what the next editor run does.
    int choose = -1;
    int answer = QDialog::Rejected;
    form.RunEditor = [&](THTMLButtonEditForm& editor) {
        // These two are read before any choice is made, while ctrl3 is read after it and so shows
        // the count as changed inside the editor.
        ctrl1 = BoxColor(editor, 16433);
        ctrl2 = BoxColor(editor, 16434);
        if (choose >= 0) {
            editor.ShortCutBox().setCurrentIndex(choose);
            // setCurrentIndex does not emit activated, which Qt reserves for a user's choice, so
            // the signal is sent by hand.
            emit editor.ShortCutBox().activated(choose);
        }
        ctrl3 = BoxColor(editor, 16435);
        return answer;
    };
    ASSERT_TRUE(form.LoadFromFile(dir.file("htmlbtn.xml")));
    QTreeWidgetItem* italic = form.Tree().topLevelItem(0)->child(1);
    form.Tree().setCurrentItem(italic);
    form.EditSelected();
    EXPECT_EQ(ctrl1, kRed); // shared by Bold and Italic
    EXPECT_EQ(ctrl2, kLime);
    // Italic moves to Ctrl+3 in the editor but is cancelled: the counts come from the tree again.
    choose = 3;
    // Entry 3 of the box is table position 2, because entry 0 stands for no shortcut.
    form.EditSelected();
    EXPECT_EQ(ctrl3, kLime);
    EXPECT_EQ(form.ShortCutUse()[0], 2);
    EXPECT_EQ(form.ShortCutUse()[2], 0);
    // Accepted, the move stays.
    answer = QDialog::Accepted;
    form.EditSelected();
    EXPECT_EQ(form.ShortCutUse()[0], 1);
    EXPECT_EQ(form.ShortCutUse()[2], 1);
    choose = -1;
    form.EditSelected();
    EXPECT_EQ(ctrl1, kLime);
    // Deleting the tag with Ctrl+2 frees it.
    form.Tree().setCurrentItem(form.Tree().topLevelItem(1)->child(0));
    form.DeleteSelected();
    // Deleting moved the selection, so Italic is made current again. Its node has to survive the
    // earlier edits for this pointer to hold.
    form.Tree().setCurrentItem(italic);
    form.EditSelected();
    EXPECT_EQ(ctrl2, kGreen);
}

TEST(TagTreeForm, AFailedSaveIsReportedAndTheDialogStays)
{
    bmtest::TempDir dir;
    WriteSample(dir.file("htmlbtn.xml"));
    // A plain file stands where the path below needs a folder, so nothing can be created under it.
    bmtest::WriteFileBytes(dir.file("file"), "not a folder");
    THTMLButtonForm form;
    ASSERT_TRUE(form.LoadFromFile(dir.file("htmlbtn.xml")));
    bmtest::TRecordingDialogs dialogs;
    EXPECT_FALSE(form.SaveToFile(dir.file("file") + "/htmlbtn.xml"));
    ASSERT_EQ(dialogs.Texts.size(), 1u);
    EXPECT_NE(dialogs.Texts[0].find("Cannot create file"), std::string::npos);
    // This makes the impossible path the one OK will save to; the result of the load does not
    // matter here.
    form.LoadFromFile(dir.file("file") + "/htmlbtn.xml");
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTest::mouseClick(form.findChild<QPushButton*>("btn_ok"), Qt::LeftButton);
    EXPECT_TRUE(form.isVisible());
}

TEST(TagTreeForm, EditingATagChangesItsNodeAndF2OpensTheEditor)
{
    bmtest::TempDir dir;
    WriteSample(dir.file("htmlbtn.xml"));
    THTMLButtonForm form;
    // The editor opens on the page held in EditPage, and the page it was left on is stored back
    // there.
    form.EditPage = THTMLButtonEditForm::pgData;
    int shownPage = -1;
    form.RunEditor = [&](THTMLButtonEditForm& editor) {
        shownPage = editor.ActivePage();
        editor.TitleEdit().setText("Strong");
        // setText clears the modified flag of a line edit. Setting it again makes the text look
        // typed.
        editor.TitleEdit().setModified(true);
        editor.SetActivePage(THTMLButtonEditForm::pgInfos);
        return int(QDialog::Accepted);
    };
    ASSERT_TRUE(form.LoadFromFile(dir.file("htmlbtn.xml")));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.Tree().setFocus();
    form.Tree().setCurrentItem(form.Tree().topLevelItem(0)->child(0));
    // Only the release of F2 is sent, so the form has to react to the key going up.
    QTest::keyRelease(&form.Tree(), Qt::Key_F2);
    EXPECT_EQ(shownPage, THTMLButtonEditForm::pgData);
    EXPECT_EQ(form.EditPage, THTMLButtonEditForm::pgInfos);
    EXPECT_EQ(form.Tree().topLevelItem(0)->child(0)->text(0), "Strong");
}

TEST(TagTreeForm, FormsCaptionsAndListsSpeakTheInterfaceLanguage)
{
    TPhraseTranslator german;
    german.Dictionary = std::string(BM_SOURCE_DIR) + "/lib/lang/german.lng";
    // SetPhrases returns the translator that was active before, and the destructor puts it back on
    // every way out, including a failed ASSERT. It is declared after german, so it is destroyed
    // first and the pointer is never left on a dead translator.
    struct Installed {
        TPhraseTranslator* before;
        ~Installed() { SetPhrases(before); }
    } installed{SetPhrases(&german)};
    bmtest::TempDir dir;
    THTMLPageCollection pages;
    THTMLPageCollectionItem& page = AddPage(pages, "Text");
    TTagTextCollectionItem& de = page.PageInfos().Add();
    de.lng = "de";
    de.c = "Texte";
    AddTag(page, "Bold");
    ASSERT_TRUE(pages.SaveToFile(dir.file("htmlbtn.xml")));

    // The form takes its language and captions when it is built, so the translator has to be
    // installed by now.
    THTMLButtonForm form;
    EXPECT_EQ(form.Language, "de");
    EXPECT_EQ(form.findChild<QPushButton*>("btn_newpage")->text(), "Neue &Seite");
    ASSERT_TRUE(form.LoadFromFile(dir.file("htmlbtn.xml")));
    EXPECT_EQ(TreeText(form.Tree()), (std::vector<std::string>{"Texte: Bold"}));
    std::vector<QString> shown;
    form.RunEditor = [&](THTMLButtonEditForm& editor) {
        shown = {editor.Pages().tabText(THTMLButtonEditForm::pgGeneral), editor.findChild<QLabel*>("lbl_steno")->text(),
                 editor.ShortCutBox().itemText(0), editor.TypeBox().itemText(tmFile),
                 editor.InfoList().headerItem()->text(2)};
        editor.SetLanguages({"de"});
        // The first click adds the row for "de", the second one the row without a language, whose
        // caption is the translated "new".
        editor.AddButton().click();
        editor.AddButton().click();
        shown.push_back(editor.InfoList().currentItem()->text(1));
        return int(QDialog::Rejected);
    };
    form.Tree().setCurrentItem(form.Tree().topLevelItem(0)->child(0));
    form.EditSelected();
    EXPECT_EQ(shown, (std::vector<QString>{"All&gemein", "&K\u00fcrzel", "Keine", "Datei", "Hinweis", "neu"}));
}

TEST(TagEditForm, AShortcutOutsideTheTableStaysUnlessAnotherIsChosen)
{
    // Alt+X and F1 are not among the 68 shortcuts the box offers; Ctrl+1 is.
    const int32_t ctrl2 = 16434;
    // The box has no entry for 32856 or 112, so its selection cannot give them back. GetTag has to
    // leave the tag's value alone unless the user chose something.
    for (const int32_t kept : {32856, 112, 16433, 0}) {
        for (const bool choose : {false, true}) {
            THTMLButtonEditForm form;
            THTMLPageCollection pages;
            form.SetTag(AddTag(AddPage(pages, "p"), "t", kept));
            if (choose) {
                const int entry = TagShortCutIndex(ctrl2) + 1;
                form.ShortCutBox().setCurrentIndex(entry);
                emit form.ShortCutBox().activated(entry);
            }
            THTMLTagCollectionItem& out = pages.GetItem(0).HTMLTags().GetItem(0);
            form.GetTag(out);
            EXPECT_EQ(out.ShortCut, choose ? ctrl2 : kept) << kept << " " << choose;
        }
    }
}

TEST(TagTreeForm, TheEditorsPageOutlivesTheFormInTheSettings)
{
    bmtest::TempDir dir;
    WriteSample(dir.file("htmlbtn.xml"));
    TAutoOptions settings;
    settings.Page = THTMLButtonEditForm::pgData;
    // Each round builds a new form, so the page can pass from one to the next only through
    // settings: the first opens on pgData and leaves pgInfos, the second opens on pgInfos.
    // Cancelling the editor must not stop the page from being stored.
    for (const int next : {THTMLButtonEditForm::pgInfos, THTMLButtonEditForm::pgGeneral}) {
        const int before = settings.Page;
        THTMLButtonForm form;
        form.Settings = &settings;
        int shownPage = -1;
        form.RunEditor = [&](THTMLButtonEditForm& editor) {
            shownPage = editor.ActivePage();
            editor.SetActivePage(next);
            return int(QDialog::Rejected);
        };
        ASSERT_TRUE(form.LoadFromFile(dir.file("htmlbtn.xml")));
        form.Tree().setCurrentItem(form.Tree().topLevelItem(0)->child(0));
        form.EditSelected();
        EXPECT_EQ(shownPage, before);
        EXPECT_EQ(settings.Page, next);
    }
}
