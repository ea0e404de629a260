// The program's 8-bit text meets Qt here: UTF-8 sequences decode as such, any other byte as Windows-1252.
#pragma once
#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Length of the valid UTF-8 sequence starting at p (at most avail bytes), or 1 when p holds no valid sequence.
int Utf8SequenceLength(const unsigned char* p, size_t avail);
inline bool IsUtf8Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }
// True when every byte of text is part of a valid UTF-8 sequence.
bool IsValidUtf8(std::string_view text);

// The Unicode character that Windows-1252 gives a byte (control positions without one map to themselves).
char16_t Windows1252ToUnicode(unsigned char c);
// The byte whose Windows-1252 character c is, or -1 when there is none.
int UnicodeToWindows1252(char32_t c);

// The character shown at p (avail > 0): a valid UTF-8 sequence's code point, else the byte's Windows-1252
// character. len receives the bytes it takes, as Utf8SequenceLength gives them.
char32_t ShownCharAt(const unsigned char* p, size_t avail, int& len);
// Display columns a character takes: 2 for the wide and full-width characters of East Asian scripts and
// emoji (a fixed table, never the process locale), else 1.
int CharColumns(char32_t c);
// The columns and the bytes (len) of the character shown at p (avail > 0).
int ShownCharColumns(const unsigned char* p, size_t avail, int& len);
// Appends the UTF-8 form of a code point (at most 0x10FFFF).
void AppendUtf8(std::string& out, char32_t c);
// UTF-16 units of bytes as Qt and scripts count them: a valid UTF-8 sequence one (two beyond U+FFFF), any
// other byte one.
int64_t Utf16Units(std::string_view bytes);
// The bytes at the start of text that hold its first units UTF-16 units (a character the count ends inside
// is taken whole); text.size() when it holds fewer.
size_t Utf8BytesForUtf16Units(std::string_view text, int64_t units);

QString BytesToQString(std::string_view bytes);
std::string QStringToBytes(const QString& text);

// Text comparisons of the system locale's kind that ignore letter case in every script (the ASCII-only
// rules of the editor family are in strutil.h).
int AnsiCompareText(std::string_view a, std::string_view b);
bool AnsiSameText(std::string_view a, std::string_view b);
