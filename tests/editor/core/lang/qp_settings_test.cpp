/*
 * Checks the settings object as a whole: its byte layout, its behaviour on damaged input, and the
 * results it computes for tabs and keyword tables. FillGolden gives a known object, whose saved
 * bytes are compared with a hex fixture and also serve the version and damage tests. Comparing
 * saved bytes is the usual way here to tell whether an object changed or a copy is complete. The
 * later tests go without streams and call the tab and keyword-table methods directly.
 */
#include "editor/core/base/quillopane_errors.h"
#include "editor/core/lang/keyboard_action_contoller.h"
#include "editor/core/lang/macro_keywords.h"
#include "editor/core/lang/qp_settings.h"
#include "editor/core/text/line_node.h"
#include "tests/editor/core/lang/langset_support.h"
#include <gtest/gtest.h>
#include <cstring>

namespace {

// Where some fields of the golden fixture lie.
namespace golden_offsets {
// Both offsets hold just for the stream that FillGolden produces; a longer example text, stored
// ahead of them, would move them. The damage test checks the bytes there before changing them.
constexpr size_t TabDefault = 57;
constexpr size_t KeywordTables = 269;
} // namespace golden_offsets

// The object of the golden fixture.
void FillGolden(TQP_Settings& s)
{
    // Drops the keys the object starts with, so that the stream has just the Ctrl+Z entry added
    // below.
    s.KeyController().Clear();
    s.SetExampleText("x");
    s.SetLanguageName("L");
    TQP_StyleEntry e;
    e.FontStyle = fsBold | fsItalic;
    e.ForeColor = 0x0000FF;
    e.BackColor = 0x00FF00;
    e.ForeDefault = true;
    e.Hotspot = true;
    e.Used = true;
    s.SetTokenStyle(3, e);
    s.SetStyleIndex(5, 3);
    s.SetEditableStyle(1, {"Key", 3});
    s.SetTabColumn(0, 8);
    s.AddKeywordTable(TStateSet{1}, "", 1, {{"if", 7}});
    s.AutoReplace().AddReplacement("teh", "the");
    s.Templates().AddTemplate("t", "d", "x|y");
    s.KeyController().SetActionName(41, "Undo");
    s.KeyController().AddKey(scCtrl | 'Z', 0, 41);
    s.SetGutterFont({"G", 9, 0, 0x000080, fsBold});
    s.SetCapitalisation(3, 2);
}

TEST(SettingsStream, GoldenLayout)
{
    TQP_Settings s;
    FillGolden(s);
    const std::string golden = langset::ReadHexFixture(std::string(BM_TEST_DATA) + "/settings_golden.hex");
    EXPECT_EQ(langset::StreamBytes(s), golden);

    TQP_Settings loaded;
    TMemoryStream ms(golden);
    loaded.LoadFromStream(ms);
    EXPECT_EQ(ms.Remaining(), 0);
    EXPECT_EQ(loaded.LanguageName(), "L");
    EXPECT_EQ(loaded.GetTokenStyle(3).BackColor, 0x00FF00);
    EXPECT_TRUE(loaded.HasHotspots());
    EXPECT_EQ(loaded.GetStyleIndex(5), 3);
    EXPECT_EQ(loaded.GetEditableStyle(1).Name, "Key");
    EXPECT_EQ(loaded.GetTabColumn(0), 8);
    EXPECT_EQ(loaded.GetCapitalisation(3), 2);
    EXPECT_EQ(loaded.GutterFont().Name, "G");
    ASSERT_NE(loaded.KeywordLookup(), nullptr);
    EXPECT_NE(loaded.KeywordLookup()->Find("if", 1), nullptr);
    std::string text;
    EXPECT_TRUE(loaded.Templates().FindTemplate("t", text));
    EXPECT_EQ(text, "x|y");
    EXPECT_EQ(loaded.KeyController().KeyCount(41), 1);
    EXPECT_EQ(langset::StreamBytes(loaded), golden);
}

TEST(SettingsStream, CloneKeepsEveryStoredField)
{
    TQP_Settings s;
    FillGolden(s);
    s.SetOptions(0x12345678);
    s.SetTabDefault(3);
    s.SetMargin(5);
    s.SetRightMargin(72);
    s.SetWrapAtColumn(60);
    s.SetGutter(40);
    s.SetIndentStep(2);
    s.SetMarginColor(1);
    s.SetGutterColor(2);
    s.SetSelTextColor(3);
    s.SetSelTextBack(4);
    s.SetFontName("Mono");
    s.SetFontSize(12);
    s.SetCharset(0);
    s.SetWrapOverride("#");
    s.SetMarginDefault(true);
    s.SetGutterDefault(true);
    // Slots 2 to 6 stay unnamed, so the clone holds this style in slot 2 instead of 7, while the
    // two streams still agree.
    s.SetEditableStyle(7, {"Comment", 9});
    s.KeyController().AddKey(scCtrl | 'K', 'B', 3);
    auto clone = s.Clone();
    auto& c = static_cast<TQP_Settings&>(*clone);
    EXPECT_EQ(langset::StreamBytes(c), langset::StreamBytes(s));
    EXPECT_EQ(c.Options(), 0x12345678u);
    EXPECT_EQ(c.TabDefault(), 3);
    EXPECT_EQ(c.WrapAtColumn(), 60);
    EXPECT_EQ(c.FontName(), "Mono");
    EXPECT_EQ(c.Charset(), 0);
    EXPECT_EQ(c.WrapOverride(), "#");
    EXPECT_TRUE(c.MarginDefault());
    EXPECT_FALSE(c.SelTextDefault());
    EXPECT_TRUE(c.GutterDefault());
    // Named editable styles fill slots 1, 2, ... in order on loading.
    EXPECT_EQ(c.GetEditableStyle(2).Name, "Comment");
    EXPECT_EQ(c.GetEditableStyle(7).Name, "");
    EXPECT_FALSE(c.GetTokenStyle(4).Used);
    EXPECT_EQ(c.GetTokenStyle(3), s.GetTokenStyle(3));
}

struct VersionCase {
    int32_t Version;
    bool GutterFont;
    bool Capitalisation;
};

TEST(SettingsStream, OlderVersionsLackTheirBlocks)
{
    // The gutter font is present at 51 and capitalisation at 54, so version 50 comes out 15 + 6 =
    // 21 bytes shorter than the full stream and 51 comes out 6 shorter.
    const VersionCase cases[] = {{50, false, false}, {51, true, false}, {54, true, true}};
    TQP_Settings current;
    FillGolden(current);
    const size_t full = langset::StreamBytes(current).size();
    for (const VersionCase& v : cases) {
        SCOPED_TRACE(v.Version);
        TQP_Settings s;
        FillGolden(s);
        s.SetStreamVersion(v.Version);
        const std::string bytes = langset::StreamBytes(s);
        // The gutter-font block is 4 + 1 + 4 + 1 + 4 + 1 bytes here, the capitalisation block 4 + 2.
        EXPECT_EQ(bytes.size(), full - (v.GutterFont ? 0 : 15) - (v.Capitalisation ? 0 : 6));
        TQP_Settings loaded;
        // Loading version 50 must put the default font back in place of this one; a reader that
        // merely skipped the absent block would leave "Other".
        loaded.SetGutterFont({"Other", 1, 2, 3, 4});
        // The reader is told the version before loading, as the writer was before saving, so that
        // both expect the same blocks.
        loaded.SetStreamVersion(v.Version);
        TMemoryStream ms(bytes);
        loaded.LoadFromStream(ms);
        EXPECT_EQ(ms.Remaining(), 0);
        EXPECT_EQ(loaded.GutterFont().Name, v.GutterFont ? "G" : TQP_Settings().GutterFont().Name);
        EXPECT_EQ(loaded.GetCapitalisation(3), v.Capitalisation ? 2 : 0);
        EXPECT_EQ(loaded.StreamVersion(), v.Version);
    }
}

TEST(SettingsStream, DamageLeavesTheSettingsAsTheyWere)
{
    TQP_Settings source;
    FillGolden(source);
    const std::string bytes = langset::StreamBytes(source);

    TQP_Settings target;
    target.SetLanguageName("Kept");
    target.Templates().AddTemplate("keep", "", "k");
    const std::string before = langset::StreamBytes(target);
    for (size_t cut = 0; cut < bytes.size(); cut += 3) {
        TMemoryStream ms(bytes.substr(0, cut));
        EXPECT_THROW(target.LoadFromStream(ms), EQuillopane) << cut;
    }
    // A huge example-text length, a keyword-table count beyond 21, a default tab width of 0.
    ASSERT_EQ(bytes[golden_offsets::TabDefault], 4);
    ASSERT_EQ(bytes[golden_offsets::KeywordTables], 1);
    std::string longText = bytes;
    // Byte 3 is the top byte of the little-endian length, so 1 becomes 0x7F000001. The load must
    // fail instead of accepting such a length.
    longText[3] = 0x7F;
    std::string tables = bytes;
    const size_t tableCount = golden_offsets::KeywordTables;
    tables[tableCount] = 22;
    std::string tabZero = bytes;
    tabZero[golden_offsets::TabDefault] = 0;
    for (const std::string& bad : {longText, tables, tabZero}) {
        TMemoryStream ms(bad);
        EXPECT_THROW(target.LoadFromStream(ms), EQuillopane);
    }
    // One comparison at the end is enough, because the same target went through each of the failed
    // loads.
    EXPECT_EQ(langset::StreamBytes(target), before);
    EXPECT_EQ(target.LanguageName(), "Kept");
}

TEST(SettingsReset, RestoresDefaults)
{
    TQP_Settings s;
    FillGolden(s);
    s.Reset();
    EXPECT_EQ(s.LanguageName(), "<Custom language>");
    EXPECT_EQ(s.WrapOverride(), ">|:");
    EXPECT_EQ(s.Options(), 0x3FFDBFCu);
    EXPECT_EQ(s.Gutter(), 34);
    EXPECT_EQ(s.GutterColor(), clBtnFace);
    EXPECT_EQ(s.FontName(), "Courier New");
    EXPECT_TRUE(s.GetTokenStyle(0).Used);
    EXPECT_FALSE(s.GetTokenStyle(3).Used);
    EXPECT_EQ(s.GetTabColumn(0), -1);
    EXPECT_EQ(s.KeywordLookup(), nullptr);
    EXPECT_EQ(s.Templates().Count(), 0);
    EXPECT_EQ(s.AutoReplace().Count(), 0);
    EXPECT_EQ(s.AutoReplace().ActivationKeys(), TAutoReplace::kDefaultActivationKeys);
    // The key controllers are compared by their bytes: Reset has to undo both the Clear and the
    // added key of FillGolden.
    EXPECT_EQ(langset::StreamBytes(s.KeyController()), langset::StreamBytes(DefaultKeyController()));
    EXPECT_THROW(s.SetTabDefault(0), EQuillopane);
    EXPECT_EQ(s.TabDefault(), 4);
}

TEST(SettingsAssign, RefusesAnotherClass)
{
    TQP_Settings s;
    TKeyboardActionContoller k;
    try {
        s.Assign(k);
        FAIL() << "no error";
    } catch (const EQuillopane& e) {
        EXPECT_STREQ(e.what(), "Cannot assign a TKeyboardActionContoller to TQP_Settings");
    }
}

TEST(SettingsTabColumns, SortsTheUsedColumns)
{
    TQP_Settings s;
    std::array<int32_t, 32> cols;
    cols.fill(-1);
    cols[0] = 8;
    cols[1] = 4;
    cols[3] = 2;
    // Sorting covers the run before the first unused entry: 8, 4 become 4, 8, while the 2 behind
    // the gap at index 2 stays where it is.
    s.SetTabColumns(cols);
    EXPECT_EQ(s.GetTabColumn(0), 4);
    EXPECT_EQ(s.GetTabColumn(1), 8);
    EXPECT_EQ(s.GetTabColumn(2), -1);
    EXPECT_EQ(s.GetTabColumn(3), 2);
    for (int i = 0; i < 32; ++i)
        cols[size_t(i)] = 100 - i;
    s.SetTabColumns(cols);
    EXPECT_EQ(s.GetTabColumn(0), 69);
    EXPECT_EQ(s.GetTabColumn(31), 100);
}

struct LayoutCase {
    const char* Row;
    std::vector<int32_t> Columns; // tab columns; the rest unused
    int32_t TabDefault;
    const char* Cells;
    // One entry per byte plus one for the end of the row. The two bytes of an accented letter
    // share a column, so that row of 4 bytes gives 0, 0, 1, 4, 5.
    std::vector<int32_t> CharToCol;
    int32_t SelStart, SelEnd;     // byte offsets in
    // An offset past the row still gets a column: the 6-byte row "abcd\tx" ends at column 9, so
    // offset 7 gives 10.
    int32_t SelStartCol, SelEndCol;
};

TEST(SettingsExpandTabs, SpreadsTabsToTheirStops)
{
    // In "abc\t\tz" the first TAB goes to the set column 10. No set column lies beyond it, so the
    // second goes to the next multiple of 4, which is 12; the z fills column 12 and the row ends
    // at 13.
    const LayoutCase cases[] = {
        {"a\tb", {}, 4, "a   b", {0, 1, 4, 5}, 0, 3, 0, 5},
        {"abc\t\tz", {10}, 4, "abc         z", {0, 1, 2, 3, 10, 12, 13}, 4, 5, 10, 12},
        {"\t\t", {}, 4, "        ", {0, 4, 8}, 1, 2, 4, 8},
        {"abcd\tx", {}, 4, "abcd    x", {0, 1, 2, 3, 4, 8, 9}, 2, 7, 2, 10},
        {"a\t", {0}, 3, "a  ", {0, 1, 3}, 0, 0, 0, 0}, // a column of 0 counts as unused
        {"\xC3\xA9\tb", {}, 4, "\xC3\xA9   b", {0, 0, 1, 4, 5}, 2, 4, 1, 5},
        {"plain", {}, 4, "plain", {0, 1, 2, 3, 4, 5}, 1, 3, 1, 3},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.Row);
        TQP_Settings s;
        s.SetTabDefault(c.TabDefault);
        for (size_t i = 0; i < c.Columns.size(); ++i)
            s.SetTabColumn(int(i), c.Columns[i]);
        TRowChain chain = BuildRows(c.Row, int32_t(std::strlen(c.Row)));
        ASSERT_EQ(chain.Count, 1);
        TTabLayout layout;
        s.ExpandTabs(*chain.First, c.SelStart, c.SelEnd, layout);
        EXPECT_EQ(layout.Text, c.Cells);
        EXPECT_EQ(layout.CharToCol, c.CharToCol);
        EXPECT_EQ(layout.SelStart, c.SelStartCol);
        EXPECT_EQ(layout.SelEnd, c.SelEndCol);
        // Every column maps back to the character that fills it.
        ASSERT_EQ(layout.ColToChar.size(), size_t(layout.Columns) + 1);
        // ColToChar has one entry beyond the last column, which keeps the col + 1 below in range.
        for (int32_t col = 0; col < layout.Columns; ++col) {
            const int32_t ch = layout.ColToChar[size_t(col)];
            EXPECT_LE(layout.CharToCol[size_t(ch)], col);
            EXPECT_LE(ch, layout.ColToChar[size_t(col) + 1]);
        }
        // The rows made by BuildRows belong to the caller, who frees them through the first node.
        FreeLineNodes(chain.First);
    }
}

