/*
 * Builds the colour assistant and keeps its pickers on one colour. A change in a bar, number box,
 * palette, dialog or the text ends in ApplyColor, which stores the colour and passes it to the
 * boxes, bars and text, leaving out the picker it came from. The circle is not part of ApplyColor:
 * the callers set it themselves afterwards. Number boxes need extra care, because their signals
 * also fire for values set by code; focus, blocked signals and boxEdited_ tell the user's changes
 * apart. The palette list belongs to the host and is changed in place.
 */
#include "frame_ass_color.h"
#include "platform/gui/theme_icons.h"
#include "assist/colors/palette_list.h"
#include "assist/colors/widgets/color_palette.h"
#include "assist/colors/widgets/color_trackers.h"
#include "assist/colors/widgets/hsl_circle.h"
#include "color_assistant_host.h"
#include "path_combo_box.h"
#include "platform/codepage.h"
#include "platform/dialog_service.h"
#include "platform/gui/collapsible_band.h"
#include "platform/sys_colors.h"
#include "settings/ui/phrase_translator.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

namespace {

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

QSpinBox* NumberBox(const char* name, int maximum, QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(0, maximum);
    return box;
}

// A band whose body holds rows of a label and a control; the caption is translated with the form.
TCollapsibleBand* Band(const char* name, const char* caption, QGridLayout*& rows)
{
    // The new grid goes back to the caller through rows, ready for the controls to be placed in
    // it.
    auto* band = new TCollapsibleBand(name, Text(caption));
    rows = new QGridLayout(band->Body());
    rows->setContentsMargins(4, 2, 4, 4);
    rows->setVerticalSpacing(2);
    return band;
}

// One entry for AddBars: the object name, the caption text and the bar, which must already have
// its parent.
struct TLabelledBar {
    const char* Name;
    const char* Caption;
    QWidget* Bar;
};

// A label named after the control it captions, so that the translator reaches it.
QLabel* CaptionOf(const QString& controlName, const char* caption, QWidget* parent)
{
    auto* label = new QLabel(Text(caption), parent);
    label->setObjectName("Label_" + controlName);
    return label;
}

// Each bar under its caption.
void AddBars(QGridLayout* rows, std::initializer_list<TLabelledBar> bars)
{
    // Two grid rows go to each bar, so the third has its caption in row 4 and itself in row 5. The
    // caption takes the bar's parent, which is why the bars are created on the band's body
    // beforehand.
    int row = 0;
    for (const TLabelledBar& b : bars) {
        b.Bar->setObjectName(b.Name);
        rows->addWidget(CaptionOf(b.Name, b.Caption, b.Bar->parentWidget()), row++, 0);
        rows->addWidget(b.Bar, row++, 0);
    }
}

} // namespace

TFrameAssColor::TFrameAssColor(TColorAssistantHost& host, QWidget* parent) : QWidget(parent), host_(host)
{
    setObjectName("FrameAssColor");
    setMinimumSize(150, 150);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    BuildToolBar();
    column->addWidget(ToolBar);
    Bands = new TCollapsibleBandBox(this);
    // A braced list is evaluated from left to right, so the bands are built and added in the order
    // written here.
    for (TCollapsibleBand* band : {BuildInputBand(), BuildRGBBand(), BuildHSLBand(), BuildCircleBand(),
                                   BuildPaletteBand()})
        Bands->AddBand(band);
    column->addWidget(Bands, 1);
    BuildColorPanel();
    column->addWidget(PanelColor);
    // Connect and the first ApplyColor reach into the boxes, bars, circle and text, so both must
    // wait until every band and the colour panel exist.
    Connect();
    ApplyColor(0, TSource::Text);
    // ApplyColor leaves the circle alone, so it gets the starting black separately.
    HSLCircle->SetRGBColor(0);
    // Translation comes last, when the controls and their object names are in place.
    Phrases().TranslateForm(this);
}

