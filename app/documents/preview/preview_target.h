// Where a preview goes: the server address the document names, its mapped URL, or a copy of its text.
#pragma once
#include <string>

class TDir2URLCollection;

struct TPreviewTarget {
    enum TKind {
        ptServer,   // Address: the document's server address or mapped URL, after the save question
        ptTempFile, // the temporary copy of the text
        ptFile,     // the saved file itself, after the save question
        ptSaveFirst // an unnamed document is saved (it asks for a name), then the file shows
    };
    TKind Kind = ptTempFile;
    std::string Address;
};

// previewUrl: the document's server address or else its file name; map may be none.
TPreviewTarget ChoosePreviewTarget(const std::string& previewUrl, const std::string& fileName, bool fileExists,
                                   bool tempFilePreview, const TDir2URLCollection* map);
