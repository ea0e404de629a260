// The built program's start and end where things go wrong: a name that is not UTF-8, the end asked for
// while a box is up (also a box of the start), a running instance that does not answer or is busy loading,
// no runtime folder of the user's, a plug-in that ends the start, names of no file, and the text typed into
// a document when the session ends from outside (a signal, the display going) and the next start.
#include "main_window.h"
#include "x_typist.h"
#include "xvfb_display.h"
#include "app/main/single_instance.h"
#include "platform/kept_text.h"
#include "platform/recovery_copy.h"
#include "settings/auto_options.h"
#include "settings/ini_file.h"
#include <QLocalServer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <csignal>
#include <set>
#include <sstream>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace mainwin;

namespace {

// The program started with its arguments as bytes (QProcess would pass them as UTF-8 text), in an
// environment of its own; stdout and stderr go to a file.
class TRawProcess {
public:
    TRawProcess(const std::string& program, const std::vector<std::string>& args,
                const std::map<std::string, std::string>& env, const std::string& folder, const std::string& output)
    {
        std::vector<std::string> envText;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            if (!env.contains(name))
                envText.push_back(entry);
        }
        for (const auto& [name, value] : env)
            if (!value.empty())
                envText.push_back(name + "=" + value);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& entry : envText)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        const std::string here = std::filesystem::current_path().string();
        std::filesystem::current_path(folder);
        started_ = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0;
        std::filesystem::current_path(here);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~TRawProcess()
    {
        if (started_ && !ended_) {
            ::kill(pid_, SIGKILL);
            Wait(10000);
        }
    }
    bool Started() const { return started_; }
    pid_t Pid() const { return pid_; }
    void Signal(int sig) { ::kill(pid_, sig); }
    // The exit code, -1 when it did not end by itself in time, -2 when a signal ended it.
    int Wait(int timeoutMs)
    {
        if (!ended_ && !QTest::qWaitFor([&] { return ::waitpid(pid_, &status_, WNOHANG) == pid_; }, timeoutMs))
            return -1;
        ended_ = true;
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -2;
    }

private:
    pid_t pid_ = -1;
    int status_ = 0;
    bool started_ = false;
    bool ended_ = false;
};

// Phrases the probe language lacks: each shows in the phrase log when it is looked up, just before its box.
const char* const kProbed[] = {
    "Mnemonic",
    "Can not load document!",
    "These data files are damaged; the program goes on without them:%s",
    "Can not compile \"%s\".",
    "Some plugins were not loaded:%s",
    "Save file \"%s\"? %s",
    "\"%s\" had changes that were not saved when the program was ended. They were kept in \"%s\".%sPut them "
    "back into the document? (It then holds them, not yet saved.)",
    "These files were not found:%s",
};
constexpr const char* kSaveQuestion = "Save file \"%s\"? %s";
constexpr const char* kRestoreQuestion = "\"%s\" had changes that were not saved when the program was ended. They "
                                         "were kept in \"%s\".%sPut them back into the document? (It then holds them, "
                                         "not yet saved.)";

struct ProgramStartTest : ::testing::Test {
    bmtest::TempDir root;
    std::string programDir = root.file("prog");
    std::string runtimeDir = root.file("run");
    std::string work = root.file("work");
    std::string output = root.file("output.txt");

    void SetUp() override
    {
        std::filesystem::create_directories(programDir + "/lib/lang");
        std::filesystem::create_directories(programDir + "/conf");
        std::filesystem::create_directories(runtimeDir);
        std::filesystem::create_directories(work);
        ::chmod(runtimeDir.c_str(), 0700);
        std::filesystem::copy_file(BM_PROGRAM, programDir + "/brindlemark");
        // A library of the shipped data with a language file that lacks two phrases: the phrase log then
        // tells when a text window was made and when the load-failure box is about to show.
        const std::filesystem::path shipped = std::filesystem::path(BM_SOURCE_DIR) / "lib";
        for (const auto& entry : std::filesystem::directory_iterator(shipped))
            if (entry.path().filename() != "lang")
                std::filesystem::create_directory_symlink(entry.path(), programDir + "/lib/" +
                                                                            entry.path().filename().string());
        std::string language;
        std::istringstream english(bmtest::ReadFileBytes((shipped / "lang/english.lng").string()));
        for (std::string line; std::getline(english, line);)
            if (std::none_of(std::begin(kProbed), std::end(kProbed),
                             [&](const char* phrase) { return line.starts_with(std::string(phrase) + "="); }))
                language += line + "\n";
        bmtest::WriteFileBytes(programDir + "/lib/lang/probe.lng", language);
        WriteManualOptions("");
    }
    void WriteManualOptions(const std::string& more)
    {
        bmtest::WriteFileBytes(programDir + "/conf/manconf.ini",
                               "[PhraseTranslator]\nLanguage=probe.lng\nLogMode=1\n" + more);
    }
    // The library's "syntax/" made a folder of its own, each shipped file linked, so that one may be damaged.
    std::string PrivateSyntaxFolder()
    {
        const std::filesystem::path shipped = std::filesystem::path(BM_SOURCE_DIR) / "lib/syntax";
        const std::string folder = programDir + "/lib/syntax";
        std::filesystem::remove(folder);
        std::filesystem::create_directory(folder);
        for (const auto& entry : std::filesystem::directory_iterator(shipped))
            std::filesystem::create_symlink(entry.path(), folder + "/" + entry.path().filename().string());
        return folder;
    }
    std::map<std::string, std::string> Environment() const
    {
        return {{"XDG_RUNTIME_DIR", runtimeDir}, {"QT_QPA_PLATFORM", "offscreen"}};
    }
    std::unique_ptr<TRawProcess> Run(const std::vector<std::string>& args,
                                     std::map<std::string, std::string> env = {})
    {
        for (const auto& [name, value] : Environment())
            env.try_emplace(name, value);
        auto process = std::make_unique<TRawProcess>(programDir + "/brindlemark", args, env, work, output);
        EXPECT_TRUE(process->Started());
        return process;
    }
    bool Logged(const std::string& phrase, int times = 1, int timeoutMs = 30000)
    {
        return QTest::qWaitFor(
            [&] {
                std::error_code ec;
                if (!std::filesystem::exists(programDir + "/lnglog.txt", ec))
                    return false;
                const std::string log = bmtest::ReadFileBytes(programDir + "/lnglog.txt");
                int found = 0;
                for (size_t at = log.find("Not Found: " + phrase); at != std::string::npos;
                     at = log.find("Not Found: " + phrase, at + 1))
                    ++found;
                return found >= times;
            },
            timeoutMs);
    }
    std::string Said() { return bmtest::ReadFileBytes(output); }
    std::vector<std::string> ReopenList()
    {
        return ReadNumberedList(TIniFile(programDir + "/conf/autoconf.ini"), "ReOpenFiles");
    }
};

} // namespace

