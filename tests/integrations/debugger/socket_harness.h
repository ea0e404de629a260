// Running the stand-in interpreter against a listener of the test, with Qt's event loop turning.
#pragma once
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <functional>
#include <string>

namespace dbgtest {

// Listens on a free port of 10000-32767 (the port rule refuses the ephemeral range); 0 when none was free.
inline int ListenOnFreePort(const std::function<bool(int port)>& listen)
{
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int port = 10000 + int(QRandomGenerator::global()->bounded(22768));
        if (listen(port))
            return port;
    }
    return 0;
}

// The debugger component listening on a free port; 0 when none was free.
template <class Component>
int Listen(Component& x)
{
    return ListenOnFreePort([&](int p) {
        x.SetPort(p);
        x.SetActive(true);
        return x.Active();
    });
}

// Turns the event loop until done() holds or timeoutMs passed; false on time-out.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::usleep(200);
    }
    return true;
}

struct PeerResult {
    bool finished = false;
    int exitCode = -1;
    std::string errors;
};

// Plays script against host:port while the event loop turns, then lets queued calls run.
inline PeerResult RunPeer(int port, const std::string& script, const std::string& host = "127.0.0.1",
                          const std::function<bool()>& settled = [] { return true; })
{
    QProcess peer;
    peer.start(QStringLiteral(XDEBUG_PEER), {QString::fromStdString(host), QString::number(port), "-"});
    PeerResult result;
    if (!peer.waitForStarted(10000)) {
        result.errors = "the peer did not start";
        return result;
    }
    peer.write(script.data(), qint64(script.size()));
    peer.closeWriteChannel();
    result.finished = WaitUntil([&] { return peer.state() == QProcess::NotRunning; }) && WaitUntil(settled);
    if (peer.state() != QProcess::NotRunning) {
        peer.kill();
        peer.waitForFinished(5000);
    }
    result.exitCode = peer.exitCode();
    result.errors = peer.readAllStandardError().toStdString();
    return result;
}

// Bytes written for a peer script: printable ASCII stays, the rest as \xHH escapes.
inline std::string PeerEscape(const std::string& bytes)
{
    std::string out;
    for (const unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += char(c);
        } else {
            static const char hex[] = "0123456789ABCDEF";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

} // namespace dbgtest
