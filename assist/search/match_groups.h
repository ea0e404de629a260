// The results of a search: one group per file with its matches, each regular-expression match with its
// sub-matches, and what edits and replacements do to them.
#pragma once
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TMatchGroupCollectionItem;

// Positions count bytes of the text with every line break one LF; SelStart is 1-based.
class TMatchCollectionItem {
public:
    std::string Str; // the matched text
    int64_t SelStart = 0;
    int64_t SelLength = 0;
    int64_t SelCol = 0;  // bytes of LineStr before the match
    int64_t SelLine = 0; // 1-based
    std::vector<std::string> SubPatterns; // sub-match N is item N - 1
    bool Replaced = false;

    // The line(s) around the match, trimmed; at most a few hundred characters either side of its start.
    std::string_view LineStr() const;
    void SetLineStr(std::shared_ptr<const std::string> text, size_t offset, size_t length);
    void SetLineStr(std::string_view text);

    TMatchGroupCollectionItem* Group() const { return group_; }

private:
    friend class TMatchGroupCollectionItem;
    TMatchGroupCollectionItem* group_ = nullptr;
    // Matches of one stretch of text share its copy.
    std::shared_ptr<const std::string> lineText_;
    size_t lineOffset_ = 0, lineLength_ = 0;
};

class TMatchGroupCollection;

class TMatchGroupCollectionItem {
public:
    explicit TMatchGroupCollectionItem(TMatchGroupCollection* owner = nullptr) : owner_(owner) {}
    TMatchGroupCollectionItem(const TMatchGroupCollectionItem&) = delete;
    TMatchGroupCollectionItem& operator=(const TMatchGroupCollectionItem&) = delete;

    std::string Filename;
    bool Opened = false;
    QPointer<QObject> Window; // the document window searched, or none
    // The search of its text ended early (the match cap, an expression's limit): not all of its matches
    // are known, so no replacement of them all rewrites it.
    bool Incomplete = false;
    // The folder a replacement may write the file in, by real paths (a folder search's folder); "" for no limit.
    std::string Root;

    size_t Count() const { return matches_.size(); }
    TMatchCollectionItem* Items(size_t index) const { return matches_[index].get(); }
    // The match's index, or -1.
    ptrdiff_t IndexOf(const TMatchCollectionItem* match) const;
    TMatchCollectionItem& Add();
    void Delete(size_t index);
    void Clear();
    // The matches of other, copied.
    void AssignMatches(const TMatchGroupCollectionItem& other);

    TMatchGroupCollection* Collection() const { return owner_; }

private:
    friend class TMatchGroupCollection;
    void Changed();
    TMatchGroupCollection* owner_;
    std::vector<std::unique_ptr<TMatchCollectionItem>> matches_;
};

class TMatchGroupCollection {
public:
    TMatchGroupCollection() = default;
    TMatchGroupCollection(const TMatchGroupCollection&) = delete;
    TMatchGroupCollection& operator=(const TMatchGroupCollection&) = delete;
    // The groups move; what pointed at them stays valid.
    TMatchGroupCollection(TMatchGroupCollection&& other) { TakeFrom(other); }
    TMatchGroupCollection& operator=(TMatchGroupCollection&& other)
    {
        if (this != &other) {
            Clear();
            TakeFrom(other);
        }
        return *this;
    }

    size_t Count() const { return groups_.size(); }
    TMatchGroupCollectionItem* Items(size_t index) const { return groups_[index].get(); }
    ptrdiff_t IndexOf(const TMatchGroupCollectionItem* group) const;
    TMatchGroupCollectionItem& Add(const std::string& fileName);
    // A group made apart joins the list, its matches with it.
    TMatchGroupCollectionItem& Adopt(std::unique_ptr<TMatchGroupCollectionItem> group, const std::string& fileName);
    void Delete(size_t index);
    void Delete(TMatchGroupCollectionItem* group);
    void DeleteIf(const std::function<bool(const TMatchGroupCollectionItem&)>& drop);
    void Clear();
    // The groups of other move here (appended); other is left empty.
    void TakeFrom(TMatchGroupCollection& other);
    size_t MatchCount() const;

    // Searching from the end: the last group of exactly this file name (names are paths, compared exactly).
    TMatchGroupCollectionItem* FindByFileName(const std::string& name) const;
    // Searching from the end: the first group of the window, or without a window while fileName (the
    // window's, when it is a text document; "" otherwise) is the group's.
    TMatchGroupCollectionItem* FindByWindow(const QObject* window, const std::string& fileName) const;
    void DropEmptyGroups();
    // By file name without regard to case, the exact name deciding between names that differ in case only.
    void Sort();
    static bool CompareFileNames(const std::string& a, const std::string& b);

    // After one match was replaced: the later matches of its group move by delta; with remove the match
    // goes, and its group when that is left empty.
    void ShiftMatches(TMatchCollectionItem* match, int64_t delta, bool remove);
    // Every match marked Replaced goes, then every group left empty.
    void RemoveReplacedMatches();
    // An edit of the group's document: extent bytes inserted (positive) or deleted (negative) at the 0-based
    // start. Matches the edit touches go, matches behind it move. Returns 0 when nothing changed, 1 when
    // matches only moved, 2 when a match or the group went.
    int AdjustForEdit(TMatchGroupCollectionItem* group, int64_t start, int64_t extent);

    // Counts every change of what the lists hold and in which order (not of the matches' values); a row
    // that remembers another count must not be used.
    uint64_t Generation() const { return generation_; }

private:
    friend class TMatchGroupCollectionItem;
    std::vector<std::unique_ptr<TMatchGroupCollectionItem>> groups_;
    uint64_t generation_ = 0;
};

// The one-line form of a text for captions, hints and rows: longer than n characters, its first n - 1 and
// "..."; every CR LF, LF and CR a pilcrow, every tab a blank. No cut splits a UTF-8 sequence.
std::string MakeDisplayText(std::string_view text, size_t n);
