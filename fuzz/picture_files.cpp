// Feeds arbitrary bytes to the JPEG, PNG and GIF readers (the first byte picks one): each reads a
// whole picture within the size limits or raises EPictureError.
#include "app/documents/imaging/picture_files.h"
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        switch (data[0] % 3) {
        case 0: {
            const TBitmap24 p = DecodeJPEG(bytes);
            if (p.Pixels.size() != size_t(p.Width) * size_t(p.Height) * 3)
                __builtin_trap();
            break;
        }
        case 1: {
            const TBitmap24 p = DecodePNG(bytes);
            if (p.Pixels.size() != size_t(p.Width) * size_t(p.Height) * 3)
                __builtin_trap();
            break;
        }
        default: {
            const TGifPicture g = DecodeGIF(bytes);
            for (const TGifFrame& f : g.Frames)
                if (f.Picture.Width != g.Width || f.Picture.Height != g.Height)
                    __builtin_trap();
            break;
        }
        }
    } catch (const EPictureError&) {
    }
    return 0;
}
