/*
 * Runs small scripts against the fake host and compares the texts of the boxes they raise, in
 * order, with the expected ones. A script calls the application object, which asks the host;
 * results come back through showmessage as boxes starting with "out: ", and script errors come
 * back as boxes too. Tests also look at the host's fields to see what reached it. Host and dialog
 * settings stay from one run to the next within a test, so the order of runs matters.
 */
#include "script_run_support.h"
#include <gtest/gtest.h>
#include <cctype>

namespace scriptobjects {

using scripttest::TScriptRunner;

// One expression for the script, joined from its parts: "application.document", "gotoline" and
// "(2, 2)" give application.document.gotoline(2, 2). Expected is the result as a string.
struct TMemberCase {
    const char* Object; // as the script writes it, case-sensitive
    const char* Member; // any case works
    const char* Access; // after the member: "" a read, "(...)" a call, " = ..." an assignment
    const char* Expected;
};

// Form 0 is lower case, 1 upper case and 2 alternates starting with a capital, so "exename"
// becomes "ExEnAmE".
std::string Cased(const std::string& name, int form)
{
    std::string out = name;
    for (size_t i = 0; i < out.size(); ++i) {
        const bool upper = form == 1 || (form == 2 && i % 2 == 0);
        out[i] = char(upper ? std::toupper((unsigned char)out[i]) : std::tolower((unsigned char)out[i]));
    }
    return out;
}

// "{}" in an expected text stands for the member's name as the script wrote it.
std::string WithName(std::string text, const std::string& name)
{
    // Replaces the first "{}" alone; a text without one comes back unchanged.
    if (const size_t at = text.find("{}"); at != std::string::npos)
        text.replace(at, 2, name);
    return text;
}

// Each case read in lower, upper and mixed case; a failure shows as "error: " and its message.
std::vector<std::string> RunCases(TScriptRunner& runner, const std::vector<TMemberCase>& cases)
{
    // String(v) makes a missing value visible as "undefined". All cases share one script, so what
    // one case changes is seen by those after it; the try around each keeps one error from ending
    // the rest.
    std::string script = "var out = function (v) { application.showmessage(String(v)); };\n";
    for (const TMemberCase& c : cases)
        for (int form = 0; form < 3; ++form)
            script += std::string("try { out((") + c.Object + "." + Cased(c.Member, form) + c.Access +
                      ")); } catch (e) { out('error: ' + e.message); }\n";
    return runner.Run(script);
}

// Expects three boxes per case, in the order RunCases wrote them.
void ExpectCases(TScriptRunner& runner, const std::vector<TMemberCase>& cases)
{
    const std::vector<std::string> boxes = RunCases(runner, cases);
    // Must stop here on a wrong count, since the loop below indexes boxes without checking. The
    // last box is printed because it may hold the error that ended the script.
    ASSERT_EQ(boxes.size(), cases.size() * 3) << (boxes.empty() ? "" : boxes.back());
    // Case 2 in form 1, for example, is box 2 * 3 + 1 = 7.
    for (size_t i = 0; i < cases.size(); ++i)
        for (int form = 0; form < 3; ++form)
            EXPECT_EQ(boxes[i * 3 + size_t(form)], "out: " + WithName(cases[i].Expected, Cased(cases[i].Member, form)))
                << cases[i].Object << "." << Cased(cases[i].Member, form) << cases[i].Access;
}

// GoogleTest builds a new fixture for each test, so every one starts with a fresh host and the
// same five-byte text of two lines.
class ScriptObjects : public ::testing::Test {
protected:
    void SetUp() override
    {
        runner.Host.Doc.Name = "/w/a.html";
        runner.Host.Doc.Text = "ab\ncd";
    }
    TScriptRunner runner;
};

TEST_F(ScriptObjects, ApplicationMembersWithATextDocument)
{
    // In the lists built from several names each entry stands in quotation marks with inner ones
    // doubled, as the file with "hi" in its name shows. The history is expected just as the host
    // gives it.
    ExpectCases(runner, {
        {"application", "exename", "", "/opt/bm/brindlemark"},
        {"application", "editorname", "", "Brindlemark 4"},
        {"application", "editorversion", "", "3.9"},
        {"application", "editorlanguage", "", "de"},
        {"application", "editorhtmldocu", "", "/doc/html.chm"},
        {"application", "editorphpdocu", "", "/doc/php.chm"},
        {"application", "projectdirectory", "", "/w/"},
        {"application", "currentdirectory", "", "/w/"},
        {"application", "files", "", "\"/w/a.html\",\"/w/say \"\"hi\"\".php\""},
        {"application", "filesmodified", "", "\"/w/say \"\"hi\"\".php\""},
        {"application", "fileshistory", "", "\"/w/old.html\",/w/b.css"},
        {"application", "browsers", "", "\"/usr/bin/firefox=Fire \"\"fox\"\"\",\"/usr/bin/lynx=Lynx\""},
        {"application", "filecount", "", "3"},
        {"application", "fileprofiles", "", "\"HTML\",\"PHP\",\"CSS\""},
        {"application", "username", "", "ada"},
        {"application", "handle", "", "4000000001"},
        {"application", "width", "", "640"},
        {"application", "width", " = 5000", "5000"}, // an assignment's value is its right side
        {"application", "opendocument", "()", "0"},
        {"application", "opendocument", "('/w/missing.html')", "0"},
        {"application", "createdocument", "('php')", "1"},
        {"application", "document", "", "[object ProxyObject]"},
        {"application", "nosuchthing", "", "error: Unknown member \"{}\""},
        {"application", "exename", "()", "error: Property '{}' of object [object ProxyObject] is not a function"},
        {"application", "messagedlg", "('x', 'text')", "error: messagedlg: argument 1 is not a number"},
    });
    EXPECT_EQ(runner.Host.Values[0], 640); // 5000 is out of range
    // One call in the table runs in three spellings, hence three entries.
    EXPECT_EQ(runner.Host.Created, (std::vector<std::string>{"php", "php", "php"}));
}

TEST_F(ScriptObjects, DocumentAndSearchMembers)
{
    // Three bytes from offset 1 of "ab\ncd" are "b\nc". The selection is read before the gotoline
    // cases in the table, because those move it to offset 4 with length 0.
    runner.Host.Doc.Start = 1;
    runner.Host.Doc.Length = 3;
    ExpectCases(runner, {
        {"application.document", "filename", "", "/w/a.html"},
        {"application.document", "istext", "", "1"},
        {"application.document", "isimage", "", "0"},
        {"application.document", "text", "", "ab\ncd"},
        {"application.document", "selstart", "", "1"},
        {"application.document", "sellength", "", "3"},
        {"application.document", "seltext", "", "b\nc"},
        {"application.document", "fileprofile", "", "HTML"},
        {"application.document", "save", "()", "1"},
        {"application.document", "save", "('/w/b.html')", "0"},
        {"application.document", "save", "('/w/./x/../a.html')", "1"},
        {"application.document", "saveas", "()", "0"},
        {"application.document", "gotoline", "(2, 2)", "0"},
        {"application.document", "gotoline", "('two')", "error: gotoline: argument 1 is not a number"},
        {"application.search", "optregex", "", "0"},
        {"application.search", "search", "('  \\n ', 0)", "0"},
        {"application.search", "search", "('x')", "0"},
        {"application.search", "search", "('a\\r\\nb', 2, '/w')", "1"},
        {"application.search", "previous", "", "0"},
    });
    // Still the values of gotoline(2, 2): the later call with 'two' fails before it reaches the
    // document.
    EXPECT_EQ(runner.Host.Doc.GotoLineNo, 2);
    EXPECT_EQ(runner.Host.Doc.GotoColumn, 2);
    // The script passed a carriage return and a line feed; the host gets the line feed alone. The
    // fake answers true to a search, so the 0 for the blank text and for the call without a scope
    // comes from the script object.
    EXPECT_EQ(runner.Host.SearchBox.LastText, "a\nb");
    EXPECT_EQ(runner.Host.SearchBox.LastScope, 2);
    EXPECT_EQ(runner.Host.SearchBox.LastFolder, "/w");

    // Assignments set; the next read sees them.
    EXPECT_EQ(runner.Run("var d = application.document, s = application.search;\n"
                         "d.FileProfile = 'php'; s.OptRegEx = true; s.optwholewords = 1;\n"
                         "application.showmessage(d.fileprofile + s.optregex + s.OPTWHOLEWORDS + s.optungreey);"),
              std::vector<std::string>{"out: PHP110"});
}

// Members that need a text give a neutral value instead of an error: undefined for the text, 0 for
// the selection, an empty profile.
TEST_F(ScriptObjects, WithoutATextDocument)
{
    runner.Host.HasText = false;
    runner.Host.HasImage = true;
    ExpectCases(runner, {
        {"application.document", "filename", "", "/w/pic.png"},
        {"application.document", "istext", "", "0"},
        {"application.document", "isimage", "", "1"},
        {"application.document", "text", "", "undefined"},
        {"application.document", "selstart", "", "0"},
        {"application.document", "fileprofile", "", ""},
        {"application.document", "save", "()", "0"},
        {"application", "projectdirectory", "", ""},
    });
    // With neither text nor image the document object can still be used, and its file name is
    // empty.
    runner.Host.HasImage = false;
    ExpectCases(runner, {{"application.document", "filename", "", ""}, {"application.document", "isimage", "", "0"}});
}

// Kinds 0 to 5 in the table vary the buttons, kinds 16 to 64 the type of box. The button pressed
// comes back to the script as a number, such as 7 for No.
TEST_F(ScriptObjects, MessageBoxesByKind)
{
    const struct {
        int Kind;
        TMsgDlgType Type;
        TMsgDlgButtons Buttons;
        int Answer;
        int Expected;
    } cases[] = {
        {0, mtCustom, Btn(mbOK), mrOk, 1},
        {1, mtCustom, Btn(mbOK) | Btn(mbCancel), mrCancel, 2},
        {3, mtCustom, Btn(mbYes) | Btn(mbNo) | Btn(mbCancel), mrYes, 6},
        {4, mtCustom, Btn(mbYes) | Btn(mbNo), mrNo, 7},
        {5, mtCustom, Btn(mbRetry) | Btn(mbCancel), mrRetry, 4},
        {16, mtError, Btn(mbOK), mrOk, 1},
        {32, mtConfirmation, Btn(mbOK), mrOk, 1},
        {48, mtWarning, Btn(mbOK), mrOk, 1},
        {64, mtInformation, Btn(mbOK), mrNone, 8}, // closed without a button
    };
    for (const auto& c : cases) {
        runner.Dialogs.Answers = {c.Answer};
        // The records are cleared for each case so that entry 0 belongs to the box of this case.
        runner.Dialogs.Types.clear();
        runner.Dialogs.Buttons.clear();
        // Two boxes follow: the question itself, then the number it returned, shown by the outer
        // call.
        const auto boxes = runner.Run("application.showmessage(application.MessageDlg(" + std::to_string(c.Kind) + ", 'Go?'));");
        ASSERT_EQ(boxes.size(), 2u) << c.Kind;
        EXPECT_EQ(boxes[0], "Go?");
        EXPECT_EQ(runner.Dialogs.Types[0], c.Type) << c.Kind;
        EXPECT_EQ(runner.Dialogs.Buttons[0], c.Buttons) << c.Kind;
        EXPECT_EQ(boxes[1], "out: " + std::to_string(c.Expected)) << c.Kind;
    }
    // A kind of no box shows nothing.
    EXPECT_EQ(runner.Run("application.showmessage(application.messagedlg(2, 'Go?'));"),
              std::vector<std::string>{"out: 8"});
    // The recorded box joins caption, prompt and default text with bars; the script then receives
    // what was typed.
    runner.Dialogs.Input = "typed";
    EXPECT_EQ(runner.Run("application.showmessage(application.inputdlg('Cap', 'Name:', 'old'));"),
              (std::vector<std::string>{"input: Cap|Name:|old", "out: typed"}));
    // With no input set the script gets an empty string, not the default 'old'. The brackets make
    // the empty result visible.
    runner.Dialogs.Input.reset();
    EXPECT_EQ(runner.Run("application.showmessage('[' + application.inputdlg('Cap', 'Name:', 'old') + ']');"),
              (std::vector<std::string>{"input: Cap|Name:|old", "out: []"}));
}

TEST_F(ScriptObjects, AWindows1252TextKeepsItsOtherBytes)
{
    // The high bytes here are not valid UTF-8. They have to pass into the script's string and back
    // unchanged, and so does the lone carriage return at the end.
    runner.Host.Doc.Text = "caf\xE9 \x93quoted\x94 na\xEFve a\r";
    // A string pattern replaces the first match alone, so just the "a" of the first word changes.
    runner.Run("var d = application.document; d.text = d.text.replace('a', 'b');");
    EXPECT_EQ(runner.Host.Doc.Text, "cbf\xE9 \x93quoted\x94 na\xEFve a\r");
    // Works on the text the first run left, where the global pattern finds the two remaining
    // letters.
    runner.Run("var d = application.document; d.text = d.text.replace(/a/g, 'b');");
    EXPECT_EQ(runner.Host.Doc.Text, "cbf\xE9 \x93quoted\x94 nb\xEFve b\r");
}

TEST_F(ScriptObjects, PositionsCountTheUnitsTheScriptReads)
{
    // Enough lines for the position cache to hold several blocks.
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += "l\xC3\xBC" + std::to_string(i) + (i % 3 ? "\xE9" : "\xF0\x9F\x98\x80") + "\n";
    runner.Host.Doc.Text = text;
    // The script compares its own substr with what the document selects at every 97th position. A
    // start inside a surrogate pair may move one unit on, which is why s may be i + 1 but no more.
    const auto boxes = runner.Run(
        "var d = application.document, t = d.text, bad = 0;\n"
        "for (var i = 0; i < t.length; i += 97) {\n"
        "  d.selstart = i; d.sellength = 5;\n"
        "  var s = d.selstart, l = d.sellength;\n"
        "  if (t.substr(s, l) !== d.seltext) bad++;\n"
        "  if (s < i || s > i + 1) bad++; // inside a surrogate pair: after it\n"
        "}\n"
        "d.gotoline(700); var at = d.selstart;\n"
        "application.showmessage(bad + ' ' + t.substr(at, 4));");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "out: 0 l\xC3\xBC" "69");
    // Selecting and reading must leave the text as it was.
    EXPECT_EQ(runner.Host.Doc.Text, text);
}

