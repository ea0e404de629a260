// A colour button: its face shows the colour, its menu offers 20 swatches and the colour dialog.
#pragma once
#include <QToolButton>
#include <cstdint>
#include <functional>

class QMenu;

class TColorButton : public QToolButton {
    Q_OBJECT
public:
    static constexpr int kSwatches = 20;
    explicit TColorButton(QWidget* parent = nullptr);

    // 0x00BBGGRR.
    int32_t Color() const { return color_; }
    // Shows the colour without telling anyone.
    void SetColor(int32_t color);
    // What a swatch or the dialog does: the colour is shown and OnColorChange runs.
    void ChooseColor(int32_t color);
    static int32_t SwatchColor(int index);

    std::function<void(TColorButton& sender)> OnColorChange;

private:
    void PaintFace();
    void ShowColorDialog();
    int32_t color_ = 0;
    QMenu* menu_;
};
