// What the CVS command runner needs of the main window, which implements it.
#pragma once
#include <string>

class TCVSRunnerHost {
public:
    virtual ~TCVSRunnerHost() = default;
    // The main window's open routine.
    virtual void OpenFile(const std::string& fileName) = 0;
    // Brings the text document window of the file (the same absolute path) to the front; false when no
    // text window holds it.
    virtual bool BringTextDocumentToFront(const std::string& fileName) = 0;
    // The compare window on that document, with text on the left under caption; false when the document
    // is not the active text window.
    virtual bool CompareWithText(const std::string& fileName, const std::string& caption, const std::string& text) = 0;
    // Whether a file profile claims the file's extension.
    virtual bool ProfileKnowsFile(const std::string& fileName) = 0;
};
