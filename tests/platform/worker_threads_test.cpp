#include "platform/worker_threads.h"
#include "test_support.h"
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace worker_threads_test {

// Calls posted to the test's own thread, run when it says.
class TQueue {
public:
    void Post(std::function<void()> call)
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    void RunAll()
    {
        std::deque<std::function<void()>> calls;
        {
            std::lock_guard lock(mutex_);
            calls.swap(calls_);
        }
        for (auto& call : calls)
            call();
    }
    TWorkerThreads::TPost Poster()
    {
        return [this](std::function<void()> call) { Post(std::move(call)); };
    }

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> calls_;
};

// The starts the seam allows: those within it run, the rest are refused with a reason and never run.
TEST(WorkerThreads, StartsWhatItCanAndSaysWhyTheRestCannot)
{
    struct TCase {
        int allowed, asked, started;
    };
    for (const TCase c : {TCase{-1, 3, 3}, TCase{0, 3, 0}, TCase{1, 3, 1}, TCase{2, 5, 2}}) {
        SCOPED_TRACE(c.allowed);
        bmtest::TAllowedStarts allow(c.allowed);
        std::atomic<int> ran{0};
        int accepted = 0;
        TWorkerThreads threads;
        for (int i = 0; i < c.asked; ++i)
            accepted += threads.Start([&] { ++ran; });
        EXPECT_EQ(accepted, c.started);
        EXPECT_EQ(threads.Running(), size_t(c.started));
        EXPECT_EQ(threads.Refusal().empty(), c.started == c.asked);
        threads.Join();
        EXPECT_EQ(ran.load(), c.started);
        EXPECT_EQ(threads.Running(), 0u);
    }
}

// A work that runs until told to stop ends when its owner goes, and the flag is down for the next works.
TEST(WorkerThreads, StopsAndJoinsWhatItStarted)
{
    std::atomic<int> ended{0};
    const auto loop = [&](const TWorkerThreads& owner) {
        return [&] {
            while (!owner.Stopping().load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++ended;
        };
    };
    {
        TWorkerThreads threads;
        ASSERT_TRUE(threads.Start(loop(threads)));
        ASSERT_TRUE(threads.Start(loop(threads)));
        threads.Stop();
        threads.Join();
        EXPECT_EQ(ended.load(), 2);
        EXPECT_FALSE(threads.Stopping().load());
        ASSERT_TRUE(threads.Start(loop(threads)));
    }
    EXPECT_EQ(ended.load(), 3);
}

// Only the newest ticket's results arrive; a drop or the owner's end makes every ticket stale.
TEST(WorkerThreads, DropsStaleResults)
{
    TQueue queue;
    std::vector<int> arrived;
    auto threads = std::make_unique<TWorkerThreads>(queue.Poster());
    const uint64_t first = threads->NewTicket();
    const uint64_t second = threads->NewTicket();
    ASSERT_TRUE(threads->Start([&, first, second] {
        threads->Post(first, [&] { arrived.push_back(1); });
        threads->Post(second, [&] { arrived.push_back(2); });
    }));
    threads->Join();
    queue.RunAll();
    EXPECT_EQ(arrived, std::vector<int>{2});

    const uint64_t third = threads->NewTicket();
    threads->Post(third, [&] { arrived.push_back(3); });
    threads->Drop();
    queue.RunAll();
    const uint64_t fourth = threads->NewTicket();
    threads->Post(fourth, [&] { arrived.push_back(4); });
    threads.reset();
    queue.RunAll();
    EXPECT_EQ(arrived, std::vector<int>{2});
}

// Without a poster of its own, a result reaches the thread that took the ticket through Qt's queue.
TEST(WorkerThreads, PostsToTheOwnersThread)
{
    TWorkerThreads threads;
    const uint64_t ticket = threads.NewTicket();
    QThread* ranOn = nullptr;
    QEventLoop loop;
    ASSERT_TRUE(threads.Start([&, ticket] {
        threads.Post(ticket, [&] {
            ranOn = QThread::currentThread();
            loop.quit();
        });
    }));
    loop.exec();
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
}

} // namespace worker_threads_test
