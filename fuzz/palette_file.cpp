// Feeds arbitrary bytes to the palette reader: it loads the whole table the bytes hold, or nothing.
#include "assist/colors/color_palette_file.h"
#include "platform/streams.h"
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TMemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
    TColorPaletteFile pal;
    pal.LoadFromStream(stream);
    const size_t n = size_t(pal.Count());
    if (n > 0 && (size < 24 || n != (size_t(data[22]) | size_t(data[23]) << 8) || 24 + 4 * n > size))
        __builtin_trap();
    for (size_t i = 0; i < n; ++i)
        if (pal[int(i)].Red != data[24 + 4 * i] || pal[int(i)].Flags != data[27 + 4 * i])
            __builtin_trap();
    return 0;
}
