// The assistant windows: sheets dragged between docks by real mouse events, the layout of "autoconf.ini"
// taken back by a new main window, and damaged layouts that leave the rest restored.
#include "app/documents/html_child_form.h"
#include "app/documents/tb_taskbar.h"
#include "app/main/assist_panels.h"
#include "app/main/assist_windows.h"
#include "app/main/document_commands.h"
#include "app/main/main_actions.h"
#include "assist_sheets.h"
#include "platform/gui/splitter_ex.h"
#include "assist/colors/frame/frame_ass_color.h"
#include "main_window.h"
#include "platform/gui/collapsible_band.h"
#include "settings/ini_file.h"
#include <QColorDialog>
#include <algorithm>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTabBar>

using namespace mainwin;

namespace assisttest {

// Searches the whole object tree below the form, so a sheet is found in whichever dock or tab
// widget it stands at the moment. A name that no widget carries gives null.
QWidget* Sheet(TMainForm& form, const char* name) { return form.findChild<QWidget*>(QString::fromLatin1(name)); }

// The dock holding a sheet, by name ("" when the sheet is in none).
std::string PanelOf(TMainForm& form, const char* sheet)
{
    // Goes from the sheet to its tab widget and from there to the dock. The names are compared as
    // written: the main panel is "AssistWindow0", while the windows made later are spelled
    // "assistwindow1" and so on.
    TAssistPages* pages = form.AssistWindows->PageControlOf(Sheet(form, sheet));
    QDockWidget* dock = pages ? form.AssistWindows->DockOf(pages) : nullptr;
    return dock ? dock->objectName().toStdString() : std::string();
}

// Lists the object names in tab order, so a comparison with a fixed list checks the positions of
// the sheets as well as their presence.
std::vector<std::string> SheetsOf(TAssistPages& pages)
{
    std::vector<std::string> names;
    for (int i = 0; i < pages.count(); ++i)
        names.push_back(pages.widget(i)->objectName().toStdString());
    return names;
}

// What a drag delivers to the widget it ends over: enter, move and, when they were accepted, the drop.
bool DeliverDrag(QWidget& target, const QMimeData& data, QPoint at)
{
    // The events go straight to the target with sendEvent, which returns once they are handled. No
    // pointer has to move and no system drag runs, so the answer can be read from the event at
    // once.
    QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &enter);
    if (!enter.isAccepted())
        return false;
    // Sent only after an accepted enter, as a widget that refuses the enter gets neither a move
    // nor a drop in a real drag.
    QDragMoveEvent move(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &move);
    if (!move.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &drop);
    return drop.isAccepted();
}

// Joins a simulated mouse drag to a simulated drop. A test sets dropTarget and dropAt and calls
// DragTab. When the window starts a drag, the runner set by StartWithDrags delivers it to that
// target and leaves the outcome in dropped and drags.
struct AssistWindowsTest : MainWindowTest {
    // Where the running drag is to end; nothing: it is let go over nothing.
    QWidget* dropTarget = nullptr;
    // In the coordinates of dropTarget, not of the screen.
    QPoint dropAt{40, 40};
    // The outcome of the last drag that really began. DragTab does not reset it, so after a move
    // too short to start a drag it still holds the earlier value.
    bool dropped = false;
    // Counts the calls of the runner, which tells a click from a drag that was refused.
    int drags = 0;
    // Runs after the drop was delivered but before the runner returns, so a test can look at the
    // state while the drag is still in progress.
    std::function<void()> duringDrag;

    // The runner belongs to the AssistWindows of the form just started. A form made by a later
    // Start does not have it, so a test that drags again after a restart has to come through here
    // again.
    void StartWithDrags()
    {
        Start();
        form->AssistWindows->DragRunner = [this](QDrag& drag) {
            ++drags;
            // Without a target nothing is delivered and dropped becomes false, as for a drag let
            // go over nothing.
            dropped = dropTarget && DeliverDrag(*dropTarget, *drag.mimeData(), dropAt);
            if (duringDrag)
                duringDrag();
        };
    }
    // Presses on the sheet's tab and moves the mouse by distance pixels with the button held.
    void DragTab(const char* sheet, int distance)
    {
        TAssistPages* pages = form->AssistWindows->PageControlOf(Sheet(*form, sheet));
        // ASSERT leaves only DragTab, not the calling test, which goes on with its own checks.
        ASSERT_NE(pages, nullptr) << sheet;
        QTabBar* bar = pages->tabBar();
        const QPoint from = bar->tabRect(pages->indexOf(Sheet(*form, sheet))).center();
        QTest::mousePress(bar, Qt::LeftButton, {}, from);
        // A move reports no button of its own and carries the held one in the buttons state. That
        // state is what makes it a drag and not a mere hover.
        QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(distance, 0)), bar->mapToGlobal(QPointF(from)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &move);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, from + QPoint(distance, 0));
        // Objects given to deleteLater wait for the event loop, which does not run here. Sending
        // these events now means that a window emptied by the drag is really gone when DragTab
        // returns.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // To be called before Start, since the layout is read while the window starts.
    void WriteLayout(const std::string& text) { bmtest::WriteFileBytes(Conf("autoconf.ini"), text); }
};

