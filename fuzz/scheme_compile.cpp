// Random scheme script text through the scanner; it must end in success or an editor-family error.
#include "editor/core/qlp_compiler.h"
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TMemoryStream input(std::string(reinterpret_cast<const char*>(data), size));
    try {
        TQLP_Compiler scanner(input, "/nonexistent-include-folder");
        while (scanner.Next() != tkEnd)
            scanner.StringValue();
    } catch (const EQuillopane&) {
    }
    return 0;
}
