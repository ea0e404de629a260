/*
 * Shows a printer's pages in a dialog with page, zoom and drag commands. The zoom box's entry and
 * zoom_ are the input of Layout, which turns them into a scale, sizes and places the page panels
 * and ends in GoToPage. GoToPage limits page_, hands the page pointers to the two boxes and
 * refreshes the status text and commands; the boxes then draw their page when painted. page_
 * counts from 0, the numbers shown from 1. Code that sets the zoom box must call Layout itself,
 * since the box triggers it just for a user's choice.
 */
#include "preview_form.h"
#include "platform/codepage.h"
#include "platform/dialog_service.h"
#include "settings/phrase_lookup.h"
#include "settings/ui/form_placement.h"
#include "settings/ui/phrase_translator.h"
#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

namespace {

QString T(const char* english) { return BytesToQString(Phrases().Translate(english)); }

// Beyond these the panel outgrows what a widget may be, and near 0 the page has no width to centre on.
constexpr double kMinZoom = 0.1, kMaxZoom = 10.0;

// The scales of the zoom box's "25%" to "400%" entries in the same order; Layout takes them by
// entry - z25, so a change to one list needs the same change in the other.
const double kPercentZooms[] = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};

void SetBackground(QWidget* widget, QPalette::ColorRole role)
{
    // Automatic filling paints with the Window colour by default, so the wanted role's colour is
    // copied into that role of the widget's own palette.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, palette.color(role));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

TPreviewPageBox::TPreviewPageBox(QWidget* parent) : QWidget(parent) {}

void TPreviewPageBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The paper is painted first, so a box without a page shows a blank white sheet. The page is
    // fitted to the whole box, so the box's size alone sets the scale.
    painter.fillRect(rect(), Qt::white);
    if (Page) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        Page->PlayInto(painter, QRectF(rect()));
    }
}

