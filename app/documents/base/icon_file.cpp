/*
 * Picks from the pictures of an icon file the one whose width is closest to the wanted size.
 */
#include "icon_file.h"
#include <QFile>
#include <QImageReader>
#include <cstdlib>

QImage NearestIcon(const std::string& file, int size)
{
    QImageReader reader(QFile::decodeName(QByteArray::fromStdString(file)));
    QImage best;
    const int count = std::max(1, reader.imageCount());
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !reader.jumpToImage(i))
            break;
        const QImage image = reader.read();
        // On a tie the earlier picture stays: for 24, a 16 read before a 32.
        if (!image.isNull() && (best.isNull() || std::abs(image.width() - size) < std::abs(best.width() - size)))
            best = image;
    }
    return best;
}