// Names are bytes from the command line to the window: one that is not UTF-8 opens as itself.
TEST_F(ProgramStartTest, ANameThatIsNotUtf8OpensFromTheCommandLine)
{
    const std::string name = work + "/bad\xff" "name.html";
    bmtest::WriteFileBytes(name, "<p>latin</p>");
    auto program = Run({name});
    ASSERT_TRUE(Logged("Mnemonic")) << Said();
    program->Signal(SIGTERM);
    ASSERT_EQ(program->Wait(30000), 0) << Said();
    EXPECT_EQ(ReopenList(), std::vector<std::string>{name});
}

// The end asked for while a box is up: the box goes, the window closes once the box's caller is done,
// and the settings are written.
TEST_F(ProgramStartTest, SigtermWhileALoadFailureBoxIsUpEndsCleanlyAndWritesTheSettings)
{
    bmtest::WriteFileBytes(work + "/broken.png", "not a picture at all");
    ASSERT_FALSE(std::filesystem::exists(programDir + "/conf/autoconf.ini"));
    auto program = Run({work + "/broken.png"});
    ASSERT_TRUE(Logged("Can not load document!")) << Said();
    program->Signal(SIGTERM);
    ASSERT_EQ(program->Wait(30000), 0) << Said();
    EXPECT_TRUE(std::filesystem::exists(programDir + "/conf/autoconf.ini"));
    EXPECT_TRUE(std::filesystem::exists(programDir + "/conf/fileprofs.xml"));
}

// SIGTERM while a large file loads ends the load and then the program, as Exit does: the settings are
// written, and the file, never opened, is not on the reopen list.
TEST_F(ProgramStartTest, SigtermDuringALoadEndsTheProgram)
{
    // Half a gigabyte that costs no disk: a line of HTML, then a hole that reads as NUL bytes.
    const std::string big = work + "/big.html";
    bmtest::WriteFileBytes(big, "<p>a large page</p>\n");
    std::filesystem::resize_file(big, std::uintmax_t(512) << 20);
    auto program = Run({big});
    ASSERT_TRUE(Logged("Mnemonic")) << Said(); // its window is made, the load begins
    program->Signal(SIGTERM);
    ASSERT_EQ(program->Wait(120000), 0) << Said();
    EXPECT_TRUE(std::filesystem::exists(programDir + "/conf/autoconf.ini"));
    EXPECT_EQ(ReopenList(), std::vector<std::string>{});
}

// How far the process has read the file: the position of its descriptor, -1 while it has none open on it.
int64_t ReadPosition(pid_t pid, const std::string& file)
{
    std::error_code ec;
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(fds, ec)) {
        if (std::filesystem::read_symlink(entry.path(), ec) != file)
            continue;
        // The descriptor may be closed between the two reads: then the file is not open (any more).
        std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" + entry.path().filename().string());
        for (std::string key; info >> key;)
            if (key == "pos:") {
                int64_t pos = -1;
                info >> pos;
                return pos;
            }
    }
    return -1;
}

