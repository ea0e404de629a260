// The compare window shown offscreen with a scripted main window: the rows after each load, the change bar,
// the character view, navigation with its beeps, merges, what OK hands back, the load menus, the splitter
// and the remembered placement.
#include "integrations/compare/ui/code_edit.h"
#include "integrations/compare/ui/diff_form.h"
#include "platform/sys_colors.h"
#include "settings/window_placement.h"
#include "test_support.h"
#include "tests/integrations/compare/code_text.h"
#include "tests/integrations/compare/gnu_diff.h"
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>
#include <algorithm>
#include <random>
#include <thread>

namespace diffform {

// Answers what the compare window asks of the main window from its public fields. The lists for
// the menus must be set before the form is made, as LoadMenus does; Chosen and Active can be
// changed while the form exists, and the next command sees the new value.
class TScriptedHost : public TCompareHost {
public:
    std::vector<TCompareDocument> TextDocuments() override { return Documents; }
    std::optional<TCompareDocument> ActiveTextDocument() override { return Active; }
    std::optional<std::string> ChooseFile() override { return Chosen; }

    std::vector<TCompareDocument> Documents;
    // An active text document by default, because without one OK ends as a cancel; the table for
    // OK has a case that resets it.
    std::optional<TCompareDocument> Active = TCompareDocument{"/doc.txt", true, {}, [] { return std::string("doc\n"); }};
    std::optional<std::string> Chosen;
};

// The callback keeps its own copy of the text, so it stays valid after the argument is gone.
TCompareDocument Document(const std::string& name, bool modified, const std::string& text)
{
    return {name, modified, {}, [text] { return text; }};
}

// One row of a pane: its text, colour and number.
struct TRow {
    std::string Text;
    uint32_t Color;
    // 0 stands for no number: a filler row, or a pane that counts its lines itself.
    int32_t Number;
    bool operator==(const TRow&) const = default;
};

// Lets gtest print a differing row in readable form. The stream is set back to decimal before the
// number, or it and all later output would come out in hex.
std::ostream& operator<<(std::ostream& out, const TRow& row)
{
    return out << "{\"" << row.Text << "\", " << std::hex << row.Color << std::dec << ", " << row.Number << "}";
}

// Takes a copy of the pane's rows, so a result can be compared after the pane has changed.
std::vector<TRow> Rows(const TCodeEdit& pane)
{
    std::vector<TRow> rows;
    for (int32_t i = 0; i < pane.Lines().Count(); ++i)
        rows.push_back({pane.Lines()[i], pane.Lines().GetLineObj(i).Color, pane.Lines().GetLineObj(i).Number});
    return rows;
}

// The colour of a row that is neither changed nor a filler; the tests tell matched rows from the
// others by it.
constexpr uint32_t W = uint32_t(clWindow);
// Red sits in the lowest byte: 0xFFCCCC is blue FF, green CC, red CC, which HTML writes as
// #CCCCFF.
constexpr uint32_t kAdd = 0xFFCCCC, kDel = 0x9999FF, kChg = 0x99FF99; // #CCCCFF, #FF9999, #99FF99

// The form is given the addresses of host and placement, so it is declared after them: members are
// destroyed in reverse order and the form goes first. Tests that need no focus, mouse or painting
// leave out Show.
struct DiffFormTest : ::testing::Test {
    TScriptedHost host;
    TWindowPlacementRec placement;
    std::unique_ptr<TDiffForm> form;
    int beeps = 0;

