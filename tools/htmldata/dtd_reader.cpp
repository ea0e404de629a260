/*
 * Reads SGML DTD text into a list of elements with their attributes. Parse walks the text and
 * passes each declaration to Declaration, which stores parameter entities through Entity or turns
 * the body into tokens for ElementDecl and AttlistDecl; marked sections and entity references lead
 * back into Parse. An entity must be declared before the text that refers to it, as a reference is
 * looked up when it is met. Entities and elements are kept from one ReadFile to the next, so the
 * first declaration of an entity or attribute also holds across files.
 */
#include "dtd_reader.h"
#include "platform/safe_file.h"
#include "platform/strutil.h"
#include <stdexcept>

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsDelimiter(char c)
{
    return IsSpace(c) || c == '(' || c == ')' || c == '|' || c == ',' || c == '&' || c == '"' || c == '\'' || c == '%' ||
           c == ';';
}

// The declaration body from pos (after "<!") to its ">", outside quotes and "--" comments; pos ends behind ">".
std::string DeclarationBody(const std::string& text, size_t& pos)
{
    std::string body;
    bool comment = false;
    while (pos < text.size()) {
        const char c = text[pos];
        // A ">" or a quote inside a comment must not count. The space put in for each "--" keeps
        // words apart: "a--x--b" becomes "a", two spaces and "b".
        if (text.compare(pos, 2, "--") == 0) {
            comment = !comment;
            pos += 2;
            body += ' ';
            continue;
        }
        if (comment) {
            ++pos;
            continue;
        }
        if (c == '>') {
            ++pos;
            return body;
        }
        // A literal is copied whole with its quotes, so that a ">" or "--" in it neither ends the
        // declaration nor starts a comment.
        if (c == '"' || c == '\'') {
            const size_t close = text.find(c, pos + 1);
            if (close == std::string::npos)
                throw std::runtime_error("unclosed literal in a declaration");
            body.append(text, pos, close - pos + 1);
            pos = close + 1;
            continue;
        }
        body += c;
        ++pos;
    }
    throw std::runtime_error("unclosed declaration");
}

} // namespace

void TDtdReader::ReadFile(const std::string& path)
{
    Parse(ReadWholeFile(path), 0);
}

void TDtdReader::Parse(const std::string& text, int depth)
{
    // An entity that refers to itself would recurse without end; the limit turns that into an
    // error.
    if (depth > 16)
        throw std::runtime_error("entities nested too deeply");
    size_t pos = 0;
    while (pos < text.size()) {
        // This test must come before the one for "<!", which would match a marked section too.
        if (text.compare(pos, 3, "<![") == 0) {
            pos = MarkedSection(text, pos + 3, depth);
        } else if (text.compare(pos, 2, "<!") == 0) {
            pos += 2;
            Declaration(DeclarationBody(text, pos), depth);
        } else if (text.compare(pos, 2, "<?") == 0) {
            const size_t end = text.find("?>", pos);
            pos = end == std::string::npos ? text.size() : end + 2;
        } else if (text[pos] == '%') {
            const size_t semi = text.find_first_of("; \t\r\n", pos + 1);
            const std::string name = text.substr(pos + 1, semi - pos - 1);
            // A reference may also end at a blank or a line end; only a ";" is consumed with it.
            pos = semi == std::string::npos ? text.size() : semi + (text[semi] == ';');
            // An external entity is read only when publicFiles_ maps its public identifier to a
            // file; otherwise the reference is skipped, as is one to an undeclared name.
            if (auto ext = externalEntities_.find(name); ext != externalEntities_.end()) {
                if (auto file = publicFiles_.find(ext->second); file != publicFiles_.end())
                    Parse(ReadWholeFile(file->second), depth + 1);
            } else if (auto it = entities_.find(name); it != entities_.end()) {
                Parse(it->second, depth + 1);
            }
        } else {
            ++pos;
        }
    }
}

