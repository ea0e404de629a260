#include "platform/line_breaks.h"
#include <cstring>

TLineBreak FirstLineBreak(std::string_view bytes)
{
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    for (; p < end; ++p)
        if (*p == '\r' || *p == '\n')
            return LineBreakAt(*p, p + 1 < end ? p[1] : '\0');
    return TLineBreak::None;
}

std::string_view LineBreakBytes(TLineBreak form)
{
    switch (form) {
    case TLineBreak::CRLF:
        return "\r\n";
    case TLineBreak::CR:
        return "\r";
    case TLineBreak::LFCR:
        return "\n\r";
    default:
        return "\n";
    }
}

std::string WithLineBreaks(std::string_view lfText, TLineBreak form)
{
    const std::string_view bytes = LineBreakBytes(form);
    if (bytes == "\n")
        return std::string(lfText);
    if (bytes == "\r") {
        std::string out(lfText);
        for (char& c : out)
            if (c == '\n')
                c = '\r';
        return out;
    }
    std::string out;
    out.reserve(lfText.size() + lfText.size() / 32);
    for (size_t from = 0; from < lfText.size();) {
        const void* at = std::memchr(lfText.data() + from, '\n', lfText.size() - from);
        const size_t to = at ? size_t(static_cast<const char*>(at) - lfText.data()) : lfText.size();
        out.append(lfText.data() + from, to - from);
        if (at)
            out.append(bytes);
        from = to + 1;
    }
    return out;
}
