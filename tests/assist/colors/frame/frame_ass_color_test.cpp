/*
 * Drives a TFrameAssColor with real mouse and key events and checks that its text box, spin boxes,
 * bars, circle and palette grid agree on one colour. The frame reaches the outside through two
 * doubles, a host that records requests and gives prepared answers and a dialog service that
 * collects messages, so no dialog has to be operated. The fixture installs the dialog service,
 * then builds, shows and activates the frame, since much of what is tested hangs on keyboard
 * focus. Palette files are written to a temporary directory, and the list of recent files lives in
 * the fake host, where tests read it back.
 */
#include "assist/colors/frame/color_assistant_host.h"
#include "assist/colors/frame/frame_ass_color.h"
#include "assist/colors/frame/path_combo_box.h"
#include "assist/colors/widgets/color_palette.h"
#include "assist/colors/widgets/color_trackers.h"
#include "assist/colors/widgets/hsl_circle.h"
#include "platform/dialog_service.h"
#include "platform/gui/collapsible_band.h"
#include "settings/ui/phrase_translator.h"
#include "test_support.h"
#include "tests/assist/colors/palette_writer.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

// Stands in for the main window. A test sets dialogAnswer or fileAnswer before it clicks; an empty
// optional acts as a cancelled dialog. The requests are kept so that the test can compare them
// afterwards.
class TFakeHost : public TColorAssistantHost {
public:
    void InsertColor(const std::string& text) override { inserted.push_back(text); }
    std::optional<TColor> ChooseColor(TColor initial) override
    {
        // The start colour is recorded before the answer is given, so a cancelled dialog leaves an
        // entry too.
        dialogStart.push_back(initial);
        return dialogAnswer;
    }
    std::optional<std::string> ChoosePaletteFile(const std::string& filter, const std::string& ext) override
    {
        // Filter and extension are joined with one space, which lets a single comparison cover
        // both.
        askedFilter = filter + " " + ext;
        return fileAnswer;
    }
    // Handed out by reference: the frame edits this very vector, and the tests see its order and
    // length directly.
    std::vector<std::string>& PaletteFiles() override { return palFiles; }

    std::vector<std::string> inserted;
    std::vector<TColor> dialogStart;
    std::optional<TColor> dialogAnswer;
    std::optional<std::string> fileAnswer;
    std::string askedFilter;
    std::vector<std::string> palFiles;
};

// Answers at once instead of opening a modal box, which would block the test. Both kinds of
// message land in one list, so a test can count them whichever call was used.
class TScriptedDialogs : public TDialogService {
public:
    int MessageDlg(const std::string& text, TMsgDlgType, TMsgDlgButtons, int) override
    {
        messages.push_back(text);
        return mrOk;
    }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
    std::vector<std::string> messages;
};

// Counts the key presses that reach the object it watches.
class TKeyCounter : public QObject {
public:
    std::vector<int> keys;
    bool eventFilter(QObject*, QEvent* e) override
    {
        // QTest sends a separate press of the Control key for the Ctrl+A in TypeInto; that one is
        // left out so that only real input counts.
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() != Qt::Key_Control)
            keys.push_back(static_cast<QKeyEvent*>(e)->key());
        // False lets the event go on to its target, so watching does not alter what is watched.
        return false;
    }
};

