// The code browser's places: the named places a document's source markers find, their type list, and the
// visible rows after filtering by types and text and sorting by the list's columns.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TSourceMarkerCollection;

// One source marker as the browser uses it.
struct TCodeMarker {
    std::string Pattern;
    std::string TypeText;
    int TitleMatch = 0; // the group that gives the title; 0 or less, or one that took no part: the whole match
};
std::vector<TCodeMarker> CodeMarkersOf(const TSourceMarkerCollection& markers);

struct TCodeBrowseCollectionItem {
    std::string TitleStr;
    std::string SearchStr; // TitleStr with ASCII capitals made small
    int64_t FoundPos = 0;  // 1-based byte position of the title in the LF text
    int64_t FoundLine = 0; // 1-based
    uint32_t Marker = 0;   // index of the marker that found it
    uint32_t TitleRank = 0; // place in the collator's order of the titles (equal titles share one)
    uint32_t TypeRank = 0;
};

// A marker whose search ended early: a pattern that does not compile, or a match that hit a limit.
struct TCodeMarkerProblem {
    size_t Marker = 0;
    std::string Reason; // PCRE2's message; empty for a limit
    bool LimitHit = false;
};

// A build never keeps more places than this.
constexpr size_t kMaxCodePlaces = 1'000'000;

// The list's columns.
enum TCodeColumn : int { ccTitle = 0, ccType = 1, ccChar = 2, ccLine = 3 };
constexpr int kCodeColumns = 4;

struct TCodeSortKey {
    TCodeColumn Column = ccTitle;
    bool Descending = false;
    bool Numeric = false;
};

class TCodeBrowseCollection {
public:
    // Finds the places of every marker in text (LF line breaks), sorted by SearchStr (byte codes), and
    // ranks their titles and types by the collator. Each pattern is compiled once.
    void Build(std::string_view text, const std::vector<TCodeMarker>& markers, size_t limit = kMaxCodePlaces);

    const std::vector<TCodeBrowseCollectionItem>& Items() const { return items_; }
    const std::vector<TCodeMarker>& Markers() const { return markers_; }
    const std::string& TypeStr(const TCodeBrowseCollectionItem& item) const { return markers_[item.Marker].TypeText; }
    const std::vector<TCodeMarkerProblem>& Problems() const { return problems_; }
    // The build stopped at its limit.
    bool Truncated() const { return truncated_; }
    // The type list: one entry per marker, sorted by the collator.
    std::vector<std::string> TypeList() const;

private:
    void Rank();

    std::vector<TCodeMarker> markers_;
    std::vector<TCodeBrowseCollectionItem> items_;
    std::vector<TCodeMarkerProblem> problems_;
    bool truncated_ = false;
};

// The rows the list shows, as indexes into the places, and the sort priority of its columns.
class TCodeBrowseView {
public:
    TCodeBrowseView();

    // Rebuilds the rows: the places whose type is one of ticked (ignoring ASCII case) and whose SearchStr
    // holds filter trimmed and made small, sorted by the priority list (stable, so rows equal in every key
    // keep the SearchStr order).
    void Filter(const TCodeBrowseCollection& places, const std::vector<std::string>& ticked, std::string_view filter);
    // A header click: a column that is not the first key comes first, ascending; the first one turns round.
    void ColumnClick(const TCodeBrowseCollection& places, TCodeColumn column);

    const std::vector<uint32_t>& Rows() const { return rows_; }
    const std::vector<TCodeSortKey>& SortKeys() const { return keys_; }

private:
    void Sort(const TCodeBrowseCollection& places);

    std::vector<uint32_t> rows_;
    std::vector<TCodeSortKey> keys_;
};

// The search box's text as the filter compares it: trimmed, ASCII capitals made small.
std::string CodeFilterText(std::string_view filter);
