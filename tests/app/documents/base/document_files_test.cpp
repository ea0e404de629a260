/*
 * Checks how file names are sorted into picture and text kinds, how they become absolute paths,
 * and how temporary preview files are made. The first two tests compare strings and need no files,
 * so invented paths serve; the third creates real files in its own temporary folders and asks the
 * system for their size and mode. An empty name or an empty result stands for failure throughout.
 */
#include "app/documents/base/document_files.h"
#include "test_support.h"
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(DocumentFiles, KindFollowsTheExtension)
{
    struct Case { const char* name; TDocumentKind kind; };
    for (const Case& c : {Case{"a.JPG", dkJpeg}, Case{"b.jpeg", dkJpeg}, Case{"/x/c.GIF", dkGif}, Case{"d.Png", dkPng},
                          Case{"e.html", dkText}, Case{"README", dkText}, Case{"/pics.png/readme", dkText},
                          Case{"f.png.txt", dkText}})
        EXPECT_EQ(DocumentKindOfFile(c.name), c.kind) << c.name;
    EXPECT_TRUE(IsImageFile(".PNG"));
    EXPECT_TRUE(IsJpegExt(".Jpeg"));
    EXPECT_FALSE(IsImageFile("png")) << "the extension comes with its dot";
    EXPECT_FALSE(IsGifExt(".giff"));
    EXPECT_EQ(FileExtension("/a.b/c"), "");
    EXPECT_EQ(FileExtension("/a/c.tar.gz"), ".gz");
}

TEST(DocumentFiles, NamesExpandToCleanAbsolutePaths)
{
    // A relative name is resolved against the working directory, so the expected paths are built
    // from it and hold wherever the tests run.
    const std::string cwd = std::filesystem::current_path().string();
    EXPECT_EQ(ExpandDocFileName("/srv/www/../www/./index.html"), "/srv/www/index.html");
    EXPECT_EQ(ExpandDocFileName("page.html"), cwd + "/page.html");
    EXPECT_EQ(ExpandDocFileName("~/page.html"), cwd + "/~/page.html") << "no home expansion: ~ is a character";
    EXPECT_EQ(ExpandDocFileName("/srv//x/"), "/srv/x");
    EXPECT_EQ(ExpandDocFileName(""), "");
    // No short names exist: the name comes back as it is, found or not.
    EXPECT_EQ(LongFileName("/no/such~1/file"), "/no/such~1/file");
}

TEST(DocumentFiles, TemporaryPreviewFilesAreNewPrivateAndHtml)
{
    bmtest::TempDir temp, program;
    const std::string a = GetTempDocFileName(program.path().string() + "/", temp.path().string());
    const std::string b = GetTempDocFileName(program.path().string() + "/", temp.path().string());
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b);
    const std::filesystem::path pa(a);
    EXPECT_EQ(pa.parent_path(), temp.path());
    // A search that may start only at position 0 finds the prefix there or nowhere.
    EXPECT_EQ(pa.filename().string().rfind("bm~", 0), 0u) << a;
    EXPECT_EQ(pa.extension(), ".html");
    struct stat st {};
    ASSERT_EQ(stat(a.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The system's folder is the program folder: its "temp" sub-folder, made when missing.
    const std::string inProgram = GetTempDocFileName(program.path().string() + "/", program.path().string() + "/.");
    // The added "/." makes the two folder names differ as text although they are one folder, so
    // comparing the strings alone would miss the match.
    EXPECT_EQ(std::filesystem::path(inProgram).parent_path(), program.path() / "temp");

    EXPECT_EQ(GetTempDocFileName("", temp.file("missing")), "");
}

} // namespace
