/*
 * Converts text between raw bytes, UTF-8, UTF-16 and a set of 8-bit code pages, and works out
 * which page a document is in. The UTF-8 side rests on one decoder that gives length 1 both for
 * ASCII and for a byte outside a valid sequence; the readers then take such a stray byte as its
 * Windows-1252 character. The 8-bit side reads tables built together at first use and constant
 * afterwards. DocumentCodePage picks the page from a declaration or the UTF-8 check, PageToText
 * makes UTF-8 of the bytes and TextToPage goes back. TUtf8Check carries a cut sequence from one
 * piece to the next, and TShownUtf8 records stray bytes to map offsets both ways.
 */
#include "codepage.h"
#include <algorithm>
#include <array>
#include <iconv.h>
#include <vector>
#include <cstring>
#include <iterator>

namespace {

// The length of the valid sequence at p and its code point, or 1 when there is none there.
int DecodeUtf8(const unsigned char* p, size_t avail, uint32_t& cp)
{
    if (avail == 0)
        return 1;
    unsigned char c = p[0];
    // cp is set only for a sequence of two or more bytes. A caller that gets 1 has to look at the
    // byte itself, as ShownCharAt does.
    if (c < 0x80)
        return 1;
    int len;
    uint32_t min;
    // C0 and C1 could only begin overlong forms and F5 to FF only code points beyond U+10FFFF, so
    // neither counts as a lead byte.
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        min = 0x10000;
    } else {
        return 1;
    }
    if (size_t(len) > avail)
        return 1;
    // The mask leaves the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes.
    // E2 82 AC starts as 0x2, becomes 0x82 after the second byte and 0x20AC after the third.
    uint32_t code = c & (0x7F >> len);
    for (int i = 1; i < len; ++i) {
        if (!IsUtf8Continuation(p[i]))
            return 1;
        code = (code << 6) | (p[i] & 0x3F);
    }
    // Well-formed bytes can still spell a forbidden value: E0 80 80 gives 0, below the 0x800 that
    // needs three bytes, ED A0 80 gives the surrogate U+D800, and F4 90 80 80 gives 0x110000.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 1;
    cp = code;
    return len;
}

// Bytes of ASCII from p on, eight at a time while they last.
size_t AsciiRun(const unsigned char* p, size_t n)
{
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        // The copy allows p + i to be unaligned. The mask tests the top bit of all eight bytes, so
        // the byte order of the machine does not matter.
        std::memcpy(&word, p + i, 8);
        if (word & 0x8080808080808080ull)
            break;
    }
    // Finds the exact end inside the word that stopped the loop above, or goes through the last
    // bytes, fewer than eight.
    while (i < n && p[i] < 0x80)
        ++i;
    return i;
}

// The UTF-16 units of the character at p: a sequence beyond U+FFFF takes two.
int Utf16UnitsAt(const unsigned char* p, size_t avail, int& len)
{
    // A stray byte counts as one unit too, because its Windows-1252 character lies below U+10000.
    len = Utf8SequenceLength(p, avail);
    return len == 4 ? 2 : 1;
}

} // namespace

int Utf8SequenceLength(const unsigned char* p, size_t avail)
{
    uint32_t cp;
    return DecodeUtf8(p, avail, cp);
}

bool IsValidUtf8(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();) {
        const int len = Utf8SequenceLength(p + i, text.size() - i);
        // Length 1 is ambiguous: only together with a high byte does it mean a broken sequence.
        if (len == 1 && p[i] >= 0x80)
            return false;
        i += size_t(len);
    }
    return true;
}

// The character a reader sees at p: the decoded sequence, else the Windows-1252 reading of the
// byte, which leaves ASCII as it is. avail must be at least 1, since p[0] is read without a test.
char32_t ShownCharAt(const unsigned char* p, size_t avail, int& len)
{
    uint32_t cp = 0;
    len = DecodeUtf8(p, avail, cp);
    return len > 1 ? char32_t(cp) : char32_t(Windows1252ToUnicode(p[0]));
}

