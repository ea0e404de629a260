// A small forward scanner over a string with 1-based positions, used by the character-class and key-text parsers.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

class TStringScanner {
public:
    explicit TStringScanner(std::string_view text = {}) { SetText(text); }

    void SetText(std::string_view text)
    {
        text_ = std::string(text);
        position_ = text_.empty() ? 0 : 1;
    }
    // Positions beyond the end are kept at one past the last character.
    void SetPosition(int32_t index)
    {
        if (text_.empty())
            position_ = 0;
        else if (index < 1)
            position_ = 1;
        else
            position_ = index > int32_t(text_.size()) + 1 ? int32_t(text_.size()) + 1 : index;
    }
    bool Eof() const { return text_.empty() || position_ > int32_t(text_.size()); }
    char CurChar() const { return Eof() ? '\0' : text_[size_t(position_ - 1)]; }
    void Next()
    {
        if (!Eof())
            ++position_;
    }
    int32_t Position() const { return position_; }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
    int32_t position_ = 0;
};
