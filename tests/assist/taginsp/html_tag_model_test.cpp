#include "assist/taginsp/html_tag_model.h"
#include "plain_codec.h"
#include "def_files.h"
#include "test_support.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <random>

namespace {

const char* KindName(THTMLParamKind k)
{
    switch (k) {
    case THTMLParamKind::List: return "list";
    case THTMLParamKind::Dialog: return "dialog";
    case THTMLParamKind::Boolean: return "bool";
    default: return "text";
    }
}

// "name=value:kind" per attribute, in tag order.
std::string Describe(const THTMLParamCollection& params)
{
    std::string out;
    for (int i = 0; i < params.Count(); ++i) {
        const THTMLParamCollectionItem& p = params.GetItem(i);
        out += (i ? " " : "") + p.Name + "=" + p.Value + ":" + KindName(p.Kind);
    }
    return out;
}

using bmtest::WriteDefs;

struct Defined {
    bmtest::TempDir dir;
    THTMLTagModel model;
    Defined()
    {
        WriteDefs(dir.file("htmltags.xml"),
                  {{"img", {"src=dialog(file)", "alt=", "border=boolean", "align=list(ialign)", "class="}},
                   {"meta", {"name=", "content="}},
                   {"!-- --", {"note="}}});
        WriteDefs(dir.file("taglists.xml"), {{"ialign", {"top", "middle", "bottom"}}});
        model.LoadTagDefinitions(dir.file("htmltags.xml"));
        model.LoadListDefinitions(dir.file("taglists.xml"));
        model.LongBool = true;
    }
};

} // namespace