// Asks for a page number counted from 1. The range and the starting value are left to the caller,
// which must set them before exec.
TGoPageForm::TGoPageForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GoPageForm"));
    setWindowTitle(T(Phrase("Go to Page Number")));
    setWindowFlag(Qt::Tool);
    auto* layout = new QVBoxLayout(this);
    PageNum = new QSpinBox(this);
    PageNum->setObjectName(QStringLiteral("PageNum"));
    layout->addWidget(PageNum);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(T(Phrase("&Ok")), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(T(Phrase("&Cancel")), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    WidenForTitle(*this);
}

TPreviewForm::TPreviewForm(TPreviewPrinter& printer, QWidget* parent) : QDialog(parent), printer_(printer)
{
    setObjectName(QStringLiteral("PreviewForm"));
    // The command's name and the document it shows, as the window list and the task bar name it.
    QString title = T(Phrase("Print Preview"));
    if (!printer.Title.isEmpty())
        title += QStringLiteral(" - ") + printer.Title;
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    layout->addWidget(ToolBar);
    // Adds a command to the toolbar in call order. The hover handler looks up the hint label when
    // it runs, so the labels may be created further down; it shows "&Print" as "Print".
    auto action = [this](const char* name, const QString& caption) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        ToolBar->addAction(a);
        // The hint panel names the command under the mouse.
        connect(a, &QAction::hovered, this, [this, a] { StatusPanels[2]->setText(QString(a->text()).remove('&')); });
        return a;
    };
    Act_Print = action("Act_Print", T(Phrase("&Print")));
    Act_PrevPage = action("Act_PrevPage", T(Phrase("Previous page")));
    Act_NextPage = action("Act_NextPage", T(Phrase("Next page")));
    Act_PageNum = action("Act_PageNum", T(Phrase("Go to page")));
    ToolBar->addSeparator();
    Act_FitPage = action("Act_FitPage", T(Phrase("Fit to size")));
    Act_FitWidth = action("Act_FitWidth", T(Phrase("Fit to width")));
    Act_ZoomCursor = action("Act_ZoomCursor", T(Phrase("Zoom")));
    Act_HandCursor = action("Act_HandCursor", T(Phrase("Hand")));
    Act_OnePage = action("Act_OnePage", T(Phrase("One page")));
    Act_TwoPages = action("Act_TwoPages", T(Phrase("Two pages")));
    ZoomBox = new QComboBox(this);
    ZoomBox->setObjectName(QStringLiteral("ZoomBox"));
    ZoomBox->setEditable(false);
    ZoomBox->addItems({T(Phrase("Fit to size")), T(Phrase("Fit to width")), T(Phrase("Custom")), "25%", "50%", "75%",
                       "100%", "125%", "150%", "200%", "300%", "400%"});
    ToolBar->addWidget(ZoomBox);
    ToolBar->addSeparator();
    Act_Close = action("Act_Close", T(Phrase("Close")));

    auto group = [this](QAction* a, QAction* b, QActionGroup::ExclusionPolicy policy) {
        auto* g = new QActionGroup(this);
        g->setExclusionPolicy(policy);
        for (QAction* x : {a, b}) {
            x->setCheckable(true);
            g->addAction(x);
        }
    };
    // Both fits may be off, as with a percent or custom zoom. Clicking the checked one unchecks
    // it, but its handler then runs Layout, which checks it again.
    group(Act_FitPage, Act_FitWidth, QActionGroup::ExclusionPolicy::ExclusiveOptional);
    group(Act_ZoomCursor, Act_HandCursor, QActionGroup::ExclusionPolicy::Exclusive);
    group(Act_OnePage, Act_TwoPages, QActionGroup::ExclusionPolicy::Exclusive);
    Act_ZoomCursor->setChecked(true);
    Act_OnePage->setChecked(true);

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    // Layout sizes the container itself; a resizable one would be stretched by the scroll area
    // instead.
    ScrollBox1->setWidgetResizable(false);
    ContainPanel = new QWidget;
    ContainPanel->setObjectName(QStringLiteral("ContainPanel"));
    SetBackground(ContainPanel, QPalette::Dark);
    auto panel = [this](const char* name, const char* box, TPreviewPageBox*& pb) {
        auto* p = new QWidget(ContainPanel);
        p->setObjectName(QString::fromLatin1(name));
        SetBackground(p, QPalette::Base);
        auto* l = new QVBoxLayout(p);
        // Without margins the box fills its panel, which lets ZoomAt measure a position in PB1
        // against the panel's size.
        l->setContentsMargins(0, 0, 0, 0);
        pb = new TPreviewPageBox(p);
        pb->setObjectName(QString::fromLatin1(box));
        l->addWidget(pb);
        return p;
    };
    PagePanel = panel("PagePanel", "PB1", PB1);
    PagePanel2 = panel("PagePanel2", "PB2", PB2);
    PagePanel2->hide();
    // The scroll area takes ownership of the container, which was created without a parent.
    ScrollBox1->setWidget(ContainPanel);
    layout->addWidget(ScrollBox1, 1);
    ScrollBox1->viewport()->installEventFilter(this);
    PB1->installEventFilter(this);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    // Panel 0 shows the page, 1 the zoom and 2 the hint; the last label stretches over the rest of
    // the bar.
    for (QLabel*& label : StatusPanels) {
        label = new QLabel(StatusBar);
        StatusBar->addWidget(label, &label == &StatusPanels.back() ? 1 : 0);
    }
    layout->addWidget(StatusBar);

    // The page question is a replaceable function: value comes in and goes out counted from 1 and
    // changes only when the dialog is accepted.
    AskPage = [this](int count, int& value) {
        TGoPageForm form(this);
        // The range goes first because a spin box limits its value to the current range: with the
        // default maximum of 99, page 120 of 150 would become 99.
        form.PageNum->setRange(1, count);
        form.PageNum->setValue(value);
        if (form.exec() != QDialog::Accepted)
            return false;
        value = form.PageNum->value();
        return true;
    };

    connect(Act_Print, &QAction::triggered, this, [this] { PrintButClick(); });
    connect(Act_PrevPage, &QAction::triggered, this, [this] { GoToPage(page_ - 1); });
    connect(Act_NextPage, &QAction::triggered, this, [this] { GoToPage(page_ + 1); });
    connect(Act_PageNum, &QAction::triggered, this, [this] { PageNumSpeedClick(); });
    connect(Act_FitPage, &QAction::triggered, this, [this] {
        // Setting the index from code does not emit activated, so Layout is called by hand.
        ZoomBox->setCurrentIndex(zFitToSize);
        Layout();
    });
    connect(Act_FitWidth, &QAction::triggered, this, [this] {
        ZoomBox->setCurrentIndex(zFitToWidth);
        Layout();
    });
    connect(Act_HandCursor, &QAction::toggled, this,
            [this](bool on) { PB1->setCursor(on ? Qt::PointingHandCursor : Qt::ArrowCursor); });
    connect(Act_OnePage, &QAction::triggered, this, [this] { Layout(); });
    connect(Act_TwoPages, &QAction::triggered, this, [this] {
        // The entry must be the page fit before Layout runs, because Layout returns to one page
        // for every other entry.
        ZoomBox->setCurrentIndex(zFitToSize);
        Layout();
    });
    connect(Act_Close, &QAction::triggered, this, &QDialog::reject);
    // A chosen zoom shows at once.
    connect(ZoomBox, &QComboBox::activated, this, [this] { Layout(); });
    // Fills the page boxes, status text and command states; sizes wait for Layout, which
    // ApplyZoomOption and showEvent call.
    ZoomBox->setCurrentIndex(zFitToSize);
    GoToPage(0);
}

