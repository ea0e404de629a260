// The editor family's doubly linked stack with a cursor, and the undo stack built on it.
#pragma once
#include "editor/core/base/owning_list.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Entries below and at the cursor are live; entries above it are undone and go at the next push. Each
// entry counts its record's size and a header of kEntryHeader bytes.
template <class T>
class TStack {
public:
    static constexpr int64_t kEntryHeader = 16;

    struct Entry {
        std::unique_ptr<T> Item;
        int64_t Size = 0;
        Entry* Prev = nullptr;
        Entry* Next = nullptr;
    };

    TStack() = default;
    virtual ~TStack() { Release(); }
    TStack(const TStack&) = delete;
    TStack& operator=(const TStack&) = delete;

    // Takes ownership of a record that leaves the stack; the default deletes it.
    std::function<void(std::unique_ptr<T>)> OnFreeItem;

    Entry* Push(std::unique_ptr<T> item, int64_t size)
    {
        DropAboveCursor();
        auto e = std::make_unique<Entry>();
        e->Item = std::move(item);
        e->Size = size;
        cursor_ = entries_.PushBack(std::move(e));
        byteSize_ += kEntryHeader + size;
        ++count_;
        return cursor_;
    }

    // Removes the top entry and hands back its record; "Stack underflow" when empty.
    std::unique_ptr<T> Pop()
    {
        if (entries_.IsEmpty())
            throw Exception("Stack underflow");
        std::unique_ptr<T> item = TakeEntry(entries_.Last());
        if (count_ > 0)
            --count_;
        cursor_ = entries_.Last();
        return item;
    }

    bool IsEmpty() const { return entries_.IsEmpty(); }
    Entry* Bottom() const { return entries_.First(); }
    Entry* Cursor() const { return cursor_; }
    Entry* Top() const { return entries_.Last(); }
    int64_t ByteSize() const { return byteSize_; }
    int32_t Count() const { return count_; }
    T* TopItem() const { return entries_.Last() ? entries_.Last()->Item.get() : nullptr; }

protected:
    // Unlinks an entry and hands back its record; the byte count follows.
    std::unique_ptr<T> TakeEntry(Entry* e)
    {
        std::unique_ptr<T> item = std::move(e->Item);
        byteSize_ -= kEntryHeader + e->Size;
        entries_.Erase(e);
        return item;
    }
    void FreeItem(std::unique_ptr<T> item)
    {
        if (OnFreeItem)
            OnFreeItem(std::move(item));
    }
    void DropAboveCursor()
    {
        while (entries_.Last() && entries_.Last() != cursor_)
            FreeItem(TakeEntry(entries_.Last()));
    }
    void Release()
    {
        while (!entries_.IsEmpty())
            FreeItem(Pop());
    }

    TOwningList<Entry> entries_;
    Entry* cursor_ = nullptr;
    int64_t byteSize_ = 0;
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
    std::string Ends;       // kind 1: the forms its line ends were read with (TTextStore::LineEndForms)
    std::unique_ptr<TMemoryStream> Stream; // kind 4
    uint64_t Serial = 0;    // given at push; tells records apart even when memory is reused

    // The size the record is pushed with: its data (the text, or the stream object and its bytes); the
    // stack adds the entry's header.
    int64_t PushSize() const;
};

class TUndoStack : public TStack<TUndoRecord> {
public:
    TUndoStack();
    ~TUndoStack() override;

    // Pushes a record with its own size and a fresh serial number.
    Entry* PushRecord(std::unique_ptr<TUndoRecord> record);

    bool IsAtTop() const { return cursor_ == Top(); }
    TUndoRecord* StepBack();
    TUndoRecord* StepForward();
    TUndoRecord* CursorItem() const { return cursor_ ? cursor_->Item.get() : nullptr; }
    void Clear();
    void MarkSaved();
    bool ChangedSinceSave() const;
    void TrimToLimit();

    int32_t SavedCount() const { return savedCount_; }
    int64_t Limit() const { return limit_; }
    void SetLimit(int64_t limit) { limit_ = limit; }

    // State of the undo log's queries and groups (used by the editor's undo log).
    Entry* BrowseCursor = nullptr;
    int32_t GroupId = 0;
    bool BrowseAtEnd = false;
    bool InGroup = false;

private:
    int32_t savedCount_ = -1;
    uint64_t savedSerial_ = 0; // 0 = none
    int64_t limit_ = -1;
    uint64_t nextSerial_ = 1;
};
