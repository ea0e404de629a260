// Entity files for the tests: written through the list itself, and the bytes the writer gives.
#pragma once
#include "assist/entities/entity_collection.h"
#include <string>
#include <utility>
#include <vector>

inline void WriteEntityFile(const std::string& path, const std::vector<std::pair<int, std::string>>& entities)
{
    TEntityCollection list;
    for (const auto& [code, text] : entities) {
        TEntityCollectionItem& e = list.Add();
        e.TargetChar = code;
        e.ReplaceString = text;
    }
    list.SaveToFile(path);
}

// n entities of the codes 161, 162, ...
inline std::vector<std::pair<int, std::string>> ManyEntities(int n)
{
    std::vector<std::pair<int, std::string>> entities;
    for (int i = 0; i < n; ++i)
        entities.emplace_back(161 + i, "&e" + std::to_string(i) + ";");
    return entities;
}

// One stored entity as the writer puts it (replace already escaped), and the whole file around items.
inline std::string EntityXML(int code, const std::string& replace)
{
    return "<Entity><ReplaceString>" + replace + "</ReplaceString>\r\n<TargetChar>" + std::to_string(code) +
           "</TargetChar>\r\n</Entity>\r\n";
}

inline std::string EntityFileXML(const std::string& items)
{
    return "<?xml version = \"1.0\"?><Entity-list>" + items + "</Entity-list>";
}
