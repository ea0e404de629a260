// Every way text goes into a document and back writes it in the document's page: in an 8-bit page a byte
// pair that happens to be UTF-8 stays two characters. The saved bytes are checked against Python's codecs.
#include "main_window.h"
#include "python_codec.h"
#include "compare_script.h"
#include "app/documents/html_child_form.h"
#include "app/main/main_actions.h"
#include "app/main/main_script_host.h"
#include "app/main/text_commands.h"
#include "app/main/assist_panels.h"
#include "app/main/assist_windows.h"
#include "assist/taginsp/widgets/html_tag_inspector.h"
#include "integrations/compare/ui/code_edit.h"
#include "integrations/compare/ui/diff_form.h"
#include "platform/codepage.h"
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QClipboard>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <functional>

using namespace mainwin;

namespace pagepaths {

// Runs every entry of a table of edits on a Windows-1252 page and on a UTF-8 page, and compares
// the saved bytes with the expected text as Python's codec encodes it. An entry in Paths()
// performs its edit through the fixture's helpers and names the text it should give and its number
// of undo steps. The parametrised test opens the page, runs the entry, saves, undoes back to the
// original bytes and redoes to the changed ones. The helpers read the fixture's w and page, so
// both must be set before an entry runs. A last test covers a letter that the page's code page
// lacks.
struct TPage {
    const char* Name;
    const char* Charset; // as the page declares it
    const char* Codec;   // Python's name
};

// The same letters have different bytes in the two pages: "ß“" is DF 93 in Windows-1252, which
// read as UTF-8 would be the single character U+07D3, and C3 9F E2 80 9C in UTF-8.
const TPage kPages[] = {{"Windows1252", "windows-1252", "cp1252"}, {"Utf8", "utf-8", "utf-8"}};

// German and French of an old page: in Windows-1252 each of "ß“", "ß…" and "É»" is a valid UTF-8 pair.
const std::string kWords = "Gru\xC3\x9F\xE2\x80\x9C Fu\xC3\x9F\xE2\x80\xA6 \xC3\x89\xC2\xBB";
const std::string kInclude = "S\xC3\xBC\xC3\x9F"; // "Süß", the fragment file's text

// Gives the text in UTF-8, to be encoded by the caller. kWords stands in the title as well as, in
// most uses, in the body, so a search meant for the body has to start at BodyStart().
std::string PageText(const TPage& page, const std::string& body, const std::string& include = {})
{
    return std::string("<meta charset=\"") + page.Charset + "\">\n\t<p title=\"" + kWords + "\">" + body + "</p>\n" +
           "<!--esi file=\"inc.html\"-->" + include + "<!--/esi file-->\n";
}

struct PagePathsTest : MainWindowTest {
    THTMLChildForm* w = nullptr;
    TPage page{};

