// The network side of the debugger client: listener, connections, line framing, command queue, protocol log.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Command numbers as actions store them; the word is what is sent.
enum TXdebugCommand : uint8_t {
    xcNone = 0, xcBreak, xcBt, xcCont, xcDelete, xcFinish, xcHelp, xcKill, xcList, xcNext, xcOption,
    xcPrint, xcPwd, xcQuit, xcRun, xcShow, xcShowBreakpoints, xcShowLocal, xcStep
};
constexpr int kXdebugCommandCount = 19;
// The command word ("" for command 0 and numbers out of range).
const char* XdebugCommandWord(uint8_t command);

// Status of an action.
enum : uint8_t { asWaiting = 1, asSuccess = 2, asError = 3 };

// One sent command waiting for its reply, or reply text that came unasked (command 0).
class TXdebugAction {
public:
    TXdebugAction(uint8_t command, std::string arguments) : Command(command), Arguments(std::move(arguments)) {}

    uint8_t Command;
    std::string Arguments;
    uint8_t Status = asWaiting;
    std::string Response; // reply lines, each followed by CR LF
};

class TXdebugSession;
class TXdebugTCPServer;

// Connection states: what the interpreter said last.
enum : uint8_t { csConnected = 0, csInitPrompt = 1, csCommandPrompt = 2 };

// One connected interpreter.
class TXdebugTCPConnection {
public:
    // What a peer may send before the connection is closed.
    static constexpr size_t kMaxLineLength = size_t(16) << 20;
    static constexpr size_t kMaxResponseLength = size_t(64) << 20;

    explicit TXdebugTCPConnection(TXdebugTCPServer& server);
    virtual ~TXdebugTCPConnection();
    TXdebugTCPConnection(const TXdebugTCPConnection&) = delete;
    TXdebugTCPConnection& operator=(const TXdebugTCPConnection&) = delete;

    // Queues an action and sends its command line at once; kill and quit close the connection.
    // Arguments holding CR, LF or NUL would smuggle a command of their own: nothing is sent or queued,
    // the protocol says why, and the result is none.
    TXdebugAction* SendCommand(uint8_t command, const std::string& arguments);

    // Received bytes, in any split: whole lines go to the line step, the rest waits for its LF.
    void Receive(std::string_view text);

    // Closes the socket; the connection is removed and freed through a queued call, after the event
    // that asked for it has returned. Nothing received after this is handled.
    void Close();
    bool Closing() const { return closing_; }
    // The peer hung up: what it sent before is still handled, then the connection goes.
    bool Lost() const { return lost_; }
    // One of the connection's own events is running (a handler may sit in a box's event loop): its
    // removal waits until the outermost has returned.
    bool Busy() const { return busy_ > 0; }
    // The peer owes a line: no prompt yet, or a command other than a run waits for its reply. A
    // connection whose interpreter waits on the user, or runs the script, owes nothing.
    bool WaitsOnPeer() const;

    uint8_t State() const { return state_; }
    const std::string& PeerAddress() const { return peerAddress_; }
    TXdebugAction* CurrentAction() const { return current_.get(); }
    // Waiting actions behind the current one.
    size_t QueuedCount() const { return queue_.size(); }
    TXdebugTCPServer& Server() const { return server_; }

    TXdebugSession* UserData = nullptr; // not owned

    // No whole line came within the idle time: the protocol says so and the connection closes.
    void CloseIdle(int seconds);

protected:
    friend class TXdebugTCPServer;
    virtual void SendText(const std::string& text) = 0; // one command line, without its LF
    virtual void ReadPeerAddress() = 0;
    virtual void Disconnect() = 0;
    // Whether the peer owes a line may have changed (a line came, a command went).
    virtual void WaitingChanged() {}
    // At least one whole line came: the time the peer may stay silent starts again. Bytes of a line
    // that never ends do not count, or a peer that drips them would hold its place for ever.
    virtual void LinesArrived() {}
    // The outermost of the connection's events has returned: reading that waited for it may go on.
    virtual void EventsEnded() {}
    // Bytes that came before a hang-up still wait to be handled: the removal waits for them.
    virtual bool InputPending() const { return false; }
    // Everything that waited has been handled.
    void InputDrained();

    std::string peerAddress_;

private:
    class TBusyScope;
    void BusyEnded();
    // The number of whole lines handled.
    size_t ReceiveLines(std::string_view text);
    void LineStep(const std::string& line);
    void PromptStep(std::string_view rest);
    void SetState(uint8_t state);
    bool AppendToResponse(std::string_view text);
    TXdebugAction* Queue(uint8_t command, std::string arguments);
    void SetStatus(uint8_t status);
    void CloseOverLimit(const char* what);
    void Protocol(const std::string& line);

