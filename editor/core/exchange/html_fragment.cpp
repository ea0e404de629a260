/*
 * Trims clipboard HTML as the flags ask, testing dsCutBeforeTag first so that it wins over
 * dsFragmentOnly, and falls back to the whole text when the wanted mark is not found.
 */
#include "editor/core/exchange/html_fragment.h"

std::string ExtractHtmlFragment(std::string_view text, uint32_t flags)
{
    if (!(flags & dsHtml) || (flags & dsKeepData))
        return std::string(text);
    if (flags & dsCutBeforeTag) {
        const size_t tag = text.find('<');
        return std::string(tag == std::string_view::npos ? text : text.substr(tag));
    }
    if (flags & dsFragmentOnly) {
        constexpr std::string_view kStart = "<!--StartFragment-->";
        constexpr std::string_view kEnd = "<!--EndFragment-->";
        const size_t start = text.find(kStart);
        if (start == std::string_view::npos)
            return std::string(text);
        const size_t from = start + kStart.size();
        // An end marker before the start marker, or right behind it, frames nothing.
        const size_t end = text.find(kEnd, from);
        // For "x<!--StartFragment-->ab<!--EndFragment-->" from is 21 and end is 23, which gives
        // "ab".
        if (end != std::string_view::npos && end > from)
            return std::string(text.substr(from, end - from));
    }
    return std::string(text);
}
