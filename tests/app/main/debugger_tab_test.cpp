// The "Debugger" page in the main window against the stand-in interpreter on loopback.
#include "main_window.h"
#include "app/documents/html_child_form.h"
#include "app/main/debugger_connections.h"
#include "app/main/debugger_tab.h"
#include "app/main/main_actions.h"
#include "app/main/php_assistant.h"
#include "platform/gui/image_list.h"
#include "assist/dir2url/dir2url_collection.h"
#include "editor/core/text/breakpoints.h"
#include "settings/ini_file.h"
#include "settings/manual_options.h"
#include "tests/integrations/debugger/socket_harness.h"
#include <QActionGroup>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <ctime>

using namespace mainwin;

namespace debugtab {

// Boxes recorded; while one is "open", OnBox runs (the user's time in front of it).
class TDebugDialogs : public bmtest::TRecordingDialogs {
public:
    // The base class records the text before OnBox runs, so a test that waits inside the callback
    // already finds its entry in Texts. The base result is dropped: the answer is mrOk whatever
    // buttons were offered.
    int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int context) override
    {
        TRecordingDialogs::MessageDlg(text, type, buttons, context);
        if (OnBox) {
            // Runs a copy, because the callback may set OnBox to nullptr while it is still
            // running; calling the member directly would destroy the closure under its own feet.
            const std::function<void()> run = OnBox;
            run();
        }
        return mrOk;
    }
    // Answers come from Inputs in the order they were queued. With none left the query counts as
    // cancelled and value keeps what the caller passed; the query itself is recorded either way.
    bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override
    {
        // Recorded before value is overwritten, so the third part is the text the box was opened
        // with, empty for a blank field.
        Queries.push_back(caption + "|" + prompt + "|" + value);
        if (Inputs.empty())
            return false;
        value = Inputs.front();
        Inputs.pop_front();
        return true;
    }
    std::function<void()> OnBox;
    std::deque<std::string> Inputs;
    std::vector<std::string> Queries;
};

// A stand-in interpreter playing its script while the test goes on.
class TLivePeer {
public:
    // The script travels through the process's standard input. A failed ASSERT here ends this
    // method alone, not the test that called it; the test sees the failure later, through Finish
    // or a wait that runs out.
    void Start(int port, const std::string& script, const std::string& host = "127.0.0.1")
    {
        process_.start(QStringLiteral(XDEBUG_PEER), {QString::fromStdString(host), QString::number(port), "-"});
        ASSERT_TRUE(process_.waitForStarted(10000));
        process_.write(script.data(), qint64(script.size()));
        // Gives the peer an end of input after the script; the data already queued is still
        // delivered first.
        process_.closeWriteChannel();
    }
    bool Running() const { return process_.state() != QProcess::NotRunning; }
    // Waits for its end; the exit code is 0 when every step held.
    int Finish()
    {
        // Sessions live in this same process, so the wait has to let the window work on while the
        // peer plays its script; a plain blocking wait would leave both sides waiting for each
        // other.
        if (!dbgtest::WaitUntil([this] { return !Running(); })) {
            // A peer that hangs is killed so that it does not outlive the test. The -1 makes the
            // callers' comparison with 0 fail just as a broken step does.
            process_.kill();
            process_.waitForFinished(5000);
            return -1;
        }
        return process_.exitCode();
    }
    // Reading empties the buffer, so a second call gives just what has arrived since the first.
    std::string Errors() { return process_.readAllStandardError().toStdString(); }

private:
    QProcess process_;
};

// The start of a session stopped at file:line, with a backtrace frame named function and one local.
std::string StoppedAt(const std::string& file, int line, const std::string& function)
{
    // Two levels of line ends are in play: "\\n" stays a backslash and an n inside a send step,
    // while "\n" ends the step in the script. The file name goes into the XML unescaped, so it
    // must hold no markup characters.
    const std::string at = std::to_string(line);
    return "send ?init " + file + "\\n\n"
           "expect option response_format 1\nexpect run\nsend +\\n+\\n\n"
           "send <xdebug><break><line file=\"" + file + "\" no=\"" + at + "\">x</line></break></xdebug>\\n?cmd\\n\n"
           "expect bt\nexpect show-local\n"
           "send <xdebug><backtrace><stackframe><level>0</level><function><name>" + function +
           "</name></function><file>" + file + "</file><line>" + at + "</line></stackframe></backtrace></xdebug>"
           "\\n?cmd\\n<xdebug><show><var name=\"x\"><int>1</int></var></show></xdebug>\\n?cmd\\n\n";
}

