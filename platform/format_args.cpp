/*
 * Fills format strings with typed arguments and tells whether one format can stand in for another.
 * Parse cuts a format into pairs of literal text and optional placeholder, and notes which
 * argument index is taken with which kind. FormatArgs walks the pairs and has Fill turn a
 * placeholder into text; FormatFitsOriginal compares just the noted uses. A string position and a
 * next-argument counter run by reference through the Read functions, so an explicit index or a "*"
 * shifts what later placeholders take. Kinds are checked when a placeholder is filled, not while
 * parsing.
 */
#include "format_args.h"
#include "codepage.h"
#include "exceptions.h"
#include "strutil.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <set>
#include <utility>

namespace {

// One argument a format takes: its index and the kind of value it needs.
using TArgUse = std::pair<int, TFormatArg::TKind>;

// A size written as "*" leaves its index in widthArg or precisionArg; Fill then overwrites width
// or precision with the value of that argument.
struct TPlaceholder {
    int arg = 0;
    bool left = false;
    int width = -1;     // -1: none
    int widthArg = -1;  // "*": the index of the argument that gives it
    int precision = -1;
    int precisionArg = -1;
    char type = 0;      // lower case
};

// A format cut into literal text and placeholders, or nothing when it is not a valid format.
struct TParsedFormat {
    std::vector<std::pair<std::string, std::optional<TPlaceholder>>> parts;
    std::vector<TArgUse> uses;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits up to kMaxFormatWidth; false for a larger number.
bool ReadNumber(std::string_view f, size_t& i, int& value)
{
    value = 0;
    while (i < f.size() && IsDigit(f[i])) {
        value = value * 10 + (f[i] - '0');
        // Tested digit by digit: value is at most 4096 before a step, so it reaches 40969 at worst
        // and int cannot overflow, however long the run of digits.
        if (value > kMaxFormatWidth)
            return false;
        ++i;
    }
    return true;
}

TFormatArg::TKind KindOfType(char type)
{
    switch (type) {
    case 's': return TFormatArg::fkString;
    case 'e': case 'f': case 'g': case 'n': return TFormatArg::fkFloat;
    default: return TFormatArg::fkInteger;
    }
}

// Width or precision: digits, or "*" taking the next argument.
bool ReadSize(std::string_view f, size_t& i, int& value, int& fromArg, int& next, std::vector<TArgUse>& uses)
{
    if (i < f.size() && f[i] == '*') {
        fromArg = next++;
        uses.emplace_back(fromArg, TFormatArg::fkInteger);
        ++i;
        return true;
    }
    if (i < f.size() && IsDigit(f[i]))
        return ReadNumber(f, i, value);
    // Neither digits nor "*" is valid too, and value keeps what the caller put there: -1 for a
    // width, 0 for a precision after a bare dot.
    return true;
}

bool ReadPlaceholder(std::string_view f, size_t& i, int& next, TPlaceholder& p, std::vector<TArgUse>& uses)
{
    // Leading digits may be an index or a width, which shows at the colon, so they are read with a
    // position of their own. In "1:s" i moves past the colon and next becomes 1; in "8d" i stays
    // put and ReadSize reads the 8 again as the width.
    size_t j = i;
    int number = 0;
    if (j < f.size() && IsDigit(f[j])) {
        if (!ReadNumber(f, j, number))
            return false;
        if (j < f.size() && f[j] == ':') {
            next = number;
            i = j + 1;
        }
    }
    if (i < f.size() && f[i] == '-') {
        p.left = true;
        ++i;
    }
    if (!ReadSize(f, i, p.width, p.widthArg, next, uses))
        return false;
    if (i < f.size() && f[i] == '.') {
        ++i;
        p.precision = 0;
        if (!ReadSize(f, i, p.precision, p.precisionArg, next, uses))
            return false;
    }
    if (i >= f.size())
        return false;
    const char type = LowCaseChar(f[i++]);
    if (std::string_view("duxefgns").find(type) == std::string_view::npos)
        return false;
    p.type = type;
    // The value comes after its sizes: "%*.*f" at the start of a format takes argument 0 as width,
    // 1 as precision and 2 as the number.
    p.arg = next++;
    uses.emplace_back(p.arg, KindOfType(type));
    return true;
}

std::optional<TParsedFormat> Parse(std::string_view f)
{
    TParsedFormat parsed;
    std::string text;
    int next = 0;
    size_t i = 0;
    while (i < f.size()) {
        const char c = f[i++];
        if (c != '%') {
            text += c;
            continue;
        }
        if (i < f.size() && f[i] == '%') {
            text += '%';
            ++i;
            continue;
        }
        TPlaceholder p;
        if (!ReadPlaceholder(f, i, next, p, parsed.uses))
            return std::nullopt;
        parsed.parts.emplace_back(std::move(text), p);
        // A string that was moved from has an unspecified value, so it is emptied before more text
        // is added.
        text.clear();
    }
    // The last part has no placeholder, so text after the last one is kept and an empty format
    // yields one empty part.
    parsed.parts.emplace_back(std::move(text), std::nullopt);
    return parsed;
}

[[noreturn]] void Invalid(std::string_view format)
{
    throw EConvertError(Format("Format '%.*s' invalid or incompatible with argument", int(format.size()),
                               format.data()));
}

// With numeric set, an integer passes where a float is needed, and Float() converts it; a float is
// not accepted for an integer. The reference points into args.
const TFormatArg& Argument(std::string_view format, const TFormatArgs& args, int index, bool numeric,
                           TFormatArg::TKind kind)
{
    if (index >= int(args.size()))
        throw EConvertError(Format("No argument for format '%.*s'", int(format.size()), format.data()));
    const TFormatArg& a = args[size_t(index)];
    const bool fits = a.Kind() == kind || (numeric && a.Kind() == TFormatArg::fkInteger);
    if (!fits)
        Invalid(format);
    return a;
}

int SizeFromArgument(std::string_view format, const TFormatArgs& args, int index)
{
    const int64_t v = Argument(format, args, index, false, TFormatArg::fkInteger).Integer();
    // A size from an argument is clamped where a literal one would be refused: -5 gives 0 and 5000
    // gives 4096.
    return int(std::clamp<int64_t>(v, 0, kMaxFormatWidth));
}

std::string Digits(uint64_t value, bool hex, int minimum)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, hex ? "%llX" : "%llu", static_cast<unsigned long long>(value));
    std::string s(buf);
    // Compared as int because minimum is -1 when no precision was given; as an unsigned number
    // that would be huge.
    if (int(s.size()) < minimum)
        s.insert(0, size_t(minimum) - s.size(), '0');
    return s;
}

