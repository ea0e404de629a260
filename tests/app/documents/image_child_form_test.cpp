/*
 * Drives the picture window and its dialogs the way a user would: mouse, keys and menu actions go
 * in, and the labels, lists, clipboard, files and document are read back. The fixture writes small
 * generated pictures to a temporary folder and opens each one in a new window inside an MDI area,
 * while message boxes end up as recorded texts. A dialog run with exec() blocks the test body, so
 * WhenModal has to be called before the action that opens it. Windows read the fixture's options
 * live, so a setting changed after opening still takes effect, and a dialog's choice can be read
 * back from there.
 */
#include "app/documents/image_child_form.h"
#include "app/documents/image_tools.h"
#include "app/documents/imaging/picture_files.h"
#include "assist/colors/color_funcs.h"
#include "document_window.h"
#include "imaging/picture_fixtures.h"
#include "platform/gui/collapsible_band.h"
#include "settings/auto_options.h"
#include "settings/manual_options.h"
#include "test_support.h"
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <filesystem>
#include <map>

namespace {

using imgtest::TGifFrameSpec;

// Runs check on the modal dialog of type T as soon as it is shown (exec() is driven from a timer).
template <class T> void WhenModal(std::function<void(T*)> check)
{
    // The timer has no parent and frees itself only once a dialog of type T turns up. Until then
    // it polls every 10 ms, from whichever event loop is running, including the one inside exec().
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, check] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // Stop before calling check: check may wait with qWaitFor, which runs the event loop,
            // and a timer still ticking would enter check a second time. The timer is the sender
            // of the signal being handled, hence deleteLater instead of delete.
            timer->stop();
            timer->deleteLater();
            check(dialog);
        }
    });
    timer->start();
}

// Answers every box with Yes.
struct TYesDialogs : bmtest::TRecordingDialogs {
    int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int help) override
    {
        // The base call still records the text; only its answer is replaced.
        TRecordingDialogs::MessageDlg(text, type, buttons, help);
        return mrYes;
    }
};

struct ImageWindowTest : ::testing::Test {
    TManualOptions options{"/tmp/"};
    TAutoOptions autoOptions;
    TCountingHost host;
    bmtest::TRecordingDialogs dialogs;
    bmtest::TempDir dir;
    // Declared last and so destroyed first: the area takes its child windows with it while the
    // options they refer to still exist.
    QMdiArea area;

    void SetUp() override
    {
        area.resize(800, 600);
        area.show();
        // Focus and key events need an active window. A failed ASSERT in SetUp keeps the test body
        // from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
    }
    // The area owns the window through its subwindow, so tests must not delete it. A failed load
    // is only reported as a test failure; the window is returned all the same.
    TImageChildForm* Open(const std::string& file)
    {
        auto* w = new TImageChildForm(options, autoOptions);
        area.addSubWindow(w);
        w->show();
        area.setActiveSubWindow(w);
        EXPECT_TRUE(w->LoadFromFile(file));
        return w;
    }
    std::string Png(int width, int height)
    {
        // The name is fixed, so a second call in one test overwrites the first file. A test that
        // needs two pictures at once has to write one under another name.
        const std::string file = dir.file("p.png");
        bmtest::WriteFileBytes(file, imgtest::WritePng(imgtest::Pattern(width, height)));
        return file;
    }
    std::string Gif(int frames)
    {
        std::vector<TGifFrameSpec> specs;
        // Each frame covers the whole 4 x 2 picture, hence 8 pixels, and is filled with a single
        // index. The indexes run 1, 2, 3, 1, ... so neighbouring frames always differ.
        for (int i = 0; i < frames; ++i)
            specs.push_back({0, 0, 4, 2, std::vector<uint8_t>(8, uint8_t(1 + i % 3)), 2, 0, -1});
        const std::string file = dir.file("a.gif");
        bmtest::WriteFileBytes(file, imgtest::WriteGif(4, 2, specs));
        return file;
    }
    static QString Clipboard() { return QGuiApplication::clipboard()->text(); }
};

