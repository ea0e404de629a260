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
    // SIGTERM arrived (run on the user-interface thread). Without a handler (the main window is still
    // being made) a question on the screen is closed and TerminationRequested tells the start to end.
    std::function<void()> OnTerminate;
    bool TerminationRequested() const { return terminationRequested_; }

private:
    void TerminationSignalled();

    QSocketNotifier* termination_ = nullptr;
    bool terminationRequested_ = false;
};