TFrameAssColor::~TFrameAssColor()
{
    // The children go after this part of the frame: the box losing the focus must not call back into it.
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
    for (QSpinBox* box : {SpinColor_Red, SpinColor_Green, SpinColor_Blue, SpinColor_Hue, SpinColor_Sat, SpinColor_Lum})
        box->removeEventFilter(this);
    EditColor->removeEventFilter(this);
}

// Creates the actions without handlers; Connect attaches those once the controls they use exist.
void TFrameAssColor::BuildToolBar()
{
    ToolBar = new QToolBar(this);
    ToolBar->setIconSize({16, 16});
    auto add = [&](const char* name, const char* hint, const QIcon& icon) {
        // The tool tip is the text, so it follows the translated text.
        QAction* a = ToolBar->addAction(icon, Text(hint));
        a->setObjectName(name);
        return a;
    };
    Btn_insert = add("Btn_insert", Phrase("Insert color"), style()->standardIcon(QStyle::SP_ArrowLeft));
    btn_copy = add("btn_copy", Phrase("Copy color"), StandardIcon("edit-copy"));
    btn_paste = add("btn_paste", Phrase("Insert clipboard"), StandardIcon("edit-paste"));
    btn_colordlg = add("btn_colordlg", Phrase("Open color dialog"), style()->standardIcon(QStyle::SP_DesktopIcon));
}

TCollapsibleBand* TFrameAssColor::BuildInputBand()
{
    QGridLayout* rows;
    TCollapsibleBand* band = Band("RAScrollMaxBand_Input", Phrase("Eingabe"), rows);
    QWidget* body = band->Body();
    SpinColor_Red = NumberBox("SpinColor_Red", 255, body);
    SpinColor_Green = NumberBox("SpinColor_Green", 255, body);
    SpinColor_Blue = NumberBox("SpinColor_Blue", 255, body);
    // Hue is in whole degrees, saturation and luminance in percent; ApplyBoxes divides the last
    // two by 100.
    SpinColor_Hue = NumberBox("SpinColor_Hue", 360, body);
    SpinColor_Sat = NumberBox("SpinColor_Sat", 100, body);
    SpinColor_Lum = NumberBox("SpinColor_Lum", 100, body);
    const std::pair<const char*, QSpinBox*> boxes[] = {{"R", SpinColor_Red}, {"G", SpinColor_Green},
                                                       {"B", SpinColor_Blue}, {"H", SpinColor_Hue},
                                                       {"S", SpinColor_Sat},  {"L", SpinColor_Lum}};
    // The first three boxes fill the left pair of columns and the rest the right pair: i = 4 puts
    // the label "S" in row 1, column 2 and its box in column 3.
    for (int i = 0; i < 6; ++i) {
        rows->addWidget(CaptionOf(boxes[i].second->objectName(), boxes[i].first, body), i % 3, i / 3 * 2);
        rows->addWidget(boxes[i].second, i % 3, i / 3 * 2 + 1);
        // The filter lets eventFilter see the focus enter and leave the box.
        boxes[i].second->installEventFilter(this);
    }
    cboxSaveColors = new QCheckBox(body);
    cboxSaveColors->setText("Save colors only");
    cboxSaveColors->setObjectName("cboxSaveColors");
    // The box spans the four columns used above. Its state is read whenever ShowAsText runs.
    rows->addWidget(cboxSaveColors, 3, 0, 1, 4);
    return band;
}

TCollapsibleBand* TFrameAssColor::BuildRGBBand()
{
    QGridLayout* rows;
    TCollapsibleBand* band = Band("RAScrollMaxBand_RGB", Phrase("RGB"), rows);
    QWidget* body = band->Body();
    RGBTrackerRed = new TRGBTracker(rgbtm_Red, body);
    RGBTrackerGreen = new TRGBTracker(rgbtm_Green, body);
    RGBTrackerBlue = new TRGBTracker(rgbtm_Blue, body);
    AddBars(rows, {{"RGBTrackerRed", Phrase("Rot"), RGBTrackerRed},
                   {"RGBTrackerGreen", Phrase("Grün"), RGBTrackerGreen},
                   {"RGBTrackerBlue", Phrase("Blau"), RGBTrackerBlue}});
    return band;
}

