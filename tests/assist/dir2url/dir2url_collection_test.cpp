/*
 * Checks how a table of folder mappings turns local file names into web addresses and server
 * paths, and server paths back into local names. Fill loads kEntries into a collection; the
 * look-up tests run lists of names through it and compare the exact results, where a name that no
 * entry covers comes back unchanged. Only the way back takes an IP, which limits the search to the
 * entries of that server. The remaining tests cover the sort orders and the XML data file.
 */
#include "assist/dir2url/dir2url_collection.h"
#include "test_support.h"
#include <gtest/gtest.h>

namespace {

struct TEntry {
    const char* Directory;
    const char* URL;
    const char* ServerPath;
    const char* IP;
};

// The first two entries are nested, so a file below /web/site also lies in /web. Folders and
// addresses stand here with and without a closing slash, and some with backslashes; results are
// joined with single forward slashes either way.
const TEntry kEntries[] = {
    {"/web/site/", "http://localhost/site", "/srv/site/", "10.0.0.1"},
    {"/web", "http://localhost/", "/var/www", "10.0.0.1"},
    {"/Home/U/Pub", "http://example.org\\pub\\", "C:\\www\\pub", "10.0.0.2"},
    {"/data/uni", "http://uni/", "/srv/\xC3\x9C" "n\xC3\xAF", "10.0.0.3"},
    {"/data/up", "http://up/", "..", "10.0.0.4"},
    // Blank fields take part in no look-up: a blank folder would otherwise hold every file.
    {"", "http://blank/", "/", "10.0.0.1"},
    {"/nowhere", "", "", "10.0.0.1"},
};

void Fill(TDir2URLCollection& map)
{
    for (const TEntry& e : kEntries) {
        TDir2URLCollectionItem& item = map.Add();
        item.Directory = e.Directory;
        item.URL = e.URL;
        item.ServerPath = e.ServerPath;
        item.IP = e.IP;
    }
}

std::vector<std::string> Directories(const TDir2URLCollection& map)
{
    std::vector<std::string> dirs;
    for (int i = 0; i < map.Count(); ++i)
        dirs.push_back(map.Items(i).Directory);
    return dirs;
}

} // namespace

