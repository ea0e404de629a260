// Line layout: metrics, tab stops, word wrap and the maps between offsets, columns and pixels.
#include "editor_checks.h"
#include "editor/control/quillopane_messages.h"
#include "editor/core/base/quillopane_errors.h"
#include "editor/core/lang/qp_settings.h"
#include "editor/core/scheme/quillopane_parser.h"
#include <QFontMetricsF>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using edtest::CheckChain;
using edtest::SetStoreText;

namespace {

// Wrap columns and pixel positions can be worked out by hand only when character cells share one
// width, so the tests that compare them set this font before they load text.
void UseMonoFont(TCustomQuillopane& e) { e.setFont(QFont("DejaVu Sans Mono", 10)); }

// Copies each row by its Length while following Next, so a CR stays in the row that ends its line
// and a wrapped line gives several entries.
std::vector<std::string> Rows(TCustomQuillopane& e)
{
    std::vector<std::string> rows;
    for (TLineNode* r = e.Store().FirstLine(); r; r = r->Next)
        rows.emplace_back(r->Text, size_t(r->Length));
    return rows;
}

// An editor with a fixed-pitch font wrapping at a column.
void WrapAt(TCustomQuillopane& e, int32_t column)
{
    UseMonoFont(e);
    // The column alone cuts nothing while word wrap is off; SetWordWrap makes it count.
    e.SetWrapAtColumn(column);
    e.SetWordWrap(true);
}

std::string Repeat(char c, size_t n) { return std::string(n, c); }

} // namespace

TEST(QuillopaneLayout, MetricsOfFixedAndProportionalFonts)
{
    TQuillopane e;
    UseMonoFont(e);
    EXPECT_TRUE(e.FixedPitch());
    // The metrics are taken for the viewport as paint device, so they use the same resolution as
    // the editor's own.
    const QFontMetricsF plain(QFont("DejaVu Sans Mono", 10), e.viewport());
    // Widths are whole pixels: the fractional advance of W is rounded to the nearest integer.
    EXPECT_EQ(e.CharWidth(), int32_t(std::lround(plain.horizontalAdvance('W'))));
    EXPECT_EQ(e.WWidth(), e.CharWidth());
    EXPECT_EQ(e.LineHeight(), e.TextHeight() + e.Leading());
    EXPECT_GE(e.Leading(), 1);
    // Integer division counts whole rows only, so a row cut off at the bottom edge is left out;
    // the columns below also lose the space left of the text.
    EXPECT_EQ(e.VisibleRows(), e.ClientHeight() / e.LineHeight());
    EXPECT_EQ(e.VisibleColumns(), (e.ClientWidth() - e.TextLeft()) / e.CharWidth());

    e.setFont(QFont("DejaVu Sans", 10));
    EXPECT_FALSE(e.FixedPitch());
    EXPECT_EQ(e.WWidth(), 8);
    EXPECT_GT(e.CharWidth(), 0);
}

TEST(QuillopaneLayout, TabStops)
{
    TQuillopane e;
    struct Case {
        const char* columns;
        std::vector<std::pair<int32_t, int32_t>> stops; // column -> next stop
    };
    // The text gives stops counted from 1, NextTabColumn works from 0: "10 20" stops at 9 and 19.
    // A column already on a stop moves on, 9 to 19. Past the last stop the multiples of 4 take
    // over, so 19 goes to 20 and 20 to 24. Commas and semicolons separate too, and the repeated 5
    // counts once.
    const Case cases[] = {
        {"", {{0, 4}, {3, 4}, {4, 8}, {5, 8}}},
        {"10 20", {{0, 9}, {8, 9}, {9, 19}, {19, 20}, {20, 24}, {23, 24}}},
        {"5, 5;9", {{0, 4}, {4, 8}, {8, 12}}},
    };
    for (const Case& c : cases) {
        e.SetTabColumns(c.columns);
        for (auto [column, stop] : c.stops)
            EXPECT_EQ(e.NextTabColumn(column), stop) << c.columns << " at " << column;
    }
    // The stops of the last case are still set; they read back separated by blanks and without the
    // duplicate.
    EXPECT_EQ(e.TabColumns(), "5 9");
    struct Bad {
        const char* text;
        const char* message;
    };
    for (Bad b : {Bad{"1", "Tab column must be > 1"}, Bad{"5 a", "Tab stop column value expected"}}) {
        // ADD_FAILURE is reached only when the call does not throw, so an accepted bad text fails
        // the test as well as a wrong message does.
        try {
            e.SetTabColumns(b.text);
            ADD_FAILURE() << b.text;
        } catch (const EQuillopane& ex) {
            EXPECT_STREQ(ex.what(), b.message);
        }
        EXPECT_EQ(e.TabColumns(), "5 9") << "a refused text keeps the stops";
    }
}