int CharColumns(char32_t c)
{
    // East Asian Wide and Fullwidth ranges, ascending.
    static const char32_t wide[][2] = {
        {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},
        {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},
        {0x2693, 0x2693},   {0x26A1, 0x26A1},   {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},
        {0x26CE, 0x26CE},   {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
        {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},
        {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},
        {0x27B0, 0x27B0},   {0x27BF, 0x27BF},   {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},
        {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
        {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},
        {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4}, {0x17000, 0x18CFF}, {0x1B000, 0x1B2FF},
        {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F251},
        {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF}, {0x1F7E0, 0x1F7EB}, {0x1F90C, 0x1F9FF}, {0x1FA70, 0x1FAFF},
        {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
    };
    // No range starts below U+1100, so Latin, Greek and Cyrillic text skips the search.
    if (c < 0x1100)
        return 1;
    // Finds the first range whose end is not below c, which needs the ranges sorted and disjoint.
    // U+2330 passes the range ending at 232A and stops at the one starting at 23E9, which lies
    // above it, so it is one column wide.
    size_t lo = 0, hi = std::size(wide);
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (c > wide[mid][1])
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < std::size(wide) && c >= wide[lo][0] ? 2 : 1;
}

int ShownCharColumns(const unsigned char* p, size_t avail, int& len)
{
    if (p[0] < 0x80) {
        len = 1;
        return 1;
    }
    uint32_t cp = 0;
    len = DecodeUtf8(p, avail, cp);
    // A stray byte needs no lookup: none of the Windows-1252 characters is in the wide ranges.
    return len > 1 ? CharColumns(char32_t(cp)) : 1;
}

int UnicodeToWindows1252(char32_t c)
{
    // These characters have their own number as their byte. The rest can only sit in 80 to 9F, so
    // 32 tries settle it: U+20AC is found at 0x80, while U+0080 is found nowhere and gives -1.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return int(c);
    for (int b = 0x80; b < 0xA0; ++b)
        if (Windows1252ToUnicode(static_cast<unsigned char>(b)) == c)
            return b;
    return -1;
}

// Appends the lead byte and the middle bytes by size, and the last byte in one place for all the
// longer forms. U+20AC becomes E2, 82 and then AC. The value is not checked, so a surrogate would
// be written like another character.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
        return;
    }
    if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
    }
    out += char(0x80 | (c & 0x3F));
}

char16_t Windows1252ToUnicode(unsigned char c)
{
    // 81, 8D, 8F, 90 and 9D have no character in the page and stand for themselves. So the 256
    // bytes keep 256 different characters, and UnicodeToWindows1252 can find the way back.
    static const char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    if (c >= 0x80 && c < 0xA0)
        return high[c - 0x80];
    return char16_t(c);
}

QString BytesToQString(std::string_view bytes)
{
    QString out;
    // An upper bound: a sequence never makes more UTF-16 units than it has bytes, four bytes
    // giving two units.
    out.reserve(qsizetype(bytes.size()));
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        // Runs of plain ASCII go in one step.
        size_t j = i;
        while (j < n && p[j] < 0x80)
            ++j;
        if (j > i) {
            out.append(QLatin1StringView(reinterpret_cast<const char*>(p + i), qsizetype(j - i)));
            i = j;
            continue;
        }
        int len = Utf8SequenceLength(p + i, n - i);
        // The ASCII run was taken above, so length 1 here means a stray high byte.
        if (len == 1) {
            out.append(QChar(Windows1252ToUnicode(p[i])));
        } else {
            out.append(QString::fromUtf8(reinterpret_cast<const char*>(p + i), len));
        }
        i += size_t(len);
    }
    return out;
}

// Not an exact inverse of BytesToQString: a stray E9 became a real character there and comes back
// as C3 A9.
std::string QStringToBytes(const QString& text)
{
    QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), size_t(utf8.size()));
}

int AnsiCompareText(std::string_view a, std::string_view b)
{
    // Both sides are decoded first, so a stray E9 and the sequence C3 A9 compare equal. Qt folds
    // case beyond ASCII and does not use the locale here.
    return QString::compare(BytesToQString(a), BytesToQString(b), Qt::CaseInsensitive);
}

bool AnsiSameText(std::string_view a, std::string_view b)
{
    return AnsiCompareText(a, b) == 0;
}

// The length the bytes would have as a QString, without building one. The bytes 61 C3 A9 F0 9F 98
// 80 count 1 + 1 + 2 = 4 units.
int64_t Utf16Units(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    int64_t units = 0;
    for (size_t i = 0; i < bytes.size();) {
        const size_t ascii = AsciiRun(p + i, bytes.size() - i);
        units += int64_t(ascii);
        i += ascii;
        if (i >= bytes.size())
            break;
        int len = 1;
        units += Utf16UnitsAt(p + i, bytes.size() - i, len);
        i += size_t(len);
    }
    return units;
}

