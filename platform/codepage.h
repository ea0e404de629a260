// The program's 8-bit text meets Qt here: UTF-8 sequences decode as such, any other byte as Windows-1252.
#pragma once
#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The code page a document's bytes are in: UTF-8, or an 8-bit page that holds one character a byte.
// ISO-8859-1 pages are read and written with the Windows-1252 table, as browsers read them.
enum class TCodePage : uint8_t {
    Utf8, Windows1252, Windows1250, Windows1251, Windows1253, Windows1254, Windows1255, Windows1256,
    Windows1257, Windows1258, Iso8859_2, Iso8859_3, Iso8859_4, Iso8859_5, Iso8859_6, Iso8859_7, Iso8859_8,
    Iso8859_9, Iso8859_10, Iso8859_13, Iso8859_14, Iso8859_15, Iso8859_16, Koi8R, Koi8U, Ibm866, Count
};
constexpr size_t kCodePageCount = size_t(TCodePage::Count);
inline bool IsEightBit(TCodePage page) { return page != TCodePage::Utf8; }
const char* CodePageName(TCodePage page);
// The page a charset label names (as pages write it: "ISO-8859-1", "cp1250", "utf-8"), or nullopt.
std::optional<TCodePage> CodePageOfLabel(std::string_view label);

// The character byte b is in an 8-bit page; a byte the page leaves undefined is a character of its own
// (its C1 control, or a private-use character), so that every byte round-trips.
char32_t PageToUnicode(TCodePage page, unsigned char b);
// The byte of an 8-bit page that holds c, or -1 when the page has none.
int UnicodeToPage(TCodePage page, char32_t c);

// The bytes of the character at p (avail > 0) in a document of page: one in an 8-bit page, else as
// Utf8SequenceLength gives them.
inline int PageCharLength(TCodePage page, const unsigned char* p, size_t avail)
{
    return IsEightBit(page) || p[0] < 0x80 ? 1 : Utf8SequenceLength(p, avail);
}
// The character shown at p in a document of page, and the bytes (len) it takes.
char32_t PageCharAt(TCodePage page, const unsigned char* p, size_t avail, int& len);
// The display columns and the bytes (len) of the character at p in a document of page.
int PageCharColumns(TCodePage page, const unsigned char* p, size_t avail, int& len);
// The start of the character of page that holds byte i (scanning back no further than floor).
size_t PageCharStart(TCodePage page, const unsigned char* p, size_t floor, size_t i, size_t size);
// The bytes of a document of page as Qt shows them.
QString PageBytesToQString(std::string_view bytes, TCodePage page);

// A document's own bytes, in its page. Text in the program's form (UTF-8, any other byte a Windows-1252
// character) is a plain string; the two meet only through PageToText and TextToPage, so the compiler
// refuses a conversion applied twice or left out.
class TPageBytes {
public:
    TPageBytes() = default;
    TPageBytes(std::string bytes, TCodePage page) : bytes_(std::move(bytes)), page_(page) {}
    const std::string& Bytes() const { return bytes_; }
    std::string&& TakeBytes() && { return std::move(bytes_); }
    TCodePage Page() const { return page_; }
    bool operator==(const TPageBytes&) const = default;

private:
    std::string bytes_;
    TCodePage page_ = TCodePage::Utf8;
};

// A document's bytes as text in the program's form; a UTF-8 page's bytes are that form already.
std::string PageToText(std::string_view bytes, TCodePage page);
inline std::string PageToText(const TPageBytes& bytes) { return PageToText(bytes.Bytes(), bytes.Page()); }
// Text in the program's form as the bytes of page. A character the page lacks becomes a numeric character
// reference (&#337;) with references, else the conversion fails: nullopt, missing set to the first such
// character.
std::optional<TPageBytes> TextToPage(std::string_view text, TCodePage page, bool references,
                                     char32_t* missing = nullptr);

// The page that a page's head declares as its own (<meta charset>, http-equiv content, an XML declaration,
// a PHP header() call, a style sheet's @charset); a charset= elsewhere (a data: address, a string in code)
// declares nothing.
std::optional<TCodePage> DeclaredCodePage(std::string_view head);
// What a document read from its bytes is in: the page its head declares, else UTF-8 where the text is valid
// UTF-8 and Windows-1252 where it is not. The head is what the declaration is looked for in.
TCodePage DocumentCodePage(bool validUtf8, std::string_view head);
// The bytes the head is looked for in.
constexpr size_t kCodePageHead = 64 * 1024;
// The page of a whole text read from its bytes (a file's), and that text in the program's form.
inline TCodePage CodePageOfBytes(std::string_view bytes) { return DocumentCodePage(IsValidUtf8(bytes), bytes); }
inline std::string TextOfBytes(std::string_view bytes) { return PageToText(bytes, CodePageOfBytes(bytes)); }

// A UTF-8 page's bytes as the window shows them: every byte that is no part of a valid sequence written as
// the UTF-8 form of its Windows-1252 character, so that a pattern typed as that character finds it. Offsets
// of the two map both ways.
class TShownUtf8 {
public:
    explicit TShownUtf8(std::string_view bytes);
    // False when the bytes hold no such byte: Text() is then empty and offsets are the same in both.
    bool Changed() const { return !strays_.empty(); }
    const std::string& Text() const { return text_; }
    // An offset into the bytes as one into Text().
    size_t ToShown(size_t at) const;
    // An offset into Text() as one into the bytes; one inside a stray byte's form is that byte's own.
    size_t ToBytes(size_t at) const;

private:
    struct TStray {
        size_t Byte;       // where it is in the bytes
        size_t ShownStart; // and its form in Text()
        size_t ShownEnd;
    };
    std::string text_;
    std::vector<TStray> strays_;
};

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

// Text comparisons of the system locale's kind that ignore letter case in every script (the ASCII-only
// rules of the editor family are in strutil.h).
int AnsiCompareText(std::string_view a, std::string_view b);
bool AnsiSameText(std::string_view a, std::string_view b);