TEST(HTMLTagDecode, TableBesideThePlainCodec)
{
    struct Case {
        std::string text;
        std::string name;
        std::string params; // ours, before any definition
        std::string ours;   // written whole with Boolean attributes written long
        std::string plain;  // what the plain codec writes back, where it differs
        bool readOnly = false;
    };
    const std::vector<Case> cases = {
        {"<img\r\nsrc=\"a.gif\" border>", "img", "src=a.gif:text border=true:bool",
         "<img src=\"a.gif\" border=\"border\">", ""},
        {"<a href=\"q.php?a=1&b=2\">", "a", "href=q.php?a=1&b=2:text", "<a href=\"q.php?a=1&b=2\">", ""},
        {"<input checked=\"CHECKED\">", "input", "checked=true:bool", "<input checked=\"checked\">", ""},
        {"</td>", "td", "", "</td>", ""},
        {"<IMG SRC=a.gif>", "IMG", "SRC=a.gif:text", "<IMG SRC=\"a.gif\">", ""},
        {"<br/>", "br", "", "<br />", ""},
        {"<img src=\"a\" />", "img", "src=a:text", "<img src=\"a\" />", ""},
        {"<a href=x>", "a", "href=x:text", "<a href=\"x\">", ""},
        {"<td a=b\">", "td", "a=b\":text", "<td a='b\"'>", "<td a=\"b\"\">"},
        // Quoted values run to their matching quote, blanks and line ends kept.
        {"<p title=\"x = y\">", "p", "title=x = y:text", "<p title=\"x = y\">", "<p title=\"x\" =\"y\"\">"},
        {"<img alt='a b'>", "img", "alt=a b:text", "<img alt=\"a b\">", "<img alt=\"'a\" b'=\"b'\">"},
        {"<p title=\"a  b\r\nc\">", "p", "title=a  b\r\nc:text", "<p title=\"a  b\r\nc\">", "<p title=\"a b c\">"},
        {"<img alt='say \"hi\"'>", "img", "alt=say \"hi\":text", "<img alt='say \"hi\"'>",
         "<img alt=\"'say\" \"hi\"=\"\"hi\"\" '=\"'\">"},
        // Blanks around "=" join the name and its value.
        {"<td width = \"50\">", "td", "width=50:text", "<td width=\"50\">", "<td width=\"width\" =\"50\">"},
        // A "/" ending a value without quotes belongs to it.
        {"<a href=/>", "a", "href=/:text", "<a href=\"/\">", "<a />"},
        {"<a href=x/>", "a", "href=x/:text", "<a href=\"x/\">", "<a href=\"x\" />"},
        // An empty attribute written in the tag is written back.
        {"<img alt=\"\">", "img", "alt=:text", "<img alt=\"\">", "<img>"},
        // Read-only: cut at a "<", a quote left open, and the named blocks.
        {"<a href=\"<", "a", "href=:text", "", "<a>", true},
        {"<a title=\"a>", "a", "title=a:text", "", "<a title=\"a\">", true},
        {"<!-- note -->", "!-- --", "", "", "<!-- -->", true},
        {"<!DOCTYPE html>", "! ...", "", "", "<! ...>", true},
        {"<?php echo 1; ?>", "? php ?", "", "", "<? php ?>", true},
        {"<% x %>", "% asp %", "", "", "<% asp %>", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        THTMLTagModel model;
        model.LongBool = true;
        model.SetHTMLTagStr(c.text);
        EXPECT_EQ(model.HTMLTagTitle(), c.name);
        EXPECT_EQ(Describe(model.Params()), c.params);
        EXPECT_EQ(model.ReadOnly(), c.readOnly);
        if (c.readOnly) {
            EXPECT_FALSE(model.Encode());
            EXPECT_EQ(model.HTMLTagStr(), c.text);
        } else {
            // Written whole, the attributes read; the model itself keeps a tag nobody edited as it is.
            EXPECT_EQ(EncodeHTMLTag(model.HTMLTagTitle(), model.EmptyTag(), model.CloseTag(), model.Params(), true),
                      c.ours);
            EXPECT_FALSE(model.Encode());
            EXPECT_EQ(model.HTMLTagStr(), c.text);
        }
        const std::string plainText = plain::Encode(plain::Decode(c.text), true);
        EXPECT_EQ(plainText, c.plain.empty() ? c.ours : c.plain);
    }
}

TEST(HTMLTagDecode, CaptionsAndFlags)
{
    THTMLTagModel model;
    model.SetHTMLTagStr("</td>");
    EXPECT_EQ(model.Caption(), "</td>");
    EXPECT_TRUE(model.DisplayOrder().empty());
    model.SetHTMLTagStr("<br />");
    EXPECT_EQ(model.Caption(), "<br />");
    EXPECT_TRUE(model.EmptyTag());
    model.SetHTMLTagStr("<!-- x -->");
    EXPECT_EQ(model.Caption(), "<!-- -->");
}

TEST(HTMLTagEncode, QuotesChosenByTheValue)
{
    THTMLTagModel model;
    model.SetHTMLTagStr("<img alt=x>");
    model.SetParamValue(0, "say \"hi\"");
    model.Encode();
    EXPECT_EQ(model.HTMLTagStr(), "<img alt='say \"hi\"'>");
    model.SetParamValue(0, "it's \"x\"");
    model.Encode();
    EXPECT_EQ(model.HTMLTagStr(), "<img alt=\"it's &quot;x&quot;\">");
    // Clearing a written attribute drops it.
    model.SetParamValue(0, "");
    model.Encode();
    EXPECT_EQ(model.HTMLTagStr(), "<img>");
    // Without the long form a Boolean attribute set anew is its bare name.
    THTMLTagModel shortBool;
    shortBool.SetHTMLTagStr("<input checked=\"checked\" name=a>");
    shortBool.SetParamValue(0, "false");
    shortBool.SetParamValue(0, "true");
    shortBool.Encode();
    EXPECT_EQ(shortBool.HTMLTagStr(), "<input checked name=a>");
}

TEST(HTMLTagMerge, DefinitionSpellingKindsAndAddedRows)
{
    Defined d;
    d.model.SetHTMLTagStr("<IMG SRC=\"a.gif\" Class=x class=y BORDER>");
    EXPECT_EQ(d.model.HTMLTagTitle(), "img");
    EXPECT_EQ(Describe(d.model.Params()),
              "src=a.gif:dialog class=x:text class=y:text border=true:bool align=:list alt=:text");
    EXPECT_EQ(d.model.Params().GetItem(0).DialogName, "file");
    // Display order by name; the tag order is kept for writing.
    std::vector<std::string> shown;
    for (int i : d.model.DisplayOrder())
        shown.push_back(d.model.Params().GetItem(i).Name + "=" + d.model.Params().GetItem(i).Value);
    EXPECT_EQ(shown, (std::vector<std::string>{"align=", "alt=", "border=true", "class=x", "class=y", "src=a.gif"}));
    EXPECT_EQ(d.model.Choices(d.model.Params().GetItem(4)), (std::vector<std::string>{"bottom", "middle", "top"}));
    // Rows are bound to their attribute: the second class changes, the first stays, and so does every
    // byte of the tag that was not edited.
    d.model.SetParamValue(2, "z");
    d.model.SetParamValue(4, "top");
    ASSERT_TRUE(d.model.Encode());
    EXPECT_EQ(d.model.HTMLTagStr(), "<IMG SRC=\"a.gif\" Class=x class=z BORDER align=\"top\">");
    // An attribute of the definition that the tag lacks is not written until it has a value.
    d.model.SetHTMLTagStr("<img src=b>");
    EXPECT_FALSE(d.model.Encode());
    EXPECT_EQ(d.model.HTMLTagStr(), "<img src=b>");
}

TEST(HTMLTagMerge, TheValueRuleRunsOnceTheKindIsFinal)
{
    Defined d;
    d.model.SetHTMLTagStr("<meta name=\"name\">");
    EXPECT_EQ(Describe(d.model.Params()), "name=name:text content=:text");
    d.model.Encode();
    EXPECT_EQ(d.model.HTMLTagStr(), "<meta name=\"name\">");
    // The plain codec stores "true" here.
    EXPECT_EQ(plain::Encode(plain::Decode("<meta name=\"name\">"), false), "<meta name>");
    // A Boolean of the definition takes the rule: its own name or "true" is true, "false" false.
    d.model.SetHTMLTagStr("<img border=\"false\">");
    EXPECT_EQ(d.model.Params().GetItem(0).Value, "false");
    // The named blocks show the rows of their definition but stay read-only.
    d.model.SetHTMLTagStr("<!-- x -->");
    EXPECT_EQ(Describe(d.model.Params()), "note=:text");
    EXPECT_TRUE(d.model.ReadOnly());
}

TEST(HTMLTagMerge, ABooleanWrittenWithAValueOfItsOwnIsSetAndKeepsIt)
{
    // The shipped definitions: checked and selected are Boolean there.
    THTMLTagModel model;
    model.LongBool = true;
    model.LoadTagDefinitions(std::string(BM_SOURCE_DIR) + "/lib/html/htmltags.xml");
    struct Case {
        const char* tag;
        const char* row;
        const char* value;
        const char* written;
    } cases[] = {
        {"<input type=\"checkbox\" checked=\"yes\" name=\"a\">", "name", "b",
         "<input type=\"checkbox\" checked=\"yes\" name=\"b\">"},
        {"<input type=\"checkbox\" checked=\"1\" name=\"a\">", "name", "b",
         "<input type=\"checkbox\" checked=\"1\" name=\"b\">"},
        {"<option selected=\"on\" value=\"1\">", "value", "2", "<option selected=\"on\" value=\"2\">"},
        {"<option selected=on value=1>", "value", "2", "<option selected=on value=2>"},
        // The row itself changed: the value rule writes it.
        {"<input checked=\"yes\" name=\"a\">", "checked", "false", "<input name=\"a\">"},
        {"<input checked=\"yes\" name=\"a\">", "checked", "true", "<input checked=\"checked\" name=\"a\">"},
        // Empty and "false" do not set it; untouched, it stays as written.
        {"<input checked=\"\" name=\"a\">", "name", "b", "<input checked=\"\" name=\"b\">"},
        {"<input checked=\"false\" name=\"a\">", "name", "b", "<input checked=\"false\" name=\"b\">"},
        {"<input checked name=\"a\">", "name", "b", "<input checked name=\"b\">"},
    };
    for (const Case& c : cases) {
        model.SetHTMLTagStr(c.tag);
        const int row = model.Params().FindByName(c.row);
        ASSERT_GE(row, 0) << c.tag;
        const int checked = std::max(model.Params().FindByName("checked"), model.Params().FindByName("selected"));
        ASSERT_GE(checked, 0) << c.tag;
        const bool set = std::string(c.tag).find("=\"\"") == std::string::npos &&
                         std::string(c.tag).find("false") == std::string::npos;
        EXPECT_EQ(model.Params().GetItem(checked).Value, set ? "true" : "false") << c.tag;
        model.SetParamValue(row, c.value);
        model.Encode();
        EXPECT_EQ(model.HTMLTagStr(), c.written) << c.tag;
    }
}

TEST(HTMLTagModel, MissingAndDamagedDefinitions)
{
    bmtest::TempDir dir;
    THTMLTagModel model;
    model.LoadTagDefinitions(dir.file("none.xml"));
    EXPECT_EQ(model.TagDefinitions().Count(), 0);
    bmtest::WriteFileBytes(dir.file("bad.xml"), "<?xml version = \"1.0\"?><HTMLDef-list><HTMLDef><Title>a");
    WriteDefs(dir.file("good.xml"), {{"a", {"href=dialog(file)"}}});
    model.LoadTagDefinitions(dir.file("good.xml"));
    ASSERT_EQ(model.TagDefinitions().Count(), 1);
    EXPECT_THROW(model.LoadTagDefinitions(dir.file("bad.xml")), EXMLDataError);
    EXPECT_EQ(model.TagDefinitions().Count(), 0);
    model.SetHTMLTagStr("<a href=x b>");
    EXPECT_EQ(Describe(model.Params()), "href=x:text b=true:bool");
}

TEST(HTMLTagTypes, TypeTexts)
{
    struct Case {
        const char* text;
        THTMLParamKind kind;
        const char* list;
        const char* dialog;
    };
    const Case cases[] = {
        {"list(Align)", THTMLParamKind::List, "align", ""},
        {"DIALOG(file)x", THTMLParamKind::Dialog, "", "file"},
        {"dialog(color", THTMLParamKind::Dialog, "", "color"},
        {"boolean", THTMLParamKind::Boolean, "", ""},
        {"list (x)", THTMLParamKind::Text, "", ""},
        {"list", THTMLParamKind::Text, "", ""},
        {"", THTMLParamKind::Text, "", ""},
        {"number", THTMLParamKind::Text, "", ""},
    };
    for (const Case& c : cases) {
        const THTMLParamType t = ParseParamType(c.text);
        EXPECT_EQ(t.Kind, c.kind) << c.text;
        EXPECT_EQ(t.ListName, c.list) << c.text;
        EXPECT_EQ(t.DialogName, c.dialog) << c.text;
    }
    const THTMLDefLine line = ParseDefLine("href=dialog(file)");
    EXPECT_EQ(line.Name, "href");
    EXPECT_EQ(line.Type.DialogName, "file");
}

namespace {

std::string RandomValue(std::mt19937& rng)
{
    static const std::vector<std::string> pieces = {"a", "Z", " ", "  ", "=", "\"", "'", "<", ">", "&", "&amp;",
                                                    "\r", "\n", "\r\n", "\t", "\xC3\xA9", "\xE9", "/", "9"};
    std::string v;
    const int n = int(rng() % 7);
    for (int i = 0; i < n; ++i)
        v += pieces[rng() % pieces.size()];
    return v;
}

std::string RandomName(std::mt19937& rng)
{
    static const std::string first = "abcxyzABC", rest = "abz09-:_";
    std::string n(1, first[rng() % first.size()]);
    const int len = int(rng() % 6);
    for (int i = 0; i < len; ++i)
        n += rest[rng() % rest.size()];
    return n;
}

} // namespace

TEST(HTMLTagRoundTrip, DecodeOfEncodeGivesTheAttributesBack)
{
    std::mt19937 rng(29);
    for (int round = 0; round < 3000; ++round) {
        THTMLTagModel model;
        model.LongBool = round % 2 == 0;
        model.SetHTMLTagStr("<t>");
        bool bothQuotes = false;
        const int n = int(rng() % 6);
        for (int i = 0; i < n; ++i) {
            THTMLParamCollectionItem& p = model.Params().Add();
            p.Name = RandomName(rng);
            p.Written = true;
            if (rng() % 5 == 0) {
                p.Kind = THTMLParamKind::Boolean;
                p.Value = "true";
                continue;
            }
            do
                p.Value = RandomValue(rng);
            while (SameTextAscii(p.Value, p.Name));
            bothQuotes |= p.Value.find('"') != std::string::npos && p.Value.find('\'') != std::string::npos;
        }
        const std::string expected = Describe(model.Params());
        model.Encode();
        const std::string once = model.HTMLTagStr();
        THTMLTagModel back;
        back.LongBool = model.LongBool;
        back.SetHTMLTagStr(once);
        if (!bothQuotes) {
            ASSERT_EQ(Describe(back.Params()), expected) << once;
            ASSERT_EQ(back.HTMLTagTitle(), "t");
            continue;
        }
        // A value with both quotes turns its double quotes into references once, then stays.
        back.Encode();
        THTMLTagModel again;
        again.SetHTMLTagStr(back.HTMLTagStr());
        ASSERT_EQ(Describe(again.Params()), Describe(back.Params())) << once;
    }
}

namespace tagroundtrip {

// The tag read, written and read again gives the same attributes (and, when asked, the same empty-tag end).
void ExpectReadBackAsRead(const std::string& text, bool longBool, bool sameEnd = false)
{
    SCOPED_TRACE(text + (longBool ? " long" : ""));
    THTMLTagModel model;
    model.LongBool = longBool;
    model.SetHTMLTagStr(text);
    const std::string expected = Describe(model.Params());
    model.Encode();
    THTMLTagModel back;
    back.SetHTMLTagStr(model.HTMLTagStr());
    EXPECT_EQ(Describe(back.Params()), expected) << model.HTMLTagStr();
    if (sameEnd) {
        EXPECT_EQ(back.EmptyTag(), model.EmptyTag());
    }
}

} // namespace tagroundtrip

using tagroundtrip::ExpectReadBackAsRead;

TEST(HTMLTagRoundTrip, ABooleanWrittenLastWhoseNameEndsInAControlCharacterKeepsIt)
{
    // The reader trims such characters in front of ">": bare, the name would lose them.
    using namespace std::string_literals;
    for (const std::string& text : {"<t a b\x01=b\x01>"s, "<t \0=\"\0\">"s, "<t b\x01=true c=false>"s})
        for (bool longBool : {false, true})
            ExpectReadBackAsRead(text, longBool);
}

TEST(HTMLTagRoundTrip, ABooleanNameWithBothQuotesKeepsTheNamelessValueAfterIt)
{
    // Bare, such a name would take the nameless value that follows as its own.
    for (const char* text : {"<t a\"'b=a\"'b =\"/\">", "<t a\"'b/=a\"'b/>"})
        for (bool longBool : {false, true})
            ExpectReadBackAsRead(text, longBool, true);
}
