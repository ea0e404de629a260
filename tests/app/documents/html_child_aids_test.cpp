// The text window's editing aids driven by real key and input-method events, with outside programs as
// the judges: xmllint for completed pages, python3's html.unescape for entities, php-cli for escaped quotes.
#include "assist/cssbridge/topstyle_integration.h"
#include "editor/core/text/breakpoints.h"
#include "text_window.h"
#include <QApplication>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QProcess>
#include <random>
#include <utility>

namespace aidswindow {

using namespace texttest;

// An outside editor that upper-cases what it gets and remembers the sheets it opened.
class TUpperBridge : public TTopStyleBridge {
public:
    bool TopStyleLoad() override { return true; }
    void TopStyleUnload() override {}
    bool IsTSLiteInstalled() override { return true; }
    bool GetTSLiteVersion(std::string& v) override
    {
        v = "2.0";
        return true;
    }
    void SetApplicationName(const std::string&) override {}
    bool TopStyleEditAttribute(std::string&, void*) override { return false; }
    // The text is changed in place and true reports an edit. The block is recorded before the
    // change, so a test sees exactly what the window handed over.
    bool TopStyleEditBlock(std::string& text, void*) override
    {
        Blocks.push_back(text);
        // The cast matters: toupper is undefined for negative values, which plain char gives for
        // bytes above 127 where it is signed.
        for (char& c : text)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        return true;
    }
    void TopStyleEditSheet(const std::string& file) override { Sheets.push_back(file); }
    std::vector<std::string> Blocks, Sheets;
};

// Records what the window tells the program, and lets a test choose the snippet keys and the
// outside editor that the window gets to see.
class TAidsHost : public TRecordingHost {
public:
    void CaretTagChanged(const std::string& tag) override { Tags.push_back(tag); }
    TSnippetKeys SnippetShortcutKeys() override { return Keys; }
    bool ExpandMnemonic(TMDIChildForm*, const std::string& word, int32_t start, int32_t end) override
    {
        // Word and range go into one string, so a single comparison checks both, as in "tb@12-14".
        Mnemonics.push_back(word + "@" + std::to_string(start) + "-" + std::to_string(end));
        return true;
    }
    TTopStyleBridge* TopStyle() override { return Bridge; }
    std::vector<std::string> Tags, Mnemonics;
    TSnippetKeys Keys;
    // Null means no outside editor; a test that sets one points to its own local object.
    TTopStyleBridge* Bridge = nullptr;
};

struct AidsWindowTest : TextWindowTest {
    TAidsHost aids;

    // The path is the same at each call, so tests that call this in a loop close the earlier
    // window first. The focus is set so that the keys sent to the editor act as they do for a
    // user.
    THTMLChildForm* Page(const std::string& text = {})
    {
        THTMLChildForm* window = Open(File("page.html", text));
        window->Editor->setFocus();
        return window;
    }
    // Text typed as keys: ASCII as QTest types it, other characters as key events carrying them.
    static void Keys(THTMLChildForm& window, const QString& text)
    {
        for (QChar c : text) {
            if (c.unicode() < 128) {
                QTest::keyClick(window.Editor, c.toLatin1());
                continue;
            }
            // Qt's key codes for accented Latin letters are their capitals' code points: ö,
            // U+00F6, is sent as key 0xD6 with the small letter as its text. ß has no single
            // capital and keeps its own code.
            const int key = c.toUpper().unicode();
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
            QApplication::sendEvent(window.Editor, &press);
            QApplication::sendEvent(window.Editor, &release);
        }
    }
    // An input method delivers the whole string in one event without any key press, so this takes
    // another way into the editor than Keys does.
    static void Commit(THTMLChildForm& window, const QString& text)
    {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(window.Editor, &commit);
    }
    static std::string Run(const QString& program, const QStringList& arguments, const std::string& input = {},
                           int* exitCode = nullptr)
    {
        QProcess process;
        process.start(program, arguments);
        process.write(input.data(), qint64(input.size()));
        // Closing the channel gives the program its end of input; one that reads standard input to
        // the end, as the python3 call does, would otherwise wait until the time runs out.
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
        // A program that crashed has no exit code of its own, so -1 is given, which the callers'
        // comparison with 0 rejects.
        if (exitCode)
            *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return process.readAllStandardOutput().toStdString();
    }
};

} // namespace aidswindow

using aidswindow::AidsWindowTest;

