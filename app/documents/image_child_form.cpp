/*
 * Shows a picture in a child window, lets the user collect colours and coordinates from it, edits
 * it and saves it as JPEG. LoadFromFile fills document_, ShowPicture copies the picture or the
 * current GIF frame into the Image widget, and CenterImage places that widget in the scroll area.
 * An edit changes document_ and then calls PictureEdited, which brings view, labels, menu and
 * state flags back in step. A GIF with several frames is driven by a single-shot timer that
 * advances frame_, which ShownPicture reads. Dialogs run event loops in which the window may be
 * deleted, so loading, closing and saving check a QPointer before they touch the window again.
 */
#include "image_child_form.h"
#include "app/documents/document_host.h"
#include "app/documents/image_tools.h"
#include "app/documents/imaging/resample.h"
#include "app/documents/named_widgets.h"
#include "assist/colors/color_funcs.h"
#include "platform/codepage.h"
#include "platform/dialog_service.h"
#include "platform/gui/collapsible_band.h"
#include "platform/safe_file.h"
#include "settings/auto_options.h"
#include "settings/manual_options.h"
#include "settings/phrase_lookup.h"
#include "settings/ui/phrase_translator.h"
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

constexpr int kPanelWidth = 150;
constexpr int kListRowHeight = 13;
// Stands in for a frame delay of zero or less, which would otherwise flip the frames as fast as
// the event loop turns.
constexpr int kDefaultFrameDelayMs = 100;

QColor ToQColor(TColor c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// The row background of the owner-drawn lists: highlight colours when selected, window colours otherwise.
void FillRow(QPainter* painter, const QStyleOptionViewItem& option)
{
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    painter->fillRect(option.rect, option.palette.color(selected ? QPalette::Highlight : QPalette::Base));
    // The pen stays set for the caller, which draws its text and frame with it; that is why the
    // paint methods save and restore the painter around this call.
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
}

class TListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Fixes the row height whatever the font, so that OwnerDrawnList can reckon its minimum height
    // in rows; the width still comes from the base class.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), kListRowHeight};
    }
};

// A swatch of the row's colour, framed in the text colour, and the colour text beside it.
class TColorsDelegate : public TListDelegate {
public:
    using TListDelegate::TListDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        FillRow(painter, option);
        const QString text = index.data().toString();
        // In a 13-pixel row the fill is 18 x 10. drawRect puts its outline one pixel further right
        // and down, so the framed swatch ends at left + 19, clear of the text at 23, and leaves
        // one pixel free below.
        const QRect swatch(option.rect.left() + 1, option.rect.top() + 1, 20 - 2, option.rect.height() - 3);
        painter->fillRect(swatch, ToQColor(HTMLToColor(text.toStdString())));
        painter->drawRect(swatch);
        painter->drawText(option.rect.adjusted(23, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
        painter->restore();
    }
};

// "#" and the 1-based row number, then the pair.
class TCoordsDelegate : public TListDelegate {
public:
    using TListDelegate::TListDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        FillRow(painter, option);
        // The number is the row's position at painting time, not part of the item: when #2 of
        // three is deleted, the old #3 is drawn as #2. JoinItems therefore copies the pairs
        // without numbers.
        painter->drawText(option.rect.adjusted(1, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          QStringLiteral("#") + QString::number(index.row() + 1));
        painter->drawText(option.rect.adjusted(30, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, index.data().toString());
        painter->restore();
    }
};

QListWidget* OwnerDrawnList(QWidget* parent, const char* name, QStyledItemDelegate* delegate)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setItemDelegate(delegate);
    list->setUniformItemSizes(true);
    list->setMinimumHeight(6 * kListRowHeight);
    // setItemDelegate does not take ownership; as a child of the list the delegate is deleted
    // along with it.
    delegate->setParent(list);
    return list;
}

// Joins all rows in list order, selected or not: the pairs 10,20 and 30,40 with a comma between
// give 10,20,30,40. An empty list gives an empty string.
QString JoinItems(const QListWidget* list, const QString& separator)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts.join(separator);
}

void SetClipboardText(const std::string& text) { QGuiApplication::clipboard()->setText(BytesToQString(text)); }

// JPEG data never replaces a GIF or PNG under its old name.
std::string JPEGFileName(std::string name)
{
    // A name of GIF or PNG kind gets a second extension, so logo.gif becomes logo.gif.jpg. A name
    // of no known kind gets one only when it has no extension at all: photo becomes photo.jpg,
    // while an unknown extension is left as typed.
    const TImageKind kind = ImageKindOfFileName(name);
    if (kind == ikGIF || kind == ikPNG)
        name += ".jpg";
    else if (kind == ikNone && std::filesystem::path(name).extension().empty())
        name += ".jpg";
    return name;
}

// Returns the chosen name, or an empty string when the dialog is cancelled, which SaveAs takes as
// giving up.
std::string AskWithFileDialog(QWidget* parent, const std::string& suggested)
{
    QFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("SaveDlg"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("jpg"));
    // The window asks about an existing file itself, in the user's language.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilter(QStringLiteral("JPEG (*.jpg *.jpeg)"));
    dialog.selectFile(BytesToQString(suggested));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return QStringToBytes(dialog.selectedFiles().first());
}

} // namespace