TEST_F(ImageWindowTest, AGIFShowsItsFramesInTheAnimationBandAndIsNotEditable)
{
    TImageChildForm* three = Open(Gif(3));
    EXPECT_EQ(three->Label_Frames->text(), "3");
    EXPECT_TRUE(three->MaxBandAnimated->Expanded());
    EXPECT_TRUE(three->MaxBandAnimated->isEnabled());
    EXPECT_FALSE(three->GetState() & StateBit(dsEditablePicture));
    EXPECT_EQ(three->Label_Size->text(), "4 x 2");
    // The animation moves on by itself.
    const int first = three->CurrentFrame();
    // qWaitFor keeps the event loop running, which a plain sleep would not, so the animation can
    // advance. It returns as soon as the frame changes; 2000 ms is only the upper limit.
    EXPECT_TRUE(QTest::qWaitFor([&] { return three->CurrentFrame() != first; }, 2000));

    // A single frame is no animation, so the band is collapsed and disabled, just as it is
    // disabled for a PNG.
    TImageChildForm* one = Open(Gif(1));
    EXPECT_FALSE(one->MaxBandAnimated->Expanded());
    EXPECT_FALSE(one->MaxBandAnimated->isEnabled());

    TImageChildForm* png = Open(Png(6, 4));
    EXPECT_TRUE(png->GetState() & StateBit(dsEditablePicture));
    EXPECT_FALSE(png->MaxBandAnimated->isEnabled());
    EXPECT_TRUE(png->Save());
    EXPECT_TRUE(png->MayClose());
    EXPECT_FALSE(png->GetState() & StateBit(dsModified));
}

TEST_F(ImageWindowTest, ALoadErrorSaysSoAndLeavesTheWindowAsItWas)
{
    // Built by hand because Open expects the load to succeed.
    auto* w = new TImageChildForm(options, autoOptions);
    area.addSubWindow(w);
    w->show();
    bmtest::WriteFileBytes(dir.file("bad.png"), "not a png");
    EXPECT_FALSE(w->LoadFromFile(dir.file("bad.png")));
    ASSERT_EQ(dialogs.Texts.size(), 1u);
    EXPECT_EQ(dialogs.Texts[0], "Can not load document!");
    // The window had no document before, so "as it was" means no image kind and no file name.
    EXPECT_EQ(w->Document().ImageKind(), ikNone);
    EXPECT_TRUE(w->FileName().empty());
}

TEST_F(ImageWindowTest, ClicksCollectPointsAndColoursAndTheRightButtonCopiesOne)
{
    TImageChildForm* w = Open(Png(40, 30));
    // The expected colour comes from the generator, not from the window. This works because PNG is
    // lossless and the same 40 x 30 pattern is built again.
    const std::string color = ColorToHTML(imgtest::Pattern(40, 30).PixelColor(10, 20));
    QTest::mouseMove(w->Image, QPoint(10, 20));
    EXPECT_EQ(w->Label_Coords->text(), "x=10 : y=20");
    EXPECT_EQ(w->Label_ColorHex->text().toStdString(), color);
    QTest::mouseClick(w->Image, Qt::RightButton, Qt::ControlModifier, QPoint(10, 20));
    EXPECT_EQ(Clipboard(), "10,20");
    QTest::mouseClick(w->Image, Qt::RightButton, Qt::NoModifier, QPoint(10, 20));
    EXPECT_EQ(Clipboard().toStdString(), color);
    // There was no left click: each of the two right clicks added its point to the list besides
    // copying.
    EXPECT_EQ(w->ListBox_Coords->count(), 2);
    EXPECT_EQ(w->ListBox_Colors->item(0)->text().toStdString(), color);
}

// The area element of the clicked pairs: "rect" takes all, "circle" the selected one.
TEST_F(ImageWindowTest, AreasFromTheClickedPairs)
{
    TImageChildForm* w = Open(Png(40, 30));
    QTest::mouseClick(w->Image, Qt::LeftButton, {}, QPoint(1, 2));
    QTest::mouseClick(w->Image, Qt::LeftButton, {}, QPoint(10, 10));
    // The indexes follow the menu order: 0 is circle, 1 is polygon, 2 is rect.
    const QList<QAction*> shapes = w->PopupAreas->actions();
    shapes[2]->trigger();
    EXPECT_EQ(Clipboard(), "<area shape=\"rect\" coords=\"1,2,10,10\" href=\"\" />");
    // The click below needs the list on screen, with its items laid out, for visualItemRect to
    // give a usable position.
    w->RAScrollMaxBand_Coords->SetExpanded(true);
    const QRect second = w->ListBox_Coords->visualItemRect(w->ListBox_Coords->item(1));
    // Item views take mouse events on their viewport, so a click sent to the list itself would
    // select nothing.
    QTest::mouseClick(w->ListBox_Coords->viewport(), Qt::LeftButton, {}, second.center());
    shapes[0]->trigger();
    EXPECT_EQ(Clipboard(), "<area shape=\"circle\" coords=\"10,10\" href=\"\" />");
    // Read when the action is triggered: the tag now ends in ">" instead of " />". The polygon
    // takes both pairs although the second is still selected.
    options.XMLTag_area = false;
    shapes[1]->trigger();
    EXPECT_EQ(Clipboard(), "<area shape=\"polygon\" coords=\"1,2,10,10\" href=\"\">");
    // Ctrl+C in the list copies the pairs; Delete removes the selected one.
    QTest::keyClick(w->ListBox_Coords, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clipboard(), "1,2,10,10");
    QTest::keyClick(w->ListBox_Coords, Qt::Key_Delete);
    EXPECT_EQ(w->ListBox_Coords->count(), 1);
}

