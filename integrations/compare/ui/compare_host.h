// What the compare window needs of the main window, which implements it: its text documents and its
// open dialog.
#pragma once
#include "platform/codepage.h"
#include <QIcon>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// A text document window as the compare window's load menus show it.
struct TCompareDocument {
    std::string FileName; // empty for a document without one
    bool Modified = false;
    QIcon Icon;           // of its file profile
    // Its text with LF line ends, read when it is loaded, in its code page.
    std::function<std::string()> Text;
    TCodePage Page = TCodePage::Utf8;
};

class TCompareHost {
public:
    virtual ~TCompareHost() = default;
    // The text document windows in the main window's order.
    virtual std::vector<TCompareDocument> TextDocuments() = 0;
    // The active document window when it is a text document window, else none.
    virtual std::optional<TCompareDocument> ActiveTextDocument() = 0;
    // The main window's open dialog: the chosen file, or none.
    virtual std::optional<std::string> ChooseFile() = 0;
};