// ---- the picture control ----

TImageView::TImageView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Image"));
    setCursor(Qt::CrossCursor);
    // Without tracking, move events come only while a button is held, and the colour and
    // coordinate labels would not follow a plain hover.
    setMouseTracking(true);
}

void TImageView::SetImage(const QImage& image)
{
    image_ = image;
    // The widget is kept exactly as large as the picture and painted from (0, 0), so mouse
    // positions in it are pixel positions and need no conversion.
    resize(image.size());
    update();
}

void TImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, image_);
}

void TImageView::mouseMoveEvent(QMouseEvent* event)
{
    if (OnMouseMove)
        OnMouseMove(event->position().toPoint().x(), event->position().toPoint().y());
}

void TImageView::mouseReleaseEvent(QMouseEvent* event)
{
    if (OnMouseUp)
        OnMouseUp(event->button(), event->modifiers(), event->position().toPoint().x(), event->position().toPoint().y());
}

// ---- the window ----

TImageChildForm::TImageChildForm(const TManualOptions& options, TAutoOptions& autoOptions, QWidget* parent)
    : TMDIChildForm(options, parent), autoOptions_(autoOptions), animation_(new QTimer(this))
{
    setObjectName(QStringLiteral("ImageChildForm"));
    // Both callbacks can be replaced from outside. Their callers test them first: an empty
    // AskSaveFileName counts as a cancelled choice, an empty AddRecentFile is skipped.
    AskSaveFileName = [this](const std::string& suggested) { return AskWithFileDialog(this, suggested); };
    AddRecentFile = [](const std::string& fileName) {
        if (TDocumentHost* host = DocumentHost())
            host->AddRecentFile(fileName);
    };
    // Single-shot because GIF frames carry their own delays: NextFrame ends by calling
    // StartAnimation, which arms the timer with the delay of the frame now shown.
    animation_->setSingleShot(true);
    connect(animation_, &QTimer::timeout, this, [this] { NextFrame(); });

    auto* body = new QWidget;
    dfsSplitter1 = new QSplitter(Qt::Horizontal, body);
    dfsSplitter1->setObjectName(QStringLiteral("dfsSplitter1"));
    ScrollBox = new QScrollArea;
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    // CenterImage sizes the inner widget itself; a resizable scroll area would stretch it to its
    // own idea of the size.
    ScrollBox->setWidgetResizable(false);
    ScrollBox->setWidget(new QWidget);
    // Lets eventFilter see the scroll area's resizes and centre the picture again.
    ScrollBox->installEventFilter(this);
    Image = new TImageView(ScrollBox->widget());
    Image->OnMouseMove = [this](int x, int y) { ImageMouseMove(x, y); };
    Image->OnMouseUp = [this](Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) { ImageMouseUp(b, m, x, y); };
    // Creates PanelRight, so it has to run before the splitter takes the panel in.
    BuildPanel();
    dfsSplitter1->addWidget(ScrollBox);
    dfsSplitter1->addWidget(PanelRight);
    // When the window grows, the extra width goes to the picture and the panel keeps its own.
    // Neither side can be dragged shut.
    dfsSplitter1->setStretchFactor(0, 1);
    dfsSplitter1->setStretchFactor(1, 0);
    dfsSplitter1->setCollapsible(0, false);
    dfsSplitter1->setCollapsible(1, false);
    connect(dfsSplitter1, &QSplitter::splitterMoved, this, [this] { SplitterMoved(); });
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(dfsSplitter1);
    setWidget(body);
    BuildEditMenu();
    resize(640, 480);
    Phrases().TranslateForm(this);
}

// The timer is a child object, deleted only in the QObject destructor, after this class's own
// members are gone. Stopping it here keeps a late timeout from reaching NextFrame.
TImageChildForm::~TImageChildForm() { animation_->stop(); }

