// The editor family's doubly linked stack with a cursor, and the undo stack built on it.
#pragma once
#include "platform/exceptions.h"
#include "platform/streams.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Entries below and at the cursor are live; entries above it are undone and go at the next push.
template <class T>
class TStack {
public:
    struct Entry {
        T* Item = nullptr;
        int32_t Size = 0;
        Entry* Prev = nullptr;
        Entry* Next = nullptr;
    };

    TStack() = default;
    virtual ~TStack() { Release(); }
    TStack(const TStack&) = delete;
    TStack& operator=(const TStack&) = delete;

    // Takes ownership of a record that leaves the stack; the default deletes it.
    std::function<void(std::unique_ptr<T>)> OnFreeItem;

    Entry* Push(std::unique_ptr<T> item, int32_t size)
    {
        DropAboveCursor();
        auto* e = new Entry;
        e->Item = item.release();
        e->Size = size;
        e->Prev = top_;
        if (top_)
            top_->Next = e;
        else
            bottom_ = e;
        top_ = e;
        cursor_ = e;
        byteSize_ += 16 + size;
        ++count_;
        return e;
    }

    // Removes the top entry and hands back its record; "Stack underflow" when empty.
    std::unique_ptr<T> Pop()
    {
        if (!top_)
            throw Exception("Stack underflow");
        Entry* e = top_;
        std::unique_ptr<T> item(e->Item);
        top_ = e->Prev;
        if (top_)
            top_->Next = nullptr;
        else
            bottom_ = nullptr;
        byteSize_ -= 16 + e->Size;
        if (count_ > 0)
            --count_;
        cursor_ = top_;
        delete e;
        return item;
    }

    bool IsEmpty() const { return top_ == nullptr; }
    Entry* Bottom() const { return bottom_; }
    Entry* Cursor() const { return cursor_; }
    Entry* Top() const { return top_; }
    int32_t ByteSize() const { return byteSize_; }
    int32_t Count() const { return count_; }
    T* TopItem() const { return top_ ? top_->Item : nullptr; }

protected:
    void FreeItem(T* item)
    {
        std::unique_ptr<T> owned(item);
        if (OnFreeItem)
            OnFreeItem(std::move(owned));
    }
    void DropAboveCursor()
    {
        Entry* stop = cursor_;
        while (top_ && top_ != stop) {
            Entry* e = top_;
            top_ = e->Prev;
            if (top_)
                top_->Next = nullptr;
            else
                bottom_ = nullptr;
            byteSize_ -= 16 + e->Size;
            T* item = e->Item;
            delete e;
            FreeItem(item);
        }
    }
    void Release()
    {
        while (top_)
            FreeItem(Pop().release());
    }

    Entry* bottom_ = nullptr;
    Entry* cursor_ = nullptr;
    Entry* top_ = nullptr;
    int32_t byteSize_ = 0;
    int32_t count_ = 0;
};

// Record kinds and marker values of the undo log.
enum : int32_t { ukSelection = 0, ukText = 1, ukStream = 4, ukMarker = 5 };
enum : int32_t { umBlock = 0, umGroupBegin = 2, umGroupEnd = 3 };

struct TUndoRecord {
    int32_t Value = 0;
    int32_t Kind = 0;
    int32_t Data = 0;       // selection start, group id or edit type
    int32_t Extra = 0;      // selection end for a selection record
    std::string Text;       // kind 1 (HasText false stands for a nil text)
    bool HasText = false;
    std::unique_ptr<TMemoryStream> Stream; // kind 4
    uint64_t Serial = 0;    // given at push; tells records apart even when memory is reused

    // The size the record is pushed with: 16 plus its data.
    int32_t PushSize() const;
};

class TUndoStack : public TStack<TUndoRecord> {
public:
    TUndoStack();
    ~TUndoStack() override;

    // Pushes a record with its own size and a fresh serial number.
    Entry* PushRecord(std::unique_ptr<TUndoRecord> record);

    bool IsAtTop() const { return cursor_ == top_; }
    TUndoRecord* StepBack();
    TUndoRecord* StepForward();
    TUndoRecord* CursorItem() const { return cursor_ ? cursor_->Item : nullptr; }
    void Clear();
    void MarkSaved();
    bool ChangedSinceSave() const;
    void TrimToLimit();

    int32_t SavedCount() const { return savedCount_; }
    int32_t Limit() const { return limit_; }
    void SetLimit(int32_t limit) { limit_ = limit; }

    // State of the undo log's queries and groups (used by the editor's undo log).
    Entry* BrowseCursor = nullptr;
    int32_t GroupId = 0;
    bool BrowseAtEnd = false;
    bool InGroup = false;

private:
    int32_t savedCount_ = -1;
    uint64_t savedSerial_ = 0; // 0 = none
    int32_t limit_ = -1;
    uint64_t nextSerial_ = 1;
};
