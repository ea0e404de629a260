// Helpers of the settings, keyword and template tests: hex fixtures, byte streams and a view with a selection.
#pragma once
#include "editor/core/text/plain_store_view.h"
#include "platform/streams.h"
#include "test_support.h"
#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>

namespace langset {

// Bytes written as hex pairs; "#" starts a comment up to the line end.
inline std::string ReadHexFixture(const std::string& path)
{
    const std::string text = bmtest::ReadFileBytes(path);
    std::string bytes, digits;
    bool comment = false;
    for (char c : text) {
        if (c == '\n')
            comment = false;
        if (comment || c == '#') {
            comment = true;
            continue;
        }
        if (std::isxdigit(static_cast<unsigned char>(c)))
            digits += c;
    }
    if (digits.size() % 2)
        throw std::runtime_error("odd number of hex digits in " + path);
    for (size_t i = 0; i < digits.size(); i += 2)
        bytes += char(std::stoi(digits.substr(i, 2), nullptr, 16));
    return bytes;
}

template <class T>
std::string StreamBytes(const T& object)
{
    TMemoryStream ms;
    object.SaveToStream(ms);
    return ms.DataString();
}

// A window-less editor whose selection runs from an anchor to the caret.
class SelectionView : public TPlainStoreView {
public:
    int32_t SelectionStart() const override { return anchor_; }
    int32_t SelectionEnd() const override { return CaretPosition(); }
    void SetSelection(int32_t start, int32_t end) override
    {
        anchor_ = start;
        SetCaret(end);
    }
    // Text with "^" marking the caret.
    void SetTextWithCaret(std::string text)
    {
        const size_t at = text.find('^');
        if (at != std::string::npos)
            text.erase(at, 1);
        SetRawText(text);
        const int32_t caret = at == std::string::npos ? int32_t(text.size()) : int32_t(at);
        SetSelection(caret, caret);
    }
    // The text with "^" at the caret (a non-empty selection is shown with "[" and "]").
    std::string TextWithCaret()
    {
        std::string t = Store().GetText();
        const int32_t a = std::min(anchor_, CaretPosition()), b = std::max(anchor_, CaretPosition());
        if (a == b)
            return t.insert(size_t(a), "^");
        t.insert(size_t(b), "]");
        return t.insert(size_t(a), "[");
    }

private:
    int32_t anchor_ = 0;
};

} // namespace langset
