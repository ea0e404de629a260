/*
 * Checks a registry-like store kept in an ini file: what one store object writes under a key path,
 * a second one opened on the same file must read back unchanged, while absent or damaged values
 * come back as no value.
 */
#include "settings/registry_ini.h"
#include "test_support.h"
#include <gtest/gtest.h>

TEST(IniRegistryStore, ValuesSurviveAReopen)
{
    bmtest::TempDir dir;
    std::string file = RegistryFileName(dir.path().string());
    const std::string longStyle(5000, '7'); // style strings outgrow the profile functions' cut
    // The length is given because the data starts with a zero byte, which would otherwise end the
    // string at once.
    const std::string binary("\x00\x01\xFF\r\n x", 7);
    {
        TIniRegistryStore reg(file);
        reg.WriteString("Software\\Brindlemark\\Syntax\\HTML", "Style", longStyle);
        reg.WriteString("Software\\Brindlemark\\Syntax\\HTML", "Padded", "  two\r\nlines ");
        reg.WriteBinary("Software\\Brindlemark\\Syntax\\HTML", "Keys", binary);
    }
    TIniRegistryStore reg(file);
    EXPECT_EQ(reg.ReadString("software\\brindlemark\\syntax\\html", "STYLE"), longStyle);
    EXPECT_EQ(reg.ReadString("Software\\Brindlemark\\Syntax\\HTML", "Padded"), "  two\r\nlines ");
    EXPECT_EQ(reg.ReadBinary("Software\\Brindlemark\\Syntax\\HTML", "Keys"), binary);
    EXPECT_FALSE(reg.ReadString("Software\\Brindlemark\\Syntax\\HTML", "Missing").has_value());
    EXPECT_FALSE(reg.ReadBinary("Software\\Other", "Keys").has_value());
}

// "ABC" has an odd number of digits and "ZZ" holds no hex digits, so neither can be turned into
// whole bytes.
TEST(IniRegistryStore, DamagedBinaryReadsAsMissing)
{
    bmtest::TempDir dir;
    std::string file = RegistryFileName(dir.path().string());
    bmtest::WriteFileBytes(file, "[K]\r\nOdd=ABC\r\nBad=ZZ\r\n");
    TIniRegistryStore reg(file);
    EXPECT_FALSE(reg.ReadBinary("K", "Odd").has_value());
    EXPECT_FALSE(reg.ReadBinary("K", "Bad").has_value());
}