// SIGTERM ends the program at every moment of a large load: while it reads, once it has read and lays the
// rows out, and while the rest is laid out and highlighted behind the first screen. A moment the test
// comes too late for (the machine ran the program ahead) is met at the next one, which ends it as well.
TEST_F(ProgramStartTest, SigtermDuringEveryStepOfALargeLoadEndsTheProgram)
{
    // About 160 MB of short lines, long lines and lines wider than a row.
    const std::string big = work + "/big.html";
    {
        std::string block;
        for (int i = 0; block.size() < (1u << 20); ++i)
            block += i % 50 == 0   ? std::string(3000, 'w') + "\n"
                     : i % 7 == 0 ? "<p class=\"x\">" + std::string(size_t(40 + i % 300), 'x') + " and words</p>\n"
                                   : "<b>bold</b> text\n";
        std::ofstream out(big, std::ios::binary);
        for (int i = 0; i < 160; ++i)
            out << block;
    }
    const int64_t size = int64_t(std::filesystem::file_size(big));
    struct TMoment {
        const char* Name;
        std::function<bool(int64_t position, bool answers)> Reached;
    };
    const TMoment moments[] = {
        {"while it reads", [&](int64_t at, bool) { return at > 0 && at < size; }},
        {"once it has read", [&](int64_t at, bool) { return at == size; }},
        {"behind the first screen", [&](int64_t, bool answers) { return answers; }},
    };
    for (const TMoment& moment : moments) {
        SCOPED_TRACE(moment.Name);
        std::filesystem::remove(programDir + "/conf/autoconf.ini");
        auto program = Run({big});
        // The moment, or any later one: the file read to its end and closed, the instance answering. Looked
        // for every millisecond from the start, so that a short step is seen.
        bool met = false, opened = false;
        for (int i = 0; i < 120000 && !met; ++i) {
            const int64_t at = ReadPosition(program->Pid(), big);
            opened = opened || at >= 0;
            const bool answers = opened && at < 0 && TSingleInstance(runtimeDir).HandOff("", 50);
            met = moment.Reached(at, answers) || answers;
            if (!met)
                ::usleep(1000);
        }
        ASSERT_TRUE(met) << Said();
        program->Signal(SIGTERM);
        ASSERT_EQ(program->Wait(120000), 0) << Said();
        EXPECT_TRUE(std::filesystem::exists(programDir + "/conf/autoconf.ini"));
    }
}

// Without XDG_RUNTIME_DIR and with the fallback in the temporary folder taken by another user, the
// program keeps its lock in a private folder under the user's cache folder.
TEST_F(ProgramStartTest, WithoutAUsableRuntimeFolderTheCacheFolderServes)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a folder of another user needs root to make";
    const std::string temp = root.file("tmp");
    const std::string cache = root.file("cache");
    std::filesystem::create_directories(temp + "/runtime-root");
    ASSERT_EQ(::chown((temp + "/runtime-root").c_str(), 64123, 64123), 0);
    auto program = Run({}, {{"XDG_RUNTIME_DIR", ""}, {"TMPDIR", temp}, {"XDG_CACHE_HOME", cache}});
    const std::string fallback = cache + "/brindlemark-runtime";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            TSingleInstance probe(fallback);
            return probe.HandOff("", 200);
        },
        30000))
        << Said();
    struct stat st {};
    ASSERT_EQ(::stat(fallback.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30000), 0) << Said();
}

