// The line layout on its own: the wrap rule's cut of a line, the row maps between byte indexes, columns and
// pixels, and the hit-testing rule of a cell's halves.
#include "editor/control/line_layout.h"
#include "editor/core/lang/qp_settings.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

struct TNodeFree {
    void operator()(TLineNode* node) const { FreeLineNode(node); }
};
using TRow = std::unique_ptr<TLineNode, TNodeFree>;

TRow Row(const std::string& text) { return TRow(NewLineNode(text.data(), int32_t(text.size()))); }

// The rows a line is cut into by a fixed-pitch rule of `cells` cells of 10 pixels.
std::vector<std::string> Cut(const std::string& line, int32_t cells, const TQP_Settings& settings,
                             TLineLayout::TWrapRule rule = {})
{
    rule.Wrap = true;
    rule.Fixed = true;
    rule.Cell = 10;
    rule.Width = cells * 10;
    rule.Settings = &settings;
    std::vector<std::string> rows;
    const int32_t length = int32_t(line.size());
    for (int32_t start = 0; start < length;) {
        const int32_t end = TLineLayout::CutPiece(rule, line.data(), length, start);
        rows.push_back(line.substr(size_t(start), size_t(end - start)));
        start = end;
    }
    return rows;
}

} // namespace

TEST(LineLayout, WrapRuleCutsAfterTheLastBlank)
{
    TQP_Settings settings;
    struct Case {
        const char* line;
        int32_t cells;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"alpha beta gamma", 12, {"alpha beta ", "gamma"}},
        {"alpha    beta", 7, {"alpha    ", "beta"}},             // the blanks after the cut stay on the row
        {"abcdefghijkl", 5, {"abcde", "fghij", "kl"}},          // no blank: cut at the width
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 2, {"\xC3\xA9\xC3\xA9", "\xC3\xA9"}}, // whole characters only
        {"short", 40, {"short"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Cut(c.line, c.cells, settings), c.rows) << c.line;
}

TEST(LineLayout, WordBreakHandlerChoosesTheCut)
{
    TQP_Settings settings;
    TLineLayout::TWrapRule rule;
    std::vector<int32_t> asked;
    // Always three characters on, whatever the blanks say.
    rule.WordBreakProc = [&](const char*, int32_t current, int32_t) {
        asked.push_back(current);
        return 3;
    };
    // The rest of the line fits: no handler is asked for it.
    EXPECT_EQ(Cut("ab cd ef gh", 5, settings, rule), (std::vector<std::string>{"ab ", "cd ", "ef gh"}));
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked.front(), 5);
}

TEST(LineLayout, RowMapsSpreadTabs)
{
    TQP_Settings settings;
    settings.SetTabDefault(4);
    const TRow row = Row("a\tbc\r");
    const TTabStops tabs = settings.TabStops();
    const int32_t columns[] = {0, 1, 4, 5, 6};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(TLineLayout::IndexToColumn(*row, i, tabs), columns[i]) << i;
    EXPECT_EQ(TLineLayout::ColumnToIndex(*row, 2, tabs), 2); // inside the TAB's cells: after the TAB
    EXPECT_EQ(TLineLayout::ColumnToIndex(*row, 5, tabs), 3);
    EXPECT_EQ(TLineLayout::ColumnToIndex(*row, 99, tabs), 4); // not past the CR
}

TEST(LineLayout, HitTestingTakesTheNextIndexInACellsRightHalf)
{
    // Unmeasured metrics: cells of 7 pixels, and without fonts every character is one cell wide.
    TQP_Settings settings;
    TLineLayout layout;
    const TRow row = Row("abcd");
    const TLineLayout::TRowOrigin origin{1, 20}; // column 1 ("b") starts at x 20
    struct Case {
        int32_t x, index;
    };
    for (const Case c : {Case{20, 1}, Case{23, 1}, Case{24, 2}, Case{33, 3}, Case{99, 4}})
        EXPECT_EQ(layout.PixelToIndex(*row, c.x, origin, settings, settings.TabStops(), nullptr), c.index) << c.x;
    EXPECT_EQ(layout.IndexToPixel(*row, 3, origin, settings, settings.TabStops(), nullptr), 34);
    EXPECT_EQ(layout.IndexToPixel(*row, 0, origin, settings, settings.TabStops(), nullptr), -1); // left of the left column
    EXPECT_EQ(layout.ColumnToPixel(3, origin), 34);
    EXPECT_EQ(layout.PixelToColumn(34, origin), 3);
}