size_t TDtdReader::MarkedSection(const std::string& text, size_t pos, int depth)
{
    const size_t open = text.find('[', pos);
    if (open == std::string::npos)
        throw std::runtime_error("marked section without \"[\"");
    // The keyword may come from an entity, so it is tokenized: when the text of entity A is
    // "INCLUDE", a section opened with "<![%A;[" is parsed. With another keyword, or none, the
    // content is passed over.
    std::vector<TToken> keyword;
    Tokenize(text.substr(pos, open - pos), "", keyword, depth);
    // The section's end, with sections inside it counted.
    size_t at = open + 1, end = std::string::npos;
    for (int nesting = 1; nesting > 0;) {
        // npos is larger than any position, so the close is taken when no further "<![" follows.
        // In "<![A[x<![B[y]]>z]]>" nesting goes 1, 2, 1, 0 and end rests on the last "]]>".
        const size_t nextOpen = text.find("<![", at), nextClose = text.find("]]>", at);
        if (nextClose == std::string::npos)
            throw std::runtime_error("unclosed marked section");
        if (nextOpen < nextClose) {
            ++nesting;
            at = nextOpen + 3;
        } else {
            --nesting;
            end = nextClose;
            at = nextClose + 3;
        }
    }
    if (!keyword.empty() && keyword.front().Text == "INCLUDE")
        Parse(text.substr(open + 1, end - open - 1), depth + 1);
    return at;
}

// Splits text into words, single delimiters and literals without their quotes, and puts the tokens
// of a referenced entity in place of the reference. origin names the entity whose text is being
// split and is empty for the declaration's own text.
void TDtdReader::Tokenize(const std::string& text, const std::string& origin, std::vector<TToken>& out, int depth) const
{
    if (depth > 32)
        throw std::runtime_error("entities nested too deeply");
    const size_t start = out.size();
    size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (IsSpace(c)) {
            ++pos;
        } else if (text.compare(pos, 2, "--") == 0) {
            // Comments of SGML declarations also stand inside entity texts.
            const size_t close = text.find("--", pos + 2);
            pos = close == std::string::npos ? text.size() : close + 2;
        } else if (c == '"' || c == '\'') {
            const size_t close = text.find(c, pos + 1);
            out.push_back({text.substr(pos + 1, close - pos - 1), origin, false, true});
            // A "%" before a blank is no reference and becomes a plain delimiter token. A
            // reference to a name not in entities_ adds no tokens.
            pos = close == std::string::npos ? text.size() : close + 1;
        } else if (c == '%' && pos + 1 < text.size() && !IsSpace(text[pos + 1])) {
            size_t end = pos + 1;
            while (end < text.size() && !IsDelimiter(text[end]))
                ++end;
            const std::string name = text.substr(pos + 1, end - pos - 1);
            pos = end < text.size() && text[end] == ';' ? end + 1 : end;
            if (auto it = entities_.find(name); it != entities_.end())
                Tokenize(it->second, name, out, depth + 1);
        } else if (IsDelimiter(c)) {
            out.push_back({std::string(1, c), origin});
            ++pos;
        } else {
            size_t end = pos;
            while (end < text.size() && !IsDelimiter(text[end]))
                ++end;
            out.push_back({text.substr(pos, end - pos), origin});
            pos = end;
        }
    }
    // Marks where an entity's text begins, so that AttlistDecl can recognise a value list supplied
    // by an entity. If the first token came from a nested entity, it keeps the inner name as its
    // origin.
    if (out.size() > start && !origin.empty())
        out[start].First = true;
}

void TDtdReader::Declaration(const std::string& body, int depth)
{
    size_t pos = 0;
    while (pos < body.size() && IsSpace(body[pos]))
        ++pos;
    size_t end = pos;
    while (end < body.size() && !IsSpace(body[end]))
        ++end;
    const std::string keyword = body.substr(pos, end - pos);
    const std::string rest = body.substr(end);
    if (keyword == "ENTITY") {
        // Entity texts are kept as written and expanded where they are used.
        std::vector<TToken> raw;
        size_t p = 0;
        while (p < rest.size()) {
            if (IsSpace(rest[p])) {
                ++p;
            } else if (rest[p] == '"' || rest[p] == '\'') {
                const size_t close = rest.find(rest[p], p + 1);
                raw.push_back({rest.substr(p + 1, close - p - 1), "", false, true});
                p = close == std::string::npos ? rest.size() : close + 1;
            } else {
                size_t e = p;
                while (e < rest.size() && !IsSpace(rest[e]) && rest[e] != '"' && rest[e] != '\'')
                    ++e;
                raw.push_back({rest.substr(p, e - p), "", false, false});
                p = e;
            }
        }
        Entity(raw);
        return;
    }
    // A plain comment declaration ends here too: its body is blank and its keyword empty.
    if (keyword != "ELEMENT" && keyword != "ATTLIST")
        return;
    std::vector<TToken> tokens;
    Tokenize(rest, "", tokens, depth);
    if (keyword == "ELEMENT")
        ElementDecl(tokens);
    else
        AttlistDecl(tokens);
}