TEST(QuillopaneLayout, DisplayColumnsCountCharactersTabsAndWideCharacters)
{
    TQuillopane e;
    e.SetTabColumns("10");
    // a, TAB to 9, "é" one column, "日" two, b; a second TAB goes to the next multiple of 4.
    const std::string row = "a\t\xC3\xA9\xE6\x97\xA5" "b\tc\r";
    // The x after the CR starts a second row, which is why offset 11 has column 0 again.
    SetStoreText(e, row + "x");
    struct Case {
        int32_t offset, column;
    };
    // Offsets are bytes and columns are cells: the two bytes of the accented letter take one
    // column (2 at 9, 4 at 10), the three bytes of the wide character take two (4 at 10, 7 at 12).
    // The second TAB at 13 ends at 16.
    for (Case c : {Case{0, 0}, Case{1, 1}, Case{2, 9}, Case{4, 10}, Case{7, 12}, Case{8, 13}, Case{9, 16}, Case{11, 0}})
        EXPECT_EQ(e.DisplayColumn(c.offset), c.column) << c.offset;
    // Here the first argument is an index within the row and the second the row, both from 0,
    // while DisplayColumn takes an offset into the text.
    EXPECT_EQ(e.CharToDisplayCol(7, 0), 12);
    // A column inside the wide character or the TAB's cells walks on to the character after it.
    EXPECT_EQ(e.DisplayColToChar(11, 0), 7);
    EXPECT_EQ(e.DisplayColToChar(5, 0), 2);
    EXPECT_EQ(e.DisplayColToChar(99, 0), 10) << "the row's end, before its CR";
}

TEST(QuillopaneLayout, WrapCases)
{
    struct Case {
        const char* name;
        int32_t column;
        std::string text;
        std::vector<std::string> rows;
    };
    // Two bytes but one column, so "abc" with this blank is five bytes and four columns wide.
    const std::string nbsp = "\xC2\xA0";
    // A row breaks after the last blank or TAB that fits, and blanks at the break may hang over
    // the width: "aaa" with three blanks is six columns at width 4. With a TAB, "a" reaches column
    // 4, so only "bc" would still fit in 6 and the cut goes back behind the TAB. Of the wide
    // characters two take 4 of 5 columns and a third would end at 6.
    const std::vector<Case> cases = {
        {"the blank stays on the first row", 5, "abc def", {"abc ", "def"}},
        {"trailing blanks stay", 4, "aaa   bbb", {"aaa   ", "bbb"}},
        {"a leading blank is no break point", 10, " " + Repeat('x', 20), {" xxxxxxxxx", "xxxxxxxxxx", "x"}},
        {"no blank: cut where the width ends", 4, "abcdefghij", {"abcd", "efgh", "ij"}},
        {"the line end stays with its row", 8, "abcdefgh\rnext", {"abcdefgh\r", "next"}},
        {"a TAB is a break point", 6, "a\tbcdefgh", {"a\t", "bcdefg", "h"}},
        {"wide characters take two columns", 5, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x83\x86\xE3\x82\xAD",
         {"\xE6\x97\xA5\xE6\x9C\xAC", "\xE8\xAA\x9E\xE3\x83\x86", "\xE3\x82\xAD"}},
        {"the no-break space is a blank", 5, "abc" + nbsp + "def", {"abc" + nbsp, "def"}},
        {"an override character keeps the line whole", 10, ">" + Repeat('y', 30), {">" + Repeat('y', 30)}},
    };
    for (const Case& c : cases) {
        TQuillopane e;
        WrapAt(e, c.column);
        // The option is on for each case but matters only to the text that starts with ">"; it is
        // set before loading so that the first cut already follows it.
        e.SetOptions(e.Options() | OptionBit(qpoWrapOverride));
        SetStoreText(e, c.text);
        EXPECT_EQ(Rows(e), c.rows) << c.name;
        CheckChain(e.Store());
        // The rows joined must give the loaded text: wrapping adds and drops no character.
        EXPECT_EQ(e.Store().GetText(), c.text) << c.name;
    }
}

