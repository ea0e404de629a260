/*
 * Keeps the undo history as one list with a cursor: stepping moves the cursor and count_ while the
 * records stay, so an undone step can be redone until a push drops what lies above the cursor. The
 * saved point pairs a count with a serial number. Trimming takes entries from the bottom and
 * counts up to the cursor again.
 */
#include "editor/core/text/undo_stack.h"

int64_t TUndoRecord::PushSize() const
{
    switch (Kind) {
    case ukText:
        return int64_t(Text.size() + Ends.size());
    case ukStream:
        return int64_t(sizeof(TMemoryStream)) + (Stream ? Stream->GetSize() : 0);
    default:
        return 0;
    }
}

TUndoStack::TUndoStack() = default;

TUndoStack::~TUndoStack()
{
    Release();
}

TUndoStack::Entry* TUndoStack::PushRecord(std::unique_ptr<TUndoRecord> record)
{
    record->Serial = nextSerial_++;
    // The size is read before the move, since Push's parameter could take the record over before
    // its second argument was evaluated.
    const int64_t size = record->PushSize();
    return Push(std::move(record), size);
}

TUndoRecord* TUndoStack::StepBack()
{
    if (!cursor_)
        throw Exception("Stack underflow");
    TUndoRecord* item = cursor_->Item.get();
    cursor_ = cursor_->Prev;
    if (count_ > 0)
        --count_;
    return item;
}

TUndoRecord* TUndoStack::StepForward()
{
    if (IsEmpty() || cursor_ == Top())
        throw Exception("Stack underflow");
    // A nil cursor here means every step is undone, so redoing starts at the bottom.
    cursor_ = cursor_ ? cursor_->Next : Bottom();
    ++count_;
    return cursor_->Item.get();
}

void TUndoStack::Clear()
{
    cursor_ = Top();
    Release();
    BrowseCursor = nullptr;
    savedCount_ = -1;
    savedSerial_ = 0;
}

void TUndoStack::MarkSaved()
{
    savedCount_ = count_;
    TUndoRecord* item = CursorItem();
    savedSerial_ = item ? item->Serial : 0;
}

bool TUndoStack::ChangedSinceSave() const
{
    if (savedCount_ < 0)
        return count_ > 0;
    if (count_ != savedCount_)
        return true;
    // Equal counts are not enough: save at 3, step back, push another record, and the count is 3
    // again under a new serial.
    if (count_ > 0) {
        TUndoRecord* item = CursorItem();
        return (item ? item->Serial : 0) != savedSerial_;
    }
    return false;
}

void TUndoStack::TrimToLimit()
{
    if (limit_ < 0)
        return;
    // Drops the bottom entry, moving the cursors on that stood on it; true when it was a marker.
    auto dropBottom = [this]() {
        Entry* e = Bottom();
        const bool marker = e->Item && e->Item->Kind == ukMarker;
        if (cursor_ == e)
            cursor_ = e->Next;
        if (BrowseCursor == e)
            BrowseCursor = e->Next;
        FreeItem(TakeEntry(e));
        return marker;
    };
    bool trimmed = false;
    while (!IsEmpty() && byteSize_ > limit_) {
        trimmed = true;
        // The result is ignored: with marker, text, marker at the bottom, this drops the first
        // marker and the loop below the other two.
        dropBottom();
        // Whole edit blocks or groups go at a time: on to the marker that ends this one.
        while (!IsEmpty() && !dropBottom()) {
        }
    }
    if (trimmed) {
        count_ = 0;
        if (cursor_)
            for (Entry* e = Bottom(); e; e = e->Next) {
                ++count_;
                if (e == cursor_)
                    break;
            }
    }
}
