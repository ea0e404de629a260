// The entity list "entities.xml": characters of the 8-bit code page and their replacements.
#pragma once
#include "settings/xml_collection.h"
#include <cstdint>
#include <string>
#include <vector>

class TEntityCollectionItem : public TXMLCollectionItem {
public:
    explicit TEntityCollectionItem(TXMLCollection& collection) : TXMLCollectionItem(collection) {}
    static const TXMLClassInfo& StaticClassInfo();
    const TXMLClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    int32_t TargetChar = 0;    // the character's Windows-1252 code, 1-255
    std::string ReplaceString; // such as a named entity, "&auml;"

    // TargetChar names a character (1-255); entities without one are kept but neither shown nor listed.
    bool HasChar() const { return TargetChar >= 1 && TargetChar <= 255; }
    // The character in UTF-8; "" without one.
    std::string CharText() const;
    // Its Unicode code point; 0 without one.
    char32_t CodePoint() const;
};

class TEntityCollection : public TXMLCollectionOf<TEntityCollection, TEntityCollectionItem> {
public:
    const char* ClassName() const override { return "TEntityCollection"; }
    // An entity list has a line per character at most, a few duplicates aside.
    size_t MaxItems() const override { return 10000; }

    // Ascending by TargetChar; entities with one code keep their order.
    void SortByTargetChar();
    // One "code=replacement" line per entity with a character, in list order (the conversions' code list).
    std::vector<std::string> CodeList() const;
};
