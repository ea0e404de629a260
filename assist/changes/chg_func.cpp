/*
 * Converts characters to HTML or XML notations and back, leading whitespace between tabs and
 * blanks, and removes backslashes before quotes and trailing blanks. Each character conversion
 * fills a TOnePassReplacer with pairs made from its lists and applies it once, so an inserted
 * notation is not converted again. Character lists go through OneChar and code lists through
 * ParseCodeList, which pass over unusable entries. The two indentation conversions share one line
 * walker and differ in the function that rewrites a run.
 */
#include "chg_func.h"
#include "one_pass_replacer.h"
#include "platform/codepage.h"
#include "platform/strutil.h"
#include <algorithm>

namespace {

// The character a list entry holds when it holds exactly one.
bool OneChar(std::string_view s, char32_t& c)
{
    if (s.empty())
        return false;
    // len receives the bytes the first character takes: a two-byte "é" gives 2 of 2 and passes,
    // "ab" gives 1 of 2 and fails. c is written even then, so callers use it only after true.
    int len = 0;
    c = ShownCharAt(reinterpret_cast<const unsigned char*>(s.data()), s.size(), len);
    return size_t(len) == s.size();
}

std::string Utf8Text(char32_t c)
{
    std::string out;
    AppendUtf8(out, c);
    return out;
}

// A character of the text is found in UTF-8 and, where it has a Windows-1252 code above ASCII, as that
// lone byte too, so an old 8-bit file converts as it is shown.
void AddCharacter(TOnePassReplacer& replacer, char32_t c, std::string_view replacement)
{
    replacer.Add(Utf8Text(c), replacement);
    // For "€" this adds the byte 0x80 beside the three UTF-8 bytes. Below 0x80 both forms are the
    // same single byte, so one pair is enough.
    const int code = UnicodeToWindows1252(c);
    if (code >= 0x80)
        replacer.Add(std::string(1, char(code)), replacement);
}

// Encoding "&" would break references already in the text, turning "&lt;" into "&amp;lt;".
bool LeftAloneByCodeLists(int code) { return code == ' ' || code == '&'; }

// The cast loses nothing, as ParseCodeList lets only 1 to 255 through. Code 128 gives U+20AC, so
// its decimal reference is "&#8364;" and not "&#128;".
char32_t CodeListChar(const TCodeListEntry& e) { return Windows1252ToUnicode(static_cast<unsigned char>(e.Code)); }

// One reference notation per character of the list.
template <class Notation>
std::string CharsToReferences(std::string_view text, const std::vector<std::string>& chars, Notation notation)
{
    TOnePassReplacer replacer;
    for (const std::string& s : chars) {
        char32_t c;
        if (OneChar(s, c))
            AddCharacter(replacer, c, notation(c));
    }
    return replacer.Apply(text);
}

template <class Notation>
std::string CodesToReferences(std::string_view text, const std::vector<std::string>& codeList, Notation notation)
{
    // notation gets the whole entry, so the same loop can write the list's own notation or a
    // numeric reference.
    TOnePassReplacer replacer;
    for (const TCodeListEntry& e : ParseCodeList(codeList))
        if (!LeftAloneByCodeLists(e.Code))
            AddCharacter(replacer, CodeListChar(e), notation(e));
    return replacer.Apply(text);
}

std::string ConvertLeadingWhitespace(std::string_view text, int n, bool firstLine,
                                     std::string (*convert)(std::string_view, int))
{
    // Needed because both convert functions would drop the tabs at a width of 0.
    if (n < 1)
        return std::string(text);
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    size_t pos = 0;
    bool lineStart = true;
    while (pos < text.size()) {
        // The loop alternates between a line's leading run and the rest of the line. An empty run
        // doesn't move pos, but clearing lineStart makes the next turn take at least one byte, so
        // the loop ends.
        if (lineStart) {
            size_t end = pos;
            while (end < text.size() && (text[end] == ' ' || text[end] == '\t'))
                ++end;
            const std::string_view run = text.substr(pos, end - pos);
            // pos is 0 only for the run that opens the text, the one firstLine decides about.
            if (!run.empty() && (pos > 0 || firstLine))
                out += convert(run, n);
            else
                out += run;
            pos = end;
            lineStart = false;
            continue;
        }
        size_t end = pos;
        while (end < text.size() && !IsLineBreakChar(text[end]))
            ++end;
        if (end < text.size()) {
            // The break is copied with its line. In CR LF the CR already starts a new line; its
            // run is empty and the LF is then copied as it stands.
            ++end;
            lineStart = true;
        }
        out += text.substr(pos, end - pos);
        pos = end;
    }
    return out;
}

std::string_view WithoutTrailingControls(std::string_view line)
{
    size_t e = line.size();
    // Compared as unsigned: where char is signed, bytes from 0x80 up would be negative and the end
    // of a UTF-8 letter would be cut off.
    while (e > 0 && static_cast<unsigned char>(line[e - 1]) <= ' ')
        --e;
    return line.substr(0, e);
}

} // namespace

