// The reader's own loopback server for its tests: each path answered with a fixed reply, or held open.
#pragma once
#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <gtest/gtest.h>

namespace pagetest {

// A reply: the status line's code and reason, extra header lines and the body; hold answers never;
// endlessHead sends the status line and then header lines until the client goes.
struct TReply {
    int status = 200;
    QByteArray reason = "OK";
    QByteArray body;
    QByteArray headers;
    bool hold = false;
    bool endlessHead = false;
};

inline TReply Reply(int status, QByteArray reason, QByteArray body, QByteArray headers = {})
{
    TReply reply;
    reply.status = status;
    reply.reason = std::move(reason);
    reply.body = std::move(body);
    reply.headers = std::move(headers);
    return reply;
}

class TPageServer : public QObject {
public:
    TPageServer()
    {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] { Accept(); });
    }
    quint16 Port() const { return server_.serverPort(); }
    std::string Address(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(Port()) + path;
    }

    // The reply of a path; the request's head is handed over, so that a reply may depend on it.
    std::map<QByteArray, std::function<TReply(const QByteArray& head)>> Routes;
    QByteArray LastHead;
    int Requests = 0;
    int Closed = 0; // connections the client ended
    int HeadLines = 0; // header lines an endless head has sent

    static QByteArray Header(const QByteArray& head, const QByteArray& name)
    {
        for (const QByteArray& line : head.split('\n'))
            if (line.toLower().startsWith(name.toLower() + ':'))
                return line.mid(name.size() + 1).trimmed();
        return {};
    }

private:
    void Accept()
    {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            socket->setParent(this);
            // Owned by the socket's connections: freed with the socket, whether or not it disconnected first.
            auto head = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::disconnected, this, [this] { ++Closed; });
            QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket, head] {
                *head += socket->readAll();
                const qsizetype end = head->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                const QByteArray request = head->left(end);
                head->clear();
                Answer(*socket, request);
            });
        }
    }

    void Answer(QTcpSocket& socket, const QByteArray& head)
    {
        ++Requests;
        LastHead = head;
        const QByteArray path = head.split(' ').value(1);
        const auto route = Routes.find(path);
        const TReply reply = route == Routes.end() ? Reply(404, "Not Found", "<p>no such page</p>") : route->second(head);
        if (reply.hold)
            return;
        if (reply.endlessHead) {
            socket.write("HTTP/1.1 200 OK\r\n");
            auto* lines = new QTimer(&socket);
            QObject::connect(lines, &QTimer::timeout, this, [this, &socket] {
                socket.write("X-Filler-" + QByteArray::number(++HeadLines) + ": more\r\n");
            });
            lines->start(5);
            return;
        }
        socket.write("HTTP/1.1 " + QByteArray::number(reply.status) + " " + reply.reason + "\r\n" + reply.headers +
                     "Content-Type: text/html\r\nContent-Length: " + QByteArray::number(reply.body.size()) +
                     "\r\nConnection: close\r\n\r\n");
        socket.write(reply.body);
        socket.disconnectFromHost();
    }

    QTcpServer server_;
};

} // namespace pagetest
