/*
 * Checks the user's lists of templates, programs and favorites without a main window, using a fake
 * host that records scripts instead of running them. Template items go through GetTemplateText,
 * which gives a text or nothing, and may show a message or hand a script to the host. For
 * programs, ExternalProgramUrl first turns a document into an address, then TShellMenuItem::Run
 * fills it and the file name into the arguments. One test catches those at a replaced launcher and
 * another lets a real process write them down, both from the same table. The other tests save
 * lists and read them back.
 */
#include "assist/userlists/favorite_collection.h"
#include "assist/userlists/template_collection.h"
#include "settings/file_profiles.h"
#include "settings/menu_items.h"
#include "test_support.h"
#include "user_lists_fixture.h"
#include <gtest/gtest.h>
#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <thread>

using userlists_test::TFakeHost;

namespace {

// One row of the table below: an item to build, what lies on disk for it, and what must come of
// it.
struct TemplateCase {
    const char* name;
    int type;
    const char* file;     // TemplateFile, relative to the data folder
    const char* contents; // written there unless nullptr; "<dir>" makes a folder
    // No value means that there is no text to insert. An empty string is a different result: the
    // file was read and held nothing.
    std::optional<std::string> expected;
    bool reported;    // "Template file not found!"
    bool scriptRuns;
};

} // namespace

TEST(TemplateText, EachTypeGivesItsText)
{
    // LF, CR LF and a lone CR all end a line, and each line comes out with CR LF. So a, CR, b
    // gives two full lines, and a last line without an end gets one. An empty file has no lines
    // and stays empty instead of becoming one blank line. Type numbers other than 1 and 2 fall
    // back to the internal text.
    const TemplateCase cases[] = {
        {"internal", 0, "", nullptr, std::string("<p>\r\n"), false, false},
        {"unknown type 5 counts as internal", 5, "", nullptr, std::string("<p>\r\n"), false, false},
        {"negative type counts as internal", -1, "", nullptr, std::string("<p>\r\n"), false, false},
        {"external with LF", 1, "t/a.txt", "a\nb\n", std::string("a\r\nb\r\n"), false, false},
        {"external with CR LF", 1, "t/a.txt", "a\r\n\r\nb\r\n", std::string("a\r\n\r\nb\r\n"), false, false},
        {"external with old Mac ends", 1, "t/a.txt", "a\rb", std::string("a\r\nb\r\n"), false, false},
        {"external without a final line end", 1, "t/a.txt", "last", std::string("last\r\n"), false, false},
        {"external empty file", 1, "t/a.txt", "", std::string(), false, false},
        {"external missing", 1, "t/none.txt", nullptr, std::nullopt, true, false},
        {"external is a folder", 1, "t/dir", "<dir>", std::nullopt, true, false},
        {"script runs and gives no text", 2, "t/s.js", "x = 1;", std::nullopt, false, true},
        {"missing script runs nothing", 2, "t/none.js", nullptr, std::nullopt, false, false},
    };
    for (const TemplateCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each row, so a file left by an earlier row cannot stand in for one that
        // has to be missing.
        bmtest::TempDir dir;
        std::filesystem::create_directories(dir.path() / "t");
        // A null pointer creates nothing and an empty string creates an empty file, so the pointer
        // is tested before its text is compared.
        if (c.contents && std::string(c.contents) == "<dir>")
            std::filesystem::create_directories(dir.path() / c.file);
        else if (c.contents)
            bmtest::WriteFileBytes(dir.file(c.file), c.contents);
        THTMLTemplatePageCollection pages;
        THTMLTemplateCollectionItem& item = pages.Add().HTMLTemplates().Add();
        item.TemplateType = c.type;
        item.TemplateFile = c.file;
        // Set for the external and script rows too, so they would fail if the stored text were
        // returned in place of the file's.
        item.TemplateText = "<p>\r\n";
        item.ScriptLanguage = "JScript";
        TFakeHost host;
        bmtest::TRecordingDialogs dialogs;
        EXPECT_EQ(GetTemplateText(&item, dir.path().string(), host), c.expected);
        EXPECT_EQ(dialogs.Texts, c.reported ? std::vector<std::string>{"Template file not found!"} : std::vector<std::string>{});
        if (c.scriptRuns) {
            ASSERT_EQ(host.Scripts.size(), 1u);
            // The item holds a path relative to the data folder, and the host has to receive it
            // joined to that folder.
            EXPECT_EQ(host.Scripts[0].first, dir.file(c.file));
            EXPECT_EQ(host.Scripts[0].second, "JScript");
        } else {
            EXPECT_TRUE(host.Scripts.empty());
        }
    }
    TFakeHost host;
    // Without an item there is no text either, and the call must cope with the null pointer.
    EXPECT_EQ(GetTemplateText(nullptr, "/", host), std::nullopt);
}

