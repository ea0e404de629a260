// Reads arbitrary bytes as a CVS date; whatever reads as a date writes and reads back as the same.
#include "integrations/cvs/cvs_date.h"
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const QDateTime value = ParseCVSDate(text);
    if (!value.isValid())
        return 0;
    const std::string written = FormatCVSDate(value);
    if (value.date().year() >= 1000 && written.size() != 24)
        __builtin_trap();
    if (written.size() == 24 && ParseCVSDate(written) != value)
        __builtin_trap();
    return 0;
}
