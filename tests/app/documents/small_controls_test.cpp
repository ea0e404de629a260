/*
 * Tests the small windows and controls by themselves, mostly through real key presses and mouse
 * clicks on a shown window, then by reading the public widgets. Image lists made of coloured
 * squares feed the button and icon tests, and a recorder stands in for the browser where a click
 * opens an address. Windows are waited for before they get input. The splash tests share one
 * global form, so each closes it and delivers its deferred deletion before it ends.
 */
#include "app/documents/icon_display.h"
#include "app/documents/imglist_buttons.h"
#include "app/documents/info_form.h"
#include "app/documents/small_dialogs.h"
#include "app/documents/splash_form.h"
#include "platform/gui/image_list.h"
#include "platform/gui/url_opener.h"
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// The hues step by 40 so that neighbouring images differ; a hue must stay below 360, so the count
// may be at most 9.
TImageList Squares(int size, int count)
{
    TImageList list(size, size);
    for (int i = 0; i < count; ++i) {
        QPixmap p(size, size);
        p.fill(QColor::fromHsv(i * 40, 200, 200));
        list.Add(p);
    }
    return list;
}

// Records the addresses handed to the browser while it lives.
struct TBrowserRecorder {
    // The receiver captures this object, so it must stay where it was made. The one it replaces is
    // kept and put back by the destructor, while the members still exist.
    TBrowserRecorder()
        : previous(SetUrlReceiver([this](const QUrl& url) {
              Opened.push_back(url.toString().toStdString());
              return true;
          }))
    {
    }
    ~TBrowserRecorder() { SetUrlReceiver(previous); }
    // Must stay declared before the next member, whose initialiser installs the receiver that
    // writes into this list.
    std::vector<std::string> Opened;
    TUrlReceiver previous;
};

TEST(ImageListButtons, GlyphOnlyForAnIndexInsideTheList)
{
    // The buttons are handed its address, so it is declared first and outlives them.
    const TImageList images = Squares(16, 3);
    TImglistSpeedButton speed;
    TImgListBitBtn bit;
    EXPECT_TRUE(speed.autoRaise());
    speed.SetImages(&images);
    bit.SetImages(&images);
    struct Case { int index; bool glyph; };
    // With three images the valid indexes are 0 to 2, and 3 is the first one past the end. Going
    // from 0 to 3 also checks that a glyph already shown is taken away.
    for (const Case& c : {Case{5, false}, Case{-1, false}, Case{2, true}, Case{0, true}, Case{3, false}}) {
        speed.SetImageIndex(c.index);
        bit.SetImageIndex(c.index);
        EXPECT_EQ(speed.HasGlyph(), c.glyph) << c.index;
        EXPECT_EQ(bit.HasGlyph(), c.glyph) << c.index;
    }
    speed.SetImages(nullptr);
    EXPECT_FALSE(speed.HasGlyph());
    // A standard kind keeps its own glyph whatever the list says.
    bit.SetKind(bkOK);
    // Index 7 lies outside the list, yet the glyph of the OK kind stays. Back at the custom kind
    // the index counts again and the glyph goes.
    bit.SetImageIndex(7);
    EXPECT_TRUE(bit.HasGlyph());
    bit.SetKind(bkCustom);
    EXPECT_FALSE(bit.HasGlyph());
}

TEST(PageControlEx, PageFillsTheControl)
{
    TPageControlEx pages;
    auto* page = new QWidget;
    pages.addTab(page, QStringLiteral("One"));
    pages.resize(300, 200);
    pages.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pages));
    // The page's place is taken in the control's coordinates. QRect's right and bottom are the
    // last pixels inside, so a width of 300 gives 299.
    const QRect r(page->mapTo(&pages, QPoint(0, 0)), page->size());
    EXPECT_EQ(r.left(), 0);
    EXPECT_EQ(r.right(), pages.width() - 1);
    EXPECT_EQ(r.bottom(), pages.height() - 1);
}

