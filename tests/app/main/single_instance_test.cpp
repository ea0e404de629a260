#include "app/main/single_instance.h"
#include "test_support.h"
#include <QLocalServer>
#include <QEventLoop>
#include <QLocalSocket>
#include <QTest>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace {

// The running instance's side in this thread, the later start's blocking calls on a thread of their own.
struct HandOffBench {
    bmtest::TempDir runtime;
    TSingleInstance first{runtime.path().string()};
    std::vector<std::string> received;

    HandOffBench()
    {
        ::chmod(runtime.path().c_str(), 0700);
        EXPECT_EQ(first.Acquire(), TSingleInstance::irFirst);
        EXPECT_TRUE(first.Listen());
        first.OnOpenCommandLine = [this](const std::string& text) { received.push_back(text); };
    }
    // Runs the later start's hand-off while this thread serves it; its result.
    bool HandOff(const std::string& text, int pingTimeoutMs = 3000)
    {
        std::atomic<int> result{-1};
        std::thread later([&] {
            TSingleInstance second(runtime.path().string());
            result = second.HandOff(text, pingTimeoutMs) ? 1 : 0;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result != -1; }, 20000));
        later.join();
        return result == 1;
    }
};

} // namespace

TEST(HandOffText, JoinsSplitsAndMakesNamesAbsolute)
{
    EXPECT_EQ(BuildHandOffText({}), "");
    EXPECT_EQ(BuildHandOffText({"a b.php", "/x/c.css"}), "\r\na b.php\r\n/x/c.css");
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"\r\na.php\r\n  b.php \t\r\n\r\n", {"a.php", "b.php"}},
        {"\r\n/with space/x.php", {"/with space/x.php"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitHandOffText(c.text), c.lines) << c.text;
    EXPECT_EQ(AbsoluteArguments({"a.php", "../b/c.php", "/abs/d.php", "--i=plugins"}, "/home/u/site"),
              (std::vector<std::string>{"/home/u/site/a.php", "/home/u/b/c.php", "/abs/d.php", "--i=plugins"}));
    // The sender's working folder travels as a line of its own.
    const std::vector<std::string> sent =
        SplitHandOffText(BuildHandOffText({std::string(kHandOffFolderOption) + "/home/u/site", "/home/u/site/a.php"}));
    EXPECT_EQ(HandOffWorkingFolder(sent), "/home/u/site/");
    EXPECT_EQ(HandOffWorkingFolder({"/a.php", "--working-folder="}), "");
    EXPECT_EQ(HandOffWorkingFolder({std::string(kHandOffFolderOption) + "/"}), "/");
}

TEST(SingleInstance, ALongHandOffArrivesWhole)
{
    HandOffBench bench;
    std::vector<std::string> names;
    for (int i = 0; i < 200; ++i)
        names.push_back("/some/rather/long/folder/name/file" + std::to_string(i) + ".php");
    const std::string text = BuildHandOffText(names);
    ASSERT_GT(text.size(), 255u);
    EXPECT_TRUE(bench.HandOff(text));
    ASSERT_EQ(bench.received.size(), 1u);
    EXPECT_EQ(SplitHandOffText(bench.received[0]), names);
    // An empty hand-off still reaches the running instance (it comes forward).
    EXPECT_TRUE(bench.HandOff(""));
    EXPECT_EQ(bench.received.size(), 2u);
}

// A handler that asks the user something runs a box's loop: the later start has its answer before the
// handler runs and ends, whatever the box waits for.
TEST(SingleInstance, TheLaterStartHasItsAnswerBeforeTheHandlerRuns)
{
    HandOffBench bench;
    std::atomic<int> result{-1};
    bool answeredDuringTheBox = false;
    bench.first.OnOpenCommandLine = [&](const std::string& text) {
        bench.received.push_back(text);
        QEventLoop box;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &box, [&] {
            if (result != -1)
                box.quit();
        });
        poll.start(5);
        QTimer::singleShot(30000, &box, &QEventLoop::quit); // no answer at all: the test fails, it does not hang
        box.exec();
        answeredDuringTheBox = result == 1;
    };
    std::thread later([&] {
        TSingleInstance second(bench.runtime.path().string());
        result = second.HandOff("\r\n/a.php", 20000) ? 1 : 0;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return result != -1; }, 40000));
    later.join();
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(answeredDuringTheBox);
    EXPECT_EQ(bench.received, std::vector<std::string>{"\r\n/a.php"});
}

TEST(SingleInstance, AnOversizedMessageIsDroppedAndTheServerGoesOn)
{
    HandOffBench bench;
    std::atomic<bool> dropped{false};
    std::thread peer([&] {
        QLocalSocket socket;
        socket.connectToServer(QString::fromStdString(bench.first.SocketPath()));
        ASSERT_TRUE(socket.waitForConnected(3000));
        char header[5];
        qToBigEndian<quint32>(TSingleInstance::kMaxMessage + 1, header);
        header[4] = 'O';
        socket.write(header, 5);
        socket.waitForBytesWritten(3000);
        dropped = !socket.waitForReadyRead(5000) && socket.state() != QLocalSocket::ConnectedState;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return dropped.load(); }, 10000));
    peer.join();
    EXPECT_TRUE(bench.received.empty());
    EXPECT_TRUE(bench.HandOff("\r\n/a.php"));
    EXPECT_EQ(bench.received, std::vector<std::string>{"\r\n/a.php"});
}

TEST(SingleInstance, APeerThatDoesNotAnswerThePingGetsNothing)
{
    bmtest::TempDir runtime;
    // Something listens where the instance would, but never answers.
    QLocalServer mute;
    QLocalServer::removeServer(QString::fromStdString(runtime.file(TSingleInstance::kInstanceName)));
    ASSERT_TRUE(mute.listen(QString::fromStdString(runtime.file(TSingleInstance::kInstanceName))));
    std::atomic<int> result{-1};
    std::thread later([&] {
        TSingleInstance second(runtime.path().string());
        result = second.HandOff("\r\n/a.php", 300) ? 1 : 0;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return result != -1; }, 10000));
    later.join();
    EXPECT_EQ(result, 0);

    // Nobody listening at all.
    bmtest::TempDir empty;
    TSingleInstance alone(empty.path().string());
    EXPECT_FALSE(alone.HandOff("\r\n/a.php", 300));
}

// Connections beyond the cap are closed at once, one that brings no whole frame goes after the idle time
// with what it held, and a hand-off still gets through afterwards.
TEST(SingleInstance, ConnectionsAreCappedAndSilentOnesDropped)
{
    HandOffBench bench;
    bench.first.IdleTimeoutMs = 3000;
    const int extra = 4;
    std::vector<std::unique_ptr<QLocalSocket>> peers;
    for (int i = 0; i < TSingleInstance::kMaxConnections + extra; ++i) {
        auto peer = std::make_unique<QLocalSocket>();
        peer->connectToServer(QString::fromStdString(bench.first.SocketPath()));
        ASSERT_TRUE(peer->waitForConnected(3000));
        peer->write("\0\0\0", 3); // the start of a frame header, never finished
        peer->flush();
        peers.push_back(std::move(peer));
    }
    const auto dropped = [&] {
        return int(std::count_if(peers.begin(), peers.end(), [](const auto& peer) {
            return peer->state() == QLocalSocket::UnconnectedState;
        }));
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return dropped() >= extra; }, 10000));
    EXPECT_EQ(dropped(), extra);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dropped() == int(peers.size()); }, 20000));
    EXPECT_TRUE(bench.HandOff("\r\n/a.php"));
    EXPECT_EQ(bench.received, std::vector<std::string>{"\r\n/a.php"});
}
