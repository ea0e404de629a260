/*
 * Runs one script file in a fresh QJSEngine and reports its failure in a dialog. RunScriptFile
 * checks the file and the language, starts a watchdog thread, and publishes the global
 * "application", a proxy built by the bootstrap script from the member tables. An access to a
 * member goes from the proxy through TScriptGate to the application, document or search object,
 * and C++ exceptions come back as script errors. The indexes 0, 1 and 2 for these objects must
 * agree in the gate, in MemberTable and in the order of the tables.
 */
#include "script_engine.h"
#include "integrations/scripting/script_commands.h"
#include "integrations/scripting/script_objects.h"
#include "integrations/scripting/script_text.h"
#include "platform/codepage.h"
#include "platform/dialog_service.h"
#include "platform/strutil.h"
#include "platform/worker_threads.h"
#include <QJSEngine>
#include <QFileInfo>
#include <QObject>
#include <QUrl>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sys/stat.h>

namespace {

using TClock = std::chrono::steady_clock;

// Interrupts the engine once the script ran past its limit; paused time does not count.
class TScriptWatchdog : public TScriptClock {
public:
    // A limit of zero starts no thread and leaves the script without a time limit. The thread
    // starts in the body, when all members it uses have been initialised.
    TScriptWatchdog(QJSEngine& engine, std::chrono::milliseconds limit)
        : engine_(engine), remaining_(limit), since_(TClock::now())
    {
        if (limit.count() > 0 && !thread_.Start([this] { Watch(); }))
            refusal_ = thread_.Refusal();
    }
    // stop_ is set under the lock, so Watch can't test it and then miss the wake-up. The join has
    // to end before the engine goes, since the thread holds a reference to it.
    ~TScriptWatchdog() override
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.Join();
    }
    // Why the watch could not start ("" when it runs or is not needed): a script without it could hold
    // the window for ever.
    const std::string& Refusal() const { return refusal_; }
    // Pauses nest, and only the outermost one charges the time used so far. With a limit of 10 s
    // and a pause after 3 s, 7 s remain; however long the pause lasts, Resume sets since_ anew and
    // the deadline lies 7 s after that. Each Pause needs its Resume.
    void Pause() override
    {
        std::lock_guard lock(mutex_);
        if (paused_++ == 0)
            remaining_ -= std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - since_);
        wake_.notify_all();
    }
    void Resume() override
    {
        std::lock_guard lock(mutex_);
        if (--paused_ == 0)
            since_ = TClock::now();
        wake_.notify_all();
    }
    bool Stopped() const override { return fired_.load(); }

private:
    // Sleeps until the deadline and works it out afresh after every wake-up, because a pause, a
    // resume or a spurious wake may have come between. While paused it waits without a deadline.
    // stop_ is tested first in each round, so a run that has ended is not interrupted. It fires
    // once at most and then leaves.
    void Watch()
    {
        std::unique_lock lock(mutex_);
        while (!stop_) {
            if (paused_ > 0) {
                wake_.wait(lock);
                continue;
            }
            const TClock::time_point deadline = since_ + remaining_;
            if (TClock::now() >= deadline) {
                fired_.store(true);
                // setInterrupted may be called from another thread than the one evaluating the
                // script.
                engine_.setInterrupted(true);
                return;
            }
            wake_.wait_until(lock, deadline);
        }
    }

    QJSEngine& engine_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::chrono::milliseconds remaining_;
    TClock::time_point since_;
    int paused_ = 0;
    bool stop_ = false;
    // Atomic because Stopped() reads it without taking the mutex.
    std::atomic<bool> fired_{false};
    std::string refusal_;
    TWorkerThreads thread_;
};

} // namespace

