/*
 * Pins down how bytes become characters and back: UTF-8 sequences, 8-bit page tables, the page a
 * document declares, and whole texts converted in both directions. The rule behind many cases is
 * that a byte which is no valid UTF-8 is shown as its Windows-1252 character instead of being
 * dropped. The page of a document is found in two steps: a TUtf8Check is fed the text, then
 * DocumentCodePage gets its verdict together with the same text. The 8-bit tables are compared
 * with those of Python, so python3 has to be installed where the tests run.
 */
#include "platform/codepage.h"
#include <QProcess>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

TEST(Codepage, ValidUtf8DecodesAndOtherBytesAreWindows1252)
{
    // "é" as UTF-8, then a lone 0xE9 (é in Windows-1252), then 0x80 (the euro sign there).
    QString s = BytesToQString("a\xC3\xA9-\xE9-\x80");
    EXPECT_EQ(s, QString::fromUtf8("a\xC3\xA9-\xC3\xA9-\xE2\x82\xAC"));
}

TEST(Codepage, SequenceLengths)
{
    // n is given apart from the bytes, so a case can end inside a sequence. A len of 1 means
    // either ASCII or a byte that starts no valid sequence, so a loop that steps by the result
    // still moves past a bad byte.
    struct Case { const char* bytes; size_t n; int len; };
    // Three refused forms have the right bit pattern and fail on their value: C0 80 would be
    // U+0000 in two bytes where one is enough, ED A0 80 would be U+D800, and F5 80 80 80 would be
    // U+140000.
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
    // E9 would need two continuation bytes, so E9 followed by x is one character of one byte. 81
    // has no character in Windows-1252 and gives the control character of the same number.
    const Case cases[] = {
        {"a", 1, U'a', 1}, {"\xC3\xA9", 2, U'\u00E9', 2}, {"\xE2\x82\xAC", 3, U'\u20AC', 3},
        {"\xF0\x9F\x98\x80", 4, U'\U0001F600', 4},
        {"\xE9x", 2, U'\u00E9', 1},        // a lone byte is its Windows-1252 character
        {"\x80", 1, U'\u20AC', 1}, {"\x81", 1, U'\u0081', 1}, {"\xC3", 1, U'\u00C3', 1},
    };
    for (const Case& c : cases) {
        // Starts at 0, which no case expects, so a call that left the length unset would fail.
        int len = 0;
        EXPECT_EQ(ShownCharAt(reinterpret_cast<const unsigned char*>(c.bytes), c.n, len), c.c) << c.bytes;
        EXPECT_EQ(len, c.len) << c.bytes;
    }
}

TEST(Codepage, Windows1252CodesOfCharacters)
{
    // Getting each byte back also proves that no two bytes share a character.
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(UnicodeToWindows1252(Windows1252ToUnicode(static_cast<unsigned char>(b))), b);
    EXPECT_EQ(UnicodeToWindows1252(U'\u20AC'), 0x80);
    EXPECT_EQ(UnicodeToWindows1252(U'\u0080'), -1); // 0x80 shows the euro sign
    EXPECT_EQ(UnicodeToWindows1252(U'\u4E2D'), -1);
}

