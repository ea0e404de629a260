#include "code_browse.h"
#include "platform/codepage.h"
#include "platform/regexpr.h"
#include "platform/strutil.h"
#include "settings/file_profiles.h"
#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <algorithm>
#include <cstring>
#include <numeric>

namespace {

QLocale CollatorLocale()
{
    // The C locale's collator compares code points, letter case included: English order stands in for it.
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

QCollator CaselessCollator()
{
    QCollator collator(CollatorLocale());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// Without case the root order, which English and German keep, puts "_" before the digits and those
// before the letters, one weight a character: for texts of only these a byte key stands in for the
// collator's. Locales that tailor ASCII letters (Danish "aa", Czech "ch") always take the collator.
bool IdentifierKeysHold()
{
    const QLocale::Language language = CollatorLocale().language();
    return language == QLocale::English || language == QLocale::German;
}

bool IdentifierKey(std::string_view text, std::string& key)
{
    key.resize(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '_')
            key[i] = '0' - 1;
        else if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))
            key[i] = c;
        else if (c >= 'A' && c <= 'Z')
            key[i] = char(c + ('a' - 'A'));
        else
            return false;
    }
    return true;
}

// Ranks for texts: equal under the collator, equal rank. Each text's key is made once.
std::vector<uint32_t> CollatorRanks(const std::vector<std::string_view>& texts)
{
    const QCollator collator = CaselessCollator();
    // Identifiers by their byte keys, the rest by the collator's; both lists sorted, then merged.
    const bool identifiers = IdentifierKeysHold();
    std::vector<std::string> plainKeys;
    std::vector<QCollatorSortKey> otherKeys;
    std::vector<QString> otherTexts;
    std::vector<uint32_t> plainText, otherText; // the text of each key
    std::string key;
    for (uint32_t i = 0; i < texts.size(); ++i) {
        if (identifiers && IdentifierKey(texts[i], key)) {
            plainKeys.push_back(key);
            plainText.push_back(i);
        } else {
            otherTexts.push_back(BytesToQString(texts[i]));
            otherKeys.push_back(collator.sortKey(otherTexts.back()));
            otherText.push_back(i);
        }
    }
    std::vector<uint32_t> plain(plainKeys.size()), other(otherKeys.size());
    std::iota(plain.begin(), plain.end(), 0u);
    std::iota(other.begin(), other.end(), 0u);
    std::sort(plain.begin(), plain.end(), [&](uint32_t a, uint32_t b) { return plainKeys[a] < plainKeys[b]; });
    std::sort(other.begin(), other.end(), [&](uint32_t a, uint32_t b) { return otherKeys[a].compare(otherKeys[b]) < 0; });

    struct TEntry {
        bool Plain;
        uint32_t At; // into plainKeys or otherKeys
    };
    std::vector<TEntry> merged;
    merged.reserve(texts.size());
    // Across the lists only the collator compares.
    const auto across = [&](uint32_t p, uint32_t o) { return collator.compare(BytesToQString(texts[plainText[p]]), otherTexts[o]); };
    size_t i = 0, j = 0;
    while (i < plain.size() || j < other.size()) {
        if (j == other.size() || (i < plain.size() && across(plain[i], other[j]) <= 0))
            merged.push_back({true, plain[i++]});
        else
            merged.push_back({false, other[j++]});
    }
    const auto same = [&](const TEntry& a, const TEntry& b) {
        if (a.Plain && b.Plain)
            return plainKeys[a.At] == plainKeys[b.At];
        if (!a.Plain && !b.Plain)
            return otherKeys[a.At].compare(otherKeys[b.At]) == 0;
        return (a.Plain ? across(a.At, b.At) : across(b.At, a.At)) == 0;
    };
    std::vector<uint32_t> ranks(texts.size());
    uint32_t rank = 0;
    for (size_t k = 0; k < merged.size(); ++k) {
        if (k > 0 && !same(merged[k - 1], merged[k]))
            ++rank;
        ranks[merged[k].Plain ? plainText[merged[k].At] : otherText[merged[k].At]] = rank;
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
    return LowerCaseAscii(filter);
}

void TCodeBrowseCollection::Build(std::string_view text, const std::vector<TCodeMarker>& markers, size_t limit)
{
    markers_ = markers;
    items_.clear();
    problems_.clear();
    truncated_ = false;
    // Hits first, small, sorted; the places are made once from them in their final order.
    struct THit {
        size_t Pos;
        uint32_t Len;
        uint32_t Marker;
    };
    std::vector<THit> hits;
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
            // An empty title (a lookahead, "x*") would be a place at every position.
            if (re->MatchLen(group) == 0)
                continue;
            if (hits.size() >= limit) {
                truncated_ = true;
                break;
            }
            hits.push_back({size_t(re->MatchPos(group)), uint32_t(re->MatchLen(group)), uint32_t(m)});
        }
        if (!truncated_ && re->LimitHit())
            problems_.push_back({m, {}, true});
    }
    // By SearchStr, byte codes, without making it: ASCII capitals compared as small letters.
    std::stable_sort(hits.begin(), hits.end(), [text](const THit& a, const THit& b) {
        return CompareTextAscii(text.substr(a.Pos, a.Len), text.substr(b.Pos, b.Len)) < 0;
    });
    const std::vector<uint32_t> breaks = LineBreaks(text);
    items_.resize(hits.size());
    for (size_t i = 0; i < hits.size(); ++i) {
        const THit& hit = hits[i];
        TCodeBrowseCollectionItem& item = items_[i];
        const std::string_view title = text.substr(hit.Pos, hit.Len);
        item.TitleStr.assign(title);
        item.SearchStr = LowerCaseAscii(title);
        item.FoundPos = int64_t(hit.Pos) + 1;
        item.FoundLine = int64_t(std::lower_bound(breaks.begin(), breaks.end(), uint32_t(hit.Pos)) - breaks.begin()) + 1;
        item.Marker = hit.Marker;
    }
    Rank();
}

void TCodeBrowseCollection::Rank()
{
    // The places are in SearchStr order, and titles that differ only in ASCII case are equal to the
    // caseless collator: each run of one SearchStr is ranked once.
    std::vector<std::string_view> titles;
    std::vector<uint32_t> titleOf(items_.size());
    for (size_t i = 0; i < items_.size(); ++i) {
        if (i == 0 || items_[i].SearchStr != items_[i - 1].SearchStr)
            titles.push_back(items_[i].SearchStr);
        titleOf[i] = uint32_t(titles.size() - 1);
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
                               [&](const std::string& t) { return SameTextAscii(t, markers[m].TypeText); });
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