// Turns a zoom option into the zoom box's entry and lays out. zoomVal is a percentage and counts
// only for zoCustom: 150 gives 1.5, while 5 gives 0.05 and is raised to kMinZoom.
void TPreviewForm::ApplyZoomOption(TZoomOption option, int zoomVal)
{
    switch (option) {
    case zoFitToPage:
        ZoomBox->setCurrentIndex(zFitToSize);
        break;
    case zoFitToWidth:
        ZoomBox->setCurrentIndex(zFitToWidth);
        break;
    case zoTwoPages:
        ZoomBox->setCurrentIndex(zFitToSize);
        Act_TwoPages->setChecked(true);
        break;
    case zoCustom:
        ZoomBox->setCurrentIndex(zCustom);
        zoom_ = std::clamp(zoomVal / 100.0, kMinZoom, kMaxZoom);
        break;
    }
    Layout();
}

void TPreviewForm::Layout()
{
    // The index is -1 when the box has no current entry; that counts as the page fit.
    int entry = ZoomBox->currentIndex();
    if (entry < 0)
        entry = zFitToSize;
    Act_FitPage->setChecked(entry == zFitToSize);
    Act_FitWidth->setChecked(entry == zFitToWidth);
    // Two pages go only with the page fit. Checking One page unchecks its partner in the exclusive
    // group, so this must come before two is read.
    if (entry != zFitToSize)
        Act_OnePage->setChecked(true);
    const bool two = Act_TwoPages->isChecked();
    const QSize client = ScrollBox1->viewport()->size();
    const double screenX = logicalDpiX(), screenY = logicalDpiY();
    // Printer dots to inches, for example 2550 dots at 300 dpi are 8.5 inches; the cast keeps the
    // fraction.
    const double inchesW = double(printer_.PageWidth()) / printer_.DpiX();
    const double inchesH = double(printer_.PageHeight()) / printer_.DpiY();
    // The width fit: one page, or two with the gap between them, each with 10 pixels around.
    const double widthFit = (client.width() - 20.0 - (two ? 20.0 : 0.0)) / (two ? 2.0 : 1.0) / screenX / inchesW;
    // A custom entry keeps zoom_. For one 8.5 by 11 inch page at 96 dpi in a 1000 by 700 view, the
    // width fit is 980 / 96 / 8.5, about 1.20, and the height fit 680 / 96 / 11, about 0.64; the
    // page fit takes the smaller.
    double z = zoom_;
    if (entry == zFitToSize)
        z = std::min((client.height() - 20.0) / screenY / inchesH, widthFit);
    else if (entry == zFitToWidth)
        z = widthFit;
    else if (entry >= z25)
        z = kPercentZooms[entry - z25];
    // A fit may go below kMinZoom so the page still fits a small view; the 0.001 floor also
    // catches the zero or negative result of a view no larger than the margins.
    z = std::clamp(z, entry == zFitToSize || entry == zFitToWidth ? 0.001 : kMinZoom, kMaxZoom);

    const int pw = int(screenX * z * inchesW), ph = int(screenY * z * inchesH);
    PagePanel->resize(pw, ph);
    PagePanel2->resize(pw, ph);
    PagePanel2->setVisible(two);
    // Width of the pages with their margins: pw + 20 for one, 2 * pw + 40 for two, that is 10 at
    // each side and 20 between, matching the width fit.
    const int g = pw + 20 + (two ? pw + 20 : 0);
    const int ch = std::max(ph + 20, client.height() - 1), cw = std::max(g, client.width() - 1);
    ContainPanel->resize(cw, ch);
    const int top = ph + 20 < ch ? ch / 2 - ph / 2 : 10;
    // Centres the pages without their outer margins: two of 300 make g 640, and in a container of
    // 999 the left one starts at 499 - 310 = 189, leaving 190 at the right.
    const int left = g < cw ? cw / 2 - (g - 20) / 2 : 10;
    PagePanel->move(left, top);
    PagePanel2->move(left + pw + 20, top);
    // Keeps the scale actually shown, so that ZoomAt and a later Custom entry go on from it.
    zoom_ = z;
    StatusPanels[1]->setText(QLocale().toString(z * 100, 'f', 0) + "%");
    // The same page again, because a switch between one and two pages changes what the second box
    // holds.
    GoToPage(page_);
}

