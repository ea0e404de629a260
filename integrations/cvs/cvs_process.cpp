/*
 * Runs the client through QProcess and gathers what it prints. Start clears the last run's
 * results, prepares the arguments and connects the signals; from then on these signals drive
 * ReadOutput, ReadErrors and Finish, which pass lines, error text and the end to the callbacks.
 * TCVSOutput joins the pieces into lines. running_ is set before the process starts and cleared in
 * Finish, which lets just one outcome through per run.
 */
#include "cvs_process.h"
#include <QFile>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace {

QString Decoded(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }

// Whether bytes come back unchanged from the QString that Qt makes of them for the system.
bool Lossless(const std::string& bytes) { return QFile::encodeName(Decoded(bytes)).toStdString() == bytes; }

// Tells the failure on the client's stderr and ends the child: only calls that are safe after a fork.
[[noreturn]] void ChildFails(const char* what, const std::string& name)
{
    // errno is read first, before a write can change it.
    const char* error = std::strerror(errno);
    // Plain write and _exit leave alone the stdio buffers and exit handlers that the child copied
    // from its parent.
    for (const char* piece : {what, name.c_str(), ": ", error, "\n"})
        if (::write(STDERR_FILENO, piece, std::strlen(piece)) < 0)
            break;
    ::_exit(127);
}

} // namespace

const char* CVSCommandWord(TCVSCommand command)
{
    switch (command) {
    case ccUpdate: return "update";
    case ccCommit: return "commit";
    case ccDiff: return "diff";
    case ccLog: return "log";
    case ccAdd: return "add";
    }
    return "";
}

// With ccDiff, the options "-r" and "1.2" and the name "a.c" the result is: -f diff -r 1.2 -- a.c.
// The "-f" stands before the command word because it is an option of the client, not of diff.
std::vector<std::string> CVSArguments(TCVSCommand command, const std::vector<std::string>& options,
                                      const std::string& name)
{
    std::vector<std::string> args;
    if (command == ccDiff)
        args.push_back("-f");
    args.push_back(CVSCommandWord(command));
    args.insert(args.end(), options.begin(), options.end());
    if (!name.empty()) {
        args.push_back("--");
        args.push_back(name);
    }
    return args;
}

size_t TCVSOutput::Add(std::string_view piece)
{
    // The smaller value keeps the unsigned subtraction from wrapping. With a cap of 10 and 8 bytes
    // kept, room is 2, so a piece of 5 bytes loses its last 3.
    const size_t room = maxBytes_ - std::min(maxBytes_, text_.size());
    if (piece.size() > room) {
        truncated_ = true;
        piece = piece.substr(0, room);
    }
    text_ += piece;
    const size_t before = lines_.size();
    size_t start = 0;
    for (size_t lf; (lf = piece.find('\n', start)) != std::string_view::npos; start = lf + 1) {
        // The CR is looked for in the joined line, since it may have ended the piece before:
        // "ab\r" and then "\ncd" give the line "ab" and leave "cd" in partial_.
        partial_ += piece.substr(start, lf - start);
        if (!partial_.empty() && partial_.back() == '\r')
            partial_.pop_back();
        lines_.push_back(std::exchange(partial_, {}));
    }
    partial_ += piece.substr(start);
    return lines_.size() - before;
}

bool TCVSOutput::Finish()
{
    if (partial_.empty())
        return false;
    lines_.push_back(std::exchange(partial_, {}));
    return true;
}

void TCVSOutput::Clear()
{
    text_.clear();
    partial_.clear();
    lines_.clear();
    truncated_ = false;
}

TCVSProcess::TCVSProcess() = default;

TCVSProcess::~TCVSProcess()
{
    if (process_) {
        // Without its connections the process can no longer call into this object while it is
        // being destroyed.
        process_->disconnect();
        if (process_->state() != QProcess::NotRunning) {
            process_->kill();
            process_->waitForFinished(1000);
        }
    }
}

