/*
 * Checks the option classes against their files and built-in values. TManualOptions and
 * TAutoOptions are tested mostly as round trips: values are set or loaded, saved, and then read
 * into a second object or looked up in the bytes on disk. Saving works on the existing ini file,
 * so keys and sections these classes do not know have to survive it. What a missing or invalid
 * value turns into differs from key to key, and the tests fix it for each kind.
 */
#include "settings/auto_options.h"
#include "settings/base_options.h"
#include "settings/ini_file.h"
#include "settings/internal_options.h"
#include "settings/manual_options.h"
#include "test_support.h"
#include <filesystem>
#include <gtest/gtest.h>

using List = std::vector<std::string>;

TEST(ManualOptions, DefaultsMatchTheGoldenFile)
{
    bmtest::TempDir dir;
    const std::string path = dir.file("manconf.ini");
    TManualOptions options("/opt/bm/");
    options.Load(path, 7); // a missing file keeps every default; the version comes from the list
    EXPECT_EQ(options.Version, 7);
    // The stored version depends on the argument of Load, so it is set to a fixed value before the
    // comparison.
    options.Version = 0;
    options.Save(path);
    // Compared byte for byte, so the order and spelling of the keys and the line ends count too. A
    // changed default needs a changed golden file.
    EXPECT_EQ(bmtest::ReadFileBytes(path), bmtest::ReadFileBytes(BM_TEST_DATA "/manconf_defaults.ini"));

    TManualOptions back("/opt/bm/");
    // The file now stores version 0, so the 3 passed here is not used.
    back.Load(path, 3);
    EXPECT_EQ(back.Version, 0);
    EXPECT_EQ(back.XMLSingleTags, TManualOptions::DefaultXMLSingleTags());
    EXPECT_EQ(back.Helps, TManualOptions::DefaultHelps());
    EXPECT_EQ(back.Path, "/opt/bm/plugin/");
}

// Linux text files end their lines with LF: that is the default, and a file that stores 0 keeps 0.
TEST(ManualOptions, LinesEndWithLineFeedUnlessTheFileSaysOtherwise)
{
    bmtest::TempDir dir;
    const std::string path = dir.file("manconf.ini");
    struct Case { const char* stored; bool unix; };
    // A null text means no file at all. The second row has a file without the key, which has to
    // give the same default.
    const Case cases[] = {{nullptr, true}, {"[Editor]\nWordWrap=0\n", true}, {"[Editor]\nUnixLineBreaks=0\n", false},
                          {"[editor]\nunixlinebreaks=1\n", true}};
    for (const Case& c : cases) {
        std::filesystem::remove(path);
        if (c.stored)
            bmtest::WriteFileBytes(path, c.stored);
        TManualOptions o("/p/");
        o.Load(path);
        EXPECT_EQ(o.UnixLineBreaks, c.unix) << (c.stored ? c.stored : "no file");
        o.Save(path);
        TManualOptions back("/p/");
        // Starts from the opposite value, so a Load that left the field alone would be noticed.
        back.UnixLineBreaks = !c.unix;
        back.Load(path);
        EXPECT_EQ(back.UnixLineBreaks, c.unix) << "written as read";
    }
}

