// The small XML tree the debugger reads its replies into.
#pragma once
#include "first_name_index.h"
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Reply text as a 32-bit integer: leading blanks, an optional sign, then decimal digits or hexadecimal
// ones after "$", "x" or "0x" up to the end; anything else reads as 0.
int32_t XmlTextAsInteger(std::string_view text);

class TXmlAttribute {
public:
    TXmlAttribute(std::string name, std::string value) : Name(std::move(name)), Value(std::move(value)) {}
    int32_t AsInteger() const { return XmlTextAsInteger(Value); }

    std::string Name;
    std::string Value;
};

class TXmlNodePool;

// Nodes belong to their tree, which frees them all at once.
class TXmlNode {
public:
    TXmlNode(TXmlNodePool& pool, std::string_view name, TXmlNode* parent);
    TXmlNode(TXmlNode&&) = default; // only for the pool's storage, which never moves a node it holds
    TXmlNode(const TXmlNode&) = delete;
    TXmlNode& operator=(const TXmlNode&) = delete;

    const std::string& Name() const { return name_; }
    int Depth() const { return depth_; }
    TXmlNode* Parent() const { return parent_; }
    const std::string& Text() const { return text_; }
    void SetText(std::string_view text) { text_.assign(text); }
    int32_t AsInteger() const { return XmlTextAsInteger(text_); }
    bool AsBoolean() const { return AsInteger() != 0; }

    int ChildCount() const { return int(children_.size()); }
    TXmlNode* Children(int index) const { return children_[size_t(index)]; }
    // First child at or after start named exactly name; -1 when none or start is out of range.
    int IndexOfChild(std::string_view name, int start = 0) const;
    TXmlNode* FindChild(std::string_view name) const;
    TXmlNode* AddChild(std::string_view name);

    int AttributeCount() const { return int(attributes_.size()); }
    const TXmlAttribute& Attributes(int index) const { return attributes_[size_t(index)]; }
    bool HasAttribute(std::string_view name) const { return AttributeByName(name) != nullptr; }
    const TXmlAttribute* AttributeByName(std::string_view name) const;
    // A name the node already has is ignored: the first value stays.
    void AddAttribute(std::string_view name, std::string_view value);

private:
    TXmlNodePool* pool_;
    std::string name_;
    int depth_;
    TXmlNode* parent_;
    std::string text_;
    std::vector<TXmlAttribute> attributes_;
    std::vector<TXmlNode*> children_;
    mutable std::unique_ptr<TFirstNameIndex> attributeIndex_; // for tags with many attributes
};

// Storage for the nodes of a tree in large blocks: a reply of many small elements would otherwise
// spend most of its time in the allocator.
class TXmlNodePool {
public:
    TXmlNode* Make(std::string_view name, TXmlNode* parent);
    // Frees every node; the first block is kept for the next reply.
    void Clear();

private:
    static constexpr size_t kFirstBlockSize = 32, kBlockSize = 4096;
    std::vector<std::vector<TXmlNode>> blocks_;
};

// One tree per debug session, reused for every reply.
class TXmlTree {
public:
    // Replaces the tree with the elements of text; a text without elements leaves no root.
    void Parse(std::string_view text);
    TXmlNode* Root() const { return root_; }

private:
    TXmlNodePool pool_;
    TXmlNode* root_ = nullptr;
};