// The scripts' way into the three objects: one typed call per member.
class TScriptGate : public QObject {
    Q_OBJECT
public:
    TScriptGate(QJSEngine& engine, TBrindlemarkScriptApplication& application)
        : engine_(engine), application_(application)
    {
    }
    // A method's call with its arguments, a property's read and its assignment.
    Q_INVOKABLE QJSValue call(int object, int member, const QJSValue& args)
    {
        return Dispatch(object, member, [&](const std::string& name) { return TScriptArgs(name, args); });
    }
    Q_INVOKABLE QJSValue get(int object, int member)
    {
        return Dispatch(object, member, [](const std::string& name) { return TScriptArgs(name); });
    }
    Q_INVOKABLE void put(int object, int member, const QJSValue& value)
    {
        // The tag selects the constructor for a single value; without it the value would be taken
        // as the argument array that call() passes.
        Dispatch(object, member,
                 [&](const std::string& name) { return TScriptArgs(name, value, TScriptArgs::TOneValue{}); });
    }

private:
    // Common path of call, get and put. makeArgs runs only after the number was found, as it needs
    // the member's name, and inside the try block, so bad arguments also become a script error.
    template <class TMakeArgs>
    QJSValue Dispatch(int object, int member, const TMakeArgs& makeArgs)
    {
        const TActiveScriptCommands& table =
            object == 0 ? ApplicationCommands() : object == 1 ? DocumentCommands() : SearchCommands();
        const TActiveScriptCommand* command = table.ByNo(member);
        Pin();
        try {
            // Thrown inside the try block so that the script sees it as an ordinary error.
            if (!command)
                throw EScriptError("Unknown member number " + std::to_string(member));
            const TScriptArgs arguments = makeArgs(command->Name);
            // The casts give the three branches one common type, which the conditional operator
            // needs to yield a reference.
            TActiveScriptCmdServer& server = object == 0   ? static_cast<TActiveScriptCmdServer&>(application_)
                                             : object == 1 ? static_cast<TActiveScriptCmdServer&>(application_.Document())
                                                           : static_cast<TActiveScriptCmdServer&>(application_.Search());
            return server.Invoke(member, arguments);
        } catch (const std::exception& e) {
            // No C++ exception may unwind through the engine's own frames. As an engine error it
            // can be caught by the script's try, and if it isn't, it ends the evaluation.
            engine_.throwError(ScriptTextFromBytes(e.what()));
        } catch (...) {
            engine_.throwError(QStringLiteral("Unknown failure"));
        }
        return {};
    }

    // The engine gives a page of its heap back to the system (a system call, then faults and zeroing when
    // it is used again) whenever a collection finds it empty, which a script making a few strings per call
    // causes every few hundred calls. A small object kept alive now and then among the script's own
    // keeps those pages in use; the ring bounds what is kept.
    void Pin()
    {
        if (++calls_ % kPinEvery != 0)
            return;
        // Call 32 fills slot 0, call 64 slot 1 and call 8192 slot 255; call 8224 overwrites slot
        // 0, which leaves the oldest object to the collector.
        pins_[pinned_++ % pins_.size()] = engine_.newObject();
    }

    static constexpr uint32_t kPinEvery = 32;
    QJSEngine& engine_;
    TBrindlemarkScriptApplication& application_;
    uint32_t calls_ = 0;
    size_t pinned_ = 0;
    // These values belong to the engine, so the gate must be destroyed before it.
    std::array<QJSValue, 256> pins_;
};