TEST(QuillopaneLayout, WrapFollowsTheSettings)
{
    TQuillopane e;
    UseMonoFont(e);
    e.SetWrapAtColumn(4);
    SetStoreText(e, "abcdefgh\rxy");
    EXPECT_EQ(Rows(e).size(), 2u) << "no word wrap: lines stay whole";
    e.SetWordWrap(true);
    EXPECT_EQ(Rows(e), (std::vector<std::string>{"abcd", "efgh\r", "xy"}));
    // The row "efgh" belongs to the line begun by "abcd"; this mark tells it from a row that
    // starts a line.
    EXPECT_TRUE(e.Store().FirstLine()->Next->Marks & lmContinuation);
    e.SetWrapAtColumn(6);
    // A new width cuts the whole line again, not the old rows one by one: "ef" moves up from the
    // second row into the first.
    EXPECT_EQ(Rows(e), (std::vector<std::string>{"abcdef", "gh\r", "xy"}));
    e.SetWordWrap(false);
    EXPECT_EQ(Rows(e), (std::vector<std::string>{"abcdefgh\r", "xy"}));
    CheckChain(e.Store());
}

// Under word wrap the override option alone decides whether a line that starts with an override character
// wraps: switching it on or off cuts the text again, in every editor of the scheme.
TEST(QuillopaneLayout, TogglingOnlyTheWrapOverrideRewraps)
{
    // Declared before the editors, so it is destroyed after them and outlives their use of it.
    TQuillopaneParser scheme;
    TQuillopane a, b;
    a.SetParser(1, &scheme);
    b.SetParser(1, &scheme);
    // Only a is told to wrap, yet b must wrap too, as the rows below show: the two editors share
    // these settings through the scheme.
    WrapAt(a, 4);
    const std::string text = ">abcdefgh\rxyz";
    SetStoreText(a, text);
    SetStoreText(b, text);
    const std::vector<std::string> wrapped = {">abc", "defg", "h\r", "xyz"};
    const std::vector<std::string> whole = {">abcdefgh\r", "xyz"};
    ASSERT_EQ(Rows(a), wrapped);
    ASSERT_EQ(Rows(b), wrapped);
    const uint32_t bit = OptionBit(qpoWrapOverride);
    struct Step {
        bool on;
        uintptr_t bits; // of the option word message
        std::vector<std::string> rows;
    };
    // Each step starts from the state the one before left, and on and off alternate, so no step
    // can pass without a new cut. The first two steps must reach both editors; for the quiet ones
    // only the sender is checked.
    for (const Step& step : {Step{true, qmSet, whole}, Step{false, qmSet, wrapped}, Step{true, qmSet | qmQuiet, whole},
                             Step{false, qmSet | qmQuiet, wrapped}}) {
        // The message carries the whole option word, so it is built from the current options with
        // just this bit changed.
        a.Perform(QM_OPTIONS, step.bits, intptr_t(step.on ? a.Options() | bit : a.Options() & ~bit));
        EXPECT_EQ(Rows(a), step.rows) << "on " << step.on << " bits " << step.bits;
        CheckChain(a.Store());
        if (!(step.bits & qmQuiet)) {
            EXPECT_EQ(Rows(b), step.rows) << "the other editor, on " << step.on;
        }
    }
    // The quiet changes reach the other editor with the next settings refresh.
    a.SetOptions(a.Options() | bit);
    EXPECT_EQ(Rows(b), whole);
    // Without word wrap the override changes nothing.
    a.SetWordWrap(false);
    a.SetOptions(a.Options() & ~bit);
    EXPECT_EQ(Rows(a), whole);
}

TEST(QuillopaneLayout, WrapAfterTypingAndTheWordBreakHandler)
{
    TQuillopane e;
    WrapAt(e, 6);
    SetStoreText(e, "aaa bbb");
    EXPECT_EQ(Rows(e), (std::vector<std::string>{"aaa ", "bbb"}));
    e.SetSel(3, 3, true);
    // The text becomes "aaaaa bbb"; the first word and its blank fill the six columns exactly.
    e.ReplaceSelection("aa");
    EXPECT_EQ(Rows(e), (std::vector<std::string>{"aaaaa ", "bbb"}));
    e.SetSel(0, 0, true);
    e.ReplaceSelection("x");
    // Six letters fill the width and the blank after them hangs over, so "bbb" keeps its own row.
    EXPECT_EQ(Rows(e), (std::vector<std::string>{"xaaaaa ", "bbb"}));
    CheckChain(e.Store());

    // The handler gets the piece, the cut and what is left, and decides the cut itself.
    std::vector<int32_t> cuts;
    e.OnWordBreakProc = [&](TCustomQuillopane&, const char*, int32_t cut, int32_t left, int32_t code) {
        EXPECT_EQ(code, 0);
        cuts.push_back(left);
        // Cutting one short of the proposed cut turns 6 into 5; the lower bound of 1 keeps a row
        // from being empty, with which the cutting would not advance.
        return cut - 1 > 0 ? cut - 1 : 1;
    };
    SetStoreText(e, "abcdefghij");
    EXPECT_EQ(Rows(e), (std::vector<std::string>{"abcde", "fghij"}));
    // The handler is asked once, with ten characters left: the remaining "fghij" fits into six
    // columns and needs no cut.
    EXPECT_EQ(cuts, (std::vector<int32_t>{10}));
}

