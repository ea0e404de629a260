/*
 * Renders a range of the text store as a complete RTF or HTML document and passes it to a callback
 * in blocks. RenderRtf and RenderHtml each write a header from the settings, then let ForEachRun
 * cut the range into row pieces and runs of equal token, look up each run's style and escape its
 * characters one by one. RTF formatting stays in force until switched, so that renderer tracks the
 * current state; HTML wraps each styled run in its own span. What remains in the block buffer goes
 * out when the writer is destroyed at the end of the render.
 */
#include "editor/core/exchange/text_renderings.h"
#include "editor/core/lang/qp_settings.h"
#include "editor/core/text/text_store.h"
#include "platform/codepage.h"
#include "platform/strutil.h"
#include <algorithm>
#include <vector>

namespace {

// This is the size at which a block is handed over, not a limit: the renderers check it after a
// run, so a block can be larger.
constexpr size_t kBlock = 1 << 16;

// Collects output and hands it on in blocks.
class TBlockWriter {
public:
    // Only a reference to put is kept, so the callback must outlive the writer.
    explicit TBlockWriter(const TRenderPut& put) : put_(put) { buffer.reserve(kBlock + 64); }
    ~TBlockWriter() { Flush(); }
    void Put(std::string_view s)
    {
        buffer.append(s);
        MaybeFlush();
    }
    void MaybeFlush()
    {
        if (buffer.size() >= kBlock)
            Flush();
    }
    void Flush()
    {
        if (!buffer.empty())
            put_(buffer);
        // The buffer is emptied in place, so references that the renderers hold to it stay valid.
        buffer.clear();
    }
    std::string buffer;

private:
    const TRenderPut& put_;
};

// A run of characters with one token value inside one row piece.
struct TRun {
    int32_t From, To;
    bool HasToken;
    uint8_t Token;
};

// Calls piece(row, rowIndex, from, to) for every row piece of start..end and run(...) for each of its
// token runs; runs never split a UTF-8 sequence.
template <class Piece, class Run, class PieceEnd>
void ForEachRun(const TTextStore& store, int32_t start, int32_t end, Piece&& piece, Run&& run, PieceEnd&& pieceEnd)
{
    // Positions outside the text are clamped, and an empty or reversed range makes no call at all.
    start = std::clamp(start, 0, store.TextLength());
    end = std::clamp(end, start, store.TextLength());
    if (start >= end)
        return;
    TRowPosition at = store.RowAt(start);
    int32_t from = start - at.RowStart;
    int32_t index = at.RowIndex;
    for (const TLineNode* row = at.Row; row && at.RowStart + from < end; row = row->Next, ++index) {
        // The first piece may start inside its row and the last may stop before its row ends;
        // those between cover whole rows.
        const int32_t to = std::min(row->Length, end - at.RowStart);
        piece(*row, index);
        const auto* text = reinterpret_cast<const unsigned char*>(static_cast<const char*>(row->Text));
        int32_t i = from;
        while (i < to) {
            const uint8_t token = row->Tokens ? row->Tokens[i] : 0;
            int32_t j = i;
            // The token is read only at the first byte of a character. With tokens 5, 5, 9 and a
            // two-byte character at offset 1, the run covers all three bytes. A row without tokens
            // is a single run.
            while (j < to && (!row->Tokens || row->Tokens[j] == token))
                j += PageCharLength(store.CodePage(), text + j, size_t(to - j));
            run(*row, TRun{i, std::min(j, to), row->Tokens != nullptr, token});
            i = j;
        }
        pieceEnd();
        at.RowStart += row->Length;
        from = 0;
    }
}

// Colours hold red in the low byte, so 0x0000FF is pure red.
int32_t Red(int32_t c) { return c & 0xFF; }
int32_t Green(int32_t c) { return (c >> 8) & 0xFF; }
int32_t Blue(int32_t c) { return (c >> 16) & 0xFF; }

// The characters of one run, one character (UTF-8 sequence or byte) at a time.
template <class F>
void ForEachChar(const TLineNode& row, int32_t from, int32_t to, TCodePage page, F&& f)
{
    const auto* text = reinterpret_cast<const unsigned char*>(static_cast<const char*>(row.Text));
    for (int32_t i = from; i < to;) {
        const int len = PageCharLength(page, text + i, size_t(to - i));
        f(text + i, len);
        i += len;
    }
}

const TQP_StyleEntry& StyleOfToken(const TQP_Settings& settings, uint8_t token)
{
    return settings.GetTokenStyle(settings.GetStyleIndex(token));
}

// ---- RTF ----

class TRtfColors {
public:
    TRtfColors(const TRenderSource& source)
    {
        const TQP_Settings& s = source.Settings;
        // The default text and background colours take entries 0 and 1 without a duplicate check,
        // because the RTF body starts with \cf0\cb1 even when both are equal.
        colors_.push_back(source.ResolveColor(s.GetTokenStyle(0).ForeColor));
        colors_.push_back(source.ResolveColor(s.GetTokenStyle(0).BackColor));
        for (int i = 0; i < 256; ++i) {
            const TQP_StyleEntry& e = s.GetTokenStyle(i);
            if (!e.Used)
                continue;
            Add(source.ResolveColor(e.ForeColor));
            Add(source.ResolveColor(e.BackColor));
        }
    }
    int Index(int32_t color, int missing) const
    {
        const auto it = std::find(colors_.begin(), colors_.end(), color);
        return it == colors_.end() ? missing : int(it - colors_.begin());
    }
    const std::vector<int32_t>& Colors() const { return colors_; }

private:
    void Add(int32_t c)
    {
        // The table stops at 256 colours; one that did not fit is later written with the caller's
        // fallback index.
        if (colors_.size() < 256 && Index(c, -1) < 0)
            colors_.push_back(c);
    }
    std::vector<int32_t> colors_;
};

// Bold, italic, underline and the two colours as the RTF body has switched them.
struct TRtfState {
    bool Bold = false, Italic = false, Underline = false;
    int32_t Fore = 0, Back = 0;
};

void SwitchFlag(std::string& out, bool& current, bool wanted, const char* on, const char* off)
{
    // Writes a control word only on a change, so neighbouring runs with the same flag add nothing.
    if (current != wanted)
        out += wanted ? on : off;
    current = wanted;
}

} // namespace

