/*
 * Reads the editor's text as one run of characters by walking its linked rows. The row, the offset
 * in it and the absolute position move together; SetNodePosition and Place set them afresh, while
 * SetPosition, Back and Read start from the current row, which must therefore still exist. The
 * length is a snapshot taken at construction and on placing, not on each move. Writing throws.
 */
#include "editor/core/text/ed_stream.h"
#include "editor/core/text/quillopane_view.h"
#include "editor/core/text/text_store.h"
#include "platform/exceptions.h"
#include <algorithm>
#include <cstring>

TEdStream::TEdStream(TQuillopaneView* editor) : editor_(editor)
{
    RefreshLength();
}

void TEdStream::RefreshLength()
{
    length_ = editor_->Store().TextLength();
    // Also 0 for an empty text, which is why Eof tests the length as well.
    lastValid_ = length_ > 0 ? length_ - 1 : 0;
}

void TEdStream::SetNodePosition(TLineNode* row, int32_t offset, int32_t rowStart)
{
    row_ = row;
    offset_ = offset;
    position_ = rowStart + offset;
    drift_ = 0;
    RefreshLength();
    rowNumber_ = editor_->LineFromChar(position_);
}

void TEdStream::Place(int32_t position)
{
    const TRowPosition at = editor_->Store().RowAt(position);
    if (!at.Row) {
        row_ = nullptr;
        position_ = offset_ = rowNumber_ = drift_ = 0;
        RefreshLength();
        return;
    }
    // Keeps the offset between 0 and the row's length, so a position outside the row found lands
    // on its nearer end.
    position = std::clamp(position, at.RowStart, at.RowStart + at.Row->Length);
    SetNodePosition(at.Row, position - at.RowStart, at.RowStart);
}

void TEdStream::Back()
{
    if (!row_)
        return;
    if (offset_ > 0) {
        --offset_;
        --position_;
        return;
    }
    TLineNode* prev = row_->Prev;
    // Empty rows have no last character to stand on, so they are passed over. At the first
    // character nothing moves.
    while (prev && prev->Length == 0)
        prev = prev->Prev;
    if (!prev)
        return;
    row_ = prev;
    offset_ = prev->Length - 1;
    --rowNumber_;
    --position_;
}

void TEdStream::SetPosition(int32_t p)
{
    if (row_) {
        // The walk starts from where the row and offset stand, which a walk stopped at an end of the
        // text left short of the position reported.
        int32_t at = position_ - drift_;
        int32_t c = p - at;
        if (c > 0) {
            while (c > 0) {
                // With rows of 4 and 3 characters, going from 1 to 5 gives c = 4 and left = 3: the
                // walk enters the second row with c = 1 and stops at offset 1. When c equals left
                // it stops at the next row's start.
                int32_t left = row_->Length - offset_;
                if (c < left) {
                    offset_ += c;
                    at += c;
                    break;
                }
                if (!row_->Next) {
                    // Asking for 10 in that 7-character text leaves the offset at the last row's
                    // end, at = 7 and drift_ = 3. The next walk then starts from 10 - 3.
                    offset_ = row_->Length;
                    at += left;
                    break;
                }
                c -= left;
                at += left;
                row_ = row_->Next;
                offset_ = 0;
                ++rowNumber_;
            }
        } else if (c < 0) {
            c = -c;
            while (c > 0) {
                if (c <= offset_) {
                    offset_ -= c;
                    at -= c;
                    break;
                }
                if (!row_->Prev) {
                    at -= offset_;
                    offset_ = 0;
                    break;
                }
                // The extra 1 is the step onto the previous row's last character: from 5 back to
                // 2, c goes from 3 to 1 and the offset from 3 to 2.
                c -= offset_ + 1;
                at -= offset_ + 1;
                row_ = row_->Prev;
                offset_ = row_->Length > 0 ? row_->Length - 1 : 0;
                --rowNumber_;
            }
        }
        drift_ = p - at;
    }
    position_ = p;
}

int64_t TEdStream::Read(void* buffer, int64_t count)
{
    char* out = static_cast<char*>(buffer);
    int64_t copied = 0;
    // Copies a row's remainder at a time and returns less than count when the text ends first.
    while (row_ && copied < count && offset_ < row_->Length) {
        int64_t n = std::min<int64_t>(row_->Length - offset_, count - copied);
        std::memcpy(out + copied, row_->Text + offset_, size_t(n));
        copied += n;
        offset_ += int32_t(n);
        position_ += int32_t(n);
        if (offset_ == row_->Length && row_->Next) {
            row_ = row_->Next;
            offset_ = 0;
            ++rowNumber_;
        }
    }
    return copied;
}

int64_t TEdStream::Write(const void*, int64_t)
{
    throw EStreamError("Cannot write to a read-only stream");
}

int64_t TEdStream::Seek(int64_t offset, TSeekOrigin origin)
{
    switch (origin) {
    case TSeekOrigin::soBeginning:
        SetPosition(int32_t(offset));
        break;
    case TSeekOrigin::soCurrent:
        if (offset != 0)
            SetPosition(position_ + int32_t(offset));
        break;
    case TSeekOrigin::soEnd:
        // Counted back from the end: the offset is subtracted from the length.
        SetPosition(length_ - int32_t(offset));
        break;
    }
    return position_;
}

std::unique_ptr<TEdStream> CreateEdStreamAt(TQuillopaneView* editor, int32_t position)
{
    auto stream = std::make_unique<TEdStream>(editor);
    TTextStore& store = editor->Store();
    // Tested before the clamp below, which would turn -1 into 0.
    if (position == -1)
        position = editor->CaretPosition();
    if (position < 0)
        position = 0;
    if (position > store.TextLength())
        position = store.TextLength();
    TRowPosition at = store.RowAt(position);
    if (at.Row)
        stream->SetNodePosition(at.Row, position - at.RowStart, at.RowStart);
    return stream;
}
