// Favourite folders ("favorite.xml", grouped) and external programs ("programs.xml").
#pragma once
#include "settings/xml_collection.h"
#include <functional>
#include <string>

class TFavoriteCollectionItem : public TXMLCollectionItem {
public:
    explicit TFavoriteCollectionItem(TXMLCollection& collection) : TXMLCollectionItem(collection) {}
    static const TXMLClassInfo& StaticClassInfo();
    const TXMLClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    std::string Title;
    std::string Link; // the folder
};

class TFavoriteCollection : public TXMLCollectionOf<TFavoriteCollection, TFavoriteCollectionItem> {
public:
    const char* ClassName() const override { return "TFavoriteCollection"; }
};

class TFavoritesGroupCollectionItem : public TXMLCollectionItem {
public:
    explicit TFavoritesGroupCollectionItem(TXMLCollection& collection) : TXMLCollectionItem(collection) {}
    static const TXMLClassInfo& StaticClassInfo();
    const TXMLClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    std::string Title;
    TFavoriteCollection& Links() { return links_; }
    const TFavoriteCollection& Links() const { return links_; }

private:
    TFavoriteCollection links_;
};

class TFavoritesGroupCollection : public TXMLCollectionOf<TFavoritesGroupCollection, TFavoritesGroupCollectionItem> {
public:
    const char* ClassName() const override { return "TFavoritesGroupCollection"; }
};

class TProgramCollectionItem : public TXMLCollectionItem {
public:
    explicit TProgramCollectionItem(TXMLCollection& collection) : TXMLCollectionItem(collection) {}
    static const TXMLClassInfo& StaticClassInfo();
    const TXMLClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    std::string Filename; // full path of the program
    std::string Title;
    std::string Params; // may hold "{url}" and "{file}"
};

class TProgramCollection : public TXMLCollectionOf<TProgramCollection, TProgramCollectionItem> {
public:
    const char* ClassName() const override { return "TProgramCollection"; }
    // By Title without regard to ASCII case; equal titles keep their order.
    void SortByTitle();
};

// The address a program item is given for a document. previewUrl: a text document's preview target (its
// "<!--esi localhost=" address or its file name); fileToUrl: the directory-to-URL map's address for a
// file (the file name itself when unmapped). An esi address counts only when it is an absolute http or
// https URL; otherwise, and for images, an unmapped file becomes a fully encoded file URL ("file://" for
// an unnamed document).
std::string ExternalProgramUrl(const std::string& previewUrl, const std::string& fileName, bool image,
                               const std::function<std::string(const std::string&)>& fileToUrl);
