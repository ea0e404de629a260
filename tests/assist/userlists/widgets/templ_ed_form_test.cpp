/*
 * Tests the template editor and the template chooser against a small template file of two pages.
 * The editor tests select nodes, change them through the fields, buttons, keys and drops, then
 * save and read the file back, so the tree, the form's fields and the stored collection are
 * checked against each other. Selecting a template can already change it, because an unknown type
 * or profile is replaced, whereas the chooser reports the stored profile as it is. A fake host
 * supplies the chosen file name, and recording dialogs collect the messages shown on refusals and
 * failures.
 */
#include "assist/userlists/widgets/templ_ed_form.h"
#include "assist/userlists/widgets/template_form.h"
#include "../user_lists_fixture.h"
#include "assist/webutil/web_func.h"
#include "test_support.h"
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QTabBar>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <filesystem>
#include <memory>

using userlists_test::TFakeHost;

namespace templ_ed_test {

// Page "Web" with "Page" (type 5, a deleted profile) and "Sheet" (CSS); page "Empty".
void WriteTemplates(const std::string& path)
{
    // The first template has a type and a profile that the editor must replace and a text with
    // CRLF line ends. The second names an engine missing from the list and leaves its type at the
    // default.
    THTMLTemplatePageCollection pages;
    THTMLTemplatePageCollectionItem& web = pages.Add();
    web.HTMLTemplatePageTitle = "Web";
    THTMLTemplateCollectionItem& page = web.HTMLTemplates().Add();
    page.TemplateTitle = "Page";
    page.TemplateType = 5;
    page.FileProfile = "Gone";
    page.TemplateText = "<html>\r\n</html>\r\n";
    THTMLTemplateCollectionItem& sheet = web.HTMLTemplates().Add();
    sheet.TemplateTitle = "Sheet";
    sheet.FileProfile = "PHP";
    sheet.ScriptLanguage = "MyEngine";
    pages.Add().HTMLTemplatePageTitle = "Empty";
    ASSERT_TRUE(pages.SaveToFile(path));
}

// Gives one line per page, such as "Web: Page Sheet". A page without templates ends at the colon,
// as in "Empty:".
std::vector<std::string> TreeLines(QTreeWidget& tree)
{
    std::vector<std::string> out;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        QTreeWidgetItem* group = tree.topLevelItem(i);
        std::string line = group->text(0).toStdString() + ":";
        for (int j = 0; j < group->childCount(); ++j)
            line += " " + group->child(j)->text(0).toStdString();
        out.push_back(line);
    }
    return out;
}

void ClickNode(QTreeWidget& tree, QTreeWidgetItem* node)
{
    tree.scrollToItem(node);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(node).center());
}

// The form is built from host and dir, so both must be declared before it: members are constructed
// in declaration order and destroyed in reverse, which also keeps the two alive until the form is
// gone. The constructor uses EXPECT because ASSERT contains a return statement that a constructor
// does not allow, so a failed load does not stop the test.
struct Editor {
    explicit Editor(const std::string& path) : form(host, dir)
    {
        EXPECT_TRUE(form.LoadFromFile(path));
        form.Tree()->expandAll();
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    }
    TFakeHost host;
    std::string dir = "/data/";
    TTemplEdForm form;
};

// The caller owns the collection. References taken from it last as long as the returned pointer
// does, so keep it in a named variable when items are looked at over several statements.
std::unique_ptr<THTMLTemplatePageCollection> ReadTemplates(const std::string& path)
{
    auto pages = std::make_unique<THTMLTemplatePageCollection>();
    pages->LoadFromFile(path);
    return pages;
}

} // namespace templ_ed_test

using namespace templ_ed_test;

