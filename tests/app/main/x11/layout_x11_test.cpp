// The workspace layout on a real X server under a window manager: a floating and a docked assistant
// window, the bottom panel and the bands come back as they were left, in this process and after the
// built program was ended as the desktop ends it; a damaged sheet list loses no sheet.
#include "app/main/assist_windows.h"
#include "app/main/main_actions.h"
#include "app/main/search_commands.h"
#include "assist/search/widgets/search_replace_form.h"
#include "assist_sheets.h"
#include "main_window.h"
#include "platform/gui/collapsible_band.h"
#include "platform/gui/splitter_ex.h"
#include "program_run.h"
#include "settings/ini_file.h"
#include "window_manager.h"
#include "x11_session.h"
#include "app/documents/html_child_form.h"
#include "settings/ui/phrase_translator.h"
#include "settings/ui/translated_dialogs.h"
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QAction>
#include <QDockWidget>
#include <QScreen>
#include <QMdiArea>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <QTabWidget>
#include <algorithm>

using namespace mainwin;

namespace {

struct LayoutX11Test : MainWindowTest {
    bmtest::TempDir wmFolder;
    bmtest::TWindowManager wm;
    const QRect floatAt{300, 200, 320, 420};

    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_TRUE(wm.Start(wmFolder.path().string())) << "openbox did not start";
    }
    void TearDown() override
    {
        MainWindowTest::TearDown();
        wm.Stop();
    }
    QDockWidget* Dock(const char* name) const { return form->findChild<QDockWidget*>(name); }
    QWidget* Sheet(const char* name) const { return form->findChild<QWidget*>(name); }
    TCollapsibleBand* Band(const std::string& name) const
    {
        return form->findChild<TCollapsibleBand*>(QString::fromStdString(name));
    }
    int BottomHeight() const { return form->AssistWindows->PagesBottom->height(); }
    // Waits for the window manager to have handled what was asked of it.
    static bool Until(const std::function<bool()>& done) { return QTest::qWaitFor(done, 10000); }

    // Colours float, Search docks at the right, the bottom panel is 150 high, two bands are turned over.
    void LeaveALayout(std::string& opened, std::string& shut)
    {
        Start();
        TAssistWindows& w = *form->AssistWindows;
        w.CreateAssistWindow(floatAt.topLeft(), Sheet("TabAssist_Colors"), "assistwindow1");
        Dock("assistwindow1")->resize(floatAt.size());
        QDockWidget* docked = w.DockOf(w.CreateAssistWindow(QPoint(1, 1), Sheet("TabAssist_Search"), "assistwindow2"));
        docked->setFloating(false);
        form->addDockWidget(Qt::RightDockWidgetArea, docked);
        form->SplitterBottom->SetPanelSize(150);
        const QList<TCollapsibleBand*> bands = form->findChildren<TCollapsibleBand*>();
        ASSERT_GE(bands.size(), 2);
        opened = bands[0]->objectName().toStdString();
        shut = bands[1]->objectName().toStdString();
        bands[0]->SetExpanded(false);
        bands[1]->SetExpanded(true);
        ASSERT_TRUE(Until([&] { return Dock("assistwindow1")->geometry() == floatAt; }))
            << "the floating window stands where it was put";
        ASSERT_TRUE(Until([&] { return BottomHeight() == 150; })) << BottomHeight();
        // Turned over once more during the run, as the user does it.
        bands[0]->SetExpanded(true);
        bands[1]->SetExpanded(false);
    }
    void ExpectTheLayout(const std::string& opened, const std::string& shut)
    {
        QDockWidget* floating = Dock("assistwindow1");
        ASSERT_NE(floating, nullptr);
        EXPECT_TRUE(Until([&] { return floating->isVisible() && floating->geometry() == floatAt; }))
            << "visible " << floating->isVisible() << " at " << floating->x() << "," << floating->y() << " "
            << floating->width() << "x" << floating->height();
        EXPECT_TRUE(floating->isFloating());
        EXPECT_EQ(form->AssistWindows->PageControlOf(Sheet("TabAssist_Colors")), floating->findChild<TAssistPages*>());
        QDockWidget* docked = Dock("assistwindow2");
        ASSERT_NE(docked, nullptr);
        EXPECT_FALSE(docked->isFloating());
        EXPECT_TRUE(docked->isVisible());
        EXPECT_EQ(form->dockWidgetArea(docked), Qt::RightDockWidgetArea);
        EXPECT_TRUE(Until([&] { return BottomHeight() == 150; })) << BottomHeight();
        EXPECT_TRUE(Band(opened)->Expanded());
        EXPECT_FALSE(Band(shut)->Expanded());
    }
};

