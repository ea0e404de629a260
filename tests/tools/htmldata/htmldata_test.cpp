#include "test_support.h"
#include <gtest/gtest.h>

// The shipped tag definitions, value lists and help come from the DTDs and our texts, byte for byte.
TEST(HTMLData, RegeneratingGivesTheShippedFiles)
{
    bmtest::TempDir dir;
    std::string output;
    const std::string source = BM_SOURCE_DIR;
    ASSERT_EQ(bmtest::RunProgram(BM_HTMLDATA,
                                 {"/usr/share/xml/w3c-sgml-lib/schema/dtd", source + "/tools/htmldata/help_texts.txt",
                                  dir.path().string()},
                                 output, {}, {}, true),
              0)
        << output;
    EXPECT_EQ(output, "91 elements, 19 value lists, 94 help entries\n");
    for (const char* name : {"htmltags.xml", "taglists.xml", "htmlhelp.xml"})
        EXPECT_EQ(bmtest::ReadFileBytes(dir.file(name)), bmtest::ReadFileBytes(source + "/lib/html/" + name)) << name;
}
