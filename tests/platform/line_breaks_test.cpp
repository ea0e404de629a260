// A file's first line break, paired as the editor's store pairs CR and LF, and LF text written in each form.
#include "platform/line_breaks.h"
#include <gtest/gtest.h>
#include <string>

TEST(LineBreaks, TheFirstBreakIsPairedAsTheStorePairsIt)
{
    using LB = TLineBreak;
    struct Case {
        std::string bytes;
        LB first;
    };
    const Case cases[] = {
        {"", LB::None},          {"no break", LB::None}, {"a\nb\r\n", LB::LF},  {"a\r\nb\n", LB::CRLF},
        {"a\rb\n", LB::CR},      {"a\n\rb\r\n", LB::LFCR}, {"\r\r\n", LB::CR},  {"\n\n\r", LB::LF},
        {"end\r", LB::CR},       {"end\n", LB::LF},      {std::string("a\0b\r\n", 5), LB::CRLF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FirstLineBreak(c.bytes), c.first) << c.bytes;
}

TEST(LineBreaks, LineFeedTextIsWrittenInEachForm)
{
    using LB = TLineBreak;
    struct Case {
        LB form;
        const char* out;
    };
    const Case cases[] = {
        {LB::LF, "a\n\nb\n"}, {LB::None, "a\n\nb\n"}, {LB::CRLF, "a\r\n\r\nb\r\n"}, {LB::CR, "a\r\rb\r"},
        {LB::LFCR, "a\n\r\n\rb\n\r"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WithLineBreaks("a\n\nb\n", c.form), c.out) << int(c.form);
        EXPECT_EQ(WithLineBreaks("no break", c.form), "no break") << int(c.form);
    }
    EXPECT_EQ(FileLineBreak(LB::CR, true), LB::CR) << "a file's own form wins over the option";
    EXPECT_EQ(FileLineBreak(LB::None, true), LB::LF);
    EXPECT_EQ(FileLineBreak(LB::None, false), LB::CRLF);
}

// Stretches of the LF text replaced in the bytes: every line end outside them stays as it was, a break
// inside a replacement takes the form, a break replaced goes with both of its bytes.
TEST(LineBreaks, SplicesKeepTheBytesTheyDoNotReplace)
{
    using LB = TLineBreak;
    struct Case {
        std::string bytes;
        std::vector<TTextSplice> splices;
        LB form;
        std::string out;
    };
    const Case cases[] = {
        {"a\r\nbb\ncc\r\n", {{2, 2, "XY"}}, LB::CRLF, "a\r\nXY\ncc\r\n"},
        {"a\r\nbb\ncc\r\n", {{0, 1, "1\n2"}, {5, 1, "Z"}}, LB::CRLF, "1\r\n2\r\nbb\nZc\r\n"},
        {"a\nb\r\nc\rd\n\re", {{1, 1, ""}}, LB::LF, "ab\r\nc\rd\n\re"},
        {"a\nb\r\nc\rd\n\re", {{3, 1, "-"}, {5, 1, "-"}, {7, 1, "-"}}, LB::LF, "a\nb-c-d-e"},
        {"a\nb\r\nc\rd\n\re", {{9, 0, "!"}}, LB::CR, "a\nb\r\nc\rd\n\re!"},
        {"x\ry", {{1, 1, "\n\n"}}, LB::CR, "x\r\ry"},
        {"tail", {{4, 3, "x"}}, LB::LF, "tailx"},
        {"tail", {{9, 1, "x"}}, LB::LF, "tail"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpliceKeepingLineBreaks(c.bytes, c.splices, c.form), c.out) << c.bytes;
}