// Each number is the length of the end tags to step over: 8 for the title's, 7 for the head's, 4
// for the paragraph's, and 10 for the list item's and the list's together. The end tags of body
// and html stay to the right of the caret. The ">" in "a > b" closes no tag and must complete
// nothing.
TEST_F(AidsWindowTest, AnXhtmlPageTypedWithCompletionIsWellFormed)
{
    // Start tags and content only: the end tags come from completion; Right steps over them.
    const std::vector<std::pair<std::string, int>> script = {
        {"<?xml version=\"1.0\"?>", 0}, {"<html xmlns=\"http://www.w3.org/1999/xhtml\">", 0}, {"<head><title>Test", 8},
        {"", 7}, {"<body><p>a > b <br>", 0}, {"<img src=\"a.png\" alt=\"\">", 4}, {"<ul><li>one", 5}, {"<li>two", 10}};
    const std::string expected = "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Test"
                                 "</title></head><body><p>a > b <br /><img src=\"a.png\" alt=\"\" /></p><ul><li>one"
                                 "</li><li>two</li></ul></body></html>";
    // The three modes may differ in other ways, but this script has to give the same page in each.
    for (int mode : {0, 1, 2}) {
        options.XMLCompleteTagsMode = mode;
        THTMLChildForm* window = Page();
        for (const auto& [typed, rights] : script) {
            QTest::keyClicks(window->Editor, QString::fromStdString(typed));
            for (int i = 0; i < rights; ++i)
                QTest::keyClick(window->Editor, Qt::Key_Right);
        }
        const std::string text = window->GetDocumentText();
        EXPECT_EQ(text, expected) << "mode " << mode;
        bmtest::WriteFileBytes(dir.file("typed.xhtml"), text);
        int exitCode = -1;
        // With --noout xmllint prints no page, so the exit code alone says whether the text is
        // well-formed.
        Run("xmllint", {"--noout", QString::fromStdString(dir.file("typed.xhtml"))}, {}, &exitCode);
        EXPECT_EQ(exitCode, 0) << "mode " << mode << ": " << text;
        window->SetDocumentText("");
        // The page was never saved, so its modified state is cleared before the window is closed;
        // the next round opens the same path again.
        window->SetState(dsModified, false);
        window->close();
        QCoreApplication::processEvents();
    }
}

TEST_F(AidsWindowTest, AccentedLettersBecomeEntitiesByKeyAndByCommit)
{
    const QString typed = QString::fromUtf8("Größe: café, Ärger");
    const QString committed = QString::fromUtf8(" señor ÿ");
    for (bool numeric : {false, true}) {
        options.EntitesToXML = numeric;
        THTMLChildForm* window = Page();
        Keys(*window, typed);
        Commit(*window, committed);
        const std::string text = window->GetDocumentText();
        // The accented letters used here all lie between U+00C0 and U+00FF, and in UTF-8 these
        // begin with the byte C3. Without that byte in the text, none of them was left as typed.
        EXPECT_EQ(text.find("\xC3"), std::string::npos) << text;
        EXPECT_NE(text.find(numeric ? "&#xF6;" : "&ouml;"), std::string::npos) << text;
        // The unescape function reads named and numeric entities alike, so one round trip serves
        // both settings and shows that no letter turned into another.
        const std::string back = Run("python3", {"-c", "import html,sys; sys.stdout.write(html.unescape(sys.stdin.read()))"},
                                     text);
        EXPECT_EQ(back, (typed + committed).toStdString()) << text;
        window->SetState(dsModified, false);
        window->close();
        QCoreApplication::processEvents();
    }
    // Off, the letters stay.
    options.ReplaceEntities = false;
    THTMLChildForm* window = Page();
    Keys(*window, typed);
    EXPECT_EQ(window->GetDocumentText(), typed.toStdString());
}

