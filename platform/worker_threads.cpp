/*
 * Starts threads for an owner, joins them, and passes their results to the owner's thread as calls
 * marked with a ticket. A call runs only if its ticket is still the newest when its turn comes.
 * The ticket counter and the gone flag live in a block shared with the queued calls, so a call
 * left in a queue can still check them after the owner is destroyed.
 */
#include "worker_threads.h"
#include <QObject>
#include <cerrno>
#include <cstring>
#include <exception>
#include <system_error>

namespace {

// Negative means no limit.
std::atomic<int> gStartsAllowed{-1};

// False when the seam has used up the starts it allows.
bool TakeAllowedStart()
{
    int left = gStartsAllowed.load();
    // A failed exchange reloads left, so two threads cannot take the same start.
    while (left >= 0)
        if (left == 0 || gStartsAllowed.compare_exchange_weak(left, left - 1))
            return left > 0;
    return true;
}

} // namespace

struct TWorkerThreads::TShared {
    TPost Post;
    // Made on the first ticket, so on the thread that takes them; an owner that never posts has none.
    std::unique_ptr<QObject> Receiver;
    std::atomic<uint64_t> Ticket{0};
    std::atomic<bool> Gone{false};
};

TWorkerThreads::TWorkerThreads() : TWorkerThreads(TPost()) {}

TWorkerThreads::TWorkerThreads(TPost post) : shared_(std::make_shared<TShared>())
{
    shared_->Post = std::move(post);
}

// The order matters: after Join no work can still be posting, so Receiver can be destroyed; Gone
// stops calls that a custom Post still holds.
TWorkerThreads::~TWorkerThreads()
{
    Stop();
    Join();
    shared_->Gone.store(true);
    shared_->Receiver.reset();
}

bool TWorkerThreads::Start(std::function<void()> work)
{
    if (!TakeAllowedStart()) {
        refusal_ = std::strerror(EAGAIN);
        return false;
    }
    try {
        threads_.emplace_back(std::move(work));
        return true;
    } catch (const std::system_error& e) {
        refusal_ = e.code().message();
    } catch (const std::exception& e) {
        refusal_ = e.what();
    }
    return false;
}

void TWorkerThreads::Join()
{
    for (std::thread& t : threads_)
        t.join();
    threads_.clear();
    // Lowered only after every join, so no running work sees the stop request withdrawn.
    stopping_.store(false);
}

uint64_t TWorkerThreads::NewTicket()
{
    // A QObject belongs to the thread that creates it, and queued calls run there.
    if (!shared_->Post && !shared_->Receiver)
        shared_->Receiver = std::make_unique<QObject>();
    return shared_->Ticket.fetch_add(1) + 1;
}

void TWorkerThreads::Drop() { shared_->Ticket.fetch_add(1); }

void TWorkerThreads::Post(uint64_t ticket, std::function<void()> call) const
{
    // Captures the shared block and not this, which may be gone when the call runs.
    auto run = [shared = shared_, ticket, call = std::move(call)] {
        if (!shared->Gone.load() && shared->Ticket.load() == ticket)
            call();
    };
    if (shared_->Post)
        shared_->Post(std::move(run));
    else if (shared_->Receiver)
        QMetaObject::invokeMethod(shared_->Receiver.get(), std::move(run), Qt::QueuedConnection);
}

void TWorkerThreads::AllowStarts(int count) { gStartsAllowed.store(count); }
