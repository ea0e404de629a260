/*
 * Checks byte-level stream helpers and ASCII string helpers by comparing them with literal
 * results. The stream tests write into a TMemoryStream, rewind it with SetPosition(0), then read
 * in the order of writing, since the stream carries no type marks to resynchronise on.
 */
#include "platform/exceptions.h"
#include "platform/stream_io.h"
#include "platform/strutil.h"
#include <gtest/gtest.h>

TEST(StreamIo, PrimitivesAreLittleEndian)
{
    TMemoryStream ms;
    StreamWriteByte(ms, 0xAB);
    StreamWriteWord(ms, 0x1234);
    StreamWriteInteger(ms, -2);
    StreamWriteShortString(ms, "hi");
    StreamWriteLongString(ms, "abc");
    StreamWriteBoolean(ms, true);
    // The length 21 is passed because the literal holds zero bytes: 1 + 2 + 4 + 3 + 7 + 4. The
    // literal is split before "abc" since those letters are hex digits and would otherwise join
    // the preceding \x00 escape.
    const std::string expected("\xAB\x34\x12\xFE\xFF\xFF\xFF\x02hi\x03\x00\x00\x00" "abc\x01\x00\x00\x00", 21);
    EXPECT_EQ(ms.DataString(), expected);

    ms.SetPosition(0);
    EXPECT_EQ(StreamReadByte(ms), 0xAB);
    EXPECT_EQ(StreamReadWord(ms), 0x1234);
    EXPECT_EQ(StreamReadInteger(ms), -2);
    EXPECT_EQ(StreamReadShortString(ms), "hi");
    EXPECT_EQ(StreamReadLongString(ms), "abc");
    EXPECT_TRUE(StreamReadBoolean(ms));
    EXPECT_THROW(StreamReadByte(ms), EReadError);
}

TEST(StreamIo, ShortStringIsCutTo255SoTheStreamStaysInStep)
{
    TMemoryStream ms;
    StreamWriteShortString(ms, std::string(300, 'x'));
    StreamWriteByte(ms, 7);
    ms.SetPosition(0);
    // The length prefix is one byte, so 45 of the 300 characters are dropped; writing them would
    // make the next read return 'x' instead of 7.
    EXPECT_EQ(StreamReadShortString(ms), std::string(255, 'x'));
    EXPECT_EQ(StreamReadByte(ms), 7);
}

TEST(StreamIo, LongStringMayNotClaimMoreThanTheStreamHolds)
{
    TMemoryStream ms;
    // Poses as a length prefix of 1000 with only 6 bytes behind it.
    StreamWriteInteger(ms, 1000);
    StreamWriteShortString(ms, "short");
    ms.SetPosition(0);
    EXPECT_THROW(StreamReadLongString(ms), EReadError);
    TMemoryStream neg;
    StreamWriteInteger(neg, -5);
    neg.SetPosition(0);
    EXPECT_THROW(StreamReadLongString(neg), EReadError);
}

TEST(StrUtil, IntegerTextFollowsThePlatform)
{
    struct Case { const char* text; bool ok; int32_t value; };
    // Hex may fill all 32 bits, so $FFFFFFFF wraps to -1, while decimal 2147483648 is refused.
    const Case cases[] = {
        {"12", true, 12}, {"-12", true, -12}, {"+7", true, 7}, {"0x1F", true, 31}, {"$1F", true, 31},
        {"$FFFFFFFF", true, -1}, {"0x80000005", true, int32_t(0x80000005u)}, {"2147483647", true, 2147483647},
        {"-2147483648", true, int32_t(-2147483647 - 1)}, {"2147483648", false, 0}, {"12x", false, 0},
        {"", false, 0}, {" 1", false, 0}, {"0x", false, 0}, {"$", false, 0}, {"-", false, 0},
    };
    for (const Case& c : cases) {
        int32_t v = 0;
        EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    EXPECT_THROW(StrToInt("12x"), EConvertError);
    try {
        StrToInt("12x");
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'12x' is not a valid integer value");
    }
}

TEST(StrUtil, CaseRulesTouchAsciiOnly)
{
    EXPECT_EQ(LowerCaseAscii("AbC\xC4\xE4"), "abc\xC4\xE4");
    EXPECT_EQ(UpperCaseAscii("aBc\xE4"), "ABC\xE4");
    EXPECT_TRUE(SameTextAscii("Hello", "hELLO"));
    // These bytes differ by 0x20, just as ASCII letter cases do, yet must stay distinct.
    EXPECT_FALSE(SameTextAscii("\xC4", "\xE4"));
    EXPECT_LT(CompareTextAscii("abc", "ABD"), 0);
    EXPECT_LT(CompareTextAscii("ab", "abc"), 0);
    EXPECT_EQ(Trim("\t a b \r\n"), "a b");
}
