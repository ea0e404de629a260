#include "app/documents/html_child_form.h"
#include "app/main/data_menus.h"
#include "app/main/main_actions.h"
#include "app/main/main_script_host.h"
#include "app/main/search_commands.h"
#include "assist/search/widgets/search_replace_form.h"
#include "assist/search/widgets/search_result_list.h"
#include "assist/userlists/favorite_collection.h"
#include "editor/control/quillopane.h"
#include "main_window.h"
#include <QAction>
#include <QComboBox>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <functional>

using namespace mainwin;

namespace scripthost {

struct ScriptHostTest : MainWindowTest {
    // The boxes of one run: showmessage's and the runner's.
    std::vector<std::string> Run(const std::string& script)
    {
        // Beside the program, not among the files a search goes through.
        const std::string file = program.file("run.js");
        bmtest::WriteFileBytes(file, script);
        const size_t before = dialogs.Texts.size();
        form->Scripts->RunScriptFile(file, "JScript");
        return {dialogs.Texts.begin() + long(before), dialogs.Texts.end()};
    }
    // The script's value of each expression, in lower, upper and mixed case of its last member name.
    std::vector<std::string> Values(const std::vector<std::string>& expressions)
    {
        std::string script = "var out = function (v) { application.showmessage(String(v)); };\n";
        for (const std::string& e : expressions) {
            // The last member's dot outside quotes.
            size_t dot = 0;
            for (size_t i = 0, quotes = 0; i + 1 < e.size(); ++i) {
                quotes += e[i] == '\'';
                if (e[i] == '.' && quotes % 2 == 0 && std::isalpha((unsigned char)e[i + 1]))
                    dot = i;
            }
            std::string upper = e, mixed = e;
            for (size_t i = dot + 1; i < e.size() && std::isalpha((unsigned char)e[i]); ++i) {
                upper[i] = char(std::toupper((unsigned char)e[i]));
                mixed[i] = i % 2 ? upper[i] : e[i];
            }
            for (const std::string& form : {e, upper, mixed})
                script += "try { out(" + form + "); } catch (x) { out('error: ' + x.message); }\n";
        }
        std::vector<std::string> boxes = Run(script);
        std::vector<std::string> values;
        for (size_t i = 0; i + 2 < boxes.size(); i += 3) {
            EXPECT_EQ(boxes[i], boxes[i + 1]) << expressions[i / 3];
            EXPECT_EQ(boxes[i], boxes[i + 2]) << expressions[i / 3];
            values.push_back(boxes[i]);
        }
        EXPECT_EQ(boxes.size(), expressions.size() * 3);
        return values;
    }
    THTMLChildForm* Active() { return qobject_cast<THTMLChildForm*>(form->MDIArea->currentSubWindow()); }
};

TEST_F(ScriptHostTest, MembersWithATextAnImageAndNoDocument)
{
    Start();
    const std::string page = File("page.html", "ab\r\ncd\xE9\r\n");
    form->OpenFile(page);
    ASSERT_TRUE(Active());
    EXPECT_EQ(Values({"application.filecount", "application.projectdirectory", "application.files",
                      "application.document.filename", "application.document.istext", "application.document.isimage",
                      "application.document.text", "application.editorversion", "application.handle > 0",
                      "(application.document.gotoline(2, 2), application.document.selstart)",
                      "(application.document.sellength = 2, application.document.seltext)",
                      "(application.document.fileprofile = 'css', application.document.fileprofile)",
                      "(application.width = 5000, application.width) == " + std::to_string(form->width())}),
              (std::vector<std::string>{"1", files.path().string() + "/", "\"" + page + "\"", page, "1", "0",
                                        "ab\ncd\xC3\xA9\n", "3.9", "true", "4", "d\xC3\xA9", "CSS", "true"}));
    // The script sees the Windows-1252 page's letters; the document keeps its byte.
    EXPECT_EQ(Active()->GetSelectedBytes().Bytes(), "d\xE9");

    const std::string picture = File("pic.png", PngBytes());
    form->OpenFile(picture);
    EXPECT_EQ(Values({"application.filecount", "application.document.filename", "application.document.istext",
                      "application.document.isimage", "application.document.text", "application.projectdirectory"}),
              (std::vector<std::string>{"2", picture, "0", "1", "undefined", ""}));

    form->MDIArea->closeAllSubWindows();
    EXPECT_EQ(Values({"application.filecount", "application.document.filename", "application.document.isimage",
                      "application.document.save()", "application.files"}),
              (std::vector<std::string>{"0", "", "0", "0", ""}));
}

TEST_F(ScriptHostTest, AWindows1252TextChangesOnlyTheReplacedBytes)
{
    Start();
    const std::string bytes = "caf\xE9 \x93quoted\x94\nna\xEFve\n"; // LF, the line ends a save writes
    form->OpenFile(File("old.txt", bytes));
    ASSERT_TRUE(Active());
    EXPECT_TRUE(Run("var d = application.document; d.text = d.text.replace('a', 'b'); d.save();").empty());
    std::string expected = bytes;
    expected[1] = 'b';
    EXPECT_EQ(bmtest::ReadFileBytes(files.file("old.txt")), expected);
}

// selstart counts the UTF-16 positions of the script's own text, in a text of two-, three- and four-byte
// characters, bytes of no sequence and a line longer than a row, also after an edit that changes how many
// units the text before holds; gotoline's caret reads back as its line's start.
TEST_F(ScriptHostTest, SelStartCountsAsTheScriptsText)
{
    Start();
    std::string bytes = "a\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80 caf\xE9\n";
    bytes += std::string(3000, 'x') + "\xC3\xA9" + std::string(2000, 'y') + " MARK1\n";
    bytes += "\xF0\x9F\x98\x80\xF0\x9F\x98\x80 MARK2 \xE9\xE9 MARK3\n";
    // A page: a character its code page lacks goes in as a character reference.
    form->OpenFile(File("units.html", bytes));
    ASSERT_TRUE(Active());
    const std::vector<std::string> boxes =
        Run("var d = application.document, out = application.showmessage;\n"
            "function check(mark) {\n"
            "  var at = d.text.indexOf(mark); d.selstart = at; d.sellength = mark.length;\n"
            "  out(d.seltext === mark && d.selstart === at ? 'ok' : 'bad ' + mark + ' ' + at + ' ' + d.selstart);\n"
            "}\n"
            "check('MARK1'); check('MARK2'); check('MARK3');\n"
            "d.selstart = 1; d.sellength = 1; d.seltext = '\\uD83D\\uDE00\\uD83D\\uDE00';\n"
            "check('MARK1'); check('MARK2'); check('MARK3');\n"
            "d.gotoline(3);\n"
            "var third = d.text.indexOf('\\n', d.text.indexOf('\\n') + 1) + 1;\n"
            "out(d.selstart === third ? 'ok' : 'bad line ' + third + ' ' + d.selstart);\n");
    EXPECT_EQ(boxes, std::vector<std::string>(7, "ok"));
}

TEST_F(ScriptHostTest, SaveByNameFindsTheExactWindow)
{
    Start();
    const std::string first = File("first.txt", "one\n");
    form->OpenFile(first);
    form->OpenFile(File("second.txt", "two\n"));
    ASSERT_TRUE(Active());
    qobject_cast<THTMLChildForm*>(form->MDIArea->subWindowList(QMdiArea::CreationOrder)[0])->SetDocumentText("uno\n");
    EXPECT_EQ(Run("var a = application, d = a.document, out = a.showmessage;\n"
                  "out(a.filesmodified); out(d.save('" + first + "x')); out(d.Save('" + files.path().string() +
                  "/./first.txt'));\n out(a.filesmodified); out(d.save('" + first + "'));"),
              (std::vector<std::string>{"\"" + first + "\"", "0", "1", "", "0"}));
    EXPECT_EQ(bmtest::ReadFileBytes(first).substr(0, 3), "uno");
}

TEST_F(ScriptHostTest, SearchListsItsResultsAndNextWalksThem)
{
    Start();
    File("a.txt", "needle needle\n");
    File("b.txt", "hay needle\n");
    form->OpenFile(File("c.txt", "no match\n"));
    TSearchResultList& list = *form->SearchCommands->lb_searchresults;
    const std::string folder = files.path().string();
    // Rows: a.txt, its two matches, b.txt (closed), ...
    const auto boxes = Run("var s = application.search;\n"
                           "application.showmessage(s.search('needle', 2, '" + folder + "'));\n"
                           "application.showmessage(s.previous);\n"
                           "for (var i = 0; i < 3; ++i) application.showmessage(s.next);\n");
    EXPECT_EQ(boxes, (std::vector<std::string>{"1", "0", "1", "1", "1"}));
    ASSERT_EQ(form->SearchCommands->SearchForm->MatchGroups.Count(), 2u);
    // The third step left the first group's last match for the second group's first.
    const TResultRow row = list.SelectedObject();
    ASSERT_TRUE(row.IsMatch());
    EXPECT_EQ(row.Match->Group(), form->SearchCommands->SearchForm->MatchGroups.Items(1));
    EXPECT_EQ(form->SearchCommands->SearchForm->FindHistoryBox->currentText(), "needle");

    // Two lines go into the multi-line field.
    Run("application.search.search('hay\\r\\nx', 2, '" + folder + "');");
    EXPECT_EQ(form->SearchCommands->SearchForm->MemoSearch->toPlainText(), "hay\nx");
    EXPECT_EQ(Values({"application.search.search('x', 2, '" + folder + "/none')", "application.search.search('x', 9)"}),
              (std::vector<std::string>{"0", "0"}));
}

// Boxes over the window: what the editor shows while the script waits on one.
class TWatchingDialogs : public bmtest::TScriptedDialogs {
public:
    int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int context) override
    {
        if (OnBox)
            OnBox();
        return TScriptedDialogs::MessageDlg(text, type, buttons, context);
    }
    std::function<void()> OnBox;
};

