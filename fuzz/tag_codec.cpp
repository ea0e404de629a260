// Decodes arbitrary bytes as a tag text and writes it back: a tag read once reads back from what it
// writes with the same name, flags and attributes (values with both kinds of quote settle after one more
// round, as do names with both that open with one), and a read-only tag is never written.
#include "assist/taginsp/html_tag_model.h"
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

std::string Describe(const THTMLTagModel& m)
{
    std::string out = m.HTMLTagTitle() + (m.EmptyTag() ? "/e" : "") + (m.CloseTag() ? "/c" : "") + "\n";
    for (int i = 0; i < m.Params().Count(); ++i) {
        const THTMLParamCollectionItem& p = m.Params().GetItem(i);
        out += p.Name + '\x01' + p.Value + '\x01' + char('0' + int(p.Kind)) + '\n';
    }
    return out;
}

bool HasBothQuotes(const std::string& s)
{
    return s.find('"') != std::string::npos && s.find('\'') != std::string::npos;
}

// Values with both quotes, and names with both that open with one (they can't be written as their own
// value), settle only on the second round.
bool BothQuotes(const THTMLTagModel& m)
{
    for (int i = 0; i < m.Params().Count(); ++i) {
        const THTMLParamCollectionItem& p = m.Params().GetItem(i);
        if (HasBothQuotes(p.Value))
            return true;
        if (HasBothQuotes(p.Name) && (p.Name.front() == '"' || p.Name.front() == '\''))
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (bool longBool : {false, true}) {
        THTMLTagModel first;
        first.LongBool = longBool;
        first.SetHTMLTagStr(text);
        if (first.ReadOnly()) {
            if (first.Encode() || first.HTMLTagStr() != text)
                __builtin_trap();
            continue;
        }
        first.Encode();
        THTMLTagModel second;
        second.LongBool = longBool;
        second.SetHTMLTagStr(first.HTMLTagStr());
        if (second.ReadOnly())
            __builtin_trap();
        if (!BothQuotes(first)) {
            if (Describe(second) != Describe(first))
                __builtin_trap();
            continue;
        }
        second.Encode();
        THTMLTagModel third;
        third.LongBool = longBool;
        third.SetHTMLTagStr(second.HTMLTagStr());
        if (Describe(third) != Describe(second))
            __builtin_trap();
    }
    return 0;
}