void TImageChildForm::BuildPanel()
{
    PanelRight = new QWidget;
    PanelRight->setObjectName(QStringLiteral("PanelRight"));
    // An explicit minimum of 1 overrides what the bands would ask for, so the splitter can squeeze
    // the panel almost away but not widen it past kPanelWidth.
    PanelRight->setMinimumWidth(1);
    PanelRight->setMaximumWidth(kPanelWidth);
    RAScrollMax = new TCollapsibleBandBox(PanelRight);
    RAScrollMax->setObjectName(QStringLiteral("RAScrollMax"));
    auto* panelLayout = new QVBoxLayout(PanelRight);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(RAScrollMax);

    Max_BandData = new TCollapsibleBand(QStringLiteral("Max_BandData"), QString::fromLatin1(Phrase("Info")));
    Label_Size = NamedLabel(Max_BandData->Body(), "Label_Size", "0 x 0");
    (new QVBoxLayout(Max_BandData->Body()))->addWidget(Label_Size);

    RAScrollMaxBand_Color = new TCollapsibleBand(QStringLiteral("RAScrollMaxBand_Color"), QString::fromLatin1(Phrase("Colors")));
    QWidget* colors = RAScrollMaxBand_Color->Body();
    Panel_Color = NamedLabel(colors, "Panel_Color", "");
    Panel_Color->setAutoFillBackground(true);
    // An empty label has no useful size of its own, so the swatch needs a fixed one.
    Panel_Color->setFixedSize(40, 20);
    Label_ColorHex = NamedLabel(colors, "Label_ColorHex", "#000000");
    Label_ColorRed = NamedLabel(colors, "Label_ColorRed", "0");
    Label_ColorGreen = NamedLabel(colors, "Label_ColorGreen", "0");
    Label_ColorBlue = NamedLabel(colors, "Label_ColorBlue", "0");
    btn_copycolor = NamedButton(colors, "btn_copycolor", Phrase("Copy"));
    btn_clearcolors = NamedButton(colors, "btn_clearcolors", Phrase("Clear"));
    ListBox_Colors = OwnerDrawnList(colors, "ListBox_Colors", new TColorsDelegate);
    auto* colorGrid = new QGridLayout(colors);
    colorGrid->addWidget(Panel_Color, 0, 0);
    colorGrid->addWidget(Label_ColorHex, 0, 1, 1, 2);
    colorGrid->addWidget(Label_ColorRed, 1, 0);
    colorGrid->addWidget(Label_ColorGreen, 1, 1);
    colorGrid->addWidget(Label_ColorBlue, 1, 2);
    colorGrid->addWidget(btn_copycolor, 2, 0, 1, 2);
    colorGrid->addWidget(btn_clearcolors, 2, 2);
    colorGrid->addWidget(ListBox_Colors, 3, 0, 1, 3);

    RAScrollMaxBand_Coords = new TCollapsibleBand(QStringLiteral("RAScrollMaxBand_Coords"), QString::fromLatin1(Phrase("Coordinates")));
    QWidget* coords = RAScrollMaxBand_Coords->Body();
    Label_Coords = NamedLabel(coords, "Label_Coords", "x=0 : y=0");
    btn_copycoords = NamedButton(coords, "btn_copycoords", Phrase("Copy"));
    btn_clearcoords = NamedButton(coords, "btn_clearcoords", Phrase("Clear"));
    btn_areas = NamedButton(coords, "btn_areas", Phrase("Area"));
    PopupAreas = new QMenu(this);
    PopupAreas->setObjectName(QStringLiteral("PopupAreas"));
    // The flag asks for a single pair; the polygon and rect entries pass false and use the whole
    // list.
    PopupAreas->addAction(QStringLiteral("circle"), this, [this] { AreaToClipboard("circle", true); });
    PopupAreas->addAction(QStringLiteral("polygon"), this, [this] { AreaToClipboard("polygon", false); });
    PopupAreas->addAction(QStringLiteral("rect"), this, [this] { AreaToClipboard("rect", false); });
    ListBox_Coords = OwnerDrawnList(coords, "ListBox_Coords", new TCoordsDelegate);
    // Brings the list's key releases to eventFilter, which handles Delete and Ctrl+C.
    ListBox_Coords->installEventFilter(this);
    auto* coordGrid = new QGridLayout(coords);
    coordGrid->addWidget(Label_Coords, 0, 0, 1, 3);
    coordGrid->addWidget(btn_copycoords, 1, 0);
    coordGrid->addWidget(btn_clearcoords, 1, 1);
    coordGrid->addWidget(btn_areas, 1, 2);
    coordGrid->addWidget(ListBox_Coords, 2, 0, 1, 3);

    MaxBandAnimated = new TCollapsibleBand(QStringLiteral("MaxBandAnimated"), QString::fromLatin1(Phrase("Animation")));
    Label_Frames = NamedLabel(MaxBandAnimated->Body(), "Label_Frames", "0");
    auto* animRow = new QHBoxLayout(MaxBandAnimated->Body());
    animRow->addWidget(Label_Frames);
    // The player buttons of the band carry no commands.
    const std::pair<const char*, QStyle::StandardPixmap> players[] = {{"btn_stop", QStyle::SP_MediaStop},
        {"btn_play", QStyle::SP_MediaPlay}, {"btn_play12", QStyle::SP_MediaSeekForward}, {"btn_play14", QStyle::SP_MediaSkipForward}};
    for (const auto& [name, icon] : players) {
        auto* button = new QToolButton(MaxBandAnimated->Body());
        button->setObjectName(QString::fromLatin1(name));
        button->setIcon(style()->standardIcon(icon));
        animRow->addWidget(button);
    }
    // Stays closed until LoadFromFile meets a GIF with more than one frame.
    MaxBandAnimated->SetExpanded(false);

    for (TCollapsibleBand* band : {Max_BandData, RAScrollMaxBand_Color, RAScrollMaxBand_Coords, MaxBandAnimated})
        RAScrollMax->AddBand(band);

    connect(btn_copycolor, &QPushButton::clicked, this, [this] { btn_copycolorClick(); });
    connect(btn_clearcolors, &QPushButton::clicked, this, [this] { btn_clearcolorsClick(); });
    connect(btn_copycoords, &QPushButton::clicked, this, [this] { btn_copycoordsClick(); });
    connect(btn_clearcoords, &QPushButton::clicked, this, [this] { btn_clearcoordsClick(); });
    connect(btn_areas, &QPushButton::clicked, this, [this] { btn_areasClick(); });
}

