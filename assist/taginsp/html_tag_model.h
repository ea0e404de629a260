// The tag at the caret as the tag inspector holds it: decoding a tag text into its name and attributes,
// merging them with the tag's definition, and writing the tag text anew.
#pragma once
#include "html_def_collection.h"
#include <cstdint>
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
    // Where the attribute stands in the tag text it was read from (Start < 0: not written there), its
    // value with its quotes (ValueStart < 0: a bare name), and the quote it was written with (0: none).
    int32_t Start = -1, End = -1, ValueStart = -1, ValueEnd = -1;
    char Quote = 0;
    // Edited since it was read: only such attributes are written anew.
    bool Changed = false;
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

// Why a tag is shown but never written back.
enum class THTMLReadOnlyReason {
    None,
    Incomplete, // cut at a "<" or inside a quote
    Block,      // a comment, declaration, PHP or ASP block
    PHPCode,    // PHP code stands inside the tag
    TemplateCode, // template code ({{ }}, {% %}, {# #}) stands inside the tag
};

// The name, the flags and the attributes of one tag text, as read without any definition.
struct THTMLDecodedTag {
    std::string Name;
    bool EmptyTag = false;
    bool CloseTag = false;
    // Not read whole (cut at a "<" or inside a quote), or a comment, declaration, PHP or ASP block:
    // writing it back would lose text, so it is never encoded.
    bool ReadOnly = false;
    THTMLReadOnlyReason Reason = THTMLReadOnlyReason::None;
    THTMLParamCollection Params;
    // Where an attribute added to the tag goes: after the last attribute, or after the name.
    size_t InsertAt = 0;
    // The quote of the first quoted value, 0 when none is quoted.
    char Quote = 0;
};

// Reads a tag text. Values of Boolean attributes are not yet put through the value rule.
THTMLDecodedTag DecodeHTMLTag(std::string_view tagText);
// A Boolean attribute holds "true" when its value is "true" or its own name (ignoring case), else "false".
std::string BooleanParamValue(const std::string& name, const std::string& value);
// The attribute as written into the tag (with its leading blank), or nothing. Values take quote, or with
// fixedQuote unset the other quote when the value holds it; a quote the value holds and must not end it
// becomes a character reference.
std::string ParamText(const THTMLParamCollectionItem& param, bool longBool, char quote = '"', bool fixedQuote = false);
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
    THTMLReadOnlyReason ReadOnlyReason() const { return reason_; }
    // The quote of the string the tag is written in (a tag in a PHP or JavaScript string), 0 for none:
    // attributes written anew then never use it.
    char StringQuote = 0;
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
    // Writes the changed and added attributes into the tag text as it was read, every other byte kept;
    // false, changing nothing, for a read-only tag or when writing fails. True when the text changed.
    bool Encode();
    // Stores an edited value through the value rule; an emptied attribute is no longer written.
    void SetParamValue(int index, const std::string& value);

private:
    void Merge();
    std::string EncodeChanges() const;
    // The quote an attribute written anew takes, and whether it must keep it.
    char NewQuote(bool& fixed) const;

    std::string tagStr_;
    std::string title_;
    bool emptyTag_ = false;
    bool closeTag_ = false;
    bool readOnly_ = false;
    THTMLReadOnlyReason reason_ = THTMLReadOnlyReason::None;
    // The text the attributes were read from, where added ones go, and the quote the tag uses.
    std::string source_;
    size_t insertAt_ = 0;
    char tagQuote_ = 0;
    THTMLParamCollection params_;
    THTMLDefCollection tagDefs_;
    THTMLDefCollection listDefs_;
};
