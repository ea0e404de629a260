// Writes definition files for the tag inspector's tests.
#pragma once
#include "assist/taginsp/html_def_collection.h"
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace bmtest {

// One item per title, its lines as given.
inline void WriteDefs(const std::string& path, const std::vector<std::pair<std::string, std::vector<std::string>>>& items)
{
    THTMLDefCollection defs;
    for (const auto& [title, lines] : items) {
        THTMLDefCollectionItem& item = defs.Add();
        item.Title = title;
        item.SetDefinition(lines);
    }
    ASSERT_TRUE(defs.SaveToFile(path));
}

} // namespace bmtest
