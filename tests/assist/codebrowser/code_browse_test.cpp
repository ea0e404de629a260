#include "assist/codebrowser/code_browse.h"
#include <QCollator>
#include <QLocale>
#include <gtest/gtest.h>
#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace codeplaces {

struct TPlace {
    std::string Title;
    int64_t Pos;
    int64_t Line;
    bool operator==(const TPlace&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TPlace& p)
{
    return out << "{\"" << p.Title << "\", " << p.Pos << ", " << p.Line << "}";
}

// The places in build order (SearchStr order).
std::vector<TPlace> PlacesOf(const TCodeBrowseCollection& places)
{
    std::vector<TPlace> out;
    for (const TCodeBrowseCollectionItem& item : places.Items())
        out.push_back({item.TitleStr, item.FoundPos, item.FoundLine});
    return out;
}

std::vector<std::string> RowTitles(const TCodeBrowseCollection& places, const TCodeBrowseView& view)
{
    std::vector<std::string> out;
    for (uint32_t row : view.Rows())
        out.push_back(places.Items()[row].TitleStr);
    return out;
}

struct TBuildCase {
    const char* Name;
    std::string Text;
    std::vector<TCodeMarker> Markers;
    std::vector<TPlace> Places;
};

class CodePlacesBuild : public ::testing::TestWithParam<TBuildCase> {};

TEST_P(CodePlacesBuild, FindsTitlesPositionsAndLines)
{
    const TBuildCase& c = GetParam();
    TCodeBrowseCollection places;
    places.Build(c.Text, c.Markers);
    EXPECT_EQ(PlacesOf(places), c.Places);
    EXPECT_TRUE(places.Problems().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CodePlacesBuild,
    ::testing::Values(
        // Each marker's lines are right although their matches interleave in the text.
        TBuildCase{"InterleavedMarkers",
                   "function a()\nclass B\n\nfunction c()\nclass D\n",
                   {{"function (\\w+)", "Function", 1}, {"class (\\w+)", "Class", 1}},
                   {{"a", 10, 1}, {"B", 20, 2}, {"c", 32, 4}, {"D", 42, 5}}},
        // A title group the expression does not have: the whole match.
        TBuildCase{"TitleGroupBeyondTheExpression", "x\nfoo(1)\n", {{"foo\\((\\d)\\)", "Call", 2}}, {{"foo(1)", 3, 2}}},
        TBuildCase{"TitleGroupZero", "ab\n", {{"a(b)", "T", 0}}, {{"ab", 1, 1}}},
        TBuildCase{"NegativeTitleGroup", "ab\n", {{"a(b)", "T", -3}}, {{"ab", 1, 1}}},
        // An optional group that took no part counts as one the match does not reach.
        TBuildCase{"OptionalTitleGroupNotTaken",
                   "def f\nalias g\n",
                   {{"(?:def (\\w)|alias \\w)", "Name", 1}},
                   {{"alias g", 7, 2}, {"f", 5, 1}}},
        // A lower group taking part does not make a missing higher one count.
        TBuildCase{"HigherGroupTakenLowerNot", "b2\n", {{"(a\\d)|(b\\d)", "T", 1}}, {{"b2", 1, 1}}},
        // Empty titles add nothing: no place per position.
        TBuildCase{"LookaheadGivesNoPlaces", "abc\ndef\n", {{"(?=\\w)", "Empty", 0}}, {}},
        TBuildCase{"StarGivesOnlyItsNonEmptyMatches", "xx.x\n", {{"x*", "X", 0}}, {{"x", 4, 1}, {"xx", 1, 1}}},
        // Positions are bytes of the LF text; UTF-8 before a title counts its bytes.
        TBuildCase{"Utf8BeforeTheTitle", "\xC3\xA4\xC3\xB6 function f\n", {{"function (\\w)", "F", 1}}, {{"f", 15, 1}}},
        // A Windows-1252 byte is no character but the search steps over it.
        TBuildCase{"InvalidUtf8Skipped", "\xE4 class K\n\xFF class L", {{"class (\\w)", "C", 1}}, {{"K", 9, 1}, {"L", 19, 2}}},
        // ^ and $ at every line; letter case matters; "." stops at a line break.
        TBuildCase{"MultilineCaseSensitiveNoDotAll",
                   "<h1>One\nTwo</h1>\n<H1>Three</H1>\n",
                   {{"^<h1>(.*)", "Heading", 1}},
                   {{"One", 5, 1}}},
        TBuildCase{"InlineCaselessModifier", "CREATE TABLE t1;\ncreate table t2;\n",
                   {{"(?i)create\\s+table\\s+(\\w+)", "Table", 1}}, {{"t1", 14, 1}, {"t2", 31, 2}}},
        // A title that starts before the previous title still gets its own line.
        TBuildCase{"TitleBeforeThePreviousTitle",
                   "a\nbsecond\nthird\n",
                   {{"(?|a(?=.*\\n.*\\n(\\w+))|b(\\w+))", "T", 1}},
                   {{"second", 4, 2}, {"third", 11, 3}}},
        // Greedy quantifiers.
        TBuildCase{"Greedy", "<b>x</b><b>y</b>\n", {{"<b>(.*)</b>", "B", 1}}, {{"x</b><b>y", 4, 1}}},
        TBuildCase{"EmptyTextAndNoMarkers", "", {}, {}}),
    [](const ::testing::TestParamInfo<TBuildCase>& info) { return std::string(info.param.Name); });

TEST(CodePlaces, FaultyMarkerEndsAloneAndIsNamed)
{
    TCodeBrowseCollection places;
    places.Build("class A\nclass B\n", {{"class (", "Broken", 1}, {"class (\\w)", "Class", 1}});
    EXPECT_EQ(PlacesOf(places), (std::vector<TPlace>{{"A", 7, 1}, {"B", 15, 2}}));
    ASSERT_EQ(places.Problems().size(), 1u);
    EXPECT_EQ(places.Problems()[0].Marker, 0u);
    EXPECT_FALSE(places.Problems()[0].LimitHit);
    EXPECT_NE(places.Problems()[0].Reason.find("missing closing parenthesis"), std::string::npos)
        << places.Problems()[0].Reason;
}

TEST(CodePlaces, MatchLimitKeepsThePlacesFoundBefore)
{
    // The second branch backtracks without end over the run of "a".
    const std::string text = "fun one\n" + std::string(40, 'a') + "!\nfun two\n";
    TCodeBrowseCollection places;
    places.Build(text, {{"fun (\\w+)|(?:a|a)+b", "Fun", 1}, {"two", "Word", 0}});
    EXPECT_EQ(PlacesOf(places), (std::vector<TPlace>{{"one", 5, 1}, {"two", 55, 3}}));
    ASSERT_EQ(places.Problems().size(), 1u);
    EXPECT_EQ(places.Problems()[0].Marker, 0u);
    EXPECT_TRUE(places.Problems()[0].LimitHit);
}

TEST(CodePlaces, BuildStopsAtItsLimit)
{
    TCodeBrowseCollection places;
    places.Build("a b c d e\n", {{"\\w", "Letter", 0}, {"e", "E", 0}}, 3);
    EXPECT_EQ(PlacesOf(places), (std::vector<TPlace>{{"a", 1, 1}, {"b", 3, 1}, {"c", 5, 1}}));
    EXPECT_TRUE(places.Truncated());
}

TEST(CodePlaces, SortedBySmallLettersAndTypesListedPerMarker)
{
    TCodeBrowseCollection places;
    places.Build("function Zed\nfunction alpha\nclass Beta\n",
                 {{"function (\\w+)", "function", 1}, {"class (\\w+)", "Class", 1}, {"zzz", "Function", 0}});
    EXPECT_EQ(PlacesOf(places), (std::vector<TPlace>{{"alpha", 23, 2}, {"Beta", 35, 3}, {"Zed", 10, 1}}));
    EXPECT_EQ(places.Items()[2].SearchStr, "zed");
    // Sorted without case; the two function types stay two entries.
    EXPECT_EQ(places.TypeList(), (std::vector<std::string>{"Class", "function", "Function"}));
}

struct TViewFixture {
    TCodeBrowseCollection places;
    TCodeBrowseView view;
    std::vector<std::string> all;
    TViewFixture(std::string_view text, const std::vector<TCodeMarker>& markers)
    {
        places.Build(text, markers);
        all = places.TypeList();
        view.Filter(places, all, "");
    }
};

const std::vector<TCodeMarker> kFunctionsAndClasses = {{"function (\\w+)", "Function", 1},
                                                       {"class (\\w+)", "Class", 1}};

TEST(CodePlacesView, TypingKeepsTitlesHoldingTheLettersAnywhere)
{
    TViewFixture f("function parse\nfunction arbitrary\nfunction other\nclass Array\n", kFunctionsAndClasses);
    f.view.Filter(f.places, f.all, "  AR ");
    EXPECT_EQ(RowTitles(f.places, f.view), (std::vector<std::string>{"arbitrary", "Array", "parse"}));
    f.view.Filter(f.places, {"FUNCTION"}, "ar");
    EXPECT_EQ(RowTitles(f.places, f.view), (std::vector<std::string>{"arbitrary", "parse"}));
    f.view.Filter(f.places, {}, "");
    EXPECT_TRUE(f.view.Rows().empty());
}

TEST(CodePlacesView, TitlesInTheCollatorsOrderWithoutCase)
{
    // By bytes "\xC3\x89" comes after "z"; the collator puts it with "e".
    TViewFixture f("class zoe\nclass \xC3\x89mile\nclass Adam\nclass emma\n", {{"class ([^ \\n]+)", "Class", 1}});
    EXPECT_EQ(RowTitles(f.places, f.view),
              (std::vector<std::string>{"Adam", "\xC3\x89mile", "emma", "zoe"}));
}

// The collator the list ranks by, built here independently.
QCollator TestCollator()
{
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

TEST(CodePlacesView, TitleRanksFollowTheCollator)
{
    // Identifiers of letters in both cases, digits and "_" (ranked by their own keys), mixed with titles
    // only the collator ranks; every neighbour in rank order must agree with the collator.
    std::mt19937 random(47);
    const std::string alphabet = "aAbByZ09_";
    std::string text;
    for (int n = 0; n < 1500; ++n) {
        std::string title;
        for (size_t len = 1 + random() % 5; title.size() < len;)
            title += alphabet[random() % alphabet.size()];
        text += "class " + title + "\n";
    }
    for (const char* t : {"\xC3\xA9", "\xC3\x89mile", "emile", "a-b", "ab", "stra\xC3\x9F" "e", "STRASSE", "_", "0a", "b\xC3\xB6_1"})
        text += std::string("class ") + t + "\n";
    TCodeBrowseCollection places;
    places.Build(text, {{"class ([^ \\n]+)", "Class", 1}});
    std::vector<const TCodeBrowseCollectionItem*> items;
    for (const TCodeBrowseCollectionItem& item : places.Items())
        items.push_back(&item);
    std::stable_sort(items.begin(), items.end(), [](auto* a, auto* b) { return a->TitleRank < b->TitleRank; });
    const QCollator collator = TestCollator();
    for (size_t i = 1; i < items.size(); ++i) {
        const int order = collator.compare(QString::fromUtf8(items[i - 1]->TitleStr), QString::fromUtf8(items[i]->TitleStr));
        EXPECT_EQ(order == 0, items[i - 1]->TitleRank == items[i]->TitleRank) << items[i - 1]->TitleStr << " " << items[i]->TitleStr;
        EXPECT_LE(order, 0) << items[i - 1]->TitleStr << " " << items[i]->TitleStr;
    }
}

TEST(CodePlacesView, ALocaleThatTailorsLettersKeepsItsOrder)
{
    // Danish sorts "aa" as its last letter, after "z".
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Danish, QLocale::Denmark));
    TViewFixture f("class aal\nclass zebra\nclass abe\n", {{"class (\\w+)", "Class", 1}});
    QLocale::setDefault(before);
    EXPECT_EQ(RowTitles(f.places, f.view), (std::vector<std::string>{"abe", "zebra", "aal"}));
}

TEST(CodePlacesView, HeaderClicksMoveAndTurnKeys)
{
    // Two places on line 1: the Line key falls back to the next key, the title.
    TViewFixture f("class b; class a\nfunction c\n", kFunctionsAndClasses);
    f.view.ColumnClick(f.places, ccLine);
    EXPECT_EQ(RowTitles(f.places, f.view), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(f.view.SortKeys()[0].Column, ccLine);
    EXPECT_EQ(f.view.SortKeys()[1].Column, ccTitle);
    f.view.ColumnClick(f.places, ccLine); // the first key again: descending
    EXPECT_EQ(RowTitles(f.places, f.view), (std::vector<std::string>{"c", "a", "b"}));
    f.view.ColumnClick(f.places, ccChar);
    EXPECT_EQ(RowTitles(f.places, f.view), (std::vector<std::string>{"b", "a", "c"}));
    f.view.ColumnClick(f.places, ccLine); // back in front, ascending again
    EXPECT_FALSE(f.view.SortKeys()[0].Descending);
    EXPECT_EQ(RowTitles(f.places, f.view), (std::vector<std::string>{"b", "a", "c"}));
    f.view.ColumnClick(f.places, ccType);
    EXPECT_EQ(RowTitles(f.places, f.view), (std::vector<std::string>{"b", "a", "c"}));
    f.view.ColumnClick(f.places, ccType);
    EXPECT_EQ(RowTitles(f.places, f.view), (std::vector<std::string>{"c", "b", "a"}));
}

TEST(CodePlacesView, RowsEqualInEveryKeyKeepTheSearchOrder)
{
    // The same place found twice by markers of one type: equal rows stay in build order.
    TViewFixture f("class Q\n", {{"class (\\w)", "Class", 1}, {"class (Q)", "Class", 1}});
    ASSERT_EQ(f.view.Rows().size(), 2u);
    EXPECT_EQ(f.places.Items()[f.view.Rows()[0]].Marker, 0u);
    EXPECT_EQ(f.places.Items()[f.view.Rows()[1]].Marker, 1u);
}

} // namespace codeplaces
