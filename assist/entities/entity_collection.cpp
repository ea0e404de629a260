/*
 * Turns stored Windows-1252 codes into text or Unicode, orders the entities by code and writes
 * them out as lines. Codes outside 1-255 stay in the list and take part in the sort, but yield no
 * text, code point or line.
 */
#include "entity_collection.h"
#include "assist/changes/chg_func.h"
#include "platform/codepage.h"
#include <unordered_map>

const TXMLClassInfo& TEntityCollectionItem::StaticClassInfo()
{
    using T = TEntityCollectionItem;
    static const TXMLClassInfo info = TXMLClassBuilder<T>::Item("TEntityCollectionItem")
                                          .Field("ReplaceString", &T::ReplaceString)
                                          .Field("TargetChar", &T::TargetChar)
                                          .Build();
    return info;
}

std::string TEntityCollectionItem::CharText() const
{
    // The range is tested before the cast, which would otherwise turn 300 into 44.
    return HasChar() ? Windows1252CharText(static_cast<unsigned char>(TargetChar)) : std::string();
}

char32_t TEntityCollectionItem::CodePoint() const
{
    return HasChar() ? Windows1252ToUnicode(static_cast<unsigned char>(TargetChar)) : 0;
}

void TEntityCollection::SortByTargetChar()
{
    // The list's own sort is not stable: equal codes are ordered by where they stood.
    std::unordered_map<const TXMLCollectionItem*, int> place;
    // Positions are noted before anything moves. They are keyed by item address, so Sort must
    // reorder the items without relocating them.
    for (int i = 0; i < Count(); ++i)
        place[&ItemAt(i)] = i;
    Sort([&place](const TXMLCollectionItem& a, const TXMLCollectionItem& b) {
        const int32_t ca = static_cast<const TEntityCollectionItem&>(a).TargetChar;
        const int32_t cb = static_cast<const TEntityCollectionItem&>(b).TargetChar;
        if (ca != cb)
            return ca < cb ? -1 : 1;
        // Two items with code 228 at places 3 and 5 compare as -2, so the earlier one stays first.
        return place.at(&a) - place.at(&b);
    });
}

std::vector<std::string> TEntityCollection::CodeList() const
{
    std::vector<std::string> lines;
    for (int i = 0; i < Count(); ++i) {
        const TEntityCollectionItem& e = GetItem(i);
        if (e.HasChar())
            lines.push_back(std::to_string(e.TargetChar) + "=" + e.ReplaceString);
    }
    return lines;
}