// SIGTERM while a box of the start is up: nothing is open yet, so the program ends at once and writes
// nothing, rather than going on with a half-made start.
TEST_F(ProgramStartTest, SigtermWhileABoxOfTheStartIsUpEndsItAtOnce)
{
    struct Case {
        const char* what;
        const char* phrase; // the box's
        std::function<void(ProgramStartTest&)> damage;
    };
    const std::vector<Case> cases = {
        {"a damaged file-profile index", "These data files are damaged; the program goes on without them:%s",
         [](ProgramStartTest& t) { bmtest::WriteFileBytes(t.programDir + "/conf/fileprofs.xml", "<?xml version"); }},
        {"a scheme include that does not compile", "Can not compile \"%s\".",
         [](ProgramStartTest& t) {
             const std::string folder = t.PrivateSyntaxFolder();
             std::filesystem::remove(folder + "/css_core.inc");
             bmtest::WriteFileBytes(folder + "/css_core.inc", "@@ this is no scheme @@ {{{\n");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(programDir + "/lnglog.txt");
        c.damage(*this);
        const std::string index = bmtest::ReadFileBytes(programDir + "/conf/fileprofs.xml");
        auto program = Run({});
        ASSERT_TRUE(Logged(c.phrase)) << Said();
        program->Signal(SIGTERM);
        EXPECT_EQ(program->Wait(30000), -2) << "ended by the signal, at once: " << Said();
        EXPECT_FALSE(std::filesystem::exists(programDir + "/conf/autoconf.ini"));
        EXPECT_EQ(bmtest::ReadFileBytes(programDir + "/conf/fileprofs.xml"), index);
    }
}

// A later start that waits for the running instance ends when SIGTERM comes; it does not wait on.
TEST_F(ProgramStartTest, SigtermEndsALaterStartThatWaitsForTheRunningInstance)
{
    TSingleInstance holder(runtimeDir);
    ASSERT_EQ(holder.Acquire(), TSingleInstance::irFirst);
    QLocalServer mute; // takes the connection, never answers
    ASSERT_TRUE(mute.listen(QString::fromStdString(holder.SocketPath())));
    bmtest::WriteFileBytes(work + "/a.php", "<?php ?>");
    auto later = Run({"a.php"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return mute.hasPendingConnections(); }, 30000)) << Said();
    if (const int early = later->Wait(0); early != -1)
        GTEST_SKIP() << "the later start gave up waiting (" << early << ") before this test could signal it";
    later->Signal(SIGTERM);
    EXPECT_EQ(later->Wait(30000), -2) << Said();
}

// A plug-in whose library ends the program as the scan loads it costs one start: the next start skips it,
// says so and goes on with the other plug-ins.
TEST_F(ProgramStartTest, APluginThatEndsTheScanIsSkippedAtTheNextStart)
{
    const std::string plugins = root.file("plugins");
    std::filesystem::create_directories(plugins);
    std::filesystem::copy_file(std::string(BM_PLUGIN_FIXTURES) + "/aborter.so", plugins + "/aborter.so");
    std::filesystem::copy_file(std::string(BM_PLUGIN_FIXTURES) + "/marker.so", plugins + "/marker.so");
    WriteManualOptions("[Plugins]\nPath=" + plugins + "/\n");
    ASSERT_FALSE(std::filesystem::exists(programDir + "/conf/plugins.xml"));

    auto first = Run({});
    EXPECT_EQ(first->Wait(60000), -2) << "the library's abort ended the first start: " << Said();
    EXPECT_EQ(bmtest::ReadFileBytes(programDir + "/conf/plugins.scan"), plugins + "/aborter.so\n");

    auto second = Run({});
    // The box that names it comes once the scan is over.
    ASSERT_TRUE(Logged("Some plugins were not loaded:%s")) << Said();
    EXPECT_EQ(second->Wait(0), -1) << "the second start goes on: " << Said();
    EXPECT_TRUE(std::filesystem::exists(plugins + "/marker.so.loaded"));
    EXPECT_FALSE(std::filesystem::exists(programDir + "/conf/plugins.scan"));
    second->Signal(SIGTERM);
    EXPECT_NE(second->Wait(30000), -1);
}

// A later start while the running instance reads a large file is answered during the read and ends at once;
// its file opens once the read is done.
TEST_F(ProgramStartTest, ALaterStartDuringALargeLoadIsTakenAndItsFileOpensAfterTheLoad)
{
    const std::string big = work + "/big.html";
    bmtest::WriteFileBytes(big, "<p>a large page</p>\n");
    std::filesystem::resize_file(big, std::uintmax_t(512) << 20);
    const std::string small = work + "/small.html";
    bmtest::WriteFileBytes(small, "<p>small</p>");
    auto first = Run({big});
    ASSERT_TRUE(Logged("Mnemonic")) << Said(); // its window is made, the read begins
    auto later = Run({"small.html"});
    EXPECT_EQ(later->Wait(60000), 0) << Said();
    EXPECT_EQ(Said().find("did not answer"), std::string::npos) << Said();
    // Reading and laying out half a gigabyte takes a while on a busy machine.
    ASSERT_TRUE(Logged("Mnemonic", 2, 180000)) << "the handed file opened: " << Said();
    first->Signal(SIGTERM);
    ASSERT_EQ(first->Wait(120000), 0) << Said();
    EXPECT_EQ(ReopenList(), (std::vector<std::string>{small, big}));
}

// Names of no file given to a fresh start are told in one box; the file that exists opens.
TEST_F(ProgramStartTest, NamesOfNoFileAreToldInOneBox)
{
    bmtest::WriteFileBytes(work + "/here.html", "<p>here</p>");
    auto first = Run({"nosuch.html", "here.html", "gone.php"});
    ASSERT_TRUE(Logged("These files were not found:%s")) << Said();
    ASSERT_TRUE(Logged("Mnemonic")) << Said();
    first->Signal(SIGTERM);
    ASSERT_EQ(first->Wait(30000), 0) << Said();
    EXPECT_EQ(ReopenList(), std::vector<std::string>{work + "/here.html"});
    const std::string log = bmtest::ReadFileBytes(programDir + "/lnglog.txt");
    EXPECT_EQ(log.find("Not Found: These files"), log.rfind("Not Found: These files")) << "one box for both";
}

namespace {

// The program on an X server of the test's own, with a window manager that gives new windows the keyboard,
// so that keys are typed into it as a person would.
struct TTypedSession {
    bmtest::TXvfb xvfb;
    int display = -1;
    pid_t manager = -1;
    std::unique_ptr<bmtest::TXTypist> keys;

    bool Start(const std::string& folder)
    {
        display = xvfb.Start();
        if (display < 0)
            return false;
        manager = ::fork();
        if (manager == 0) {
            ::setenv("DISPLAY", (":" + std::to_string(display)).c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
            ::setenv("XDG_CACHE_HOME", folder.c_str(), 1);
            ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        keys = std::make_unique<bmtest::TXTypist>(display);
        return keys->Connected() && QTest::qWaitFor([&] { return keys->WindowManaged(); }, 20000);
    }
    // A window of the program whose title holds text has the keyboard.
    bool Focused(const std::string& text)
    {
        return QTest::qWaitFor(
            [&] {
                const xcb_window_t focus = keys->Focus();
                return focus != XCB_NONE && focus != XCB_INPUT_FOCUS_POINTER_ROOT &&
                       keys->NameOf(focus).find(text) != std::string::npos;
            },
            20000);
    }
    std::map<std::string, std::string> Environment() const
    {
        return {{"DISPLAY", ":" + std::to_string(display)}, {"QT_QPA_PLATFORM", "xcb"}};
    }
    ~TTypedSession()
    {
        keys.reset();
        if (manager > 0) {
            ::kill(manager, SIGTERM);
            ::waitpid(manager, nullptr, 0);
        }
    }
};

struct SessionEndTest : ProgramStartTest {
    std::string state = root.file("state");
    std::string copies = state + "/Brindlemark/recovery";
    std::string page = work + "/page.html";
    TTypedSession x;

    void SetUp() override
    {
        ProgramStartTest::SetUp();
        bmtest::WriteFileBytes(page, "<p>saved</p>");
        ASSERT_TRUE(x.Start(root.file("wm"))) << "Xvfb and openbox";
    }
    std::unique_ptr<TRawProcess> RunOnDisplay(const std::vector<std::string>& args)
    {
        std::map<std::string, std::string> env = x.Environment();
        env["XDG_STATE_HOME"] = state;
        return Run(args, env);
    }
    // What is kept, each a private file of the user.
    std::vector<TKeptText> Copies(const std::string& folder = {})
    {
        std::vector<TKeptText> found;
        for (const std::string& path : FindKeptFiles({folder.empty() ? copies : folder})) {
            std::string bytes, why;
            TKeptText kept;
            EXPECT_TRUE(ReadKeptFile(path, bytes, why)) << why;
            EXPECT_TRUE(ParseKeptText(bytes, kept, why)) << why;
            struct stat st {};
            EXPECT_EQ(::stat(path.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u) << path;
            found.push_back(kept);
        }
        return found;
    }
    std::vector<std::string> KeptSession()
    {
        std::vector<std::string> files;
        FindKeptSession(files, {copies});
        return files;
    }
    // How long the program took to end after the signal, in milliseconds; -1 when it did not end in time.
    static qint64 EndsAfter(TRawProcess& program, int& code)
    {
        QElapsedTimer clock;
        clock.start();
        code = program.Wait(30000);
        return code == -1 ? -1 : clock.elapsed();
    }
};

} // namespace

// A desktop's logout (SIGTERM), a terminal that goes (SIGHUP) or the X server that goes, while Exit asks
// whether to save: the program ends by itself, the typed text kept as a private recovery copy, the file as
// it was, the reopen list written.
TEST_F(SessionEndTest, TheTypedTextIsKeptWhenTheSessionEndsWhateverIsUp)
{
    struct Case {
        const char* what;
        int signal;         // 0: the X server goes
        bool answered;      // the question was cancelled before the end came
        int code; // -1: any
    };
    const Case cases[] = {
        {"SIGTERM while Exit asks", SIGTERM, false, 0},
        {"SIGHUP while Exit asks", SIGHUP, false, 0},
        {"SIGTERM after the question was cancelled", SIGTERM, true, 0},
        {"the display goes while Exit asks", 0, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(state);
        std::filesystem::remove(programDir + "/lnglog.txt");
        std::filesystem::remove(programDir + "/conf/autoconf.ini");
        auto program = RunOnDisplay({page});
        ASSERT_TRUE(Logged("Mnemonic")) << Said();
        ASSERT_TRUE(x.Focused("Brindlemark"));
        ASSERT_TRUE(x.keys->Type("typed "));
        ASSERT_TRUE(x.keys->Key('e', bmtest::TXTypist::kControl)); // File > Exit
        ASSERT_TRUE(Logged(kSaveQuestion)) << "the typed text made the document modified: " << Said();
        if (c.answered)
            x.keys->Key(bmtest::TXTypist::kEscape);
        int code = 0;
        qint64 took = 0;
        if (c.signal) {
            program->Signal(c.signal);
            took = EndsAfter(*program, code);
        } else {
            x.keys.reset();
            x.xvfb.Stop();
            took = EndsAfter(*program, code);
            x.display = -1;
            ::kill(x.manager, SIGTERM);
            ::waitpid(x.manager, nullptr, 0);
            x.manager = -1;
        }
        ASSERT_NE(took, -1) << "it ended by itself: " << Said();
        RecordProperty(std::string("ms_") + std::to_string(&c - cases), std::to_string(took));
        if (c.code != -1) {
            EXPECT_EQ(code, c.code) << Said();
        }
        const std::vector<TKeptText> kept = Copies();
        ASSERT_EQ(kept.size(), 1u) << Said();
        EXPECT_EQ(kept[0].Head.FileName, page);
        EXPECT_EQ(kept[0].Base, "typed <p>saved</p>");
        EXPECT_EQ(bmtest::ReadFileBytes(page), "<p>saved</p>");
        EXPECT_EQ(ReopenList(), std::vector<std::string>{page});
    }
}

// The next start offers the copy with its document in front: Yes puts the text back, unsaved (Exit then
// asks, and a later end keeps it again); the file is untouched.
TEST_F(SessionEndTest, TheNextStartOffersTheCopyAndYesPutsTheTextBackUnsaved)
{
    std::string why;
    const std::string made = WriteKeptFile(
        copies, FormatKeptHead({page, "page.html", "", StampIdentity(page), false}, "kept text\n"), {}, true, why);
    ASSERT_FALSE(made.empty()) << why;
    auto program = RunOnDisplay({});
    ASSERT_TRUE(Logged(kRestoreQuestion)) << Said();
    ASSERT_TRUE(x.Focused("Confirmation"));
    ASSERT_TRUE(x.keys->Key(bmtest::TXTypist::kReturn)); // Yes, the box's first button
    ASSERT_TRUE(x.Focused("Brindlemark"));
    ASSERT_TRUE(x.keys->Key('e', bmtest::TXTypist::kControl));
    ASSERT_TRUE(Logged(kSaveQuestion)) << "the restored document is modified: " << Said();
    program->Signal(SIGTERM);
    int code = 0;
    ASSERT_NE(EndsAfter(*program, code), -1) << Said();
    EXPECT_EQ(code, 0);
    const std::vector<TKeptText> kept = Copies();
    ASSERT_EQ(kept.size(), 1u) << "kept again, in place of the first copy";
    EXPECT_EQ(kept[0].Base, "kept text\n");
    EXPECT_EQ(bmtest::ReadFileBytes(page), "<p>saved</p>");
}

// The end comes while the start offers a copy: the program ends by itself and the copy stays for the next.
TEST_F(SessionEndTest, AnEndWhileTheStartOffersACopyKeepsTheCopy)
{
    std::string why;
    const std::string made = WriteRecoveryCopy({page, "page.html", "", "kept text\n"}, why, copies);
    ASSERT_FALSE(made.empty()) << why;
    for (const int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        std::filesystem::remove(programDir + "/lnglog.txt");
        auto program = RunOnDisplay({});
        ASSERT_TRUE(Logged(kRestoreQuestion)) << Said();
        program->Signal(sig);
        int code = 0;
        ASSERT_NE(EndsAfter(*program, code), -1) << Said();
        EXPECT_EQ(code, 0);
        EXPECT_EQ(FindRecoveryCopies(copies), std::vector<std::string>{made});
        EXPECT_EQ(bmtest::ReadFileBytes(page), "<p>saved</p>");
    }
}

// A later start that cannot hand its files over says so, in a box too (started from a file manager it has
// no terminal), and fails, rather than dropping them.
TEST_F(SessionEndTest, AHandOffThatFailsIsToldAndFails)
{
    TSingleInstance holder(runtimeDir);
    ASSERT_EQ(holder.Acquire(), TSingleInstance::irFirst);
    // Something listens where the instance would, but never answers.
    QLocalServer mute;
    ASSERT_TRUE(mute.listen(QString::fromStdString(holder.SocketPath())));
    bmtest::WriteFileBytes(work + "/a.php", "<?php ?>");
    auto later = RunOnDisplay({"a.php"});
    ASSERT_TRUE(x.Focused("Error")) << "the box is up: " << Said();
    EXPECT_NE(Said().find("did not answer"), std::string::npos) << Said();
    ASSERT_TRUE(x.keys->Key(bmtest::TXTypist::kReturn));
    const int code = later->Wait(60000);
    EXPECT_NE(code, 0);
    EXPECT_NE(code, -1);
}

namespace {

// Busy cores and a disk writer beside the program, as a desktop session has them; they go with the test.
class TMachineLoad {
public:
    TMachineLoad(const std::string& folder, int cores)
    {
        for (int i = 0; i < cores; ++i)
            Spawn({"nice", "-n", "5", "sh", "-c", "while :; do :; done"});
        Spawn({"sh", "-c", "while :; do dd if=/dev/zero of=\"$0\" bs=1M count=64 conv=fsync status=none; done",
               folder + "/disk-load"});
    }
    ~TMachineLoad()
    {
        for (const pid_t group : groups_) {
            ::kill(-group, SIGKILL);
            ::waitpid(group, nullptr, 0);
        }
    }

private:
    void Spawn(std::vector<std::string> args)
    {
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attr, 0);
        pid_t pid = -1;
        if (posix_spawnp(&pid, argv[0], nullptr, &attr, argv.data(), environ) == 0)
            groups_.push_back(pid);
        posix_spawnattr_destroy(&attr);
    }
    std::vector<pid_t> groups_;
};

// File > Save all, from the keyboard.
bool SaveAll(bmtest::TXTypist& keys)
{
    return keys.Key('f', XCB_MOD_MASK_1) && keys.Key('l');
}

// Whether a SIGTERM sent to the process is still waiting to be taken.
bool TermPending(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("State:") && line.find('Z') != std::string::npos)
            return false;
        if (line.starts_with("SigPnd:") || line.starts_with("ShdPnd:")) {
            const unsigned long long mask = std::stoull(line.substr(line.find(':') + 1), nullptr, 16);
            if (mask & (1ull << (SIGTERM - 1)))
                return true;
        }
    }
    return false;
}

struct StartOnDisplayTest : ProgramStartTest {
    TTypedSession x;

    void SetUp() override
    {
        ProgramStartTest::SetUp();
        ASSERT_TRUE(x.Start(root.file("wm"))) << "Xvfb and openbox";
    }
};

// The libraries of a process whose file names hold any of stems.
std::vector<std::string> MappedLibraries(pid_t pid, std::initializer_list<const char*> stems)
{
    std::set<std::string> found;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        const size_t slash = line.rfind('/');
        for (const char* stem : stems)
            if (slash != std::string::npos && line.find(stem, slash) != std::string::npos)
                found.insert(line.substr(slash + 1));
    }
    return {found.begin(), found.end()};
}

} // namespace

// A thousand end signals, each taken, while the loop is kept from the socket the handler writes to: the
// handler never waits on it, and the end comes once the loop runs.
TEST_F(ProgramStartTest, AThousandEndSignalsWhileTheLoopIsBusyEndTheProgram)
{
    const std::string out = root.file("peer.txt");
    TRawProcess peer(END_SIGNAL_PEER, {"3"}, Environment(), work, out);
    ASSERT_TRUE(peer.Started());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bmtest::ReadFileBytes(out).find("busy") != std::string::npos; }, 30000));
    for (int i = 0; i < 1000; ++i) {
        peer.Signal(SIGTERM);
        // One at a time: signals that wait together are taken as one.
        for (int wait = 0; wait < 2000 && TermPending(peer.Pid()); ++wait)
            ::usleep(50);
    }
    ASSERT_EQ(peer.Wait(60000), 0) << bmtest::ReadFileBytes(out);
    EXPECT_NE(bmtest::ReadFileBytes(out).find("ended"), std::string::npos) << bmtest::ReadFileBytes(out);
}

