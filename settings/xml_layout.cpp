/*
 * Defines the text form of the data files: element names derived from class names, property order,
 * value escaping and the search for elements. The scanner takes whatever stands between < and > as
 * the tag and ends an element at the closing tag that balances the openings of the same name.
 * Escaping turns < and > into references, so an escaped value cannot be mistaken for a tag. The
 * views handed out point into the caller's text, which must outlive them.
 */
#include "xml_layout.h"
#include "platform/exceptions.h"
#include "platform/strutil.h"
#include <algorithm>

namespace {

// Both TColumnCollection and TColumnCollectionItem give "Column", so a list is stored as
// Column-list and its items as Column. A name without "Collection" is kept whole after the T.
std::string_view BaseName(std::string_view className)
{
    if (!className.empty() && className.front() == 'T')
        className.remove_prefix(1);
    return className.substr(0, className.find("Collection"));
}

bool IsPlain(unsigned char c)
{
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
        return true;
    switch (c) {
    case ' ': case '!': case ',': case '-': case '.': case '/': case ':': case ';': case '=':
    case '[': case '\\': case ']': case '_':
        return true;
    default:
        return false;
    }
}

} // namespace

std::string ListElementName(std::string_view listClass)
{
    return std::string(BaseName(listClass)) + "-list";
}

std::string ItemElementName(std::string_view itemClass)
{
    return std::string(BaseName(itemClass));
}

std::string ObjectElementName(std::string_view objectClass)
{
    if (!objectClass.empty() && objectClass.front() == 'T')
        objectClass.remove_prefix(1);
    return std::string(objectClass);
}

int ComparePropertyNames(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Comparing upper case puts an underscore after the letters: ItemX sorts before Item_. The
        // unsigned type keeps bytes above 127 last.
        const auto x = static_cast<unsigned char>(UpCaseChar(a[i]));
        const auto y = static_cast<unsigned char>(UpCaseChar(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::string EscapeXMLValue(std::string_view value)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsPlain(c)) {
            out += ch;
            continue;
        }
        // One reference is written per byte, not per character: é in UTF-8 becomes &#xC3;&#xA9;.
        out += "&#x";
        out += kHex[c >> 4];
        out += kHex[c & 15];
        out += ';';
    }
    return out;
}

std::string UnescapeXMLValue(std::string_view content)
{
    constexpr std::string_view kCData = "<![CDATA[";
    // The 12 is the 9 characters of the opening plus 3 for "]]>": "<![CDATA[ab]]>" has 14, so 2
    // are taken. The text is neither decoded nor trimmed.
    if (content.size() >= kCData.size() && SameTextAscii(content.substr(0, kCData.size()), kCData))
        return std::string(content.substr(kCData.size(), content.size() >= 12 ? content.size() - 12 : 0));
    // A replaced byte can complete a reference that begins further left, so the text is worked from its
    // end. The processed tail is kept reversed: its first character is rev.back().
    std::string rev;
    rev.reserve(content.size());
    for (size_t i = content.size(); i-- > 0;) {
        rev.push_back(content[i]);
        const size_t n = rev.size();
        if (content[i] != '&' || n < 6 || rev[n - 2] != '#' || rev[n - 3] != 'x')
            continue;
        const int high = HexDigitValue(rev[n - 4]), low = HexDigitValue(rev[n - 5]);
        if (high < 0 || low < 0)
            throw EConvertError(Format("'&#x%c%c' is not a valid character reference", rev[n - 4], rev[n - 5]));
        // For "&#x41;" rev holds ";14x#&" and n is 6. Cutting it to 1 leaves the semicolon's
        // place, which takes 4 * 16 + 1 = 65, the letter A.
        rev.resize(n - 5);
        rev.back() = char(high * 16 + low);
    }
    std::reverse(rev.begin(), rev.end());
    // Trimmed after decoding, so a blank at the edge goes even when written as &#x20;.
    return Trim(rev);
}

// Content and Next are set only when the result is Found.
TXMLScan NextXMLElement(std::string_view text, size_t pos, TXMLElement& element)
{
    const size_t open = text.find('<', pos);
    if (open == std::string_view::npos)
        return TXMLScan::NoTag;
    const size_t close = text.find('>', open + 1);
    if (close == std::string_view::npos)
        return TXMLScan::NoTag;
    element.Tag = text.substr(open + 1, close - open - 1);
    if (element.Tag.size() > kMaxXMLTagLength)
        throw EXMLDataError(Format("Element tag longer than %d characters", int(kMaxXMLTagLength)));
    const std::string openTag = "<" + std::string(element.Tag) + ">";
    const std::string closeTag = "</" + std::string(element.Tag) + ">";
    // The next opening and closing tags are found once each and looked for again only when passed, so
    // the search stays linear however the tags nest.
    const size_t start = close + 1;
    size_t at = start;
    size_t nextOpen = text.find(openTag, at);
    size_t nextClose = text.find(closeTag, at);
    int depth = 1;
    while (nextClose != std::string_view::npos) {
        // With no opening left, nextOpen is npos, the largest value, and the closing branch runs.
        // In "<A><A></A></A>" depth goes 1, 2, 1, 0, giving the content "<A></A>" and Next 14.
        if (nextOpen < nextClose) {
            ++depth;
            at = nextOpen + openTag.size();
            nextOpen = text.find(openTag, at);
            continue;
        }
        if (--depth == 0) {
            element.Content = text.substr(start, nextClose - start);
            element.Next = nextClose + closeTag.size();
            return TXMLScan::Found;
        }
        at = nextClose + closeTag.size();
        if (nextOpen < at)
            nextOpen = text.find(openTag, at);
        nextClose = text.find(closeTag, at);
    }
    return TXMLScan::Unclosed;
}

bool FindXMLRoot(std::string_view text, std::string_view rootName, std::string_view& content)
{
    size_t pos = 0;
    // Only a document type in the prolog counts: one inside a value (a template's HTML) is text.
    size_t prolog = 0;
    while ((prolog = text.find('<', prolog)) != std::string_view::npos && text.substr(prolog, 2) == "<?")
        prolog = text.find("?>", prolog) == std::string_view::npos ? text.size() : text.find("?>", prolog) + 2;
    const size_t doctype = text.find("<!DOCTYPE ");
    if (doctype != std::string_view::npos && doctype == prolog) {
        // Declarations inside the brackets have a ">" of their own, so the search is for "]>".
        const size_t end = text.find("]>", doctype);
        if (end != std::string_view::npos)
            pos = end + 2;
    }
    for (;;) {
        const size_t open = text.find('<', pos);
        if (open == std::string_view::npos)
            return false;
        const size_t close = text.find('>', open + 1);
        if (close == std::string_view::npos)
            return false;
        const std::string_view tag = text.substr(open + 1, close - open - 1);
        // The declaration has no closing tag; NextXMLElement would report it as unclosed and end
        // the search.
        if (tag.size() >= 4 && SameTextAscii(tag.substr(0, 4), "?xml")) {
            pos = close + 1;
            continue;
        }
        TXMLElement element;
        if (NextXMLElement(text, open, element) != TXMLScan::Found)
            return false;
        if (SameTextAscii(element.Tag, rootName)) {
            content = element.Content;
            return true;
        }
        // Another element is passed over whole, so a root nested inside it is not found.
        pos = element.Next;
    }
}
