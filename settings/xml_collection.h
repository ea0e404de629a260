// Base classes of the XML data files: lists (TXMLCollection), their items and single stored objects, with
// the table of published properties each data class registers.
#pragma once
#include "xml_layout.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

class TXMLCollection;
class TXMLPersistent;
struct TXMLClassInfo;

enum class TXMLPropertyKind { Integer, Boolean, Text, StringList, List };
// Integers, Booleans, texts and string lists pass through one value type.
using TXMLValue = std::variant<int32_t, bool, std::string, std::vector<std::string>>;

// One published property. Set is empty for a property that is written but never read; a list property
// has List (the owned nested list) and ListItemClass (the class of its items) in place of Get and Set.
struct TXMLPropertyInfo {
    std::string Name;
    TXMLPropertyKind Kind = TXMLPropertyKind::Text;
    std::function<TXMLValue(const TXMLPersistent&)> Get;
    std::function<void(TXMLPersistent&, TXMLValue)> Set;
    std::function<TXMLCollection&(TXMLPersistent&)> List;
    const TXMLClassInfo& (*ListItemClass)() = nullptr;
    // A text written inside <![CDATA[ ]]>, so that its edge blanks and line ends read back; a text that
    // the reader could not find its way out of again is escaped as usual.
    bool CData = false;
};

// A data class: its name, the element it is stored as and its properties in file order.
struct TXMLClassInfo {
    std::string ClassName;
    std::string ElementName;
    std::vector<TXMLPropertyInfo> Properties;
    // The property of that name ignoring case, or none.
    const TXMLPropertyInfo* Find(std::string_view name) const;
};

// Whatever stores published properties: list items and single objects.
class TXMLPersistent {
public:
    virtual ~TXMLPersistent() = default;
    virtual const TXMLClassInfo& ClassInfo() const = 0;
    // The property elements, each ended by CR LF.
    std::string PropertiesAsXML() const;
};

class TXMLCollectionItem : public TXMLPersistent {
public:
    explicit TXMLCollectionItem(TXMLCollection& collection) : collection_(&collection) {}
    TXMLCollectionItem(const TXMLCollectionItem&) = delete;
    TXMLCollectionItem& operator=(const TXMLCollectionItem&) = delete;
    TXMLCollection& Collection() const { return *collection_; }

private:
    TXMLCollection* collection_;
};

// A list saved and loaded whole. A load reads the entire text before the list changes: a damaged text
// raises EXMLDataError and leaves the list as it was, and such a list is not written back over the file.
class TXMLCollection {
public:
    static constexpr size_t kDefaultMaxItems = 200000;
    static constexpr int kMaxNesting = 16;
    static constexpr int64_t kMaxFileSize = int64_t(64) << 20;

    TXMLCollection() = default;
    virtual ~TXMLCollection() = default;
    TXMLCollection(const TXMLCollection&) = delete;
    TXMLCollection& operator=(const TXMLCollection&) = delete;

    virtual const char* ClassName() const = 0;
    virtual const TXMLClassInfo& ItemClass() const = 0;
    virtual std::unique_ptr<TXMLCollectionItem> NewItem() = 0;
    // More items than this in one list make the text damaged.
    virtual size_t MaxItems() const { return kDefaultMaxItems; }

    int Count() const { return int(items_.size()); }
    TXMLCollectionItem& ItemAt(int index) { return *items_.at(size_t(index)); }
    const TXMLCollectionItem& ItemAt(int index) const { return *items_.at(size_t(index)); }
    TXMLCollectionItem& AddItem();
    void Delete(int index);
    void Clear();
    // Orders the items by a comparison of two (negative: the first goes before the second); items that
    // compare equal may change places.
    void Sort(const std::function<int(const TXMLCollectionItem&, const TXMLCollectionItem&)>& compare);

    // A missing file empties the list. A file that cannot be read, or holds text but no root element,
    // raises EXMLDataError naming the file. The text ends at its first NUL byte.
    void LoadFromFile(const std::string& fileName);
    // Writes the header and the root element atomically. False, writing nothing, for a blank name or
    // while the list stands for a file that failed to load. EFCreateError when the write fails.
    bool SaveToFile(const std::string& fileName) const;
    // From a text that holds the root element; a text with no root is empty when it is blank, else damaged.
    void LoadFromXML(std::string_view text);
    std::string AsXML() const;
    // The last load failed and no load has succeeded since.
    bool LoadFailed() const { return loadFailed_; }

    // The items' elements, each followed by CR LF (the content of the root or of a list property).
    std::string ItemsAsXML() const;

protected:
    // Called after a load replaced the items.
    virtual void ItemsLoaded() {}
    // The items stand for a whole list again, though not the one the failed load was to read.
    void ForgetFailedLoad() { loadFailed_ = false; }

private:
    friend class TXMLReader;
    friend class TXMLWriter;
    std::vector<std::unique_ptr<TXMLCollectionItem>> items_;
    bool loadFailed_ = false;
};

