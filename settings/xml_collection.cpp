/*
 * Converts lists and single objects to XML text and back, driven by the property table of each
 * class. Loading has two phases: ParseItems and ParseProperties call each other to turn the whole
 * text into a tree of converted values, and TXMLReader gives that tree to the live objects only
 * afterwards, so a parse error leaves them untouched. Saving walks the same tables through
 * TXMLWriter, which carries a stack of enclosing element names. A list whose load failed while
 * reading or parsing sets loadFailed_, and SaveToFile then refuses to write.
 */
#include "xml_collection.h"
#include "comma_text.h"
#include "platform/safe_file.h"
#include "platform/strutil.h"
#include <algorithm>
#include <filesystem>

namespace {

struct TParsedItem;
// A property read from a text, converted but not yet given to an object.
struct TParsedProperty {
    const TXMLPropertyInfo* Property = nullptr;
    TXMLValue Value;
    std::vector<TParsedItem> Items; // a list property's items
};
struct TParsedItem {
    std::vector<TParsedProperty> Properties;
};

// The alternative returned must match the kind, because the setters built by TXMLClassBuilder take
// it out with std::get, which throws on a mismatch. A Boolean is true unless its text is False in
// some letter case, so "0" reads as true.
TXMLValue ConvertValue(TXMLPropertyKind kind, std::string_view content)
{
    std::string text = UnescapeXMLValue(content);
    switch (kind) {
    case TXMLPropertyKind::Integer:
        return StrToInt(text);
    case TXMLPropertyKind::Boolean:
        return !SameTextAscii(text, "False");
    case TXMLPropertyKind::StringList:
        return ParseCommaText(text);
    default:
        return text;
    }
}

std::vector<TParsedItem> ParseItems(std::string_view content, const TXMLClassInfo& itemClass, size_t maxItems,
                                    int depth);

TParsedItem ParseProperties(std::string_view content, const TXMLClassInfo& info, int depth)
{
    TParsedItem parsed;
    TXMLElement element;
    // Going on from element.Next steps over the whole content, so the tags inside a nested list
    // are not taken for properties of this object.
    for (size_t pos = 0; NextXMLElement(content, pos, element) == TXMLScan::Found; pos = element.Next) {
        const TXMLPropertyInfo* property = info.Find(element.Tag);
        if (!property || element.Content.empty())
            continue;
        TParsedProperty value;
        value.Property = property;
        if (property->Kind == TXMLPropertyKind::List) {
            try {
                // Parsing knows the item class but touches no list object, so a nested list gets
                // the general limit and not its own MaxItems.
                value.Items = ParseItems(element.Content, property->ListItemClass(), TXMLCollection::kDefaultMaxItems,
                                         depth + 1);
            } catch (const Exception& e) {
                // Messages are wrapped from the inside out: a bad Width within a list property
                // Columns gives "((...)Error Processing XML - Width)Error with property -
                // Columns".
                throw EXMLDataError("(" + std::string(e.what()) + ")Error with property - " + property->Name);
            }
        } else {
            // Skipped before the conversion, so a malformed value in a property that is never read
            // back cannot fail the load.
            if (!property->Set)
                continue;
            try {
                value.Value = ConvertValue(property->Kind, element.Content);
            } catch (const EConvertError& e) {
                throw EXMLDataError("(" + std::string(e.what()) + ")Error Processing XML - " + std::string(element.Tag));
            }
        }
        parsed.Properties.push_back(std::move(value));
    }
    return parsed;
}

std::vector<TParsedItem> ParseItems(std::string_view content, const TXMLClassInfo& itemClass, size_t maxItems,
                                    int depth)
{
    // Bounds the recursion between the two parsers. A root list is at depth 0 and each list
    // property adds one, so depth 16 is read and depth 17 refused.
    if (depth > TXMLCollection::kMaxNesting)
        throw EXMLDataError(Format("Lists nested deeper than %d levels", TXMLCollection::kMaxNesting));
    std::vector<TParsedItem> items;
    TXMLElement element;
    for (size_t pos = 0; NextXMLElement(content, pos, element) == TXMLScan::Found; pos = element.Next) {
        // Item tags must match exactly, while property names are found ignoring case.
        if (element.Tag != itemClass.ElementName)
            continue; // the program's lists have no properties of their own
        // Tested before the item is parsed: with a limit of 3, the fourth matching element raises.
        if (items.size() >= maxItems)
            throw EXMLDataError(Format("More than %zu %s elements", maxItems, itemClass.ElementName.c_str()));
        items.push_back(ParseProperties(element.Content, itemClass, depth));
    }
    return items;
}

// The text of a data file: missing is false; a file that cannot be read raises EXMLDataError.
bool ReadDataFile(const std::string& fileName, std::string& text)
{
    std::error_code ec;
    if (!std::filesystem::exists(fileName, ec))
        return false;
    try {
        text = ReadWholeFile(fileName, TXMLCollection::kMaxFileSize);
    } catch (const Exception& e) {
        throw EXMLDataError(Format("Cannot load \"%s\": %s", fileName.c_str(), e.what()));
    }
    const size_t nul = text.find('\0');
    if (nul != std::string::npos)
        text.resize(nul);
    return true;
}

[[noreturn]] void RaiseDamaged(const std::string& fileName, const Exception& e)
{
    throw EXMLDataError(Format("Cannot load \"%s\": %s", fileName.c_str(), e.what()));
}

// The root's content; a text without the root is empty when blank, else damaged.
std::string_view RootContent(std::string_view text, const std::string& rootName)
{
    // The result is a view into text, so the caller keeps the text alive until the parse has
    // copied the values out.
    std::string_view content;
    if (FindXMLRoot(text, rootName, content))
        return content;
    // A root without its closing tag also ends up here, so a file cut short counts as damaged and
    // not as an empty list.
    if (!Trim(text).empty())
        throw EXMLDataError("No " + rootName + " element found");
    return {};
}

std::string FormatValue(TXMLPropertyKind kind, const TXMLValue& value)
{
    switch (kind) {
    case TXMLPropertyKind::Integer:
        return std::to_string(std::get<int32_t>(value));
    case TXMLPropertyKind::Boolean:
        return std::get<bool>(value) ? "True" : "False";
    case TXMLPropertyKind::StringList:
        return EscapeXMLValue(MakeCommaText(std::get<std::vector<std::string>>(value)));
    default:
        return EscapeXMLValue(std::get<std::string>(value));
    }
}

} // namespace