TEST(IconGridLayout, RowsAndCentring)
{
    // Cells are 40 by 40. A width of 100 holds 100 / 40 = 2 a row, so 5 icons take 3 rows and a
    // height of 3 * 40 + 1 = 121. A lone icon starts at (100 - 40) / 2 = 30, whereas a full row
    // leaves its spare 20 pixels at the right.
    struct Case { int width, count, perRow, height; int firstX; };
    const Case cases[] = {
        {100, 5, 2, 3 * 40 + 1, 0},  // three rows
        {100, 1, 2, 40 + 1, 30},     // one icon, centred
        {100, 2, 2, 40 + 1, 0},      // a full row starts at the left
        {30, 3, 1, 3 * 40 + 1, 0},   // narrower than a cell: still one per row
        {200, 0, 5, 40 + 1, 0},      // no icons: one row high
    };
    for (const Case& c : cases) {
        const TIconGridLayout layout = LayOutIconGrid(c.width, 40, 40, c.count);
        EXPECT_EQ(layout.PerRow, c.perRow) << c.width << "/" << c.count;
        EXPECT_EQ(layout.Height, c.height) << c.width << "/" << c.count;
        ASSERT_EQ(int(layout.Cells.size()), c.count);
        // With no icons there is no first cell to look at.
        if (c.count) {
            EXPECT_EQ(layout.Cells[0].x(), c.firstX) << c.width << "/" << c.count;
        }
    }
    const TIconGridLayout three = LayOutIconGrid(100, 40, 40, 5);
    // Icon 4 is the first in the third row: y = 2 * 40 + 1 = 81. It starts at x = 0, since a
    // part-filled last row below full ones is not centred.
    EXPECT_EQ(three.Cells[4], QPoint(0, 81));
    EXPECT_EQ(three.Cells[3], QPoint(40, 41));
}

TEST(IconDisplay, HeightFollowsTheIconsAndIndexIsChecked)
{
    const TImageList images = Squares(32, 2);
    TIconDisplay display;
    int resized = 0;
    // Set before the size, the images and the icons change, so that the height changes they cause
    // are counted.
    display.OnResize = [&] { ++resized; };
    display.resize(100, 10);
    display.SetImages(&images); // 32 + 2 x 4 = 40-pixel cells
    for (int i = 0; i < 5; ++i)
        display.AddIcon({i % 2, "icon " + std::to_string(i)});
    // Two 40-pixel cells fit in a width of 100, so five icons need three rows: 3 * 40 + 1.
    EXPECT_EQ(display.height(), 121);
    EXPECT_GT(resized, 0);
    // Index 4 is the last of five icons. The two calls after it, one past the end and one below
    // -1, are ignored and leave 4 selected; -1 itself is accepted and means none.
    display.SetItemIndex(4);
    display.SetItemIndex(5);
    display.SetItemIndex(-2);
    EXPECT_EQ(display.ItemIndex(), 4);
    display.SetItemIndex(-1);
    EXPECT_EQ(display.ItemIndex(), -1);
    // A negative padding is refused and the 4 pixels in force stay.
    display.SetPadding(-1);
    EXPECT_EQ(display.Padding(), 4);
    display.SetPadding(0); // 32-pixel cells: three a row, two rows
    EXPECT_EQ(display.height(), 2 * 32 + 1);
}

// The images are declared before the picker, which points to them, and so are destroyed after it.
// The counter tells how often the picker announced that it was hidden.
struct IconPickerTest : ::testing::Test {
    TImageList images = Squares(32, 3);
    int hides = 0;
    TIconSelForm picker;
    void SetUp() override
    {
        QObject::connect(&picker, &TIconSelForm::hidden, [this] { ++hides; });
        picker.IconDisplay->SetImages(&images);
        // The three icons share image 0, so the tests tell them apart by index and text.
        for (const char* text : {"HTML", "PHP", "CSS"})
            picker.IconDisplay->AddIcon({0, text});
        picker.show();
        picker.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&picker));
    }
};

