/*
 * Checks the pull-style XML scanner on well-formed and damaged text. Dump drives Scan until it
 * returns false and flattens the parts into one string, so a table row can state the whole
 * expected sequence. Other tests drive the scanner directly to check depth, offsets and raw text,
 * and the last one pairs the escaping function with the decoder.
 */
#include "platform/xml_scanner.h"
#include <gtest/gtest.h>
#include <string>

namespace {

// One line per part: a compact picture of what the scanner hands out.
std::string Dump(std::string_view text, TXmlScanner::TOptions options = {})
{
    TXmlScanner s(text, options);
    std::string out;
    while (s.Scan()) {
        // The separator goes before a part only once something has been written, so the result has
        // no leading or trailing bar.
        if (!out.empty())
            out += " | ";
        std::string attrs;
        for (size_t i = 0; i < s.AttributeCount(); ++i)
            attrs += " " + std::string(s.AttributeName(i)) + "=\"" + std::string(s.AttributeValue(i)) + "\"";
        const std::string name(s.Name()), content(s.Content());
        switch (s.PartType()) {
        case xpStartTag: out += "<" + name + attrs + ">"; break;
        case xpEmptyTag: out += "<" + name + attrs + "/>"; break;
        case xpEndTag: out += "</" + name + ">"; break;
        case xpContent: out += "T[" + content + "]"; break;
        case xpCData: out += "D[" + content + "]"; break;
        case xpComment: out += "!--[" + content + "]"; break;
        case xpProcessingInstruction: out += "?" + name + "[" + content + "]"; break;
        case xpDeclaration: out += "?" + name + attrs; break;
        case xpDocType: out += "!" + name + "[" + content + "]"; break;
        case xpNone: out += "none"; break;
        }
    }
    // Once Scan has returned false, the scanner must no longer show the last part it delivered.
    EXPECT_EQ(s.PartType(), xpNone);
    return out;
}

struct Case {
    const char* what;
    std::string text;
    std::string parts;
};

TEST(XmlScanner, PartsOfWellFormedAndDamagedText)
{
    // Damaged input is never an error here: a stray < becomes text, a cut tag is still delivered
    // with the attributes read so far, and an unterminated comment or CDATA runs to the end.
    // Decoded references differ in width: &#233; yields the single byte E9, while &#x20AC; yields
    // the three UTF-8 bytes E2 82 AC. References that are malformed or name an invalid code, such
    // as &#xD800;, stay as written.
    const Case cases[] = {
        {"elements and attributes", "<a x=\"1\" y='2'><b/>t</a>", "<a x=\"1\" y=\"2\"> | <b/> | T[t] | </a>"},
        {"entities in content and attributes", "<a t=\"&lt;&amp;&#65;&#x42;\">&quot;&apos;&gt;&#233;&#x20AC;</a>",
         "<a t=\"<&AB\"> | T[\"'>\xE9\xE2\x82\xAC] | </a>"},
        {"unknown and malformed references stay", "<a>&nbsp; &#; &#xZZ; &#0; &#xD800; &#x110000; & x &amp</a>",
         "<a> | T[&nbsp; &#; &#xZZ; &#0; &#xD800; &#x110000; & x &amp] | </a>"},
        {"CDATA as is", "<a><![CDATA[<b>&amp;]]></a>", "<a> | D[<b>&amp;] | </a>"},
        {"no whitespace normalisation", "<a v=\"x\n y\t\">\n  a\t b \r\n</a>", "<a v=\"x\n y\t\"> | T[\n  a\t b \r\n] | </a>"},
        {"comment, instruction, declaration, doctype",
         "<?xml version = \"1.0\" encoding='UTF-8'?><!DOCTYPE r [<!ENTITY e \"a>b\">]><!-- c --><?pi do it?><r/>",
         "?xml version=\"1.0\" encoding=\"UTF-8\" | !DOCTYPE[r [<!ENTITY e \"a>b\">]] | !--[ c ] | ?pi[do it] | <r/>"},
        {"stray < is text", "a < b <3 c<", "T[a < b <3 c<]"},
        {"tag cut by the next tag", "<a x=\"1\"<b>", "<a x=\"1\"> | <b>"},
        {"tag cut by the end of the text", "t<a x=\"1\"", "T[t] | <a x=\"1\">"},
        {"unquoted and missing values", "<a x=1 y z = 'q'>", "<a x=\"1\" y=\"\" z=\"q\">"},
        {"unterminated quote runs to the end of the tag", "<a x=\"1>t", "<a x=\"1\"> | T[t]"},
        {"end tag with junk, end tags not matched", "<a></b junk></a", "<a> | </b> | </a>"},
        {"unterminated comment and CDATA", "<!-- open", "!--[ open]"},
        {"unterminated CDATA", "<![CDATA[x<y", "D[x<y]"},
        {"name characters", "<ns:a-b.c_1 d-e=\"1\"/>", "<ns:a-b.c_1 d-e=\"1\"/>"},
        {"stray quote and slash in a tag", "<a \"x\" / b=2>", "<a x=\"\" b=\"2\">"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Dump(c.text), c.parts) << c.what;
}

TEST(XmlScanner, DecodingCanBeSwitchedOff)
{
    TXmlScanner::TOptions raw;
    raw.DecodeEntities = false;
    // Both places that decode by default, attribute values and content, must hand back the
    // references untouched.
    EXPECT_EQ(Dump("<a t=\"&lt;\">&#x3C;&amp;</a>", raw), "<a t=\"&lt;\"> | T[&#x3C;&amp;] | </a>");
}

TEST(XmlScanner, ElementsBelowTheNestingLimitAreSkippedWithTheirContent)
{
    TXmlScanner::TOptions capped;
    capped.MaxDepth = 2;
    // With a at depth 1 and b at depth 2, c and f would be at depth 3. They vanish along with x
    // and e, and their end tags are not reported either, so starts and ends stay paired. The y
    // belongs to b and survives.
    EXPECT_EQ(Dump("<a><b><c><d>x</d><e/></c><f/>y</b></a>", capped), "<a> | <b> | T[y] | </b> | </a>");
}

TEST(XmlScanner, DeepNestingStaysWithinTheDefaultLimit)
{
    // Far more levels than the default limit lets through, so the x in the innermost element must
    // be skipped; hence no content part is expected in the loop.
    const int n = 100000;
    std::string text;
    for (int i = 0; i < n; ++i)
        text += "<a>";
    text += "x";
    for (int i = 0; i < n; ++i)
        text += "</a>";
    TXmlScanner s(text);
    int starts = 0, ends = 0, maxDepth = 0;
    while (s.Scan()) {
        starts += s.PartType() == xpStartTag;
        ends += s.PartType() == xpEndTag;
        maxDepth = std::max(maxDepth, s.Depth());
        EXPECT_NE(s.PartType(), xpContent);
    }
    EXPECT_EQ(starts, TXmlScanner::kDefaultMaxDepth);
    EXPECT_EQ(ends, TXmlScanner::kDefaultMaxDepth);
    EXPECT_EQ(maxDepth, TXmlScanner::kDefaultMaxDepth);
}

TEST(XmlScanner, RawPartsTileTheText)
{
    const std::string text = "<?xml version=\"1.0\"?>\n<r a=\"&amp;\">x &lt; y<!--c--><![CDATA[z]]><s/></r junk><";
    TXmlScanner s(text);
    std::string joined;
    size_t expectedOffset = 0;
    while (s.Scan()) {
        // Comparing the offset with the summed lengths of the earlier raw parts rules out gaps and
        // overlaps; the joined text below also shows that nothing is lost at the end, including
        // junk in the end tag and the final lone <.
        EXPECT_EQ(s.Offset(), expectedOffset);
        joined += s.Raw();
        expectedOffset += s.Raw().size();
    }
    EXPECT_EQ(joined, text);
}

TEST(XmlScanner, EscapedTextDecodesBackUnchanged)
{
    std::string all;
    // Starts at 1, leaving out the zero byte, and covers the high bytes as well as the control
    // characters.
    for (int c = 1; c < 256; ++c)
        all += char(c);
    // Text that already looks like references must survive too: &amp; is escaped to &amp;amp;, and
    // decoding must undo exactly one level to return &amp; and not a bare &.
    all += "&amp;&#65;";
    EXPECT_EQ(DecodeXmlEntities(EscapeXmlText(all)), all);
    EXPECT_EQ(EscapeXmlText("a<b>&\"'"), "a&lt;b&gt;&amp;&quot;&apos;");
}

} // namespace