// Whether the RTF copy writes the character at p as \u: a UTF-8 sequence, or a letter of an 8-bit page
// other than the Windows-1252 one that \' bytes are read in.
bool RtfUnicode(const unsigned char* p, int len, TCodePage page)
{
    return len > 1 || (p[0] >= 0x80 && IsEightBit(page) && page != TCodePage::Windows1252);
}

void AppendRtfChar(std::string& out, const unsigned char* p, int len, TCodePage page)
{
    if (RtfUnicode(p, len, page)) {
        uint32_t cp = uint32_t(PageCharAt(page, p, size_t(len), len));
        // \u takes a signed 16-bit value; characters beyond the first plane go as a surrogate pair.
        auto unit = [&](uint32_t u) { out += Format("\\u%d?", int(int16_t(uint16_t(u)))); };
        if (cp >= 0x10000) {
            cp -= 0x10000;
            unit(0xD800 + (cp >> 10));
            unit(0xDC00 + (cp & 0x3FF));
        } else {
            unit(cp);
        }
        return;
    }
    const unsigned char c = p[0];
    switch (c) {
    case 0:
        return;
    case '\t':
        out += "\\tab ";
        return;
    case '\f':
        out += "\\page ";
        return;
    // The paragraph break comes from the carriage return in the text; RTF readers ignore the raw
    // line ends that RenderRtf adds after each row piece.
    case '\r':
        out += "\\par ";
        return;
    case '\'':
        out += "\\'27";
        return;
    case '\\':
        out += "\\\\";
        return;
    case '{':
        out += "\\{";
        return;
    case '}':
        out += "\\}";
        return;
    default:
        if (c < 32 || c >= 128)
            out += Format("\\'%02x", c);
        else
            out += char(c);
    }
}

