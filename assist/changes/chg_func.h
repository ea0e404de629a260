// The Change-menu text conversions (characters and their HTML or XML notations, quotes, indentation,
// trailing blanks) and the small character classes the editor's tools share.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// Texts are UTF-8: a character is a valid UTF-8 sequence, and a byte that is no part of one counts as its
// Windows-1252 character, as the editor shows it. Conversions that write characters write UTF-8. Each
// conversion is one left-to-right pass: at one position the pair that comes first in its list wins, and
// replaced text is never looked at again.

inline bool IsLineBreakChar(char c) { return c == '\r' || c == '\n'; }
inline bool IsSpaceChar(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }
inline bool IsTagSpecialChar(char c) { return c == '%' || c == '-' || c == '/' || c == '<' || c == '?'; }
inline bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsIdentChar(char c) { return IsLetter(c) || IsDigit(c) || c == '_'; }

// "&#" + the code point in decimal + ";".
std::string XMLDecReference(char32_t c);
// "&#x" + the code point as two or more upper-case hexadecimal digits + ";".
std::string XMLHexReference(char32_t c);

// A line of a code list ("code=notation") that counts: its code is decimal, 1-255, and its notation is
// not empty. Char is the code's Windows-1252 character in UTF-8.
struct TCodeListEntry {
    int Code = 0;
    std::string Char;
    std::string Notation;
};
// The lines that count, in list order. A line splits at its first "=".
std::vector<TCodeListEntry> ParseCodeList(const std::vector<std::string>& lines);
// The UTF-8 text of the Windows-1252 character with this code.
std::string Windows1252CharText(unsigned char code);

// chars and entities are taken pairwise (the built-in accented letters and their entity names); an entry
// of chars that is not one character is passed over.
std::string EntityToHTML(std::string_view text, const std::vector<std::string>& chars,
                         const std::vector<std::string>& entities);
std::string HTMLToEntity(std::string_view text, const std::vector<std::string>& chars,
                         const std::vector<std::string>& entities);
std::string EntityToXMLDec(std::string_view text, const std::vector<std::string>& chars);
std::string EntityToXMLHex(std::string_view text, const std::vector<std::string>& chars);
// Decimal and hexadecimal references of the characters; the hexadecimal ones in any letter case.
std::string XMLToEntity(std::string_view text, const std::vector<std::string>& chars);

// codeList holds "code=notation" lines (the entity panel's list). The encoders leave blanks and "&" alone.
std::string CodeToHTML(std::string_view text, const std::vector<std::string>& codeList);
std::string HTMLToCode(std::string_view text, const std::vector<std::string>& codeList);
std::string CodeToXMLDec(std::string_view text, const std::vector<std::string>& codeList);
std::string CodeToXMLHex(std::string_view text, const std::vector<std::string>& codeList);
// Decimal references, and hexadecimal ones exactly as CodeToXMLHex writes them.
std::string XMLToCode(std::string_view text, const std::vector<std::string>& codeList);

// Every backslash directly before a double quote removed.
std::string QuoteDelBackSlash(std::string_view text);

// A run of blanks and tabs with each tab made n blanks; compressed, each group of n blanks from the left
// made one tab. A tab counts as n blanks wherever it stands.
std::string ExpandTabs(std::string_view run, int n);
std::string CompressSpaces(std::string_view run, int n);
// The leading blanks and tabs of every line expanded or compressed, blank-only lines included; the
// first line's only with firstLine. A tab width below 1 changes nothing.
std::string TabToSpace(std::string_view text, int n, bool firstLine);
std::string SpaceToTab(std::string_view text, int n, bool firstLine);
// Every line loses its trailing bytes up to 32 (blanks, tabs, CR and other control bytes) and ends in LF;
// a last line without LF keeps having none.
std::string Chop(std::string_view text);
