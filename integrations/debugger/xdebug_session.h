// One debug session per interpreter connection: its state, script, variables, backtrace and commands.
#pragma once
#include "php_variable.h"
#include "xdebug_tcp_server.h"
#include "xdebug_trace.h"
#include "xml_tree.h"
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TCustomXdebug;

// Where the script stopped.
struct TXdebugBreak {
    std::string ServerFileName;
    std::string LocalFileName;
    int32_t Line = 0;
    std::string Text;
};

// A PHP error the interpreter reported; Code 1-11 from the error constants, 0 for any other.
struct TXdebugSignal {
    std::string ServerFileName;
    std::string LocalFileName;
    int32_t Line = 0;
    uint8_t Code = 0;
    std::string Type;
    std::string Message;
};
// The code of a PHP error constant (1 E_ERROR .. 1024 E_USER_NOTICE), 0 for any other value.
uint8_t XdebugSignalCode(int32_t errorConstant);
// E_ERROR, E_PARSE, E_CORE_ERROR and E_USER_ERROR end the script.
bool IsFatalXdebugSignal(uint8_t code);

enum : uint8_t { bkLine = 0, bkFunction = 1 };

struct TXdebugBreakpoint {
    TCustomXdebug* Owner = nullptr;
    std::string File;         // local file name, line kind
    int32_t Line = 0;         // counted from 1, line kind
    std::string FunctionName; // lower case, function kind
    uint8_t Kind = bkLine;
};

// Session states.
enum : uint8_t { ssConnected = 0, ssInitialised, ssRunning, ssStopped, ssFatalError, ssClosed };

class TXdebugSession {
public:
    TXdebugSession(TCustomXdebug& owner, uint64_t serial);
    TXdebugSession(const TXdebugSession&) = delete;
    TXdebugSession& operator=(const TXdebugSession&) = delete;

    // Never reused within a run, so views can find a session again or learn that it is gone.
    uint64_t Serial() const { return serial_; }
    TXdebugTCPConnection* Connection() const { return connection_; }
    uint8_t State() const { return state_; }
    const std::string& ScriptName() const { return scriptName_; }
    const std::string& LocalScriptName() const { return localScriptName_; }
    TPHPVariables& Locals() { return locals_; }
    TPHPVariables& Superglobals() { return superglobals_; }
    const TXdebugTrace& Backtrace() const { return backtrace_; }
    const TXdebugBreak& StopLocation() const { return stopLocation_; }
    const std::string& PeerIP() const { return peerIP_; }

    // Each sends its command and returns the action; none without a connection or when refused.
    TXdebugAction* Run() { return Send(xcRun, ""); }
    TXdebugAction* Cont() { return Send(xcCont, ""); }
    TXdebugAction* Next() { return Send(xcNext, ""); }
    TXdebugAction* StepIn() { return Send(xcStep, ""); }
    TXdebugAction* StepOut() { return Send(xcFinish, ""); }
    TXdebugAction* Kill() { return Send(xcKill, ""); }
    TXdebugAction* Quit() { return Send(xcQuit, ""); }
    void RequestStackAndLocals();
    TXdebugAction* SetOption(const std::string& name, const std::string& value);
    TXdebugAction* SetBreakpoint(const TXdebugBreakpoint& breakpoint);

private:
    friend class TCustomXdebug;
    TXdebugAction* Send(uint8_t command, const std::string& arguments);
    void UpdateState(bool running);
    void Initialise();
    void ActionFinished(TXdebugAction& action);
    void ReadResponse(const std::string& response);
    void SetScriptName(const std::string& name);
    void Stop(const TXmlNode& element);
    void Signal(const TXmlNode& element);
    std::string LocalFileName(const std::string& serverName) const;

    TCustomXdebug& owner_;
    uint64_t serial_;
    TXdebugTCPConnection* connection_ = nullptr;
    std::string scriptName_, localScriptName_;
    TXmlTree replyTree_;
    TPHPVariables locals_{true};
    TPHPVariables superglobals_{false};
    TXdebugTrace backtrace_;
    TXdebugBreak stopLocation_;
    uint8_t state_ = ssConnected;
    std::string peerIP_;
};

// The sessions of a component, in connection order.
class TXdebugSessions {
public:
    explicit TXdebugSessions(TCustomXdebug& owner) : owner_(owner) {}
    int Count() const { return int(items_.size()); }
    TXdebugSession* Items(int index) const { return items_[size_t(index)].get(); }
    TXdebugSession* FindBySerial(uint64_t serial) const;
    TCustomXdebug& Owner() const { return owner_; }

private:
    friend class TCustomXdebug;
    TXdebugSession* Add();
    // Raises OnSessionDestroy, then frees the session.
    void Free(TXdebugSession* session);

    TCustomXdebug& owner_;
    std::vector<std::unique_ptr<TXdebugSession>> items_;
    uint64_t lastSerial_ = 0;
};