// Fixture shared by the window tests. The pointers and the port are filled by StartListening, so
// each test calls it before touching them; MessageDlg and InputQuery results are driven through
// boxes.
struct DebuggerTabTest : MainWindowTest {
    TDebugDialogs boxes;
    TDebuggerTab* tab = nullptr;
    TMainActions* a = nullptr;
    int port = 0;

    void StartListening()
    {
        Start();
        tab = form->DebuggerTab;
        a = form->Actions;
        ASSERT_NE(tab, nullptr);
        // Each attempt puts a port into the options, triggers the same action the user would, and
        // reports whether the listener came up. Going through the action also keeps its check mark
        // in step, which is tested below. A port of 0 means that no attempt succeeded.
        port = dbgtest::ListenOnFreePort([&](int p) {
            form->ManualOptions->Port = p;
            a->Act_xdebugactivate->trigger();
            return tab->Xdebugger.Active();
        });
        ASSERT_NE(port, 0);
        ASSERT_TRUE(a->Act_xdebugactivate->isChecked());
    }
    int Sessions() const { return tab->Xdebugger.Sessions().Count(); }
    QList<QAction*> Items() const { return tab->menu_xdebugsessions->actions(); }
    // Gives 0 when there is no current session; the tests count real serials from 1.
    uint64_t CurrentSerial() { return tab->CurrentSession() ? tab->CurrentSession()->Serial() : 0; }
    // Reads top-level items alone, in display order, so a comparison checks both the content and
    // the order of a list.
    std::vector<std::string> Rows(const QTreeWidget& list, int column = 0) const
    {
        std::vector<std::string> rows;
        for (int i = 0; i < list.topLevelItemCount(); ++i)
            rows.push_back(list.topLevelItem(i)->text(column).toStdString());
        return rows;
    }
    // Null when nothing is open or the active document is of another kind, which is why the waits
    // test it before asking for a file name.
    THTMLChildForm* ActiveText() const { return qobject_cast<THTMLChildForm*>(a->ActiveDocument()); }
    bool Stopped(uint64_t serial)
    {
        // Looks the session up by serial at each call and keeps no pointer, since a session can be
        // freed between two polls. Asking for locals as well as the state makes the wait last
        // until the show-local answer has been handled, not just the break.
        TXdebugSession* s = tab->Xdebugger.Sessions().FindBySerial(serial);
        return s && s->State() == ssStopped && s->Locals().Count() > 0;
    }
};

TEST_F(DebuggerTabTest, TwoSessionsTheCheckedOneIsCommandedAndTheOtherTakesOverWhenItCloses)
{
    StartListening();
    const std::string one = File("one.php", "<?php\n$a = 1;\n$b = 2;\n");
    const std::string two = File("two.php", "<?php\n\n\n$c = 3;\n");
    TLivePeer first, second;
    first.Start(port, StoppedAt(one, 2, "first") + "expect next\nsend +\\n\nclose\n");
    // The second peer starts after the first has stopped, so the serials are fixed: 1 for one.php
    // and 2 for two.php.
    ASSERT_TRUE(dbgtest::WaitUntil([&] { return Sessions() == 1 && Stopped(1); }));
    second.Start(port, StoppedAt(two, 4, "second") + "expect next\nsend +\\n\nclose\n");
    ASSERT_TRUE(dbgtest::WaitUntil([&] { return Sessions() == 2 && Stopped(2); }));

    // The first stays current: its views, its stop shown with the marker.
    ASSERT_EQ(Items().size(), 2);
    EXPECT_EQ(CurrentSerial(), 1u);
    // Polled, because the source may be opened a little later than the moment the locals are in.
    ASSERT_TRUE(dbgtest::WaitUntil([&] { return ActiveText() && ActiveText()->FileName() == one; }));
    EXPECT_TRUE(ActiveText()->Editor->Store().CodeBreak().Shown());
    EXPECT_EQ(Rows(*tab->ListXdebugBacktrace), std::vector<std::string>{"first"});
    EXPECT_TRUE(a->Act_Xdb_next->isEnabled());

    // The user checks the second in the Sessions menu; Next goes to it alone.
    Items()[1]->trigger();
    EXPECT_EQ(CurrentSerial(), 2u);
    EXPECT_EQ(Rows(*tab->ListXdebugBacktrace), std::vector<std::string>{"second"});
    ASSERT_EQ(tab->TreeXdebug_Locals->model()->rowCount(), 1);
    EXPECT_EQ(tab->TreeXdebug_Locals->model()->index(0, 0).data().toString(), "x (int)");
    a->Act_Xdb_next->trigger();
    // The second script ends with "expect next", so exit code 0 proves that the command reached
    // this session.
    EXPECT_EQ(second.Finish(), 0) << second.Errors();

    // The current one closed: the first is current again with its views.
    ASSERT_TRUE(dbgtest::WaitUntil([&] { return Sessions() == 1; }));
    EXPECT_EQ(Items().size(), 1);
    EXPECT_EQ(CurrentSerial(), 1u);
    EXPECT_EQ(Rows(*tab->ListXdebugBacktrace), std::vector<std::string>{"first"});
    // The first script is still waiting at its own "expect next". Had the command gone to both
    // sessions, the peer would have answered, closed and ended by now.
    EXPECT_TRUE(first.Running()) << "the first was not sent the second's Next";
    a->Act_Xdb_next->trigger();
    EXPECT_EQ(first.Finish(), 0) << first.Errors();
    ASSERT_TRUE(dbgtest::WaitUntil([&] { return Sessions() == 0; }));
    EXPECT_TRUE(Items().isEmpty());
    EXPECT_FALSE(tab->menu_xdebugsessions->isEnabled());
    // With no session left there is nothing to command, so these actions must be disabled; one
    // left enabled would have no target.
    for (QAction* action : {a->Act_Xdb_run, a->Act_Xdb_next, a->Act_Xdb_Quit, a->Act_Xdb_kill, a->Act_Xdb_showline})
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
    EXPECT_EQ(tab->ListXdebugBacktrace->topLevelItemCount(), 0);
    EXPECT_EQ(tab->TreeXdebug_Locals->model()->rowCount(), 0);
    // The document stays open after the last session ends; its execution marker alone is taken
    // away.
    EXPECT_FALSE(ActiveText()->Editor->Store().CodeBreak().Shown());
    EXPECT_TRUE(boxes.Texts.empty());
}