TEST_F(LayoutX11Test, TheAssistantWindowsBottomPanelAndBandsComeBackAsTheyWereLeft)
{
    std::string opened, shut;
    LeaveALayout(opened, shut);
    ASSERT_TRUE(Close());
    const TIniFile saved(Conf("autoconf.ini"));
    EXPECT_EQ(saved.ReadString("AssistTabs", "TabAssist_Colors", ""), "0~assistwindow1~1~1");
    EXPECT_EQ(saved.ReadString("AssistTabs", "TabAssist_Search", ""), "0~assistwindow2~1~1");
    EXPECT_EQ(saved.ReadString("Splitter", "SplitterBottomSize", ""), "150");
    Start();
    ExpectTheLayout(opened, shut);
    // The bands turned over in this run are saved as they are now, not as this run found them.
    Band(opened)->SetExpanded(false);
    Band(shut)->SetExpanded(true);
    ASSERT_TRUE(Close());
    Start();
    ExpectTheLayout(shut, opened);
}

TEST_F(LayoutX11Test, TheBuiltProgramEndedByTheDesktopKeepsTheLayout)
{
    std::string opened, shut;
    LeaveALayout(opened, shut);
    ASSERT_TRUE(Close());
    {
        // The built program takes the layout and is ended with SIGTERM while its windows show.
        TProgramRun built(program.path(), files.file("run"));
        ASSERT_TRUE(built.Run({}));
        ASSERT_TRUE(Until([] { return !TProgramRun::WindowNamed("Brindlemark 4 beta 3.9.17.2").empty(); }));
        ASSERT_TRUE(built.Terminate());
    }
    const TIniFile saved(Conf("autoconf.ini"));
    EXPECT_EQ(saved.ReadString("AssistTabs", "TabAssist_Colors", ""), "0~assistwindow1~1~1")
        << "the floating window was visible at the end";
    EXPECT_EQ(saved.ReadString("Splitter", "SplitterBottomSize", ""), "150");
    Start();
    ExpectTheLayout(opened, shut);
}

// The desktop may end the program at any moment of its start: while it reads the layout, while its
// windows go onto the screen, just after. Whenever it comes, the layout the program saves is the user's.
TEST_F(LayoutX11Test, TheBuiltProgramEndedAtAnyMomentOfItsStartKeepsTheLayout)
{
    std::string opened, shut;
    LeaveALayout(opened, shut);
    ASSERT_TRUE(Close());
    struct TMoment {
        bool afterItsWindow; // counted from its main window's appearance, else from its start
        int ms;
    };
    for (const TMoment m : {TMoment{false, 0}, TMoment{false, 200}, TMoment{false, 600}, TMoment{true, 0},
                            TMoment{true, 50}, TMoment{true, 150}, TMoment{true, 400}}) {
        SCOPED_TRACE(std::to_string(m.ms) + (m.afterItsWindow ? " ms after its window" : " ms after its start"));
        TProgramRun built(program.path(), files.file("run"));
        ASSERT_TRUE(built.Run({}));
        if (m.afterItsWindow) {
            ASSERT_TRUE(Until([] { return !TProgramRun::WindowNamed("Brindlemark 4 beta 3.9.17.2").empty(); }));
        }
        QTest::qWait(m.ms);
        // Before its handler is set the signal ends it as it ends any program: nothing was saved then.
        built.Terminate();
        EXPECT_EQ(built.Process().state(), QProcess::NotRunning);
    }
    // A layout saved wrong at one moment would be read and saved again at every later one.
    EXPECT_EQ(TIniFile(Conf("autoconf.ini")).ReadString("AssistTabs", "TabAssist_Colors", ""), "0~assistwindow1~1~1");
    Start();
    ExpectTheLayout(opened, shut);
}

} // namespace

