// A plain step-by-step tag decoder and encoder without our fixes (quotes, blanks around "=", a "/" in a
// value, empty attributes, the value rule after the definition), to show where ours differs and that
// both write the same bytes on plain tags.
#pragma once
#include "platform/strutil.h"
#include <string>
#include <vector>

namespace plain {

// One attribute as decoded. With Boolean set, Value holds "true" or "false" and not the text of
// the tag; otherwise it is the text after "=" without its enclosing double quotes.
struct Param {
    std::string Name, Value;
    bool Boolean = false;
};
struct Tag {
    std::string Name;
    bool Empty = false, Close = false;
    std::vector<Param> Params;
};

// Turns line breaks into blanks, then keeps one blank of each run, inside quoted values too: "a
// b\r\nc" becomes "a b c".
inline std::string Collapse(std::string s)
{
    for (char& c : s)
        if (c == '\r' || c == '\n')
            c = ' ';
    std::string out;
    for (char c : s)
        if (!(c == ' ' && !out.empty() && out.back() == ' '))
            out += c;
    return Trim(out);
}

inline Tag Decode(std::string s)
{
    Tag t;
    if (s.empty())
        return t;
    // The ends are stripped before blanks are collapsed, so a "/" in front of ">" is the last
    // character when it is tested below. A text cut off at "<" loses that character as well.
    if (!s.empty() && s.front() == '<') s.erase(0, 1);
    if (!s.empty() && s.back() == '<') s.pop_back();
    if (!s.empty() && s.back() == '>') s.pop_back();
    s = Collapse(s);
    // Any final "/" counts as the end of an empty tag, even one that ends a value: "<a href=x/>"
    // gives href=x and Empty.
    if (!s.empty() && s.back() == '/') { s.pop_back(); t.Empty = true; }
    if (!s.empty() && s.front() == '/') { s.erase(0, 1); t.Close = true; s = Trim(s); }
    // "!--" has to be tested before "!", which is a prefix of it. Clearing s drops the content of
    // these blocks, so they get a fixed name and no attributes.
    if (s.rfind("!--", 0) == 0) { t.Name = "!-- --"; s.clear(); }
    else if (s.rfind("!", 0) == 0) { t.Name = "! ..."; s.clear(); }
    else if (s.rfind("?", 0) == 0) { t.Name = "? php ?"; s.clear(); }
    else if (s.rfind("%", 0) == 0) { t.Name = "% asp %"; s.clear(); }
    if (!s.empty()) {
        const size_t blank = s.find(' ');
        if (blank == std::string::npos) { t.Name = s; s.clear(); }
        else { t.Name = Trim(s.substr(0, blank)); s = s.substr(blank + 1); }
        s = Trim(s);
    }
    while (!t.Close && !s.empty()) {
        // The added blank makes sure that b is always found, so the last word ends like the ones
        // before it.
        s += ' ';
        const size_t b = s.find(' '), q = s.find('=');
        std::string attr;
        // A blank before the next "=" ends the attribute at that blank. In "width = "50"" this
        // gives a bare width first, and then a nameless attribute with the value 50.
        if (q != std::string::npos && b < q) {
            attr = s.substr(0, b);
            s = s.substr(b + 1);
        } else {
            if (q != std::string::npos) {
                attr = s.substr(0, q + 1);
                s = s.substr(q + 1);
            }
            s = Trim(s);
            // Takes the value from s up to (and drops) the next blank, or the rest.
            const auto toBlank = [&] {
                const size_t end = s.find(' ');
                attr += s.substr(0, end);
                s = end == std::string::npos ? "" : s.substr(end + 1);
            };
            if (!s.empty() && s.front() == '"') {
                attr += '"';
                s.erase(0, 1);
                const size_t nq = s.find('"'), ne = s.find('=');
                // A "=" ahead of the closing quote cuts the value at the next blank: title="x = y"
                // yields "x", and "= y"" is left for the next round. With no closing quote nq is
                // npos, so any "=" counts as being ahead of it.
                if (ne != std::string::npos && ne < nq) {
                    toBlank();
                } else if (nq != std::string::npos) {
                    attr += s.substr(0, nq + 1);
                    s = s.substr(nq + 1);
                } else {
                    attr += s;
                    s.clear();
                }
            } else {
                toBlank();
            }
        }
        attr = Trim(attr);
        Param p;
        const size_t eq = attr.find('=');
        if (eq == std::string::npos) {
            p.Name = p.Value = attr;
            p.Boolean = true;
        } else {
            p.Name = attr.substr(0, eq);
            p.Value = Trim(attr.substr(eq + 1));
            if (!p.Value.empty() && p.Value.front() == '"') {
                p.Value.erase(0, 1);
                // Removes the closing quote only if it is the sole quote left; with another one
                // inside, the value keeps them all.
                if (!p.Value.empty() && p.Value.find('"') == p.Value.size() - 1)
                    p.Value.pop_back();
            }
            // A value equal to the name, ignoring case, also makes a Boolean: checked="CHECKED"
            // does, and so does name="name" on a meta tag.
            p.Boolean = SameTextAscii(p.Name, p.Value);
        }
        if (p.Boolean)
            p.Value = SameTextAscii(p.Value, "true") || SameTextAscii(p.Value, p.Name) ? "true" : "false";
        t.Params.push_back(p);
        // Needed before the next round: a leading blank would be found at position 0 and give an
        // attribute without name or value.
        s = Trim(s);
    }
    return t;
}

// Writes values in double quotes with nothing escaped, so a value b" comes out as "b"". Empty
// values and Booleans that are false are left out, and a true Boolean is name="name" or the bare
// name, depending on longBool.
inline std::string Encode(const Tag& t, bool longBool)
{
    std::string out = t.Close ? "</" : "<";
    out += t.Name;
    for (const Param& p : t.Params) {
        if (p.Boolean) {
            if (p.Value.empty() || p.Value == "false")
                continue;
            out += longBool ? ' ' + p.Name + "=\"" + p.Name + '"' : ' ' + p.Name;
        } else if (!p.Value.empty()) {
            out += ' ' + p.Name + "=\"" + p.Value + '"';
        }
    }
    return out + (t.Empty ? " />" : ">");
}

} // namespace plain