// The tag travels in the action's data and is read back by menu_filterClick, which hands it to the
// preview dialog as the filter type. One handler thus serves all filter items, and the lambda
// tells it which one was chosen.
QAction* TImageChildForm::AddFilterItem(QMenu* menu, const char* name, const char* caption, int tag)
{
    QAction* item = menu->addAction(QString::fromLatin1(caption));
    item->setObjectName(QString::fromLatin1(name));
    item->setData(tag);
    connect(item, &QAction::triggered, this, [this, item] { menu_filterClick(item); });
    return item;
}

void TImageChildForm::BuildEditMenu()
{
    // The handlers take no parameters, so the checked flag sent by triggered is simply dropped.
    auto add = [this](const char* name, const char* caption, void (TImageChildForm::*handler)()) {
        QAction* item = menu_edit->addAction(QString::fromLatin1(caption));
        item->setObjectName(QString::fromLatin1(name));
        connect(item, &QAction::triggered, this, handler);
        return item;
    };
    menu_edit_undo = add("menu_edit_undo", Phrase("&Undo"), &TImageChildForm::menu_edit_undoClick);
    // There is nothing to undo before the first edit; from then on PictureEdited sets this from
    // the document, and a fresh load disables it again.
    menu_edit_undo->setEnabled(false);
    menu_edit_resize = add("menu_edit_resize", Phrase("Re&size"), &TImageChildForm::menu_edit_resizeClick);
    menu_edit_turn_left = add("menu_edit_turn_left", Phrase("Turn &Left"), &TImageChildForm::menu_edit_turn_leftClick);
    menu_edit_turn_right = add("menu_edit_turn_right", Phrase("Turn &Right"), &TImageChildForm::menu_edit_turn_rightClick);
    menu_edit_mirrorh = add("menu_edit_mirrorh", Phrase("&Mirror horizontally"), &TImageChildForm::menu_edit_mirrorhClick);
    menu_edit_mirrorv = add("menu_edit_mirrorv", Phrase("Mirror &vertically"), &TImageChildForm::menu_edit_mirrorvClick);
    menu_filter = menu_edit->addMenu(QString::fromLatin1(Phrase("&Filter")));
    menu_filter->setObjectName(QStringLiteral("menu_filter"));
    // The tag, not the place in the menu, selects the filter: items may be moved about, but each
    // must keep its number.
    AddFilterItem(menu_filter, "menu_filter_splitblur", Phrase("&Split Blur"), 4);
    AddFilterItem(menu_filter, "menu_filter_lightness", Phrase("&Lightness"), 0);
    AddFilterItem(menu_filter, "menu_filter_darkness", Phrase("&Darkness"), 1);
    AddFilterItem(menu_filter, "menu_filter_saturation", Phrase("S&aturation"), 2);
    AddFilterItem(menu_filter, "menu_filter_contrast", Phrase("&Contrast"), 3);
    menu_filter_noise = menu_filter->addMenu(QString::fromLatin1(Phrase("&Noise")));
    menu_filter_noise->setObjectName(QStringLiteral("menu_filter_noise"));
    AddFilterItem(menu_filter_noise, "menu_filter_colored", Phrase("&Colored"), 7);
    AddFilterItem(menu_filter_noise, "menu_filter_mono", Phrase("&Mono"), 8);
    AddFilterItem(menu_filter, "menu_filter_mosaic", Phrase("&Mosaic"), 10);
}

// ---- loading and showing ----

bool TImageChildForm::LoadFromFile(const std::string& fileName)
{
    bool loaded = false;
    try {
        // Loads into a local document first: if that throws, document_ still holds the earlier
        // picture and the window goes on showing it.
        TImageDocument document;
        document.LoadFromFile(fileName);
        document_ = std::move(document);
        // Must come before ShowPicture, since an index left from a longer GIF could lie past the
        // last frame of the new one.
        frame_ = 0;
        ShowPicture();
        // A GIF of one frame counts as still: the label then says 1, but the band is closed and
        // disabled. Pictures of other kinds show 0.
        const bool animated = document_.ImageKind() == ikGIF && document_.Gif().Frames.size() > 1;
        Label_Frames->setText(QString::number(document_.ImageKind() == ikGIF ? document_.Gif().Frames.size() : 0));
        MaxBandAnimated->SetExpanded(animated);
        MaxBandAnimated->setEnabled(animated);
        // Called for still pictures as well, because it first stops the timer that an earlier GIF
        // may have left running.
        StartAnimation();
        if (document_.ImageKind() == ikGIF && !document_.Gif().AllFramesKept())
            if (TDocumentHost* host = DocumentHost())
                host->ShowStatusText(Translator().TranslateFmt(
                    "%s is too large to keep all its frames decoded: the rest are decoded as they are shown",
                    {fileName}));
        SetFileName(fileName);
        // A picture is small: its bytes are summed again, so that a touch alone asks nothing.
        TFileIdentity identity;
        SummedIdentity(fileName, identity);
        RememberFileIdentity(identity);
        // SetImage only resized the widget; its place in the scroll area still belongs to the
        // previous picture.
        CenterImage();
        if (AddRecentFile)
            AddRecentFile(fileName);
        SetState(dsEditablePicture, document_.Editable());
        SetState(dsModified, false);
        menu_edit_undo->setEnabled(false);
        loaded = true;
    } catch (const std::exception&) {
        // The box runs an event loop in which the window may be closed (the program told to end).
        const QPointer<TImageChildForm> alive(this);
        Dialogs().MessageDlg("Can not load document!", mtError, Btn(mbOK), 0);
        if (!alive)
            return false;
    }
    // Also reached after a failed load, once the message box is closed and the window is known to
    // exist.
    RefreshSizeLabel();
    if (TDocumentHost* host = DocumentHost())
        host->UpdateDocumentUI(false);
    return loaded;
}