TEST(TemplateText, UnreadableExternalFileIsReportedLikeAMissingOne)
{
    bmtest::TempDir dir;
    bmtest::WriteFileBytes(dir.file("secret.txt"), "x");
    std::filesystem::permissions(dir.file("secret.txt"), std::filesystem::perms::none);
    // Permission bits do not hold back root, so the read has to be made as an ordinary user for
    // the file to be unreadable.
    bmtest::TUnprivileged user(dir.path());
    THTMLTemplatePageCollection pages;
    THTMLTemplateCollectionItem& item = pages.Add().HTMLTemplates().Add();
    item.TemplateType = ttExternal;
    item.TemplateFile = "secret.txt";
    TFakeHost host;
    bmtest::TRecordingDialogs dialogs;
    EXPECT_EQ(GetTemplateText(&item, dir.path().string(), host), std::nullopt);
    EXPECT_EQ(dialogs.Texts, std::vector<std::string>{"Template file not found!"});
}

TEST(ShippedTemplates, OnePageWhoseTemplatesNameShippedProfilesAndWhichWritesBackByteForByte)
{
    const std::string shipped = BM_SOURCE_DIR "/lib/snippet/template.xml";
    THTMLTemplatePageCollection pages;
    pages.LoadFromFile(shipped);
    ASSERT_EQ(pages.Count(), 1);
    std::set<std::string> profiles;
    // Collects the names stored inside the profile files, as templates refer to a profile by that
    // name and not by its file name.
    for (const auto& entry : std::filesystem::directory_iterator(BM_SOURCE_DIR "/lib/syntax"))
        if (entry.path().filename().string().rfind("fp_", 0) == 0) {
            TFileProfile profile;
            profile.LoadFromFile(entry.path().string());
            profiles.insert(profile.Name);
        }
    const THTMLTemplateCollection& templates = pages.GetItem(0).HTMLTemplates();
    std::vector<std::string> titles;
    for (int i = 0; i < templates.Count(); ++i) {
        const THTMLTemplateCollectionItem& t = templates.GetItem(i);
        titles.push_back(t.TemplateTitle);
        EXPECT_EQ(t.TemplateType, ttInternal);
        // A template naming an unknown profile fails here, and the name is printed with the
        // failure.
        EXPECT_TRUE(profiles.count(t.FileProfile)) << t.FileProfile;
        EXPECT_FALSE(t.TemplateText.empty());
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"HTML page", "XHTML page", "PHP script", "Style sheet"}));
    bmtest::TempDir dir;
    ASSERT_TRUE(pages.SaveToFile(dir.file("template.xml")));
    // The shipped file therefore has to be kept in exactly the layout that SaveToFile writes.
    EXPECT_EQ(bmtest::ReadFileBytes(dir.file("template.xml")), bmtest::ReadFileBytes(shipped));
}