std::string XMLDecReference(char32_t c)
{
    return "&#" + std::to_string(uint32_t(c)) + ";";
}

std::string XMLHexReference(char32_t c)
{
    // Two digits are the least, not the most: a tab gives "&#x09;", "€" gives "&#x20AC;".
    return Format("&#x%02X;", unsigned(c));
}

std::string Windows1252CharText(unsigned char code)
{
    return Utf8Text(Windows1252ToUnicode(code));
}

std::vector<TCodeListEntry> ParseCodeList(const std::vector<std::string>& lines)
{
    std::vector<TCodeListEntry> entries;
    for (const std::string& line : lines) {
        const size_t eq = line.find('=');
        // Skips lines without "=", without a code or without a notation. "61==" counts, with "="
        // as its notation.
        if (eq == std::string::npos || eq == 0 || eq + 1 == line.size())
            continue;
        int code = 0;
        bool digits = true;
        for (size_t i = 0; i < eq; ++i) {
            // The cap keeps a long row of digits from overflowing int: "99999" stops at 1000 and
            // is refused below. Leading zeros do no harm, "065" being 65.
            if (!IsDigit(line[i]))
                digits = false;
            else
                code = std::min(code * 10 + (line[i] - '0'), 1000);
        }
        if (!digits || code < 1 || code > 255)
            continue;
        const auto byte = static_cast<unsigned char>(code);
        entries.push_back({code, Windows1252CharText(byte), line.substr(eq + 1)});
    }
    return entries;
}

std::string EntityToHTML(std::string_view text, const std::vector<std::string>& chars,
                         const std::vector<std::string>& entities)
{
    TOnePassReplacer replacer;
    // Entries beyond the end of the shorter list have no partner and are ignored.
    for (size_t i = 0; i < chars.size() && i < entities.size(); ++i) {
        char32_t c;
        if (OneChar(chars[i], c))
            AddCharacter(replacer, c, entities[i]);
    }
    return replacer.Apply(text);
}

std::string HTMLToEntity(std::string_view text, const std::vector<std::string>& chars,
                         const std::vector<std::string>& entities)
{
    TOnePassReplacer replacer;
    for (size_t i = 0; i < chars.size() && i < entities.size(); ++i) {
        char32_t c;
        // Only the UTF-8 form is written, so a lone 8-bit byte that EntityToHTML encoded comes
        // back as UTF-8.
        if (OneChar(chars[i], c))
            replacer.Add(entities[i], Utf8Text(c));
    }
    return replacer.Apply(text);
}

std::string EntityToXMLDec(std::string_view text, const std::vector<std::string>& chars)
{
    return CharsToReferences(text, chars, XMLDecReference);
}

std::string EntityToXMLHex(std::string_view text, const std::vector<std::string>& chars)
{
    return CharsToReferences(text, chars, XMLHexReference);
}

std::string XMLToEntity(std::string_view text, const std::vector<std::string>& chars)
{
    TOnePassReplacer replacer;
    for (const std::string& s : chars) {
        char32_t c;
        if (!OneChar(s, c))
            continue;
        const std::string character = Utf8Text(c);
        // Only the spellings the encoders produce are added: "&#233;" is found, "&#0233;" is not.
        replacer.Add(XMLDecReference(c), character);
        replacer.Add(XMLHexReference(c), character, true);
    }
    return replacer.Apply(text);
}

