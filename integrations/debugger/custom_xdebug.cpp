/*
 * Ties the connections of a debug server to session objects and keeps the list of breakpoints. The
 * constructor hooks the server's events: a new connection gets a session, and state changes and
 * finished actions reach that session through client.UserData. Connection and session point at
 * each other; on a disconnect both links are cut before the session is freed. Breakpoints live in
 * breakpoints_ apart from the sessions, and adding one sends it to the sessions open at that
 * moment.
 */
#include "custom_xdebug.h"
#include "platform/strutil.h"
#include <algorithm>

TCustomXdebug::TCustomXdebug(std::unique_ptr<TXdebugTCPServer> server) : server_(std::move(server))
{
    server_->OnClientConnected = [this](TXdebugTCPServer&, TXdebugTCPConnection& client) { ClientConnected(client); };
    server_->OnClientDisconnected = [this](TXdebugTCPServer&, TXdebugTCPConnection& client) {
        ClientDisconnected(client);
    };
    server_->OnClientStateChanged = [](TXdebugTCPServer&, TXdebugTCPConnection& client) {
        if (client.UserData)
            client.UserData->UpdateState(false);
    };
    server_->OnClientActionFinished = [](TXdebugTCPServer&, TXdebugTCPConnection& client, TXdebugAction& action) {
        if (client.UserData)
            client.UserData->ActionFinished(action);
    };
    server_->OnClientProtocol = [this](TXdebugTCPServer&, TXdebugTCPConnection*, const std::string& data) {
        Raise(OnProtocol, data);
    };
}

TCustomXdebug::~TCustomXdebug()
{
    // The sessions go first, each raising OnSessionDestroy while its connection still exists.
    server_->OnClientConnected = nullptr;
    server_->OnClientDisconnected = nullptr;
    server_->OnClientStateChanged = nullptr;
    server_->OnClientActionFinished = nullptr;
    server_->OnClientProtocol = nullptr;
    while (sessions_.Count() > 0)
        sessions_.Free(sessions_.Items(0));
    server_.reset();
}

// Takes effect at the next start through SetActive; a server already running keeps its address.
void TCustomXdebug::SetAddr(std::string_view addr)
{
    const std::string trimmed = Trim(addr);
    addr_ = trimmed.empty() ? TXdebugTCPServer::kDefaultAddr : trimmed;
}

// 1 to 32767 are taken as they are; 0 or 40000, for example, gives the default port.
void TCustomXdebug::SetPort(int32_t port) { port_ = port < 1 || port > 32767 ? TXdebugTCPServer::kDefaultPort : port; }

void TCustomXdebug::SetActive(bool active)
{
    if (active == Active())
        return;
    if (active) {
        server_->Addr = addr_;
        server_->Port = port_;
    }
    server_->SetActive(active);
}

// Kind, file, line and function name together identify a breakpoint. The pointer stays good while
// the list grows, as the object is held by a unique_ptr, and ends with DeleteBreakpoint.
TXdebugBreakpoint* TCustomXdebug::FindBreakpoint(const TXdebugBreakpoint& wanted) const
{
    const auto it = std::find_if(breakpoints_.begin(), breakpoints_.end(), [&](const auto& b) {
        return b->Kind == wanted.Kind && b->File == wanted.File && b->Line == wanted.Line &&
               b->FunctionName == wanted.FunctionName;
    });
    return it == breakpoints_.end() ? nullptr : it->get();
}

TXdebugBreakpoint* TCustomXdebug::AddBreakpoint(const TXdebugBreakpoint& wanted)
{
    TXdebugBreakpoint* breakpoint = FindBreakpoint(wanted);
    if (!breakpoint) {
        breakpoint = breakpoints_.emplace_back(std::make_unique<TXdebugBreakpoint>(wanted)).get();
        breakpoint->Owner = this;
    }
    // Sent also when the breakpoint was already in the list, so adding it again repeats it to the
    // open sessions.
    SendToSessions(*breakpoint);
    return breakpoint;
}

TXdebugBreakpoint* TCustomXdebug::AddLineBreakpoint(const std::string& file, int32_t line)
{
    return AddBreakpoint({this, file, line, "", bkLine});
}

TXdebugBreakpoint* TCustomXdebug::AddFunctionBreakpoint(const std::string& name)
{
    // PHP function names ignore case, so the lower-case form makes "Foo" and "foo" one breakpoint.
    return AddBreakpoint({this, "", 0, LowerCaseAscii(name), bkFunction});
}

void TCustomXdebug::ToggleBreakpoint(const std::string& file, int32_t line)
{
    if (line < 0)
        return;
    if (TXdebugBreakpoint* existing = FindBreakpoint({this, file, line, "", bkLine}))
        DeleteBreakpoint(existing);
    else
        AddLineBreakpoint(file, line);
}

// Searches by address, so an equal copy or a null pointer removes nothing.
void TCustomXdebug::DeleteBreakpoint(TXdebugBreakpoint* breakpoint)
{
    auto it = std::find_if(breakpoints_.begin(), breakpoints_.end(),
                           [breakpoint](const auto& b) { return b.get() == breakpoint; });
    if (it != breakpoints_.end())
        breakpoints_.erase(it);
}

void TCustomXdebug::SendToSessions(const TXdebugBreakpoint& breakpoint)
{
    // Counting down keeps the remaining indexes valid if a session leaves the list while it is
    // being sent to.
    for (int i = sessions_.Count() - 1; i >= 0; --i)
        sessions_.Items(i)->SetBreakpoint(breakpoint);
}

void TCustomXdebug::ClientConnected(TXdebugTCPConnection& client)
{
    TXdebugSession* session = sessions_.Add();
    session->connection_ = &client;
    client.UserData = session;
    Raise(OnSessionStart, *session);
}

void TCustomXdebug::ClientDisconnected(TXdebugTCPConnection& client)
{
    TXdebugSession* session = client.UserData;
    if (!session)
        return;
    // From here commands on the session are skipped.
    client.UserData = nullptr;
    session->connection_ = nullptr;
    session->state_ = ssClosed;
    // The handler gets a live session object that is already closed and without a connection; it
    // is freed right after, so the reference must not be kept.
    Raise(OnSessionClose, *session);
    sessions_.Free(session);
}