class FrameAssColor : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The service found here is kept and must be put back in TearDown, because dialogs dies
        // with the fixture.
        previous = SetDialogService(&dialogs);
        frame = std::make_unique<TFrameAssColor>(host);
        frame->resize(260, 900);
        frame->show();
        frame->activateWindow();
        // Without an active window the widgets get no focus, and the tests that apply a value on
        // leaving a box would fail for the wrong reason. A failed assertion here skips the test
        // body.
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    }
    void TearDown() override
    {
        // The frame goes first, while the scripted dialogs are still installed and the host it was
        // built with still exists.
        frame.reset();
        SetDialogService(previous);
    }

    // Replaces the content of a text or spin box as a user would. With enter false the new text
    // stays pending in the box, which lets a test check what happens when focus moves away.
    void TypeInto(QWidget* w, const char* text, bool enter = true)
    {
        QTest::mouseClick(w, Qt::LeftButton);
        w->setFocus();
        // Selecting everything first makes the typed characters replace the old value: "30" typed
        // into a box showing 0 gives 30, not digits added to the 0.
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w, text);
        if (enter)
            QTest::keyClick(w, Qt::Key_Return);
    }
    // Every picker's colour, as HTML text.
    std::vector<std::string> Pickers() const
    {
        // Holds seven entries, six bars and then the circle, hence the comparisons with a vector
        // of seven equal strings.
        std::vector<std::string> shown;
        for (const TColorTracker* bar : std::initializer_list<const TColorTracker*>{
                 frame->RGBTrackerRed, frame->RGBTrackerGreen, frame->RGBTrackerBlue, frame->HueTracker,
                 frame->SatTracker, frame->LumTracker})
            shown.push_back(ColorToHTML(bar->RGBColor()));
        shown.push_back(frame->HSLCircle->HexColor());
        return shown;
    }
    // The order is red, green, blue, hue, saturation, luminance. Hue is in degrees, saturation and
    // luminance are whole percentages.
    std::vector<int> Boxes() const
    {
        return {frame->SpinColor_Red->value(), frame->SpinColor_Green->value(), frame->SpinColor_Blue->value(),
                frame->SpinColor_Hue->value(), frame->SpinColor_Sat->value(), frame->SpinColor_Lum->value()};
    }
    // The toolbar makes its own widget for an action; clicking that widget tests the button as
    // well as the action behind it.
    QWidget* Button(QAction* action) const { return frame->ToolBar->widgetForAction(action); }
    // Writes the file and returns its full path. Tests pick different entry counts so that
    // Palette().Count() tells which file is loaded.
    std::string PalFile(const std::string& name, int entries = 8)
    {
        bmtest::WriteFileBytes(dir.file(name), bmtest::WritePalette(bmtest::PaletteEntries(entries)));
        return dir.file(name);
    }

    bmtest::TempDir dir;
    TFakeHost host;
    TScriptedDialogs dialogs;
    TDialogService* previous = nullptr;
    std::unique_ptr<TFrameAssColor> frame;
};

} // namespace

TEST_F(FrameAssColor, ANameAndEnterSetEveryPicker)
{
    TKeyCounter counter;
    // Qt passes a key press on to the parent when the focused widget ignores it, so a filter on
    // the frame sees just the keys the box did not accept.
    frame->installEventFilter(&counter);
    TypeInto(frame->EditColor, "navy");
    EXPECT_EQ(frame->EditColor->text(), "#000080");
    // Navy is 0, 0, 128: its only channel is blue, so hue is 240 and saturation 100, and luminance
    // is 128 / 255 / 2, about 25 percent.
    EXPECT_EQ(Boxes(), (std::vector<int>{0, 0, 128, 240, 100, 25}));
    EXPECT_EQ(Pickers(), std::vector<std::string>(7, "#000080"));
    EXPECT_EQ(frame->PanelColor->palette().color(QPalette::Window), QColor(0, 0, 128));
    EXPECT_EQ(counter.keys, std::vector<int>{}); // Enter is swallowed by the box

    QTest::mouseClick(Button(frame->Btn_insert), Qt::LeftButton);
    EXPECT_EQ(host.inserted, std::vector<std::string>{"#000080"});
}

// With equal channels there is no hue to compute, and the boxes show 0 for hue and saturation.
// Gray gives 128 / 255, which rounds to 50 percent.
TEST_F(FrameAssColor, AGreyShowsNoHue)
{
    struct Case {
        const char* Typed;
        std::vector<int> Boxes; // R, G, B, H, S, L
    };
    const Case cases[] = {
        {"black", {0, 0, 0, 0, 0, 0}},
        {"white", {255, 255, 255, 0, 0, 100}},
        {"gray", {128, 128, 128, 0, 0, 50}},
        {"blue", {0, 0, 255, 240, 100, 50}}, // a colour keeps its hue
    };
    for (const Case& c : cases) {
        TypeInto(frame->EditColor, c.Typed);
        EXPECT_EQ(Boxes(), c.Boxes) << c.Typed;
    }
}

