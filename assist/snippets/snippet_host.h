// What inserting a Tags/Snippets item needs of the main window: the active text document's text
// services and the script runner. The main window implements it.
#pragma once
#include "html_page_collection.h"
#include <string>

class TSnippetHost {
public:
    virtual ~TSnippetHost() = default;
    virtual bool HasTextDocument() const = 0;
    // Texts with LF line breaks; positions count a line break as one character.
    virtual std::string GetSelectedText() = 0;
    virtual int GetSelectionStart() = 0;
    virtual void ReplaceSelection(const std::string& text) = 0;
    virtual void SetSelectionStart(int start) = 0;
    virtual void SetSelectionLength(int length) = 0;
    virtual void RunScriptFile(const std::string& fileName, const std::string& engine) = 0;
};

// A script tag runs its file; any other tag puts its texts around the selection of the active text
// document and leaves the caret before its end text. False when nothing was done.
bool InsertHTMLTag(TSnippetHost& host, const THTMLTagCollectionItem& tag, const std::string& dataDir);
