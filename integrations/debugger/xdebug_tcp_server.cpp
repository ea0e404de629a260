/*
 * Turns the byte stream of each connected interpreter into lines, replies and state changes, and
 * manages the life of the connections. Receive cuts the bytes into lines, and LineStep goes by a
 * line's first character to finish the current action, change the state or add reply text.
 * SendCommand puts an action in current_, or behind it in queue_, and SetStatus moves the next one
 * up before it reports the finished one. Connections are freed by a posted RemoveConnection call,
 * which TBusyScope holds back while a handler runs, since handlers may send, close or run an event
 * loop.
 */
#include "xdebug_tcp_server.h"
#include "platform/strutil.h"
#include "platform/xml_scanner.h"
#include <QHostAddress>
#include <algorithm>

const char* XdebugCommandWord(uint8_t command)
{
    // Indexed by TXdebugCommand, so the order must follow the enum: xcBt is 2 and words[2] is
    // "bt". A missing word would leave a null pointer at the end.
    static const char* const words[kXdebugCommandCount] = {
        "", "break", "bt", "cont", "delete", "finish", "help", "kill", "list", "next", "option",
        "print", "pwd", "quit", "run", "show", "show-breakpoints", "show-local", "step"};
    return command < kXdebugCommandCount ? words[command] : "";
}

namespace {

// IPv4-mapped IPv6 addresses as the IPv4 ones they stand for.
QHostAddress Unmapped(const QHostAddress& address)
{
    bool v4 = false;
    const quint32 ipv4 = address.toIPv4Address(&v4);
    return v4 ? QHostAddress(ipv4) : address;
}

QHostAddress PeerHostAddress(const std::string& text)
{
    QHostAddress address;
    if (!address.setAddress(QString::fromStdString(Trim(text))))
        return {};
    return Unmapped(address);
}

} // namespace

std::string XdebugPeerText(const QHostAddress& address) { return Unmapped(address).toString().toStdString(); }

bool XdebugPeerAllowed(const std::string& peer, const std::vector<std::string>& allowed, bool allowLoopback)
{
    const QHostAddress address = PeerHostAddress(peer);
    if (address.isNull())
        return false;
    if (address.isLoopback())
        return allowLoopback;
    return std::any_of(allowed.begin(), allowed.end(), [&](const std::string& entry) {
        const QHostAddress a = PeerHostAddress(entry);
        return !a.isNull() && a.isEqual(address);
    });
}

// While one of the connection's events runs; the outermost lets a removal that waited go ahead.
class TXdebugTCPConnection::TBusyScope {
public:
    explicit TBusyScope(TXdebugTCPConnection& c) : c_(c) { ++c_.busy_; }
    ~TBusyScope()
    {
        if (--c_.busy_ == 0)
            c_.BusyEnded();
    }
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;

private:
    TXdebugTCPConnection& c_;
};

TXdebugTCPConnection::TXdebugTCPConnection(TXdebugTCPServer& server) : server_(server) {}

void TXdebugTCPConnection::BusyEnded()
{
    // The binding may queue more reading first; the removal posted below then runs behind it and
    // waits again if input is still left.
    EventsEnded();
    if (!removalDeferred_)
        return;
    removalDeferred_ = false;
    server_.PostRemoval(*this);
}

void TXdebugTCPConnection::InputDrained()
{
    if (!removalDeferred_ || Busy())
        return;
    removalDeferred_ = false;
    server_.PostRemoval(*this);
}

TXdebugTCPConnection::~TXdebugTCPConnection() = default;

bool TXdebugTCPConnection::WaitsOnPeer() const
{
    if (closing_ || lost_)
        return false;
    if (state_ == csConnected)
        return true;
    if (!current_)
        return false;
    switch (current_->Command) {
    case xcRun:
    case xcCont:
    case xcNext:
    case xcStep:
    case xcFinish:
        return false; // the script runs as long as it takes
    default:
        return true;
    }
}

void TXdebugTCPConnection::CloseIdle(int seconds)
{
    if (closing_ || lost_)
        return;
    Protocol(Format("Connection from %s closed: no whole line came within %d s", peerAddress_.c_str(), seconds));
    Close();
}

TXdebugAction* TXdebugTCPConnection::SendCommand(uint8_t command, const std::string& arguments)
{
    const TBusyScope busy(*this);
    const char* word = XdebugCommandWord(command);
    // The view needs its explicit length, since a plain literal would end at the NUL and let one
    // through.
    if (arguments.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
        Protocol(Format("Command \"%s\" not sent: its arguments hold a line break or NUL", word));
        return nullptr;
    }
    TXdebugAction* action = Queue(command, arguments);
    const std::string line = Trim(std::string(word) + " " + arguments);
    if (!closing_ && !lost_)
        SendText(line);
    Protocol(">" + line);
    // Comes after SendText, so that the command is written before Disconnect. Input ends here too,
    // so a kill or quit never gets its finished event.
    if (command == xcKill || command == xcQuit)
        Close();
    WaitingChanged();
    return action;
}

