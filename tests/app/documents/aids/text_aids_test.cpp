#include "app/documents/aids/text_aids.h"
#include "editor/core/text/plain_store_view.h"
#include "test_support.h"
#include <algorithm>
#include <gtest/gtest.h>

namespace aidstest {

// A window-less view of text whose "|" marks the caret (and is taken out).
struct TCaretView {
    TPlainStoreView view;
    explicit TCaretView(std::string text)
    {
        const size_t caret = text.find('|');
        if (caret != std::string::npos)
            text.erase(caret, 1);
        view.SetRawText(text);
        view.SetCaret(caret == std::string::npos ? 0 : int32_t(caret));
    }
    std::string Text(TTextRange range) const { return view.Store().GetText(range.Start, range.Length()); }
};

std::string Repeat(const std::string& piece, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

} // namespace aidstest

using aidstest::Repeat;
using aidstest::TCaretView;

TEST(TagAtCaret, TextForTheInspector)
{
    const struct {
        std::string text, tag;
    } cases[] = {
        {"<a hr|ef=\"x.html\">Next</a>", "<a href=\"x.html\">"},
        {"<a href=\"x.html\"|>Next</a>", "<a href=\"x.html\">"}, // the caret on the ">"
        {"<a href=\"x.html\">Ne|xt</a>", ""},
        {"<p>text <!-- a com|ment --> more", "<!-- -->"},
        {"x < |b", ""},            // a "<" followed by a blank
        {"x <|", "<"},             // the end of the text
        {"<p <b|>", "<b>"},
        {"<p cl|ass <b>", "<p class <"}, // stopped by the next "<"
        {"<?php ec|ho 1; ?>", "<?php ?>"},
        {"<?PHP|", "<?php ?>"},
        {"<? echo| 1 ?>", "<?php ?>"},
        {"<?xml version|=\"1.0\"?>", "<?xml ?>"},
        {"<% Response|.Write %>", "<% %>"},
        {"<1st|>", "<1st>"},
        // mend: any blank after "<?" (a line break is stored as CR; the Part's LF never occurs)
        {"<?\necho| 1 ?>", "<?php ?>"},
        {"<?\techo| 1 ?>", "<?php ?>"},
        {"", ""},
    };
    for (const auto& c : cases) {
        TCaretView v(c.text);
        EXPECT_EQ(TagTextAtCaret(v.view), c.tag) << c.text;
    }
}

TEST(TagAtCaret, LongTagsAndFarBracketsGiveNone)
{
    // A tag of 500 characters after its "<" is too long; 499 is not.
    TCaretView longTag("<p " + Repeat("a", 498) + "|>");
    EXPECT_EQ(TagTextAtCaret(longTag.view), "");
    TCaretView fits("<p " + Repeat("a", 497) + "|>");
    EXPECT_EQ(TagTextAtCaret(fits.view), "<p " + Repeat("a", 497) + ">");
    // Far from any bracket the scan gives up where the Part's would walk the whole text; either way no tag.
    TCaretView far("<b>" + Repeat("text ", 2000) + "|more");
    EXPECT_EQ(TagTextAtCaret(far.view), "");
    EXPECT_EQ(TagBoundsAtCaret(far.view).Length(), 0);
}

TEST(TagAtCaret, Bounds)
{
    const struct {
        std::string text, selected;
    } cases[] = {
        {"x <a hr|ef=\"y\">z", "<a href=\"y\">"},
        {"x <a href=\"y\"|>z", "<a href=\"y\">"},
        {"x <a href=\"y\">|z", ""},
        {"<p cl|ass <b>", "<p class "},
        {"<p cl|ass", "<p class"},
        {"pl|ain", ""},
    };
    for (const auto& c : cases) {
        TCaretView v(c.text);
        EXPECT_EQ(v.Text(TagBoundsAtCaret(v.view)), c.selected) << c.text;
    }
}

TEST(TagAtCaret, PHPCodeInsideATagBelongsToIt)
{
    const std::string wp = "<a class=\"btn\" href=\"<?php echo esc_url( home_url( \"/\" ) ); ?>\" title=\"Home\">";
    const struct {
        std::string text, tag, bounds;
    } cases[] = {
        {"x <a cl|ass=\"btn\" href=\"<?php echo esc_url( home_url( \"/\" ) ); ?>\" title=\"Home\">y", wp, wp},
        {"x <a class=\"btn\" href=\"<?php echo esc_url( home_url( \"/\" ) ); ?>\" ti|tle=\"Home\">y", wp, wp},
        {"<a href=<?= $u ?> class=x|>", "<a href=<?= $u ?> class=x>", "<a href=<?= $u ?> class=x>"},
        {"<a href=\"<?= $u ?>\" title=\"<?= $t ?>\" |id=1>", "<a href=\"<?= $u ?>\" title=\"<?= $t ?>\" id=1>",
         "<a href=\"<?= $u ?>\" title=\"<?= $t ?>\" id=1>"},
        // Inside the code itself the caret is in PHP.
        {"<a href=\"<?php echo $|u; ?>\">", "<?php ?>", "<?php echo $u; ?>"},
        // After a PHP block that stands in the text the caret is in no tag.
        {"<p>a</p> <?php $a = 1; ?> te|xt", "", ""},
        {"<?php $a = 1; ?> te|xt", "", ""},
        {"<p>x <?php if ($a) { ?>te|xt", "", ""},
    };
    for (const auto& c : cases) {
        TCaretView v(c.text);
        EXPECT_EQ(TagTextAtCaret(v.view), c.tag) << c.text;
        EXPECT_EQ(v.Text(TagBoundsAtCaret(v.view)), c.bounds) << c.text;
    }
}

TEST(CompleteTag, WhatATypedGreaterThanAdds)
{
    const TTagCompletionSettings defaults{0, {"br", "img", "hr"}, true};
    const struct {
        std::string text;
        int32_t mode;
        std::string added;
        bool caretBefore;
        std::string partGives; // where a mend differs from the Part
    } cases[] = {
        {"<p|", 0, "</p>", true, ""},
        {"<p class=\"x\"|", 0, "</p>", true, ""},
        {"<p   |", 0, "</p>", true, ""},
        {"<BR|", 0, " /", false, ""},
        {"<br |", 0, "/", false, ""},
        {"<br/|", 0, "", false, ""},
        {"<?php|", 0, "", false, ""},
        {"<!--|", 0, "", false, ""},
        {"</p|", 0, "", false, ""},
        {"<1p|", 0, "", false, ""},
        {"<p>|", 0, "", false, ""},
        {"a|", 0, "", false, ""},
        // the next tags decide in modes 0 and 1
        {"<div|<span></div>", 0, "", false, ""},
        {"<div|<span></div>", 1, "</div>", true, ""},
        {"<div|<span></span><b></div>", 0, "</div>", true, ""},
        {"<div|</div>", 1, "", false, ""},
        {"<div|<div>", 1, "</div>", true, ""},
        {"<div|</div>", 2, "</div>", true, ""},
        // mends: a ">" between the "<" and the caret closed that tag already; names end at any blank
        {"<p>a |", 0, "", false, "</p>a>"},
        {"<a href=\"x\">Next =|", 0, "", false, "</a>"},
        {"<p>a > b|", 0, "", false, "</p>a>"},
        {"<p\tclass=\"x\"|", 0, "</p>", true, "</p\tclass=\"x\">"},
        {"<p\nclass=\"x\"|", 0, "</p>", true, "</p\rclass=\"x\">"},
        {"<div|<span\n></div>", 0, "", false, ""},
    };
    for (const auto& c : cases) {
        TCaretView v(c.text);
        TTagCompletionSettings settings = defaults;
        settings.Mode = c.mode;
        const TTagCompletion got = CompleteTagAtCaret(v.view, settings);
        EXPECT_EQ(got.Text, c.added) << c.text << " mode " << c.mode;
        if (!c.added.empty()) {
            EXPECT_EQ(got.CaretBefore, c.caretBefore) << c.text;
        }
        if (!c.partGives.empty()) {
            EXPECT_NE(got.Text, c.partGives) << c.text;
        }
    }
    TCaretView single("<br|");
    EXPECT_EQ(CompleteTagAtCaret(single.view, {0, {"br"}, false}).Text, "") << "singles not allowed";
}

// However far the tags that decide stand, the answer is the one of the whole walk; only beyond what the
// scans may read does completion add nothing, and it never adds a second end tag.
TEST(CompleteTag, FarTagsDecideAsNearOnes)
{
    const std::string far = Repeat("some words of a long paragraph ", 200); // 6 200 characters, no "<"
    const std::string beyond(size_t(kTagCommandScanBytes) + 10, 'x');
    const struct {
        std::string text;
        int32_t mode;
        std::string added;
    } cases[] = {
        {"<p|" + far + "</p>", 0, ""},
        {"<p|" + far + "</p>", 1, ""},
        {"<p|" + far + "</p>", 2, "</p>"},
        {"<p|" + far, 0, "</p>"}, // the end of the text
        {"<p|" + far + "<b>" + far + "</p>", 0, ""},
        {"<p|" + far + "<b>" + far + "</p>", 1, "</p>"},
        {"<p|" + far + "<b>" + far + "<i>" + far + "</p>", 0, "</p>"},
        {"<p|" + far + "<p>", 0, "</p>"},
        {"<p class=\"" + far + "\"|", 0, "</p>"},
        {"<p" + std::string(6000, ' ') + "|", 0, "</p>"},
        {"<p|" + beyond + "</p>", 0, ""},
        {"<p|" + beyond, 0, ""},
        {"<p class=\"" + beyond + "\"|", 0, ""},
    };
    for (const auto& c : cases) {
        TCaretView v(c.text);
        const TTagCompletion got = CompleteTagAtCaret(v.view, {c.mode, {"br"}, true});
        EXPECT_EQ(got.Text, c.added) << c.text.substr(0, 60) << "... mode " << c.mode << ", " << c.text.size();
    }
}

// A tag far longer than a row (an image with its picture in a data: address) is found whole from any
// caret inside it; only one longer than what the scans may read gives none.
TEST(TagAtCaret, LongTagsAreFoundWhole)
{
    const std::string picture = "<img alt=\"x\" src=\"data:image/png;base64," + Repeat("iVBORw0KGgo", 3000) + "\">";
    const std::string text = "<p>" + picture + "</p>";
    const int32_t start = 3, end = 3 + int32_t(picture.size());
    for (int32_t caret : {start, start + 1, start + 20, start + 17000, end - 2, end - 1}) {
        TCaretView v(text);
        v.view.SetCaret(caret);
        EXPECT_EQ(TagBoundsAtCaret(v.view), (TTextRange{start, end})) << "caret " << caret;
    }
    // The inspector's text is the comment's however deep the caret stands in it.
    TCaretView comment("<!-- " + Repeat("a remark ", 3000) + "|and more -->");
    EXPECT_EQ(TagTextAtCaret(comment.view), "<!-- -->");
    const std::string huge = "<img src=\"data:," + std::string(size_t(kTagCommandScanBytes), 'A') + "\">";
    for (int32_t caret : {20, int32_t(huge.size()) - 20}) {
        TCaretView v(huge);
        v.view.SetCaret(caret);
        EXPECT_EQ(TagBoundsAtCaret(v.view).Length(), 0) << "caret " << caret;
    }
    TCaretView deep("<!-- " + std::string(size_t(kCaretTagScanBytes), ' ') + "|-->");
    EXPECT_EQ(TagTextAtCaret(deep.view), "");
}

TEST(Mnemonic, TheWordAtTheCaret)
{
    const struct {
        std::string text, word;
        int32_t start, end;
    } cases[] = {
        {"x tbl|", "tbl", 2, 5},
        {"x T|bl y", "tbl", 2, 5},
        {"x |tbl", "tbl", 2, 5},
        {"(h_1|)", "h_1", 1, 4},
        {"b|", "b", 0, 1}, // mend: at offset 1 a one-letter word expands (the Part needs the caret above 1)
        {"|b", "", 0, 0},
        {"x |", "", 2, 2},
    };
    for (const auto& c : cases) {
        TCaretView v(c.text);
        const TMnemonicWord got = MnemonicWordAtCaret(v.view);
        EXPECT_EQ(got.Word, c.word) << c.text;
        if (!c.word.empty()) {
            EXPECT_EQ(got.Range, (TTextRange{c.start, c.end})) << c.text;
        }
    }
}

TEST(EscapeQuotes, QuotesThatGetABackslash)
{
    const struct {
        std::string text;
        int32_t first, last;
        std::vector<int32_t> quotes;
    } cases[] = {
        // three quotes, one already escaped: two backslashes, the last first
        {"a\"b\\\"c\"d", 8, 1, {6, 1}},
        {"\"x\"", 3, 1, {2, 0}},   // the text's first character
        {"\"x\"", 99, 1, {2, 0}},  // positions beyond the text are passed by
        {"x\"y", 2, 2, {1}},
        {"x\"y", 1, 2, {}},        // no selection
        {"\\\"", 2, 2, {}},        // its backslash stands before the range
    };
    for (const auto& c : cases) {
        TCaretView v(c.text);
        EXPECT_EQ(QuotesToEscape(v.view, c.first, c.last), c.quotes) << c.text;
    }
}

TEST(InsertColor, TheValueAtTheCaret)
{
    const struct {
        std::string text, value;
    } cases[] = {
        {"color: #FF00aa|;", "#FF00aa"},
        {"color: #FF0|0aa;", "#FF00aa"},
        {"color: |#FF00aa;", "#FF00aa"},
        {"#123456|", "#123456"}, // a "#" at offset 0
        {"color: #FF00|;", ""},   // four digits
        {"color: #FF00aa0|;", ""}, // seven digits
        {"#1234567890|", ""},     // the "#" nine characters back
        {"none|", ""},
    };
    for (const auto& c : cases) {
        TCaretView v(c.text);
        const TTextRange range = ColorValueAtCaret(v.view);
        EXPECT_EQ(v.Text(range), c.value) << c.text;
        if (c.value.empty()) {
            EXPECT_EQ(range.Start, v.view.CaretPosition()) << c.text;
        }
    }
}

TEST(StyleBlock, RangeAndParts)
{
    const std::string block = "<style type=\"text/css\">\n<!--\np { color: red }\n//-->\n</style>";
    const struct {
        std::string text;
        std::string range;
    } cases[] = {
        {"<head>" + block.substr(0, 40) + "|" + block.substr(40) + "</head>", block},
        {"<head><STYLE>p{}|</Style ></head>", "<STYLE>p{}</Style >"},
        {"<style>p{}</style>|", ""},       // behind the block
        {"<style>p{}</style>x|y", ""},
        {"plain| text", ""},
        {"<style>p{}|", ""},                // no end tag
        {"<style>p{}|</style", ""},         // no ">" after it
    };
    for (const auto& c : cases) {
        TCaretView v(c.text);
        std::string normal = c.range;
        std::replace(normal.begin(), normal.end(), '\n', '\r');
        const std::optional<TTextRange> range = StyleBlockAtCaret(v.view);
        EXPECT_EQ(range ? v.Text(*range) : std::string(), normal) << c.text;
    }
    const TStyleBlockParts parts = SplitStyleBlock(block);
    EXPECT_EQ(parts.Head, "<style type=\"text/css\">");
    EXPECT_EQ(parts.Sheet, "\np { color: red }\n");
    EXPECT_EQ(JoinStyleBlock(parts.Head, parts.Sheet),
              "<style type=\"text/css\">\n<!--\np { color: red }\n//-->\r\n</style>");
    // mend: an end tag in capitals is cut like one in small letters (the Part's would come back doubled)
    EXPECT_EQ(SplitStyleBlock("<style>p{}</STYLE>").Sheet, "p{}");
    EXPECT_EQ(SplitStyleBlock("<style>p{}</style>").Sheet, "p{}");
}

TEST(LinkedStyleSheet, TheAddress)
{
    const struct {
        std::string text, href;
    } cases[] = {
        {"<link rel=\"icon\" href=\"a.ico\">\n<link rel=\"stylesheet\" href=\"css/b.css\">", "css/b.css"},
        {"<link rel='stylesheet' href='c.css'>", "c.css"}, // mend: single quotes
        {"<link rel=stylesheet href=d.css type=text/css>", "d.css"},
        {"<link rel=stylesheet href=e.css>", "e.css"},
        {"<link rel=\"stylesheet\">", ""},                 // mend: no href, nothing
        {"<LINK rel=\"stylesheet\" href=\"f.css\">", ""},  // letter case counts
        {"<p>no links</p>", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LinkedStyleSheetHref(c.text), c.href) << c.text;
}

TEST(Entities, ForTypedLetters)
{
    const std::vector<std::string> letters{"\xC3\xA9", "\xC3\xBF"}; // é ÿ
    const std::vector<std::string> names{"&eacute;"};
    EXPECT_EQ(EntityForCharacter(0xE9, false, letters, names), "&eacute;");
    EXPECT_EQ(EntityForCharacter(0xE9, true, letters, names), "&#xE9;");
    EXPECT_EQ(EntityForCharacter(0xFF, false, letters, names), "") << "no name for it";
    EXPECT_EQ(EntityForCharacter('e', false, letters, names), "");
    EXPECT_EQ(EntityForCharacter(0x20AC, true, letters, names), "");
}
