// Tag definitions ("htmltags.xml") and value lists ("taglists.xml"): one item per tag or list, its lines
// the attributes with their types or the values of the list.
#pragma once
#include "settings/xml_collection.h"
#include <string>
#include <string_view>
#include <vector>

class THTMLDefCollectionItem : public TXMLCollectionItem {
public:
    explicit THTMLDefCollectionItem(TXMLCollection& collection) : TXMLCollectionItem(collection) {}
    static const TXMLClassInfo& StaticClassInfo();
    const TXMLClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    std::string Title; // a tag name, or the name of a value list
    const std::vector<std::string>& Definition() const { return definition_; }
    // Copies the lines and sorts them.
    void SetDefinition(std::vector<std::string> lines);

private:
    std::vector<std::string> definition_;
};

class THTMLDefCollection : public TXMLCollectionOf<THTMLDefCollection, THTMLDefCollectionItem> {
public:
    const char* ClassName() const override { return "THTMLDefCollection"; }
    // The first item whose Title equals title ignoring case, or none.
    const THTMLDefCollectionItem* FindByTitle(std::string_view title) const;
};

enum class THTMLParamKind { Text = 0, List = 1, Dialog = 2, Boolean = 3 };

// The type text after "=" in a definition line: "list(name)", "dialog(name)", "boolean", anything else text.
struct THTMLParamType {
    THTMLParamKind Kind = THTMLParamKind::Text;
    std::string ListName;
    std::string DialogName;
};
THTMLParamType ParseParamType(std::string_view typeText);

// A definition line "name=type": the name before the first "=", the type after it.
struct THTMLDefLine {
    std::string Name;
    THTMLParamType Type;
};
THTMLDefLine ParseDefLine(std::string_view line);
