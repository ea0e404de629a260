// One run of the CVS client: no shell and no prompts, an argument list, a working folder of its own, stdin
// closed, stdout collected in lines and stderr kept apart.
#pragma once
#include <QProcess>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

enum TCVSCommand { ccUpdate = 0, ccCommit = 1, ccDiff = 2, ccLog = 3, ccAdd = 4 };

// "update", "commit", "diff", "log", "add".
const char* CVSCommandWord(TCVSCommand command);

// The client's arguments: options go between the command word and "--", which stops a name such as "-C"
// from being read as an option; an empty name adds neither "--" nor a name. Diff runs with "-f", so that
// a ~/.cvsrc cannot change the output format the rebuilder reads.
std::vector<std::string> CVSArguments(TCVSCommand command, const std::vector<std::string>& options,
                                      const std::string& name);

class TCVSProcess {
public:
    static constexpr size_t kMaxOutput = size_t(64) << 20; // of stdout; the rest is read and dropped
    static constexpr size_t kMaxErrors = size_t(1) << 20;  // of stderr
    static constexpr int kKillDelayMs = 5000;              // from SIGTERM to SIGKILL

    enum TOutcome { coNotRun, coFailedToStart, coCrashed, coExited };

    TCVSProcess();
    ~TCVSProcess();
    TCVSProcess(const TCVSProcess&) = delete;
    TCVSProcess& operator=(const TCVSProcess&) = delete;

    // program: the client's path; empty runs "cvs" from PATH. The environment is this process's.
    void Start(const std::string& program, const std::string& folder, const std::vector<std::string>& args);
    bool Running() const { return running_; }
    // Ends a running client: SIGTERM, and SIGKILL when it is still there after kKillDelayMs.
    void Stop();

    TOutcome Outcome() const { return outcome_; }
    int ExitCode() const { return exitCode_; }
    // Why the client could not start or what it wrote to stderr.
    const std::string& ErrorText() const { return errors_; }
    // stdout as the client wrote it (at most kMaxOutput bytes), and its lines: split at LF, a CR before
    // the LF dropped, nothing trimmed; an unterminated rest is a line too.
    const std::string& Output() const { return output_; }
    const std::vector<std::string>& OutputLines() const { return lines_; }
    bool OutputTruncated() const { return truncated_; }

    // Each stdout line as it comes; each piece of stderr; the end (also of a client that did not start).
    std::function<void(const std::string& line)> OnNewLine;
    std::function<void(const std::string& text)> OnErrorText;
    std::function<void()> OnTerminated;

private:
    void ReadOutput();
    void ReadErrors();
    void AddLine(std::string line);
    void Finish(TOutcome outcome, int exitCode);

    std::unique_ptr<QProcess> process_;
    bool running_ = false;
    TOutcome outcome_ = coNotRun;
    int exitCode_ = 0;
    std::string output_, errors_, partial_;
    std::vector<std::string> lines_;
    bool truncated_ = false;
};
