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

// A value without quotes runs to the next blank, a "/" at the tag's end included.
std::string UnquotedValue(std::string_view s, size_t& pos)
{
    const size_t start = pos;
    while (pos < s.size() && !IsBlank(s[pos]))
        ++pos;
    return std::string(s.substr(start, pos - start));
}

// One attribute at pos (not a blank); false at the "/" that ends an empty tag.
bool ReadParam(std::string_view s, size_t& pos, THTMLDecodedTag& tag)
{
    const size_t n = s.size();
    if (s[pos] == '/' && pos + 1 == n) {
        tag.EmptyTag = true;
        pos = n;
        return false;
    }
    const size_t start = pos;
    while (pos < n && !IsBlank(s[pos]) && s[pos] != '=')
        ++pos;
    THTMLParamCollectionItem param;
    param.Name = std::string(s.substr(start, pos - start));
    param.Written = true;
    const size_t afterName = pos;
    pos = SkipBlanks(s, pos);
    if (pos < n && s[pos] == '=') {
        pos = SkipBlanks(s, pos + 1);
        if (pos < n && (s[pos] == '"' || s[pos] == '\'')) {
            const size_t close = s.find(s[pos], pos + 1);
            if (close == std::string_view::npos) {
                param.Value = std::string(s.substr(pos + 1));
                tag.ReadOnly = true;
                pos = n;
            } else {
                param.Value = std::string(s.substr(pos + 1, close - pos - 1));
                pos = close + 1;
            }
        } else {
            param.Value = UnquotedValue(s, pos);
        }
        param.Kind = !param.Name.empty() && SameTextAscii(param.Name, param.Value) ? THTMLParamKind::Boolean
                                                                                  : THTMLParamKind::Text;
    } else {
        pos = afterName;
        if (pos == n && param.Name.size() > 1 && param.Name.back() == '/') {
            param.Name.pop_back();
            tag.EmptyTag = true;
        }
        param.Value = param.Name;
        param.Kind = THTMLParamKind::Boolean;
    }
    tag.Params.Add() = std::move(param);
    return true;
}

std::string QuotedValue(const std::string& value)
{
    if (value.find('"') == std::string::npos)
        return '"' + value + '"';
    if (value.find('\'') == std::string::npos)
        return '\'' + value + '\'';
    std::string out = "\"";
    for (char c : value)
        out += c == '"' ? std::string("&quot;") : std::string(1, c);
    return out + '"';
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
        tag.ReadOnly = true;
    }
    if (!s.empty() && s.back() == '>')
        s.remove_suffix(1);
    s = TrimView(s);
    if (!s.empty() && s.front() == '/') {
        tag.CloseTag = true;
        s = TrimView(s.substr(1));
    }
    if (SpecialName(s, tag.Name)) {
        tag.ReadOnly = true;
        return tag;
    }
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
    if (tag.CloseTag) {
        // A closing tag has no attributes.
        if (s.size() > 1 && s.back() == '/')
            tag.EmptyTag = true;
        return tag;
    }
    for (pos = SkipBlanks(s, pos); pos < s.size(); pos = SkipBlanks(s, pos))
        if (!ReadParam(s, pos, tag))
            break;
    return tag;
}

std::string BooleanParamValue(const std::string& name, const std::string& value)
{
    return SameTextAscii(value, "true") || SameTextAscii(value, name) ? "true" : "false";
}

std::string ParamText(const THTMLParamCollectionItem& param, bool longBool)
{
    if (param.Kind == THTMLParamKind::Boolean) {
        if (param.Value.empty() || param.Value == "false")
            return {};
        if (!param.WrittenValue.empty())
            return ' ' + param.Name + '=' + QuotedValue(param.WrittenValue);
        if (!longBool)
            return ' ' + param.Name;
        // A name holding both quotes can't be its own quoted value; unquoted it reads back unless it
        // opens with a quote, and then only the bare name is left.
        const bool bothQuotes = param.Name.find('"') != std::string::npos && param.Name.find('\'') != std::string::npos;
        if (!bothQuotes)
            return ' ' + param.Name + '=' + QuotedValue(param.Name);
        if (param.Name.front() != '"' && param.Name.front() != '\'')
            return ' ' + param.Name + '=' + param.Name;
        return ' ' + param.Name;
    }
    if (param.Value.empty())
        return param.Written ? ' ' + param.Name + "=\"\"" : std::string();
    return ' ' + param.Name + '=' + QuotedValue(param.Value);
}

std::string EncodeHTMLTag(const std::string& name, bool emptyTag, bool closeTag, const THTMLParamCollection& params,
                          bool longBool)
{
    std::string out = closeTag ? "</" : "<";
    out += name;
    std::vector<std::string> texts;
    int last = -1;
    for (int i = 0; i < params.Count(); ++i) {
        // A bare name followed by a nameless value would read back as that name's value, and one
        // ending in "/" as the end of an empty tag.
        const std::string& paramName = params.GetItem(i).Name;
        const bool nextNameless = i + 1 < params.Count() && params.GetItem(i + 1).Name.empty();
        const bool slashEnd = !paramName.empty() && paramName.back() == '/';
        texts.push_back(ParamText(params.GetItem(i), longBool || nextNameless || slashEnd));
        if (!texts.back().empty())
            last = i;
    }
    // The reader trims control characters and blanks in front of ">": a bare name that ends in one
    // and is written last takes its value.
    if (last >= 0 && !emptyTag && texts[last] == ' ' + params.GetItem(last).Name &&
        static_cast<unsigned char>(texts[last].back()) <= ' ')
        texts[last] = ParamText(params.GetItem(last), true);
    for (const std::string& text : texts)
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

bool THTMLTagModel::Encode()
{
    if (readOnly_)
        return false;
    std::string text;
    try {
        text = EncodeHTMLTag(title_, emptyTag_, closeTag_, params_, LongBool);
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
    if (value.empty())
        p.Written = false;
}
