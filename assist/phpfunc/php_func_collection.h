// The PHP function lists: "phpfuncs.xml" (every function with its module and versions), "versions.xml"
// and the module files with each function's prototypes and descriptions.
#pragma once
#include "settings/xml_collection.h"
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The order of names in both function lists: small ASCII letters compared as bytes, so that sorting and
// the binary search agree whatever the locale.
int ComparePHPNames(std::string_view a, std::string_view b);
// An ft value beginning with "A" or "a".
bool IsPHPAliasKind(std::string_view ft);
// The module file of a module ("ext_standard" gives "ext_standard.xml"); "" for a name that is empty, "."
// or "..", or holds "/" or "\", which would reach outside the folder.
std::string PHPModuleFileName(std::string_view module);

class TPHPFuncCollectionItem : public TXMLCollectionItem {
public:
    explicit TPHPFuncCollectionItem(TXMLCollection& collection) : TXMLCollectionItem(collection) {}
    static const TXMLClassInfo& StaticClassInfo();
    const TXMLClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    std::string t;                // the function's name
    std::string mn;               // its module, also the name of the module file
    std::string ft;               // its kind; an alias begins with "A" or "a"
    std::string af;               // the function an alias stands for
    std::vector<std::string> ver; // numbers of the PHP versions that have it, in decimal

    bool IsAlias() const { return IsPHPAliasKind(ft); }
    bool HasVersion(int32_t version) const;
};

class TPHPFuncCollection : public TXMLCollectionOf<TPHPFuncCollection, TPHPFuncCollectionItem> {
public:
    const char* ClassName() const override { return "TPHPFuncCollection"; }
    TPHPFuncCollectionItem& Items(int index) { return GetItem(index); }
    const TPHPFuncCollectionItem& Items(int index) const { return GetItem(index); }
    void SortByName();
    // After SortByName: the function of that name ignoring ASCII case, or none.
    TPHPFuncCollectionItem* FindByName(std::string_view name);
    // After SortByName: the index of the first function whose name is not ordered before prefix.
    int LowerBound(std::string_view prefix) const;
};

class TPHPVersionCollectionItem : public TXMLCollectionItem {
public:
    explicit TPHPVersionCollectionItem(TXMLCollection& collection) : TXMLCollectionItem(collection) {}
    static const TXMLClassInfo& StaticClassInfo();
    const TXMLClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    int32_t No = 0;      // as used in ver and in [PHP] Version
    std::string Caption; // as shown, "8.2"
};

class TPHPVersionCollection : public TXMLCollectionOf<TPHPVersionCollection, TPHPVersionCollectionItem> {
public:
    const char* ClassName() const override { return "TPHPVersionCollection"; }
    size_t MaxItems() const override { return 1000; }
    TPHPVersionCollectionItem& Items(int index) { return GetItem(index); }
    // The Caption of the first version whose No is number; "" when none has it.
    std::string GetCaptionByNo(int32_t number) const;
};

class TtextCollectionItem : public TXMLCollectionItem {
public:
    explicit TtextCollectionItem(TXMLCollection& collection) : TXMLCollectionItem(collection) {}
    static const TXMLClassInfo& StaticClassInfo();
    const TXMLClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    std::string lng; // language code
    std::string d;   // the description
};

class TtextCollection : public TXMLCollectionOf<TtextCollection, TtextCollectionItem> {
public:
    const char* ClassName() const override { return "TtextCollection"; }
    size_t MaxItems() const override { return 1000; }
    TtextCollectionItem& Items(int index) { return GetItem(index); }
};

class TPHPModuleFuncCollectionItem : public TXMLCollectionItem {
public:
    explicit TPHPModuleFuncCollectionItem(TXMLCollection& collection) : TXMLCollectionItem(collection) {}
    static const TXMLClassInfo& StaticClassInfo();
    const TXMLClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    std::string t, ft, af;
    std::string p4, p4d; // PHP 4 prototype and description
    std::string p5, p5d; // PHP 5 (and later) prototype and description
    std::vector<std::string> ver;
    TtextCollection& texts() { return texts_; }
    const TtextCollection& texts() const { return texts_; }

    bool HasVersion(int32_t version) const;

private:
    TtextCollection texts_;
};

class TPHPModuleFuncCollection : public TXMLCollectionOf<TPHPModuleFuncCollection, TPHPModuleFuncCollectionItem> {
public:
    const char* ClassName() const override { return "TPHPModuleFuncCollection"; }
    // Loads the file and remembers its path; a damaged file raises and leaves the list empty, remembering none.
    void LoadFromFile(const std::string& path);
    const std::string& FileName() const { return fileName_; }
    void SortByName();
    TPHPModuleFuncCollectionItem* FindByName(std::string_view name);

private:
    std::string fileName_;
};

// The binary search of both function lists over items sorted by ComparePHPNames; name(i) gives the name of
// item i. -1 when no item has the name.
template <class NameAt>
int FindPHPName(int count, std::string_view key, NameAt name)
{
    if (count <= 0)
        return -1;
    if (count <= 2) {
        for (int i = 0; i < count; ++i)
            if (ComparePHPNames(name(i), key) == 0)
                return i;
        return -1;
    }
    int lo = 0, hi = count - 1;
    if (ComparePHPNames(name(lo), key) == 0)
        return lo;
    if (ComparePHPNames(name(hi), key) == 0)
        return hi;
    while (hi - lo >= 2) {
        const int mid = lo + (hi - lo) / 2;
        const int c = ComparePHPNames(key, name(mid));
        if (c == 0)
            return mid;
        if (c < 0)
            hi = mid;
        else
            lo = mid;
    }
    return -1;
}
