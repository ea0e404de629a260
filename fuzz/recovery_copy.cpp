// Feeds arbitrary bytes to the recovery-copy reader; a copy it accepts is written back as the same bytes.
#include "platform/recovery_copy.h"
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TRecoveryCopy copy;
    if (ParseRecoveryCopy(bytes, copy) && FormatRecoveryCopy(copy) != bytes)
        __builtin_trap();
    return 0;
}
