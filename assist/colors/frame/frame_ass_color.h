// The colour assistant: number boxes, RGB and HSL bars, the colour circle, palettes and the colour text,
// all showing one colour, which the main window inserts into the document.
#pragma once
#include "assist/colors/color_funcs.h"
#include <QWidget>
#include <string>

class QAction;
class QCheckBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolBar;
class TCollapsibleBand;
class TCollapsibleBandBox;
class TColorAssistantHost;
class TColorPalette;
class THSLCircle;
class THueTracker;
class TLumTracker;
class TPathComboBox;
class TRGBTracker;
class TSatTracker;

class TFrameAssColor : public QWidget {
public:
    // The host is not owned and outlives the frame.
    explicit TFrameAssColor(TColorAssistantHost& host, QWidget* parent = nullptr);
    ~TFrameAssColor() override;

    // Reads EditColor and applies it to every picker.
    void EditColorExit();
    // The colour text the main window keeps across runs ([StdValues] ColorAss); setting it applies it.
    std::string ColorText() const;
    void SetColorText(const std::string& text);
    // At start: tidies the remembered palette files against colorDir, loads the first into the grid (a file
    // that fails leaves it empty) and lists them.
    void LoadPaletteList(const std::string& colorDir);
    // Loads the file into the grid and makes it the most recent; false, after a message, when it cannot be read.
    bool SelectPaletteFile(const std::string& fileName);
    // The colour the pickers hold (the text may show its web-safe form).
    TColor CurrentColor() const { return current_; }

    QToolBar* ToolBar;
    QAction *Btn_insert, *btn_copy, *btn_paste, *btn_colordlg;
    TCollapsibleBandBox* Bands;
    QSpinBox *SpinColor_Red, *SpinColor_Green, *SpinColor_Blue, *SpinColor_Hue, *SpinColor_Sat, *SpinColor_Lum;
    QCheckBox* cboxSaveColors;
    TRGBTracker *RGBTrackerRed, *RGBTrackerGreen, *RGBTrackerBlue;
    THueTracker* HueTracker;
    TSatTracker* SatTracker;
    TLumTracker* LumTracker;
    THSLCircle* HSLCircle;
    TCollapsibleBand* RAScrollMaxBand_Palette;
    QPushButton* btn_loadpal;
    TPathComboBox* ComboBoxPalFiles;
    TColorPalette* ColorPalette;
    QFrame* PanelColor;
    QLineEdit* EditColor;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Where a change came from; that picker is not set again.
    enum class TSource { Text, RGBBar, HSLBar, Circle, RGBBoxes, HSLBoxes, Palette, Dialog };

    void BuildToolBar();
    TCollapsibleBand* BuildInputBand();
    TCollapsibleBand* BuildRGBBand();
    TCollapsibleBand* BuildHSLBand();
    TCollapsibleBand* BuildCircleBand();
    TCollapsibleBand* BuildPaletteBand();
    void BuildColorPanel();
    void Connect();

    void ApplyColor(TColor color, TSource from, const QWidget* fromBar = nullptr);
    void ShowInBoxes(TColor color, TSource from);
    void ShowAsText(TColor color);
    void BoxChanged(QSpinBox* box, bool rgb);
    // The colour of the three RGB boxes, or of the three HSL boxes.
    void ApplyBoxes(bool rgb);
    void FillPaletteBox();
    void LoadPaletteFileAsked();
    void CopyColor();
    void PasteColor();
    void ColorDialog();

    TColorAssistantHost& host_;
    TColor current_ = 0;
    bool boxEdited_ = false; // the number box with the focus was changed by the user
};
