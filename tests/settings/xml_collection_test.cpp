/*
 * Checks how lists of items are turned into XML and back, down to the exact bytes. Small item
 * classes register their fields once, and the collection code takes element names, property order
 * and value types from that. The tests go from the naming, ordering and escaping functions up to
 * whole lists, nested lists and files. Two rules run through them: a load either replaces the
 * whole list or throws EXMLDataError and leaves it as it was, and a list whose load failed refuses
 * to save until a load succeeds.
 */
#include "settings/xml_collection.h"
#include "test_support.h"
#include <gtest/gtest.h>

namespace {

// The plug-in cache's classes as the data layer sees them.
class TPluginCollectionItem : public TXMLCollectionItem {
public:
    explicit TPluginCollectionItem(TXMLCollection& c) : TXMLCollectionItem(c) {}
    // Built on first use and then shared by all items of the class. Reading and writing both go by
    // this table, so a field missing from it would be neither saved nor loaded.
    static const TXMLClassInfo& StaticClassInfo()
    {
        using T = TPluginCollectionItem;
        // Registered out of order on purpose: the file order comes from the names.
        static const TXMLClassInfo info = TXMLClassBuilder<T>::Item("TPluginCollectionItem")
                                              .Field("PluginName", &T::PluginName)
                                              .Field("NeedOpenFile", &T::NeedOpenFile)
                                              .Field("FileName", &T::FileName)
                                              .Field("PackageName", &T::PackageName)
                                              .Field("InterfaceVersion", &T::InterfaceVersion)
                                              .Build();
        return info;
    }
    const TXMLClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    std::string FileName;
    // This default and that of PackageName are relied on below: an item with neither set writes 7
    // and "default package", and an empty PackageName element leaves the default in place.
    int32_t InterfaceVersion = 7;
    bool NeedOpenFile = false;
    std::string PackageName = "default package";
    std::string PluginName;
};

class TPluginCollection : public TXMLCollectionOf<TPluginCollection, TPluginCollectionItem> {
public:
    // The list's element name comes from this text, here Plugin-list, so changing it would change
    // the file format. The item's element name comes from the text given to the builder.
    const char* ClassName() const override { return "TPluginCollection"; }
};

// A class that nests itself, for the nesting limit.
class TNodeCollection;
class TNodeCollectionItem : public TXMLCollectionItem {
public:
    // Constructor and destructor are only declared here, because creating and deleting the child
    // collection needs TNodeCollection to be complete, and that class is defined further down.
    explicit TNodeCollectionItem(TXMLCollection& c);
    ~TNodeCollectionItem() override;
    static const TXMLClassInfo& StaticClassInfo();
    const TXMLClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    TNodeCollection& Children() { return *children_; }
    std::vector<std::string> Tags;
private:
    std::unique_ptr<TNodeCollection> children_;
};
class TNodeCollection : public TXMLCollectionOf<TNodeCollection, TNodeCollectionItem> {
public:
    const char* ClassName() const override { return "TNodeCollection"; }
};
TNodeCollectionItem::TNodeCollectionItem(TXMLCollection& c) : TXMLCollectionItem(c), children_(std::make_unique<TNodeCollection>()) {}
TNodeCollectionItem::~TNodeCollectionItem() = default;
const TXMLClassInfo& TNodeCollectionItem::StaticClassInfo()
{
    using T = TNodeCollectionItem;
    static const TXMLClassInfo info =
        TXMLClassBuilder<T>::Item("TNodeCollectionItem").List("Children", &T::Children).Field("Tags", &T::Tags).Build();
    return info;
}

// The blanks around "=" are part of the bytes SaveToFile writes; AsXML leaves the header out.
const std::string kHeader = "<?xml version = \"1.0\"?>";

std::string WrapPlugins(const std::string& items)
{
    return kHeader + "<Plugin-list>" + items + "</Plugin-list>";
}

// Returns the message, or an empty string if the load went through. An exception of another type
// is not caught here and fails the test.
std::string LoadError(TXMLCollection& list, const std::string& text)
{
    try {
        list.LoadFromXML(text);
    } catch (const EXMLDataError& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(XMLLayout, ElementNamesComeFromClassNames)
{
    EXPECT_EQ(ListElementName("TSyntaxCollection"), "Syntax-list");
    EXPECT_EQ(ListElementName("TPluginCollection"), "Plugin-list");
    EXPECT_EQ(ListElementName("TSyntaxThemesCollection"), "SyntaxThemes-list");
    EXPECT_EQ(ItemElementName("TSyntaxCollectionItem"), "Syntax");
    EXPECT_EQ(ItemElementName("TtextCollectionItem"), "text");
    EXPECT_EQ(ObjectElementName("TFileProfile"), "FileProfile");
}

TEST(XMLLayout, PropertyOrderFoldsToUpperCaseAndPutsPrefixesFirst)
{
    // The pairs pin the folding. Unfolded, "Zed" (Z is 0x5A) would come before "abc" (a is 0x61).
    // Since "_" is 0x5F, after Z but before z (0x7A), the pair "Zed" and "_x" would turn round if
    // names were folded to small letters. "p4" ends first and so precedes "p4d".
    struct { const char* a; const char* b; } before[] = {
        {"Name", "NeedOpenFile"}, {"p4", "p4d"}, {"abc", "Zed"}, {"Zed", "_x"}, {"ThemeTitle", "Title"},
        {"SaveMask", "SourceMarkers"},
    };
    for (auto& c : before) {
        EXPECT_LT(ComparePropertyNames(c.a, c.b), 0) << c.a << " " << c.b;
        EXPECT_GT(ComparePropertyNames(c.b, c.a), 0) << c.a << " " << c.b;
    }
    EXPECT_EQ(ComparePropertyNames("Name", "NAME"), 0);
}

TEST(XMLLayout, EscapesEverythingOutsideThePlainSet)
{
    EXPECT_EQ(EscapeXMLValue("A<B & \"C\""), "A&#x3C;B &#x26; &#x22;C&#x22;");
    EXPECT_EQ(EscapeXMLValue("a\r\nb"), "a&#x0D;&#x0A;b");
    // UTF-8 is escaped byte by byte: the two bytes of one letter become two references, not one
    // for the character.
    EXPECT_EQ(EscapeXMLValue("\xC3\xBC"), "&#xC3;&#xBC;");
    const std::string plain = " !,-./0123456789:;=ABCXYZabcxyz[\\]_";
    EXPECT_EQ(EscapeXMLValue(plain), plain);
    EXPECT_EQ(EscapeXMLValue("'?*()"), "&#x27;&#x3F;&#x2A;&#x28;&#x29;");
}

TEST(XMLLayout, UnescapingRules)
{
    // A CDATA section is taken as it stands, neither trimmed nor decoded, and one without an end
    // gives an empty value. Elsewhere only hexadecimal references are decoded, so "&amp;" stays. A
    // reference takes six characters: "&#x41" has five and stays as text.
    struct { const char* content; const char* value; } cases[] = {
        {"A&#x3C;B &#x26; &#x22;C&#x22;", "A<B & \"C\""},
        {"  padded\t\r\n", "padded"},
        {"<![CDATA[  raw &#x41; ]]>", "  raw &#x41; "},
        {"<![cdata[x]]>", "x"},
        {"<![CDATA[x", ""},
        {"&#x41;", "A"},
        {"&#x41", "&#x41"},          // needs five more characters after "&"
        {"&#x6a;&#x6A;", "jj"},
        {"&&#x23;x41;", "A"},        // worked from the end: the new "#" completes the reference before it
        {"&amp;", "&amp;"},
        {"&#x20;x&#x20;", "x"},      // trimming comes last
    };
    for (auto& c : cases)
        EXPECT_EQ(UnescapeXMLValue(c.content), c.value) << c.content;
    // A reference of the right length whose digits are not hexadecimal is an error, not text; a
    // load reports it as EXMLDataError with the property's tag.
    EXPECT_THROW(UnescapeXMLValue("&#xZZ;"), EConvertError);
}

TEST(XMLCollection, TwoItemListGoldenBytes)
{
    TPluginCollection list;
    TPluginCollectionItem& a = list.Add();
    a.FileName = "/opt/plug/a.so";
    a.InterfaceVersion = -2;
    a.NeedOpenFile = true;
    a.PackageName = "Tools & more";
    a.PluginName = "A";
    // Only the name is set, so the other four elements show that defaults are written out too.
    list.Add().PluginName = "B";
    // Fields stand in name order. There is no break after the header or an opening tag, but CR LF
    // follows each property and each closing Plugin tag.
    const std::string golden = kHeader +
        "<Plugin-list>"
        "<Plugin><FileName>/opt/plug/a.so</FileName>\r\n"
        "<InterfaceVersion>-2</InterfaceVersion>\r\n"
        "<NeedOpenFile>True</NeedOpenFile>\r\n"
        "<PackageName>Tools &#x26; more</PackageName>\r\n"
        "<PluginName>A</PluginName>\r\n"
        "</Plugin>\r\n"
        "<Plugin><FileName></FileName>\r\n"
        "<InterfaceVersion>7</InterfaceVersion>\r\n"
        "<NeedOpenFile>False</NeedOpenFile>\r\n"
        "<PackageName>default package</PackageName>\r\n"
        "<PluginName>B</PluginName>\r\n"
        "</Plugin>\r\n"
        "</Plugin-list>";
    bmtest::TempDir dir;
    ASSERT_TRUE(list.SaveToFile(dir.file("plugins.xml")));
    EXPECT_EQ(bmtest::ReadFileBytes(dir.file("plugins.xml")), golden);

    TPluginCollection back;
    back.LoadFromFile(dir.file("plugins.xml"));
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.GetItem(0).FileName, "/opt/plug/a.so");
    EXPECT_EQ(back.GetItem(0).InterfaceVersion, -2);
    EXPECT_TRUE(back.GetItem(0).NeedOpenFile);
    EXPECT_EQ(back.GetItem(0).PackageName, "Tools & more");
    EXPECT_EQ(back.GetItem(1).PluginName, "B");
    EXPECT_EQ(kHeader + back.AsXML(), golden);

    TPluginCollection empty;
    EXPECT_EQ(empty.AsXML(), "<Plugin-list></Plugin-list>");
}

TEST(XMLCollection, EveryByteSurvivesARoundTrip)
{
    std::string all;
    // Byte 0 is left out, because a text read from a file ends at the first NUL.
    for (int c = 1; c < 256; ++c)
        all += char(c);
    TPluginCollection list;
    list.Add().PluginName = "<![CDATA[" + all; // escaped, so never read as CDATA
    // The x at either end keeps the bytes of all away from the edges, since trimming runs on the
    // decoded value.
    list.Add().PluginName = "x" + all + "x";
    TPluginCollection back;
    back.LoadFromXML(kHeader + list.AsXML());
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.GetItem(0).PluginName, "<![CDATA[" + all);
    EXPECT_EQ(back.GetItem(1).PluginName, "x" + all + "x");
}

TEST(XMLCollection, ReaderTable)
{
    struct Case {
        const char* what;
        std::string text;
        // An empty string here stands for an item read without a name, an empty list for no item
        // at all.
        std::vector<std::string> names; // PluginName of each item read
    };
    const Case cases[] = {
        {"root in capitals", kHeader + "<PLUGIN-LIST><Plugin><PluginName>a</PluginName></Plugin></PLUGIN-LIST>", {"a"}},
        {"property in small letters", WrapPlugins("<Plugin><pluginname>b</pluginname></Plugin>"), {"b"}},
        {"item in small letters is passed over", WrapPlugins("<plugin><PluginName>x</PluginName></plugin><Plugin></Plugin>"), {""}},
        {"CDATA", WrapPlugins("<Plugin><PluginName><![CDATA[ <b> &#x41; ]]></PluginName></Plugin>"), {" <b> &#x41; "}},
        {"trimmed", WrapPlugins("<Plugin><PluginName>\r\n  c \t</PluginName></Plugin>"), {"c"}},
        {"unknown elements skipped", WrapPlugins("<Other><Plugin><PluginName>no</PluginName></Plugin></Other>"
                                                 "<Plugin><Color>red</Color><PluginName>d</PluginName></Plugin>"), {"d"}},
        {"attributes make another tag", WrapPlugins("<Plugin a=\"1\"><PluginName>no</PluginName></Plugin>"), {}},
        {"same-name nesting counted", WrapPlugins("<Plugin><X><X></X></X><PluginName>e</PluginName></Plugin>"), {"e"}},
        {"no header", "<Plugin-list><Plugin><PluginName>f</PluginName></Plugin></Plugin-list>", {"f"}},
        {"other elements before the root", "<?xml version=\"1.0\"?><?XML x?><a>skip <b/></a><Plugin-list><Plugin></Plugin></Plugin-list>", {""}},
        {"doctype block", "<!DOCTYPE x [ <!ELEMENT y> <Plugin-list> ]><Plugin-list><Plugin><PluginName>g</PluginName></Plugin></Plugin-list>", {"g"}},
        {"a comment inside ends the walk", WrapPlugins("<Plugin><PluginName>h</PluginName></Plugin><!-- c --><Plugin></Plugin>"), {"h"}},
        {"blank text is an empty list", " \r\n ", {}},
        {"empty value keeps the default", WrapPlugins("<Plugin><PluginName></PluginName></Plugin>"), {""}},
    };
    for (const Case& c : cases) {
        TPluginCollection list;
        // An item from before the load, so that each row also shows that loading replaces the list
        // instead of adding to it.
        list.Add().PluginName = "before";
        ASSERT_NO_THROW(list.LoadFromXML(c.text)) << c.what;
        std::vector<std::string> names;
        for (int i = 0; i < list.Count(); ++i)
            names.push_back(list.GetItem(i).PluginName);
        EXPECT_EQ(names, c.names) << c.what;
        EXPECT_FALSE(list.LoadFailed());
    }
}

TEST(XMLCollection, ValuesByType)
{
    TPluginCollection list;
    // "$1F" is 16 + 15 = 31, and " 0x10 " is 16 once the blanks are trimmed. "yes" sets a field to
    // true whose default is false, so it is not just the default that is seen.
    list.LoadFromXML(WrapPlugins(
        "<Plugin><InterfaceVersion>$1F</InterfaceVersion><NeedOpenFile>yes</NeedOpenFile><PackageName></PackageName></Plugin>"
        "<Plugin><InterfaceVersion> 0x10 </InterfaceVersion><NeedOpenFile>fAlSe</NeedOpenFile></Plugin>"));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetItem(0).InterfaceVersion, 31);
    EXPECT_TRUE(list.GetItem(0).NeedOpenFile); // names neither True nor False
    EXPECT_EQ(list.GetItem(0).PackageName, "default package");
    EXPECT_EQ(list.GetItem(1).InterfaceVersion, 16);
    EXPECT_FALSE(list.GetItem(1).NeedOpenFile);
}

