/*
 * Sends synthetic mouse clicks to a taskbar in a shown main window and compares its buttons with
 * the MDI area's active window. Each test gets a fresh fixture, whose Open puts a document into
 * the area, registers it as a task, shows it and activates it, in that order. The tests then act
 * through clicks or the bar's own commands and read the outcome from the task list, the windows
 * and two counters fed by the bar's callbacks. Closing a document completes when deferred
 * deletions are delivered, so the tests that close one flush them before counting.
 */
#include "app/documents/tb_taskbar.h"
#include "document_window.h"
#include "settings/manual_options.h"
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

struct TaskbarTest : ::testing::Test {
    TManualOptions options{"/tmp/"};
    TCountingHost host;
    QMainWindow main;
    // The main window takes ownership of the area and the bar in SetUp, so neither is deleted
    // here.
    QMdiArea* area = new QMdiArea;
    TTBTaskbar* bar = new TTBTaskbar(area);
    QMenu popup;
    int created = 0, destroyed = 0;

    void SetUp() override
    {
        main.setCentralWidget(area);
        main.addToolBar(bar);
        bar->SetShowed(true);
        bar->UseSeparators = false;
        bar->TaskPopup = &popup;
        popup.addAction(QStringLiteral("Close"));
        bar->OnTaskAfterCreate = [this] { ++created; };
        bar->OnTaskAfterDestroy = [this] { ++destroyed; };
        main.resize(800, 600);
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    }
    TTestDocumentWindow* Open(const std::string& name)
    {
        auto* w = new TTestDocumentWindow(options, name);
        area->addSubWindow(w);
        bar->AddTask(w, 1);
        w->show();
        area->setActiveSubWindow(w);
        return w;
    }
    QToolButton* Button(TMDIChildForm* w)
    {
        // A task item is itself the toolbar's action, which is why the toolbar can be asked for
        // the widget that draws it. A window without a task gives null.
        for (TTBTaskItem* item : bar->TaskItems())
            if (item->TaskForm == w)
                return qobject_cast<QToolButton*>(bar->widgetForAction(item));
        return nullptr;
    }
    std::vector<bool> Pressed()
    {
        std::vector<bool> pressed;
        for (TTBTaskItem* item : bar->TaskItems())
            pressed.push_back(item->isChecked());
        return pressed;
    }
    void Click(TMDIChildForm* w, Qt::MouseButton button = Qt::LeftButton)
    {
        QToolButton* b = Button(w);
        // A failed assertion leaves this helper, not the calling test, which runs on.
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, button);
    }
};

