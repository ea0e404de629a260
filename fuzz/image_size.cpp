// Feeds any bytes to the JPEG, PNG and GIF header readers, which must end without reading past the input.
#include "app/documents/base/image_size.h"
#include "platform/streams.h"
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (auto reader : {ReadJpegSize, ReadPngSize, ReadGifSize}) {
        TMemoryStream stream(bytes);
        reader(stream);
        if (stream.GetPosition() > stream.GetSize())
            __builtin_trap();
    }
    return 0;
}