TEST(XMLCollection, DamageLeavesTheListAsItWas)
{
    // For a bad value the message has the reason in brackets and then the property's tag as the
    // file spells it, so "interfaceVERSION" keeps its letters. Errors in the structure around the
    // properties have no such part.
    struct { const char* what; std::string text; std::string error; } cases[] = {
        {"a number that does not parse", WrapPlugins("<Plugin><InterfaceVersion>12x</InterfaceVersion></Plugin>"),
         "('12x' is not a valid integer value)Error Processing XML - InterfaceVersion"},
        {"a tag in other letters names it", WrapPlugins("<Plugin><interfaceVERSION>1 2</interfaceVERSION></Plugin>"),
         "('1 2' is not a valid integer value)Error Processing XML - interfaceVERSION"},
        {"a bad character reference", WrapPlugins("<Plugin><PluginName>&#xG1;</PluginName></Plugin>"),
         "('&#xG1' is not a valid character reference)Error Processing XML - PluginName"},
        {"a comment before the root", "<!-- saved by hand --><Plugin-list><Plugin></Plugin></Plugin-list>",
         "No Plugin-list element found"},
        {"no root element", kHeader + "<Other></Other>", "No Plugin-list element found"},
        {"root not closed", kHeader + "<Plugin-list><Plugin></Plugin>", "No Plugin-list element found"},
        {"a tag too long", WrapPlugins("<" + std::string(300, 'x') + ">"), "Element tag longer than 256 characters"},
    };
    for (auto& c : cases) {
        TPluginCollection list;
        list.Add().PluginName = "kept";
        EXPECT_EQ(LoadError(list, c.text), c.error) << c.what;
        ASSERT_EQ(list.Count(), 1) << c.what;
        EXPECT_EQ(list.GetItem(0).PluginName, "kept");
        EXPECT_TRUE(list.LoadFailed());
    }
}

