// Compares two texts taken from arbitrary bytes (split at the first NUL), by lines and by characters;
// every change list must turn the left side into the right one.
#include "integrations/compare/diff.h"
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void Check(const std::vector<std::string_view>& left, const std::vector<std::string_view>& right, int64_t budget)
{
    TDiff diff;
    diff.StepBudget = budget;
    if (!diff.Execute(left, right))
        __builtin_trap();
    size_t l = 0, r = 0;
    auto pairUpTo = [&](size_t end) {
        for (; l < end; ++l, ++r) {
            if (r >= right.size() || left[l] != right[r])
                __builtin_trap();
        }
    };
    for (const TDiffChange& c : diff.Changes()) {
        if (c.Count <= 0 || size_t(c.Left) < l)
            __builtin_trap();
        pairUpTo(size_t(c.Left));
        if (size_t(c.Right) != r)
            __builtin_trap();
        if (c.Kind != dkDelete)
            r += size_t(c.Count);
        if (c.Kind != dkAdd)
            l += size_t(c.Count);
        if (l > left.size() || r > right.size())
            __builtin_trap();
    }
    pairUpTo(left.size());
    if (r != right.size())
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks a step budget, so the search past the budget is fuzzed too.
    const int64_t budget = data[0] < 128 ? kDiffStepBudget : int64_t(data[0] - 128) * 4;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t nul = input.find('\0');
    const std::string_view left = input.substr(0, nul);
    const std::string_view right = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);
    Check(SplitDiffLines(left), SplitDiffLines(right), budget);
    Check(SplitUtf8Chars(left), SplitUtf8Chars(right), budget);
    return 0;
}
