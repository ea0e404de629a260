/*
 * Puts a resize dialog and two live-preview dialogs on screen. In a preview dialog a slider change
 * goes through RequestPreview to the scheduler, which calls StartPreview. The worker then runs the
 * derived class's ComputePreview away from the widgets and gets back a call that is queued to the
 * dialog's thread to show the result. The original picture is shared with the worker as a const
 * object, so a run keeps its source even when SetOriginal puts in another. Each derived destructor
 * has to end the worker before its own members go.
 */
#include "image_tools.h"
#include "app/documents/imaging/effects.h"
#include "app/documents/imaging/picture_files.h"
#include "app/documents/imaging/resample.h"
#include "app/documents/named_widgets.h"
#include "platform/codepage.h"
#include "settings/ui/phrase_translator.h"
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <random>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Usual upper limit of both size fields; SetReferenceSize raises it for a larger picture.
constexpr int kMaxSizeField = 2000;

// Places the picture label at the centre of its scroll box, or at the left or top edge when it does not fit.
void CenterInScrollBox(QScrollArea* box, QLabel* image)
{
    // The canvas is at least as large as the viewport, so a small picture has room to be centred
    // and a large one can be scrolled. The offset is taken from the box's outer size, with 20
    // pixels held back: in a box 600 wide a picture of 400 starts at 100, while one of 585 exceeds
    // 580 and starts at 0.
    QWidget* canvas = box->widget();
    const QSize picture = image->pixmap().size();
    const QSize view = box->viewport()->size();
    canvas->resize(std::max(view.width(), picture.width()), std::max(view.height(), picture.height()));
    const int left = box->width() - 20 < picture.width() ? 0 : int(std::lround((box->width() - picture.width()) / 2.0));
    const int top = box->height() - 20 < picture.height() ? 0 : int(std::lround((box->height() - picture.height()) / 2.0));
    image->setGeometry(left, top, picture.width(), picture.height());
}

QScrollArea* PictureScrollBox(QWidget* page, const char* name, const char* imageName, QLabel*& image)
{
    auto* box = new QScrollArea(page);
    box->setObjectName(QString::fromLatin1(name));
    // CenterInScrollBox sizes the canvas and places the label itself, so the scroll box must not
    // resize its widget and the canvas gets no layout.
    box->setWidgetResizable(false);
    auto* canvas = new QWidget;
    image = new QLabel(canvas);
    image->setObjectName(QString::fromLatin1(imageName));
    box->setWidget(canvas);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box);
    return box;
}

} // namespace

QImage PictureToImage(const TBitmap24& picture)
{
    if (picture.Empty())
        return {};
    // This QImage constructor only borrows the pixel buffer; copy() gives the result its own, so
    // it may outlive the picture. The row length is passed because QImage would otherwise assume
    // rows padded to 4 bytes.
    return QImage(picture.Pixels.data(), picture.Width, picture.Height, qsizetype(picture.RowBytes()),
                  QImage::Format_RGB888)
        .copy();
}

std::string FormatByteCount(int64_t bytes)
{
    const std::string digits = std::to_string(bytes < 0 ? -bytes : bytes);
    std::string out = bytes < 0 ? "-" : "";
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever a multiple of three digits is left: 12345 has five digits, so
        // it falls before index 2. The sign is written beforehand and not counted, which gives
        // "-123,456" and not "-,123,456".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out + " Byte";
}

int ProportionalSize(int value, int to, int from)
{
    if (from == 0)
        return value;
    // The product is formed in double, so it can't overflow int. nearbyint follows the default
    // rounding mode: 5 × 1 / 2 is 2.5 and gives 2, 7 × 1 / 2 is 3.5 and gives 4.
    return int(std::nearbyint(double(value) * double(to) / double(from)));
}

// ---- resize dialog ----

