/*
 * Runs slider previews one at a time, remembering only the newest position asked for meanwhile:
 * requests for 10, 20 and 30 during one run leave just 30 to compute. The worker computes on its
 * own thread, then posts the result and the end of the run under a ticket.
 */
#include "preview_scheduler.h"

void TPreviewScheduler::Request(int position)
{
    position_ = position;
    pending_ = true;
    Run();
}

void TPreviewScheduler::Finished(int position)
{
    shown_ = position;
    busy_ = false;
    Run();
}

void TPreviewScheduler::Run()
{
    if (busy_ || !pending_)
        return;
    // Both flags change before the call, so a Finished made from within start_ already sees this
    // run as begun.
    busy_ = true;
    pending_ = false;
    start_(position_);
}

TPreviewWorker::~TPreviewWorker()
{
    Stop();
    Join();
}

void TPreviewWorker::Join() { thread_.Join(); }

void TPreviewWorker::Stop()
{
    thread_.Stop();
    thread_.Drop();
}

void TPreviewWorker::Start(std::function<std::function<void()>(const std::atomic<bool>& stop)> work,
                           std::function<void()> done)
{
    Join();
    const uint64_t ticket = thread_.NewTicket();
    const bool started = thread_.Start([this, work = std::move(work), done, ticket] {
        std::function<void()> deliver;
        try {
            deliver = work(thread_.Stopping());
        } catch (...) {
            // a failed preview delivers nothing but its end
        }
        thread_.Post(ticket, [deliver = std::move(deliver), done] {
            if (deliver)
                deliver();
            if (done)
                done();
        });
    });
    if (!started)
        thread_.Post(ticket, [done] {
            if (done)
                done();
        });
}
