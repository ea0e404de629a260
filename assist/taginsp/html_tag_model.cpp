#include "html_tag_model.h"
#include "platform/strutil.h"
#include <algorithm>
#include <vector>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

size_t SkipBlanks(std::string_view s, size_t pos)
{
    while (pos < s.size() && IsBlank(s[pos]))
        ++pos;
    return pos;
}

std::string_view TrimView(std::string_view s)
{
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return s;
}

// Comments, declarations, PHP and ASP blocks are named by their kind; nothing of them is read.
bool SpecialName(std::string_view s, std::string& name)
{
    if (s.substr(0, 3) == "!--")
        name = "!-- --";
    else if (s.substr(0, 1) == "!")
        name = "! ...";
    else if (s.substr(0, 1) == "?")
        name = "? php ?";
    else if (s.substr(0, 1) == "%")
        name = "% asp %";
    else
        return false;
    return true;
}

// Marks the tag read-only for code met in it; code explains it better than a cut.
void NoteReadOnly(THTMLDecodedTag& tag, THTMLReadOnlyReason reason)
{
    tag.ReadOnly = true;
    if (tag.Reason == THTMLReadOnlyReason::None || tag.Reason == THTMLReadOnlyReason::Incomplete)
        tag.Reason = reason;
}

// The position after the character at pos, or after the PHP or template block that starts there (the
// end of s when it is not closed): such a block is read as one piece, whatever quotes or blanks it holds.
size_t SkipCode(std::string_view s, size_t pos, THTMLDecodedTag& tag)
{
    if (pos + 1 < s.size()) {
        const char a = s[pos], b = s[pos + 1];
        std::string_view close;
        THTMLReadOnlyReason reason = THTMLReadOnlyReason::TemplateCode;
        if (a == '<' && b == '?') {
            close = "?>";
            reason = THTMLReadOnlyReason::PHPCode;
        } else if (a == '{' && (b == '{' || b == '%' || b == '#')) {
            close = b == '{' ? "}}" : b == '%' ? "%}" : "#}";
        }
        if (!close.empty()) {
            NoteReadOnly(tag, reason);
            const size_t end = s.find(close, pos + 2);
            return end == std::string_view::npos ? s.size() : end + close.size();
        }
    }
    return pos + 1;
}

bool CodeStartsAt(std::string_view s, size_t pos)
{
    return pos + 1 < s.size() && ((s[pos] == '<' && s[pos + 1] == '?') ||
                                  (s[pos] == '{' && (s[pos + 1] == '{' || s[pos + 1] == '%' || s[pos + 1] == '#')));
}

// A value in quotes from the quote at pos: it runs to its matching quote; left open, the tag is cut.
std::string QuotedValueAt(std::string_view s, size_t& pos, THTMLDecodedTag& tag)
{
    const char quote = s[pos];
    size_t i = pos + 1;
    while (i < s.size() && s[i] != quote)
        i = SkipCode(s, i, tag);
    if (i >= s.size()) {
        NoteReadOnly(tag, THTMLReadOnlyReason::Incomplete);
        const std::string value(s.substr(pos + 1));
        pos = s.size();
        return value;
    }
    const std::string value(s.substr(pos + 1, i - pos - 1));
    pos = i + 1;
    return value;
}

// One attribute at pos (not a blank) of s, which stands at base in the tag text; false at the "/" that
// ends an empty tag.
bool ReadParam(std::string_view s, size_t base, size_t& pos, THTMLDecodedTag& tag)
{
    const size_t n = s.size();
    if (s[pos] == '/' && pos + 1 == n) {
        tag.EmptyTag = true;
        pos = n;
        return false;
    }
    const size_t start = pos;
    THTMLParamCollectionItem param;
    param.Written = true;
    param.Start = int32_t(base + start);
    // A block standing where an attribute would is shown as one, named by its text.
    if (CodeStartsAt(s, pos)) {
        pos = SkipCode(s, pos, tag);
        param.Name = std::string(s.substr(start, pos - start));
        param.End = int32_t(base + pos);
        tag.InsertAt = size_t(param.End);
        tag.Params.Add() = std::move(param);
        return true;
    }
    // A block right after a name is a piece of its own ({% if %}checked{% endif %}).
    while (pos < n && !IsBlank(s[pos]) && s[pos] != '=' && !CodeStartsAt(s, pos))
        ++pos;
    param.Name = std::string(s.substr(start, pos - start));
    const size_t afterName = pos;
    pos = SkipBlanks(s, pos);
    if (pos < n && s[pos] == '=') {
        pos = SkipBlanks(s, pos + 1);
        const size_t valueStart = pos;
        if (pos < n && (s[pos] == '"' || s[pos] == '\'')) {
            param.Quote = s[pos];
            if (!tag.Quote)
                tag.Quote = param.Quote;
            param.Value = QuotedValueAt(s, pos, tag);
        } else {
            while (pos < n && !IsBlank(s[pos]))
                pos = SkipCode(s, pos, tag);
            param.Value = std::string(s.substr(valueStart, pos - valueStart));
        }
        param.ValueStart = int32_t(base + valueStart);
        param.ValueEnd = int32_t(base + pos);
        param.Kind = !param.Name.empty() && SameTextAscii(param.Name, param.Value) ? THTMLParamKind::Boolean
                                                                                  : THTMLParamKind::Text;
    } else {
        pos = afterName;
        if (pos == n && param.Name.size() > 1 && param.Name.back() == '/') {
            param.Name.pop_back();
            tag.EmptyTag = true;
            --pos;
        }
        param.Value = param.Name;
        param.Kind = THTMLParamKind::Boolean;
    }
    param.End = int32_t(base + pos);
    if (pos < afterName)
        pos = afterName;
    tag.InsertAt = size_t(param.End);
    tag.Params.Add() = std::move(param);
    return true;
}

