// The width and height of a JPEG, GIF or PNG picture read from its header, for image elements.
#pragma once
#include <cstdint>
#include <string>

class TStream;

struct TImageSize {
    uint16_t Width = 0, Height = 0; // 0: unknown
};

// Sizes above this are taken as unknown.
constexpr int kMaxImageTagSize = 2000;

// By the lower-cased extension (".jpg", ".jpeg", ".png", ".gif"); anything else, an unreadable or a damaged
// file gives 0 x 0, silently. With fallback, a picture whose header gives no size is measured by the
// program's picture readers.
TImageSize GetImageSize(const std::string& fileName, bool fallback);

// The header readers: what the header says, before the size cap; 0 x 0 when it says nothing usable.
// They read only as far as the stream goes and end on any input.
TImageSize ReadJpegSize(TStream& stream);
TImageSize ReadPngSize(TStream& stream);
TImageSize ReadGifSize(TStream& stream);