TEST(ManualOptions, ReadsValuesAsThePlatformDoes)
{
    bmtest::TempDir dir;
    const std::string path = dir.file("manconf.ini");
    bmtest::WriteFileBytes(path, "[thumbs]\nsize=-80\n"
                                 "[Editor]\nFontSize=266\nFontCharset=0x1FF\nXMLSingleTags='br,hr'\nTabStop=$10\n"
                                 "WordWrap=7\nRightMargin=12x\nXMLCompleteTagsMode=5\nOptions=0\n"
                                 "[PHP]\nVersion=4\nModules=zlib,Core,core,bcmath,\"\",zlib\n"
                                 "[Plugins]\nToolbar=\"'a.so,b c.so'\"\n"
                                 "[Debugger]\nAddr=0.0.0.0\nAllowedPeers=10.0.0.5, ::ffff:10.0.0.6\nMaxConnections=4\n");
    TManualOptions o("/p/");
    // Neither the key's default nor the value in the file, so the check below can tell what a bad
    // number falls back to.
    o.RightMargin = 1;
    o.Load(path); // no PHP version list: Version is not read
    EXPECT_EQ(o.Size, 80);
    // Only the low byte is kept: 266 - 256 = 10, and 0x1FF becomes 0xFF in the same way.
    EXPECT_EQ(o.FontSize, 10);
    EXPECT_EQ(o.FontCharset, 0xFF);
    EXPECT_EQ(o.XMLSingleTags, (List{"br", "hr"}));
    // $10 is hexadecimal, hence 16. Any number but 0 counts as true, so WordWrap=7 switches it on.
    EXPECT_EQ(o.TabStop, 16);
    EXPECT_TRUE(o.WordWrap);
    EXPECT_EQ(o.RightMargin, 80);         // no number: the key's default, not the old value
    EXPECT_EQ(o.XMLCompleteTagsMode, 0);  // out of its range
    EXPECT_EQ(o.Options, 0);
    EXPECT_EQ(o.Version, 0);
    // Six items leave four: the second zlib goes, and of Core and core the one read first stays.
    // The empty item is kept and sorts to the front.
    EXPECT_EQ(o.Modules, (List{"", "bcmath", "Core", "zlib"})); // sorted, duplicates ignoring case dropped
    // Reading takes off the outer double quotes and leaves 'a.so,b c.so'. To the list the single
    // quotes are ordinary characters, so it splits at the comma and at the blank, and they stay on
    // the first and last item.
    EXPECT_EQ(o.Toolbar, (List{"'a.so", "b", "c.so'"})); // the double quotes went first, so the text splits
    EXPECT_EQ(o.Addr, "0.0.0.0");
    EXPECT_EQ(o.AllowedPeers, (List{"10.0.0.5", "::ffff:10.0.0.6"}));
    EXPECT_EQ(o.MaxConnections, 4);
    EXPECT_EQ(o.IdleTimeout, 30);
    // With a second argument Version is read, and the 4 in the file goes before the 9 passed in.
    o.Load(path, 9);
    EXPECT_EQ(o.Version, 4);

    // A negative size loses its sign, as -80 did above. The smallest 32-bit number has no positive
    // counterpart in 32 bits, so 60 comes out instead.
    bmtest::WriteFileBytes(path, "[Thumbs]\nSize=-2147483648\n");
    o.Load(path);
    EXPECT_EQ(o.Size, 60);
}

TEST(ManualOptions, SavingKeepsForeignSectionsAndRewritesEveryKey)
{
    bmtest::TempDir dir;
    const std::string path = dir.file("manconf.ini");
    bmtest::WriteFileBytes(path, "[Mine]\r\nA=1\r\n[Editor]\r\nfontname=Old\r\nUnknown=x\r\n");
    TManualOptions o("/p/");
    o.Load(path);
    EXPECT_EQ(o.FontName, "Old");
    o.FontName = "Mono";
    o.Toolbar = {"b c.so", "a.so"};
    o.Save(path);
    const TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("Mine", "A", ""), "1");
    EXPECT_EQ(ini.ReadString("Editor", "Unknown", ""), "x");
    // Reading finds the first key that is equal apart from case, so Mono shows that the old line
    // was replaced and not followed by a second one.
    EXPECT_EQ(ini.ReadString("Editor", "FontName", ""), "Mono");
    // An item with a blank gets double quotes in the list text. The single quotes round the whole
    // are the pair that reading takes off, so the double ones still reach the splitting of the
    // list.
    EXPECT_NE(bmtest::ReadFileBytes(path).find("\r\nToolbar='\"b c.so\",a.so'\r\n"), std::string::npos);
    TManualOptions back("/p/");
    back.Load(path);
    EXPECT_EQ(back.Toolbar, o.Toolbar);
}

