/*
 * Drives the debugger component through whole sessions and compares the events it raises and the
 * commands it sends with expected lists. Recorder turns events into text, and a fixture script
 * supplies both the peer's input and the expected outcome. The same cases run twice: through a
 * fake transport, with the input cut at every position, and over a real socket. With the fake
 * transport, removing a lost session is queued until RunPosted, so the test decides when it goes.
 * The remaining tests cover breakpoints, serials, destruction, nesting and the listening settings.
 */
#include "fake_transport.h"
#include "integrations/debugger/custom_xdebug_qt.h"
#include "peer/peer_escape.h"
#include "socket_harness.h"
#include "variable_text.h"
#include "test_support.h"
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using dbgtest::Describe;
using dbgtest::Path;

// The component's events as lines; a driver can act on them after they are written down.
struct Recorder {
    std::vector<std::string> lines;
    std::vector<std::string> protocol;
    int started = 0, destroyed = 0;
    // Called from inside the component's event, so a command it gives runs while the component is
    // still handling that event. It may be empty.
    std::function<void(const std::string& event, TXdebugSession& session)> driver;

    void Attach(TCustomXdebug& x)
    {
        // A local that ends with Attach, so the handlers below take copies of it; the copies still
        // point to this Recorder, which must therefore stay where it is. A line is the event, the
        // session's serial and the details, such as "update 1 state=3".
        const auto line = [this](TXdebugSession& s, const std::string& what, const std::string& event) {
            lines.push_back(event + " " + std::to_string(s.Serial()) + what);
            if (driver)
                driver(event, s);
        };
        x.OnSessionStart = [=, this](TCustomXdebug&, TXdebugSession& s) {
            ++started;
            line(s, "", "start");
        };
        x.OnSessionUpdate = [=](TCustomXdebug&, TXdebugSession& s) {
            std::string what = " state=" + std::to_string(s.State());
            // While the script is unknown, the update line holds the state alone.
            if (!s.ScriptName().empty())
                what += " script=" + s.ScriptName() + " local=" + s.LocalScriptName();
            line(s, what, "update");
        };
        // The bool is left as it came, so the reply is read on; setting it to false would stop
        // that. An action with command 0 is written as "0" instead of being looked up as a word.
        x.OnActionFinished = [=](TCustomXdebug&, TXdebugSession& s, TXdebugAction& a, bool&) {
            line(s, " " + std::string(a.Command ? XdebugCommandWord(a.Command) : "0") + " " + std::to_string(a.Status),
                 "finished");
        };
        x.OnSessionStop = [=](TCustomXdebug&, TXdebugSession& s, const TXdebugBreak& b) {
            line(s, " " + b.ServerFileName + ":" + std::to_string(b.Line) + " -> " + b.LocalFileName + " [" + b.Text + "]",
                 "stop");
        };
        x.OnSessionSignal = [=](TCustomXdebug&, TXdebugSession& s, const TXdebugSignal& g) {
            line(s, " code=" + std::to_string(g.Code) + " " + g.Type + ": " + g.Message + " at " + g.LocalFileName + ":" +
                        std::to_string(g.Line),
                 "signal");
        };
        // Frames are separated by " | ". One frame of session 1 gives, for example, "backtrace 1 0
        // f() a.php:3": the serial comes first, then the level.
        x.OnSessionBacktraceUpdate = [=](TCustomXdebug&, TXdebugSession& s) {
            std::string frames;
            for (int i = 0; i < s.Backtrace().Count(); ++i) {
                const TXdebugTraceItem& f = s.Backtrace().Items(i);
                frames += (i ? " | " : " ") + std::to_string(f.Level) + " " + f.Functionname + "(" + f.Functionparams +
                          ") " + f.Filename + ":" + std::to_string(f.LineNo);
            }
            line(s, frames, "backtrace");
        };
        x.OnSessionVariablesUpdate = [=](TCustomXdebug&, TXdebugSession& s) {
            std::string vars;
            for (int i = 0; i < s.Locals().Count(); ++i)
                vars += " " + Describe(*s.Locals().Items(i));
            line(s, vars, "variables");
        };
        // The path places a member under its parents. Its own members are left out, unlike in the
        // variables line, where Describe writes them all.
        x.OnSessionVariableUpdate = [=](TCustomXdebug&, TXdebugSession& s, TPHPVariable& v) {
            line(s, " " + Path(v) + ":" + PHPVariableTypeName(v.Type) + "=" + v.Value, "variable");
        };
        x.OnSessionClose = [=](TCustomXdebug&, TXdebugSession& s) { line(s, "", "close"); };
        x.OnSessionDestroy = [=, this](TCustomXdebug&, TXdebugSession& s) {
            ++destroyed;
            line(s, "", "destroy");
        };
        // Kept apart from lines, so comparing events with a fixture ignores the protocol traffic.
        x.OnProtocol = [this](TCustomXdebug&, const std::string& data) { protocol.push_back(data); };
        // The site's folder on the server and here.
        x.OnRequestLocalFilename = [](TCustomXdebug&, const std::string&, std::string& name) {
            // The prefix is 9 characters long, so /srv/www/a.php becomes /home/u/site/a.php. A
            // name outside the folder stays as it is.
            if (name.starts_with("/srv/www/"))
                name = "/home/u/site/" + name.substr(9);
        };
        x.OnRequestServerFilename = [](TCustomXdebug&, const std::string&, std::string& name) {
            // The reverse mapping, with a prefix of 13 characters.
            if (name.starts_with("/home/u/site/"))
                name = "/srv/www/" + name.substr(13);
        };
    }
};

