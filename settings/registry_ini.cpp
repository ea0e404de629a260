/*
 * Stores registry-style values in an INI file, with the key path as section: strings quoted,
 * binary data as hexadecimal text. Both kinds of write change ini_ and then call UpdateFile at
 * once, so no separate save is needed.
 */
#include "registry_ini.h"
#include "platform/strutil.h"

namespace {

const char kHex[] = "0123456789ABCDEF";

} // namespace

TIniRegistryStore::TIniRegistryStore(std::string fileName) : ini_(std::move(fileName))
{
    // 16777216; two digits per byte mean that binary data of 8388608 bytes comes to this length.
    ini_.SetMaxValueLength(size_t(1) << 24);
}

void TIniRegistryStore::WriteString(const std::string& key, const std::string& name, const std::string& value)
{
    ini_.WriteQuotedString(key, name, value);
    ini_.UpdateFile();
}

void TIniRegistryStore::WriteBinary(const std::string& key, const std::string& name, const std::string& bytes)
{
    std::string hex;
    hex.reserve(bytes.size() * 2);
    // The bytes must be unsigned, or one above 127 could give a negative index. 175 gives 10 and
    // 15, written "AF".
    for (unsigned char c : bytes) {
        hex += kHex[c >> 4];
        hex += kHex[c & 15];
    }
    ini_.WriteString(key, name, hex);
    ini_.UpdateFile();
}

std::optional<std::string> TIniRegistryStore::ReadString(const std::string& key, const std::string& name)
{
    // Keeps a missing value apart from one stored as empty text.
    if (!ini_.ValueExists(key, name))
        return std::nullopt;
    return ini_.ReadString(key, name, "");
}

std::optional<std::string> TIniRegistryStore::ReadBinary(const std::string& key, const std::string& name)
{
    if (!ini_.ValueExists(key, name))
        return std::nullopt;
    std::string hex = ini_.ReadString(key, name, "");
    // Two digits make a byte, so an odd count means damage. Empty text passes and gives empty
    // data, not a missing value.
    if (hex.size() % 2 != 0)
        return std::nullopt;
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = HexDigitValue(hex[i]), lo = HexDigitValue(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt; // a damaged value reads as missing
        bytes += char(hi * 16 + lo);
    }
    return bytes;
}

std::string RegistryFileName(const std::string& configDir)
{
    // Without a folder the name stays relative; adding "/" would point to the root folder.
    if (configDir.empty())
        return "registry.ini";
    return configDir.back() == '/' ? configDir + "registry.ini" : configDir + "/registry.ini";
}