TEST_F(ImageWindowTest, ListButtonsAskAndInform)
{
    TImageChildForm* w = Open(Png(40, 30));
    QTest::mouseClick(w->btn_copycoords, Qt::LeftButton);
    QTest::mouseClick(w->btn_copycolor, Qt::LeftButton);
    QTest::mouseClick(w->btn_clearcolors, Qt::LeftButton);
    EXPECT_EQ(dialogs.Texts, (std::vector<std::string>{"No coords found!", "No color selected!", "No color selected!"}));
    QTest::mouseClick(w->Image, Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseClick(w->Image, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseClick(w->btn_clearcoords, Qt::LeftButton); // nothing selected: asks; OK is no Yes
    EXPECT_EQ(dialogs.Texts.back(), "Clear coords-list?");
    EXPECT_EQ(w->ListBox_Coords->count(), 2);
    // Constructing it is enough: from here on it answers the boxes instead of the fixture's
    // recorder.
    TYesDialogs yes;
    QTest::mouseClick(w->btn_clearcoords, Qt::LeftButton);
    EXPECT_EQ(w->ListBox_Coords->count(), 0);
}

TEST_F(ImageWindowTest, TurnsMirrorsAndOneUndoThroughTheEditMenu)
{
    TImageChildForm* w = Open(Png(6, 4));
    const TBitmap24 first = w->Document().Picture();
    w->menu_edit_turn_left->trigger();
    EXPECT_EQ(w->Label_Size->text(), "4 x 6");
    EXPECT_TRUE(w->menu_edit_undo->isEnabled());
    EXPECT_TRUE(w->GetState() & StateBit(dsCanUndo));
    w->menu_edit_turn_left->trigger();
    w->menu_edit_mirrorh->trigger();
    // Two left turns make a half turn, and the two mirrors together make another, so the picture
    // comes back to its start. In the 6 x 4 picture, pixel (0,0) goes to (5,3) and the mirrors
    // bring it back to (0,0).
    const TBitmap24 beforeLast = w->Document().Picture();
    w->menu_edit_mirrorv->trigger();
    EXPECT_EQ(w->Document().Picture(), first);
    w->menu_edit_undo->trigger();
    EXPECT_EQ(w->Document().Picture(), beforeLast);
    // There is only one undo step: after four edits a single undo uses it up.
    EXPECT_FALSE(w->menu_edit_undo->isEnabled());
    EXPECT_FALSE(w->GetState() & StateBit(dsCanUndo));
}

TEST_F(ImageWindowTest, TheResizeDialogKeepsTheRatioAndTheWindowStoresItsChoice)
{
    TImageChildForm* w = Open(Png(400, 200));
    autoOptions.ResizeFilter = 9; // beyond the list: the first entry
    autoOptions.AspectRatio = true;
    // Armed first, because trigger() returns only after the dialog has closed.
    WhenModal<TPicResizeForm>([](TPicResizeForm* d) {
        EXPECT_EQ(d->cb_mode->currentIndex(), 0);
        EXPECT_EQ(d->cb_mode->count(), 7);
        EXPECT_TRUE(d->btn_ratio->isChecked());
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
        d->se_width->setFocus();
        // The ratio follows only edits made in the focused box; a loaded
        // machine may hand the focus over a little later.
        ASSERT_TRUE(QTest::qWaitFor([d] { return d->se_width->hasFocus(); }));
        d->se_width->selectAll();
        // Typed digit by digit, the width ends at 200, and 200 × 200 / 400 gives the height of
        // 100.
        QTest::keyClicks(d->se_width, "200");
        EXPECT_EQ(d->se_height->value(), 100);
        d->cb_mode->setCurrentIndex(5);
        QTest::mouseClick(d->btn_ok, Qt::LeftButton);
    });
    w->menu_edit_resize->trigger();
    EXPECT_EQ(w->Document().Width(), 200);
    EXPECT_EQ(w->Document().Height(), 100);
    EXPECT_EQ(w->Label_Size->text(), "200 x 100");
    EXPECT_EQ(autoOptions.ResizeFilter, 5);
    EXPECT_TRUE(w->menu_edit_undo->isEnabled());
}

TEST_F(ImageWindowTest, ResizeDialogFieldsFollowTheRatioOnlyWhenLocked)
{
    TPicResizeForm d;
    d.SetReferenceSize(400, 200);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    d.se_width->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&d] { return d.se_width->hasFocus(); }));
    d.se_width->selectAll();
    QTest::keyClicks(d.se_width, "300");
    EXPECT_EQ(d.se_height->value(), 200); // unlocked
    // A letter is rejected and leaves the number as it was.
    QTest::keyClicks(d.se_width, "x");
    EXPECT_EQ(d.se_width->value(), 300);
    QTest::mouseClick(d.btn_ratio, Qt::LeftButton);
    // Switching the lock on adjusts the height at once, without a new edit: 300 × 200 / 400 = 150.
    EXPECT_EQ(d.se_height->value(), 150);
    d.se_height->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&d] { return d.se_height->hasFocus(); }));
    d.se_height->selectAll();
    QTest::keyClicks(d.se_height, "25");
    // The ratio works from the height as well: 25 × 400 / 200 = 50.
    EXPECT_EQ(d.se_width->value(), 50);
    // 5 × 200 / 400 = 2.5 rounds to the even 2
    EXPECT_EQ(ProportionalSize(5, 200, 400), 2);
    // 3.5 rounds up to the even 4. Together with the 2.5 above, this rules out both cutting off
    // and always rounding halves up.
    EXPECT_EQ(ProportionalSize(7, 200, 400), 4);
    // A picture larger than the fields' usual limit keeps its size on OK.
    d.SetReferenceSize(3000, 2500);
    // The lock is still on, yet loading a new size must not let one box recalculate the other.
    EXPECT_EQ(d.se_width->value(), 3000);
    EXPECT_EQ(d.se_height->value(), 2500);
}