// Painting, colour picking and saving all get their pixels here, so for a GIF they agree on the
// frame that is on screen. The result is a reference: whoever needs the pixels beyond the next
// frame change must copy them, as SaveAs does.
const TBitmap24& TImageChildForm::ShownPicture() const
{
    if (document_.ImageKind() == ikGIF)
        return document_.Gif().FramePicture(size_t(frame_));
    return document_.Picture();
}

void TImageChildForm::ShowPicture()
{
    // The widget keeps its own image, so a change to document_ or frame_ stays invisible until
    // this runs.
    Image->SetImage(PictureToImage(ShownPicture()));
}

void TImageChildForm::RefreshSizeLabel()
{
    // Image has the picture's size once ShowPicture has run, so its widget size serves as the
    // text; call this after the picture is shown, not before.
    Label_Size->setText(QStringLiteral("%1 x %2").arg(Image->width()).arg(Image->height()));
}

void TImageChildForm::CenterImage()
{
    const QImage& picture = Image->Image();
    // The scroll area can be resized before a picture has been loaded.
    if (picture.isNull())
        return;
    const int boxWidth = ScrollBox->width(), boxHeight = ScrollBox->height();
    // An offset is either 0 or at least 10. In a box 640 wide, a picture 300 wide starts at (640 -
    // 300) / 2 = 170, and one 620 wide at 10; one 630 wide exceeds 640 - 20 and starts at 0.
    const int left = boxWidth - 20 < picture.width() ? 0 : int(std::lround((boxWidth - picture.width()) / 2.0));
    const int top = boxHeight - 20 < picture.height() ? 0 : int(std::lround((boxHeight - picture.height()) / 2.0));
    const QSize view = ScrollBox->viewport()->size();
    // The container covers at least the viewport and otherwise grows with the picture: one of 1000
    // x 800 in a smaller view makes it 1000 x 800, which brings up the scroll bars.
    ScrollBox->widget()->resize(std::max(view.width(), left + picture.width()), std::max(view.height(), top + picture.height()));
    Image->setGeometry(left, top, picture.width(), picture.height());
}

void TImageChildForm::StartAnimation()
{
    // Stopping comes before the test, so that switching to a still picture ends the old animation.
    animation_->stop();
    if (document_.ImageKind() != ikGIF || document_.Gif().Frames.size() < 2)
        return;
    const int delay = document_.Gif().Frames[size_t(frame_)].DelayMs;
    animation_->start(delay > 0 ? delay : kDefaultFrameDelayMs);
}

void TImageChildForm::NextFrame()
{
    // An empty frame list would make the remainder below a division by zero.
    if (document_.ImageKind() != ikGIF || document_.Gif().Frames.empty())
        return;
    // Wraps after the last frame: of five frames, 4 is followed by 0. No loop count is consulted,
    // so the animation repeats until another picture is loaded or the window goes.
    frame_ = (frame_ + 1) % int(document_.Gif().Frames.size());
    ShowPicture();
    // While the window is active the colour under the resting mouse follows the animation.
    if (isActiveWindow() || (mdiArea() && mdiArea()->activeSubWindow() == this)) {
        const uint32_t color = ShownPicture().PixelColor(MouseX, MouseY);
        Panel_Color->setStyleSheet(QStringLiteral("background-color: %1").arg(ToQColor(color).name()));
        Label_ColorHex->setText(BytesToQString(ColorToHTML(color)));
    }
    StartAnimation();
}

void TImageChildForm::UpdateState() { SetState(dsCanUndo, document_.CanUndo()); }

void TImageChildForm::CheckOutsideChange()
{
    // Taken before OutsideChangeNoticed runs, so that the question can show the time as it stood
    // before that check beside the time now on disk.
    const TFileDateTime opened = FileTime;
    if (!OutsideChangeNoticed())
        return;
    const QPointer<TImageChildForm> alive(this);
    const int answer =
        AskReloadChangedFile(FileName(), opened, DiskFileTime(), Btn(mbOK) | Btn(mbCancel), "dd.mm.yyyy hh:nn:ss");
    // Declining keeps the picture as it is. The question runs an event loop, hence the test that
    // the window still exists before it reloads.
    if (answer == mrOk && alive)
        LoadFromFile(FileName());
}

