/*
 * Checks the list of syntax schemes: loading it from XML, compiling the scheme files, pushing
 * editor settings and styles into the schemes, and saving. The list holds the shared settings and
 * hands them to its entries, so tests set a value on the list and read it back from the schemes.
 * An entry remembers a style string, which reaches its scheme at the next compile, or at once
 * through ApplyStyle. A failed load or a bad style must leave the earlier entries and colours in
 * place.
 */
#include "settings/manual_options.h"
#include "settings/syntax_collection.h"
#include "editor/core/text/plain_store_view.h"
#include "editor/core/lang/qp_settings.h"
#include "editor/core/scheme/quillopane_parser.h"
#include "editor/core/lang/style_string.h"
#include "platform/strutil.h"
#include "test_support.h"
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// Ends with a slash because file names are appended to it directly.
const std::string kLibSyntax = std::string(BM_SOURCE_DIR) + "/lib/syntax/";

// A tiny scheme of words and blanks.
const char kScript[] = "%%language\n"
                       "name = 'Tiny'\n"
                       "case = __insensitive\n"
                       "%%words\n"
                       "'begin' '' 1\n"
                       "%%tokens\n"
                       "0 '[ \\t]' '[ \\t]' ? '[^ \\t]' 0\n"
                       "%%map\n"
                       "0 0\n"
                       "1 1\n"
                       "%%effects\n"
                       "0 [] clBlack * clWhite *\n"
                       "1 [fsBold] 255 clWhite *\n";

// The extra text goes in unescaped, so it can carry further elements such as a Style.
std::string Entry(const std::string& file, const std::string& title, const std::string& extra = "")
{
    return "<Syntax><Filename>" + file + "</Filename><Title>" + title + "</Title>" + extra + "</Syntax>";
}

std::string SyntaxList(const std::string& entries)
{
    return "<?xml version = \"1.0\"?><Syntax-list>" + entries + "</Syntax-list>";
}

// Counts the calls instead of reapplying anything, which shows whether a refresh reached an
// attached editor.
class TCountingView : public TPlainStoreView {
public:
    void ReapplyScheme() override { ++Reapplied; }
    int Reapplied = 0;
};

} // namespace

TEST(SyntaxCollection, LoadsAndCompilesEveryShippedScheme)
{
    bmtest::TRecordingDialogs dialogs;
    TSyntaxCollection list;
    list.SetSchemeDir(kLibSyntax);
    int phpCalls = 0;
    // Has to be set before CompileAll, which makes the calls. Two of the six entries ask for the
    // extra keywords, so two calls are expected.
    list.OnAddKeywords = [&](TSyntaxCollectionItem& entry, int flag) {
        EXPECT_EQ(flag, 1);
        EXPECT_TRUE(entry.PHPKeywords);
        ++phpCalls;
    };
    list.LoadFromFile(kLibSyntax + "syntax.xml");
    // An ASSERT, because the loop below uses the entry number as an index into six names.
    ASSERT_EQ(list.Count(), 6);
    list.CompileAll();
    EXPECT_TRUE(dialogs.Texts.empty());
    EXPECT_EQ(phpCalls, 2);
    const char* names[] = {"HTML", "PHP", "CSS", "JavaScript", "SQL", "Text"};
    for (int i = 0; i < list.Count(); ++i) {
        TSyntaxCollectionItem& entry = list.GetItem(i);
        EXPECT_EQ(entry.Name, names[i]);
        EXPECT_TRUE(entry.Compiled()) << entry.Filename;
        EXPECT_EQ(entry.Scheme().Settings().LanguageName(), names[i]);
        EXPECT_EQ(list.FindByName(LowerCaseAscii(names[i])), &entry);
    }
    // An unknown name gives the first entry, not null.
    EXPECT_EQ(list.FindByName("Pascal"), &list.GetItem(0));
    EXPECT_TRUE(list.GetItem(0).PHPKeywords);
    EXPECT_FALSE(list.GetItem(2).PHPKeywords);
}