// The byte offset after the given number of UTF-16 units, always at the end of a character. A
// count that splits a surrogate pair takes the whole character: one unit into F0 9F 98 80 gives 4.
// Zero or less gives 0, and too large a count gives the size of the text.
size_t Utf8BytesForUtf16Units(std::string_view text, int64_t units)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t i = 0;
    while (units > 0 && i < text.size()) {
        if (p[i] < 0x80) {
            // The run may be longer than the units still wanted, so it is cut to them; one ASCII
            // byte is one unit.
            const size_t ascii = std::min<size_t>(AsciiRun(p + i, text.size() - i), size_t(units));
            i += ascii;
            units -= int64_t(ascii);
            continue;
        }
        int len = 1;
        units -= Utf16UnitsAt(p + i, text.size() - i, len);
        i += size_t(len);
    }
    return i;
}

namespace {

// Labels must be lower case and have no empty part, because CodePageOfLabel lowers only the label
// it is given and compares whole parts.
struct TPageInfo {
    const char* Name;      // as the status bar names it
    const char* IconvName; // what iconv calls it
    const char* Labels;    // the labels that name it, lower case, split by |
};

// Indexed by the value of TCodePage, so the rows must keep the order of that enumeration. Row 0 is
// UTF-8, which has no byte table.
const TPageInfo kPages[kCodePageCount] = {
    {"UTF-8", "UTF-8", "utf-8|utf8|unicode-1-1-utf-8"},
    // The labels browsers read as Windows-1252.
    {"Windows-1252", "WINDOWS-1252",
     "windows-1252|cp1252|x-cp1252|iso-8859-1|iso8859-1|iso88591|iso_8859-1|iso_8859-1:1987|iso-ir-100|latin1|l1|csisolatin1|ibm819|cp819|us-ascii|ascii|ansi_x3.4-1968"},
    {"Windows-1250", "WINDOWS-1250", "windows-1250|cp1250|x-cp1250"},
    {"Windows-1251", "WINDOWS-1251", "windows-1251|cp1251|x-cp1251"},
    {"Windows-1253", "WINDOWS-1253", "windows-1253|cp1253|x-cp1253"},
    {"Windows-1254", "WINDOWS-1254", "windows-1254|cp1254|x-cp1254"},
    {"Windows-1255", "WINDOWS-1255", "windows-1255|cp1255|x-cp1255"},
    {"Windows-1256", "WINDOWS-1256", "windows-1256|cp1256|x-cp1256"},
    {"Windows-1257", "WINDOWS-1257", "windows-1257|cp1257|x-cp1257"},
    {"Windows-1258", "WINDOWS-1258", "windows-1258|cp1258|x-cp1258"},
    {"ISO-8859-2", "ISO-8859-2", "iso-8859-2|iso8859-2|iso88592|iso_8859-2|latin2|l2"},
    {"ISO-8859-3", "ISO-8859-3", "iso-8859-3|iso8859-3|iso88593|iso_8859-3|latin3|l3"},
    {"ISO-8859-4", "ISO-8859-4", "iso-8859-4|iso8859-4|iso88594|iso_8859-4|latin4|l4"},
    {"ISO-8859-5", "ISO-8859-5", "iso-8859-5|iso8859-5|iso88595|iso_8859-5|cyrillic"},
    {"ISO-8859-6", "ISO-8859-6", "iso-8859-6|iso8859-6|iso88596|iso_8859-6|arabic"},
    {"ISO-8859-7", "ISO-8859-7", "iso-8859-7|iso8859-7|iso88597|iso_8859-7|greek"},
    {"ISO-8859-8", "ISO-8859-8", "iso-8859-8|iso8859-8|iso88598|iso_8859-8|hebrew|iso-8859-8-i"},
    {"ISO-8859-9", "ISO-8859-9", "iso-8859-9|iso8859-9|iso88599|iso_8859-9|latin5|l5"},
    {"ISO-8859-10", "ISO-8859-10", "iso-8859-10|iso8859-10|iso885910|latin6|l6"},
    {"ISO-8859-13", "ISO-8859-13", "iso-8859-13|iso8859-13|iso885913|latin7"},
    {"ISO-8859-14", "ISO-8859-14", "iso-8859-14|iso8859-14|iso885914|latin8"},
    {"ISO-8859-15", "ISO-8859-15",
     "iso-8859-15|iso8859-15|iso885915|iso_8859-15|latin-9|latin9|l9"},
    {"ISO-8859-16", "ISO-8859-16", "iso-8859-16|iso8859-16|iso885916|latin10"},
    {"KOI8-R", "KOI8-R", "koi8-r|koi8r|koi8|cskoi8r"},
    {"KOI8-U", "KOI8-U", "koi8-u|koi8-ru"},
    {"IBM866", "IBM866", "ibm866|cp866|866|csibm866"},
};

// One 8-bit page's characters and, sorted by character, the bytes that hold them.
struct TPageTable {
    // False when iconv does not know the page; CodePageOfLabel then refuses its labels. It is also
    // false for UTF-8, whose table is never built.
    bool Available = false;
    std::array<char32_t, 256> ToUnicode{};
    std::vector<std::pair<char32_t, unsigned char>> FromUnicode;
};

// The character iconv gives byte b of a page, or 0 where it gives none.
char32_t IconvChar(iconv_t cd, unsigned char b)
{
    char in[1] = {char(b)};
    unsigned char out[4] = {};
    char* inp = in;
    char* outp = reinterpret_cast<char*>(out);
    size_t inLeft = 1, outLeft = 4;
    // Returns the converter to its initial state, so that a failed or held byte does not affect
    // the next one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Only one whole UTF-32 unit counts as an answer. If iconv accepted the byte but wrote nothing
    // yet, outLeft is still 4.
    if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == size_t(-1) || outLeft != 0)
        return 0;
    // Put together from little-endian bytes by hand, whatever the machine's own order. The cast
    // keeps the top byte from being shifted into a sign bit.
    return char32_t(out[0] | (out[1] << 8) | (out[2] << 16) | (uint32_t(out[3]) << 24));
}

