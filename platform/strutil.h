// String helpers of the 8-bit program: printf-style formatting, ASCII-only case rules, integer parsing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Case conversion touches the ASCII letters only, whatever the code page.
inline char LowCaseChar(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }
inline char UpCaseChar(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
std::string LowerCaseAscii(std::string_view s);
std::string UpperCaseAscii(std::string_view s);
bool SameTextAscii(std::string_view a, std::string_view b);
int CompareTextAscii(std::string_view a, std::string_view b);
// The first place of what in text, ignoring ASCII case; npos when there is none.
size_t FindTextAscii(std::string_view text, std::string_view what);

// The value of a hexadecimal digit in either case, or -1.
int HexDigitValue(char c);

// Integer text as the platform reads it: optional sign, decimal, or hexadecimal after "$", "0x" or "0X".
// Surrounding blanks are not allowed; the whole text must be a number that fits 32 bits.
bool TryStrToInt(std::string_view text, int32_t& value);
int32_t StrToInt(std::string_view text); // EConvertError "'%s' is not a valid integer value"
int32_t StrToIntDef(std::string_view text, int32_t def);

std::string Trim(std::string_view s);      // drops blanks and control characters at both ends
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
