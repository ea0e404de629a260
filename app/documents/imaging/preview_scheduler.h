// The preview runs of the save-picture and filter dialogs: one run at a time on a worker thread,
// and after a run only the slider position current at its end is computed next.
#pragma once
#include "platform/worker_threads.h"
#include <atomic>
#include <functional>

// Decides when a run starts; the dialog starts the run and reports its end.
class TPreviewScheduler {
public:
    // start(position) begins a run; Finished must follow once its result is shown.
    explicit TPreviewScheduler(std::function<void(int position)> start) : start_(std::move(start)) {}

    // The slider moved to position: runs now when idle, else once the current run ends.
    void Request(int position);
    // The run for position ended: it is the one shown; a request made meanwhile runs now.
    void Finished(int position);
    // Forgets a request made meanwhile (a cancelled dialog).
    void Abandon() { pending_ = false; }

    bool Busy() const { return busy_; }
    bool Pending() const { return pending_; }
    // The position of the preview on screen, -1 before the first (the slider's selection mark).
    int Shown() const { return shown_; }

private:
    void Run();

    std::function<void(int)> start_;
    bool busy_ = false;
    bool pending_ = false;
    int position_ = 0;
    int shown_ = -1;
};

// One worker thread at a time. The work gets a stop flag it checks between rows and hands its
// result to deliver, which post runs on the user-interface thread; nothing else is shared.
class TPreviewWorker {
public:
    using TPost = TWorkerThreads::TPost;
    explicit TPreviewWorker(TPost post) : thread_(std::move(post)) {}
    // Stops a run still going and waits for it: the work stops at its next row.
    ~TPreviewWorker();
    TPreviewWorker(const TPreviewWorker&) = delete;
    TPreviewWorker& operator=(const TPreviewWorker&) = delete;

    // Starts work on a new thread, after the previous one has ended. work runs on the worker and
    // returns the call that hands its result over (empty when it failed); the user-interface thread
    // runs that call and then done, unless the worker was stopped by then. A thread that cannot start
    // is a run that failed: done alone follows.
    void Start(std::function<std::function<void()>(const std::atomic<bool>& stop)> work, std::function<void()> done);
    // Tells a running work to stop; its delivery, if it comes, is dropped.
    void Stop();
    // Waits for the thread of the last work to end.
    void Join();

private:
    TWorkerThreads thread_;
};