// quote around the value; without fixed the other quote when the value holds this one and not that.
std::string QuotedValue(const std::string& value, char quote = '"', bool fixed = false)
{
    const char other = quote == '"' ? '\'' : '"';
    if (value.find(quote) == std::string::npos)
        return quote + value + quote;
    if (!fixed && value.find(other) == std::string::npos)
        return other + value + other;
    const char* reference = quote == '"' ? "&quot;" : "&#39;";
    std::string out(1, quote);
    for (char c : value)
        out += c == quote ? std::string(reference) : std::string(1, c);
    return out + quote;
}

std::string WithReferences(const std::string& value, char c, const std::string& reference)
{
    std::string out;
    for (char v : value)
        out += v == c ? reference : std::string(1, v);
    return out;
}

// A value that reads back without quotes.
bool SafeUnquoted(const std::string& value)
{
    if (value.empty())
        return false;
    for (char c : value)
        if (IsBlank(c) || c == '"' || c == '\'' || c == '=' || c == '<' || c == '>' || c == '`')
            return false;
    return true;
}

// The attribute texts of a full writing, each with the neighbours' needs taken into account.
std::vector<std::string> ParamTexts(bool emptyTag, const THTMLParamCollection& params, bool longBool, char quote,
                                    bool fixedQuote)
{
    std::vector<std::string> texts;
    int last = -1;
    for (int i = 0; i < params.Count(); ++i) {
        // A bare name followed by a nameless value would read back as that name's value, and one
        // ending in "/" as the end of an empty tag.
        const std::string& paramName = params.GetItem(i).Name;
        const bool nextNameless = i + 1 < params.Count() && params.GetItem(i + 1).Name.empty();
        const bool slashEnd = !paramName.empty() && paramName.back() == '/';
        texts.push_back(ParamText(params.GetItem(i), longBool || nextNameless || slashEnd, quote, fixedQuote));
        if (!texts.back().empty())
            last = i;
    }
    // The reader trims control characters and blanks in front of ">": a bare name that ends in one
    // and is written last takes its value.
    if (last >= 0 && !emptyTag && texts[size_t(last)] == ' ' + params.GetItem(last).Name &&
        static_cast<unsigned char>(texts[size_t(last)].back()) <= ' ')
        texts[size_t(last)] = ParamText(params.GetItem(last), true, quote, fixedQuote);
    return texts;
}

} // namespace

int THTMLParamCollection::FindByName(std::string_view name) const
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (SameTextAscii(items_[i].Name, name))
            return int(i);
    return -1;
}

THTMLDecodedTag DecodeHTMLTag(std::string_view text)
{
    THTMLDecodedTag tag;
    std::string_view s = text;
    if (!s.empty() && s.front() == '<')
        s.remove_prefix(1);
    if (!s.empty() && s.back() == '<') {
        s.remove_suffix(1);
        NoteReadOnly(tag, THTMLReadOnlyReason::Incomplete);
    }
    if (!s.empty() && s.back() == '>')
        s.remove_suffix(1);
    s = TrimView(s);
    if (!s.empty() && s.front() == '/') {
        tag.CloseTag = true;
        s = TrimView(s.substr(1));
    }
    if (SpecialName(s, tag.Name)) {
        NoteReadOnly(tag, THTMLReadOnlyReason::Block);
        return tag;
    }
    const size_t base = size_t(s.data() - text.data());
    // The name ends at any control character too, as trimming does, so a written name reads back.
    size_t pos = 0;
    while (pos < s.size() && static_cast<unsigned char>(s[pos]) > ' ')
        ++pos;
    tag.Name = std::string(s.substr(0, pos));
    // A name ending in "/" could not be written back, so its closing "/"s always end an empty tag.
    while (tag.Name.size() > 1 && tag.Name.back() == '/') {
        tag.Name.pop_back();
        tag.EmptyTag = true;
    }
    tag.InsertAt = base + tag.Name.size();
    if (tag.CloseTag) {
        // A closing tag has no attributes.
        if (s.size() > 1 && s.back() == '/')
            tag.EmptyTag = true;
        return tag;
    }
    for (pos = SkipBlanks(s, pos); pos < s.size(); pos = SkipBlanks(s, pos))
        if (!ReadParam(s, base, pos, tag))
            break;
    return tag;
}