TEST_F(DebuggerTabTest, TheProtocolPageKeepsTheLast52LinesCutShort)
{
    StartListening();
    TLivePeer peer;
    // Three kinds of output in turn: 300 short replies to push old lines off the page, one line of
    // 10000 characters to be cut, and a final marker line that must survive at the end.
    peer.Start(port, "send ?init /srv/a.php\\n\nexpect option response_format 1\nexpect run\n"
                     "fill 300 +\\n\nfill 10000 y\nsend \\nlast\\n\nclose\n");
    EXPECT_EQ(peer.Finish(), 0) << peer.Errors();
    ASSERT_TRUE(dbgtest::WaitUntil([&] { return Sessions() == 0; }));
    const QStringList lines = tab->MemoXdebugProtocol->toPlainText().split('\n');
    EXPECT_LE(lines.size(), TDebuggerTab::kProtocolLines);
    // A lower bound too, so that a page that was emptied or hardly filled does not pass the upper
    // one.
    EXPECT_GE(lines.size(), 40);
    EXPECT_TRUE(lines.contains("last"));
    for (const QString& line : lines)
        EXPECT_LE(line.size(), TDebuggerTab::kProtocolLineLength);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& l) { return l.startsWith("yyyy"); }));
}

// A flood of numbered 1 KB replies, some longer than a page line: the page ends up holding exactly the
// protocol's last lines, in order and cut short, however few of them were laid out on the way.
TEST_F(DebuggerTabTest, UnderAFloodThePageHoldsTheProtocolsTail)
{
    StartListening();
    std::vector<std::string> said;
    // Keeps the window's own handler so the replacement below can record a line and then pass it
    // on; without the call the page would stay empty.
    const auto shown = tab->Xdebugger.OnProtocol;
    tab->Xdebugger.OnProtocol = [&](TCustomXdebug& x, const std::string& line) {
        // Cut to the same length as the page cuts, so the two texts can be compared directly.
        said.push_back(line.substr(0, size_t(TDebuggerTab::kProtocolLineLength)));
        shown(x, line);
    };
    std::string script = "send ?init /srv/a.php\\n\nexpect option response_format 1\nexpect run\n";
    // Replies 499, 999 and so on up to 2999 carry 5000 letters and the rest 1000, which makes six
    // long ones in 3000. The last numbered reply is one of the long ones, so a cut line is sure to
    // be in the tail.
    for (int i = 0; i < 3000; ++i)
        script += "send +" + std::to_string(i) + " " + std::string(i % 500 == 499 ? 5000 : 1000, 'r') + "\\n\n";
    script += "send last\\n\nclose\n";
    TLivePeer peer;
    peer.Start(port, script);
    EXPECT_EQ(peer.Finish(), 0) << peer.Errors();
    ASSERT_TRUE(dbgtest::WaitUntil([&] { return Sessions() == 0; }));
    const auto page = [&] { return tab->MemoXdebugProtocol->toPlainText().toStdString(); };
    const auto tail = [&] {
        std::string text;
        // The size is tested before subtracting, because size_t would wrap round with fewer lines
        // than the limit. With a limit of 52 and 3010 recorded lines the loop starts at index
        // 2958.
        for (size_t i = said.size() > size_t(TDebuggerTab::kProtocolLines) ? said.size() - TDebuggerTab::kProtocolLines : 0;
             i < said.size(); ++i)
            text += (text.empty() ? "" : "\n") + said[i];
        return text;
    };
    ASSERT_GT(said.size(), 3000u);
    // The page may catch up after the session has ended, so it is given time to reach the expected
    // tail.
    EXPECT_TRUE(dbgtest::WaitUntil([&] { return page() == tail(); }, 10000)) << page().size() << " " << tail().size();
    // The number stands at the front of the reply, so it is still there after the long line is
    // cut.
    EXPECT_NE(page().find("+2999 r"), std::string::npos);
    // The replacement refers to locals of this test, while the window lives on until the fixture
    // is torn down; a line reported after the return would otherwise reach dead variables.
    tab->Xdebugger.OnProtocol = shown;
}

