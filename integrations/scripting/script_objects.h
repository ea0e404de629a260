// The three script objects: "application", "document" and "search", each answering its members by number.
#pragma once
#include "integrations/scripting/script_host.h"
#include <QJSValue>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// A member's failure as the script sees it.
class EScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The arguments of one call, in the order the script wrote them, converted as a member needs them.
class TScriptArgs {
public:
    // member: the table's name, which outlives the call.
    TScriptArgs(const std::string& member, const QJSValue& array);
    // A property's read (no argument) or assignment (one value): no array is made for either.
    struct TOneValue {};
    explicit TScriptArgs(const std::string& member);
    TScriptArgs(const std::string& member, const QJSValue& value, TOneValue);
    int Count() const { return count_; }
    // A missing argument is an empty text.
    std::string Text(int i) const;
    // Throws EScriptError naming member and argument when it is not a number.
    int32_t Int(int i) const;
    bool Flag(int i) const;

private:
    QJSValue At(int i) const { return single_ ? array_ : array_.property(quint32(i)); }
    const std::string& member_;
    QJSValue array_;
    int count_;
    bool single_ = false;
};

// Runs a script's dialogs off the clock.
class TScriptClock {
public:
    virtual ~TScriptClock() = default;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    // True once the run was stopped.
    virtual bool Stopped() const = 0;
};

// The base of the three: a member table and the call by number.
class TActiveScriptCmdServer {
public:
    virtual ~TActiveScriptCmdServer() = default;
    // Throws EScriptError for an unknown number.
    virtual QJSValue Invoke(int32_t no, const TScriptArgs& args) = 0;
};

class TBrindlemarkDocument : public TActiveScriptCmdServer {
public:
    explicit TBrindlemarkDocument(TScriptHost& host) : host_(host) {}
    QJSValue Invoke(int32_t no, const TScriptArgs& args) override;

private:
    QJSValue SelStart(TScriptTextDocument& doc, const TScriptArgs& args);
    QJSValue SelLength(TScriptTextDocument& doc, const TScriptArgs& args);
    QJSValue SaveAs(const TScriptArgs& args);
    TScriptHost& host_;
};

class TBrindlemarkSearch : public TActiveScriptCmdServer {
public:
    TBrindlemarkSearch(TScriptHost& host, TScriptClock& clock) : host_(host), clock_(clock) {}
    QJSValue Invoke(int32_t no, const TScriptArgs& args) override;

private:
    TScriptHost& host_;
    TScriptClock& clock_;
};

class TBrindlemarkScriptApplication : public TActiveScriptCmdServer {
public:
    TBrindlemarkScriptApplication(TScriptHost& host, TScriptClock& clock) : host_(host), clock_(clock) {}
    QJSValue Invoke(int32_t no, const TScriptArgs& args) override;
    std::string ScriptFile;
    TBrindlemarkDocument& Document();
    TBrindlemarkSearch& Search();

private:
    QJSValue MessageDlg(const TScriptArgs& args);
    QJSValue InputDlg(const TScriptArgs& args);
    QJSValue WindowValue(TScriptWindowValue which, const TScriptArgs& args);
    TScriptHost& host_;
    TScriptClock& clock_;
    std::unique_ptr<TBrindlemarkDocument> document_;
    std::unique_ptr<TBrindlemarkSearch> search_;
};

// The name made absolute and clean, as the main window compares file names.
std::string AbsoluteCleanPath(const std::string& name);
// The answer a script gets from the box of this kind: its buttons and type; false for a kind that shows
// nothing.
bool ScriptMessageKind(int32_t kind, int& type, uint32_t& buttons);
int32_t ScriptMessageAnswer(int modalResult);