TEST_F(ImageWindowTest, SaveAsOfAGIFWritesAJPEGBesideItAndShowsIt)
{
    TImageChildForm* w = Open(Gif(2));
    autoOptions.JPEGQuality = 80;
    std::string asked;
    // The suggestion ends in .jpg, but the answer deliberately names the open GIF. The window then
    // appends .jpg, giving a.gif.jpg, so the source is not overwritten.
    w->AskSaveFileName = [&](const std::string& suggested) {
        asked = suggested;
        return dir.file("a.gif");
    };
    WhenModal<TSavePicForm>([](TSavePicForm* d) {
        EXPECT_EQ(d->tb_quality->value(), 80);
        // One page step is 10, so 80 becomes 70, which OK stores in the options.
        QTest::keyClick(d->tb_quality, Qt::Key_PageDown);
        QTest::mouseClick(d->btn_ok, Qt::LeftButton);
    });
    EXPECT_TRUE(w->SaveAs());
    EXPECT_EQ(asked, dir.file("a.jpg"));
    EXPECT_EQ(w->FileName(), dir.file("a.gif.jpg"));
    EXPECT_EQ(w->Document().ImageKind(), ikJPEG);
    EXPECT_EQ(w->Document().Width(), 4);
    EXPECT_EQ(autoOptions.JPEGQuality, 70);
    EXPECT_EQ(DecodeGIF(bmtest::ReadFileBytes(dir.file("a.gif"))).Frames.size(), 2u); // the GIF is untouched
}

