// The application object: no exception crosses Qt's event loop, and SIGTERM asks the program to end as its
// Exit command does.
#pragma once
#include <QApplication>
#include <exception>
#include <functional>

class QSocketNotifier;

class TBrindlemarkApplication : public QApplication {
    Q_OBJECT
public:
    TBrindlemarkApplication(int& argc, char** argv);
    ~TBrindlemarkApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;

    // An exception thrown by an event handler; without a handler it is dropped.
    std::function<void(const std::exception& e)> OnException;
    // SIGTERM arrived: the questions on the screen are closed (as if cancelled), and once their event
    // loops have returned to the main loop, so that no caller still uses a window the end frees, this runs
    // on the user-interface thread. Before the main loop runs (the main window is still being made)
    // TerminationRequested tells the start to end.
    std::function<void()> OnTerminate;
    bool TerminationRequested() const { return terminationRequested_; }
    // SIGTERM arrived, also while a long step keeps the event loop from hearing it yet.
    static bool TerminationPending();

    // The main event loop: exec with the termination's wait for it.
    int Run();

private:
    void TerminationSignalled();
    void CloseQuestions();
    void TerminateWhenUnwound();

    QSocketNotifier* termination_ = nullptr;
    bool terminationRequested_ = false;
    bool mainLoop_ = false;
};