TPageTable BuildTable(TCodePage page)
{
    TPageTable t;
    // Taken from the built-in table, so this page works without iconv and agrees with the reading
    // of stray bytes elsewhere.
    if (page == TCodePage::Windows1252) {
        for (int b = 0; b < 256; ++b)
            t.ToUnicode[size_t(b)] = Windows1252ToUnicode(static_cast<unsigned char>(b));
        t.Available = true;
    } else if (const iconv_t cd = iconv_open("UTF-32LE", kPages[size_t(page)].IconvName); cd != iconv_t(-1)) {
        for (int b = 0; b < 256; ++b) {
            // ASCII is fixed here and not asked of iconv, since the other functions copy bytes
            // below 0x80 unconverted. An undefined byte from A0 up goes to the private use area,
            // A5 to U+F7A5, where it cannot collide with a character of the page and can be turned
            // back into its byte.
            const char32_t c = b < 0x80 ? char32_t(b) : IconvChar(cd, static_cast<unsigned char>(b));
            // An undefined byte stays a character of its own.
            t.ToUnicode[size_t(b)] = c ? c : b < 0xA0 ? char32_t(b) : char32_t(0xF700 + b);
        }
        iconv_close(cd);
        t.Available = true;
    }
    for (int b = 0; b < 256; ++b)
        t.FromUnicode.emplace_back(t.ToUnicode[size_t(b)], static_cast<unsigned char>(b));
    std::sort(t.FromUnicode.begin(), t.FromUnicode.end());
    return t;
}

const TPageTable& Table(TCodePage page)
{
    // Built on the first call, for all pages at once, and never changed after. The language makes
    // this initialization happen once even with several threads, so the returned references stay
    // valid and need no lock.
    static const std::array<TPageTable, kCodePageCount> tables = [] {
        std::array<TPageTable, kCodePageCount> all;
        for (size_t p = 1; p < kCodePageCount; ++p)
            all[p] = BuildTable(TCodePage(p));
        return all;
    }();
    return tables[size_t(page)];
}

// Tells whether a neighbouring character makes a longer word of "meta" or "header", as in
// "metadata".
bool IsLabelChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

} // namespace

const char* CodePageName(TCodePage page) { return kPages[size_t(page)].Name; }