    TMainActions& A() { return *form->Actions; }
    TCustomQuillopane& E() { return *w->Editor; }
    // The byte offset of text (in the program's form) in the document.
    int32_t At(const std::string& text, size_t from = 0)
    {
        // The search runs over the document's own bytes, with the text encoded the same way,
        // because the editor's positions are byte offsets. A text that is not found fails the test
        // without stopping it, and the result is then -1.
        const std::string bytes = w->GetDocumentBytes().Bytes();
        const size_t at = bytes.find(PythonEncoded(text, page.Codec), from);
        EXPECT_NE(at, std::string::npos) << text;
        return int32_t(at);
    }
    // The length added is that of the encoded text: "“" counts one byte in Windows-1252 and three
    // in UTF-8.
    int32_t After(const std::string& text, size_t from = 0) { return At(text, from) + int32_t(PythonEncoded(text, page.Codec).size()); }
    // Only the title's copy of kWords is followed by a quote and a bracket, so this finds the end
    // of the opening tag.
    int32_t BodyStart() { return After(kWords + "\">"); }
    int32_t BodyEnd() { return At("</p>"); }
    void Caret(int32_t at) { E().SetSel(at, at, true); }
    void Select(int32_t from, int32_t to) { E().SetSel(from, to, true); }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(&E(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(&E(), &release);
    }
    void Type(const std::string& utf8) { TypeInto(E(), utf8); }
    // Each character as the key that gives it (QTest's clicks are ASCII only).
    static void TypeInto(QWidget& target, const std::string& utf8)
    {
        // Goes by UTF-16 units, so each character must fit in one, as all the letters typed here
        // do.
        for (const QChar c : QString::fromUtf8(utf8.data(), qsizetype(utf8.size()))) {
            // Key code 0 with the character as text: the widget has only the text to go by.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(&target, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(&target, &release);
        }
    }
    std::string Saved()
    {
        // Goes through the save command and reads the file back, so what is compared is the bytes
        // on disk.
        A().Act_FileSave->trigger();
        return bmtest::ReadFileBytes(w->FileName());
    }
    // Accented letters typed into HTML text stay letters, not entities (Options menu).
    void TypeLettersAsTheyAre()
    {
        // The action is a toggle: triggering it when it is already off would switch it on.
        if (A().Act_Opt_ReplaceEntities->isChecked())
            A().Act_Opt_ReplaceEntities->trigger();
        ASSERT_FALSE(A().Act_Opt_ReplaceEntities->isChecked());
    }
    void DragSelectionTo(int32_t offset)
    {
        // Takes the place of the system's drag loop and sends the viewport the enter, move and
        // drop events in the order a real drag would. It stays set on the editor after this
        // function returns, so offset is captured by value.
        E().DragRunner = [this, offset](QDrag& drag, Qt::DropActions actions) {
            // One pixel in and half a line down, so the point falls inside the line and not on its
            // edge.
            const QPoint at = E().OffsetToPoint(offset) + QPoint(1, E().LineHeight() / 2);
            const QMimeData& data = *drag.mimeData();
            QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(E().viewport(), &enter);
            QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(E().viewport(), &move);
            QDropEvent drop(QPointF(at), actions, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(E().viewport(), &drop);
            // Reports the action as a finished drag would, so the source learns whether its text
            // was moved, copied or refused.
            return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
        };
        E().StartSelectionDrag();
    }
};

// One row of the table. A null Expected means that the only change is the body line's tab turned
// into spaces; the test works that text out itself, as the width comes from the live editor.
struct TPath {
    const char* Name;
    std::function<void(PagePathsTest&)> Act;
    std::function<std::string(const TPage&)> Expected; // the page's text after it (UTF-8)
    int Steps = 1;                                     // the undo steps it makes
};

// The page's text with "x" typed at the end of its include's line.
std::string WithIncludeX(const TPage& p)
{
    std::string text = PageText(p, kWords);
    // The text ends with a line break, so size() - 1 is the place just before it, behind the
    // closing include mark.
    return text.insert(text.size() - 1, "x");
}

std::string Tab(PagePathsTest& t) { return std::string(size_t(t.E().TabDefault()), ' '); }

const std::vector<TPath>& Paths()
{
    // Built on the first call and shared afterwards, so the case count, the case names and the
    // test body all index the same rows.
    static const std::vector<TPath> paths = {
        {"typing", [](PagePathsTest& t) { t.Caret(t.BodyEnd()); t.Type("\xE2\x82\xAC"); },
         [](const TPage& p) { return PageText(p, kWords + "\xE2\x82\xAC"); }},
        {"backspace after a quote",
         [](PagePathsTest& t) { t.Caret(t.After("\xE2\x80\x9C", size_t(t.BodyStart()))); t.Key(Qt::Key_Backspace); },
         [](const TPage& p) { return PageText(p, "Gru\xC3\x9F Fu\xC3\x9F\xE2\x80\xA6 \xC3\x89\xC2\xBB"); }},
        {"delete before a quote",
         [](PagePathsTest& t) { t.Caret(t.At("\xC3\x9F", size_t(t.BodyStart()))); t.Key(Qt::Key_Delete); },
         [](const TPage& p) { return PageText(p, "Gru\xE2\x80\x9C Fu\xC3\x9F\xE2\x80\xA6 \xC3\x89\xC2\xBB"); }},
        {"copy and paste",
         [](PagePathsTest& t) {
             // From the start of the body to its first blank, which is "Gruß“". The blank is
             // searched from BodyStart() because the title has blanks too.
             t.Select(t.BodyStart(), t.At(" ", size_t(t.BodyStart())));
             t.Key(Qt::Key_C, Qt::ControlModifier);
             EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8("Gru\xC3\x9F\xE2\x80\x9C"));
             // Setting the caret also drops the selection; otherwise the paste would replace the
             // copied word.
             t.Caret(t.BodyEnd());
             t.Key(Qt::Key_V, Qt::ControlModifier);
         },
         [](const TPage& p) { return PageText(p, kWords + "Gru\xC3\x9F\xE2\x80\x9C"); }},
        {"cut and paste",
         [](PagePathsTest& t) {
             // The extra byte takes the blank along; it is one byte in both pages.
             t.Select(t.BodyStart(), t.At(" ", size_t(t.BodyStart())) + 1);
             t.Key(Qt::Key_X, Qt::ControlModifier);
             // Looked up after the cut, which has moved the end of the body forward.
             t.Caret(t.BodyEnd());
             t.Key(Qt::Key_V, Qt::ControlModifier);
         },
         [](const TPage& p) { return PageText(p, "Fu\xC3\x9F\xE2\x80\xA6 \xC3\x89\xC2\xBBGru\xC3\x9F\xE2\x80\x9C "); },
         2}, // the cut and the paste
        {"drag inside the editor",
         [](PagePathsTest& t) {
             t.Select(t.BodyStart(), t.At(" ", size_t(t.BodyStart())) + 1);
             // The target is an offset in the text before the move, while the dragged word is
             // still in its old place. The move counts as one undo step, unlike the cut and paste
             // above.
             t.DragSelectionTo(t.BodyEnd());
         },
         [](const TPage& p) { return PageText(p, "Fu\xC3\x9F\xE2\x80\xA6 \xC3\x89\xC2\xBBGru\xC3\x9F\xE2\x80\x9C "); }},
        {"Tags, Bold",
         [](PagePathsTest& t) {
             const int32_t from = t.At("Fu", size_t(t.BodyStart()));
             t.Select(from, t.At(" ", size_t(from)));
             t.A().Find("Act_tag_bold")->trigger();
         },
         [](const TPage& p) { return PageText(p, "Gru\xC3\x9F\xE2\x80\x9C <b>Fu\xC3\x9F\xE2\x80\xA6</b> \xC3\x89\xC2\xBB"); }},
        {"Change, Tab to spaces", [](PagePathsTest& t) { t.Caret(0); t.A().Find("Act_Change_TabToSpace")->trigger(); },
         nullptr},
        {"ESI, Include File",
         [](PagePathsTest& t) {
             // Answers in place of the file dialog, which would otherwise wait for a user.
             t.form->TextCommands->ExecuteIncludeDialog = [&t](const std::string&) { return t.files.file("inc.html"); };
             t.Caret(t.BodyEnd());
             t.A().Find("Act_ESI_IncludeFile")->trigger();
         },
         [](const TPage& p) {
             // The fragment is stored in Windows-1252, so in the UTF-8 page its letters must have
             // been converted and not copied. Its own line break comes along before the closing
             // mark.
             return PageText(p, kWords + "<!--esi file=\"inc.html\"-->" + kInclude + "\n<!--/esi file-->");
         }},
        {"Change, Refresh Includes", [](PagePathsTest& t) { t.A().Find("Act_Change_RefreshIncludes")->trigger(); },
         [](const TPage& p) { return PageText(p, kWords, kInclude + "\n"); }},
        {"the tag inspector",
         [](PagePathsTest& t) {
             t.Caret(t.At("<p") + 2);
             t.w->ReadTagAtCaret();
             // The tag's text is UTF-8 whatever the page is, so one literal serves both pages.
             const std::string tag = "<p title=\"" + kWords + "\">";
             EXPECT_EQ(t.w->TagText, tag);
             t.w->ReplaceTagAtCaret("<p class=\"x\" title=\"" + kWords + "\">");
         },
         [](const TPage& p) {
             std::string text = PageText(p, kWords);
             return text.replace(text.find("<p "), 3, "<p class=\"x\" ");
         }},
        {"a script",
         [](PagePathsTest& t) {
             const std::string file = t.program.file("run.js");
             bmtest::WriteFileBytes(file, "var d = application.document;\n"
                                          "if (d.text.indexOf('Gru\\u00DF\\u201C') < 0) application.showmessage('unseen');\n"
                                          "d.text = d.text + 'x';\n");
             t.form->Scripts->RunScriptFile(file, "JScript");
         },
         [](const TPage& p) { return PageText(p, kWords) + "x"; }},
        {"Show Diff, a block merged back from the file",
         [](PagePathsTest& t) {
             // The body's line changed, then merged back from the file; a letter typed afterwards.
             t.Caret(t.BodyEnd());
             // Makes the body's line differ from the saved file, so that there is a block to merge
             // back.
             t.Type("\xE2\x82\xAC");
             // The expectations inside the callback count for nothing if it never runs, so this is
             // checked after the trigger.
             bool shown = false;
             TCompareWindowScript script([&](TDiffForm& diff) {
                 shown = true;
                 // Both sides in the document's page: the file's line shows and copies as its letters.
                 EXPECT_EQ(diff.CodeEditLeft->CodePage(), t.E().Store().CodePage());
                 diff.CodeEditLeft->setFocus();
                 diff.CodeEditLeft->SetCaretPos(0, 1);
                 // The 2 taken off leaves out the line break, which takes two characters in this
                 // view; the text expected below ends at the closing tag.
                 diff.CodeEditLeft->SetSelection(diff.CodeEditLeft->Lines().LineStart(1),
                                                 diff.CodeEditLeft->Lines().LineStart(2) - 2);
                 diff.CodeEditLeft->CopyToClipboard();
                 EXPECT_EQ(QApplication::clipboard()->text(),
                           QString::fromUtf8("\t<p title=\"" + kWords + "\">" + kWords + "</p>"));
                 // Back to a plain caret in the changed line, so that the merge acts on that
                 // block.
                 diff.CodeEditLeft->SetCaretPos(0, 1);
                 QTest::mouseClick(diff.ToolBar->widgetForAction(diff.Act_merge), Qt::LeftButton);
                 QTest::mouseClick(diff.BtnOk, Qt::LeftButton);
             });
             t.w->Act_ShowDiff->trigger();
             EXPECT_TRUE(shown);
             // Looked up after the merge, when the offsets are those of the restored line. The
             // typed euro sign, the merge and this "x" are the three undo steps.
             t.Caret(t.At("<!--/esi file-->") + int32_t(std::string("<!--/esi file-->").size()));
             t.Type("x");
         },
         WithIncludeX, 3},
        {"an auto-replace of an accented word",
         [](PagePathsTest& t) {
             t.TypeLettersAsTheyAre();
             // Word and replacement are given in UTF-8, while the typed word lies in the document
             // in the page's bytes; the two must still match.
             t.E().SettingsInUse().AutoReplace().AddReplacement("caf\xC3\xA8", "caf\xC3\xA9 \xC3\x9F\xE2\x80\x9C");
             t.Caret(t.BodyEnd());
             t.Type(" caf\xC3\xA8");
             // The blank ends the word and so sets off the replacement; it stays in the text
             // behind it.
             t.Key(Qt::Key_Space, Qt::NoModifier, " ");
         },
         [](const TPage& p) { return PageText(p, kWords + " caf\xC3\xA9 \xC3\x9F\xE2\x80\x9C "); },
         3}, // the word, its blank, and the replacement

        {"a code template with an accented name",
         [](PagePathsTest& t) {
             t.TypeLettersAsTheyAre();
             // The literal is split after \x9F because the "e" that follows is a hex digit and
             // would be read as part of the escape.
             t.E().SettingsInUse().Templates().AddTemplate("caf\xC3\xA9", "a word", "Stra\xC3\x9F" "e \xC3\x89\xC2\xBB");
             t.Caret(t.BodyEnd());
             t.Type(" caf\xC3\xA9");
             t.Key(Qt::Key_Control, Qt::ControlModifier);
             // Character 10 is the text that Ctrl+J carries, J being the tenth letter. It must
             // expand the template and not end up in the document as a line break.
             t.Key(Qt::Key_J, Qt::ControlModifier, QString(QChar(10)));
         },
         [](const TPage& p) { return PageText(p, kWords + " Stra\xC3\x9F" "e \xC3\x89\xC2\xBB"); }, 2},
        {"the tag inspector's row edited",
         [](PagePathsTest& t) {
             t.Caret(t.At("<p") + 2);
             TAssistPanels& panels = *t.form->AssistPanels;
             // The inspector's sheet has to be in front, or its cell editor could not take the
             // focus used below.
             TAssistWindows::ShowSheet(panels.TabAssist_TagInspector);
             TInspectorGrid& grid = panels.HTMLTagInspector->Grid();
             QApplication::processEvents();
             const auto rows = grid.findItems("class", Qt::MatchExactly, 0);
             // ASSERT leaves only this lambda; the test body goes on and then fails on the saved
             // bytes as well.
             ASSERT_FALSE(rows.isEmpty());
             // The row is made current first: the grid opens an editor wherever its current row moves.
             grid.setCurrentItem(rows.front(), 1);
             grid.setFocus();
             grid.editItem(rows.front(), 1);
             QApplication::processEvents();
             // The cell's editor is a child widget that the grid makes itself, so it is reached
             // through the focus.
             auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
             ASSERT_NE(line, nullptr);
             PagePathsTest::TypeInto(*line, "S\xC3\xBC\xC3\x9F\xE2\x80\x9C");
             QTest::keyClick(line, Qt::Key_Return);
             QApplication::processEvents();
         },
         [](const TPage& p) {
             // The new attribute goes last; the title's bytes stay as they were.
             std::string text = PageText(p, kWords);
             // Finds the title's copy of kWords and goes past it and the closing quote, so the
             // attribute lands just before the bracket.
             return text.insert(text.find(kWords + "\">") + kWords.size() + 1,
                                " class=\"S\xC3\xBC\xC3\x9F\xE2\x80\x9C\"");
         }},
        {"the whole text written back with a letter added",
         [](PagePathsTest& t) { t.w->SetDocumentText(t.w->GetDocumentText() + "x"); },
         [](const TPage& p) { return PageText(p, kWords) + "x"; }},
    };
    return paths;
}

// The parameter is a pair of indexes: the row in Paths(), then the page in kPages.
class PagePaths : public PagePathsTest, public ::testing::WithParamInterface<std::tuple<size_t, size_t>> {};

TEST_P(PagePaths, WriteTheDocumentsPageAndUndoAndRedoComeBack)
{
    const TPath& path = Paths()[std::get<0>(GetParam())];
    page = kPages[std::get<1>(GetParam())];
    // The fragment is Windows-1252 without a declaration, whatever page takes it.
    File("inc.html", PythonEncoded(kInclude, "cp1252") + "\n");
    const std::string original = PythonEncoded(PageText(page, kWords), page.Codec);
    Start();
    form->OpenFile(File("page.html", original));
    w = qobject_cast<THTMLChildForm*>(form->MDIArea->currentSubWindow());
    ASSERT_TRUE(w);
    // Makes sure the page was opened in the code page it declares; otherwise the byte comparisons
    // below would test something else.
    ASSERT_EQ(E().Store().CodePage(), std::string(page.Codec) == "cp1252" ? TCodePage::Windows1252 : TCodePage::Utf8);
    path.Act(*this);
    std::string expected = path.Expected ? path.Expected(page) : PageText(page, kWords);
    if (!path.Expected) // the tab of the body's line, and nothing else
        expected.replace(expected.find('\t'), 1, Tab(*this));
    const std::string changed = Saved();
    EXPECT_EQ(changed, PythonEncoded(expected, page.Codec)) << path.Name;
    // No edit here may be refused for a letter missing from the code page, and the script must
    // have seen the words.
    for (const std::string& text : dialogs.Texts)
        EXPECT_TRUE(text.find("code page") == std::string::npos && text != "unseen") << text;
    // Undoes as many steps as the row states; an edit split into more steps would leave part of
    // itself in the saved file.
    for (int i = 0; i < path.Steps; ++i)
        w->Act_EditUndo->trigger();
    EXPECT_EQ(Saved(), original) << path.Name << ": undone";
    for (int i = 0; i < path.Steps; ++i)
        w->Act_EditRedo->trigger();
    // The undone text was saved in between, so this also shows that saving keeps the redo steps.
    EXPECT_EQ(Saved(), changed) << path.Name << ": redone";
}

INSTANTIATE_TEST_SUITE_P(Table, PagePaths,
                         ::testing::Combine(::testing::Range<size_t>(0, Paths().size()), ::testing::Values(0, 1)),
                         [](const ::testing::TestParamInfo<std::tuple<size_t, size_t>>& info) {
                             // GoogleTest wants only letters, digits and underscores in a name:
                             // "Tags, Bold" on the first page becomes "Tags__Bold_Windows1252".
                             std::string name = Paths()[std::get<0>(info.param)].Name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name + "_" + kPages[std::get<1>(info.param)].Name;
                         });

// In code a reference is what the script prints: a letter the page lacks is refused there, and written
// as a reference only in the page's HTML text.
TEST_F(PagePathsTest, ALetterThePageLacksIsAReferenceInMarkupAndRefusedInCode)
{
    // Set by hand because this test has no parameter and At() encodes with the page's codec.
    page = kPages[0];
    const std::string text = "<meta charset=\"windows-1252\">\n<p>A</p>\n<?php echo 'B'; ?>\n<script>var c = 'C';</script>\n";
    Start();
    form->OpenFile(File("code.php", text));
    w = qobject_cast<THTMLChildForm*>(form->MDIArea->currentSubWindow());
    ASSERT_TRUE(w);
    // Styles the whole text before typing, so that markup, PHP and script can be told apart at
    // each caret.
    E().HighlightAll();
    std::string expected = text;
    // Each of these capitals occurs once in the text, so a plain search finds the right part of
    // the page.
    for (const char* mark : {"C", "B", "A"}) {
        Caret(At(mark));
        Type("\xC5\x91"); // "ő", which Windows-1252 lacks
    }
    // "ő" is U+0151, 337 in decimal. The caret stood before the "A", so the reference comes before
    // it, and the PHP and script parts stay as they were.
    expected.insert(expected.find("A"), "&#337;");
    EXPECT_EQ(Saved(), expected);
    EXPECT_EQ(dialogs.Texts.size(), 2u) << "the script's and the PHP code's letter refused";
}

} // namespace pagepaths
