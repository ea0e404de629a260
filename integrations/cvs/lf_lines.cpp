/*
 * Cuts a text at each LF into views that stay valid only as long as the caller's text:
 * "a\r\n\nb\r" gives "a", "" and "b\r".
 */
#include "lf_lines.h"

std::vector<std::string_view> SplitLinesAtLF(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t lf = text.find('\n');
        if (lf == std::string_view::npos) {
            lines.push_back(text);
            break;
        }
        std::string_view line = text.substr(0, lf);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
        text.remove_prefix(lf + 1);
    }
    return lines;
}