TEST_F(TaskbarTest, ClickBringsADocumentForwardAndRunsItsOwnActivation)
{
    TTestDocumentWindow* a = Open("/www/a.html");
    Open("/www/b.html");
    TTestDocumentWindow* c = Open("/www/c.html");
    EXPECT_EQ(created, 3);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(Pressed(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(a->Checks, 0) << "plain activation no longer checks the file";

    // The click counts one check for the window clicked and none for c, the window that loses
    // activation.
    Click(a);
    EXPECT_EQ(area->activeSubWindow(), a);
    EXPECT_EQ(Pressed(), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(a->Checks, 1);
    EXPECT_EQ(c->Checks, 0);
    EXPECT_EQ(bar->CurrentWindow(), a);
    EXPECT_EQ(Button(a)->text(), "a.html");
    EXPECT_EQ(Button(a)->toolTip(), "/www/a.html");
}

TEST_F(TaskbarTest, ClickOnThePressedButtonMinimisesAndAgainRestores)
{
    Open("/www/a.html");
    TTestDocumentWindow* b = Open("/www/b.html");
    // b is already active, so this click minimises it and runs no check; the second click restores
    // it and runs the one check.
    Click(b);
    EXPECT_TRUE(b->isMinimized());
    EXPECT_FALSE(Button(b)->isChecked());
    EXPECT_EQ(b->Checks, 0);
    Click(b);
    EXPECT_FALSE(b->isMinimized());
    EXPECT_TRUE(Button(b)->isChecked());
    EXPECT_EQ(area->activeSubWindow(), b);
    EXPECT_EQ(b->Checks, 1);
    const std::vector<bool> pressed = Pressed();
    EXPECT_EQ(std::count(pressed.begin(), pressed.end(), true), 1);
}

TEST_F(TaskbarTest, RightClickBringsTheDocumentForwardBeforeThePopup)
{
    TTestDocumentWindow* a = Open("/www/a.html");
    Open("/www/b.html");
    // The document must be current before the popup opens, because the window commands below take
    // no window argument and act on the current one.
    Click(a, Qt::RightButton);
    EXPECT_EQ(area->activeSubWindow(), a);
    EXPECT_EQ(bar->CurrentWindow(), a);
    EXPECT_TRUE(popup.isVisible());
    popup.close();
    bar->MaximizeWindow();
    EXPECT_TRUE(a->isMaximized());
    bar->RestoreWindow();
    EXPECT_FALSE(a->isMaximized());
    bar->MinimizeWindow();
    EXPECT_TRUE(a->isMinimized());
}

TEST_F(TaskbarTest, ClosingTheLastDocumentHidesTheBar)
{
    TTestDocumentWindow* a = Open("/www/a.html");
    bar->CloseWindow();
    // No event loop runs here to deliver deferred deletions, so they are sent by hand before the
    // counts are read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(area->subWindowList().isEmpty());
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(bar->TaskItems().isEmpty());
    EXPECT_FALSE(bar->isVisible());
    (void)a;

    // A bar switched off stays hidden when a document opens, and appears once switched on because
    // it then has a task.
    bar->SetShowed(false);
    Open("/www/b.html");
    EXPECT_FALSE(bar->isVisible());
    bar->SetShowed(true);
    EXPECT_TRUE(bar->isVisible());
}

TEST_F(TaskbarTest, HideOnEmptyOffKeepsAnEmptyBarShown)
{
    bar->SetHideOnEmpty(false);
    EXPECT_TRUE(bar->isVisible());
    bar->SetHideOnEmpty(true);
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(TaskbarTest, SavingUnderANameRenamesTheButton)
{
    TTestDocumentWindow* w = Open("");
    w->SetHint("Untitled1");
    bar->UpdateTaskCaptions();
    EXPECT_EQ(Button(w)->text(), "Untitled1");
    w->SetFileName("/www/new page.html");
    bar->UpdateTaskCaptions();
    EXPECT_EQ(Button(w)->text(), "new page.html");
    EXPECT_EQ(Button(w)->toolTip(), "/www/new page.html");
    // A button draws "&&" as "&"; a single "&" would underline the next letter and vanish.
    for (bool multiLine : {false, true}) {
        bar->SetMultiLine(multiLine);
        w->SetFileName("/www/R&D notes.html");
        bar->UpdateTaskCaptions();
        ASSERT_NE(bar->TaskButton(bar->TaskItems().front()), nullptr);
        EXPECT_EQ(bar->TaskButton(bar->TaskItems().front())->text(), "R&&D notes.html") << multiLine;
        // A tool tip has no mnemonics, so the path keeps its single ampersand.
        EXPECT_EQ(bar->TaskButton(bar->TaskItems().front())->toolTip(), "/www/R&D notes.html");
    }
}

TEST_F(TaskbarTest, SeparatorsGoWithTheirWindow)
{
    bar->UseSeparators = true;
    TTestDocumentWindow* a = Open("/www/a.html");
    Open("/www/b.html");
    // Two windows give two buttons and two separators; closing one must take both of its actions,
    // leaving 2 and not 3.
    EXPECT_EQ(bar->actions().size(), 4);
    a->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(bar->actions().size(), 2);
}

} // namespace