TEST(TemplateEditor, SelectingMendsTypeAndProfileAndEnterOnOkKeepsAChangeMadeInTheBox)
{
    bmtest::TempDir dir;
    WriteTemplates(dir.file("template.xml"));
    Editor e(dir.file("template.xml"));
    QTreeWidget& tree = *e.form.Tree();
    EXPECT_FALSE(e.form.TypeBox()->isEnabled());
    ClickNode(tree, tree.topLevelItem(0)->child(0));
    EXPECT_TRUE(e.form.TypeBox()->isEnabled());
    // The stored type 5 has no entry in the box, so index 0 is taken, and the deleted profile
    // "Gone" becomes "CSS".
    EXPECT_EQ(e.form.TypeBox()->currentIndex(), 0);
    EXPECT_EQ(e.form.ProfileBox()->currentText(), "CSS");
    // The memo shows bare LF line ends although the stored text has CRLF, so writing the memo's
    // text back unasked would alter the template.
    EXPECT_EQ(e.form.TextMemo()->toPlainText().toStdString(), "<html>\n</html>\n");

    // An engine not in the list shows as typed; the type chosen from the keyboard, then Enter.
    ClickNode(tree, tree.topLevelItem(0)->child(1));
    EXPECT_EQ(e.form.EngineBox()->currentText(), "MyEngine");
    EXPECT_EQ(e.form.ProfileBox()->currentText(), "PHP");
    e.form.TypeBox()->setFocus();
    // Two steps down from the default type reach ttScript. Return is then pressed with the focus
    // still in the box, so the new type must already be stored when the dialog accepts and saves.
    QTest::keyClick(e.form.TypeBox(), Qt::Key_Down);
    QTest::keyClick(e.form.TypeBox(), Qt::Key_Down);
    QTest::keyClick(e.form.TypeBox(), Qt::Key_Return);
    EXPECT_EQ(e.form.result(), QDialog::Accepted);
    EXPECT_FALSE(e.form.isVisible());

    const auto owned = ReadTemplates(dir.file("template.xml"));
    const THTMLTemplatePageCollection& saved = *owned;
    ASSERT_EQ(saved.Count(), 2);
    const THTMLTemplateCollectionItem& page = saved.GetItem(0).HTMLTemplates().GetItem(0);
    // This template was selected but not edited by hand, and the replaced type and profile are
    // still saved.
    EXPECT_EQ(page.TemplateType, 0);
    EXPECT_EQ(page.FileProfile, "CSS");
    EXPECT_EQ(page.TemplateText, "<html>\r\n</html>\r\n"); // untouched text keeps its bytes
    const THTMLTemplateCollectionItem& sheet = saved.GetItem(0).HTMLTemplates().GetItem(1);
    EXPECT_EQ(sheet.TemplateType, ttScript);
    EXPECT_EQ(sheet.ScriptLanguage, "MyEngine");
}

