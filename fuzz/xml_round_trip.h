// What the data-file fuzz targets check of a list or object read from any bytes.
#pragma once
#include "settings/xml_layout.h"
#include <string>

namespace fuzzxml {

// False for a text the reader refuses with an error of the data family. Otherwise what was loaded must
// write a text that reads back to the same text: one pass trims what CDATA kept and cuts comma texts at
// a NUL, from then on the text is stable.
template <class Data>
bool LoadsAndRoundTrips(Data& data, const std::string& text)
{
    try {
        data.LoadFromXML(text);
    } catch (const EXMLDataError&) {
        return false;
    }
    Data once;
    once.LoadFromXML(data.AsXML());
    const std::string stable = once.AsXML();
    Data twice;
    twice.LoadFromXML(stable);
    if (twice.AsXML() != stable)
        __builtin_trap();
    return true;
}

} // namespace fuzzxml
