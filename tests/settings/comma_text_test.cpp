#include "settings/comma_text.h"
#include <gtest/gtest.h>

using List = std::vector<std::string>;

TEST(CommaText, WritesAndReadsBack)
{
    struct { List items; const char* text; } cases[] = {
        {{}, ""},
        {{""}, "\"\""},
        {{"a", "b"}, "a,b"},
        {{"a b", "c"}, "\"a b\",c"},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {{"x,y", "z"}, "\"x,y\",z"},
        {{"a", "", "b"}, "a,,b"},
        {{"", ""}, ","},
        {{"tab\there"}, "\"tab\there\""},
        {{"line\r\nbreak"}, "\"line\r\nbreak\""},
        {{"ümlaut"}, "ümlaut"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(MakeCommaText(c.items), c.text);
        EXPECT_EQ(ParseCommaText(c.text), c.items) << c.text;
    }
}

TEST(CommaText, ReadsHandWrittenText)
{
    struct { const char* text; List items; } cases[] = {
        {"  a ,  b  ", {"a", "b"}},
        {"a b", {"a", "b"}},                 // a blank ends an unquoted item
        {"a,", {"a", ""}},                   // a final comma adds an empty item
        {"a, ", {"a"}},                      // ... but not when blanks follow it
        {",a", {"", "a"}},
        {"\"unclosed, still", {"unclosed, still"}},
        {"\"a\"b,c", {"a", "b", "c"}},       // text after a closing quote is the next item
        {"   ", {}},
        {"\"\"", {""}},
    };
    for (auto& c : cases)
        EXPECT_EQ(ParseCommaText(c.text), c.items) << c.text;
    EXPECT_EQ(ParseCommaText(std::string("a,b\0c,d", 7)), (List{"a", "b"}));
}