// Covers a syntax error, an unknown name, an unknown member, an exception from the host and a
// thrown plain string. Leading blank lines shift the line number, and the plain string is reported
// without an error type.
TEST_F(ScriptObjects, ErrorsBoxWithPathAndLine)
{
    const std::string path = runner.Dir.file("script.js");
    const struct {
        const char* Script;
        std::string Expected;
    } cases[] = {
        {"var a = 1;\nvar = 2;\n", "ActiveScript error in \"" + path + "\" at line 2 char 0: SyntaxError: Expected token `identifier'"},
        {"var a = 1;\n\nnosuch();\n", "ActiveScript error in \"" + path + "\" at line 3 char 0: ReferenceError: nosuch is not defined"},
        {"\napplication.Bogus;\n", "ActiveScript error in \"" + path + "\" at line 2 char 0: Error: Unknown member \"Bogus\""},
        {"\n\n\napplication.editorname;\n", "ActiveScript error in \"" + path + "\" at line 4 char 0: Error: The title is not there"},
        {"throw 'plain';\n", "ActiveScript error in \"" + path + "\" at line 1 char 0: plain"},
    };
    // Makes editorname throw in C++; the fourth case expects its message as an ordinary script
    // error with a line.
    runner.Host.FailTitle = true;
    for (const auto& c : cases)
        EXPECT_EQ(runner.Run(c.Script), std::vector<std::string>{c.Expected}) << c.Script;
}

