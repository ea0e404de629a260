#include "thumb_maker.h"
#include "app/documents/imaging/picture_files.h"
#include "platform/exceptions.h"
#include "platform/safe_file.h"
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace {

// Picture files larger than this are not read for a thumbnail.
constexpr int64_t kMaxThumbFileSize = int64_t(256) << 20;

QImage ToImage(const TBitmap24& bitmap)
{
    QImage image(bitmap.Width, bitmap.Height, QImage::Format_RGB888);
    for (int y = 0; y < bitmap.Height; ++y)
        std::copy_n(bitmap.Row(y), bitmap.RowBytes(), image.scanLine(y));
    return image;
}

std::string ReadHead(const std::string& fileName)
{
    std::string head(size_t(68) << 10, '\0');
    std::ifstream file(fileName, std::ios::binary);
    file.read(head.data(), std::streamsize(head.size()));
    head.resize(size_t(std::max<std::streamsize>(file.gcount(), 0)));
    return head;
}

// The EXIF thumbnail when its longer edge reaches size and its shape is the picture's within a pixel.
QImage ExifThumbnail(std::string_view bytes, int size)
{
    const std::string_view stored = JPEGExifThumbnail(bytes);
    int width = 0, height = 0, tw = 0, th = 0;
    if (stored.empty() || !JPEGHeaderSize(bytes, width, height) || !JPEGHeaderSize(stored, tw, th))
        return {};
    if (int64_t(width) * height > kMaxThumbSourcePixels)
        return {};
    if (std::max(tw, th) < size || (tw >= th) != (width >= height))
        return {};
    if (std::llabs(int64_t(tw) * height - int64_t(th) * width) > std::max(width, height))
        return {};
    try {
        return ToImage(DecodeJPEGScaled(stored, size));
    } catch (const Exception&) {
        return {};
    }
}

} // namespace

TThumbFit ThumbFitRect(int width, int height, int size)
{
    TThumbFit fit;
    if (width <= 0 || height <= 0 || size <= 0)
        return fit;
    if (height < width) {
        fit.Width = size;
        fit.Height = std::max(1, int(int64_t(size) * height / width));
        fit.Top = (size - fit.Height) / 2;
    } else {
        fit.Height = size;
        fit.Width = std::max(1, int(int64_t(width) * size / height));
        fit.Left = (size - fit.Width) / 2;
    }
    return fit;
}

QImage ComposeThumbnail(const QImage& picture, int size)
{
    if (picture.isNull() || size <= 0)
        return {};
    QImage thumb(size, size, QImage::Format_ARGB32_Premultiplied);
    thumb.fill(Qt::transparent);
    const TThumbFit fit = ThumbFitRect(picture.width(), picture.height(), size);
    const QRect target(fit.Left, fit.Top, fit.Width, fit.Height);
    QPainter painter(&thumb);
    painter.fillRect(target, Qt::white);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture);
    painter.end();
    return thumb;
}

QImage MakeFileThumbnail(const std::string& fileName, int size, const std::atomic<bool>* stop)
{
    try {
        const TImageKind kind = ImageKindOfFileName(fileName);
        if (kind == ikNone)
            return {};
        QImage picture;
        if (kind == ikJPEG) {
            // The EXIF block stands in the first 64 KiB: a camera's picture need not be read whole.
            const std::string head = ReadHead(fileName);
            picture = ExifThumbnail(head, size);
            if (!picture.isNull())
                return ComposeThumbnail(picture, size);
        }
        const std::string bytes = ReadWholeFile(fileName, kMaxThumbFileSize);
        if (kind == ikJPEG) {
            int width = 0, height = 0;
            if (!JPEGHeaderSize(bytes, width, height) || int64_t(width) * height > kMaxThumbSourcePixels)
                return {};
            picture = ToImage(DecodeJPEGScaled(bytes, size, stop));
        } else if (kind == ikPNG) {
            picture = ToImage(DecodePNG(bytes));
        } else {
            const TGifPicture gif = DecodeGIF(bytes, 0);
            if (gif.Empty())
                return {};
            picture = ToImage(gif.FramePicture(0));
        }
        if (stop && stop->load())
            return {};
        return ComposeThumbnail(picture, size);
    } catch (const Exception&) {
        return {};
    } catch (const std::bad_alloc&) {
        return {};
    }
}
