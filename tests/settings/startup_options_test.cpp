/*
 * Checks how command-line arguments are sorted into start-up words to skip, files to open and
 * files to report missing. ParseArguments considers an argument both as an option and as a path,
 * so one argument may count as both.
 */
#include "settings/startup_options.h"
#include "test_support.h"
#include <gtest/gtest.h>

TEST(StartUpOptions, SkipWords)
{
    // A skip of -1 marks an argument that matches no word. Case and blanks are forgiven in the
    // word, but not a capital I, a single dash or another separator.
    struct { const char* arg; int skip; } cases[] = {
        {"--i=snippets", skSnippets},   {"--i=Snippets", skSnippets}, {"--i= snippets", skSnippets},
        {"  --i=SNIPPETS  ", skSnippets}, {"-- i=taginsp", skTagInsp}, {"--i=phpfuncs", skPHPFuncs},
        {"--i=plugins", skPlugins},     {"--i=dir2url", skDir2Url},   {"--i=entities", skEntities},
        {"--i=programs", skPrograms},   {"--i=favorites", skFavorites}, {"--i=templates", skTemplates},
        {"--i=highlighting", skHighlighting}, {"--i=fileprofiles", skFileProfiles},
        {"--I=snippets", -1}, {"--i:snippets", -1}, {"--i=", -1}, {"--i", -1}, {"-i=snippets", -1},
        {"--i=snippet", -1}, {"--x=snippets", -1}, {"--ii=snippets", -1}, {"snippets", -1},
    };
    for (auto& c : cases) {
        TStartUpOptions o;
        o.ParseArguments({c.arg});
        // Goes through the whole list of words, so a match must set its own flag and leave the
        // others clear.
        for (int w = 0; w < skCount; ++w)
            EXPECT_EQ(o.Skips(TStartUpSkip(w)), w == c.skip) << c.arg << " word " << kStartUpSkipWords[size_t(w)];
        EXPECT_TRUE(o.Files.empty()) << c.arg;
    }
}

TEST(StartUpOptions, ExistingFilesAreCollected)
{
    bmtest::TempDir dir;
    const std::string plain = dir.file("a.html");
    const std::string dashed = dir.file("--i=plugins");
    bmtest::WriteFileBytes(plain, "x");
    bmtest::WriteFileBytes(dashed, "y");
    TStartUpOptions o;
    o.ParseArguments({" " + plain + " ", dir.file("missing.html"), dir.path().string(), dashed, ""});
    EXPECT_EQ(o.Files, (std::vector<std::string>{plain, dashed}));
    EXPECT_FALSE(o.Skips(skPlugins)); // the whole argument starts with the folder, not with "--"
    // Told at the start; a folder, a blank and a start-up word are nothing missing.
    EXPECT_EQ(o.Missing, std::vector<std::string>{dir.file("missing.html")});
}

TEST(StartUpOptions, AFileNamedLikeAnOptionIsOpenedAndSkips)
{
    bmtest::TempDir dir;
    const auto previous = std::filesystem::current_path();
    // The argument has to start with "--" and also name an existing file, which takes a path
    // relative to the current folder. The former folder is put back before the temporary one is
    // removed.
    std::filesystem::current_path(dir.path());
    bmtest::WriteFileBytes("--i=plugins", "x");
    TStartUpOptions o;
    o.ParseArguments({"--i=plugins"});
    EXPECT_TRUE(o.Skips(skPlugins));
    EXPECT_EQ(o.Files, (std::vector<std::string>{"--i=plugins"}));
    std::filesystem::current_path(previous);
}
