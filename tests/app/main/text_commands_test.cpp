/*
 * Runs the text commands of the main window the way a user does, by triggering actions or pressing
 * keys, and checks the document text, the caret, the modified state and the recorded message
 * boxes. Two value tables cover the conversions and the tag wraps, with a new fixture and window
 * for each row. Commands that would open a dialog go through the ExecDialog and
 * ExecuteIncludeDialog hooks, which a test must set before it triggers the action. Start has to
 * come first, since the helpers reach everything through form. Files live in the fixture's own
 * folder, so relative includes resolve against it.
 */
#include "main_window.h"
#include "app/documents/document_creation.h"
#include "app/documents/html_child_form.h"
#include "app/documents/small_dialogs.h"
#include "app/main/main_actions.h"
#include "app/main/text_commands.h"
#include "assist/codebrowser/widgets/code_browse_form.h"
#include "platform/codepage.h"
#include "settings/auto_options.h"
#include "settings/comma_text.h"
#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <filesystem>

using namespace mainwin;

namespace textcmd {

struct TextCommandsTest : MainWindowTest {
    // Null when no subwindow is current or when the current one is not a text document, so callers
    // check the result before they use it.
    THTMLChildForm* Active() { return qobject_cast<THTMLChildForm*>(form->MDIArea->currentSubWindow()); }
    THTMLChildForm* OpenText(const std::string& name, const std::string& bytes)
    {
        // File writes the bytes to disk first, so the text goes through the real loading path,
        // with its decoding and line end handling.
        form->OpenFile(File(name, bytes));
        return Active();
    }
    THTMLChildForm* NewText()
    {
        auto* w = qobject_cast<THTMLChildForm*>(CreateDocumentWindow(*form->Workspace, dkText, "Untitled1"));
        // Made active by hand, because the commands under test work on the active document.
        if (w)
            form->MDIArea->setActiveSubWindow(w);
        return w;
    }
    // The tables give a start and a length while SetSel takes two ends, so length 0 becomes a bare
    // caret at start.
    static void Select(THTMLChildForm* w, int32_t start, int32_t length) { w->Editor->SetSel(start, start + length, true); }
    TMainActions& A() { return *form->Actions; }
    TTextCommands& T() { return *form->TextCommands; }
};

// ---- the Change commands ----

struct TChangeCase {
    const char* Name;
    const char* Action;
    std::string Text;        // the document (LF)
    // Offsets count UTF-8 bytes, not letters: in "\xC3\xA4\xC3\xA4" a start of 2 with length 2
    // selects the second letter.
    int32_t Start, Length;   // the selection; Length 0: none
    std::string Expected;    // "{T}" stands for a tab's width of blanks
    const char* Message;     // the box shown, or nullptr
};

class ChangeCommand : public TextCommandsTest, public ::testing::WithParamInterface<TChangeCase> {};

// One row of the table: select, trigger, compare, then undo. A conversion may replace many places
// in the text, yet it has to form a single undo step.
TEST_P(ChangeCommand, ConvertsAndOneUndoRestores)
{
    const TChangeCase& c = GetParam();
    Start();
    THTMLChildForm* w = OpenText("page.html", c.Text);
    ASSERT_TRUE(w);
    Select(w, c.Start, c.Length);
    QAction* action = A().Find(c.Action);
    ASSERT_TRUE(action);
    ASSERT_TRUE(action->isEnabled());
    action->trigger();
    std::string expected = c.Expected;
    // Searching from the beginning each time still ends, because the blanks put in never contain
    // "{T}". The tab width is asked from the open editor, so the table does not depend on its
    // value.
    for (size_t at; (at = expected.find("{T}")) != std::string::npos;)
        expected.replace(at, 3, std::string(size_t(w->Editor->TabDefault()), ' '));
    EXPECT_EQ(w->GetDocumentText(), expected);
    if (c.Message) {
        // An assertion that stops the test, since the next line would index an empty list if no
        // box had been shown.
        ASSERT_EQ(dialogs.Texts.size(), 1u);
        EXPECT_EQ(dialogs.Texts[0], c.Message);
    } else {
        EXPECT_TRUE(dialogs.Texts.empty());
    }
    // Rows whose expected text equals the starting text are the refused ones; they changed
    // nothing, so there is no modified state or undo step to check.
    if (expected != c.Text) {
        EXPECT_TRUE(w->GetState() & StateBit(dsModified));
        w->Act_EditUndo->trigger();
        EXPECT_EQ(w->GetDocumentText(), c.Text) << "one undo";
    }
}

const char* const kSelect = "Please select some text.";

// Name becomes part of the test's name, so it must be unique and made of letters and digits. Rows
// come mostly in pairs, one without a selection and one with a partial selection, where the
// untouched rest proves the limits. In HTMLToEntitySelection, start 2 and length 6 cover exactly
// "&auml;", so "&Ouml;" stays. In ChopSelection the range 0 to 4 ends at the start of line two,
// whose tab is kept. In TabToSpaceCaretPastColumnOne the range ends at 7, behind the third line's
// tab, and that line alone is converted.
INSTANTIATE_TEST_SUITE_P(
    Table, ChangeCommand,
    ::testing::Values(
        TChangeCase{"HTMLToEntityAll", "Act_Change_HTMLToEntity", "a &auml; b &Ouml;\n", 0, 0, "a \xC3\xA4 b \xC3\x96\n", nullptr},
        TChangeCase{"HTMLToEntitySelection", "Act_Change_HTMLToEntity", "a &auml; b &Ouml;\n", 2, 6, "a \xC3\xA4 b &Ouml;\n", nullptr},
        TChangeCase{"EntityToHTMLAll", "Act_Change_EntityToHTML", "\xC3\xA4 \xC3\xB6\n", 0, 0, "&auml; &ouml;\n", nullptr},
        TChangeCase{"EntityToHTMLSelection", "Act_Change_EntityToHTML", "\xC3\xA4 \xC3\xB6\n", 3, 2, "\xC3\xA4 &ouml;\n", nullptr},
        TChangeCase{"EntityToXMLDecAll", "Act_Change_EntityToXMLDec", "\xC3\xA4\n", 0, 0, "&#228;\n", nullptr},
        TChangeCase{"EntityToXMLDecSelection", "Act_Change_EntityToXMLDec", "\xC3\xA4\xC3\xA4\n", 2, 2, "\xC3\xA4&#228;\n", nullptr},
        TChangeCase{"EntityToXMLHexAll", "Act_Change_EntityToXMLHex", "\xC3\xA4\n", 0, 0, "&#xE4;\n", nullptr},
        TChangeCase{"EntityToXMLHexSelection", "Act_Change_EntityToXMLHex", "\xC3\xA4\xC3\xA4\n", 0, 2, "&#xE4;\xC3\xA4\n", nullptr},
        TChangeCase{"XMLToEntityAll", "Act_Change_XMLToEntity", "&#228;&#xe4;\n", 0, 0, "\xC3\xA4\xC3\xA4\n", nullptr},
        TChangeCase{"XMLToEntitySelection", "Act_Change_XMLToEntity", "&#228;&#xe4;\n", 6, 6, "&#228;\xC3\xA4\n", nullptr},
        TChangeCase{"CodeToHTMLNeedsASelection", "Act_Change_CodeToHTML", "<b>\n", 0, 0, "<b>\n", kSelect},
        TChangeCase{"CodeToHTMLSelection", "Act_Change_CodeToHTML", "<b> & \xE2\x82\xAC\n", 0, 9, "&lt;b&gt; & &euro;\n", nullptr},
        TChangeCase{"HTMLToCodeNeedsASelection", "Act_Change_HTMLToCode", "&lt;\n", 0, 0, "&lt;\n", kSelect},
        TChangeCase{"HTMLToCodeSelection", "Act_Change_HTMLToCode", "&lt;&amp;&lt;\n", 0, 9, "<&&lt;\n", nullptr},
        TChangeCase{"CodeToXMLDecNeedsASelection", "Act_Change_CodeToXMLDec", "<\n", 0, 0, "<\n", kSelect},
        TChangeCase{"CodeToXMLDecSelection", "Act_Change_CodeToXMLDec", "<<\n", 1, 1, "<&#60;\n", nullptr},
        TChangeCase{"CodeToXMLHexNeedsASelection", "Act_Change_CodeToXMLHex", "<\n", 0, 0, "<\n", kSelect},
        TChangeCase{"CodeToXMLHexSelection", "Act_Change_CodeToXMLHex", "<<\n", 1, 1, "<&#x3C;\n", nullptr},
        TChangeCase{"XMLToCodeNeedsASelection", "Act_Change_XMLToCode", "&#60;\n", 0, 0, "&#60;\n", kSelect},
        TChangeCase{"XMLToCodeSelection", "Act_Change_XMLToCode", "&#60;&#60;\n", 0, 5, "<&#60;\n", nullptr},
        TChangeCase{"UnescapeNeedsASelection", "Act_Change_QuoteDelBackSlash", "\\\"a\\\"\n", 0, 0, "\\\"a\\\"\n", kSelect},
        TChangeCase{"UnescapeSelection", "Act_Change_QuoteDelBackSlash", "\\\"a\\\"\n", 0, 3, "\"a\\\"\n", nullptr},
        // The quotes at both ends of the selection; the one at its start looks at the character before it.
        TChangeCase{"EscapeQuotesAtBothEnds", "Act_Change_QuoteBackSlash", "x\"a\\\"b\"y\n", 1, 6, "x\\\"a\\\"b\\\"y\n", nullptr},
        TChangeCase{"EscapeQuoteAfterABackslashOutside", "Act_Change_QuoteBackSlash", "\\\"q\"\n", 1, 3, "\\\"q\\\"\n", nullptr},
        TChangeCase{"EscapeQuotesOverLines", "Act_Change_QuoteBackSlash", "\"\n\"\n", 0, 3, "\\\"\n\\\"\n", nullptr},
        TChangeCase{"EscapeQuotesNeedsASelection", "Act_Change_QuoteBackSlash", "\"\n", 0, 0, "\"\n", kSelect},
        TChangeCase{"TabToSpaceAll", "Act_Change_TabToSpace", "\tx\n\ty\n", 0, 0, "{T}x\n{T}y\n", nullptr},
        // The caret in column 1 (the selection ends at a line start): its first line too.
        TChangeCase{"TabToSpaceSelection", "Act_Change_TabToSpace", "\tx\n\ty\nz\n", 3, 3, "\tx\n{T}y\nz\n", nullptr},
        TChangeCase{"TabToSpaceCaretPastColumnOne", "Act_Change_TabToSpace", "\tx\n\ty\n\tz\n", 3, 4, "\tx\n\ty\n{T}z\n", nullptr},
        TChangeCase{"ChopAll", "Act_Change_Chop", "a  \nb\t\n", 0, 0, "a\nb\n", nullptr},
        TChangeCase{"ChopSelection", "Act_Change_Chop", "a  \nb\t\n", 0, 4, "a\nb\t\n", nullptr}),
    [](const ::testing::TestParamInfo<TChangeCase>& info) { return std::string(info.param.Name); });

// "HTML To Entity" in an 8-bit page writes the letters in its code page; saved, the page holds one encoding.
TEST_F(TextCommandsTest, HtmlToEntityWritesTheLettersInTheDocumentsCodePage)
{
    // Both text and saved are raw bytes as they lie on disk, not UTF-8.
    struct Case { const char* name; std::string text; std::string saved; };
    // The first page declares no charset and already holds an 8-bit letter; the second is plain
    // ASCII with a declaration. The expected letters have the same byte in both code pages, for
    // example \xD6, which is why one conversion below can serve both cases.
    const Case cases[] = {
        {"Windows-1252", "<p>caf\xE9 &auml; &uuml;</p>\n", "<p>caf\xE9 \xE4 \xFC</p>\n"},
        {"declared ISO-8859-1", "<meta charset=\"iso-8859-1\">\n<p>&Ouml;</p>\n",
         "<meta charset=\"iso-8859-1\">\n<p>\xD6</p>\n"},
    };
    Start();
    for (const Case& c : cases) {
        // OpenText writes the same bytes again; this call is here for the path, which is needed to
        // read the saved file back.
        const std::string file = File("page.html", c.text);
        THTMLChildForm* w = OpenText("page.html", c.text);
        ASSERT_TRUE(w) << c.name;
        A().Find("Act_Change_HTMLToEntity")->trigger();
        A().Act_FileSave->trigger();
        const std::string saved = bmtest::ReadFileBytes(file);
        EXPECT_EQ(saved, c.saved) << c.name;
        std::string utf8;
        // An outside converter decodes the saved file independently of the editor's own code. It
        // fails on a byte that has no meaning in the code page, so the exit code is checked as
        // well as the text.
        EXPECT_EQ(bmtest::RunProgram("iconv", {"-f", "windows-1252", "-t", "utf-8", file}, utf8), 0);
        EXPECT_EQ(utf8, QStringToBytes(BytesToQString(w->GetDocumentText()))) << c.name << ": what the window shows";
        w->close();
        // Removed at once, because the next case writes and opens a page of the same name.
        delete w;
    }
}

TEST_F(TextCommandsTest, SpaceToTabOfTheTabWidth)
{
    // The table's "{T}" in a starting text: made here, where the editor's tab width is known.
    Start();
    THTMLChildForm* w = OpenText("t.html", "x\n");
    const std::string blanks(size_t(w->Editor->TabDefault()), ' ');
    // One tab width of blanks must become one tab and two widths two tabs, which shows that the
    // command converts by width and not by run.
    w->SetDocumentText(blanks + "x\n" + blanks + blanks + "y\n");
    // No selection, so the command takes the whole document.
    Select(w, 0, 0);
    A().Act_Change_SpaceToTab->trigger();
    EXPECT_EQ(w->GetDocumentText(), "\tx\n\t\ty\n");
}

TEST_F(TextCommandsTest, ChangeMenuAndButtonFollowTheDocument)
{
    Start();
    EXPECT_FALSE(A().btn_changes->isEnabled());
    OpenText("a.html", "x\n");
    EXPECT_TRUE(A().btn_changes->isEnabled());
    ASSERT_TRUE(T().menu_extras_changes);
    // The toolbar button is the submenu's own action, not a copy, so enabling or disabling one
    // does the same to the other.
    EXPECT_EQ(T().menu_extras_changes->menuAction(), A().btn_changes);
    EXPECT_TRUE(T().menu_extras_changes->actions().contains(A().Act_Change_Chop));
    EXPECT_TRUE(T().menu_esi->actions().contains(A().Act_ESI_LocalhostChg));
    EXPECT_TRUE(T().menu_tags->actions().contains(A().Act_Tag_StarComment));
    EXPECT_TRUE(form->menuBar()->actions().contains(T().menu_extras->menuAction()));
    EXPECT_TRUE(T().menu_extras->actions().contains(A().Act_Edit_TopStyle_Block));
    EXPECT_TRUE(T().menu_extras->actions().contains(A().Act_Edit_TopStyle_File));
}

// ---- tag wraps ----

struct TWrapCase {
    const char* Name;
    const char* Action;
    int32_t Start, Length;
    std::string Expected;
    // Where the caret ends: start, plus the length of the opening text, plus the length of the
    // selection. For BoldSelection this is 3 + 3 + 4 = 10, just before "</b>"; for BigAtCaret it
    // is 3 + 5 + 0 = 8, between the two tags.
    int32_t Caret;
};

class TagWrap : public TextCommandsTest, public ::testing::WithParamInterface<TWrapCase> {};

TEST_P(TagWrap, OverTheSelectionOrAtTheCaret)
{
    const TWrapCase& c = GetParam();
    Start();
    // CR LF line ends and a two-byte letter before the caret: offsets count a line break once.
    THTMLChildForm* w = OpenText("w.html", "\xC3\xA4\r\nword\r\n");
    // In this text "word" starts at 3: two bytes for the letter and one for the line break,
    // although the file holds CR LF there.
    Select(w, c.Start, c.Length);
    A().Find(c.Action)->trigger();
    EXPECT_EQ(w->GetDocumentText(), c.Expected);
    EXPECT_EQ(w->GetSelectionStart(false), c.Caret);
    EXPECT_EQ(w->GetSelectionLength(false), 0);
    w->Act_EditUndo->trigger();
    // The text comes back with LF, the form in which the document hands out its text whatever the
    // file used.
    EXPECT_EQ(w->GetDocumentText(), "\xC3\xA4\nword\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, TagWrap,
    ::testing::Values(TWrapCase{"BoldSelection", "Act_tag_bold", 3, 4, "\xC3\xA4\n<b>word</b>\n", 10},
                      TWrapCase{"ItalicSelection", "Act_tag_italic", 3, 4, "\xC3\xA4\n<i>word</i>\n", 10},
                      TWrapCase{"BigAtCaret", "Act_tag_big", 3, 0, "\xC3\xA4\n<big></big>word\n", 8},
                      TWrapCase{"PHPSelection", "Act_tag_PHP", 3, 4, "\xC3\xA4\n<?php word ?>\n", 13},
                      TWrapCase{"CommentAtCaret", "Act_tag_comment", 3, 0, "\xC3\xA4\n<!--  //-->word\n", 8},
                      TWrapCase{"StarCommentOverTheLineBreak", "Act_Tag_StarComment", 0, 3, "/* \xC3\xA4\n */word\n", 6}),
    [](const ::testing::TestParamInfo<TWrapCase>& info) { return std::string(info.param.Name); });

// ---- edit-side includes ----

std::string Year() { return std::to_string(QDate::currentDate().year()); }

// A document without a name has no folder against which a relative file could be resolved, so file
// blocks are left alone and the count in the message covers the date block only.
TEST_F(TextCommandsTest, RefreshIncludesInAnUnnamedDocumentRefreshesDatesOnly)
{
    Start();
    THTMLChildForm* w = NewText();
    ASSERT_TRUE(w);
    // The file does exist, so the block that stays "old" cannot be explained by a missing file.
    File("inc.html", "INC");
    w->SetDocumentText("<!--esi date=\"yyyy\"-->1999<!--/esi date-->\n<!--esi file=\"inc.html\"-->old<!--/esi file-->\n");
    A().Act_Change_RefreshIncludes->trigger();
    EXPECT_EQ(w->GetDocumentText(),
              "<!--esi date=\"yyyy\"-->" + Year() + "<!--/esi date-->\n<!--esi file=\"inc.html\"-->old<!--/esi file-->\n");
    EXPECT_EQ(dialogs.Texts, (std::vector<std::string>{"1 include(s) refreshed."}));
}

TEST_F(TextCommandsTest, RefreshIncludesInANamedDocumentStaysInItsSite)
{
    Start();
    // The document will lie in "site", so "parts/menu.html" is below its folder while
    // "../secret.txt" leads out of it.
    std::filesystem::create_directories(files.path() / "site" / "parts");
    File("site/parts/menu.html", "MENU\n");
    // Present and readable, so that it is the location that keeps it out of the page.
    File("secret.txt", "SECRET");
    const std::string text = "<!--esi file=\"parts/menu.html\"-->old<!--/esi file-->\n"
                             "<!--esi date=\"yyyy\"--><!--/esi date-->\n"
                             "<!--esi file=\"../secret.txt\"-->keep<!--/esi file-->\n";
    THTMLChildForm* w = OpenText("site/index.html", text);
    ASSERT_TRUE(w);
    A().Act_Change_RefreshIncludes->trigger();
    EXPECT_EQ(w->GetDocumentText(), "<!--esi file=\"parts/menu.html\"-->MENU\n<!--/esi file-->\n"
                                    "<!--esi date=\"yyyy\"-->" + Year() + "<!--/esi date-->\n"
                                    "<!--esi file=\"../secret.txt\"-->keep<!--/esi file-->\n");
    // Two boxes in this order: the count of what was refreshed, here the menu and the date, then
    // the path that was refused. One refused block does not stop the others.
    ASSERT_EQ(dialogs.Texts.size(), 2u);
    EXPECT_EQ(dialogs.Texts[0], "2 include(s) refreshed.");
    EXPECT_NE(dialogs.Texts[1].find(files.file("secret.txt")), std::string::npos) << dialogs.Texts[1];
    // All blocks refreshed by one command go back in one undo.
    w->Act_EditUndo->trigger();
    EXPECT_EQ(w->GetDocumentText(), text);
}

// With nothing to refresh the command must not touch the document, or the user would be asked to
// save a page that did not change.
TEST_F(TextCommandsTest, RefreshIncludesWithoutBlocksSaysNothing)
{
    Start();
    THTMLChildForm* w = OpenText("plain.html", "<p>nothing</p>\n");
    A().Act_Change_RefreshIncludes->trigger();
    EXPECT_EQ(w->GetDocumentText(), "<p>nothing</p>\n");
    EXPECT_TRUE(dialogs.Texts.empty());
    EXPECT_FALSE(w->GetState() & StateBit(dsModified));
}

TEST_F(TextCommandsTest, IncludeFileWritesTheRelativePathOrTheBareName)
{
    Start();
    std::filesystem::create_directory(files.path() / "parts");
    // No line break at the end of the file: the command adds one before the closing marker, as the
    // expected texts show.
    const std::string include = File("parts/nav.inc", "one\ntwo");
    std::string asked;
    // Stands in for the file dialog and records the folder it was asked to start in, which is the
    // document's own, with a trailing slash.
    T().ExecuteIncludeDialog = [&](const std::string& initialDir) {
        asked = initialDir;
        return include;
    };
    THTMLChildForm* named = OpenText("page.html", "ab\n");
    Select(named, 1, 1); // the selection collapses to its start
    A().Act_ESI_IncludeFile->trigger();
    EXPECT_EQ(asked, files.path().string() + "/");
    // The selected "b" is still there after the block, so the include is inserted and does not
    // replace the selection.
    EXPECT_EQ(named->GetDocumentText(), "a<!--esi file=\"parts/nav.inc\"-->one\ntwo\n<!--/esi file-->b\n");

    // The hook still returns the same file, but without a document folder there is no base for a
    // relative path, so the bare name is written.
    THTMLChildForm* unnamed = NewText();
    A().Act_ESI_IncludeFile->trigger();
    EXPECT_EQ(unnamed->GetDocumentText(), "<!--esi file=\"nav.inc\"-->one\ntwo\n<!--/esi file-->");
    EXPECT_TRUE(dialogs.Texts.empty());
}

TEST_F(TextCommandsTest, IncludeFileThatDoesNotReadIsReported)
{
    Start();
    THTMLChildForm* w = OpenText("page.html", "ab\n");
    const std::string folder = files.file("a-folder");
    std::filesystem::create_directory(folder);
    // Two ways to fail: a folder exists but cannot be read as a file, and the other path does not
    // exist. Both must give the same message and leave the text as it was.
    for (const std::string& chosen : {folder, files.file("gone.inc")}) {
        dialogs.Texts.clear();
        // The hook refers to the loop's variable, so it is set anew in each round.
        T().ExecuteIncludeDialog = [&](const std::string&) { return chosen; };
        A().Act_ESI_IncludeFile->trigger();
        EXPECT_EQ(w->GetDocumentText(), "ab\n");
        EXPECT_EQ(dialogs.Texts, (std::vector<std::string>{"The file \"" + chosen + "\" could not be read."}));
    }
    EXPECT_FALSE(w->GetState() & StateBit(dsModified));
}

TEST_F(TextCommandsTest, EsiCommandsNeedATextDocument)
{
    Start();
    // No document is open here. The commands stay triggerable, so each has to refuse by itself,
    // with a box that offers Cancel only.
    for (QAction* a : {A().Act_ESI_IncludeFile, A().Act_ESI_IncludeDate, A().Act_ESI_LocalhostChg}) {
        dialogs.Texts.clear();
        a->trigger();
        EXPECT_EQ(dialogs.Texts, (std::vector<std::string>{"No textfile selected!"})) << a->objectName().toStdString();
        EXPECT_EQ(dialogs.LastButtons, Btn(mbCancel));
    }
}

TEST_F(TextCommandsTest, IncludeDateInsertsTheDialogsBlock)
{
    Start();
    THTMLChildForm* w = OpenText("d.html", "xy\n");
    Select(w, 1, 1);
    std::string block;
    T().ExecDialog = [&](QDialog& dialog) {
        auto* date = qobject_cast<TEsiDateForm*>(&dialog);
        // The lambda returns a value, where the stopping assertions of the test library do not
        // compile; hence a plain check followed by an early return.
        EXPECT_TRUE(date);
        if (!date)
            return int(QDialog::Rejected);
        date->Edit_Pattern->setText("yyyy");
        // The expected block is taken from the dialog itself, so the test needs no knowledge of
        // today's date or of the markers around it.
        block = date->GetEsiText();
        return int(QDialog::Accepted);
    };
    A().Act_ESI_IncludeDate->trigger();
    ASSERT_FALSE(block.empty());
    EXPECT_EQ(w->GetDocumentText(), "x" + block + "y\n");
    // A cancelled dialog must leave the text from the first run unchanged.
    T().ExecDialog = [](QDialog&) { return int(QDialog::Rejected); };
    A().Act_ESI_IncludeDate->trigger();
    EXPECT_EQ(w->GetDocumentText(), "x" + block + "y\n");
}

TEST_F(TextCommandsTest, TheEleventhLocalhostAddressPushesTheOldestOut)
{
    Start();
    std::vector<std::string> urls;
    // Ten addresses fill the list to its limit, so the next new one has to displace one.
    for (int i = 1; i <= 10; ++i)
        urls.push_back("http://localhost/" + std::to_string(i) + "/");
    form->AutoOptions->Urls = MakeCommaText(urls);
    THTMLChildForm* w = OpenText("l.html", "<html><!--esi localhost=\"http://localhost/3/\"--></html>\n");
    std::string shown, chosen;
    T().ExecDialog = [&](QDialog& dialog) {
        auto* host = qobject_cast<TEsiLHostForm*>(&dialog);
        EXPECT_TRUE(host);
        if (!host)
            return int(QDialog::Rejected);
        // The dialog opens with the address found in the document's own marker, the third of the
        // list, and not with the most recent one.
        shown = host->Label_URL->text().toStdString();
        chosen = host->Cb_Urls->currentText().toStdString();
        EXPECT_EQ(host->Cb_Urls->count(), 10);
        host->Cb_Urls->setEditText("http://new.test/");
        return int(QDialog::Accepted);
    };
    A().Act_ESI_LocalhostChg->trigger();
    EXPECT_EQ(shown, "http://localhost/3/");
    EXPECT_EQ(chosen, "http://localhost/3/");
    const std::vector<std::string> now = ParseCommaText(form->AutoOptions->Urls);
    ASSERT_EQ(now.size(), 10u);
    EXPECT_EQ(now.front(), "http://new.test/");
    // The new address went to the front and the others moved back by one, so number 10 fell out
    // and number 9 is now last.
    EXPECT_EQ(now.back(), "http://localhost/9/");
    EXPECT_EQ(w->GetDocumentText(), "<html><!--esi localhost=\"http://new.test/\"--></html>\n");
    // An address already listed is not listed twice.
    T().ExecDialog = [](QDialog& dialog) {
        qobject_cast<TEsiLHostForm*>(&dialog)->Cb_Urls->setEditText("http://localhost/5/");
        return int(QDialog::Accepted);
    };
    A().Act_ESI_LocalhostChg->trigger();
    // The whole list is compared, so choosing a known address must not move it to the front
    // either.
    EXPECT_EQ(ParseCommaText(form->AutoOptions->Urls), now);
}

TEST(LocalhostUrls, RememberedList)
{
    const std::vector<std::string> ten = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
    // A full list of ten takes "k" at the front and loses "j"; the cases below show that a blank
    // address is not remembered and that an empty list is accepted.
    EXPECT_EQ(RememberLocalhostUrl(ten, "k"), (std::vector<std::string>{"k", "a", "b", "c", "d", "e", "f", "g", "h", "i"}));
    EXPECT_EQ(RememberLocalhostUrl({"a"}, "  "), (std::vector<std::string>{"a"}));
    EXPECT_EQ(RememberLocalhostUrl({}, "x"), (std::vector<std::string>{"x"}));
}

// ---- the code browser ----

TEST_F(TextCommandsTest, CtrlDFromTheEditorOpensTheBrowserAndEnterPlacesTheCaret)
{
    Start();
    THTMLChildForm* w = OpenText("code.php", "<?php\nfunction alpha() {}\n\nclass Gamma {\n  function beta() {}\n}\n");
    ASSERT_TRUE(w);
    form->activateWindow();
    w->Editor->setFocus();
    // Ctrl+D is meant to come from the editor, so the test waits until the focus has really
    // arrived; activating a window takes effect later than the call.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->Editor->hasFocus(); }, 5000));
    std::vector<std::string> titles;
    bool fromMain = false;
    T().ExecDialog = [&](QDialog& dialog) {
        auto* browser = qobject_cast<TCodeBrowseForm*>(&dialog);
        EXPECT_TRUE(browser);
        if (!browser)
            return int(QDialog::Rejected);
        fromMain = browser->FromMainWindow;
        // Rows holds indexes into Items in display order, so the titles are collected as the user
        // sees them.
        for (uint32_t r : browser->View().Rows())
            titles.push_back(browser->Places().Items()[r].TitleStr);
        // Shown without a nested event loop, so the keys can be sent from here; Return closes the
        // dialog before its result is read.
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        QTest::keyClicks(browser->Edit_Search, "bet");
        QTest::keyClick(browser->Edit_Search, Qt::Key_Return);
        return dialog.result();
    };
    QTest::keyClick(w->Editor, Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(fromMain);
    // Sorted by name without regard to case: in the file Gamma stands before beta.
    EXPECT_EQ(titles, (std::vector<std::string>{"alpha", "beta", "Gamma"}));
    // Before the "b" of beta.
    EXPECT_EQ(w->GetSelectionStart(false), 52);
    EXPECT_EQ(w->GetSelectionLength(false), 0);
    EXPECT_EQ(w->GetDocumentText().substr(52, 4), "beta");
}

TEST_F(TextCommandsTest, EscLeavesTheCaretAndAProfileWithoutMarkersListsNothing)
{
    Start();
    THTMLChildForm* w = OpenText("notes.txt", "function alpha() {}\n");
    Select(w, 3, 0);
    // A start value that no list here would have, so 0 afterwards proves that the hook ran and
    // found an empty list.
    size_t rows = 99;
    T().ExecDialog = [&](QDialog& dialog) {
        auto* browser = qobject_cast<TCodeBrowseForm*>(&dialog);
        rows = browser->View().Rows().size();
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        // Escape must end the dialog without moving the caret from 3, even though the text does
        // contain a function.
        QTest::keyClick(browser->Edit_Search, Qt::Key_Escape);
        return dialog.result();
    };
    A().Act_BrowseCode->trigger();
    EXPECT_EQ(rows, 0u);
    EXPECT_EQ(w->GetSelectionStart(false), 3);
}

} // namespace textcmd
