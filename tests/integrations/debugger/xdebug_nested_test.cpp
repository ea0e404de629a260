// The debugger under a box opened from one of its handlers, a flood of connections and silent peers, over
// real loopback sockets.
#include "integrations/debugger/custom_xdebug_qt.h"
#include "socket_harness.h"
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using dbgtest::Listen;

// What a modal box does: an event loop of its own until done() holds (or the time is up).
void RunBox(const std::function<bool()>& done, int timeoutMs = 20000)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
}

QTcpSocket* SocketOf(TXdebugSession& session)
{
    return static_cast<TXdebugTCPConnection_Qt*>(session.Connection())->Socket();
}

struct Events {
    std::vector<std::string> lines;
    std::vector<std::string> protocol;
    int started = 0;
    int destroyed = 0;

    void Attach(TCustomXdebug& x)
    {
        x.OnSessionStart = [this](TCustomXdebug&, TXdebugSession&) { ++started; };
        x.OnSessionUpdate = [this](TCustomXdebug&, TXdebugSession& s) { lines.push_back("update " + std::to_string(s.State())); };
        x.OnSessionStop = [this](TCustomXdebug&, TXdebugSession&, const TXdebugBreak& b) {
            lines.push_back("stop " + std::to_string(b.Line));
        };
        x.OnSessionBacktraceUpdate = [this](TCustomXdebug&, TXdebugSession& s) {
            lines.push_back("backtrace " + std::to_string(s.Backtrace().Count()));
        };
        x.OnSessionClose = [this](TCustomXdebug&, TXdebugSession&) { lines.push_back("close"); };
        x.OnSessionDestroy = [this](TCustomXdebug&, TXdebugSession&) {
            lines.push_back("destroy");
            ++destroyed;
        };
        x.OnProtocol = [this](TCustomXdebug&, const std::string& line) { protocol.push_back(line); };
    }
    bool Saw(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
    // How often the protocol holds line.
    ptrdiff_t Logged(const std::string& line) const { return std::count(protocol.begin(), protocol.end(), line); }
};

const std::string kStart = "send ?init /srv/www/a.php\\n\nexpect option response_format 1\nexpect run\nsend +\\n+\\n\n";

} // namespace

TEST(XdebugNested, TheInterpreterHangingUpWhileABoxIsOpenFreesNothingUnderIt)
{
    // A fatal error: the interpreter reports it and hangs up while the handler's box is still open.
    Events e;
    TXdebug x;
    e.Attach(x);
    bool boxShown = false, lostInBox = false;
    x.OnSessionSignal = [&](TCustomXdebug&, TXdebugSession& s, const TXdebugSignal&) {
        e.lines.push_back("signal");
        boxShown = true;
        TXdebugTCPConnection* c = s.Connection();
        RunBox([&] { return c->Lost(); });
        lostInBox = c->Lost();
        // The removal queued by the hang-up has had its turn inside the box.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        e.lines.push_back("box closed, session state " + std::to_string(s.State()));
    };
    const int port = Listen(x);
    ASSERT_NE(port, 0);
    const std::string script =
        kStart + "send <xdebug><signal><code>1</code><type>Fatal error</type><message>Call to undefined function f()"
                 "</message><file>/srv/www/a.php</file><line>4</line></signal></xdebug>\\n?cmd\\n\nclose\n";
    const dbgtest::PeerResult result = dbgtest::RunPeer(port, script, "127.0.0.1", [&] { return e.destroyed == 1; });
    EXPECT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_TRUE(boxShown);
    EXPECT_TRUE(lostInBox);
    // The rest of the signal's handling ran on the live session; only then did it go.
    const std::vector<std::string> tail(e.lines.end() - std::min<ptrdiff_t>(6, ptrdiff_t(e.lines.size())), e.lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"signal", "box closed, session state 3", "stop 4", "update 4", "close",
                                              "destroy"}));
    EXPECT_EQ(x.Sessions().Count(), 0);
    EXPECT_EQ(x.Server().ConnectionCount(), 0);
}