TEST_F(ScriptObjects, RunScriptFileFindsFileAndEngine)
{
    const std::string missing = runner.Dir.file("none.js");
    runner.Dialogs.Texts.clear();
    // Called directly, with a path in the temporary folder where no file was made.
    RunScriptFile(runner.Host, "JScript", missing);
    EXPECT_EQ(runner.Dialogs.Texts, std::vector<std::string>{"Can\xC2\xB4t find script \"" + missing + "\"!"});
    // Each of these engine names gives one box naming it, and the missing "out: ran" shows that
    // the script did not run.
    for (const char* engine : {"ActivePerl", "ActivePHP", "ActivePython", "ActiveRuby", "ActiveTcl", "VBScript", "Lua"})
        EXPECT_EQ(runner.Run("application.showmessage('ran');", engine),
                  std::vector<std::string>{std::string("Can\xC2\xB4t find script language \"") + engine + "\"!"});
    // The source ends at its first NUL; the runner names the file.
    EXPECT_EQ(runner.Run(std::string("application.showmessage(application.scriptfile);") + '\0' + "garbage(", "jscript"),
              std::vector<std::string>{"out: " + runner.Dir.file("script.js")});
    // Nothing of a script outlives its run: a fresh engine has no globals of the last one.
    runner.Run("var leftover = 1; globalThis.more = 2;");
    // typeof gives "undefined" for a name that was never declared, where reading the name itself
    // would throw. The last two names check that the engine offers no console or Qt object.
    EXPECT_EQ(runner.Run("application.showmessage(typeof leftover + typeof more + typeof console + typeof Qt);"),
              std::vector<std::string>{"out: undefinedundefinedundefinedundefined"});
}

