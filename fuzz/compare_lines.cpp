// Random edits on the compare panes' line list, its starts checked against a plain recount.
#include "fuzz/fuzz_check.h"
#include "integrations/compare/code_lines.h"
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Applies each operation decoded from the input to both the line list and a plain vector, then
// compares the two line by line at the end.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TLines lines;
    std::vector<std::string> model;
    size_t i = 0;
    // Gives 0 once the input is used up, so an operation cut short still completes.
    auto take = [&]() -> unsigned { return i < size ? data[i++] : 0; };
    while (i < size) {
        const unsigned op = take() % 5;
        const size_t count = model.size();
        // The range includes count itself, which makes an insertion an append; the operations that
        // need an existing line test for it and do nothing there.
        const int32_t at = int32_t((take() | take() << 8) % (count + 1));
        const std::string text(take() % 40, char('a' + take() % 26));
        switch (op) {
        case 0:
            lines.Insert(at, text);
            model.insert(model.begin() + at, text);
            break;
        case 1:
            if (size_t(at) < count) {
                lines.Put(at, text);
                model[size_t(at)] = text;
            }
            break;
        case 2:
            if (size_t(at) < count) {
                // Clipped to the lines that remain: with 5 lines, at 3 and 8 asked for, 2 are
                // deleted.
                const int32_t n = std::min<int32_t>(int32_t(count) - at, 1 + int32_t(take() % 8));
                lines.DeleteLines(at, n);
                model.erase(model.begin() + at, model.begin() + at + n);
            }
            break;
        case 3: {
            const std::vector<std::string> block(1 + take() % 5, text);
            lines.InsertLines(at, block);
            model.insert(model.begin() + at, block.begin(), block.end());
            break;
        }
        case 4: {
            // A look-up between edits, as the caret makes them.
            int64_t start = 0;
            // Each line takes its length plus 2 for the line end, so "ab" and "c" start at 0 and
            // 4.
            for (size_t k = 0; k < size_t(at) && k < model.size(); ++k)
                start += int64_t(model[k].size()) + 2;
            if (size_t(at) < model.size())
                Check(lines.LineStart(at) == start && lines.LineOfOffset(start) == at);
            break;
        }
        }
    }
    Check(lines.Count() == int32_t(model.size()));
    int64_t start = 0;
    for (size_t k = 0; k < model.size(); ++k) {
        Check(lines[int32_t(k)] == model[k]);
        Check(lines.LineStart(int32_t(k)) == start);
        Check(lines.LineOfOffset(start + int64_t(model[k].size())) == int32_t(k));
        start += int64_t(model[k].size()) + 2;
    }
    return 0;
}
