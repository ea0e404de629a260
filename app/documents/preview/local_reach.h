// The local files a previewed page may load: its own file and the files of its folder tree, nothing else.
#pragma once
#include <string>

class TDir2URLCollection;

struct TLocalReach {
    std::string Folder; // "" reaches no folder
    std::string File;   // the page's own file (the private copy, or the document itself)
};

// The folder tree of a document: the deepest folder of the map that holds it, else its own folder.
std::string DocumentTree(const std::string& fileName, const TDir2URLCollection* map);

// Whether the local file lies within reach, with "." and ".." resolved and symbolic links followed, so
// that no link inside the tree leads out of it.
bool LocalReachAllows(const TLocalReach& reach, const std::string& fileName);
