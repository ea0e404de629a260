// The built program in processes of its own: one instance per user, the hand-off of a later start, the
// settings written at SIGTERM and a lock left by a killed instance.
#include "main_window.h"
#include "app/main/single_instance.h"
#include "settings/auto_options.h"
#include "settings/ini_file.h"
#include <QProcess>
#include <QProcessEnvironment>
#include <sys/stat.h>

using namespace mainwin;

namespace {

struct ProgramTest : ::testing::Test {
    bmtest::TempDir root; // the program's own folder, beside it the runtime folder and the files
    std::string programDir = root.file("prog");
    std::string runtimeDir = root.file("run");
    std::string work = root.file("work");

    void SetUp() override
    {
        std::filesystem::create_directories(programDir);
        std::filesystem::create_directories(runtimeDir);
        std::filesystem::create_directories(work);
        ::chmod(runtimeDir.c_str(), 0700);
        // The program keeps its settings beside itself, so it runs from a folder of this test.
        std::filesystem::copy_file(BM_PROGRAM, programDir + "/brindlemark");
        MakeProgramFolder(programDir);
    }

    // Later starts run in the files' folder, the first one elsewhere: names are resolved where they were given.
    std::unique_ptr<QProcess> Run(const std::vector<std::string>& args)
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtimeDir));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(QString::fromStdString(args.empty() ? root.path().string() : work));
        QStringList list;
        for (const std::string& arg : args)
            list << QString::fromStdString(arg);
        process->start(QString::fromStdString(programDir + "/brindlemark"), list);
        EXPECT_TRUE(process->waitForStarted(10000));
        return process;
    }
    // The first instance is ready for later starts once it answers on its socket.
    bool Answers()
    {
        return QTest::qWaitFor(
            [&] {
                TSingleInstance probe(runtimeDir);
                return probe.HandOff("", 200);
            },
            20000);
    }
    bool Ends(QProcess& process, int timeoutMs = 20000)
    {
        return process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }
    std::vector<std::string> ReopenList()
    {
        return ReadNumberedList(TIniFile(programDir + "/conf/autoconf.ini"), "ReOpenFiles");
    }
};

} // namespace

TEST_F(ProgramTest, ALaterStartHandsItsFilesOverAndEnds)
{
    bmtest::WriteFileBytes(work + "/a.php", "<?php echo 1; ?>");
    bmtest::WriteFileBytes(work + "/b.css", "p { color: red }");
    auto first = Run({});
    ASSERT_TRUE(Answers());

    auto second = Run({"a.php", "b.css"});
    ASSERT_TRUE(Ends(*second));
    EXPECT_EQ(second->readAllStandardOutput().toStdString(), "");
    EXPECT_EQ(first->state(), QProcess::Running);

    // SIGTERM closes the main window as Exit does; the reopen list names the open files, last first.
    first->terminate();
    ASSERT_TRUE(Ends(*first)) << first->readAllStandardError().toStdString();
    EXPECT_EQ(ReopenList(), (std::vector<std::string>{work + "/b.css", work + "/a.php"}));
    EXPECT_TRUE(std::filesystem::exists(programDir + "/conf/manconf.ini"));
}

TEST_F(ProgramTest, ALockLeftByAKilledInstanceIsTakenOver)
{
    auto killed = Run({});
    ASSERT_TRUE(Answers());
    killed->kill();
    killed->waitForFinished(10000);
    ASSERT_TRUE(std::filesystem::exists(runtimeDir + "/" + TSingleInstance::kInstanceName + ".lock"));

    bmtest::WriteFileBytes(work + "/c.txt", "words");
    auto next = Run({});
    ASSERT_TRUE(Answers());
    ASSERT_TRUE(Ends(*Run({"c.txt"})));
    EXPECT_EQ(next->state(), QProcess::Running);
    next->terminate();
    ASSERT_TRUE(Ends(*next));
    EXPECT_EQ(ReopenList(), std::vector<std::string>{work + "/c.txt"});
    EXPECT_FALSE(std::filesystem::exists(runtimeDir + "/" + TSingleInstance::kInstanceName + ".lock"));
}
