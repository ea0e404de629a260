// One run of the CVS client: no shell and no prompts, an argument list, a working folder of its own, stdin
// closed, stdout collected in lines and stderr kept apart.
#pragma once
#include <QProcess>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum TCVSCommand { ccUpdate = 0, ccCommit = 1, ccDiff = 2, ccLog = 3, ccAdd = 4 };

// "update", "commit", "diff", "log", "add".
const char* CVSCommandWord(TCVSCommand command);

// The client's arguments: options go between the command word and "--", which stops a name such as "-C"
// from being read as an option; an empty name adds neither "--" nor a name. Diff runs with "-f", so that
// a ~/.cvsrc cannot change the output format the rebuilder reads.
std::vector<std::string> CVSArguments(TCVSCommand command, const std::vector<std::string>& options,
                                      const std::string& name);

// The client's stdout as it arrives in pieces: kept up to a cap, and cut into lines at LF with a CR before
// the LF dropped and nothing trimmed.
class TCVSOutput {
public:
    explicit TCVSOutput(size_t maxBytes) : maxBytes_(maxBytes) {}
    // Takes a piece; returns the number of lines it completed (they end Lines()).
    size_t Add(std::string_view piece);
    // An unterminated rest becomes the last line; returns whether there was one.
    bool Finish();
    void Clear();

    const std::string& Text() const { return text_; }
    const std::vector<std::string>& Lines() const { return lines_; }
    bool Truncated() const { return truncated_; }

private:
    size_t maxBytes_;
    std::string text_, partial_;
    std::vector<std::string> lines_;
    bool truncated_ = false;
};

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
    const std::string& Output() const { return output_.Text(); }
    const std::vector<std::string>& OutputLines() const { return output_.Lines(); }
    bool OutputTruncated() const { return output_.Truncated(); }

    // Each stdout line as it comes; each piece of stderr; the end (also of a client that did not start).
    std::function<void(const std::string& line)> OnNewLine;
    std::function<void(const std::string& text)> OnErrorText;
    std::function<void()> OnTerminated;

private:
    void ReadOutput();
    void ReadErrors();
    void ReportLines(size_t count);
    void Finish(TOutcome outcome, int exitCode);

    // A run whose names are no UTF-8 (QFile::decodeName would turn their bytes into U+FFFD): the child
    // enters the folder and starts the client with these bytes itself, prepared before the fork.
    struct TByteExec {
        std::string Program, Folder;
        std::vector<std::string> Args;
        std::vector<char*> Argv;
    };
    std::unique_ptr<TByteExec> byteExec_;
    std::unique_ptr<QProcess> process_;
    bool running_ = false;
    TOutcome outcome_ = coNotRun;
    int exitCode_ = 0;
    TCVSOutput output_{kMaxOutput};
    std::string errors_;
};
