// Where the scheme list "syntax.xml" and the colour themes "themes.xml" are read and written: the library's
// "syntax/" folder, or the configuration folder's "syntax/" when an installed library cannot be written.
#pragma once
#include <string>

// The configuration folder's copy when it exists, else the library's file. Folders end in "/".
std::string SyntaxDataReadPath(const std::string& librarySyntaxDir, const std::string& configDir,
                               const std::string& name);
// The library's file when its folder may be written, else the configuration folder's copy (its folder is
// made when missing). A copy that exists is always the one written.
std::string SyntaxDataWritePath(const std::string& librarySyntaxDir, const std::string& configDir,
                                const std::string& name);
