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

// The engine a script tag runs with: its ScriptLanguage ("ActivePHP" when it names none) in mode 2,
// "JScript" in mode 3, "VBScript" in mode 4; "" for a tag that inserts text.
std::string TagScriptEngine(const THTMLTagCollectionItem& tag);

// A script tag runs its file; any other tag puts its texts around the selection of the active text
// document and leaves the caret before its end text. False when nothing was done.
bool InsertHTMLTag(TSnippetHost& host, const THTMLTagCollectionItem& tag, const std::string& dataDir);

// A mnemonic typed in the active text document, standing at start..end: the first tag of pages (page by
// page, tag by tag) whose Steno is word and whose texts are obtained applies: a script tag runs, any other
// replaces the word by its texts and leaves the caret before its end text. False when none applied.
bool ExpandMnemonic(TSnippetHost& host, const THTMLPageCollection& pages, const std::string& word, int start,
                    int end, const std::string& dataDir);
