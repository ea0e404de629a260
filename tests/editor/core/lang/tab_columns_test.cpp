/*
 * Checks the conversion between a text of tab columns, counted from 1, and the fixed array that
 * stores them counted from 0 in ascending order, with -1 in unused slots.
 */
#include "editor/core/base/quillopane_errors.h"
#include "editor/core/lang/tab_columns.h"
#include <gtest/gtest.h>

namespace {

// The list may hold at most 32 values; the copy does not check this.
TTabColumnArray Columns(std::initializer_list<int32_t> used)
{
    TTabColumnArray a;
    a.fill(-1);
    std::copy(used.begin(), used.end(), a.begin());
    return a;
}

TEST(TabColumns, ParseStoresLessOneAscendingWithoutRepeats)
{
    // Comma, semicolon and space all separate numbers. The second 5 is dropped, which leaves 5 and
    // 9, stored as 4 and 8.
    EXPECT_EQ(ParseTabColumns("5, 5;9"), Columns({4, 8}));
    EXPECT_EQ(ParseTabColumns("21 9  3"), Columns({2, 8, 20}));
    EXPECT_EQ(ParseTabColumns(""), Columns({}));
    // The 32 numbers from 33 down to 2 fill the array completely, so no -1 is left to end it.
    std::string all;
    for (int i = 33; i >= 2; --i)
        all += std::to_string(i) + " ";
    TTabColumnArray expected;
    for (int i = 0; i < 32; ++i)
        expected[size_t(i)] = i + 1;
    EXPECT_EQ(ParseTabColumns(all), expected);
}

TEST(TabColumns, ParseErrors)
{
    struct Case {
        const char* text;
        const char* message;
    };
    // The last text holds 33 distinct columns, 2 to 34, one more than fits.
    const Case cases[] = {
        {"1", "Tab column must be > 1"},
        {"5 x", "Tab stop column value expected"},
        {"5\t9", "Tab stop column value expected"},
        {"-3", "Tab stop column value expected"},
        {"99999999999", "Tab stop column value expected"},
        {"2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33 34",
         "Too many tab stops - maximum of 32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            ParseTabColumns(c.text);
            ADD_FAILURE() << "no error";
        } catch (const EQuillopane& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(TabColumns, FormatWritesUsedColumnsPlusOne)
{
    EXPECT_EQ(FormatTabColumns(Columns({4, 8})), "5 9");
    EXPECT_EQ(FormatTabColumns(Columns({})), "");
    // Writing stops at the first -1, so the 7 after it is lost.
    EXPECT_EQ(FormatTabColumns(Columns({3, -1, 7})), "4");
    EXPECT_EQ(ParseTabColumns(FormatTabColumns(Columns({1, 2, 40}))), Columns({1, 2, 40}));
}

} // namespace