TCollapsibleBand* TFrameAssColor::BuildHSLBand()
{
    QGridLayout* rows;
    TCollapsibleBand* band = Band("RAScrollMaxBand_HSL", Phrase("HSL"), rows);
    QWidget* body = band->Body();
    HueTracker = new THueTracker(body);
    SatTracker = new TSatTracker(body);
    LumTracker = new TLumTracker(body);
    // Each bar knows the other two, and so they can follow a drag among themselves. ApplyColor
    // relies on this when it skips these three bars for a change that came from one of them.
    HueTracker->SatTracker = SatTracker;
    HueTracker->LumTracker = LumTracker;
    SatTracker->HueTracker = HueTracker;
    SatTracker->LumTracker = LumTracker;
    LumTracker->HueTracker = HueTracker;
    LumTracker->SatTracker = SatTracker;
    AddBars(rows, {{"HueTracker", Phrase("Farbwert"), HueTracker},
                   {"SatTracker", Phrase("Sättigung"), SatTracker},
                   {"LumTracker", Phrase("Helligkeit"), LumTracker}});
    return band;
}

TCollapsibleBand* TFrameAssColor::BuildCircleBand()
{
    QGridLayout* rows;
    TCollapsibleBand* band = Band("RAScrollMaxBand_Circle", Phrase("Farbkreis"), rows);
    HSLCircle = new THSLCircle(band->Body());
    HSLCircle->setObjectName("HSLCircle");
    HSLCircle->setMinimumHeight(140);
    HSLCircle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // This is the button face colour, not the chosen one, which reaches the circle through
    // SetRGBColor.
    HSLCircle->SetColor(TColor(clBtnFace));
    rows->addWidget(HSLCircle, 0, 0);
    return band;
}

TCollapsibleBand* TFrameAssColor::BuildPaletteBand()
{
    QGridLayout* rows;
    // This band is also kept in a member, so it stays reachable after construction.
    RAScrollMaxBand_Palette = Band("RAScrollMaxBand_Palette", Phrase("Palette"), rows);
    QWidget* body = RAScrollMaxBand_Palette->Body();
    btn_loadpal = new QPushButton(body);
    btn_loadpal->setText("Load file");
    btn_loadpal->setObjectName("btn_loadpal");
    ComboBoxPalFiles = new TPathComboBox(body);
    ComboBoxPalFiles->setObjectName("ComboBoxPalFiles");
    ColorPalette = new TColorPalette(body);
    ColorPalette->setObjectName("ColorPalette");
    ColorPalette->SetSquareSize(10);
    ColorPalette->SetAutoSize(true);
    rows->addWidget(btn_loadpal, 0, 0, Qt::AlignLeft);
    rows->addWidget(ComboBoxPalFiles, 1, 0);
    rows->addWidget(ColorPalette, 2, 0);
    return RAScrollMaxBand_Palette;
}

void TFrameAssColor::BuildColorPanel()
{
    PanelColor = new QFrame(this);
    PanelColor->setObjectName("PanelColor");
    // The panel doubles as the colour sample: ShowAsText sets its Window colour, which a child
    // widget paints over its area only with this switched on.
    PanelColor->setAutoFillBackground(true);
    PanelColor->setFrameShape(QFrame::StyledPanel);
    auto* row = new QVBoxLayout(PanelColor);
    row->setContentsMargins(8, 8, 8, 8);
    EditColor = new QLineEdit(Text("#000000"), PanelColor);
    EditColor->setObjectName("EditColor");
    // The filter catches Enter in the text before the line edit handles it.
    EditColor->installEventFilter(this);
    row->addWidget(EditColor);
}

