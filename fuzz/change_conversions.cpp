// Runs every Change-menu conversion over arbitrary text and code lists: no crash; valid UTF-8 stays valid;
// with distinct notations of the form "&...;" and a text without "&", each decoder gives back the text.
// Input: one byte (tab width and first-line flag), the code-list lines, a NUL, the text.
#include "assist/changes/chg_func.h"
#include "platform/codepage.h"
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

size_t Lines(std::string_view s) { return size_t(std::count(s.begin(), s.end(), '\n')); }

// Notations that cannot begin one another and that a text without "&" never holds.
bool RoundTripNotations(const std::vector<TCodeListEntry>& entries)
{
    std::set<std::string> seen;
    for (const TCodeListEntry& e : entries) {
        const std::string& n = e.Notation;
        // The first "&" or ";" after the opening "&" must be the last character: "&amp;" finds it
        // at 4 of size 5 and passes, "&a;b;" finds it at 2 and fails. A repeated notation fails
        // too, as a decoder could not tell which character it stands for.
        if (n.size() < 3 || n.front() != '&' || n.back() != ';' ||
            n.find_first_of("&;", 1) != n.size() - 1 || !seen.insert(n).second)
            return false;
    }
    return true;
}

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 8192)
        return 0;
    // The low three bits give a width of 1 to 8 and the top bit the flag: 0x83 means width 4 with
    // the flag set.
    const int tabWidth = 1 + data[0] % 8;
    const bool firstLine = (data[0] & 0x80) != 0;
    std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<std::string> codeList;
    const size_t nul = input.find('\0');
    // Without a NUL the whole input is text and the code list stays empty; NULs after the first
    // remain part of the text.
    if (nul != std::string_view::npos) {
        std::string_view lines = input.substr(0, nul);
        input.remove_prefix(nul + 1);
        while (!lines.empty() && codeList.size() < 300) {
            // A last line without LF runs to the end, and the prefix removed is capped because
            // going past the end is undefined. "a\n\nb" gives "a", "" and "b"; a final LF adds no
            // empty line.
            const size_t lf = std::min(lines.find('\n'), lines.size());
            codeList.emplace_back(lines.substr(0, lf));
            lines.remove_prefix(std::min(lf + 1, lines.size()));
        }
    }
    const std::string_view text = input;
    const std::vector<TCodeListEntry> entries = ParseCodeList(codeList);
    std::vector<std::string> chars, entities;
    for (const TCodeListEntry& e : entries) {
        chars.push_back(e.Char);
        entities.push_back(e.Notation);
    }

    // The order matters: the round trips below pick the encoded texts by index (0, 2, 3, 5, 7 and
    // 8).
    const std::vector<std::string> outputs = {
        EntityToHTML(text, chars, entities), HTMLToEntity(text, chars, entities), EntityToXMLDec(text, chars),
        EntityToXMLHex(text, chars), XMLToEntity(text, chars), CodeToHTML(text, codeList), HTMLToCode(text, codeList),
        CodeToXMLDec(text, codeList), CodeToXMLHex(text, codeList), XMLToCode(text, codeList),
        QuoteDelBackSlash(text), Chop(text)};
    const std::string spaces = TabToSpace(text, tabWidth, firstLine);
    const std::string tabs = SpaceToTab(text, tabWidth, firstLine);
    // Holds for invalid UTF-8 as well, so it stands outside the validity test.
    Check(Lines(spaces) == Lines(text) && Lines(tabs) == Lines(text));

    bool listValid = true;
    // One invalid line rules out the UTF-8 checks, since characters and notations from the list
    // can end up in the output.
    for (const std::string& line : codeList)
        listValid = listValid && IsValidUtf8(line);
    if (listValid && IsValidUtf8(text)) {
        for (const std::string& out : outputs)
            Check(IsValidUtf8(out));
        Check(IsValidUtf8(spaces) && IsValidUtf8(tabs));
    }

    // A text that already held "&" could contain a notation of its own, which decoding would turn
    // into a character the text never had.
    if (listValid && IsValidUtf8(text) && text.find('&') == std::string_view::npos && RoundTripNotations(entries)) {
        Check(HTMLToEntity(outputs[0], chars, entities) == text);
        Check(XMLToEntity(outputs[2], chars) == text);
        Check(XMLToEntity(outputs[3], chars) == text);
        Check(HTMLToCode(outputs[5], codeList) == text);
        Check(XMLToCode(outputs[7], codeList) == text);
        Check(XMLToCode(outputs[8], codeList) == text);
    }
    return 0;
}
