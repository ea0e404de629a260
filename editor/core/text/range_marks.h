// Marks on character ranges of a text store, kept in ascending order of their start.
#pragma once
#include <cstdint>
#include <functional>

struct TQP_Mark {
    int32_t Start = 0;
    int32_t End = 0;   // not below Start
    uint8_t Flag = 0;
    int32_t Data = 0;
    TQP_Mark* Prev = nullptr;
    TQP_Mark* Next = nullptr;
};

// The store's mark list (a chain, not a general container).
class TObjectList {
public:
    TObjectList() = default;
    ~TObjectList();
    TObjectList(const TObjectList&) = delete;
    TObjectList& operator=(const TObjectList&) = delete;

    std::function<void(TQP_Mark& mark)> OnFree;   // before a mark is freed
    std::function<void(TQP_Mark& mark)> OnChange; // after a mark's range changed

    // A new mark over [start, start + count) (ends ordered) with flag 0.
    TQP_Mark* Add(int32_t start, int32_t count, int32_t data);
    // The first mark that overlaps [start, end) or begins at or after start; the last mark when none does.
    TQP_Mark* Find(int32_t start, int32_t end) const;
    // The editor's FindMark test on top of Find.
    bool FindMark(int32_t start, int32_t count, TQP_Mark*& mark) const;
    // The painter's walk: the mark after `mark` (or from Find when nil) touching [start, end).
    TQP_Mark* NextMarkInRange(int32_t start, int32_t end, TQP_Mark* mark) const;
    void SetMarkStart(TQP_Mark* mark, int32_t position);
    void SetMarkEnd(TQP_Mark* mark, int32_t position);
    void Relocate(TQP_Mark* mark, int32_t start, int32_t end);

    void TextInserted(int32_t position, int32_t count);
    void TextDeleted(int32_t start, int32_t end);

    TQP_Mark* First() const { return first_; }
    int Count() const;

private:
    void Unlink(TQP_Mark* mark);
    void InsertBefore(TQP_Mark* mark, TQP_Mark* before); // before nil = at the end
    void Drop(TQP_Mark* mark);

    TQP_Mark* first_ = nullptr;
};