char32_t PageToUnicode(TCodePage page, unsigned char b) { return Table(page).ToUnicode[b]; }

int UnicodeToPage(TCodePage page, char32_t c)
{
    if (c < 0x80)
        return int(c);
    const auto& from = Table(page).FromUnicode;
    // Byte 0 makes the smallest pair for c, so the search lands on the first entry with that
    // character. If two bytes held the same one, the lower byte would be chosen.
    const auto it = std::lower_bound(from.begin(), from.end(), std::make_pair(c, static_cast<unsigned char>(0)));
    return it != from.end() && it->first == c ? int(it->second) : -1;
}

// As ShownCharAt, but by page: in an 8-bit page each byte is one character and len is 1. avail
// must be at least 1.
char32_t PageCharAt(TCodePage page, const unsigned char* p, size_t avail, int& len)
{
    if (!IsEightBit(page))
        return ShownCharAt(p, avail, len);
    len = 1;
    return p[0] < 0x80 ? char32_t(p[0]) : PageToUnicode(page, p[0]);
}

int PageCharColumns(TCodePage page, const unsigned char* p, size_t avail, int& len)
{
    if (!IsEightBit(page))
        return ShownCharColumns(p, avail, len);
    len = 1;
    return 1;
}

// Moves an offset inside a UTF-8 character back to its first byte, without going below floor. An
// offset already at a start, at an edge or in an 8-bit page is returned unchanged.
size_t PageCharStart(TCodePage page, const unsigned char* p, size_t floor, size_t i, size_t size)
{
    if (IsEightBit(page) || i <= floor || i >= size || !IsUtf8Continuation(p[i]))
        return i;
    size_t lead = i;
    // At most three steps back, as a sequence has no more than three continuation bytes.
    while (lead > floor && i - lead < 3 && IsUtf8Continuation(p[lead]))
        --lead;
    // The byte found owns i only if its sequence reaches past i. In E2 82 AC offset 2 goes to 0,
    // since 0 + 3 > 2; in C3 A9 A9 it stays 2, since the sequence ends there and the last byte is
    // a stray.
    return lead + size_t(Utf8SequenceLength(p + lead, size - lead)) > i ? lead : i;
}

QString PageBytesToQString(std::string_view bytes, TCodePage page)
{
    if (!IsEightBit(page))
        return BytesToQString(bytes);
    QString out;
    out.reserve(qsizetype(bytes.size()));
    const TPageTable& table = Table(page);
    for (const char b : bytes) {
        const char32_t c = table.ToUnicode[static_cast<unsigned char>(b)];
        if (c < 0x10000)
            out.append(QChar(char16_t(c)));
        else
            out.append(QString::fromUcs4(&c, 1));
    }
    return out;
}

namespace {

// The bytes of the sequence a lead byte begins (0 for a byte that begins none).
size_t SequenceNeed(unsigned char c)
{
    // The lead ranges have to match those of DecodeUtf8, or Feed would disagree with it on which
    // cut sequences may still be completed.
    return c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
}

// Utf8SequenceLength without the code point: the check of every loaded text.
inline int ValidSequenceLength(const unsigned char* p, size_t avail)
{
    // Must accept exactly what DecodeUtf8 accepts. It gets there by limiting the second byte: E0
    // 9F BF would be 0x7FF, which fits in two bytes, and ED A0 80 would be a surrogate. avail must
    // be at least 1.
    const unsigned char c = p[0];
    const auto cont = [p](size_t k) { return (p[k] & 0xC0) == 0x80; };
    if (c >= 0xC2 && c <= 0xDF)
        return avail >= 2 && cont(1) ? 2 : 1;
    if (c >= 0xE0 && c <= 0xEF) {
        if (avail < 3 || !cont(1) || !cont(2))
            return 1;
        // Not overlong, no surrogate.
        return (c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] > 0x9F) ? 1 : 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (avail < 4 || !cont(1) || !cont(2) || !cont(3))
            return 1;
        // F0 8F BF BF would be U+FFFF in an overlong form, and F4 90 80 80 would lie beyond
        // U+10FFFF.
        return (c == 0xF0 && p[1] < 0x90) || (c == 0xF4 && p[1] > 0x8F) ? 1 : 4;
    }
    return 1;
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The offset of word in text at or after from, ignoring ASCII case, or npos.
size_t FindCaseless(std::string_view text, std::string_view word, size_t from)
{
    // Only text is lowered, so word must be given in lower case. A word longer than the remaining
    // text never enters the loop.
    for (size_t i = from; i + word.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < word.size() && AsciiLower(text[i + k]) == word[k])
            ++k;
        if (k == word.size())
            return i;
    }
    return std::string_view::npos;
}