TEST(AutoOptions, RoundTripOfEveryKindOfKey)
{
    bmtest::TempDir dir;
    const std::string path = dir.file("autoconf.ini");
    bmtest::WriteFileBytes(path, "[AssistTabs]\r\ntabassist_tags=0~assistwindow0~1~1\r\n");
    TAutoOptions o;
    o.Parser = 3;
    o.Urls = "http://a/,http://b/";
    // Each item is a case of its own: a comma with a blank, quotes, an empty text and a line
    // break. The list below with one empty item has to stay different from a list with none.
    o.SearchPattern = {"a, b", "say \"x\"", "", "two\nlines"};
    o.ReplacePattern = {""};
    o.ReOpenFiles = {"/home/ann/a b.html", "", "/tmp/new\nline.txt"};
    o.CVSCommitMsg = {"Fix it.\r\nSecond line"};
    o.DiffWin.Left = 10;
    o.DiffWin.MinY = 5;
    o.SubDirs = false;
    o.DirTree = "/srv/www";
    o.ColorAss = "navy";
    o.Page = 2;
    o.Save(path);

    TAutoOptions back;
    back.Load(path);
    EXPECT_EQ(back.Parser, 3);
    EXPECT_EQ(back.Urls, o.Urls);
    EXPECT_EQ(back.SearchPattern, o.SearchPattern);
    EXPECT_EQ(back.ReplacePattern, o.ReplacePattern);
    EXPECT_TRUE(back.SearchFileFilters.empty());
    EXPECT_EQ(back.ReOpenFiles, o.ReOpenFiles);
    EXPECT_EQ(back.CVSCommitMsg, o.CVSCommitMsg);
    EXPECT_TRUE(back.PalFiles.empty());
    EXPECT_EQ(back.DiffWin, o.DiffWin);
    EXPECT_FALSE(back.SubDirs);
    EXPECT_EQ(back.DirTree, "/srv/www");
    EXPECT_EQ(back.ColorAss, "navy");
    EXPECT_EQ(back.Page, 2);

    const std::string text = bmtest::ReadFileBytes(path);
    EXPECT_EQ(TIniFile(path).ReadString("AssistTabs", "tabassist_tags", ""), "0~assistwindow0~1~1");
    EXPECT_NE(text.find("\r\nUrls='http://a/,http://b/'\r\n"), std::string::npos);
    // Items are stored one to a key, numbered from 1. The empty one keeps its number, and the one
    // with a line break is stored in the escaped form so that it stays on its line.
    EXPECT_NE(text.find("[ReOpenFiles]\r\nF1=/home/ann/a b.html\r\nF2=\r\nF3=@@esc:/tmp/new\\nline.txt\r\n"), std::string::npos);
    // Fields that were never set are written too, so the section is complete; the -1 and Show=1
    // are defaults of the record.
    EXPECT_NE(text.find("[DiffWin]\r\nLeft=10\r\nTop=0\r\nRight=0\r\nBottom=0\r\nShow=1\r\nFlags=0\r\n"
                        "MaxX=-1\r\nMaxY=-1\r\nMinX=-1\r\nMinY=5\r\n"), std::string::npos);
    EXPECT_EQ(text.find("[PalFiles]"), std::string::npos); // an empty list leaves no section
}

TEST(AutoOptions, NumberedListsIgnoreKeyNamesAndAreRenumbered)
{
    bmtest::TempDir dir;
    const std::string path = dir.file("autoconf.ini");
    // The order of the lines counts and not the names: M7 stands there twice and gives two items,
    // where a look-up by name would find just the first.
    bmtest::WriteFileBytes(path, "[ReOpenFiles]\r\na=x\r\nb=\r\n\r\n[PalFiles]\r\nM7=one\r\nM7=two\r\nZ=three\r\n[Next]\r\nK=v\r\n");
    TAutoOptions o;
    o.DirTreeStyle = 3;
    o.Load(path);
    EXPECT_EQ(o.ReOpenFiles, (List{"x", ""}));
    EXPECT_EQ(o.PalFiles, (List{"one", "two", "three"}));
    EXPECT_EQ(o.DirTreeStyle, 3); // the present value is the default
    o.Save(path);
    const std::string text = bmtest::ReadFileBytes(path);
    EXPECT_NE(text.find("[ReOpenFiles]\r\nF1=x\r\nF2=\r\n"), std::string::npos);
    EXPECT_NE(text.find("[PalFiles]\r\nM1=one\r\nM2=two\r\nM3=three\r\n"), std::string::npos);
    // [Next] follows the list without a blank line, so rewriting the list must stop exactly at the
    // next header.
    EXPECT_EQ(TIniFile(path).ReadString("Next", "K", ""), "v");
}

