// The version and modules taken from phpinfo() pages, and the remembered addresses.
#include "options/base/phpinfo_page.h"
#include <gtest/gtest.h>

namespace pagetest {

// A page with the additional-modules heading and many tables that never close.
std::string HostileTablePage(size_t tables)
{
    std::string page = "<h2>Additional Modules</h2>";
    for (size_t i = 0; i < tables; ++i)
        page += "<table>x";
    return page;
}

TEST(PhpInfoPage, VersionAndModules)
{
    using Modules = std::vector<std::string>;
    struct Case {
        const char* page;
        const char* version;
        const char* suffix;
        Modules modules;
    };
    const Case cases[] = {
        {"<h1>PHP Version 4.3.2RC1</h1>", "4_3_2", "rc1", {}},
        {"<h1 class=\"p\">PHP Version 8.2.36</h1>", "8_2_36", "", {}},
        {"<H1>php version 8.1.2-1ubuntu2.14</H1><h1>PHP Version 9</h1>", "8_1_2", "", {}},
        {"<h1>Configuration</h1>", "", "", {}},
        {"<a name=\"module_z\">Zlib</a> <a  name=\"module_c\" href=\"#module_c\">Core</a>\n"
         "<A NAME=\"module_c2\">core</A><a name=\"module_\">none</a><a name=\"x_y\">none</a>",
         "", "", {"Core", "Zlib"}},
        {"<h2 align=\"center\">Additional Modules</h2>\n<table border=\"0\">\n<tr><th>Module Name</th></tr>\n"
         "<tr><td>xdebug</td></tr><tr><td>XDebug</td></tr><tr><td>apc</td></tr></table><table><tr><td>later</td></tr></table>",
         "", "", {"apc", "xdebug"}},
        // Falling order, and a repeat in other capitals after its first spelling.
        {"<a name=\"module_c\">c</a><a name=\"module_b\">b</a><a name=\"module_a\">a</a><a name=\"module_b2\">B</a>",
         "", "", {"a", "b", "c"}},
        {"<h2>Additional Modules</h2>\n<table>\n<tr class=\"h\"><th>Module Name</th></tr>\n</table>", "", "", {}},
    };
    for (const Case& c : cases) {
        const TPhpInfo info = ReadPhpInfoPage(c.page);
        EXPECT_EQ(info.Version, c.version) << c.page;
        EXPECT_EQ(info.VersionSuffix, c.suffix) << c.page;
        EXPECT_EQ(info.Modules, c.modules) << c.page;
        EXPECT_EQ(info.Found, !c.modules.empty()) << c.page;
        EXPECT_FALSE(info.LimitHit) << c.page;
    }
}

TEST(PhpInfoPage, AnExpressionThatGivesUpTakesNothing)
{
    const std::string page = "<h1>PHP Version 5.2.1</h1><a name=\"module_core\">Core</a>" + HostileTablePage(20000);
    const TPhpInfo info = ReadPhpInfoPage(page);
    EXPECT_TRUE(info.LimitHit);
    EXPECT_FALSE(info.Found);
    EXPECT_EQ(info.Version, "");
    EXPECT_EQ(info.Modules, std::vector<std::string>{});
}

TEST(PhpInfoPage, RememberedAddresses)
{
    std::vector<std::string> urls;
    for (int i = 1; i <= 10; ++i)
        RememberInfoUrl(urls, "http://h" + std::to_string(i) + "/");
    ASSERT_EQ(urls.size(), 10u);
    EXPECT_EQ(urls.front(), "http://h10/");

    RememberInfoUrl(urls, "http://h5/"); // known: keeps its place
    EXPECT_EQ(urls[5], "http://h5/");
    EXPECT_EQ(urls.front(), "http://h10/");

    RememberInfoUrl(urls, "http://h11/"); // the eleventh pushes the oldest out
    ASSERT_EQ(urls.size(), 10u);
    EXPECT_EQ(urls.front(), "http://h11/");
    EXPECT_EQ(urls.back(), "http://h2/");

    RememberInfoUrl(urls, "http://u:secret@h12/info.php");
    RememberInfoUrl(urls, "http://u:other@h12/info.php");
    EXPECT_EQ(urls[0], "http://u@h12/info.php");
    EXPECT_EQ(urls[1], "http://h11/");
    EXPECT_EQ(RememberedInfoUrl("localhost/Info.php"), "localhost/Info.php");
}

} // namespace pagetest