// The label after "name" at at: blanks, "=", blanks, an optional quote, then the label's characters.
std::string LabelAfter(std::string_view text, size_t at)
{
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    // Without "=" the name was not an assignment, and the empty label tells the caller so.
    if (at >= text.size() || text[at] != '=')
        return {};
    ++at;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '"' || text[at] == '\''))
        ++at;
    std::string label;
    // The label ends at the first character that cannot belong to one, such as the closing quote
    // or ";". The limit keeps a long run of letters from being collected.
    while (at < text.size() && label.size() < 40) {
        const char c = AsciiLower(text[at]);
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == ':' || c == '.'))
            break;
        label += c;
        ++at;
    }
    return label;
}

// Whether a charset= at at (the start of "charset") stands where a page declares its own page: inside a
// <meta> tag, or in a PHP header() call on its line.
bool IsOwnDeclaration(std::string_view text, size_t at)
{
    // Bounds the walk back, so that a text with many candidates does not cost a full scan for
    // each.
    const size_t floor = at > 1024 ? at - 1024 : 0;
    for (size_t i = at; i > floor; --i) {
        const char c = text[i - 1];
        if (c == '>')
            break;
        if (c == '<') {
            // The nearest "<" decides. The character after "meta" must not continue the word, so
            // "<metadata" does not count; the search then goes on to the header() form.
            if (FindCaseless(text.substr(i, std::min<size_t>(5, text.size() - i)), "meta", 0) == 0 &&
                (i + 4 >= text.size() || !IsLabelChar(text[i + 4])))
                return true;
            break;
        }
    }
    // header( on the same line, its parenthesis still open; a method (->header) or setRequestHeader( is code.
    const size_t line = text.rfind('\n', at);
    const size_t from = line == std::string_view::npos ? 0 : line + 1;
    const std::string_view before = text.substr(from, at - from);
    // Goes from the last "header" on the line to the first. The test for 0 ends the loop, as h - 1
    // would wrap around and start again from the end.
    for (size_t h = before.rfind("header"); h != std::string_view::npos; h = h ? before.rfind("header", h - 1) : std::string_view::npos) {
        if (h > 0 && (IsLabelChar(before[h - 1]) || before[h - 1] == '>' || before[h - 1] == ':' || before[h - 1] == '$'))
            continue;
        size_t k = h + 6;
        while (k < before.size() && (before[k] == ' ' || before[k] == '\t'))
            ++k;
        // The first acceptable "header" from the right settles it. In "header('Content-Type:
        // text/html; charset=koi8-r')" no ")" comes before the charset, so it is inside the call.
        return k < before.size() && before[k] == '(' && before.find(')', k) == std::string_view::npos;
    }
    return false;
}

} // namespace

std::optional<TCodePage> CodePageOfLabel(std::string_view label)
{
    // Longer labels are cut, which cannot create a false match because no listed label has 40
    // characters.
    std::string lower;
    for (const char c : label.substr(0, std::min<size_t>(label.size(), 40)))
        lower += AsciiLower(c);
    for (size_t page = 0; page < kCodePageCount; ++page)
        for (std::string_view rest = kPages[page].Labels; !rest.empty();) {
            const size_t bar = std::min(rest.find('|'), rest.size());
            // A known label whose page iconv lacks gives nothing, just like an unknown one, so a
            // returned page can be converted.
            if (rest.substr(0, bar) == lower)
                return page == 0 || Table(TCodePage(page)).Available ? std::optional<TCodePage>(TCodePage(page)) : std::nullopt;
            // The last label has no bar after it; the cap then empties rest and ends the loop.
            rest.remove_prefix(std::min(rest.size(), bar + 1));
        }
    return std::nullopt;
}

