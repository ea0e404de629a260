// Options > General on the main window: the menu entry, OK reaching the open documents through the main
// list's recompile, Cancel leaving their profiles and schemes alone.
#include "main_window.h"
#include "app/documents/html_child_form.h"
#include "app/main/assist_windows.h"
#include "app/main/cvs_tab.h"
#include "app/main/debugger_connections.h"
#include "app/main/debugger_tab.h"
#include "app/main/options_commands.h"
#include "app/documents/tb_taskbar.h"
#include "editor/control/quillopane.h"
#include "editor/core/lang/qp_settings.h"
#include "editor/core/scheme/quillopane_parser.h"
#include "options/color_button.h"
#include "options/opt_editor_form.h"
#include "settings/folders.h"
#include "settings/manual_options.h"
#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <sys/stat.h>

using namespace mainwin;

namespace {

// Drives the options dialog through the main window's own command and checks what OK or Cancel
// leaves in the open editors, the settings object and the configuration folder. The fixture starts
// the program under a folder check that reports the shipped library as unwritable. Each dialog
// test hands ShowOptions a callback, which works the dialog with keys and returns its result; the
// assertions after it then read the program's state. The last test also closes and restarts the
// program between its cases, since what it counts is messages per run.
struct OptionsCommandsTest : MainWindowTest {
    TDirectoryCheck previous;
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The library is the shipped one: the dialog must write its copies into the configuration folder.
        const std::string lib = std::filesystem::canonical(std::filesystem::path(BM_SOURCE_DIR) / "lib").string();
        // The lambda keeps its own copy of lib, as the check outlives SetUp. Searching from
        // position 0 can match only at the start, so this is a prefix test on resolved paths.
        previous = SetDirectoryWritableCheck([lib](const std::string& folder) {
            std::error_code e;
            // weakly_canonical also resolves a folder whose last parts do not exist yet, which
            // canonical would refuse.
            const std::string real = std::filesystem::weakly_canonical(folder, e).string();
            return real.rfind(lib, 0) != 0 && SystemDirectoryWritable(folder);
        });
        // The check must be in place first, so that folders looked at during the start already
        // meet it.
        Start();
    }
    void TearDown() override
    {
        MainWindowTest::TearDown();
        // Put back last, so the base class still tears down under the replaced check.
        SetDirectoryWritableCheck(previous);
    }
    THTMLChildForm* OpenHtml()
    {
        form->OpenFile(File("page.html", "<html><body><b>bold</b></body></html>\n"));
        // Null when the active sub-window is of another class, hence the callers' ASSERT_NE.
        return qobject_cast<THTMLChildForm*>(form->MDIArea->currentSubWindow());
    }
};

TEST_F(OptionsCommandsTest, GeneralStandsFirstInTheOptionsMenu)
{
    auto* menu = form->findChild<QMenu*>(QStringLiteral("menu_options"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions().front(), form->OptionsCommands->Act_Options);
    EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("&General"));
}

