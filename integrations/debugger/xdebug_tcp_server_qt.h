// The debugger's server and connections bound to Qt's TCP sockets on the user-interface thread.
#pragma once
#include "xdebug_tcp_server.h"
#include <QObject>
#include <QTimer>
#include <memory>

class QTcpServer;
class QTcpSocket;

class TXdebugTCPConnection_Qt : public TXdebugTCPConnection {
public:
    TXdebugTCPConnection_Qt(TXdebugTCPServer& server, QTcpSocket* socket);
    ~TXdebugTCPConnection_Qt() override;
    QTcpSocket* Socket() const { return socket_; }

protected:
    void SendText(const std::string& text) override;
    void ReadPeerAddress() override;
    void Disconnect() override;
    void WaitingChanged() override;
    void LinesArrived() override;
    void EventsEnded() override;
    bool InputPending() const override;

private:
    friend class TXdebugTCPServer_Qt;
    void IdleTimeout();

    QTcpSocket* socket_; // a child of the listening socket, released with deleteLater
    QTimer idle_;        // runs while the peer owes a line; every whole line that comes starts it anew
    bool readQueued_ = false; // the rest of what waits is read on a later turn of the event loop
};

class TXdebugTCPServer_Qt : public TXdebugTCPServer {
public:
    // What one connection may read and hand on in one turn of the event loop: the window stays
    // answering whatever a peer sends. What waits beyond is read on the next turn; the socket buffers at
    // most kReadBuffer, so a peer that sends faster is held back by TCP itself.
    static constexpr qint64 kReadPerTurn = 64 * 1024;
    static constexpr int kLinesPerTurn = 256;
    static constexpr qint64 kReadBuffer = 1024 * 1024;

    TXdebugTCPServer_Qt();
    ~TXdebugTCPServer_Qt() override;

    bool StartListening() override;
    void StopListening() override;
    TXdebugTCPConnection* FindConnection(const QTcpSocket* socket) const;

protected:
    void Post(std::function<void()> call) override;

private:
    friend class TXdebugTCPConnection_Qt;
    void ClientConnect();
    void AcceptFailed();
    void ClientDataAvailable(QTcpSocket* socket);
    // Reads one turn's share; false when more waits.
    bool ReadTurn(TXdebugTCPConnection_Qt& connection);
    void QueueRead(TXdebugTCPConnection_Qt& connection);
    void ClientDisconnect(QTcpSocket* socket);

    // Queued calls and socket signals run in this object's context, so none outlives the server.
    QObject context_;
    std::unique_ptr<QTcpServer> listener_;
};
