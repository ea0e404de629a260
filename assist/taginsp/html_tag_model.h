// The tag at the caret as the tag inspector holds it: decoding a tag text into its name and attributes,
// merging them with the tag's definition, and writing the tag text anew.
#pragma once
#include "html_def_collection.h"
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct THTMLParamCollectionItem {
    std::string Name;  // as written in the tag, or as the definition spells it
    std::string Value;
    THTMLParamKind Kind = THTMLParamKind::Text;
    std::string ListName;
    std::string DialogName;
    // The attribute stands in the tag text: an empty value is written back ("alt=\"\"") until the user
    // clears it.
    bool Written = false;
    // A Boolean attribute written with a value of its own ("yes", "1", "on") reads as set and is
    // written back with that value until the user changes its row.
    std::string WrittenValue;
};

// The attributes in tag order: the decoded ones first, then those the definition adds.
class THTMLParamCollection {
public:
    int Count() const { return int(items_.size()); }
    THTMLParamCollectionItem& GetItem(int index) { return items_.at(size_t(index)); }
    const THTMLParamCollectionItem& GetItem(int index) const { return items_.at(size_t(index)); }
    THTMLParamCollectionItem& Add() { return items_.emplace_back(); }
    void Clear() { items_.clear(); }
    // The first attribute whose name equals name ignoring case, or -1.
    int FindByName(std::string_view name) const;

private:
    std::vector<THTMLParamCollectionItem> items_;
};

// The name, the flags and the attributes of one tag text, as read without any definition.
struct THTMLDecodedTag {
    std::string Name;
    bool EmptyTag = false;
    bool CloseTag = false;
    // Not read whole (cut at a "<" or inside a quote), or a comment, declaration, PHP or ASP block:
    // writing it back would lose text, so it is never encoded.
    bool ReadOnly = false;
    THTMLParamCollection Params;
};

// Reads a tag text. Values of Boolean attributes are not yet put through the value rule.
THTMLDecodedTag DecodeHTMLTag(std::string_view tagText);
// A Boolean attribute holds "true" when its value is "true" or its own name (ignoring case), else "false".
std::string BooleanParamValue(const std::string& name, const std::string& value);
// The attribute as written into the tag (with its leading blank), or nothing.
std::string ParamText(const THTMLParamCollectionItem& param, bool longBool);
// "<" or "</", the name, the attribute texts, " />" or ">".
std::string EncodeHTMLTag(const std::string& name, bool emptyTag, bool closeTag, const THTMLParamCollection& params,
                          bool longBool);

// The inspector's state without its grid.
class THTMLTagModel {
public:
    const std::string& HTMLTagStr() const { return tagStr_; }
    // A text that differs from the present one is decoded and merged; true when it was.
    bool SetHTMLTagStr(const std::string& text);
    const std::string& HTMLTagTitle() const { return title_; }
    bool EmptyTag() const { return emptyTag_; }
    bool CloseTag() const { return closeTag_; }
    bool ReadOnly() const { return readOnly_; }
    // "<", "/" for a closing tag, the name, " /" for an empty tag, ">".
    std::string Caption() const;
    bool LongBool = false;

    // A missing file empties the list; a damaged one raises EXMLDataError and empties it too.
    void LoadTagDefinitions(const std::string& path);
    void LoadListDefinitions(const std::string& path);
    const THTMLDefCollection& TagDefinitions() const { return tagDefs_; }
    const THTMLDefCollection& ListDefinitions() const { return listDefs_; }

    THTMLParamCollection& Params() { return params_; }
    const THTMLParamCollection& Params() const { return params_; }
    // The attribute indexes in display order: by name, ignoring case. A closing tag shows none.
    std::vector<int> DisplayOrder() const;
    // The choices of a list attribute: the lines of its value list, or none.
    std::vector<std::string> Choices(const THTMLParamCollectionItem& param) const;

    // Decodes the present text and merges it with its definition.
    void Decode();
    // Rebuilds the tag text; false, changing nothing, for a read-only tag or when writing fails. True
    // when the text changed.
    bool Encode();
    // Stores an edited value through the value rule; an emptied attribute is no longer written.
    void SetParamValue(int index, const std::string& value);

private:
    void Merge();

    std::string tagStr_;
    std::string title_;
    bool emptyTag_ = false;
    bool closeTag_ = false;
    bool readOnly_ = false;
    THTMLParamCollection params_;
    THTMLDefCollection tagDefs_;
    THTMLDefCollection listDefs_;
};