TEST(TemplateEditor, NewNodesRenamesRefusalsAndDropsFollowTheTreeIntoTheFile)
{
    bmtest::TempDir dir;
    WriteTemplates(dir.file("template.xml"));
    Editor e(dir.file("template.xml"));
    QTreeWidget& tree = *e.form.Tree();
    bmtest::TRecordingDialogs dialogs;

    // Without a selection a template has no page.
    tree.clearSelection();
    QTest::mouseClick(e.form.findChild<QPushButton*>("btn_newtemplate"), Qt::LeftButton);
    EXPECT_EQ(dialogs.Texts, std::vector<std::string>{"Please select/create a page!"});

    // A new page's caption is being edited at once.
    QTest::mouseClick(e.form.findChild<QPushButton*>("btn_newpage"), Qt::LeftButton);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_TRUE(qobject_cast<QLineEdit*>(editor));
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "Scripts");
    QTest::keyClick(editor, Qt::Key_Return);
    // The page just named is still selected, so the new template goes into "Scripts".
    QTest::mouseClick(e.form.findChild<QPushButton*>("btn_newtemplate"), Qt::LeftButton);
    editor = QApplication::focusWidget();
    ASSERT_TRUE(qobject_cast<QLineEdit*>(editor));
    QTest::keyClick(editor, Qt::Key_Return); // keeps "New"
    EXPECT_EQ(TreeLines(tree), (std::vector<std::string>{"Web: Page Sheet", "Empty:", "Scripts: New"}));

    // F2 renames the selected node.
    ClickNode(tree, tree.topLevelItem(0)->child(1));
    // The key is sent to the tree, which has to hold the focus for its caption editor to open and
    // take the focus in turn.
    tree.setFocus();
    QTest::keyClick(&tree, Qt::Key_F2);
    editor = QApplication::focusWidget();
    ASSERT_TRUE(qobject_cast<QLineEdit*>(editor));
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "Style");
    QTest::keyClick(editor, Qt::Key_Return);

    // A page holding templates is not deleted; an empty one is.
    ClickNode(tree, tree.topLevelItem(0));
    QTest::mouseClick(e.form.findChild<QPushButton*>("btn_delete"), Qt::LeftButton);
    EXPECT_EQ(dialogs.Texts.back(), "Page is not empty!");
    // Row 1 is "Empty". Once it is gone the tree reads "Web: Page Style" and "Scripts: New", the
    // state from which the drops start.
    ClickNode(tree, tree.topLevelItem(1));
    QTest::mouseClick(e.form.findChild<QPushButton*>("btn_delete"), Qt::LeftButton);

    // Drops: a template on a page goes last into it, a page on a template goes in front of its page.
    ClickNode(tree, tree.topLevelItem(0)->child(0));
    QMimeData mime;
    // The target comes from the position alone and the moved node from the selection, so the click
    // on "Page" has to come first. Row 1 is "Scripts", which then holds New and Page.
    QDropEvent onPage(QPointF(tree.visualItemRect(tree.topLevelItem(1)).center()), Qt::MoveAction, &mime,
                      Qt::LeftButton, Qt::NoModifier);
    static_cast<TGroupTree&>(tree).dropEvent(&onPage);
    ClickNode(tree, tree.topLevelItem(1));
    // Built after the first drop because the position is read from the current layout: child 0 of
    // "Web" is now "Style". The selected page "Scripts" moves in front of "Web".
    QDropEvent onTemplate(QPointF(tree.visualItemRect(tree.topLevelItem(0)->child(0)).center()), Qt::MoveAction,
                          &mime, Qt::LeftButton, Qt::NoModifier);
    // The form hands out a plain QTreeWidget, whose dropEvent is protected. The cast reaches the
    // public override and relies on the tree really being a TGroupTree.
    static_cast<TGroupTree&>(tree).dropEvent(&onTemplate);
    EXPECT_EQ(TreeLines(tree), (std::vector<std::string>{"Scripts: New Page", "Web: Style"}));

    QTest::mouseClick(e.form.OkButton(), Qt::LeftButton);
    EXPECT_EQ(e.form.result(), QDialog::Accepted);
    const std::string first = bmtest::ReadFileBytes(dir.file("template.xml"));
    Editor again(dir.file("template.xml"));
    EXPECT_EQ(TreeLines(*again.form.Tree()), (std::vector<std::string>{"Scripts: New Page", "Web: Style"}));
    // Loading and saving again without edits must give the same bytes, so the format is stable
    // over a round trip.
    ASSERT_TRUE(again.form.SaveToFile(dir.file("template.xml")));
    EXPECT_EQ(bmtest::ReadFileBytes(dir.file("template.xml")), first);
}

TEST(TemplateEditor, TheFileButtonStoresTheChoiceRelativeToTheDataFolder)
{
    bmtest::TempDir dir;
    WriteTemplates(dir.file("template.xml"));
    Editor e(dir.file("template.xml"));
    ClickNode(*e.form.Tree(), e.form.Tree()->topLevelItem(0)->child(0));
    e.host.Chosen = "/data/lib/snippet/page.htm";
    QTest::mouseClick(e.form.FileButton(), Qt::LeftButton);
    // The editor was built with the data folder "/data/", and that prefix is cut from the choice.
    EXPECT_EQ(e.form.FileEdit()->text().toStdString(), "lib/snippet/page.htm");
    e.host.Chosen = "/elsewhere/x.htm";
    QTest::mouseClick(e.form.FileButton(), Qt::LeftButton);
    ASSERT_TRUE(e.form.SaveToFile(dir.file("out.xml")));
    // A choice outside the data folder is stored as MakeRelativeUrl gives it, or as the full path
    // if that result is empty.
    EXPECT_EQ(ReadTemplates(dir.file("out.xml"))->GetItem(0).HTMLTemplates().GetItem(0).TemplateFile,
              MakeRelativeUrl("/data/", "/elsewhere/x.htm").empty() ? std::string("/elsewhere/x.htm") : MakeRelativeUrl("/data/", "/elsewhere/x.htm"));
}

