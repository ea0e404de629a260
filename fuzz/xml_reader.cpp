// Feeds arbitrary bytes to the data-file reader as a profile, a profile index, a theme list, snippets, tag
// definitions, tag help, templates, favourites and programs: an error of the data family or a load, and
// what was loaded writes a text that reads back to the same text.
#include "assist/snippets/html_page_collection.h"
#include "assist/taginsp/html_def_collection.h"
#include "assist/taginsp/html_helper_collection.h"
#include "assist/userlists/favorite_collection.h"
#include "assist/userlists/template_collection.h"
#include "settings/file_profiles.h"
#include "settings/syntax_collection.h"
#include "fuzz/xml_round_trip.h"
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

template <class Data>
void Check(const std::string& text)
{
    Data data;
    fuzzxml::LoadsAndRoundTrips(data, text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Check<TFileProfile>(text);
    Check<TFileProfileCollection>(text);
    Check<TSyntaxThemesCollection>(text);
    Check<THTMLPageCollection>(text);
    Check<THTMLDefCollection>(text);
    Check<THTMLHelperCollection>(text);
    Check<THTMLTemplatePageCollection>(text);
    Check<TFavoritesGroupCollection>(text);
    Check<TProgramCollection>(text);
    return 0;
}
