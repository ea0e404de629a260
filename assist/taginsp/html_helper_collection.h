// Tag help: the entries of "htmlhelp.xml", their look-up by tag name and the page filled from the
// template "htmlhelp.txt".
#pragma once
#include "settings/xml_collection.h"
#include <string>
#include <string_view>
#include <vector>

class THTMLHelperCollectionItem : public TXMLCollectionItem {
public:
    explicit THTMLHelperCollectionItem(TXMLCollection& collection) : TXMLCollectionItem(collection) {}
    static const TXMLClassInfo& StaticClassInfo();
    const TXMLClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    std::string AllParams;
    std::string Description;
    std::string EnglishWord;
    std::string HTMLTagTitle;
    std::string KeyParams;
};

class THTMLHelperCollection : public TXMLCollectionOf<THTMLHelperCollection, THTMLHelperCollectionItem> {
public:
    const char* ClassName() const override { return "THTMLHelperCollection"; }
    // By title with ASCII capitals made small, then unsigned bytes; entries that compare equal keep their order.
    void SortByTitle();
    // The entry whose title equals name by the same comparison (the first of equals), or none. The list
    // must be sorted.
    const THTMLHelperCollectionItem* FindHelpEntry(std::string_view name) const;
};

// The comparison of the sort and the look-up.
int CompareHelpTitles(std::string_view a, std::string_view b);

// The tag name of a tag text: a leading "<" and then "/" removed, cut at the first blank, TAB, CR, LF
// or "<", then at the first "/", then at the first ">", each only after the first character.
std::string ReduceHelpTagName(std::string_view tagText);

// The template with the first occurrence of each placeholder (found in the template, ignoring case)
// filled in: [ExePath], [KeyParams], [Description], [AllParams], [EnglishWord], [HTMLTagTitle].
std::string BuildHelpPage(std::string_view templateText, const THTMLHelperCollectionItem& entry,
                          const std::string& exePath, const std::string& tagTitle);

// A folder as the "[ExePath]" of the pages: a file URL ending in "/", escaped as URLs want, so that a
// blank, "#" or "%" in the folder's name stays part of it.
std::string HelpExePath(const std::string& folder);

// The help panel's state without its caption.
class THTMLHelpModel {
public:
    // The program's data folder as the "[ExePath]" of the pages: a file URL ending in "/".
    std::string ExePath;
    std::string UnknownTag;

    const std::string& HelperFile() const { return helperFile_; }
    // A different path is stored and loaded when the file exists; true when the entries were loaded.
    // EXMLDataError for a damaged file, which leaves the list empty.
    bool SetHelperFile(const std::string& path);
    // Loads again when the file exists and rebuilds the page; true when it did.
    bool ReloadHelperFile();
    const std::string& HTMLTemplate() const { return templateFile_; }
    // A different path is stored and its lines loaded when the file exists.
    void SetHTMLTemplate(const std::string& path);

    const std::string& HTMLTag() const { return tag_; }
    // Reduces the text to its name; true when the name changed (the caption and the page were rebuilt).
    bool SetHTMLTag(std::string_view tagText);
    const std::string& Caption() const { return caption_; }
    const std::vector<std::string>& Page() const { return page_; }
    const THTMLHelperCollection& Entries() const { return entries_; }

private:
    void LoadEntries();
    void Rebuild(bool caption);

    std::string helperFile_;
    std::string templateFile_;
    std::vector<std::string> template_;
    std::string tag_;
    std::string caption_;
    std::vector<std::string> page_;
    THTMLHelperCollection entries_;
};

// Text split into lines at CR LF, LF or CR; a final line end gives no empty last line.
std::vector<std::string> SplitTextLines(std::string_view text);
