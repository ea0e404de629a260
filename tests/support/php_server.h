// php's own web server for the tests that need a real one: started on a free loopback port, killed at the end.
#pragma once
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <string>

namespace bmtest {

class TPhpServer {
public:
    TPhpServer() = default;
    TPhpServer(const TPhpServer&) = delete;
    TPhpServer& operator=(const TPhpServer&) = delete;
    ~TPhpServer() { Stop(); }

    // Serves root. Another test may take the port between the probe and php's start; php then ends, and the
    // next free port is tried. False when php did not listen.
    bool Start(const std::string& root)
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            QTcpServer probe;
            if (!probe.listen(QHostAddress::LocalHost, 0))
                return false;
            port_ = probe.serverPort();
            probe.close();
            process_.setStandardOutputFile(QProcess::nullDevice());
            process_.setStandardErrorFile(QProcess::nullDevice());
            process_.start(QStringLiteral("php"), {QStringLiteral("-S"), QStringLiteral("127.0.0.1:%1").arg(port_),
                                                   QStringLiteral("-t"), QString::fromStdString(root)});
            if (!process_.waitForStarted())
                return false;
            const bool answers = QTest::qWaitFor([&] {
                if (process_.state() == QProcess::NotRunning)
                    return true;
                QTcpSocket socket;
                socket.connectToHost(QHostAddress::LocalHost, port_);
                return socket.waitForConnected(200);
            }, 20000);
            // Listening and still running: the port is php's.
            if (answers && process_.state() != QProcess::NotRunning)
                return true;
            Stop();
        }
        return false;
    }
    void Stop()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    quint16 Port() const { return port_; }
    std::string Address(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    QProcess process_;
    quint16 port_ = 0;
};

} // namespace bmtest