namespace {

// The window's own assistant panel floated by the user: held off the screen like the windows made for
// sheets while the layout is restored, then on the screen at its place.
TEST_F(LayoutX11Test, AFloatingPanelOfTheWindowComesBackOnTheScreenAtItsPlace)
{
    Start();
    QDockWidget* panel = Dock("AssistWindow0");
    ASSERT_NE(panel, nullptr);
    panel->setFloating(true);
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel, 10000));
    panel->setGeometry(floatAt);
    ASSERT_TRUE(Until([&] { return panel->geometry() == floatAt; }))
        << panel->x() << "," << panel->y() << " " << panel->width() << "x" << panel->height();
    ASSERT_TRUE(Close());
    Start();
    QDockWidget* again = Dock("AssistWindow0");
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->isFloating());
    EXPECT_TRUE(QTest::qWaitForWindowExposed(again, 10000));
    EXPECT_TRUE(Until([&] { return again->isVisible() && again->geometry() == floatAt; }))
        << "visible " << again->isVisible() << " at " << again->x() << "," << again->y() << " " << again->width()
        << "x" << again->height();
    EXPECT_FALSE(again->testAttribute(Qt::WA_DontShowOnScreen));
}

} // namespace

namespace {

TEST_F(LayoutX11Test, AFloatingWindowHiddenByTheUserComesBackHiddenAndShowsAtItsPlace)
{
    std::string opened, shut;
    LeaveALayout(opened, shut);
    QAction* item = form->AssistWindows->MenuItemOf(Sheet("TabAssist_Colors"));
    ASSERT_NE(item, nullptr);
    item->trigger();
    ASSERT_TRUE(Dock("assistwindow1")->isHidden());
    ASSERT_TRUE(Close());
    EXPECT_EQ(TIniFile(Conf("autoconf.ini")).ReadString("AssistTabs", "TabAssist_Colors", ""), "0~assistwindow1~0~1");
    Start();
    QDockWidget* floating = Dock("assistwindow1");
    ASSERT_NE(floating, nullptr);
    EXPECT_TRUE(floating->isHidden());
    form->AssistWindows->MenuItemOf(Sheet("TabAssist_Colors"))->trigger();
    EXPECT_TRUE(Until([&] { return floating->isVisible() && floating->geometry() == floatAt; }))
        << "visible " << floating->isVisible() << " at " << floating->x() << "," << floating->y() << " "
        << floating->width() << "x" << floating->height();
}

} // namespace

namespace {

TEST_F(LayoutX11Test, ADamagedSheetListKeepsEverySheetInAWindowThatShows)
{
    for (const TDamagedSheetList& c : kDamagedSheetLists) {
        SCOPED_TRACE(c.what);
        bmtest::WriteFileBytes(Conf("autoconf.ini"), std::string("[AssistTabs]\n") + c.tabs);
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(run == 0 ? "as read" : "saved and read again");
            Start();
            ExpectAllSheets(*form);
            // The windows the sheets float in are on the screen: restoring the state hides and shows them
            // again, which must not reach the window manager before it has mapped them.
            for (const char* name : kAllSheets) {
                QDockWidget* dock = form->AssistWindows->DockOf(form->AssistWindows->PageControlOf(Sheet(name)));
                ASSERT_NE(dock, nullptr) << name;
                if (dock->isFloating() && !dock->isHidden()) {
                    EXPECT_TRUE(QTest::qWaitForWindowExposed(dock, 10000))
                        << name << " in " << dock->objectName().toStdString();
                }
            }
            ASSERT_TRUE(Close());
        }
    }
}

} // namespace

