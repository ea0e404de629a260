/*
 * Prepares the text and the addresses of a browser preview by plain searches, without parsing the
 * HTML. The three functions do not call each other: one takes a server address out of a comment,
 * one turns a folder into a URL, and the last writes an address into the text as its base element.
 */
#include "preview_text.h"
#include "platform/codepage.h"
#include "platform/strutil.h"
#include "platform/xml_scanner.h"
#include <QUrl>

std::string EsiLocalhostAddress(std::string_view text)
{
    static constexpr std::string_view kOpen = "<!--esi", kKey = "localhost=";
    for (size_t at = text.find(kOpen); at != std::string_view::npos; at = text.find(kOpen, at + 1)) {
        const size_t close = text.find('>', at);
        const std::string_view comment =
            text.substr(at, close == std::string_view::npos ? std::string_view::npos : close - at + 1);
        const size_t key = comment.find(kKey);
        if (key == std::string_view::npos)
            continue;
        std::string_view value = comment.substr(key + kKey.size());
        if (!value.empty() && value.front() == '"') {
            value.remove_prefix(1);
            // Without a closing quote find gives npos, and the rest of the comment is taken.
            return std::string(value.substr(0, value.find('"')));
        }
        // For "localhost=srv-->" this leaves "srv--", and the next step makes it "srv".
        value = value.substr(0, value.find('>'));
        // The comment's own "--" of "-->" is no part of the address.
        if (value.ends_with("--"))
            value.remove_suffix(2);
        return std::string(value.substr(0, value.find(' ')));
    }
    return {};
}

std::string FolderFileURL(const std::string& folder)
{
    if (folder.empty())
        return {};
    std::string path = folder;
    if (path.back() != '/')
        path += '/';
    // Without the trailing slash a browser would resolve relative links against the parent folder.
    return QStringToBytes(QUrl::fromLocalFile(BytesToQString(path)).toString(QUrl::FullyEncoded));
}

std::string WithBaseElement(std::string_view text, std::string_view href)
{
    const std::string element = "<base href=\"" + EscapeXmlText(href) + "\" />";
    // ASCII lowering keeps every offset, so positions found in it are positions in text.
    const std::string lower = LowerCaseAscii(text);
    std::string out(text);
    const size_t base = lower.find("<base ");
    if (base == std::string::npos) {
        const size_t head = lower.find("<head>");
        if (head != std::string::npos)
            out.insert(head + 6, element);
        return out;
    }
    const size_t close = lower.find('>', base + 1);
    const size_t next = lower.find('<', base + 1);
    if (close == std::string::npos && next == std::string::npos)
        return out;
    // A missing position is npos, the largest value, so the comparison also holds when only one
    // was found. In "<base href=x<p>" the "<" of "<p>" comes first and is kept.
    const size_t end = next < close ? next : close + 1;
    out.replace(base, end - base, element);
    return out;
}