TEST_F(FrameAssColor, LeavingTheTextAppliesItToo)
{
    // No Enter here: the click on the red box takes the focus away and that applies the text. The
    // short form doubles each digit, so #0f8 becomes 00, FF, 88.
    TypeInto(frame->EditColor, "#0f8", false);
    QTest::mouseClick(frame->SpinColor_Red, Qt::LeftButton);
    EXPECT_EQ(frame->EditColor->text(), "#00FF88");
    EXPECT_EQ(frame->RGBTrackerGreen->Position(), 255);
}

// The text goes to the nearest multiple of 51 per channel: 30 becomes 51 (33), 200 becomes 204
// (CC) and 77 becomes 102 (66). Bars, circle and CurrentColor keep the typed values.
TEST_F(FrameAssColor, SaveColorsOnlyShowsTheWebSafeTextAndKeepsThePickersExact)
{
    // Clicked near the left edge, on the indicator, because a check box does not react to clicks
    // beyond its text.
    QTest::mouseClick(frame->cboxSaveColors, Qt::LeftButton, {}, QPoint(5, frame->cboxSaveColors->height() / 2));
    ASSERT_TRUE(frame->cboxSaveColors->isChecked());
    TypeInto(frame->SpinColor_Red, "30");
    TypeInto(frame->SpinColor_Green, "200");
    TypeInto(frame->SpinColor_Blue, "77");
    EXPECT_EQ(frame->EditColor->text(), "#33CC66");
    EXPECT_EQ(frame->RGBTrackerRed->RGBColor(), RGB(30, 200, 77));
    EXPECT_EQ(frame->RGBTrackerBlue->Position(), 77);
    EXPECT_EQ(frame->HSLCircle->RGBColor(), RGB(30, 200, 77));
    EXPECT_EQ(frame->CurrentColor(), RGB(30, 200, 77));
    // Taken from the typed colour, not from the web safe text, so a hue computed from #33CC66
    // would not do.
    const THSLColor hsl = RGBToHSL(RGB(30, 200, 77));
    EXPECT_EQ(frame->SpinColor_Hue->value(), hsl.Hue); // the HSL boxes follow the RGB boxes
}

TEST_F(FrameAssColor, ABoxSetFromElsewhereIsNoChangeOfItsOwn)
{
    TypeInto(frame->EditColor, "red");
    frame->SpinColor_Green->setValue(99); // no focus: nothing follows
    EXPECT_EQ(frame->EditColor->text(), "#FF0000");
    TypeInto(frame->SpinColor_Lum, "25");
    // Hue 0 and saturation 1 still come from the red typed above; the stray 99 in the green box
    // has no part in it. At luminance 0.25 red is 127.5, rounded to 128, or 80 in hex.
    EXPECT_EQ(frame->CurrentColor(), HSLToRGB({0, 1, 0.25}));
    EXPECT_EQ(frame->EditColor->text(), "#800000");
    EXPECT_EQ(frame->SpinColor_Red->value(), 128);
}

// The hue of #1EC84D is about 136.6 and is shown as 137, with saturation 74 and luminance 45.
// Converted back, blue comes out near 77.95 and rounds to 78 (4E) instead of 77 (4D), so leaving
// an untouched box must not apply it.
TEST_F(FrameAssColor, TabbingThroughTheBoxesKeepsTheColour)
{
    // Hue, saturation and luminance are rounded for their boxes: applied back, #1EC84D would become #1EC84E.
    TypeInto(frame->EditColor, "#1EC84D");
    for (QSpinBox* box : {frame->SpinColor_Red, frame->SpinColor_Green, frame->SpinColor_Blue, frame->SpinColor_Hue,
                          frame->SpinColor_Sat, frame->SpinColor_Lum}) {
        box->setFocus();
        // Tab only tests the leaving of this box if the box had the focus before.
        ASSERT_TRUE(box->hasFocus());
        QTest::keyClick(box, Qt::Key_Tab);
        EXPECT_EQ(frame->EditColor->text(), "#1EC84D") << box->objectName().toStdString();
        EXPECT_EQ(frame->CurrentColor(), RGB(0x1E, 0xC8, 0x4D)) << box->objectName().toStdString();
    }
    // A box the user changed is still applied on the way out.
    TypeInto(frame->SpinColor_Hue, "120", false);
    QTest::keyClick(frame->SpinColor_Hue, Qt::Key_Tab);
    EXPECT_EQ(frame->SpinColor_Hue->value(), 120);
    // Once the hue is edited, the rounded percentages in the other two boxes are what counts, so
    // the expected colour is built from them and not from #1EC84D.
    EXPECT_EQ(frame->CurrentColor(), HSLToRGB({120, frame->SpinColor_Sat->value() / 100.0, frame->SpinColor_Lum->value() / 100.0}));
}

