// Feeds arbitrary bytes to the readers of the PHP function lists: an error of the data family or a
// load; what was loaded writes a text that reads back to the same text, every item is found by its own
// name after sorting, and a module item's page holds no markup of its values.
#include "assist/phpfunc/php_func_collection.h"
#include "assist/phpfunc/php_func_page.h"
#include "fuzz/xml_round_trip.h"
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

template <class Data>
void Lookups(Data& data)
{
    data.SortByName();
    for (int i = 0; i < data.Count(); ++i)
        if (!data.FindByName(data.GetItem(i).t) && !data.GetItem(i).t.empty())
            __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    TPHPFuncCollection functions;
    if (fuzzxml::LoadsAndRoundTrips(functions, text))
        Lookups(functions);
    TPHPVersionCollection versions;
    fuzzxml::LoadsAndRoundTrips(versions, text);
    TPHPModuleFuncCollection module;
    if (fuzzxml::LoadsAndRoundTrips(module, text)) {
        Lookups(module);
        for (int i = 0; i < module.Count(); ++i) {
            const std::string page = BuildPHPFunctionPage(module.GetItem(i), "ext_fuzz", versions, {});
            if (page.find("<script") != std::string::npos || page.find("<img") != std::string::npos)
                __builtin_trap();
        }
    }
    return 0;
}
