#include "preview_scheduler.h"
#include <memory>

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
    busy_ = true;
    pending_ = false;
    start_(position_);
}

TPreviewWorker::~TPreviewWorker()
{
    Stop();
    Join();
}

void TPreviewWorker::Join()
{
    if (thread_.joinable())
        thread_.join();
}

void TPreviewWorker::Stop()
{
    if (stop_)
        stop_->store(true);
}

void TPreviewWorker::Start(std::function<std::function<void()>(const std::atomic<bool>& stop)> work,
                           std::function<void()> done)
{
    Join();
    auto stop = std::make_shared<std::atomic<bool>>(false);
    stop_ = stop;
    thread_ = std::thread([work = std::move(work), done = std::move(done), stop, post = post_] {
        std::function<void()> deliver;
        try {
            deliver = work(*stop);
        } catch (...) {
            // a failed preview delivers nothing but its end
        }
        post([deliver = std::move(deliver), done, stop] {
            if (stop->load())
                return;
            if (deliver)
                deliver();
            if (done)
                done();
        });
    });
}