TEST_F(FrameAssColor, TheColourTextTheMainWindowKeeps)
{
    // Text set by code is normalised and moves the pickers just as typed text does.
    frame->SetColorText("navy");
    EXPECT_EQ(frame->ColorText(), "#000080");
    EXPECT_EQ(Pickers(), std::vector<std::string>(7, "#000080"));
}

TEST_F(FrameAssColor, BarsCircleAndPaletteSquaresAllMoveTheColour)
{
    TypeInto(frame->EditColor, "#204060");
    // A channel bar: the other channel bars take the new channel into their strips.
    TRGBTracker* red = frame->RGBTrackerRed;
    // Three pixels from the right edge lies past the end of the strip, so the value is held at its
    // maximum of 255.
    QTest::mouseClick(red, Qt::LeftButton, {}, QPoint(red->width() - 3, 10));
    EXPECT_EQ(frame->EditColor->text(), "#FF4060");
    EXPECT_EQ(frame->RGBTrackerGreen->RGBColor(), RGB(255, 0x40, 0x60));
    EXPECT_EQ(frame->SpinColor_Red->value(), 255);
    EXPECT_EQ(frame->HSLCircle->RGBColor(), RGB(255, 0x40, 0x60));

    // The hue bar moves the circle's hue.
    THueTracker* hue = frame->HueTracker;
    // The values span the width less 9 pixels at each end, so a third of the way is a hue near
    // 120. The checks compare with the bar's own hue, as the exact number depends on the width.
    QTest::mouseClick(hue, Qt::LeftButton, {}, QPoint(9 + (hue->width() - 18) / 3, 10));
    EXPECT_EQ(frame->HSLCircle->Hue(), hue->Hue());
    EXPECT_EQ(frame->EditColor->text().toStdString(), ColorToHTML(hue->RGBColor()));
    EXPECT_EQ(frame->SatTracker->HueValue(), hue->Hue());

    // The circle.
    THSLCircle* circle = frame->HSLCircle;
    frame->Bands->ensureWidgetVisible(circle);
    // The circle itself supplies the point, which keeps the test independent of its size.
    QTest::mouseClick(circle, Qt::LeftButton, {}, circle->PointAt(180, circle->MiddleRadius()));
    EXPECT_EQ(frame->EditColor->text().toStdString(), circle->HexColor());
    EXPECT_EQ(frame->HueTracker->RGBColor(), circle->RGBColor());

    // A palette square.
    host.palFiles = {};
    ASSERT_TRUE(frame->SelectPaletteFile(PalFile("Squares.pal")));
    frame->Bands->ensureWidgetVisible(frame->ColorPalette);
    // Squares are 10 pixels wide, so x 25 falls in square 2, and PaletteEntries gives entry 2 the
    // colour 2, 0, 2 * 7.
    QTest::mouseClick(frame->ColorPalette, Qt::LeftButton, {}, QPoint(25, 5));
    EXPECT_EQ(frame->CurrentColor(), RGB(2, 0, 14));
    EXPECT_EQ(frame->EditColor->text(), "#02000E");
}

TEST_F(FrameAssColor, ClipboardAndTheScriptedColourDialog)
{
    TypeInto(frame->EditColor, "teal");
    QTest::mouseClick(Button(frame->btn_copy), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), "#008080");

    // Pasting empty text must leave the colour as it is.
    QApplication::clipboard()->setText("");
    QTest::mouseClick(Button(frame->btn_paste), Qt::LeftButton);
    EXPECT_EQ(frame->EditColor->text(), "#008080");
    QApplication::clipboard()->setText("Lime");
    QTest::mouseClick(Button(frame->btn_paste), Qt::LeftButton);
    EXPECT_EQ(frame->EditColor->text(), "#00FF00");

    // No answer means cancelled. The dialog was still opened, which is why dialogStart holds two
    // entries, both lime: the first run changed nothing.
    host.dialogAnswer.reset();
    QTest::mouseClick(Button(frame->btn_colordlg), Qt::LeftButton);
    EXPECT_EQ(frame->EditColor->text(), "#00FF00");
    host.dialogAnswer = RGB(1, 2, 3);
    QTest::mouseClick(Button(frame->btn_colordlg), Qt::LeftButton);
    EXPECT_EQ(host.dialogStart, (std::vector<TColor>{RGB(0, 255, 0), RGB(0, 255, 0)}));
    EXPECT_EQ(frame->EditColor->text(), "#010203");
    EXPECT_EQ(Pickers(), std::vector<std::string>(7, "#010203"));
}

