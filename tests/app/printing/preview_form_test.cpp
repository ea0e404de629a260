// The preview window under the offscreen platform, driven with real mouse and key events.
#include "app/printing/preview_form.h"
#include "printing_fixture.h"
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>

using printfix::PrintFixture;

namespace previewform {

// Lays out a chosen number of text lines into pages, shows a preview form on them and checks zoom,
// paging, page jumps and dragging through the form's own widgets. Open builds the pages first and
// then the form that refers to them, and has to run before the other helpers, because both
// pointers are null until then. Choose and Send put input in, while View and Page read back the
// geometry in viewport pixels. The tests compare that geometry, the status texts and the action
// states after each step.
struct PreviewFormTest : PrintFixture {
    // Declared before form so that it is destroyed after it: the form is built on a reference to
    // these pages.
    std::unique_ptr<TPreviewPrinter> pages;
    std::unique_ptr<TPreviewForm> form;

    // A failed ASSERT leaves only this function, not the test that called it, so callers that go
    // on to use the window wrap the call in ASSERT_NO_FATAL_FAILURE.
    void Open(int lines = 200)
    {
        pages = std::make_unique<TPreviewPrinter>(&printer);
        Paginate(*pages, lines);
        form = std::make_unique<TPreviewForm>(*pages, nullptr);
        form->resize(1400, 900);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    QSize View() const { return form->ScrollBox1->viewport()->size(); }
    // The position is relative to the visible part of the scroll box, so it shifts with scrolling
    // and turns negative once the panel's corner has been scrolled out.
    QRect Page(QWidget* panel) const
    {
        return QRect(panel->mapTo(form->ScrollBox1->viewport(), QPoint(0, 0)), panel->size());
    }
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the signal
    // is emitted by hand after the index is set.
    void Choose(int entry)
    {
        form->ZoomBox->setCurrentIndex(entry);
        emit form->ZoomBox->activated(entry);
    }
    // Local and global positions are passed separately so that a test can let them disagree, as
    // they do when the widget itself moves under a resting mouse.
    void Send(QWidget* w, QEvent::Type type, QPoint local, QPoint global, Qt::MouseButton button,
              Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, QPointF(local), QPointF(global), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &event);
    }
};

} // namespace previewform

using previewform::PreviewFormTest;

TEST_F(PreviewFormTest, TheWindowIsNamedAfterTheCommandAndTheDocument)
{
    Open(5);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Print Preview"));
    pages->Title = QStringLiteral("/site/page.html");
    TPreviewForm named(*pages, nullptr);
    EXPECT_EQ(named.windowTitle(), QStringLiteral("Print Preview - /site/page.html"));
}

