// The directory-to-URL map "path2url.xml": where each local folder is published, as a URL and as the
// server's own path, and the look-ups from local files to both and from server files back.
#pragma once
#include "settings/xml_collection.h"
#include <string>
#include <string_view>
#include <vector>

class TDir2URLCollectionItem : public TXMLCollectionItem {
public:
    explicit TDir2URLCollectionItem(TXMLCollection& collection) : TXMLCollectionItem(collection) {}
    static const TXMLClassInfo& StaticClassInfo();
    const TXMLClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    std::string Directory;  // the local folder, with or without a trailing "/"
    std::string URL;        // the address under which the server publishes it
    std::string ServerPath; // the same folder as the server's file system names it
    std::string IP;         // the server whose file names the debugger reports (compared exactly)
};

class TDir2URLCollection : public TXMLCollectionOf<TDir2URLCollection, TDir2URLCollectionItem> {
public:
    static constexpr const char* kFileName = "path2url.xml";
    const char* ClassName() const override { return "TDir2URLCollection"; }
    size_t MaxItems() const override { return 10000; }

    TDir2URLCollectionItem& Items(int index) { return GetItem(index); }
    const TDir2URLCollectionItem& Items(int index) const { return GetItem(index); }

    // The sort orders of the list; each compares its fields with ASCII capitals made small, by byte codes.
    void SortByDirectory();  // Directory, then URL
    void SortByServerPath(); // ServerPath, then Directory
    void SortByURL();        // URL, then Directory: the order the options dialog shows

    // The file under the deepest entry whose folder holds it (ASCII letter case ignored), as that entry's
    // URL or server path followed by the rest of the name (percent-encoded for the URL); the name itself
    // when no entry holds it.
    std::string FileToURL(const std::string& fileName) const;
    std::string FileToServerPath(const std::string& fileName) const;
    // The folder (ending in "/") of the deepest entry that holds the file, spelt as in the file's name;
    // "" when none does.
    std::string FolderHolding(const std::string& fileName) const;
    // A file the server at serverAddress names (with "/" or "\"), as the local file of the deepest entry of
    // that address whose server path holds it (letter case ignored); the name itself when none does. The
    // name is made clean first, so "../" never leads out of the mapped folder.
    std::string ServerPathToFile(const std::string& serverFile, const std::string& serverAddress) const;

private:
    // The look-ups leave the list's order alone: they walk a sorted copy.
    std::vector<const TDir2URLCollectionItem*> Sorted(bool byServerPath) const;
    // The deepest entry whose folder holds the clean file name and whose target field is not blank (none:
    // any entry); folderLength takes the length of that folder in the name.
    const TDir2URLCollectionItem* DeepestHolding(const std::string& clean, std::string TDir2URLCollectionItem::*target,
                                                 size_t& folderLength) const;
    std::string MapLocalFile(const std::string& fileName, std::string TDir2URLCollectionItem::*target) const;
};

// A path with "/" separators made clean by its text alone: no empty or "." parts, and each ".." takes
// away the part before it (at the root it goes; a relative path keeps leading ones). A trailing "/" stays.
std::string CleanSlashPath(const std::string& path);

// Each "/"-separated segment of a path percent-encoded as RFC 3986 asks of a URL's path: every byte but the
// unreserved characters, the sub-delimiters, ":" and "@" ("a#b c.php" gives "a%23b%20c.php").
std::string EncodePathSegments(std::string_view path);

// The site a folder belongs to, for the edit-side includes: the deepest mapped folder holding it, else the
// folder itself.
std::string SiteRootOf(const TDir2URLCollection* map, const std::string& folder);