std::string IntegerText(const TPlaceholder& p, int64_t v)
{
    if (p.type == 'd') {
        // Subtracting as unsigned also gives the magnitude of INT64_MIN, where -v would overflow.
        // The sign goes on after the zeros: -5 with precision 3 becomes "-005".
        const uint64_t magnitude = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
        return (v < 0 ? "-" : "") + Digits(magnitude, false, p.precision);
    }
    // Values that fit 32 bits show their 32-bit pattern, as the platform's integers do.
    const uint64_t bits = (v >= INT32_MIN && v <= INT32_MAX) ? uint64_t(uint32_t(int32_t(v))) : uint64_t(v);
    // For -1 the bits are FFFFFFFF, so 'x' shows that and 'u' shows 4294967295; a value outside
    // the 32-bit range keeps its 64 bits.
    return Digits(bits, p.type == 'x', p.precision);
}

std::string Thousands(std::string fixed)
{
    const size_t start = fixed.find_first_of("0123456789");
    size_t end = fixed.find('.');
    if (end == std::string::npos)
        end = fixed.size();
    if (start == std::string::npos)
        return fixed;
    // Goes from the right so that a comma put in does not shift the places still to come:
    // 1234567.89 becomes 1234,567.89, then 1,234,567.89. Since at must be greater than start + 3,
    // "-123" gets no comma after its sign.
    for (size_t at = end; at > start + 3; at -= 3)
        fixed.insert(at - 3, 1, ',');
    return fixed;
}

// The exponent as a sign and at least three digits: 1.5E+003.
std::string PlatformExponent(std::string s)
{
    const size_t e = s.find('E');
    if (e == std::string::npos || e + 1 >= s.size())
        return s;
    std::string digits = s.substr(e + 2);
    while (digits.size() < 3)
        digits.insert(0, 1, '0');
    return s.substr(0, e + 2) + digits;
}