TEST(SettingsTabs, NextTabColumnAndFill)
{
    TQP_Settings s;
    EXPECT_EQ(s.NextTabColumn(0), 4);
    EXPECT_EQ(s.NextTabColumn(5), 8);
    // Set columns come first and must lie strictly beyond the given one, so 9 leads to 19. Past
    // the last, stops are multiples of the default width: 19 goes to 20 and 21 to 24.
    s.SetTabColumn(0, 9);
    s.SetTabColumn(1, 19);
    EXPECT_EQ(s.NextTabColumn(3), 9);
    EXPECT_EQ(s.NextTabColumn(9), 19);
    EXPECT_EQ(s.NextTabColumn(19), 20);
    EXPECT_EQ(s.NextTabColumn(21), 24);

    TQP_Settings t;
    t.SetOptions(t.Options() & ~OptionBit(qpoUseTAB));
    EXPECT_EQ(t.InsertFill(2, 9), "       ");
    t.SetOptions(t.Options() | OptionBit(qpoUseTAB));
    // From column 2 the TABs reach 4 and 8, and a space completes 9. For a target of 3 the next
    // stop would overshoot, so a space is used.
    EXPECT_EQ(t.InsertFill(2, 9), "\t\t ");
    EXPECT_EQ(t.InsertFill(2, 3), " ");
    EXPECT_EQ(t.InsertFill(5, 5), "");

    langset::SelectionView view;
    view.SetTextWithCaret("ab^");
    view.ReplaceSelection(t.InsertFill(view.DisplayColumn(view.CaretPosition()), 4), 14);
    EXPECT_EQ(view.TextWithCaret(), "ab\t^");
}