TEST_F(PreviewFormTest, LayoutOfEachZoom)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const double dpi = form->logicalDpiX();
    // Fit to size: the whole page with 10 to 20 pixels free above and below.
    Choose(TPreviewForm::zFitToSize);
    QRect page = Page(form->PagePanel);
    EXPECT_GE(page.top(), 10);
    EXPECT_LE(page.top(), 20);
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1: in a view 900 high,
    // a page whose bottom is 884 leaves 900 - 884 - 1 = 15 rows free.
    EXPECT_GE(View().height() - page.bottom() - 1, 10);
    EXPECT_LE(View().height() - page.bottom() - 1, 20);
    EXPECT_FALSE(form->PagePanel2->isVisible());
    EXPECT_TRUE(form->Act_FitPage->isChecked());
    // Two pages side by side, 20 pixels apart, both in the view.
    form->Act_TwoPages->trigger();
    const QRect left = Page(form->PagePanel), right = Page(form->PagePanel2);
    EXPECT_TRUE(form->PagePanel2->isVisible());
    EXPECT_EQ(right.left() - left.right() - 1, 20);
    EXPECT_EQ(right.size(), left.size());
    EXPECT_GE(left.left(), 10);
    EXPECT_LE(right.right(), View().width() - 10);
    EXPECT_LE(left.bottom(), View().height() - 10);
    // Fit to width: back to one page as wide as the view less 20.
    form->Act_FitWidth->trigger();
    EXPECT_TRUE(form->Act_OnePage->isChecked());
    EXPECT_FALSE(form->PagePanel2->isVisible());
    EXPECT_NEAR(form->PagePanel->width(), View().width() - 20, 1);
    EXPECT_TRUE(form->Act_FitWidth->isChecked());
    EXPECT_FALSE(form->Act_FitPage->isChecked());
    // The percentages.
    const std::pair<int, double> percents[] = {{TPreviewForm::z25, 0.25},  {TPreviewForm::z50, 0.5},
                                               {TPreviewForm::z75, 0.75},  {TPreviewForm::z100, 1.0},
                                               {TPreviewForm::z125, 1.25}, {TPreviewForm::z150, 1.5},
                                               {TPreviewForm::z200, 2.0},  {TPreviewForm::z300, 3.0},
                                               {TPreviewForm::z400, 4.0}};
    for (const auto& [entry, zoom] : percents) {
        Choose(entry);
        EXPECT_DOUBLE_EQ(form->Zoom(), zoom);
        // The page is 8.5 inches wide and the product is cut to whole pixels: at 96 dpi, 25% gives
        // 204 and 125% gives 1020.
        EXPECT_EQ(form->PagePanel->width(), int(dpi * zoom * 8.5)) << zoom;
        EXPECT_EQ(form->StatusPanels[1]->text(), QString("%1%").arg(int(zoom * 100))) << zoom;
    }
    // A custom zoom value of 150 is the factor 1.5.
    form->ApplyZoomOption(zoCustom, 150);
    EXPECT_DOUBLE_EQ(form->Zoom(), 1.5);
    // The box shows the custom entry although z150 stands for the same factor.
    EXPECT_EQ(form->ZoomBox->currentIndex(), TPreviewForm::zCustom);
    form->ApplyZoomOption(zoTwoPages, 100);
    EXPECT_TRUE(form->PagePanel2->isVisible());
}

