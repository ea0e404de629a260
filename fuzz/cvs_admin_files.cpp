// Feeds arbitrary bytes as "Entries", "Root" and ".cvsignore" text to the working-copy reader's parsers.
#include "integrations/cvs/cvs_entries.h"
#include "integrations/cvs/qv_cvs.h"
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto lines = SplitAdminFileLines(text);
    for (std::string_view line : lines) {
        const auto entry = ParseCVSEntriesLine(line);
        // No name that could lead out of the folder gets through.
        if (entry && (entry->Name.empty() || entry->Name == "." || entry->Name == ".." ||
                      entry->Name.find_first_of(std::string_view("/\0", 2)) != std::string::npos))
            __builtin_trap();
    }
    if (!lines.empty()) {
        // The root shown is the root, less a password at most.
        const std::string shown = CVSRootForDisplay(lines.front());
        if (shown.size() > lines.front().size())
            __builtin_trap();
        // The first line as an ignore pattern against the others as names.
        for (size_t i = 1; i < lines.size() && i < 64; ++i)
            (void)MatchCVSIgnorePattern(lines[i], lines.front());
    }
    return 0;
}
