/*
 * Splits XML text into parts, one per Scan call, and forgives broken markup rather than failing: a
 * "<" that opens nothing is text, and an unclosed construct ends at the next markup or at the end
 * of the text. Scan applies the nesting limit, ScanPart resets the state of the last part and
 * picks a scanner by the first characters, and that scanner sets the type, name and content and
 * moves pos_ past the part. Names and raw values are views into the source text, while decoded
 * ones lie in buffers that later parts reuse. The free functions decode and escape references and
 * work without a scanner.
 */
#include "xml_scanner.h"
#include "codepage.h"
#include "strutil.h"
#include <cstring>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Bytes from 0x80 up count as letters, so names with non-ASCII characters pass whatever their
// encoding.
bool IsNameStart(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 0x80;
}

bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// Attribute names are read loosely: anything up to a blank, "=", a quote or the end of the tag.
bool IsLooseNameChar(char c)
{
    return !IsBlank(c) && c != '=' && c != '>' && c != '<' && c != '/' && c != '"' && c != '\'';
}

// The code of a numeric reference body ("#65", "#x41"), or 0 when it is none.
uint32_t NumericReference(std::string_view body)
{
    if (body.size() < 2 || body[0] != '#')
        return 0;
    size_t i = 1;
    uint32_t base = 10;
    if (body[1] == 'x' || body[1] == 'X') {
        base = 16;
        i = 2;
    }
    if (i >= body.size())
        return 0;
    uint32_t cp = 0;
    for (; i < body.size(); ++i) {
        const char c = body[i];
        uint32_t d;
        if (c >= '0' && c <= '9')
            d = uint32_t(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = uint32_t(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = uint32_t(c - 'A' + 10);
        else
            return 0;
        cp = cp * base + d;
        // Checked after each digit, so cp cannot overflow 32 bits however many digits follow.
        if (cp > 0x10FFFF)
            return 0;
    }
    // Surrogate codes are not characters and are refused.
    if (cp >= 0xD800 && cp <= 0xDFFF)
        return 0;
    return cp;
}

// Appends the character a reference body stands for; false for an unknown body.
bool AppendReference(std::string& out, std::string_view body)
{
    static constexpr struct { std::string_view name; char c; } named[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& n : named) {
        if (body == n.name) {
            out += n.c;
            return true;
        }
    }
    const uint32_t cp = NumericReference(body);
    // Zero covers both a malformed body and "#0", so a reference never yields a null character.
    if (cp == 0)
        return false;
    // The program is 8-bit: codes up to 255 are the byte itself.
    if (cp <= 0xFF)
        out += char(cp);
    else
        AppendUtf8(out, cp);
    return true;
}

} // namespace

// Decodes in one pass and never rereads its output: "&amp;lt;" becomes "&lt;" and stays so. What
// is no known reference is kept as written.
void AppendDecodedXml(std::string& out, std::string_view text)
{
    // "#x10FFFF" is the longest body a reference can have.
    constexpr size_t kMaxBody = 8;
    size_t i = 0;
    while (i < text.size()) {
        const size_t amp = text.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(text.substr(i));
            return;
        }
        out.append(text.substr(i, amp - i));
        // The window holds the longest body and its ";", so a bare "&" costs a short look and not
        // a search through the whole text.
        const size_t semi = text.substr(amp + 1, kMaxBody + 1).find(';');
        if (semi != std::string_view::npos && AppendReference(out, text.substr(amp + 1, semi))) {
            // semi counts from amp + 1. In "a&lt;b" amp is 1 and semi is 2, so reading goes on at
            // 5, the "b".
            i = amp + semi + 2;
        } else {
            // Only the "&" is passed over, so a reference right behind it is still found: "&&lt;"
            // gives "&<".
            out += '&';
            i = amp + 1;
        }
    }
}

std::string DecodeXmlEntities(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    AppendDecodedXml(out, text);
    return out;
}

// Both quotes are escaped too, so the result fits an attribute value in either kind of quote as
// well as element text.
std::string EscapeXmlText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

// The scanner keeps a view of text and no copy, so the caller's characters must outlive it.
TXmlScanner::TXmlScanner(std::string_view text, TOptions options) : text_(text), options_(options) {}