// The text has the form page~panel~visible~active. A text whose index or panel name is not
// understood is dropped as a whole, not field by field.
TEST(AssistLayout, TextsParseAsTheLoaderReadsThem)
{
    struct Case {
        const char* text;
        int page;
        const char* panel;
        bool visible, active;
    };
    // "2~assistwindowX~0~1" shows the fallback: page 2 and the two flags are given up along with
    // the bad name, leaving page 0, "assistwindow0", visible and not active. With a good index and
    // name but flags missing, as in "1~assistwindow7", those two are kept and just the flags take
    // their defaults.
    const Case cases[] = {
        {"3~assistwindow2~1~1", 3, "assistwindow2", true, true},
        {"0~AssistWindow0~0~0", 0, "AssistWindow0", false, false},
        {"1~assistwindow7", 1, "assistwindow7", true, false},
        {"1~assistwindow7~1", 1, "assistwindow7", true, false},   // too short: the defaults
        {"12~assistwindow1~1~0", 0, "assistwindow0", true, false}, // a two-digit index is not understood
        {"2~DockHelper~1~1", 0, "assistwindow0", true, false},     // not an assistant window
        {"2~assistwindowX~0~1", 0, "assistwindow0", true, false},  // would break the comma text
        {"2~assistwindow~0~1", 0, "assistwindow0", true, false},
        {"", 0, "assistwindow0", true, false},
        {"~", 0, "assistwindow0", true, false},
    };
    for (const Case& c : cases) {
        const TAssistLayout layout = ParseAssistLayout(c.text);
        EXPECT_EQ(layout.PageIndex, c.page) << c.text;
        EXPECT_EQ(layout.Panel, c.panel) << c.text;
        EXPECT_EQ(layout.Visible, c.visible) << c.text;
        EXPECT_EQ(layout.Active, c.active) << c.text;
    }
}

// Checks the state of a start without a saved layout, on which the other tests build: eight sheets
// in the main panel, one dock, and seven menu items.
TEST_F(AssistWindowsTest, TheSheetsStandInTheMainPanelWithTheirMenuItems)
{
    Start();
    EXPECT_EQ(SheetsOf(*form->AssistWindows->PagesAssist),
              (std::vector<std::string>{"TabAssist_Sizer", "TabAssist_TagList", "TabAssist_TagButtons",
                                        "TabAssist_PHPFunc", "TabAssist_Search", "TabAssist_Colors",
                                        "TabAssist_TagInspector", "TabEntities"}));
    EXPECT_EQ(form->AssistWindows->PagesBottom->widget(0)->objectName(), "htmlLite_helper");
    // The one dock left is AssistWindow0.
    EXPECT_EQ(form->findChildren<QDockWidget*>().size(), 1) << "the interim docks are gone";
    // One item per "TabAssist_" sheet behind N_AssistTabs, sorted by name; the entities have none.
    std::vector<std::string> items;
    for (QWidget* sheet : form->AssistWindows->MenuSheets())
        items.push_back(sheet->objectName().toStdString());
    EXPECT_EQ(items, (std::vector<std::string>{"TabAssist_Colors", "TabAssist_PHPFunc", "TabAssist_Search",
                                               "TabAssist_Sizer", "TabAssist_TagButtons", "TabAssist_TagInspector",
                                               "TabAssist_TagList"}));
    QAction* colors = form->AssistWindows->MenuItemOf(Sheet(*form, "TabAssist_Colors"));
    ASSERT_NE(colors, nullptr);
    EXPECT_TRUE(colors->isChecked());
    // Triggering the item of a sheet in view hides the whole dock with its other sheets, not just
    // the one tab. The second trigger shows the dock again and also brings this sheet to the
    // front.
    colors->trigger();
    EXPECT_TRUE(form->AssistWindows->AssistWindow0->isHidden());
    EXPECT_FALSE(colors->isChecked());
    colors->trigger();
    EXPECT_FALSE(form->AssistWindows->AssistWindow0->isHidden());
    EXPECT_EQ(form->AssistWindows->PagesAssist->currentWidget(), Sheet(*form, "TabAssist_Colors"));
    // The bands of the window have names of their own.
    QStringList names;
    // The object names serve as keys in the [MaxBands] section, so an empty name, or two names
    // differing only in case, would mix up the saved states of the bands.
    for (TCollapsibleBand* band : form->findChildren<TCollapsibleBand*>()) {
        EXPECT_FALSE(band->objectName().isEmpty());
        EXPECT_FALSE(names.contains(band->objectName(), Qt::CaseInsensitive)) << band->objectName().toStdString();
        names << band->objectName();
    }
    // Keeps the loop above from passing merely because no bands were found.
    EXPECT_GT(names.size(), 5);
}