TEST(SettingsKeywordTables, ReplaceOverlapAndTheLastSlot)
{
    TQP_Settings s;
    s.AddKeywordTable(TStateSet(), "[^a-z]", 0, {{"Select", 20}, {"", 1}});
    s.AddKeywordTable(TStateSet{3, 4}, "", 1, {{"Where", 21}});
    ASSERT_EQ(s.KeywordTableCount(), 2);
    EXPECT_EQ(s.KeywordTable(0).States, TStateSet{0}); // an empty set means state 0
    // One lookup covers the words of both tables, each found under the case flag of its own table.
    TKeywords* lookup = s.KeywordLookup();
    ASSERT_NE(lookup, nullptr);
    EXPECT_NE(lookup->Find("select", 0), nullptr);
    EXPECT_NE(lookup->Find("Where", 1), nullptr);

    // An equal state set replaces the table, so the count stays 2 and "select" is gone from the
    // lookup.
    s.AddKeywordTable(TStateSet{0}, "", 0, {{"from", 22}});
    EXPECT_EQ(s.KeywordTableCount(), 2);
    EXPECT_EQ(s.KeywordLookup()->Find("select", 0), nullptr);
    EXPECT_NE(s.KeywordLookup()->Find("from", 0), nullptr);

    try {
        // State 4 belongs to the second table, but {4, 5} is not the same set as {3, 4}: this is
        // neither a replacement nor a separate table, so it is refused.
        s.AddKeywordTable(TStateSet{4, 5}, "", 0, {{"x", 1}});
        FAIL() << "no error";
    } catch (const EKeywords& e) {
        EXPECT_STREQ(e.what(), "Ambigious key table state definition");
    }
    // A failing table (a duplicate word, a bad end class) changes nothing.
    EXPECT_THROW(s.AddKeywordTable(TStateSet{9}, "", 0, {{"a", 1}, {"A", 2}}), EKeywords);
    EXPECT_THROW(s.AddKeywordTable(TStateSet{9}, "z-a", 0, {{"a", 1}}), Exception);
    EXPECT_EQ(s.KeywordTableCount(), 2);

    // Two tables exist already, so states 10 to 28 fill the 19 free slots.
    for (int state = 10; s.KeywordTableCount() < TQP_Settings::kMaxKeywordTables; ++state)
        s.AddKeywordTable(TStateSet{state}, "", 0, {{"w", state}});
    // A table beyond the limit is not refused: it takes the last slot, here that of state 28, and
    // the count stays at 21.
    s.AddKeywordTable(TStateSet{200}, "", 0, {{"last", 200}});
    EXPECT_EQ(s.KeywordTableCount(), 21);
    EXPECT_EQ(s.KeywordTable(20).States, TStateSet{200});
    EXPECT_EQ(s.KeywordTable(0).Words[0].first, "from");
}

} // namespace
