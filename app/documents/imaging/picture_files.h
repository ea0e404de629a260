// Reading JPEG, PNG and GIF pictures and writing JPEG, over libjpeg-turbo, libpng and giflib.
#pragma once
#include "picture.h"
#include <atomic>
#include <string>
#include <string_view>

// The kinds of picture an image window holds, numbered as the window's ImageKind.
enum TImageKind : uint8_t { ikNone = 0, ikJPEG = 1, ikPNG = 2, ikGIF = 3 };

// The kind a file name's extension names (".jpg", ".jpeg", ".png", ".gif" in any case), else ikNone.
TImageKind ImageKindOfFileName(std::string_view fileName);

// Each reader takes a whole file and raises EPictureError for anything it cannot read whole.
TBitmap24 DecodeJPEG(std::string_view bytes);
// Decoded at the smallest of libjpeg's eighths that keeps the longer edge at least minEdge (whole when the
// picture is smaller); a set stop flag ends the work early with EPictureError.
TBitmap24 DecodeJPEGScaled(std::string_view bytes, int minEdge, const std::atomic<bool>* stop = nullptr);
// The picture's width and height from its header; false when it has none.
bool JPEGHeaderSize(std::string_view bytes, int& width, int& height);
// The JPEG thumbnail stored in the file's EXIF block, or "" when there is none.
std::string_view JPEGExifThumbnail(std::string_view bytes);
// Transparent pixels are drawn over white.
TBitmap24 DecodePNG(std::string_view bytes);

// The picture as a baseline JPEG of quality 1-100 (clamped). A set stop flag ends the work early
// with EPictureError.
std::string EncodeJPEG(const TBitmap24& picture, int quality, const std::atomic<bool>* stop = nullptr);

// A picture loaded by its file name's extension.
struct TLoadedPicture {
    TImageKind Kind = ikNone;
    TBitmap24 Bitmap; // JPEG and PNG
    TGifPicture Gif;  // GIF
};
// Raises EFOpenError when the file cannot be read, EPictureError when it is no picture of its kind.
TLoadedPicture LoadPictureFile(const std::string& fileName);

// What a JPEG of the picture at quality q takes and how it looks decoded (the save dialog's preview).
struct TJPEGPreview {
    int64_t Size = 0;
    TBitmap24 Picture;
};
TJPEGPreview JPEGRoundTrip(const TBitmap24& picture, int quality, const std::atomic<bool>* stop = nullptr);