// The stored position refers to decoded_ or to the source text, as the flag tells. A decoded value
// is good until the next Scan, which clears the buffer. The index is not checked.
std::string_view TXmlScanner::AttributeValue(size_t index) const
{
    const Attribute& a = attributes_[index];
    if (a.decodedValue)
        return std::string_view(decoded_).substr(a.valueStart, a.valueLength);
    return text_.substr(a.valueStart, a.valueLength);
}

// Gives the next part, or false at the end of the text. End tags are not matched by name against
// start tags; only their number counts towards the depth.
bool TXmlScanner::Scan()
{
    // Depth inside an element that lies below the nesting limit; nothing in it is handed out.
    int skipped = 0;
    while (pos_ < text_.size()) {
        ScanPart();
        if (skipped > 0) {
            // Counts the tags still open in the skipped element. Empty tags leave the count alone,
            // and the end tag that brings it to 0 is dropped as well.
            if (type_ == xpStartTag)
                ++skipped;
            else if (type_ == xpEndTag)
                --skipped;
            continue;
        }
        if (type_ == xpStartTag || type_ == xpEmptyTag) {
            // With MaxDepth 1, "<a><b>x</b></a>" hands out only the two tags of a: b arrives at
            // depth 1 and is skipped up to its end tag. An empty tag at the limit has nothing
            // inside, so it is dropped alone.
            if (options_.MaxDepth > 0 && depth_ >= options_.MaxDepth) {
                skipped = type_ == xpStartTag ? 1 : 0;
                continue;
            }
            if (type_ == xpStartTag)
                ++depth_;
        } else if (type_ == xpEndTag && depth_ > 0) {
            --depth_;
        }
        return true;
    }
    // Clears the last part, so nothing stale can be read after the end.
    type_ = xpNone;
    name_ = content_ = {};
    attributes_.clear();
    partStart_ = partEnd_ = text_.size();
    return false;
}

// Needs pos_ inside the text. Each scanner moves pos_ forward by at least one character, which is
// what ends the loop in Scan, and each part starts where the one before it ended.
void TXmlScanner::ScanPart()
{
    partStart_ = pos_;
    name_ = content_ = {};
    attributes_.clear();
    decoded_.clear();
    if (text_[pos_] == '<' && StartsMarkup(pos_))
        ScanMarkup();
    else
        ScanContent();
    partEnd_ = pos_;
}

// Decides whether a "<" opens markup by what follows it. In "a < b" a blank follows, so it is
// text, as is a "<" at the very end.
bool TXmlScanner::StartsMarkup(size_t pos) const
{
    if (pos + 1 >= text_.size())
        return false;
    const char c = text_[pos + 1];
    if (c == '/' || c == '?')
        return pos + 2 < text_.size() && IsNameStart(text_[pos + 2]);
    if (c == '!') {
        const std::string_view rest = text_.substr(pos + 2);
        return rest.starts_with("--") || rest.starts_with("[CDATA[") || (!rest.empty() && IsNameStart(rest[0]));
    }
    return IsNameStart(c);
}

size_t TXmlScanner::NameEnd(size_t from) const
{
    while (from < text_.size() && IsNameChar(text_[from]))
        ++from;
    return from;
}

void TXmlScanner::ScanContent()
{
    // ScanPart has already found that a "<" here opens nothing, so the search starts behind it.
    size_t from = text_[pos_] == '<' ? pos_ + 1 : pos_;
    size_t end = text_.size();
    for (;;) {
        const void* hit = std::memchr(text_.data() + from, '<', text_.size() - from);
        if (!hit)
            break;
        const size_t q = size_t(static_cast<const char*>(hit) - text_.data());
        if (StartsMarkup(q)) {
            end = q;
            break;
        }
        // Goes on past a "<" that is only text: "1 < 2<b>" gives the content "1 < 2".
        from = q + 1;
    }
    type_ = xpContent;
    content_ = text_.substr(pos_, end - pos_);
    // Without a "&" there is nothing to decode, and content_ stays a view of the source with no
    // copy made.
    if (options_.DecodeEntities && content_.find('&') != std::string_view::npos) {
        decodedContent_.clear();
        AppendDecodedXml(decodedContent_, content_);
        content_ = decodedContent_;
    }
    pos_ = end;
}

