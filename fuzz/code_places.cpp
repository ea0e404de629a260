// The code browser's places over arbitrary text and markers: no crash, and every place is what a place
// promises (its title is the text at FoundPos, never empty, its line the LFs before it plus one, within
// the limit); the filtered and sorted rows are places, each once.
// Input: the number of markers (1-3), then per marker a byte of title group and a byte of pattern length
// with the pattern; the rest is the text.
#include "assist/codebrowser/code_browse.h"
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

constexpr size_t kLimit = 2000;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    std::string_view in(reinterpret_cast<const char*>(data), size);
    const size_t count = 1 + size_t(uint8_t(in[0])) % 3;
    in.remove_prefix(1);
    std::vector<TCodeMarker> markers;
    for (size_t m = 0; m < count && in.size() >= 2; ++m) {
        const int title = int8_t(in[0]);
        const size_t length = std::min<size_t>(uint8_t(in[1]) % 64, in.size() - 2);
        markers.push_back({std::string(in.substr(2, length)), "T" + std::to_string(m), title});
        in.remove_prefix(2 + length);
    }
    const std::string_view text = in;
    TCodeBrowseCollection places;
    places.Build(text, markers, kLimit);
    Check(places.Items().size() <= kLimit);
    for (const TCodeBrowseCollectionItem& item : places.Items()) {
        Check(item.Marker < markers.size());
        Check(item.FoundPos >= 1 && size_t(item.FoundPos - 1) < text.size());
        const size_t at = size_t(item.FoundPos - 1);
        Check(!item.TitleStr.empty() && item.TitleStr.size() <= text.size() - at);
        Check(text.substr(at, item.TitleStr.size()) == item.TitleStr);
        Check(item.FoundLine == 1 + std::count(text.begin(), text.begin() + ptrdiff_t(at), '\n'));
        Check(item.SearchStr.size() == item.TitleStr.size());
    }
    for (size_t i = 1; i < places.Items().size(); ++i)
        Check(places.Items()[i - 1].SearchStr <= places.Items()[i].SearchStr);
    TCodeBrowseView view;
    const std::string filter(text.substr(0, std::min<size_t>(text.size(), 2)));
    view.Filter(places, places.TypeList(), filter);
    view.ColumnClick(places, ccLine);
    view.ColumnClick(places, ccLine);
    std::vector<uint32_t> rows = view.Rows();
    std::sort(rows.begin(), rows.end());
    Check(std::adjacent_find(rows.begin(), rows.end()) == rows.end());
    Check(rows.empty() || rows.back() < places.Items().size());
    return 0;
}
