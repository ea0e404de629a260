// The source types of pasted and dropped data, and the HTML fragment cut out of clipboard HTML.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Bits of the source-type set that paste and drop hand to OnDataDrop.
enum : uint32_t {
    dsFiles = 1,          // file names
    dsUnicodeText = 2,    // Unicode text
    dsText = 4,           // plain text
    dsHtml = 256,         // HTML
    dsPaste = 512,        // the data comes from paste
    dsKeepData = 1024,    // a drop keeps the data as it is; after OnFilesDropped the text is still inserted
    dsFilesToEvent = 2048, // a drop hands file names to OnFilesDropped
    dsTakeNothing = 4096,
    dsFragmentOnly = 8192, // keep the HTML between the fragment markers
    dsCutBeforeTag = 16384, // cut HTML before its first "<"
};
// The option bits of a drop, as against the kinds of data offered.
constexpr uint32_t kDropOptionBits = dsKeepData | dsFilesToEvent | dsTakeNothing | dsFragmentOnly | dsCutBeforeTag;
constexpr uint32_t kDropKindBits = dsFiles | dsUnicodeText | dsText | dsHtml;

// HTML text with dsHtml and without dsKeepData: with dsCutBeforeTag from its first "<"; else with
// dsFragmentOnly what lies between "<!--StartFragment-->" and a later "<!--EndFragment-->" when that
// holds something. Any other text or flags give the text unchanged.
std::string ExtractHtmlFragment(std::string_view text, uint32_t flags);