TEST_F(IconPickerTest, KeysWalkTheIconsAroundAndOthersHide)
{
    struct Step { Qt::Key key; int selected; const char* text; };
    // The steps form a chain, each starting from the selection the last one left, the first from
    // none. J and L go back and K and H go forward, around the ends: J from 0 gives 2, K from 2
    // gives 0. Changing one row changes what the rows after it must expect.
    const Step steps[] = {
        {Qt::Key_J, 2, "CSS"}, {Qt::Key_K, 0, "HTML"}, {Qt::Key_H, 1, "PHP"},
        {Qt::Key_L, 0, "HTML"}, {Qt::Key_J, 2, "CSS"}, {Qt::Key_K, 0, "HTML"},
    };
    for (const Step& s : steps) {
        QTest::keyClick(&picker, s.key);
        EXPECT_EQ(picker.IconDisplay->ItemIndex(), s.selected);
        EXPECT_EQ(picker.PanelSel->text().toStdString(), s.text);
        EXPECT_TRUE(picker.isVisible());
    }
    QTest::keyClick(&picker, Qt::Key_Escape);
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(hides, 1);
}

TEST_F(IconPickerTest, NoneSelectedKGoesToTheFirstAndReleasingCtrlHides)
{
    EXPECT_EQ(picker.IconDisplay->height(), 41); // one row of 40-pixel cells at the picker's width
    // The picker is as high as its icons and the text panel together, with 4 pixels over.
    EXPECT_EQ(picker.height(), picker.IconDisplay->height() + picker.PanelSel->sizeHint().height() + 4);
    // K released while Ctrl is still held.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_K, Qt::ControlModifier);
    // Only the release is sent, without a press, so it is the release of K that moves the
    // selection, here from none to 0.
    QCoreApplication::sendEvent(&picker, &release);
    EXPECT_EQ(picker.IconDisplay->ItemIndex(), 0);
    EXPECT_TRUE(picker.isVisible());
    // Letting go of Ctrl ends the choice, and the icon picked before stays selected.
    QTest::keyRelease(&picker, Qt::Key_Control);
    EXPECT_FALSE(picker.isVisible());

}

TEST(GoLineForm, EnterTakesTheLineEscapeCancels)
{
    // Escape gives Rejected but leaves the typed 7 in the box, so a caller must look at the result
    // of exec() before it takes the line.
    struct Case { const char* typed; Qt::Key close; int result; int line; };
    // A line beyond the range cannot be typed: the second 9 is refused.
    for (const Case& c : {Case{"25", Qt::Key_Return, QDialog::Accepted, 25},
                          Case{"99", Qt::Key_Enter, QDialog::Accepted, 9},
                          Case{"7", Qt::Key_Escape, QDialog::Rejected, 7}}) {
        TGoLineForm form;
        form.LineNum->setRange(1, 50);
        form.LineNum->setValue(10);
        // exec() blocks until the dialog closes, so the keys are queued beforehand and run once
        // its event loop starts. Selecting all makes the typed digits replace the 10.
        QTimer::singleShot(0, &form, [&] {
            form.LineNum->setFocus();
            form.LineNum->selectAll();
            QTest::keyClicks(form.LineNum, c.typed);
            QTest::keyClick(form.LineNum, c.close);
        });
        EXPECT_EQ(form.exec(), c.result) << c.typed;
        EXPECT_EQ(form.LineNum->value(), c.line) << c.typed;
    }
}