namespace {

// True once the window manager shows the built program's window maximised.
bool ShownMaximized(const std::string& id)
{
    const std::string state = bmtest::RunServed("xprop", {"-id", QString::fromStdString(id), "_NET_WM_STATE"});
    return state.find("_NET_WM_STATE_MAXIMIZED_HORZ") != std::string::npos &&
           state.find("_NET_WM_STATE_MAXIMIZED_VERT") != std::string::npos;
}

std::string XId(const QWidget& w) { return "0x" + QString::number(quintptr(w.winId()), 16).toStdString(); }

// Left maximised with its panels in place: every later start comes back maximised, in this process and
// as the built program, which is still running when the desktop ends it.
TEST_F(LayoutX11Test, AWindowLeftMaximisedComesBackMaximisedAtEveryStart)
{
    bmtest::WriteFileBytes(Conf("autoconf.ini"), "[MainForm]\nLeft=100\nTop=100\nRight=900\nBottom=700\nShow=1\n");
    Start();
    const QRect area = form->screen()->availableGeometry();
    form->showMaximized();
    ASSERT_TRUE(Until([&] { return form->isMaximized() && ShownMaximized(XId(*form)); }))
        << form->frameGeometry().width() << "x" << form->frameGeometry().height() << " on " << area.width() << "x"
        << area.height();
    ASSERT_TRUE(Close());
    {
        const TIniFile saved(Conf("autoconf.ini"));
        ASSERT_EQ(saved.ReadInteger("MainForm", "Show", 0), 3);
        ASSERT_TRUE(saved.SectionExists("MainWindowState"));
    }
    Start();
    EXPECT_TRUE(Until([&] { return form->isMaximized() && ShownMaximized(XId(*form)); }))
        << form->frameGeometry().width() << "x" << form->frameGeometry().height() << " on " << area.width() << "x"
        << area.height();
    EXPECT_TRUE(Dock("AssistWindow0")->isVisible());
    ASSERT_TRUE(Close());
    EXPECT_EQ(TIniFile(Conf("autoconf.ini")).ReadInteger("MainForm", "Show", 0), 3);

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        TProgramRun built(program.path(), files.file("run"));
        ASSERT_TRUE(built.Run({}));
        std::string id;
        ASSERT_TRUE(Until([&] { return !(id = TProgramRun::WindowNamed("Brindlemark 4 beta 3.9.17.2")).empty(); }))
            << built.Process().readAllStandardError().toStdString();
        EXPECT_TRUE(Until([&] { return ShownMaximized(id); }));
        // The layout has been laid out at the maximised size by now.
        QTest::qWait(500);
        ASSERT_EQ(built.Process().state(), QProcess::Running)
            << "ended by itself: " << built.Process().readAllStandardError().toStdString();
        ASSERT_TRUE(built.Terminate());
    }
    EXPECT_EQ(TIniFile(Conf("autoconf.ini")).ReadInteger("MainForm", "Show", 0), 3);
}

} // namespace

