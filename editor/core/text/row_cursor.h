// A read cursor over one row of an editor's text, with the calls of the editor's stream: the tokenizer
// reads a token through it where the token lies in that row, and notes when it would have to leave it.
#pragma once
#include <algorithm>
#include <cstdint>

class TRowCursor {
public:
    // At offset of a row of length characters that starts at rowStart, in a text whose last character is
    // at lastValid.
    TRowCursor(const char* text, int32_t length, int32_t offset, int32_t rowStart, int32_t lastValid)
        : text_(text), length_(length), offset_(offset), rowStart_(rowStart), lastValid_(lastValid)
    {
    }

    // Set once a call needed a character outside the row (other than the text's end): what was read then
    // says nothing, and the token is read again through the stream.
    bool Left() const { return left_; }
    // For what only the stream may read.
    void Leave() { left_ = true; }

    char CurChar()
    {
        if (offset_ < length_)
            return text_[offset_];
        if (rowStart_ + offset_ <= lastValid_)
            left_ = true;
        return '\0';
    }
    int32_t GetPosition() const { return rowStart_ + offset_; }
    int32_t RowOffset() const { return offset_; }
    void SetPosition(int32_t position)
    {
        offset_ = position - rowStart_;
        if (offset_ < 0 || offset_ > length_) {
            left_ = true;
            offset_ = std::clamp(offset_, 0, length_);
        }
    }
    bool Eof()
    {
        if (rowStart_ + offset_ > lastValid_)
            return true;
        if (offset_ < length_)
            return false;
        left_ = true;
        return true;
    }
    void Next()
    {
        if (offset_ < length_)
            ++offset_;
        else if (rowStart_ + offset_ <= lastValid_)
            left_ = true;
    }
    void Back()
    {
        if (offset_ > 0)
            --offset_;
        else
            left_ = true;
    }
    // The characters from the position on that lie before both the row's last one and the text's: they
    // can be read as plain text (Here) and passed over with Skip.
    int32_t PlainRun() const { return std::min(length_ - 1 - offset_, lastValid_ - rowStart_ - offset_); }
    const char* Here() const { return text_ + offset_; }
    void Skip(int32_t n) { offset_ += n; }

private:
    const char* text_;
    int32_t length_;
    int32_t offset_;
    int32_t rowStart_;
    int32_t lastValid_;
    bool left_ = false;
};
