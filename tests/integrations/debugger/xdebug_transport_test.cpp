/*
 * Checks which events the debugger transport raises, in which order, what it writes to the peer
 * and when a connection goes away. A table pairs raw input with its expected log and runs twice:
 * through an in-memory fake cut at every position, and through a real Qt socket server with a
 * scripted peer. EventLog turns each callback into a line of text, so whole sessions compare as
 * string vectors; it must be attached before the peer connects, because the connect handler also
 * sends the case's commands. With the fake server a closed connection stays until RunPosted runs
 * the queued call, so tests read the connection before that and the final log after it. The last
 * tests cover listening and the choice of peers to accept.
 */
#include "fake_transport.h"
#include "integrations/debugger/xdebug_tcp_server_qt.h"
#include "socket_harness.h"
#include <QHostAddress>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

// Spells out CR and LF so that a log line stays on one line: "a", CR, LF becomes five characters.
// Everything else passes through unchanged, NUL included, so expectations must hold the raw NUL
// byte.
std::string Visible(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// Every event of a server as one line of text.
struct EventLog {
    std::vector<std::string> lines;
    // Sent in this order from inside the connect handler, so the actions are already waiting when
    // the first input arrives. Fill it before the peer connects.
    std::vector<std::pair<uint8_t, std::string>> sendOnConnect;
    bool disconnected = false;

    // The handlers capture this object's address, so it must not move while the server can still
    // raise events. Handlers set earlier are replaced.
    void Attach(TXdebugTCPServer& server)
    {
        server.OnClientConnected = [this](TXdebugTCPServer&, TXdebugTCPConnection& c) {
            // Logged before the commands go out, because Expected puts the connect line ahead of
            // the lines for sent commands.
            lines.push_back("connected " + c.PeerAddress());
            for (const auto& [command, arguments] : sendOnConnect)
                c.SendCommand(command, arguments);
        };
        server.OnClientStateChanged = [this](TXdebugTCPServer&, TXdebugTCPConnection& c) {
            lines.push_back("state " + std::to_string(c.State()));
        };
        server.OnClientActionFinished = [this](TXdebugTCPServer&, TXdebugTCPConnection&, TXdebugAction& a) {
            // A reply nobody asked for arrives as an action with command 0, which is printed as
            // "0" instead of being looked up as a word. A finished bt with status 2 and no text
            // reads "finished bt 2 []".
            lines.push_back("finished " + std::string(a.Command ? XdebugCommandWord(a.Command) : "0") + " " +
                            std::to_string(a.Status) + " [" + Visible(a.Response) + "]");
        };
        server.OnClientProtocol = [this](TXdebugTCPServer&, TXdebugTCPConnection*, const std::string& line) {
            lines.push_back("protocol " + Visible(line));
        };
        server.OnClientDisconnected = [this](TXdebugTCPServer&, TXdebugTCPConnection&) {
            lines.push_back("disconnected");
            disconnected = true;
        };
    }
};

// A fake server with its log and one connected peer.
struct Logged {
    TFakeServer server;
    EventLog log;
    TFakeConnection* c;
    // The comma operator attaches the log before connecting, so the connect event is caught. This
    // works because c is declared last: members are initialised in declaration order, and server
    // and log must exist first. The same order decides the names in the tests' structured
    // bindings.
    Logged() : c((log.Attach(server), server.Connect())) {}
};

// A row lists only what its input causes; Expected adds the connect, sent-command and disconnect
// lines around it.
struct LineCase {
    const char* what;
    std::vector<std::pair<uint8_t, std::string>> commands; // sent when the peer connects
    std::string input;
    std::vector<std::string> events; // after the connection and the sent commands
};

// Reply text is logged at once and gathered with CR LF after each line, so a line that already
// ended in CR shows CR CR LF. A status or prompt line is logged after the events it causes: with
// bt and run waiting, "+" first finishes bt with status 2 and then appears itself, and the ?cmd
// after it sets state 2 but leaves run waiting. A "-" gives status 3 instead.
const std::vector<LineCase>& LineCases()
{
    // Static because callers get a reference and loop over it.
    static const std::vector<LineCase> cases = {
        {"a status line, then a command prompt finishes nothing more", {{xcBt, ""}, {xcRun, ""}}, "+\n?cmd\n",
         {"finished bt 2 []", "protocol +", "state 2", "protocol ?cmd"}},
        {"a command prompt after reply text finishes the oldest action", {{xcBt, ""}}, "<xdebug/>\n?cmd\n",
         {"protocol <xdebug/>", "state 2", "finished bt 2 [<xdebug/>\\r\\n]", "protocol ?cmd"}},
        {"an error status", {{xcRun, ""}}, "-\n?cmd\n",
         {"finished run 3 []", "protocol -", "state 2", "protocol ?cmd"}},
        {"unasked reply text makes a command-0 action", {}, "<a/>\n<b/>\n+\n",
         {"protocol <a/>", "protocol <b/>", "finished 0 2 [<a/>\\r\\n<b/>\\r\\n]", "protocol +"}},
        {"the init prompt with a path", {}, "?init /srv/www/a.php\n",
         {"state 1", "finished 0 2 [<xdebug><phpself>/srv/www/a.php</phpself></xdebug>]",
          "protocol ?init /srv/www/a.php"}},
        {"the init prompt finishes no waiting command", {{xcBt, ""}}, "?init /a.php\n+\n",
         {"state 1", "finished 0 2 [<xdebug><phpself>/a.php</phpself></xdebug>]", "protocol ?init /a.php",
          "finished bt 2 []", "protocol +"}},
        {"a path with markup characters stays whole", {}, "?init /a&b<c>.php\n",
         {"state 1", "finished 0 2 [<xdebug><phpself>/a&amp;b&lt;c&gt;.php</phpself></xdebug>]",
          "protocol ?init /a&b<c>.php"}},
        {"the init prompt without a blank", {}, "?init\n", {"state 1", "protocol ?init"}},
        {"a CR before the LF stays in the line", {{xcBt, ""}}, "<a/>\r\n?cmd\n",
         {"protocol <a/>\\r", "state 2", "finished bt 2 [<a/>\\r\\r\\n]", "protocol ?cmd"}},
        {"a status with no action waiting", {}, "+\n?cmd\n", {"protocol +", "state 2", "protocol ?cmd"}},
        {"another prompt finishes the oldest action", {{xcBt, ""}}, "?what\n", {"finished bt 2 []", "protocol ?what"}},
        {"an empty line is only logged", {{xcBt, ""}}, "\n", {"protocol "}},
        {"text after the last LF waits", {{xcBt, ""}}, "<a/>\n<b", {"protocol <a/>"}},
        {"reply text before the init prompt is answered by it", {}, "<a/>\n?init /a.php\n+\n",
         {"protocol <a/>", "state 1", "finished 0 2 [<a/>\\r\\n]",
          "finished 0 2 [<xdebug><phpself>/a.php</phpself></xdebug>]", "protocol ?init /a.php", "protocol +"}},
        // Only a truly empty line is special: one that starts with NUL is reply text.
        {"a line that starts with NUL", {{xcBt, ""}}, std::string("\0x\n?cmd\n", 8),
         {"protocol " + std::string("\0x", 2), "state 2", "finished bt 2 [" + std::string("\0x", 2) + "\\r\\n]",
          "protocol ?cmd"}},
    };
    return cases;
}

// The events of one case, fed directly in the given pieces.
std::vector<std::string> FeedDirectly(const LineCase& c, const std::vector<std::string>& pieces)
{
    // A fresh server for each call, so no half-read line or waiting action carries over from
    // another split.
    TFakeServer server;
    EventLog log;
    log.sendOnConnect = c.commands;
    log.Attach(server);
    TFakeConnection* connection = server.Connect();
    for (const std::string& piece : pieces)
        connection->Receive(piece);
    // Losing the peer only queues the removal; RunPosted then raises the disconnect event that
    // ends each expected log. Text still without its LF produces no event here either.
    server.Lose(*connection);
    server.RunPosted();
    return log.lines;
}

// For bt and run this gives the connect line, "protocol >bt", "protocol >run", the row's events
// and "disconnected". Arguments are not added to the sent lines, so rows must leave them empty to
// match.
std::vector<std::string> Expected(const LineCase& c)
{
    std::vector<std::string> lines = {"connected 127.0.0.1"};
    for (const auto& [command, arguments] : c.commands)
        lines.push_back("protocol >" + std::string(XdebugCommandWord(command)));
    lines.insert(lines.end(), c.events.begin(), c.events.end());
    lines.push_back("disconnected");
    return lines;
}

TEST(XdebugTransport, LineCasesInEverySplit)
{
    for (const LineCase& c : LineCases()) {
        const std::vector<std::string> expected = Expected(c);
        EXPECT_EQ(FeedDirectly(c, {c.input}), expected) << c.what;
        // The bound is inclusive, so the first or the second piece can be empty: the 7 bytes of
        // "+\n?cmd\n" give 8 splits.
        for (size_t at = 0; at <= c.input.size(); ++at)
            EXPECT_EQ(FeedDirectly(c, {c.input.substr(0, at), c.input.substr(at)}), expected) << c.what << " split at " << at;
        // Each piece is built from a count and a character, which keeps a NUL byte that a C string
        // would lose.
        std::vector<std::string> bytes;
        for (const char ch : c.input)
            bytes.emplace_back(1, ch);
        EXPECT_EQ(FeedDirectly(c, bytes), expected) << c.what << " byte by byte";
    }
}

TEST(XdebugTransport, LineCasesOverTheSocket)
{
    for (const LineCase& c : LineCases()) {
        // Both packet settings must give the same log, since the events may not depend on how the
        // bytes are grouped on the way.
        for (const int packet : {0, 1}) {
            TXdebugTCPServer_Qt server;
            EventLog log;
            log.sendOnConnect = c.commands;
            log.Attach(server);
            // The callback reports whether the server could listen on the offered port; a result
            // of 0 means there is no port to test with.
            const int port = dbgtest::ListenOnFreePort([&](int p) {
                server.Port = p;
                return server.StartListening();
            });
            ASSERT_NE(port, 0);
            // The script has one instruction per line, so line breaks in the input must be escaped
            // to stay within the send instruction.
            const std::string script =
                "packet " + std::to_string(packet) + "\nsend " + dbgtest::PeerEscape(c.input) + "\nclose\n";
            // The condition turns true with the disconnect event, the last line Expected lists; a
            // log compared earlier could be cut short.
            const dbgtest::PeerResult result = dbgtest::RunPeer(port, script, "127.0.0.1", [&] { return log.disconnected; });
            EXPECT_TRUE(result.finished) << c.what;
            EXPECT_EQ(result.exitCode, 0) << result.errors;
            EXPECT_EQ(log.lines, Expected(c)) << c.what << ", packets of " << packet;
            EXPECT_EQ(server.ConnectionCount(), 0);
        }
    }
}

TEST(XdebugTransport, SendCommandWritesTheLineAndLogsIt)
{
    Logged l;
    auto& [server, log, c] = l;
    TXdebugAction* bt = c->SendCommand(xcBt, "");
    ASSERT_NE(bt, nullptr);
    EXPECT_EQ(bt->Command, xcBt);
    EXPECT_EQ(bt->Status, asWaiting);
    EXPECT_EQ(c->CurrentAction(), bt);
    // One blank separates command and arguments, the argument's own leading blank is kept and the
    // trailing one is dropped, hence two blanks in the sent line.
    c->SendCommand(xcOption, " response_format 1 ");
    EXPECT_EQ(c->sent, (std::vector<std::string>{"bt", "option  response_format 1"}));
    // The current action is not counted: bt is current, so only option is queued.
    EXPECT_EQ(c->QueuedCount(), 1u);
    EXPECT_EQ(log.lines.back(), "protocol >option  response_format 1");
    // Still bt, whose arguments are empty: sending another command does not displace an unanswered
    // one.
    EXPECT_EQ(c->CurrentAction()->Arguments, "");
}

TEST(XdebugTransport, QuitClosesAfterTheEventReturns)
{
    Logged l;
    auto& [server, log, c] = l;
    c->SendCommand(xcQuit, "");
    EXPECT_EQ(c->sent, std::vector<std::string>{"quit"});
    // Sending quit drops the socket within the same call, without waiting for a reply.
    EXPECT_TRUE(c->disconnected);
    EXPECT_EQ(server.ConnectionCount(), 1); // still there until the queued call runs
    c->Receive("+\n");                      // dropped: the connection is closing
    server.Lose(*c);                        // the socket's own report queues nothing more
    EXPECT_EQ(server.PostedCount(), 1u);
    server.RunPosted();
    EXPECT_EQ(server.ConnectionCount(), 0);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"connected 127.0.0.1", "protocol >quit", "disconnected"}));
}