TEST_F(ScriptObjects, AScriptPastItsLimitIsStopped)
{
    // The limit is in seconds and holds for all runs of this test.
    runner.Host.MaxRun = 1;
    const auto started = std::chrono::steady_clock::now();
    const auto boxes = runner.Run("while (true) {}");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(boxes, std::vector<std::string>{"The script \"" + runner.Dir.file("script.js") +
                                              "\" was stopped: it ran longer than 1 seconds."});
    // Slightly under the limit of 1 second, to leave room for timer inaccuracy while still
    // catching a stop that comes far too early.
    EXPECT_GE(seconds, 0.9);
    EXPECT_LT(seconds, 30.0); // stopped at all; how soon is the benchmark's business

    // Time in the script's boxes does not count.
    runner.Dialogs.Delay = std::chrono::milliseconds(3000);
    // The box waits 3 seconds, three times the limit, yet the script must go on to its second box.
    runner.Dialogs.Answers = {mrOk};
    EXPECT_EQ(runner.Run("application.messagedlg(0, 'wait'); application.showmessage('after');"),
              (std::vector<std::string>{"wait", "out: after"}));
    // Taken back so that later boxes do not wait.
    runner.Dialogs.Delay = {};

    // A search that does not end by itself is cancelled by the limit.
    runner.Host.SearchBox.RunUntilStopped = true;
    // The fake search leaves its loop once stop says true. The script must not carry on after
    // that, so the box about the stop is the single one expected.
    const auto stopped = runner.Run("application.search.search('x', 0); application.showmessage('not here');");
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_NE(stopped[0].find("was stopped"), std::string::npos);
    EXPECT_TRUE(runner.Host.SearchBox.WasStopped);
}

// A limit whose watch cannot start would leave a script that never ends holding the window: such a
// script is not run, and the box says why; without a limit it runs.
TEST_F(ScriptObjects, AScriptWhoseWatchCannotStartIsNotRun)
{
    // Keeps the watch from starting for as long as it is in scope, which is the whole test, so the
    // run without a limit below succeeds under the same condition.
    bmtest::TAllowedStarts none(0);
    runner.Host.MaxRun = 1;
    // The endless loop would hang the test if the script were started after all, and the missing
    // "out: ran" shows that not even its first statement ran.
    EXPECT_EQ(runner.Run("application.showmessage('ran'); while (true) {}"),
              std::vector<std::string>{"The script \"" + runner.Dir.file("script.js") +
                                       "\" was not run: the watch over its run time could not start (Resource "
                                       "temporarily unavailable)."});
    // A limit of 0 means none, so no watch is needed.
    runner.Host.MaxRun = 0;
    EXPECT_EQ(runner.Run("application.showmessage('ran');"), std::vector<std::string>{"out: ran"});
}

} // namespace scriptobjects
