// A later start of the built program against a runtime folder of the test's, run to its end while the
// test's event loop goes on (the running instance answers it from that loop).
#pragma once
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <string>

namespace mainwin {

// Its exit code; -1 when it did not start or did not end in time.
inline int RunLaterStart(const std::string& runtimeDir, const std::string& file)
{
    QProcess later;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtimeDir));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    later.setProcessEnvironment(env);
    later.start(QString::fromLatin1(BM_PROGRAM), {QString::fromStdString(file)});
    if (!later.waitForStarted(10000) ||
        !QTest::qWaitFor([&] { return later.state() == QProcess::NotRunning; }, 60000))
        return -1;
    return later.exitCode();
}

} // namespace mainwin