// Restores the bands' open or closed state from the map and writes later changes back to it. The
// connections hold the map by reference, so it must outlive the window, and a second call would
// connect the bands twice.
void TImageChildForm::KeepBandStates(std::map<std::string, bool>& states)
{
    for (TCollapsibleBand* band : RAScrollMax->Bands()) {
        // The animation band opens and closes with the picture loaded.
        if (band == MaxBandAnimated)
            continue;
        const std::string name = band->objectName().toStdString();
        // Applied before the signal is connected, so restoring does not write to the map. A band
        // without an entry keeps its present state and gets an entry only when it is first opened
        // or closed.
        if (const auto stored = states.find(name); stored != states.end())
            band->SetExpanded(stored->second);
        connect(band, &TCollapsibleBand::expandedChanged, this, [&states, name](bool expanded) { states[name] = expanded; });
    }
}

void TImageChildForm::keyPressEvent(QKeyEvent* event)
{
    // The host sees the key first, but its handling does not stop the base class from getting the
    // same event.
    if (TDocumentHost* host = DocumentHost())
        host->FormKeyDown(event);
    TMDIChildForm::keyPressEvent(event);
}

void TImageChildForm::keyReleaseEvent(QKeyEvent* event)
{
    if (TDocumentHost* host = DocumentHost())
        host->FormKeyUp(event);
    TMDIChildForm::keyReleaseEvent(event);
}

// Acts on the two watched widgets and then passes the event on to the base class, so these
// branches do not swallow it themselves.
bool TImageChildForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ScrollBox && event->type() == QEvent::Resize)
        CenterImage();
    if (watched == ListBox_Coords && event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Deleting a QListWidgetItem also takes it out of its list, and with no current item the
        // delete of a null pointer does nothing.
        if (key->key() == Qt::Key_Delete)
            delete ListBox_Coords->currentItem();
        else if (key->key() == Qt::Key_C && key->modifiers() == Qt::ControlModifier)
            btn_copycoordsClick();
    }
    return TMDIChildForm::eventFilter(watched, event);
}

void TImageChildForm::SplitterMoved()
{
    const int width = dfsSplitter1CanResize(PanelRight->width());
    const int total = dfsSplitter1->width() - dfsSplitter1->handleWidth();
    // The two sizes add up to the width without the handle: with 635 to share and a panel of 150,
    // the picture gets 485. setSizes does not emit splitterMoved, so this does not call itself.
    dfsSplitter1->setSizes({total - width, width});
}

// ---- colours and coordinates ----

void TImageChildForm::ShowColor(uint32_t color)
{
    Panel_Color->setStyleSheet(QStringLiteral("background-color: %1").arg(ToQColor(color).name()));
    Label_ColorHex->setText(BytesToQString(ColorToHTML(color)));
    Label_ColorRed->setText(QString::number(GetRValue(color)));
    Label_ColorGreen->setText(QString::number(GetGValue(color)));
    Label_ColorBlue->setText(QString::number(GetBValue(color)));
}

// Gives the text form that ImageMouseUp stores in the colour list, from which TColorsDelegate
// parses the swatch colour again.
std::string TImageChildForm::ShownColorText(int x, int y) const
{
    return ColorToHTML(ShownPicture().PixelColor(x, y));
}

void TImageChildForm::ImageMouseMove(int x, int y)
{
    if (document_.ImageKind() == ikNone)
        return;
    // Remembered for NextFrame, which reads the colour at this spot again when the picture changes
    // under a resting mouse.
    MouseX = x;
    MouseY = y;
    ShowColor(ShownPicture().PixelColor(x, y));
    Label_Coords->setText(QStringLiteral("x=%1 : y=%2").arg(x).arg(y));
}

void TImageChildForm::ImageMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y)
{
    if (document_.ImageKind() == ikNone)
        return;
    // A click with any button adds one row to each list, so a pixel's coordinates and its colour
    // are recorded together.
    const QString pair = QStringLiteral("%1,%2").arg(x).arg(y);
    const std::string color = ShownColorText(x, y);
    ListBox_Coords->addItem(pair);
    ListBox_Colors->addItem(BytesToQString(color));
    // The right button also copies: the colour by default, the pair, such as 12,34, with Ctrl
    // held.
    if (button == Qt::RightButton)
        QGuiApplication::clipboard()->setText(modifiers.testFlag(Qt::ControlModifier) ? pair : BytesToQString(color));
}

void TImageChildForm::btn_copycoordsClick()
{
    if (ListBox_Coords->count() == 0) {
        Dialogs().MessageDlg("No coords found!", mtInformation, Btn(mbOK), 0);
        return;
    }
    // Copies the whole list whatever is selected, unlike btn_copycolorClick, which copies the one
    // selected colour.
    QGuiApplication::clipboard()->setText(JoinItems(ListBox_Coords, QStringLiteral(",")));
}