TEST(XMLCollection, NestedListsAndTheNestingLimit)
{
    TNodeCollection tree;
    TNodeCollectionItem& root = tree.Add();
    // The strings of Tags are written as one comma-separated text. "a b" holds a blank and gets
    // quotes, which are then escaped like the rest of a value; "c" needs none.
    root.Tags = {"a b", "c"};
    root.Children().Add().Tags = {"leaf"};
    const std::string xml = tree.AsXML();
    EXPECT_EQ(xml, "<Node-list><Node><Children><Node><Children></Children>\r\n<Tags>leaf</Tags>\r\n</Node>\r\n"
                   "</Children>\r\n<Tags>&#x22;a b&#x22;,c</Tags>\r\n</Node>\r\n</Node-list>");
    TNodeCollection back;
    back.LoadFromXML(xml);
    ASSERT_EQ(back.Count(), 1);
    EXPECT_EQ(back.GetItem(0).Tags, (std::vector<std::string>{"a b", "c"}));
    ASSERT_EQ(back.GetItem(0).Children().Count(), 1);
    EXPECT_EQ(back.GetItem(0).Children().GetItem(0).Tags, std::vector<std::string>{"leaf"});

    // nested(1) is one Node with an empty Children list inside Node-list. The closing tags grow at
    // the front so that they mirror the opening ones.
    const auto nested = [](int levels) {
        std::string open, close;
        for (int i = 0; i < levels; ++i) {
            open += "<Node><Children>";
            close = "</Children></Node>" + close;
        }
        return "<Node-list>" + open + close + "</Node-list>";
    };
    TNodeCollection deep;
    // The limit itself must still load and kMaxNesting + 2 must not; the number counts the
    // Children lists, without the outer Node-list.
    EXPECT_NO_THROW(deep.LoadFromXML(nested(TXMLCollection::kMaxNesting)));
    TNodeCollection tooDeep;
    EXPECT_THROW(tooDeep.LoadFromXML(nested(TXMLCollection::kMaxNesting + 2)), EXMLDataError);

    // An error in a nested item names the list property.
    TNodeCollection bad;
    // The inner message, which already names Tags, is put in brackets once more and followed by
    // the list property, so the way to the damage reads from the inside out.
    EXPECT_EQ(LoadError(bad, "<Node-list><Node><Children><Node><Tags>&#xQQ;</Tags></Node></Children></Node></Node-list>"),
              "(('&#xQQ' is not a valid character reference)Error Processing XML - Tags)Error with property - Children");
}

