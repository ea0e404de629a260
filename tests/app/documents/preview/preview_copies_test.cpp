// The previews' copies left by a killed run are removed at the next start; a live run's stay.
#include "app/documents/base/document_files.h"
#include "app/documents/preview/preview_copies.h"
#include "test_support.h"
#include <QCoreApplication>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kParentVariable = "BM_PREVIEW_COPIES_PARENT";

std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// Run by the test below in a process of its own, which it then kills.
TEST(PreviewCopies, DISABLED_AChildRunWithACopy)
{
    const QByteArray parent = qgetenv(kParentVariable);
    if (parent.isEmpty())
        GTEST_SKIP();
    TPreviewCopies copies(parent.toStdString());
    ASSERT_FALSE(copies.Folder().empty());
    ASSERT_FALSE(GetTempDocFileName("", copies.Folder()).empty());
    std::printf("ready\n");
    std::fflush(stdout);
    // Until killed; should the test that started it go first, the end of its input ends it.
    while (std::fgetc(stdin) != EOF) {
    }
}

TEST(PreviewCopies, AKilledRunsCopiesGoAtTheNextStartALiveRunsStay)
{
    bmtest::TempDir dir;
    const std::string parent = dir.file("previews");
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kParentVariable, QString::fromStdString(parent));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=PreviewCopies.DISABLED_AChildRunWithACopy", "--gtest_also_run_disabled_tests"});
    ASSERT_TRUE(child.waitForStarted(20000));
    QByteArray said;
    while (!said.contains("ready\n") && child.waitForReadyRead(60000))
        said += child.readAllStandardOutput();
    ASSERT_TRUE(said.contains("ready\n")) << said.toStdString() << child.readAllStandardError().toStdString();
    const std::string pid = std::to_string(child.processId());
    ASSERT_EQ(Names(parent), (std::vector<std::string>{pid, pid + ".lock"}));
    ASSERT_EQ(Names(parent + "/" + pid).size(), 1u);
    EXPECT_TRUE(Names(parent + "/" + pid)[0].starts_with("bm~"));

    // A start while the other run lives leaves its copies alone.
    const std::string self = std::to_string(QCoreApplication::applicationPid());
    {
        TPreviewCopies live(parent);
        EXPECT_EQ(live.Folder(), parent + "/" + self);
        EXPECT_TRUE(fs::is_directory(parent + "/" + pid));
        EXPECT_EQ(Names(parent + "/" + pid).size(), 1u);
    }
    // Our own folder goes when its run ends normally.
    EXPECT_EQ(Names(parent), (std::vector<std::string>{pid, pid + ".lock"}));

    child.kill();
    ASSERT_TRUE(child.waitForFinished(20000));
    // A folder whose lock went with a crash of the sweeper is left over too.
    fs::create_directory(parent + "/4194305");
    TPreviewCopies next(parent);
    EXPECT_EQ(Names(parent), (std::vector<std::string>{self, self + ".lock"}));
    EXPECT_TRUE(Names(next.Folder()).empty());
}

TEST(PreviewCopies, AParentThatCannotBeMadeGivesNoFolder)
{
    bmtest::TempDir dir;
    bmtest::WriteFileBytes(dir.file("file"), "x");
    TPreviewCopies copies(dir.file("file") + "/previews");
    EXPECT_EQ(copies.Folder(), "");
}