// A peer script read for feeding directly: what the peer sends, what it expects, the events.
struct Fixture {
    // The text as read, kept for handing to the real peer; the fields below are its decoded parts.
    std::string script;
    std::string input;
    std::vector<std::string> expectedSent;
    bool expectsClose = false;
    std::vector<std::string> events;
};

// Sorts the script's lines by their prefix and skips those of other kinds. The sends are joined
// into one input, so their order relative to the expected commands is lost: a direct run feeds
// everything without waiting for a command.
Fixture LoadFixture(const std::string& name)
{
    Fixture f;
    f.script = bmtest::ReadFileBytes(std::string(BM_TEST_DATA) + "/" + name);
    std::istringstream in(f.script);
    std::string line;
    while (std::getline(in, line)) {
        if (line.starts_with("#= "))
            f.events.push_back(line.substr(3));
        else if (line.starts_with("send "))
            f.input += dbgtest::PeerUnescape(line.substr(5));
        else if (line.starts_with("expect "))
            f.expectedSent.push_back(dbgtest::PeerUnescape(line.substr(7)));
        else if (line == "expect-close")
            f.expectsClose = true;
    }
    return f;
}

using dbgtest::Listen;

using Setup = std::function<void(TCustomXdebug& x, Recorder& r)>;

// Copies of the results, valid after the component and its connection are gone.
struct DirectRun {
    std::vector<std::string> events;
    std::vector<std::string> sent;
    bool disconnected = false;
};

// Plays one session from connecting to removal, with the input arriving in the given pieces. Setup
// runs before the connection is made, so breakpoints it adds are already listed when the session
// starts.
DirectRun RunDirectly(const Setup& setup, const std::vector<std::string>& pieces)
{
    Recorder r; // outlives the component, whose end raises events
    auto owned = std::make_unique<TFakeServer>();
    // Taken before ownership moves into the component; the server stays at the same address, so
    // the reference holds as long as x does.
    TFakeServer& server = *owned;
    TCustomXdebug x(std::move(owned));
    r.Attach(x);
    setup(x, r);
    TFakeConnection* c = server.Connect();
    for (const std::string& piece : pieces)
        c->Receive(piece);
    DirectRun run;
    // Read before the loss is carried out, so that c is not touched after the queued removal has
    // run.
    run.sent = c->sent;
    run.disconnected = c->disconnected;
    server.Lose(*c);
    // Without this the removal would still be waiting and its events would be missing from the
    // lines.
    server.RunPosted();
    // Copied while x is alive, so nothing its destruction raises gets into the result.
    run.events = r.lines;
    return run;
}

