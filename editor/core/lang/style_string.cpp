/*
 * Turns a settings object into one line of text and back. The writer emits a prefix with version
 * digit 6, then records of key, length and value, then an end mark. The reader chooses by the
 * version digit: 5 to 9 go to a loop over named records, 1 to 4 to a parser where the order of the
 * fields gives their meaning. Both share the same text cursor and the same parser for the list of
 * token styles. Settings change as the text is read, so the order of the setter calls decides what
 * an error leaves behind.
 */
#include "editor/core/lang/style_string.h"
#include "editor/core/base/quillopane_errors.h"
#include "editor/core/lang/qp_settings.h"
#include "editor/core/lang/tab_columns.h"
#include "platform/strutil.h"
#include <algorithm>
#include <cstring>

namespace {

const char* const kInvalid = "Invalid data in style string";
// Stands in for the options number when a positional string leaves it out.
constexpr int64_t kDefaultOptionWord = 67099644;

[[noreturn]] void Invalid()
{
    throw EQuillopane(kInvalid);
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsKeyChar(char c)
{
    return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A number of the string as a 32-bit value; unsigned spellings of values with bit 31 set are accepted.
int32_t Wrap32(int64_t v)
{
    // The range runs from INT32_MIN to UINT32_MAX, so both spellings of one bit pattern pass:
    // 4294967295 and -1 both give -1.
    if (v < INT32_MIN || v > int64_t(UINT32_MAX))
        Invalid();
    return int32_t(uint32_t(v));
}

// Keyed values are decimal integers and nothing else.
int32_t StrictDecimal(std::string_view text)
{
    size_t i = 0;
    bool negative = !text.empty() && text[0] == '-';
    if (negative)
        ++i;
    int64_t v = 0;
    // Starts false for an empty text and for a lone "-", so both end in the throw below.
    bool ok = i < text.size();
    for (; ok && i < text.size(); ++i) {
        if (!IsDigit(text[i])) {
            ok = false;
            break;
        }
        v = v * 10 + (text[i] - '0');
        // One above INT32_MAX is let through for the sake of "-2147483648"; without the sign the
        // same digits fail the range test after the loop. Ending the loop here also keeps v from
        // overflowing on a long run of digits.
        if (v > int64_t(INT32_MAX) + 1)
            ok = false;
    }
    if (negative)
        v = -v;
    // The view need not end in a NUL, so the length is passed as the precision.
    if (!ok || v > INT32_MAX || v < INT32_MIN)
        throw EConvertError(Format("'%.*s' is not a valid integer value", int(text.size()), text.data()));
    return int32_t(v);
}

uint8_t StrictByte(std::string_view text)
{
    // Text that is no integer raises EConvertError, while an integer outside 0 to 255, such as
    // 256, raises EQuillopane.
    int32_t v = StrictDecimal(text);
    if (v < 0 || v > 255)
        Invalid();
    return uint8_t(v);
}

// A cursor over text it does not own, so the text must outlive the reader. Peek and Skip do not
// check bounds; test AtEnd first.
class TStyleReader {
public:
    // The start is clamped because a string may end right after its version digit. It also keeps
    // text_.size() - pos_ from wrapping below zero.
    TStyleReader(std::string_view text, size_t pos) : text_(text), pos_(std::min(pos, text.size())) {}
    bool AtEnd() const { return pos_ >= text_.size(); }
    char Peek() const { return text_[pos_]; }
    void Skip() { ++pos_; }
    size_t Pos() const { return pos_; }

    // The positional number rule: at the end or at a character that is neither digit nor "," the default,
    // nothing consumed; a "," alone gives the default; else the digits and one "," after them. A "-" before
    // digits is taken too, so system colours keep their sign.
    int64_t Number(int64_t def)
    {
        if (AtEnd())
            return def;
        if (Peek() == ',') {
            Skip();
            return def;
        }
        bool negative = false;
        if (Peek() == '-' && pos_ + 1 < text_.size() && IsDigit(text_[pos_ + 1])) {
            negative = true;
            Skip();
        } else if (!IsDigit(Peek())) {
            // Since nothing is consumed here, a caller that loops has to notice the lack of
            // progress itself, as ReadStyleEntries does by comparing positions.
            return def;
        }
        int64_t v = 0;
        while (!AtEnd() && IsDigit(Peek())) {
            v = v * 10 + (Peek() - '0');
            // Tested after each digit, so v cannot overflow 64 bits. The result can still lie
            // outside 32 bits, which is why callers pass it through Wrap32 or check a range.
            if (v > int64_t(UINT32_MAX))
                Invalid();
            Skip();
        }
        if (!AtEnd() && Peek() == ',')
            Skip();
        return negative ? -v : v;
    }

    // n characters (fewer at the end of the text) and the one separator after them.
    std::string CountedText(int64_t n)
    {
        // With "3,a,b,10" the count takes "3,", this returns "a,b" and the cursor stops at "10".
        // The text may therefore hold commas itself.
        if (n < 0)
            Invalid();
        size_t take = size_t(std::min<int64_t>(n, int64_t(text_.size() - pos_)));
        std::string s(text_.substr(pos_, take));
        pos_ += take;
        // The separator is dropped without a look at what it is.
        if (!AtEnd())
            Skip();
        return s;
    }

private:
    std::string_view text_;
    size_t pos_;
};

// Reads a count and then entries of style, fore colour, back colour and letters. "1,5,255,0,YB;"
// sets style 5 to fore 255 and back 0, with the fore colour marked default and bold on. A list
// that ends before its count is accepted.
void ReadStyleEntries(TStyleReader& r, TQP_Settings& s)
{
    int64_t count = r.Number(0);
    if (count < 0 || count > 256)
        Invalid();
    // Older writers put 255 before all 256 entries.
    const int64_t limit = count == 255 ? 256 : count;
    for (int64_t read = 0; read < limit && !r.AtEnd(); ++read) {
        const size_t start = r.Pos();
        int64_t style = r.Number(255);
        if (style < 0 || style > 255)
            Invalid();
        int32_t fore = Wrap32(r.Number(0));
        int32_t back = Wrap32(r.Number(16777215));
        // Works on a copy of the present entry, so a field not reset below keeps its value. The
        // copy is stored only once the whole entry has been read.
        TQP_StyleEntry e = s.GetTokenStyle(int(style));
        e.FontStyle = 0;
        e.ForeColor = fore;
        e.BackColor = back;
        e.ForeDefault = false;
        e.BackDefault = false;
        e.Used = true;
        // Letters until ";" (taken) or a character that is no style letter (left).
        auto letter = [&](char c) {
            switch (c) {
            case 'b': e.FontStyle |= fsBold; return true;
            case 'i': e.FontStyle |= fsItalic; return true;
            case 'u': e.FontStyle |= fsUnderline; return true;
            case 's': e.FontStyle |= fsStrikeOut; return true;
            case 'x': e.BackDefault = true; return true;
            case 'y': e.ForeDefault = true; return true;
            // Capitalisation is kept outside the entry, so these four letters act on the settings
            // at once. The numbers 0 to 3 must match the positions in "NLPC" in StyleEntries.
            case 'n': s.SetCapitalisation(int(style), 0); return true;
            case 'l': s.SetCapitalisation(int(style), 1); return true;
            case 'p': s.SetCapitalisation(int(style), 2); return true;
            case 'c': s.SetCapitalisation(int(style), 3); return true;
            default: return false;
            }
        };
        while (!r.AtEnd()) {
            // StyleEntries writes capitals; lowering them here lets either case match.
            char c = LowCaseChar(r.Peek());
            if (c == ';') {
                r.Skip();
                break;
            }
            if (!letter(c))
                break;
            r.Skip();
        }
        // On a foreign character every field falls back to its default and the cursor stays put.
        // Without this test, style 255 would be overwritten with defaults, again and again until
        // the count ran out.
        if (r.Pos() == start)
            Invalid();
        s.SetTokenStyle(int(style), e);
    }
}

// The inverse of ReadStyleEntries. The count comes first in the text but is known only after the
// walk, so the entries are gathered separately. With no used style the result is just "0", without
// a comma.
std::string StyleEntries(const TQP_Settings& s)
{
    int used = 0;
    std::string entries;
    for (int i = 0; i < 256; ++i) {
        const TQP_StyleEntry& e = s.GetTokenStyle(i);
        if (!e.Used)
            continue;
        ++used;
        entries += std::to_string(i) + ',' + std::to_string(e.ForeColor) + ',' + std::to_string(e.BackColor) + ',';
        if (e.BackDefault)
            entries += 'X';
        if (e.ForeDefault)
            entries += 'Y';
        if (e.FontStyle & fsBold)
            entries += 'B';
        if (e.FontStyle & fsItalic)
            entries += 'I';
        if (e.FontStyle & fsUnderline)
            entries += 'U';
        if (e.FontStyle & fsStrikeOut)
            entries += 'S';
        // The mask keeps the index within the four letters.
        entries += "NLPC"[s.GetCapitalisation(i) & 3];
        entries += ';';
    }
    std::string text = std::to_string(used);
    if (used > 0)
        text += ',' + entries;
    return text;
}

// Each round reads one record: "GWD#2#34" gives key GWD, length 2 and value "34", and leaves pos
// at the next key. A record without its "#" marks ends the reading quietly, but a length beyond
// the end of the text raises an error.
void ApplyKeyed(TQP_Settings& s, std::string_view text)
{
    // Skips the prefix, the version digit and the one character after it.
    size_t pos = 8;
    for (;;) {
        std::string key;
        while (pos < text.size() && IsKeyChar(text[pos])) {
            // Extra characters are passed over but not stored. Keeping four rather than three
            // means that a longer key such as "OPTX" cannot be mistaken for "OPT".
            if (key.size() < 4)
                key += text[pos];
            ++pos;
        }
        if (pos >= text.size() || text[pos] != '#')
            return;
        TStyleReader r(text, pos + 1);
        int64_t length = r.Number(0);
        if (r.AtEnd() || r.Peek() != '#')
            return;
        pos = r.Pos() + 1;
        // Must come before substr and the step of pos, so that both stay inside the text.
        if (length < 0 || length > int64_t(text.size() - pos))
            Invalid();
        std::string_view v = text.substr(pos, size_t(length));
        pos += size_t(length);

        // The size test makes key[2] valid. IsKeyChar lets no NUL into the key, so strchr cannot
        // match the end of its own string.
        if (key.size() == 3 && key.compare(0, 2, "LN") == 0 && std::strchr("NSCTE", key[2])) {
            // Each LN record changes one field of a copy and puts the whole font back, so these
            // records may come in any order.
            TQP_FontData font = s.GutterFont();
            switch (key[2]) {
            case 'N': font.Name = std::string(v); break;
            case 'S': font.Size = StrictDecimal(v); break;
            case 'C': font.Color = StrictDecimal(v); break;
            case 'T': font.Charset = StrictByte(v); break;
            default:
                // The letters replace the old style instead of adding to it. Only capitals count;
                // other characters add nothing.
                font.Style = 0;
                for (char c : v)
                    font.Style |= c == 'I' ? fsItalic : c == 'B' ? fsBold : c == 'U' ? fsUnderline : c == 'S' ? fsStrikeOut : 0;
                break;
            }
            s.SetGutterFont(font);
        } else if (key == "OPT") {
            // The writer prints the option bits as a signed number, so a word with bit 31 set
            // arrives negative and the cast restores it. An unsigned spelling such as 4294967295
            // is refused here, though the positional form takes it.
            s.SetOptions(uint32_t(StrictDecimal(v)));
        } else if (key == "GWD") {
            s.SetGutter(StrictDecimal(v));
        } else if (key == "GCL") {
            s.SetGutterColor(StrictDecimal(v));
        } else if (key == "WRC") {
            s.SetWrapAtColumn(StrictDecimal(v));
        } else if (key == "IDS") {
            s.SetIndentStep(StrictDecimal(v));
        } else if (key == "WRO") {
            s.SetWrapOverride(v);
        } else if (key == "FON") {
            s.SetFontName(v);
        } else if (key == "FOS") {
            s.SetFontSize(StrictDecimal(v));
        } else if (key == "STC") {
            s.SetSelTextColor(StrictDecimal(v));
        } else if (key == "STB") {
            s.SetSelTextBack(StrictDecimal(v));
        } else if (key == "TBC") {
            s.SetTabColumns(ParseTabColumns(v));
        } else if (key == "TBD") {
            s.SetTabDefault(StrictDecimal(v));
        } else if (key == "EFF") {
            // A separate reader over this value alone, so a wrong count cannot run on into the
            // next record.
            TStyleReader entries(v, 0);
            ReadStyleEntries(entries, s);
        } else if (key == "GDF") {
            // Anything other than exactly "1" means false, here and in the three flags like it
            // below.
            s.SetGutterDefault(v == "1");
        } else if (key == "MDF") {
            s.SetMarginDefault(v == "1");
        } else if (key == "SDF") {
            s.SetSelTextDefault(v == "1");
        } else if (key == "BDF") {
            s.SetSelBackDefault(v == "1");
        } else if (key == "FOC") {
            s.SetCharset(StrictByte(v));
        } else if (key == "RMG") {
            s.SetRightMargin(StrictDecimal(v));
        } else {
            return; // an unknown key ends the string; what came before stays applied
        }
    }
}

// Fields are read strictly in sequence, so adding or moving a Number call shifts everything after
// it. Version 2 adds font name and size, version 3 the selection colours, version 4 the tab
// columns and tab default.
void ApplyPositional(TQP_Settings& s, std::string_view text, int version)
{
    TStyleReader r(text, 8);
    const uint32_t options = uint32_t(Wrap32(r.Number(kDefaultOptionWord)));
    const int32_t gutter = Wrap32(r.Number(34));
    const int32_t wrapColumn = Wrap32(r.Number(0));
    const int32_t indentStep = Wrap32(r.Number(1));
    // The full counted text is consumed before the cut to 20 characters, so the next field still
    // starts in the right place.
    std::string wrapChars = r.CountedText(r.Number(0)).substr(0, 20);

    TTabColumnArray noColumns;
    noColumns.fill(-1);
    // Fields this version does not carry are set to fixed values, so they do not keep what the
    // settings held before.
    if (version == 1) {
        s.SetFontName("Courier New");
        s.SetFontSize(10);
        s.SetCharset(1);
        s.SetSelTextColor(clHighlightText);
        s.SetSelTextBack(clHighlight);
        s.SetTabColumns(noColumns);
        s.SetTabDefault(4);
    } else {
        s.SetFontName(r.CountedText(r.Number(0)));
        s.SetFontSize(Wrap32(r.Number(10)));
        int32_t selText = clHighlightText;
        int32_t selBack = clHighlight;
        if (version >= 3) {
            selText = Wrap32(r.Number(clHighlightText));
            selBack = Wrap32(r.Number(clHighlight));
        }
        s.SetSelTextColor(selText);
        s.SetSelTextBack(selBack);
        if (version == 4) {
            s.SetTabColumns(ParseTabColumns(r.CountedText(r.Number(0))));
            s.SetTabDefault(Wrap32(r.Number(4)));
        } else {
            s.SetTabColumns(noColumns);
            s.SetTabDefault(4);
        }
    }
    ReadStyleEntries(r, s);
    // These five values were read first but are set last, so an error in the font, tab or style
    // fields leaves them unchanged.
    s.SetOptions(options);
    s.SetWrapOverride(wrapChars);
    s.SetGutter(gutter);
    s.SetIndentStep(indentStep);
    s.SetWrapAtColumn(wrapColumn);
}

} // namespace

std::string GetStyleString(const TQP_Settings& s)
{
    std::string out = "Tovrak6:";
    // The length before each value makes escaping needless: a font named "A#1" becomes "FON#3#A#1"
    // and reads back whole.
    auto item = [&out](const char* key, const std::string& value) {
        out += key;
        out += '#';
        out += std::to_string(value.size());
        out += '#';
        out += value;
    };
    auto num = [](int64_t v) { return std::to_string(v); };
    const TQP_FontData& gf = s.GutterFont();
    std::string gutterStyle;
    if (gf.Style & fsItalic)
        gutterStyle += 'I';
    if (gf.Style & fsBold)
        gutterStyle += 'B';
    if (gf.Style & fsUnderline)
        gutterStyle += 'U';
    if (gf.Style & fsStrikeOut)
        gutterStyle += 'S';

    item("OPT", num(int32_t(s.Options())));
    item("GWD", num(s.Gutter()));
    item("GCL", num(s.GutterColor()));
    item("WRC", num(s.WrapAtColumn()));
    item("IDS", num(s.IndentStep()));
    item("WRO", s.WrapOverride());
    item("FON", s.FontName());
    item("FOS", num(s.FontSize()));
    item("STC", num(s.SelTextColor()));
    item("STB", num(s.SelTextBack()));
    item("TBC", FormatTabColumns(s.GetTabColumns()));
    item("TBD", num(s.TabDefault()));
    item("EFF", StyleEntries(s));
    item("GDF", s.GutterDefault() ? "1" : "0");
    item("MDF", s.MarginDefault() ? "1" : "0");
    item("SDF", s.SelTextDefault() ? "1" : "0");
    item("BDF", s.SelBackDefault() ? "1" : "0");
    item("FOC", num(s.Charset()));
    item("RMG", num(s.RightMargin()));
    item("LNN", gf.Name);
    item("LNS", num(gf.Size));
    item("LNC", num(gf.Color));
    item("LNT", num(gf.Charset));
    item("LNE", gutterStyle);
    // ApplyKeyed sees an empty key here and then "E" where a length should be. Number consumes
    // nothing, the expected "#" is missing, and the loop returns.
    out += "#END#";
    return out;
}

void ApplyStyleString(TQP_Settings& settings, std::string_view text)
{
    // The character after the digit is not checked and may be absent. A bare "Tovrak1" then
    // applies the defaults, while a bare "Tovrak6" changes nothing.
    if (text.size() < 7 || text.substr(0, 6) != "Tovrak" || text[6] < '1' || text[6] > '9')
        Invalid();
    const int version = text[6] - '0';
    if (version >= 5)
        ApplyKeyed(settings, text);
    else
        ApplyPositional(settings, text, version);
}
