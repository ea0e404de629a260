// The built program in processes of its own: one instance per user, the hand-off of a later start (also
// while the running one shows a box), the settings written at SIGTERM and a lock left by a killed instance.
#include "main_window.h"
#include "later_start.h"
#include "app/documents/mdi_child_form.h"
#include "app/main/application.h"
#include "app/main/single_instance.h"
#include "settings/auto_options.h"
#include "settings/ini_file.h"
#include <QEventLoop>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <QTimer>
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

// While the running instance shows a box, a later start (a file manager's "open with") has its answer at
// once and ends; its files open once the box is answered, never inside it.
TEST_F(MainWindowTest, ALaterStartWhileABoxIsUpEndsAndItsFilesOpenOnceTheBoxIsAnswered)
{
    Start();
    bmtest::TempDir runtime;
    ::chmod(runtime.path().c_str(), 0700);
    TSingleInstance instance(runtime.path().string());
    ASSERT_EQ(instance.Acquire(), TSingleInstance::irFirst);
    // As the program does it, with this test's own loop level as the one no box stands above.
    TUnwoundJobs jobs;
    jobs.SetHomeLevel(QThread::currentThread()->loopLevel());
    instance.OnOpenCommandLine = [&](const std::string& text) {
        jobs.Post([this, text] { form->WMOpenCommandLine(text); });
    };
    ASSERT_TRUE(instance.Listen());
    const std::string page = File("handed.html", "<p>handed</p>");

    int code = -1;
    bool ended = false;
    qsizetype openInTheBox = -1;
    QEventLoop box; // a question on the screen, answered below
    QTimer::singleShot(0, &box, [&] {
        code = RunLaterStart(runtime.path().string(), page);
        ended = code != -1;
        openInTheBox = form->MDIArea->subWindowList().size();
        box.quit();
    });
    box.exec();
    EXPECT_TRUE(ended) << "the later start waited for the box";
    EXPECT_EQ(code, 0);
    EXPECT_EQ(openInTheBox, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->MDIArea->subWindowList().size() == 1; }, 10000));
    auto* opened = qobject_cast<TMDIChildForm*>(form->MDIArea->subWindowList().front());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->FileName(), page);
    EXPECT_EQ(jobs.Waiting(), 0u);
    instance.OnOpenCommandLine = nullptr;
}