// Signals: one box per session at a time, whatever comes meanwhile; the session may go or be killed while
// the box is open.
TEST_F(DebuggerTabTest, AThousandSignalsGiveOneBoxAndThePeerMayLeaveMeanwhile)
{
    StartListening();
    const std::string file = File("a.php", "<?php\n\n\n\n\n\n$x = 1 / 0;\n");
    // One complete reply with its prompt. The fill step below repeats it a thousand times without
    // waiting for commands in between.
    const std::string signal = "<xdebug><signal><code>2</code><type>Warning</type><message>Division by zero</message>"
                               "<file>" + file + "</file><line>7</line></signal></xdebug>\\n?cmd\\n";
    TLivePeer peer;
    // Runs inside MessageDlg, with the signal's handling still on the stack. Waiting here for the
    // session to be freed checks that the code which opened the box does not use the session once
    // it returns.
    boxes.OnBox = [&] {
        // The box stays until the interpreter is gone and its session freed.
        EXPECT_TRUE(dbgtest::WaitUntil([&] { return !peer.Running() && Sessions() == 0; }, 60000))
            << peer.Running() << " " << Sessions() << " " << peer.Errors();
        // The job is done once; should another box come, it returns at once and shows up as a
        // second entry in Texts.
        boxes.OnBox = nullptr;
    };
    peer.Start(port, "send ?init " + file + "\\n\nexpect option response_format 1\nexpect run\nsend +\\n+\\n\n"
                     "fill 1000 " + signal + "\nclose\n");
    ASSERT_TRUE(dbgtest::WaitUntil([&] { return !boxes.Texts.empty(); }));
    boxes.OnBox = nullptr;
    EXPECT_EQ(peer.Finish(), 0) << peer.Errors();
    // Gives a box that is still queued the chance to appear before the count is taken.
    QTest::qWait(50);
    ASSERT_EQ(boxes.Texts.size(), 1u);
    EXPECT_EQ(boxes.Texts[0], "Warning in file \"" + file + "\" at line 7. \n Division by zero");
    EXPECT_EQ(boxes.LastType, mtWarning);
    EXPECT_TRUE(Items().isEmpty());
    // The signals that open no box of their own still go to the protocol page; this looks for
    // their text there.
    EXPECT_TRUE(tab->MemoXdebugProtocol->toPlainText().contains("Warning: Division by zero"));
}

TEST_F(DebuggerTabTest, AKillFromInsideTheSignalBox)
{
    StartListening();
    TLivePeer peer;
    // The kill is triggered while the same session's signal is being handled, and the box stays
    // open until that session is gone.
    boxes.OnBox = [&] {
        a->Act_Xdb_kill->trigger();
        EXPECT_TRUE(dbgtest::WaitUntil([&] { return Sessions() == 0; }));
    };
    // The order of the steps pins the timing: bt and show-local must have gone out before the
    // kill, and the debugger must then close the connection. Exit code 0 confirms all of it.
    peer.Start(port, "send ?init /srv/a.php\\n\nexpect option response_format 1\nexpect run\nsend +\\n+\\n\n"
                     "send <xdebug><signal><code>8</code><type>Notice</type><message>m</message></signal></xdebug>"
                     "\\n?cmd\\n\nexpect bt\nexpect show-local\nexpect kill\nexpect-close\n");
    EXPECT_EQ(peer.Finish(), 0) << peer.Errors();
    // Both conditions are needed, since the text is recorded before the kill has had its effect.
    ASSERT_TRUE(dbgtest::WaitUntil([&] { return boxes.Texts.size() == 1 && Sessions() == 0; }));
    boxes.OnBox = nullptr;
    QTest::qWait(50);
    EXPECT_EQ(boxes.Texts.size(), 1u);
    EXPECT_TRUE(Items().isEmpty());
    EXPECT_FALSE(a->Act_Xdb_kill->isEnabled());
}