std::string CodeToHTML(std::string_view text, const std::vector<std::string>& codeList)
{
    return CodesToReferences(text, codeList, [](const TCodeListEntry& e) { return e.Notation; });
}

std::string HTMLToCode(std::string_view text, const std::vector<std::string>& codeList)
{
    TOnePassReplacer replacer;
    // Blank and "&" are not skipped here, unlike in XMLToCode: a line "38=&amp;" turns "&amp;lt;"
    // into "&lt;", which the single pass then leaves alone.
    for (const TCodeListEntry& e : ParseCodeList(codeList))
        replacer.Add(e.Notation, e.Char);
    return replacer.Apply(text);
}

std::string CodeToXMLDec(std::string_view text, const std::vector<std::string>& codeList)
{
    return CodesToReferences(text, codeList, [](const TCodeListEntry& e) { return XMLDecReference(CodeListChar(e)); });
}

std::string CodeToXMLHex(std::string_view text, const std::vector<std::string>& codeList)
{
    return CodesToReferences(text, codeList, [](const TCodeListEntry& e) { return XMLHexReference(CodeListChar(e)); });
}

std::string XMLToCode(std::string_view text, const std::vector<std::string>& codeList)
{
    TOnePassReplacer replacer;
    for (const TCodeListEntry& e : ParseCodeList(codeList)) {
        // Matches the encoders, so "&#38;" stays as written.
        if (LeftAloneByCodeLists(e.Code))
            continue;
        replacer.Add(XMLDecReference(CodeListChar(e)), e.Char);
        replacer.Add(XMLHexReference(CodeListChar(e)), e.Char);
    }
    return replacer.Apply(text);
}

std::string QuoteDelBackSlash(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '"'))
            out += text[i];
    return out;
}

std::string ExpandTabs(std::string_view run, int n)
{
    const size_t tabs = size_t(std::count(run.begin(), run.end(), '\t'));
    if (tabs == 0)
        return std::string(run);
    std::string out;
    // A negative n is taken as 0; cast to size_t it would become a huge length.
    out.reserve(run.size() + tabs * size_t(std::max(n, 0)));
    for (char c : run) {
        if (c == '\t')
            out.append(size_t(std::max(n, 0)), ' ');
        else
            out += c;
    }
    return out;
}

std::string CompressSpaces(std::string_view run, int n)
{
    // Tabs are expanded first so that mixed runs group evenly: with n = 4, two blanks, a tab and a
    // blank make 7 blanks, then one tab and 3 blanks.
    const std::string expanded = ExpandTabs(run, n);
    if (n < 1)
        return expanded;
    std::string out;
    size_t blanks = 0;
    for (char c : expanded) {
        if (c != ' ') {
            // Blanks that didn't fill a group are written before the other character. Leading runs
            // hold only blanks by now, so this matters to direct callers.
            out.append(blanks, ' ');
            blanks = 0;
            out += c;
        } else if (++blanks == size_t(n)) {
            out += '\t';
            blanks = 0;
        }
    }
    // The rest, fewer than n, stays as blanks.
    out.append(blanks, ' ');
    return out;
}

std::string TabToSpace(std::string_view text, int n, bool firstLine)
{
    return ConvertLeadingWhitespace(text, n, firstLine, ExpandTabs);
}

std::string SpaceToTab(std::string_view text, int n, bool firstLine)
{
    return ConvertLeadingWhitespace(text, n, firstLine, CompressSpaces);
}

std::string Chop(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        // Only LF splits lines: the CR of a CR LF is trimmed as a trailing byte, while a CR inside
        // a line stays.
        const size_t lf = text.find('\n', pos);
        if (lf == std::string_view::npos) {
            out += WithoutTrailingControls(text.substr(pos));
            break;
        }
        out += WithoutTrailingControls(text.substr(pos, lf - pos));
        out += '\n';
        pos = lf + 1;
    }
    return out;
}