// Two breakpoints set before the interpreter connects, then the first stop is continued.
void TwoBreakpointsThenCont(TCustomXdebug& x, Recorder& r)
{
    x.AddLineBreakpoint("/home/u/site/a.php", 3);
    x.AddFunctionBreakpoint("MyFunc");
    // Waits for the locals instead of acting at the stop event, so the data belonging to the stop
    // has been read before the script goes on.
    r.driver = [](const std::string& event, TXdebugSession& s) {
        if (event == "variables" && s.State() == ssStopped && s.Locals().Count() > 0)
            s.Cont();
    };
}

// For cases where the session runs through without any action from a handler.
void Nothing(TCustomXdebug&, Recorder&) {}

// The first time event comes with the session in state, act on it.
Setup OnceOn(std::string event, uint8_t state, void (*act)(TXdebugSession&))
{
    // The outer function makes a new driver with done=false for each run, which lets one case
    // serve every split. Event, state and act are copied because OnceOn has returned by then.
    return [=](TCustomXdebug&, Recorder& r) {
        r.driver = [=, done = false](const std::string& e, TXdebugSession& s) mutable {
            if (e == event && s.State() == state && !done) {
                // Set before acting, since act may raise the same event again and reach this
                // driver while it is still running.
                done = true;
                act(s);
            }
        };
    };
}

// A script and what to prepare before its session starts; setup is called again for every run.
struct SessionCase {
    const char* fixture;
    Setup setup;
};

const std::vector<SessionCase>& SessionCases()
{
    // Built at the first call and shared by both fixture tests. No run leaves state in it, because
    // the drivers are stored in the run's own Recorder.
    static const std::vector<SessionCase> cases = {
        {"init_status.peer", TwoBreakpointsThenCont},
        {"init_prompted.peer", TwoBreakpointsThenCont},
        {"break_forms.peer", Nothing},
        {"signal_stack.peer", Nothing},
        {"fatal.peer", OnceOn("update", ssFatalError, [](TXdebugSession& s) { s.Run(); })},
        {"run_fails.peer", OnceOn("variables", ssStopped, [](TXdebugSession& s) { s.Run(); })},
        {"kill_in_stop.peer",
         [](TCustomXdebug&, Recorder& r) {
             // Ends the session from within its own stop event, while the component is still busy
             // with that stop.
             r.driver = [](const std::string& event, TXdebugSession& s) {
                 if (event == "stop")
                     s.Kill();
             };
         }},
        {"close_mid_reply.peer", Nothing},
        {"text_before_init.peer", Nothing},
        {"breakpoint_with_lf.peer",
         [](TCustomXdebug& x, Recorder& r) {
             // The name holds a line feed, so the breakpoint is listed but no break command may
             // appear among those sent.
             r.driver = [&x](const std::string& event, TXdebugSession& s) {
                 if (event == "variables" && s.State() == ssStopped && s.Locals().Count() > 0)
                     x.AddLineBreakpoint("/home/u/site/x\nrun.php", 1);
             };
         }},
    };
    return cases;
}

TEST(XdebugSession, FixturesFedDirectlyInEverySplit)
{
    for (const SessionCase& c : SessionCases()) {
        const Fixture f = LoadFixture(c.fixture);
        // The undivided input comes first: if this fails, the fixture itself disagrees and not the
        // joining of pieces.
        const DirectRun whole = RunDirectly(c.setup, {f.input});
        EXPECT_EQ(whole.events, f.events) << c.fixture;
        EXPECT_EQ(whole.sent, f.expectedSent) << c.fixture;
        EXPECT_EQ(whole.disconnected, f.expectsClose) << c.fixture;
        // Starts at 1 and ends before the size, so neither half is empty: an input of 100 bytes
        // gives 99 runs. The asserts end the test at the first bad position instead of reporting
        // each one.
        for (size_t at = 1; at < f.input.size(); ++at) {
            const DirectRun split = RunDirectly(c.setup, {f.input.substr(0, at), f.input.substr(at)});
            ASSERT_EQ(split.events, f.events) << c.fixture << " split at " << at;
            ASSERT_EQ(split.sent, f.expectedSent) << c.fixture << " split at " << at;
        }
        // The extreme case, where each line and tag arrives in single bytes.
        std::vector<std::string> bytes;
        for (const char ch : f.input)
            bytes.emplace_back(1, ch);
        EXPECT_EQ(RunDirectly(c.setup, bytes).events, f.events) << c.fixture << " byte by byte";
    }
}