TEST_F(ImageWindowTest, SaveAsAsksBeforeOverwritingAndReportsAFailedWrite)
{
    TImageChildForm* w = Open(Png(6, 4));
    bmtest::WriteFileBytes(dir.file("old.jpg"), "old");
    w->AskSaveFileName = [&](const std::string&) { return dir.file("old.jpg"); };
    WhenModal<TSavePicForm>([](TSavePicForm* d) { QTest::mouseClick(d->btn_ok, Qt::LeftButton); });
    EXPECT_TRUE(w->SaveAs());
    // The recorder's default answer, which does not count as Yes when clearing the coords list, is
    // enough here to overwrite.
    EXPECT_EQ(dialogs.Texts.back(), "File \"old.jpg\" exists. Overwrite it?");
    EXPECT_EQ(DecodeJPEG(bmtest::ReadFileBytes(dir.file("old.jpg"))).Width, 6);

    // The folder does not exist, so the file cannot be created. The window must then keep the name
    // from the last successful save.
    w->AskSaveFileName = [&](const std::string&) { return dir.file("missing/folder/x.jpg"); };
    WhenModal<TSavePicForm>([](TSavePicForm* d) { QTest::mouseClick(d->btn_ok, Qt::LeftButton); });
    EXPECT_FALSE(w->SaveAs());
    EXPECT_NE(dialogs.Texts.back().find("Cannot create file"), std::string::npos);
    EXPECT_EQ(w->FileName(), dir.file("old.jpg"));

    WhenModal<TSavePicForm>([](TSavePicForm* d) { QTest::mouseClick(d->btn_cancel, Qt::LeftButton); });
    EXPECT_FALSE(w->SaveAs());
}

TEST_F(ImageWindowTest, TheQualityPreviewShowsTheLastPositionAndFewerBytesAtLowerQuality)
{
    TSavePicForm d;
    d.SetOriginal(imgtest::Pattern(300, 200));
    d.tb_quality->setValue(90);
    d.show();
    // The preview is made in the background. Not being busy is not enough, as the preview shown
    // could belong to an earlier position, so the position is checked too.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d.Busy() && d.ShownPosition() == 90; }, 10000));
    const int64_t at90 = d.ShownSize();
    for (int i = 0; i < 8; ++i)
        QTest::keyClick(d.tb_quality, Qt::Key_PageDown); // 90 down to 10
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d.Busy() && d.ShownPosition() == 10; }, 10000));
    EXPECT_LT(d.ShownSize(), at90);
    EXPECT_EQ(d.Label_quality->text(), "10 %");
    EXPECT_TRUE(d.Label_size->text().endsWith(" Byte"));
    EXPECT_EQ(FormatByteCount(1234567), "1,234,567 Byte");
    EXPECT_EQ(FormatByteCount(999), "999 Byte");
}

TEST_F(ImageWindowTest, TheFilterDialogAppliesTheChosenAmount)
{
    TImageChildForm* w = Open(Png(6, 4));
    WhenModal<TFilterPreviewForm>([](TFilterPreviewForm* d) {
        EXPECT_EQ(d->windowTitle(), "Lightness");
        // The full amount turns every pixel white, whatever the pattern was, so the result can be
        // compared with a plain white picture.
        d->tb_amount->setValue(255);
        QTest::mouseClick(d->btn_ok, Qt::LeftButton);
    });
    w->menu_filter->actions()[1]->trigger();
    EXPECT_EQ(w->Document().Picture(), imgtest::Uniform(6, 4, 0xFFFFFF));
    EXPECT_TRUE(w->menu_edit_undo->isEnabled());
}

TEST_F(ImageWindowTest, CancelDuringALongFilterClosesAtOnceAndKeepsThePicture)
{
    bmtest::WriteFileBytes(dir.file("big.png"), imgtest::WritePng(imgtest::Pattern(1500, 1500)));
    TImageChildForm* w = Open(dir.file("big.png"));
    const TBitmap24 first = w->Document().Picture();
    // The handler takes the filter number from the action's data, so an action outside the menu
    // can start it.
    QAction blur(QStringLiteral("Blur"));
    blur.setData(5); // split blur 256 times
    WhenModal<TFilterPreviewForm>([](TFilterPreviewForm* d) {
        d->tb_amount->setValue(255);
        // Must hold, or Cancel would not interrupt anything. With 1500 x 1500 pixels and 256
        // passes, the work cannot be over right after the amount is set.
        EXPECT_TRUE(d->Busy());
        QTest::mouseClick(d->btn_cancel, Qt::LeftButton);
    });
    w->menu_filterClick(&blur);
    EXPECT_EQ(w->Document().Picture(), first);
    EXPECT_FALSE(w->menu_edit_undo->isEnabled());
}

