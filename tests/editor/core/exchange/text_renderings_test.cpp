// RTF and HTML renderings of store text with token runs: character forms, colour table, style switches.
#include "editor/core/exchange/text_renderings.h"
#include "editor/core/lang/qp_settings.h"
#include "editor/core/text/text_store.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

// A store of text whose rows get the given token bytes (one per character, in text order).
struct Fixture {
    TTextStore store;
    TQP_Settings settings;
    explicit Fixture(const std::string& text, const std::vector<uint8_t>& tokens = {})
    {
        store.SetText(text);
        settings.SetFontName("Mono");
        settings.SetFontSize(10);
        settings.SetCharset(0);
        // Black on white gives the first two entries of the RTF colour table, hence the \cf0\cb1
        // that ends the header.
        TQP_StyleEntry plain;
        plain.ForeColor = 0x000000;
        plain.BackColor = 0xFFFFFF;
        plain.Used = true;
        settings.SetTokenStyle(0, plain);
        if (tokens.empty())
            return;
        // Length counts the line end too: "ab\rc" takes four tokens, three for the first row and
        // one for the second. A non-empty token list must therefore cover the whole text.
        size_t at = 0;
        for (TLineNode* row = store.FirstLine(); row; row = row->Next) {
            SetLineNodeTokens(row, tokens.data() + at);
            at += size_t(row->Length);
        }
    }
    TRenderSource Source() const
    {
        // Title, date and generator are fixed so that the output can be compared literally.
        return {store, settings, [](int32_t c) { return c & 0xFFFFFF; }, "t.html", "2026-12-15", "gen", false};
    }
    // A negative end means the end of the text. The renderer hands its output over in pieces,
    // which are joined here.
    std::string Rtf(int32_t start = 0, int32_t end = -1) const
    {
        std::string out;
        RenderRtf(Source(), start, end < 0 ? store.TextLength() : end, [&](std::string_view s) { out += s; });
        return out;
    }
    // Cuts off the header up to its closing \cb1 and the two braces at the end, leaving the text
    // with its last line break.
    std::string RtfBody() const
    {
        const std::string all = Rtf();
        const std::string head = "\\cb1 ";
        const size_t from = all.find(head) + head.size();
        return all.substr(from, all.size() - 2 - from);
    }
};

} // namespace

