// What the benchmarks that race an outside program share: a folder of their own and a way to run the peer.
#pragma once
#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <system_error>
#include <vector>

extern char** environ;

namespace benchpeer {

// A new folder under the temporary folder (its path ends in "/"), removed with everything in it.
class TBenchFolder {
public:
    explicit TBenchFolder(const std::string& stem)
    {
        std::string templ = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
        if (!mkdtemp(templ.data()))
            std::abort();
        path_ = templ + "/";
    }
    ~TBenchFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TBenchFolder(const TBenchFolder&) = delete;
    TBenchFolder& operator=(const TBenchFolder&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Runs args[0] (looked up on PATH) with args and waits for it; with quiet its output goes to /dev/null,
// else into the file output names when there is one (made anew): grep writes no line to /dev/null and
// leaves each file at its first match, so a race against it writes into a file. Its exit code, or -1 when it
// could not be started or did not exit; cpuSeconds, when given, gets the CPU time it took (user and system).
inline int RunPeer(std::vector<std::string> args, bool quiet, double* cpuSeconds = nullptr,
                   const std::string& output = {})
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet)
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    else if (!output.empty())
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int status = -1;
    rusage usage{};
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
        wait4(pid, &status, 0, &usage);
    if (cpuSeconds)
        *cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    posix_spawn_file_actions_destroy(&actions);
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The middle of the values (of the two middle ones, for an even count); 0 for none.
inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace benchpeer