TEST(FontDlgForm, ListOfAtMostThreeNames)
{
    TFontDlgForm form;
    // Names are split at commas and trimmed. The blank after the last comma gives no entry, while
    // an empty name between two commas, as in the next list, is kept as one.
    form.SetFontList(" Arial , Verdana, ");
    EXPECT_EQ(form.ListBox->count(), 2);
    EXPECT_EQ(form.GetFontList(), "Arial, Verdana");
    form.SetFontList("Arial,,Helvetica");
    EXPECT_EQ(form.GetFontList(), "Arial, , Helvetica");
    form.SetFontList("");
    EXPECT_EQ(form.ListBox->count(), 0);

    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The edit text can be set only in an editable box; this way the names need not be fonts
    // installed on the machine.
    form.CB_Fonts->setEditable(true);
    for (const char* name : {"Georgia", "Tahoma", "Courier"}) {
        form.CB_Fonts->setEditText(QString::fromLatin1(name));
        QTest::mouseClick(form.btn_plus, Qt::LeftButton);
    }
    EXPECT_EQ(form.GetFontList(), "Georgia, Tahoma, Courier");
    form.CB_Fonts->setEditText(QStringLiteral("Times"));
    QTest::mouseClick(form.btn_plus, Qt::LeftButton); // none selected: the third is replaced
    EXPECT_EQ(form.GetFontList(), "Georgia, Tahoma, Times");
    // With three names in the list and a row selected, plus replaces that row and not the last.
    form.ListBox->setCurrentRow(0);
    form.CB_Fonts->setEditText(QStringLiteral("Serif"));
    QTest::mouseClick(form.btn_plus, Qt::LeftButton);
    EXPECT_EQ(form.GetFontList(), "Serif, Tahoma, Times");
    form.ListBox->setCurrentRow(1);
    QTest::mouseClick(form.btn_minus, Qt::LeftButton);
    EXPECT_EQ(form.GetFontList(), "Serif, Times");
}

TEST(EsiDateForm, SamplesAndCommentFollowThePattern)
{
    TEsiDateForm form;
    // A fixed clock makes the samples predictable; the year is a leap year, so the later dates
    // have to count 29 February.
    form.Now = [] { return QDateTime(QDate(2024, 2, 27), QTime(13, 5, 9)); };
    ASSERT_EQ(form.lb_templatepattern->count(), 21);
    EXPECT_EQ(form.lb_templatepattern->item(7)->text(), "mm\"/\"dd\"/\"yyyy");
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QListWidgetItem* item = form.lb_templatepattern->item(2);
    // The item's rectangle is in the viewport's coordinates, so the click must go to the viewport
    // and not to the list.
    QTest::mouseClick(form.lb_templatepattern->viewport(), Qt::LeftButton, Qt::NoModifier,
                      form.lb_templatepattern->visualItemRect(item).center());
    EXPECT_EQ(form.Edit_Pattern->text(), "dd.mm.yyyy");
    EXPECT_EQ(form.Label_Sample->text(), "27.02.2024");
    // 27 + 15 is day 42 of February, less 29 gives 13 March; the .253 adds about six hours to
    // 13:05 and stays within the day.
    EXPECT_EQ(form.Label_Sample15->text(), "13.03.2024"); // 15.253 days later, across 29 February
    // Thirty whole days would give 28.03; the date is one later because the offset added to 13:05
    // runs past midnight.
    EXPECT_EQ(form.Label_sample30->text(), "29.03.2024");
    form.Edit_Pattern->clear();
    QTest::keyClicks(form.Edit_Pattern, "mm\"/\"dd hh:nn");
    EXPECT_EQ(form.Label_Sample->text(), "02/27 13:05");
    // The quotes around the slash are dropped in the sample, but the comment keeps the pattern
    // just as it was typed.
    EXPECT_EQ(form.GetEsiText(), "<!--esi date=\"mm\"/\"dd hh:nn\"-->02/27 13:05<!--/esi date-->");
}

TEST(EsiLHostForm, ButtonsOpenOnlyWebAddresses)
{
    TBrowserRecorder browser;
    TEsiLHostForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Blank text and a path to a local program must open nothing; the http and https addresses
    // further down go through, in the order of the clicks.
    form.Label_URL->setText(QStringLiteral("  "));
    QTest::mouseClick(form.btn_urlold, Qt::LeftButton);
    form.Cb_Urls->setEditText(QStringLiteral("/usr/bin/xterm"));
    QTest::mouseClick(form.btn_urlnew, Qt::LeftButton);
    EXPECT_TRUE(browser.Opened.empty());
    form.Label_URL->setText(QStringLiteral("http://localhost/site/"));
    QTest::mouseClick(form.btn_urlold, Qt::LeftButton);
    form.Cb_Urls->setEditText(QStringLiteral("https://dev.example.org/"));
    QTest::mouseClick(form.btn_urlnew, Qt::LeftButton);
    EXPECT_EQ(browser.Opened, (std::vector<std::string>{"http://localhost/site/", "https://dev.example.org/"}));
}