TEST(SyntaxCollection, ThemeSwitchChangesAStyleColour)
{
    TSyntaxCollection list;
    list.SetSchemeDir(kLibSyntax);
    list.LoadFromFile(kLibSyntax + "syntax.xml");
    TSyntaxThemesCollection themes;
    themes.LoadFromFile(kLibSyntax + "themes.xml");
    TSyntaxCollectionItem* html = list.FindByName("HTML");
    ASSERT_TRUE(html->Compile());
    // A reference to the live settings: later reads through s see each applied theme, while light
    // below is a copy that keeps the first colours.
    const TQP_Settings& s = html->Scheme().Settings();
    const int32_t tagStyle = s.GetStyleIndex(1);
    const TQP_StyleEntry light = s.GetTokenStyle(tagStyle);

    for (const char* title : {"Default", "Dark"})
        for (int i = 0; i < list.Count(); ++i)
            EXPECT_NE(themes.FindTheme(LowerCaseAscii(title), list.GetItem(i).Filename), nullptr) << title;
    // Title and file name are both matched without regard to case.
    TSyntaxThemesCollectionItem* dark = themes.FindTheme("DARK", "HTML.SYN");
    ASSERT_NE(dark, nullptr);
    ASSERT_TRUE(html->ApplyStyle(dark->Styles));
    EXPECT_NE(s.GetTokenStyle(tagStyle).ForeColor, light.ForeColor);
    EXPECT_NE(s.GetTokenStyle(tagStyle).BackColor, light.BackColor);
    // The theme changes colours only: the list's font stays.
    EXPECT_EQ(s.FontName(), list.FontName());

    ASSERT_TRUE(html->ApplyStyle(themes.FindTheme("Default", "html.syn")->Styles));
    EXPECT_EQ(s.GetTokenStyle(tagStyle), light);
    EXPECT_EQ(themes.FindTheme("Dark", "none.syn"), nullptr);
}

TEST(SyntaxCollection, CompilesScriptsAndLoadsCompiledTablesByExtension)
{
    bmtest::TempDir dir;
    bmtest::WriteFileBytes(dir.file("tiny.syn"), kScript);
    bmtest::WriteFileBytes(dir.file("broken.syn"), "%%language\nname = \n%%bogus\n");
    {
        TQuillopaneParser compiled;
        compiled.SetScript(dir.file("tiny.syn"));
        compiled.CompileScript();
        TMemoryStream tables;
        compiled.SaveToStream(tables);
        // The extension decides how a file is read, whatever its case: .SCC is loaded as ready
        // tables, while the same bytes in tables.txt are taken for a script.
        bmtest::WriteFileBytes(dir.file("tiny.SCC"), tables.DataString());
        // The same tables under a name that says script: compiled, so it fails.
        bmtest::WriteFileBytes(dir.file("tables.txt"), tables.DataString());
    }
    bmtest::TRecordingDialogs dialogs;
    TSyntaxCollection list;
    list.SetSchemeDir(dir.path().string() + "/");
    list.LoadFromXML(SyntaxList(Entry("tiny.SCC", "Stored") + Entry("broken.syn", "Broken") + Entry("missing.syn", "Missing") +
                          Entry("tables.txt", "Text tables") + Entry("tiny.syn", "Script")));
    // One failure does not stop the rest: each failing entry gets its own message, in list order,
    // and the last entry still compiles.
    list.CompileAll();
    EXPECT_EQ(dialogs.Texts, (std::vector<std::string>{"Can not compile \"Broken\".", "Can not compile \"Missing\".",
                                                       "Can not compile \"Text tables\"."}));
    EXPECT_EQ(dialogs.LastType, mtInformation);
    EXPECT_EQ(dialogs.LastButtons, Btn(mbOK));
    EXPECT_EQ(dialogs.LastX, -1);
    EXPECT_EQ(dialogs.LastY, 200);
    EXPECT_TRUE(list.GetItem(0).Compiled());
    EXPECT_EQ(list.GetItem(0).Scheme().Settings().LanguageName(), "Tiny");
    EXPECT_FALSE(list.GetItem(1).Compiled());
    // A compile that failed part-way leaves no tables behind.
    EXPECT_EQ(list.GetItem(1).Scheme().Settings().LanguageName(), TQP_Settings().LanguageName());
    EXPECT_TRUE(list.GetItem(4).Compiled());
    EXPECT_EQ(list.GetItem(4).Scheme().Script(), dir.file("tiny.syn"));
}

