/*
 * Translates file names between local folders and the places where a server publishes them. A name
 * is first cleaned by its text, then compared with the mapped folders in reverse sorted order, and
 * the part below the matching folder is appended to that entry's other side. Local look-ups share
 * one search that ignores ASCII case, while the way back from the server folds the case of other
 * scripts too and also requires the server address to match. When no entry fits, the mapping calls
 * return the name exactly as it was given.
 */
#include "dir2url_collection.h"
#include "platform/codepage.h"
#include "platform/strutil.h"
#include <QChar>
#include <algorithm>

namespace {

using TItem = TDir2URLCollectionItem;

// The second field decides only when the first ones are equal apart from ASCII case.
int CompareFields(const TItem& a, const TItem& b, std::string TItem::*first, std::string TItem::*second)
{
    const int c = CompareTextAscii(a.*first, b.*first);
    return c != 0 ? c : CompareTextAscii(a.*second, b.*second);
}

std::string WithSlash(std::string path)
{
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

std::string Slashes(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Up to and including the last "/"; "" without one.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool Blank(const std::string& s) { return Trim(s).empty(); }

// The bytes of text that prefix takes when letter case of every script is ignored, or npos when text
// does not begin with prefix.
size_t CaseFoldedPrefix(std::string_view text, std::string_view prefix)
{
    // The two offsets advance separately because the upper and lower case of a letter can take
    // different numbers of bytes. The result is therefore an offset into text and need not equal
    // the length of prefix.
    size_t t = 0, p = 0;
    while (p < prefix.size()) {
        if (t >= text.size())
            return std::string::npos;
        int tl = 0, pl = 0;
        const char32_t tc = ShownCharAt(reinterpret_cast<const unsigned char*>(text.data()) + t, text.size() - t, tl);
        const char32_t pc =
            ShownCharAt(reinterpret_cast<const unsigned char*>(prefix.data()) + p, prefix.size() - p, pl);
        if (tc != pc && QChar::toCaseFolded(tc) != QChar::toCaseFolded(pc))
            return std::string::npos;
        t += size_t(tl);
        p += size_t(pl);
    }
    return t;
}

} // namespace

const TXMLClassInfo& TDir2URLCollectionItem::StaticClassInfo()
{
    using T = TDir2URLCollectionItem;
    static const TXMLClassInfo info = TXMLClassBuilder<T>::Item("TDir2URLCollectionItem")
                                          .Field("Directory", &T::Directory)
                                          .Field("URL", &T::URL)
                                          .Field("ServerPath", &T::ServerPath)
                                          .Field("IP", &T::IP)
                                          .Build();
    return info;
}

// Works like a stack of parts: "/a/./b/../c/" pushes a and b, drops b at "..", pushes c and gives
// "/a/c/". The relative "../x/../../y" gives "../../y". The disk is not consulted, so links play
// no part.
std::string CleanSlashPath(const std::string& path)
{
    if (path.empty())
        return path;
    const bool rooted = path.front() == '/';
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string part = path.substr(start, end - start);
        if (part == "..") {
            // A kept ".." must not be taken away by the next one, or "../.." would shrink to
            // nothing instead of going up twice.
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!rooted)
                parts.push_back(part);
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string clean = rooted ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i)
        clean += (i ? "/" : "") + parts[i];
    const char last = path.back();
    // A path ending in "." or ".." names a folder even without a slash: "a/b/.." gives "a/". When
    // no parts are left the slash is withheld, so the relative "a/.." becomes "" and not the root.
    const bool folder = last == '/' || path.ends_with("/.") || path.ends_with("/..") || path == "." || path == "..";
    if (folder && !parts.empty())
        clean += '/';
    return clean;
}

void TDir2URLCollection::SortByDirectory()
{
    Sort([](const TXMLCollectionItem& a, const TXMLCollectionItem& b) {
        return CompareFields(static_cast<const TItem&>(a), static_cast<const TItem&>(b), &TItem::Directory, &TItem::URL);
    });
}

void TDir2URLCollection::SortByServerPath()
{
    Sort([](const TXMLCollectionItem& a, const TXMLCollectionItem& b) {
        return CompareFields(static_cast<const TItem&>(a), static_cast<const TItem&>(b), &TItem::ServerPath,
                             &TItem::Directory);
    });
}

void TDir2URLCollection::SortByURL()
{
    Sort([](const TXMLCollectionItem& a, const TXMLCollectionItem& b) {
        return CompareFields(static_cast<const TItem&>(a), static_cast<const TItem&>(b), &TItem::URL, &TItem::Directory);
    });
}

// The pointers refer to the collection's own items, so the result must not outlive a change to the
// list.
std::vector<const TItem*> TDir2URLCollection::Sorted(bool byServerPath) const
{
    std::vector<const TItem*> items;
    for (int i = 0; i < Count(); ++i)
        items.push_back(&GetItem(i));
    std::sort(items.begin(), items.end(), [byServerPath](const TItem* a, const TItem* b) {
        return byServerPath ? CompareFields(*a, *b, &TItem::ServerPath, &TItem::Directory) < 0
                            : CompareFields(*a, *b, &TItem::Directory, &TItem::URL) < 0;
    });
    return items;
}

const TItem* TDir2URLCollection::DeepestHolding(const std::string& clean, std::string TItem::*target,
                                               size_t& folderLength) const
{
    // Only the part up to the last "/" is compared, so a folder counts as holding itself only if
    // its name ends in "/".
    const std::string folder = LowerCaseAscii(FolderOf(clean));
    if (clean.empty() || folder.empty())
        return nullptr;
    const std::vector<const TItem*> items = Sorted(false);
    // From the last: a deeper folder sorts after its parents and is tried first.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        const TItem& entry = **it;
        // A blank folder would hold every file, a blank address would make one up.
        if (Blank(entry.Directory) || (target && Blank(entry.*target)))
            continue;
        // The closing slash makes the match stop at a whole segment: "/www/site/" does not hold
        // "/www/site2/a.php".
        const std::string dir = LowerCaseAscii(WithSlash(CleanSlashPath(entry.Directory)));
        if (!folder.starts_with(dir))
            continue;
        // Lowering ASCII letters keeps the byte count, so this length also cuts the name in its
        // original spelling.
        folderLength = dir.size();
        return &entry;
    }
    return nullptr;
}

