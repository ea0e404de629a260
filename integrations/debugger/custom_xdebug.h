// The debugger component: listening, sessions made from connections, breakpoints sent to every session.
#pragma once
#include "xdebug_session.h"
#include "xdebug_tcp_server.h"
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Joins a listening server, the sessions made from its connections and one shared list of
// breakpoints, and reports what happens through event fields the user may set. Sessions keep a
// reference to this object: on initialising they read the breakpoints and ScriptAutoStart from it,
// and they call Raise on it to report stops, signals and new variables. The component owns the
// server, the sessions and the breakpoints; the pointers it gives out are only borrowed.
class TCustomXdebug {
public:
    using TXdebugSessionEvent = std::function<void(TCustomXdebug& sender, TXdebugSession& session)>;
    using TXdebugActionEvent =
        std::function<void(TCustomXdebug& sender, TXdebugSession& session, TXdebugAction& action, bool& process)>;
    using TXdebugVariableEvent =
        std::function<void(TCustomXdebug& sender, TXdebugSession& session, TPHPVariable& phpVar)>;
    using TXdebugSessionStopEvent =
        std::function<void(TCustomXdebug& sender, TXdebugSession& session, const TXdebugBreak& stop)>;
    using TXdebugSessionSignalEvent =
        std::function<void(TCustomXdebug& sender, TXdebugSession& session, const TXdebugSignal& signal)>;
    using TXdebugRequestFilenameEvent =
        std::function<void(TCustomXdebug& sender, const std::string& ip, std::string& filename)>;
    using TXdebugStringEvent = std::function<void(TCustomXdebug& sender, const std::string& data)>;

    // The server comes from the binding to a socket facility; the component binds its events.
    explicit TCustomXdebug(std::unique_ptr<TXdebugTCPServer> server);
    virtual ~TCustomXdebug();
    TCustomXdebug(const TCustomXdebug&) = delete;
    TCustomXdebug& operator=(const TCustomXdebug&) = delete;

    // Blank text gives loopback: listening on other addresses is the user's choice.
    const std::string& Addr() const { return addr_; }
    void SetAddr(std::string_view addr);
    // A port outside 1-32767 gives 17869.
    int32_t Port() const { return port_; }
    void SetPort(int32_t port);
    bool Active() const { return server_->Listening(); }
    void SetActive(bool active);
    // Peers taken beside loopback.
    const std::vector<std::string>& AllowedPeers() const { return server_->AllowedPeers; }
    void SetAllowedPeers(std::vector<std::string> peers) { server_->AllowedPeers = std::move(peers); }

    // Read once a session has sent its breakpoints: true sends run at once, false leaves the
    // script waiting until Run is called on the session.
    bool ScriptAutoStart = true;

    TXdebugBreakpoint* AddLineBreakpoint(const std::string& file, int32_t line);
    TXdebugBreakpoint* AddFunctionBreakpoint(const std::string& name);
    void ToggleBreakpoint(const std::string& file, int32_t line);
    // Sessions are not told: the command has no argument form that names one breakpoint for sure.
    void DeleteBreakpoint(TXdebugBreakpoint* breakpoint);
    // No range check: index must lie in 0 to BreakpointCount() - 1. The component keeps ownership
    // of the result.
    TXdebugBreakpoint* Breakpoints(int index) const { return breakpoints_[size_t(index)].get(); }
    int BreakpointCount() const { return int(breakpoints_.size()); }

    TXdebugSessions& Sessions() { return sessions_; }
    TXdebugTCPServer& Server() { return *server_; }

    // Raised after the session's state is updated and before the reply is read. process comes in
    // as true; a handler that sets it to false keeps the reply from being read. Kill and quit do
    // not raise it.
    TXdebugActionEvent OnActionFinished;
    TXdebugSessionEvent OnSessionStart;
    TXdebugSessionEvent OnSessionUpdate;
    TXdebugSessionEvent OnSessionBacktraceUpdate;
    // Also raised when a session starts running and its locals have just been emptied, so a view
    // must drop its variable pointers here.
    TXdebugSessionEvent OnSessionVariablesUpdate;
    TXdebugVariableEvent OnSessionVariableUpdate;
    TXdebugSessionEvent OnSessionClose;
    TXdebugSessionEvent OnSessionDestroy;
    TXdebugSessionStopEvent OnSessionStop;
    TXdebugSessionSignalEvent OnSessionSignal;
    // The handler changes filename in place; with no handler the server's name is used as the
    // local one.
    TXdebugRequestFilenameEvent OnRequestLocalFilename;
    TXdebugRequestFilenameEvent OnRequestServerFilename;
    TXdebugStringEvent OnProtocol;

private:
    friend class TXdebugSession;
    friend class TXdebugSessions;
    template <typename Event, typename... Args>
    void Raise(const Event& event, Args&&... args)
    {
        // Calling an empty std::function throws, so an event without a handler is skipped.
        if (event)
            event(*this, std::forward<Args>(args)...);
    }
    TXdebugBreakpoint* FindBreakpoint(const TXdebugBreakpoint& wanted) const;
    TXdebugBreakpoint* AddBreakpoint(const TXdebugBreakpoint& wanted);
    void SendToSessions(const TXdebugBreakpoint& breakpoint);
    void ClientConnected(TXdebugTCPConnection& client);
    void ClientDisconnected(TXdebugTCPConnection& client);

    // The sessions object only stores this reference, so it can be built before the members below
    // it.
    TXdebugSessions sessions_{*this};
    std::vector<std::unique_ptr<TXdebugBreakpoint>> breakpoints_;
    std::string addr_ = TXdebugTCPServer::kDefaultAddr;
    int32_t port_ = TXdebugTCPServer::kDefaultPort;
    std::unique_ptr<TXdebugTCPServer> server_;
};
