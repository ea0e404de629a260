// Templates ("template.xml"): pages of starting texts for new documents, each written in the file, read
// from a file beside the program or made by a script.
#pragma once
#include "settings/xml_collection.h"
#include "user_lists_host.h"
#include <cstdint>
#include <optional>
#include <string>

enum TTemplateType : int32_t { ttInternal = 0, ttExternal = 1, ttScript = 2 };

class THTMLTemplateCollectionItem : public TXMLCollectionItem {
public:
    explicit THTMLTemplateCollectionItem(TXMLCollection& collection) : TXMLCollectionItem(collection) {}
    static const TXMLClassInfo& StaticClassInfo();
    const TXMLClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    void Assign(const THTMLTemplateCollectionItem& other);

    std::string TemplateTitle;
    std::string TemplateFile; // relative to the program's data folder, with "/"
    std::string TemplateText;
    int32_t TemplateType = ttInternal;
    std::string FileProfile;
    std::string ScriptLanguage;
};

class THTMLTemplateCollection : public TXMLCollectionOf<THTMLTemplateCollection, THTMLTemplateCollectionItem> {
public:
    const char* ClassName() const override { return "THTMLTemplateCollection"; }
};

class THTMLTemplatePageCollectionItem : public TXMLCollectionItem {
public:
    explicit THTMLTemplatePageCollectionItem(TXMLCollection& collection) : TXMLCollectionItem(collection) {}
    static const TXMLClassInfo& StaticClassInfo();
    const TXMLClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    std::string HTMLTemplatePageTitle;
    THTMLTemplateCollection& HTMLTemplates() { return templates_; }
    const THTMLTemplateCollection& HTMLTemplates() const { return templates_; }

private:
    THTMLTemplateCollection templates_;
};

class THTMLTemplatePageCollection
    : public TXMLCollectionOf<THTMLTemplatePageCollection, THTMLTemplatePageCollectionItem> {
public:
    const char* ClassName() const override { return "THTMLTemplatePageCollection"; }
};

// External template files larger than this are not read.
constexpr int64_t kMaxTemplateFileSize = int64_t(64) << 20;

// TemplateFile seen from dataDir (the folder holding "lib/").
std::string ResolveTemplateFile(const THTMLTemplateCollectionItem& item, const std::string& dataDir);

// The text a template gives a new document: an internal one its text; an external one its file's lines
// read in the file's own page, each ended by CR LF ("Template file not found!" when the file is missing or does not read); a script
// runs through the host and gives none, as does no template.
std::optional<std::string> GetTemplateText(const THTMLTemplateCollectionItem* item, const std::string& dataDir,
                                           TUserListsHost& host);
