// Tags/Snippets ("htmlbtn.xml"): pages of tags with their captions and hints in several languages, the
// shortcuts a tag can take, and the texts a tag inserts.
#pragma once
#include "settings/xml_collection.h"
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class THTMLTagCollectionItem;

class TTagTextCollectionItem : public TXMLCollectionItem {
public:
    explicit TTagTextCollectionItem(TXMLCollection& collection) : TXMLCollectionItem(collection) {}
    static const TXMLClassInfo& StaticClassInfo();
    const TXMLClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    std::string c;   // caption
    std::string d;   // description, shown as the hint
    std::string lng; // language code in small letters
};

// The texts of a page (no owning tag) or of a tag.
class TTagTextCollection : public TXMLCollectionOf<TTagTextCollection, TTagTextCollectionItem> {
public:
    explicit TTagTextCollection(const THTMLTagCollectionItem* ownerTag = nullptr) : ownerTag_(ownerTag) {}
    const char* ClassName() const override { return "TTagTextCollection"; }

    // The caption of the first text in language, else of the last "en" text, else the owning tag's
    // title, or "unnamed" for a page; empty captions do not count.
    std::string GetCaption(std::string_view language) const;
    // The same for the description, with nothing as the last fallback.
    std::string GetDescription(std::string_view language) const;
    // Replaces the items by copies of other's.
    void Assign(const TTagTextCollection& other);

private:
    const THTMLTagCollectionItem* ownerTag_;
};

enum THTMLTagMode : int32_t { tmInternal = 0, tmFile = 1, tmActiveScript = 2 };

class THTMLTagCollectionItem : public TXMLCollectionItem {
public:
    explicit THTMLTagCollectionItem(TXMLCollection& collection)
        : TXMLCollectionItem(collection), infos_(std::make_unique<TTagTextCollection>(this)) {}
    static const TXMLClassInfo& StaticClassInfo();
    const TXMLClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    std::string Filename; // relative to the program's data folder, with "/"
    std::string HTMLTagBegin;
    std::string HTMLTagEnd;
    std::string HTMLTagTitle;
    int32_t Mode = tmInternal;
    std::string ScriptLanguage;
    int32_t ShortCut = 0;
    std::string Steno; // the mnemonic, in small letters

    TTagTextCollection& HTMLTagInfos() { return *infos_; }
    const TTagTextCollection& HTMLTagInfos() const { return *infos_; }
    // Copies every field and text of other.
    void Assign(const THTMLTagCollectionItem& other);

private:
    std::unique_ptr<TTagTextCollection> infos_;
};

class THTMLTagCollection : public TXMLCollectionOf<THTMLTagCollection, THTMLTagCollectionItem> {
public:
    const char* ClassName() const override { return "THTMLTagCollection"; }
};

class THTMLPageCollectionItem : public TXMLCollectionItem {
public:
    explicit THTMLPageCollectionItem(TXMLCollection& collection) : TXMLCollectionItem(collection) {}
    static const TXMLClassInfo& StaticClassInfo();
    const TXMLClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    TTagTextCollection& PageInfos() { return infos_; }
    const TTagTextCollection& PageInfos() const { return infos_; }
    THTMLTagCollection& HTMLTags() { return tags_; }
    const THTMLTagCollection& HTMLTags() const { return tags_; }

private:
    TTagTextCollection infos_;
    THTMLTagCollection tags_;
};

class THTMLPageCollection : public TXMLCollectionOf<THTMLPageCollection, THTMLPageCollectionItem> {
public:
    const char* ClassName() const override { return "THTMLPageCollection"; }
};

// The shortcuts a tag can take, in the order they are offered.
constexpr int kTagShortCutCount = 68;
const std::array<uint16_t, kTagShortCutCount>& TagShortCuts();
// The position of value in TagShortCuts(), or -1.
int TagShortCutIndex(int32_t value);

struct THTMLTagTexts {
    bool Ok = false;
    std::string Begin;
    std::string End;
};
inline constexpr std::string_view kSnippetSplitMarker = "###split-snippet###";

// The texts a tag inserts around the selection: its own two texts; for a snippet file the file's text
// split at the first marker; for a script the script's path. dataDir is the program's data folder (the
// base of Filename, ending in "/"). A snippet file that is missing or cannot be read gives Ok false; one
// that cannot be read is also reported.
THTMLTagTexts GetHTMLTagTexts(const THTMLTagCollectionItem& tag, const std::string& dataDir);
// Filename seen from dataDir.
std::string ResolveTagFile(const THTMLTagCollectionItem& tag, const std::string& dataDir);
