// An X server of a test's own: Xvfb on a display it picks itself, for tests that need a real X display.
#pragma once
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace bmtest {

class TXvfb {
public:
    TXvfb() = default;
    TXvfb(const TXvfb&) = delete;
    TXvfb& operator=(const TXvfb&) = delete;
    ~TXvfb() { Stop(); }

    // The display number, or -1 when Xvfb did not start.
    int Start()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return -1;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char buffer[16] = {};
        ssize_t n = 0, got = 0;
        while (got < ssize_t(sizeof buffer) - 1 &&
               (n = read(fds[0], buffer + got, sizeof buffer - 1 - size_t(got))) > 0) {
            got += n;
            if (std::memchr(buffer, '\n', size_t(got)))
                break;
        }
        close(fds[0]);
        return got > 0 ? std::stoi(buffer) : -1;
    }

    void Stop()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

    // Starts the server and makes it the display of Qt's xcb platform; false, after a message, when it
    // did not start.
    bool StartAsQtDisplay()
    {
        const int display = Start();
        if (display < 0) {
            std::fprintf(stderr, "Xvfb did not start\n");
            return false;
        }
        setenv("DISPLAY", (":" + std::to_string(display)).c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        return true;
    }

    // The test program was only asked for its list of tests: no X server is needed for that.
    static bool ListingTests(int argc, char** argv)
    {
        for (int i = 1; i < argc; ++i)
            if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0)
                return true;
        return false;
    }

private:
    pid_t pid_ = -1;
};

} // namespace bmtest
