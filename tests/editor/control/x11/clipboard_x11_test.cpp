// What the editor copies, read back by xclip from an X server of the test's own, and its RTF read by unrtf.
#include "editor/control/quillopane.h"
#include "platform/codepage.h"
#include "platform/streams.h"
#include "xvfb_display.h"
#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs a program while the event loop serves the clipboard; its standard output, or nothing when it failed.
std::string RunServed(const QString& program, const QStringList& args, const QByteArray& input = {})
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

std::string Clip(const char* target)
{
    return RunServed("xclip", {"-selection", "clipboard", "-o", "-t", target});
}

} // namespace

TEST(ClipboardX11, OtherProgramsReadTheCopiedTextAndRtf)
{
    ASSERT_EQ(QGuiApplication::platformName(), QString("xcb"));
    TQuillopane e;
    e.resize(300, 200);
    e.show();
    TMemoryStream text(std::string("if a\r{b}\\c\r\xC3\xA9t\xE9"));
    e.LoadFromStream(text);
    e.SelectAll();
    e.CopyToClipboard();
    TMemoryStream rtf;
    e.WriteSelection(2, rtf);

    EXPECT_EQ(Clip("text/plain"), QStringToBytes(BytesToQString("if a\r\n{b}\\c\r\n\xC3\xA9t\xE9")).c_str());
    const std::string copiedRtf = Clip("text/rtf");
    EXPECT_EQ(copiedRtf, rtf.DataString());

    // unrtf reads the RTF back to its text.
    QTemporaryDir dir;
    const QString file = dir.filePath("copy.rtf");
    {
        TFileStream out(QStringToBytes(file), fmCreate);
        out.Write(copiedRtf.data(), int64_t(copiedRtf.size()));
    }
    const std::string plain = RunServed("unrtf", {"--text", file});
    EXPECT_NE(plain.find("if a"), std::string::npos) << plain;
    EXPECT_NE(plain.find("{b}\\c"), std::string::npos) << plain;
}

int main(int argc, char** argv)
{
    const bool listing = bmtest::TXvfb::ListingTests(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (listing)
        return RUN_ALL_TESTS();
    bmtest::TXvfb xvfb;
    if (!xvfb.StartAsQtDisplay())
        return 1;
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