TPicResizeForm::TPicResizeForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PicResizeForm"));
    setWindowTitle("Resize");
    setWindowFlag(Qt::Tool);
    Label_Width = NamedLabel(this, "Label_Width", "0");
    Label_Height = NamedLabel(this, "Label_Height", "0");
    se_width = new QSpinBox(this);
    se_width->setObjectName(QStringLiteral("se_width"));
    se_height = new QSpinBox(this);
    se_height->setObjectName(QStringLiteral("se_height"));
    for (QSpinBox* field : {se_width, se_height})
        field->setRange(1, kMaxSizeField);
    btn_ratio = new QToolButton(this);
    btn_ratio->setObjectName(QStringLiteral("btn_ratio"));
    btn_ratio->setCheckable(true);
    btn_ratio->setIcon(style()->standardIcon(QStyle::SP_TitleBarNormalButton));
    cb_mode = new QComboBox(this);
    cb_mode->setObjectName(QStringLiteral("cb_mode"));
    btn_ok = NamedButton(this, "btn_ok", Phrase("&Ok"));
    btn_ok->setDefault(true);
    btn_cancel = NamedButton(this, "btn_cancel", Phrase("&Cancel"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(NamedLabel(this, "Label1", Phrase("Current")), 0, 1);
    grid->addWidget(NamedLabel(this, "Label2", Phrase("New")), 0, 2);
    grid->addWidget(NamedLabel(this, "Label3", Phrase("Width")), 1, 0);
    grid->addWidget(Label_Width, 1, 1);
    grid->addWidget(se_width, 1, 2);
    grid->addWidget(btn_ratio, 1, 3, 2, 1);
    grid->addWidget(NamedLabel(this, "Label4", Phrase("Height")), 2, 0);
    grid->addWidget(Label_Height, 2, 1);
    grid->addWidget(se_height, 2, 2);
    grid->addWidget(NamedLabel(this, "Label5", Phrase("Mode")), 3, 0);
    grid->addWidget(cb_mode, 3, 1, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btn_ok);
    buttons->addWidget(btn_cancel);
    grid->addLayout(buttons, 4, 0, 1, 4);

    // Connected after the ranges are set, since raising the minimum to 1 already changes the
    // fields' initial 0.
    connect(se_width, &QSpinBox::valueChanged, this, [this] { se_widthChange(); });
    connect(se_height, &QSpinBox::valueChanged, this, [this] { se_heightChange(); });
    connect(btn_ratio, &QToolButton::clicked, this, [this] { btn_ratioClick(); });
    connect(btn_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
    Phrases().TranslateForm(this);
}

void TPicResizeForm::SetReferenceSize(int width, int height)
{
    // Both reference sides are at least 1, so the ratio never divides by zero and fits the fields'
    // minimum. The labels still show the size as passed.
    refWidth_ = std::max(width, 1);
    refHeight_ = std::max(height, 1);
    Label_Width->setText(QString::number(width));
    Label_Height->setText(QString::number(height));
    // OK on an unchanged dialog keeps the picture as it is, also when it is larger than the usual limit.
    updating_ = true;
    // The maximum has to be raised before setValue, which would otherwise clamp. A picture 3000
    // wide gives a limit of 3000; a later one of 500 brings it back to 2000.
    se_width->setMaximum(std::max(kMaxSizeField, refWidth_));
    se_height->setMaximum(std::max(kMaxSizeField, refHeight_));
    se_width->setValue(refWidth_);
    se_height->setValue(refHeight_);
    updating_ = false;
}

void TPicResizeForm::se_widthChange()
{
    // Only the field being edited drives the other one, hence the focus test; updating_ marks
    // changes made by the code itself.
    if (updating_ || !se_width->hasFocus() || !btn_ratio->isChecked())
        return;
    updating_ = true;
    // With a reference of 800 × 600, a width of 400 gives a height of 300. The spin box clamps the
    // result to its range: with 1000 × 10, a width of 20 gives 0.2, rounded to 0 and shown as 1.
    se_height->setValue(ProportionalSize(se_width->value(), refHeight_, refWidth_));
    updating_ = false;
}

void TPicResizeForm::se_heightChange()
{
    if (updating_ || !se_height->hasFocus() || !btn_ratio->isChecked())
        return;
    updating_ = true;
    se_width->setValue(ProportionalSize(se_height->value(), refWidth_, refHeight_));
    updating_ = false;
}

void TPicResizeForm::btn_ratioClick()
{
    // Switching the lock on keeps the width and fits the height to it; switching it off changes
    // nothing.
    if (!btn_ratio->isChecked())
        return;
    // The height field may still have the focus here. Without the flag its handler would work the
    // width out again from the rounded height: with a reference of 1000 × 10, width 20 sets height
    // 1, which would turn the width into 100.
    updating_ = true;
    se_height->setValue(ProportionalSize(se_width->value(), refHeight_, refWidth_));
    updating_ = false;
}

// ---- the preview dialogs ----

TPicturePreviewForm::TPicturePreviewForm(QWidget* parent)
    : QDialog(parent),
      scheduler_([this](int position) { StartPreview(position); }),
      worker_([this](std::function<void()> call) { QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection); })
{
    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    auto* pageNew = new QWidget;
    pageNew->setObjectName(QStringLiteral("TabPreview"));
    auto* pageOrg = new QWidget;
    pageOrg->setObjectName(QStringLiteral("TabOriginal"));
    ScrollBoxNew = PictureScrollBox(pageNew, "ScrollBoxNew", "ImageNew", ImageNew);
    ScrollBoxOrg = PictureScrollBox(pageOrg, "ScrollBoxOrg", "ImageOrg", ImageOrg);
    Pages->addTab(pageNew, "&Preview");
    Pages->addTab(pageOrg, "O&riginal");
    Label_quality = NamedLabel(this, "Label_quality", "");
    btn_ok = NamedButton(this, "btn_ok", Phrase("&Ok"));
    btn_cancel = NamedButton(this, "btn_cancel", Phrase("&Cancel"));
    // Only OK is connected here. Cancel is left to the derived classes because the filter dialog
    // drops its running preview first. They also lay out the widgets created here.
    connect(btn_ok, &QPushButton::clicked, this, &QDialog::accept);
    // Centring depends on the scroll box's current size, so it is done again when a page comes to
    // the front.
    connect(Pages, &QTabWidget::currentChanged, this, [this] { PagesResize(); });
    resize(600, 450);
}

TPicturePreviewForm::~TPicturePreviewForm() = default;

void TPicturePreviewForm::SetOriginal(TBitmap24 picture)
{
    // Replaces the shared object and leaves the old one untouched for a run that still holds it.
    original_ = std::make_shared<const TBitmap24>(std::move(picture));
    ImageOrg->setPixmap(QPixmap::fromImage(PictureToImage(*original_)));
    // The preview page starts with a copy of the original, so it isn't blank until the first run
    // ends.
    SetPreview(*original_);
}

void TPicturePreviewForm::SetPreview(TBitmap24 picture)
{
    preview_ = std::move(picture);
    ImageNew->setPixmap(QPixmap::fromImage(PictureToImage(preview_)));
    PagesResize();
}

void TPicturePreviewForm::PagesResize()
{
    // original_ starts as an empty picture and not as null, so this also works before SetOriginal.
    if (!original_->Empty())
        CenterInScrollBox(ScrollBoxOrg, ImageOrg);
    if (!preview_.Empty())
        CenterInScrollBox(ScrollBoxNew, ImageNew);
}

void TPicturePreviewForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    PagesResize();
}

