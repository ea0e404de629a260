/*
 * Drives one interpreter connection from set-up to its end. Commands leave through Send;
 * ActionFinished takes a finished action, moves the state on, lets the owner's handler decide, and
 * passes the reply to ReadResponse, which updates the script name, stop location, trace or
 * variables and raises the matching event. When a running script stops, the session asks for stack
 * and locals itself, and their replies come back the same way. The session list at the end numbers
 * the sessions and frees them.
 */
#include "xdebug_session.h"
#include "custom_xdebug.h"
#include "platform/strutil.h"
#include "xdebug_reply.h"
#include <algorithm>
#include <exception>

uint8_t XdebugSignalCode(int32_t errorConstant)
{
    // The error constants are the powers of two from E_ERROR (1) to E_USER_NOTICE (1024).
    for (uint8_t code = 1; code <= 11; ++code)
        if (errorConstant == int32_t(1) << (code - 1))
            return code;
    // 4 has matched code 3, as 1 << 2 is 4; values such as 3 or 2048 match no step and end here.
    return 0;
}

// A code is the bit's position plus one, so these stand for the constants 1, 4, 16 and 256.
bool IsFatalXdebugSignal(uint8_t code) { return code == 1 || code == 3 || code == 5 || code == 9; }

TXdebugSession::TXdebugSession(TCustomXdebug& owner, uint64_t serial) : owner_(owner), serial_(serial)
{
    // Print replies only update superglobals already in the list, so the names must be there from
    // the start.
    for (const std::string& name : PHPSuperglobalNames())
        superglobals_.Add()->SetName(name);
}

TXdebugAction* TXdebugSession::Send(uint8_t command, const std::string& arguments)
{
    return connection_ ? connection_->SendCommand(command, arguments) : nullptr;
}

void TXdebugSession::RequestStackAndLocals()
{
    Send(xcBt, "");
    Send(xcShowLocal, "");
}

TXdebugAction* TXdebugSession::SetOption(const std::string& name, const std::string& value)
{
    return Send(xcOption, name + " " + value);
}

TXdebugAction* TXdebugSession::SetBreakpoint(const TXdebugBreakpoint& breakpoint)
{
    if (breakpoint.Kind == bkFunction)
        return Send(xcBreak, breakpoint.FunctionName);
    std::string file = breakpoint.File;
    owner_.Raise(owner_.OnRequestServerFilename, peerIP_, file);
    std::replace(file.begin(), file.end(), ':', '|');
    std::replace(file.begin(), file.end(), '\\', '/');
    return Send(xcBreak, file + ":" + std::to_string(breakpoint.Line));
}

void TXdebugSession::UpdateState(bool running)
{
    // Both are final here: after a fatal error not even a lost connection changes the state.
    if (state_ == ssFatalError || state_ == ssClosed)
        return;
    // A running script outranks what the connection says. Apart from the command prompt, the
    // connection's state is taken over by number, so those cs and ss values must agree.
    uint8_t next;
    if (running)
        next = ssRunning;
    else if (!connection_)
        next = ssClosed;
    else
        next = connection_->State() == csCommandPrompt ? uint8_t(ssStopped) : connection_->State();
    if (next == state_)
        return;
    if (next == ssRunning) {
        locals_.Clear();
        // No view may keep the variables just freed.
        owner_.Raise(owner_.OnSessionVariablesUpdate, *this);
    }
    if (state_ == ssConnected && next == ssInitialised)
        Initialise();
    if (state_ == ssRunning && next == ssStopped)
        RequestStackAndLocals();
    // Assigned only after the tests above, which compare the old state with the new, and before
    // the event, so handlers see the new state.
    state_ = next;
    owner_.Raise(owner_.OnSessionUpdate, *this);
}

void TXdebugSession::Initialise()
{
    SetOption("response_format", "1");
    // Needed before the breakpoints go out, as SetBreakpoint hands it to the file name handler.
    peerIP_ = connection_->PeerAddress();
    for (int i = owner_.BreakpointCount() - 1; i >= 0; --i)
        SetBreakpoint(*owner_.Breakpoints(i));
    // Comes last, so that the script does not start before its breakpoints are sent.
    if (owner_.ScriptAutoStart)
        Run();
}

void TXdebugSession::ActionFinished(TXdebugAction& action)
{
    switch (action.Command) {
    case xcNone:
        UpdateState(false);
        break;
    case xcCont:
    case xcFinish:
    case xcNext:
    case xcRun:
    case xcStep:
        // Success means the script is running again; after a failure the connection's own state
        // decides.
        UpdateState(action.Status == asSuccess);
        break;
    case xcKill:
    case xcQuit:
        // The session is ending: no state change, no event and no reading of the reply.
        return;
    default:
        break;
    }
    bool process = true;
    owner_.Raise(owner_.OnActionFinished, *this, action, process);
    if (!process)
        return;
    // Cont, finish, next and step have changed the state above, but their reply text is not
    // parsed.
    switch (action.Command) {
    case xcNone:
    case xcBt:
    case xcPrint:
    case xcRun:
    case xcShow:
    case xcShowBreakpoints:
    case xcShowLocal:
        ReadResponse(action.Response);
        break;
    default:
        break;
    }
}

