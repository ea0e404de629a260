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