// The caret's row lies in the rows the editor shows.
bool ShowsCaret(TQuillopane& editor)
{
    const int32_t row = editor.CaretRow(editor.CaretPosition());
    return editor.VisibleRows() > 0 && row >= editor.TopRow() && row < editor.TopRow() + editor.VisibleRows();
}

TEST_F(ScriptHostTest, AScriptsMovesAndEditsShowOnceItReturnsOrWaits)
{
    Start();
    std::string text;
    for (int i = 1; i <= 400; ++i)
        text += "line " + std::to_string(i) + "\n";
    form->OpenFile(File("long.txt", text));
    THTMLChildForm* window = Active();
    ASSERT_TRUE(window);
    TQuillopane& editor = *window->Editor;
    ASSERT_EQ(editor.TopRow(), 0);
    ASSERT_FALSE(window->Act_EditCopy->isEnabled());

    TWatchingDialogs watching;
    std::vector<std::string> atBox;
    watching.OnBox = [&] {
        atBox.push_back(std::to_string(editor.Redraw()) + " " + std::to_string(ShowsCaret(editor)) + " " +
                        std::to_string(window->Act_EditCopy->isEnabled()));
    };
    const std::string file = program.file("walk.js");
    bmtest::WriteFileBytes(file, "var d = application.document;\n"
                                 "for (var i = 1; i <= 400; ++i) { d.gotoline(i); d.sellength = 4; }\n"
                                 "application.showmessage(d.selstart + ' ' + d.seltext);\n"
                                 "d.gotoline(300, 6); d.sellength = 3; d.seltext = 'three hundred';\n"
                                 "d.gotoline(350, 1); d.sellength = 8;\n"
                                 "application.showmessage(d.selstart + ' ' + d.sellength + ' ' + d.seltext);\n"
                                 "d.gotoline(360);\n");
    form->Scripts->RunScriptFile(file, "JScript");
    // The edit lengthened line 300 by ten.
    const auto at = [&](const std::string& line, int32_t moved) { return int32_t(text.find(line + "\n")) + moved; };
    EXPECT_EQ(watching.Texts, (std::vector<std::string>{std::to_string(at("line 400", 0)) + " line",
                                                        std::to_string(at("line 350", 10)) + " 8 line 350"}));
    // Each box came over the editor as the script had left it: redrawn, the caret shown, the actions set.
    EXPECT_EQ(atBox, (std::vector<std::string>{"1 1 1", "1 1 1"}));

    // Once it returned: the caret without a selection, the view on it, the actions and one undo step.
    EXPECT_TRUE(editor.Redraw());
    EXPECT_EQ(editor.CaretPosition(), at("line 360", 10));
    EXPECT_EQ(editor.GetSelLength(), 0);
    EXPECT_TRUE(ShowsCaret(editor));
    EXPECT_GT(editor.TopRow(), 0);
    EXPECT_FALSE(window->Act_EditCopy->isEnabled());
    EXPECT_TRUE(window->Act_EditUndo->isEnabled());
    EXPECT_TRUE(window->HasState(dsModified));
    editor.Undo();
    EXPECT_EQ(window->GetDocumentText(), text);

    // An error's box too comes over the editor as the script left it.
    atBox.clear();
    bmtest::WriteFileBytes(file, "application.document.gotoline(10);\nnosuch();\n");
    form->Scripts->RunScriptFile(file, "JScript");
    EXPECT_EQ(atBox, (std::vector<std::string>{"1 1 0"}));
    ASSERT_EQ(watching.Texts.size(), 3u);
    EXPECT_NE(watching.Texts[2].find("at line 2"), std::string::npos) << watching.Texts[2];

    // Calls that change nothing leave the view where the user scrolled it.
    editor.SetTopRow(200, true);
    ASSERT_FALSE(ShowsCaret(editor));
    bmtest::WriteFileBytes(file, "var d = application.document;\n"
                                 "d.gotoline(0); d.seltext = d.seltext; d.text = d.text;\n");
    form->Scripts->RunScriptFile(file, "JScript");
    EXPECT_EQ(editor.TopRow(), 200);
    EXPECT_EQ(watching.Texts.size(), 3u);
}