TEST(XMLCollection, FilesMissingDamagedAndBlankNames)
{
    bmtest::TempDir dir;
    TPluginCollection list;
    list.Add().PluginName = "one";
    EXPECT_FALSE(list.SaveToFile("  "));
    // A missing file is not damage: the list is emptied and LoadFailed stays false.
    list.LoadFromFile(dir.file("missing.xml"));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.LoadFailed());

    // The text ends at the first NUL byte.
    bmtest::WriteFileBytes(dir.file("nul.xml"), WrapPlugins("<Plugin></Plugin>") + std::string(1, '\0') + "junk");
    list.LoadFromFile(dir.file("nul.xml"));
    EXPECT_EQ(list.Count(), 1);

    const std::string damaged = WrapPlugins("<Plugin><InterfaceVersion>v2</InterfaceVersion></Plugin>");
    bmtest::WriteFileBytes(dir.file("bad.xml"), damaged);
    // Caught by hand rather than with EXPECT_THROW, because the message has to name the file.
    try {
        list.LoadFromFile(dir.file("bad.xml"));
        FAIL() << "damage not reported";
    } catch (const EXMLDataError& e) {
        EXPECT_NE(std::string(e.what()).find(dir.file("bad.xml")), std::string::npos) << e.what();
    }
    EXPECT_EQ(list.Count(), 1);
    // A list that stands for a damaged file does not overwrite it.
    EXPECT_FALSE(list.SaveToFile(dir.file("bad.xml")));
    EXPECT_EQ(bmtest::ReadFileBytes(dir.file("bad.xml")), damaged);
    // A folder in place of the file does not read either.
    EXPECT_THROW(list.LoadFromFile(dir.path().string()), EXMLDataError);
    // A load that succeeds clears the failure, and after that even the damaged file may be
    // overwritten.
    list.LoadFromFile(dir.file("nul.xml"));
    EXPECT_FALSE(list.LoadFailed());
    EXPECT_TRUE(list.SaveToFile(dir.file("bad.xml")));
}

