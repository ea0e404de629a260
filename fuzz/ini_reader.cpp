// Feeds arbitrary bytes to the INI reader, then checks that writing and reading back agree.
#include "settings/comma_text.h"
#include "settings/ini_file.h"
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    TIniFile ini;
    ini.SetText(text);
    for (const std::string& section : ini.ReadSections()) {
        for (const auto& [key, value] : ini.ReadSectionValues(section)) {
            if (value.size() > TIniFile::kMaxValueLength)
                __builtin_trap();
            (void)ini.ReadInteger(section, key, 0);
            (void)ini.ReadBool(section, key, false);
            (void)ParseCommaText(value);
        }
    }
    // The text the file writes reads as the same file.
    const std::string once = ini.Text();
    TIniFile again;
    again.SetText(once);
    if (again.Text() != once)
        __builtin_trap();

    // Any value of a quoted key reads back unchanged, line breaks included.
    const std::string value = text.substr(0, TIniFile::kMaxValueLength);
    ini.WriteQuotedString("Fuzz", "Value", value);
    // Unquoted, a comma text that starts and ends with a quoted item would lose those quotes.
    ini.WriteQuotedString("Fuzz", "Items", MakeCommaText({value, value}));
    TIniFile back;
    back.SetText(ini.Text());
    if (back.ReadString("Fuzz", "Value", "") != value)
        __builtin_trap();
    if (value.find('\0') == std::string::npos && value.size() < 500 &&
        ParseCommaText(back.ReadString("Fuzz", "Items", "")) != std::vector<std::string>{value, value})
        __builtin_trap();
    return 0;
}