TEST(XdebugTransport, ClosingInsideAHandlerDropsTheRestOfTheText)
{
    TFakeServer server;
    EventLog log;
    log.sendOnConnect = {{xcBt, ""}, {xcShowLocal, ""}};
    log.Attach(server);
    // A copy of the log's handler, taken before the next assignment replaces it, so the new
    // handler can record the event and then close the connection.
    const auto record = server.OnClientActionFinished;
    server.OnClientActionFinished = [&](TXdebugTCPServer& s, TXdebugTCPConnection& c, TXdebugAction& a) {
        record(s, c, a);
        c.SendCommand(xcKill, "");
    };
    TFakeConnection* c = server.Connect();
    // The first "+" finishes bt, and the handler answers with kill, which closes the connection.
    // That "+" is still logged, but the second one and the prompt are dropped, so show-local never
    // finishes.
    c->Receive("+\n+\n?cmd\n");
    EXPECT_EQ(c->sent, (std::vector<std::string>{"bt", "show-local", "kill"}));
    server.RunPosted();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"connected 127.0.0.1", "protocol >bt", "protocol >show-local",
                                                   "finished bt 2 []", "protocol >kill", "protocol +", "disconnected"}));
}

TEST(XdebugTransport, ArgumentsWithLineBreaksOrNulAreNeverSent)
{
    // A line break would let the peer read one command as two. The NUL case passes its length of
    // 10, because the string would otherwise end after "/a".
    for (const std::string& bad : {std::string("/a\nb.php:3"), std::string("/a\rb.php:3"), std::string("/a\0b.php:3", 10)}) {
        Logged l;
        auto& [server, log, c] = l;
        // A refusal returns null, writes nothing and queues nothing; the protocol line is its only
        // trace.
        EXPECT_EQ(c->SendCommand(xcBreak, bad), nullptr);
        EXPECT_TRUE(c->sent.empty());
        EXPECT_EQ(c->CurrentAction(), nullptr);
        EXPECT_EQ(log.lines.back(), "protocol Command \"break\" not sent: its arguments hold a line break or NUL");
    }
}

