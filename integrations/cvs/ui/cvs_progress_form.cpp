/*
 * Runs one CVS client command at a time in a modal window and turns its end into a true or false
 * result. The command methods work out folder and arguments, some after asking the user, and hand
 * them to RunCommand, which starts process_ and blocks in exec. The callbacks of process_ fill the
 * protocol, and Terminated, queued to the event loop, decides whether the window closes itself or
 * stays open. cancelled_, failed_, diffPatch_ and diffError_ carry the outcome back to the caller,
 * so they describe the latest run only.
 */
#include "cvs_progress_form.h"
#include "assist/webutil/esi_funcs.h"
#include "integrations/cvs/patch.h"
#include "integrations/cvs/ui/cvs_commit_form.h"
#include "integrations/cvs/ui/cvs_runner_host.h"
#include "platform/codepage.h"
#include "platform/dialog_service.h"
#include "platform/strutil.h"
#include "settings/manual_options.h"
#include "settings/ui/phrase_translator.h"
#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

constexpr size_t kShownErrorChars = 4000;
constexpr int kProtocolLines = 20000;

std::string WithoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// An argument as a reader of the protocol would type it.
std::string ShownArgument(const std::string& arg)
{
    // Quoting is for the protocol line only; process_ gets the arguments as a list. An empty
    // argument becomes '' so that it stays visible.
    if (!arg.empty() && arg.find_first_of(" \t\n\"'\\$`*?;&|<>()") == std::string::npos)
        return arg;
    // Inside single quotes a quote can not be escaped, so it closes the string, adds \' and opens
    // it again: it's gives 'it'\''s'.
    std::string quoted = "'";
    for (char c : arg)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The messages of a failed run for a box: stderr without its trailing line end, cut when long.
std::string ShownErrors(const std::string& errors)
{
    std::string text = TrimRight(errors);
    if (text.size() > kShownErrorChars)
        text = text.substr(0, kShownErrorChars) + "...";
    return text.empty() ? std::string() : "\n\n" + text;
}

bool ReadFileBytes(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

} // namespace

// "/w/mod/a.c" gives "/w/mod/", and "/w/mod/" gives its parent "/w/"; a bare name gives an empty
// folder.
std::string PathFolder(const std::string& path)
{
    const std::string clean = WithoutTrailingSlashes(path);
    const size_t slash = clean.rfind('/');
    return slash == std::string::npos ? std::string() : clean.substr(0, slash + 1);
}

std::string PathName(const std::string& path)
{
    const std::string clean = WithoutTrailingSlashes(path);
    const size_t slash = clean.rfind('/');
    return slash == std::string::npos ? clean : clean.substr(slash + 1);
}

TCVSProgressForm::TCVSProgressForm(const TManualOptions& options, std::vector<std::string>& history,
                                   TCVSRunnerHost* host, QWidget* parent)
    : QDialog(parent), options_(options), history_(history), host_(host)
{
    setObjectName("CVSProgressForm");
    setWindowTitle("CVS");
    ExecCommitForm = [](TCVSCommitForm& form) { return form.exec(); };
    auto* layout = new QVBoxLayout(this);
    ImageAni = new QProgressBar(this);
    ImageAni->setObjectName("ImageAni");
    ImageAni->setTextVisible(false);
    ImageAni->setRange(0, 1);
    MemoCVSProtokoll = new QPlainTextEdit(this);
    MemoCVSProtokoll->setObjectName("MemoCVSProtokoll");
    MemoCVSProtokoll->setReadOnly(true);
    // Past this limit the memo drops its oldest lines, so ProtocolText then returns just the
    // newest part.
    MemoCVSProtokoll->setMaximumBlockCount(kProtocolLines);
    MemoCVSProtokoll->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    MemoCVSProtokoll->setLineWrapMode(QPlainTextEdit::NoWrap);
    PanelBottom = new QWidget(this);
    PanelBottom->setObjectName("PanelBottom");
    auto* bottom = new QHBoxLayout(PanelBottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    btnClose = new QPushButton(PanelBottom);
    btnClose->setObjectName("btnClose");
    btnClose->setText("Close");
    btnClose->setDefault(true);
    bottom->addStretch(1);
    bottom->addWidget(btnClose);
    bottom->addStretch(1);
    layout->addWidget(ImageAni);
    layout->addWidget(MemoCVSProtokoll, 1);
    layout->addWidget(PanelBottom);
    connect(btnClose, &QPushButton::clicked, this, [this] {
        if (!Running())
            accept();
    });
    process_.OnNewLine = [this](const std::string& line) {
        if (protocol_)
            AddProtocol(line);
    };
    // Error text is added even when protocol_ is off: the memo is hidden then, but ReportFailure
    // shows it. The trailing line end goes because appendPlainText starts a paragraph of its own.
    process_.OnErrorText = [this](const std::string& text) { AddProtocol(TrimRight(text)); };
    // The end is handled in the window's own event loop, also for a client that fails while it starts.
    process_.OnTerminated = [this] { QMetaObject::invokeMethod(this, [this] { Terminated(); }, Qt::QueuedConnection); };
    resize(460, 120);
    Phrases().TranslateForm(this);
}

// process_ is destroyed after this body, so the handlers, which use the form and its widgets, are
// taken off before its end could call them.
TCVSProgressForm::~TCVSProgressForm()
{
    process_.OnNewLine = nullptr;
    process_.OnErrorText = nullptr;
    process_.OnTerminated = nullptr;
}

std::string TCVSProgressForm::ProtocolText() const { return QStringToBytes(MemoCVSProtokoll->toPlainText()); }

void TCVSProgressForm::AddProtocol(const std::string& text) { MemoCVSProtokoll->appendPlainText(BytesToQString(text)); }

void TCVSProgressForm::ShowProtocol(bool shown)
{
    MemoCVSProtokoll->setVisible(shown);
    if (shown) {
        resize(width(), kProtocolHeight);
    } else {
        // The layout must first take in the hidden memo; otherwise minimumSizeHint could still
        // count its height.
        layout()->activate();
        resize(width(), minimumSizeHint().height());
    }
}

// ---- running ----

bool TCVSProgressForm::RunCommand(TCVSCommand command, const std::string& folder, const std::vector<std::string>& args)
{
    command_ = command;
    cancelled_ = false;
    failed_ = false;
    // A log only shows something in its protocol.
    protocol_ = options_.DetailedProtocol || command == ccLog;
    MemoCVSProtokoll->clear();
    ShowProtocol(protocol_);
    if (protocol_) {
        std::string line = "$ " + (options_.Executable.empty() ? std::string("cvs") : options_.Executable);
        for (const std::string& arg : args)
            line += ' ' + ShownArgument(arg);
        AddProtocol(line);
    }
    // An empty range makes the bar a busy indicator; Terminated sets a real range to stop it.
    ImageAni->setRange(0, 0);
    btnClose->setEnabled(false);
    // The end may be reported before exec runs. As Terminated is queued, its accept or done still
    // meets a running event loop; called directly, it would close nothing and exec would go on
    // waiting.
    process_.Start(options_.Executable, folder, args);
    exec();
    // The result of exec is not used: a window kept open for its protocol may be closed with
    // Escape after a good run, and that run still counts as successful.
    return !cancelled_ && !failed_ && Succeeded();
}

bool TCVSProgressForm::Succeeded() const
{
    if (process_.Outcome() != TCVSProcess::coExited)
        return false;
    const int code = process_.ExitCode();
    if (command_ != ccDiff)
        return code == 0;
    // Diff: 0 without differences, 1 with them, which its output must then show.
    return !process_.OutputTruncated() && diffError_.empty() && (code == 0 || (code == 1 && diffPatch_.Count() > 0));
}

void TCVSProgressForm::Terminated()
{
    ImageAni->setRange(0, 1);
    ImageAni->setValue(0);
    btnClose->setEnabled(true);
    // Tested before the outcome, so a stopped client raises no error box, and a run cancelled just
    // before a good end still counts as cancelled.
    if (cancelled_) {
        done(QDialog::Rejected);
        return;
    }
    diffError_.clear();
    diffPatch_ = TPatch();
    // Codes 0 and 1 are the normal ends of a diff; above that the output is not parsed. Parsing
    // has to come before Succeeded, which looks at the hunks and at diffError_.
    if (command_ == ccDiff && process_.Outcome() == TCVSProcess::coExited && process_.ExitCode() <= 1) {
        try {
            diffPatch_.Parse(process_.Output());
        } catch (const EPatchError& e) {
            diffError_ = e.what();
        }
    }
    if (!Succeeded()) {
        failed_ = true;
        ReportFailure();
        return;
    }
    if (!protocol_)
        accept();
}

void TCVSProgressForm::ReportFailure()
{
    ShowProtocol(true);
    const std::string program = options_.Executable.empty() ? std::string("cvs") : options_.Executable;
    const std::string word = CVSCommandWord(command_);
    switch (process_.Outcome()) {
    case TCVSProcess::coFailedToStart:
        Dialogs().MessageDlgFmt("The CVS client \"%s\" could not be started: %s", {program, process_.ErrorText()},
                                mtError, Btn(mbOK), 0);
        return;
    case TCVSProcess::coCrashed:
        Dialogs().MessageDlgFmt("The CVS client stopped abnormally during \"%s\".%s",
                                {word, ShownErrors(process_.ErrorText())}, mtError, Btn(mbOK), 0);
        return;
    default:
        break;
    }
    // The size is reported before a parse error, because cut output can itself be the reason that
    // parsing failed. A diff with code 1 but no hunks ends up in the last branch. The shift turns
    // bytes into MB.
    if (process_.OutputTruncated())
        Dialogs().MessageDlgFmt("The output of \"%s\" is larger than %d MB.", {word, int(TCVSProcess::kMaxOutput >> 20)},
                                mtError, Btn(mbOK), 0);
    else if (!diffError_.empty())
        Dialogs().MessageDlgFmt("The output of \"%s\" could not be read: %s", {word, diffError_}, mtError, Btn(mbOK), 0);
    else
        Dialogs().MessageDlgFmt("\"%s\" ended with exit code %d.%s",
                                {word, process_.ExitCode(), ShownErrors(process_.ErrorText())}, mtError, Btn(mbOK), 0);
}

void TCVSProgressForm::closeEvent(QCloseEvent* event)
{
    if (Running()) {
        // The window stays until the client's end is reported.
        cancelled_ = true;
        process_.Stop();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Escape comes here without a close event, so it needs the same handling: stop the client and let
// Terminated end the dialog.
void TCVSProgressForm::reject()
{
    if (Running()) {
        cancelled_ = true;
        process_.Stop();
        return;
    }
    QDialog::reject();
}

// ---- the commands ----

bool TCVSProgressForm::UpdateFile(const std::string& path)
{
    return RunCommand(ccUpdate, PathFolder(path), CVSArguments(ccUpdate, {}, PathName(path)));
}

bool TCVSProgressForm::UpdateFolder(const std::string& folder)
{
    if (folder.empty())
        return false;
    return RunCommand(ccUpdate, folder, CVSArguments(ccUpdate, {}, {}));
}

bool TCVSProgressForm::LogFile(const std::string& path)
{
    return RunCommand(ccLog, PathFolder(path), CVSArguments(ccLog, {}, PathName(path)));
}

bool TCVSProgressForm::CommitFile(const std::string& path)
{
    std::string message;
    {
        TCVSCommitForm form(history_, this);
        if (!ExecCommitForm || ExecCommitForm(form) != QDialog::Accepted)
            return false;
        // The message enters the history before the client runs, so after a failed commit it can
        // be picked there again.
        message = form.GetMessage();
    }
    return RunCommand(ccCommit, PathFolder(path), CVSArguments(ccCommit, {"-m", message}, PathName(path)));
}

bool TCVSProgressForm::DiffFile(const std::string& path)
{
    if (!host_)
        return false;
    host_->OpenFile(path);
    if (!host_->BringTextDocumentToFront(path))
        return false;
    if (!RunCommand(ccDiff, PathFolder(path), CVSArguments(ccDiff, {}, PathName(path))))
        return false;
    std::string working, rebuilt;
    // The client compared the file on disk, so the patch fits these bytes and not unsaved text in
    // an editor.
    if (!ReadFileBytes(path, working)) {
        Dialogs().MessageDlgFmt("Can not read \"%s\": %s", {path, std::strerror(errno)}, mtError, Btn(mbOK), 0);
        return false;
    }
    try {
        rebuilt = diffPatch_.Apply(working);
    } catch (const EPatchError& e) {
        Dialogs().MessageDlgFmt("The output of \"%s\" could not be read: %s", {std::string("diff"), e.what()}, mtError,
                                Btn(mbOK), 0);
        return false;
    }
    // The modal run may have changed which window is active, and CompareWithText works only on the
    // active one.
    return host_->BringTextDocumentToFront(path) && host_->CompareWithText(path, kDiffCaption, rebuilt);
}

bool TCVSProgressForm::AddFile(const std::string& path)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return false;
    const bool text = (host_ && host_->ProfileKnowsFile(path)) || IsTextFile(path);
    const int answer = Dialogs().MessageDlgFmt(text ? Phrase("File \"%s\" looks like a text file. Add it?")
                                                    : Phrase("File \"%s\" looks like a binary file. Add it?"),
                                               {path}, mtConfirmation, Btn(mbYes) | Btn(mbNo) | Btn(mbCancel), 0);
    bool binary;
    // Yes accepts the guess, No leads to a second question for the opposite type. For a file taken
    // as text, No and then Yes gives binary = true.
    if (answer == mrYes) {
        binary = !text;
    } else if (answer == mrNo) {
        const int other = Dialogs().MessageDlgFmt(text ? Phrase("Add \"%s\" as binary file to CVS?")
                                                       : Phrase("Add \"%s\" as text file to CVS?"),
                                                  {path}, mtConfirmation, Btn(mbYes) | Btn(mbCancel), 0);
        if (other != mrYes)
            return false;
        binary = text;
    } else {
        return false;
    }
    // "-kb" tells CVS to keep the file without keyword expansion or line end conversion, which
    // would damage binary data.
    const std::vector<std::string> options = binary ? std::vector<std::string>{"-kb"} : std::vector<std::string>{};
    return RunCommand(ccAdd, PathFolder(path), CVSArguments(ccAdd, options, PathName(path)));
}

bool TCVSProgressForm::AddFolder(const std::string& folder)
{
    // Without its trailing slash the folder splits into parent and name: "/w/mod/" is added as
    // "mod" from within "/w/".
    const std::string path = WithoutTrailingSlashes(folder);
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_directory(path, ec))
        return false;
    if (Dialogs().MessageDlgFmt("Add \"%s\" to CVS?", {path}, mtConfirmation, Btn(mbYes) | Btn(mbCancel), 0) != mrYes)
        return false;
    return RunCommand(ccAdd, PathFolder(path), CVSArguments(ccAdd, {}, PathName(path)));
}