// With Directory "/home/w" and URL "/site", the file "/home/w/a b.php" matches 8 bytes, leaves "a
// b.php" and becomes "/site/a%20b.php". Only the URL form is encoded, as a server path has to stay
// a plain file name.
std::string TDir2URLCollection::MapLocalFile(const std::string& fileName, std::string TItem::*target) const
{
    const std::string clean = CleanSlashPath(fileName);
    size_t length = 0;
    const TItem* entry = DeepestHolding(clean, target, length);
    if (!entry)
        return fileName;
    const std::string rest = clean.substr(length);
    return WithSlash(Slashes(entry->*target)) + (target == &TItem::URL ? EncodePathSegments(rest) : rest);
}

// Passing no target lets entries count here even if their URL and server path are blank.
std::string TDir2URLCollection::FolderHolding(const std::string& fileName) const
{
    const std::string clean = CleanSlashPath(fileName);
    size_t length = 0;
    // The file's own spelling of the folder: the entry may differ from it in ASCII letter case.
    return DeepestHolding(clean, nullptr, length) ? clean.substr(0, length) : std::string();
}

std::string TDir2URLCollection::FileToURL(const std::string& fileName) const { return MapLocalFile(fileName, &TItem::URL); }

std::string TDir2URLCollection::FileToServerPath(const std::string& fileName) const
{
    return MapLocalFile(fileName, &TItem::ServerPath);
}

// With ServerPath "C:\Web" and Directory "/home/w", the name "c:\web\a\b.php" becomes
// "c:/web/a/b.php", matches 7 bytes and gives "/home/w/a/b.php".
std::string TDir2URLCollection::ServerPathToFile(const std::string& serverFile, const std::string& serverAddress) const
{
    // Cleaned before the comparison: what is left after the entry's folder holds no "..".
    const std::string clean = CleanSlashPath(Slashes(serverFile));
    const std::string folder = FolderOf(clean);
    if (clean.empty() || folder.empty())
        return serverFile;
    const std::vector<const TItem*> items = Sorted(true);
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        const TItem& entry = **it;
        if (entry.IP != serverAddress || Blank(entry.ServerPath) || Blank(entry.Directory))
            continue;
        const std::string serverDir = WithSlash(CleanSlashPath(Slashes(entry.ServerPath)));
        // folder is the beginning of clean, so the offset found in it is also valid in clean
        // below.
        const size_t taken = CaseFoldedPrefix(folder, serverDir);
        // A relative name may begin with ".." that the entry's folder does not account for.
        if (taken == std::string::npos || clean.compare(taken, 2, "..") == 0)
            continue;
        return WithSlash(CleanSlashPath(entry.Directory)) + clean.substr(taken);
    }
    return serverFile;
}

// A "%" is encoded as well, so a name that already holds "%20" comes out with "%2520". The input
// has to be a raw file name.
std::string EncodePathSegments(std::string_view path)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (const char c : path) {
        // Bytes above 127 may be negative as char; unsigned, they give valid indexes into kHex,
        // such as 0xC3 to "%C3".
        const auto b = static_cast<unsigned char>(c);
        const bool keep = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                          std::string_view("-._~!$&'()*+,;=:@/").find(c) != std::string_view::npos;
        if (keep) {
            out += c;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

// The added slash makes the look-up treat the last segment as part of the folder; without it
// "/www/site" would be searched as a file in "/www/". A null map gives the folder itself.
std::string SiteRootOf(const TDir2URLCollection* map, const std::string& folder)
{
    if (folder.empty())
        return folder;
    const std::string mapped = map ? map->FolderHolding(WithSlash(folder)) : std::string();
    return mapped.empty() ? folder : mapped;
}
