// The text a browser preview shows: the local server address an edit-side include comment names, the
// base address of the document's folder and the base element put into the temporary copy.
#pragma once
#include <string>
#include <string_view>

// The address of the first "<!--esi ... localhost=...>" comment of text: quoted, the text between the
// quotes; else up to the comment's ">" (without the "--" of "-->") or the first blank. "" when no comment
// names one.
std::string EsiLocalhostAddress(std::string_view text);

// The folder as a file URL ending in "/", escaped as the URL grammar wants ("" for an empty folder).
std::string FolderFileURL(const std::string& folder);

// text with a base element of href (escaped for the attribute): put directly after the first "<head>"
// (letter case ignored) when text has no "<base ", else in place of the first base element, that is from
// its "<" up to its ">" or up to the next "<" that comes first. Without a "<head>", or when neither
// ">" nor "<" follows the base element, text is returned unchanged.
std::string WithBaseElement(std::string_view text, std::string_view href);
