#include "editor/core/text/undo_stack.h"

int32_t TUndoRecord::PushSize() const
{
    switch (Kind) {
    case ukText:
        return 16 + int32_t(Text.size());
    case ukStream:
        return 16 + int32_t(sizeof(TMemoryStream)) + (Stream ? int32_t(Stream->GetSize()) : 0);
    default:
        return 16;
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
    int32_t size = record->PushSize();
    return Push(std::move(record), size);
}

TUndoRecord* TUndoStack::StepBack()
{
    if (!cursor_)
        throw Exception("Stack underflow");
    TUndoRecord* item = cursor_->Item;
    cursor_ = cursor_->Prev;
    if (count_ > 0)
        --count_;
    return item;
}

TUndoRecord* TUndoStack::StepForward()
{
    if (!top_ || cursor_ == top_)
        throw Exception("Stack underflow");
    cursor_ = cursor_ ? cursor_->Next : bottom_;
    ++count_;
    return cursor_->Item;
}

void TUndoStack::Clear()
{
    cursor_ = top_;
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
    auto dropBottom = [this]() {
        Entry* e = bottom_;
        bool marker = e->Item && e->Item->Kind == ukMarker;
        bottom_ = e->Next;
        if (bottom_)
            bottom_->Prev = nullptr;
        if (top_ == e)
            top_ = e->Next;
        if (cursor_ == e)
            cursor_ = e->Next;
        if (BrowseCursor == e)
            BrowseCursor = e->Next;
        byteSize_ -= 16 + e->Size;
        TUndoRecord* item = e->Item;
        delete e;
        FreeItem(item);
        return marker;
    };
    bool trimmed = false;
    while (bottom_ && byteSize_ > limit_) {
        trimmed = true;
        dropBottom();
        // Whole edit blocks or groups go at a time: on to the marker that ends this one.
        while (bottom_ && !dropBottom()) {
        }
    }
    if (trimmed) {
        count_ = 0;
        if (cursor_)
            for (Entry* e = bottom_; e; e = e->Next) {
                ++count_;
                if (e == cursor_)
                    break;
            }
    }
}