TEST(QuillopaneLayout, TokenBytesFollowTheCutWhereTheRowsHadThem)
{
    TQuillopane e;
    UseMonoFont(e);
    // Word wrap is still off, so the bytes below are first stored on whole lines and must then
    // survive the cut into rows.
    e.SetWrapAtColumn(4);
    SetStoreText(e, "abcdefgh\rxy");
    // One byte for each of the 11 characters, the CR included, with the value offset plus 1, so a
    // byte that lands in the wrong place shows.
    std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    e.SetTokenBytes(nullptr, bytes.data(), int32_t(bytes.size()));
    e.SetWordWrap(true);
    std::vector<uint8_t> out(11);
    ASSERT_EQ(e.GetTokenBytes(nullptr, out.data(), 11), 11);
    EXPECT_EQ(out, bytes);

    // A row without bytes ("efgh"): the new rows made only of characters with bytes keep theirs.
    ClearLineNodeTokens(e.Store().FirstLine()->Next);
    e.SetWrapAtColumn(3);
    std::vector<std::pair<std::string, bool>> rows;
    for (TLineNode* r = e.Store().FirstLine(); r; r = r->Next)
        rows.emplace_back(std::string(r->Text, size_t(r->Length)), r->Tokens != nullptr);
    // "abc" comes wholly from "abcd", which had bytes. "def" mixes the d with two characters that
    // had none, so the new row gets none at all.
    const std::vector<std::pair<std::string, bool>> expected{
        {"abc", true}, {"def", false}, {"gh\r", false}, {"xy", true}};
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(e.Store().FirstLine()->Tokens[2], 3);
}

TEST(QuillopaneLayout, LongLines)
{
    const std::string line = Repeat('q', 5000);
    TQuillopane e;
    UseMonoFont(e);
    SetStoreText(e, line);
    std::vector<size_t> lengths;
    for (const std::string& r : Rows(e))
        lengths.push_back(r.size());
    // Even without word wrap a row ends at 2047 characters: 2047 + 2047 + 906 = 5000.
    EXPECT_EQ(lengths, (std::vector<size_t>{2047, 2047, 906}));

    // Typing into the first row cuts the line anew instead of leaving a short row behind.
    e.SetSel(10, 10, true);
    e.ReplaceSelection("z");
    lengths.clear();
    for (const std::string& r : Rows(e))
        lengths.push_back(r.size());
    EXPECT_EQ(lengths, (std::vector<size_t>{2047, 2047, 907}));

    e.SetWrapAtColumn(80);
    e.SetWordWrap(true);
    const std::vector<std::string> rows = Rows(e);
    // The line now has 5001 characters: 62 rows of 80 make 4960, and 41 are left for the last row.
    ASSERT_EQ(rows.size(), 63u);
    for (size_t i = 0; i + 1 < rows.size(); ++i)
        EXPECT_EQ(rows[i].size(), 80u);
    EXPECT_EQ(rows.back().size(), 41u);
    CheckChain(e.Store());
}