void TFrameAssColor::Connect()
{
    // Inserts the text exactly as it stands, so the web-safe form goes into the document when that
    // is shown, and a typed name that has not been applied yet goes in as a name.
    connect(Btn_insert, &QAction::triggered, this, [this] { host_.InsertColor(QStringToBytes(EditColor->text())); });
    connect(btn_copy, &QAction::triggered, this, &TFrameAssColor::CopyColor);
    connect(btn_paste, &QAction::triggered, this, &TFrameAssColor::PasteColor);
    connect(btn_colordlg, &QAction::triggered, this, &TFrameAssColor::ColorDialog);
    connect(EditColor, &QLineEdit::editingFinished, this, &TFrameAssColor::EditColorExit);

    // The lambda copies the bar pointer, since the loop variable is gone by the time a drag calls
    // it. Passing the bar on makes ApplyColor skip that one and set the other two.
    for (TRGBTracker* bar : {RGBTrackerRed, RGBTrackerGreen, RGBTrackerBlue})
        bar->OnChange = [this, bar] {
            ApplyColor(bar->RGBColor(), TSource::RGBBar, bar);
            HSLCircle->SetRGBColor(bar->RGBColor());
        };
    // The circle is given the hue itself rather than the colour, because a grey or black colour no
    // longer carries its hue. The saturation and luminance bars below do the same with their own
    // values.
    HueTracker->OnDragTracker = [this] {
        ApplyColor(HueTracker->RGBColor(), TSource::HSLBar);
        HSLCircle->SetHue(HueTracker->Hue());
    };
    SatTracker->OnDragTracker = [this] {
        ApplyColor(SatTracker->RGBColor(), TSource::HSLBar);
        HSLCircle->SetSaturisation(SatTracker->Sat());
    };
    LumTracker->OnChange = [this] {
        ApplyColor(LumTracker->RGBColor(), TSource::HSLBar);
        HSLCircle->SetLumination(LumTracker->Lum());
    };
    // The circle already shows its own change, so nothing is set back into it here.
    HSLCircle->OnChange = [this] { ApplyColor(HSLCircle->RGBColor(), TSource::Circle); };

    // valueChanged also fires for values set by code, which is why BoxChanged tests the focus. The
    // flag tells which group of three boxes to read.
    for (QSpinBox* box : {SpinColor_Red, SpinColor_Green, SpinColor_Blue})
        connect(box, &QSpinBox::valueChanged, this, [this, box] { BoxChanged(box, true); });
    for (QSpinBox* box : {SpinColor_Hue, SpinColor_Sat, SpinColor_Lum})
        connect(box, &QSpinBox::valueChanged, this, [this, box] { BoxChanged(box, false); });

    ColorPalette->OnClick = [this] {
        // A negative index means that no square is selected, so there is no colour to fetch.
        if (ColorPalette->ItemIndex() < 0)
            return;
        const TColor c = ColorPalette->GetColor(ColorPalette->ItemIndex());
        ApplyColor(c, TSource::Palette);
        HSLCircle->SetRGBColor(c);
    };
    connect(btn_loadpal, &QPushButton::clicked, this, &TFrameAssColor::LoadPaletteFileAsked);
    // activated fires for a choice by the user, not when FillPaletteBox refills the list. The
    // entry at index 0 is ignored.
    connect(ComboBoxPalFiles, &QComboBox::activated, this, [this](int index) {
        if (index > 0)
            SelectPaletteFile(ComboBoxPalFiles->PathAt(index));
    });
}

// Hands the colour to the pickers other than its source. With RGBBar as source and the green bar
// as fromBar, the six boxes, the red and blue bars, the three HSL bars and the text are set. For
// other sources fromBar is null and all three channel bars are set. The caller still has to update
// the circle.
void TFrameAssColor::ApplyColor(TColor color, TSource from, const QWidget* fromBar)
{
    // The exact colour is stored; web-safe rounding in ShowAsText touches the text and the panel,
    // not this value.
    current_ = color;
    ShowInBoxes(color, from);
    // Each channel bar shows the other two channels in its strip, so only the one dragged is left alone.
    for (TRGBTracker* bar : {RGBTrackerRed, RGBTrackerGreen, RGBTrackerBlue})
        if (bar != fromBar)
            bar->SetRGBColor(color);
    // The HSL bars keep each other in step themselves.
    if (from != TSource::HSLBar)
        for (TColorTracker* bar : std::initializer_list<TColorTracker*>{HueTracker, SatTracker, LumTracker})
            bar->SetRGBColor(color);
    ShowAsText(color);
}