// One long run in which each drag starts from the places the one before left, so the order of the
// steps matters.
TEST_F(AssistWindowsTest, RealDragsMoveSheetsBetweenWindows)
{
    StartWithDrags();
    TAssistWindows& w = *form->AssistWindows;

    // Less than five pixels is a click.
    DragTab("TabAssist_Colors", 3);
    // Three pixels never reached the runner; the eight pixels used from here on do.
    EXPECT_EQ(drags, 0);

    // Out onto the main window: a new floating window at the drop point.
    dropTarget = form.get();
    DragTab("TabAssist_Colors", 8);
    EXPECT_EQ(drags, 1);
    EXPECT_TRUE(dropped);
    // ASSERT, since the dock of that name is looked up and dereferenced right below.
    ASSERT_EQ(PanelOf(*form, "TabAssist_Colors"), "assistwindow1");
    auto* window1 = form->findChild<QDockWidget*>("assistwindow1");
    EXPECT_TRUE(window1->isFloating());
    // dropAt is relative to the main window, whereas a floating window is placed in screen
    // coordinates.
    EXPECT_EQ(window1->pos(), form->mapToGlobal(dropAt));

    // Onto that window's tabs: the sheet joins it.
    dropTarget = w.PageControlOf(Sheet(*form, "TabAssist_Colors"));
    DragTab("TabAssist_Search", 8);
    EXPECT_EQ(PanelOf(*form, "TabAssist_Search"), "assistwindow1");
    // A dropped sheet also becomes the current tab of the window that takes it.
    EXPECT_EQ(w.PageControlOf(Sheet(*form, "TabAssist_Search"))->currentWidget(), Sheet(*form, "TabAssist_Search"));

    // The last sheet of a window onto the main window: refused, a window is not made for nothing.
    dropTarget = w.PagesAssist;
    // Takes Search out again, so that Colors is left alone in assistwindow1 for the refusal below.
    DragTab("TabAssist_Search", 8);
    EXPECT_EQ(PanelOf(*form, "TabAssist_Search"), "AssistWindow0");
    dropTarget = form.get();
    DragTab("TabAssist_Colors", 8);
    EXPECT_FALSE(dropped);
    EXPECT_EQ(PanelOf(*form, "TabAssist_Colors"), "assistwindow1");

    // Back into the main panel: the emptied window goes, but only once the drag has returned.
    dropTarget = w.PagesAssist;
    // The guarded pointer turns null when the dock is freed; the plain window1 would be left
    // dangling and could not be asked.
    QPointer<QDockWidget> gone = window1;
    bool aliveInDrag = false;
    // Freeing the dock while the drag is running would destroy the tab bar the drag started from,
    // with its mouse handler still on the stack.
    duringDrag = [&] { aliveInDrag = !gone.isNull(); };
    DragTab("TabAssist_Colors", 8);
    EXPECT_TRUE(aliveInDrag);
    // Null already here because DragTab sends the deferred deletes before it returns.
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(PanelOf(*form, "TabAssist_Colors"), "AssistWindow0");
    // Cleared so that the drags that follow do not run this check again.
    duringDrag = nullptr;

    // The last sheet of the main panel leaves it hidden, never freed.
    QWidget* spare = Sheet(*form, "TabEntities");
    // Gives the remaining seven sheets of the main panel a window to be dropped on.
    w.NewAssistWindow(QPoint(5, 5), spare);
    dropTarget = w.PageControlOf(spare);
    // Tab 0 is dragged each time because the others move up as it leaves. The check on the count
    // ends the test if a drag moves nothing; otherwise the loop would not end.
    while (w.PagesAssist->count() > 0) {
        const int before = w.PagesAssist->count();
        // The temporary byte array lives until the end of the full expression, so the pointer
        // stays valid for the length of the call, even though the sheet changes its parent
        // meanwhile.
        DragTab(w.PagesAssist->widget(0)->objectName().toLatin1().constData(), 8);
        ASSERT_EQ(w.PagesAssist->count(), before - 1);
    }
    ASSERT_NE(form->findChild<QDockWidget*>("AssistWindow0"), nullptr);
    EXPECT_TRUE(w.AssistWindow0->isHidden());
    // And takes sheets again.
    dropTarget = w.PagesAssist;
    // The events are sent straight to the tab widget, so it can be a target even though its dock
    // is hidden.
    DragTab("TabAssist_Colors", 8);
    EXPECT_EQ(PanelOf(*form, "TabAssist_Colors"), "AssistWindow0");
}

// The type of the data and the sheet name are both right, so neither can be the reason for the
// refusal. What is absent is a drag begun by this window.
TEST_F(AssistWindowsTest, DropsThatNoDragOfTheWindowStartedAreRefused)
{
    Start();
    QMimeData data;
    data.setData(QString::fromLatin1(kAssistSheetMime), "TabAssist_Colors");
    EXPECT_FALSE(DeliverDrag(*form->AssistWindows->PagesAssist, data, QPoint(10, 10)));
    EXPECT_FALSE(DeliverDrag(*form, data, QPoint(40, 40)));
    EXPECT_EQ(PanelOf(*form, "TabAssist_Colors"), "AssistWindow0");
    // No window was made on the way to the refusal.
    EXPECT_EQ(form->findChildren<QDockWidget*>().size(), 1);
}

// Numbers 1 and 3 are taken, so the next window fills the gap with 2 and does not become 4.
TEST_F(AssistWindowsTest, ANewWindowTakesTheFirstFreeNumber)
{
    Start();
    TAssistWindows& w = *form->AssistWindows;
    w.CreateAssistWindow(QPoint(1, 1), Sheet(*form, "TabAssist_Colors"), "assistwindow1");
    w.CreateAssistWindow(QPoint(1, 1), Sheet(*form, "TabAssist_Search"), "assistwindow3");
    w.NewAssistWindow(QPoint(1, 1), Sheet(*form, "TabAssist_Sizer"));
    EXPECT_EQ(PanelOf(*form, "TabAssist_Sizer"), "assistwindow2");
    // Hidden panels come back from their comma text.
    const std::string hidden = w.HideDockPanels();
    // The names stand in the order in which the windows were made, which is why assistwindow2
    // comes last, and each is followed by a comma, the last one too.
    EXPECT_EQ(hidden, "AssistWindow0,assistwindow1,assistwindow3,assistwindow2,");
    // The names are found whatever their case, and the list may lack the final comma. A panel it
    // does not name stays hidden, as assistwindow1 does.
    w.ShowDockPanels("assistwindow3,ASSISTWINDOW2");
    EXPECT_TRUE(form->findChild<QDockWidget*>("assistwindow3")->isVisible());
    EXPECT_TRUE(form->findChild<QDockWidget*>("assistwindow2")->isVisible());
    EXPECT_TRUE(form->findChild<QDockWidget*>("assistwindow1")->isHidden());
}

