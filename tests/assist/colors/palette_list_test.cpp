/*
 * Checks the list of recent palette files as plain vectors of paths, without any window.
 * LoadPaletteList prunes the list at start and falls back to a folder, SelectPaletteFile keeps the
 * latest choice in front, and CleanAbsolutePath gives a path one spelling.
 */
#include "assist/colors/palette_list.h"
#include "test_support.h"
#include <gtest/gtest.h>
#include <filesystem>

TEST(PaletteList, StartDropsMissingFilesAndKeepsTheRest)
{
    bmtest::TempDir dir;
    bmtest::WriteFileBytes(dir.file("b.pal"), "x");
    bmtest::WriteFileBytes(dir.file("a.pal"), "x");
    // One entry survives, so the folder is not searched and a.pal is not added.
    std::vector<std::string> files{dir.file("gone.pal"), dir.file("b.pal"), "", dir.file("gone2.pal")};
    LoadPaletteList(files, dir.path().string());
    EXPECT_EQ(files, std::vector<std::string>{dir.file("b.pal")});
}

TEST(PaletteList, AnEmptyListTakesTheFolderSortedInAnyCase)
{
    bmtest::TempDir dir;
    // Neither a different extension nor a bare "pal" without a dot counts as a palette file.
    for (const char* name : {"Web.PAL", "html.pal", "notes.txt", "b.Pal", "pal"})
        bmtest::WriteFileBytes(dir.file(name), "x");
    std::filesystem::create_directory(dir.path() / "folder.pal");
    // The only entry is missing, so the list becomes empty and the folder is read.
    std::vector<std::string> files{dir.file("gone.pal")};
    LoadPaletteList(files, dir.path().string() + "/");
    // Capital W sorts before small b and h.
    EXPECT_EQ(files, (std::vector<std::string>{dir.file("Web.PAL"), dir.file("b.Pal"), dir.file("html.pal")}));

    std::vector<std::string> none;
    // A folder that does not exist gives an empty list, not an exception.
    LoadPaletteList(none, dir.file("no such folder"));
    EXPECT_TRUE(none.empty());
}

TEST(PaletteList, SelectingMovesToTheFrontAndKeepsTwenty)
{
    std::vector<std::string> files;
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(SelectPaletteFile(files, "/p/" + std::to_string(i) + ".pal"));
    ASSERT_EQ(files.size(), 20u);
    EXPECT_EQ(files.front(), "/p/19.pal");
    // False means the file was in front already.
    EXPECT_FALSE(SelectPaletteFile(files, "/p/19.pal"));
    EXPECT_FALSE(SelectPaletteFile(files, "/p/./x/../19.pal")); // the same file, written otherwise

    EXPECT_TRUE(SelectPaletteFile(files, "/p/5.pal"));
    EXPECT_EQ(files.front(), "/p/5.pal");
    // Moved, not copied: the length stays 20.
    EXPECT_EQ(files.size(), 20u);

    EXPECT_TRUE(SelectPaletteFile(files, "/p/New.pal")); // the 21st drops the least recent
    EXPECT_EQ(files.size(), 20u);
    EXPECT_EQ(files.front(), "/p/New.pal");
    // File 0 was the oldest and dropped out.
    EXPECT_EQ(files.back(), "/p/1.pal");
    EXPECT_TRUE(SelectPaletteFile(files, "/p/new.pal")); // another name on a case-sensitive system
    EXPECT_EQ(files[1], "/p/New.pal");
}

TEST(PaletteList, PathsAreAbsoluteAndClean)
{
    EXPECT_EQ(CleanAbsolutePath("/a//b/./c/../Web.pal"), "/a/b/Web.pal");
    EXPECT_EQ(CleanAbsolutePath("rel.pal"), (std::filesystem::current_path() / "rel.pal").string());
    EXPECT_EQ(CleanAbsolutePath("/a/b/"), "/a/b");
}