void TFrameAssColor::ShowInBoxes(TColor color, TSource from)
{
    const THSLColor hsl = RGBToHSL(color);
    // The three boxes typed in keep the user's values; the other three follow.
    if (from != TSource::RGBBoxes) {
        // Without the blockers, a box that has the focus would pass the test in BoxChanged and
        // apply a mix of channels already set and channels still old.
        const QSignalBlocker r(SpinColor_Red), g(SpinColor_Green), b(SpinColor_Blue);
        SpinColor_Red->setValue(GetRValue(color));
        SpinColor_Green->setValue(GetGValue(color));
        SpinColor_Blue->setValue(GetBValue(color));
    }
    if (from != TSource::HSLBoxes) {
        const QSignalBlocker h(SpinColor_Hue), s(SpinColor_Sat), l(SpinColor_Lum);
        // A grey has no hue: its box shows 0, not the 240 the conversion carries.
        SpinColor_Hue->setValue(hsl.Saturation == 0 ? 0 : hsl.Hue);
        // Percent steps lose detail: for #010000 the luminance is about 0.002 and its box shows 0,
        // which would convert back to black.
        SpinColor_Sat->setValue(int(std::nearbyint(hsl.Saturation * 100)));
        SpinColor_Lum->setValue(int(std::nearbyint(hsl.Luminance * 100)));
    }
}

// Shows the colour as text and as the panel's background. With the box ticked, #1A80E6 appears as
// #3399FF in both, while the bars and number boxes keep the exact values.
void TFrameAssColor::ShowAsText(TColor color)
{
    const TColor shown = cboxSaveColors->isChecked() ? WebSafeColor(color) : color;
    EditColor->setText(BytesToQString(ColorToHTML(shown)));
    QPalette p = PanelColor->palette();
    p.setColor(QPalette::Window, QColor(GetRValue(shown), GetGValue(shown), GetBValue(shown)));
    PanelColor->setPalette(p);
}

void TFrameAssColor::BoxChanged(QSpinBox* box, bool rgb)
{
    // Only what the user does in the box counts, not a value set from elsewhere.
    if (box->hasFocus()) {
        // Remembered so that eventFilter applies the boxes once more when the focus leaves.
        boxEdited_ = true;
        ApplyBoxes(rgb);
    }
}

void TFrameAssColor::ApplyBoxes(bool rgb)
{
    // The box ranges keep the casts from cutting anything off. For hue 120, saturation 100 and
    // luminance 50 the result is pure green.
    const TColor c = rgb ? RGB(uint8_t(SpinColor_Red->value()), uint8_t(SpinColor_Green->value()),
                               uint8_t(SpinColor_Blue->value()))
                         : HSLToRGB({uint16_t(SpinColor_Hue->value()), SpinColor_Sat->value() / 100.0,
                                     SpinColor_Lum->value() / 100.0});
    // The source names the group that was read, so ShowInBoxes does not overwrite what the user is
    // typing there.
    ApplyColor(c, rgb ? TSource::RGBBoxes : TSource::HSLBoxes);
    HSLCircle->SetRGBColor(c);
}

bool TFrameAssColor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == EditColor && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            EditColorExit();
            // The key ends here. Passed on, it would make the line edit emit editingFinished and
            // run EditColorExit a second time.
            return true;
        }
    }
    // Leaving a box the user changed applies it too. One only passed through keeps the colour: the way
    // back from rounded hue, saturation and luminance need not give the same colour.
    if (event->type() == QEvent::FocusOut && boxEdited_) {
        for (QSpinBox* box : {SpinColor_Red, SpinColor_Green, SpinColor_Blue})
            if (watched == box)
                ApplyBoxes(true);
        for (QSpinBox* box : {SpinColor_Hue, SpinColor_Sat, SpinColor_Lum})
            if (watched == box)
                ApplyBoxes(false);
    }
    // The flag is cleared after the block above has used it; clearing it earlier would lose the
    // final apply. Clearing on entry as well makes each visit to a box start as unchanged.
    if (event->type() == QEvent::FocusOut || event->type() == QEvent::FocusIn)
        for (QSpinBox* box : {SpinColor_Red, SpinColor_Green, SpinColor_Blue, SpinColor_Hue, SpinColor_Sat, SpinColor_Lum})
            if (watched == box)
                boxEdited_ = false;
    // The base class does not consume the event, so the box still handles its own focus change.
    return QWidget::eventFilter(watched, event);
}