TEST_F(FrameAssColor, PaletteFilesAtStartAndWhenChosen)
{
    std::filesystem::create_directory(dir.path() / "color");
    bmtest::WriteFileBytes(dir.file("color/Web Safe.pal"), bmtest::WritePalette(bmtest::PaletteEntries(216)));
    bmtest::WriteFileBytes(dir.file("color/html.PAL"), bmtest::WritePalette(bmtest::PaletteEntries(16)));
    frame->LoadPaletteList(dir.file("color"));
    // The host's list starts empty, so the folder fills it. Capital W sorts before small h, and
    // the extension matches in either case.
    EXPECT_EQ(host.palFiles, (std::vector<std::string>{dir.file("color/Web Safe.pal"), dir.file("color/html.PAL")}));
    EXPECT_EQ(frame->ColorPalette->Palette().Count(), 216);
    EXPECT_EQ(frame->ComboBoxPalFiles->count(), 2);
    EXPECT_EQ(frame->ComboBoxPalFiles->currentIndex(), 0);
    // One pixel is added to the rows of 10 for the closing border line.
    EXPECT_EQ(frame->ColorPalette->height(), frame->ColorPalette->Rows() * 10 + 1);
    EXPECT_GT(frame->ColorPalette->Rows(), 1);
    // The band grows with the grid once the layouts have settled.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return frame->RAScrollMaxBand_Palette->Body()->height() > frame->ColorPalette->geometry().bottom();
    }, 5000));

    // A path with capitals, chosen in the open dialog, loads and is kept as written.
    host.fileAnswer = PalFile("MyColours.PAL", 40);
    QTest::mouseClick(frame->btn_loadpal, Qt::LeftButton);
    EXPECT_EQ(host.askedFilter, "Windows Color Palette (*.pal) .pal");
    EXPECT_EQ(frame->ColorPalette->Palette().Count(), 40);
    // The chosen file goes to the front of the list and the box follows, so the older two move
    // down by one.
    EXPECT_EQ(host.palFiles.front(), dir.file("MyColours.PAL"));
    EXPECT_EQ(frame->ComboBoxPalFiles->PathAt(0), dir.file("MyColours.PAL"));

    // The first entry of the box is not loaded again; another one is.
    frame->ColorPalette->SetItemIndex(3);
    QTest::keyClick(frame->ComboBoxPalFiles, Qt::Key_Home); // activates the first entry
    EXPECT_EQ(frame->ColorPalette->ItemIndex(), 3);
    frame->ComboBoxPalFiles->setFocus();
    // The last entry is html.PAL with its 16 colours. Choosing it moves it to the front as well.
    QTest::keyClick(frame->ComboBoxPalFiles, Qt::Key_End);
    EXPECT_EQ(frame->ColorPalette->Palette().Count(), 16);
    EXPECT_EQ(host.palFiles.front(), dir.file("color/html.PAL"));

    // A file that cannot be read says so and changes nothing.
    host.fileAnswer = dir.file("gone.pal");
    QTest::mouseClick(frame->btn_loadpal, Qt::LeftButton);
    EXPECT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(frame->ColorPalette->Palette().Count(), 16);
    EXPECT_EQ(host.palFiles.size(), 3u);
}

