/*
 * Checks that editor settings can be written as a style string and read back, in the keyed form of
 * version 6 and the positional forms of versions 1 to 4. Many tests apply a hand-written string to
 * fresh settings and look at single fields; the round trips instead compare the serialised streams
 * of two settings objects, so a difference in a streamed field shows up without a check of its
 * own. Small builders supply the tab arrays, style entries and non-default settings. Each test
 * makes its own settings objects, so no state passes from one to the next.
 */
#include "editor/core/base/quillopane_errors.h"
#include "editor/core/lang/qp_settings.h"
#include "editor/core/lang/style_string.h"
#include <gtest/gtest.h>

namespace {

std::string StreamOf(const TQP_Settings& s)
{
    TMemoryStream ms;
    s.SaveToStream(ms);
    return ms.DataString();
}

// Fills the slots after the given values with -1, the mark of an unused tab slot. The list must
// hold at most 32 values, because the copy does not check the end of the array. The values are
// stored columns, one less than the numbers in a style string.
std::array<int32_t, 32> Tabs(std::initializer_list<int32_t> used)
{
    std::array<int32_t, 32> a;
    a.fill(-1);
    std::copy(used.begin(), used.end(), a.begin());
    return a;
}

// Builds an entry that counts as used. Hotspot is not touched here, so a test that needs it sets
// it on the result.
TQP_StyleEntry Entry(int32_t fore, int32_t back, uint8_t style, bool foreDefault = false, bool backDefault = false)
{
    TQP_StyleEntry e;
    e.ForeColor = fore;
    e.BackColor = back;
    e.FontStyle = style;
    e.ForeDefault = foreDefault;
    e.BackDefault = backDefault;
    e.Used = true;
    return e;
}

// Settings that differ from the defaults in every field the string carries.
void FillStringFields(TQP_Settings& s)
{
    // The top bit is set, so the value is 2147483649 and lies outside the positive range of a
    // signed 32-bit number.
    s.SetOptions(0x80000001u);
    s.SetGutter(40);
    s.SetGutterColor(clBtnFace);
    s.SetWrapAtColumn(72);
    s.SetIndentStep(3);
    s.SetWrapOverride("#:>");
    s.SetFontName("DejaVu Sans Mono");
    s.SetFontSize(11);
    s.SetSelTextColor(clHighlightText);
    s.SetSelTextBack(0x123456);
    // Given in descending order on purpose: tab columns read from text come out ascending, so the
    // round trip matches only if this order makes no difference to the stream.
    s.SetTabColumns(Tabs({9, 4}));
    s.SetTabDefault(3);
    s.SetTokenStyle(1, Entry(0xFF, 0xFFFFFF, fsBold | fsStrikeOut, false, true));
    s.SetTokenStyle(7, Entry(clWindowText, -1, fsItalic | fsUnderline, true, false));
    s.SetCapitalisation(1, 2);
    s.SetCapitalisation(7, 3);
    s.SetGutterDefault(true);
    s.SetMarginDefault(true);
    s.SetSelTextDefault(false);
    s.SetSelBackDefault(true);
    s.SetCharset(204);
    s.SetRightMargin(100);
    s.SetGutterFont(TQP_FontData{"DejaVu Serif", 9, 238, 0x0000FF, fsBold | fsItalic | fsStrikeOut});
}

TEST(StyleString, DefaultSettingsGiveTheKeyedForm)
{
    TQP_Settings s;
    s.SetGutterFont(TQP_FontData{"Sans", 8, 1, clWindowText, fsItalic | fsUnderline});
    // Each item is a three-letter key, the length of its value and the value, split by "#".
    // GWD#2#34 is a two-character value 34, TBC#0# is an empty value, and the 17 of EFF counts
    // "1,0,0,16777215,N;" with its final semicolon. The order of the items is part of the
    // expectation.
    EXPECT_EQ(GetStyleString(s),
              "Tovrak6:OPT#8#67099644GWD#2#34GCL#11#-2147483633WRC#1#0IDS#1#1WRO#3#>|:FON#11#Courier New"
              "FOS#2#10STC#11#-2147483634STB#11#-2147483635TBC#0#TBD#1#4EFF#17#1,0,0,16777215,N;"
              "GDF#1#0MDF#1#0SDF#1#0BDF#1#0FOC#1#1RMG#2#80LNN#4#SansLNS#1#8LNC#11#-2147483640LNT#1#1LNE#2#IU#END#");
}

TEST(StyleString, RoundTripRestoresEveryField)
{
    TQP_Settings source;
    FillStringFields(source);
    source.SetTokenStyle(9, Entry(1, 2, 0));
    TQP_StyleEntry hot = Entry(3, 4, fsBold);
    hot.Hotspot = true;
    source.SetTokenStyle(200, hot);
    const std::string text = GetStyleString(source);

    // A target that equals the source outside the string's fields and differs inside them.
    std::unique_ptr<TQP_Base> copy = source.Clone();
    // Clone returns the base type; the cast is valid because the cloned object is a TQP_Settings.
    auto& target = static_cast<TQP_Settings&>(*copy);
    target.SetOptions(5);
    target.SetGutter(1);
    target.SetGutterColor(7);
    target.SetWrapOverride("");
    target.SetFontName("x");
    target.SetTabColumns(Tabs({30}));
    target.SetTokenStyle(7, Entry(0, 0, fsBold, false, true));
    target.SetCapitalisation(7, 0);
    target.SetCharset(0);
    target.SetGutterFont(TQP_FontData{});
    target.SetSelBackDefault(false);
    // Guards the test itself: if the changes above had no effect, the final comparison would pass
    // without proving anything.
    ASSERT_NE(StreamOf(target), StreamOf(source));

    ApplyStyleString(target, text);
    EXPECT_EQ(StreamOf(target), StreamOf(source));
    // The string does not carry Hotspot. The flag is still set because the clone had it and
    // applying an entry leaves it alone.
    EXPECT_TRUE(target.GetTokenStyle(200).Hotspot);
    EXPECT_EQ(target.GetTokenStyle(7).ForeColor, clWindowText);
}

TEST(StyleString, AllStyleEntriesSurvive)
{
    TQP_Settings source;
    // The mask i & 15 runs through the 16 combinations of the four style bits again and again, and
    // the colours differ per entry, so a swap between neighbouring entries would show.
    for (int i = 0; i < 256; ++i)
        source.SetTokenStyle(i, Entry(i, 255 - i, uint8_t(i & 15)));
    const std::string text = GetStyleString(source);
    EXPECT_NE(text.find("EFF#"), std::string::npos);
    // The "#" ties the match to the start of the value: a count of 256, then entry 0 with colours
    // 0 and 255 and no style.
    EXPECT_NE(text.find("#256,0,0,255,N;"), std::string::npos);
    TQP_Settings target;
    ApplyStyleString(target, text);
    EXPECT_EQ(StreamOf(target), StreamOf(source));

    // The old writers' count of 255 before all 256 entries still gives the 256th.
    std::string old = "255,";
    for (int i = 0; i < 256; ++i)
        old += std::to_string(i) + "," + std::to_string(i) + ",0,B;";
    TQP_Settings oldTarget;
    ApplyStyleString(oldTarget, "Tovrak6:EFF#" + std::to_string(old.size()) + "#" + old + "#END#");
    EXPECT_TRUE(oldTarget.GetTokenStyle(255).Used);
    EXPECT_EQ(oldTarget.GetTokenStyle(255).ForeColor, 255);
}

TEST(StyleString, KeyedReading)
{
    struct Case {
        const char* name;
        std::string text;
        int32_t gutter;
        int32_t rightMargin;
        bool style5Used;
    };
    // A gutter of 34 and a right margin of 80 are the defaults, so a case that expects them shows
    // that the item was not applied. In the second case GWD takes effect, ABC stops the reading
    // without an error, and RMG after it is not reached, which leaves 50 and 80.
    const Case cases[] = {
        {"items in any order, the last repeat wins", "Tovrak6:RMG#2#90GWD#1#5GWD#2#50#END#", 50, 90, false},
        {"an unknown key stops with the items before applied", "Tovrak6:GWD#2#50ABC#1#1RMG#2#90#END#", 50, 80, false},
        {"the magic and digit alone change nothing", "Tovrak6", 34, 80, false},
        {"version 9 reads like 6", "Tovrak9:GWD#2#60#END#", 60, 80, false},
        {"keys beyond four letters are cut", "Tovrak6:GWDXYZ#2#61#END#", 34, 80, false},
        {"a length with no value ends the string", "Tovrak6:GWD#2", 34, 80, false},
        {"lower-case style letters, no final semicolon",
         "Tovrak6:EFF#13#1,5,255,0,bxc#END#", 34, 80, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TQP_Settings s;
        ApplyStyleString(s, c.text);
        EXPECT_EQ(s.Gutter(), c.gutter);
        EXPECT_EQ(s.RightMargin(), c.rightMargin);
        EXPECT_EQ(s.GetTokenStyle(5).Used, c.style5Used);
    }
    TQP_Settings s;
    ApplyStyleString(s, "Tovrak6:EFF#13#1,5,255,0,bxc#END#");
    // The letters "bxc" are read one by one: b gives bold, x the default background and c
    // capitalisation 3.
    EXPECT_EQ(s.GetTokenStyle(5).FontStyle, fsBold);
    EXPECT_TRUE(s.GetTokenStyle(5).BackDefault);
    EXPECT_EQ(s.GetCapitalisation(5), 3);
    EXPECT_EQ(s.GetTokenStyle(5).ForeColor, 255);
}

TEST(StyleString, WithoutEffectsTheStylesStay)
{
    TQP_Settings s;
    s.SetTokenStyle(3, Entry(1, 2, fsBold));
    // The string has no EFF item, so the style entries must be left as they are and not be reset.
    ApplyStyleString(s, "Tovrak6:GWD#2#50#END#");
    EXPECT_EQ(s.GetTokenStyle(3), Entry(1, 2, fsBold));
}

TEST(StyleString, DamagedStringsRaise)
{
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    const std::string invalid = "Invalid data in style string";
    // Two sorts of error are told apart: a number that cannot be converted names the offending
    // text, while a broken structure or a value out of range gives the general message. 4294967296
    // is 2 to the power 32, the first value past an unsigned 32-bit word, and FON claims 40
    // characters where only the five of "Arial" follow.
    const Case cases[] = {
        {"digit 0", "Tovrak0:#END#", invalid},
        {"other magic", "Tovrik6:#END#", invalid},
        {"too short", "Tovra", invalid},
        {"number with trailing letters", "Tovrak6:GWD#3#12x#END#", "'12x' is not a valid integer value"},
        {"hexadecimal number", "Tovrak6:GWD#3#$10#END#", "'$10' is not a valid integer value"},
        {"empty number", "Tovrak6:GWD#0##END#", "'' is not a valid integer value"},
        {"number beyond 32 bits", "Tovrak6:OPT#10#4294967296#END#", "'4294967296' is not a valid integer value"},
        {"value longer than the text", "Tovrak6:FON#40#Arial", invalid},
        {"style number 256", "Tovrak6:EFF#12#1,256,0,0,N;#END#", invalid},
        {"charset beyond a byte", "Tovrak6:FOC#3#300#END#", invalid},
        {"entry that reads nothing", "Tovrak6:EFF#5#2,-x;#END#", invalid},
        {"bad tab columns", "Tovrak6:TBC#1#1#END#", "Tab column must be > 1"},
        {"tab default 0", "Tovrak6:TBD#1#0#END#", "=Illegal default tab stop value, must be > 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TQP_Settings s;
        try {
            ApplyStyleString(s, c.text);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

TEST(StyleString, PositionalVersions)
{
    // Option word, gutter, wrap column, indent, wrap-override length and text, then per version the
    // font, the selection colours and the tab columns, then the style entries.
    struct Case {
        const char* text;
        const char* font;
        int32_t fontSize;
        int32_t selText;
        int32_t selBack;
        int32_t firstTab;
        int32_t tabDefault;
    };
    // Version 1 goes straight from "abc" to the entry count 2. Version 2 puts "5,Arial;12," in
    // between, version 3 adds the colours "255,65280,", and version 4 adds "3,5 9;8,", the length
    // and text of the tab columns and the tab default. Fields that a version lacks are expected at
    // their defaults.
    const Case cases[] = {
        {"Tovrak1:12,40,0,2,3,abc,2,1,0,16777215,BL;5,255,0,IY;", "Courier New", 10, clHighlightText, clHighlight, -1, 4},
        {"Tovrak2:12,40,0,2,3,abc;5,Arial;12,2,1,0,16777215,BL;5,255,0,IY;", "Arial", 12, clHighlightText, clHighlight, -1, 4},
        {"Tovrak3:12,40,0,2,3,abc;5,Arial;12,255,65280,2,1,0,16777215,BL;5,255,0,IY;", "Arial", 12, 255, 65280, -1, 4},
        {"Tovrak4:12,40,0,2,3,abc;5,Arial;12,255,65280,3,5 9;8,2,1,0,16777215,BL;5,255,0,IY;", "Arial", 12, 255, 65280, 4, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TQP_Settings s;
        // Start values that differ from the defaults, so that versions 1 to 3, which carry no
        // tabs, must put back -1 and 4 and not just leave them.
        s.SetTabColumns(Tabs({20}));
        s.SetTabDefault(7);
        s.SetCharset(0);
        ApplyStyleString(s, c.text);
        EXPECT_EQ(s.Options(), 12u);
        EXPECT_EQ(s.Gutter(), 40);
        EXPECT_EQ(s.WrapAtColumn(), 0);
        EXPECT_EQ(s.IndentStep(), 2);
        EXPECT_EQ(s.WrapOverride(), "abc");
        EXPECT_EQ(s.FontName(), c.font);
        EXPECT_EQ(s.FontSize(), c.fontSize);
        EXPECT_EQ(s.SelTextColor(), c.selText);
        EXPECT_EQ(s.SelTextBack(), c.selBack);
        EXPECT_EQ(s.GetTabColumn(0), c.firstTab);
        EXPECT_EQ(s.TabDefault(), c.tabDefault);
        EXPECT_EQ(s.GetTokenStyle(1), Entry(0, 16777215, fsBold));
        EXPECT_EQ(s.GetCapitalisation(1), 1);
        // Y marks the foreground as default, yet the colour 255 that came with it is still stored.
        EXPECT_EQ(s.GetTokenStyle(5), Entry(255, 0, fsItalic, true));
    }
    TQP_Settings v3;
    v3.SetGutter(3);
    // Even a bare header of a positional version resets the settings: the gutter goes from 3 back
    // to 34.
    ApplyStyleString(v3, "Tovrak3");
    EXPECT_EQ(v3.Gutter(), 34);
    TQP_Settings v1;
    v1.SetCharset(0);
    ApplyStyleString(v1, "Tovrak1:");
    EXPECT_EQ(v1.Charset(), 1);
    EXPECT_EQ(v1.Options(), 67099644u);
    EXPECT_EQ(v1.Gutter(), 34);
    EXPECT_EQ(v1.IndentStep(), 1);
}

TEST(StyleString, PositionalNumberRule)
{
    // "," alone takes the default; a wrap-override text is cut to 20 characters.
    TQP_Settings s;
    // The first two commas give the default options and gutter, 5 is the wrap column, and the next
    // empty number gives indent 1. The length 25 covers a to y, of which a to t are kept.
    ApplyStyleString(s, "Tovrak1:,,5,,25,abcdefghijklmnopqrstuvwxy,");
    EXPECT_EQ(s.Options(), 67099644u);
    EXPECT_EQ(s.Gutter(), 34);
    EXPECT_EQ(s.WrapAtColumn(), 5);
    EXPECT_EQ(s.IndentStep(), 1);
    EXPECT_EQ(s.WrapOverride(), "abcdefghijklmnopqrst");
}

} // namespace
