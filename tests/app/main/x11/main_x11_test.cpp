// The main window as other X programs see it: Paste follows a clipboard that xclip takes and lets go of,
// a floating assistant window takes the keys its Window-menu item gives it, and the built program's window
// carries its own caption and icon as xwininfo and xprop read them.
#include "app/documents/html_child_form.h"
#include "app/main/assist_windows.h"
#include "app/main/main_actions.h"
#include "main_window.h"
#include "program_run.h"
#include "x11_session.h"
#include <QAction>
#include <QClipboard>
#include <QDockWidget>
#include <QProcess>
#include <QProcessEnvironment>
#include <functional>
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
    TProgramRun program{programDir, root.file("run")};

    void SetUp() override { MakeProgramFolder(programDir); }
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

// A box of the start stands above the splash for the window manager (transient for it and kept on top, as
// the splash is), never under it where its OK button cannot be reached; SIGTERM while it is up ends the
// program at once.
TEST_F(ProgramWindowTest, ABoxOfTheStartStandsAboveTheSplash)
{
    struct Case {
        const char* what;
        const char* caption;
        std::function<void(const std::filesystem::path& program)> damage;
    };
    const std::vector<Case> cases = {
        {"a damaged file-profile index", "\"Warning\":",
         [](const std::filesystem::path& program) {
             bmtest::WriteFileBytes((program / "conf/fileprofs.xml").string(), "<?xml version");
         }},
        {"a scheme include that does not compile", "\"Information\":",
         [](const std::filesystem::path& program) {
             // A library of its own, the shipped files linked, one include damaged.
             const std::filesystem::path shipped = std::filesystem::path(BM_SOURCE_DIR) / "lib";
             const std::filesystem::path lib = program / "lib";
             std::filesystem::remove(lib);
             std::filesystem::create_directories(lib / "syntax");
             for (const auto& entry : std::filesystem::directory_iterator(shipped))
                 if (entry.path().filename() != "syntax")
                     std::filesystem::create_directory_symlink(entry.path(), lib / entry.path().filename());
             for (const auto& entry : std::filesystem::directory_iterator(shipped / "syntax"))
                 if (entry.path().filename() != "css_core.inc")
                     std::filesystem::create_symlink(entry.path(), lib / "syntax" / entry.path().filename());
             bmtest::WriteFileBytes((lib / "syntax/css_core.inc").string(), "@@ this is no scheme @@ {{{\n");
         }},
    };
    const auto property = [](const std::string& id, const char* name) {
        return bmtest::RunServed("xprop", {"-id", QString::fromStdString(id), name});
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.damage(programDir);
        Run({});
        // The name may come before the other properties, and a window may be made anew under the same name
        // while the box is set up: the box is looked up by its name again until it has its owner.
        std::string box, transient;
        size_t at = std::string::npos;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                if ((box = WindowNamed(c.caption)).empty())
                    return false;
                at = (transient = property(box, "WM_TRANSIENT_FOR")).find("# ");
                return at != std::string::npos;
            },
            60000))
            << box << ": " << transient << "\n"
            << bmtest::RunServed("xwininfo", {"-root", "-tree"});
        const std::string owner = transient.substr(at + 2, transient.find_first_of(" \n", at + 2) - at - 2);
        EXPECT_NE(property(owner, "_NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_SPLASH"), std::string::npos)
            << "the box's owner is the splash: " << property(owner, "_NET_WM_WINDOW_TYPE");
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return property(box, "_NET_WM_STATE").find("_NET_WM_STATE_ABOVE") != std::string::npos; }, 30000))
            << property(box, "_NET_WM_STATE");
        program.Process().terminate();
        ASSERT_TRUE(program.Process().waitForFinished(30000));
        EXPECT_EQ(program.Process().exitStatus(), QProcess::CrashExit) << "ended by the signal, at once";
        EXPECT_FALSE(std::filesystem::exists(programDir + "/conf/autoconf.ini"));
    }
}

} // namespace