TEST_F(OptionsCommandsTest, OkRecompilesTheSchemesOfOpenDocuments)
{
    THTMLChildForm* text = OpenHtml();
    ASSERT_NE(text, nullptr);
    TQuillopaneParser* scheme = text->Editor->Parser(1);
    ASSERT_NE(scheme, nullptr);
    int style = -1;
    const int result = form->OptionsCommands->ShowOptions([&](TOptEditorForm& dialog) {
        dialog.show();
        dialog.ud_rightmargin->setFocus();
        // One step up from 80 gives the 81 expected below, in memory and in the file.
        QTest::keyClick(dialog.ud_rightmargin, Qt::Key_Up);
        dialog.PageControl->setCurrentIndex(dialog.PageControl->count() - 1);
        dialog.lb_synelements->setCurrentRow(1);
        // The row's user data is the style number; it is kept outside the callback to look the
        // colour up once the dialog is gone.
        style = dialog.lb_synelements->currentItem()->data(Qt::UserRole).toInt();
        // Green is the middle byte, so this value is the same whether red or blue comes first.
        dialog.btn_fgcolor->ChooseColor(0x00FF00);
        QTest::keyClick(dialog.btn_ok, Qt::Key_Space);
        return dialog.result();
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(form->ManualOptions->RightMargin, 81);
    // The program is still running here, so the value was written by OK and not by the exit.
    EXPECT_NE(bmtest::ReadFileBytes(Conf("manconf.ini")).find("RightMargin=81"), std::string::npos);
    // The same pointer as before: the scheme was recompiled in place, and the editor holds no
    // replacement.
    EXPECT_EQ(text->Editor->Parser(1), scheme);
    EXPECT_EQ(scheme->Settings().GetTokenStyle(style).ForeColor, 0x00FF00);
    EXPECT_EQ(scheme->Settings().RightMargin(), 81);
    EXPECT_TRUE(std::filesystem::exists(Conf("syntax/syntax.xml")));
}

TEST_F(OptionsCommandsTest, CancelKeepsTheDocumentsProfileAndScheme)
{
    THTMLChildForm* text = OpenHtml();
    ASSERT_NE(text, nullptr);
    TQuillopaneParser* scheme = text->Editor->Parser(1);
    const int profile = text->ProfileIndex;
    // A copy of the text, so a later change to the scheme cannot change it too.
    const std::string styleBefore = scheme->GetStyleString();
    form->OptionsCommands->ShowOptions([&](TOptEditorForm& dialog) {
        dialog.show();
        dialog.PageControl->setCurrentIndex(dialog.PageControl->count() - 1);
        dialog.lb_synelements->setCurrentRow(1);
        dialog.btn_fgcolor->ChooseColor(0x00FF00);
        // A second kind of edit for Cancel to drop: the file profiles, next to the colour.
        dialog.ListViewFileProfiles->item(0)->setCheckState(Qt::Unchecked);
        QTest::keyClick(dialog.btn_cancel, Qt::Key_Space);
        return dialog.result();
    });
    EXPECT_EQ(text->Editor->Parser(1), scheme);
    EXPECT_EQ(text->ProfileIndex, profile);
    EXPECT_EQ(scheme->GetStyleString(), styleBefore);
    EXPECT_FALSE(std::filesystem::exists(Conf("syntax/syntax.xml")));
}

TEST_F(OptionsCommandsTest, OkShowsTheDebuggerAndCVSPagesAndWrapsTheTaskBarAtOnce)
{
    TAssistWindows& windows = *form->AssistWindows;
    QTabWidget& bottom = *windows.PagesBottom;
    // A page missing from the tab widget has index -1 and counts as not shown.
    const auto shown = [&](QWidget* page) { return bottom.isTabVisible(bottom.indexOf(page)); };
    ASSERT_FALSE(shown(form->DebuggerTab->BottomTabDebug));
    ASSERT_FALSE(shown(form->CVSTab->BottomTabCVS));
    const bool wrapped = form->Taskbar->MultiLine();
    form->OptionsCommands->ShowOptions([&](TOptEditorForm& dialog) {
        dialog.show();
        for (const char* name : {"cb_debuggershow", "cb_opt_cvsintegration", "cb_opt_multilinetaskbar"}) {
            auto* check = dialog.findChild<QCheckBox*>(QLatin1String(name));
            // EXPECT and continue, because ASSERT returns without a value and this lambda must
            // return the dialog's result.
            EXPECT_NE(check, nullptr) << name;
            if (!check)
                continue;
            // Climbs from the check box to the ancestor that is a page of PageControl and shows
            // it; indexOf gives -1 for the other ancestors.
            for (QWidget* w = check; w; w = w->parentWidget())
                if (dialog.PageControl->indexOf(w) >= 0)
                    dialog.PageControl->setCurrentWidget(w);
            EXPECT_TRUE(check->isVisible()) << name;
            check->setFocus();
            QTest::keyClick(check, Qt::Key_Space);
        }
        QTest::keyClick(dialog.btn_ok, Qt::Key_Space);
        return dialog.result();
    });
    EXPECT_TRUE(shown(form->DebuggerTab->BottomTabDebug));
    EXPECT_TRUE(form->DebuggerTab->menu_xdebug->menuAction()->isVisible());
    EXPECT_TRUE(shown(form->CVSTab->BottomTabCVS));
    // Only the flip is checked, so the test does not depend on the setting's first state.
    EXPECT_EQ(form->Taskbar->MultiLine(), !wrapped);
}

// "manconf.ini" that cannot be written (read-only) is said once a run: at the start when it is so then,
// else at the first save that fails, whichever dialog's it is; never again, at the exit neither, and the
// file stays as it was.
TEST_F(OptionsCommandsTest, ASettingsFileThatCannotBeWrittenIsSaidOnceARunWhoeverFailsToWriteIt)
{
    enum TStep { stOptions, stConnections };
    const auto run = [this](TStep step) {
        if (step == stOptions) {
            form->OptionsCommands->ShowOptions([](TOptEditorForm& dialog) {
                dialog.show();
                dialog.ud_rightmargin->setFocus();
                QTest::keyClick(dialog.ud_rightmargin, Qt::Key_Up);
                QTest::keyClick(dialog.btn_ok, Qt::Key_Space);
                return dialog.result();
            });
            return;
        }
        // The trigger below blocks in the modal dialog's loop, so the key press is queued first
        // and runs inside that loop.
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<TDebuggerConnectionsForm*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            QTest::keyClick(dialog->EditAddr, Qt::Key_Return);
        });
        form->DebuggerTab->Act_Xdb_Connections->trigger();
    };
    struct Case {
        const char* name;
        bool beforeStart; // made read-only before the run begins
        std::vector<TStep> steps;
    };
    // The first two cases repeat the dialog that failed and then use the other one; in the third
    // the message is due before any step.
    const std::vector<Case> cases = {
        {"the options dialog first", false, {stOptions, stOptions, stConnections}},
        {"the connections dialog first", false, {stConnections, stConnections, stOptions}},
        {"read-only at the start", true, {stOptions, stConnections}},
    };
    const std::string path = Conf("manconf.ini");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.beforeStart) {
            // Closed while the file is still writable, so only the next start meets the read-only
            // one.
            ASSERT_TRUE(Close());
        }
        ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
        const std::string bytes = bmtest::ReadFileBytes(path);
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        // Cleared before a possible Start, so that a message given at the start is counted.
        dialogs.Texts.clear();
        if (!form) {
            Start();
        }
        const int margin = form->ManualOptions->RightMargin;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            run(c.steps[i]);
            // Checked after each step: the first must find or cause the message, and later ones
            // must add none.
            ASSERT_EQ(dialogs.Texts.size(), 1u) << "step " << i;
        }
        EXPECT_NE(dialogs.Texts[0].find(path + ": "), std::string::npos) << dialogs.Texts[0];
        EXPECT_NE(dialogs.Texts[0].find("read-only"), std::string::npos) << dialogs.Texts[0];
        // Each options step raises the margin by one, so the first case, with two of them, expects
        // margin + 2.
        const int oks = int(std::count(c.steps.begin(), c.steps.end(), stOptions));
        EXPECT_EQ(form->ManualOptions->RightMargin, margin + oks) << "the settings hold for the run";
        testing::internal::CaptureStderr();
        EXPECT_TRUE(Close());
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(dialogs.Texts.size(), 1u) << "not again at the exit";
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        // Equal bytes alone would not show a new file renamed over the old one; the inode number
        // does.
        EXPECT_EQ(after.st_ino, before.st_ino) << "not replaced";
        EXPECT_TRUE(bmtest::ReadFileBytes(path) == bytes);
        // Writable again and running, as the next case expects to find it.
        ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
        Start();
    }
}

} // namespace