// Each sheet starts with its dock hidden and the focus in the text editor, so the focus found in
// the sheet afterwards must have come from the menu item.
TEST_F(AssistWindowsTest, TheWindowMenusSheetItemsPutTheKeysIntoTheSheetTheyShow)
{
    Start();
    TAssistWindows& w = *form->AssistWindows;
    form->OpenFile(File("page.html", "<p>x</p>\n"));
    auto* text = qobject_cast<THTMLChildForm*>(form->MDIArea->currentSubWindow());
    ASSERT_NE(text, nullptr);
    // One sheet in a floating window of its own, the others in the main panel.
    w.CreateAssistWindow(QPoint(40, 40), Sheet(*form, "TabAssist_Colors"), "assistwindow1");
    for (QWidget* sheet : w.MenuSheets()) {
        SCOPED_TRACE(sheet->objectName().toStdString());
        QAction* item = w.MenuItemOf(sheet);
        ASSERT_NE(item, nullptr);
        QDockWidget* dock = w.DockOf(w.PageControlOf(sheet));
        // Hidden first, because the item of a sheet in view would hide its dock instead of showing
        // it.
        dock->hide();
        form->activateWindow();
        text->Editor->setFocus();
        // Window activation and focus may arrive only after events have been handled, hence the
        // wait of up to five seconds in place of a plain check.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == text->Editor; }, 5000));
        item->trigger();
        EXPECT_TRUE(dock->isVisible());
        EXPECT_EQ(w.PageControlOf(sheet)->currentWidget(), sheet);
        ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->isAncestorOf(QApplication::focusWidget()); }, 5000));
        // For the floating sheet this is its dock, for the docked ones the main window.
        EXPECT_EQ(QApplication::activeWindow(), sheet->window());
    }
    // A key then goes to the sheet: the search sheet's box takes the typed text.
    QWidget* search = Sheet(*form, "TabAssist_Search");
    w.DockOf(w.PageControlOf(search))->hide();
    w.MenuItemOf(search)->trigger();
    auto* box = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(box, nullptr);
    QTest::keyClicks(box, "needle");
    EXPECT_EQ(box->text(), QStringLiteral("needle"));
    // The unchanged document proves that no typed letter reached the editor.
    EXPECT_EQ(text->GetDocumentText(), "<p>x</p>\n");
}

