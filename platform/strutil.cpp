/*
 * Builds, compares, trims and parses byte strings. Case rules fold only ASCII letters, so bytes
 * from 0x80 up keep their value. CompareTextAscii does the folding for the equality test and the
 * search, so all three agree on what is equal. TryStrToInt holds the integer rules and reports
 * failure by its result, which the two other integer functions turn into an exception or a
 * default.
 */
#include "strutil.h"
#include "exceptions.h"
#include <cstdarg>
#include <cstdio>

std::string Format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    // vsnprintf uses up the list it is given, so the measuring pass takes a copy and args is left
    // for the writing pass.
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string out;
    // Zero means an empty result and a negative number a formatting error; both give an empty
    // string.
    if (n > 0) {
        out.resize(size_t(n));
        std::vsnprintf(out.data(), size_t(n) + 1, fmt, args);
    }
    va_end(args);
    return out;
}

std::string LowerCaseAscii(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        c = LowCaseChar(c);
    return r;
}

std::string UpperCaseAscii(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        c = UpCaseChar(c);
    return r;
}

int CompareTextAscii(std::string_view a, std::string_view b)
{
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        // Bytes compare unsigned after folding to lower case, so 0x80 and up sort after ASCII, and
        // "_" (0x5F) sorts before "A", which counts as 0x61.
        unsigned char x = static_cast<unsigned char>(LowCaseChar(a[i]));
        unsigned char y = static_cast<unsigned char>(LowCaseChar(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool SameTextAscii(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && CompareTextAscii(a, b) == 0;
}

size_t FindTextAscii(std::string_view text, std::string_view what)
{
    if (what.size() > text.size())
        return std::string_view::npos;
    // An empty what is found at 0, even in an empty text.
    for (size_t i = 0; i + what.size() <= text.size(); ++i)
        if (SameTextAscii(text.substr(i, what.size()), what))
            return i;
    return std::string_view::npos;
}

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool TryStrToInt(std::string_view text, int32_t& value)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= text.size())
        return false;
    uint64_t acc = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        const int d = HexDigitValue(c);
        if (d < 0 || d >= base)
            return false;
        acc = acc * uint64_t(base) + uint64_t(d);
        // Checked after each digit, so acc is within 32 bits before the next multiplication and
        // cannot overflow 64.
        if (acc > 0xFFFFFFFFull)
            return false;
    }
    if (base == 16) {
        // Hexadecimal text covers the whole 32-bit pattern, as system colours need.
        uint32_t bits = uint32_t(acc);
        // "$FFFFFFFF" gives -1, and so does "-$1", negated as unsigned.
        value = negative ? int32_t(0u - bits) : int32_t(bits);
        return true;
    }
    if (negative) {
        // The negative range reaches one further: 2147483648 is accepted only after a minus sign.
        if (acc > 0x80000000ull)
            return false;
        value = int32_t(-int64_t(acc));
    } else {
        if (acc > 0x7FFFFFFFull)
            return false;
        value = int32_t(acc);
    }
    return true;
}

int32_t StrToInt(std::string_view text)
{
    int32_t v;
    // A view need not end in a null, so the length goes along with the pointer.
    if (!TryStrToInt(text, v))
        throw EConvertError(Format("'%.*s' is not a valid integer value", int(text.size()), text.data()));
    return v;
}

int32_t StrToIntDef(std::string_view text, int32_t def)
{
    int32_t v;
    return TryStrToInt(text, v) ? v : def;
}

// Without the unsigned cast, bytes from 0x80 up could be negative and would be trimmed as blanks.
static bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string TrimLeft(std::string_view s)
{
    size_t b = 0;
    while (b < s.size() && IsTrimmed(s[b]))
        ++b;
    return std::string(s.substr(b));
}

std::string TrimRight(std::string_view s)
{
    size_t e = s.size();
    while (e > 0 && IsTrimmed(s[e - 1]))
        --e;
    return std::string(s.substr(0, e));
}

std::string Trim(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && IsTrimmed(s[b]))
        ++b;
    while (e > b && IsTrimmed(s[e - 1]))
        --e;
    return std::string(s.substr(b, e - b));
}