// HTML text and ordinary attribute values take the entity. PHP code, script and style elements, a
// style attribute and a CSS file keep the letter, because an entity there would be literal text or
// an error. A script goes on after a PHP block inside it, and "scripts" is not a script element,
// so the whole tag name has to match.
TEST_F(AidsWindowTest, AccentedLettersBecomeEntitiesOnlyInHTMLTextAndValues)
{
    const struct {
        const char* file;
        const char* text; // "|" marks the caret
        bool entity;
    } cases[] = {
        {"a.php", "<?php\n$x = caf|();\n", false},
        {"a.php", "<?php\necho esc_html( \"Caf|\" );\n", false},
        {"a.php", "<?php\necho 'Caf|';\n", false},
        {"a.php", "<?php\n// caf|\n", false},
        {"a.php", "<?php\nif (1) {\n\n|\n}\n", false},
        {"a.php", "<p>Caf|</p>\n<?php echo 1; ?>\n", true},
        {"a.php", "<?php echo 1; ?>|\n", true},
        {"a.php", "<script>var s = \"Caf|\";</script>\n<?php echo 1; ?>\n", false},
        {"a.php", "<SCRIPT type=\"text/javascript\">\n// caf|\n</SCRIPT>", false},
        {"a.php", "<style>\np { font-family: caf| }\n</style>", false},
        {"a.php", "<script>x();</script>\n<p>Caf|</p>", true},
        {"a.php", "<style>p{}</style><?php echo 1; ?><p>Caf|</p>", true},
        {"a.php", "<scripts>Caf|</scripts>", true},
        {"a.php", "<script>var a = <?php echo 1; ?>|;</script>", false},
        {"a.html", "<p>Caf|</p>", true},
        {"a.html", "<p>|</p>", true},
        {"a.html", "<p>x</p>\n\n|", true},
        {"a.html", "<a title=\"Caf|\">x</a>", true},
        {"a.html", "<script>var s = \"Caf|\";</script>", false},
        {"a.html", "<script>|</script>", false},
        {"a.html", "<style>p { font-family: caf| }</style>", false},
        {"a.html", "<p style=\"font-family: caf|\">x</p>", false},
        {"a.html", "<p><?php echo \"Caf|\"; ?></p>", false},
        {"a.css", "p { content: \"caf|\" }", false},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        // The marker's position becomes the caret once the marker is gone: "<p>Caf|</p>" gives 6,
        // and the expected text is the first 6 bytes, the entity or the letter, then "</p>".
        const size_t caret = text.find('|');
        text.erase(caret, 1);
        THTMLChildForm* window = Open(File(c.file, text));
        window->Editor->setFocus();
        window->Editor->SetSel(int32_t(caret), int32_t(caret), true);
        Keys(*window, QString::fromUtf8("\xC3\xA9"));
        const std::string expected = text.substr(0, caret) + (c.entity ? "&eacute;" : "\xC3\xA9") + text.substr(caret);
        EXPECT_EQ(window->GetDocumentText(), expected) << c.file << ": " << c.text;
        window->SetState(dsModified, false);
        window->close();
        QCoreApplication::processEvents();
    }
}

TEST_F(AidsWindowTest, EscapedQuotesPrintTheOriginalInPhp)
{
    // A fixed seed and plain remainders give the same texts on each run, so a failing round can be
    // repeated.
    std::mt19937 random(44);
    // The double quote stands three times to make it frequent. Backslash and dollar sign are
    // absent, because PHP would interpret them inside double quotes and the printed text would
    // differ for a reason of its own.
    const std::string alphabet = "abc XYZ019\"\"\"'{}#;.\n\t<>";
    THTMLChildForm* window = Page();
    for (int round = 0; round < 12; ++round) {
        std::string original;
        const int length = 1 + int(random() % 120);
        // About one character in nine is an é of two bytes, so offsets counted in characters and
        // in bytes drift apart and a mix-up shows.
        for (int i = 0; i < length; ++i)
            original += random() % 9 == 0 ? std::string("\xC3\xA9") : std::string(1, alphabet[random() % alphabet.size()]);
        window->SetDocumentText(original);
        TQP_Breakpoints& marks = window->Editor->Store().Breakpoints();
        const int32_t lastRow = window->Editor->LineCount() - 1;
        // The mark sits on the last line, below nearly all the inserted backslashes. Escaping adds
        // no lines, so its row stays the same while its offset has to move with the text before
        // it.
        marks.Add(std::make_unique<TQP_BreakpointData>(lastRow, 7, std::string(), false));
        window->Editor->SelectAll();
        const int32_t start = window->GetSelectionStart(false);
        window->EscapeQuotes(start + window->GetSelectionLength(false), start + 1);
        const std::string escaped = window->GetDocumentText();
        int exitCode = -1;
        // The text is placed between double quotes in a PHP statement, and the arguments go to the
        // program as a list, so no shell changes the quoting on the way.
        const std::string printed = Run("php", {"-r", QString::fromStdString("echo \"" + escaped + "\";")}, {}, &exitCode);
        EXPECT_EQ(exitCode, 0) << escaped;
        EXPECT_EQ(printed, original) << escaped;
        EXPECT_EQ(window->Editor->CaretPosition(), start);
        ASSERT_EQ(marks.Count(), 1);
        EXPECT_EQ(marks.Item(0)->Offset, window->Editor->LineIndex(lastRow)) << "the breakpoint stays on its line";
        // Removed so that the next round again starts with no marks and finds exactly one.
        marks.Remove(marks.Item(0));
        // A text without anything to escape comes back unchanged, and then there is no edit of
        // this command to take back.
        if (escaped != original) {
            window->act_edit_undo();
            EXPECT_EQ(window->GetDocumentText(), original) << "one undo";
        }
    }
}