// Gives parsed values to objects and lists; nothing here fails on the values themselves.
class TXMLReader {
public:
    // Values are applied in the order of the text, so of two elements with the same name the later
    // wins. They are moved out of the tree, which can therefore be applied only once.
    static void Apply(TXMLPersistent& object, TParsedItem& parsed)
    {
        for (TParsedProperty& p : parsed.Properties) {
            if (p.Property->Kind == TXMLPropertyKind::List)
                Fill(p.Property->List(object), p.Items);
            else
                p.Property->Set(object, std::move(p.Value));
        }
    }
    static void Fill(TXMLCollection& list, std::vector<TParsedItem>& items)
    {
        list.Clear();
        list.items_.reserve(items.size());
        for (TParsedItem& parsed : items) {
            std::unique_ptr<TXMLCollectionItem> item = list.NewItem();
            // The item is filled before it joins the list, so a setter that looks at the list sees
            // just the items loaded before it.
            Apply(*item, parsed);
            list.items_.push_back(std::move(item));
        }
        // Apply has filled the nested lists by now, so they had their own call first: the hooks
        // run from the innermost list outward.
        list.ItemsLoaded();
    }
};

const TXMLPropertyInfo* TXMLClassInfo::Find(std::string_view name) const
{
    for (const TXMLPropertyInfo& p : Properties)
        if (SameTextAscii(p.Name, name))
            return &p;
    return nullptr;
}

void SortXMLProperties(TXMLClassInfo& info)
{
    std::sort(info.Properties.begin(), info.Properties.end(),
              [](const TXMLPropertyInfo& a, const TXMLPropertyInfo& b) { return ComparePropertyNames(a.Name, b.Name) < 0; });
}

// Writes lists and their items; the names of the enclosing elements decide whether a text can go into CDATA.
class TXMLWriter {
public:
    using TEnclosing = std::vector<std::string_view>;

    static void Properties(const TXMLPersistent& object, TEnclosing& enclosing, std::string& out)
    {
        for (const TXMLPropertyInfo& p : object.ClassInfo().Properties) {
            out += '<' + p.Name + '>';
            // Pushed before the value is written, because a text must not contain the tags of its
            // own element either.
            enclosing.push_back(p.Name);
            if (p.Kind == TXMLPropertyKind::List)
                Items(p.List(const_cast<TXMLPersistent&>(object)), enclosing, out);
            else if (p.CData && p.Kind == TXMLPropertyKind::Text)
                out += CDataOrEscaped(std::get<std::string>(p.Get(object)), enclosing);
            else
                out += FormatValue(p.Kind, p.Get(object));
            enclosing.pop_back();
            out += "</" + p.Name + '>';
            out += kXMLLineEnd;
        }
    }

