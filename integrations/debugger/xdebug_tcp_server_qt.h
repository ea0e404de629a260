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

private:
    friend class TXdebugTCPServer_Qt;
    void IdleTimeout();

    QTcpSocket* socket_; // a child of the listening socket, released with deleteLater
    QTimer idle_;        // runs while the peer owes a line; every byte that comes starts it anew
};

class TXdebugTCPServer_Qt : public TXdebugTCPServer {
public:
    TXdebugTCPServer_Qt();
    ~TXdebugTCPServer_Qt() override;

    bool StartListening() override;
    void StopListening() override;
    TXdebugTCPConnection* FindConnection(const QTcpSocket* socket) const;

protected:
    void Post(std::function<void()> call) override;

private:
    void ClientConnect();
    void AcceptFailed();
    void ClientDataAvailable(QTcpSocket* socket);
    void ClientDisconnect(QTcpSocket* socket);

    // Queued calls and socket signals run in this object's context, so none outlives the server.
    QObject context_;
    std::unique_ptr<QTcpServer> listener_;
};