TEST_F(PreviewFormTest, PagesStepWithKeysAndTheActionsFollow)
{
    const int perPage = LinesPerPage();
    // Two full pages and four lines over, which makes a short third page.
    ASSERT_NO_FATAL_FAILURE(Open(2 * perPage + 4));
    ASSERT_EQ(pages->PageCount(), 3);
    EXPECT_EQ(form->StatusPanels[0]->text(), "Page 1 of 3");
    EXPECT_FALSE(form->Act_PrevPage->isEnabled());
    EXPECT_TRUE(form->Act_NextPage->isEnabled());
    EXPECT_TRUE(form->Act_PageNum->isEnabled());
    QTest::keyClick(form.get(), Qt::Key_PageDown);
    EXPECT_EQ(form->StatusPanels[0]->text(), "Page 2 of 3");
    EXPECT_TRUE(form->Act_PrevPage->isEnabled());
    QTest::keyClick(form.get(), Qt::Key_PageDown);
    // One press more than there are pages: it has to stay on the last page.
    QTest::keyClick(form.get(), Qt::Key_PageDown);
    EXPECT_EQ(form->StatusPanels[0]->text(), "Page 3 of 3");
    EXPECT_FALSE(form->Act_NextPage->isEnabled());
    // Page indexes count from 0 while the status text counts from 1; comparing addresses shows
    // that the box draws the printer's own page, not a copy.
    EXPECT_EQ(form->PB1->Page, &pages->Page(2));
    // The page is drawn: its lines darken the white box.
    const QImage shown = form->PB1->grab().toImage();
    int dark = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            dark += qGray(shown.pixel(x, y)) < 128;
    EXPECT_GT(dark, 100);
    QTest::keyClick(form.get(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(form->CurrentPage(), 0);
    // Go to Page with its answer scripted.
    int asked = 0;
    // The value goes in and out counted from 1: page index 0 arrives as 1, and the answer 3 leads
    // to index 2. The lambda holds references to this test's locals, so it must not be called
    // after the test body ends.
    form->AskPage = [&](int count, int& value) {
        asked = count;
        EXPECT_EQ(value, 1);
        value = 3;
        return true;
    };
    form->Act_PageNum->trigger();
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(form->CurrentPage(), 2);
}

TEST_F(PreviewFormTest, OnePageDisablesPageNumberAndTheGoToFormTakesEnterAndEscape)
{
    ASSERT_NO_FATAL_FAILURE(Open(5));
    EXPECT_EQ(form->StatusPanels[0]->text(), "Page 1 of 1");
    EXPECT_FALSE(form->Act_PageNum->isEnabled());
    EXPECT_FALSE(form->Act_NextPage->isEnabled());
    for (const auto& [key, result] : {std::pair{Qt::Key_Return, int(QDialog::Accepted)},
                                      std::pair{Qt::Key_Escape, int(QDialog::Rejected)}}) {
        TGoPageForm go(nullptr);
        go.PageNum->setRange(1, 3);
        go.show();
        // Selected so that the typed digit replaces the number shown; beside a 1 it would make 12
        // or 21, both outside the range 1 to 3.
        go.PageNum->selectAll();
        QTest::keyClicks(go.PageNum, "2");
        QTest::keyClick(go.PageNum, key);
        EXPECT_EQ(go.result(), result);
        // The typed number stays after Escape too, so only result() tells whether it was accepted.
        EXPECT_EQ(go.PageNum->value(), 2);
    }
}

TEST_F(PreviewFormTest, ZoomClickAtThePageEdgeKeepsItMidViewAndTheClampsHold)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Choose(TPreviewForm::z100);
    const double before = form->Zoom();
    QTest::mouseClick(form->PB1, Qt::LeftButton, {}, QPoint(form->PB1->width() - 1, form->PB1->height() / 2));
    EXPECT_DOUBLE_EQ(form->Zoom(), before * 1.5);
    EXPECT_EQ(form->ZoomBox->currentIndex(), TPreviewForm::zCustom);
    const QRect page = Page(form->PagePanel);
    // The clicked point moves to the middle of the view, so the half to the right of the page edge
    // is empty and the scroll range has to reach beyond the page.
    EXPECT_NEAR(page.right(), View().width() / 2, 3);
    EXPECT_NEAR(page.center().y(), View().height() / 2, 3);
    QTest::mouseClick(form->PB1, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_DOUBLE_EQ(form->Zoom(), before);
    // Each left click multiplies by 1.5: from 1.0 the sixth would give 11.39 and is held at 10,
    // and the remaining six must not change it.
    for (int i = 0; i < 12; ++i)
        QTest::mouseClick(form->PB1, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_DOUBLE_EQ(form->Zoom(), 10.0);
    // Each right click divides by 1.5: from 10 the eleventh gives about 0.116, the twelfth would
    // fall below 0.1 and is held there. The click point lies close to the corner so that it still
    // hits the shrunken page.
    for (int i = 0; i < 20; ++i)
        QTest::mouseClick(form->PB1, Qt::RightButton, {}, QPoint(1, 1));
    EXPECT_DOUBLE_EQ(form->Zoom(), 0.1);
    EXPECT_GT(form->PagePanel->width(), 0);
}

TEST_F(PreviewFormTest, HandDragScrollsByTheMouseMoves)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Choose(TPreviewForm::z400);
    form->Act_HandCursor->trigger();
    QScrollBar* h = form->ScrollBox1->horizontalScrollBar();
    QScrollBar* v = form->ScrollBox1->verticalScrollBar();
    // Starting away from zero leaves both bars room to move either way.
    h->setValue(500);
    v->setValue(500);
    const QPoint start(300, 300), global(1000, 1000);
    Send(form->PB1, QEvent::MouseButtonPress, start, global, Qt::LeftButton, Qt::LeftButton);
    Send(form->PB1, QEvent::MouseMove, start - QPoint(40, 30), global - QPoint(40, 30), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(h->value(), 540);
    EXPECT_EQ(v->value(), 530);
    // The local position is back at the start while the global one is 60 left of it: 500 + 60 =
    // 560 shows that the drag is measured in global coordinates. Local ones would mislead, since
    // the page moves along with the scrolling.
    Send(form->PB1, QEvent::MouseMove, start, global - QPoint(60, 30), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(h->value(), 560);
    EXPECT_EQ(v->value(), 530);
    Send(form->PB1, QEvent::MouseButtonRelease, start, global, Qt::LeftButton, Qt::NoButton);
    // With the button released, a move of 100 pixels must leave the bars alone.
    Send(form->PB1, QEvent::MouseMove, start, global + QPoint(100, 100), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(h->value(), 560);
    // No zoom in hand mode.
    EXPECT_DOUBLE_EQ(form->Zoom(), 4.0);
}