std::optional<TCodePage> DeclaredCodePage(std::string_view head)
{
    // Only the head is searched, so a declaration further down has no effect.
    head = head.substr(0, std::min(head.size(), kCodePageHead));
    if (head.substr(0, 3) == "\xEF\xBB\xBF")
        head.remove_prefix(3);
    // An XML declaration stands at the very start.
    if (head.size() >= 5 && FindCaseless(head.substr(0, 5), "<?xml", 0) == 0) {
        // If "?>" is missing, the declaration is taken to run to the end of the head. One without
        // "encoding" does not end the search: the forms below are still tried.
        const std::string_view declaration = head.substr(0, std::min(head.find("?>"), head.size()));
        if (const size_t enc = FindCaseless(declaration, "encoding", 0); enc != std::string_view::npos) {
            const std::string label = LabelAfter(head, enc + 8);
            // The first declaration found is final: with an unknown label the result is empty, and
            // no later one is looked at.
            return label.empty() ? std::nullopt : CodePageOfLabel(label);
        }
    }
    // A style sheet's @charset stands at the very start too.
    if (head.substr(0, 10) == "@charset \"") {
        // 10 is the length of the prefix with its quote. The prefix is matched exactly, in lower
        // case with one space.
        const size_t end = head.find('"', 10);
        return end == std::string_view::npos ? std::nullopt : CodePageOfLabel(head.substr(10, end - 10));
    }
    // Else the first "charset=" of a meta tag or a PHP header call: found at its "=", which memchr finds
    // fast in a text of many files.
    for (size_t at = head.find('='); at != std::string_view::npos; at = head.find('=', at + 1)) {
        // Steps back over blanks, so that "charset = koi8-r" is found as well; the seven letters
        // before name are then compared.
        size_t name = at;
        while (name > 0 && (head[name - 1] == ' ' || head[name - 1] == '\t'))
            --name;
        // Most "=" of a page's attributes follow another name: its last letter tells at once.
        if (name >= 7 && (head[name - 1] | 0x20) == 't' && FindCaseless(head.substr(name - 7, 7), "charset", 0) == 0 &&
            IsOwnDeclaration(head, name - 7)) {
            const std::string label = LabelAfter(head, name);
            return label.empty() ? std::nullopt : CodePageOfLabel(label);
        }
    }
    return std::nullopt;
}

TCodePage DocumentCodePage(bool validUtf8, std::string_view head)
{
    // A declaration wins over the check of the bytes. Without one, valid UTF-8 is read as UTF-8
    // and all else as Windows-1252.
    if (const std::optional<TCodePage> declared = DeclaredCodePage(head))
        return *declared;
    return validUtf8 ? TCodePage::Utf8 : TCodePage::Windows1252;
}

void TUtf8Check::Feed(std::string_view piece)
{
    // Once a text has failed it stays failed. Pieces must come in order, because pending_ joins
    // the end of one to the start of the next.
    if (!valid_ || piece.empty())
        return;
    const auto* p = reinterpret_cast<const unsigned char*>(piece.data());
    size_t i = 0;
    // A sequence the last piece cut: its rest comes first.
    if (!pending_.empty()) {
        // pending_ begins with a lead byte, as it is filled only at the end of this function. With
        // C3 pending, a piece 41 leaves it short and fails, while A9 completes it.
        const size_t need = SequenceNeed(static_cast<unsigned char>(pending_[0]));
        while (i < piece.size() && pending_.size() < need && IsUtf8Continuation(p[i]))
            pending_ += char(p[i++]);
        if (pending_.size() < need && i == piece.size())
            return; // the piece held only more of the sequence
        const auto* q = reinterpret_cast<const unsigned char*>(pending_.data());
        // The full check is needed even with enough bytes: ED is kept at the end of a piece, and
        // A0 80 after it makes a surrogate.
        if (pending_.size() < need || Utf8SequenceLength(q, pending_.size()) != int(need)) {
            valid_ = false;
            return;
        }
        pending_.clear();
    }
    while (i < piece.size()) {
        const size_t ascii = AsciiRun(p + i, piece.size() - i);
        i += ascii;
        if (i >= piece.size())
            break;
        ascii_ = false;
        const int len = ValidSequenceLength(p + i, piece.size() - i);
        if (len > 1) {
            i += size_t(len);
            continue;
        }
        // A lead byte whose sequence may go on in the next piece.
        const size_t need = SequenceNeed(p[i]);
        if (need > 0 && piece.size() - i < need) {
            size_t k = i + 1;
            while (k < piece.size() && IsUtf8Continuation(p[k]))
                ++k;
            // Kept only when everything up to the end of the piece continues the sequence: E2 82
            // at the end waits for its third byte, E2 41 is an error. A cut at the very end of the
            // text stays in pending_, with valid_ still true.
            if (k == piece.size()) {
                pending_.assign(piece.substr(i));
                return;
            }
        }
        valid_ = false;
        return;
    }
}

