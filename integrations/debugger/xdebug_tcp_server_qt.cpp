#include "xdebug_tcp_server_qt.h"
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <cstring>

TXdebugTCPConnection_Qt::TXdebugTCPConnection_Qt(TXdebugTCPServer& server, QTcpSocket* socket)
    : TXdebugTCPConnection(server), socket_(socket)
{
    idle_.setSingleShot(true);
    QObject::connect(&idle_, &QTimer::timeout, [this] { IdleTimeout(); });
}

void TXdebugTCPConnection_Qt::WaitingChanged()
{
    const int timeout = Server().IdleTimeoutMs;
    if (timeout <= 0 || !WaitsOnPeer())
        idle_.stop();
    else if (!idle_.isActive())
        idle_.start(timeout);
}

void TXdebugTCPConnection_Qt::LinesArrived() { idle_.stop(); }

void TXdebugTCPConnection_Qt::EventsEnded()
{
    if (!Closing() && socket_->bytesAvailable() > 0)
        static_cast<TXdebugTCPServer_Qt&>(Server()).QueueRead(*this);
}

bool TXdebugTCPConnection_Qt::InputPending() const { return socket_->bytesAvailable() > 0; }

void TXdebugTCPConnection_Qt::IdleTimeout()
{
    // A handler of this connection shows a box: the user is being asked, the peer waits for that.
    if (Busy() || !WaitsOnPeer()) {
        WaitingChanged();
        return;
    }
    CloseIdle((Server().IdleTimeoutMs + 999) / 1000);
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
    QObject::connect(listener_.get(), &QTcpServer::acceptError, &context_, [this] { AcceptFailed(); });
}

TXdebugTCPServer_Qt::~TXdebugTCPServer_Qt()
{
    listener_->disconnect();
    FreeConnections();
}

bool TXdebugTCPServer_Qt::StartListening()
{
    QHostAddress address;
    bool ok = address.setAddress(QString::fromStdString(Addr)) && Port >= 0 && Port <= 65535;
    ListenError = ok ? std::string() : "not a usable address or port";
    if (ok && !(ok = listener_->listen(address, quint16(Port))))
        ListenError = listener_->errorString().toStdString();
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

void TXdebugTCPServer_Qt::AcceptFailed()
{
    // Out of descriptors: Qt stops listening for new connections; try again a little later rather than
    // never, or spinning.
    listener_->pauseAccepting();
    QTimer::singleShot(1000, &context_, [this] {
        if (listening_)
            listener_->resumeAccepting();
    });
}

void TXdebugTCPServer_Qt::ClientConnect()
{
    while (QTcpSocket* socket = listener_->nextPendingConnection()) {
        const std::string peer = XdebugPeerText(socket->peerAddress());
        const bool allowed = PeerAllowed(peer);
        if (!allowed || AtConnectionCap()) {
            socket->abort();
            socket->deleteLater();
            if (allowed)
                RefuseOverCap(peer);
            else
                RefusePeer(peer);
            continue;
        }
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        socket->setReadBufferSize(kReadBuffer);
        QObject::connect(socket, &QTcpSocket::readyRead, &context_, [this, socket] { ClientDataAvailable(socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, &context_, [this, socket] { ClientDisconnect(socket); });
        ConnectionMade(std::make_unique<TXdebugTCPConnection_Qt>(*this, socket));
        if (socket->bytesAvailable() > 0)
            ClientDataAvailable(socket);
    }
}

void TXdebugTCPServer_Qt::ClientDataAvailable(QTcpSocket* socket)
{
    auto* connection = static_cast<TXdebugTCPConnection_Qt*>(FindConnection(socket));
    if (connection && !ReadTurn(*connection))
        QueueRead(*connection);
}

bool TXdebugTCPServer_Qt::ReadTurn(TXdebugTCPConnection_Qt& connection)
{
    // Qt signals no data that comes while a handler sits in a box's event loop: what waits then is read
    // by a queued turn. The connection stays meanwhile: its removal waits for the outermost of its events.
    if (connection.Busy())
        return true; // its reading goes on once its events have returned
    QTcpSocket* socket = connection.Socket();
    if (connection.Closing() || socket->bytesAvailable() <= 0) {
        connection.InputDrained();
        return true;
    }
    // A turn's share ends after its last whole line, so that no more lines than that reach the handlers.
    QByteArray piece(int(kReadPerTurn), Qt::Uninitialized);
    const qint64 seen = socket->peek(piece.data(), kReadPerTurn);
    if (seen <= 0)
        return true;
    qint64 take = seen;
    const char* at = piece.constData();
    for (int lines = 0; lines < kLinesPerTurn; ++lines) {
        const void* lf = std::memchr(at, '\n', size_t(piece.constData() + seen - at));
        if (!lf)
            break;
        at = static_cast<const char*>(lf) + 1;
        if (lines + 1 == kLinesPerTurn)
            take = at - piece.constData();
    }
    socket->skip(take);
    connection.Receive(std::string_view(piece.constData(), size_t(take)));
    if (!connection.Closing() && socket->bytesAvailable() > 0)
        return false;
    connection.InputDrained();
    return true;
}

void TXdebugTCPServer_Qt::QueueRead(TXdebugTCPConnection_Qt& connection)
{
    if (connection.readQueued_)
        return;
    connection.readQueued_ = true;
    // The socket, not the connection, names it when the call runs: the connection may have gone.
    const QPointer<QTcpSocket> socket = connection.Socket();
    Post([this, socket] {
        auto* c = socket ? static_cast<TXdebugTCPConnection_Qt*>(FindConnection(socket)) : nullptr;
        if (!c)
            return;
        c->readQueued_ = false;
        if (!ReadTurn(*c))
            QueueRead(*c);
    });
}

void TXdebugTCPServer_Qt::ClientDisconnect(QTcpSocket* socket)
{
    TXdebugTCPConnection* connection = FindConnection(socket);
    if (!connection)
        return;
    // What came before the hang-up is handled first, unless a handler of the connection is running:
    // its own reading goes on once it returns.
    if (!connection->Busy())
        ClientDataAvailable(socket);
    ConnectionLost(*connection);
}
