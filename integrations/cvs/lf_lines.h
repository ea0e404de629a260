// Text in lines at LF, the way diff and the CVS client count them.
#pragma once
#include <string_view>
#include <vector>

// A CR before an LF belongs to the line end; a lone CR stays in its line, also in a last line without LF.
// A final LF ends the last line rather than starting an empty one.
std::vector<std::string_view> SplitLinesAtLF(std::string_view text);
