/*
 * Holds titled lists of lines and parses a single line into an attribute name and its type.
 * FindByTitle finds the item for a tag, and its sorted lines then go one by one through
 * ParseDefLine, which leaves the part after "=" to ParseParamType.
 */
#include "html_def_collection.h"
#include "platform/strutil.h"
#include <algorithm>

const TXMLClassInfo& THTMLDefCollectionItem::StaticClassInfo()
{
    using T = THTMLDefCollectionItem;
    // Definition is registered with its getter and setter rather than as a field, so that assigned
    // lines pass through the sort.
    static const TXMLClassInfo info = TXMLClassBuilder<T>::Item("THTMLDefCollectionItem")
                                          .Property("Definition", &T::Definition, &T::SetDefinition)
                                          .Field("Title", &T::Title)
                                          .Build();
    return info;
}

void THTMLDefCollectionItem::SetDefinition(std::vector<std::string> lines)
{
    // A sorted string list of the platform orders without regard to case.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const std::string& a, const std::string& b) { return CompareTextAscii(a, b) < 0; });
    definition_ = std::move(lines);
}

const THTMLDefCollectionItem* THTMLDefCollection::FindByTitle(std::string_view title) const
{
    // A linear search, so with duplicate titles the earliest item wins. The result points into the
    // collection.
    for (int i = 0; i < Count(); ++i)
        if (SameTextAscii(GetItem(i).Title, title))
            return &GetItem(i);
    return nullptr;
}

// "List(Colors)" gives kind List with the name "colors". A missing ")" takes the rest as the name,
// while "list" without "(" stays Text. Blanks are not trimmed, so "list (x)" is Text too.
THTMLParamType ParseParamType(std::string_view typeText)
{
    THTMLParamType type;
    const size_t open = typeText.find('(');
    const std::string word = LowerCaseAscii(typeText.substr(0, open));
    std::string name;
    if (open != std::string_view::npos) {
        const std::string_view rest = typeText.substr(open + 1);
        name = LowerCaseAscii(rest.substr(0, rest.find(')')));
    }
    if (word == "list" && open != std::string_view::npos) {
        type.Kind = THTMLParamKind::List;
        type.ListName = name;
    } else if (word == "dialog" && open != std::string_view::npos) {
        type.Kind = THTMLParamKind::Dialog;
        type.DialogName = name;
    } else if (word == "boolean") {
        type.Kind = THTMLParamKind::Boolean;
    }
    return type;
}

THTMLDefLine ParseDefLine(std::string_view line)
{
    THTMLDefLine def;
    // Without "=" the whole line is the name and the type stays Text; in "a=b=c" the type text is
    // "b=c".
    const size_t eq = line.find('=');
    def.Name = std::string(line.substr(0, eq));
    if (eq != std::string_view::npos)
        def.Type = ParseParamType(line.substr(eq + 1));
    return def;
}
