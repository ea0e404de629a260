// The application object: no exception crosses Qt's event loop, SIGTERM and SIGHUP end the program within
// a second whatever box is up, and work that must not run inside a box waits until every box is gone.
#pragma once
#include <QApplication>
#include <deque>
#include <exception>
#include <functional>

class QSocketNotifier;
class QTimer;

// Work that must not run inside a box: it waits until the event loop it belongs to is back at its own
// level (no box, menu or other nested loop open above it), then runs, one job at a time, in the order posted.
class TUnwoundJobs : public QObject {
public:
    explicit TUnwoundJobs(QObject* parent = nullptr);
    // The loop level the jobs belong to (1 inside QApplication::exec); -1, the default, holds every job.
    void SetHomeLevel(int level);
    void Post(std::function<void()> job);
    size_t Waiting() const { return jobs_.size(); }

private:
    void Drain();

    std::deque<std::function<void()>> jobs_;
    QTimer* timer_;
    int home_ = -1;
    bool running_ = false;
};

class TBrindlemarkApplication : public QApplication {
    Q_OBJECT
public:
    TBrindlemarkApplication(int& argc, char** argv);
    ~TBrindlemarkApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;

    // An exception thrown by an event handler; without a handler it is dropped.
    std::function<void(const std::exception& e)> OnException;
    // SIGTERM (a desktop logout) or SIGHUP (the terminal or the display going) arrived, or the process
    // exits from inside the main loop (Qt ends it when the X connection breaks). OnSessionEnd runs once, at
    // once, in whatever loop is running (also inside a box): it keeps what must survive the end.
    std::function<void()> OnSessionEnd;
    // After OnSessionEnd on a signal, every box on the screen is closed (as if cancelled), again as long as
    // new ones come, and once their event loops have returned to the main loop, so that no caller still
    // uses a window the end frees, this runs on the user-interface thread (after the jobs posted before it).
    // A signal while a box of the start is up (the main loop has not run yet, nothing is open) ends the
    // process at once; before the main loop TerminationRequested tells the start to end.
    std::function<void()> OnTerminate;
    // The last steps of a session that ends from outside (the settings, the lock). EndNow runs them and ends
    // the process; it is the one way such an end goes: when the main loop has returned, when the program
    // has not ended kForcedEndMs after the signal (a loop that never returns; code 0), and at a signal
    // while a box of the start is up.
    std::function<void()> OnEnd;
    static constexpr int kForcedEndMs = 1200;
    // The code of an end by the signal itself (the process is killed by SIGTERM, OnEnd does not run).
    static constexpr int kEndBySignal = -1;
    [[noreturn]] static void EndNow(int code);
    bool TerminationRequested() const { return terminationRequested_; }
    // A process that runs no event loop (a later start): SIGTERM and SIGHUP end it at once again, also one
    // that came already.
    void RestoreDefaultTermination();

    // Runs job once the main loop runs and no box is up; jobs posted after the main loop ended never run.
    void RunWhenUnwound(std::function<void()> job) { unwound_.Post(std::move(job)); }
    // SIGTERM or SIGHUP arrived, also while a long step keeps the event loop from hearing it yet.
    static bool TerminationPending();

    // The main event loop: exec with the termination's wait for it.
    int Run();

private:
    void TerminationSignalled();
    void CloseQuestions();
    static void ExitedInLoop();
    void EndSession();

    QSocketNotifier* termination_ = nullptr;
    TUnwoundJobs unwound_{this};
    bool terminationRequested_ = false;
    bool started_ = false;
    bool running_ = false; // inside Run's exec
    bool sessionEnded_ = false;
};
