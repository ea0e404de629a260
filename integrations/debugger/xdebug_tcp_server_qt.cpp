#include "xdebug_tcp_server_qt.h"
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

TXdebugTCPConnection_Qt::TXdebugTCPConnection_Qt(TXdebugTCPServer& server, QTcpSocket* socket)
    : TXdebugTCPConnection(server), socket_(socket)
{
}

TXdebugTCPConnection_Qt::~TXdebugTCPConnection_Qt()
{
    // Never deleted here: the connection may go while the socket is still delivering a signal.
    socket_->disconnect();
    if (socket_->state() == QAbstractSocket::UnconnectedState) {
        socket_->deleteLater();
        return;
    }
    QObject::connect(socket_, &QAbstractSocket::disconnected, socket_, &QObject::deleteLater);
    socket_->disconnectFromHost();
}

void TXdebugTCPConnection_Qt::SendText(const std::string& text)
{
    if (socket_->state() != QAbstractSocket::ConnectedState)
        return;
    std::string line = text;
    line += '\n';
    socket_->write(line.data(), qint64(line.size()));
}

void TXdebugTCPConnection_Qt::ReadPeerAddress() { peerAddress_ = XdebugPeerText(socket_->peerAddress()); }

void TXdebugTCPConnection_Qt::Disconnect()
{
    // What was just written (a kill or quit) still goes out before the socket closes.
    socket_->flush();
    socket_->disconnectFromHost();
}

TXdebugTCPServer_Qt::TXdebugTCPServer_Qt() : listener_(std::make_unique<QTcpServer>())
{
    QObject::connect(listener_.get(), &QTcpServer::newConnection, &context_, [this] { ClientConnect(); });
}

TXdebugTCPServer_Qt::~TXdebugTCPServer_Qt()
{
    listener_->disconnect();
    FreeConnections();
}

bool TXdebugTCPServer_Qt::StartListening()
{
    QHostAddress address;
    const bool ok = address.setAddress(QString::fromStdString(Addr)) && Port >= 0 && Port <= 65535 &&
                    listener_->listen(address, quint16(Port));
    if (!ok)
        listener_->close();
    listening_ = ok;
    return ok;
}

void TXdebugTCPServer_Qt::StopListening()
{
    listener_->close();
    listening_ = false;
}

TXdebugTCPConnection* TXdebugTCPServer_Qt::FindConnection(const QTcpSocket* socket) const
{
    for (int i = 0; i < ConnectionCount(); ++i)
        if (static_cast<TXdebugTCPConnection_Qt*>(Connections(i))->Socket() == socket)
            return Connections(i);
    return nullptr;
}

void TXdebugTCPServer_Qt::Post(std::function<void()> call)
{
    QMetaObject::invokeMethod(&context_, std::move(call), Qt::QueuedConnection);
}

void TXdebugTCPServer_Qt::ClientConnect()
{
    while (QTcpSocket* socket = listener_->nextPendingConnection()) {
        const std::string peer = XdebugPeerText(socket->peerAddress());
        if (!PeerAllowed(peer)) {
            socket->abort();
            socket->deleteLater();
            RefusePeer(peer);
            continue;
        }
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        QObject::connect(socket, &QTcpSocket::readyRead, &context_, [this, socket] { ClientDataAvailable(socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, &context_, [this, socket] { ClientDisconnect(socket); });
        ConnectionMade(std::make_unique<TXdebugTCPConnection_Qt>(*this, socket));
        if (socket->bytesAvailable() > 0)
            ClientDataAvailable(socket);
    }
}

void TXdebugTCPServer_Qt::ClientDataAvailable(QTcpSocket* socket)
{
    TXdebugTCPConnection* connection = FindConnection(socket);
    if (!connection)
        return;
    const QByteArray data = socket->readAll();
    if (!data.isEmpty())
        connection->Receive(std::string_view(data.constData(), size_t(data.size())));
}

void TXdebugTCPServer_Qt::ClientDisconnect(QTcpSocket* socket)
{
    if (TXdebugTCPConnection* connection = FindConnection(socket))
        ConnectionLost(*connection);
}