TEST(Programs, SortByTitleIgnoresCaseAndKeepsTheOrderOfEqualTitles)
{
    TProgramCollection programs;
    // The letter before the colon is the title and the digit after it the file name. The digits
    // record the order of adding, so they still tell equal titles apart after the sort.
    for (const char* entry : {"b:1", "A:2", "a:3", "C:4", "B:5"}) {
        TProgramCollectionItem& p = programs.Add();
        p.Title = std::string(entry, 1);
        p.Filename = entry + 2;
    }
    programs.SortByTitle();
    std::string order;
    for (int i = 0; i < programs.Count(); ++i)
        order += programs.GetItem(i).Filename;
    // Without case the titles are b, a, a, c, b. The two a entries keep their order 2, 3, the b
    // entries 1, 5, and c is last with 4.
    EXPECT_EQ(order, "23154");

    // And the lists write back what they read, byte for byte.
    bmtest::TempDir dir;
    ASSERT_TRUE(programs.SaveToFile(dir.file("programs.xml")));
    TProgramCollection again;
    again.LoadFromFile(dir.file("programs.xml"));
    ASSERT_TRUE(again.SaveToFile(dir.file("again.xml")));
    // The second file is written from what was read out of the first, so anything lost or changed
    // on the way shows as a difference.
    EXPECT_EQ(bmtest::ReadFileBytes(dir.file("again.xml")), bmtest::ReadFileBytes(dir.file("programs.xml")));
    TFavoritesGroupCollection groups;
    TFavoritesGroupCollectionItem& group = groups.Add();
    group.Title = "Sites & more";
    TFavoriteCollectionItem& link = group.Links().Add();
    link.Title = "Home";
    // The ampersand in the title and the angle brackets here have a meaning in XML, so they come
    // back intact only if saving escapes them and loading undoes it.
    link.Link = "/srv/www <a>";
    ASSERT_TRUE(groups.SaveToFile(dir.file("favorite.xml")));
    TFavoritesGroupCollection read;
    read.LoadFromFile(dir.file("favorite.xml"));
    ASSERT_EQ(read.Count(), 1);
    EXPECT_EQ(read.GetItem(0).Links().GetItem(0).Link, "/srv/www <a>");
    EXPECT_EQ(read.GetItem(0).Title, "Sites & more");
}

namespace {

// The expected arguments are listed in the order in which the placeholders stand in params.
struct ProgramCase {
    const char* name;
    std::string preview; // the text document's preview target: its esi address or its file name
    std::string file;
    bool image;
    std::string params;
    std::vector<std::string> expected;
};

std::string MapSite(const std::string& file)
{
    const std::string site = "/srv/site/";
    return file.rfind(site, 0) == 0 ? "http://localhost/" + file.substr(site.size()) : file;
}

// Two tests share this table, and one of them picks a row by its index, so a new row belongs at
// the end.
const std::vector<ProgramCase>& ProgramCases()
{
    // An http or https preview is used as the address, with blanks and double quotes
    // percent-encoded; other schemes and a leading dash fall back to the file's own address. In
    // params, double quotes keep a name with a blank in one argument. A name with a quote of its
    // own must not split the argument either. An unnamed document still passes an empty argument.
    // A file name that contains a placeholder is not filled in a second time.
    static const std::vector<ProgramCase> cases = {
        {"esi http address", "http://localhost/a b.php", "/d/a.php", false, "{url}", {"http://localhost/a%20b.php"}},
        {"esi https address", "https://example.org/x?y=1", "/d/a.php", false, "{url}", {"https://example.org/x?y=1"}},
        {"esi javascript address is refused", "javascript:x", "/d/a.html", false, "{url}", {"file:///d/a.html"}},
        {"esi option-like address is refused", "-x", "/d/a.html", false, "{url}", {"file:///d/a.html"}},
        {"esi address with a double quote", "http://localhost/a\"b", "/d/a.html", false, "{url}",
         {"http://localhost/a%22b"}},
        {"mapped folder", "/srv/site/a.html", "/srv/site/a.html", false, "{url}", {"http://localhost/a.html"}},
        {"unnamed document", "", "", false, "{url} {file}", {"file://", ""}},
        {"named document", "/d/My Page.html", "/d/My Page.html", false, "\"{file}\" {url}",
         {"/d/My Page.html", "file:///d/My%20Page.html"}},
        {"image document is never mapped", "", "/srv/site/a#1.png", true, "{url}", {"file:///srv/site/a%231.png"}},
        {"name with a double quote", "/d/q\"x.html", "/d/q\"x.html", false, "{url} {file}",
         {"file:///d/q%22x.html", "/d/q\"x.html"}},
        {"name with a colon", "/d/a:b.html", "/d/a:b.html", false, "{url}", {"file:///d/a:b.html"}},
        {"name with a hash and a percent", "/d/1#2%.html", "/d/1#2%.html", false, "{url}", {"file:///d/1%232%25.html"}},
        {"placeholders are filled in one pass", "/d/{url}.html", "/d/{url}.html", false, "{file} {url}",
         {"/d/{url}.html", "file:///d/%7Burl%7D.html"}},
    };
    return cases;
}

} // namespace

