// Small helpers shared by the test executables: temporary folders and file fixtures.
#pragma once
#include "platform/dialog_service.h"
#include "platform/worker_threads.h"
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace bmtest {

// A fresh folder under the system temporary folder, removed with its contents at destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
private:
    std::filesystem::path path_;
};

// Installs itself as the dialog service while it lives; records every box and answers OK.
class TRecordingDialogs : public TDialogService {
public:
    TRecordingDialogs() : previous_(SetDialogService(this)) {}
    ~TRecordingDialogs() override { SetDialogService(previous_); }
    int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int) override
    {
        Texts.push_back(text);
        LastType = type;
        LastButtons = buttons;
        return Answer;
    }
    int MessageDlgPosHelp(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext, int x,
                          int y, const std::string&) override
    {
        LastX = x;
        LastY = y;
        return MessageDlg(text, type, buttons, helpContext);
    }
    void ShowMessage(const std::string& text) override { Texts.push_back(text); }
    bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
    std::vector<std::string> Texts;
    int Answer = mrOk; // what every message box answers
    TMsgDlgType LastType = mtCustom;
    TMsgDlgButtons LastButtons = 0;
    int LastX = -1, LastY = -1; // where the last placed box was put
private:
    TDialogService* previous_;
};

// Sets an environment variable (or, with nullptr, removes it) while it lives; the old state comes back.
class TEnvVar {
public:
    TEnvVar(const char* name, const char* value);
    ~TEnvVar();
    TEnvVar(const TEnvVar&) = delete;
    TEnvVar& operator=(const TEnvVar&) = delete;

private:
    const char* name_;
    std::string old_;
    bool had_ = true;
};

// Records every box; answers from the script, then Cancel.
class TScriptedDialogs : public TRecordingDialogs {
public:
    int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int context) override
    {
        TRecordingDialogs::MessageDlg(text, type, buttons, context);
        if (Answers.empty())
            return mrCancel;
        const int answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    std::deque<int> Answers;
};

// Without XDG_RUNTIME_DIR, points it at a new folder "runtime" (mode 0700) in folder: Qt's own fallback,
// "runtime-USER" in the temporary folder, is one folder for every test running beside this one.
void UseOwnRuntimeDir(const std::string& folder);
// While it lives, a process that runs as root acts as an unprivileged user (its effective ids), so that
// file permissions apply to it; the folder and everything in it are given to that user first. A process
// that is not root stays as it is.
class TUnprivileged {
public:
    static constexpr unsigned kUid = 64123, kGid = 64123;
    explicit TUnprivileged(const std::filesystem::path& folder);
    ~TUnprivileged();
    TUnprivileged(const TUnprivileged&) = delete;
    TUnprivileged& operator=(const TUnprivileged&) = delete;
    // True when the ids were switched.
    bool Switched() const { return switched_; }
private:
    bool switched_ = false;
};

// While it lives, the worker threads of the program are refused once count of them have started, as the
// system refuses them at its task limit.
class TAllowedStarts {
public:
    explicit TAllowedStarts(int count) { TWorkerThreads::AllowStarts(count); }
    ~TAllowedStarts() { TWorkerThreads::AllowStarts(-1); }
    TAllowedStarts(const TAllowedStarts&) = delete;
    TAllowedStarts& operator=(const TAllowedStarts&) = delete;
};

// The soft limit of open files lowered while it lives, as a desktop session gives it (Set: it could be).
class TOpenFileLimit {
public:
    explicit TOpenFileLimit(unsigned long soft);
    ~TOpenFileLimit();
    TOpenFileLimit(const TOpenFileLimit&) = delete;
    TOpenFileLimit& operator=(const TOpenFileLimit&) = delete;
    bool Set = false;

private:
    unsigned long oldSoft_ = 0, oldHard_ = 0;
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

// Runs an outside program with an argument list in folder (the current one when empty), env adding to or,
// with an empty value, removing from the environment. Returns its exit code, or -1 when it did not run
// to its end; output receives what it wrote to stdout (and stderr when mergeErrors).
int RunProgram(const std::string& program, const std::vector<std::string>& args, std::string& output,
               const std::string& folder = {}, const std::map<std::string, std::string>& env = {},
               bool mergeErrors = false);

// The lines git's own diff counts as added and deleted between two files ("1\t1": one line changed), line
// ends compared as bytes; "" for the same bytes.
std::string GitDiffCounts(const std::string& a, const std::string& b);

} // namespace bmtest