TEST(AutoOptions, DefaultsOfAMissingFile)
{
    TAutoOptions o;
    // The 9 does not survive: Parser has a fixed default of 1, unlike DirTreeStyle, which keeps
    // its present value when the key is missing.
    o.Parser = 9;
    o.Load("/nonexistent/autoconf.ini");
    EXPECT_EQ(o.Parser, 1);
    EXPECT_TRUE(o.AspectRatio);
    EXPECT_EQ(o.JPEGQuality, 60);
    EXPECT_TRUE(o.SubDirs);
    EXPECT_TRUE(o.ReplaceConfirm);
    EXPECT_FALSE(o.CaseSensitive);
    EXPECT_EQ(o.DiffWin, TWindowPlacementRec{});
    EXPECT_EQ(o.DiffWin.MaxX, -1);
    EXPECT_EQ(o.DiffWin.Show, 1);
    EXPECT_EQ(o.ColorAss, "#000000");
}

TEST(BaseOptions, ModeAndPath)
{
    bmtest::TempDir dir;
    TBaseOptions b("/opt/bm/");
    b.Load(dir.file("missing.ini"));
    EXPECT_EQ(b.Mode, 0);
    // The default path is the folder given to the constructor with "conf/" added.
    EXPECT_EQ(b.Path, "/opt/bm/conf/");
    bmtest::WriteFileBytes(dir.file("baseconf.ini"), "[configuration]\r\nmode=2\r\npath=/home/{user}/web\r\n");
    b.Load(dir.file("baseconf.ini"));
    EXPECT_EQ(b.Mode, 2);
    // Load keeps {user} as text; the name is filled in by ResolveUserDataDir.
    EXPECT_EQ(b.Path, "/home/{user}/web");

    TBaseOptions shipped("/usr/share/brindlemark/");
    shipped.Load(BM_SOURCE_DIR "/settings/install/baseconf.ini");
    EXPECT_EQ(shipped.Mode, 1);
}

TEST(InternalOptions, BuiltInTables)
{
    TInternalOptions o;
    // The lists run in parallel: the entity of a letter stands at the same index, so an item added
    // to one list alone would shift the pairs after it. U+00C0 to U+00FF are 64 characters, and
    // without the three gaps checked below 61 are left.
    ASSERT_EQ(o.AccentedLetters.size(), 61u);
    ASSERT_EQ(o.EntityNames.size(), 61u);
    EXPECT_EQ(o.AccentedLetters.front(), "\u00C0");
    EXPECT_EQ(o.EntityNames.front(), "&Agrave;");
    EXPECT_EQ(o.AccentedLetters.back(), "\u00FF");
    EXPECT_EQ(o.EntityNames.back(), "&yuml;");
    // Spot checks across the gaps at U+00D0, U+00D7 and U+00F7.
    struct { const char* letter; const char* entity; } pairs[] = {
        {"\u00C6", "&AElig;"}, {"\u00D1", "&Ntilde;"}, {"\u00D8", "&Oslash;"}, {"\u00DF", "&szlig;"},
        {"\u00F0", "&eth;"}, {"\u00F8", "&oslash;"}, {"\u00DE", "&THORN;"},
    };
    for (auto& p : pairs) {
        auto it = std::find(o.AccentedLetters.begin(), o.AccentedLetters.end(), p.letter);
        // Has to stop the test here, since the position of end() would be an index past the last
        // entity name.
        ASSERT_NE(it, o.AccentedLetters.end()) << p.entity;
        EXPECT_EQ(o.EntityNames[size_t(it - o.AccentedLetters.begin())], p.entity);
    }
    for (const char* gone : {"\u00D0", "\u00D7", "\u00F7"})
        EXPECT_EQ(std::find(o.AccentedLetters.begin(), o.AccentedLetters.end(), gone), o.AccentedLetters.end());
    EXPECT_EQ(o.WindowSizes, (List{"640x480", "800x600", "1024x768"}));
    EXPECT_EQ(o.LanguageCodes, (List{"en", "de", "pl", "fi"}));
    // A name and its masks take turns, parted by bars, the same shape that ReadSectionAsFilter
    // returns.
    EXPECT_EQ(o.OpenDialogFilter, "All files|*.*|Text files|*.htm;*.html;*.shtml;*.phtml;*.asp;*.php3;*.php4;*.php;*.sql;*.txt|Image files|*.jpeg;*.jpg;*.gif;*.png");
}
