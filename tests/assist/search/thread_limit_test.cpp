// A folder search and a folder replace under the system's own task limit (RLIMIT_NPROC of a user of
// their own), which refuses the threads past it as a full machine does.
#include "test_support.h"
#include <gtest/gtest.h>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

namespace thread_limit_test {

namespace fs = std::filesystem;

constexpr int kFiles = 24; // enough that a replace would sync its twins on helper threads

void MakeSite(const std::string& root)
{
    fs::create_directories(root + "/sub");
    for (int i = 0; i < kFiles; ++i)
        bmtest::WriteFileBytes(root + (i % 2 ? "/sub/" : "/") + "page" + std::to_string(i) + ".txt",
                               "alpha\nbeta alpha\n");
}

// The peer's output as a user nobody else is, allowed the processes and threads given (0: no limit).
std::string RunPeer(uid_t user, int tasks, const std::vector<std::string>& args)
{
    std::vector<std::string> command;
    if (tasks > 0)
        command = {"--nproc=" + std::to_string(tasks) + ":" + std::to_string(tasks), "setpriv"};
    for (const std::string& arg : {"--reuid=" + std::to_string(user), "--regid=" + std::to_string(user),
                                   std::string("--clear-groups"), std::string(THREAD_LIMIT_PEER)})
        command.push_back(arg);
    command.insert(command.end(), args.begin(), args.end());
    std::string out;
    // Under the limit a leak check at exit cannot start the thread it needs and would end the peer with an
    // error of its own after the run said what it had to (its options outweigh the sanitizer's own).
    const int code = bmtest::RunProgram(tasks > 0 ? "prlimit" : "setpriv", command, out, {},
                                        {{"LSAN_OPTIONS", "detect_leaks=0"}}, true);
    EXPECT_EQ(code, 0) << out;
    return out;
}

void GiveTo(const std::string& root, uid_t user)
{
    ASSERT_EQ(::chown(root.c_str(), user, user), 0);
    for (const auto& entry : fs::recursive_directory_iterator(root))
        ASSERT_EQ(::lchown(entry.path().c_str(), user, user), 0);
}

// One task is the peer itself: its run's thread is refused, and it says so; two let the run start with
// none of its helpers, three with one. Each run either says why it did not start and changes nothing, or
// finds and replaces what a run without a limit does.
TEST(ThreadLimit, ARunGoesOnWithTheThreadsTheSystemGivesOrSaysWhyItCannotStart)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a user of its own for the limit needs root";
    std::string said;
    if (bmtest::RunProgram("prlimit", {"--version"}, said) != 0 || bmtest::RunProgram("setpriv", {"--version"}, said) != 0)
        GTEST_SKIP() << "prlimit or setpriv is not installed";
    // A user no other test runs as, so that the limit counts this peer's tasks alone.
    const uid_t user = 3000000 + std::random_device()() % 1000000000u;
    bmtest::TempDir dir;
    const std::string site = dir.file("site");
    MakeSite(site);
    GiveTo(dir.path().string(), user);
    const std::string found = RunPeer(user, 0, {"search", site, "alpha"});
    ASSERT_NE(found.find("page23.txt:2"), std::string::npos) << found;
    const std::string refused = "not started: Resource temporarily unavailable\nended\n";
    for (const int tasks : {1, 2, 3}) {
        SCOPED_TRACE(tasks);
        EXPECT_EQ(RunPeer(user, tasks, {"search", site, "alpha"}), tasks == 1 ? refused : found);
        EXPECT_EQ(RunPeer(user, tasks, {"replace", site, "alpha", "omega"}), tasks == 1 ? refused : "ended\n");
        for (int i = 0; i < kFiles; ++i) {
            const std::string file = site + (i % 2 ? "/sub/" : "/") + "page" + std::to_string(i) + ".txt";
            EXPECT_EQ(bmtest::ReadFileBytes(file), tasks == 1 ? "alpha\nbeta alpha\n" : "omega\nbeta omega\n") << file;
            if (tasks > 1)
                bmtest::WriteFileBytes(file, "alpha\nbeta alpha\n");
        }
    }
}

} // namespace thread_limit_test