TEST_F(FrameAssColor, TheTwentyFirstFileDropsTheLeastRecent)
{
    // Files p0 to p20 are chosen in turn. The list holds 20, so p0 falls out and p1 becomes the
    // oldest.
    for (int i = 0; i < 21; ++i)
        ASSERT_TRUE(frame->SelectPaletteFile(PalFile("p" + std::to_string(i) + ".pal")));
    EXPECT_EQ(host.palFiles.size(), 20u);
    EXPECT_EQ(host.palFiles.front(), dir.file("p20.pal"));
    EXPECT_EQ(host.palFiles.back(), dir.file("p1.pal"));
    EXPECT_EQ(frame->ComboBoxPalFiles->count(), 20);
}

TEST_F(FrameAssColor, AFirstFileThatFailsAtStartLeavesTheGridEmpty)
{
    // A directory passes the check for existence and so stays in the list, but it cannot be read
    // as a palette.
    std::filesystem::create_directory(dir.path() / "Broken.pal"); // exists, but no file
    host.palFiles = {dir.file("Broken.pal"), PalFile("good.pal")};
    frame->LoadPaletteList(dir.file("color"));
    // The second entry is readable but is not tried in place of the first, and at start the
    // failure raises no message.
    EXPECT_EQ(frame->ColorPalette->Palette().Count(), 0);
    EXPECT_EQ(frame->ComboBoxPalFiles->count(), 2);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(FrameAssColor, LongPathsAreShortenedInTheBox)
{
    const std::string deep = dir.file(std::string(120, 'x') + ".pal");
    bmtest::WriteFileBytes(deep, bmtest::WritePalette(bmtest::PaletteEntries(3)));
    ASSERT_TRUE(frame->SelectPaletteFile(deep));
    const QString shown = frame->ComboBoxPalFiles->itemText(0);
    EXPECT_LT(shown.size(), int(deep.size()));
    // U+2026 is the ellipsis that replaces the cut part. PathAt still has to give the whole path,
    // as the shown text can no longer be used to open the file.
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_EQ(frame->ComboBoxPalFiles->PathAt(0), deep);
}

TEST_F(FrameAssColor, ItsTextsComeFromTheLanguageFile)
{
    struct TCase {
        const char* file;
        const char *input, *red, *sat, *insert, *safe, *load;
    };
    const TCase cases[] = {
        {"english.lng", "Input", "Red", "Saturation", "Insert color", "Save colors only", "Load file"},
        {"german.lng", "Eingabe", "Rot", "Sättigung", "Farbe einfügen", "Nur websichere Farben", "Datei laden"},
    };
    for (const TCase& c : cases) {
        TPhraseTranslator phrases;
        phrases.Dictionary = std::string(BM_SOURCE_DIR "/lib/lang/") + c.file;
        // The phrases are installed only while the frame is constructed, so its texts must be
        // fetched in the constructor. The former translator is back before any check can fail.
        TPhraseTranslator* before = SetPhrases(&phrases);
        TFrameAssColor translated(host);
        SetPhrases(before);
        // Looks a control up by object name and reads buttons, check boxes and labels alike. An
        // unknown name yields a text that matches no phrase, so the failure names the missing
        // control.
        auto text = [&](const char* name) {
            QObject* o = translated.findChild<QObject*>(name);
            if (auto* b = qobject_cast<QAbstractButton*>(o))
                return b->text();
            if (auto* l = qobject_cast<QLabel*>(o))
                return l->text();
            return QString("no control %1").arg(name);
        };
        EXPECT_EQ(text("RAScrollMaxBand_Input_Header"), QString::fromUtf8(c.input)) << c.file;
        EXPECT_EQ(text("Label_RGBTrackerRed"), QString::fromUtf8(c.red)) << c.file;
        EXPECT_EQ(text("Label_SatTracker"), QString::fromUtf8(c.sat)) << c.file; // a key beyond ASCII
        EXPECT_EQ(translated.Btn_insert->text(), QString::fromUtf8(c.insert)) << c.file;
        EXPECT_EQ(translated.Btn_insert->toolTip(), QString::fromUtf8(c.insert)) << c.file;
        EXPECT_EQ(text("cboxSaveColors"), QString::fromUtf8(c.safe)) << c.file;
        EXPECT_EQ(text("btn_loadpal"), QString::fromUtf8(c.load)) << c.file;
        // The channel letter and the start colour are the same in both languages.
        EXPECT_EQ(text("Label_SpinColor_Red"), "R") << c.file;
        EXPECT_EQ(translated.EditColor->text(), "#000000") << c.file;
    }
}
