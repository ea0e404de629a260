#include "application.h"
#include <QDialog>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The signal handler may only write to a descriptor and set a flag; the notifier reads the descriptor on
// the event loop, a long step asks the flag.
int gTerminationPipe[2] = {-1, -1};
volatile sig_atomic_t gTerminationSignalled = 0;
TBrindlemarkApplication* gApplication = nullptr;

void OnTerminationSignal(int)
{
    const int saved = errno;
    gTerminationSignalled = 1;
    // The write end never blocks: a full socket already holds a byte that wakes the loop.
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::send(gTerminationPipe[0], &byte, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
    errno = saved;
}

constexpr int kEndSignals[] = {SIGTERM, SIGHUP};

void DefaultEndSignals()
{
    for (const int sig : kEndSignals)
        ::signal(sig, SIG_DFL);
}

} // namespace

TUnwoundJobs::TUnwoundJobs(QObject* parent) : QObject(parent), timer_(new QTimer(this))
{
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &TUnwoundJobs::Drain);
}

void TUnwoundJobs::SetHomeLevel(int level)
{
    home_ = level;
    if (!jobs_.empty())
        timer_->start(0);
}

void TUnwoundJobs::Post(std::function<void()> job)
{
    jobs_.push_back(std::move(job));
    timer_->start(0);
}

void TUnwoundJobs::Drain()
{
    if (jobs_.empty() || home_ < 0)
        return;
    // A box's loop gives no signal when it ends: look again shortly.
    if (running_ || QThread::currentThread()->loopLevel() > home_) {
        timer_->start(20);
        return;
    }
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    running_ = true;
    // Also when the job throws: the next one still comes.
    struct TNext {
        TUnwoundJobs& jobs;
        ~TNext()
        {
            jobs.running_ = false;
            if (!jobs.jobs_.empty())
                jobs.timer_->start(0);
        }
    } next{*this};
    job();
}

TBrindlemarkApplication::TBrindlemarkApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    if (gTerminationPipe[0] < 0 &&
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, gTerminationPipe) == 0) {
        termination_ = new QSocketNotifier(gTerminationPipe[1], QSocketNotifier::Read, this);
        connect(termination_, &QSocketNotifier::activated, this, &TBrindlemarkApplication::TerminationSignalled);
        struct sigaction action {};
        action.sa_handler = OnTerminationSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (const int sig : kEndSignals)
            ::sigaction(sig, &action, nullptr);
    }
    gApplication = this;
}

TBrindlemarkApplication::~TBrindlemarkApplication()
{
    if (gApplication == this)
        gApplication = nullptr;
    if (termination_) {
        DefaultEndSignals();
        delete termination_;
        ::close(gTerminationPipe[0]);
        ::close(gTerminationPipe[1]);
        gTerminationPipe[0] = gTerminationPipe[1] = -1;
    }
}

bool TBrindlemarkApplication::TerminationPending() { return gTerminationSignalled != 0; }

void TBrindlemarkApplication::TerminationSignalled()
{
    // Every signal that came so far, at once.
    char bytes[256];
    while (::recv(gTerminationPipe[1], bytes, sizeof bytes, MSG_DONTWAIT) > 0) {
    }
    const bool first = !terminationRequested_;
    terminationRequested_ = true;
    // A box of the start: nothing is open yet that an end could lose, and the start must not go on.
    if (!started_ && QThread::currentThread()->loopLevel() > 0)
        EndNow(kEndBySignal);
    EndSession();
    CloseQuestions();
    if (!first)
        return;
    // A caller whose box was cancelled may ask again; a desktop kills the program a few seconds on.
    auto* closer = new QTimer(this);
    connect(closer, &QTimer::timeout, this, &TBrindlemarkApplication::CloseQuestions);
    closer->start(50);
    QTimer::singleShot(kForcedEndMs, this, [] { EndNow(0); });
    RunWhenUnwound([this] {
        if (OnTerminate)
            OnTerminate();
    });
}

void TBrindlemarkApplication::EndSession()
{
    if (sessionEnded_)
        return;
    sessionEnded_ = true;
    if (OnSessionEnd)
        OnSessionEnd();
}

void TBrindlemarkApplication::ExitedInLoop()
{
    if (gApplication && gApplication->running_)
        gApplication->EndSession();
}

void TBrindlemarkApplication::RestoreDefaultTermination()
{
    if (!termination_)
        return;
    DefaultEndSignals();
    char byte;
    if (::recv(gTerminationPipe[1], &byte, 1, MSG_DONTWAIT) == 1)
        EndNow(kEndBySignal);
}

void TBrindlemarkApplication::EndNow(int code)
{
    // Once, also when the last steps are reached again from inside them; an end by the signal itself comes
    // before anything is open and writes nothing.
    static bool ending = false;
    if (!ending && code != kEndBySignal) {
        ending = true;
        if (gApplication && gApplication->OnEnd)
            gApplication->OnEnd();
    }
    if (code == kEndBySignal) {
        DefaultEndSignals();
        ::raise(SIGTERM);
        code = 128 + SIGTERM;
    }
    std::_Exit(code);
}

void TBrindlemarkApplication::CloseQuestions()
{
    // A box without a cancel button ignores close: reject it. Each closed one may uncover the next.
    for (int i = 0; i < 64; ++i) {
        QWidget* modal = activeModalWidget();
        if (!modal || !modal->isVisible())
            break;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        if (activeModalWidget() == modal)
            break;
    }
}

int TBrindlemarkApplication::Run()
{
    started_ = true;
    // Registered now, so that it runs before the statics made earlier are gone: Qt calls exit when the
    // display connection breaks, from inside this loop.
    static const bool registered = std::atexit(&TBrindlemarkApplication::ExitedInLoop) == 0;
    (void)registered;
    unwound_.SetHomeLevel(QThread::currentThread()->loopLevel() + 1);
    running_ = true;
    const int result = exec();
    running_ = false;
    unwound_.SetHomeLevel(-1);
    return result;
}

bool TBrindlemarkApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        if (OnException)
            OnException(e);
    } catch (...) {
        if (OnException)
            OnException(std::runtime_error("Unknown exception"));
    }
    return false;
}