TEST_F(AidsWindowTest, TheTagAtTheCaretGoesToTheHostOnChangeOnly)
{
    THTMLChildForm* window = Page("<p class=\"a\">text <b>bold</b></p>");
    // The p tag covers offsets 0 to 12, so carets at 4 and 5 are in the same tag, while 15 is in
    // the word "text" after it.
    window->Editor->SetSel(4, 4, true);
    EXPECT_EQ(window->TagText, "<p class=\"a\">");
    const size_t told = aids.Tags.size();
    window->Editor->SetSel(5, 5, true);
    EXPECT_EQ(aids.Tags.size(), told) << "the same tag again is not told";
    window->Editor->SetSel(15, 15, true);
    EXPECT_EQ(aids.Tags.back(), "") << "plain text";
    // The inspector's edit replaces the tag it was given, not one the caret reached since.
    window->Editor->SetSel(4, 4, true);
    // The tag at the caret is still the one held in TagText, so it is replaced and the caret moves
    // to the tag's start.
    window->ReplaceTagAtCaret("<p class=\"b\">");
    EXPECT_EQ(window->GetDocumentText(), "<p class=\"b\">text <b>bold</b></p>");
    EXPECT_EQ(window->Editor->CaretPosition(), 0);
    window->Editor->SetSel(22, 22, true); // in "<b>": the inspector still holds the p tag
    // Set by hand to the tag an inspector would still be holding. It does not match what is at the
    // caret now, so the replacement is refused and the text stays.
    window->TagText = "<p class=\"b\">";
    window->ReplaceTagAtCaret("<p class=\"c\">");
    EXPECT_EQ(window->GetDocumentText(), "<p class=\"b\">text <b>bold</b></p>");
    // Ctrl+T selects the tag around the caret.
    window->Editor->SetSel(20, 20, true);
    QTest::keyClick(window->Editor, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(window->GetSelectedText(), "<b>");
}

TEST_F(AidsWindowTest, KeysOfTheAids)
{
    // The lines start at 0, 4 and 8, and "tb" runs from 12 up to 14, the end of the text. The end
    // handed to the host is therefore the offset after the last letter.
    THTMLChildForm* window = Page("one\ntwo\nxyz tb");
    // Ctrl+M hands the word at the caret to the main window.
    window->Editor->SetSel(14, 14, true);
    QTest::keyClick(window->Editor, Qt::Key_M, Qt::ControlModifier);
    ASSERT_EQ(aids.Mnemonics.size(), 1u);
    EXPECT_EQ(aids.Mnemonics[0], "tb@12-14");
    // TAB with a selection indents the block.
    window->Editor->SetSel(0, 7, true);
    QTest::keyClick(window->Editor, Qt::Key_Tab);
    const std::string indented = window->GetDocumentText();
    EXPECT_TRUE(indented.starts_with(" ")) << indented;
    EXPECT_NE(indented.find(" one\n"), std::string::npos) << indented;
    EXPECT_NE(indented.find(" two\nxyz tb"), std::string::npos) << indented;
    // A snippet's Shift+Enter types no line break.
    aids.Keys.ShiftEnter = true;
    window->Editor->SetSel(0, 0, true);
    const std::string before = window->GetDocumentText();
    QTest::keyClick(window->Editor, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(window->GetDocumentText(), before);
    aids.Keys.ShiftEnter = false;
    QTest::keyClick(window->Editor, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_NE(window->GetDocumentText(), before);
}

TEST_F(AidsWindowTest, ColourAndStyleCommands)
{
    THTMLChildForm* window = Page("<p style=\"color: #123456\">");
    // The colour covers offsets 17 to 23 and its closing quote is at 24. The caret at 25 is
    // already behind the quote, yet the colour is still found and replaced.
    window->Editor->SetSel(25, 25, true);
    window->InsertColor("#FF0000");
    EXPECT_EQ(window->GetDocumentText(), "<p style=\"color: #FF0000\">");
    // Offset 16 is between the colon and the space, so the new word lands directly after the colon
    // and the old colour stays behind it.
    window->Editor->SetSel(16, 16, true);
    window->InsertColor("red");
    EXPECT_EQ(window->GetDocumentText(), "<p style=\"color:red #FF0000\">") << "no value at the caret: inserted";

    // Without the outside editor a style block stays as it is; with one it comes back edited.
    const std::string page = "<head><style>\n<!--\np { }\n//-->\n</style></head>";
    window->SetDocumentText(page);
    // Offset 20 is just after the "p" of the rule, inside the style element. The caret has to be
    // there again after both calls, with an outside editor or without.
    window->Editor->SetSel(20, 20, true);
    window->EditStyleBlock();
    EXPECT_EQ(window->GetDocumentText(), page);
    EXPECT_EQ(window->Editor->CaretPosition(), 20);
    aidswindow::TUpperBridge bridge;
    aids.Bridge = &bridge;
    window->EditStyleBlock();
    ASSERT_EQ(bridge.Blocks.size(), 1u);
    // Only the text between the comment marks is handed over, line breaks included, so the marks
    // and the style tags cannot be altered by the outside editor.
    EXPECT_EQ(bridge.Blocks[0], "\np { }\n");
    EXPECT_EQ(window->GetDocumentText(), "<head><style>\n<!--\nP { }\n//-->\n</style></head>");
    EXPECT_EQ(window->Editor->CaretPosition(), 20);
}

TEST_F(AidsWindowTest, TheLinkedStyleSheet)
{
    std::filesystem::create_directories(dir.file("css"));
    File("css/site.css", "p { }");
    File("print.css", "p { }");
    // The first link is an icon and has to be passed over: the rel value decides, not the order.
    // The address is relative to the folder of the page.
    THTMLChildForm* window =
        Page("<link rel=\"icon\" href=\"x.ico\">\n<link rel=\"stylesheet\" href=\"css/site.css\">");
    window->EditLinkedStyleSheet();
    EXPECT_EQ(aids.Opened, std::vector<std::string>{dir.file("css/site.css")}) << "the second link, as a document";
    window->SetDocumentText("<link rel='stylesheet' href='print.css'>");
    aidswindow::TUpperBridge bridge;
    aids.Bridge = &bridge;
    // With an outside editor present the sheet goes there; without one, as in the first call, the
    // program opened it as a document.
    window->EditLinkedStyleSheet();
    EXPECT_EQ(bridge.Sheets, std::vector<std::string>{dir.file("print.css")}) << "single quotes, the outside editor";
    // The outside editor is still set here, so the message about a missing file is due even when
    // there is one.
    window->SetDocumentText("<link rel=\"stylesheet\" href=\"gone.css\">");
    window->EditLinkedStyleSheet();
    ASSERT_FALSE(dialogs.Texts.empty());
    EXPECT_EQ(dialogs.Texts.back(), "File \"" + dir.file("gone.css") + "\" not Found!");
    EXPECT_EQ(dialogs.LastButtons, Btn(mbCancel));
}

// Undo after a completed tag takes the end tag together with the ">" typed into it, never one without the
// other, with grouped undo and without; redo brings both back with the caret between the tags.
TEST_F(AidsWindowTest, UndoTakesACompletionWithItsGreaterThan)
{
    // The caret of a completed pair is between the tags: "x <b>" has 5 characters. A br takes no
    // end tag, so its caret is behind the whole text at 8, and a space typed before the ">" is not
    // doubled.
    const struct {
        std::string typed, completed;
        int32_t caret;
    } cases[] = {
        {"x <b", "x <b></b>", 5},
        {"<p class=\"a\"", "<p class=\"a\"></p>", 13},
        {"x <br", "x <br />", 8},
        {"x <br ", "x <br />", 8},
    };
    for (bool grouped : {false, true})
        for (const auto& c : cases) {
            options.GroupedUndo = grouped;
            THTMLChildForm* window = Page();
            QTest::keyClicks(window->Editor, QString::fromStdString(c.typed));
            QTest::keyClick(window->Editor, '>');
            // Fatal, because the undo and redo below mean nothing unless the completion took
            // place.
            ASSERT_EQ(window->GetDocumentText(), c.completed);
            EXPECT_EQ(window->Editor->CaretPosition(), c.caret);
            QTest::keyClick(window->Editor, Qt::Key_Z, Qt::ControlModifier);
            // The ">" and its completion count as one step, and the text typed before them stays,
            // even when grouped undo would join single keys.
            EXPECT_EQ(window->GetDocumentText(), c.typed) << "grouped " << grouped;
            QTest::keyClick(window->Editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            EXPECT_EQ(window->GetDocumentText(), c.completed) << "grouped " << grouped;
            EXPECT_EQ(window->Editor->CaretPosition(), c.caret) << "grouped " << grouped;
            // A ">" that completes nothing stays a typed character of its own.
            QTest::keyClick(window->Editor, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(window->Editor, " >");
            QTest::keyClick(window->Editor, Qt::Key_Z, Qt::ControlModifier);
            // Grouped, the space and the ">" are taken back together; ungrouped, only the ">" goes
            // and the space stays.
            EXPECT_EQ(window->GetDocumentText(), c.completed + (grouped ? "" : " ")) << "grouped " << grouped;
            window->SetDocumentText("");
            window->SetState(dsModified, false);
            window->close();
            QCoreApplication::processEvents();
        }
}

// Tags and end tags far from the caret: Ctrl+T and the triple click select an image tag with its picture
// in a data: address, and a ">" typed after "<p" adds no second end tag when the paragraph has one.
TEST_F(AidsWindowTest, FarTagEndsAreFound)
{
    // 24 characters repeated 2000 times make an address of 48,000, so a search limited to a short
    // stretch around the caret finds neither end of the tag.
    std::string picture = "<img src=\"data:image/png;base64,";
    for (int i = 0; i < 2000; ++i)
        picture += "iVBORw0KGgoAAAANSUhEUgAA";
    picture += "\" alt=\"\">";
    const std::string text = "<p>" + picture + "</p>";
    THTMLChildForm* window = Page(text);
    // Nearly 30,000 characters after the tag's start and about 18,000 before its end, so the
    // search has to go far in both directions.
    window->Editor->SetSel(30000, 30000, true);
    QTest::keyClick(window->Editor, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(window->GetSelectedText(), picture);
    // Three clicks of the mouse on a character deep in the picture, scrolled into view.
    TQuillopane& editor = *window->Editor;
    // This drops the selection that Ctrl+T made, so the one expected after the clicks can only
    // come from the mouse. It also brings the character into view, which its point on the screen
    // depends on.
    editor.SetSel(40000, 40000, true);
    ASSERT_EQ(editor.GetSelText(), "");
    // Half a character and half a line are added to aim at the middle of the character, away from
    // edges where rounding could pick a neighbour.
    const QPoint at = editor.OffsetToPoint(40000) + QPoint(editor.CharWidth() / 2, editor.LineHeight() / 2);
    const auto mouse = [&](QEvent::Type type, uint64_t time) {
        // On a release the set of held buttons is already empty, although the event still names
        // the button that changed; a press has the left button in both.
        QMouseEvent event(type, at, editor.viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton),
                          Qt::NoModifier);
        // The time is given by hand, so the gaps between the clicks do not depend on how fast the
        // machine runs.
        event.setTimestamp(time);
        QApplication::sendEvent(editor.viewport(), &event);
    };
    // Qt has no event of its own for a third click: it arrives as an ordinary press after the
    // double click. The three presses are 50 ms apart, close enough to count as one series.
    const uint64_t t = 100000;
    for (const auto& [type, time] : {std::pair{QEvent::MouseButtonPress, t}, {QEvent::MouseButtonRelease, t + 5},
                                     {QEvent::MouseButtonDblClick, t + 50}, {QEvent::MouseButtonRelease, t + 55},
                                     {QEvent::MouseButtonPress, t + 100}, {QEvent::MouseButtonRelease, t + 105}})
        mouse(type, time);
    EXPECT_EQ(window->GetSelectedText(), picture);

    std::string paragraph;
    // 26 characters repeated 200 times put the paragraph's end tag 5,200 characters after the
    // caret.
    for (int i = 0; i < 200; ++i)
        paragraph += "words of a long paragraph ";
    window->SetDocumentText("<p" + paragraph + "</p>");
    // The caret is directly after "<p", where the ">" is missing. Typing it closes the start tag,
    // and the distant end tag has to be found or a second one would be added.
    window->Editor->SetSel(2, 2, true);
    QTest::keyClick(window->Editor, '>');
    EXPECT_EQ(window->GetDocumentText(), "<p>" + paragraph + "</p>");
    window->SetState(dsModified, false);
}