TEST(XMLCollection, TooManyItemsIsDamage)
{
    class TSmallList : public TXMLCollectionOf<TSmallList, TPluginCollectionItem> {
    public:
        // Keeps the plug-in list's name, so that WrapPlugins gives a root element this list
        // accepts.
        const char* ClassName() const override { return "TPluginCollection"; }
        size_t MaxItems() const override { return 3; }
    };
    TSmallList list;
    EXPECT_NO_THROW(list.LoadFromXML(WrapPlugins("<Plugin></Plugin><Plugin></Plugin><Plugin></Plugin>")));
    EXPECT_THROW(list.LoadFromXML(WrapPlugins("<Plugin></Plugin><Plugin></Plugin><Plugin></Plugin><Plugin></Plugin>")),
                 EXMLDataError);
    EXPECT_EQ(list.Count(), 3);
}

namespace {

class TNoteCollectionItem : public TXMLCollectionItem {
public:
    explicit TNoteCollectionItem(TXMLCollection& c) : TXMLCollectionItem(c) {}
    static const TXMLClassInfo& StaticClassInfo()
    {
        using T = TNoteCollectionItem;
        // CData() follows the field it applies to; Body is then written inside CDATA where its
        // text allows it.
        static const TXMLClassInfo info = TXMLClassBuilder<T>::Item("TNoteCollectionItem").Field("Body", &T::Body).CData().Build();
        return info;
    }
    const TXMLClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    std::string Body;
};

class TNoteCollection : public TXMLCollectionOf<TNoteCollection, TNoteCollectionItem> {
public:
    const char* ClassName() const override { return "TNoteCollection"; }
};

} // namespace

