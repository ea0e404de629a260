// The main window as other X programs see it: Paste follows a clipboard that xclip takes and lets go of,
// a floating assistant window takes the keys its Window-menu item gives it, and the built program's window
// carries its own caption and icon as xwininfo and xprop read them.
#include "app/documents/html_child_form.h"
#include "app/main/assist_windows.h"
#include "app/main/main_actions.h"
#include "main_window.h"
#include "x11_session.h"
#include <QAction>
#include <QClipboard>
#include <QDockWidget>
#include <QProcess>
#include <QProcessEnvironment>
#include <sstream>
#include <sys/stat.h>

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

// A sheet in a window of its own: its Window-menu item brings that window forward with the keys in the sheet.
TEST_F(MainWindowTest, TheWindowMenuPutsTheKeysIntoAFloatingSheet)
{
    Start();
    form->OpenFile(File("f.html", "<p>x</p>\n"));
    auto* text = qobject_cast<THTMLChildForm*>(form->MDIArea->currentSubWindow());
    ASSERT_NE(text, nullptr);
    TAssistWindows& w = *form->AssistWindows;
    QWidget* sheet = form->findChild<QWidget*>(QStringLiteral("TabAssist_Colors"));
    ASSERT_NE(sheet, nullptr);
    w.CreateAssistWindow(QPoint(60, 60), sheet, "assistwindow1");
    QDockWidget* dock = w.DockOf(w.PageControlOf(sheet));
    ASSERT_NE(dock, nullptr);
    dock->hide();
    form->activateWindow();
    text->Editor->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == text->Editor; }, 10000));
    w.MenuItemOf(sheet)->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet->isAncestorOf(QApplication::focusWidget()); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == sheet->window(); }, 10000));
}

// The built program from a folder of the test's own, on this X server.
struct ProgramWindowTest : ::testing::Test {
    bmtest::TempDir root;
    std::string programDir = root.file("prog");
    std::string runtimeDir = root.file("run");
    QProcess program;

    void SetUp() override
    {
        std::filesystem::create_directories(programDir);
        std::filesystem::create_directories(runtimeDir);
        ::chmod(runtimeDir.c_str(), 0700);
        std::filesystem::copy_file(BM_PROGRAM, programDir + "/brindlemark");
        MakeProgramFolder(programDir);
    }
    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.terminate();
            if (!program.waitForFinished(20000))
                program.kill();
        }
    }
    void Run(const std::vector<std::string>& args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtimeDir));
        env.insert("QT_QPA_PLATFORM", "xcb");
        program.setProcessEnvironment(env);
        QStringList list;
        for (const std::string& arg : args)
            list << QString::fromStdString(arg);
        program.start(QString::fromStdString(programDir + "/brindlemark"), list);
        ASSERT_TRUE(program.waitForStarted(10000));
    }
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
