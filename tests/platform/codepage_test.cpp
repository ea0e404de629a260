#include "platform/codepage.h"
#include <gtest/gtest.h>
#include <optional>
#include <string>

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

TEST(Codepage, ShownCharacters)
{
    struct Case { const char* bytes; size_t n; char32_t c; int len; };
    const Case cases[] = {
        {"a", 1, U'a', 1}, {"\xC3\xA9", 2, U'\u00E9', 2}, {"\xE2\x82\xAC", 3, U'\u20AC', 3},
        {"\xF0\x9F\x98\x80", 4, U'\U0001F600', 4},
        {"\xE9x", 2, U'\u00E9', 1},        // a lone byte is its Windows-1252 character
        {"\x80", 1, U'\u20AC', 1}, {"\x81", 1, U'\u0081', 1}, {"\xC3", 1, U'\u00C3', 1},
    };
    for (const Case& c : cases) {
        int len = 0;
        EXPECT_EQ(ShownCharAt(reinterpret_cast<const unsigned char*>(c.bytes), c.n, len), c.c) << c.bytes;
        EXPECT_EQ(len, c.len) << c.bytes;
    }
}

TEST(Codepage, Windows1252CodesOfCharacters)
{
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(UnicodeToWindows1252(Windows1252ToUnicode(static_cast<unsigned char>(b))), b);
    EXPECT_EQ(UnicodeToWindows1252(U'\u20AC'), 0x80);
    EXPECT_EQ(UnicodeToWindows1252(U'\u0080'), -1); // 0x80 shows the euro sign
    EXPECT_EQ(UnicodeToWindows1252(U'\u4E2D'), -1);
}

TEST(Codepage, AppendUtf8)
{
    std::string out;
    for (char32_t c : {U'a', U'\u00E9', U'\u20AC', U'\U0001F600'})
        AppendUtf8(out, c);
    EXPECT_EQ(out, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
}

TEST(Codepage, ValidUtf8Texts)
{
    struct Case { const char* text; bool valid; };
    for (const Case& c : {Case{"", true}, Case{"plain .txt", true}, Case{"\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80", true},
                          Case{"\xff.x", false}, Case{"a\xc3", false}, Case{"\xc0\xaf", false}, Case{"\xed\xa0\x80", false}})
        EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.text;
}

TEST(Codepage, DeclaredPages)
{
    struct Case { const char* head; std::optional<TCodePage> page; };
    const Case cases[] = {
        {"<meta charset=\"ISO-8859-1\">", TCodePage::Windows1252},
        {"<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1252\">", TCodePage::Windows1252},
        {"<?php header('Content-Type: text/html; charset=latin1'); ?>", TCodePage::Windows1252},
        {"<?xml version=\"1.0\" encoding='iso-8859-1'?><html>", TCodePage::Windows1252},
        {"<meta charset=utf-8>", std::nullopt},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><meta charset=\"iso-8859-1\">", std::nullopt}, // the first counts
        {"<meta charset=\"iso-8859-2\">", std::nullopt}, // no table here
        {"<p>no declaration</p>", std::nullopt},
        {"charset", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeclaredCodePage(c.head), c.page) << c.head;
}

TEST(Codepage, DocumentPages)
{
    struct Case { const char* text; TCodePage page; };
    const Case cases[] = {
        {"caf\xC3\xA9", TCodePage::Utf8},
        {"caf\xE9", TCodePage::Windows1252},
        {"<meta charset=\"iso-8859-2\">caf\xE9", TCodePage::Windows1252}, // a page without a table here
        {"<meta charset=\"utf-8\">caf\xE9", TCodePage::Windows1252},      // the bytes are 8-bit whatever it says
        {"<meta charset=\"iso-8859-1\">cafe", TCodePage::Windows1252},    // ASCII that declares an 8-bit page
        {"<meta charset=\"iso-8859-1\">caf\xC3\xA9", TCodePage::Utf8},    // what the text is wins
        {"cafe", TCodePage::Utf8},
    };
    for (const Case& c : cases) {
        TUtf8Check check;
        check.Feed(c.text);
        EXPECT_EQ(DocumentCodePage(check.Valid(), check.Ascii(), c.text), c.page) << c.text;
    }
}

TEST(Codepage, ValidityOverPiecesCutAnywhere)
{
    for (const char* text : {"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z", "a\xE9z", "\xE2\x82", "\xC3\xA9\xA9", "\xE0\x80\x80"}) {
        const std::string s = text;
        for (size_t cut1 = 0; cut1 <= s.size(); ++cut1)
            for (size_t cut2 = cut1; cut2 <= s.size(); ++cut2) {
                TUtf8Check check;
                check.Feed(std::string_view(s).substr(0, cut1));
                check.Feed(std::string_view(s).substr(cut1, cut2 - cut1));
                check.Feed(std::string_view(s).substr(cut2));
                EXPECT_EQ(check.Valid(), IsValidUtf8(s)) << s << " cut at " << cut1 << "," << cut2;
            }
    }
}

TEST(Codepage, TextInAnEightBitPage)
{
    struct Case { const char* text; bool references; bool ok; const char* bytes; };
    const Case cases[] = {
        {"caf\xC3\xA9 5\xE2\x82\xAC", false, true, "caf\xE9 5\x80"},
        {"caf\xE9 5\x80", false, true, "caf\xE9 5\x80"},            // bytes of the page stay as they are
        {"\xC5\x91 \xF0\x9F\x98\x80", true, true, "&#337; &#128512;"}, // what the page lacks, as references
        {"a\xC5\x91", false, false, ""},
    };
    for (const Case& c : cases) {
        std::string out;
        char32_t missing = 0;
        EXPECT_EQ(TextToPageBytes(c.text, TCodePage::Windows1252, c.references, out, &missing), c.ok) << c.text;
        EXPECT_EQ(out, c.bytes) << c.text;
        EXPECT_EQ(missing, c.ok ? 0 : U'\u0151') << c.text;
    }
    std::string out;
    EXPECT_TRUE(TextToPageBytes("\xC5\x91", TCodePage::Utf8, false, out));
    EXPECT_EQ(out, "\xC5\x91");
}