    static void Items(const TXMLCollection& list, TEnclosing& enclosing, std::string& out)
    {
        const std::string& name = list.ItemClass().ElementName;
        enclosing.push_back(name);
        for (const auto& item : list.items_) {
            out += '<' + name + '>';
            Properties(*item, enclosing, out);
            out += "</" + name + '>';
            out += kXMLLineEnd;
        }
        enclosing.pop_back();
    }

private:
    // The reader takes CDATA content as it stands, but finds the element's end by its closing tag and the
    // file's end at a NUL, so a text holding a tag of an enclosing element, a NUL (or the CDATA end) is escaped.
    static std::string CDataOrEscaped(const std::string& text, const TEnclosing& enclosing)
    {
        bool safe = !text.empty() && text.find("]]>") == std::string::npos && text.find('\0') == std::string::npos;
        for (size_t i = 0; safe && i < enclosing.size(); ++i) {
            const std::string name(enclosing[i]);
            // The scanner does not treat CDATA specially: in an element Body, a "</Body>" within
            // the text would end it early, and a "<Body>" would raise the nesting count and carry
            // the search past the true end.
            safe = text.find('<' + name + '>') == std::string::npos && text.find("</" + name + '>') == std::string::npos;
        }
        return safe ? "<![CDATA[" + text + "]]>" : EscapeXMLValue(text);
    }
};

std::string TXMLPersistent::PropertiesAsXML() const
{
    TXMLWriter::TEnclosing enclosing{ClassInfo().ElementName};
    std::string out;
    TXMLWriter::Properties(*this, enclosing, out);
    return out;
}

TXMLCollectionItem& TXMLCollection::AddItem()
{
    // Items are held by pointer, so the reference stays valid while the list grows.
    items_.push_back(NewItem());
    return *items_.back();
}

void TXMLCollection::Delete(int index)
{
    items_.erase(items_.begin() + index);
}

void TXMLCollection::Clear()
{
    // Leaves loadFailed_ alone: emptying a list after a failed load does not by itself allow
    // saving again.
    items_.clear();
}

void TXMLCollection::Sort(const std::function<int(const TXMLCollectionItem&, const TXMLCollectionItem&)>& compare)
{
    // Only the pointers move, so references to items survive. The comparison must be consistent,
    // as std::sort requires.
    std::sort(items_.begin(), items_.end(),
              [&](const std::unique_ptr<TXMLCollectionItem>& a, const std::unique_ptr<TXMLCollectionItem>& b) {
                  return compare(*a, *b) < 0;
              });
}

void TXMLCollection::LoadFromFile(const std::string& fileName)
{
    std::string text;
    try {
        if (!ReadDataFile(fileName, text)) {
            Clear();
            loadFailed_ = false;
            ItemsLoaded();
            return;
        }
    } catch (const EXMLDataError&) {
        // LoadFromXML, which sets the flag for parse errors, is not reached when the file cannot
        // be read.
        loadFailed_ = true;
        throw;
    }
    try {
        LoadFromXML(text);
    } catch (const Exception& e) {
        RaiseDamaged(fileName, e);
    }
}

bool TXMLCollection::SaveToFile(const std::string& fileName) const
{
    if (Trim(fileName).empty() || loadFailed_)
        return false;
    WriteFileAtomically(fileName, std::string(kXMLHeader) + AsXML());
    return true;
}

void TXMLCollection::LoadFromXML(std::string_view text)
{
    std::vector<TParsedItem> items;
    try {
        items = ParseItems(RootContent(text, ListElementName(ClassName())), ItemClass(), MaxItems(), 0);
    } catch (...) {
        // Catches every exception, so running out of memory during the parse blocks saving too.
        loadFailed_ = true;
        throw;
    }
    TXMLReader::Fill(*this, items);
    loadFailed_ = false;
}

std::string TXMLCollection::ItemsAsXML() const
{
    TXMLWriter::TEnclosing enclosing;
    std::string out;
    TXMLWriter::Items(*this, enclosing, out);
    return out;
}

std::string TXMLCollection::AsXML() const
{
    const std::string name = ListElementName(ClassName());
    TXMLWriter::TEnclosing enclosing{name};
    std::string out = '<' + name + '>';
    TXMLWriter::Items(*this, enclosing, out);
    return out + "</" + name + '>';
}

void TXMLObject::LoadFromFile(const std::string& fileName)
{
    std::string text;
    if (!ReadDataFile(fileName, text))
        return;
    try {
        LoadFromXML(text);
    } catch (const Exception& e) {
        RaiseDamaged(fileName, e);
    }
}

void TXMLObject::LoadFromXML(std::string_view text)
{
    const TXMLClassInfo& info = ClassInfo();
    // The object itself takes depth 0, so its list properties are parsed at depth 1.
    TParsedItem parsed = ParseProperties(RootContent(text, info.ElementName), info, 0);
    TXMLReader::Apply(*this, parsed);
}

std::string TXMLObject::AsXML() const
{
    const std::string& name = ClassInfo().ElementName;
    return '<' + name + '>' + PropertiesAsXML() + "</" + name + '>';
}
