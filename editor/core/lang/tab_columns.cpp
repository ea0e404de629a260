/*
 * Converts between the stored tab columns, which count from 0, and their text, which counts from
 * 1. Parsing "9 5,5" stores 4 and 8 and fills the rest with -1; formatting that gives "5 9".
 */
#include "editor/core/lang/tab_columns.h"
#include "editor/core/base/quillopane_errors.h"
#include <algorithm>
#include <vector>

std::string FormatTabColumns(const TTabColumnArray& columns)
{
    std::string text;
    for (int32_t column : columns) {
        if (column <= 0)
            break;
        if (!text.empty())
            text += ' ';
        // Widened first, because adding one to INT32_MAX would overflow.
        text += std::to_string(int64_t(column) + 1);
    }
    return text;
}

TTabColumnArray ParseTabColumns(std::string_view text)
{
    std::vector<int32_t> numbers;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == ' ' || c == ',' || c == ';') {
            ++i;
            continue;
        }
        if (c < '0' || c > '9')
            throw EQuillopane("Tab stop column value expected");
        int64_t value = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            value = value * 10 + (text[i] - '0');
            // Checked at every digit, so a long number cannot overflow value.
            if (value > INT32_MAX)
                throw EQuillopane("Tab stop column value expected");
            ++i;
        }
        if (value <= 1)
            throw EQuillopane("Tab column must be > 1");
        // Comes before the limit test, so a repeat is still skipped when 32 different numbers are
        // already held.
        if (std::find(numbers.begin(), numbers.end(), int32_t(value)) != numbers.end())
            continue;
        if (numbers.size() == 32)
            throw EQuillopane("Too many tab stops - maximum of 32");
        numbers.push_back(int32_t(value));
    }
    std::sort(numbers.begin(), numbers.end());
    TTabColumnArray columns;
    columns.fill(-1);
    for (size_t k = 0; k < numbers.size(); ++k)
        columns[k] = numbers[k] - 1;
    return columns;
}