void TXdebugTCPConnection::Receive(std::string_view text)
{
    const TBusyScope busy(*this);
    if (ReceiveLines(text) > 0 && !closing_)
        LinesArrived();
    WaitingChanged();
}

// For example "+o", then "k", LF and "?cmd" handles the line "+ok" in the second call and keeps
// "?cmd" in buffer_. A handler may close the connection during a line, so closing_ is checked
// before the next one.
size_t TXdebugTCPConnection::ReceiveLines(std::string_view text)
{
    size_t start = 0, lines = 0;
    while (!closing_) {
        const size_t lf = text.find('\n', start);
        if (lf == std::string_view::npos)
            break;
        // Checked before the append, so an overlong line is never put together; the LF does not
        // count.
        if (buffer_.size() + (lf - start) > kMaxLineLength) {
            CloseOverLimit("a line is longer than 16 MiB");
            return lines;
        }
        std::string line = std::move(buffer_);
        buffer_.clear();
        line.append(text.substr(start, lf - start));
        start = lf + 1;
        ++lines;
        LineStep(line);
    }
    if (closing_)
        return lines;
    if (buffer_.size() + (text.size() - start) > kMaxLineLength) {
        CloseOverLimit("a line is longer than 16 MiB");
        return lines;
    }
    buffer_.append(text.substr(start));
    return lines;
}

void TXdebugTCPConnection::Close()
{
    if (closing_)
        return;
    // Set before Disconnect, which may report the socket's end at once: reading started by that
    // report then finds the connection closing, and QueueRemoval drops the second request.
    closing_ = true;
    Disconnect();
    server_.QueueRemoval(*this);
}

void TXdebugTCPConnection::CloseOverLimit(const char* what)
{
    Protocol(Format("Connection from %s closed: %s", peerAddress_.c_str(), what));
    Close();
}

void TXdebugTCPConnection::Protocol(const std::string& line) { server_.Protocol(this, line); }

void TXdebugTCPConnection::LineStep(const std::string& line)
{
    // Only a truly empty line is special: a NUL is a character like any other.
    const char first = line.empty() ? '\0' : line[0];
    if (line.empty()) {
    } else if (first == '+' || first == '-') {
        SetStatus(first == '+' ? asSuccess : asError);
        // The status line has finished its action, and the next queued one may already be current.
        // The flag keeps the prompt that follows from finishing that one too; reply text clears
        // it.
        statusLine_ = true;
    } else if (first == '?') {
        PromptStep(std::string_view(line).substr(1));
    } else {
        statusLine_ = false;
        if (!AppendToResponse(line + "\r\n"))
            return;
    }
    Protocol(line);
}

void TXdebugTCPConnection::PromptStep(std::string_view rest)
{
    // A prompt answers only what was waiting when it came, never a command its own state change sent.
    // The init prompt, the interpreter's first words, answers no command: only reply text it sent unasked.
    TXdebugAction* const waiting = statusLine_ ? nullptr : current_.get();
    const bool init = rest.starts_with("init");
    if (init)
        SetState(csInitPrompt);
    else if (rest.starts_with("cmd"))
        SetState(csCommandPrompt);
    // The state handler may have closed the connection, so this is checked again. Commands sent
    // before the init prompt stay waiting through it, since init finishes only an action of
    // command 0.
    if (waiting && current_.get() == waiting && !closing_ && (!init || waiting->Command == xcNone))
        SetStatus(asSuccess);
    if (init) {
        // The script name comes as a reply of its own, after the start-up commands the state change
        // sent, so that it finishes none of them.
        const size_t blank = rest.find(' ', 1);
        // In "init /srv/a.php" the blank at 4 gives the name "/srv/a.php"; without a blank no
        // reply is made.
        if (blank != std::string_view::npos && !closing_) {
            TXdebugAction phpself(xcNone, "");
            phpself.Response = "<xdebug><phpself>" + EscapeXmlText(rest.substr(blank + 1)) + "</phpself></xdebug>";
            phpself.Status = asSuccess;
            if (server_.OnClientActionFinished)
                server_.OnClientActionFinished(server_, *this, phpself);
        }
    }
}

void TXdebugTCPConnection::SetState(uint8_t state)
{
    // Stored first, so the handler reads the new state. The event comes with each init or cmd
    // prompt, even when the state stays the same.
    state_ = state;
    if (server_.OnClientStateChanged)
        server_.OnClientStateChanged(server_, *this);
}

