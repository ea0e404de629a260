// Reads arbitrary bytes as a shared object's dynamic section; whatever reads names strings of bounded
// length, and a second read of the same bytes gives the same.
#include "integrations/plugins/elf_needs.h"
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TElfNeeds first, second;
    const TElfRead read = ReadElfNeeds(bytes, first);
    if (ReadElfNeeds(bytes, second) != read || first.Needed != second.Needed || first.RunPath != second.RunPath ||
        first.RPath != second.RPath)
        __builtin_trap();
    for (const std::string& name : first.Needed)
        if (name.size() >= 4096)
            __builtin_trap();
    return 0;
}
