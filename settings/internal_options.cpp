/*
 * Fills the built-in tables once, in the constructor; Load changes nothing. AccentedLetters and
 * EntityNames are parallel lists, so an index into one is valid for the other.
 */
#include "internal_options.h"
#include "comma_text.h"

namespace {

// The order must follow the code points in the constructor's loop: 64 codes less the 3 skipped
// ones make these 61 names. A name added or moved alone would shift every later pair.
const char* const kEntityNames[61] = {
    "Agrave", "Aacute", "Acirc", "Atilde", "Auml", "Aring", "AElig", "Ccedil", "Egrave", "Eacute", "Ecirc",
    "Euml", "Igrave", "Iacute", "Icirc", "Iuml", "Ntilde", "Ograve", "Oacute", "Ocirc", "Otilde", "Ouml",
    "Oslash", "Ugrave", "Uacute", "Ucirc", "Uuml", "Yacute", "THORN", "szlig", "agrave", "aacute", "acirc",
    "atilde", "auml", "aring", "aelig", "ccedil", "egrave", "eacute", "ecirc", "euml", "igrave", "iacute",
    "icirc", "iuml", "eth", "ntilde", "ograve", "oacute", "ocirc", "otilde", "ouml", "oslash", "ugrave",
    "uacute", "ucirc", "uuml", "yacute", "thorn", "yuml",
};

} // namespace

TInternalOptions::TInternalOptions()
    : WindowSizes(ParseCommaText("640x480,800x600,1024x768")),
      LanguageCodes(ParseCommaText("en,de,pl,fi")),
      OpenDialogFilter("All files|*.*|Text files|*.htm;*.html;*.shtml;*.phtml;*.asp;*.php3;*.php4;*.php;*.sql;*.txt"
                       "|Image files|*.jpeg;*.jpg;*.gif;*.png")
{
    // For example, 0xE9 gives the bytes 0xC3 0xA9 and pairs with "&eacute;".
    for (unsigned code = 0xC0; code <= 0xFF; ++code) {
        if (code == 0xD0 || code == 0xD7 || code == 0xF7)
            continue;
        // Two-byte UTF-8: 110000xx 10xxxxxx.
        AccentedLetters.push_back(std::string{char(0xC0 | (code >> 6)), char(0x80 | (code & 0x3F))});
    }
    for (const char* name : kEntityNames)
        EntityNames.push_back(std::string("&") + name + ";");
}

void TInternalOptions::Load(const std::string&) {}
