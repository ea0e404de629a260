// Mapped addresses as a real server reads them: php's own server started on loopback in a test folder.
#include "assist/dir2url/dir2url_collection.h"
#include "php_server.h"
#include "test_support.h"
#include <gtest/gtest.h>
#include <filesystem>
#include <string>

TEST(Dir2URLEncoding, EachSegmentIsPercentEncoded)
{
    // A raw # or ? would end the path of an address and a raw % would start an escape, so such
    // bytes become % and two hex digits: # is 0x23 and gives %23. Slashes stay as separators. The
    // work goes byte by byte, so the two UTF-8 bytes of an accented e give %C3%A9, and a lone E9,
    // which is not valid UTF-8, gives %E9.
    const struct {
        const char* rest;
        const char* encoded;
    } cases[] = {
        {"a#b.php", "a%23b.php"},
        {"a?b.php", "a%3Fb.php"},
        {"a b.php", "a%20b.php"},
        {"50%.php", "50%25.php"},
        {"sub dir/x y/i.php", "sub%20dir/x%20y/i.php"},
        {"caf\xC3\xA9.php", "caf%C3%A9.php"},
        {"old\xE9.php", "old%E9.php"},
        {"a\"<>\\^`{|}.php", "a%22%3C%3E%5C%5E%60%7B%7C%7D.php"},
        {"keep-._~!$&'()*+,;=:@.php", "keep-._~!$&'()*+,;=:@.php"},
        {"", ""},
    };
    TDir2URLCollection map;
    TDir2URLCollectionItem& item = map.Add();
    item.Directory = "/web/site";
    item.URL = "http://127.0.0.1:8080/s";
    item.ServerPath = "/srv/site";
    for (const auto& c : cases) {
        EXPECT_EQ(EncodePathSegments(c.rest), c.encoded) << c.rest;
        // Only the part below the folder is encoded, and a backslash in it counts as part of the
        // name, not as a separator.
        EXPECT_EQ(map.FileToURL(std::string("/web/site/") + c.rest), std::string("http://127.0.0.1:8080/s/") + c.encoded);
        // The server path is a file name, not an address.
        EXPECT_EQ(map.FileToServerPath(std::string("/web/site/") + c.rest), std::string("/srv/site/") + c.rest);
    }
    // A file outside every entry is no address: its name stays.
    EXPECT_EQ(map.FileToURL("/else/a b.php"), "/else/a b.php");
}

TEST(Dir2URLEncoding, PagesWithAwkwardNamesAreServedAtTheirAddress)
{
    bmtest::TempDir site;
    const std::string root = site.path().string();
    bmtest::TPhpServer php;
    ASSERT_TRUE(php.Start(root));
    TDir2URLCollection map;
    TDir2URLCollectionItem& item = map.Add();
    item.Directory = root;
    item.URL = php.Address("/");
    // Unencoded, a?b.php would ask for a with the query b.php, and a#b.php would lose everything
    // from the # on.
    for (const std::string name : {"a#b.php", "a?b.php", "a b.php", "50%.php", "sub dir/x&y.php"}) {
        SCOPED_TRACE(name);
        std::filesystem::create_directories(std::filesystem::path(root + "/" + name).parent_path());
        bmtest::WriteFileBytes(root + "/" + name, "<?php echo 'page ', basename(__FILE__);");
        const std::string url = map.FileToURL(root + "/" + name);
        std::string body;
        const int rc = bmtest::RunProgram(
            "python3", {"-c", "import sys, urllib.request; sys.stdout.write(urllib.request.urlopen(sys.argv[1]).read().decode())", url},
            body, {}, {}, true);
        EXPECT_EQ(rc, 0) << url << ": " << body;
        // The page prints the name of the script that ran, so the body proves that the right file
        // was served.
        EXPECT_EQ(body, "page " + std::filesystem::path(name).filename().string()) << url;
    }
}