TEST_F(ScriptHostTest, BrowsersFollowTheExternalProgramsMenu)
{
    const auto writePrograms = [this](const std::vector<std::pair<std::string, std::string>>& items) {
        TProgramCollection programs;
        for (const auto& [file, title] : items) {
            TProgramCollectionItem& p = programs.Add();
            p.Filename = file;
            p.Title = title;
            p.Params = "{url}";
        }
        ASSERT_TRUE(programs.SaveToFile(Conf("programs.xml")));
    };
    writePrograms({{"/usr/bin/viewer", "Viewer"}, {"/opt/say \"it\"", "Say \"hi\", twice"}, {"/bin/x", ""}});
    Start();
    EXPECT_EQ(Values({"application.browsers"}),
              (std::vector<std::string>{"\"/usr/bin/viewer=Viewer\",\"/opt/say \"\"it\"\"=Say \"\"hi\"\", twice\",\"/bin/x=\""}));

    // The programs' editor rebuilds the menu; the script sees the new list.
    writePrograms({{"/usr/bin/other", "Other"}});
    form->DataMenus->BuildProgramMenu();
    EXPECT_EQ(Values({"application.browsers"}), (std::vector<std::string>{"\"/usr/bin/other=Other\""}));
    Stop();

    // Skipped at start: no menu, no programs.
    Start({"--i=programs"});
    EXPECT_EQ(Values({"application.browsers"}), (std::vector<std::string>{""}));
}

} // namespace scripthost