void TPicturePreviewForm::AbandonPreview(bool wait)
{
    scheduler_.Abandon();
    worker_.Stop();
    // Join blocks until the thread ends. Cancel passes false to close without that delay; the
    // destructors pass true.
    if (wait)
        worker_.Join();
}

void TPicturePreviewForm::StartPreview(int position)
{
    // The worker gets its own reference to the picture, which the dialog never changes in place.
    worker_.Start([this, source = original_, position](const std::atomic<bool>& stop) {
                      return ComputePreview(*source, position, stop);
                  },
                  [this, position] {
                      // Finished must come before Shown is read, so that the mark moves to this
                      // run's position.
                      scheduler_.Finished(position);
                      // The slider marks the position whose preview is on screen.
                      if (PreviewSlider)
                          PreviewSlider->SetSelEnd(scheduler_.Shown());
                  });
}

// ---- save picture ----

TSavePicForm::TSavePicForm(QWidget* parent) : TPicturePreviewForm(parent)
{
    setObjectName(QStringLiteral("SavePicForm"));
    setWindowTitle("Save Picture");
    Label_size = NamedLabel(this, "Label_size", "");
    tb_quality = new TTrackBar(Qt::Horizontal, this);
    PreviewSlider = tb_quality;
    tb_quality->setObjectName(QStringLiteral("tb_quality"));
    tb_quality->setRange(1, 100);
    // The value is set before valueChanged is connected, so building the dialog starts no preview.
    // Until btn_previewClick runs, the page keeps what SetOriginal put there and ShownSize stays
    // -1.
    tb_quality->setValue(60);
    tb_quality->setPageStep(10);
    tb_quality->setTickInterval(10);
    tb_quality->setTickPosition(QSlider::TicksBelow);
    auto* row = new QHBoxLayout;
    row->addWidget(NamedLabel(this, "Label1", Phrase("Size")));
    row->addWidget(Label_size, 1);
    row->addWidget(NamedLabel(this, "Label2", Phrase("JPEG Quality")));
    row->addWidget(Label_quality);
    row->addWidget(tb_quality, 2);
    row->addWidget(btn_ok);
    row->addWidget(btn_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Pages, 1);
    layout->addLayout(row);
    connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(tb_quality, &QSlider::valueChanged, this, [this] { btn_previewClick(); });
    Phrases().TranslateForm(this);
}

