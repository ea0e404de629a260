/*
 * Checks that editing one attribute of an HTML tag rewrites just that attribute's bytes, and that
 * a tag holding PHP or template code refuses to be written. An edit runs in a fixed order: decode
 * the tag, find the row by name, set its value, encode; the result is then compared byte for byte.
 * The edit tests go through TEditedPage, whose small definitions give attributes missing from the
 * tag a row to edit. The read-only test uses a model without definitions, so its rows come from
 * the tag alone. Where php can be run, pages are also linted before and after the edit.
 */
#include "assist/taginsp/html_tag_model.h"
#include "def_files.h"
#include "test_support.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Declared first, dir outlives the model, and it also receives the page that PhpLint writes. The
// definitions are loaded in the constructor, ahead of the first tag, because decoding merges them
// in: "<a class='x' href='$u'>" has a title row only through them.
struct TEditedPage {
    bmtest::TempDir dir;
    THTMLTagModel model;
    TEditedPage()
    {
        bmtest::WriteDefs(dir.file("htmltags.xml"),
                          {{"a", {"href=", "class=", "title="}}, {"img", {"src=", "alt="}}, {"input", {"name="}}});
        model.LoadTagDefinitions(dir.file("htmltags.xml"));
        model.LongBool = true;
    }
    // Does one complete edit. The row index is looked up after the tag is set, since it belongs to
    // the attributes of that tag.
    void Set(const std::string& tag, const std::string& row, const std::string& value)
    {
        model.SetHTMLTagStr(tag);
        const int index = model.Params().FindByName(row);
        // A failed assertion leaves Set alone, not the test that called it, so the caller's
        // comparison then runs on a tag that was not edited.
        ASSERT_GE(index, 0) << row;
        model.SetParamValue(index, value);
        model.Encode();
    }
};

bool HavePhp()
{
    std::string out;
    // An exit code of 0 is the sign that php can be run. Without it the byte comparisons still run
    // and the lint checks drop out.
    return bmtest::RunProgram("php", {"-v"}, out) == 0;
}

// php -l of the page: 0 when it parses.
int PhpLint(const bmtest::TempDir& dir, const std::string& page)
{
    // The name is fixed, so the second lint of a case overwrites the page of the first.
    const std::string file = dir.file("page.php");
    bmtest::WriteFileBytes(file, page);
    std::string out;
    return bmtest::RunProgram("php", {"-l", file}, out, {}, {}, true);
}

} // namespace

TEST(HTMLTagKeptBytes, AnEditRewritesOnlyWhatChangedWithTheQuotesOfTheTagAndItsString)
{
    struct Case {
        const char* before; // the page up to the tag
        const char* tag;
        const char* after;
        char stringQuote;   // of the PHP string the tag stands in
        const char* row;
        const char* value;
        const char* written;
    };
    const Case cases[] = {
        // A changed value keeps its own quote; the others keep every byte.
        {"<?php echo \"", "<a class='x' href='$u'>", "\";\n", '"', "class", "y z", "<a class='y z' href='$u'>"},
        {"<?php echo '", "<a class=\"x\" href=\"' . $u . '\">", "';\n", '\'', "class", "y", "<a class=\"y\" href=\"' . $u . '\">"},
        // A new attribute takes the quote the tag uses...
        {"<?php echo \"", "<a class='x' href='$u'>", "\";\n", '"', "title", "Home", "<a class='x' href='$u' title='Home'>"},
        {"<?php echo \"", "<a class=\"x\" href='$u'>", "\";\n", 0, "title", "Home", "<a class=\"x\" href='$u' title=\"Home\">"},
        // ...or, with none quoted, the one its string does not use.
        {"<?php echo \"", "<img src=$s>", "\";\n", '"', "alt", "a b", "<img src=$s alt='a b'>"},
        {"<?php echo '", "<img src=x>", "';\n", '\'', "alt", "a b", "<img src=x alt=\"a b\">"},
        // A quote inside the value that would end it, or end the string, becomes a reference.
        {"<?php echo '", "<img src=x>", "';\n", '\'', "alt", "it's", "<img src=x alt=\"it&#39;s\">"},
        {"<?php echo \"", "<a class='x'>", "\";\n", '"', "class", "it's", "<a class='it&#39;s'>"},
        {"<?php echo '", "<a class=\"x\">", "';\n", '\'', "class", "say \"hi\"", "<a class=\"say &quot;hi&quot;\">"},
        // Line breaks and blanks inside the tag stay; a cleared attribute goes with the blanks before it.
        {"<?php ?>\n", "<a\n  class=\"x\"\n  href=\"y\">", "\n", 0, "href", "z", "<a\n  class=\"x\"\n  href=\"z\">"},
        {"<?php ?>\n", "<a\n  class=\"x\"\n  href=\"y\">", "\n", 0, "class", "", "<a\n  href=\"y\">"},
        {"<?php ?>\n", "<a  HREF=y\ttitle=\"t\" />", "\n", 0, "href", "z", "<a  HREF=z\ttitle=\"t\" />"},
        {"<?php ?>\n", "<a href=y>", "\n", 0, "href", "a b", "<a href=\"a b\">"},
    };
    const bool php = HavePhp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag + std::string(" / ") + c.row);
        TEditedPage page;
        // Set before the edit because encoding chooses quotes by it: alt set to "a b" on a tag
        // without quotes is written in single quotes inside a double-quoted PHP string, and in
        // double quotes inside a single-quoted one.
        page.model.StringQuote = c.stringQuote;
        page.Set(c.tag, c.row, c.value);
        EXPECT_EQ(page.model.HTMLTagStr(), c.written);
        // The edited page must parse only if the page parsed before the edit. The row with
        // class="x" inside echo "..." ends its string early and is no valid PHP to begin with, so
        // for it the written bytes alone are compared.
        if (php && PhpLint(page.dir, std::string(c.before) + c.tag + c.after) == 0) {
            EXPECT_EQ(PhpLint(page.dir, std::string(c.before) + page.model.HTMLTagStr() + c.after), 0)
                << page.model.HTMLTagStr();
        }
    }
}