TEST(XdebugSession, FixturesOverTheSocket)
{
    for (const SessionCase& c : SessionCases()) {
        const Fixture f = LoadFixture(c.fixture);
        // Both packet settings must give the same events, each with a new component and Recorder,
        // so serials start over as the fixture expects.
        for (const int packet : {0, 1}) {
            Recorder r;
            TXdebug x;
            r.Attach(x);
            c.setup(x, r);
            const int port = Listen(x);
            ASSERT_NE(port, 0);
            // The peer gets the script with its expect lines, so the commands are judged by its
            // exit code instead of being compared here. started > 0 is needed because 0 == 0 would
            // end the wait before any session was made.
            const dbgtest::PeerResult result =
                dbgtest::RunPeer(port, "packet " + std::to_string(packet) + "\n" + f.script, "127.0.0.1",
                                 [&] { return r.started > 0 && r.destroyed == r.started; });
            EXPECT_TRUE(result.finished) << c.fixture;
            EXPECT_EQ(result.exitCode, 0) << c.fixture << ": " << result.errors;
            EXPECT_EQ(r.lines, f.events) << c.fixture << ", packets of " << packet;
        }
    }
}

TEST(XdebugSession, ABreakpointWithALineFeedStaysListedAndIsNotSent)
{
    Recorder r; // outlives the component, whose end raises events
    auto owned = std::make_unique<TFakeServer>();
    TFakeServer& server = *owned;
    TCustomXdebug x(std::move(owned));
    r.Attach(x);
    TFakeConnection* c = server.Connect();
    c->Receive("?init /srv/www/a.php\n");
    // Drops the commands the init led to, so that the check below speaks of the breakpoint alone.
    c->sent.clear();
    // Commands are lines, so the line feed would end this one early and turn "run.php:1" into a
    // second command.
    x.AddLineBreakpoint("/home/u/site/x\nrun.php", 1);
    EXPECT_TRUE(c->sent.empty());
    EXPECT_EQ(x.BreakpointCount(), 1);
    EXPECT_EQ(r.protocol.back(), "Command \"break\" not sent: its arguments hold a line break or NUL");
}

TEST(XdebugSession, BreakpointsGoToEverySessionTheLaterFirst)
{
    auto owned = std::make_unique<TFakeServer>();
    TFakeServer& server = *owned;
    TCustomXdebug x(std::move(owned));
    TFakeConnection* first = server.Connect();
    TFakeConnection* second = server.Connect();
    std::vector<std::string> order;
    x.OnProtocol = [&](TCustomXdebug&, const std::string& line) { order.push_back(line); };
    // The function name goes out in lower case.
    x.AddFunctionBreakpoint("Str_Replace");
    EXPECT_EQ(order, (std::vector<std::string>{">break str_replace", ">break str_replace"}));
    EXPECT_EQ(first->sent, std::vector<std::string>{"break str_replace"});
    EXPECT_EQ(second->sent, std::vector<std::string>{"break str_replace"});
    EXPECT_EQ(x.Sessions().Items(1)->Connection(), second);

    // The same line twice: one entry, sent twice. A Windows-style name is sent with "|" and "/".
    TXdebugBreakpoint* b = x.AddLineBreakpoint("C:\\web\\a.php", 4);
    // The same file and line give back the existing entry. The count of 2 is the function plus
    // this line, while three commands went out: one for the function and two for the line.
    EXPECT_EQ(x.AddLineBreakpoint("C:\\web\\a.php", 4), b);
    EXPECT_EQ(x.BreakpointCount(), 2);
    // With the drive's colon replaced, the only colon left is the one before the line number.
    EXPECT_EQ(first->sent.back(), "break C|/web/a.php:4");
    EXPECT_EQ(first->sent.size(), 3u);

    // Toggling removes it and sends nothing; toggling again adds and sends it.
    x.ToggleBreakpoint("C:\\web\\a.php", 4);
    EXPECT_EQ(x.BreakpointCount(), 1);
    EXPECT_EQ(first->sent.size(), 3u);
    x.ToggleBreakpoint("C:\\web\\a.php", 4);
    EXPECT_EQ(x.BreakpointCount(), 2);
    EXPECT_EQ(first->sent.size(), 4u);
    // A line of -1 toggles nothing, neither adding an entry nor removing one.
    x.ToggleBreakpoint("C:\\web\\a.php", -1);
    EXPECT_EQ(x.BreakpointCount(), 2);

    // Deleting tells no session.
    x.DeleteBreakpoint(x.Breakpoints(0));
    EXPECT_EQ(x.BreakpointCount(), 1);
    EXPECT_EQ(first->sent.size(), 4u);
    // Entries keep the order in which they were added: the function was first, so the line
    // breakpoint has moved up.
    EXPECT_EQ(x.Breakpoints(0)->Kind, bkLine);
}