void TXmlScanner::ScanMarkup()
{
    switch (text_[pos_ + 1]) {
    case '/': ScanEndTag(); break;
    case '!': ScanBang(); break;
    case '?': ScanQuestion(); break;
    default: ScanStartTag(); break;
    }
}

void TXmlScanner::ScanStartTag()
{
    const size_t nameEnd = NameEnd(pos_ + 1);
    name_ = text_.substr(pos_ + 1, nameEnd - pos_ - 1);
    size_t end = text_.size();
    bool empty = false;
    // ScanAttributes finds the end of the tag and tells whether it closed with "/>".
    ScanAttributes(nameEnd, text_.size(), end, empty);
    type_ = empty ? xpEmptyTag : xpStartTag;
    pos_ = end;
}

void TXmlScanner::ScanEndTag()
{
    const size_t nameEnd = NameEnd(pos_ + 2);
    name_ = text_.substr(pos_ + 2, nameEnd - pos_ - 2);
    type_ = xpEndTag;
    // Whatever stands between the name and the end of the tag is ignored.
    const size_t stop = text_.find_first_of("<>", nameEnd);
    if (stop == std::string_view::npos)
        pos_ = text_.size();
    else
        pos_ = text_[stop] == '>' ? stop + 1 : stop; // an unclosed end tag ends before the next "<"
}

// Takes the body as it stands, without decoding references, since comments and CDATA hold plain
// characters. Without a terminator the body runs to the end of the text.
void TXmlScanner::ScanDelimited(TXmlPartType type, size_t bodyStart, std::string_view terminator)
{
    type_ = type;
    const size_t close = text_.find(terminator, bodyStart);
    if (close == std::string_view::npos) {
        content_ = text_.substr(bodyStart);
        pos_ = text_.size();
    } else {
        content_ = text_.substr(bodyStart, close - bodyStart);
        pos_ = close + terminator.size();
    }
}

void TXmlScanner::ScanQuestion()
{
    const size_t nameEnd = NameEnd(pos_ + 2);
    name_ = text_.substr(pos_ + 2, nameEnd - pos_ - 2);
    const size_t close = text_.find("?>", nameEnd);
    const size_t bodyEnd = close == std::string_view::npos ? text_.size() : close;
    size_t bodyStart = nameEnd;
    // Stops at bodyEnd, so an instruction that holds only blanks gets an empty content.
    while (bodyStart < bodyEnd && IsBlank(text_[bodyStart]))
        ++bodyStart;
    content_ = text_.substr(bodyStart, bodyEnd - bodyStart);
    type_ = SameTextAscii(name_, "xml") ? xpDeclaration : xpProcessingInstruction;
    // A declaration offers its body twice, whole as content_ and split into attributes. The end
    // that ScanAttributes reports is not used, because "?>" decides where the part stops.
    if (type_ == xpDeclaration) {
        size_t unusedEnd;
        bool unusedEmpty;
        ScanAttributes(nameEnd, bodyEnd, unusedEnd, unusedEmpty);
    }
    pos_ = close == std::string_view::npos ? text_.size() : close + 2;
}

void TXmlScanner::ScanBang()
{
    const std::string_view rest = text_.substr(pos_ + 2);
    if (rest.starts_with("--")) {
        // The search starts behind the four characters of the opener, so its own dashes cannot
        // serve as the terminator: "<!-->" is still open.
        ScanDelimited(xpComment, pos_ + 4, "-->");
        return;
    }
    if (rest.starts_with("[CDATA[")) {
        ScanDelimited(xpCData, pos_ + 9, "]]>");
        return;
    }
    // A document-type part may hold an internal subset in brackets and quoted texts with ">" in them.
    const size_t nameEnd = NameEnd(pos_ + 2);
    name_ = text_.substr(pos_ + 2, nameEnd - pos_ - 2);
    type_ = xpDocType;
    int brackets = 0;
    char quote = 0;
    size_t i = nameEnd;
    for (; i < text_.size(); ++i) {
        const char c = text_[i];
        // Inside a quote only the same quote counts. In <!DOCTYPE a [<!ENTITY b "]>">]> the quoted
        // "]>" is passed over, the next ">" is still within the bracket, and the last one ends the
        // part.
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            ++brackets;
        } else if (c == ']' && brackets > 0) {
            --brackets;
        } else if (c == '>' && brackets == 0) {
            break;
        }
    }
    size_t bodyStart = nameEnd;
    while (bodyStart < i && IsBlank(text_[bodyStart]))
        ++bodyStart;
    content_ = text_.substr(bodyStart, i - bodyStart);
    // Steps over the ">" that ended the loop; an unclosed part takes the rest of the text.
    pos_ = i < text_.size() ? i + 1 : i;
}

