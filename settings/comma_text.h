// Lists stored as one comma text, shared by the INI files and the XML data files.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// Items joined by ","; an item holding a blank, a control character, a double quote or a comma is
// written in double quotes with inner quotes doubled; one empty item alone is written as "".
std::string MakeCommaText(const std::vector<std::string>& items);

// "a","b": every item in double quotes, inner quotes doubled, so that the list parses back whatever
// the names hold (the form plug-ins and scripts get the document and profile lists in).
std::string MakeQuotedCommaText(const std::vector<std::string>& items);

// Blanks and control characters before and between items are skipped; a quoted item runs to its
// closing quote (a doubled quote is one), an unquoted one to the next blank, control character or
// comma; a text ending in a comma ends in an empty item. A NUL byte ends the text.
std::vector<std::string> ParseCommaText(std::string_view text);
