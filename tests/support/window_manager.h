// A window manager of a test's own (openbox) on the test's X display: frames, placement and the
// transient windows as a desktop handles them, which a bare Xvfb does not.
#pragma once
#include "x11_session.h"
#include <QDeadlineTimer>
#include <QThread>
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace bmtest {

class TWindowManager {
public:
    TWindowManager() = default;
    TWindowManager(const TWindowManager&) = delete;
    TWindowManager& operator=(const TWindowManager&) = delete;
    ~TWindowManager() { Stop(); }

    // Starts openbox on $DISPLAY, with its caches and settings in folder; true once it manages the screen.
    bool Start(const std::string& folder)
    {
        pid_ = fork();
        if (pid_ == 0) {
            setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
            setenv("XDG_CACHE_HOME", folder.c_str(), 1);
            execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            _exit(127);
        }
        if (pid_ < 0)
            return false;
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            const std::string check = RunServed("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"});
            if (check.find("window id") != std::string::npos)
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    void Stop()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            // The next manager must not take the root's old check window for its own.
            RunServed("xprop", {"-root", "-remove", "_NET_SUPPORTING_WM_CHECK"});
        }
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

} // namespace bmtest
