/*
 * Checks the bookkeeping of found matches: how their 1-based positions follow edits and
 * replacements, when a match or its whole group is dropped, how groups are sorted and looked up,
 * and how a row's text is cut for display. The cases fill small groups with Fill, call one
 * operation on the collection and read back what remains through Starts, which looks at the first
 * group alone. An operation may remove the group it works on, so a reference taken before it holds
 * only while that group stays in the collection.
 */
#include "assist/search/match_groups.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A group with matches at the 1-based positions, each of the given length.
void Fill(TMatchGroupCollectionItem& group, const std::vector<std::pair<int64_t, int64_t>>& matches)
{
    for (auto [start, length] : matches) {
        TMatchCollectionItem& m = group.Add();
        m.SelStart = start;
        m.SelLength = length;
        m.SetStr(std::string(size_t(length), 'x'));
    }
}

std::vector<int64_t> Starts(const TMatchGroupCollection& groups)
{
    std::vector<int64_t> starts;
    // With the last group gone the list is empty, instead of reading Items(0) of an empty
    // collection.
    if (groups.Count() > 0)
        for (size_t i = 0; i < groups.Items(0)->Count(); ++i)
            starts.push_back(groups.Items(0)->Items(i)->SelStart);
    return starts;
}

struct TEditCase {
    const char* Name;
    int64_t Start;  // 0-based
    int64_t Extent; // negative: deleted
    std::vector<int64_t> Starts; // of the matches left; the match at 11 is 3 long (0-based 10..12)
    // 0: nothing changed; 1: matches were moved, none removed; 2: a match was removed, whether or
    // not others moved.
    int Outcome;
};

class AdjustForEdit : public ::testing::TestWithParam<TEditCase> {};

TEST_P(AdjustForEdit, MovesOrRemovesTheTouchedMatches)
{
    const TEditCase& c = GetParam();
    TMatchGroupCollection groups;
    TMatchGroupCollectionItem& group = groups.Add("/f");
    Fill(group, {{3, 2}, {11, 3}, {30, 1}});
    EXPECT_EQ(groups.AdjustForEdit(&group, c.Start, c.Extent), c.Outcome);
    EXPECT_EQ(Starts(groups), c.Starts);
}

// The match at 11 covers 0-based 10..12. An insert at 10 lies in front of it and pushes it to 13;
// one at 13 lies behind its last character and leaves it. Deleting 3 from 8 takes 8..10, and
// touching the first character is enough to remove the match, while 30 becomes 27.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdjustForEdit,
    ::testing::Values(TEditCase{"InsertDirectlyBeforeMoves", 10, 2, {3, 13, 32}, 1},
                      TEditCase{"InsertInsideRemoves", 11, 1, {3, 31}, 2},
                      TEditCase{"InsertDirectlyBehindStays", 13, 4, {3, 11, 34}, 1},
                      TEditCase{"InsertAtTheEndChangesNothing", 40, 4, {3, 11, 30}, 0},
                      TEditCase{"DeleteEnclosingRemoves", 9, -5, {3, 25}, 2},
                      TEditCase{"DeleteInsideRemoves", 11, -1, {3, 29}, 2},
                      TEditCase{"DeleteCoveringTheStartRemoves", 8, -3, {3, 27}, 2},
                      TEditCase{"DeleteCoveringTheEndRemoves", 12, -3, {3, 27}, 2},
                      TEditCase{"DeleteBeforeMovesLeft", 5, -4, {3, 7, 26}, 1},
                      TEditCase{"MatchEndingRightBeforeStays", 4, -5, {3, 6, 25}, 1},
                      TEditCase{"NothingAtZeroExtent", 0, 0, {3, 11, 30}, 0}),
    [](const ::testing::TestParamInfo<TEditCase>& info) { return std::string(info.param.Name); });

TEST(MatchGroups, EditRemovingTheLastMatchRemovesTheGroup)
{
    TMatchGroupCollection groups;
    TMatchGroupCollectionItem& group = groups.Add("/f");
    Fill(group, {{5, 2}});
    const uint64_t before = groups.Generation();
    // The deletion covers the match at 0-based 4..5 and the group goes with it, so the reference
    // group must not be used after this line.
    EXPECT_EQ(groups.AdjustForEdit(&group, 0, -10), 2);
    EXPECT_EQ(groups.Count(), 0u);
    EXPECT_NE(groups.Generation(), before);
}