std::string BooleanParamValue(const std::string& name, const std::string& value)
{
    return SameTextAscii(value, "true") || SameTextAscii(value, name) ? "true" : "false";
}

std::string ParamText(const THTMLParamCollectionItem& param, bool longBool, char quote, bool fixedQuote)
{
    if (param.Kind == THTMLParamKind::Boolean) {
        if (param.Value.empty() || param.Value == "false")
            return {};
        if (!param.WrittenValue.empty())
            return ' ' + param.Name + '=' + QuotedValue(param.WrittenValue, quote, fixedQuote);
        if (!longBool)
            return ' ' + param.Name;
        // A name holding both quotes can't be its own quoted value; unquoted it reads back unless it
        // opens with a quote, and then only the bare name is left.
        const bool bothQuotes = param.Name.find('"') != std::string::npos && param.Name.find('\'') != std::string::npos;
        if (!bothQuotes)
            return ' ' + param.Name + '=' + QuotedValue(param.Name, quote, false);
        if (param.Name.front() != '"' && param.Name.front() != '\'')
            return ' ' + param.Name + '=' + param.Name;
        return ' ' + param.Name;
    }
    if (param.Value.empty())
        return param.Written ? ' ' + param.Name + '=' + quote + quote : std::string();
    return ' ' + param.Name + '=' + QuotedValue(param.Value, quote, fixedQuote);
}

std::string EncodeHTMLTag(const std::string& name, bool emptyTag, bool closeTag, const THTMLParamCollection& params,
                          bool longBool)
{
    std::string out = closeTag ? "</" : "<";
    out += name;
    for (const std::string& text : ParamTexts(emptyTag, params, longBool, '"', false))
        out += text;
    out += emptyTag ? " />" : ">";
    return out;
}

bool THTMLTagModel::SetHTMLTagStr(const std::string& text)
{
    if (text == tagStr_)
        return false;
    tagStr_ = text;
    Decode();
    return true;
}

std::string THTMLTagModel::Caption() const
{
    return std::string("<") + (closeTag_ ? "/" : "") + title_ + (emptyTag_ ? " /" : "") + ">";
}

void THTMLTagModel::LoadTagDefinitions(const std::string& path)
{
    try {
        tagDefs_.LoadFromFile(path);
    } catch (const EXMLDataError&) {
        tagDefs_.Clear();
        throw;
    }
}

void THTMLTagModel::LoadListDefinitions(const std::string& path)
{
    try {
        listDefs_.LoadFromFile(path);
    } catch (const EXMLDataError&) {
        listDefs_.Clear();
        throw;
    }
}

void THTMLTagModel::Decode()
{
    THTMLDecodedTag tag = DecodeHTMLTag(tagStr_);
    title_ = std::move(tag.Name);
    emptyTag_ = tag.EmptyTag;
    closeTag_ = tag.CloseTag;
    readOnly_ = tag.ReadOnly;
    reason_ = tag.Reason;
    source_ = tagStr_;
    insertAt_ = std::min(tag.InsertAt, source_.size());
    tagQuote_ = tag.Quote;
    params_ = std::move(tag.Params);
    Merge();
}

