// The image element for a picture file, as a picture dropped on a text window inserts it.
#pragma once
#include <string>

class TManualOptions;

// The file as the active document links to it: the path from documentFolder (with a trailing "/") with "/"
// separators, or the bare file name when there is no such folder or no link between them.
std::string FileReference(const std::string& fileName, const std::string& documentFolder);

// "<img src=... width=... height=...>" for the file: its reference, the size from its header (a damaged
// picture gives none) and the [ImageTags] and XHTML choices of options; "" when the file is missing.
std::string BuildImageTagOf(const std::string& fileName, const std::string& documentFolder,
                            const TManualOptions& options);