TEST(MatchGroups, ShiftAfterReplacementMovesLaterMatchesOnly)
{
    TMatchGroupCollection groups;
    TMatchGroupCollectionItem& group = groups.Add("/f");
    Fill(group, {{1, 1}, {5, 1}, {9, 1}});
    // With false the match itself stays and those behind it move: 9 becomes 12. With true it is
    // removed as well: dropping 1 with a shift of -1 turns 5 and 12 into 4 and 11.
    groups.ShiftMatches(group.Items(1), 3, false);
    EXPECT_EQ(Starts(groups), (std::vector<int64_t>{1, 5, 12}));
    groups.ShiftMatches(group.Items(0), -1, true);
    EXPECT_EQ(Starts(groups), (std::vector<int64_t>{4, 11}));
    groups.ShiftMatches(group.Items(0), 0, true);
    groups.ShiftMatches(groups.Items(0)->Items(0), 0, true);
    EXPECT_EQ(groups.Count(), 0u);
}

TEST(MatchGroups, RemoveReplacedMatchesDropsEmptiedGroups)
{
    TMatchGroupCollection groups;
    Fill(groups.Add("/a"), {{1, 1}, {5, 1}});
    Fill(groups.Add("/b"), {{2, 1}});
    groups.Items(0)->Items(0)->Replaced = true;
    groups.Items(1)->Items(0)->Replaced = true;
    // The one match of /b was replaced, so that group goes. In /a the other match stays at 5:
    // dropping replaced matches shifts nothing.
    groups.RemoveReplacedMatches();
    ASSERT_EQ(groups.Count(), 1u);
    EXPECT_EQ(groups.Items(0)->Filename, "/a");
    EXPECT_EQ(Starts(groups), (std::vector<int64_t>{5}));
}

TEST(MatchGroups, SortIgnoresCaseWithTheExactNameDeciding)
{
    TMatchGroupCollection groups;
    for (const char* name : {"/x/c.html", "/x/B.html", "/x/a.html", "/x/b.html"})
        groups.Add(name);
    groups.Sort();
    std::vector<std::string> names;
    for (size_t i = 0; i < groups.Count(); ++i)
        names.push_back(groups.Items(i)->Filename);
    // B.html and b.html are equal without case, so the exact bytes decide, and a capital B sorts
    // before a small b.
    EXPECT_EQ(names, (std::vector<std::string>{"/x/a.html", "/x/B.html", "/x/b.html", "/x/c.html"}));
}

TEST(MatchGroups, FindByWindowAndFileNameCompareExactly)
{
    TMatchGroupCollection groups;
    QObject window, other;
    groups.Add("/x/A.html");
    TMatchGroupCollectionItem& withWindow = groups.Add("/x/b.html");
    withWindow.Window = &window;
    EXPECT_EQ(groups.FindByWindow(&window, "/x/zzz"), &withWindow);
    EXPECT_EQ(groups.FindByWindow(&other, "/x/A.html"), groups.Items(0));
    EXPECT_EQ(groups.FindByWindow(&other, "/x/a.html"), nullptr);
    EXPECT_EQ(groups.FindByWindow(&other, "/x/b.html"), nullptr) << "that group belongs to its window";
    EXPECT_EQ(groups.FindByFileName("/x/a.html"), nullptr);
    EXPECT_EQ(groups.FindByFileName("/x/A.html"), groups.Items(0));
}

struct TDisplayCase {
    const char* Name;
    std::string Text;
    size_t Limit;
    std::string Shown;
};

class DisplayText : public ::testing::TestWithParam<TDisplayCase> {};

TEST_P(DisplayText, CutsAndMarksLineBreaks)
{
    EXPECT_EQ(MakeDisplayText(GetParam().Text, GetParam().Limit), GetParam().Shown);
}

// A cut text has one character less than the limit, then three dots: ten characters at limit 5
// give 0123 and the dots. The literals are split after \xB6 because a hex escape takes every hex
// digit that follows, so a letter such as b would become part of it.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayText,
    ::testing::Values(TDisplayCase{"TenCharactersToFive", "0123456789", 5, "0123..."},
                      TDisplayCase{"ExactlyTheLimitStays", "01234", 5, "01234"},
                      TDisplayCase{"CrLfIsOnePilcrow", "a\r\nb\nc\rd\te", 50, "a\xC2\xB6" "b\xC2\xB6" "c\xC2\xB6" "d e"},
                      TDisplayCase{"CutCountsCharacters", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F" "x", 4,
                                   "\xC3\xA4\xC3\xB6\xC3\xBC..."},
                      TDisplayCase{"InvalidBytesCountOneEach", "\xE9\xE9\xE9\xE9", 3, "\xE9\xE9..."}),
    [](const ::testing::TestParamInfo<TDisplayCase>& info) { return std::string(info.param.Name); });

} // namespace
