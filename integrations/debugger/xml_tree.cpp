/*
 * Builds a tree of elements, attributes and text from XML and reads numbers out of such text.
 * Parse empties the pool, then follows the scanner and hangs each new element under the innermost
 * open one. Nodes belong to the pool and refer to one another by plain pointers, so a new Parse
 * ends the nodes handed out before. Lookups by name return the first match.
 */
#include "xml_tree.h"
#include "platform/strutil.h"
#include "platform/xml_scanner.h"
#include <algorithm>
#include <charconv>

int32_t XmlTextAsInteger(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    std::string number(text.substr(i));
    const size_t sign = !number.empty() && (number[0] == '+' || number[0] == '-') ? 1 : 0;
    // A leading x means hexadecimal here and is rewritten to the reader's $ form: x1F becomes $1F
    // and reads 31.
    if (number.size() > sign && (number[sign] == 'x' || number[sign] == 'X'))
        number[sign] = '$';
    int32_t value;
    if (!TryStrToInt(number, value))
        return 0;
    // The shared reader takes hexadecimal text as a 32-bit pattern (colours want that); a number here is
    // a number, and out of the signed range reads 0 as decimal text does.
    std::string_view digits = std::string_view(number).substr(sign);
    if (digits.starts_with('$'))
        digits.remove_prefix(1);
    else if (digits.starts_with("0x") || digits.starts_with("0X"))
        digits.remove_prefix(2);
    else
        return value;
    uint64_t magnitude = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, 16);
    // 0xFFFFFFFF comes from the reader as -1, but its magnitude 4294967295 is over 0x7FFFFFFF, so
    // the result is 0. A minus sign allows one more, for -2147483648.
    return magnitude <= (sign && number[0] == '-' ? 0x80000000ull : 0x7FFFFFFFull) ? value : 0;
}

TXmlNode::TXmlNode(TXmlNodePool& pool, std::string_view name, TXmlNode* parent)
    : pool_(&pool), name_(name), depth_(parent ? parent->depth_ + 1 : 0), parent_(parent)
{
}

int TXmlNode::IndexOfChild(std::string_view name, int start) const
{
    if (start < 0)
        return -1;
    for (size_t i = size_t(start); i < children_.size(); ++i)
        if (children_[i]->name_ == name)
            return int(i);
    return -1;
}

TXmlNode* TXmlNode::FindChild(std::string_view name) const
{
    const int i = IndexOfChild(name);
    return i < 0 ? nullptr : children_[size_t(i)];
}

TXmlNode* TXmlNode::AddChild(std::string_view name)
{
    children_.push_back(pool_->Make(name, this));
    return children_.back();
}

const TXmlAttribute* TXmlNode::AttributeByName(std::string_view name) const
{
    if (attributes_.size() <= TFirstNameIndex::kDirectSearchLimit) {
        for (const TXmlAttribute& a : attributes_)
            if (a.Name == name)
                return &a;
        return nullptr;
    }
    // Built at the first lookup past the limit, so small elements never pay for an index.
    if (!attributeIndex_)
        attributeIndex_ = std::make_unique<TFirstNameIndex>();
    const auto i = attributeIndex_->Find(name, attributes_.size(),
                                         [this](size_t k) -> std::string_view { return attributes_[k].Name; });
    return i ? &attributes_[*i] : nullptr;
}

void TXmlNode::AddAttribute(std::string_view name, std::string_view value)
{
    // The first of two attributes with one name wins; the later value is dropped.
    if (!HasAttribute(name))
        attributes_.emplace_back(std::string(name), std::string(value));
}

TXmlNode* TXmlNodePool::Make(std::string_view name, TXmlNode* parent)
{
    // A full block is never grown: that would move its nodes and leave the pointers to them
    // dangling. A new block is opened instead, twice the size of the last up to kBlockSize.
    if (blocks_.empty() || blocks_.back().size() == blocks_.back().capacity()) {
        // Most replies are small: blocks start small and grow.
        const size_t size = blocks_.empty() ? kFirstBlockSize : std::min(kBlockSize, 2 * blocks_.back().capacity());
        blocks_.emplace_back();
        blocks_.back().reserve(size);
    }
    return &blocks_.back().emplace_back(*this, name, parent);
}

void TXmlNodePool::Clear()
{
    if (blocks_.empty())
        return;
    // The first block keeps its memory for the next parse, but its nodes are destroyed.
    blocks_.resize(1);
    blocks_[0].clear();
}

void TXmlTree::Parse(std::string_view text)
{
    root_ = nullptr;
    pool_.Clear();
    // Elements below the scanner's nesting limit never arrive, so the tree stays as shallow.
    TXmlScanner scanner(text);
    // The elements whose end tag has not come, innermost last. Those still open when the text ends
    // stay in the tree.
    std::vector<TXmlNode*> open;
    while (scanner.Scan()) {
        switch (scanner.PartType()) {
        case xpStartTag:
        case xpEmptyTag: {
            TXmlNode* node;
            if (open.empty()) {
                // A later top-level element replaces the root; the old one stays in the pool unseen.
                root_ = pool_.Make(scanner.Name(), nullptr);
                node = root_;
            } else {
                node = open.back()->AddChild(scanner.Name());
            }
            for (size_t i = 0; i < scanner.AttributeCount(); ++i)
                node->AddAttribute(scanner.AttributeName(i), scanner.AttributeValue(i));
            if (scanner.PartType() == xpStartTag)
                open.push_back(node);
            break;
        }
        case xpEndTag:
            // An end tag with nothing open stops the parse and keeps the tree built so far.
            if (open.empty())
                return;
            open.pop_back();
            break;
        case xpContent:
        case xpCData:
            // Text outside any element has no node to hold it and is skipped.
            if (!open.empty())
                open.back()->SetText(scanner.Content());
            break;
        default:
            break;
        }
    }
}