void TXdebugSession::ReadResponse(const std::string& response)
{
    const std::string text = Trim(response);
    if (text.empty())
        return;
    replyTree_.Parse(text);
    const TXmlNode* root = replyTree_.Root();
    if (!root)
        return;
    const auto onVariable = [this](TPHPVariable& variable) {
        owner_.Raise(owner_.OnSessionVariableUpdate, *this, variable);
    };
    // One branch is taken per reply, in this order: a reply with both a signal and a break is
    // handled as a signal.
    if (const TXmlNode* signal = root->FindChild("signal")) {
        Signal(*signal);
    } else if (const TXmlNode* phpself = root->FindChild("phpself")) {
        SetScriptName(phpself->Text());
    } else if (const TXmlNode* stop = root->FindChild("break")) {
        Stop(*stop);
    } else if (const TXmlNode* run = root->FindChild("run")) {
        if (const TXmlNode* program = run->FindChild("program"))
            SetScriptName(program->Text());
    } else if (const TXmlNode* backtrace = root->FindChild("backtrace")) {
        ReadXdebugBacktrace(*backtrace, backtrace_);
        owner_.Raise(owner_.OnSessionBacktraceUpdate, *this);
    } else if (const TXmlNode* show = root->FindChild("show")) {
        ReadXdebugLocals(*show, locals_, onVariable);
        owner_.Raise(owner_.OnSessionVariablesUpdate, *this);
    } else if (const TXmlNode* print = root->FindChild("print")) {
        ReadXdebugPrinted(*print, locals_, superglobals_, onVariable);
    }
}

std::string TXdebugSession::LocalFileName(const std::string& serverName) const
{
    std::string name = serverName;
    owner_.Raise(owner_.OnRequestLocalFilename, peerIP_, name);
    return name;
}

void TXdebugSession::SetScriptName(const std::string& name)
{
    // A repeated name neither asks the file name handler again nor raises an update.
    if (name == scriptName_)
        return;
    scriptName_ = name;
    localScriptName_ = LocalFileName(name);
    owner_.Raise(owner_.OnSessionUpdate, *this);
}

void TXdebugSession::Stop(const TXmlNode& element)
{
    TXdebugBreak stop;
    // A stop comes in two forms: a line element with attributes, or a breakpoint element with
    // child elements. A missing line number gives 0 in the first and -1 in the second; with
    // neither form the old location stays and no event is raised.
    if (const TXmlNode* line = element.FindChild("line")) {
        if (const TXmlAttribute* file = line->AttributeByName("file"))
            stop.ServerFileName = file->Value;
        const TXmlAttribute* no = line->AttributeByName("no");
        stop.Line = no ? no->AsInteger() : 0;
        stop.Text = line->Text();
    } else if (const TXmlNode* breakpoint = element.FindChild("breakpoint")) {
        if (const TXmlNode* file = breakpoint->FindChild("file"))
            stop.ServerFileName = file->Text();
        const TXmlNode* lineNo = breakpoint->FindChild("line");
        stop.Line = lineNo ? lineNo->AsInteger() : -1;
        stop.Text = breakpoint->Text();
    } else {
        return;
    }
    stop.LocalFileName = LocalFileName(stop.ServerFileName);
    stopLocation_ = stop;
    // Handlers get a copy, which stays the same even if stopLocation_ changes while they run.
    owner_.Raise(owner_.OnSessionStop, *this, TXdebugBreak(stopLocation_));
}

void TXdebugSession::Signal(const TXmlNode& element)
{
    try {
        TXdebugSignal signal;
        if (const TXmlNode* code = element.FindChild("code"))
            signal.Code = XdebugSignalCode(code->AsInteger());
        if (const TXmlNode* type = element.FindChild("type"))
            signal.Type = type->Text();
        if (const TXmlNode* message = element.FindChild("message"))
            signal.Message = message->Text();
        if (const TXmlNode* line = element.FindChild("line"))
            signal.Line = line->AsInteger();
        // Without a file the earlier stop location is kept, and that is what OnSessionStop reports
        // below.
        if (const TXmlNode* file = element.FindChild("file")) {
            signal.ServerFileName = file->Text();
            signal.LocalFileName = LocalFileName(signal.ServerFileName);
            stopLocation_ = {signal.ServerFileName, signal.LocalFileName, signal.Line, ""};
        }
        if (const TXmlNode* stack = element.FindChild("stack")) {
            ReadXdebugBacktrace(*stack, backtrace_);
            owner_.Raise(owner_.OnSessionBacktraceUpdate, *this);
        }
        owner_.Raise(owner_.OnSessionSignal, *this, signal);
        owner_.Raise(owner_.OnSessionStop, *this, TXdebugBreak(stopLocation_));
        // Set after the signal and stop handlers, which still see the former state. From here on
        // UpdateState changes nothing.
        if (IsFatalXdebugSignal(signal.Code))
            state_ = ssFatalError;
        owner_.Raise(owner_.OnSessionUpdate, *this);
    } catch (const std::exception&) {
        // A failing signal report must not take the session down.
    }
}

TXdebugSession* TXdebugSessions::FindBySerial(uint64_t serial) const
{
    const auto it = std::find_if(items_.begin(), items_.end(), [serial](const auto& s) { return s->Serial() == serial; });
    return it == items_.end() ? nullptr : it->get();
}

TXdebugSession* TXdebugSessions::Add()
{
    // Counting up first makes 1 the first serial. The list holds pointers, so a session keeps its
    // address as the list grows.
    return items_.emplace_back(std::make_unique<TXdebugSession>(owner_, ++lastSerial_)).get();
}

void TXdebugSessions::Free(TXdebugSession* session)
{
    // Raised while the session is still alive and listed, so handlers can let go of it; after the
    // erase the pointer is invalid.
    owner_.Raise(owner_.OnSessionDestroy, *session);
    const auto it = std::find_if(items_.begin(), items_.end(), [session](const auto& s) { return s.get() == session; });
    if (it != items_.end())
        items_.erase(it);
}