TEST(SyntaxCollection, SettersClampAndPush)
{
    TSyntaxCollection list;
    list.LoadFromXML(SyntaxList(Entry("a.syn", "A") + Entry("b.syn", "B")));
    // Runs a check on the settings of each entry's scheme, to prove that a setter reached them and
    // not just the list.
    const auto each = [&](auto check) {
        for (int i = 0; i < list.Count(); ++i)
            check(list.GetItem(i).Scheme().Settings());
    };
    // Values below 1 are raised to 1, so neither a tab stop nor an indent step can be zero or
    // negative.
    list.SetTabStop(0);
    EXPECT_EQ(list.TabStop(), 1);
    list.SetIndentStep(-3);
    EXPECT_EQ(list.IndentStep(), 1);
    list.SetWrapColumn(72);
    list.SetRightMargin(100);
    list.SetFontName("DejaVu Sans Mono");
    list.SetFontCharset(0);
    list.SetFontSize(12);
    each([](const TQP_Settings& s) {
        EXPECT_EQ(s.TabDefault(), 1);
        EXPECT_EQ(s.IndentStep(), 1);
        EXPECT_EQ(s.WrapAtColumn(), 72);
        EXPECT_EQ(s.RightMargin(), 100);
        EXPECT_EQ(s.FontName(), "DejaVu Sans Mono");
        EXPECT_EQ(s.GutterFont().Name, "DejaVu Sans Mono");
        EXPECT_EQ(s.Charset(), 0);
        EXPECT_EQ(s.GutterFont().Charset, 0);
        EXPECT_EQ(s.FontSize(), 12);
        // The gutter font shares name and charset with the text but is smaller, 10 for a text size
        // of 12.
        EXPECT_EQ(s.GutterFont().Size, 10);
    });

    // 0x400 is the wrap bit and 0x4000000 the one for control characters. SetOptions gives the
    // whole word, then the next two calls add a bit each, which makes 0x4000421 in the list and in
    // the schemes.
    list.SetOptions(0x400 | 0x1);
    list.SetOption(0x20, true);
    list.SetShowControlChars(true);
    EXPECT_EQ(list.Options(), 0x400u | 0x1 | 0x20 | 0x4000000);
    each([](const TQP_Settings& s) { EXPECT_EQ(s.Options(), 0x400u | 0x1 | 0x20 | 0x4000000); });
    list.SetShowControlChars(false);
    // Clears 0x400 in the schemes but not in the list's own word: the list keeps 0x421 while the
    // schemes end at 0x21.
    list.SetWordWrap(false);
    EXPECT_EQ(list.Options(), 0x400u | 0x1 | 0x20); // the flag, not the word
    each([](const TQP_Settings& s) { EXPECT_EQ(s.Options(), 0x1u | 0x20); });
    // ApplySettings pushes the word, then the wrap flag over it.
    list.GetItem(0).ApplySettings();
    EXPECT_EQ(list.GetItem(0).Scheme().Settings().Options(), 0x1u | 0x20);

    // Reaches the entries already in the list and is handed to those added later.
    list.SetSchemeDir("/somewhere/");
    EXPECT_EQ(list.GetItem(1).SchemeDir(), "/somewhere/");
    EXPECT_EQ(list.Add().SchemeDir(), "/somewhere/");
}

TEST(SyntaxCollection, ManualOptionsThenTheForcedBits)
{
    TSyntaxCollection list;
    list.Add();
    TManualOptions options("/prog/");
    options.Options = int32_t(0x2000 | 0x400 | 0x4000000);
    options.TabStop = 3;
    options.FontSize = 11;
    options.WordWrap = false;
    options.ShowControlChars = false;
    list.ApplyEditorOptions(options);
    // Worked from 0x2000 | 0x400 | 0x4000000: 0x2000 is dropped, 0x4000000 goes because
    // ShowControlChars is false, 0x400 stays, and five forced bits come in, giving 0x2680410. The
    // schemes then lose 0x400 because WordWrap is false.
    const uint32_t expected = 0x80000 | 0x200000 | 0x10 | 0x400000 | 0x2000000 | 0x400;
    EXPECT_EQ(list.Options(), expected);
    const TQP_Settings& s = list.GetItem(0).Scheme().Settings();
    EXPECT_EQ(s.Options(), expected & ~0x400u);
    EXPECT_EQ(s.TabDefault(), 3);
    EXPECT_EQ(s.FontSize(), 11);
    EXPECT_EQ(s.FontName(), "Courier New");
}

