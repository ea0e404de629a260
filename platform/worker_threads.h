// The worker threads of one owner: a thread the system will not start (the task limit, no room for its
// stack) is a refusal the caller is told about, never an exception that ends the program, so the caller
// works on with the threads that did start or says that its work could not start. The owner stops and
// joins what it started, and hands results to the thread that made it, dropping those that went stale.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class TWorkerThreads {
public:
    // How a call reaches the owner's thread; by default through Qt's queue of the thread that made the owner.
    using TPost = std::function<void(std::function<void()>)>;
    TWorkerThreads();
    explicit TWorkerThreads(TPost post);
    // Stops and joins what it started; a result posted and not yet run is dropped.
    ~TWorkerThreads();
    TWorkerThreads(const TWorkerThreads&) = delete;
    TWorkerThreads& operator=(const TWorkerThreads&) = delete;

    // Runs work on a thread of its own. False when the thread could not start: Refusal() then says why
    // and work is not run.
    bool Start(std::function<void()> work);
    // The threads started since the last Join.
    size_t Running() const { return threads_.size(); }
    // Why the last refused start was refused, as the system put it.
    const std::string& Refusal() const { return refusal_; }

    // The flag the works may watch: Stop raises it, Join lowers it again once they all ended.
    const std::atomic<bool>& Stopping() const { return stopping_; }
    void Stop() { stopping_.store(true); }
    void Join();

    // On the owner's thread, the one that takes the tickets: a ticket for the results of what is asked
    // now. Taking one makes every earlier ticket stale.
    uint64_t NewTicket();
    // Makes every ticket stale.
    void Drop();
    // From the owner's works: call runs on the owner's thread, unless its ticket is stale by then or the
    // owner is gone.
    void Post(uint64_t ticket, std::function<void()> call) const;

    // A test seam: how many starts, across all owners, the system is taken to allow from now on (-1: as
    // many as it does).
    static void AllowStarts(int count);

private:
    struct TShared;
    std::shared_ptr<TShared> shared_;
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> threads_;
    std::string refusal_;
};
