// Thumbnails of picture files: the rectangle a picture takes in its square, and the square itself.
#pragma once
#include <QImage>
#include <atomic>
#include <string>

struct TThumbFit {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool operator==(const TThumbFit&) const = default;
};

// Where a w x h picture goes in a size x size square: the longer edge fills it, the other is centred.
// A side never shrinks below one pixel, so that a thin picture stays visible.
TThumbFit ThumbFitRect(int width, int height, int size);

// The size x size thumbnail: the picture over white inside its fit rectangle, transparent around it.
QImage ComposeThumbnail(const QImage& picture, int size);

// Pictures declaring more pixels than this are taken as damaged.
constexpr int64_t kMaxThumbSourcePixels = int64_t(64) << 20;

// The thumbnail of a JPEG, PNG or GIF file by its extension; a null image when the file cannot be read,
// is damaged, declares no or too many pixels, or stop was set. A JPEG comes from its EXIF thumbnail when
// that is big enough and of the picture's shape, else from the smallest DCT scale that is big enough.
QImage MakeFileThumbnail(const std::string& fileName, int size, const std::atomic<bool>* stop = nullptr);
