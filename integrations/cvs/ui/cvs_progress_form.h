// The CVS command runner: one window per command that runs the client for a file or folder (update,
// commit, diff, log, add), shows its protocol and waits modally until it ends.
#pragma once
#include "integrations/cvs/cvs_process.h"
#include "integrations/cvs/patch.h"
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QWidget;
class TCVSCommitForm;
class TCVSRunnerHost;
class TManualOptions;

class TCVSProgressForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kProtocolHeight = 358;
    static constexpr const char* kDiffCaption = "CVS version";

    // options: [CVS] Executable and DetailedProtocol; history: the commit messages of the automatic options;
    // host: the main window (none: DiffFile fails and AddFile asks the text test only). All outlive the form.
    TCVSProgressForm(const TManualOptions& options, std::vector<std::string>& history, TCVSRunnerHost* host,
                     QWidget* parent = nullptr);
    ~TCVSProgressForm() override;

    // Each takes a full path. True when the client ran and succeeded (and, for diff, the comparison was
    // shown); false when nothing ran, the client failed, or the user cancelled.
    bool UpdateFile(const std::string& path);
    bool UpdateFolder(const std::string& folder);
    bool CommitFile(const std::string& path);
    bool DiffFile(const std::string& path);
    bool LogFile(const std::string& path);
    bool AddFile(const std::string& path);
    bool AddFolder(const std::string& folder);

    // Runs the client with the command in folder; waits in this window's own event loop.
    bool RunCommand(TCVSCommand command, const std::string& folder, const std::vector<std::string>& args);

    bool Running() const { return process_.Running(); }
    const TCVSProcess& Process() const { return process_; }
    // The protocol's text.
    std::string ProtocolText() const;

    // Shows the commit dialog; the result of its exec unless replaced.
    std::function<int(TCVSCommitForm& form)> ExecCommitForm;

    QProgressBar* ImageAni;
    QPlainTextEdit* MemoCVSProtokoll;
    QWidget* PanelBottom;
    QPushButton* btnClose;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void ShowProtocol(bool shown);
    void Terminated();
    bool Succeeded() const;
    void ReportFailure();
    void AddProtocol(const std::string& text);

    const TManualOptions& options_;
    std::vector<std::string>& history_;
    TCVSRunnerHost* host_;
    TCVSProcess process_;
    TCVSCommand command_ = ccUpdate;
    bool protocol_ = false;
    bool cancelled_ = false;
    bool failed_ = false;
    TPatch diffPatch_;       // the hunks of the last diff
    std::string diffError_;  // why its output could not be read
};

// The file's folder with its trailing "/" and its name; a folder path may end in "/".
std::string PathFolder(const std::string& path);
std::string PathName(const std::string& path);
