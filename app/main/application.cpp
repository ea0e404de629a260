#include "application.h"
#include <QDialog>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <csignal>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The signal handler may only write to a descriptor and set a flag; the notifier reads the descriptor on
// the event loop, a long step asks the flag.
int gTerminationPipe[2] = {-1, -1};
volatile sig_atomic_t gTerminationSignalled = 0;

void OnTerminationSignal(int)
{
    gTerminationSignalled = 1;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(gTerminationPipe[0], &byte, 1);
}

} // namespace

TBrindlemarkApplication::TBrindlemarkApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    if (gTerminationPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gTerminationPipe) == 0) {
        termination_ = new QSocketNotifier(gTerminationPipe[1], QSocketNotifier::Read, this);
        connect(termination_, &QSocketNotifier::activated, this, &TBrindlemarkApplication::TerminationSignalled);
        struct sigaction action {};
        action.sa_handler = OnTerminationSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &action, nullptr);
    }
}

TBrindlemarkApplication::~TBrindlemarkApplication()
{
    if (termination_) {
        ::signal(SIGTERM, SIG_DFL);
        delete termination_;
        ::close(gTerminationPipe[0]);
        ::close(gTerminationPipe[1]);
        gTerminationPipe[0] = gTerminationPipe[1] = -1;
    }
}

bool TBrindlemarkApplication::TerminationPending() { return gTerminationSignalled != 0; }

void TBrindlemarkApplication::TerminationSignalled()
{
    char byte;
    [[maybe_unused]] const ssize_t got = ::read(gTerminationPipe[1], &byte, 1);
    terminationRequested_ = true;
    CloseQuestions();
    TerminateWhenUnwound();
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

void TBrindlemarkApplication::TerminateWhenUnwound()
{
    if (!mainLoop_ || QThread::currentThread()->loopLevel() > 1) {
        QTimer::singleShot(20, this, &TBrindlemarkApplication::TerminateWhenUnwound);
        return;
    }
    if (OnTerminate)
        OnTerminate();
}

int TBrindlemarkApplication::Run()
{
    mainLoop_ = true;
    const int result = exec();
    mainLoop_ = false;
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
