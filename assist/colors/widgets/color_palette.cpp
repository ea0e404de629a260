/*
 * Shows the entries of a palette file as a grid of squares that share their border lines. Columns
 * follow from the width and rows from the columns; painting, hit testing and the automatic height
 * all use these two, so they agree. A left press selects a square, and the release runs OnClick,
 * by which time ItemIndex is up to date.
 */
#include "color_palette.h"
#include "platform/gui/system_colors.h"
#include "platform/sys_colors.h"
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

TColorPalette::TColorPalette(QWidget* parent)
    : QWidget(parent), color_(TColor(clBtnFace)), borderColor_(TColor(clBlack)), selectedColor_(TColor(clWhite))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void TColorPalette::SetColor(TColor color)
{
    if (color != color_) {
        color_ = color;
        update();
    }
}

void TColorPalette::SetBorderColor(TColor color)
{
    if (color != borderColor_) {
        borderColor_ = color;
        update();
    }
}

void TColorPalette::SetSelectedColor(TColor color)
{
    if (color != selectedColor_) {
        selectedColor_ = color;
        update();
    }
}

void TColorPalette::SetItemIndex(int index)
{
    if (index != itemIndex_) {
        itemIndex_ = index;
        update();
    }
}

void TColorPalette::SetSquareSize(int size)
{
    if (size < 3 || size > 99 || size == squareSize_)
        return;
    squareSize_ = size;
    FitHeight();
    update();
}

void TColorPalette::SetAutoSize(bool on)
{
    if (on == autoSize_)
        return;
    autoSize_ = on;
    FitHeight();
    update();
}

void TColorPalette::LoadFromFile(const std::string& fileName)
{
    // Reading into a local first means an exception leaves palette_, the selection and the height
    // untouched.
    TColorPaletteFile loaded;
    loaded.LoadFromFile(fileName);
    palette_ = std::move(loaded);
    itemIndex_ = -1;
    FitHeight();
    update();
}

TColor TColorPalette::GetColor(int index) const
{
    return index >= 0 && index < palette_.Count() ? palette_[index].Color() : TColor(clBlack);
}

int TColorPalette::Columns() const
{
    // One pixel of the width goes to the left border line. At width 101 and square size 10, (101 -
    // 1) / 10 gives 10 columns, or fewer if the palette has fewer entries.
    return std::min((width() - 1) / squareSize_, palette_.Count());
}

int TColorPalette::Rows() const
{
    const int columns = Columns();
    // Rounds up so that a part-filled last row counts: 25 entries in 10 columns give (25 + 9) / 10
    // = 3 rows.
    return columns > 0 ? (palette_.Count() + columns - 1) / columns : 0;
}

void TColorPalette::FitHeight()
{
    // With no column there is no height to follow; an empty palette is one border line high.
    if (!autoSize_ || (Columns() == 0 && palette_.Count() > 0))
        return;
    const int h = Rows() * squareSize_ + 1;
    // A new height brings another resizeEvent and so another call here; the comparison ends that
    // loop.
    if (h != height())
        setFixedHeight(h);
}

void TColorPalette::resizeEvent(QResizeEvent*)
{
    FitHeight();
    if (OnResize)
        OnResize();
}

void TColorPalette::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ColorToQColor(color_, palette()));
    const int columns = Columns(), rows = Rows(), ss = squareSize_;
    if (columns == 0)
        return;
    const QColor border = ColorToQColor(borderColor_, palette());
    p.setPen(border);
    p.drawLine(0, rows * ss, 0, 0);
    // The left and top lines are drawn once for the whole grid; each square then adds its own
    // right and bottom line.
    p.drawLine(0, 0, columns * ss, 0);
    for (int i = 0; i < palette_.Count(); ++i) {
        const int x = i % columns * ss, y = i / columns * ss;
        const QColor c = ColorToQColor(palette_[i].Color());
        if (i == itemIndex_) {
            p.setPen(ColorToQColor(selectedColor_, palette()));
            p.setBrush(c);
            // The frame also covers the left and top lines shared with earlier squares. Later
            // squares start one pixel inside their own origin, so they do not paint over it.
            p.drawRect(x, y, ss, ss);
        } else {
            p.fillRect(x + 1, y + 1, ss - 1, ss - 1, c);
            p.setPen(border);
            p.drawLine(x + ss, y + 1, x + ss, y + ss);
            p.drawLine(x + 1, y + ss, x + ss, y + ss);
        }
    }
}

void TColorPalette::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Set before the hit test, so a press beside the squares still leads to OnClick while the
    // selection stays as it was.
    pressed_ = true;
    const QPoint pos = event->position().toPoint();
    const int columns = Columns();
    if (columns == 0 || pos.x() < 0 || pos.y() < 0)
        return;
    const int column = pos.x() / squareSize_, row = pos.y() / squareSize_;
    const int index = column + columns * row;
    // The column test keeps a press right of the grid from counting as a square of the next row;
    // the index test rejects the empty end of the last row. With 10 columns, column 3 of row 2 is
    // index 23.
    if (column < columns && row < Rows() && index < palette_.Count())
        SetItemIndex(index);
}

void TColorPalette::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressed_)
        return;
    pressed_ = false;
    if (rect().contains(event->position().toPoint()) && OnClick)
        OnClick();
}
