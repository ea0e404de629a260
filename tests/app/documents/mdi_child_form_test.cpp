/*
 * Puts document windows into a real QMdiArea and watches what they report to the counting host.
 * Activating a window makes it check its file and sends an update; the update's flag is true once
 * no document is left. Dropped files are passed to the host as plain paths.
 */
#include "document_window.h"
#include "settings/manual_options.h"
#include <QMdiArea>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct MdiChildTest : ::testing::Test {
    TManualOptions options{"/tmp/"};
    TCountingHost host;
    QMdiArea area;

    void SetUp() override
    {
        area.resize(640, 480);
        area.show();
        // Activation is what the tests count, so the area must be active before a window is
        // opened.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
    }
    TTestDocumentWindow* Open(const std::string& name)
    {
        auto* w = new TTestDocumentWindow(options, name);
        area.addSubWindow(w);
        w->show();
        area.setActiveSubWindow(w);
        return w;
    }
};

TEST_F(MdiChildTest, FileNameBecomesCaptionAndHint)
{
    TTestDocumentWindow* w = Open("/srv/www/index.html");
    EXPECT_EQ(w->windowTitle(), "/srv/www/index.html");
    EXPECT_EQ(w->Hint(), "/srv/www/index.html");
    EXPECT_EQ(w->ShortName(), "index.html");
}

TEST_F(MdiChildTest, ActivationChecksTheFileAndRefreshesTheMainWindow)
{
    TTestDocumentWindow* a = Open("/a.html");
    TTestDocumentWindow* b = Open("/b.html");
    EXPECT_EQ(a->Checks, 1);
    EXPECT_EQ(b->Checks, 1);
    QTest::mouseClick(a->widget(), Qt::LeftButton);
    EXPECT_EQ(area.activeSubWindow(), a);
    EXPECT_EQ(a->Checks, 2);
    // One update for each activation: a opened, b opened, a clicked. All are false because a
    // document was active each time.
    EXPECT_EQ(host.Updates, (std::vector<bool>{false, false, false}));
}

TEST_F(MdiChildTest, ClosingTheLastWindowRefreshesForNoDocument)
{
    TTestDocumentWindow* a = Open("/a.html");
    TTestDocumentWindow* b = Open("/b.html");
    host.Updates.clear();
    b->close();
    // Closing leaves the deletion to a posted event; sending it here makes the window really go
    // before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(std::count(host.Updates.begin(), host.Updates.end(), true), 0);
    a->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(area.subWindowList().isEmpty());
    ASSERT_FALSE(host.Updates.empty());
    EXPECT_TRUE(host.Updates.back());
}

TEST_F(MdiChildTest, DroppedFilesGoToTheMainWindow)
{
    TTestDocumentWindow* w = Open("/a.html");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/tmp/x.png")});
    const QPoint at = w->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The events are sent straight to the window, enter before drop as in a real drag, since
    // accepting the enter is what permits a drop.
    QCoreApplication::sendEvent(w, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &drop);
    EXPECT_EQ(host.Dropped, (std::vector<std::string>{"/tmp/x.png"}));
}

} // namespace