std::string FloatText(const TPlaceholder& p, double v)
{
    // Taken out first, since neither the exponent nor the thousands step is meant for these words.
    if (!std::isfinite(v))
        return std::isnan(v) ? "NAN" : (v < 0 ? "-INF" : "INF");
    // Room for the longest fixed form: a double has up to 309 digits before the point, and sign,
    // point and 18 decimals come on top.
    char buf[kMaxFormatWidth + 400];
    switch (p.type) {
    case 'e': {
        // Precision counts significant digits here, while printf counts those after the point,
        // hence digits - 1: 12345 with precision 3 gives 1.23E+004.
        const int digits = std::clamp(p.precision < 0 ? 15 : p.precision, 1, 18);
        std::snprintf(buf, sizeof buf, "%.*E", digits - 1, v);
        return PlatformExponent(buf);
    }
    case 'g': {
        const int digits = std::clamp(p.precision < 0 ? 15 : p.precision, 1, 18);
        std::snprintf(buf, sizeof buf, "%.*G", digits, v);
        return buf;
    }
    default: {
        const int decimals = std::clamp(p.precision < 0 ? 2 : p.precision, 0, 18);
        std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
        return p.type == 'n' ? Thousands(buf) : std::string(buf);
    }
    }
}

// At most max bytes, never cutting a UTF-8 sequence.
std::string Cut(const std::string& s, int max)
{
    if (max < 0 || s.size() <= size_t(max))
        return s;
    size_t at = 0;
    while (at < s.size()) {
        const size_t n = size_t(Utf8SequenceLength(reinterpret_cast<const unsigned char*>(s.data()) + at,
                                                   s.size() - at));
        // Stops before the sequence that would pass max: a two-byte letter with max 1 gives an
        // empty text.
        if (at + n > size_t(max))
            break;
        at += n;
    }
    return s.substr(0, at);
}

// Takes the placeholder by value, because sizes from arguments are written into it while the
// parsed format stays const.
std::string Fill(std::string_view format, const TFormatArgs& args, TPlaceholder p)
{
    if (p.widthArg >= 0)
        p.width = SizeFromArgument(format, args, p.widthArg);
    if (p.precisionArg >= 0)
        p.precision = SizeFromArgument(format, args, p.precisionArg);
    const TFormatArg::TKind kind = KindOfType(p.type);
    const TFormatArg& a = Argument(format, args, p.arg, kind == TFormatArg::fkFloat, kind);
    std::string s;
    if (kind == TFormatArg::fkString)
        s = Cut(a.Text(), p.precision);
    else if (kind == TFormatArg::fkFloat)
        s = FloatText(p, a.Float());
    else
        s = IntegerText(p, a.Integer());
    // Width counts bytes, as size() does, so a two-byte letter in width 3 gets one space. Text
    // longer than the width is left whole.
    if (p.width > int(s.size()))
        s.insert(p.left ? s.size() : 0, size_t(p.width) - s.size(), ' ');
    return s;
}

} // namespace

std::string FormatArgs(std::string_view format, const TFormatArgs& args)
{
    // The whole format is parsed before anything is filled, so a bad placeholder at the end throws
    // before the first argument is looked at. Arguments left over are ignored.
    const std::optional<TParsedFormat> parsed = Parse(format);
    if (!parsed)
        Invalid(format);
    std::string out;
    for (const auto& [text, placeholder] : parsed->parts) {
        out += text;
        if (placeholder)
            out += Fill(format, args, *placeholder);
    }
    return out;
}

bool FormatFitsOriginal(std::string_view candidate, std::string_view original)
{
    const std::optional<TParsedFormat> c = Parse(candidate);
    const std::optional<TParsedFormat> o = Parse(original);
    if (!c || !o)
        return false;
    // Index and kind must both match, while order and number of uses are free. With "%s %d" as
    // original, "%1:d" fits, but "%d" does not, as it takes argument 0 as an integer.
    const std::set<TArgUse> allowed(o->uses.begin(), o->uses.end());
    return std::all_of(c->uses.begin(), c->uses.end(), [&](const TArgUse& u) { return allowed.count(u) > 0; });
}