void THTMLTagModel::Merge()
{
    if (closeTag_)
        return;
    if (const THTMLDefCollectionItem* def = tagDefs_.FindByTitle(title_)) {
        title_ = def->Title;
        for (const std::string& line : def->Definition()) {
            const THTMLDefLine d = ParseDefLine(line);
            bool found = false;
            for (int i = 0; i < params_.Count(); ++i) {
                THTMLParamCollectionItem& p = params_.GetItem(i);
                if (!SameTextAscii(p.Name, d.Name))
                    continue;
                p.Name = d.Name;
                p.Kind = d.Type.Kind;
                p.ListName = d.Type.ListName;
                p.DialogName = d.Type.DialogName;
                found = true;
            }
            if (!found) {
                THTMLParamCollectionItem& p = params_.Add();
                p.Name = d.Name;
                p.Kind = d.Type.Kind;
                p.ListName = d.Type.ListName;
                p.DialogName = d.Type.DialogName;
            }
        }
    }
    // The kind is final only now: a value that equals its name under a text definition stays as it is.
    for (int i = 0; i < params_.Count(); ++i) {
        THTMLParamCollectionItem& p = params_.GetItem(i);
        if (p.Kind != THTMLParamKind::Boolean)
            continue;
        const std::string value = BooleanParamValue(p.Name, p.Value);
        // Any other written value sets the attribute too; the value rule alone would drop it.
        if (value == "false" && p.Written && !p.Value.empty() && p.Value != "false") {
            p.WrittenValue = p.Value;
            p.Value = "true";
        } else {
            p.Value = value;
        }
    }
}

std::vector<int> THTMLTagModel::DisplayOrder() const
{
    std::vector<int> order;
    if (closeTag_)
        return order;
    for (int i = 0; i < params_.Count(); ++i)
        order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return CompareTextAscii(params_.GetItem(a).Name, params_.GetItem(b).Name) < 0;
    });
    return order;
}

std::vector<std::string> THTMLTagModel::Choices(const THTMLParamCollectionItem& param) const
{
    for (int i = 0; i < listDefs_.Count(); ++i)
        if (listDefs_.GetItem(i).Title == param.ListName)
            return listDefs_.GetItem(i).Definition();
    return {};
}

char THTMLTagModel::NewQuote(bool& fixed) const
{
    fixed = true;
    if (tagQuote_)
        return tagQuote_;
    if (StringQuote == '"')
        return '\'';
    if (StringQuote == '\'')
        return '"';
    fixed = false;
    return '"';
}

std::string THTMLTagModel::EncodeChanges() const
{
    bool fixed = false;
    const char quote = NewQuote(fixed);
    // The quote of the string the tag stands in would end that string: in what is written anew it
    // becomes a reference.
    THTMLParamCollection params = params_;
    if (StringQuote == '"' || StringQuote == '\'') {
        const std::string reference = StringQuote == '"' ? "&quot;" : "&#39;";
        for (int i = 0; i < params.Count(); ++i) {
            THTMLParamCollectionItem& p = params.GetItem(i);
            if (p.Start < 0 || p.Changed)
                p.Value = WithReferences(p.Value, StringQuote, reference);
        }
    }
    const std::vector<std::string> texts = ParamTexts(emptyTag_, params, LongBool, quote, fixed);
    struct TEdit {
        size_t From, To;
        std::string Text;
    };
    std::vector<TEdit> edits;
    std::string added;
    for (int i = 0; i < params.Count(); ++i) {
        const THTMLParamCollectionItem& p = params.GetItem(i);
        const std::string& text = texts[size_t(i)];
        if (p.Start < 0) {
            added += text;
            continue;
        }
        if (!p.Changed)
            continue;
        if (text.empty()) {
            // Gone with the blanks before it, so the tag keeps its own spacing.
            size_t from = size_t(p.Start);
            while (from > 0 && IsBlank(source_[from - 1]))
                --from;
            edits.push_back({from, size_t(p.End), {}});
        } else if (p.Kind != THTMLParamKind::Boolean && p.ValueStart >= 0) {
            std::string value;
            if (p.Quote)
                value = QuotedValue(p.Value, p.Quote, true);
            else if (SafeUnquoted(p.Value))
                value = p.Value;
            else
                value = QuotedValue(p.Value, quote, fixed);
            edits.push_back({size_t(p.ValueStart), size_t(p.ValueEnd), std::move(value)});
        } else {
            edits.push_back({size_t(p.Start), size_t(p.End), text.substr(1)});
        }
    }
    std::string out = source_;
    out.insert(insertAt_, added);
    // Every edit lies before the insertion point, and in tag order.
    for (auto e = edits.rbegin(); e != edits.rend(); ++e)
        out.replace(e->From, e->To - e->From, e->Text);
    return out;
}

bool THTMLTagModel::Encode()
{
    if (readOnly_ || source_.empty())
        return false;
    std::string text;
    try {
        text = EncodeChanges();
    } catch (const std::exception&) {
        return false;
    }
    if (text == tagStr_)
        return false;
    tagStr_ = std::move(text);
    return true;
}

void THTMLTagModel::SetParamValue(int index, const std::string& value)
{
    THTMLParamCollectionItem& p = params_.GetItem(index);
    p.Value = p.Kind == THTMLParamKind::Boolean ? BooleanParamValue(p.Name, value) : value;
    p.WrittenValue.clear();
    p.Changed = true;
    if (value.empty())
        p.Written = false;
}