void TImageChildForm::ClearList(QListWidget* list, const char* noneSelected, const char* question)
{
    // A selected row is deleted alone and without a question. Only when nothing is selected does
    // the button turn to the whole list, which it empties after a Yes.
    if (QListWidgetItem* item = list->currentItem(); item && item->isSelected()) {
        delete item;
        return;
    }
    if (list->count() == 0) {
        // Despite the parameter's name, this message appears only when the list is empty as well.
        Dialogs().MessageDlg(noneSelected, mtInformation, Btn(mbOK), 0);
        return;
    }
    // The list may be deleted along with its window while the question is open.
    const QPointer<QListWidget> alive(list);
    if (Dialogs().MessageDlg(question, mtConfirmation, Btn(mbYes) | Btn(mbNo), 0) == mrYes && alive)
        list->clear();
}

void TImageChildForm::btn_clearcoordsClick()
{
    ClearList(ListBox_Coords, Phrase("No coords-pair selected!"), Phrase("Clear coords-list?"));
}

void TImageChildForm::btn_clearcolorsClick()
{
    ClearList(ListBox_Colors, Phrase("No color selected!"), Phrase("Clear color-list?"));
}

void TImageChildForm::btn_copycolorClick()
{
    QListWidgetItem* item = ListBox_Colors->currentItem();
    // A list can have a current item that is not selected, so both are tested.
    if (!item || !item->isSelected()) {
        Dialogs().MessageDlg("No color selected!", mtInformation, Btn(mbOK), 0);
        return;
    }
    QGuiApplication::clipboard()->setText(item->text());
}

void TImageChildForm::btn_areasClick()
{
    // popup returns at once; the chosen entry runs later through the actions connected in
    // BuildPanel.
    PopupAreas->popup(btn_areas->mapToGlobal(btn_areas->rect().bottomRight()));
}

void TImageChildForm::AreaToClipboard(const std::string& shape, bool singlePair)
{
    // With no pairs the clipboard keeps its earlier content.
    if (ListBox_Coords->count() == 0)
        return;
    std::string coords;
    if (singlePair) {
        QListWidgetItem* item = ListBox_Coords->currentItem();
        // A single pair is the selected one, or the first in the list when none is selected. With
        // 10,20 and 30,40 listed and neither selected, circle gets 10,20 while rect gets
        // 10,20,30,40.
        coords = QStringToBytes((item && item->isSelected() ? item : ListBox_Coords->item(0))->text());
    } else {
        coords = QStringToBytes(JoinItems(ListBox_Coords, QStringLiteral(",")));
    }
    // The option decides whether the tag closes itself in the XML manner or is left open as in
    // HTML.
    const char* format = Options().XMLTag_area ? "<area shape=\"%s\" coords=\"%s\" href=\"\" />"
                                                : "<area shape=\"%s\" coords=\"%s\" href=\"\">";
    SetClipboardText(FormatArgs(format, {shape, coords}));
}

// ---- editing ----

void TImageChildForm::PictureEdited()
{
    // The order matters: CenterImage and RefreshSizeLabel read the size from the widget, which has
    // the new picture only after ShowPicture. A turn, for example, may swap width and height.
    ShowPicture();
    CenterImage();
    RefreshSizeLabel();
    menu_edit_undo->setEnabled(document_.CanUndo());
    // Read from the document rather than set to true, because this also runs after an undo.
    SetState(dsModified, document_.Modified());
    if (TDocumentHost* host = DocumentHost())
        host->UpdateDocumentUI(false);
}

// Undo, the turns and the mirrors share one pattern: document_ does the work on the pixels, and
// PictureEdited then updates all that depends on them.
void TImageChildForm::menu_edit_undoClick()
{
    document_.RestoreUndo();
    PictureEdited();
}

void TImageChildForm::menu_edit_turn_leftClick()
{
    document_.TurnLeft();
    PictureEdited();
}

void TImageChildForm::menu_edit_turn_rightClick()
{
    document_.TurnRight();
    PictureEdited();
}

void TImageChildForm::menu_edit_mirrorhClick()
{
    document_.MirrorHorizontally();
    PictureEdited();
}

void TImageChildForm::menu_edit_mirrorvClick()
{
    document_.MirrorVertically();
    PictureEdited();
}

void TImageChildForm::menu_edit_resizeClick()
{
    if (!document_.Editable())
        return;
    TPicResizeForm dialog(this);
    dialog.SetReferenceSize(document_.Width(), document_.Height());
    // The combo box is filled in the order of ResampleFilters, so its index is the filter's index.
    // ResizePicture receives that index and the options store it; reordering the filters would
    // change what a stored value means.
    for (const TResampleFilter& filter : ResampleFilters())
        dialog.cb_mode->addItem(BytesToQString(filter.Name));
    const int stored = autoOptions_.ResizeFilter;
    // A stored index outside the list falls back to the first filter: with five filters, 7 and -1
    // both give 0.
    dialog.cb_mode->setCurrentIndex(stored >= 0 && stored < dialog.cb_mode->count() ? stored : 0);
    dialog.btn_ratio->setChecked(autoOptions_.AspectRatio);
    if (dialog.exec() == QDialog::Accepted) {
        document_.ResizePicture(dialog.se_width->value(), dialog.se_height->value(), dialog.cb_mode->currentIndex());
        PictureEdited();
    }
    // The ratio button and the filter are remembered even when the dialog was cancelled; only the
    // picture depends on the answer.
    autoOptions_.AspectRatio = dialog.btn_ratio->isChecked();
    autoOptions_.ResizeFilter = dialog.cb_mode->currentIndex();
    RefreshSizeLabel();
}