TEST(Codepage, AppendUtf8)
{
    std::string out;
    // The four characters take 1, 2, 3 and 4 bytes and go into one string, so this also shows that
    // what is already there is kept.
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
    // An empty page covers both a head without a declaration and a label that is not known.
    // DocumentCodePage then goes by the bytes.
    struct Case { const char* head; std::optional<TCodePage> page; };
    const Case cases[] = {
        {"<meta charset=\"ISO-8859-1\">", TCodePage::Windows1252},
        {"<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1252\">", TCodePage::Windows1252},
        {"<?php header('Content-Type: text/html; charset=latin1'); ?>", TCodePage::Windows1252},
        {"<?xml version=\"1.0\" encoding='iso-8859-1'?><html>", TCodePage::Windows1252},
        {"<meta charset=utf-8>", TCodePage::Utf8},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><meta charset=\"iso-8859-1\">", TCodePage::Utf8}, // the first counts
        {"<meta charset=\"iso-8859-2\">", TCodePage::Iso8859_2},
        {"<meta charset=\"ISO-8859-15\">", TCodePage::Iso8859_15},
        {"<meta http-equiv=content-type content=\"text/html;charset=windows-1250\">", TCodePage::Windows1250},
        {"<meta charset=\"koi8-r\">", TCodePage::Koi8R},
        {"@charset \"iso-8859-15\";\nbody{}", TCodePage::Iso8859_15},
        {"<meta charset=\"x-unknown-page\">", std::nullopt},
        {"<p>no declaration</p>", std::nullopt},
        {"charset", std::nullopt},
        // A charset= that is no declaration of the page's own decides nothing, and the real one after it does.
        {".x{background:url(\"data:image/svg+xml;charset=US-ASCII,%3Csvg%3E\")}", std::nullopt},
        {"<link href=\"data:text/css;charset=iso-8859-1,p{}\"><meta charset=\"iso-8859-2\">", TCodePage::Iso8859_2},
        {"<?php if ($type === 'text/html; charset=iso-8859-1') { return; }", std::nullopt},
        {"<?php $r->header('Content-Type: text/html; charset=iso-8859-1');", std::nullopt},
        {"xhr.setRequestHeader('Content-Type', 'text/plain; charset=iso-8859-1');", std::nullopt},
        {"<?php header(\"Content-Type: text/html\"); $a = 'charset=iso-8859-1';", std::nullopt},
        {"<metadata charset=\"iso-8859-1\">", std::nullopt},
    };
    // Where the charset stands decides, not the word alone. A PHP header() call counts, but a
    // method named header, a comparison with the same text or a string after the call does not,
    // and a tag that merely begins with meta is no meta tag.
    for (const Case& c : cases)
        EXPECT_EQ(DeclaredCodePage(c.head), c.page) << c.head;
}

TEST(Codepage, DocumentPages)
{
    // The declaration comes first, then valid UTF-8, then Windows-1252 for the rest. So caf E9 is
    // Windows1252 by itself, Iso8859_2 under a tag naming iso-8859-2, and Utf8 under one naming
    // utf-8. A byte order mark in front neither hides an XML declaration nor overrules it.
    struct Case { const char* text; TCodePage page; };
    const Case cases[] = {
        {"caf\xC3\xA9", TCodePage::Utf8},
        {"caf\xE9", TCodePage::Windows1252},
        {"cafe", TCodePage::Utf8},
        // What a page declares names its page, also while it is ASCII, and also against its bytes.
        {"<meta charset=\"iso-8859-1\">cafe", TCodePage::Windows1252},
        {"<meta charset=\"iso-8859-15\">cafe", TCodePage::Iso8859_15},
        {"<meta charset=\"iso-8859-2\">cafe", TCodePage::Iso8859_2},
        {"<meta charset=\"windows-1250\">cafe", TCodePage::Windows1250},
        {"<meta charset=\"iso-8859-2\">caf\xE9", TCodePage::Iso8859_2},
        {"<meta charset=\"iso-8859-1\">caf\xC3\xA9", TCodePage::Windows1252},
        {"<meta charset=\"utf-8\">caf\xE9", TCodePage::Utf8}, // one stray byte in a UTF-8 page
        {"<meta charset=\"utf-8\">cafe", TCodePage::Utf8},
        {"a{background:url(data:image/png;charset=iso-8859-1,x)}", TCodePage::Utf8},
        {"a{background:url(data:image/png;charset=iso-8859-1,x)} /* \xE9 */", TCodePage::Windows1252},
        {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"windows-1251\"?><a/>", TCodePage::Windows1251},
    };
    for (const Case& c : cases) {
        // A check carries its state from one Feed to the next, so each text needs a new one.
        TUtf8Check check;
        check.Feed(c.text);
        EXPECT_EQ(DocumentCodePage(check.Valid(), c.text), c.page) << c.text;
    }
}