namespace {

std::string Text(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// Placements saved on a larger screen, started on this one (1024x768): the window and its frame lie on the
// screen, shrunk only where it was larger; one that fits keeps its place.
TEST_F(LayoutX11Test, APlacementFromALargerScreenComesBackOnThisOne)
{
    struct Case {
        const char* what;
        QRect saved;
        bool kept; // comes back exactly where it was
    };
    const Case cases[] = {
        {"fits", {120, 90, 640, 390}, true},
        {"larger than the screen", {62, 60, 1200, 850}, false},
        {"its corner past the far edges", {1000, 700, 640, 390}, false},
        {"above and left of the screen", {-300, -200, 640, 390}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect& r = c.saved;
        bmtest::WriteFileBytes(Conf("autoconf.ini"), "[MainForm]\nLeft=" + std::to_string(r.left()) +
                                                         "\nTop=" + std::to_string(r.top()) + "\nRight=" +
                                                         std::to_string(r.left() + r.width()) + "\nBottom=" +
                                                         std::to_string(r.top() + r.height()) + "\nShow=1\n");
        Start();
        const QRect area = form->screen()->availableGeometry();
        // The frame as the window manager drew it (the widget's own strut may be stale).
        const auto framed = [&] { return form->geometry().marginsAdded(form->windowHandle()->frameMargins()); };
        EXPECT_TRUE(Until([&] { return area.contains(framed()) && !form->windowHandle()->frameMargins().isNull(); }))
            << Text(framed()) << " on " << Text(area);
        EXPECT_LE(form->width(), std::min(r.width(), area.width()));
        EXPECT_LE(form->height(), std::min(r.height(), area.height()));
        if (c.kept) {
            EXPECT_TRUE(Until([&] { return form->geometry() == r; })) << Text(form->geometry());
        } else if (r.width() <= area.width() / 2) {
            EXPECT_EQ(form->size(), r.size()) << "moved, not shrunk";
        }
        Stop();
    }
}

// A floating assistant window left past the screen's corner comes back whole on the screen.
TEST_F(LayoutX11Test, AFloatingWindowLeftPastTheCornerComesBackOnTheScreen)
{
    Start();
    TAssistWindows& w = *form->AssistWindows;
    w.CreateAssistWindow(QPoint(60, 60), Sheet("TabAssist_Colors"), "assistwindow1");
    QDockWidget* dock = Dock("assistwindow1");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dock, 10000));
    const QRect past(900, 600, 320, 420);
    dock->setGeometry(past);
    ASSERT_TRUE(Until([&] { return dock->pos().x() > 800; })) << Text(dock->geometry());
    ASSERT_TRUE(Close());
    Start();
    QDockWidget* again = Dock("assistwindow1");
    ASSERT_NE(again, nullptr);
    const QRect area = form->screen()->availableGeometry();
    EXPECT_TRUE(Until([&] { return again->isVisible() && area.contains(again->frameGeometry()); }))
        << Text(again->frameGeometry()) << " on " << Text(area);
    EXPECT_EQ(again->size(), past.size()) << "moved, not shrunk";
}

} // namespace

namespace {

std::string WindowId(const QWidget& w) { return "0x" + QString::number(quintptr(w.winId()), 16).toStdString(); }

// Whether the desktop stacks `upper` above `lower` (its list runs from the bottom up).
bool StackedAbove(const std::string& upper, const std::string& lower)
{
    const std::string list = bmtest::RunServed("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
    const auto at = [&](const std::string& id) {
        for (size_t p = list.find(id); p != std::string::npos; p = list.find(id, p + 1))
            if (p + id.size() == list.size() || list[p + id.size()] == ',' || list[p + id.size()] == '\n')
                return p;
        return std::string::npos;
    };
    const size_t u = at(upper), l = at(lower);
    return u != std::string::npos && l != std::string::npos && u > l;
}

TEST_F(LayoutX11Test, ARestoredFloatingWindowIsTheMainWindowsAndStaysAboveItAtEveryClick)
{
    std::string opened, shut;
    LeaveALayout(opened, shut);
    ASSERT_TRUE(Close());
    Start();
    QDockWidget* floating = Dock("assistwindow1");
    ASSERT_NE(floating, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(floating, 10000));
    EXPECT_EQ(floating->windowHandle()->transientParent(), form->windowHandle());
    const std::string main = WindowId(*form), tool = WindowId(*floating);
    EXPECT_TRUE(Until([&] {
        return bmtest::RunServed("xprop", {"-id", QString::fromStdString(tool), "WM_TRANSIENT_FOR"}).find(main) !=
               std::string::npos;
    })) << "the desktop knows its owner";
    for (int click = 0; click < 3; ++click) {
        SCOPED_TRACE(click);
        // A click into either window makes it the active one, which the desktop raises.
        floating->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(floating, 10000));
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), 10000));
        EXPECT_TRUE(StackedAbove(tool, main)) << bmtest::RunServed("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
    }
}