TEST(ExternalPrograms, ArgumentsFollowTheDocument)
{
    std::vector<std::string> got;
    std::string program;
    // Catches the call instead of starting a program. Returning true reports a successful start,
    // which Run passes on.
    TProgramLauncher previous = SetProgramLauncher([&](const std::string& p, const std::vector<std::string>& args, const std::string&) {
        program = p;
        got = args;
        return true;
    });
    for (const ProgramCase& c : ProgramCases()) {
        SCOPED_TRACE(c.name);
        TShellMenuItem item{"/usr/bin/prog", c.params};
        // Arguments left from the row before could otherwise pass for this row's.
        got.clear();
        ASSERT_TRUE(item.Run(ExternalProgramUrl(c.preview, c.file, c.image, MapSite), c.file));
        EXPECT_EQ(program, "/usr/bin/prog");
        EXPECT_EQ(got, c.expected);
    }
    // The lambda refers to the local variables got and program, so it must not stay installed
    // after they are gone.
    SetProgramLauncher(std::move(previous));
}

TEST(ExternalPrograms, ARealProgramReceivesTheArguments)
{
    bmtest::TempDir dir;
    const std::string script = dir.file("record args.sh");
    const std::string out = dir.file("args");
    // Writes every argument followed by a zero byte, which no argument can contain, so the limits
    // between them stay visible. The output goes to a temporary name and is then renamed, so the
    // file waited for below is complete as soon as it exists.
    bmtest::WriteFileBytes(script, "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"" + out + "\"\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const ProgramCase& c = ProgramCases()[7]; // named document: a blank in both arguments
    TShellMenuItem item{script, c.params};
    ASSERT_TRUE(item.Run(ExternalProgramUrl(c.preview, c.file, c.image, MapSite), c.file));
    // The program runs on its own while Run has already returned, so the test polls for the file:
    // up to 1000 times 10 ms, about ten seconds.
    for (int i = 0; i < 1000 && !std::filesystem::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string expected;
    // The zero is added as a character. As a string literal it would count as empty and add
    // nothing.
    for (const std::string& arg : c.expected)
        expected += arg + '\0';
    EXPECT_EQ(bmtest::ReadFileBytes(out), expected);
}

TEST(TemplateList, ATemplateHoldingADocumentTypeReadsBack)
{
    bmtest::TempDir dir;
    THTMLTemplatePageCollection pages;
    THTMLTemplateCollectionItem& item = pages.Add().HTMLTemplates().Add();
    // The text has its own document type with quotes, brackets and an entity declaration, all of
    // which must be read back as plain text and not as part of the list file's XML.
    item.TemplateText = "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" [ <!ENTITY x \"y\"> ]>\r\n<html></html>";
    // A second field shows that the rest of the item is still read correctly along with such a
    // text.
    item.TemplateTitle = "after";
    ASSERT_TRUE(pages.SaveToFile(dir.file("template.xml")));
    THTMLTemplatePageCollection read;
    read.LoadFromFile(dir.file("template.xml"));
    ASSERT_EQ(read.Count(), 1);
    ASSERT_EQ(read.GetItem(0).HTMLTemplates().Count(), 1);
    // Compares the full text, including the CR LF in the middle and the missing line end at the
    // close.
    EXPECT_EQ(read.GetItem(0).HTMLTemplates().GetItem(0).TemplateText, item.TemplateText);
    EXPECT_EQ(read.GetItem(0).HTMLTemplates().GetItem(0).TemplateTitle, "after");
}