TEST_F(ImageWindowTest, TheSidePanelIsFullOrCollapsed)
{
    // Whatever width is asked for, the result is 150 or 1: 20 still collapses the panel, 21
    // already opens it fully.
    EXPECT_EQ(TImageChildForm::dfsSplitter1CanResize(21), 150);
    EXPECT_EQ(TImageChildForm::dfsSplitter1CanResize(20), 1);
    EXPECT_EQ(TImageChildForm::dfsSplitter1CanResize(120), 150);
    TImageChildForm* w = Open(Png(6, 4));
    // Handle 1 lies between the first two widgets; Qt keeps handle 0 hidden.
    QSplitterHandle* handle = w->dfsSplitter1->handle(1);
    const QPoint middle = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, middle);
    QTest::mouseMove(handle, middle + QPoint(60, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, middle + QPoint(60, 0));
    // Either width will do; what must not happen is that the drag leaves the panel somewhere in
    // between.
    EXPECT_TRUE(w->PanelRight->width() == 150 || w->PanelRight->width() == 1) << w->PanelRight->width();
}

} // namespace

namespace {

TEST_F(ImageWindowTest, TheSliderMarksThePositionWhosePreviewIsShown)
{
    TSavePicForm d;
    d.SetOriginal(imgtest::Pattern(60, 40));
    d.tb_quality->setValue(90);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d.Busy() && d.ShownPosition() == 90; }, 10000));
    EXPECT_EQ(d.tb_quality->SelEnd(), 90);
    const QColor mark = d.tb_quality->palette().color(QPalette::Highlight);
    // The mark's triangle stands under the groove at the shown position, and nowhere else along it.
    auto markAt = [&](int x) {
        // Draws the slider into an image and searches column x from the middle down, so the same
        // colour in the upper half does not count.
        const QImage picture = d.tb_quality->grab().toImage();
        for (int y = picture.height() / 2; y < picture.height(); ++y)
            if (picture.pixelColor(x, y) == mark)
                return true;
        return false;
    };
    // Kept now because SelEndPixel moves along with the mark; the last check needs the old place
    // to show that the mark has left it.
    const int at90 = d.tb_quality->SelEndPixel();
    EXPECT_TRUE(markAt(at90));
    for (int i = 0; i < 8; ++i)
        QTest::keyClick(d.tb_quality, Qt::Key_PageDown);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d.Busy() && d.ShownPosition() == 10; }, 10000));
    EXPECT_EQ(d.tb_quality->SelEnd(), 10);
    EXPECT_TRUE(markAt(d.tb_quality->SelEndPixel()));
    EXPECT_FALSE(markAt(at90));
}

TEST_F(ImageWindowTest, TheReloadQuestionWritesItsTimesDayFirstAndTheBandsAreKept)
{
    const std::string file = Png(4, 3);
    std::map<std::string, bool> bands;
    TImageChildForm* w = Open(file);
    w->KeepBandStates(bands);
    QTest::mouseClick(w->RAScrollMaxBand_Color->Header(), Qt::LeftButton);
    EXPECT_FALSE(w->RAScrollMaxBand_Color->Expanded());
    // Only the band that was clicked is stored, under its object name. Bands missing from the map
    // keep their own state, as the Coords band shows below.
    EXPECT_EQ(bands, (std::map<std::string, bool>{{"RAScrollMaxBand_Color", false}}));
    auto* next = new TImageChildForm(options, autoOptions);
    next->KeepBandStates(bands);
    EXPECT_FALSE(next->RAScrollMaxBand_Color->Expanded()) << "the next window takes the stored state";
    EXPECT_TRUE(next->RAScrollMaxBand_Coords->Expanded());
    // Never added to the area, so nothing else owns it.
    delete next;

    // Moving the file time 60 seconds on makes the file look changed outside without waiting or
    // rewriting it.
    const auto later = std::filesystem::last_write_time(file) + std::chrono::seconds(60);
    std::filesystem::last_write_time(file, later);
    dialogs.Answer = mrCancel;
    w->CheckOutsideChange();
    ASSERT_EQ(dialogs.Texts.size(), 1u);
    // The times differ on every run, so only the digit groups and separators are matched, and the
    // $ requires them at the end of the text.
    const QRegularExpression times(R"(\(Opened: \d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d, Saved: \d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\)$)");
    EXPECT_TRUE(times.match(QString::fromStdString(dialogs.Texts[0])).hasMatch()) << dialogs.Texts[0];
}

} // namespace