// The wait belongs in this destructor and not in the base's: the worker calls the virtual
// ComputePreview, which is pure in the base class, and its result writes to members of this class.
TSavePicForm::~TSavePicForm() { AbandonPreview(true); }

void TSavePicForm::btn_previewClick()
{
    Label_quality->setText(QString::number(tb_quality->value()) + QStringLiteral(" %"));
    RequestPreview(tb_quality->value());
}

std::function<void()> TSavePicForm::ComputePreview(const TBitmap24& source, int position, const std::atomic<bool>& stop)
{
    TJPEGPreview preview = JPEGRoundTrip(source, position, &stop);
    // Widgets may only be touched in the dialog's thread, so the worker just packs the result into
    // this call. Size, label and picture are set together and so belong to the same run. It is
    // mutable so that the picture can be moved out.
    return [this, preview = std::move(preview)]() mutable {
        shownSize_ = preview.Size;
        Label_size->setText(BytesToQString(FormatByteCount(preview.Size)));
        SetPreview(std::move(preview.Picture));
    };
}

// ---- filter preview ----

TFilterPreviewForm::TFilterPreviewForm(QWidget* parent) : TPicturePreviewForm(parent)
{
    setObjectName(QStringLiteral("FilterPreviewForm"));
    setWindowTitle("Filter");
    tb_amount = new TTrackBar(Qt::Horizontal, this);
    PreviewSlider = tb_amount;
    tb_amount->setObjectName(QStringLiteral("tb_amount"));
    tb_amount->setRange(0, 255);
    tb_amount->setValue(60);
    tb_amount->setPageStep(10);
    // Steps of 51 divide 0 to 255 into five equal parts.
    tb_amount->setTickInterval(51);
    tb_amount->setTickPosition(QSlider::TicksBelow);
    auto* row = new QHBoxLayout;
    row->addWidget(NamedLabel(this, "Label1", Phrase("Amount")));
    row->addWidget(Label_quality);
    row->addWidget(tb_amount, 2);
    row->addWidget(btn_ok);
    row->addWidget(btn_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Pages, 1);
    layout->addLayout(row);
    connect(btn_cancel, &QPushButton::clicked, this, [this] { btn_cancelClick(); });
    connect(tb_amount, &QSlider::valueChanged, this, [this] { btn_previewClick(); });
    Phrases().TranslateForm(this);
}

// Waits for the worker, which reads filterType_ and calls this class's ComputePreview.
TFilterPreviewForm::~TFilterPreviewForm() { AbandonPreview(true); }

void TFilterPreviewForm::btn_previewClick()
{
    Label_quality->setText(QString::number(tb_amount->value()));
    RequestPreview(tb_amount->value());
}

void TFilterPreviewForm::btn_cancelClick()
{
    // The thread may still be running when the dialog closes; the destructor waits for it.
    AbandonPreview(false);
    reject();
}

TBitmap24 TFilterPreviewForm::Result() const
{
    // Taking the preview returns exactly the picture the user saw, as a new run gets a new random
    // seed. Before the first preview the shown position is -1, which the slider can't have, so the
    // picture is computed.
    if (ShownPosition() == tb_amount->value() && !Busy())
        return Preview();
    TBitmap24 picture = Original();
    // Runs in the caller's thread without a stop flag and returns only when the filter is done.
    ApplyFilter(picture, filterType_, tb_amount->value(), SeededRandom(std::random_device{}()));
    return picture;
}

// Runs on the worker thread. On Linux the nice value applies to a single thread, so passing the
// thread id slows only the worker and leaves the window responsive.
std::function<void()> TFilterPreviewForm::ComputePreview(const TBitmap24& source, int position,
                                                         const std::atomic<bool>& stop)
{
    // The filter runs behind the dialog's own work.
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 10);
    // The source is shared and const, so the filter works on a copy.
    TBitmap24 picture = source;
    ApplyFilter(picture, filterType_, position, SeededRandom(std::random_device{}()), &stop);
    // A stopped filter may have left the picture half done, so an empty call is returned and
    // nothing is shown.
    if (stop.load())
        return {};
    return [this, picture = std::move(picture)]() mutable { SetPreview(std::move(picture)); };
}
