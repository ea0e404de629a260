// An image list: pictures of one size picked by index, as the toolbars, buttons and icon grids use them.
#pragma once
#include <QPixmap>
#include <QSize>
#include <vector>

class QIcon;
class QPainter;

class TImageList {
public:
    TImageList(int width, int height) : size_(width, height) {}

    int Width() const { return size_.width(); }
    int Height() const { return size_.height(); }
    int Count() const { return int(images_.size()); }
    bool Valid(int index) const { return index >= 0 && index < Count(); }
    // The picture is scaled to the list's size; returns its index.
    int Add(const QPixmap& image);
    // An empty pixmap for an index out of range.
    QPixmap Image(int index) const;
    QIcon Icon(int index) const;
    void Draw(QPainter& painter, int x, int y, int index) const;

private:
    QSize size_;
    std::vector<QPixmap> images_;
};