// Gives each part of the layout a value unlike its default, closes, and compares a new window with
// what was set. Then the files of successive runs are compared with each other.
TEST_F(AssistWindowsTest, TheLayoutComesBackInANewWindowAndIsSavedAgainAsItWas)
{
    Start();
    // On the screen, so that it comes back where it was.
    form->setGeometry(40, 30, 700, 500);
    TAssistWindows& w = *form->AssistWindows;
    // A second page is needed so that the index saved for the bottom panel can be something other
    // than 0.
    w.AddBottomPage(new QLabel(QStringLiteral("second")), QStringLiteral("Second"));
    w.CreateAssistWindow(QPoint(30, 40), Sheet(*form, "TabAssist_Colors"), "assistwindow1");
    w.MoveTabSheet(w.PageControlOf(Sheet(*form, "TabAssist_Colors")), Sheet(*form, "TabAssist_Search"));
    // Makes the first tab the active one again after the second sheet was moved in, so the file
    // must read "0~assistwindow1~1~1" for Colors and "1~assistwindow1~1~0" for Search.
    w.PageControlOf(Sheet(*form, "TabAssist_Colors"))->setCurrentWidget(Sheet(*form, "TabAssist_Colors"));
    TAssistPages* second = w.CreateAssistWindow(QPoint(1, 1), Sheet(*form, "TabAssist_TagList"), "assistwindow2");
    QDockWidget* docked = w.DockOf(second);
    // One window floats and one is docked at the right, so that both kinds of place pass through
    // the saved state.
    docked->setFloating(false);
    form->addDockWidget(Qt::RightDockWidgetArea, docked);
    w.PagesAssist->setCurrentWidget(Sheet(*form, "TabAssist_PHPFunc"));
    QList<TCollapsibleBand*> bands = form->findChildren<TCollapsibleBand*>();
    ASSERT_GE(bands.size(), 3);
    bands[0]->SetExpanded(false);
    bands[2]->SetExpanded(true);
    form->SplitterBottom->SetPanelSize(120);
    // Folds the panel after its size was set. The fold and the size to return to are saved apart,
    // as "1" and "120".
    form->SplitterBottom->SetMaximized(true);
    w.PagesBottom->setCurrentIndex(1);
    form->Taskbar->SetShowed(false);
    for (int i = 20; i >= 1; --i)
        form->Commands->AddRecentFile("/data/site/page" + std::to_string(i) + ".html");
    // The custom colours are static in QColorDialog: they belong to the process and outlive the
    // form.
    QColorDialog::setCustomColor(0, QColor(0x11, 0x22, 0x33));
    QColorDialog::setCustomColor(15, QColor(0xAA, 0xBB, 0xCC));
    QApplication::processEvents();
    // Sorted by name, so that the comparison does not depend on the order in which two different
    // windows list their bands.
    const auto expanded = [](TMainForm& f) {
        std::vector<std::pair<std::string, bool>> states;
        for (TCollapsibleBand* band : f.findChildren<TCollapsibleBand*>())
            states.emplace_back(band->objectName().toStdString(), band->Expanded());
        std::sort(states.begin(), states.end());
        return states;
    };
    // Taken before Close, because the bands and the recent list belong to the form that is about
    // to go.
    const auto bandStates = expanded(*form);
    const std::vector<std::string> recent = form->Commands->MRUFileList.Items();
    ASSERT_EQ(recent.size(), 20u);
    ASSERT_TRUE(Close());

    const std::string first = bmtest::ReadFileBytes(Conf("autoconf.ini"));
    const TIniFile saved(Conf("autoconf.ini"));
    EXPECT_EQ(saved.ReadString("AssistTabs", "TabAssist_Colors", ""), "0~assistwindow1~1~1");
    EXPECT_EQ(saved.ReadString("AssistTabs", "TabAssist_Search", ""), "1~assistwindow1~1~0");
    EXPECT_EQ(saved.ReadString("Splitter", "SplitterBottom", ""), "1");
    EXPECT_EQ(saved.ReadString("Splitter", "SplitterBottomSize", ""), "120");
    // The colour is written with blue first: red 11, green 22 and blue 33 become 332211. The 29
    // characters cover two entries of 14 characters each, with their commas, and the first letter
    // of the third.
    EXPECT_EQ(saved.ReadString("StdValues", "SelColors", "").substr(0, 29), "ColorA=332211,ColorB=FFFFFF,C");
    // Both are set to white, so the values found after the restart can only come from the file and
    // not from this process.
    QColorDialog::setCustomColor(0, Qt::white);
    QColorDialog::setCustomColor(15, Qt::white);

    Start();
    TAssistWindows& v = *form->AssistWindows;
    v.AddBottomPage(new QLabel(QStringLiteral("second")), QStringLiteral("Second"));
    // BrowserView names the page added after the start: the layout is read once more.
    form->LoadWorkspaceLayout(TIniFile(Conf("autoconf.ini")));
    QApplication::processEvents();

    EXPECT_EQ(PanelOf(*form, "TabAssist_Colors"), "assistwindow1");
    EXPECT_EQ(SheetsOf(*v.PageControlOf(Sheet(*form, "TabAssist_Colors"))),
              (std::vector<std::string>{"TabAssist_Colors", "TabAssist_Search"}));
    EXPECT_EQ(v.PageControlOf(Sheet(*form, "TabAssist_Colors"))->currentWidget(), Sheet(*form, "TabAssist_Colors"));
    EXPECT_EQ(PanelOf(*form, "TabAssist_TagList"), "assistwindow2");
    EXPECT_TRUE(form->findChild<QDockWidget*>("assistwindow1")->isFloating());
    EXPECT_FALSE(form->findChild<QDockWidget*>("assistwindow2")->isFloating());
    // The main panel and the two windows restored; reading the layout twice made no duplicates.
    EXPECT_EQ(form->findChildren<QDockWidget*>().size(), 3);
    EXPECT_EQ(v.PagesAssist->currentWidget(), Sheet(*form, "TabAssist_PHPFunc"));
    EXPECT_EQ(expanded(*form), bandStates);
    EXPECT_TRUE(form->SplitterBottom->Maximized());
    // While the panel is folded its actual size is 0, so the size it will return to is asked
    // instead.
    EXPECT_EQ(form->SplitterBottom->RestoreSize(), 120);
    EXPECT_EQ(v.PagesBottom->currentIndex(), 1);
    EXPECT_FALSE(form->Taskbar->Showed());
    EXPECT_EQ(form->Commands->MRUFileList.Items(), recent);
    EXPECT_EQ(QColorDialog::customColor(0), QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(QColorDialog::customColor(15), QColor(0xAA, 0xBB, 0xCC));
    ASSERT_TRUE(Close());
    // Saved again: the same file, but for the docks' state, which keeps each dock's minimum size as Qt
    // measured it; a window restored from that state saves it unchanged.
    const auto withoutState = [](const std::string& text) {
        // Cuts from the line break before "State=" to the next one. In "a\r\nState=xyz\r\nb" the
        // break is at 1 and the search from 3 finds the carriage return at 12, leaving "a\r\nb".
        // Starting at 1 would find the same break again and cut nothing.
        const size_t at = text.find("\r\nState=");
        return at == std::string::npos ? text : text.substr(0, at) + text.substr(text.find('\r', at + 2));
    };
    const std::string again = bmtest::ReadFileBytes(Conf("autoconf.ini"));
    EXPECT_EQ(withoutState(again), withoutState(first));
    Start();
    form->AssistWindows->AddBottomPage(new QLabel(QStringLiteral("second")), QStringLiteral("Second"));
    form->LoadWorkspaceLayout(TIniFile(Conf("autoconf.ini")));
    ASSERT_TRUE(Close());
    // From the second file on the state is included as well: the whole file must be equal byte for
    // byte.
    EXPECT_EQ(bmtest::ReadFileBytes(Conf("autoconf.ini")), again);
}

// Each round spoils the docks' state in another way, while the sheet list, splitters, colours and
// window place hold the same mix of good and bad values. The expectations are therefore the same
// for each round, apart from the message box.
TEST_F(AssistWindowsTest, ADamagedLayoutLeavesTheRestRestored)
{
    // A valid state to spoil, from a window of this machine.
    Start();
    // The 1 is the version QMainWindow stores in the state. Restoring with another number is
    // refused, so it has to agree with the Version=1 of the cases.
    const std::string valid = form->saveState(1).toBase64().toStdString();
    Stop();
    std::string flipped = valid;
    // Changes every third character from the ninth on, and each change is a real one: an A becomes
    // B, anything else becomes A. The first eight characters, six bytes of the state, stay as they
    // were.
    for (size_t i = 8; i < flipped.size(); i += 3)
        flipped[i] = flipped[i] == 'A' ? 'B' : 'A';
    struct Case {
        const char* what;
        std::string version, state;
        bool told; // a box says the places were not used
    };
    // A state of another version is passed over without a message, although its bytes are valid;
    // the four damaged ones are reported.
    const Case cases[] = {
        {"cut", "1", valid.substr(0, valid.size() / 2), true},
        {"flipped", "1", flipped, true},
        {"2 MB", "1", std::string(2 << 20, 'A'), true},
        {"no base64", "1", "%%%%", true},
        {"another version", "7", valid, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared so that the count of messages below belongs to this round alone.
        dialogs.Texts.clear();
        WriteLayout("[AssistTabs]\n"
                    "TabAssist_Colors=3~assistwindow2~1~1\n"
                    "TabAssist_Search=0~assistwindow1~1~0\n"
                    "TabAssist_PHPFunc=1~assistwindow1~1~1\n"
                    "TabAssist_Sizer=12~assistwindow1~1~0\n"
                    "TabAssist_TagList=0~DockHelper~1~0\n"
                    "htmlLite_helper=0~assistwindow4~1~1\n"
                    "TabAssist_Gone=0~assistwindow5~1~1\n"
                    "[Splitter]\nSplitterBottom=0\nSplitterBottomSize=999999999\nSplitterDirTree=1\n"
                    "SplitterDirTreeSize=77\n"
                    "[StdValues]\nBrowserView=99\nSelColors=ColorA=0000FF,ColorZ=123456,ColorB=nothex,ColorC=1FFFFFF\n"
                    "[MainForm]\nLeft=-30000\nTop=-30000\nRight=-29000\nBottom=-29500\n"
                    "[MainWindowState]\nVersion=" +
                    c.version + "\nState=" + c.state + "\n");
        // Known beforehand, so that the unreadable "nothex" for ColorB can be seen to leave the
        // colour alone.
        QColorDialog::setCustomColor(1, Qt::white);
        Start();
        EXPECT_EQ(PanelOf(*form, "TabAssist_Colors"), "assistwindow2");
        // The sheet list alone is enough to make the windows again. Without a usable state for
        // their places they float.
        EXPECT_TRUE(form->findChild<QDockWidget*>("assistwindow2")->isFloating());
        EXPECT_EQ(SheetsOf(*form->AssistWindows->PageControlOf(Sheet(*form, "TabAssist_Search"))),
                  (std::vector<std::string>{"TabAssist_Search", "TabAssist_PHPFunc"}));
        EXPECT_EQ(form->AssistWindows->PageControlOf(Sheet(*form, "TabAssist_PHPFunc"))->currentWidget(),
                  Sheet(*form, "TabAssist_PHPFunc"));
        // Sizer has an index of two digits and TagList names a panel that is not an assistant
        // window, so both stay in the main panel.
        EXPECT_EQ(PanelOf(*form, "TabAssist_Sizer"), "AssistWindow0");
        EXPECT_EQ(PanelOf(*form, "TabAssist_TagList"), "AssistWindow0");
        // The page of the bottom panel does not move into an assistant window even when the list
        // says so, and assistwindow4 is not made for it.
        EXPECT_EQ(form->AssistWindows->PagesBottom->indexOf(Sheet(*form, "htmlLite_helper")), 0);
        EXPECT_EQ(form->findChild<QDockWidget*>("assistwindow4"), nullptr);
        // BrowserView=99 names no page, so the first one is shown.
        EXPECT_EQ(form->AssistWindows->PagesBottom->currentIndex(), 0);
        EXPECT_FALSE(form->SplitterBottom->Maximized());
        // The stored 999999999 must not be taken as it stands; the bound is 65536.
        EXPECT_LT(form->SplitterBottom->PanelSize(), 1 << 16);
        // 0000FF is blue first, so it reads as pure red.
        EXPECT_EQ(QColorDialog::customColor(0), QColor(0xFF, 0, 0));
        EXPECT_EQ(QColorDialog::customColor(1), QColor(Qt::white));
        // Off every screen: moved onto the primary one, keeping its height, and as wide as the screen is.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // The height is Bottom less Top: -29500 + 30000 = 500. The width, -29000 + 30000 = 1000,
        // is cut to the screen if the window with its frame would be wider.
        EXPECT_EQ(form->geometry().height(), 500);
        EXPECT_EQ(form->frameGeometry().width(), std::min(screen.width(), 1000 + form->frameGeometry().width() -
                                                                              form->geometry().width()));
        EXPECT_TRUE(screen.contains(form->frameGeometry()));
        const auto told = std::count_if(dialogs.Texts.begin(), dialogs.Texts.end(), [&](const std::string& text) {
            return text.find(Conf("autoconf.ini") + ": the saved places of the panels") != std::string::npos;
        });
        // Exactly one box for a damaged state, not one for each part that could not be restored.
        // On a failure the last text shown is printed.
        EXPECT_EQ(told, c.told ? 1 : 0) << (dialogs.Texts.empty() ? "" : dialogs.Texts.back());
        ASSERT_TRUE(Close());
        const TIniFile saved(Conf("autoconf.ini"));
        // These values are carried through from the old file to the new one.
        EXPECT_EQ(saved.ReadString("Splitter", "SplitterDirTreeSize", ""), "77");
        EXPECT_EQ(saved.ReadString("Splitter", "SplitterDirTree", ""), "1");
    }
}

// Left maximised with its panels: the next starts come back maximised and lay the panels out, again and
// again (the state saved while maximised is read by each of them).
TEST_F(AssistWindowsTest, AWindowLeftMaximisedComesBackMaximised)
{
    // Written once, before the loop: the second and third runs read what the run before them
    // saved.
    WriteLayout("[MainForm]\nLeft=100\nTop=100\nRight=700\nBottom=500\nShow=3\n");
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        Start();
        EXPECT_TRUE(form->isMaximized());
        // Past the time a restored layout waits for the window's final size.
        QTest::qWait(300);
        // The available area of the screen less the window's own frame gives the size of a
        // maximised client area.
        EXPECT_EQ(form->size(), QGuiApplication::primaryScreen()->availableGeometry().size() -
                                    (form->frameGeometry().size() - form->size()));
        EXPECT_TRUE(form->findChild<QDockWidget*>("AssistWindow0")->isVisible());
        // The place to return to is kept beside the maximised one: 700 - 100 = 600 wide and 500 -
        // 100 = 400 high.
        EXPECT_EQ(form->normalGeometry(), QRect(100, 100, 600, 400));
        ASSERT_TRUE(Close());
        const TIniFile saved(Conf("autoconf.ini"));
        EXPECT_EQ(saved.ReadInteger("MainForm", "Show", 0), 3);
        // Still the right edge of the normal place. Saving the maximised edge here would lose the
        // size to return to.
        EXPECT_EQ(saved.ReadInteger("MainForm", "Right", 0), 700);
        EXPECT_TRUE(saved.SectionExists("MainWindowState"));
    }
}

TEST_F(AssistWindowsTest, AMainFormSectionWithoutAPositiveSizeLeavesTheWindowAsDesigned)
{
    // Left and Right are both -5, so the width is 0 and the section is not used, although its
    // height of 390 would be fine.
    WriteLayout("[MainForm]\nLeft=-5\nTop=10\nRight=-5\nBottom=400\n");
    Start();
    const QSize designed(900, 680);
    EXPECT_EQ(form->size(), designed);
    Stop();
    // The same Left of -5, now with a width of 595 + 5 = 600 and a height of 400. It shows that
    // the size was what ruled out the first section, not the negative position.
    WriteLayout("[MainForm]\nLeft=-5\nTop=10\nRight=595\nBottom=410\n");
    Start();
    EXPECT_EQ(form->size(), QSize(600, 400)) << "a Left below 0 is a placement too";
}

} // namespace assisttest