TEST(XdebugNested, WhatArrivesWhileABoxIsOpenIsReadOnceItCloses)
{
    // A warning's box stays open until the answers to bt and show-local wait in the socket.
    Events e;
    TXdebug x;
    e.Attach(x);
    x.OnSessionSignal = [&](TCustomXdebug&, TXdebugSession& s, const TXdebugSignal&) {
        QTcpSocket* socket = SocketOf(s);
        RunBox([&] { return socket->bytesAvailable() > 0; });
        e.lines.push_back(socket->bytesAvailable() > 0 ? "box closed with data waiting" : "box timed out");
    };
    x.OnSessionVariablesUpdate = [&](TCustomXdebug&, TXdebugSession& s) {
        if (s.State() == ssStopped && s.Locals().Count() > 0)
            s.Cont();
    };
    const int port = Listen(x);
    ASSERT_NE(port, 0);
    const std::string script =
        kStart +
        "send <xdebug><signal><code>2</code><type>Warning</type><message>w</message></signal></xdebug>\\n?cmd\\n\n"
        "expect bt\nexpect show-local\n"
        "send <xdebug><backtrace><stackframe><level>0</level><file>/srv/www/a.php</file><line>3</line></stackframe>"
        "</backtrace></xdebug>\\n?cmd\\n<xdebug><show><var name=\"x\"><int>1</int></var></show></xdebug>\\n?cmd\\n\n"
        "expect cont\nsend +\\n\nclose\n";
    const dbgtest::PeerResult result = dbgtest::RunPeer(port, script, "127.0.0.1", [&] { return e.destroyed == 1; });
    EXPECT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_TRUE(e.Saw("box closed with data waiting"));
    EXPECT_TRUE(e.Saw("backtrace 1"));
}

TEST(XdebugNested, AFloodIsCappedAndAFreedPlaceIsTakenAgain)
{
    Events e;
    TXdebug x;
    e.Attach(x);
    ASSERT_EQ(x.Server().MaxConnections, 16);
    const int port = Listen(x);
    ASSERT_NE(port, 0);
    std::vector<std::unique_ptr<QTcpSocket>> flood;
    for (int i = 0; i < 20; ++i) {
        flood.push_back(std::make_unique<QTcpSocket>());
        flood.back()->connectToHost(QHostAddress::LocalHost, quint16(port));
    }
    const auto refused = [&] { return e.Logged("Refused a connection from 127.0.0.1: 16 connections are open"); };
    ASSERT_TRUE(dbgtest::WaitUntil([&] { return e.started == 16 && refused() == 4; })) << e.started << " " << refused();
    // The refused ones are closed at once.
    ASSERT_TRUE(dbgtest::WaitUntil([&] {
        return std::count_if(flood.begin(), flood.end(), [](const auto& s) {
                   return s->state() == QAbstractSocket::UnconnectedState;
               }) == 4;
    }));
    EXPECT_EQ(x.Sessions().Count(), 16);
    // One leaves: the next comes in.
    const auto open = std::find_if(flood.begin(), flood.end(), [](const auto& s) {
        return s->state() == QAbstractSocket::ConnectedState;
    });
    ASSERT_NE(open, flood.end());
    (*open)->disconnectFromHost();
    ASSERT_TRUE(dbgtest::WaitUntil([&] { return x.Sessions().Count() == 15; }));
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, quint16(port));
    ASSERT_TRUE(dbgtest::WaitUntil([&] { return e.started == 17; }));
    EXPECT_EQ(refused(), 4);
}