namespace {

// The source name of the bootstrap's frames; it differs from the script's URL, so ErrorLine passes
// over them.
constexpr const char* kBootstrapName = "<application>";

// Proxies over the tables: member names lower-cased (ASCII) before the look-up, one cached function per
// method, properties read with no argument and assigned with one. Nothing here allocates per access but
// a method's arguments: the gate's three functions are taken once, and no trap keeps a closure.
const char* const kBootstrap = R"JS((function (gate, tables) {
    "use strict";
    const call = gate.call, get = gate.get, put = gate.put;
    const upper = /[A-Z]+/g;
    const small = c => c.toLowerCase();
    const objects = [];
    const method = (id, no) => function (...args) { return call(id, no, args); };
    const unknown = key => new Error('Unknown member "' + key + '"');
    const make = id => {
        const members = tables[id];
        // Each spelling a script uses is lowered once.
        const spelled = new Map();
        const member = key => {
            let m = spelled.get(key);
            if (m === undefined) {
                m = members[key.replace(upper, small)] || null;
                spelled.set(key, m);
            }
            return m;
        };
        const cache = Object.create(null);
        return new Proxy({}, {
            get(target, key) {
                if (typeof key !== "string")
                    return Reflect.get(target, key);
                const m = member(key);
                if (m === null) {
                    if (key in Object.prototype)
                        return Reflect.get(target, key);
                    throw unknown(key);
                }
                if (m[1] === 2)
                    return objects[m[2]];
                if (m[1] === 1)
                    return get(id, m[0]);
                let f = cache[m[0]];
                if (f === undefined)
                    f = cache[m[0]] = method(id, m[0]);
                return f;
            },
            set(target, key, value) {
                if (typeof key !== "string")
                    return Reflect.set(target, key, value);
                const m = member(key);
                if (m === null)
                    throw unknown(key);
                if (m[1] === 2)
                    throw new TypeError('"' + key + '" is read-only');
                if (m[1] === 1)
                    put(id, m[0], value);
                else
                    call(id, m[0], [value]);
                return true;
            },
            has(target, key) {
                return typeof key === "string" ? member(key) !== null : Reflect.has(target, key);
            }
        });
    };
    for (let i = 0; i < tables.length; ++i)
        objects.push(make(i));
    return objects[0];
}))JS";

// Each entry is an array of number, kind and, for an object member, the index of the object it
// leads to. The bootstrap compares the kind with 1 for a property and 2 for an object, so the
// order of TScriptMemberKind matters.
QJSValue MemberTable(QJSEngine& engine, const TActiveScriptCommands& table)
{
    QJSValue members = engine.newObject();
    for (const TActiveScriptCommand& c : table.Items()) {
        QJSValue entry = engine.newArray(3);
        entry.setProperty(0, c.No);
        entry.setProperty(1, int(c.Kind));
        // Told apart by name: "document" leads to table 1, any other object member to table 2. A
        // further object would need its own case here.
        if (c.Kind == TScriptMemberKind::Object)
            entry.setProperty(2, c.Name == "document" ? 1 : 2);
        members.setProperty(QString::fromStdString(c.Name), entry);
    }
    return members;
}

// stat follows symbolic links, so a link to a file passes, while a directory or a missing path
// doesn't.
bool IsRegularFile(const std::string& path)
{
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string ReadScript(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        throw EScriptError("Can\xC2\xB4t read \"" + fileName + "\"");
    // The extra parentheses keep this from being parsed as a function declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The script ends at its first NUL byte; what follows is dropped.
    if (const size_t nul = text.find('\0'); nul != std::string::npos)
        text.resize(nul);
    return text;
}

// The script's line of an error: the error's own, else the first frame of the script in the trace
// ("function:line:column:file").
int ErrorLine(const QJSValue& error, const QStringList& trace, const QString& fileName)
{
    // The engine names its frames by URL.
    const QString url = QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath()).toString();
    for (const QString& frame : trace) {
        const QStringList parts = frame.split(QLatin1Char(':'));
        if (parts.size() >= 4 && parts.mid(3).join(QLatin1Char(':')) == url)
            return parts[1].toInt();
    }
    return error.isError() ? error.property(QStringLiteral("lineNumber")).toInt() : 0;
}

} // namespace

// Lists the known language names, but flags only "JScript" as installed.
std::vector<std::pair<std::string, bool>> ScriptEngines()
{
    std::vector<std::pair<std::string, bool>> engines;
    for (const char* name : {"ActivePerl", "ActivePHP", "ActivePython", "ActiveRuby", "ActiveTcl", "JScript", "VBScript"})
        engines.emplace_back(name, std::string_view(name) == "JScript");
    // Compared in lower case: "ActivePerl" comes before "ActivePHP", which a plain byte comparison
    // would turn round.
    std::sort(engines.begin(), engines.end(),
              [](const auto& a, const auto& b) { return LowerCaseAscii(a.first) < LowerCaseAscii(b.first); });
    return engines;
}

// Case doesn't matter, so "jscript" is accepted; "VBScript" is in the list, but its flag is false.
bool ScriptEngineInstalled(const std::string& engine)
{
    for (const auto& [name, installed] : ScriptEngines())
        if (installed && LowerCaseAscii(name) == LowerCaseAscii(engine))
            return true;
    return false;
}