// The program's own box, on the screen, answered with a click on No once the desktop has made it active.
class TBoxAnsweredNo : public bmtest::TRecordingDialogs {
public:
    explicit TBoxAnsweredNo(TDialogService& program) : program_(program) {}
    int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int context) override
    {
        TRecordingDialogs::MessageDlg(text, type, buttons, context);
        QTimer::singleShot(0, [] {
            QWidget* box = nullptr;
            Shown = QTest::qWaitFor([&] { return (box = QApplication::activeModalWidget()) && box->isActiveWindow(); }, 10000);
            if (!box)
                return;
            if (auto* no = box->findChild<QPushButton*>(MessageButtonKinds()[mbNo].Name))
                QTest::mouseClick(no, Qt::LeftButton);
        });
        return program_.MessageDlg(text, type, buttons, context);
    }
    static inline bool Shown = false;

private:
    TDialogService& program_;
};

TEST_F(LayoutX11Test, ClosingAModifiedMaximisedDocumentKeepsTheOthersMaximised)
{
    Start();
    struct Way {
        const char* name;
        std::function<void(QMdiSubWindow&)> close;
    };
    const Way ways[] = {
        {"File > Close", [&](QMdiSubWindow&) { form->findChild<QAction*>("Act_FileClose")->trigger(); }},
        {"the window's own close", [](QMdiSubWindow& w) { w.close(); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            form->OpenFile(File(name, "text"));
        auto* last = qobject_cast<THTMLChildForm*>(form->MDIArea->currentSubWindow());
        ASSERT_NE(last, nullptr);
        ASSERT_TRUE(Until([&] { return last->isMaximized(); }));
        last->Editor->SetSelText("changed ");
        TBoxAnsweredNo answers(*form->PhraseTranslator);
        TBoxAnsweredNo::Shown = false;
        way.close(*last);
        ASSERT_TRUE(TBoxAnsweredNo::Shown) << "the question was a real box";
        ASSERT_EQ(answers.Texts.size(), 1u);
        ASSERT_TRUE(Until([&] { return Windows() == 2; }));
        auto* next = qobject_cast<THTMLChildForm*>(form->MDIArea->currentSubWindow());
        ASSERT_NE(next, nullptr);
        EXPECT_TRUE(Until([&] { return next->isMaximized(); })) << "the next one came forward as the last one was";
        EXPECT_TRUE(Until([&] { return form->windowTitle().endsWith(QString::fromStdString("[" + next->FileName() + "]")); }))
            << form->windowTitle().toStdString();
        form->MDIArea->closeAllSubWindows();
        ASSERT_TRUE(Until([&] { return Windows() == 0; }));
    }
}

// A box the Search dialog asks, shown for real: whether the desktop stacks it above the dialog once it is the
// active window; then it is answered with Escape, as a user who sees it can.
class TBoxAboveTheDialog : public bmtest::TRecordingDialogs {
public:
    TBoxAboveTheDialog(TDialogService& program, QWidget& dialog) : program_(program), dialog_(dialog) {}
    int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int context) override
    {
        TRecordingDialogs::MessageDlg(text, type, buttons, context);
        QTimer::singleShot(0, [this] {
            QWidget* box = nullptr;
            Shown = QTest::qWaitFor([&] { return (box = QApplication::activeModalWidget()) && box->isActiveWindow(); }, 10000);
            if (!box)
                return;
            Above = QTest::qWaitFor([&] { return StackedAbove(WindowId(*box), WindowId(dialog_)); }, 10000);
            Stacking = bmtest::RunServed("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
            QTest::keyClick(box, Qt::Key_Escape);
        });
        return program_.MessageDlg(text, type, buttons, context);
    }
    bool Shown = false, Above = false;
    std::string Stacking;

private:
    TDialogService& program_;
    QWidget& dialog_;
};

TEST_F(LayoutX11Test, TheSearchDialogsQuestionAndErrorStandAboveIt)
{
    Start();
    form->OpenFile(File("a.txt", "one two"));
    TSearchReplaceForm& search = *form->SearchCommands->SearchForm;
    const std::function<void()> asks[] = {
        [&] {
            search.cb_opt_regexsearch->setChecked(false);
            search.FindHistoryBox->setEditText("one");
            search.ReplHistoryBox->setEditText("1");
            search.cb_opt_confirmreplace->setChecked(false);
            QTest::mouseClick(search.btn_replace, Qt::LeftButton);
        },
        [&] {
            search.cb_opt_regexsearch->setChecked(true);
            search.FindHistoryBox->setEditText("foo(bar");
            QTest::mouseClick(search.btn_search, Qt::LeftButton);
        },
    };
    for (const auto& ask : asks) {
        form->Actions->Act_Search_Dialog->trigger();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&search, 10000));
        TBoxAboveTheDialog box(*form->PhraseTranslator, search);
        ask();
        ASSERT_TRUE(box.Shown) << "the box was a real one, and became the active window";
        ASSERT_EQ(box.Texts.size(), 1u);
        EXPECT_TRUE(box.Above) << box.Texts[0] << "\n" << box.Stacking;
        EXPECT_FALSE(search.Running());
        search.hide();
    }
}

} // namespace

