// Pasted or dropped text of any kind: the fragment cut by any source-type flags, and that text rendered as
// RTF and HTML with arbitrary token bytes. No crash; the fragment is part of the text; the RTF is ASCII
// with balanced groups.
// Input: two bytes of flags, then the text.
#include "editor/core/exchange/html_fragment.h"
#include "editor/core/exchange/text_renderings.h"
#include "editor/core/lang/qp_settings.h"
#include "editor/core/text/text_store.h"
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

// Braces outside escapes must balance in every prefix.
bool BalancedRtf(const std::string& rtf)
{
    int depth = 0;
    for (size_t i = 0; i < rtf.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(rtf[i]);
        if (c >= 128)
            return false;
        if (c == '\\') {
            ++i;
            continue;
        }
        depth += c == '{' ? 1 : c == '}' ? -1 : 0;
        if (depth < 0)
            return false;
    }
    return depth == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint32_t flags = uint32_t(data[0]) | (uint32_t(data[1]) << 8);
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::string fragment = ExtractHtmlFragment(text, flags);
    Check(text.find(fragment) != std::string::npos);

    TTextStore store;
    store.LoadRawText(text.substr(0, 4096));
    size_t at = 0;
    for (TLineNode* row = store.FirstLine(); row; row = row->Next) {
        std::string tokens(size_t(row->Length), '\0');
        for (int32_t i = 0; i < row->Length; ++i)
            tokens[size_t(i)] = char(data[(at + size_t(i)) % size]);
        SetLineNodeTokens(row, reinterpret_cast<const uint8_t*>(tokens.data()));
        at += size_t(row->Length);
    }
    TQP_Settings settings;
    for (int i = 0; i < 256; ++i) {
        TQP_StyleEntry style;
        style.ForeColor = i * 0x010203;
        style.FontStyle = uint8_t(i & 7);
        style.Used = (i % 3) == 0;
        settings.SetTokenStyle(i, style);
        settings.SetStyleIndex(i, uint8_t(i * 7));
    }
    const TRenderSource source{store, settings, [](int32_t c) { return c & 0xFFFFFF; }, text.substr(0, 20), "", "", true};
    const int32_t length = store.TextLength();
    const int32_t start = length ? int32_t(data[0]) % (length + 1) : 0;
    std::string rtf, html;
    RenderRtf(source, start, length, [&](std::string_view s) { rtf += s; });
    RenderHtml(source, start, length, [&](std::string_view s) { html += s; });
    Check(BalancedRtf(rtf));
    Check(html.find("</pre></body></html>\r\n") == html.size() - 22);
    return 0;
}