TEST(TemplateEditor, ADamagedFileKeepsTheEditorClosedAndAFailedSaveKeepsItOpen)
{
    bmtest::TempDir dir;
    bmtest::TRecordingDialogs dialogs;
    TFakeHost host;
    {
        bmtest::WriteFileBytes(dir.file("bad.xml"), "<HTMLTemplatePage-list><HTMLTemplatePage>");
        // The inner block destroys this form before the second half opens another editor.
        TTemplEdForm form(host, "/");
        EXPECT_FALSE(form.LoadFromFile(dir.file("bad.xml")));
        EXPECT_EQ(dialogs.Texts.size(), 1u);
        EXPECT_EQ(bmtest::ReadFileBytes(dir.file("bad.xml")), "<HTMLTemplatePage-list><HTMLTemplatePage>");
    }
    // An installed program's library cannot be written: the save says so and the edits stay.
    std::filesystem::create_directories(dir.path() / "lib");
    WriteTemplates(dir.file("lib/template.xml"));
    const std::string before = bmtest::ReadFileBytes(dir.file("lib/template.xml"));
    // Permission bits do not hold back root, so the write would succeed without giving up those
    // rights.
    bmtest::TUnprivileged user(dir.path());
    // Both the folder and the file lose their write bit: replacing a file needs write access to
    // the folder, overwriting it in place needs it on the file. Read and search rights stay so
    // that the template can still be loaded.
    std::filesystem::permissions(dir.path() / "lib", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    std::filesystem::permissions(dir.file("lib/template.xml"), std::filesystem::perms::owner_read);
    Editor e(dir.file("lib/template.xml"));
    ClickNode(*e.form.Tree(), e.form.Tree()->topLevelItem(1));
    QTest::mouseClick(e.form.findChild<QPushButton*>("btn_delete"), Qt::LeftButton);
    // Drops the message about the damaged file, so the count below covers the failed save alone.
    dialogs.Texts.clear();
    QTest::mouseClick(e.form.OkButton(), Qt::LeftButton);
    EXPECT_EQ(dialogs.Texts.size(), 1u);
    EXPECT_TRUE(e.form.isVisible());
    // The deletion of "Empty" is still there in the tree, so the user could save again.
    EXPECT_EQ(e.form.Tree()->topLevelItemCount(), 1);
    EXPECT_EQ(bmtest::ReadFileBytes(dir.file("lib/template.xml")), before);
    // Esc leaves like Cancel.
    QTest::keyClick(e.form.Tree(), Qt::Key_Escape);
    EXPECT_EQ(e.form.result(), QDialog::Rejected);
    EXPECT_FALSE(e.form.isVisible());
    // Gives back the write permission, without which the files in the folder could not be removed.
    std::filesystem::permissions(dir.path() / "lib", std::filesystem::perms::owner_all);
}

TEST(TemplateChooser, PagesAsTabsArrowsFromTheFirstAndEnterTakesTheSelectedTemplate)
{
    bmtest::TempDir dir;
    WriteTemplates(dir.file("template.xml"));
    TTemplateForm form;
    form.LoadFromFile(dir.file("template.xml"));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(form.Tabs()->count(), 2);
    EXPECT_EQ(form.List()->count(), 2);
    // The first template is selected right after loading. Its profile comes back as "Gone",
    // without the replacement the editor makes.
    EXPECT_EQ(form.GetSelectedFileProfile(), "Gone");
    // As File > New shows it, the keys go to the icons from the first.
    ASSERT_EQ(QApplication::focusWidget(), form.List());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(form.GetSelectedFileProfile(), "PHP");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    EXPECT_EQ(form.GetSelectedFileProfile(), "Gone");
    QTest::mouseClick(form.Tabs(), Qt::LeftButton, {}, form.Tabs()->tabRect(1).center());
    EXPECT_EQ(form.List()->count(), 0);
    // The second page has no templates, so nothing is selected and the profile is empty.
    EXPECT_EQ(form.GetSelectedFileProfile(), "");
    QTest::mouseClick(form.Tabs(), Qt::LeftButton, {}, form.Tabs()->tabRect(0).center());
    form.List()->setFocus();
    QTest::keyClick(form.List(), Qt::Key_Right); // the icons stand in a row
    // Coming back to the first tab starts from its first template again, so one step to the right
    // reaches "Sheet".
    EXPECT_EQ(form.GetSelectedFileProfile(), "PHP");
    QTest::keyClick(form.List(), Qt::Key_Return);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    TFakeHost host;
    // "Sheet" has neither text nor file, which gives an empty string. That differs from nullopt,
    // the result when no template is selected.
    EXPECT_EQ(form.GetSelectedTemplateText("/", host), std::optional<std::string>(""));

    // A missing file gives an empty chooser.
    form.LoadFromFile(dir.file("none.xml"));
    // Loading into the same form again must also clear the tabs and the selection of the earlier
    // file.
    EXPECT_EQ(form.Tabs()->count(), 0);
    EXPECT_EQ(form.GetSelectedTemplateText("/", host), std::nullopt);
}