// Appends ASCII only, whatever the code page: é becomes &#233;, so the result does not depend on
// the encoding a reader assumes.
void AppendHtmlChar(std::string& out, const unsigned char* p, int len, TCodePage page)
{
    if (len > 1 || p[0] >= 0x80) {
        const char32_t c = PageCharAt(page, p, size_t(len), len);
        out += c == 0xA0 ? std::string("&nbsp;") : Format("&#%u;", unsigned(c));
        return;
    }
    const unsigned char c = p[0];
    switch (c) {
    case '\t':
        out += "&nbsp;";
        return;
    case '"':
        out += "&quot;";
        return;
    case '<':
        out += "&lt;";
        return;
    case '>':
        out += "&gt;";
        return;
    case '&':
        out += "&amp;";
        return;
    default:
        // Carriage returns and line feeds are dropped here; the line breaks inside the pre element
        // come from the row ends RenderHtml writes.
        if (c < 32 || c == 127)
            return;
        out += char(c);
    }
}

namespace {

// Takes its text as UTF-8, whatever the code page of the store.
std::string Escaped(std::string_view text, void (*append)(std::string&, const unsigned char*, int, TCodePage))
{
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();) {
        const int len = Utf8SequenceLength(p + i, text.size() - i);
        append(out, p + i, len, TCodePage::Utf8);
        i += size_t(len);
    }
    return out;
}

} // namespace

std::string RtfText(std::string_view text) { return Escaped(text, AppendRtfChar); }

void RenderRtf(const TRenderSource& source, int32_t start, int32_t end, const TRenderPut& put)
{
    const TQP_Settings& settings = source.Settings;
    TBlockWriter w(put);
    // Appending straight to the buffer bypasses the size check in Put, which is why MaybeFlush
    // follows each run.
    std::string& out = w.buffer;
    out += "{\\rtf1 \\deff1{\\fonttbl ";
    out += Format("{\\f1 \\fnil\\fcharset%d ", settings.Charset());
    out += RtfText(settings.FontName());
    out += ";}}\r\n";

    const TRtfColors colors(source);
    out += "{\\colortbl";
    for (int32_t c : colors.Colors())
        out += Format("\\red%d\\green%d\\blue%d;", Red(c), Green(c), Blue(c));
    out += "}\r\n";
    // RTF counts font sizes in half points, so 10 points become \fs20.
    out += Format("{\\f1\\fs%d\\cf0\\cb1 ", settings.FontSize() * 2);

    const TCodePage page = source.Store.CodePage();
    TRtfState state;
    // The state starts with the colours that \cf0\cb1 has just selected, so text in the default
    // style needs no switch.
    state.Fore = colors.Colors()[0];
    state.Back = colors.Colors()[1];
    bool unicodeSkipSet = false;
    ForEachRun(
        source.Store, start, end, [](const TLineNode&, int32_t) {},
        [&](const TLineNode& row, const TRun& run) {
            if (run.HasToken) {
                const TQP_StyleEntry& style = StyleOfToken(settings, run.Token);
                SwitchFlag(out, state.Bold, style.FontStyle & fsBold, "\\b1 ", "\\b0 ");
                SwitchFlag(out, state.Italic, style.FontStyle & fsItalic, "\\i1 ", "\\i0 ");
                SwitchFlag(out, state.Underline, style.FontStyle & fsUnderline, "\\ul1 ", "\\ul0 ");
                // Resolved colours are compared, not styles, so two tokens with different styles
                // but the same colours cause no switch.
                const int32_t fore = source.ResolveColor(style.ForeColor);
                if (fore != state.Fore)
                    out += Format("\\cf%d ", colors.Index(fore, 0));
                state.Fore = fore;
                const int32_t back = source.ResolveColor(style.BackColor);
                if (back != state.Back)
                    out += Format("\\cb%d ", colors.Index(back, 1));
                state.Back = back;
            }
            ForEachChar(row, run.From, run.To, page, [&](const unsigned char* p, int len) {
                if (RtfUnicode(p, len, page) && !unicodeSkipSet) {
                    // One fallback character follows each \u.
                    out += "\\uc1 ";
                    unicodeSkipSet = true;
                }
                AppendRtfChar(out, p, len, page);
            });
            w.MaybeFlush();
        },
        [&] { out += "\r\n"; });
    // The first brace closes the body group, the second the document.
    out += "}}";
}

