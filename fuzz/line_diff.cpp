// Compares two texts taken from arbitrary bytes (split at the first NUL), by lines and by characters;
// every change list must turn the left side into the right one, and the search along the diagonals and
// the bit-parallel count must find as few changed lines as each other.
#include "integrations/compare/diff.h"
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Deleted plus added lines of a valid change list.
int64_t Check(const std::vector<std::string_view>& left, const std::vector<std::string_view>& right, int32_t effort)
{
    TDiff diff;
    diff.DiagonalEffort = effort;
    if (!diff.Execute(left, right))
        __builtin_trap();
    size_t l = 0, r = 0;
    int64_t edits = 0;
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
        edits += c.Kind == dkChange ? 2 * int64_t(c.Count) : c.Count;
        if (l > left.size() || r > right.size())
            __builtin_trap();
    }
    pairUpTo(left.size());
    if (r != right.size())
        __builtin_trap();
    return edits;
}

void CheckBoth(const std::vector<std::string_view>& left, const std::vector<std::string_view>& right, int32_t effort)
{
    if (Check(left, right, 0) != Check(left, right, effort))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks how long the diagonals are tried before a box goes to the count.
    const int32_t effort = 1 + int32_t(data[0] % 4);
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t nul = input.find('\0');
    const std::string_view left = input.substr(0, nul);
    const std::string_view right = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);
    CheckBoth(SplitDiffLines(left), SplitDiffLines(right), effort);
    CheckBoth(SplitUtf8Chars(left), SplitUtf8Chars(right), effort);
    return 0;
}