std::string PageToText(std::string_view bytes, TCodePage page)
{
    if (!IsEightBit(page))
        return std::string(bytes);
    std::string out;
    // Only a starting size: a high byte grows to two or more bytes of UTF-8, so the string may
    // still have to grow.
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (size_t i = 0; i < bytes.size();) {
        const size_t ascii = AsciiRun(p + i, bytes.size() - i);
        out.append(bytes.substr(i, ascii));
        i += ascii;
        if (i < bytes.size())
            AppendUtf8(out, PageToUnicode(page, p[i++]));
    }
    return out;
}

std::optional<TPageBytes> TextToPage(std::string_view text, TCodePage page, bool references, char32_t* missing)
{
    // UTF-8 needs no conversion, so the bytes are passed on as they are, strays included.
    if (!IsEightBit(page))
        return TPageBytes(std::string(text), page);
    std::string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();) {
        const size_t ascii = AsciiRun(p + i, text.size() - i);
        out.append(text.substr(i, ascii));
        i += ascii;
        if (i >= text.size())
            break;
        int len = 1;
        // A stray byte in the text is looked up as its Windows-1252 character, the same one that
        // is shown for it.
        const char32_t c = ShownCharAt(p + i, text.size() - i, len);
        if (const int b = UnicodeToPage(page, c); b >= 0) {
            out += char(b);
        } else if (references) {
            // Keeps a character the page lacks as a decimal reference: the euro sign in ISO-8859-2
            // becomes "&#8364;". With references on, the conversion never fails.
            out += "&#" + std::to_string(uint32_t(c)) + ";";
        } else {
            // Reports the first character without a byte; missing may be null and is left alone on
            // success. The conversion is all or nothing, so the part done so far is dropped.
            if (missing)
                *missing = c;
            return std::nullopt;
        }
        i += size_t(len);
    }
    return TPageBytes(std::move(out), page);
}

// Copies only when there is something to replace: with no stray byte text_ and strays_ stay empty.
// Otherwise text_ gets the valid stretches unchanged and each stray as the UTF-8 of its
// Windows-1252 character.
TShownUtf8::TShownUtf8(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t copied = 0;
    for (size_t i = 0; i < bytes.size();) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        const int len = Utf8SequenceLength(p + i, bytes.size() - i);
        if (len > 1 || p[i] < 0x80) {
            i += size_t(len);
            continue;
        }
        if (strays_.empty())
            text_.reserve(bytes.size() + 16);
        text_.append(bytes.substr(copied, i - copied));
        const size_t shown = text_.size();
        AppendUtf8(text_, Windows1252ToUnicode(p[i]));
        // Holds the stray's offset in the bytes and the start and end of its replacement. Entries
        // are added from left to right, so they are sorted by either offset, as both searches
        // below require.
        strays_.push_back({i, shown, text_.size()});
        copied = ++i;
    }
    if (!strays_.empty())
        text_.append(bytes.substr(copied));
}

size_t TShownUtf8::ToShown(size_t at) const
{
    // Finds the last stray before at; the distance past it is the same in both texts. For 61 E9 62
    // the stray is at 1 and shown from 1 to 3, so byte offset 2 gives 3 + (2 - 1 - 1) = 3.
    auto it = std::partition_point(strays_.begin(), strays_.end(), [at](const TStray& s) { return s.Byte < at; });
    if (it == strays_.begin())
        return at;
    --it;
    return it->ShownEnd + (at - it->Byte - 1);
}

size_t TShownUtf8::ToBytes(size_t at) const
{
    auto it = std::partition_point(strays_.begin(), strays_.end(), [at](const TStray& s) { return s.ShownStart < at; });
    if (it == strays_.begin())
        return at;
    --it;
    // An offset inside a replacement goes back to the stray byte itself. In the same 61 E9 62,
    // shown offset 2 gives byte 1, and shown offset 3 gives 1 + 1 + 0 = 2.
    return at < it->ShownEnd ? it->Byte : it->Byte + 1 + (at - it->ShownEnd);
}