namespace {

void StyleLines(std::string& out, const TRenderSource& source, const TQP_StyleEntry& e)
{
    // CSS wants red first, so the bytes are swapped: 0x0000FF becomes ff0000.
    auto hex = [](int32_t c) { return (Red(c) << 16) | (Green(c) << 8) | Blue(c); };
    out += Format("    color             : #%.6x;\r\n", hex(source.ResolveColor(e.ForeColor)));
    out += Format("    background-color  : #%.6x;\r\n", hex(source.ResolveColor(e.BackColor)));
    if (e.FontStyle & fsBold)
        out += "    font-weight: bold;\r\n";
    if (e.FontStyle & fsItalic)
        out += "    font-style: italic;\r\n";
    if (e.FontStyle & fsUnderline)
        out += "    text-decoration: underline;\r\n";
}

} // namespace

std::string HtmlText(std::string_view text) { return Escaped(text, AppendHtmlChar); }

void RenderHtml(const TRenderSource& source, int32_t start, int32_t end, const TRenderPut& put)
{
    const TQP_Settings& settings = source.Settings;
    TBlockWriter w(put);
    std::string& out = w.buffer;
    out += "<html><head>\r\n";
    out += "    <meta name=\"Generator\" content=\"" + HtmlText(source.Generator) + "\">\r\n";
    out += "    <title>" + HtmlText(source.Title) + "</title>\r\n";
    out += "    <meta name=\"Date\" CONTENT=\"" + HtmlText(source.Date) + "\">\r\n";
    out += "</head>\r\n<style>\r\nbody, table {\r\n";
    out += "    font-family       : " + settings.FontName() + ";\r\n";
    out += Format("    font-size         : %dpt;\r\n", settings.FontSize());
    // Style 0 goes on the body itself, so text in that style needs no span.
    StyleLines(out, source, settings.GetTokenStyle(0));
    out += "}\r\n";
    // Classes s1 to s49 are written whether or not the range uses them; a style's name appears
    // only as a CSS comment.
    for (int i = 1; i <= 49; ++i) {
        const TQP_EditableStyle slot = settings.GetEditableStyle(i);
        if (!slot.Name.empty())
            out += "/* " + slot.Name + " */\r\n";
        out += Format(".s%d {\r\n", i);
        StyleLines(out, source, settings.GetTokenStyle(i));
        out += "}\r\n";
    }
    out += "</style>\r\n<body><pre>\r\n";
    ForEachRun(
        source.Store, start, end,
        [&](const TLineNode&, int32_t rowIndex) {
            // The number is the row's place in the whole store, not in the range: a copy starting
            // at row index 10 begins with "0011 ". A piece that starts in mid-row is numbered too.
            if (source.LineNumbers)
                out += Format("%4.4d ", rowIndex + 1);
        },
        [&](const TLineNode& row, const TRun& run) {
            const int style = run.HasToken ? settings.GetStyleIndex(run.Token) : 0;
            if (style != 0)
                out += Format("<span class=\"s%d\">", style);
            ForEachChar(row, run.From, run.To, source.Store.CodePage(),
                        [&](const unsigned char* p, int len) { AppendHtmlChar(out, p, len, source.Store.CodePage()); });
            // The span closes within its own run, so it never crosses a line end or the next line
            // number.
            if (style != 0)
                out += "</span>";
            w.MaybeFlush();
        },
        [&] { out += "\r\n"; });
    out += "</pre></body></html>\r\n";
}