TEST(HTMLTagKeptBytes, EditsOneAfterAnotherAllStand)
{
    TEditedPage page;
    page.model.StringQuote = '"';
    page.Set("<a class='x'\r\nhref='$u'>", "class", "y");
    // The tag has no title attribute; the row comes from the definition and is written once it
    // gets a value.
    const int title = page.model.Params().FindByName("title");
    page.model.SetParamValue(title, "T");
    page.model.Encode();
    // The tag now reads class='y', a line break, href='$u', title='T'. Clearing href takes the
    // line break before it along, which leaves one blank between class and title. The index is
    // looked up afresh rather than carried over the previous Encode.
    page.model.SetParamValue(page.model.Params().FindByName("href"), "");
    page.model.Encode();
    EXPECT_EQ(page.model.HTMLTagStr(), "<a class='y' title='T'>");
}

TEST(HTMLTagKeptBytes, TagsHoldingPHPOrTemplateCodeAreShownAsWrittenAndNeverWritten)
{
    struct Case {
        const char* tag;
        THTMLReadOnlyReason reason;
        std::vector<std::pair<std::string, std::string>> rows; // name and value as shown, in tag order
    };
    const Case cases[] = {
        {"<a class=\"btn\" href=\"<?php echo esc_url( home_url( \"/\" ) ); ?>\" title=\"Home &amp; more\">",
         THTMLReadOnlyReason::PHPCode,
         {{"class", "btn"}, {"href", "<?php echo esc_url( home_url( \"/\" ) ); ?>"}, {"title", "Home &amp; more"}}},
        {"<a href=<?= $u ?> class=x>", THTMLReadOnlyReason::PHPCode, {{"href", "<?= $u ?>"}, {"class", "x"}}},
        {"<input <?php checked( $on ); ?> name=\"a\">", THTMLReadOnlyReason::PHPCode,
         {{"<?php checked( $on ); ?>", ""}, {"name", "a"}}},
        {"<a {{ attr }} href=\"x\">", THTMLReadOnlyReason::TemplateCode, {{"{{ attr }}", ""}, {"href", "x"}}},
        {"<input {% if c %}checked{% endif %} name=\"a\">", THTMLReadOnlyReason::TemplateCode,
         {{"{% if c %}", ""}, {"checked", "true"}, {"{% endif %}", ""}, {"name", "a"}}},
        {"<a class=\"btn {{ cls }}\" title=\"{{ \"Hi\"|trans }}\">", THTMLReadOnlyReason::TemplateCode,
         {{"class", "btn {{ cls }}"}, {"title", "{{ \"Hi\"|trans }}"}}},
        {"<a title=\"{# note #}x\">", THTMLReadOnlyReason::TemplateCode, {{"title", "{# note #}x"}}},
        {"<a href=\"x", THTMLReadOnlyReason::Incomplete, {{"href", "x"}}},
        {"<a href=\"x\" class=y", THTMLReadOnlyReason::None, {{"href", "x"}, {"class", "y"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        // A new model for each case, with no definitions loaded, so no added rows can mix with
        // those read from the tag.
        THTMLTagModel model;
        model.SetHTMLTagStr(c.tag);
        EXPECT_EQ(model.ReadOnlyReason(), c.reason);
        // ReadOnly must agree with the reason. A missing ">" alone does not make a tag read-only,
        // as the last case shows; a quote left open does.
        EXPECT_EQ(model.ReadOnly(), c.reason != THTMLReadOnlyReason::None);
        std::vector<std::pair<std::string, std::string>> rows;
        for (int i = 0; i < model.Params().Count(); ++i)
            rows.emplace_back(model.Params().GetItem(i).Name, model.Params().GetItem(i).Value);
        EXPECT_EQ(rows, c.rows);
        if (!model.ReadOnly())
            continue;
        // Each read-only case has at least one row, so the index of the last one is valid. The new
        // value may reach the row, but Encode has to return false and leave the text as it was.
        model.SetParamValue(model.Params().Count() - 1, "changed");
        EXPECT_FALSE(model.Encode());
        EXPECT_EQ(model.HTMLTagStr(), c.tag);
    }
}
