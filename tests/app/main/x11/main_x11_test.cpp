// The main window as other X programs see it: Paste follows a clipboard that xclip takes and lets go of,
// and the built program's window carries its own caption and icon as xwininfo and xprop read them.
#include "app/documents/html_child_form.h"
#include "app/main/main_actions.h"
#include "main_window.h"
#include "program_run.h"
#include "x11_session.h"
#include <QAction>
#include <QClipboard>
#include <QProcess>

using namespace mainwin;

namespace {

TEST_F(MainWindowTest, PasteFollowsTheClipboardOfAnotherProgram)
{
    Start();
    form->OpenFile(File("c.txt", "text"));
    QGuiApplication::clipboard()->clear();
    QAction* paste = form->Actions->Act_Edit_Paste;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !paste->isEnabled(); }, 5000));

    // xclip in the foreground owns the clipboard until it ends.
    QProcess xclip;
    xclip.start("xclip", {"-selection", "clipboard", "-i", "-quiet"});
    ASSERT_TRUE(xclip.waitForStarted(5000));
    xclip.write("from xclip");
    xclip.closeWriteChannel();
    EXPECT_TRUE(QTest::qWaitFor([&] { return paste->isEnabled(); }, 10000)) << "another program's text";
    paste->trigger();
    auto* text = qobject_cast<THTMLChildForm*>(form->MDIArea->currentSubWindow());
    ASSERT_NE(text, nullptr);
    EXPECT_NE(text->GetDocumentText().find("from xclip"), std::string::npos) << text->GetDocumentText();

    // Its owner gone, the clipboard is empty.
    xclip.kill();
    xclip.waitForFinished(5000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !paste->isEnabled(); }, 10000)) << "the clipboard emptied";
}

// The built program from a folder of the test's own, on this X server.
struct ProgramWindowTest : ::testing::Test {
    bmtest::TempDir root;
    TProgramRun program{root.file("prog"), root.file("run")};

    void SetUp() override { MakeProgramFolder(root.file("prog")); }
    void Run(const std::vector<std::string>& args) { ASSERT_TRUE(program.Run(args)); }
    static std::string WindowNamed(const std::string& text) { return TProgramRun::WindowNamed(text); }
};

TEST_F(ProgramWindowTest, TheCaptionStandsAloneAndTheWindowHasTheProgramsIcon)
{
    const std::string file = root.file("page.html");
    bmtest::WriteFileBytes(file, "<p>");
    Run({file});
    const std::string caption = "Brindlemark 4 beta 3.9.17.2 - [" + file + "]";
    std::string id;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(id = WindowNamed(caption)).empty(); }, 30000))
        << bmtest::RunServed("xwininfo", {"-root", "-tree"});
    EXPECT_EQ(bmtest::RunServed("xprop", {"-id", QString::fromStdString(id), "_NET_WM_NAME"}),
              "_NET_WM_NAME(UTF8_STRING) = \"" + caption + "\"\n");
    const std::string icon = bmtest::RunServed("xprop", {"-id", QString::fromStdString(id), "_NET_WM_ICON"});
    EXPECT_NE(icon.find("Icon (32 x 32)"), std::string::npos) << icon.substr(0, 200);
}

} // namespace
