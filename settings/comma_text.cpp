/*
 * Turns string lists into one text and back. MakeCommaText quotes an item only where a character
 * in it would mislead ParseCommaText, MakeQuotedCommaText quotes each one, and both rely on
 * AppendQuoted to double inner quotes, which the parser undoes.
 */
#include "comma_text.h"

namespace {
// Without the cast, bytes from 0x80 up would be negative where char is signed and count as blanks.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

void AppendQuoted(std::string& out, const std::string& item)
{
    out += '"';
    for (char c : item) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}
} // namespace

std::string MakeCommaText(const std::vector<std::string>& items)
{
    // Otherwise this list would give an empty text, which parses back to no items at all.
    if (items.size() == 1 && items[0].empty())
        return "\"\"";
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += ',';
        const std::string& item = items[i];
        bool quote = false;
        for (char c : item)
            if (IsBlankOrControl(c) || c == '"' || c == ',') {
                quote = true;
                break;
            }
        if (quote)
            AppendQuoted(out, item);
        else
            out += item;
    }
    return out;
}

std::string MakeQuotedCommaText(const std::vector<std::string>& items)
{
    std::string out;
    for (const std::string& item : items) {
        // Even an empty item adds two quotes, so out is empty only before the first one.
        if (!out.empty())
            out += ',';
        AppendQuoted(out, item);
    }
    return out;
}

std::vector<std::string> ParseCommaText(std::string_view text)
{
    if (size_t nul = text.find('\0'); nul != std::string_view::npos)
        text = text.substr(0, nul);
    std::vector<std::string> items;
    size_t p = 0;
    const size_t n = text.size();
    while (p < n && IsBlankOrControl(text[p]))
        ++p;
    while (p < n) {
        std::string item;
        if (text[p] == '"') {
            ++p;
            while (p < n) {
                if (text[p] == '"') {
                    // A doubled quote stands for one and does not close the item: "a""b" gives
                    // a"b.
                    if (p + 1 < n && text[p + 1] == '"') {
                        item += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            const size_t start = p;
            while (p < n && !IsBlankOrControl(text[p]) && text[p] != ',')
                ++p;
            item.assign(text.substr(start, p - start));
        }
        items.push_back(std::move(item));
        while (p < n && IsBlankOrControl(text[p]))
            ++p;
        if (p < n && text[p] == ',') {
            // The outer loop ends at the end of the text, so the empty item after a final comma is
            // added here. One in the middle needs no such step: in a,,b the second comma starts an
            // unquoted item of length 0.
            if (p + 1 == n)
                items.emplace_back();
            do
                ++p;
            while (p < n && IsBlankOrControl(text[p]));
        }
    }
    return items;
}
