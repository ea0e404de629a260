// Test entry for tests of what other X programs see: an Xvfb on a display it picks itself, the xcb platform.
#include "x11_session.h"
#include <QApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

pid_t xvfb = -1;

// The display number, or -1.
int StartXvfb()
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    xvfb = fork();
    if (xvfb == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char buffer[16] = {};
    ssize_t n = 0, got = 0;
    while (got < ssize_t(sizeof buffer) - 1 && (n = read(fds[0], buffer + got, sizeof buffer - 1 - size_t(got))) > 0) {
        got += n;
        if (std::memchr(buffer, '\n', size_t(got)))
            break;
    }
    close(fds[0]);
    return got > 0 ? std::atoi(buffer) : -1;
}

void StopXvfb()
{
    if (xvfb > 0) {
        kill(xvfb, SIGTERM);
        waitpid(xvfb, nullptr, 0);
    }
}

} // namespace

namespace bmtest {

std::string RunServed(const QString& program, const QStringList& args, const QByteArray& input)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForStarted(5000))
        return "<not started>";
    if (!input.isEmpty()) {
        process.write(input);
        process.closeWriteChannel();
    }
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return "<timed out>";
    }
    return process.exitCode() == 0 ? process.readAllStandardOutput().toStdString() : "<failed>";
}

} // namespace bmtest

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strncmp(argv[i], "--gtest_list_tests", 18) == 0;
    if (listing)
        return RUN_ALL_TESTS();
    const int display = StartXvfb();
    if (display < 0) {
        std::fprintf(stderr, "Xvfb did not start\n");
        StopXvfb();
        return 1;
    }
    setenv("DISPLAY", (":" + std::to_string(display)).c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    StopXvfb();
    return result;
}
