// Feeds arbitrary pages to the phpinfo() reader: it ends, and what it takes is well formed: a version of
// digits and "_", modules sorted without repeats ignoring case, nothing at all when an expression gave up.
#include "options/base/phpinfo_page.h"
#include "platform/strutil.h"
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string page(reinterpret_cast<const char*>(data), size);
    const TPhpInfo info = ReadPhpInfoPage(page);
    if (info.Version.find_first_not_of("0123456789_") != std::string::npos)
        __builtin_trap();
    if (info.Found != !info.Modules.empty())
        __builtin_trap();
    if (info.LimitHit && (info.Found || !info.Version.empty()))
        __builtin_trap();
    for (size_t i = 1; i < info.Modules.size(); ++i)
        if (CompareTextAscii(info.Modules[i - 1], info.Modules[i]) >= 0)
            __builtin_trap();
    return 0;
}