TEST(TextRenderings, RtfCharacterForms)
{
    struct Case {
        std::string text, body;
    };
    const Case cases[] = {
        {"a\rb", "a\\par \r\nb\r\n"},
        {"{}\\'", "\\{\\}\\\\\\'27\r\n"},
        {"\xE9", "\\'e9\r\n"},
        {"x\ty\fz", "x\\tab y\\page z\r\n"},
        {std::string("a\0\x01", 3), "a\\'01\r\n"},
        {"\xC3\xA9", "\\uc1 \\u233?\r\n"},
        {"\xE2\x82\xAC\xEF\xBF\xBD", "\\uc1 \\u8364?\\u-3?\r\n"},
        {"\xF0\x9F\x98\x80", "\\uc1 \\u-10179?\\u-8704?\r\n"},
        {"\xC3(", "\\'c3(\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Fixture(c.text).RtfBody(), c.body) << c.text;
}

TEST(TextRenderings, RtfHeaderAndColourTableOfUsedStyles)
{
    Fixture f("ab", {1, 2});
    TQP_StyleEntry red;
    red.ForeColor = 0x0000FF;
    red.BackColor = 0xFFFFFF;
    red.FontStyle = fsBold;
    red.Used = true;
    f.settings.SetTokenStyle(3, red);
    TQP_StyleEntry blueOnGrey;
    blueOnGrey.ForeColor = 0xFF0000;
    blueOnGrey.BackColor = 0x808080;
    blueOnGrey.FontStyle = fsItalic | fsUnderline;
    blueOnGrey.Used = true;
    f.settings.SetTokenStyle(4, blueOnGrey);
    // Tokens reach their style through this index: token 1 uses style 3 and token 2 style 4.
    f.settings.SetStyleIndex(1, 3);
    f.settings.SetStyleIndex(2, 4);
    // White occurs in two styles but once in the table, so red is 2, blue 3 and grey 4. Only
    // changes are written: "a" keeps the white background and gets no \cb, while "b" first ends
    // bold. \fs20 is 10 points in half points.
    EXPECT_EQ(f.Rtf(), "{\\rtf1 \\deff1{\\fonttbl {\\f1 \\fnil\\fcharset0 Mono;}}\r\n"
                       "{\\colortbl\\red0\\green0\\blue0;\\red255\\green255\\blue255;\\red255\\green0\\blue0;"
                       "\\red0\\green0\\blue255;\\red128\\green128\\blue128;}\r\n"
                       "{\\f1\\fs20\\cf0\\cb1 \\b1 \\cf2 a\\b0 \\i1 \\ul1 \\cf3 \\cb4 b\r\n}}");
}

TEST(TextRenderings, RunsNeverSplitACharacter)
{
    // A token change inside a UTF-8 sequence stays with the character's first byte.
    Fixture f("\xC3\xA9x", {1, 2, 2});
    TQP_StyleEntry bold;
    bold.FontStyle = fsBold;
    bold.Used = true;
    f.settings.SetTokenStyle(5, bold);
    f.settings.SetStyleIndex(1, 5);
    EXPECT_EQ(f.RtfBody(), "\\b1 \\uc1 \\u233?\\b0 x\r\n");
}

TEST(TextRenderings, HtmlCharacterForms)
{
    EXPECT_EQ(HtmlText("<a href=\"x\">&</a>"), "&lt;a href=&quot;x&quot;&gt;&amp;&lt;/a&gt;");
    EXPECT_EQ(HtmlText("a\tb\x01\r"), "a&nbsp;b");
    // E9 could begin a three-byte sequence, but the text ends after A0, so both bytes are taken as
    // single characters.
    EXPECT_EQ(HtmlText("\xE9\xA0"), "&#233;&nbsp;");
    EXPECT_EQ(HtmlText("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), "&#233;&#8364;&#128512;");
}

TEST(TextRenderings, HtmlSpansLineNumbersAndStyleRules)
{
    Fixture f("ab\rc", {1, 0, 0, 1});
    TQP_StyleEntry s2;
    s2.ForeColor = 0x0000FF; // red in 0x00BBGGRR
    s2.BackColor = 0xFFFFFF;
    s2.FontStyle = fsBold;
    s2.Used = true;
    f.settings.SetTokenStyle(2, s2);
    f.settings.SetStyleIndex(1, 2);
    // The name given here becomes the comment above the style's CSS rule.
    f.settings.SetEditableStyle(2, {"Keyword", 2});
    TRenderSource source = f.Source();
    source.LineNumbers = true;
    source.Title = "a<b>.html";
    std::string out;
    RenderHtml(source, 0, f.store.TextLength(), [&](std::string_view s) { out += s; });
    EXPECT_NE(out.find("    <title>a&lt;b&gt;.html</title>\r\n    <meta name=\"Date\" CONTENT=\"2026-12-15\">\r\n"),
              std::string::npos);
    EXPECT_NE(out.find("body, table {\r\n    font-family       : Mono;\r\n    font-size         : 10pt;\r\n"
                       "    color             : #000000;\r\n    background-color  : #ffffff;\r\n}\r\n"),
              std::string::npos);
    EXPECT_NE(out.find("/* Keyword */\r\n.s2 {\r\n    color             : #ff0000;\r\n"
                       "    background-color  : #ffffff;\r\n    font-weight: bold;\r\n}\r\n"),
              std::string::npos);
    // Rules are written up to style 49 even though this fixture sets only styles 0 and 2.
    EXPECT_NE(out.find(".s49 {"), std::string::npos);
    EXPECT_EQ(out.find(".s50 {"), std::string::npos);
    const std::string body = out.substr(out.find("<body><pre>\r\n"));
    // Text of style 0 gets no span, and a span is closed before the line break, so the line number
    // of the next row stays outside it.
    EXPECT_EQ(body, "<body><pre>\r\n0001 <span class=\"s2\">a</span>b\r\n0002 <span class=\"s2\">c</span>\r\n"
                    "</pre></body></html>\r\n");
}

TEST(TextRenderings, RangeInsideRowsAndLargeTextInBlocks)
{
    Fixture f("abc\rdef");
    // The end is exclusive: 1 to 5 covers "bc", the line end at 3 and "d".
    EXPECT_EQ(f.Rtf(1, 5).substr(f.Rtf(1, 5).find("\\cb1 ")), "\\cb1 bc\\par \r\nd\r\n}}");
    std::string big(300000, 'x');
    Fixture large(big);
    size_t pieces = 0, total = 0;
    RenderRtf(large.Source(), 0, large.store.TextLength(), [&](std::string_view s) {
        ++pieces;
        total += s.size();
    });
    // Large output must arrive in several blocks, not as one string.
    EXPECT_GT(pieces, 2u);
    EXPECT_GT(total, big.size());
}