std::string TFrameAssColor::ColorText() const { return QStringToBytes(EditColor->text()); }

void TFrameAssColor::SetColorText(const std::string& text)
{
    EditColor->setText(BytesToQString(text));
    // setText does not emit editingFinished, so the new text has to be applied by hand.
    EditColorExit();
}

// Reads the text as a name or hexadecimal digits, and ApplyColor writes it back in standard form:
// "red" becomes "#FF0000". A text of unsuitable length turns into black. If the web-safe form is
// shown, that rounded colour becomes the current one.
void TFrameAssColor::EditColorExit()
{
    const TColor c = ColorNameToColor(QStringToBytes(EditColor->text()));
    ApplyColor(c, TSource::Text);
    HSLCircle->SetRGBColor(c);
}

void TFrameAssColor::CopyColor()
{
    QApplication::clipboard()->setText(EditColor->text());
}

void TFrameAssColor::PasteColor()
{
    const QString text = QApplication::clipboard()->text();
    // An empty text would be read as black, so a clipboard without text leaves the colour
    // unchanged.
    if (text.isEmpty())
        return;
    EditColor->setText(text);
    EditColorExit();
}

void TFrameAssColor::ColorDialog()
{
    // The dialog starts from the colour on the panel, which is the web-safe one when that is
    // shown, not from current_.
    const QColor shown = PanelColor->palette().color(QPalette::Window);
    const std::optional<TColor> chosen =
        host_.ChooseColor(RGB(uint8_t(shown.red()), uint8_t(shown.green()), uint8_t(shown.blue())));
    if (!chosen)
        return;
    // Keeps the three channel bytes and drops whatever the top byte holds.
    const TColor c = *chosen & 0xFFFFFF;
    ApplyColor(c, TSource::Dialog);
    HSLCircle->SetRGBColor(c);
}

// Has to run again after a change to the host's list, as the combo box is filled from it here.
void TFrameAssColor::FillPaletteBox()
{
    ComboBoxPalFiles->SetPaths(host_.PaletteFiles());
}

void TFrameAssColor::LoadPaletteList(const std::string& colorDir)
{
    // A reference, so the tidying below works on the host's own list. The leading colons pick the
    // free function instead of this method.
    std::vector<std::string>& files = host_.PaletteFiles();
    ::LoadPaletteList(files, colorDir);
    if (!files.empty()) {
        try {
            ColorPalette->LoadFromFile(files.front());
        } catch (const std::exception&) {
            // The start goes on with an empty grid; the file stays listed for the user to see.
        }
    }
    FillPaletteBox();
}

bool TFrameAssColor::SelectPaletteFile(const std::string& fileName)
{
    try {
        // Loading comes first, so a file that cannot be read is reported and never reaches the
        // list of recent files.
        ColorPalette->LoadFromFile(fileName);
    } catch (const std::exception& e) {
        Dialogs().MessageDlg(e.what(), mtError, Btn(mbOK), 0);
        return false;
    }
    // The combo box is refilled only if the free function returns true.
    if (::SelectPaletteFile(host_.PaletteFiles(), fileName))
        FillPaletteBox();
    return true;
}

void TFrameAssColor::LoadPaletteFileAsked()
{
    // A cancelled dialog gives no file and changes nothing. The result of SelectPaletteFile can be
    // dropped, because it has already shown a message on failure.
    if (const std::optional<std::string> file = host_.ChoosePaletteFile("Windows Color Palette (*.pal)", ".pal"))
        SelectPaletteFile(*file);
}