// A list of one item class. Item is constructed from the list (Self).
template <class Self, class Item>
class TXMLCollectionOf : public TXMLCollection {
public:
    using ItemType = Item;
    const TXMLClassInfo& ItemClass() const override { return Item::StaticClassInfo(); }
    std::unique_ptr<TXMLCollectionItem> NewItem() override
    {
        return std::make_unique<Item>(static_cast<Self&>(*this));
    }
    Item& Add() { return static_cast<Item&>(AddItem()); }
    Item& GetItem(int index) { return static_cast<Item&>(ItemAt(index)); }
    const Item& GetItem(int index) const { return static_cast<const Item&>(ItemAt(index)); }
};

// A single stored object. A missing file leaves its properties as they are; a damaged one raises
// EXMLDataError naming the file and changes nothing.
class TXMLObject : public TXMLPersistent {
public:
    void LoadFromFile(const std::string& fileName);
    void LoadFromXML(std::string_view text);
    // The root element as text. The program writes no single objects; tests and the shipped files use it.
    std::string AsXML() const;
};

// Builds the table of a data class T from its fields and accessors; the properties are put in file order.
template <class T>
class TXMLClassBuilder {
public:
    // The table of a list item class, stored as ItemElementName(className).
    static TXMLClassBuilder Item(const char* className) { return TXMLClassBuilder(className, ItemElementName(className)); }
    // The table of a single stored object, stored as ObjectElementName(className).
    static TXMLClassBuilder Object(const char* className) { return TXMLClassBuilder(className, ObjectElementName(className)); }

    // A field of type int32_t (or a smaller integer), bool, std::string or std::vector<std::string>.
    template <class V>
    TXMLClassBuilder& Field(const char* name, V T::*member)
    {
        return Add(name, KindOf<V>(),
                   [member](const TXMLPersistent& o) { return TXMLValue(Stored(static_cast<const T&>(o).*member)); },
                   [member](TXMLPersistent& o, TXMLValue v) { Assign(static_cast<T&>(o).*member, std::move(v)); });
    }

    // A property read through get (a const member function) and written through set (a member function
    // taking the value), or never read when set is nullptr.
    template <class G, class S>
    TXMLClassBuilder& Property(const char* name, G get, S set)
    {
        using V = std::decay_t<std::invoke_result_t<G, const T&>>;
        std::function<void(TXMLPersistent&, TXMLValue)> setter;
        if constexpr (!std::is_null_pointer_v<S>) {
            setter = [set](TXMLPersistent& o, TXMLValue v) {
                V value{};
                Assign(value, std::move(v));
                std::invoke(set, static_cast<T&>(o), std::move(value));
            };
        }
        return Add(name, KindOf<V>(),
                   [get](const TXMLPersistent& o) { return TXMLValue(Stored(std::invoke(get, static_cast<const T&>(o)))); },
                   std::move(setter));
    }

    // Marks the property added last as written in CDATA (a text property).
    TXMLClassBuilder& CData()
    {
        info_.Properties.back().CData = true;
        return *this;
    }

    // A nested list owned by T: a TXMLCollectionOf member, or a member function that returns one.
    template <class M>
    TXMLClassBuilder& List(const char* name, M member)
    {
        using L = std::remove_reference_t<std::invoke_result_t<M, T&>>;
        TXMLPropertyInfo p;
        p.Name = name;
        p.Kind = TXMLPropertyKind::List;
        p.List = [member](TXMLPersistent& o) -> TXMLCollection& { return std::invoke(member, static_cast<T&>(o)); };
        p.ListItemClass = &L::ItemType::StaticClassInfo;
        info_.Properties.push_back(std::move(p));
        return *this;
    }

    TXMLClassInfo Build();

private:
    TXMLClassBuilder(std::string className, std::string elementName)
    {
        info_.ClassName = std::move(className);
        info_.ElementName = std::move(elementName);
    }

    template <class V>
    static constexpr TXMLPropertyKind KindOf()
    {
        if constexpr (std::is_same_v<V, bool>)
            return TXMLPropertyKind::Boolean;
        else if constexpr (std::is_integral_v<V>)
            return TXMLPropertyKind::Integer;
        else if constexpr (std::is_same_v<V, std::string>)
            return TXMLPropertyKind::Text;
        else {
            static_assert(std::is_same_v<V, std::vector<std::string>>, "no stored form for this type");
            return TXMLPropertyKind::StringList;
        }
    }
    template <class V>
    static auto Stored(const V& v)
    {
        if constexpr (std::is_integral_v<V> && !std::is_same_v<V, bool>)
            return int32_t(v);
        else
            return v;
    }
    template <class V>
    static void Assign(V& target, TXMLValue v)
    {
        if constexpr (std::is_integral_v<V> && !std::is_same_v<V, bool>)
            target = static_cast<V>(std::get<int32_t>(v));
        else
            target = std::move(std::get<V>(v));
    }
    TXMLClassBuilder& Add(const char* name, TXMLPropertyKind kind, std::function<TXMLValue(const TXMLPersistent&)> get,
                          std::function<void(TXMLPersistent&, TXMLValue)> set)
    {
        TXMLPropertyInfo p;
        p.Name = name;
        p.Kind = kind;
        p.Get = std::move(get);
        p.Set = std::move(set);
        info_.Properties.push_back(std::move(p));
        return *this;
    }

    TXMLClassInfo info_;
};

// Sorts the properties into file order.
void SortXMLProperties(TXMLClassInfo& info);

template <class T>
TXMLClassInfo TXMLClassBuilder<T>::Build()
{
    SortXMLProperties(info_);
    return std::move(info_);
}
