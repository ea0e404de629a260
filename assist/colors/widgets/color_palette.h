// The palette grid: the colours of a palette file as squares, one of them picked with the mouse.
#pragma once
#include "assist/colors/color_palette_file.h"
#include <QWidget>
#include <functional>
#include <string>

class TColorPalette : public QWidget {
public:
    explicit TColorPalette(QWidget* parent = nullptr);

    TColor Color() const { return color_; } // background, default the button face
    void SetColor(TColor color);
    TColor BorderColor() const { return borderColor_; }
    void SetBorderColor(TColor color);
    TColor SelectedColor() const { return selectedColor_; }
    void SetSelectedColor(TColor color);
    int ItemIndex() const { return itemIndex_; } // -1: none
    void SetItemIndex(int index);
    int SquareSize() const { return squareSize_; }
    void SetSquareSize(int size); // 3-99; anything else is ignored
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool on);

    // No selection, then the file; a file that cannot be read raises and leaves the grid as it was.
    void LoadFromFile(const std::string& fileName);
    const TColorPaletteFile& Palette() const { return palette_; }
    // The entry's colour, or black for an index out of range.
    TColor GetColor(int index) const;

    // Columns and rows at the present width; 0 columns when not even one square fits.
    int Columns() const;
    int Rows() const;

    std::function<void()> OnClick;
    std::function<void()> OnResize;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void FitHeight();

    TColor color_, borderColor_, selectedColor_;
    int itemIndex_ = -1;
    int squareSize_ = 10;
    bool autoSize_ = false;
    bool pressed_ = false;
    TColorPaletteFile palette_;
};