// What Python's codecs make of every byte of a page (-1 where they make nothing), read from python3.
std::vector<int64_t> PythonTable(const char* codec)
{
    QProcess python;
    // The codec name arrives as sys.argv[1]. A byte without a character still prints a line, so
    // the position in the table is the byte itself.
    python.start("python3", {"-c", "import sys\nfor b in range(256):\n try: print(ord(bytes([b]).decode(sys.argv[1])))\n"
                                   " except UnicodeDecodeError: print(-1)\n",
                             codec});
    // ASSERT cannot be used in a function that returns a value. If python3 does not start, the
    // table stays empty and the caller stops at its size check.
    EXPECT_TRUE(python.waitForFinished(-1));
    std::vector<int64_t> table;
    // The output ends with a newline, so split leaves an empty last piece, which would otherwise
    // be added as a 257th entry of 0.
    for (const QByteArray& line : python.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            table.push_back(line.toLongLong());
    return table;
}

TEST(Codepage, EightBitPagesHaveTheirOwnTables)
{
    struct Case { TCodePage page; const char* codec; };
    const Case cases[] = {
        {TCodePage::Windows1252, "cp1252"}, {TCodePage::Windows1250, "cp1250"}, {TCodePage::Windows1251, "cp1251"},
        {TCodePage::Iso8859_2, "iso8859_2"}, {TCodePage::Iso8859_15, "iso8859_15"}, {TCodePage::Iso8859_7, "iso8859_7"},
        {TCodePage::Koi8R, "koi8_r"}, {TCodePage::Ibm866, "cp866"},
    };
    for (const Case& c : cases) {
        const std::vector<int64_t> expected = PythonTable(c.codec);
        // Ends the test here, as the loop below would read past the end of a shorter table.
        ASSERT_EQ(expected.size(), 256u) << c.codec;
        for (int b = 0; b < 256; ++b) {
            const char32_t shown = PageToUnicode(c.page, static_cast<unsigned char>(b));
            // A byte the page leaves undefined is still a character of its own, and every byte comes back.
            if (expected[size_t(b)] >= 0) {
                EXPECT_EQ(int64_t(shown), expected[size_t(b)]) << c.codec << " byte " << b;
            }
            EXPECT_EQ(UnicodeToPage(c.page, shown), b) << c.codec << " byte " << b;
        }
    }
    // ISO-8859-1 is the Windows-1252 table, as browsers read it.
    EXPECT_EQ(CodePageOfLabel("ISO-8859-1"), TCodePage::Windows1252);
    // ISO-8859-15 has the euro sign at A4, where ISO-8859-1 has the currency sign. U+00A4
    // therefore has no byte at all and must not fall back to the one with its own number.
    EXPECT_EQ(UnicodeToPage(TCodePage::Iso8859_15, U'\u20AC'), 0xA4);
    EXPECT_EQ(UnicodeToPage(TCodePage::Iso8859_15, U'\u00A4'), -1);
}

TEST(Codepage, PageBytesAndTextConvertBothWays)
{
    struct Case { TCodePage page; const char* bytes; const char* text; };
    const Case cases[] = {
        // In an 8-bit page a byte pair that happens to be UTF-8 is two characters: "Gruß“" in Windows-1252.
        {TCodePage::Windows1252, "Gru\xDF\x93", "Gru\xC3\x9F\xE2\x80\x9C"},
        {TCodePage::Windows1252, "\xC3\xA9", "\xC3\x83\xC2\xA9"}, // the mojibake "Ã©" stays two characters
        {TCodePage::Iso8859_2, "\xB1\xE6", "\xC4\x85\xC4\x87"},
        {TCodePage::Utf8, "caf\xC3\xA9 na\xEFve", "caf\xC3\xA9 na\xEFve"}, // a UTF-8 page's bytes are that form
    };
    for (const Case& c : cases) {
        const TPageBytes bytes(c.bytes, c.page);
        EXPECT_EQ(PageToText(bytes), c.text) << c.bytes;
        // With references off, a character the page lacks would give an empty optional, which
        // compares unequal and fails the case without being dereferenced.
        EXPECT_EQ(TextToPage(PageToText(bytes), c.page, false), bytes) << c.bytes;
        EXPECT_EQ(PageBytesToQString(c.bytes, c.page), BytesToQString(c.text)) << c.bytes;
    }
    for (int b = 0; b < 256; ++b) {
        // Built with a length of 1 so that the zero byte is kept, which a C string would lose.
        const TPageBytes one(std::string(1, char(b)), TCodePage::Windows1250);
        EXPECT_EQ(TextToPage(PageToText(one), TCodePage::Windows1250, false), one) << b;
    }
}

TEST(Codepage, CharactersOfAPage)
{
    // In Windows-1252 these are two characters. In UTF-8 they are one: (0x1F << 6) | 0x13 = 0x7D3.
    const auto* p = reinterpret_cast<const unsigned char*>("\xDF\x93");
    int len = 0;
    EXPECT_EQ(PageCharAt(TCodePage::Windows1252, p, 2, len), U'\u00DF');
    EXPECT_EQ(len, 1);
    EXPECT_EQ(PageCharAt(TCodePage::Utf8, p, 2, len), U'\u07D3');
    EXPECT_EQ(len, 2);
    // Offset 1 is inside the UTF-8 character, so its start is 0, while in an 8-bit page it is a
    // start itself.
    EXPECT_EQ(PageCharStart(TCodePage::Utf8, p, 0, 1, 2), 0u);
    EXPECT_EQ(PageCharStart(TCodePage::Windows1252, p, 0, 1, 2), 1u);
}

TEST(Codepage, ValidityOverPiecesCutAnywhere)
{
    for (const char* text : {"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z", "a\xE9z", "\xE2\x82", "\xC3\xA9\xA9", "\xE0\x80\x80"}) {
        const std::string s = text;
        // Two cuts make three pieces, some of them empty. For C3 A9 A9 cut at 1 and 1 the pieces
        // are C3, nothing and A9 A9, so a half-read sequence has to survive an empty piece.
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
    // C5 91 is U+0151, which is 337 in decimal, and U+1F600 is 128512. A byte that is no UTF-8 is
    // taken as already being in the page, so both spellings of the first text give the same bytes.
    const Case cases[] = {
        {"caf\xC3\xA9 5\xE2\x82\xAC", false, true, "caf\xE9 5\x80"},
        {"caf\xE9 5\x80", false, true, "caf\xE9 5\x80"},            // bytes of the page stay as they are
        {"\xC5\x91 \xF0\x9F\x98\x80", true, true, "&#337; &#128512;"}, // what the page lacks, as references
        {"a\xC5\x91", false, false, ""},
    };
    for (const Case& c : cases) {
        // Set only when the conversion fails. With references on it stays 0, even though the page
        // lacks the character.
        char32_t missing = 0;
        const std::optional<TPageBytes> out = TextToPage(c.text, TCodePage::Windows1252, c.references, &missing);
        EXPECT_EQ(out.has_value(), c.ok) << c.text;
        EXPECT_EQ(out ? out->Bytes() : std::string(), c.bytes) << c.text;
        EXPECT_EQ(missing, c.ok ? 0 : U'\u0151') << c.text;
    }
    EXPECT_EQ(TextToPage("\xC5\x91", TCodePage::Utf8, false)->Bytes(), "\xC5\x91");
}

TEST(Codepage, StrayBytesOfAUtf8PageAsShown)
{
    // "na" EF "ve caf" C3 A9 " " 80: the stray bytes become "ï" and "€", the valid "é" stays.
    const std::string bytes = "na\xEFve caf\xC3\xA9 \x80";
    const TShownUtf8 shown(bytes);
    ASSERT_TRUE(shown.Changed());
    EXPECT_EQ(shown.Text(), "na\xC3\xAFve caf\xC3\xA9 \xE2\x82\xAC");
    struct Row {
        size_t Byte, Shown;
    };
    // Each stray byte pushes later offsets on by what its form adds. EF takes 2 bytes for 1, so
    // byte 3 is shown at 4 and byte 9 at 10. 80 takes 3 for 1, so the end moves from 13 to 16, and
    // the end is a valid offset both ways.
    for (const Row& r : {Row{0, 0}, Row{2, 2}, Row{3, 4}, Row{9, 10}, Row{12, 13}, Row{13, 16}}) {
        EXPECT_EQ(shown.ToShown(r.Byte), r.Shown) << r.Byte;
        EXPECT_EQ(shown.ToBytes(r.Shown), r.Byte) << r.Shown;
    }
    // Inside a stray byte's form is that byte.
    EXPECT_EQ(shown.ToBytes(3), 2u);
    EXPECT_EQ(shown.ToBytes(15), 12u);

    const TShownUtf8 valid("caf\xC3\xA9");
    EXPECT_FALSE(valid.Changed());
    EXPECT_EQ(valid.ToBytes(5), 5u);
}
