// Test entry for tests of what other X programs see: an Xvfb on a display it picks itself, the xcb platform.
#include "x11_session.h"
#include "xvfb_display.h"
#include <QApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <string>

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
    const bool listing = bmtest::TXvfb::ListingTests(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (listing)
        return RUN_ALL_TESTS();
    bmtest::TXvfb xvfb;
    if (!xvfb.StartAsQtDisplay())
        return 1;
    // The programs these tests start never offer recovery copies or kept copies of the user's own.
    QTemporaryDir state;
    if (state.isValid())
        qputenv("XDG_STATE_HOME", state.path().toLocal8Bit());
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