TEST(XdebugTransport, SendingWithoutASocketStillQueuesAndLogs)
{
    Logged l;
    auto& [server, log, c] = l;
    // A non-null result means the action was queued, not that its line reached a peer.
    c->disconnected = true;
    EXPECT_NE(c->SendCommand(xcBt, ""), nullptr);
    EXPECT_TRUE(c->sent.empty());
    EXPECT_NE(c->CurrentAction(), nullptr);
    EXPECT_EQ(log.lines.back(), "protocol >bt");
}

TEST(XdebugTransport, ALineOverItsLimitClosesTheConnection)
{
    Logged l;
    auto& [server, log, c] = l;
    // No LF ever comes, so the limit has to apply to the unfinished line. Seventeen pieces of 1
    // MiB are enough to pass 16 MiB, and the loop stops as soon as the connection is closing.
    const std::string mib(size_t(1) << 20, 'a');
    for (int i = 0; i < 17 && !c->Closing(); ++i)
        c->Receive(mib);
    EXPECT_TRUE(c->Closing());
    EXPECT_TRUE(c->disconnected);
    server.RunPosted();
    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             "connected 127.0.0.1",
                             "protocol Connection from 127.0.0.1 closed: a line is longer than 16 MiB", "disconnected"}));
}

TEST(XdebugTransport, AReplyOverItsLimitClosesTheConnection)
{
    TFakeServer server;
    std::vector<std::string> notes;
    // Each 1 MiB reply line is reported here too, so only short lines are kept. The sent command
    // leaves the first one.
    server.OnClientProtocol = [&](TXdebugTCPServer&, TXdebugTCPConnection*, const std::string& line) {
        if (line.size() < 200)
            notes.push_back(line);
    };
    TFakeConnection* c = server.Connect();
    c->SendCommand(xcShowLocal, "");
    // Each line stays far below the 16 MiB line limit, so only the total can close the connection;
    // 70 lines exceed 64 MiB.
    const std::string line = std::string(size_t(1) << 20, 'v') + "\n";
    for (int i = 0; i < 70 && !c->Closing(); ++i)
        c->Receive(line);
    EXPECT_TRUE(c->Closing());
    EXPECT_EQ(notes.back(), "Connection from 127.0.0.1 closed: a reply is longer than 64 MiB");
}