bool TXdebugTCPConnection::AppendToResponse(std::string_view text)
{
    TXdebugAction* target = current_ ? current_.get() : Queue(xcNone, "");
    if (target->Response.size() + text.size() > kMaxResponseLength) {
        CloseOverLimit("a reply is longer than 64 MiB");
        return false;
    }
    target->Response.append(text);
    return true;
}

TXdebugAction* TXdebugTCPConnection::Queue(uint8_t command, std::string arguments)
{
    auto action = std::make_unique<TXdebugAction>(command, std::move(arguments));
    TXdebugAction* result = action.get();
    // queue_ holds actions only while current_ is set, which SetStatus keeps up by moving the
    // front one in. The returned pointer survives that move and ends when the action is finished
    // or the connection freed.
    if (current_)
        queue_.push_back(std::move(action));
    else
        current_ = std::move(action);
    return result;
}

void TXdebugTCPConnection::SetStatus(uint8_t status)
{
    if (!current_)
        return;
    current_->Status = status;
    if (status != asSuccess && status != asError)
        return;
    // The next action moves up before the event, so a command sent by the handler queues behind
    // those already waiting, and CurrentAction no longer returns the finished one. That one is
    // freed when the handler returns.
    std::unique_ptr<TXdebugAction> finished = std::move(current_);
    if (!queue_.empty()) {
        current_ = std::move(queue_.front());
        queue_.pop_front();
    }
    if (server_.OnClientActionFinished)
        server_.OnClientActionFinished(server_, *this, *finished);
}

TXdebugTCPServer::~TXdebugTCPServer() = default;

void TXdebugTCPServer::SetActive(bool active)
{
    if (active == listening_)
        return;
    if (active)
        StartListening();
    else
        StopListening();
}

void TXdebugTCPServer::ConnectionMade(std::unique_ptr<TXdebugTCPConnection> connection)
{
    connection->ReadPeerAddress();
    TXdebugTCPConnection& made = *connection;
    // Owned before the event, so that ConnectionCount includes it and a removal the handler asks
    // for can find it.
    connections_.push_back(std::move(connection));
    {
        const TXdebugTCPConnection::TBusyScope busy(made);
        if (OnClientConnected)
            OnClientConnected(*this, made);
    }
    made.WaitingChanged();
}

void TXdebugTCPServer::ConnectionLost(TXdebugTCPConnection& connection)
{
    connection.lost_ = true;
    QueueRemoval(connection);
}

void TXdebugTCPServer::RefusePeer(const std::string& peer)
{
    Protocol(nullptr, "Refused a connection from " + peer);
}

void TXdebugTCPServer::RefuseOverCap(const std::string& peer)
{
    Protocol(nullptr, Format("Refused a connection from %s: %d connections are open", peer.c_str(), ConnectionCount()));
}

void TXdebugTCPServer::QueueRemoval(TXdebugTCPConnection& connection)
{
    if (connection.removalQueued_)
        return;
    // Never reset, so a connection is queued once; a deferred removal is posted again directly
    // through PostRemoval.
    connection.removalQueued_ = true;
    PostRemoval(connection);
}

void TXdebugTCPServer::PostRemoval(TXdebugTCPConnection& connection)
{
    Post([this, c = &connection] { RemoveConnection(c); });
}

void TXdebugTCPServer::RemoveConnection(TXdebugTCPConnection* connection)
{
    const auto owns = [connection](const std::unique_ptr<TXdebugTCPConnection>& c) { return c.get() == connection; };
    // The pointer may be stale when the posted call runs, so it is only compared until the list is
    // known to hold it.
    if (std::none_of(connections_.begin(), connections_.end(), owns))
        return;
    // A queued call also runs inside the event loop of a box that one of the connection's own handlers
    // shows: freeing it there would pull it, and its session, from under that handler. What the peer
    // sent before it hung up is handled first, a turn at a time.
    if (connection->Busy() || (!connection->closing_ && connection->InputPending())) {
        connection->removalDeferred_ = true;
        return;
    }
    {
        const TXdebugTCPConnection::TBusyScope busy(*connection);
        if (OnClientDisconnected)
            OnClientDisconnected(*this, *connection);
    }
    // Its queued actions go with it, without events.
    const auto it = std::find_if(connections_.begin(), connections_.end(), owns);
    if (it != connections_.end())
        connections_.erase(it);
}

void TXdebugTCPServer::Protocol(TXdebugTCPConnection* client, const std::string& line)
{
    if (OnClientProtocol)
        OnClientProtocol(*this, client, line);
}