TEST_F(DebuggerTabTest, ServerNamesMapByPeerAddressIntoTheMarkedDocument)
{
    StartListening();
    std::filesystem::create_directories(files.path() / "site");
    const std::string local = File("site/page.php", "<?php\n\n$here = 1;\n");
    // The entry pairs a local directory with a server path for one server address. Under it
    // /srv/www/page.php becomes page.php in the local site directory, and the reverse on the way
    // back.
    TDir2URLCollectionItem& entry = form->Dir2URLs->Add();
    entry.Directory = files.file("site/");
    entry.ServerPath = "/srv/www/";
    entry.URL = "http://example.org/";
    entry.IP = "192.0.2.7";
    struct Case {
        const char* peer;
        std::string server, expected;
    };
    const Case cases[] = {
        {"192.0.2.7", "/srv/www/page.php", local},          // mapped
        {"127.0.0.2", "/srv/www/page.php", "/srv/www/page.php"}, // loopback: the name as it is
        {"::1", "/srv/www/page.php", "/srv/www/page.php"},
        {"::ffff:127.0.0.1", "/srv/www/page.php", "/srv/www/page.php"},
        {"192.0.2.8", "/srv/www/page.php", "/srv/www/page.php"}, // no entry of that server
        {"127.0.0.1", local, local},
    };
    for (const Case& c : cases) {
        std::string name = c.server;
        // The handler is called directly with the peer's address as text, so addresses no test
        // machine could connect from can be tried. The name is passed in and replaced in place, or
        // left as it is when no mapping applies.
        tab->Xdebugger.OnRequestLocalFilename(tab->Xdebugger, c.peer, name);
        EXPECT_EQ(name, c.expected) << c.peer;
        std::string back = c.expected;
        // The way back must give the server's name again, or breakpoints set in the local file
        // would be sent under a name the interpreter does not know.
        tab->Xdebugger.OnRequestServerFilename(tab->Xdebugger, c.peer, back);
        EXPECT_EQ(back, c.server) << c.peer;
    }
    // What the mapping gives is opened with the marker at the line; a name that is not here is a box.
    tab->ShowSourceLine(local, 3, true);
    ASSERT_NE(ActiveText(), nullptr);
    EXPECT_EQ(ActiveText()->FileName(), local);
    EXPECT_TRUE(ActiveText()->Editor->Store().CodeBreak().Shown());
    EXPECT_EQ(ActiveText()->Editor->Store().CodeBreak().MarkerOffset(), ActiveText()->Editor->LineIndex(2));
    tab->ShowSourceLine("/srv/www/page.php", 3, true);
    EXPECT_EQ(boxes.Texts, std::vector<std::string>{"File \"/srv/www/page.php\" not Found!"});
    EXPECT_TRUE(ActiveText()->Editor->Store().CodeBreak().Shown()) << "the marker stays where it was";
}

TEST_F(DebuggerTabTest, BreakpointsFromTheGutterTheBoxAndTheAssistantReachTheSessionAndTheList)
{
    StartListening();
    const std::string file = File("b.php", "<?php\n$a = 1;\n$b = 2;\n");
    TLivePeer peer;
    // The break commands are expected in a fixed order, so the user's steps below must follow it:
    // gutter first, then the input box, then the assistant.
    peer.Start(port, StoppedAt(file, 2, "main") + "expect break " + file + ":3\nsend +\\n\n"
                     "expect break strlen\nsend +\\n\nexpect break str_pad\nsend +\\n\nclose\n");
    ASSERT_TRUE(dbgtest::WaitUntil([&] { return Stopped(1) && ActiveText() && ActiveText()->FileName() == file; }));

    // A click in the gutter of line 3.
    THTMLChildForm* text = ActiveText();
    TCustomQuillopane& editor = *text->Editor;
    const int y = (2 - editor.TopRow()) * editor.LineHeight() + editor.LineHeight() / 2;
    QTest::mouseClick(editor.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(2, y));
    // Column 0 holds the file or function name and column 1 the line number.
    ASSERT_EQ(Rows(*tab->ListXdebug_Breakpoints), std::vector<std::string>{file});
    EXPECT_EQ(Rows(*tab->ListXdebug_Breakpoints, 1), std::vector<std::string>{"3"});
    EXPECT_EQ(editor.Store().Breakpoints().Count(), 1);

    // The input box, and the function the PHP assistant shows.
    boxes.Inputs = {"StrLen"};
    a->Act_Xdb_addbreak->trigger();
    // The box opened with an empty field. The name typed as StrLen is expected in lower case, both
    // in the list and in the command the peer receives.
    EXPECT_EQ(boxes.Queries, std::vector<std::string>{"Function breakpoint|Function|"});
    ASSERT_TRUE(form->PHPAssistant->ShowPHPFunctionByName("str_pad"));
    a->Act_Xdb_SelFuncBreak->trigger();
    EXPECT_EQ(Rows(*tab->ListXdebug_Breakpoints), (std::vector<std::string>{file, "strlen", "str_pad"}));
    EXPECT_EQ(peer.Finish(), 0) << peer.Errors();

    // Deleting the line breakpoint: the list and the gutter follow; the protocol says the session keeps it.
    tab->ListXdebug_Breakpoints->setCurrentItem(tab->ListXdebug_Breakpoints->topLevelItem(0));
    // The action depends on the list's current item, so the row is selected before it is checked
    // and triggered.
    ASSERT_TRUE(a->Act_Xdb_delbreak->isEnabled());
    a->Act_Xdb_delbreak->trigger();
    EXPECT_EQ(Rows(*tab->ListXdebug_Breakpoints), (std::vector<std::string>{"strlen", "str_pad"}));
    EXPECT_EQ(editor.Store().Breakpoints().Count(), 0);
    EXPECT_TRUE(tab->MemoXdebugProtocol->toPlainText().contains("running sessions keep it"));
}