TEST(Dir2URLCollection, LocalFilesMapThroughTheDeepestFolderThatHoldsThem)
{
    TDir2URLCollection map;
    Fill(map);
    // Taken before the look-ups, which need the deepest folder first but must not reorder the
    // caller's entries.
    const std::vector<std::string> order = Directories(map);
    // Folders match without regard to case, while the rest of the name keeps its own:
    // /WEB/Site/Q.html ends in /site/Q.html. Dot-dot parts are resolved before matching, so
    // /web/site/../y.php is /web/y.php and goes through /web. A match has to end at a folder
    // boundary, which keeps /webx out, and the bare folder name /web is not mapped.
    struct {
        const char* File;
        const char* URL;
        const char* ServerPath;
    } cases[] = {
        {"/web/site/a/B.php", "http://localhost/site/a/B.php", "/srv/site/a/B.php"},
        {"/web/x.php", "http://localhost/x.php", "/var/www/x.php"},
        {"/WEB/Site/Q.html", "http://localhost/site/Q.html", "/srv/site/Q.html"},
        {"/home/u/pub/i.html", "http://example.org/pub/i.html", "C:/www/pub/i.html"},
        {"/web/site/../y.php", "http://localhost/y.php", "/var/www/y.php"},
        {"/webx/y.php", "/webx/y.php", "/webx/y.php"},
        {"/nowhere/n.php", "/nowhere/n.php", "/nowhere/n.php"},
        {"/other/z.php", "/other/z.php", "/other/z.php"},
        {"/web", "/web", "/web"},
        {"x.php", "x.php", "x.php"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(map.FileToURL(c.File), c.URL) << c.File;
        EXPECT_EQ(map.FileToServerPath(c.File), c.ServerPath) << c.File;
    }
    EXPECT_EQ(Directories(map), order) << "the look-ups sort a copy";
}

TEST(Dir2URLCollection, ServerFilesMapBackInsideTheirFolderOnly)
{
    TDir2URLCollection map;
    Fill(map);
    struct {
        const char* ServerFile;
        const char* IP;
        const char* File;
    } cases[] = {
        {"/srv/site/a/b.php", "10.0.0.1", "/web/site/a/b.php"},
        {"/SRV/Site/a/B.php", "10.0.0.1", "/web/site/a/B.php"},
        {"/var/www/x.php", "10.0.0.1", "/web/x.php"},
        {"/var/www/a/../site.php", "10.0.0.1", "/web/site.php"},
        {"C:\\WWW\\Pub\\i.html", "10.0.0.2", "/Home/U/Pub/i.html"},
        {"/srv/\xC3\xBC" "N\xC3\x8F/f.php", "10.0.0.3", "/data/uni/f.php"},
        // Another server's names, and names that only look as if they lay in a mapped folder.
        {"/var/www/x.php", "10.0.0.9", "/var/www/x.php"},
        {"/var/www/x.php", "10.0.0.10", "/var/www/x.php"},
        {"/srv/site/../../etc/passwd", "10.0.0.1", "/srv/site/../../etc/passwd"},
        {"/var/www/sub/../../../etc/passwd", "10.0.0.1", "/var/www/sub/../../../etc/passwd"},
        {"../../etc/passwd", "10.0.0.4", "../../etc/passwd"},
        {"/other/z.php", "10.0.0.1", "/other/z.php"},
        {"z.php", "10.0.0.1", "z.php"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(map.ServerPathToFile(c.ServerFile, c.IP), c.File) << c.ServerFile << " from " << c.IP;
}

TEST(Dir2URLCollection, SortOrdersIgnoreAsciiCase)
{
    TDir2URLCollection map;
    for (const TEntry& e : std::initializer_list<TEntry>{{"/b", "http://a/", "/z", ""},
                                                         {"/A", "http://c/", "/y", ""},
                                                         {"/a", "http://B/", "/y", ""}}) {
        TDir2URLCollectionItem& item = map.Add();
        item.Directory = e.Directory;
        item.URL = e.URL;
        item.ServerPath = e.ServerPath;
    }
    map.SortByDirectory();
    // /a and /A are equal here, and /a comes first although it was added later, so ties do not
    // follow the order of adding.
    EXPECT_EQ(Directories(map), (std::vector<std::string>{"/a", "/A", "/b"}));
    map.SortByServerPath();
    // Two entries share /y, so only the first and last places are checked.
    EXPECT_EQ(map.Items(0).ServerPath, "/y");
    EXPECT_EQ(map.Items(2).ServerPath, "/z");
    map.SortByURL();
    // The addresses sort as a, B, c; by plain bytes B (0x42) would come before a (0x61).
    EXPECT_EQ(Directories(map), (std::vector<std::string>{"/b", "/a", "/A"}));
}

TEST(Dir2URLCollection, ReadsAndWritesItsDataFile)
{
    bmtest::TempDir dir;
    TDir2URLCollection map;
    TDir2URLCollectionItem& item = map.Add();
    item.Directory = "/home/u/site";
    item.URL = "http://127.0.0.1:8080/";
    item.ServerPath = "/var/www";
    item.IP = "127.0.0.1";
    const std::string file = dir.file(TDir2URLCollection::kFileName);
    ASSERT_TRUE(map.SaveToFile(file));
    const std::string xml = bmtest::ReadFileBytes(file);
    EXPECT_NE(xml.find("<Dir2URL-list>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Dir2URL>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<ServerPath>/var/www</ServerPath>"), std::string::npos) << xml;

    TDir2URLCollection back;
    back.LoadFromFile(file);
    ASSERT_EQ(back.Count(), 1);
    EXPECT_EQ(back.Items(0).URL, "http://127.0.0.1:8080/");
    EXPECT_EQ(back.Items(0).IP, "127.0.0.1");
    // The folder has no closing slash and the address has one; exactly one ends up before i.php.
    EXPECT_EQ(back.FileToURL("/home/u/site/i.php"), "http://127.0.0.1:8080/i.php");
}
