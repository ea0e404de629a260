// Feeds arbitrary mimeapps.list files to the merge of the program's associations: a second merge changes
// nothing, and every line the merge did not have to touch is still there, in its order.
#include "options/base/file_type_registration.h"
#include "platform/strutil.h"
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string list(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> types = {"text/html", "text/x-brindlemark.plaintextfile"};
    const std::string merged = MergeMimeApps(list, types, kDesktopEntryName);
    if (MergeMimeApps(merged, types, kDesktopEntryName) != merged)
        __builtin_trap();
    size_t at = 0;
    for (size_t start = 0; start < list.size();) {
        size_t end = list.find('\n', start);
        end = end == std::string::npos ? list.size() : end;
        const std::string line = list.substr(start, end - start);
        start = end + 1;
        if (LowerCaseAscii(line).find("text/") != std::string::npos)
            continue; // a line of our types is rewritten
        const size_t found = merged.find(line, at);
        if (found == std::string::npos)
            __builtin_trap();
        at = found + line.size();
    }
    return 0;
}
