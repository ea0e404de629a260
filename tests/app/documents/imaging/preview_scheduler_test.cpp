/*
 * Tests the thinning out of preview requests and the thread that computes them. The scheduler runs
 * one position at a time and keeps only the newest waiting one; Finished marks a position as shown
 * and starts the one that waits. The worker does its work on another thread and posts a single
 * call per run, which brings both the result and the end of the run. The tests drain the queue by
 * hand, one RunOne per run, so the order of events is fixed without timing.
 */
#include "app/documents/imaging/preview_scheduler.h"
#include "test_support.h"
#include <gtest/gtest.h>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace {

TEST(PreviewScheduler, ABurstOfPositionsComputesTheFirstAndTheLastOnly)
{
    std::vector<int> started;
    TPreviewScheduler scheduler([&](int position) { started.push_back(position); });
    // 60 starts at once because nothing runs. Each of 61 to 89 is replaced by its successor while
    // 60 is unfinished, so 90 alone is left waiting.
    for (int position = 60; position <= 90; ++position)
        scheduler.Request(position);
    EXPECT_EQ(started, std::vector<int>{60});
    // -1 means nothing is shown yet: a start does not count, only a finish.
    EXPECT_EQ(scheduler.Shown(), -1);
    scheduler.Finished(60);
    EXPECT_EQ(started, (std::vector<int>{60, 90}));
    EXPECT_EQ(scheduler.Shown(), 60);
    scheduler.Finished(90);
    EXPECT_EQ(started.size(), 2u);
    EXPECT_FALSE(scheduler.Busy());
    EXPECT_EQ(scheduler.Shown(), 90);
    scheduler.Request(10);
    EXPECT_EQ(started.back(), 10);
}

TEST(PreviewScheduler, AnAbandonedRequestIsNotRun)
{
    std::vector<int> started;
    TPreviewScheduler scheduler([&](int position) { started.push_back(position); });
    scheduler.Request(1);
    scheduler.Request(2);
    scheduler.Abandon();
    // Abandon drops the waiting 2 but not the running 1, whose end must still be reported; it then
    // finds nothing to start.
    scheduler.Finished(1);
    EXPECT_EQ(started, std::vector<int>{1});
}

// The user-interface thread's queue of calls, as the dialogs' event loop runs them.
class TCallQueue {
public:
    void Post(std::function<void()> call)
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
        ready_.notify_all();
    }
    void RunOne()
    {
        std::unique_lock lock(mutex_);
        // The condition also covers a call posted before the wait began. With nothing posted this
        // blocks for good, so call RunOne only when a post is certain.
        ready_.wait(lock, [&] { return !calls_.empty(); });
        auto call = std::move(calls_.front());
        calls_.pop_front();
        // The call runs unlocked because it may post again, as when finishing one run starts the
        // next; holding this non-recursive mutex would deadlock.
        lock.unlock();
        call();
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> calls_;
};

TEST(PreviewWorker, TheResultArrivesThroughTheUserInterfaceQueue)
{
    TCallQueue queue;
    std::vector<int> shown;
    std::thread::id workedOn;
    TPreviewWorker worker([&](std::function<void()> call) { queue.Post(std::move(call)); });
    TPreviewScheduler scheduler([&](int position) {
        worker.Start(
            [&, position](const std::atomic<bool>&) -> std::function<void()> {
                // Written on the worker's thread and read by the test only after RunOne; the
                // queue's mutex orders the two.
                workedOn = std::this_thread::get_id();
                const int result = position * 2;
                return [&, result] { shown.push_back(result); };
            },
            [&, position] { scheduler.Finished(position); });
    });
    scheduler.Request(5);
    scheduler.Request(6);
    scheduler.Request(7);
    // The first call delivers 10 and finishes 5, which starts 7 since 6 was replaced; the second
    // delivers 14.
    queue.RunOne();
    queue.RunOne();
    EXPECT_EQ(shown, (std::vector<int>{10, 14}));
    EXPECT_EQ(scheduler.Shown(), 7);
    EXPECT_NE(workedOn, std::this_thread::get_id());
}

TEST(PreviewWorker, AStoppedRunDeliversNothingAndEndsAtItsNextCheck)
{
    TCallQueue queue;
    bool delivered = false, done = false;
    {
        TPreviewWorker worker([&](std::function<void()> call) { queue.Post(std::move(call)); });
        worker.Start(
            [&](const std::atomic<bool>& stop) -> std::function<void()> {
                while (!stop.load())
                    std::this_thread::yield();
                return [&] { delivered = true; };
            },
            [&] { done = true; });
        worker.Stop();
    } // the destructor waits for the stopped work
    // A stopped run still posts its call, so this returns, but the call runs neither the result
    // nor the end.
    queue.RunOne();
    EXPECT_FALSE(delivered);
    EXPECT_FALSE(done);
}

// A run whose thread cannot start is a run that failed: its end alone arrives, so the next request runs.
TEST(PreviewWorker, ARunWhoseThreadCannotStartEndsWithoutAResult)
{
    TCallQueue queue;
    std::vector<int> shown;
    TPreviewWorker worker([&](std::function<void()> call) { queue.Post(std::move(call)); });
    TPreviewScheduler scheduler([&](int position) {
        worker.Start([&, position](const std::atomic<bool>&) -> std::function<void()> {
                         return [&, position] { shown.push_back(position); };
                     },
                     [&, position] { scheduler.Finished(position); });
    });
    {
        // No thread may start within this block; the request for 6 after it gets its thread again.
        bmtest::TAllowedStarts none(0);
        scheduler.Request(5);
        queue.RunOne();
    }
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(scheduler.Busy());
    scheduler.Request(6);
    queue.RunOne();
    EXPECT_EQ(shown, std::vector<int>{6});
}

} // namespace