// Ticks of a timer that came after more than limitMs of this thread's own time since the one before:
// the window did not answer for that long. The thread's time, not the clock's: a busy machine that
// leaves the process waiting is no fault of the window.
class TLateTicks {
public:
    // The limit is kept in nanoseconds, the unit of the thread clock: 100 ms becomes 100,000,000.
    // The long long factor matters, as 3000 ms would already overflow a 32-bit int.
    explicit TLateTicks(int limitMs) : limit_(limitMs * 1'000'000LL)
    {
        timer_.setInterval(10);
        // The timer fires from this thread's event loop, so a handler that holds the thread delays
        // the tick and its processor time shows up in the next difference. The lambda keeps this,
        // so the object must stay where it was built.
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const int64_t now = ThreadNanoseconds();
            if (now - last_ > limit_)
                ++Late;
            Longest = std::max(Longest, now - last_);
            last_ = now;
            ++Ticks;
            // Runs after last_ has been renewed, so what the callback itself costs is counted in
            // the next gap and a slow action is caught as well.
            if (OnTick)
                OnTick();
        });
        // Taken before the timer starts. From the initial 0 the first gap would include all the
        // processor time the thread had used before, and would be reported as late.
        last_ = ThreadNanoseconds();
        timer_.start();
    }
    int Late = 0, Ticks = 0;
    int64_t Longest = 0;
    std::function<void()> OnTick;

private:
    // This clock stands still while the thread sleeps or waits for the processor, so a blocking
    // wait is not counted as lateness. Seconds are widened to 64 bits before the multiplication: 2
    // s and 5 ns give 2,000,000,005.
    static int64_t ThreadNanoseconds()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    }
    QTimer timer_;
    const int64_t limit_;
    int64_t last_ = 0;
};