TEST(QuillopaneLayout, CoordinateMapsRoundTrip)
{
    // The literal is split before "c" because a hex escape takes as many hex digits as follow, and
    // c is one.
    const std::string text = "a\tb\xE6\x97\xA5" "c\xC3\xA9\rwrapped words here and there\r\t\tx\r" + Repeat('w', 30) + "\r";
    for (bool wrap : {false, true}) {
        TQuillopane e;
        UseMonoFont(e);
        e.resize(600, 300);
        e.SetWrapAtColumn(9);
        e.SetWordWrap(wrap);
        SetStoreText(e, text);
        CheckChain(e.Store());
        const int32_t length = e.Store().TextLength();
        // The logical line is tracked here by counting CRs, independent of the editor's rows,
        // which under wrap are more than the lines.
        int32_t line = 1, lineStart = 0;
        // Stepping by character keeps the offset off the inner bytes of a multi-byte character.
        for (int32_t o = 0; o < length; o = e.NextCharPos(o)) {
            const int32_t row = e.LineFromChar(o);
            const int32_t index = o - e.LineIndex(row);
            SCOPED_TRACE(testing::Message() << "wrap " << wrap << " offset " << o);
            const int32_t column = e.CharToDisplayCol(index, row);
            if (text[size_t(o)] != '\r') {
                EXPECT_EQ(e.DisplayColToChar(column, row), index);
            }
            int32_t displayColumn = 0, displayRow = 0, charColumn = 0, backLine = 0;
            // Lines, columns and display rows count from 1 here, unlike the row and index maps
            // above, hence the + 1 in the checks. The way back takes the row before the column,
            // the reverse of this order.
            e.LineColToDisplay(line, o - lineStart + 1, displayColumn, displayRow);
            EXPECT_EQ(displayRow, row + 1);
            EXPECT_EQ(displayColumn, column + 1);
            e.DisplayToLineCol(displayRow, displayColumn, charColumn, backLine);
            EXPECT_EQ(backLine, line);
            EXPECT_EQ(charColumn, o - lineStart + 1);
            const QPoint at = e.OffsetToPoint(o);
            EXPECT_EQ(at.x(), e.TextLeft() + column * e.CharWidth());
            // One pixel in from the corner lies in the left half of the cell, which belongs to the
            // character itself.
            EXPECT_EQ(e.PointToOffset(at + QPoint(1, 1)), o);
            if (text[size_t(o)] == '\r') {
                ++line;
                lineStart = o + 1;
            }
        }
        // A click in the right half of a cell goes to the character after it.
        const QPoint a = e.OffsetToPoint(0);
        EXPECT_EQ(e.PointToOffset(a + QPoint(e.CharWidth() - 1, 1)), 1);
    }
}

TEST(QuillopaneLayout, HitZonesLeftOfTheText)
{
    TQuillopane e;
    e.resize(400, 200);
    e.SetGutter(40);
    e.SetMargin(2);
    // The zones are half-open: the gutter takes pixels 0 to 39, the margin 40 and 41, and the text
    // starts at 42.
    EXPECT_EQ(e.TextLeft(), 42);
    EXPECT_TRUE(e.InGutter(39));
    EXPECT_FALSE(e.InGutter(40));
    EXPECT_TRUE(e.InMarginStrip(40));
    EXPECT_TRUE(e.InMarginStrip(41));
    EXPECT_FALSE(e.InMarginStrip(42));
    e.SetGutter(0);
    // A gutter of width 0 holds no pixel, not even 0.
    EXPECT_FALSE(e.InGutter(0));
}

TEST(QuillopaneLayout, SettingsUsersHoldTheStyleFonts)
{
    TQP_Settings settings;
    TQP_StyleEntry bold;
    bold.Used = true;
    bold.FontStyle = fsBold | fsItalic;
    settings.SetTokenStyle(3, bold);
    EXPECT_EQ(settings.StyleFonts(), nullptr);
    {
        TQuillopane a, b;
        settings.AddUser(&a);
        // Adding the same user twice counts once, so one RemoveUser for it is enough further down.
        settings.AddUser(&a);
        settings.AddUser(&b);
        EXPECT_EQ(settings.UserCount(), 2);
        ASSERT_NE(settings.StyleFonts(), nullptr) << "the first user makes the fonts";
        const QFont& f = a.StyleFont(0);
        (void)f;
        settings.RemoveUser(&a);
        EXPECT_NE(settings.StyleFonts(), nullptr);
        settings.RemoveUser(&b);
        EXPECT_EQ(settings.StyleFonts(), nullptr) << "the last user frees them";
    }
    TQuillopane e;
    e.OwnSettings().SetTokenStyle(3, bold);
    e.OwnSettings().SetFontName("DejaVu Sans Mono");
    // The entries were written straight into the settings, so the editor is told before its fonts
    // are read.
    e.SettingsChanged(false);
    EXPECT_TRUE(e.StyleFont(3).bold());
    EXPECT_TRUE(e.StyleFont(3).italic());
    EXPECT_FALSE(e.StyleFont(0).bold());
    EXPECT_FALSE(e.StyleFont(7).bold()) << "an unused entry paints in the default style's font";
    EXPECT_EQ(e.StyleFont(3).family(), "DejaVu Sans Mono");
}