void TCVSProcess::Start(const std::string& program, const std::string& folder, const std::vector<std::string>& args)
{
    process_ = std::make_unique<QProcess>();
    output_.Clear();
    errors_.clear();
    outcome_ = coNotRun;
    exitCode_ = 0;
    running_ = true;

    QStringList arguments;
    for (const std::string& arg : args)
        arguments << Decoded(arg);
    const QString client = program.empty() ? QStringLiteral("cvs") : Decoded(program);
    process_->setProgram(client);
    process_->setArguments(arguments);
    // The former process, whose child modifier may point into this block, is already gone here.
    byteExec_.reset();
    const bool lossless = Lossless(folder) && Lossless(program) && std::all_of(args.begin(), args.end(), Lossless);
    if (lossless) {
        // Each run has its folder; the program's own current folder never changes.
        process_->setWorkingDirectory(Decoded(folder));
    } else {
        auto exec = std::make_unique<TByteExec>();
        // execv does not search PATH, so a name without a slash is looked up here, before the
        // fork.
        const QString found = client.contains(u'/') ? client : QStandardPaths::findExecutable(client);
        exec->Program = found.isEmpty() ? program : QFile::encodeName(found).toStdString();
        exec->Folder = folder;
        exec->Args.push_back(exec->Program);
        exec->Args.insert(exec->Args.end(), args.begin(), args.end());
        // The pointers are taken once Args is complete, as a later insertion could move the
        // strings. execv needs the closing null.
        for (std::string& arg : exec->Args)
            exec->Argv.push_back(arg.data());
        exec->Argv.push_back(nullptr);
        const TByteExec* e = exec.get();
        process_->setChildProcessModifier([e] {
            if (!e->Folder.empty() && ::chdir(e->Folder.c_str()) != 0)
                ChildFails("cannot enter ", e->Folder);
            ::execv(e->Program.c_str(), e->Argv.data());
            ChildFails("cannot start ", e->Program);
        });
        byteExec_ = std::move(exec);
    }
    process_->setStandardInputFile(QProcess::nullDevice());
    QProcess* process = process_.get();
    QObject::connect(process, &QProcess::readyReadStandardOutput, process, [this] { ReadOutput(); });
    QObject::connect(process, &QProcess::readyReadStandardError, process, [this] { ReadErrors(); });
    QObject::connect(process, &QProcess::finished, process, [this](int code, QProcess::ExitStatus status) {
        // What is still in the pipes is read first, so that its lines are reported before
        // OnTerminated.
        ReadOutput();
        ReadErrors();
        Finish(status == QProcess::CrashExit ? coCrashed : coExited, code);
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [this, process](QProcess::ProcessError error) {
        // Qt sends no finished signal for a client that did not start, so the run ends here; a
        // crash is left to the handler above.
        if (error == QProcess::FailedToStart) {
            errors_ = process->errorString().toStdString();
            Finish(coFailedToStart, -1);
        }
    });
    process->start(QIODevice::ReadOnly);
}

void TCVSProcess::Stop()
{
    if (!running_ || !process_)
        return;
    process_->terminate();
    // The timer is tied to this QProcess and dropped with it, so it cannot kill a client started
    // later.
    QPointer<QProcess> process(process_.get());
    QTimer::singleShot(kKillDelayMs, process, [process] {
        if (process && process->state() != QProcess::NotRunning)
            process->kill();
    });
}

void TCVSProcess::ReadOutput()
{
    if (!process_)
        return;
    const QByteArray data = process_->readAllStandardOutput();
    if (!data.isEmpty())
        ReportLines(output_.Add(std::string_view(data.constData(), size_t(data.size()))));
}

void TCVSProcess::ReadErrors()
{
    if (!process_)
        return;
    const QByteArray data = process_->readAllStandardError();
    if (data.isEmpty())
        return;
    const std::string text(data.constData(), size_t(data.size()));
    // The cap limits the kept text only; OnErrorText still gets the whole piece.
    if (errors_.size() < kMaxErrors)
        errors_ += text.substr(0, kMaxErrors - errors_.size());
    if (OnErrorText)
        OnErrorText(text);
}

void TCVSProcess::ReportLines(size_t count)
{
    const std::vector<std::string>& lines = output_.Lines();
    for (size_t i = lines.size() - count; i < lines.size(); ++i)
        if (OnNewLine)
            OnNewLine(lines[i]);
}

void TCVSProcess::Finish(TOutcome outcome, int exitCode)
{
    if (!running_)
        return;
    if (output_.Finish())
        ReportLines(1);
    // The results are in place before OnTerminated, so its handler can read them.
    running_ = false;
    outcome_ = outcome;
    exitCode_ = exitCode;
    if (OnTerminated)
        OnTerminated();
}
