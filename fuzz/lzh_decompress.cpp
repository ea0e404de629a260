// Expands mutated LZH containers: the input is everything after the magic.
#include "editor/core/compress/compressor.h"
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TMemoryStream in(std::string("!HZL") + std::string(reinterpret_cast<const char*>(data), size));
    TMemoryStream out;
    try {
        int64_t produced = DecompressStream(in, out);
        if (produced != out.GetSize())
            __builtin_trap();
    } catch (const ECompressorException&) {
    }
    return 0;
}