TEST(XdebugNested, ASilentPeerIsClosedButOneThatWaitsOnTheUserStays)
{
    Events e;
    TXdebug x;
    e.Attach(x);
    x.ScriptAutoStart = false; // after the init the interpreter waits for the user's run
    x.Server().IdleTimeoutMs = 2000;
    const int port = Listen(x);
    ASSERT_NE(port, 0);
    // One says nothing; one sends its init and never answers the option; the last answers it and then
    // waits on the user.
    QTcpSocket silent, owing, waiting;
    silent.connectToHost(QHostAddress::LocalHost, quint16(port));
    owing.connectToHost(QHostAddress::LocalHost, quint16(port));
    owing.write("?init /srv/www/a.php\n");
    waiting.connectToHost(QHostAddress::LocalHost, quint16(port));
    waiting.write("?init /srv/www/b.php\n");
    ASSERT_TRUE(dbgtest::WaitUntil([&] { return waiting.bytesAvailable() > 0; }));
    waiting.write("+\n");
    const auto closed = [&] { return e.Logged("Connection from 127.0.0.1 closed: no whole line came within 2 s"); };
    ASSERT_TRUE(dbgtest::WaitUntil([&] { return closed() == 2 && x.Sessions().Count() == 1; }));
    EXPECT_TRUE(dbgtest::WaitUntil([&] { return silent.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(dbgtest::WaitUntil([&] { return owing.state() == QAbstractSocket::UnconnectedState; }));
    // Well past the time, the one that waits on the user is still there.
    QElapsedTimer timer;
    timer.start();
    dbgtest::WaitUntil([&] { return timer.elapsed() > 5000; });
    ASSERT_EQ(x.Sessions().Count(), 1);
    EXPECT_EQ(x.Sessions().Items(0)->State(), ssInitialised);
    EXPECT_EQ(waiting.state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(closed(), 2);
}

TEST(XdebugNested, AFloodOfLinesIsHandledATurnAtATimeAndAllBeforeTheHangUp)
{
    Events e;
    TXdebug x;
    e.Attach(x);
    size_t closedAt = 0;
    x.OnSessionClose = [&](TCustomXdebug&, TXdebugSession&) { closedAt = e.protocol.size(); };
    const int port = Listen(x);
    ASSERT_NE(port, 0);
    // A timer that fires on every turn of the event loop counts the lines handled between its ticks.
    size_t seen = 0, most = 0;
    QTimer turn;
    QObject::connect(&turn, &QTimer::timeout, [&] {
        most = std::max(most, e.protocol.size() - seen);
        seen = e.protocol.size();
    });
    turn.start(0);
    const dbgtest::PeerResult result =
        dbgtest::RunPeer(port, kStart + "fill 200000 +\\n\nfill 200000 x\\n\nsend last\\n\nclose\n", "127.0.0.1",
                         [&] { return e.destroyed == 1; });
    EXPECT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_LE(most, size_t(4 * TXdebugTCPServer_Qt::kLinesPerTurn));
    // Every line came through, the last before the session closed.
    ASSERT_GE(e.protocol.size(), size_t(400'000));
    ASSERT_GT(closedAt, 0u);
    EXPECT_EQ(e.protocol[closedAt - 1], "last");
}

TEST(XdebugNested, APeerThatDripsBytesWithoutEndingALineIsClosedAndTheHonestOneComesIn)
{
    Events e;
    TXdebug x;
    e.Attach(x);
    x.Server().IdleTimeoutMs = 2000;
    const int port = Listen(x);
    ASSERT_NE(port, 0);
    // Fifteen send a byte every 200 ms and never a line end; one sends a whole line as often. Together
    // they hold every place.
    std::vector<std::unique_ptr<QTcpSocket>> drips;
    for (int i = 0; i < x.Server().MaxConnections; ++i) {
        drips.push_back(std::make_unique<QTcpSocket>());
        drips.back()->connectToHost(QHostAddress::LocalHost, quint16(port));
    }
    QTcpSocket* const lines = drips.back().get();
    QTimer drip;
    QObject::connect(&drip, &QTimer::timeout, [&] {
        for (const auto& socket : drips)
            if (socket->state() == QAbstractSocket::ConnectedState)
                socket->write(socket.get() == lines ? "x\n" : "x");
    });
    drip.start(200);
    ASSERT_TRUE(dbgtest::WaitUntil([&] { return e.started == x.Server().MaxConnections; }));
    const auto refused = [&] { return e.Logged("Refused a connection from 127.0.0.1: 16 connections are open"); };
    QTcpSocket early;
    early.connectToHost(QHostAddress::LocalHost, quint16(port));
    ASSERT_TRUE(dbgtest::WaitUntil([&] { return refused() == 1; }));

    // The time counts from the last whole line: the drippers go, the one that sends lines stays.
    const auto closed = [&] { return e.Logged("Connection from 127.0.0.1 closed: no whole line came within 2 s"); };
    ASSERT_TRUE(dbgtest::WaitUntil(
        [&] { return closed() == x.Server().MaxConnections - 1 && x.Sessions().Count() == 1; }));
    EXPECT_EQ(lines->state(), QAbstractSocket::ConnectedState);
    const dbgtest::PeerResult honest = dbgtest::RunPeer(port, kStart + "close\n", "127.0.0.1", [&] {
        return e.destroyed == x.Server().MaxConnections;
    });
    EXPECT_TRUE(honest.finished);
    EXPECT_EQ(honest.exitCode, 0) << honest.errors;
    EXPECT_EQ(e.started, x.Server().MaxConnections + 1);
    EXPECT_EQ(refused(), 1);
}
