// Parses arbitrary bytes as diff output (up to a NUL byte) and applies the hunks to the rest as the file.
#include "integrations/cvs/patch.h"
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t nul = input.find('\0');
    const std::string_view diff = input.substr(0, nul);
    const std::string_view file = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);
    TPatch patch;
    try {
        patch.Parse(diff);
        const std::string rebuilt = patch.Apply(file);
        if (!rebuilt.empty() && rebuilt.back() != '\n')
            __builtin_trap();
    } catch (const EPatchError&) {
    }
    return 0;
}