void TPreviewForm::GoToPage(int page)
{
    const int count = printer_.PageCount();
    // Callers may pass any number, such as page_ - 1 on the first page. The inner max keeps the
    // upper bound from falling below 0 when there are no pages; both boxes then get null.
    page_ = std::clamp(page, 0, std::max(0, count - 1));
    StatusPanels[0]->setText(
        BytesToQString(Phrases().TranslateFmt("Page %d of %d", {int64_t(page_ + 1), int64_t(count)})));
    PB1->Page = page_ < count ? &printer_.Page(page_) : nullptr;
    // In the two-page view the last page has no successor, so the second sheet stays blank.
    PB2->Page = Act_TwoPages->isChecked() && page_ + 1 < count ? &printer_.Page(page_ + 1) : nullptr;
    PB1->update();
    PB2->update();
    RefreshPageActions();
}

// Next and previous move by one page in the two-page view too: pages 1 and 2 are followed by 2 and
// 3.
void TPreviewForm::RefreshPageActions()
{
    const int count = printer_.PageCount();
    Act_NextPage->setEnabled(page_ + 1 < count);
    Act_PrevPage->setEnabled(page_ > 0);
    Act_PageNum->setEnabled(count > 1);
}

void TPreviewForm::ZoomAt(QPoint pos, bool in)
{
    // Taken before Layout resizes the panel, since pos belongs to the old size; the minimum of 1
    // prevents a division by zero.
    const double oldW = std::max(1, PagePanel->width()), oldH = std::max(1, PagePanel->height());
    zoom_ = std::clamp(in ? zoom_ * 1.5 : zoom_ / 1.5, kMinZoom, kMaxZoom);
    // Custom makes Layout use the new zoom_ instead of a fit or percent entry, and also returns
    // the view to one page.
    ZoomBox->setCurrentIndex(zCustom);
    Layout();
    // The clicked point to the middle of the view; near the page's edge the container grows to let it.
    const QSize view = ScrollBox1->viewport()->size();
    // The point keeps its share of the page: 100 of 400 pixels becomes 150 of 600 after zooming in
    // by 1.5. Half the view is subtracted to get the scroll position that centres it.
    const int x = PagePanel->x() + int(PagePanel->width() * (pos.x() / oldW)) - view.width() / 2;
    const int y = PagePanel->y() + int(PagePanel->height() * (pos.y() / oldH)) - view.height() / 2;
    ContainPanel->resize(std::max(ContainPanel->width(), x + view.width()),
                         std::max(ContainPanel->height(), y + view.height()));
    ScrollBox1->horizontalScrollBar()->setValue(x);
    ScrollBox1->verticalScrollBar()->setValue(y);
}