    TXdebugTCPServer& server_;
    std::string buffer_;
    bool statusLine_ = false;
    uint8_t state_ = csConnected;
    std::deque<std::unique_ptr<TXdebugAction>> queue_;
    std::unique_ptr<TXdebugAction> current_;
    bool closing_ = false;
    bool lost_ = false;
    bool removalQueued_ = false;
    bool removalDeferred_ = false;
    int busy_ = 0;
};

class QHostAddress;
// A peer address as text; IPv4-mapped IPv6 addresses in dotted form.
std::string XdebugPeerText(const QHostAddress& address);

// Loopback peers (127.0.0.0/8, ::1) when allowLoopback, else only those in allowed. Addresses compare
// as addresses: an IPv4-mapped IPv6 form equals the dotted one.
bool XdebugPeerAllowed(const std::string& peer, const std::vector<std::string>& allowed, bool allowLoopback);

// The listening server with its connections. A binding to a socket facility implements listening,
// the sockets of the connections and the queued calls.
class TXdebugTCPServer {
public:
    static constexpr const char* kDefaultAddr = "127.0.0.1";
    static constexpr int32_t kDefaultPort = 17869;

    TXdebugTCPServer() = default;
    virtual ~TXdebugTCPServer();
    TXdebugTCPServer(const TXdebugTCPServer&) = delete;
    TXdebugTCPServer& operator=(const TXdebugTCPServer&) = delete;

    std::string Addr = kDefaultAddr;
    int32_t Port = kDefaultPort;
    // Peers taken beside loopback; tests switch loopback off to see a refusal.
    std::vector<std::string> AllowedPeers;
    bool AllowLoopback = true;
    // More connections than this are refused; one that owes a line and sends nothing for the idle
    // time is closed (0: never).
    static constexpr int kDefaultMaxConnections = 16;
    static constexpr int kDefaultIdleTimeoutMs = 30000;
    int MaxConnections = kDefaultMaxConnections;
    int IdleTimeoutMs = kDefaultIdleTimeoutMs;

    bool Listening() const { return listening_; }
    // Why the last start failed; empty after a good one.
    std::string ListenError;
    void SetActive(bool active);
    // The outcome is the listening flag; a failure shows nothing.
    virtual bool StartListening() = 0;
    virtual void StopListening() = 0;

    bool PeerAllowed(const std::string& peer) const { return XdebugPeerAllowed(peer, AllowedPeers, AllowLoopback); }
    int ConnectionCount() const { return int(connections_.size()); }
    TXdebugTCPConnection* Connections(int index) const { return connections_[size_t(index)].get(); }

    std::function<void(TXdebugTCPServer& sender, TXdebugTCPConnection& client, TXdebugAction& action)>
        OnClientActionFinished;
    // client is none for a refused peer.
    std::function<void(TXdebugTCPServer& sender, TXdebugTCPConnection* client, const std::string& data)>
        OnClientProtocol;
    std::function<void(TXdebugTCPServer& sender, TXdebugTCPConnection& client)> OnClientConnected;
    std::function<void(TXdebugTCPServer& sender, TXdebugTCPConnection& client)> OnClientDisconnected;
    std::function<void(TXdebugTCPServer& sender, TXdebugTCPConnection& client)> OnClientStateChanged;

protected:
    friend class TXdebugTCPConnection;
    // A connection that passed the peer check; the server owns it from here.
    void ConnectionMade(std::unique_ptr<TXdebugTCPConnection> connection);
    // The socket reports the connection's end: it is removed through a queued call.
    void ConnectionLost(TXdebugTCPConnection& connection);
    // A peer that is not allowed: its socket is closed by the binding, the protocol gets one line.
    void RefusePeer(const std::string& peer);
    // At the cap a new connection is refused the same way.
    bool AtConnectionCap() const { return ConnectionCount() >= MaxConnections; }
    void RefuseOverCap(const std::string& peer);
    // Frees every connection without events (the binding does this before its sockets go).
    void FreeConnections() { connections_.clear(); }
    // Runs call after the current event has returned, unless the server is freed first.
    virtual void Post(std::function<void()> call) = 0;

    bool listening_ = false;

private:
    void QueueRemoval(TXdebugTCPConnection& connection);
    void PostRemoval(TXdebugTCPConnection& connection);
    void RemoveConnection(TXdebugTCPConnection* connection);
    void Protocol(TXdebugTCPConnection* client, const std::string& line);

    std::vector<std::unique_ptr<TXdebugTCPConnection>> connections_;
};