    void SetUp() override { Make(); }
    // Can be called again to get a new form, for instance after the host's documents or the
    // placement were changed. beeps is not set back and keeps counting across forms.
    void Make()
    {
        form = std::make_unique<TDiffForm>(&host, &placement);
        form->OnBeep = [this] { ++beeps; };
    }
    void Show()
    {
        form->show();
        form->activateWindow();
        // A failing ASSERT in a helper leaves the helper and not the test, which runs on with the
        // failure noted. The same holds for Click and FocusPane.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    // The first side alone is not compared; the second load brings the comparison and one look for
    // the first change. So identical texts beep once per Load.
    void Load(const std::string& left, const std::string& right)
    {
        form->LoadSide(right, "right.txt", true);
        form->LoadSide(left, "left.txt", false);
    }
    TCodeEdit& Left() { return *form->CodeEditLeft; }
    TCodeEdit& Right() { return *form->CodeEditRight; }
    void Click(QAction* action)
    {
        QWidget* button = form->ToolBar->widgetForAction(action);
        // An action without a button in the toolbar gives no widget, and the click would have
        // nothing to go to.
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Until the worker's comparison of the view's pair has come in; generous for the sanitizer tree.
    bool WaitSettled() { return QTest::qWaitFor([this] { return !form->ImageLineDiff->Pending(); }, 120'000); }
    // The commands for changes and merging act on the pane with the focus. The caret is set last,
    // so that taking the focus cannot move it away from the wanted row.
    void FocusPane(TCodeEdit& pane, int32_t row)
    {
        pane.setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(pane.hasFocus());
        pane.SetCaretPos(0, row);
    }
};

TEST_F(DiffFormTest, ColoursComeFromTheirHtmlTexts)
{
    EXPECT_EQ(form->AddColor, kAdd);
    EXPECT_EQ(form->DeleteColor, kDel);
    EXPECT_EQ(form->ChangeColor, kChg);
    // With nothing compared there is no block the command could take.
    EXPECT_FALSE(form->Act_merge->isEnabled());
}

struct TAlignCase {
    const char* Name;
    const char* LeftText;
    const char* RightText;
    std::vector<TRow> LeftRows, RightRows;
    int Changes;
};

class DiffFormAlign : public DiffFormTest, public ::testing::WithParamInterface<TAlignCase> {};

TEST_P(DiffFormAlign, RowsAfterEachLoad)
{
    const TAlignCase& c = GetParam();
    // The right side goes first so that the state with one side loaded can be checked before the
    // second load compares.
    form->LoadSide(c.RightText, "right.txt", true);
    // One side alone: its own lines, numbered by the pane itself.
    EXPECT_FALSE(form->Compared());
    EXPECT_TRUE(Right().AutoLineNum());
    EXPECT_TRUE(Left().Lines().Empty());
    EXPECT_EQ(form->Label_Caption_Right->text(), "right.txt");
    EXPECT_EQ(form->Label_Info_Right->text(), "current");
    for (const TRow& row : Rows(Right())) {
        EXPECT_EQ(row.Color, W);
        EXPECT_EQ(row.Number, 0);
    }
    form->LoadSide(c.LeftText, "left.txt", false);
    ASSERT_TRUE(form->Compared());
    // After a comparison the rows carry their numbers themselves, because counting the pane's rows
    // would number the fillers too.
    EXPECT_FALSE(Left().AutoLineNum());
    EXPECT_EQ(Rows(Left()), c.LeftRows);
    EXPECT_EQ(Rows(Right()), c.RightRows);
    EXPECT_EQ(form->ChangeCount(), c.Changes);
    EXPECT_EQ(form->StatusText->text().toStdString(), "Changes: " + std::to_string(c.Changes));
    // Putting in fillers must not count as an edit, since OK hands back a text only after a real
    // change; see ComparedButUnmodified.
    EXPECT_FALSE(Left().Lines().Modified);
    EXPECT_FALSE(Right().Lines().Modified);
    // The caret stands on the first change, if any.
    const auto first = std::find_if(c.LeftRows.begin(), c.LeftRows.end(), [](const TRow& r) { return r.Color != W; });
    EXPECT_EQ(Left().CaretPos().y(), first == c.LeftRows.end() ? 0 : int(first - c.LeftRows.begin()));
    // The load looks for the first change as the navigation does, and a search without a hit
    // beeps.
    EXPECT_EQ(beeps, first == c.LeftRows.end() ? 1 : 0);
}

// A filler has the colour of the row it stands against, an empty text and number 0. In
// SeveralKinds the right "0" gets a filler on the left, "2" one on the right, "4" and "FOUR" share
// a row, and "6" gets a filler at the end. That makes seven rows and four changes, while each
// side's numbers go on over its fillers: left 1 to 5, right 1 to 6.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiffFormAlign,
    ::testing::Values(
        TAlignCase{"OneChange", "a\nb\nc\n", "a\nx\nc\n", {{"a", W, 1}, {"b", kChg, 2}, {"c", W, 3}},
                   {{"a", W, 1}, {"x", kChg, 2}, {"c", W, 3}}, 1},
        TAlignCase{"ExtraRightLineGetsALeftFiller", "a\nc\n", "a\nb\nc\n", {{"a", W, 1}, {"", kAdd, 0}, {"c", W, 2}},
                   {{"a", W, 1}, {"b", kAdd, 2}, {"c", W, 3}}, 1},
        TAlignCase{"MissingRightLineGetsARightFiller", "a\nb\nc", "a\nc",
                   {{"a", W, 1}, {"b", kDel, 2}, {"c", W, 3}}, {{"a", W, 1}, {"", kDel, 0}, {"c", W, 2}}, 1},
        TAlignCase{"Identical", "a\nb\n", "a\nb\n", {{"a", W, 1}, {"b", W, 2}}, {{"a", W, 1}, {"b", W, 2}}, 0},
        TAlignCase{"SeveralKinds", "1\n2\n3\n4\n5\n", "0\n1\n3\nFOUR\n5\n6\n",
                   {{"", kAdd, 0}, {"1", W, 1}, {"2", kDel, 2}, {"3", W, 3}, {"4", kChg, 4}, {"5", W, 5}, {"", kAdd, 0}},
                   {{"0", kAdd, 1}, {"1", W, 2}, {"", kDel, 0}, {"3", W, 3}, {"FOUR", kChg, 4}, {"5", W, 5}, {"6", kAdd, 6}},
                   4}),
    [](const ::testing::TestParamInfo<TAlignCase>& info) { return std::string(info.param.Name); });

// The rows the window pairs in its own colour are as many as the lines GNU diff --minimal keeps, on
// generated code with many edits, on lines of few kinds and on texts of the system's licences.
TEST_F(DiffFormTest, UnchangedRowsAreAsManyAsGnuDiffMinimalKeeps)
{
    struct TCase {
        std::string Name, Left, Right;
    };
    std::vector<TCase> cases;
    // A fixed seed gives the same texts in each run, so a failure can be repeated.
    std::mt19937 rng(6107);
    const auto joined = [](const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        return text;
    };
    const std::vector<std::string> code = comparetest::CodeLines(rng, 8000);
    cases.push_back({"8 000 lines of code, 4 000 edits", joined(code), joined(comparetest::EditedAt(rng, code, 4000))});
    // Few kinds of line, every one of them often: the dearest case for the search along the diagonals.
    const auto fourKinds = [&] {
        std::string text;
        for (int i = 0; i < 20000; ++i)
            text += std::string(1, char('a' + rng() % 4)) + "\n";
        return text;
    };
    // Both calls draw from the same generator one after the other, so the two texts differ; within
    // braces they run from left to right.
    cases.push_back({"20 000 lines of four kinds", fourKinds(), fourKinds()});
    const std::string licenses = "/usr/share/common-licenses/";
    for (const auto& [a, b] : {std::pair("GPL-2", "GPL-3"), std::pair("LGPL-2", "LGPL-2.1")})
        cases.push_back({std::string(a) + " and " + b, bmtest::ReadFileBytes(licenses + a),
                         bmtest::ReadFileBytes(licenses + b)});
    bmtest::TempDir dir;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // With an empty side no line could be kept and the comparison with GNU diff would show
        // nothing.
        ASSERT_FALSE(c.Left.empty());
        ASSERT_FALSE(c.Right.empty());
        bmtest::WriteFileBytes(dir.file("left"), c.Left);
        bmtest::WriteFileBytes(dir.file("right"), c.Right);
        const int64_t lines = int64_t(SplitDiffLines(c.Left).size() + SplitDiffLines(c.Right).size());
        // A kept line is counted in both files and an edited one in just one, so lines = edits + 2
        // * kept. For "a b c" against "a x c" that is 6 lines and 2 edits, which leaves 2 kept.
        const int64_t kept = (lines - comparetest::GnuMinimalEditCount(dir.file("left"), dir.file("right"))) / 2;
        ASSERT_GT(kept, 0);
        // A new form for each pair, so nothing of the pair before can play a part.
        Make();
        Load(c.Left, c.Right);
        ASSERT_TRUE(form->Compared());
        // Changed rows and fillers have other colours, so the rows in W are the lines paired as
        // equal, and both panes must hold the same number of them.
        const auto unchanged = [](const TCodeEdit& pane) {
            const std::vector<TRow> rows = Rows(pane);
            return int64_t(std::count_if(rows.begin(), rows.end(), [](const TRow& r) { return r.Color == W; }));
        };
        EXPECT_EQ(unchanged(Right()), kept);
        EXPECT_EQ(unchanged(Left()), kept);
    }
}

TEST_F(DiffFormTest, GutterShowsTheRowNumbersButNotTheFillers)
{
    Show();
    Load("a\nc\n", "a\nb\nc\n");
    EXPECT_EQ(Left().GutterWidth(), int(std::lround(2 * Left().CharWidth())));
    std::vector<int32_t> painted;
    // Hooked in after the load, so that the list holds what the one grab below paints. A filler
    // arrives with the number 0, and the hook sees it between 1 and 2.
    Left().OnPaintLeftMargin = [&](TCodeEdit&, QPainter&, const QRect&, int32_t, int32_t tag) { painted.push_back(tag); };
    Left().viewport()->grab();
    EXPECT_EQ(painted, (std::vector<int32_t>{1, 0, 2}));
}

TEST_F(DiffFormTest, ChangeBarBandsAndFrame)
{
    form->resize(696, 480);
    Show();
    // 10 rows: a change at row 2, an add of two rows at 6 and 7.
    Load("0\n1\n2\n3\n4\n5\n8\n9\n", "0\n1\nX\n3\n4\n5\n6\n7\n8\n9\n");
    ASSERT_EQ(Right().Lines().Count(), 10);
    const QImage& bar = form->ChangeBarPicture();
    const int h = bar.height();
    // The picture has to be as large as the box, since the positions below are worked out from its
    // height.
    ASSERT_EQ(bar.size(), form->PaintBoxDiffs->size());
    // Leaves each of the ten rows a band of at least ten pixels, enough for the checks just inside
    // and outside its edges.
    ASSERT_GT(h, 100);
    const auto bandTop = [&](int row) { return int(int64_t(row) * h / 10); };
    // Rounded up, so that neighbouring bands leave no gap. At a height of 405 a band is 41 high;
    // row 6 starts at 243 and ends with 283, where row 7 starts.
    const int band = (h + 9) / 10;
    const auto color = [&](int y) { return bar.pixelColor(bar.width() / 2, y); };
    EXPECT_EQ(color(bandTop(2)), QColor(0x99, 0xFF, 0x99));
    EXPECT_EQ(color(bandTop(2) + band - 1), QColor(0x99, 0xFF, 0x99));
    EXPECT_EQ(color(bandTop(2) + band + 1), QColor(Qt::white));
    EXPECT_EQ(color(bandTop(6)), QColor(0xCC, 0xCC, 0xFF));
    EXPECT_EQ(color(bandTop(7) + band - 1), QColor(0xCC, 0xCC, 0xFF));
    EXPECT_EQ(color(bandTop(1)), QColor(Qt::white));
    EXPECT_EQ(color(bandTop(9) + 1), QColor(Qt::white));

    // The frame spans the rows the right pane shows: all of them here.
    const QImage shown = form->PaintBoxDiffs->grab().toImage();
    // A window too low for ten rows shows fewer, and the frame then ends higher up.
    const int visible = std::min(10, Right().VisibleRows());
    // If all rows are visible the scaled bottom equals h, one past the last pixel line, so it is
    // held at h - 1.
    const int frameBottom = std::min(h - 1, int(std::lround(visible * double(h) / 10)));
    EXPECT_EQ(shown.pixelColor(0, bandTop(4)), QColor(Qt::black));
    EXPECT_EQ(shown.pixelColor(bar.width() - 1, bandTop(4)), QColor(Qt::black));
    EXPECT_EQ(shown.pixelColor(bar.width() / 2, 1), QColor(Qt::black));
    EXPECT_EQ(shown.pixelColor(bar.width() / 2, frameBottom), QColor(Qt::black));
    // The frame is an outline: inside it the bar keeps its own colour.
    EXPECT_EQ(shown.pixelColor(bar.width() / 2, bandTop(4)), QColor(Qt::white));
}

TEST_F(DiffFormTest, ChangeBarClickScrollsBothPanes)
{
    Show();
    std::string left, right;
    for (int i = 0; i < 1000; ++i) {
        left += std::to_string(i) + "\n";
        right += (i == 900 ? std::string("changed") : std::to_string(i)) + "\n";
    }
    Load(left, right);
    // The first change is far down: the left pane scrolled it to its top, the right one followed.
    EXPECT_EQ(Left().TopRow(), std::min(900, 1000 - Left().VisibleRows()));
    // Scrolling the left pane takes the right one with it, and the last check of this test shows
    // the same from a direct SetTopRow.
    EXPECT_EQ(Right().TopRow(), Left().TopRow());
    const int h = form->PaintBoxDiffs->height();
    QTest::mouseClick(form->PaintBoxDiffs, Qt::LeftButton, {}, QPoint(2, h / 2));
    // The clicked height is turned into a row, and that row is put in the middle of the pane. At a
    // height of 400 the click at 200 means row 500, so with 20 visible rows the top row is 490.
    // Near the top the result is held at 0.
    const int expected = std::max(0, int(std::lround(double(h / 2) * 1000 / h - Right().VisibleRows() / 2.0)));
    EXPECT_EQ(Right().TopRow(), expected);
    EXPECT_EQ(Left().TopRow(), expected);
    // And the panes keep each other in step when one scrolls.
    Left().SetTopRow(10);
    EXPECT_EQ(Right().TopRow(), 10);
}

TEST_F(DiffFormTest, NoRowsDividesByNothing)
{
    form->resize(696, 480);
    Show();
    // Painting and clicking with no rows loaded, where the row count would otherwise be a divisor.
    form->PaintBoxDiffs->grab();
    QTest::mouseClick(form->PaintBoxDiffs, Qt::LeftButton, {}, QPoint(2, 20));
    // Without a focused pane the two commands would do nothing, and no beep would be heard.
    FocusPane(Left(), 0);
    form->Act_ChangeDown->trigger();
    form->Act_ChangeUp->trigger();
    EXPECT_EQ(beeps, 2);
    // Now the other divisor is zero: rows get loaded while the box has no height.
    form->PaintBoxDiffs->resize(0, 0);
    form->PaintBoxDiffs->grab();
    Load("a\n", "b\n");
    form->PaintBoxDiffs->grab();
    QTest::mouseClick(form->PaintBoxDiffs, Qt::LeftButton, {}, QPoint(0, 0));
    EXPECT_TRUE(form->Compared());
}

TEST_F(DiffFormTest, CharacterViewCells)
{
    Show();
    Load("same\nabc\nx\tb\n", "same\naxcd\nx    b\n");
    // The caret went to the change: "abc" against "axcd".
    ASSERT_EQ(Left().CaretPos().y(), 1);
    const std::vector<TCharView::TCell>& cells = form->ImageLineDiff->Cells();
    std::vector<std::string> shown;
    for (const TCharView::TCell& cell : cells)
        shown.push_back(form->ImageLineDiff->CellText(cell, true) + "/" + form->ImageLineDiff->CellText(cell, false) +
                        "/" + std::to_string(int(cell.Kind)));
    // The last figure is the kind: 0 equal, 1 add, 2 change, 3 delete. "abc" against "axcd" keeps
    // "a" and "c", changes "b" to "x" and adds "d", whose upper half stays blank.
    EXPECT_EQ(shown, (std::vector<std::string>{"a/a/0", "b/x/2", "c/c/0", "/d/1"}));
    const int width = form->ImageLineDiff->CellWidth(), height = form->ImageLineDiff->TextHeight();
    // One cell width for each cell, and two text lines, the left row's characters above the right
    // row's.
    EXPECT_EQ(form->ImageLineDiff->size(), QSize(4 * width, 2 * height));
    const QImage strip = form->ImageLineDiff->grab().toImage();
    // Above the upper characters, and in the blank upper half of the add cell.
    EXPECT_EQ(strip.pixelColor(width + width / 2, 0), QColor(0x99, 0xFF, 0x99));
    EXPECT_EQ(strip.pixelColor(3 * width + width / 2, height / 2), QColor(0xCC, 0xCC, 0xFF));
    EXPECT_EQ(strip.pixelColor(width / 2, 0), form->palette().color(QPalette::Base));

    // A tab against as many blanks as the tab size: nothing to show.
    form->SetTabSize(4);
    // The tab is replaced by as many blanks as the tab size, wherever it stands. After "x" it
    // becomes four blanks and not the three that would lead to the next stop, so both rows read
    // the same.
    Left().SetCaretPos(0, 2);
    EXPECT_TRUE(form->ImageLineDiff->Cells().empty());
    Left().SetCaretPos(0, 0);
    // A row that is equal on both sides has no cells either, and offers nothing to merge.
    EXPECT_TRUE(form->ImageLineDiff->Cells().empty());
    EXPECT_FALSE(form->Act_merge->isEnabled());
}

// A long row changed throughout shows as one change, and the window says so; the caret moved off it by
// a key, the count stands alone again.
TEST_F(DiffFormTest, ALongChangedRowIsOneChangeAndTold)
{
    std::mt19937 rng(9);
    std::string row;
    while (row.size() < 60'000)
        row += comparetest::CodeLine(rng) + ";";
    std::string swapped = row;
    // Both letters are exchanged in one pass, so an "e" turned into "t" is not turned back. The
    // length stays the same, and the differences are spread over the whole row.
    for (char& c : swapped)
        c = c == 'e' ? 't' : c == 't' ? 'e' : c;
    Show();
    Load("first\n" + row + "\nlast\n", "first\n" + swapped + "\nlast\n");
    ASSERT_EQ(Left().CaretPos().y(), 1);
    // Too dear for the window's thread, and for the worker's budget too.
    EXPECT_TRUE(form->ImageLineDiff->Pending());
    EXPECT_NE(form->StatusText->text().indexOf("still being compared"), -1) << form->StatusText->text().toStdString();
    ASSERT_TRUE(WaitSettled());
    EXPECT_TRUE(form->ImageLineDiff->Declined());
    const std::vector<TCharView::TCell>& cells = form->ImageLineDiff->Cells();
    // Shown as one change, the row has a cell for each pair of characters; both rows are equally
    // long, so there are no cells with a blank half.
    ASSERT_EQ(cells.size(), row.size());
    EXPECT_TRUE(std::all_of(cells.begin(), cells.end(), [](const TCharView::TCell& c) { return c.Kind == TCharView::ckChange; }));
    EXPECT_NE(form->StatusText->text().indexOf("too long to compare by characters"), -1) << form->StatusText->text().toStdString();
    // The key goes through the pane's own handling, for which it should have the focus, as for a
    // user.
    FocusPane(Left(), 1);
    QTest::keyClick(&Left(), Qt::Key_Down);
    ASSERT_EQ(Left().CaretPos().y(), 2);
    EXPECT_FALSE(form->ImageLineDiff->Declined());
    EXPECT_EQ(form->StatusText->text(), "Changes: 1");
}

// The cells of a view as "upper/lower/kind".
std::vector<std::string> Shown(const TCharView& view)
{
    std::vector<std::string> shown;
    shown.reserve(view.Cells().size());
    for (const TCharView::TCell& cell : view.Cells())
        shown.push_back(view.CellText(cell, true) + "/" + view.CellText(cell, false) + "/" + std::to_string(int(cell.Kind)));
    return shown;
}

// The cells the changes of the diff without a budget stand for, as Shown gives them.
std::vector<std::string> Unbudgeted(const std::string& upper, const std::string& lower)
{
    // The pieces point into upper and lower, which outlive them here; the result below is made of
    // copies.
    const std::vector<std::string_view> a = SplitUtf8Chars(upper), b = SplitUtf8Chars(lower);
    TDiff diff;
    EXPECT_TRUE(diff.Execute(a, b));
    std::vector<std::string> shown;
    // The next character not yet shown of the upper and of the lower row. Equal and changed cells
    // move both on, an add moves the lower and a delete the upper one.
    size_t u = 0, l = 0;
    const auto equalUpTo = [&](size_t end) {
        for (; u < end; ++u, ++l)
            shown.push_back(std::string(a[u]) + "/" + std::string(b[l]) + "/0");
    };
    // A change holds where it starts in the upper row, and what lies before it is equal. For "abc"
    // and "axcd": equal up to 1 gives a/a, the change b/x, equal up to 3 gives c/c, and the add of
    // "d" ends it.
    for (const TDiffChange& change : diff.Changes()) {
        equalUpTo(size_t(change.Left));
        for (int32_t k = 0; k < change.Count; ++k) {
            if (change.Kind == dkAdd)
                shown.push_back("/" + std::string(b[l++]) + "/1");
            else if (change.Kind == dkChange)
                shown.push_back(std::string(a[u++]) + "/" + std::string(b[l++]) + "/2");
            else
                shown.push_back(std::string(a[u++]) + "//3");
        }
    }
    // The changes do not cover what follows the last of them, so the equal rest is added here.
    equalUpTo(a.size());
    return shown;
}

// The same seed and length give the same row, which the table of worker cases needs: it calls this
// once for the upper row and again to make the lower one from it.
std::string CodeRow(uint32_t seed, size_t bytes)
{
    std::mt19937 rng(seed);
    return comparetest::CodeRow(rng, bytes);
}

std::string Swapped(std::string row) { return comparetest::SwapLetters(std::move(row)); }

// A long row with a few characters changed, one deleted and a few added: as many characters as make the
// window's thread decline it at once, few changes for the worker.
std::string FewChanges(std::string row)
{
    // One character at 1000 and then every 37,000: nine in a row of 300,000 bytes, the last at
    // 297,000. An "x" becomes "y" so that each place really changes.
    for (size_t at = 1000; at < row.size(); at += 37'000)
        row[at] = row[at] == 'x' ? 'y' : 'x';
    row.erase(row.size() / 2, 1);
    // Four bytes but two characters, so that positions counted in bytes and in characters part
    // from here on. With the one deleted, the row is one character longer than before.
    row.insert(row.size() / 3, "\xC3\xA4\xC3\xA4");
    return row;
}

struct TWorkerCase {
    const char* Name;
    std::string Upper, Lower;
};

// A pair the window's thread leaves to the worker, and within the worker's budget: the view becomes the
// exact changes of the diff without a budget, and the status the bare count.
class DiffFormWorker : public DiffFormTest, public ::testing::WithParamInterface<TWorkerCase> {};

TEST_P(DiffFormWorker, ThePairBecomesItsExactChanges)
{
    const TWorkerCase& pair = GetParam();
    Show();
    // Listens before the load, so that no early signal is missed and the count below is complete.
    QSignalSpy settled(form->ImageLineDiff, &TCharView::Settled);
    Load("first\n" + pair.Upper + "\nlast\n", "first\n" + pair.Lower + "\nlast\n");
    ASSERT_EQ(Left().CaretPos().y(), 1);
    ASSERT_TRUE(form->ImageLineDiff->Pending());
    // Until the result comes in the rows stand side by side as one change, with a cell for each
    // character of the longer row.
    EXPECT_EQ(form->ImageLineDiff->Cells().size(), std::max(SplitUtf8Chars(pair.Upper).size(), SplitUtf8Chars(pair.Lower).size()));
    EXPECT_EQ(form->StatusText->text(),
              "Changes: 1 The characters of the row are still being compared: it is shown as one change meanwhile.");
    ASSERT_TRUE(WaitSettled());
    // Told once, when the worker's result is in the view.
    EXPECT_EQ(settled.count(), 1);
    EXPECT_FALSE(form->ImageLineDiff->Declined());
    const std::vector<std::string> shown = Shown(*form->ImageLineDiff), expected = Unbudgeted(pair.Upper, pair.Lower);
    // Sizes first, and then a plain comparison instead of EXPECT_EQ, which on failure would print
    // hundreds of thousands of cells.
    ASSERT_EQ(shown.size(), expected.size());
    EXPECT_TRUE(shown == expected);
    // The strip must take its width from the new cells: they can be more than the provisional
    // ones, since a deleted and an added character no longer share a cell.
    EXPECT_EQ(form->ImageLineDiff->width(), int(expected.size()) * form->ImageLineDiff->CellWidth());
    EXPECT_EQ(form->StatusText->text(), "Changes: 1");
}

// The two pairs are dear in different ways: one is long with few changes, the other is short but
// differs all along. At 60,000 bytes a row of the second sort is declined, as
// ALongChangedRowIsOneChangeAndTold shows, and 16,000 stays within the budget.
INSTANTIATE_TEST_SUITE_P(Pairs, DiffFormWorker,
                         ::testing::Values(TWorkerCase{"FewChangesInALongRow", CodeRow(21, 300'000), FewChanges(CodeRow(21, 300'000))},
                                           TWorkerCase{"ChangedThroughout", CodeRow(22, 16'000), Swapped(CodeRow(22, 16'000))}),
                         [](const ::testing::TestParamInfo<TWorkerCase>& info) { return std::string(info.param.Name); });

// A newer pair drops the one the worker was comparing, whether the newer one is compared at once or goes
// to the worker too: only the last pair's result comes in.
TEST(CharView, ANewerPairSupersedesTheWorkersOne)
{
    const std::string first = CodeRow(31, 300'000), second = CodeRow(32, 300'000);
    // In the order of the cell kinds: equal, add, change, delete.
    const std::vector<uint32_t> colors{W, kAdd, kChg, kDel};
    TCharView view;
    QSignalSpy settled(&view, &TCharView::Settled);
    view.Build(first, FewChanges(first), QFont(), colors);
    ASSERT_TRUE(view.Pending());
    // Short enough to be compared during the call itself, so the view is finished when Build
    // returns and the worker's pair no longer counts.
    view.Build("abc", "axc", QFont(), colors);
    EXPECT_FALSE(view.Pending());
    EXPECT_EQ(Shown(view), (std::vector<std::string>{"a/a/0", "b/x/2", "c/c/0"}));
    view.Build(first, FewChanges(first), QFont(), colors);
    view.Build(second, FewChanges(second), QFont(), colors);
    ASSERT_TRUE(view.Pending());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.Pending(); }, 120'000));
    // Three pairs went before the last one, two of them to the worker, and none gave a signal:
    // Settled tells of a worker's result that was taken.
    EXPECT_EQ(settled.count(), 1);
    EXPECT_TRUE(Shown(view) == Unbudgeted(second, FewChanges(second)));
    // A result the worker posted before a newer pair came is dropped when it arrives.
    view.Build(first, FewChanges(first), QFont(), colors);
    // Waits without handling events. QTest::qWaitFor would deliver the posted result, and the case
    // to be tested, a result still in the queue when a newer pair comes, would not arise.
    while (view.WorkerBusy())
        std::this_thread::yield();
    view.Build("abc", "axc", QFont(), colors);
    QApplication::processEvents();
    EXPECT_EQ(settled.count(), 1);
    EXPECT_FALSE(view.Pending());
    EXPECT_EQ(Shown(view), (std::vector<std::string>{"a/a/0", "b/x/2", "c/c/0"}));
    // A view that goes while its worker runs takes the worker with it.
    auto gone = std::make_unique<TCharView>();
    // Changed throughout and long, so that the worker is still at it when the view is destroyed.
    gone->Build(first, Swapped(first), QFont(), colors);
    ASSERT_TRUE(gone->Pending());
    gone.reset();
    // Gives anything still queued for the destroyed view the chance to arrive, which would show
    // here.
    QApplication::processEvents();
}

// A pair whose worker thread cannot start stays one change and settles as one the worker declined; the
// next pair, with a thread to be had, is compared.
TEST(CharView, APairWhoseWorkerCannotStartStaysOneChange)
{
    const std::string row = CodeRow(33, 300'000);
    const std::vector<uint32_t> colors{W, kAdd, kChg, kDel};
    TCharView view;
    QSignalSpy settled(&view, &TCharView::Settled);
    {
        // Allows no thread to be started until the end of the block, which also holds the wait:
        // the failed start has to be settled before threads are to be had again.
        bmtest::TAllowedStarts none(0);
        view.Build(row, FewChanges(row), QFont(), colors);
        ASSERT_TRUE(QTest::qWaitFor([&] { return settled.count() == 1; }, 120'000));
    }
    EXPECT_FALSE(view.Pending());
    EXPECT_TRUE(view.Declined());
    // Asks for no equal cell instead of changes alone: the second row is one character longer, so
    // the provisional view ends with a cell that has no upper character.
    EXPECT_TRUE(std::none_of(view.Cells().begin(), view.Cells().end(),
                             [](const TCharView::TCell& cell) { return cell.Kind == TCharView::ckEqual; }));
    // The same pair again, which shows that a declined comparison is not remembered for it.
    view.Build(row, FewChanges(row), QFont(), colors);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.Pending(); }, 120'000));
    EXPECT_FALSE(view.Declined());
    EXPECT_TRUE(Shown(view) == Unbudgeted(row, FewChanges(row)));
}

// While the worker compares a long row changed throughout, the caret moving off the row, another pair
// loaded and the window closed each drop that comparison, and nothing of it reaches the window.
TEST_F(DiffFormTest, CaretLoadAndCloseWhileTheWorkerRuns)
{
    // Long enough that the worker cannot be done before the next key or load reaches the window.
    const std::string row = CodeRow(41, 739'000), swapped = Swapped(row);
    Show();
    Load("first\n" + row + "\nlast\n", "first\n" + swapped + "\nlast\n");
    ASSERT_TRUE(form->ImageLineDiff->Pending());
    FocusPane(Left(), 1);
    QTest::keyClick(&Left(), Qt::Key_Down);
    // Leaving the row drops the comparison at once: the cells go and the status falls back to the
    // bare count, without waiting for the worker.
    EXPECT_FALSE(form->ImageLineDiff->Pending());
    EXPECT_TRUE(form->ImageLineDiff->Cells().empty());
    EXPECT_EQ(form->StatusText->text(), "Changes: 1");
    // Coming back to the row starts its comparison anew, so that the next load finds one running.
    QTest::keyClick(&Left(), Qt::Key_Up);
    ASSERT_TRUE(form->ImageLineDiff->Pending());

    const std::string few = CodeRow(42, 300'000);
    Load("first\n" + few + "\nlast\n", "first\n" + FewChanges(few) + "\nlast\n");
    ASSERT_EQ(Left().CaretPos().y(), 1);
    ASSERT_TRUE(WaitSettled());
    EXPECT_FALSE(form->ImageLineDiff->Declined());
    // The cells are those of the new pair, so nothing of the long row came in after the load.
    EXPECT_TRUE(Shown(*form->ImageLineDiff) == Unbudgeted(few, FewChanges(few)));
    EXPECT_EQ(form->StatusText->text(), "Changes: 1");

    Load("first\n" + row + "\nlast\n", "first\n" + swapped + "\nlast\n");
    ASSERT_TRUE(form->ImageLineDiff->Pending());
    // Destroys the window with its worker running; the events handled afterwards would bring up a
    // result still on its way.
    form.reset();
    QApplication::processEvents();
}

TEST_F(DiffFormTest, NavigationWithBeeps)
{
    Show();
    Load("1\n2\n3\n4\n5\n6\n7\n", "1\nB\n3\n4\n5\nF\nG\n");
    // From the load: the first change.
    EXPECT_EQ(Left().CaretPos().y(), 1);
    FocusPane(Left(), 1);
    Click(form->Act_ChangeDown);
    // Rows 5 and 6 are one block, and the caret goes to the first column of its first row.
    EXPECT_EQ(Left().CaretPos(), QPoint(0, 5));
    Click(form->Act_ChangeDown);
    // No block follows, so the caret stays and the command beeps.
    EXPECT_EQ(Left().CaretPos().y(), 5);
    EXPECT_EQ(beeps, 1);
    // From the second row of a block, the command upwards leaves that block altogether: it goes to
    // the change at row 1 and not to row 5.
    Left().SetCaretPos(1, 6);
    Click(form->Act_ChangeUp);
    EXPECT_EQ(Left().CaretPos(), QPoint(0, 1));
    Click(form->Act_ChangeUp);
    EXPECT_EQ(beeps, 2);
    // The right pane navigates its own rows while it has the focus.
    FocusPane(Right(), 0);
    Click(form->Act_ChangeDown);
    EXPECT_EQ(Right().CaretPos().y(), 1);
    // Moving the caret in the right pane leaves the one in the left pane alone, here still on row
    // 1 from before.
    EXPECT_EQ(Left().CaretPos().y(), 1);
    // Without a focused pane the commands do nothing.
    form->BtnCancel->setFocus();
    // The focus change must have arrived before the commands run, as they look for the pane that
    // has it.
    QApplication::processEvents();
    form->Act_ChangeDown->trigger();
    form->Act_ChangeUp->trigger();
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(Right().CaretPos().y(), 1);
}

TEST_F(DiffFormTest, IdenticalTextsHaveNothingToMerge)
{
    Show();
    Load("a\nb\n", "a\nb\n");
    EXPECT_EQ(form->StatusText->text(), "Changes: 0");
    EXPECT_FALSE(form->Act_merge->isEnabled());
    FocusPane(Left(), 0);
    Click(form->Act_ChangeDown);
    EXPECT_EQ(beeps, 2); // the load's own look for a first change, and this one
}

// Row is where the caret stands and may be any row of a block: ChangeBlock uses the second of its
// two rows and still merges both. RightRows and Modified describe the right pane after the merge,
// Result the text that OK hands back.
struct TMergeCase {
    const char* Name;
    const char* LeftText;
    const char* RightText;
    int32_t Row;
    bool FromRight;
    std::vector<TRow> RightRows;
    std::vector<bool> Modified;
    const char* Result;
};

class DiffFormMerge : public DiffFormTest, public ::testing::WithParamInterface<TMergeCase> {};

TEST_P(DiffFormMerge, BlockGoesRightAndOkHandsItBack)
{
    const TMergeCase& c = GetParam();
    Show();
    Load(c.LeftText, c.RightText);
    FocusPane(c.FromRight ? Right() : Left(), c.Row);
    // Set by moving the caret onto a changed row; on an equal row the command is off.
    ASSERT_TRUE(form->Act_merge->isEnabled());
    // From the right pane the command is reached through the menu, which leaves the focus there.
    if (c.FromRight)
        form->Act_merge->trigger();
    else
        Click(form->Act_merge);
    EXPECT_EQ(Rows(Right()), c.RightRows);
    std::vector<bool> modified;
    for (int32_t i = 0; i < Right().Lines().Count(); ++i)
        modified.push_back(Right().Lines().GetLineObj(i).Modified);
    // These marks decide what becomes of rows without a number: a filler marked as modified is
    // part of the result, an unmarked one is left out.
    EXPECT_EQ(modified, c.Modified);
    QTest::mouseClick(form->BtnOk, Qt::LeftButton);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(form->ResultText(), c.Result);
}

// DeleteBlockRestoresTheLines fills two fillers with "b" and "c": they keep the number 0 but are
// now marked, so the result has all four lines. AddBlockDropsTheLines goes the other way: the
// right rows become empty, unnumbered and unmarked, and the result is "a\nd\n". In both, merged
// rows keep the colour of their change.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiffFormMerge,
    ::testing::Values(
        TMergeCase{"ChangeBlock", "a\nb\nc\nd\n", "a\nX\nY\nd\n", 2, false,
                   {{"a", W, 1}, {"b", kChg, 2}, {"c", kChg, 3}, {"d", W, 4}}, {false, true, true, false}, "a\nb\nc\nd\n"},
        TMergeCase{"DeleteBlockRestoresTheLines", "a\nb\nc\nd", "a\nd", 1, false,
                   {{"a", W, 1}, {"b", kDel, 0}, {"c", kDel, 0}, {"d", W, 2}}, {false, true, true, false}, "a\nb\nc\nd"},
        TMergeCase{"AddBlockDropsTheLines", "a\nd\n", "a\nb\nc\nd\n", 2, false,
                   {{"a", W, 1}, {"", kAdd, 0}, {"", kAdd, 0}, {"d", W, 4}}, {false, false, false, false}, "a\nd\n"},
        TMergeCase{"FromTheRightPaneItsOwnRow", "a\nb\nc\nd\ne\n", "a\nB\nc\nd\nE\n", 4, true,
                   {{"a", W, 1}, {"B", kChg, 2}, {"c", W, 3}, {"d", W, 4}, {"e", kChg, 5}}, {false, false, false, false, true},
                   "a\nB\nc\nd\ne\n"}),
    [](const ::testing::TestParamInfo<TMergeCase>& info) { return std::string(info.param.Name); });

TEST_F(DiffFormTest, MergeSelectsTheLeftBlock)
{
    Show();
    Load("a\nb\nc\nd\n", "a\nX\nY\nd\n");
    FocusPane(Left(), 1);
    Click(form->Act_merge);
    // The whole block is selected though the caret stood on one of its rows, which shows the user
    // what was taken.
    EXPECT_EQ(Left().SelText(), "b\nc");
    // An unchanged row merges nothing.
    FocusPane(Left(), 0);
    form->Act_merge->trigger();
    EXPECT_EQ(Right().Lines()[0], "a");
    EXPECT_FALSE(Right().Lines().GetLineObj(0).Modified);
}

// One way to reach OK: which sides are loaded, whether the right one is edited, and whether the
// main window has a text window that could take the result.
struct TOkCase {
    const char* Name;
    const char* LeftText;  // nullptr: not loaded
    const char* RightText;
    bool EditRight;        // a typed line at the right pane's start
    bool ActiveText;       // the main window's active window is a text window
    bool Accepted;
    const char* Result;
};

class DiffFormOk : public DiffFormTest, public ::testing::WithParamInterface<TOkCase> {};

TEST_P(DiffFormOk, ResultTable)
{
    const TOkCase& c = GetParam();
    // The form was already made in SetUp, so this also shows that the active window is asked for
    // later than that.
    if (!c.ActiveText)
        host.Active.reset();
    Show();
    form->LoadSide(c.RightText, "right", true);
    if (c.LeftText)
        form->LoadSide(c.LeftText, "left", false);
    if (c.EditRight) {
        FocusPane(Right(), 0);
        Right().SetCaretPos(0, 0);
        // Typed at the very start and followed by Return, so the edit adds a line of its own and
        // leaves the others as they were.
        QTest::keyClicks(&Right(), "new");
        QTest::keyClick(&Right(), Qt::Key_Return);
    }
    QTest::mouseClick(form->BtnOk, Qt::LeftButton);
    EXPECT_EQ(form->result(), c.Accepted ? QDialog::Accepted : QDialog::Rejected);
    // A rejected dialog hands nothing back, so the text is not looked at.
    if (c.Accepted) {
        EXPECT_EQ(form->ResultText(), c.Result);
    }
}

// The two edited cases differ in their empty rows. Loaded alone, the blank line in "a\n\nb" is the
// document's own and stays. After the comparison with "a x c" the right pane holds "a", a filler
// and "c", and the filler that nobody wrote in is dropped: "new\na\nc\n".
INSTANTIATE_TEST_SUITE_P(
    Cases, DiffFormOk,
    ::testing::Values(TOkCase{"NothingComparedNorEdited", nullptr, "a\nb\n", false, true, false, ""},
                      TOkCase{"ComparedButUnmodified", "a\nc\n", "a\nb\nc\n", false, true, false, ""},
                      TOkCase{"EditedWithoutComparisonKeepsEveryRow", nullptr, "a\n\nb", true, true, true, "new\na\n\nb"},
                      TOkCase{"EditedAfterComparisonDropsUnusedFillers", "a\nx\nc\n", "a\nc\n", true, true, true,
                              "new\na\nc\n"},
                      TOkCase{"NoActiveTextWindowIsCancel", nullptr, "a\n", true, false, false, ""}),
    [](const ::testing::TestParamInfo<TOkCase>& info) { return std::string(info.param.Name); });

TEST_F(DiffFormTest, LoadMenus)
{
    bmtest::TempDir dir;
    // gone.txt is named below but never written, which makes it a modified document whose file is
    // missing.
    const std::string modified = dir.file("modified.txt"), saved = dir.file("saved.txt");
    bmtest::WriteFileBytes(modified, "disk 1\ndisk 2\n");
    bmtest::WriteFileBytes(saved, "saved\n");
    host.Documents = {Document(modified, true, "edited 1\ndisk 2\n"), Document(saved, false, "saved\n"),
                      Document("", true, "unnamed\n"), Document(dir.file("gone.txt"), true, "gone\n"),
                      Document("", false, "second unnamed\n")};
    host.Active = Document(modified, true, "edited 1\ndisk 2\n");
    // The menus are filled when the form is made, so the one from SetUp, made while the host had
    // no documents, is replaced.
    Make();
    Show();
    std::vector<std::string> opened, disk;
    for (QAction* a : form->menu_load_document->actions())
        opened.push_back(a->text().toStdString());
    for (QAction* a : form->menu_load_file->actions())
        disk.push_back(a->text().toStdString());
    // Documents without a name are shown by a number of their own, counted over the unnamed ones:
    // the fifth document is [2].
    EXPECT_EQ(opened, (std::vector<std::string>{modified, saved, " [1]", dir.file("gone.txt"), " [2]"}));
    // Loading from disk is offered where it can differ from the open text: the document has to be
    // modified and its file has to exist. saved.txt fails the first, gone.txt the second.
    EXPECT_EQ(disk, std::vector<std::string>{modified});
    EXPECT_TRUE(form->menu_file_loaddocument->isEnabled());
    EXPECT_TRUE(form->menu_file_loadfile->isEnabled());

    form->menu_load_document->actions()[2]->trigger();
    EXPECT_EQ(form->Label_Caption_Left->text(), " [1]");
    // The right side is the active document, which the form loaded by itself, so choosing a left
    // one is enough for a comparison.
    EXPECT_EQ(form->Label_Caption_Right->text().toStdString(), modified);
    EXPECT_EQ(Rows(Left()).front().Text, "unnamed");
    EXPECT_TRUE(form->Compared());

    form->menu_load_file->actions()[0]->trigger();
    EXPECT_EQ(form->Label_Caption_Left->text().toStdString(), modified);
    // The left side now has the file's content and the right one the edited text of the same
    // document, so the first row is a change.
    EXPECT_EQ(Rows(Left()), (std::vector<TRow>{{"disk 1", kChg, 1}, {"disk 2", W, 2}}));
    EXPECT_EQ(Rows(Right()), (std::vector<TRow>{{"edited 1", kChg, 1}, {"disk 2", W, 2}}));
    EXPECT_FALSE(form->Label_Info_Left->text().isEmpty());
    EXPECT_NE(form->Label_Info_Left->text(), "current");
}

// A menu without entries is switched off. An unnamed, unmodified document fills the first menu but
// not the second, since it has no file.
TEST_F(DiffFormTest, EmptyMenusAreDisabled)
{
    EXPECT_FALSE(form->menu_file_loaddocument->isEnabled());
    EXPECT_FALSE(form->menu_file_loadfile->isEnabled());
    host.Documents = {Document("", false, "x")};
    Make();
    EXPECT_TRUE(form->menu_file_loaddocument->isEnabled());
    EXPECT_FALSE(form->menu_file_loadfile->isEnabled());
}

TEST_F(DiffFormTest, OpenFileLoadsTheLeftSide)
{
    bmtest::TempDir dir;
    bmtest::TRecordingDialogs dialogs;
    const std::string text = dir.file("other.txt"), picture = dir.file("photo.JPG");
    bmtest::WriteFileBytes(text, "a\nb\n");
    // The content is plain text on purpose: the name's ending alone makes it an image, in capitals
    // too.
    bmtest::WriteFileBytes(picture, "not really");
    Show();
    form->LoadSide("a\nc\n", "doc", true);
    host.Chosen = picture;
    Click(form->Act_OpenFile);
    EXPECT_EQ(dialogs.Texts, std::vector<std::string>{"You can not merge an image with a text file."});
    EXPECT_EQ(dialogs.LastType, mtInformation);
    // The refusal comes before anything is loaded, so the left pane stays as it was.
    EXPECT_TRUE(Left().Lines().Empty());
    host.Chosen = text;
    Click(form->Act_OpenFile);
    EXPECT_EQ(form->Label_Caption_Left->text().toStdString(), text);
    EXPECT_TRUE(form->Compared());
    // No file chosen, as when the user cancels: the comparison already shown must stay.
    host.Chosen.reset();
    Click(form->Act_OpenFile);
    EXPECT_TRUE(form->Compared());
}

// A Windows-1252 document and its file: each side shows, copies, steps and takes typing as the letters of
// its page (DF 93 is "ß“", two letters, never one UTF-8 character), the character view compares those
// letters, and a merged block goes back as the document's bytes.
TEST_F(DiffFormTest, EachSideShowsAndMergesInItsPage)
{
    bmtest::TempDir dir;
    bmtest::TRecordingDialogs dialogs;
    const std::string file = dir.file("page.html");
    bmtest::WriteFileBytes(file, "a\nGru\xDF\x93 Fu\xDF\x85\nc\n");
    Show();
    // Right and left differ in one byte of row 1, 85 against 93, which are "…" and "“" in this
    // page.
    form->LoadSide("a\nGru\xDF\x85 Fu\xDF\x85\nc\n", file, true, TCodePage::Windows1252);
    form->LoadSideFromFile(file, false, TCodePage::Windows1252);
    ASSERT_TRUE(form->Compared());
    EXPECT_EQ(Left().CodePage(), TCodePage::Windows1252);
    EXPECT_EQ(Right().CodePage(), TCodePage::Windows1252);
    ASSERT_EQ(Left().CaretPos().y(), 1);
    std::vector<std::string> shown;
    for (const TCharView::TCell& cell : form->ImageLineDiff->Cells())
        shown.push_back(form->ImageLineDiff->CellText(cell, true) + "/" + form->ImageLineDiff->CellText(cell, false));
    // The cell texts are UTF-8 whatever the page. There are ten cells for ten letters, and just
    // the fifth has two different halves.
    EXPECT_EQ(shown, (std::vector<std::string>{"G/G", "r/r", "u/u", "\xC3\x9F/\xC3\x9F", "\xE2\x80\x9C/\xE2\x80\xA6", " / ",
                                               "F/F", "u/u", "\xC3\x9F/\xC3\x9F", "\xE2\x80\xA6/\xE2\x80\xA6"}));

    // Offsets count bytes, and in this page a letter is one byte, so 5 covers "Gru" and the two
    // letters after it.
    Left().SetSelection(Left().Lines().LineStart(1), Left().Lines().LineStart(1) + 5);
    Left().CopyToClipboard();
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8("Gru\xC3\x9F\xE2\x80\x9C"));

    // The caret steps a letter a byte; "€" typed is its byte 80, "ő" the page lacks is refused and told.
    FocusPane(Right(), 1);
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(&Right(), Qt::Key_Right);
    // Four steps pass "G", "r", "u" and "ß": DF and the byte after it are not taken together as
    // one character.
    EXPECT_EQ(Right().CaretPos(), QPoint(4, 1));
    for (const char* letter : {"\xE2\x82\xAC", "\xC5\x91"}) {
        // Made by hand with key code 0, so that the letter comes as the event's text alone.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8(letter));
        QApplication::sendEvent(&Right(), &press);
    }
    // The "€" went in at column 4 as the byte 80. The refused letter left nothing behind, not even
    // a replacement character.
    EXPECT_EQ(Right().Lines()[1], "Gru\xDF\x80\x85 Fu\xDF\x85");
    ASSERT_EQ(dialogs.Texts.size(), 1u);
    EXPECT_NE(dialogs.Texts[0].find("U+0151"), std::string::npos) << dialogs.Texts[0];

    FocusPane(Left(), 1);
    Click(form->Act_merge);
    // The merge takes the left row as a whole, so the typed "€" is gone as well.
    EXPECT_EQ(Right().Lines()[1], "Gru\xDF\x93 Fu\xDF\x85");
    QTest::mouseClick(form->BtnOk, Qt::LeftButton);
    EXPECT_EQ(form->ResultText(), "a\nGru\xDF\x93 Fu\xDF\x85\nc\n");
}

// A file in another page than the document's is shown in its own and merged in the document's; a letter
// the document's page lacks keeps the block from being merged.
TEST_F(DiffFormTest, ABlockFromAnotherPageIsWrittenInTheDocumentsPage)
{
    bmtest::TempDir dir;
    bmtest::TRecordingDialogs dialogs;
    const std::string file = dir.file("other.html");
    // The file is UTF-8: row 1 ends in "ß“" with five bytes, and row 3 is the letter "ő", which
    // Windows-1252 does not have.
    bmtest::WriteFileBytes(file, "a\nGru\xC3\x9F\xE2\x80\x9C\nc\n\xC5\x91\n");
    Show();
    form->LoadSide("a\nGruss\nc\nd\n", "doc", true, TCodePage::Windows1252);
    form->LoadSideFromFile(file, false);
    EXPECT_EQ(Left().CodePage(), TCodePage::Utf8);
    FocusPane(Left(), 1);
    Click(form->Act_merge);
    // Rewritten letter by letter: C3 9F becomes DF and E2 80 9C becomes 93. Copied as they are,
    // the bytes would read as five other letters in the document's page.
    EXPECT_EQ(Right().Lines()[1], "Gru\xDF\x93");
    EXPECT_TRUE(dialogs.Texts.empty());
    FocusPane(Left(), 3);
    Click(form->Act_merge);
    // The block is refused as a whole and the row keeps its "d"; the user gets one message, and
    // the result below holds the first merge alone.
    EXPECT_EQ(Right().Lines()[3], "d");
    ASSERT_EQ(dialogs.Texts.size(), 1u);
    QTest::mouseClick(form->BtnOk, Qt::LeftButton);
    EXPECT_EQ(form->ResultText(), "a\nGru\xDF\x93\nc\nd\n");
}

TEST_F(DiffFormTest, SplitterKeepsItsShare)
{
    form->resize(696, 480);
    Show();
    QSplitter& splitter = *form->Splitter;
    QWidget* handle = splitter.handle(1);
    // The handle takes part of the width, so shares are counted from what is left for the two
    // panes.
    const int space = splitter.width() - splitter.handleWidth();
    const QPoint grip(handle->width() / 2, handle->height() / 2);
    const int target = space / 4;
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    // The handle is moved by the difference between the wanted and the present width of the left
    // pane, since mouse positions are relative to the handle.
    QTest::mouseMove(handle, grip + QPoint(target - form->PanelLeft->width(), 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(target - form->PanelLeft->width(), 0));
    ASSERT_NEAR(form->PanelLeft->width(), target, 2);
    EXPECT_NEAR(form->LeftShare(), form->PanelLeft->width() * 100.0 / space, 0.01);
    const double share = form->LeftShare();
    // The share has to hold when the window grows: with 680 pixels for the panes and 170 on the
    // left it is 25 percent, and at 884 the left pane gets 221.
    form->resize(900, 480);
    QApplication::processEvents();
    const int wider = splitter.width() - splitter.handleWidth();
    EXPECT_GT(wider, space);
    EXPECT_NEAR(form->PanelLeft->width(), share * wider / 100, 1);
}

TEST_F(DiffFormTest, PlacementIsRestoredAndKept)
{
    // The first four values are the left, top, right and bottom edges, so the window is 600 wide
    // and 460 high.
    placement = {120, 80, 720, 540, 1, 0, -1, -1, -1, -1};
    Make();
    Show();
    EXPECT_EQ(form->geometry(), QRect(120, 80, 600, 460));
    form->setGeometry(140, 90, 650, 470);
    // Closing with Escape rejects the result but still writes the placement back: 140 + 650 gives
    // the right edge 790, and 90 + 470 the bottom edge 560.
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_EQ(placement.Left, 140);
    EXPECT_EQ(placement.Top, 90);
    EXPECT_EQ(placement.Right, 790);
    EXPECT_EQ(placement.Bottom, 560);

    // A record whose Left is 0 leaves the window where the platform puts it.
    placement = {};
    Make();
    // Set before the window is shown, so the check afterwards tells that the empty record did not
    // change the size.
    form->resize(696, 480);
    Show();
    EXPECT_EQ(form->size(), QSize(696, 480));
}

} // namespace diffform
