// The built program run from a program folder of the test's own on the test's X server, with a runtime
// folder of its own for the single-instance lock, and found by its windows as other X programs see them.
#pragma once
#include "x11_session.h"
#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace mainwin {

class TProgramRun {
public:
    // The program folder: the binary is copied there; lib and conf are the caller's (MakeProgramFolder).
    TProgramRun(const std::filesystem::path& programDir, const std::filesystem::path& runtimeDir)
        : programDir_(programDir), runtimeDir_(runtimeDir)
    {
        std::filesystem::create_directories(programDir_);
        std::filesystem::create_directories(runtimeDir_);
        ::chmod(runtimeDir_.c_str(), 0700);
        // Copied beside and renamed over: a run before may still be leaving the binary (the kernel holds it
        // busy until the last of its threads is gone), and writing into a busy binary fails.
        const std::filesystem::path fresh = programDir_ / "brindlemark.new";
        std::filesystem::copy_file(BM_PROGRAM, fresh, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::rename(fresh, programDir_ / "brindlemark");
    }
    TProgramRun(const TProgramRun&) = delete;
    TProgramRun& operator=(const TProgramRun&) = delete;
    ~TProgramRun() { Terminate(); }

    bool Run(const std::vector<std::string>& args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtimeDir_.string()));
        env.insert("QT_QPA_PLATFORM", "xcb");
        process_.setProcessEnvironment(env);
        QStringList list;
        for (const std::string& arg : args)
            list << QString::fromStdString(arg);
        process_.start(QString::fromStdString((programDir_ / "brindlemark").string()), list);
        return process_.waitForStarted(10000);
    }
    // Ends the program as the desktop does at log-out (SIGTERM); true when it ended by itself.
    bool Terminate()
    {
        if (process_.state() == QProcess::NotRunning)
            return true;
        process_.terminate();
        if (process_.waitForFinished(30000))
            return process_.exitStatus() == QProcess::NormalExit;
        process_.kill();
        process_.waitForFinished();
        return false;
    }
    QProcess& Process() { return process_; }
    // The id of the first top-level window whose name holds text, "" when there is none yet.
    static std::string WindowNamed(const std::string& text)
    {
        const std::string tree = bmtest::RunServed("xwininfo", {"-root", "-tree"});
        std::istringstream lines(tree);
        for (std::string line; std::getline(lines, line);)
            if (line.find(text) != std::string::npos) {
                const size_t id = line.find("0x");
                return id == std::string::npos ? std::string() : line.substr(id, line.find(' ', id) - id);
            }
        return {};
    }

private:
    std::filesystem::path programDir_, runtimeDir_;
    QProcess process_;
};

} // namespace mainwin
