// A doubly linked list that owns its entries, the links being the entries' own Prev and Next fields.
//
// The store's named bookmarks, its range marks and the undo stack's entries are chained this way: an entry
// knows its neighbours, so unlinking it needs no search, and the list keeps its ends and its count.
#pragma once
#include <cstddef>
#include <memory>

template <class T>
class TOwningList {
public:
    TOwningList() = default;
    ~TOwningList() { Clear(); }
    TOwningList(const TOwningList&) = delete;
    TOwningList& operator=(const TOwningList&) = delete;

    T* First() const { return first_; }
    T* Last() const { return last_; }
    size_t Count() const { return count_; }
    bool IsEmpty() const { return first_ == nullptr; }

    // Links entry in before `before` (nil: at the end) and takes it over; returns it.
    T* InsertBefore(std::unique_ptr<T> entry, T* before)
    {
        T* e = entry.release();
        e->Next = before;
        e->Prev = before ? before->Prev : last_;
        if (e->Prev)
            e->Prev->Next = e;
        else
            first_ = e;
        if (before)
            before->Prev = e;
        else
            last_ = e;
        ++count_;
        return e;
    }
    T* PushBack(std::unique_ptr<T> entry) { return InsertBefore(std::move(entry), nullptr); }

    // Unlinks entry and hands it back.
    std::unique_ptr<T> Unlink(T* entry)
    {
        if (entry->Prev)
            entry->Prev->Next = entry->Next;
        else
            first_ = entry->Next;
        if (entry->Next)
            entry->Next->Prev = entry->Prev;
        else
            last_ = entry->Prev;
        entry->Prev = entry->Next = nullptr;
        --count_;
        return std::unique_ptr<T>(entry);
    }
    // Moves a linked entry to stand before `before` (nil: at the end).
    void MoveBefore(T* entry, T* before)
    {
        if (entry != before)
            InsertBefore(Unlink(entry), before);
    }
    void Erase(T* entry) { Unlink(entry); }

    // Frees every entry, the last first.
    void Clear()
    {
        while (last_)
            Unlink(last_);
    }

private:
    T* first_ = nullptr;
    T* last_ = nullptr;
    size_t count_ = 0;
};