// Reads attributes from from up to, but not including, to, and sets end and empty on every way
// out. Attributes are kept in source order, and repeated names are all kept.
void TXmlScanner::ScanAttributes(size_t from, size_t to, size_t& end, bool& empty)
{
    empty = false;
    size_t i = from;
    while (i < to) {
        const char c = text_[i];
        if (IsBlank(c)) {
            ++i;
            continue;
        }
        if (c == '>') {
            end = i + 1;
            return;
        }
        // A "/" closes the tag only with ">" right behind it; otherwise it is passed over as a
        // stray character.
        if (c == '/' && i + 1 < to && text_[i + 1] == '>') {
            empty = true;
            end = i + 2;
            return;
        }
        if (c == '<') {
            end = i; // an unclosed tag ends before the next markup
            return;
        }
        size_t nameEnd = i;
        while (nameEnd < to && IsLooseNameChar(text_[nameEnd]))
            ++nameEnd;
        // Stepping over the character is needed: no branch has used it, and the loop would stand
        // still.
        if (nameEnd == i) {
            ++i; // a stray "=", "/" or quote
            continue;
        }
        const std::string_view name = text_.substr(i, nameEnd - i);
        i = nameEnd;
        while (i < to && IsBlank(text_[i]))
            ++i;
        // A name without "=" gets an empty value. i already stands at the next name, so "b c=1"
        // gives b empty and c "1".
        if (i >= to || text_[i] != '=') {
            AddAttribute(name, {});
            continue;
        }
        ++i;
        while (i < to && IsBlank(text_[i]))
            ++i;
        size_t valueStart = i, valueEnd;
        if (i < to && (text_[i] == '"' || text_[i] == '\'')) {
            valueStart = i + 1;
            // Cutting the view at to limits the search, and as the cut view still begins at 0, the
            // result is a position in text_.
            valueEnd = text_.substr(0, to).find(text_[i], valueStart);
            if (valueEnd == std::string_view::npos) {
                // No closing quote anywhere: the value runs to the end of the tag.
                valueEnd = text_.substr(0, to).find('>', valueStart);
                if (valueEnd == std::string_view::npos)
                    valueEnd = to;
                // i stays on the ">", so the next round of the loop sees it and ends the tag.
                i = valueEnd;
            } else {
                i = valueEnd + 1;
            }
        } else {
            // An unquoted value ends at a blank or an angle bracket, so "/" and "=" belong to it:
            // b=x/y gives "x/y".
            while (i < to && !IsBlank(text_[i]) && text_[i] != '>' && text_[i] != '<')
                ++i;
            valueEnd = i;
        }
        AddAttribute(name, text_.substr(valueStart, valueEnd - valueStart));
    }
    // The limit came before any closing mark, so everything up to it belongs to the tag.
    end = to;
}

// Values are stored as a position and a length because decoded_ may move its characters as later
// attributes are added, which would break a view taken now.
void TXmlScanner::AddAttribute(std::string_view name, std::string_view value)
{
    if (options_.DecodeEntities && value.find('&') != std::string_view::npos) {
        const size_t start = decoded_.size();
        AppendDecodedXml(decoded_, value);
        attributes_.push_back({name, start, decoded_.size() - start, true});
    } else {
        // An attribute without "=" passes a view with no data pointer, which cannot be measured
        // against text_, so an empty value is placed at 0.
        const size_t start = value.empty() ? 0 : size_t(value.data() - text_.data());
        attributes_.push_back({name, start, value.size(), false});
    }
}
