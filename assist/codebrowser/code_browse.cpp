#include "code_browse.h"
#include "platform/codepage.h"
#include "platform/regexpr.h"
#include "settings/file_profiles.h"
#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <algorithm>
#include <cstring>
#include <numeric>
#include <unordered_map>

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; }

std::string LowerAsciiText(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = LowerAscii(c);
    return out;
}

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

QCollator CaselessCollator()
{
    // The C locale's collator compares code points, letter case included: English order stands in for it.
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// Ranks for texts: equal under the collator, equal rank. Each text's key is made once.
std::vector<uint32_t> CollatorRanks(const std::vector<std::string_view>& texts)
{
    const QCollator collator = CaselessCollator();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(texts.size());
    for (std::string_view t : texts)
        keys.push_back(collator.sortKey(BytesToQString(t)));
    std::vector<uint32_t> order(texts.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return keys[a].compare(keys[b]) < 0; });
    std::vector<uint32_t> ranks(texts.size());
    uint32_t rank = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && keys[order[i - 1]].compare(keys[order[i]]) != 0)
            ++rank;
        ranks[order[i]] = rank;
    }
    return ranks;
}

// The offsets of the text's LFs, for the lines of many positions by binary search. Counted first, so
// that the table is allocated once.
std::vector<uint32_t> LineBreaks(std::string_view text)
{
    std::vector<uint32_t> breaks;
    breaks.reserve(size_t(std::count(text.begin(), text.end(), '\n')));
    const char* start = text.data();
    const char* end = start + text.size();
    for (const char* p = start; p < end;) {
        const void* lf = std::memchr(p, '\n', size_t(end - p));
        if (!lf)
            break;
        const char* at = static_cast<const char*>(lf);
        breaks.push_back(uint32_t(at - start));
        p = at + 1;
    }
    return breaks;
}

} // namespace

std::vector<TCodeMarker> CodeMarkersOf(const TSourceMarkerCollection& markers)
{
    std::vector<TCodeMarker> out;
    out.reserve(size_t(markers.Count()));
    for (int i = 0; i < markers.Count(); ++i) {
        const TSourceMarkerCollectionItem& m = markers.GetItem(i);
        out.push_back({m.Pattern, m.TypeText, m.TitleMatch});
    }
    return out;
}

std::string CodeFilterText(std::string_view filter)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || (c > 0 && c < ' '); };
    while (!filter.empty() && blank(filter.front()))
        filter.remove_prefix(1);
    while (!filter.empty() && blank(filter.back()))
        filter.remove_suffix(1);
    return LowerAsciiText(filter);
}

void TCodeBrowseCollection::Build(std::string_view text, const std::vector<TCodeMarker>& markers, size_t limit)
{
    markers_ = markers;
    items_.clear();
    problems_.clear();
    truncated_ = false;
    const std::vector<uint32_t> breaks = LineBreaks(text);
    TRegExprOptions options;
    options.Multiline = true;
    for (size_t m = 0; m < markers_.size() && !truncated_; ++m) {
        std::unique_ptr<TRegExpr> re;
        try {
            re = std::make_unique<TRegExpr>(markers_[m].Pattern, options);
        } catch (const ERegExpr& e) {
            problems_.push_back({m, e.Reason(), false});
            continue;
        }
        const int titleGroup = markers_[m].TitleMatch;
        for (bool found = re->Exec(text); found; found = re->ExecNext()) {
            const int group = titleGroup > 0 && titleGroup <= re->SubExprMatchCount() && re->MatchPos(titleGroup) >= 0
                                  ? titleGroup
                                  : 0;
            const std::string_view title = re->Match(group);
            // An empty title (a lookahead, "x*") would be a place at every position.
            if (title.empty())
                continue;
            if (items_.size() >= limit) {
                truncated_ = true;
                break;
            }
            const size_t at = size_t(re->MatchPos(group));
            TCodeBrowseCollectionItem item;
            item.TitleStr.assign(title);
            item.SearchStr = LowerAsciiText(title);
            item.FoundPos = int64_t(at) + 1;
            item.FoundLine = int64_t(std::lower_bound(breaks.begin(), breaks.end(), uint32_t(at)) - breaks.begin()) + 1;
            item.Marker = uint32_t(m);
            items_.push_back(std::move(item));
        }
        if (!truncated_ && re->LimitHit())
            problems_.push_back({m, {}, true});
    }
    std::stable_sort(items_.begin(), items_.end(),
                     [](const TCodeBrowseCollectionItem& a, const TCodeBrowseCollectionItem& b) { return a.SearchStr < b.SearchStr; });
    Rank();
}

