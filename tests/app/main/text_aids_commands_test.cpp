/*
 * Drives two aids for page text through a real main window: opening the style sheet that a page
 * links to, and expanding a short word before the caret into a snippet on Ctrl+M. The fixture
 * writes a page to disk, opens it and hands back the active editor window. The tests then set a
 * selection or caret, run the command and compare the document text, the window count and the
 * message boxes recorded in dialogs.
 */
#include "app/documents/html_child_form.h"
#include "app/main/main_actions.h"
#include "app/main/text_aids_commands.h"
#include "assist/snippets/html_page_collection.h"
#include "main_window.h"
#include <QAction>

namespace aidsmain {

struct TextAidsTest : mainwin::MainWindowTest {
    THTMLChildForm* Text(const std::string& name, const std::string& bytes)
    {
        form->OpenFile(File(name, bytes));
        auto* text = qobject_cast<THTMLChildForm*>(form->Actions->ActiveDocument());
        EXPECT_NE(text, nullptr);
        return text;
    }
};

} // namespace aidsmain

using aidsmain::TextAidsTest;

TEST_F(TextAidsTest, TheOutsideCssEditorIsNotThereAndTheSheetOpensAsADocument)
{
    Start();
    File("site.css", "p { }");
    THTMLChildForm* text = Text("page.html", "<link rel=\"stylesheet\" href=\"site.css\"><style>p{}</style>");
    ASSERT_NE(text, nullptr);
    // With no outside editor the block command is disabled, while the file command stays enabled
    // and opens the sheet as a document.
    EXPECT_FALSE(form->TextAids->TopStyleAvailable());
    EXPECT_EQ(form->TopStyle(), nullptr);
    form->Actions->UpdateDocumentUI(false);
    EXPECT_FALSE(form->Actions->Act_Edit_TopStyle_Block->isEnabled());
    EXPECT_TRUE(form->Actions->Act_Edit_TopStyle_File->isEnabled());
    // A selection of two characters is refused with the message.
    text->Editor->SetSel(0, 2, true);
    form->Actions->Act_Edit_TopStyle_File->trigger();
    ASSERT_EQ(dialogs.Texts.size(), 1u);
    EXPECT_EQ(dialogs.Texts[0], "Plese do no select any text.");
    EXPECT_EQ(Windows(), 1);
    // An empty selection inside the link tag is accepted, so the sheet named in its href becomes
    // the second window.
    text->Editor->SetSel(1, 1, true);
    form->Actions->Act_Edit_TopStyle_File->trigger();
    EXPECT_EQ(Windows(), 2);
    auto* sheet = qobject_cast<THTMLChildForm*>(form->Actions->ActiveDocument());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->FileName(), files.file("site.css"));
}

TEST_F(TextAidsTest, CtrlMExpandsFromTheSnippetsAndAScriptSaysItsEngineIsMissing)
{
    Start();
    THTMLPageCollection pages;
    THTMLTagCollectionItem& table = pages.Add().HTMLTags().Add();
    table.Steno = "tb";
    table.HTMLTagBegin = "<table>";
    table.HTMLTagEnd = "\r\n</table>";
    THTMLTagCollectionItem& script = pages.GetItem(0).HTMLTags().Add();
    script.Steno = "run";
    script.Mode = tmActiveScript;
    script.Filename = "run.php";
    File("run.php", "<?php echo 1; ?>");
    // The snippets must be in place before the key press.
    form->TextAids->Snippets = &pages;
    form->TextAids->SnippetDataDir = files.path().string() + "/";
    THTMLChildForm* text = Text("page.html", "x tb");
    ASSERT_NE(text, nullptr);
    text->Editor->setFocus();
    text->Editor->SetSel(4, 4, true);
    QTest::keyClick(text->Editor, Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(text->GetDocumentText(), "x <table>\n</table>");
    // "x " takes 2 and "<table>" takes 7, so the caret lands at 9.
    EXPECT_EQ(text->Editor->CaretPosition(), 9) << "before the end text";
    text->SetDocumentText("run");
    text->Editor->SetSel(3, 3, true);
    QTest::keyClick(text->Editor, Qt::Key_M, Qt::ControlModifier);
    ASSERT_EQ(dialogs.Texts.size(), 1u);
    EXPECT_EQ(dialogs.Texts[0], "Can\xC2\xB4t find script language \"ActivePHP\"!");
    EXPECT_EQ(text->GetDocumentText(), "run");
    // The collection is local to this test and the window outlives it, so the pointer must be
    // cleared first.
    form->TextAids->Snippets = nullptr;
}
