// The read-only character stream over an editor's text store, walking its rows.
#pragma once
#include "editor/core/text/line_node.h"
#include "platform/streams.h"
#include <algorithm>
#include <cstdint>
#include <memory>

class TQuillopaneView;

class TCustomEdStream : public TStream {
public:
    virtual char CurChar() const = 0;
    virtual int32_t GetPosition() const = 0;
    virtual void SetPosition(int32_t position) = 0;
    virtual bool Eof() const = 0;
    virtual void Next() = 0;
    virtual void Back() = 0;
    // The offset of the position inside its row; a stream without rows counts from the text start.
    virtual int32_t RowOffset() const { return GetPosition(); }
};

class TEdStream final : public TCustomEdStream {
public:
    explicit TEdStream(TQuillopaneView* editor);

    // Places the stream on row at offset, rowStart being the row's absolute start.
    void SetNodePosition(TLineNode* row, int32_t offset, int32_t rowStart);
    // Places the stream at position through the store's row index: for a stream kept while the text
    // changes, whose row may be gone (SetPosition walks from the row it stands on).
    void Place(int32_t position);

    char CurChar() const override { return row_ ? row_->Text[offset_] : '\0'; }
    int32_t GetPosition() const override { return position_; }
    void SetPosition(int32_t position) override;
    bool Eof() const override { return length_ == 0 || position_ > lastValid_; }
    void Next() override
    {
        if (!row_)
            return;
        if (offset_ + 1 < row_->Length) {
            ++offset_;
            ++position_;
        } else if (offset_ < row_->Length) {
            TLineNode* next = row_->Next;
            while (next && next->Length == 0 && next->Next)
                next = next->Next;
            if (next && next->Length > 0) {
                row_ = next;
                offset_ = 0;
                ++rowNumber_;
            } else {
                ++offset_;
            }
            ++position_;
        }
    }
    void Back() override;
    int32_t RowOffset() const override { return offset_; }
    // The characters from the position on that lie before both the row's last one and the text's: they
    // can be read as plain text (Here) and passed over with Skip (0 off a row).
    int32_t PlainRun() const { return row_ ? std::min(row_->Length - 1 - offset_, lastValid_ - position_) : 0; }
    const char* Here() const { return row_->Text + offset_; }
    void Skip(int32_t n)
    {
        offset_ += n;
        position_ += n;
    }
    // To offset in the row the stream stands on, where a cursor over the row stopped: the row's end is the
    // next row's start, as Next leaves it.
    void MoveInRow(int32_t offset)
    {
        if (offset < row_->Length) {
            position_ += offset - offset_;
            offset_ = offset;
            return;
        }
        position_ += row_->Length - 1 - offset_;
        offset_ = row_->Length - 1;
        Next();
    }

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override; // EStreamError "Cannot write to a read-only stream"
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetSize() override { return length_; }

    TQuillopaneView* Editor() const { return editor_; }
    TLineNode* Row() const { return row_; }
    int32_t Offset() const { return offset_; }
    int32_t RowNumber() const { return rowNumber_; }
    int32_t Length() const { return length_; }

private:
    void RefreshLength();

    TQuillopaneView* editor_;
    int32_t lastValid_ = 0;
    int32_t length_ = 0;
    TLineNode* row_ = nullptr;
    int32_t position_ = 0;
    int32_t offset_ = 0;
    int32_t rowNumber_ = 0;
    int32_t drift_ = 0; // position_ less the place of row_ and offset_ (not 0 only beyond the text)
};

// How every user gets a stream: position -1 is the caret, other negatives 0, beyond the end the text length.
std::unique_ptr<TEdStream> CreateEdStreamAt(TQuillopaneView* editor, int32_t position);