void TImageChildForm::menu_filterClick(QAction* sender)
{
    // A negative tag marks an item without a filter behind it.
    if (!sender || !document_.Editable() || sender->data().toInt() < 0)
        return;
    TFilterPreviewForm dialog(this);
    QString caption = sender->text();
    // Drops the first ampersand, the menu's shortcut mark, which a window title would show as it
    // is: S&aturation becomes Saturation.
    if (const qsizetype amp = caption.indexOf(QLatin1Char('&')); amp >= 0)
        caption.remove(amp, 1);
    dialog.setWindowTitle(caption);
    // Filter type and picture have to be set before the preview is run, so that the dialog opens
    // with a result that can be accepted at once.
    dialog.SetFilterType(sender->data().toInt());
    dialog.SetOriginal(document_.Picture());
    dialog.btn_previewClick();
    if (dialog.exec() == QDialog::Accepted) {
        // The dialog works on what it was given; document_ changes only here, after acceptance, so
        // Cancel leaves no trace in it.
        document_.ReplacePicture(dialog.Result());
        PictureEdited();
    }
}

// ---- saving as JPEG ----

bool TImageChildForm::Save() { return !HasState(dsModified) || SaveAs(); }

bool TImageChildForm::MayClose()
{
    if (!HasState(dsModified))
        return true;
    // The question and the saving run event loops in which the window may be closed.
    const QPointer<TImageChildForm> alive(this);
    const int answer = Dialogs().MessageDlgFmt("Save file \"%s\"? %s", {QStringToBytes(windowTitle()), ""},
                                               mtConfirmation, Btn(mbYes) | Btn(mbNo) | Btn(mbCancel), 0);
    if (!alive)
        return false;
    // Yes allows closing only if the saving succeeds, so cancelling the save dialog keeps the
    // window open. No discards the changes, and Cancel returns false.
    if (answer == mrYes)
        return SaveAs();
    return answer == mrNo;
}


// Returns true only when the JPEG was written and then loaded back into this window; a cancelled
// dialog, a refused overwrite or an error gives false.
bool TImageChildForm::SaveAs()
{
    if (document_.ImageKind() == ikNone)
        return false;
    TSavePicForm dialog(this);
    {
        // Keeps the dialog's slots from answering the value change before SetOriginal has given it
        // a picture. The stored quality is forced into 1 to 100, so 0 becomes 1.
        const QSignalBlocker quiet(dialog.tb_quality);
        dialog.tb_quality->setValue(std::clamp(int(autoOptions_.JPEGQuality), 1, 100));
    }
    // A GIF is saved as the frame on screen; the GIF itself stays as it is.
    const TBitmap24 picture = ShownPicture();
    // The picture is a copy because the animation goes on while the dialog is open: frame_ moves,
    // but what was previewed is what gets encoded.
    dialog.SetOriginal(picture);
    dialog.btn_previewClick();
    dialog.PagesResize();
    bool saved = false;
    // Each question runs an event loop in which the window may be closed.
    const QPointer<TImageChildForm> alive(this);
    if (dialog.exec() == QDialog::Accepted && alive) {
        // Proposes the current name with the extension replaced, so logo.png is offered as
        // logo.jpg.
        const std::string suggested = std::filesystem::path(FileName()).replace_extension(".jpg").string();
        std::string name = AskSaveFileName ? AskSaveFileName(suggested) : std::string();
        if (!name.empty() && alive) {
            // Done before the existence test, so that the overwrite question concerns the file
            // that will really be written.
            name = JPEGFileName(name);
            const bool go = !std::filesystem::exists(name) ||
                            Dialogs().MessageDlgFmt("File \"%s\" exists. Overwrite it?",
                                                    {std::filesystem::path(name).filename().string()}, mtWarning,
                                                    Btn(mbOK) | Btn(mbCancel), 0) == mrOk;
            if (go && alive) {
                try {
                    // Loading the file back makes the window show the picture as JPEG encoding
                    // left it, takes over the new name and clears the modified flag. A failed
                    // reload is reported by LoadFromFile itself and makes the result false, though
                    // the file is written.
                    WriteFileAtomically(name, EncodeJPEG(picture, dialog.tb_quality->value()));
                    saved = LoadFromFile(name);
                } catch (const std::exception& e) {
                    Dialogs().MessageDlg(e.what(), mtError, Btn(mbOK), 0);
                }
            }
        }
    }
    // Has to come before the options are touched, since autoOptions_ is a member of a window that
    // may be gone.
    if (!alive)
        return false;
    // The quality is remembered after a cancelled or failed save too.
    autoOptions_.JPEGQuality = dialog.tb_quality->value();
    return saved;
}