// kill -9 a few seconds after the last keystroke, with no end of any kind: the text and the files that were
// open are kept; the next start opens them again and offers the text back, which Ctrl+S then saves.
TEST_F(SessionEndTest, AKillAFewSecondsAfterTheLastKeystrokeKeepsTheTextAndTheOpenFiles)
{
    WriteManualOptions("[Editor]\nReOpenFiles=1\n");
    const std::string other = work + "/other.html";
    bmtest::WriteFileBytes(other, "<p>other</p>");
    auto program = RunOnDisplay({other, page});
    ASSERT_TRUE(Logged("Mnemonic", 2)) << Said();
    ASSERT_TRUE(x.Focused("Brindlemark"));
    ASSERT_TRUE(x.keys->Type("typed "));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::vector<TKeptText> kept = Copies();
            return kept.size() == 1 && kept[0].Base == "typed <p>saved</p>";
        },
        30000))
        << Said();
    EXPECT_EQ(Copies()[0].Head.FileName, page);
    ASSERT_TRUE(QTest::qWaitFor([&] { return KeptSession().size() == 2; }, 30000));
    EXPECT_EQ(KeptSession(), (std::vector<std::string>{page, other}));
    program->Signal(SIGKILL);
    EXPECT_EQ(program->Wait(30000), -2);
    EXPECT_EQ(bmtest::ReadFileBytes(page), "<p>saved</p>");

    std::filesystem::remove(programDir + "/lnglog.txt");
    auto next = RunOnDisplay({});
    ASSERT_TRUE(Logged(kRestoreQuestion)) << Said();
    ASSERT_TRUE(x.Focused("Confirmation"));
    ASSERT_TRUE(x.keys->Key(bmtest::TXTypist::kReturn)); // Yes
    ASSERT_TRUE(x.Focused("Brindlemark"));
    ASSERT_TRUE(x.keys->Key('s', bmtest::TXTypist::kControl));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bmtest::ReadFileBytes(page) == "typed <p>saved</p>"; }, 30000)) << Said();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Copies().empty(); }, 30000)) << "saved: nothing is kept";
    next->Signal(SIGTERM);
    EXPECT_EQ(next->Wait(30000), 0) << Said();
    std::vector<std::string> reopened = ReopenList();
    std::sort(reopened.begin(), reopened.end());
    EXPECT_EQ(reopened, (std::vector<std::string>{other, page}));
    EXPECT_EQ(bmtest::ReadFileBytes(other), "<p>other</p>");
}

