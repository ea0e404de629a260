/*
 * Keeps pictures at one size under the index at which they were added; nothing removes or reorders
 * them, so an index from Add stays good.
 */
#include "image_list.h"
#include <QIcon>
#include <QPainter>

int TImageList::Add(const QPixmap& image)
{
    // An empty picture keeps its place empty.
    images_.push_back(image.isNull() || image.size() == size_
                          ? image
                          : image.scaled(size_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return Count() - 1;
}

QPixmap TImageList::Image(int index) const { return Valid(index) ? images_[size_t(index)] : QPixmap(); }

QIcon TImageList::Icon(int index) const { return Valid(index) ? QIcon(images_[size_t(index)]) : QIcon(); }

void TImageList::Draw(QPainter& painter, int x, int y, int index) const
{
    // An index out of range, such as -1, paints nothing.
    if (Valid(index))
        painter.drawPixmap(x, y, images_[size_t(index)]);
}
