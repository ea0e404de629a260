/*
 * Describes the items of the three kinds of PHP list to the XML layer and gives the lists their
 * sorting and lookup. Both function lists sort with CompareItemNames and search with FindPHPName,
 * which rest on the same ComparePHPNames; a change of order in only one of them would make
 * searches miss names. Loading does not sort, so SortByName has to run after a load and before
 * FindByName or LowerBound. The version list is searched from start to end and needs no order.
 */
#include "php_func_collection.h"
#include "platform/strutil.h"
#include <algorithm>
#include <string>

int ComparePHPNames(std::string_view a, std::string_view b) { return CompareTextAscii(a, b); }

bool IsPHPAliasKind(std::string_view ft) { return !ft.empty() && (ft[0] == 'A' || ft[0] == 'a'); }

std::string PHPModuleFileName(std::string_view module)
{
    // The name becomes part of a path, so anything that could name another folder gives an empty
    // result, which callers have to check for.
    if (module.empty() || module == "." || module == ".." || module.find_first_of("/\\") != std::string_view::npos)
        return {};
    return std::string(module) + ".xml";
}

namespace {

bool ListsVersion(const std::vector<std::string>& versions, int32_t version)
{
    // Versions are compared as text, so number 5 matches an entry "5" but not "05" or " 5".
    const std::string text = std::to_string(version);
    return std::find(versions.begin(), versions.end(), text) != versions.end();
}

template <class Item>
int CompareItemNames(const TXMLCollectionItem& a, const TXMLCollectionItem& b)
{
    // The casts are unchecked: Item must be the item type of the collection being sorted.
    return ComparePHPNames(static_cast<const Item&>(a).t, static_cast<const Item&>(b).t);
}

} // namespace

// ---- phpfuncs.xml ----

const TXMLClassInfo& TPHPFuncCollectionItem::StaticClassInfo()
{
    using T = TPHPFuncCollectionItem;
    // Built on the first call and shared by all items of the class afterwards.
    static const TXMLClassInfo info = TXMLClassBuilder<T>::Item("TPHPFuncCollectionItem")
                                          .Field("t", &T::t)
                                          .Field("mn", &T::mn)
                                          .Field("ft", &T::ft)
                                          .Field("af", &T::af)
                                          .Field("ver", &T::ver)
                                          .Build();
    return info;
}

bool TPHPFuncCollectionItem::HasVersion(int32_t version) const { return ListsVersion(ver, version); }

void TPHPFuncCollection::SortByName() { Sort(CompareItemNames<TPHPFuncCollectionItem>); }

TPHPFuncCollectionItem* TPHPFuncCollection::FindByName(std::string_view name)
{
    // The declared return type makes the lambda hand out a view of the stored name instead of
    // copying a string at each step of the search.
    const int i = FindPHPName(Count(), name, [this](int k) -> std::string_view { return GetItem(k).t; });
    return i < 0 ? nullptr : &GetItem(i);
}

int TPHPFuncCollection::LowerBound(std::string_view prefix) const
{
    // Everything before lo is ordered before prefix and everything from hi on is not. With "abs",
    // "array_map", "array_pop", "strlen" and the prefix "array_", hi goes from 4 to 2 to 1, then
    // "abs" moves lo to 1, the result. The result is Count() when every name comes before prefix,
    // and 0 for an empty list.
    int lo = 0, hi = Count();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (ComparePHPNames(GetItem(mid).t, prefix) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// ---- versions.xml ----

const TXMLClassInfo& TPHPVersionCollectionItem::StaticClassInfo()
{
    using T = TPHPVersionCollectionItem;
    static const TXMLClassInfo info =
        TXMLClassBuilder<T>::Item("TPHPVersionCollectionItem").Field("No", &T::No).Field("Caption", &T::Caption).Build();
    return info;
}

std::string TPHPVersionCollection::GetCaptionByNo(int32_t number) const
{
    // When two versions share a number, the earlier one in the list wins.
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i).No == number)
            return GetItem(i).Caption;
    return {};
}

// ---- the module files ----

const TXMLClassInfo& TtextCollectionItem::StaticClassInfo()
{
    using T = TtextCollectionItem;
    static const TXMLClassInfo info =
        TXMLClassBuilder<T>::Item("TtextCollectionItem").Field("lng", &T::lng).Field("d", &T::d).Build();
    return info;
}

const TXMLClassInfo& TPHPModuleFuncCollectionItem::StaticClassInfo()
{
    using T = TPHPModuleFuncCollectionItem;
    // The nested list is given by an accessor returning a reference, so what is read goes into the
    // item's own collection.
    static const TXMLClassInfo info = TXMLClassBuilder<T>::Item("TPHPModuleFuncCollectionItem")
                                          .Field("t", &T::t)
                                          .Field("ft", &T::ft)
                                          .Field("af", &T::af)
                                          .Field("p4", &T::p4)
                                          .Field("p4d", &T::p4d)
                                          .Field("p5", &T::p5)
                                          .Field("p5d", &T::p5d)
                                          .Field("ver", &T::ver)
                                          .List("texts", [](T& o) -> TtextCollection& { return o.texts(); })
                                          .Build();
    return info;
}

bool TPHPModuleFuncCollectionItem::HasVersion(int32_t version) const { return ListsVersion(ver, version); }

void TPHPModuleFuncCollection::LoadFromFile(const std::string& path)
{
    // A file that failed leaves nothing that could pass for it.
    fileName_.clear();
    try {
        TXMLCollection::LoadFromFile(path);
    } catch (...) {
        // A load that breaks off may already have added items, so they are dropped before the
        // exception goes on to the caller.
        Clear();
        throw;
    }
    // Set last, because TPHPFunctionPages::LoadModule takes a matching FileName to mean that this
    // file is already loaded.
    fileName_ = path;
}

void TPHPModuleFuncCollection::SortByName() { Sort(CompareItemNames<TPHPModuleFuncCollectionItem>); }

TPHPModuleFuncCollectionItem* TPHPModuleFuncCollection::FindByName(std::string_view name)
{
    const int i = FindPHPName(Count(), name, [this](int k) -> std::string_view { return GetItem(k).t; });
    return i < 0 ? nullptr : &GetItem(i);
}