TEST(SyntaxCollection, StylesRememberedAppliedAndSaved)
{
    bmtest::TempDir dir;
    bmtest::WriteFileBytes(dir.file("tiny.syn"), kScript);
    TSyntaxCollection list;
    list.SetSchemeDir(dir.path().string() + "/");
    list.LoadFromXML(SyntaxList(Entry("tiny.syn", "Tiny") + Entry("gone.syn", "Gone", "<Style>Tovrak6:FOS#2#14#END#</Style>")));
    TSyntaxCollectionItem& tiny = list.GetItem(0);
    TSyntaxCollectionItem& gone = list.GetItem(1);
    ASSERT_TRUE(tiny.Compile());
    // There is no gone.syn, so this entry cannot compile and its given style has to survive saving
    // as it stands.
    EXPECT_FALSE(gone.Compile());
    const std::string own = tiny.Scheme().GetStyleString();

    // Saving writes each compiled scheme's present string; a scheme that never compiled keeps the user's.
    list.SaveToFile(dir.file("syntax.xml"));
    // Read into a second list, so the strings come from the file and not from memory.
    TSyntaxCollection back;
    back.LoadFromFile(dir.file("syntax.xml"));
    EXPECT_EQ(back.GetItem(0).GetStyle(), own);
    EXPECT_EQ(back.GetItem(1).GetStyle(), "Tovrak6:FOS#2#14#END#");

    // A style set now reaches the scheme at the next compile.
    tiny.SetStyle("Tovrak6:STC#7#1193046#END#");
    EXPECT_NE(tiny.Scheme().Settings().SelTextColor(), 0x123456);
    ASSERT_TRUE(tiny.Compile());
    EXPECT_EQ(tiny.Scheme().Settings().SelTextColor(), 0x123456);
    EXPECT_NE(tiny.GetStyle(), own);

    // The bad string is refused and the colour stays, yet the entry now remembers it, which is why
    // the next Compile fails.
    EXPECT_FALSE(tiny.ApplyStyle("not a style string"));
    EXPECT_EQ(tiny.Scheme().Settings().SelTextColor(), 0x123456);
    // A bad remembered style fails the compile but keeps the tables.
    EXPECT_FALSE(tiny.Compile());
    EXPECT_TRUE(tiny.Compiled());
}

TEST(SyntaxCollection, RefreshEditorsReachesAttachedEditorsOnly)
{
    TSyntaxCollection list;
    list.LoadFromXML(SyntaxList(Entry("a.syn", "A") + Entry("b.syn", "B")));
    TCountingView view;
    list.GetItem(1).Scheme().AttachEditor(&view);
    // Taken after attaching, so a call made by AttachEditor itself would not be counted.
    const int before = view.Reapplied;
    list.RefreshEditors();
    EXPECT_EQ(view.Reapplied, before + 1);
    // The view is declared after the list and so destroyed before it; the scheme must let go of it
    // first.
    list.GetItem(1).Scheme().DetachEditor(&view);
}

TEST(SyntaxCollection, DamagedListStaysAndIsNotWrittenBack)
{
    bmtest::TempDir dir;
    const std::string damaged = "<!-- edited --><Syntax-list><Syntax><Name>Old</Name></Syntax></Syntax-list>";
    bmtest::WriteFileBytes(dir.file("syntax.xml"), damaged);
    TSyntaxCollection list;
    list.LoadFromXML(SyntaxList(Entry("keep.syn", "Keep")));
    EXPECT_THROW(list.LoadFromFile(dir.file("syntax.xml")), EXMLDataError); // a comment hides the root
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetItem(0).Filename, "keep.syn");
    // After a failed load, saving to that same file is refused, so the damaged text is still there
    // to be repaired.
    EXPECT_FALSE(list.SaveToFile(dir.file("syntax.xml")));
    EXPECT_EQ(bmtest::ReadFileBytes(dir.file("syntax.xml")), damaged);

    std::string many = "<Syntax-list>";
    // The <= makes one entry more than kMaxSchemes, the smallest list that must be refused.
    for (size_t i = 0; i <= TSyntaxCollection::kMaxSchemes; ++i)
        many += "<Syntax></Syntax>";
    EXPECT_THROW(list.LoadFromXML(many + "</Syntax-list>"), EXMLDataError);
    EXPECT_EQ(list.Count(), 1);
}