void ActiveScriptError(const std::string& sourceName, int line, int character, const std::string& description)
{
    if (!sourceName.empty())
        Dialogs().MessageDlgFmt("ActiveScript error in \"%s\" at line %d char %d: %s",
                                {sourceName, int64_t(line), int64_t(character), description}, mtError, Btn(mbOK), 0);
    else
        Dialogs().MessageDlgFmt("ActiveScript error at line %d char %d: %s",
                                {int64_t(line), int64_t(character), description}, mtError, Btn(mbOK), 0);
}

// The locals are destroyed in reverse order, and this one relies on it: the gate and its pinned
// values go first, then the application, then the watchdog with its thread, and the engine last.
void RunScriptFile(TScriptHost& host, const std::string& engineName, const std::string& fileName)
{
    if (!IsRegularFile(fileName)) {
        Dialogs().MessageDlgFmt("Can\xC2\xB4t find script \"%s\"!", {fileName}, mtError, Btn(mbOK), 0);
        return;
    }
    if (!ScriptEngineInstalled(engineName)) {
        Dialogs().MessageDlgFmt("Can\xC2\xB4t find script language \"%s\"!", {engineName}, mtError, Btn(mbOK), 0);
        return;
    }
    try {
        std::string source = ReadScript(fileName);
        if (LowerCaseAscii(engineName) == "activephp")
            source = TrimActivePHPScript(std::move(source));
        QJSEngine engine; // no extensions: the script reaches the object model only
        const int32_t limit = host.MaxRunTime();
        // The limit is in seconds; a negative one counts as 0, which means no watch.
        TScriptWatchdog watchdog(engine, std::chrono::seconds(std::max(0, limit)));
        if (!watchdog.Refusal().empty()) {
            Dialogs().MessageDlgFmt("The script \"%s\" was not run: the watch over its run time could not start (%s).",
                                    {fileName, watchdog.Refusal()}, mtError, Btn(mbOK), 0);
            return;
        }
        TBrindlemarkScriptApplication application(host, watchdog);
        application.ScriptFile = fileName;
        TScriptGate gate(engine, application);
        // The gate belongs to this run: the engine's collector must never free it.
        QJSEngine::setObjectOwnership(&gate, QJSEngine::CppOwnership);
        QJSValue tables = engine.newArray(3);
        // The positions are the object numbers that Dispatch receives, so the order is fixed.
        tables.setProperty(0, MemberTable(engine, ApplicationCommands()));
        tables.setProperty(1, MemberTable(engine, DocumentCommands()));
        tables.setProperty(2, MemberTable(engine, SearchCommands()));
        const QJSValue make = engine.evaluate(QString::fromLatin1(kBootstrap), QString::fromLatin1(kBootstrapName));
        // The bootstrap evaluates to a function, and calling it with the gate and the tables
        // returns the proxy of table 0. Document and search get no globals of their own; a script
        // reaches them through "application".
        engine.globalObject().setProperty(QStringLiteral("application"),
                                          make.call({engine.newQObject(&gate), tables}));
        const QString path = BytesToQString(fileName);
        QStringList trace;
        // Lines count from 1. The trace is filled when an exception leaves the script uncaught.
        const QJSValue result = engine.evaluate(BytesToQString(source), path, 1, &trace);
        // Called after failed and stopped runs too, and before their message appears.
        host.ShowPending();
        // Tested before the result, so a stopped script gets this message alone and no script
        // error besides.
        if (watchdog.Stopped()) {
            Dialogs().MessageDlgFmt("The script \"%s\" was stopped: it ran longer than %d seconds.",
                                    {fileName, int64_t(limit)}, mtError, Btn(mbOK), 0);
            return;
        }
        // A script may throw a value that is no Error, such as a string; then isError() is false
        // and only the trace shows the failure.
        if (result.isError() || !trace.isEmpty())
            ActiveScriptError(fileName, ErrorLine(result, trace, path), 0, ScriptTextToBytes(result.toString()));
    } catch (const std::exception&) {
        // A run that failed outside the script ends quietly, as the engine's own failures do.
    }
}

#include "script_engine.moc"