TEST_F(DebuggerTabTest, AFloodOfShortRepliesLeavesTheWindowAnsweringAndStopIsTaken)
{
    StartListening();
    // Every line that reaches the page is counted, before the page shows it.
    int64_t lines = 0, linesAtStop = -1;
    const auto shown = tab->Xdebugger.OnProtocol;
    // Counts first and shows afterwards, so a line is in the total even if the page drops it in
    // the flood.
    tab->Xdebugger.OnProtocol = [&](TCustomXdebug& x, const std::string& line) {
        ++lines;
        shown(x, line);
    };
    TLivePeer peer;
    peer.Start(port, "send ?init /srv/a.php\\n\nexpect option response_format 1\nexpect run\nsend +\\n+\\n\n"
                     "fill 400000 +\\n\nsend last\\n\nclose\n");
    TLateTicks ticks(100);
    // The user stops the listener while the replies pour in.
    ticks.OnTick = [&] {
        // The threshold makes sure the flood is well under way. The test of linesAtStop lets the
        // action fire once; a second trigger would toggle the listener on again.
        if (linesAtStop < 0 && lines > 50'000) {
            linesAtStop = lines;
            a->Act_xdebugactivate->trigger();
        }
    };
    EXPECT_EQ(peer.Finish(), 0) << peer.Errors();
    // Stopping the listener does not cut the running session, so the wait covers both the
    // session's end and the stop having been taken. The long limit allows for 400,000 replies on a
    // slow machine.
    ASSERT_TRUE(dbgtest::WaitUntil([&] { return Sessions() == 0 && linesAtStop >= 0; }, 120000)) << lines;
    EXPECT_EQ(ticks.Late, 0) << "the longest wait: " << ticks.Longest / 1'000'000 << " ms, of " << ticks.Ticks
                             << " ticks";
    // The stop was triggered from a timer tick, so a count below 300,000 shows that ticks got
    // through with at least a quarter of the flood still to come.
    EXPECT_LT(linesAtStop, 300'000) << "Stop waited for the flood";
    EXPECT_FALSE(tab->Xdebugger.Active());
    EXPECT_FALSE(a->Act_xdebugactivate->isChecked());
    // Everything the interpreter sent before it hung up was handled.
    EXPECT_GE(lines, 400'000);
    // The page shows a flood's last lines at its next turn, which may come after the session ended.
    EXPECT_TRUE(dbgtest::WaitUntil(
        [&] { return tab->MemoXdebugProtocol->toPlainText().split('\n').contains("last"); }, 10000));
}

// The pictures of the session states and the variable types: drawn, each its own, on the menu and the tree.
TEST_F(DebuggerTabTest, SessionAndTypePicturesAreDrawn)
{
    StartListening();
    const TImageList& images = a->Images();
    // One pixel that is not fully transparent is enough; a blank placeholder would have none.
    const auto painted = [](const QImage& image) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 0)
                    return true;
        return false;
    };
    std::vector<QImage> pictures;
    for (int index = 125; index <= 139; ++index) {
        ASSERT_TRUE(images.Valid(index)) << index;
        const QImage image = images.Image(index).toImage();
        EXPECT_TRUE(painted(image)) << index;
        // Each picture is compared with those before it, which covers every pair once. Position 0
        // in the vector is picture 125, hence the sum in the message.
        for (size_t other = 0; other < pictures.size(); ++other)
            EXPECT_NE(image, pictures[other]) << index << " looks like " << 125 + other;
        pictures.push_back(image);
    }
    // QImage comparison includes the size, so this relies on the list's pictures being 16 by 16 as
    // well.
    const auto picture = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage(); };
    EXPECT_EQ(picture(tab->menu_xdebugsessions->menuAction()->icon()), images.Image(126).toImage()) << "no session";

    const std::string file = File("t.php", "<?php\n$x = 1;\n");
    TLivePeer peer;
    // Waiting for the kill keeps the session alive and stopped while the icons are compared.
    peer.Start(port, StoppedAt(file, 2, "main") + "expect kill\nexpect-close\n");
    ASSERT_TRUE(dbgtest::WaitUntil([&] { return Stopped(1); }));
    EXPECT_EQ(picture(tab->menu_xdebugsessions->menuAction()->icon()), images.Image(131).toImage()) << "stopped";
    ASSERT_EQ(tab->TreeXdebug_Locals->model()->rowCount(), 1);
    const QModelIndex row = tab->TreeXdebug_Locals->model()->index(0, 0);
    EXPECT_EQ(picture(row.data(Qt::DecorationRole).value<QIcon>()), images.Image(135).toImage()) << "int";
    a->Act_Xdb_kill->trigger();
    EXPECT_EQ(peer.Finish(), 0) << peer.Errors();
}

TEST(DebuggerConnections, AddressesTakenAndRefused)
{
    struct Case {
        const char* text;
        bool peer, listen;
    };
    // The machine's addresses are given here, so the results do not depend on where the test runs.
    const std::vector<std::string> local = {"192.0.2.10", "fe80::1"};
    const Case cases[] = {
        {"127.0.0.1", true, true},      {"127.0.0.5", true, true},  {"::1", true, true},
        {"0.0.0.0", true, true},        {"::", true, true},         {"192.0.2.10", true, true},
        {"fe80::1", true, true},        {"192.0.2.11", true, false}, {"2001:db8::5", true, false},
        {"::ffff:192.0.2.1", true, false}, {"localhost", false, false}, {"1.2.3", false, false},
        {"192.0.2.300", false, false},  {"host.example", false, false}, {"fe80::1%eth0", false, false},
        {" 10.0.0.1", false, false},
    };
    for (const Case& c : cases) {
        // A null result means accepted; anything else is the reason for refusal.
        EXPECT_EQ(DebuggerPeerError(c.text) == nullptr, c.peer) << c.text;
        EXPECT_EQ(DebuggerAddrError(c.text, &local) == nullptr, c.listen) << c.text;
    }
    EXPECT_EQ(DebuggerAddrError("", &local), nullptr) << "blank is loopback";
}

