// Applies mutated style strings to a settings object: an error of the program's family or success.
#include "editor/core/lang/qp_settings.h"
#include "editor/core/lang/style_string.h"
#include "platform/exceptions.h"
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    TQP_Settings settings;
    try {
        ApplyStyleString(settings, text);
        // Whatever was applied writes a string that reads back.
        ApplyStyleString(settings, GetStyleString(settings));
    } catch (const Exception&) {
    }
    return 0;
}
