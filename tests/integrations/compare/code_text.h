// Source-code-like lines for the line difference's tests and benchmark.
#pragma once
#include <cstddef>
#include <iterator>
#include <random>
#include <string>
#include <vector>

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

inline std::vector<std::string> CodeLines(std::mt19937& rng, size_t count)
{
    std::vector<std::string> lines(count);
    for (std::string& line : lines)
        line = CodeLine(rng);
    return lines;
}

// One long row of code-like text (as a minified script is), bytes long.
inline std::string CodeRow(std::mt19937& rng, size_t bytes)
{
    std::string row;
    while (row.size() < bytes)
        row += CodeLine(rng) + ";";
    row.resize(bytes);
    return row;
}

// The row with every "e" and "t" swapped: a change all through it.
inline std::string SwapLetters(std::string row)
{
    for (char& c : row)
        c = c == 'e' ? 't' : c == 't' ? 'e' : c;
    return row;
}

// edits deletions, replacements and insertions at random places.
inline std::vector<std::string> EditedAt(std::mt19937& rng, std::vector<std::string> lines, int edits)
{
    for (int i = 0; i < edits && !lines.empty(); ++i) {
        const size_t at = rng() % lines.size();
        switch (rng() % 3) {
        case 0: lines.erase(lines.begin() + std::ptrdiff_t(at)); break;
        case 1: lines[at] = CodeLine(rng); break;
        default: lines.insert(lines.begin() + std::ptrdiff_t(at), CodeLine(rng)); break;
        }
    }
    return lines;
}

} // namespace comparetest
