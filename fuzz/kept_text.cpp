// Feeds arbitrary bytes to the reader of kept text; what it accepts is written back as bytes it reads the same.
#include "platform/kept_text.h"
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TKeptText kept;
    std::string why;
    if (!ParseKeptText(bytes, kept, why)) {
        if (why.empty())
            __builtin_trap();
        return 0;
    }
    std::string again = FormatKeptHead(kept.Head, kept.Base);
    for (const TKeptEdit& edit : kept.Edits)
        again += FormatKeptEdit(edit);
    TKeptText back;
    if (!ParseKeptText(again, back, why) || back.Head != kept.Head || back.Base != kept.Base || back.Edits != kept.Edits ||
        !back.Tail.empty())
        __builtin_trap();
    std::vector<std::string> files;
    ParseKeptSession(bytes, files);
    return 0;
}