TEST(XMLCollection, CDataTextsKeepTheirEdgesUnlessTheReaderCouldNotFindTheirEnd)
{
    struct Case {
        std::string body;
        bool cdata;   // written inside CDATA
        bool exact;   // reads back unchanged
    };
    // The reader finds a closing tag by counting tags of the same name, so a value holding a tag
    // of this file, such as <Note>, is escaped instead of put in CDATA. Escaped text is trimmed
    // after decoding: " </Body> " comes back as "</Body>", while the first row keeps its blanks
    // inside CDATA. An empty value is written without a section.
    const std::vector<Case> cases = {
        {"  <b>\r\n</b>\n ", true, true},
        {"\t&#x41; & <![CDATA[", true, true},
        {"", false, true},
        {"a]]>b", false, true},          // the CDATA end: escaped
        {std::string("a\0b", 3), false, true}, // a NUL would end the file
        {" </Body> ", false, false},     // the property's own closing tag: escaped, edges trimmed
        {"<Note>", false, true},
        {"x</Note-list>", false, true},
        {"<Notes>", true, true},          // a name that only begins like one of the file's
    };
    for (const Case& c : cases) {
        TNoteCollection list;
        list.Add().Body = c.body;
        const std::string xml = list.AsXML();
        EXPECT_EQ(xml.find("<Body><![CDATA[") != std::string::npos, c.cdata) << c.body;
        TNoteCollection back;
        back.LoadFromXML(kHeader + xml);
        ASSERT_EQ(back.Count(), 1);
        EXPECT_EQ(back.GetItem(0).Body == c.body, c.exact) << c.body;
        // A value that came back unchanged must be written the same way again; a trimmed one
        // cannot be, as its outer blanks are gone.
        if (c.exact) {
            EXPECT_EQ(back.AsXML(), xml) << c.body;
        }
    }
}
