// What the rest of the program relies on in every shipped scheme.
#include "editor/core/lang/qp_settings.h"
#include "syntax_test_support.h"
#include <gtest/gtest.h>
#include <set>

using namespace syntaxtest;

namespace {

// Each TEST_P below runs once per entry of Schemes(), with that entry as GetParam().
class SchemeContract : public ::testing::TestWithParam<TSchemeInfo> {};

// Every token value the scheme gives the sample text and its corpus files.
std::set<uint8_t> ProducedValues(TQuillopaneParser& scheme, const TSchemeInfo& info)
{
    std::set<uint8_t> values;
    // Collected as uint8_t so that values above 127 stay positive when they are looked up as style
    // indexes.
    for (char b : TokenBytes(scheme, scheme.Settings().ExampleText()))
        values.insert(uint8_t(b));
    for (const auto* f : CorpusFor(info))
        for (char b : TokenBytes(scheme, f->Text))
            values.insert(uint8_t(b));
    return values;
}

} // namespace

TEST_P(SchemeContract, NamesItselfAndHasASampleAndGaplessEditableStyles)
{
    const TSchemeInfo& info = GetParam();
    auto scheme = LoadScheme(info.File, info.Php);
    const TQP_Settings& s = scheme->Settings();
    EXPECT_EQ(s.LanguageName(), info.Name);
    EXPECT_GT(s.ExampleText().size(), 40u);
    // Slots count from 1, and named ends as the length of the unbroken run of names. With slots 1
    // to 3 and 5 named it is 3, and the loop after it reports slot 5.
    int named = 0;
    while (named < 50 && !s.GetEditableStyle(named + 1).Name.empty())
        ++named;
    ASSERT_GE(named, 1);
    for (int n = named + 1; n <= 50; ++n)
        EXPECT_TRUE(s.GetEditableStyle(n).Name.empty()) << "slot " << n << " after a gap";
    std::set<uint8_t> styles;
    for (int n = 1; n <= named; ++n) {
        const TQP_EditableStyle e = s.GetEditableStyle(n);
        EXPECT_TRUE(s.GetTokenStyle(e.StyleIndex).Used) << e.Name;
        // insert tells in second whether the index was new; false means that two slots edit the
        // same style.
        EXPECT_TRUE(styles.insert(e.StyleIndex).second) << e.Name << " edits a style edited before";
    }
}

TEST_P(SchemeContract, EveryValueItProducesIsMappedToAnEditableStyleWithEffects)
{
    const TSchemeInfo& info = GetParam();
    auto scheme = LoadScheme(info.File, info.Php);
    const TQP_Settings& s = scheme->Settings();
    std::set<uint8_t> editable;
    // Stops at the first empty name, so it relies on the gapless slots that the test above checks.
    for (int n = 1; n <= 50 && !s.GetEditableStyle(n).Name.empty(); ++n)
        editable.insert(s.GetEditableStyle(n).StyleIndex);
    for (uint8_t v : ProducedValues(*scheme, info)) {
        // Values reach their look through a style index, so several values may share one style; it
        // is the style that must be in use and have an editable slot.
        const uint8_t style = s.GetStyleIndex(v);
        EXPECT_TRUE(s.GetTokenStyle(style).Used) << "value " << int(v) << " style " << int(style);
        EXPECT_TRUE(editable.count(style)) << "value " << int(v) << " style " << int(style);
    }
}

TEST_P(SchemeContract, LeavesRoomForThePhpTablesAndNeverCoversTheirValues)
{
    const TSchemeInfo& info = GetParam();
    // Loaded without the PHP tables, even for schemes that use them, so that the counts and states
    // below are the scheme's own until AddPhpTables is called.
    auto scheme = LoadScheme(info.File, false);
    TQP_Settings& s = scheme->Settings();
    // Two slots must stay free because AddPhpTables adds two tables.
    EXPECT_LE(s.KeywordTableCount(), TQP_Settings::kMaxKeywordTables - 2);
    for (int i = 0; i < s.KeywordTableCount(); ++i) {
        // The added tables are matched in states 100 and 250, so none of the scheme's own tables
        // may be active there.
        EXPECT_FALSE(s.KeywordTable(i).States.Intersects(TStateSet{100})) << "table " << i;
        EXPECT_FALSE(s.KeywordTable(i).States.Intersects(TStateSet{250})) << "table " << i;
    }
    // These are the values the added tables give to words, and the scheme may not attach handlers
    // of its own to them.
    for (int v : {110, 111, 112, 113, 114, 130})
        EXPECT_FALSE(scheme->Tables().Handlers[size_t(v)]) << "handler on " << v;
    const int before = s.KeywordTableCount();
    ASSERT_NO_THROW(AddPhpTables(*scheme));
    EXPECT_EQ(s.KeywordTableCount(), before + 2);
    if (info.Php) {
        // PHP's keywords and function names ignore case, so a scheme that hosts PHP must match
        // words that way.
        EXPECT_FALSE(scheme->CaseSensitive());
        for (int v : {110, 111, 112, 113, 114, 130})
            EXPECT_TRUE(s.GetTokenStyle(s.GetStyleIndex(v)).Used) << v;
    }
}

TEST_P(SchemeContract, StartStatesAreNotBoundAndValueZeroIsAnAnchor)
{
    // Without a state outside the bound set the editor would re-highlight to the end of the text on
    // every edit; value 0 at a row start is where it restarts most often.
    const TSchemeInfo& info = GetParam();
    auto scheme = LoadScheme(info.File, info.Php);
    const TSchemeTables& t = scheme->Tables();
    // The sets must be disjoint: a single start state that is also bound fails this.
    EXPECT_FALSE(t.StartSet.Intersects(t.BoundSet));
    EXPECT_TRUE(t.AnchorSet.Contains(0));
}

INSTANTIATE_TEST_SUITE_P(Shipped, SchemeContract, ::testing::ValuesIn(Schemes()), SchemeParamName);

TEST(PhpSchemes, ScanPhpCodeIn100AndDocCommentsIn250)
{
    for (const char* file : {"php.syn", "html.syn"}) {
        auto scheme = LoadScheme(file, true);
        TPlainStoreView view;
        // The indexes below are byte offsets into this text: strlen starts at 6, mysql_query at
        // 13, ECHO at 25, null at 31, int at 37 and param at 49. Any change to the text shifts
        // them. ECHO is in capitals, so it also needs matching without regard to case.
        view.SetRawText("<?php strlen(mysql_query(ECHO, null, int)); /** @param x */");
        THighlightScan(*scheme, view).HighlightAll();
        const std::string bytes = StoredTokenBytes(view);
        // The program's tables are what give these values: they are matched in 100 and 250 only.
        EXPECT_EQ(uint8_t(bytes[6]), 110) << file;
        EXPECT_EQ(uint8_t(bytes[13]), 111) << file;
        EXPECT_EQ(uint8_t(bytes[25]), 112) << file;
        EXPECT_EQ(uint8_t(bytes[31]), 113) << file;
        EXPECT_EQ(uint8_t(bytes[37]), 114) << file;
        EXPECT_EQ(uint8_t(bytes[49]), 130) << file;
        EXPECT_EQ(uint8_t(bytes[50]), 130) << file;
        // Offset 55 is the x after the tag, which shows that 130 ends with the tag's word and does
        // not run on through the comment.
        EXPECT_NE(uint8_t(bytes[55]), 130) << file;
    }
}