void TDtdReader::Entity(const std::vector<TToken>& raw)
{
    // Only parameter entities matter here; the first declaration of a name holds.
    if (raw.size() < 3 || raw[0].Text != "%")
        return;
    const std::string& name = raw[1].Text;
    if (entities_.count(name) || externalEntities_.count(name))
        return;
    // For an entity A with the text "x", raw holds "%", "A" and the quoted x. After PUBLIC, raw[3]
    // is the public identifier that Parse looks up in publicFiles_.
    if (raw[2].Quoted)
        entities_[name] = raw[2].Text;
    else if (raw[2].Text == "PUBLIC" && raw.size() > 3)
        externalEntities_[name] = raw[3].Text;
}

// Takes one name or a group in parentheses, in lower case, and leaves i behind it: "(TH|TD) x"
// gives th and td, with i going from 0 to 5, the index of x.
std::vector<std::string> TDtdReader::Names(const std::vector<TToken>& tokens, size_t& i) const
{
    std::vector<std::string> names;
    if (i < tokens.size() && tokens[i].Text == "(") {
        for (++i; i < tokens.size() && tokens[i].Text != ")"; ++i)
            if (tokens[i].Text != "|" && tokens[i].Text != "," && tokens[i].Text != "&")
                names.push_back(LowerCaseAscii(tokens[i].Text));
        ++i;
    } else if (i < tokens.size()) {
        names.push_back(LowerCaseAscii(tokens[i++].Text));
    }
    return names;
}

TDtdElement& TDtdReader::ElementNamed(const std::string& name)
{
    // The comparison is exact, so callers pass names in lower case, as Names returns them.
    for (TDtdElement& e : elements_)
        if (e.Name == name)
            return e;
    elements_.push_back({name, {}});
    return elements_.back();
}

void TDtdReader::ElementDecl(const std::vector<TToken>& tokens)
{
    size_t i = 0;
    // An element is entered even if no attribute list ever follows; the content model behind the
    // names is not read.
    for (const std::string& name : Names(tokens, i))
        ElementNamed(name);
}

void TDtdReader::AttlistDecl(const std::vector<TToken>& tokens)
{
    size_t i = 0;
    const std::vector<std::string> names = Names(tokens, i);
    std::vector<TDtdAttribute> attributes;
    while (i < tokens.size()) {
        TDtdAttribute a;
        a.Name = LowerCaseAscii(tokens[i++].Text);
        if (i >= tokens.size())
            throw std::runtime_error("attribute " + a.Name + " without a type");
        if (tokens[i].Text == "NOTATION")
            ++i;
        if (i < tokens.size() && tokens[i].Text == "(") {
            // First is set only when the "(" opens an entity's text: if B stands for
            // "(left|right)", "%B;" makes ValuesEntity "B", while a list written out in the
            // declaration leaves it unset.
            if (tokens[i].First)
                a.ValuesEntity = tokens[i].Origin;
            for (++i; i < tokens.size() && tokens[i].Text != ")"; ++i)
                if (tokens[i].Text != "|" && tokens[i].Text != "," && tokens[i].Text != "&")
                    a.Values.push_back(LowerCaseAscii(tokens[i].Text));
            ++i;
        } else if (i < tokens.size()) {
            a.Type = tokens[i].Text;
            a.TypeEntity = tokens[i].Origin;
            ++i;
        }
        // #FIXED is followed by its value, so two tokens are skipped instead of one; this puts i
        // on the next attribute's name.
        if (i < tokens.size() && tokens[i].Text == "#FIXED")
            i += 2;
        else if (i < tokens.size())
            ++i; // #IMPLIED, #REQUIRED or a default value
        attributes.push_back(std::move(a));
    }
    for (const std::string& name : names) {
        TDtdElement& element = ElementNamed(name);
        // An attribute the element already has stays as first declared. A name repeated within one
        // list is caught too, since each added attribute is seen by the next search.
        for (const TDtdAttribute& a : attributes) {
            bool known = false;
            for (const TDtdAttribute& b : element.Attributes)
                known |= b.Name == a.Name;
            if (!known)
                element.Attributes.push_back(a);
        }
    }
}