bool TPreviewForm::eventFilter(QObject* watched, QEvent* event)
{
    // Resizes before the first show are skipped; showEvent does the first layout for the shown
    // window.
    if (watched == ScrollBox1->viewport() && event->type() == QEvent::Resize && shown_)
        Layout();
    if (watched == PB1) {
        // Only read as a mouse event in the mouse cases.
        auto* mouse = dynamic_cast<QMouseEvent*>(event);
        switch (mouse ? event->type() : QEvent::None) {
        case QEvent::MouseButtonPress:
            if (Act_HandCursor->isChecked()) {
                // Global coordinates, because the page moves under the mouse while scrolling and
                // local ones would shift with it.
                dragFrom_ = mouse->globalPosition().toPoint();
                dragging_ = true;
            } else if (mouse->button() == Qt::LeftButton || mouse->button() == Qt::RightButton) {
                ZoomAt(mouse->position().toPoint(), mouse->button() == Qt::LeftButton);
            }
            return true;
        case QEvent::MouseMove:
            if (dragging_) {
                const QPoint now = mouse->globalPosition().toPoint();
                // Moving the mouse 10 pixels right gives -10, which lowers the scroll value so the
                // page follows the hand. dragFrom_ then advances, so the next move adds just its
                // own distance.
                const QPoint by = dragFrom_ - now;
                ScrollBox1->horizontalScrollBar()->setValue(ScrollBox1->horizontalScrollBar()->value() + by.x());
                ScrollBox1->verticalScrollBar()->setValue(ScrollBox1->verticalScrollBar()->value() + by.y());
                dragFrom_ = now;
            }
            return true;
        case QEvent::MouseButtonRelease:
            dragging_ = false;
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Page keys rely on GoToPage for the limits. Home, End and G act only with Ctrl; otherwise they go
// on to QDialog, as do the keys not handled here.
void TPreviewForm::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_PageDown:
        GoToPage(page_ + 1);
        return;
    case Qt::Key_PageUp:
        GoToPage(page_ - 1);
        return;
    case Qt::Key_Home:
        if (event->modifiers() & Qt::ControlModifier) {
            GoToPage(0);
            return;
        }
        break;
    case Qt::Key_End:
        if (event->modifiers() & Qt::ControlModifier) {
            GoToPage(printer_.PageCount() - 1);
            return;
        }
        break;
    case Qt::Key_G:
        if (event->modifiers() & Qt::ControlModifier) {
            PageNumSpeedClick();
            return;
        }
        break;
    case Qt::Key_Plus:
        // Zooms as a click on the middle of the first page would.
        ZoomAt(QPoint(PB1->width() / 2, PB1->height() / 2), true);
        return;
    case Qt::Key_Minus:
        ZoomAt(QPoint(PB1->width() / 2, PB1->height() / 2), false);
        return;
    default:
        break;
    }
    QDialog::keyPressEvent(event);
}

void TPreviewForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // From here on, resizes of the viewport lay out again through eventFilter.
    shown_ = true;
    Layout();
}

void TPreviewForm::PageNumSpeedClick()
{
    // Ctrl+G gets here even while the toolbar command is disabled, so the count is checked again.
    if (printer_.PageCount() <= 1)
        return;
    // The question counts from 1: with page_ 4 it offers 5, and an answer of 7 goes to page_ 6.
    int value = page_ + 1;
    if (AskPage && AskPage(printer_.PageCount(), value))
        GoToPage(value - 1);
}

void TPreviewForm::PrintButClick()
{
    QString error;
    // A failure that leaves no error text is passed over silently; otherwise the text is looked up
    // as a phrase and shown translated.
    if (!printer_.Print(this, &error) && !error.isEmpty())
        Dialogs().MessageDlg(Phrases().Translate(QStringToBytes(error)), mtError, Btn(mbOK), 0);
}

void ShowPreview(TPreviewPrinter& printer, QWidget* parent)
{
    TPreviewForm form(printer, parent);
    form.setWindowState(Qt::WindowMaximized);
    // Sets the entry and custom zoom before the dialog runs; showEvent lays out again once it is
    // shown. The form refers to the printer, which must outlive exec.
    form.ApplyZoomOption(printer.ZoomOption, printer.ZoomVal);
    form.exec();
}