TEST(XdebugTransport, ListeningAndItsFailure)
{
    TXdebugTCPServer_Qt first, second;
    const int port = dbgtest::ListenOnFreePort([&](int p) {
        first.Port = p;
        first.SetActive(true);
        return first.Listening();
    });
    ASSERT_NE(port, 0);
    second.Port = port;
    // SetActive gives no result here, so Listening is what tells that the port was already taken
    // by the first server.
    second.SetActive(true);
    EXPECT_FALSE(second.Listening());
    second.Addr = "not an address";
    // A different port, so that the failure comes from the address and not from the port in use.
    second.Port = port + 1;
    EXPECT_FALSE(second.StartListening());
    first.SetActive(false);
    EXPECT_FALSE(first.Listening());
}

TEST(XdebugPeers, WhoIsTaken)
{
    struct Case {
        const char* what;
        const char* peer;
        std::vector<std::string> allowed;
        bool loopback;
        bool taken;
    };
    // Loopback peers depend on the flag, others on the list. Entries are compared as addresses,
    // not as text: blanks around them, IPv6 spelling and the IPv4-mapped form make no difference,
    // while an entry that is no address matches nothing, not even the same text.
    const Case cases[] = {
        {"v4 loopback", "127.0.0.1", {}, true, true},
        {"all of 127/8", "127.5.6.7", {}, true, true},
        {"v6 loopback", "::1", {}, true, true},
        {"mapped loopback", "::ffff:127.0.0.1", {}, true, true},
        {"loopback switched off", "127.0.0.1", {}, false, false},
        {"v6 loopback switched off", "::1", {}, false, false},
        {"a stranger", "10.0.0.5", {}, true, false},
        {"listed", "10.0.0.5", {"10.0.0.5"}, true, true},
        {"mapped peer, dotted entry", "::ffff:10.0.0.5", {"10.0.0.5"}, true, true},
        {"dotted peer, mapped entry", "10.0.0.5", {"::ffff:10.0.0.5"}, true, true},
        {"a map IP with blanks", "192.168.1.20", {"10.0.0.1", " 192.168.1.20 "}, true, true},
        {"v6 peer, other spelling", "2001:db8::1", {"2001:DB8:0:0::1"}, true, true},
        {"v6 stranger", "2001:db8::2", {"2001:db8::1"}, true, false},
        {"names are not looked up", "10.0.0.6", {"server.example"}, true, false},
        {"not an address", "garbage", {"garbage"}, true, false},
        {"empty", "", {""}, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XdebugPeerAllowed(c.peer, c.allowed, c.loopback), c.taken) << c.what;
}

TEST(XdebugPeers, MappedAddressesReadDotted)
{
    // An IPv6 socket that also accepts IPv4 reports such peers in mapped form; the dotted text
    // keeps logs uniform.
    EXPECT_EQ(XdebugPeerText(QHostAddress("::ffff:10.1.2.3")), "10.1.2.3");
    EXPECT_EQ(XdebugPeerText(QHostAddress("127.0.0.1")), "127.0.0.1");
    EXPECT_EQ(XdebugPeerText(QHostAddress("::1")), "::1");
}

TEST(XdebugPeers, ARefusedPeerIsClosedAndLeavesOneLine)
{
    TFakeServer server;
    server.AllowLoopback = false;
    EventLog log;
    log.Attach(server);
    // A refused peer yields null and raises neither a connect nor a disconnect event.
    EXPECT_EQ(server.Connect("127.0.0.1"), nullptr);
    EXPECT_EQ(server.ConnectionCount(), 0);
    EXPECT_EQ(log.lines, std::vector<std::string>{"protocol Refused a connection from 127.0.0.1"});
}

} // namespace