namespace {

// On a 1024x768 screen the Search dialog, taller than the screen at its natural size, lies whole on it with
// its buttons in sight; its body scrolls.
TEST_F(LayoutX11Test, TheSearchDialogsButtonsStayOnASmallScreen)
{
    Start();
    form->OpenFile(File("s.html", "<p>search me</p>\n"));
    TSearchReplaceForm& dialog = *form->SearchCommands->SearchForm;
    ASSERT_GT(dialog.sizeHint().height(), 700) << "the case needs a dialog about as tall as the screen";
    form->Actions->Act_Search_Dialog->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, 10000));
    const QRect area = dialog.screen()->availableGeometry();
    const auto framed = [&] { return dialog.geometry().marginsAdded(dialog.windowHandle()->frameMargins()); };
    EXPECT_TRUE(Until([&] { return !dialog.windowHandle()->frameMargins().isNull() && area.contains(framed()); }))
        << Text(framed()) << " on " << Text(area);
    for (QPushButton* button : {dialog.btn_search, dialog.btn_replace, dialog.btn_close}) {
        const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
        EXPECT_TRUE(button->isVisible() && area.contains(onScreen)) << button->objectName().toStdString() << " at "
                                                                    << Text(onScreen);
    }
    // Its keys still work where it is smaller: Esc closes it.
    QTest::keyClick(dialog.FindHistoryBox, Qt::Key_Escape);
    EXPECT_TRUE(Until([&] { return !dialog.isVisible(); }));
}

// A window manager that frames the window only after it shows (started late, or slow under load): the
// frame then lies on the screen too.
struct LateFrameTest : MainWindowTest {
    bmtest::TempDir wmFolder;
    bmtest::TWindowManager wm;
    void TearDown() override
    {
        MainWindowTest::TearDown();
        wm.Stop();
    }
};

TEST_F(LateFrameTest, AWindowFramedAfterItShowsStillLiesWhollyOnTheScreen)
{
    bmtest::WriteFileBytes(Conf("autoconf.ini"), "[MainForm]\nLeft=1000\nTop=700\nRight=1640\nBottom=1090\nShow=1\n");
    Start();
    const QRect area = form->screen()->availableGeometry();
    ASSERT_TRUE(QTest::qWaitFor([&] { return area.contains(form->geometry()); }, 10000)) << Text(form->geometry());
    ASSERT_TRUE(wm.Start(wmFolder.path().string())) << "openbox did not start";
    const auto framed = [&] { return form->geometry().marginsAdded(form->windowHandle()->frameMargins()); };
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->windowHandle()->frameMargins().isNull(); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return area.contains(framed()); }, 10000)) << Text(framed()) << " on " << Text(area);
    EXPECT_EQ(form->size(), QSize(640, 390)) << "moved, not shrunk";
}

} // namespace