TEST(XdebugSession, SerialsAreNeverReused)
{
    auto owned = std::make_unique<TFakeServer>();
    TFakeServer& server = *owned;
    TCustomXdebug x(std::move(owned));
    TFakeConnection* a = server.Connect();
    // Noted now, because the session no longer exists after the queued removal.
    const uint64_t first = x.Sessions().Items(0)->Serial();
    server.Lose(*a);
    server.RunPosted();
    EXPECT_EQ(x.Sessions().Count(), 0);
    EXPECT_EQ(x.Sessions().FindBySerial(first), nullptr);
    server.Connect();
    // Greater, not merely different: a serial kept from an ended session can never find a later
    // one.
    EXPECT_GT(x.Sessions().Items(0)->Serial(), first);
    EXPECT_EQ(x.Sessions().FindBySerial(x.Sessions().Items(0)->Serial()), x.Sessions().Items(0));
}

TEST(XdebugSession, FreeingTheComponentWithTwoLiveSessions)
{
    // Declared outside the block, so its lines can still be read once the component has been
    // destroyed.
    Recorder r;
    {
        auto owned = std::make_unique<TFakeServer>();
        TFakeServer& server = *owned;
        TCustomXdebug x(std::move(owned));
        r.Attach(x);
        server.Connect()->Receive("?init /srv/www/a.php\n+\n");
        // Leaves the second session in the middle of a reply, with its XML unfinished.
        server.Connect()->Receive("?init /srv/www/b.php\n<xdebug><show>");
        x.Sessions().Items(0)->Kill(); // its removal is still queued when the component goes
        // Whatever follows comes from the destruction alone.
        r.lines.clear();
    }
    // One destroy for each session and no close. The removal queued for the first must not add a
    // second destroy.
    EXPECT_EQ(r.lines, (std::vector<std::string>{"destroy 1", "destroy 2"}));
}

TEST(XdebugSession, AHandlerCanStopTheReadingOfAReply)
{
    Recorder r; // outlives the component, whose end raises events
    auto owned = std::make_unique<TFakeServer>();
    TFakeServer& server = *owned;
    TCustomXdebug x(std::move(owned));
    r.Attach(x);
    // Replaces the handler set by Attach. With process false the init reply is not read any
    // further, so the script name stays empty.
    x.OnActionFinished = [](TCustomXdebug&, TXdebugSession&, TXdebugAction&, bool& process) { process = false; };
    server.Connect()->Receive("?init /srv/www/a.php\n");
    EXPECT_EQ(x.Sessions().Items(0)->ScriptName(), "");
}

TEST(XdebugSession, ADeeplyNestedReplyIsReadWithinTheCap)
{
    auto owned = std::make_unique<TFakeServer>();
    TFakeServer& server = *owned;
    TCustomXdebug x(std::move(owned));
    TFakeConnection* c = server.Connect();
    // The two + lines answer the commands that follow the init, so that the next reply belongs to
    // the show-local sent below.
    c->Receive("?init /srv/www/a.php\n+\n+\n");
    std::string reply = "<xdebug><show><var name=\"deep\"><array>";
    // None of these elements is closed. Reading 100000 levels by recursion could exhaust the
    // stack, so the depth has to be limited.
    for (int i = 0; i < 100000; ++i)
        reply += "<var name=\"a\"><array>";
    reply += "</show></xdebug>\n?cmd\n";
    c->SendCommand(xcShowLocal, "");
    c->Receive(reply);
    TXdebugSession& s = *x.Sessions().Items(0);
    ASSERT_EQ(s.Locals().Count(), 1);
    int depth = 0;
    // Counts the variables that have members; the innermost one has none and is not counted.
    for (TPHPVariable* v = s.Locals().Items(0); v->Count() > 0; v = v->Items(0))
        ++depth;
    // The bounds accept 201 to 255, so the test does not depend on the exact cap.
    EXPECT_GT(depth, 200);
    EXPECT_LT(depth, 256);
}

