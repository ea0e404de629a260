// Source-code-like lines for the line difference's tests and benchmark.
#pragma once
#include <iterator>
#include <random>
#include <string>

namespace comparetest {

// One in seven is a brace, a blank line or the like that every file shares.
inline std::string CodeLine(std::mt19937& rng)
{
    static const char* const common[] = {"", "}", "{", "    }", "        break;", "    return 0;"};
    static const char* const words[] = {"int", "value", "return", "if", "for", "while", "const", "auto",
                                        "std::string", "count", "index", "result", "buffer", "line", "item"};
    if (rng() % 7 == 0)
        return common[rng() % std::size(common)];
    std::string line = "    ";
    for (int i = 0, n = 2 + int(rng() % 6); i < n; ++i)
        line += std::string(words[rng() % std::size(words)]) + (i + 1 < n ? " " : ";");
    return line;
}

} // namespace comparetest
