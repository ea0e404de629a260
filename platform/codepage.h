// The program's 8-bit text meets Qt here: UTF-8 sequences decode as such, any other byte as Windows-1252.
#pragma once
#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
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

// The code page a document's bytes are in. An 8-bit page holds one character a byte; ISO-8859-1 pages are
// written with the Windows-1252 table, as browsers read them.
enum class TCodePage : uint8_t { Utf8, Windows1252 };
const char* CodePageName(TCodePage page);
// The 8-bit page that a page's head declares (<meta charset>, http-equiv content, an XML declaration),
// when the program has its table.
std::optional<TCodePage> DeclaredCodePage(std::string_view head);
// What a document read from its bytes is in: text that is not valid UTF-8 is 8-bit (the page it declares
// or Windows-1252); ASCII text is 8-bit only when it declares an 8-bit page; other text is UTF-8.
// The head is what the declaration is looked for in (its first bytes).
TCodePage DocumentCodePage(bool validUtf8, bool ascii, std::string_view head);
// The bytes the head is looked for in.
constexpr size_t kCodePageHead = 64 * 1024;

// Reads text in pieces (a sequence may be cut between two) and tells whether it was valid UTF-8 and ASCII.
class TUtf8Check {
public:
    void Feed(std::string_view piece);
    // The pieces so far, taken as the whole text.
    bool Valid() const { return valid_ && pending_.empty(); }
    bool Ascii() const { return ascii_; }
    // A byte so far is no part of a sequence: more pieces change nothing.
    bool Failed() const { return !valid_; }

private:
    std::string pending_; // the start of a sequence the last piece cut
    bool valid_ = true;
    bool ascii_ = true;
};

// Text in the program's form (UTF-8; any other byte a Windows-1252 character) as the bytes of page. A
// character the page lacks becomes a numeric character reference (&#337;) with references, else the
// conversion fails: false, missing set to the first such character.
bool TextToPageBytes(std::string_view text, TCodePage page, bool references, std::string& out,
                     char32_t* missing = nullptr);

// Text comparisons of the system locale's kind that ignore letter case in every script (the ASCII-only
// rules of the editor family are in strutil.h).
int AnsiCompareText(std::string_view a, std::string_view b);
bool AnsiSameText(std::string_view a, std::string_view b);
