/*
 * Checks how a lenient XML parser builds its tree, including from text that is not well formed,
 * and how node text converts to numbers and flags. The tests parse a string, then walk from Root
 * by child index or attribute name. A tree can be parsed into again, which replaces its content,
 * so Root is fetched anew after each Parse.
 */
#include "integrations/debugger/xml_tree.h"
#include <gtest/gtest.h>

namespace {

TEST(XmlTree, ParseBuildsNamesDepthsAttributesAndText)
{
    TXmlTree tree;
    tree.Parse("<?xml version=\"1.0\"?><!-- c --><r a=\"1\" b='&lt;x&gt;' a=\"2\"><c>one</c><d/><c>two</c></r>");
    const TXmlNode* root = tree.Root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Name(), "r");
    EXPECT_EQ(root->Depth(), 0);
    ASSERT_EQ(root->AttributeCount(), 2); // a repeated name keeps its first value
    EXPECT_EQ(root->AttributeByName("a")->Value, "1");
    EXPECT_EQ(root->AttributeByName("b")->Value, "<x>");
    EXPECT_FALSE(root->HasAttribute("A"));
    ASSERT_EQ(root->ChildCount(), 3);
    EXPECT_EQ(root->Children(0)->Depth(), 1);
    EXPECT_EQ(root->Children(0)->Parent(), root);
    EXPECT_EQ(root->IndexOfChild("c"), 0);
    // The second argument is the index where the search starts. From 1 it passes d and finds the
    // second c at 2; a start at the child count or below zero gives -1.
    EXPECT_EQ(root->IndexOfChild("c", 1), 2);
    EXPECT_EQ(root->IndexOfChild("c", 3), -1);
    EXPECT_EQ(root->IndexOfChild("c", -1), -1);
    EXPECT_EQ(root->IndexOfChild("C"), -1);
    EXPECT_EQ(root->Children(2)->Text(), "two");
}

TEST(XmlTree, ATextWithoutTagsLeavesNoRoot)
{
    TXmlTree tree;
    tree.Parse("<a><b/></a>");
    ASSERT_NE(tree.Root(), nullptr);
    // The earlier tree must be gone, or callers would take the old root for the result of this
    // text.
    tree.Parse("no tags at all");
    EXPECT_EQ(tree.Root(), nullptr);
}

TEST(XmlTree, TheLastTopLevelElementIsTheRoot)
{
    TXmlTree tree;
    // Each top-level element replaces the one before it as root.
    tree.Parse("<first/><second><x/></second>");
    ASSERT_NE(tree.Root(), nullptr);
    EXPECT_EQ(tree.Root()->Name(), "second");
}

TEST(XmlTree, AStrayEndTagAtTheTopEndsTheParse)
{
    TXmlTree tree;
    // Had parsing gone on, b would have become the root as the later top-level element.
    tree.Parse("<a/></a><b/>");
    ASSERT_NE(tree.Root(), nullptr);
    EXPECT_EQ(tree.Root()->Name(), "a");
}

TEST(XmlTree, TheLastTextPartOfAnElementStays)
{
    TXmlTree tree;
    tree.Parse("<a>first<b/>  last\r\n</a>");
    // Text after a child replaces the text before it, with its blanks and line breaks kept.
    EXPECT_EQ(tree.Root()->Text(), "  last\r\n");
    tree.Parse("<a>x<![CDATA[<&amp;>]]></a>");
    // CDATA counts as a text part of its own, so it replaces the x, and entities inside it are not
    // decoded.
    EXPECT_EQ(tree.Root()->Text(), "<&amp;>");
    tree.Parse("<a>&#x41;&amp;&#8364;&bogus;</a>");
    // Character references become UTF-8: hexadecimal 41 is A, and 8364 takes three bytes. An
    // unknown entity stays as written.
    EXPECT_EQ(tree.Root()->Text(), "A&\xE2\x82\xAC&bogus;");
}

TEST(XmlTree, EndTagNamesAreNotCompared)
{
    TXmlTree tree;
    // An end tag closes the innermost open element whatever its name. Here x closes b, which makes
    // c a second child of a rather than a child of b.
    tree.Parse("<a><b></x><c/></a>");
    ASSERT_EQ(tree.Root()->ChildCount(), 2);
    EXPECT_EQ(tree.Root()->Children(1)->Name(), "c");
}

TEST(XmlTree, IntegersAndBooleans)
{
    struct Case { const char* text; int32_t value; };
    // Leading blanks are skipped, but trailing blanks and line breaks spoil the number. A sign
    // goes before the hexadecimal prefix, so "-x10" is -16. Bad text reads 0, which callers cannot
    // tell from a real 0.
    const Case cases[] = {
        {"12", 12}, {"-3", -3}, {"+7", 7}, {"   42", 42}, {"", 0}, {"12 ", 0}, {"12abc", 0}, {"abc", 0},
        {"\n5", 0}, {"5\n", 0}, {"$1F", 31}, {"x1f", 31}, {"0x10", 16}, {"-x10", -16}, {"2147483647", 2147483647},
        {"2147483648", 0}, {"-2147483648", INT32_MIN}, {"$", 0}, {"1 2", 0},
        // Hexadecimal text out of range reads 0 too, never a wrapped value.
        {"$FFFFFFFF", 0}, {"0x80000000", 0}, {"$7FFFFFFF", INT32_MAX}, {"-$80000000", INT32_MIN}, {"-x80000001", 0},
        {"$1FFFFFFFF", 0}, {"x", 0}, {"0x", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XmlTextAsInteger(c.text), c.value) << '"' << c.text << '"';
    TXmlTree tree;
    tree.Parse("<r><t>1</t><f>0</f><w>true</w><e></e></r>");
    EXPECT_TRUE(tree.Root()->Children(0)->AsBoolean());
    EXPECT_FALSE(tree.Root()->Children(1)->AsBoolean());
    // The word true does not count as true; the flag is expected as a digit.
    EXPECT_FALSE(tree.Root()->Children(2)->AsBoolean());
    EXPECT_EQ(tree.Root()->Children(3)->AsInteger(), 0);
}

TEST(XmlTree, ManyAttributesOfOneNameKeepTheFirst)
{
    std::string text = "<a";
    // Each of the 1000 names comes 20 times. The name n999 first appears at 999, then at 1999 and
    // so on, so 999 must remain.
    for (int i = 0; i < 20000; ++i)
        text += " n" + std::to_string(i % 1000) + "=\"" + std::to_string(i) + "\"";
    text += "/>";
    TXmlTree tree;
    tree.Parse(text);
    ASSERT_EQ(tree.Root()->AttributeCount(), 1000);
    EXPECT_EQ(tree.Root()->AttributeByName("n999")->Value, "999");
}

TEST(XmlTree, DeepNestingIsCappedAndFreedSafely)
{
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "<a>";
    TXmlTree tree;
    tree.Parse(text);
    int depth = 0;
    // Counts steps down from the root, one fewer than the levels: 511 steps make 512. The tags are
    // never closed, yet their elements are in the tree.
    for (const TXmlNode* n = tree.Root(); n->ChildCount() > 0; n = n->Children(0))
        ++depth;
    EXPECT_EQ(depth + 1, 512);
}

} // namespace