TEST(SplashForm, StatusAfterCloseGoesNowhere)
{
    // Without a splash the call does nothing; it neither makes one nor keeps the text, as the
    // "..." below shows.
    TSplashForm::SetStatus("before");
    EXPECT_EQ(SplashForm(), nullptr);
    TSplashForm::ShowSplash();
    ASSERT_NE(SplashForm(), nullptr);
    EXPECT_TRUE(SplashForm()->isVisible());
    EXPECT_EQ(SplashForm()->LabelSplash->text(), "...");
    TSplashForm::SetStatus("Loading schemes");
    EXPECT_EQ(SplashForm()->LabelSplash->text(), "Loading schemes");
    TSplashForm::StartCloseTimer();
    EXPECT_TRUE(SplashForm()->Timer->isActive());
    EXPECT_EQ(SplashForm()->Timer->interval(), 250);
    SplashForm()->close();
    // Closing alone leaves the object to a deferred deletion. No event loop runs here, so the
    // event is delivered by hand, after which SplashForm() gives null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(SplashForm(), nullptr);
    TSplashForm::SetStatus("after");
    TSplashForm::StartCloseTimer();
    EXPECT_EQ(SplashForm(), nullptr);
}

// A box shown while the splash stands is kept above it (transient for it, on top as it is); once the splash
// is gone, boxes are left as they are.
TEST(SplashForm, ABoxShownWhileItStandsIsKeptAboveIt)
{
    TSplashForm::ShowSplash();
    TSplashForm* splash = SplashForm();
    ASSERT_NE(splash, nullptr);
    QDialog box;
    box.setModal(true);
    box.show();
    // The native window exists only once the box has been shown, and the parent and the flag are
    // read from it.
    ASSERT_NE(box.windowHandle(), nullptr);
    EXPECT_EQ(box.windowHandle()->transientParent(), splash->windowHandle());
    EXPECT_TRUE(box.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    box.hide();
    QWidget plain; // a window that is no box stays as it is
    plain.show();
    EXPECT_EQ(plain.windowHandle()->transientParent(), nullptr);
    splash->close();
    // The splash must really be gone before the next box is shown, or that box would still be tied
    // to it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(SplashForm(), nullptr);
    QDialog later;
    later.show();
    EXPECT_FALSE(later.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(later.windowHandle()->transientParent(), nullptr);
}

// A move without buttons, as mouse tracking delivers it.
void MoveMouseOver(QWidget* widget)
{
    // The event goes straight to the widget, so the real pointer stays where it is and no enter or
    // leave events come with it.
    const QPointF at = QRectF(widget->rect()).center();
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
}

TEST(InfoForm, LinkColoursOpensAndTheBoxCloses)
{
    TBrowserRecorder browser;
    TInfoForm box;
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    MoveMouseOver(box.Label8);
    EXPECT_EQ(box.Label8->palette().color(QPalette::WindowText), QColor(0, 0, 0x80));
    // Moving on to the picture gives the link the box's ordinary text colour again.
    MoveMouseOver(box.ImageInfo);
    EXPECT_EQ(box.Label8->palette().color(QPalette::WindowText), box.palette().color(QPalette::WindowText));
    QTest::mouseClick(box.Label8, Qt::LeftButton);
    EXPECT_EQ(browser.Opened, (std::vector<std::string>{TInfoForm::kHomepage}));
    QTest::mouseClick(box.ImageInfo, Qt::LeftButton);
    EXPECT_FALSE(box.isVisible());
    // The click only hid the box, so the same object is shown again to try the Return key.
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_FALSE(box.isVisible());
}

} // namespace