TEST(XdebugSession, ListeningProperties)
{
    TXdebug x;
    EXPECT_EQ(x.Addr(), "127.0.0.1");
    EXPECT_EQ(x.Port(), 17869);
    EXPECT_TRUE(x.ScriptAutoStart);
    // A blank address is ignored, while blanks around a real one are trimmed, as the next call
    // shows.
    x.SetAddr("   ");
    EXPECT_EQ(x.Addr(), "127.0.0.1");
    x.SetAddr("  0.0.0.0\t");
    EXPECT_EQ(x.Addr(), "0.0.0.0");
    // 32768 is the first port above the range the harness picks from; the others are zero,
    // negative or too large for a port.
    for (const int bad : {0, 70000, -5, 32768}) {
        x.SetPort(bad);
        EXPECT_EQ(x.Port(), 17869) << bad;
    }
    x.SetPort(9000);
    EXPECT_EQ(x.Port(), 9000);

    // A port another program holds: not active, nothing shown.
    x.SetAddr("127.0.0.1");
    TXdebug other;
    const int port = Listen(other);
    ASSERT_NE(port, 0);
    x.SetPort(port);
    x.SetActive(true);
    EXPECT_FALSE(x.Active());
    // Frees the port, so the same component can be activated after all: a failed attempt does not
    // block a later one.
    other.SetActive(false);
    EXPECT_FALSE(other.Active());
    x.SetActive(true);
    EXPECT_TRUE(x.Active());
    EXPECT_EQ(x.Server().Addr, "127.0.0.1");
}

TEST(XdebugSession, ARefusedPeerOverTheSocketMakesNoSession)
{
    Recorder r;
    TXdebug x;
    r.Attach(x);
    // Listening on loopback still works; only the connecting peer is turned away.
    x.Server().AllowLoopback = false;
    const int port = Listen(x);
    ASSERT_NE(port, 0);
    const dbgtest::PeerResult result =
        dbgtest::RunPeer(port, "send ?init /srv/www/a.php\\n\nexpect-close\n", "127.0.0.1", [&] { return !r.protocol.empty(); });
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(r.started, 0);
    EXPECT_EQ(r.protocol, std::vector<std::string>{"Refused a connection from 127.0.0.1"});
}

TEST(XdebugSession, AnAllowedV6PeerOverTheSocket)
{
    Recorder r;
    TXdebug x;
    r.Attach(x);
    x.SetAddr("::1");
    const int port = Listen(x);
    // No port could be opened in 200 attempts, which is taken as a machine without IPv6 loopback,
    // so the test is skipped, not failed.
    if (port == 0)
        GTEST_SKIP() << "no IPv6 loopback here";
    const dbgtest::PeerResult result = dbgtest::RunPeer(
        port, "send ?init /srv/www/a.php\\n\nexpect option response_format 1\nexpect run\nclose\n", "::1",
        [&] { return r.destroyed == 1; });
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(r.started, 1);
}

TEST(XdebugSession, OverlongInputOverTheSocket)
{
    Recorder r;
    TXdebug x;
    r.Attach(x);
    const int port = Listen(x);
    ASSERT_NE(port, 0);
    // 17825792 bytes are 17 MiB without a line end, 1 MiB over the limit, so the component has to
    // hang up by itself.
    const std::string script = "send ?init /srv/www/a.php\\n\nexpect option response_format 1\nexpect run\n"
                               "fill 17825792 a\nexpect-close\n";
    const dbgtest::PeerResult result = dbgtest::RunPeer(port, script, "127.0.0.1", [&] { return r.destroyed == 1; });
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    // Searched for anywhere, because the list also holds the ordinary traffic.
    EXPECT_NE(std::find(r.protocol.begin(), r.protocol.end(),
                        "Connection from 127.0.0.1 closed: a line is longer than 16 MiB"),
              r.protocol.end());
    // An overlong line still ends the session in the usual way, with destroy as its last event.
    EXPECT_EQ(r.lines.back(), "destroy 1");
}

} // namespace
