#include "platform/codepage.h"
#include <gtest/gtest.h>

TEST(Codepage, ValidUtf8DecodesAndOtherBytesAreWindows1252)
{
    // "é" as UTF-8, then a lone 0xE9 (é in Windows-1252), then 0x80 (the euro sign there).
    QString s = BytesToQString("a\xC3\xA9-\xE9-\x80");
    EXPECT_EQ(s, QString::fromUtf8("a\xC3\xA9-\xC3\xA9-\xE2\x82\xAC"));
}

TEST(Codepage, SequenceLengths)
{
    struct Case { const char* bytes; size_t n; int len; };
    const Case cases[] = {
        {"a", 1, 1}, {"\xC3\xA9", 2, 2}, {"\xE2\x82\xAC", 3, 3}, {"\xF0\x9F\x98\x80", 4, 4},
        {"\xC3", 1, 1},            // cut short
        {"\xC0\x80", 2, 1},        // overlong
        {"\xED\xA0\x80", 3, 1},    // surrogate
        {"\x80", 1, 1},            // lone continuation
        {"\xF5\x80\x80\x80", 4, 1} // beyond U+10FFFF
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8SequenceLength(reinterpret_cast<const unsigned char*>(c.bytes), c.n), c.len) << c.bytes;
}

TEST(Codepage, QStringToBytesIsUtf8)
{
    EXPECT_EQ(QStringToBytes(QString::fromUtf8("\xC3\xA9x")), "\xC3\xA9x");
}
