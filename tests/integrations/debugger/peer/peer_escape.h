// The escapes of the stand-in interpreter's scripts: \n \r \t \0 \\ and \xHH.
#pragma once
#include <string>

namespace dbgtest {

// An escape cut short at the end of the text stays as written.
inline std::string PeerUnescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        switch (c) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case '0': out += '\0'; break;
        case 'x':
            if (i + 2 >= text.size()) {
                out += "\\x";
                break;
            }
            out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
            break;
        default: out += c; break;
        }
    }
    return out;
}

} // namespace dbgtest