void TCodeBrowseCollection::Rank()
{
    // Titles repeat (methods of many classes): each distinct one is keyed once.
    std::unordered_map<std::string_view, uint32_t> distinct;
    std::vector<std::string_view> titles;
    std::vector<uint32_t> titleOf(items_.size());
    for (size_t i = 0; i < items_.size(); ++i) {
        auto [it, added] = distinct.try_emplace(items_[i].TitleStr, uint32_t(titles.size()));
        if (added)
            titles.push_back(items_[i].TitleStr);
        titleOf[i] = it->second;
    }
    const std::vector<uint32_t> titleRanks = CollatorRanks(titles);
    std::vector<std::string_view> types;
    for (const TCodeMarker& m : markers_)
        types.push_back(m.TypeText);
    const std::vector<uint32_t> typeRanks = CollatorRanks(types);
    for (size_t i = 0; i < items_.size(); ++i) {
        items_[i].TitleRank = titleRanks[titleOf[i]];
        items_[i].TypeRank = typeRanks[items_[i].Marker];
    }
}

std::vector<std::string> TCodeBrowseCollection::TypeList() const
{
    std::vector<std::string_view> types;
    for (const TCodeMarker& m : markers_)
        types.push_back(m.TypeText);
    const std::vector<uint32_t> ranks = CollatorRanks(types);
    std::vector<uint32_t> order(types.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return ranks[a] < ranks[b]; });
    std::vector<std::string> list;
    for (uint32_t i : order)
        list.emplace_back(types[i]);
    return list;
}

TCodeBrowseView::TCodeBrowseView()
    : keys_{{ccTitle, false, false}, {ccType, false, false}, {ccChar, false, true}, {ccLine, false, true}}
{
}

void TCodeBrowseView::Filter(const TCodeBrowseCollection& places, const std::vector<std::string>& ticked,
                             std::string_view filter)
{
    const std::vector<TCodeMarker>& markers = places.Markers();
    std::vector<char> shown(markers.size(), 0);
    for (size_t m = 0; m < markers.size(); ++m)
        shown[m] = std::any_of(ticked.begin(), ticked.end(),
                               [&](const std::string& t) { return SameIgnoringAsciiCase(t, markers[m].TypeText); });
    const std::string wanted = CodeFilterText(filter);
    rows_.clear();
    const std::vector<TCodeBrowseCollectionItem>& items = places.Items();
    for (size_t i = 0; i < items.size(); ++i)
        if (shown[items[i].Marker] && (wanted.empty() || items[i].SearchStr.find(wanted) != std::string::npos))
            rows_.push_back(uint32_t(i));
    Sort(places);
}

void TCodeBrowseView::ColumnClick(const TCodeBrowseCollection& places, TCodeColumn column)
{
    const auto it = std::find_if(keys_.begin(), keys_.end(), [column](const TCodeSortKey& k) { return k.Column == column; });
    if (it == keys_.end())
        return;
    if (it == keys_.begin()) {
        it->Descending = !it->Descending;
    } else {
        TCodeSortKey key = *it;
        key.Descending = false;
        keys_.erase(it);
        keys_.insert(keys_.begin(), key);
    }
    Sort(places);
}

void TCodeBrowseView::Sort(const TCodeBrowseCollection& places)
{
    const std::vector<TCodeBrowseCollectionItem>& items = places.Items();
    const auto value = [](const TCodeBrowseCollectionItem& item, TCodeColumn column) -> int64_t {
        switch (column) {
        case ccTitle: return item.TitleRank;
        case ccType: return item.TypeRank;
        case ccChar: return item.FoundPos;
        case ccLine: return item.FoundLine;
        }
        return 0;
    };
    // Rows come in index order, which is the SearchStr order: the stable sort keeps it for equal rows.
    std::sort(rows_.begin(), rows_.end());
    std::stable_sort(rows_.begin(), rows_.end(), [&](uint32_t a, uint32_t b) {
        for (const TCodeSortKey& k : keys_) {
            const int64_t x = value(items[a], k.Column), y = value(items[b], k.Column);
            if (x != y)
                return k.Descending ? x > y : x < y;
        }
        return false;
    });
}
