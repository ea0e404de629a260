/*
 * Turns one picture file into a square thumbnail, or a null image when that fails.
 * MakeFileThumbnail chooses the decoder by file name; for a JPEG it first tries the small picture
 * stored in the head of the file and reads the whole file only when that does not serve. Whatever
 * was decoded goes through ComposeThumbnail, which places it by ThumbFitRect. The functions work
 * on QImage and keep no state between calls, so a worker thread can run them.
 */
#include "thumb_maker.h"
#include "app/documents/imaging/picture_files.h"
#include "platform/exceptions.h"
#include "platform/safe_file.h"
#include <QPainter>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Picture files larger than this are not read for a thumbnail.
constexpr int64_t kMaxThumbFileSize = int64_t(256) << 20;

// QImage pads its lines to a multiple of four bytes (5 pixels are 15 bytes in a 16-byte line), so
// the rows are copied one at a time.
QImage ToImage(const TBitmap24& bitmap)
{
    QImage image(bitmap.Width, bitmap.Height, QImage::Format_RGB888);
    for (int y = 0; y < bitmap.Height; ++y)
        std::copy_n(bitmap.Row(y), bitmap.RowBytes(), image.scanLine(y));
    return image;
}

// The first 68 KiB of a regular file; "" for anything else. A FIFO named "*.jpg" must not block the scan:
// the open does not wait for a writer and what it opened is checked before a byte is read.
std::string ReadHead(const std::string& fileName)
{
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {};
    std::string head;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        head.resize(size_t(68) << 10);
        size_t got = 0;
        // A read may return less than asked, so it repeats until the buffer is full or the file
        // ends. A shorter file yields what it has.
        while (got < head.size()) {
            const ssize_t n = ::read(fd, head.data() + got, head.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += size_t(n);
        }
        head.resize(got);
    }
    ::close(fd);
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
    // Cross products compare the shapes without division. For a 3000 x 2000 picture, a 160 x 107
    // thumbnail differs by 1000, within the limit of 3000; a 160 x 120 one with bars differs by
    // 40000 and is refused.
    if (std::llabs(int64_t(tw) * height - int64_t(th) * width) > std::max(width, height))
        return {};
    try {
        return ToImage(DecodeJPEGScaled(stored, size));
    } catch (const Exception&) {
        // A damaged thumbnail is no failure of the picture: the null image makes MakeFileThumbnail
        // read the whole file.
        return {};
    }
}

} // namespace

TThumbFit ThumbFitRect(int width, int height, int size)
{
    TThumbFit fit;
    if (width <= 0 || height <= 0 || size <= 0)
        return fit;
    // At size 100 a 400 x 300 picture gets 100 x 75 with Top 12, and a 1000 x 3 one gets height 1
    // instead of 0, with Top 49. The products are 64-bit so that large sides do not overflow.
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
    // AddThumbnail looks for this alpha channel to tell a composed thumbnail from a plain picture.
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
        std::error_code ec;
        if (kind == ikNone || !std::filesystem::is_regular_file(fileName, ec))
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
            // The header is checked before decoding, so an oversized picture costs no decoding.
            // The limit is 67108864 pixels, which 8192 x 8192 just meets.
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
        // The PNG and GIF decoders are not given stop, so a stop that came while they ran is
        // noticed here.
        if (stop && stop->load())
            return {};
        return ComposeThumbnail(picture, size);
    } catch (const Exception&) {
        return {};
    } catch (const std::bad_alloc&) {
        // A picture too big for the memory loses only its own thumbnail, and the scan goes on to
        // the next file.
        return {};
    }
}
