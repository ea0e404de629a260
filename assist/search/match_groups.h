// The results of a search: one group per file with its matches, each regular-expression match with its
// sub-matches, and what edits and replacements do to them.
#pragma once
#include "assist/search/search_files.h"
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TMatchGroupCollectionItem;

// Positions count bytes of the text with every line break one LF; SelStart is 1-based. A match holds
// offsets only: its text, and its sub-matches, lie in its group's store, and its line text is read from
// the group's source when a row shows it.
class TMatchCollectionItem {
public:
    int64_t SelStart = 0;
    int64_t SelLength = 0;
    int64_t SelLine = 0; // 1-based

    // The matched text (valid until a match of its group is given a text).
    std::string_view Str() const;
    void SetStr(std::string_view text);
    // Sub-match n is item n - 1.
    size_t SubCount() const { return subCount_; }
    std::string_view Sub(size_t index) const;
    std::vector<std::string> SubPatterns() const;
    void SetSubPatterns(std::span<const std::string_view> subs);

    // The line(s) around the match, trimmed, at most a few hundred characters either side of its start: where
    // they began in the text searched, how long they are, and the bytes of them before the match.
    int64_t LineStart() const { return lineStart_; }
    size_t LineLength() const { return lineLength_; }
    int64_t SelCol() const { return col_; }
    // The line as a stretch of text searched: start is 0-based, the match col bytes into it.
    void SetLine(int64_t start, size_t length, size_t col);
    // The line text in the text the match was found in (cut short where that text is shorter).
    std::string_view LineIn(std::string_view text) const;

    TMatchGroupCollectionItem* Group() const { return group_; }

private:
    friend class TMatchGroupCollectionItem;
    // The text of one search holds many matches: a few dozen bytes each, no allocation of their own.
    TMatchGroupCollectionItem* group_ = nullptr;
    int64_t lineStart_ = 0;
    uint64_t strAt_ = 0;
    uint32_t strLength_ = 0;
    uint32_t lineLength_ = 0;
    uint32_t subAt_ = 0;
    uint16_t col_ = 0;
    uint8_t subCount_ = 0;

public:
    // Last, where it fills the room the offsets leave.
    bool Replaced = false;
};

// A match's line text as a row shows it, read when asked for.
struct TMatchLine {
    std::string Text;
    size_t Col = 0;     // where the match begins in Text
    bool Stale = false; // the match is no longer where it was found (its file changed or went): Text is ""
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
    // The file searched, whatever name reached it (unknown for a window's text), and whether the name was
    // a symbolic link then.
    TFileId Id;
    bool Link = false;

    size_t Count() const { return matches_.size(); }
    // Valid until the next Add or Delete of the group.
    TMatchCollectionItem* Items(size_t index) const { return const_cast<TMatchCollectionItem*>(&matches_[index]); }
    // The match's index, or -1.
    ptrdiff_t IndexOf(const TMatchCollectionItem* match) const;
    TMatchCollectionItem& Add();
    void Delete(size_t index);
    // Keeps the first count matches.
    void Truncate(size_t count);
    // Keeps the matches whose keep is set, in their order.
    void KeepOnly(const std::vector<bool>& keep);
    void Clear();
    // The matches of other, copied, with where their lines are read.
    void AssignMatches(const TMatchGroupCollectionItem& other);
    // Gives back the room its growth left, once no more matches come.
    void Shrink();
    // The bytes the group holds for its matches.
    size_t HeldBytes() const;

    // Where the line texts are read: the text searched (a document's, copied when it was taken), or the
    // file Filename names (its bytes as they are, or normalized to LF line breaks when it held CRs, with
    // the marks of its normalization, so that a row reads about its line and no more).
    void SetSourceText(std::shared_ptr<const std::string> text);
    void SetSourceFile(bool normalized, const std::vector<TLfMark>& marks = {});
    // The match's line text now: from the source text, or read from the file (a file that changed since
    // shows what it holds while the match is still in its place, else Stale).
    TMatchLine LineOf(const TMatchCollectionItem& match) const;

    TMatchGroupCollection* Collection() const { return owner_; }

private:
    friend class TMatchGroupCollection;
    friend class TMatchCollectionItem;
    void Changed();
    // Bytes kept in store_; the text kept last is used again when it comes again.
    uint64_t Keep(std::string_view text);
    std::string_view Kept(uint64_t at, size_t length) const
    {
        return at <= store_.size() ? std::string_view(store_).substr(size_t(at), length) : std::string_view();
    }
    TMatchGroupCollection* owner_;
    std::vector<TMatchCollectionItem> matches_;
    std::string store_;
    uint64_t lastAt_ = 0;
    size_t lastLength_ = 0;
    bool hasLast_ = false;
    struct TSpan {
        uint64_t At;
        uint32_t Length;
    };
    std::vector<TSpan> subs_;
    std::shared_ptr<const std::string> sourceText_;
    bool sourceFile_ = false, normalized_ = false;
    std::vector<TLfMark> marks_;
};

class TMatchGroupCollection {
public:
    TMatchGroupCollection();
    ~TMatchGroupCollection();
    TMatchGroupCollection(const TMatchGroupCollection&) = delete;
    TMatchGroupCollection& operator=(const TMatchGroupCollection&) = delete;
    // The groups move; what pointed at them stays valid.
    TMatchGroupCollection(TMatchGroupCollection&& other) : TMatchGroupCollection() { TakeFrom(other); }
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
    // The same, the group keeping its file name.
    TMatchGroupCollectionItem& Adopt(std::unique_ptr<TMatchGroupCollectionItem> group);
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