TEST_F(DebuggerTabTest, TheConnectionsDialogChecksWritesAndMovesTheListener)
{
    StartListening();
    TDir2URLCollectionItem& entry = form->Dir2URLs->Add();
    entry.Directory = files.file("site/");
    entry.ServerPath = "/srv/www/";
    entry.IP = "192.0.2.7";
    // With the user's own list empty, what the listener accepts besides loopback can come from the
    // directory map alone.
    form->ManualOptions->AllowedPeers = {};
    tab->UpdateDebuggerPeers();
    EXPECT_EQ(tab->Xdebugger.AllowedPeers(), std::vector<std::string>{"192.0.2.7"}) << "the map's servers are taken";

    int round = 0;
    // The recorded box opens no window, so the active modal widget is still the dialog beneath it.
    // Rejecting it ends the dialog's loop; otherwise the trigger in fill would not return after a
    // wrong entry.
    boxes.OnBox = [&] {
        auto* dialog = qobject_cast<TDebuggerConnectionsForm*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->reject();
    };
    const auto fill = [&](const char* addr, const char* peers) {
        // Queued before the action is triggered, because the trigger returns once the dialog has
        // closed; the timer fires inside the dialog's own loop. The captured references stay
        // valid, as fill is still on the stack then.
        QTimer::singleShot(0, [&, addr, peers] {
            auto* dialog = qobject_cast<TDebuggerConnectionsForm*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_TRUE(dialog->MemoMapPeers->isReadOnly());
            EXPECT_EQ(dialog->MemoMapPeers->toPlainText(), "192.0.2.7");
            dialog->EditAddr->setText(addr);
            dialog->MemoAllowedPeers->setPlainText(peers);
            // Counts the dialogs actually filled in. If one had not opened, the later checks could
            // pass on old values, so the total of 3 is checked at the end.
            ++round;
            QTest::keyClick(dialog->EditAddr, Qt::Key_Return);
        });
        tab->Act_Xdb_Connections->trigger();
    };
    // A wrong entry: a box, and the dialog stays (the box's user then cancels it); nothing is written.
    fill("127.0.0.1", "192.0.2.20\nnot-an-address");
    EXPECT_EQ(boxes.Texts, std::vector<std::string>{"\"not-an-address\" is not an IPv4 or IPv6 address."});
    fill("203.0.113.9", "");
    ASSERT_EQ(boxes.Texts.size(), 2u);
    EXPECT_EQ(boxes.Texts[1], "\"203.0.113.9\" is not an address of this machine.");
    // Refused entries leave the options as they were, including the first, valid peer of the wrong
    // list.
    EXPECT_EQ(form->ManualOptions->Addr, "127.0.0.1");
    boxes.OnBox = nullptr;

    // Good entries: written at once, the listener moved to the new address, the peers taken.
    fill("::1", "192.0.2.20\n2001:db8::5\n192.0.2.20");
    EXPECT_EQ(round, 3);
    // Read back from disk, to show that the dialog writes by itself without waiting for the
    // program to close.
    const TIniFile ini(Conf("manconf.ini"));
    EXPECT_EQ(ini.ReadString("Debugger", "Addr", ""), "::1");
    // The repeated peer is kept once, in its first place. The listener's list then has the user's
    // peers first and the map's servers after them.
    EXPECT_EQ(form->ManualOptions->AllowedPeers, (std::vector<std::string>{"192.0.2.20", "2001:db8::5"}));
    EXPECT_EQ(tab->Xdebugger.AllowedPeers(), (std::vector<std::string>{"192.0.2.20", "2001:db8::5", "192.0.2.7"}));
    EXPECT_EQ(tab->Xdebugger.Addr(), "::1");
    // A machine without IPv6 cannot listen on ::1. The setting is kept all the same, and the test
    // then checks that the tool tip and the protocol page report the failure.
    const bool ipv6 = tab->Xdebugger.Active();
    if (ipv6) {
        EXPECT_EQ(a->Act_xdebugactivate->toolTip().toStdString(), "Listening on ::1:" + std::to_string(port));
        TLivePeer peer;
        peer.Start(port, "send ?init /srv/a.php\\n\nexpect option response_format 1\nclose\n", "::1");
        EXPECT_EQ(peer.Finish(), 0) << peer.Errors();
    } else {
        EXPECT_EQ(a->Act_xdebugactivate->toolTip().toStdString(), "Not listening");
        EXPECT_TRUE(tab->MemoXdebugProtocol->toPlainText().contains("Not listening on ::1:"));
    }
    EXPECT_TRUE(tab->MemoXdebugProtocol->toPlainText().contains("accepted peers: loopback 192.0.2.20 2001:db8::5 192.0.2.7"));
    a->Act_xdebugactivate->trigger();
    EXPECT_FALSE(tab->Xdebugger.Active());
    EXPECT_FALSE(a->Act_xdebugactivate->isChecked());
    EXPECT_EQ(a->Act_xdebugactivate->toolTip(), "Not listening");
}

} // namespace debugtab