// A desktop's logout with fifty modified pages and one modified page of 200 MB, busy cores and a disk
// writer beside the program: SIGTERM, then SIGKILL two seconds later where it still runs. The next start
// opens every file again and offers every text back; saved with Save all, each holds what was typed, byte
// for byte.
TEST_F(SessionEndTest, ALogoutWithFiftyModifiedPagesAndOneOf200MBKeepsEveryText)
{
    WriteManualOptions("[Editor]\nReOpenFiles=1\n");
    const std::string big = work + "/big.html";
    {
        std::string block;
        for (int i = 0; block.size() < (1u << 20); ++i)
            block += "<p>line " + std::to_string(i) + " of the large page</p>\n";
        std::ofstream file(big, std::ios::binary);
        for (int i = 0; i < 200; ++i)
            file << block;
    }
    const std::string untouched = work + "/untouched.html";
    bmtest::WriteFileBytes(untouched, "<p>untouched</p>\n");
    std::vector<std::string> args{big, untouched};
    std::map<std::string, std::string> expected;
    for (int i = 0; i < 50; ++i) {
        const std::string name = work + "/p" + std::to_string(100 + i) + ".html";
        const std::string text = "<p>page " + std::to_string(i) + "</p>\r\n<p>second line</p>\r\n";
        bmtest::WriteFileBytes(name, text);
        args.push_back(name);
        expected[name] = "k" + text;
    }
    expected[untouched] = "<p>untouched</p>\n";
    // The large page opens with the program; each of the others is handed over by a later start, comes
    // to the front and is typed into. The large page is typed into once the rest of it has been read behind
    // its first screen (a key waits till then): the program's measure log says when each load ended.
    const std::string measured = work + "/measure.log";
    std::map<std::string, std::string> env = x.Environment();
    env["XDG_STATE_HOME"] = state;
    env["BRINDLEMARK_MEASURE_LOG"] = measured;
    auto program = Run({untouched, big}, env);
    const auto open = [&](size_t count) {
        return QTest::qWaitFor([&] { return KeptSession().size() == count; }, 300000);
    };
    ASSERT_TRUE(open(2)) << Said();
    const auto loads = [&] {
        const std::string log = std::filesystem::exists(measured) ? bmtest::ReadFileBytes(measured) : std::string();
        size_t n = 0;
        for (size_t at = log.find(" loaded\n"); at != std::string::npos; at = log.find(" loaded\n", at + 1))
            ++n;
        return n;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return loads() >= 2; }, 300000)) << Said();
    ASSERT_TRUE(x.Focused("Brindlemark"));
    {
        TMachineLoad load(work, 4);
        ASSERT_TRUE(x.keys->Type("k"));
        for (size_t i = 2; i < args.size(); ++i) {
            auto later = RunOnDisplay({args[i]});
            ASSERT_EQ(later->Wait(60000), 0);
            ASSERT_TRUE(open(i + 1)) << args[i];
            ASSERT_TRUE(x.keys->Type("k"));
        }
        QTest::qWait(500); // the keys reach the program
        program->Signal(SIGTERM);
        int code = program->Wait(2000);
        RecordProperty("ended_by_itself", code == 0 ? "yes" : "no");
        if (code == -1) {
            program->Signal(SIGKILL);
            code = program->Wait(30000);
        }
    }
    std::string bigText = bmtest::ReadFileBytes(big);
    expected[big] = "k" + bigText;
    bigText.clear();
    ASSERT_EQ(Copies().size(), 51u) << Said();

    std::filesystem::remove(programDir + "/lnglog.txt");
    auto next = RunOnDisplay({});
    for (int i = 1; i <= 51; ++i) {
        ASSERT_TRUE(Logged(kRestoreQuestion, i, 300000)) << i << Said();
        ASSERT_TRUE(x.Focused("Confirmation"));
        ASSERT_TRUE(x.keys->Key(bmtest::TXTypist::kReturn)); // Yes
    }
    ASSERT_TRUE(x.Focused("Brindlemark"));
    ASSERT_TRUE(SaveAll(*x.keys));
    const auto saved = [&] {
        for (const auto& [file, text] : expected)
            if (std::filesystem::file_size(file) != text.size() || bmtest::ReadFileBytes(file) != text)
                return false;
        return true;
    };
    EXPECT_TRUE(QTest::qWaitFor(saved, 300000)) << Said();
    for (const auto& [file, text] : expected)
        if (file != big) {
            EXPECT_EQ(bmtest::ReadFileBytes(file), text) << file;
        }
    next->Signal(SIGTERM);
    EXPECT_EQ(next->Wait(60000), 0) << Said();
    std::vector<std::string> reopened = ReopenList(), all = args;
    std::sort(reopened.begin(), reopened.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(reopened, all);
}

// A start with a file, both previews switched on, on a real display: the text window has its browser
// slots, and the process holds neither the web engine nor an OpenGL driver until a preview is shown.
TEST_F(StartOnDisplayTest, AStartWithAFileLoadsNeitherTheWebEngineNorAnOpenGLDriver)
{
    WriteManualOptions("[Editor]\nUsePreviewIE=1\nUsePreviewMozilla=1\n");
    // The web engine library beside the program, as where it is built or installed.
    const std::filesystem::path library = std::filesystem::path(BM_PROGRAM).parent_path() / "brindlemark-webengine.so";
    std::filesystem::copy_file(library, programDir + "/brindlemark-webengine.so");
    bmtest::WriteFileBytes(work + "/page.html", "<html><head><title>Page</title></head></html>");
    std::map<std::string, std::string> env = x.Environment();
    env["QTWEBENGINE_DISABLE_SANDBOX"] = "1";
    auto program = Run({"page.html"}, env);
    ASSERT_TRUE(Logged("Mnemonic")) << Said();
    EXPECT_EQ(MappedLibraries(program->Pid(), {"WebEngine", "libGLX_mesa", "libEGL_mesa", "_dri.so", "libLLVM"}),
              std::vector<std::string>{});
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30000), 0) << Said();
}