namespace assisttest {

// Two starts for each list: the first reads the damaged text, the second reads what the window
// itself saved after coping with it.
TEST_F(AssistWindowsTest, ADamagedSheetListNeverLosesASheet)
{
    for (const TDamagedSheetList& c : kDamagedSheetLists) {
        SCOPED_TRACE(c.what);
        WriteLayout(std::string("[AssistTabs]\n") + c.tabs);
        Start();
        ExpectAllSheets(*form);
        ASSERT_TRUE(Close());
        // Saved and read again, nothing is lost either.
        Start();
        ExpectAllSheets(*form);
        ASSERT_TRUE(Close());
    }
}

// The first line moves Colors into assistwindow1, the second takes it on to assistwindow2 and
// leaves the first window empty, and the third puts Search into that empty window. If the window
// were still freed for having been empty, Search would go with it.
TEST_F(AssistWindowsTest, AWindowTheLayoutEmptiedAndFilledAgainKeepsItsSheet)
{
    WriteLayout("[AssistTabs]\nTabAssist_Colors=0~assistwindow1~1~1\nTABASSIST_COLORS=0~assistwindow2~1~1\n"
                "TabAssist_Search=1~assistwindow1~1~1\n");
    Start();
    EXPECT_EQ(PanelOf(*form, "TabAssist_Colors"), "assistwindow2");
    EXPECT_EQ(PanelOf(*form, "TabAssist_Search"), "assistwindow1");
    auto* window1 = form->findChild<QDockWidget*>("assistwindow1");
    ASSERT_NE(window1, nullptr);
    EXPECT_FALSE(window1->isHidden());
    ASSERT_TRUE(Close());
    const TIniFile saved(Conf("autoconf.ini"));
    // Read with index 1 but saved with 0, because Search is now the only tab of its window.
    EXPECT_EQ(saved.ReadString("AssistTabs", "TabAssist_Search", ""), "0~assistwindow1~1~1");
}

TEST_F(AssistWindowsTest, BandsOpenedOrShutDuringTheRunAreSavedAsTheyAre)
{
    Start();
    QList<TCollapsibleBand*> bands = form->findChildren<TCollapsibleBand*>();
    ASSERT_GE(bands.size(), 2);
    // The names are taken from a running window and kept as strings, since the bands themselves go
    // with the form at Stop.
    const std::string opened = bands[0]->objectName().toStdString();
    const std::string shut = bands[1]->objectName().toStdString();
    Stop();
    WriteLayout("[MaxBands]\n" + opened + "=0\n" + shut + "=1\n");
    Start();
    // Checks that the file was taken up before anything is clicked. The click toggles a band, so a
    // wrong starting state would turn the later results around.
    ASSERT_FALSE(form->findChild<TCollapsibleBand*>(QString::fromStdString(opened))->Expanded());
    ASSERT_TRUE(form->findChild<TCollapsibleBand*>(QString::fromStdString(shut))->Expanded());
    // As the user does it: a click on the band's header.
    for (const std::string& name : {opened, shut}) {
        auto* header = form->findChild<QWidget*>(QString::fromStdString(name + "_Header"));
        ASSERT_NE(header, nullptr) << name;
        // Brings the header into view first, as the band may stand on a sheet that is not the
        // current tab.
        TAssistWindows::ShowSheet(header);
        QTest::mouseClick(header, Qt::LeftButton);
    }
    ASSERT_TRUE(form->findChild<TCollapsibleBand*>(QString::fromStdString(opened))->Expanded());
    ASSERT_FALSE(form->findChild<TCollapsibleBand*>(QString::fromStdString(shut))->Expanded());
    ASSERT_TRUE(Close());
    const TIniFile saved(Conf("autoconf.ini"));
    // Each value is the opposite of the one written at the start, so merely copying the old
    // section would fail here.
    EXPECT_EQ(saved.ReadString("MaxBands", opened, ""), "1");
    EXPECT_EQ(saved.ReadString("MaxBands", shut, ""), "0");
    Start();
    EXPECT_TRUE(form->findChild<TCollapsibleBand*>(QString::fromStdString(opened))->Expanded());
    EXPECT_FALSE(form->findChild<TCollapsibleBand*>(QString::fromStdString(shut))->Expanded());
}

// Covers a panel that is not folded, where the saved size is the height seen on the screen.
TEST_F(AssistWindowsTest, TheBottomPanelComesBackAtItsHeight)
{
    Start();
    form->SplitterBottom->SetPanelSize(150);
    // The splitter's new sizes reach the widgets through the layout, so pending events are handled
    // before a height is read.
    QApplication::processEvents();
    ASSERT_EQ(form->AssistWindows->PagesBottom->height(), 150);
    ASSERT_TRUE(Close());
    EXPECT_EQ(TIniFile(Conf("autoconf.ini")).ReadString("Splitter", "SplitterBottomSize", ""), "150");
    Start();
    QApplication::processEvents();
    EXPECT_EQ(form->AssistWindows->PagesBottom->height(), 150);
    // The work area takes a change of the window's size; the panel keeps its own.
    form->resize(form->width() + 50, form->height() + 120);
    QApplication::processEvents();
    EXPECT_EQ(form->AssistWindows->PagesBottom->height(), 150);
    form->resize(form->width(), form->height() - 200);
    QApplication::processEvents();
    EXPECT_EQ(form->AssistWindows->PagesBottom->height(), 150);
}

// The stored sizes are nothing, a negative number and one too small to use. Each is replaced by
// the designed size when the panel is unfolded.
TEST_F(AssistWindowsTest, CtrlBBringsAFoldedPanelBackAtAUsableSize)
{
    for (const char* size : {"0", "-40", "5"}) {
        SCOPED_TRACE(size);
        WriteLayout(std::string("[Splitter]\nSplitterBottom=1\nSplitterBottomSize=") + size + "\n");
        Start();
        QWidget* bottom = form->AssistWindows->PagesBottom;
        EXPECT_TRUE(form->SplitterBottom->Maximized());
        // The bottom panel is the last part of the splitter, and a size of 0 there means it is
        // folded.
        EXPECT_EQ(form->SplitterBottom->sizes().last(), 0);
        QTest::keyClick(form.get(), Qt::Key_B, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_FALSE(form->SplitterBottom->Maximized());
        EXPECT_EQ(bottom->height(), TSplitterEx::kDesignedPanel);
        // The menu item has to follow the key, or its check mark would show the opposite of what
        // is on the screen.
        EXPECT_TRUE(form->Actions->Act_BottomPanelShowHide->isChecked());
        // Folded and given back again, it keeps that size.
        QTest::keyClick(form.get(), Qt::Key_B, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_EQ(form->SplitterBottom->sizes().last(), 0);
        QTest::keyClick(form.get(), Qt::Key_B, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_EQ(bottom->height(), TSplitterEx::kDesignedPanel);
        ASSERT_TRUE(Close());
    }
    // Not folded, but stored at nothing: folded, and Ctrl+B gives it back.
    WriteLayout("[Splitter]\nSplitterBottom=0\nSplitterBottomSize=0\n");
    Start();
    // A size of 0 counts as folded even though SplitterBottom says 0; otherwise the first Ctrl+B
    // would fold a panel that cannot be seen.
    EXPECT_TRUE(form->SplitterBottom->Maximized());
    QTest::keyClick(form.get(), Qt::Key_B, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(form->AssistWindows->PagesBottom->height(), TSplitterEx::kDesignedPanel);
}

TEST_F(AssistWindowsTest, ASheetLetGoOverTheBottomPanelDocksBelowTheWorkArea)
{
    StartWithDrags();
    QWidget* bottom = form->AssistWindows->PagesBottom;
    ASSERT_TRUE(bottom->isVisible());
    dropTarget = form.get();
    // The middle of the bottom panel, expressed in the form's coordinates because the form is the
    // target that receives the drop.
    dropAt = bottom->mapTo(form.get(), bottom->rect().center());
    DragTab("TabAssist_Search", 8);
    ASSERT_TRUE(dropped);
    ASSERT_EQ(PanelOf(*form, "TabAssist_Search"), "assistwindow1");
    auto* window1 = form->findChild<QDockWidget*>("assistwindow1");
    EXPECT_FALSE(window1->isFloating());
    // The place of the drop decides: over the bottom panel the new window is docked, elsewhere on
    // the form it floats.
    EXPECT_EQ(form->dockWidgetArea(window1), Qt::BottomDockWidgetArea);
    QApplication::processEvents();
    EXPECT_GT(window1->width(), form->width() / 2) << "as wide as the window";
    // Let go elsewhere, a sheet still floats.
    dropAt = QPoint(40, 40);
    DragTab("TabAssist_Colors", 8);
    EXPECT_TRUE(form->findChild<QDockWidget*>("assistwindow2")->isFloating());
    // The bottom place comes back after a restart.
    ASSERT_TRUE(Close());
    Start();
    // Looked up again, because the earlier pointer belonged to the form that was closed.
    window1 = form->findChild<QDockWidget*>("assistwindow1");
    ASSERT_NE(window1, nullptr);
    EXPECT_EQ(PanelOf(*form, "TabAssist_Search"), "assistwindow1");
    EXPECT_FALSE(window1->isFloating());
    EXPECT_EQ(form->dockWidgetArea(window1), Qt::BottomDockWidgetArea);
}

} // namespace assisttest

namespace assisttest {

// The hidden round matters because the place has to survive a run in which the window was not on
// the screen when the layout was saved or restored.
TEST_F(AssistWindowsTest, AFloatingWindowComesBackAtItsPlaceShownOrHidden)
{
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "hidden" : "shown");
        Start();
        form->AssistWindows->CreateAssistWindow(QPoint(300, 200), Sheet(*form, "TabAssist_Colors"), "assistwindow1");
        auto* window1 = form->findChild<QDockWidget*>("assistwindow1");
        window1->resize(320, 420);
        QApplication::processEvents();
        // The offscreen platform's frame stands around it: the place is where the window is now.
        const QRect place = window1->geometry();
        // Makes sure that the size asked for was really taken before it serves as the measure for
        // the restart.
        ASSERT_EQ(place.size(), QSize(320, 420));
        if (hidden)
            form->AssistWindows->MenuItemOf(Sheet(*form, "TabAssist_Colors"))->trigger();
        ASSERT_TRUE(Close());
        // A hidden window keeps its last field at 1: Colors is still its current tab, and only the
        // visible field turns to 0.
        EXPECT_EQ(TIniFile(Conf("autoconf.ini")).ReadString("AssistTabs", "TabAssist_Colors", ""),
                  hidden ? "0~assistwindow1~0~1" : "0~assistwindow1~1~1");
        Start();
        window1 = form->findChild<QDockWidget*>("assistwindow1");
        ASSERT_NE(window1, nullptr);
        EXPECT_EQ(window1->isHidden(), hidden);
        // In the hidden round the place can be compared only after the menu item has shown the
        // window again.
        if (hidden)
            form->AssistWindows->MenuItemOf(Sheet(*form, "TabAssist_Colors"))->trigger();
        QApplication::processEvents();
        EXPECT_TRUE(window1->isVisible());
        EXPECT_TRUE(window1->isFloating());
        EXPECT_EQ(window1->geometry(), place);
        Stop();
        // The next round must start without a layout, as otherwise assistwindow1 would already be
        // there with Colors in it.
        std::filesystem::remove(Conf("autoconf.ini"));
    }
}

} // namespace assisttest
