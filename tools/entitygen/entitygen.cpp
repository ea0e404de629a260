// Writes an entity list ("entities.xml") from "code=notation" lines read on standard input:
//   python3 tools/entitygen/entity_names.py | entitygen lib/snippet/entities.xml
#include "assist/changes/chg_func.h"
#include "assist/entities/entity_collection.h"
#include "platform/exceptions.h"
#include <iostream>
#include <string>
#include <vector>

// Exit code 2 stands for a wrong argument count, 1 for a failed save.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: entitygen OUT.xml < code-list\n";
        return 2;
    }
    // ParseCodeList takes the whole list at once, so standard input is read to its end first.
    std::vector<std::string> lines;
    for (std::string line; std::getline(std::cin, line);)
        lines.push_back(line);
    TEntityCollection entities;
    for (const TCodeListEntry& e : ParseCodeList(lines)) {
        // Add returns a reference to the new item, which is filled in place.
        TEntityCollectionItem& item = entities.Add();
        item.TargetChar = e.Code;
        item.ReplaceString = e.Notation;
    }
    try {
        entities.SaveToFile(argv[1]);
    } catch (const Exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    // Reached only after a successful save, so the count is never printed for a failed one.
    std::cout << entities.Count() << " entities written to " << argv[1] << '\n';
    return 0;
}
