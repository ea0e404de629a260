// Painting: pixel probes on the viewport of a shown editor with the caret standing still.
#include "editor_checks.h"
#include "editor/control/quillopane_fonts.h"
#include "editor/control/quillopane_paint.h"
#include "editor/core/lang/qp_settings.h"
#include "editor/core/text/breakpoints.h"
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using edtest::SetStoreText;

namespace {

// The background expected of a disabled editor, beside the text as well as below the last line.
const QColor kSilver(192, 192, 192);

// Unpacks the editor's packed colours, which hold red in the lowest byte: 0x0000FF becomes
// QColor(255, 0, 0) and 0x800000 becomes QColor(0, 0, 128).
QColor Rgb(int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Shows one editor of fixed size and font and turns rows and columns into pixels to probe. The
// tests change the editor's state first and then grab, so a grabbed image stays a picture of the
// moment it was taken and can be compared with a later one.
struct TShownEditor {
    TQuillopane e;

    explicit TShownEditor(const std::string& text, uint32_t extraOptions = 0)
    {
        // Cell() multiplies columns by CharWidth(), which fits only a fixed-pitch font. A test
        // that sets another font has to ask the editor for its pixel positions instead.
        e.setFont(QFont("DejaVu Sans Mono", 10));
        // The extra options are added to the defaults, so a test that needs a default option off
        // has to clear it itself.
        e.SetOptions(e.Options() | extraOptions);
        e.resize(420, 260);
        e.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&e));
        // A blinking caret could differ between two grabs and upset the tests that compare whole
        // pieces of images.
        e.SetCaretBlinking(false);
        SetStoreText(e, text);
    }
    // Grabs the viewport, not the whole widget, so pixel (0, 0) is the top left corner of the
    // first visible row's gutter.
    QImage Grab() { return e.viewport()->grab().toImage(); }
    // The middle of a character cell (0-based row and column of the view).
    QPoint Cell(int row, int column) const
    {
        // Rows count from the top of the view, not of the text. With a character width of 8 and a
        // line height of 16, Cell(1, 3) is TextLeft() + 28 across and 24 down.
        return QPoint(e.TextLeft() + column * e.CharWidth() + e.CharWidth() / 2,
                      row * e.LineHeight() + e.LineHeight() / 2);
    }
    // Paints the viewport anew on every call. Use it for a single probe after a change; several
    // probes of one state should share one Grab().
    QColor At(QPoint p) { return Grab().pixelColor(p); }
    // Gives the characters of row `row` from `from` on token value `token`.
    void Tokens(int row, std::vector<uint8_t> bytes)
    {
        // First and last row are the same, so just this row is set. The values count bytes of the
        // text, not columns: a three-byte character needs three of them, and the closing CR has
        // one too.
        TQP_RowRange rows{row, row};
        e.SetTokenBytes(&rows, bytes.data(), int32_t(bytes.size()));
    }
    // Style entry `style` in these colours, reached by token value `token`.
    void Style(int token, int style, int32_t fore, int32_t back)
    {
        // Two steps lead from text to colour: the token value selects a style index, and the style
        // index selects this entry. The fonts are rebuilt once both are in place.
        TQP_StyleEntry entry;
        entry.ForeColor = fore;
        entry.BackColor = back;
        entry.Used = true;
        e.SettingsInUse().SetTokenStyle(style, entry);
        e.SettingsInUse().SetStyleIndex(token, uint8_t(style));
        e.SettingsInUse().RebuildFonts();
    }
    // A point inside the gutter glyph of a view row: the fill of the glyph's body, away from its edges.
    QPoint GlyphBody(int row, int dx, int dy) const
    {
        // A row taller than the glyph centres it, and a lower row starts it at its top edge. If
        // the line height were 20 and the glyph 14 high, dy 7 in row 1 would be y = 20 + 3 + 7 =
        // 30.
        const int lh = e.LineHeight();
        return QPoint(1 + dx, row * lh + (lh > kGutterGlyphHeight ? (lh - kGutterGlyphHeight) / 2 : 0) + dy);
    }
};

// A full block fills its cell with the text colour; a blank shows the background.
const char* kBlock = "\xE2\x96\x88";

} // namespace

// Blanks are probed for the background and the block for the text colour, since the middle pixel
// of an ordinary letter may hit a stroke or miss it.
TEST(QuillopanePaint, StyleColoursFillTheirCells)
{
    // Seven columns in ten bytes with the CR: the block is column 3 but bytes 3 to 5, so the blank
    // after it is column 4 and byte 6.
    TShownEditor v(std::string("ab ") + kBlock + " cd\r");
    v.Style(5, 7, 0x0000FF, 0x00FFFF); // red on yellow
    // a b blank block(3 bytes) blank c d CR
    v.Tokens(0, {0, 0, 5, 5, 5, 5, 5, 0, 0, 0});
    const QImage img = v.Grab();
    EXPECT_EQ(img.pixelColor(v.Cell(0, 2)), QColor(255, 255, 0));
    EXPECT_EQ(img.pixelColor(v.Cell(0, 3)), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(v.Cell(0, 4)), QColor(255, 255, 0));
    // Past the text the default style's background.
    EXPECT_EQ(img.pixelColor(v.Cell(0, 20)), QColor(255, 255, 255));

    // Without highlighting every run takes the default style.
    v.e.SetOptions(v.e.Options() & ~OptionBit(qpoSyntaxHighlight));
    // The token bytes and the style entry are still set here; only the option keeps them from
    // being used.
    EXPECT_EQ(v.At(v.Cell(0, 2)), QColor(255, 255, 255));
    EXPECT_EQ(v.At(v.Cell(0, 3)), QColor(0, 0, 0));
}

// Looks for long red lines in the row's image, then checks their ends, their number and their
// height within the row.
TEST(QuillopanePaint, UnderlineAndStrikeOutRunUnderTheStyledCellsOnly)
{
    // "x ab  cd x": the middle six cells, blanks included, in red with the style's lines.
    struct Case {
        uint8_t fontStyle;
        bool under, through;
    } cases[] = {{fsUnderline, true, false}, {fsStrikeOut, false, true}, {fsUnderline | fsStrikeOut, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.fontStyle));
        // Each case gets its own editor, so no style or font carries over from the case before.
        TShownEditor v("x ab  cd x\r");
        // Filled in by hand because Style() sets colours only and this test needs the font style
        // as well.
        TQP_StyleEntry entry;
        entry.ForeColor = 0x0000FF;
        entry.BackColor = 0xFFFFFF;
        entry.FontStyle = c.fontStyle;
        entry.Used = true;
        v.e.SettingsInUse().SetTokenStyle(7, entry);
        v.e.SettingsInUse().SetStyleIndex(5, 7);
        v.e.SettingsInUse().RebuildFonts();
        // One value for each of the eleven bytes. The run covers columns 2 to 7, so it should
        // begin at left + 2 * cw and end at left + 8 * cw - 1.
        v.Tokens(0, {0, 0, 5, 5, 5, 5, 5, 5, 0, 0, 0});
        const QImage img = v.Grab();
        const int cw = v.e.CharWidth(), lh = v.e.LineHeight(), left = v.e.TextLeft();
        // Accepts shades near red, because smoothed edges mix the text colour with the white
        // behind it.
        const auto red = [](QColor p) { return p.red() > 160 && p.green() < 100 && p.blue() < 100; };
        // Lines all the way from the run's first cell to its last.
        const std::vector<edtest::TInkLine> lines = edtest::LinesOf(img, QRect(left, 0, 10 * cw, lh), 6 * cw - 1, red);
        // Collects the top y of each stroke, so that a stroke two pixels thick counts once.
        std::vector<int> rows;
        for (const edtest::TInkLine& line : lines) {
            EXPECT_LE(std::abs(line.Left - (left + 2 * cw)), 1) << "at y " << line.Y;
            EXPECT_LE(std::abs(line.Right - (left + 8 * cw - 1)), 1) << "at y " << line.Y;
            // With lines at y 14 and 15 only 14 is kept, as 15 is not above 14 + 1. The stored y
            // does not move on, so a third line at 16 would count as a new stroke.
            if (rows.empty() || line.Y > rows.back() + 1)
                rows.push_back(line.Y);
        }
        // Gives 1, 1 and 2 for the three cases. It has to be an ASSERT, since front() and back()
        // below need a filled vector.
        ASSERT_EQ(rows.size(), size_t(c.under) + size_t(c.through));
        if (c.under) {
            // The height tells the two kinds of line apart: for a line height of 18 the limit is y
            // 12, with the underline below it and the strike-out above.
            EXPECT_GT(rows.back(), lh * 2 / 3) << "under the letters";
        }
        if (c.through) {
            EXPECT_LT(rows.front(), lh * 2 / 3) << "through the letters";
        }
        // Nothing red beside the run.
        const QRect before(left, 0, 2 * cw, lh), after(left + 8 * cw, 0, 2 * cw, lh);
        // With a minimum length of 1, a single red pixel beside the run is enough to fail.
        EXPECT_TRUE(edtest::LinesOf(img, before, 1, red).empty());
        EXPECT_TRUE(edtest::LinesOf(img, after, 1, red).empty());
    }
}

TEST(QuillopanePaint, SelectionColoursAndHideSelection)
{
    // The selection disappears only when hiding is on and the focus is elsewhere; hiding alone or
    // a missing focus alone leaves it visible.
    struct Case {
        bool hide;
        bool focus;
        bool shown;
    } cases[] = {{true, false, false}, {false, false, true}, {true, true, true}};
    for (const Case& c : cases) {
        TShownEditor v(std::string("ab ") + kBlock + " cd\rnext\r");
        v.e.SetSelTextColor(0x00FF00);
        // Dark blue, as the lowest byte is red: the probe below expects QColor(0, 0, 128).
        v.e.SetSelTextBack(0x800000);
        v.e.SetHideSelection(c.hide);
        if (c.focus) {
            // The window has to be active for the editor to hold the focus. If activation fails,
            // the ASSERT ends the whole test, with the cases still to come.
            v.e.activateWindow();
            v.e.setFocus();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&v.e));
        } else {
            // Showing the window may already have given the editor the focus, so it is taken away
            // explicitly.
            v.e.clearFocus();
        }
        v.e.SetSel(1, 9, true); // from b into the blank before c
        const QImage img = v.Grab();
        SCOPED_TRACE(testing::Message() << "hide " << c.hide << " focus " << c.focus);
        // Column 2 is a blank and shows the selection's background; column 3 is the block and
        // shows its text colour.
        EXPECT_EQ(img.pixelColor(v.Cell(0, 2)), c.shown ? QColor(0, 0, 128) : QColor(255, 255, 255));
        EXPECT_EQ(img.pixelColor(v.Cell(0, 3)), c.shown ? QColor(0, 255, 0) : QColor(0, 0, 0));
        // The selection ends inside the row: the rest keeps the default background.
        EXPECT_EQ(img.pixelColor(v.Cell(0, 12)), QColor(255, 255, 255));
    }
}

// A selected line break is shown by filling the row from its text to the right edge, while a row
// in which the selection ends stays plain there.
TEST(QuillopanePaint, SelectionAcrossTheRowEndFillsTheRest)
{
    TShownEditor v("ab\rcd\r");
    // The test does not set the focus, so hiding has to be off for the selection to be painted in
    // any case.
    v.e.SetHideSelection(false);
    v.e.SetSelTextBack(0x800000);
    // Takes in b, the CR and c. Row 0 is therefore selected past its end, and row 1 only up to
    // column 1.
    v.e.SetSel(1, 4, true);
    const QImage img = v.Grab();
    EXPECT_EQ(img.pixelColor(v.Cell(0, 15)), QColor(0, 0, 128));
    EXPECT_EQ(img.pixelColor(v.Cell(1, 15)), QColor(255, 255, 255));
}

TEST(QuillopanePaint, BreakpointRowTakesItsColoursAndGlyph)
{
    TShownEditor v(std::string("one\r ") + kBlock + " two\rthree\r", OptionBit(qpoLineNumbers));
    TQP_Breakpoints& list = v.e.Store().Breakpoints();
    TQP_BreakpointData* bp = list.Add(std::make_unique<TQP_BreakpointData>(1, 0, "", false));
    ASSERT_NE(bp, nullptr);
    const QImage img = v.Grab();
    // Row 1 starts with a blank and then the block, so column 0 gives the background and column 1
    // the text colour.
    EXPECT_EQ(img.pixelColor(v.Cell(1, 0)), Rgb(list.BackColor));
    EXPECT_EQ(img.pixelColor(v.Cell(1, 1)), Rgb(list.ForeColor));
    // The plain breakpoint's glyph is the red disc of the strip.
    EXPECT_EQ(img.pixelColor(v.GlyphBody(1, 7, 7)), QColor(224, 0, 0));
    // The rows around keep the default style.
    EXPECT_EQ(img.pixelColor(v.Cell(0, 5)), QColor(255, 255, 255));
    EXPECT_EQ(img.pixelColor(v.Cell(2, 1)), QColor(255, 255, 255));

    // Selected text on that row swaps the two colours.
    v.e.SetHideSelection(false);
    // "one" and its CR take positions 0 to 3, so position 4 is the blank at the start of the
    // breakpoint row. Being blank, it shows the swapped background.
    v.e.SetSel(4, 5, true);
    EXPECT_EQ(v.At(v.Cell(1, 0)), Rgb(list.ForeColor));
}

TEST(QuillopanePaint, DisabledEditorPaintsSilver)
{
    TShownEditor v("text\r");
    v.e.setEnabled(false);
    const QImage img = v.Grab();
    // The first probe lies to the right of the text and the second below the last line, so the
    // whole area has to change and not just the rows with text.
    EXPECT_EQ(img.pixelColor(v.Cell(0, 10)), kSilver);
    EXPECT_EQ(img.pixelColor(v.Cell(3, 2)), kSilver);
    v.e.setEnabled(true);
    EXPECT_EQ(v.At(v.Cell(0, 10)), QColor(255, 255, 255));
}

TEST(QuillopanePaint, BookmarkGlyphReplacesTheLineNumber)
{
    TShownEditor v("first\rsecond\rthird\r", OptionBit(qpoLineNumbers));
    const QImage before = v.Grab();
    const int lh = v.e.LineHeight();
    // Cuts out one row's gutter without its last two pixels. QImage compares by content, so equal
    // pieces look the same pixel for pixel.
    auto gutterOf = [&](const QImage& img, int row) { return img.copy(0, row * lh, v.e.Gutter() - 2, lh); };
    // Line numbers differ from row to row; the gutter colour stands where no number reaches.
    EXPECT_NE(gutterOf(before, 1), gutterOf(before, 2));
    // Sets bit 3 in the second line's marks directly in the store, without a call to the editor,
    // hence the explicit repaint after it.
    v.e.Store().FirstLine()->Next->Marks |= uint16_t(1u << 3);
    v.e.Repaint();
    const QImage after = v.Grab();
    EXPECT_EQ(after.pixelColor(v.GlyphBody(1, 3, 3)), QColor(0, 160, 160));
    EXPECT_NE(gutterOf(after, 1), gutterOf(before, 1));
    // The mark belongs to one line, so its neighbour must keep its number unchanged.
    EXPECT_EQ(gutterOf(after, 2), gutterOf(before, 2));
    // Without line numbers the other rows' gutters are plain.
    v.e.SetOptions(v.e.Options() & ~OptionBit(qpoLineNumbers));
    const QImage plain = v.Grab();
    EXPECT_EQ(gutterOf(plain, 0), gutterOf(plain, 2));
    // The bookmark does not depend on the line numbers: its glyph stays when they are switched
    // off.
    EXPECT_EQ(plain.pixelColor(v.GlyphBody(1, 3, 3)), QColor(0, 160, 160));
}

// Compares the gutter of a continuation row with the option off and on; the first row of the line
// must look the same both ways.
TEST(QuillopanePaint, ContinuationGlyphOnlyWithItsOption)
{
    TShownEditor v("aaaa bbbb cccc\r");
    v.e.SetOptions(v.e.Options() & ~OptionBit(qpoShowWrapGlyph));
    // Wrapping at column 5 breaks the text after each blank, into "aaaa ", "bbbb " and "cccc". The
    // store counts these rows as lines, which the ASSERT below relies on.
    v.e.SetWrapAtColumn(5);
    v.e.SetWordWrap(true);
    ASSERT_GE(v.e.Store().LineCount(), 2);
    const int lh = v.e.LineHeight();
    auto gutter = [&](const QImage& img, int row) { return img.copy(0, row * lh, v.e.Gutter() - 2, lh); };
    const QImage off = v.Grab();
    v.e.SetOptions(v.e.Options() | OptionBit(qpoShowWrapGlyph));
    const QImage on = v.Grab();
    // Row 4 lies below the text, so its gutter serves as the picture of an empty one.
    EXPECT_EQ(gutter(off, 1), gutter(off, 4));
    EXPECT_NE(gutter(on, 1), gutter(off, 1));
    EXPECT_EQ(gutter(on, 0), gutter(off, 0));
}

TEST(QuillopanePaint, ShowAllCharactersDrawsTabAndLineEndGlyphs)
{
    TShownEditor v("a\tb\r");
    const QImage plain = v.Grab();
    v.e.SetOptions(v.e.Options() | OptionBit(qpoShowAllChars));
    const QImage shown = v.Grab();
    const int cw = v.e.CharWidth(), lh = v.e.LineHeight(), left = v.e.TextLeft();
    // Cuts out whole cells of row 0, so a glyph is noticed wherever in its cells it is drawn.
    auto cells = [&](const QImage& img, int from, int count) { return img.copy(left + from * cw, 0, count * cw, lh); };
    EXPECT_EQ(cells(shown, 0, 1), cells(plain, 0, 1));   // a
    // The TAB reaches from column 1 to the next stop at column 4, which is why b is looked for in
    // cell 4 and the line end in cell 5.
    EXPECT_NE(cells(shown, 1, 3), cells(plain, 1, 3));   // the TAB's cells
    EXPECT_EQ(cells(shown, 4, 1), cells(plain, 4, 1));   // b
    EXPECT_NE(cells(shown, 5, 1), cells(plain, 5, 1));   // the line end
    EXPECT_EQ(cells(shown, 8, 4), cells(plain, 8, 4));   // nothing after it
}

// The handler paints over the row and reports it as handled. If the editor still drew its text
// afterwards, the black blocks would cover the green.
TEST(QuillopanePaint, HandledDrawLineLeavesTextButNotGutter)
{
    TShownEditor v(std::string(kBlock) + kBlock + "\r", OptionBit(qpoLineNumbers));
    const QImage drawn = v.Grab();
    std::vector<TQP_LineDrawData> seen;
    v.e.OnDrawLine = [&](TCustomQuillopane&, TQP_LineDrawData& d) {
        // Keeps a copy of each call's data. The handler may run for several rows and paintings, so
        // only the first entry is checked.
        seen.push_back(d);
        d.DC->fillRect(d.Rect, QColor(0, 128, 0));
        d.Handled = 1;
    };
    v.e.Repaint();
    const QImage handled = v.Grab();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].Version, 1);
    EXPECT_EQ(seen[0].RowStart, 0);
    EXPECT_EQ(seen[0].Text, std::string(kBlock) + kBlock + "\r");
    // The length counts bytes and includes the CR: 3 + 3 + 1 = 7 for two blocks.
    EXPECT_EQ(seen[0].Length, int32_t(seen[0].Text.size()));
    EXPECT_EQ(drawn.pixelColor(v.Cell(0, 0)), QColor(0, 0, 0));
    EXPECT_EQ(handled.pixelColor(v.Cell(0, 0)), QColor(0, 128, 0));
    const int lh = v.e.LineHeight();
    // The gutter is compared at its full width, with the line number in it: handling the text must
    // not suppress or alter it.
    EXPECT_EQ(handled.copy(0, 0, v.e.Gutter(), lh), drawn.copy(0, 0, v.e.Gutter(), lh));
}

TEST(QuillopanePaint, RangeMarkUnderlinesItsCharactersInRed)
{
    TShownEditor v("abcdef ghij\r");
    // Start 2 and length 3 mark the letters c, d and e, in columns 2 to 4.
    v.e.AddMark(2, 3, 0);
    const QImage img = v.Grab();
    const int cw = v.e.CharWidth(), lh = v.e.LineHeight(), left = v.e.TextLeft();
    // Counts pure red pixels in the lowest five pixel rows of row 0, from column fromCol up to but
    // not including toCol.
    auto redIn = [&](int fromCol, int toCol) {
        int red = 0;
        for (int x = left + fromCol * cw; x < left + toCol * cw; ++x)
            for (int y = lh - 5; y < lh; ++y)
                if (img.pixelColor(x, y) == QColor(255, 0, 0))
                    ++red;
        return red;
    };
    EXPECT_GT(redIn(2, 5), 3);
    // Starts at column 6 and leaves column 5 out, so the cell right beside the mark is not tested.
    EXPECT_EQ(redIn(6, 11), 0);

    int drawn = 0;
    v.e.OnDrawMark = [&](TCustomQuillopane&, QPainter&, const QRect& r, TQP_Mark&) {
        ++drawn;
        EXPECT_EQ(r.left(), left + 2 * cw);
        EXPECT_EQ(r.width(), 3 * cw);
        // QRect::bottom() is the last pixel row inside the rectangle. With a line height of 18 it
        // is 16, which leaves row 17 of the line free.
        EXPECT_EQ(r.bottom(), lh - 2);
    };
    v.e.Repaint();
    v.Grab();
    // The repaint and the grab may each call the handler, so the exact number is left open.
    EXPECT_GE(drawn, 1);
}

TEST(QuillopanePaint, CaretIsDrawnAndReportedToInputMethods)
{
    TShownEditor v("abc\rdef\r");
    v.e.activateWindow();
    v.e.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v.e));
    // An empty selection is just the caret. Positions 0 to 3 are "abc" and its CR, so 5 lies
    // between d and e: row 1, column 1.
    v.e.SetSel(5, 5, true);
    const QRect caret = v.e.CaretRect();
    EXPECT_EQ(caret, QRect(v.e.TextLeft() + v.e.CharWidth(), v.e.LineHeight(), 2, v.e.LineHeight()));
    const QRect reported = v.e.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // CaretRect() counts from the viewport, but input methods ask in the widget's coordinates, so
    // the viewport's offset has to be added.
    EXPECT_EQ(reported, caret.translated(v.e.viewport()->pos()));
    const QImage img = v.Grab();
    // Probes both pixel columns of the caret, one near its top and one near its bottom, to cover
    // its full width and height.
    EXPECT_EQ(img.pixelColor(caret.left(), caret.top() + 1), QColor(0, 0, 0));
    EXPECT_EQ(img.pixelColor(caret.left() + 1, caret.bottom() - 1), QColor(0, 0, 0));
    // Overwrite mode with the block caret: as wide as the character under it.
    v.e.SetInsertMode(false);
    v.e.SetOptions(v.e.Options() | OptionBit(qpoBlockOverwriteCursor));
    EXPECT_EQ(v.e.CaretRect().width(), v.e.CharWidth());
}

// Painting may clear its own repaint flag and nothing else. Losing one of the other two would drop
// the record of highlighting still to be done.
TEST(QuillopanePaint, PaintingKeepsTheHighlightingFlags)
{
    TShownEditor v("one\rtwo\r");
    TLineNode* row = v.e.Store().FirstLine();
    // Sets all three flags on the node directly, so that a single painting meets them together.
    row->Flags |= lfRepaint | lfChanged | lfResumeHighlight;
    v.Grab();
    EXPECT_FALSE(row->Flags & lfRepaint);
    EXPECT_TRUE(row->Flags & lfChanged);
    EXPECT_TRUE(row->Flags & lfResumeHighlight);
}

// With a proportional font the place of a character depends on those before it. Painting and hit
// testing have to agree, so the pixels come from CharIndexToPixel() and not from Cell().
TEST(QuillopanePaint, ProportionalTextSitsWhereHitTestingPutsIt)
{
    TShownEditor v(std::string("iiWi ") + kBlock + " m\r");
    v.e.setFont(QFont("DejaVu Sans", 10));
    ASSERT_FALSE(v.e.FixedPitch());
    // The indexes count bytes: "iiWi " takes 0 to 4 and the block 5 to 7, so 8 is the position
    // just after it.
    const int32_t block = v.e.CharIndexToPixel(0, 5);
    const int32_t after = v.e.CharIndexToPixel(0, 8);
    // The block has to be wide enough for its middle to lie clearly inside it.
    ASSERT_GT(after, block + 3);
    const int y = v.e.LineHeight() / 2;
    const QImage img = v.Grab();
    EXPECT_EQ(img.pixelColor((block + after) / 2, y), QColor(0, 0, 0));
    EXPECT_EQ(img.pixelColor(block - 2, y), QColor(255, 255, 255)); // the blank before it
    EXPECT_EQ(img.pixelColor(after + 1, y), QColor(255, 255, 255)); // the blank after it
    // Just left of the middle, index 5 is right whether hit testing takes the character under the
    // pixel or the nearer edge. From 40 to 50, the probe is at 44.
    EXPECT_EQ(v.e.PixelToCharIndex(0, (block + after) / 2 - 1), 5);
}

TEST(QuillopanePaint, GutterBackgroundTilesMoveWithTheText)
{
    // Twenty lines are more than the view holds, so that it can be scrolled down by a row.
    TShownEditor v("1\r2\r3\r4\r5\r6\r7\r8\r9\r10\r11\r12\r13\r14\r15\r16\r17\r18\r19\r20\r");
    const int lh = v.e.LineHeight();
    // One tile holds three rows: red, green, blue.
    QPixmap tile(4, 3 * lh);
    QPainter p(&tile);
    p.fillRect(0, 0, 4, lh, Qt::red);
    p.fillRect(0, lh, 4, lh, Qt::green);
    p.fillRect(0, 2 * lh, 4, lh, Qt::blue);
    // The painter has to finish before the pixmap is handed on; otherwise it would stay active on
    // it until the test ends.
    p.end();
    v.e.SetGutterBackground(tile);
    // The tile is four pixels wide, so x = 5 already falls in its second copy across.
    const QPoint row0(5, lh / 2), row1(5, lh + lh / 2);
    EXPECT_EQ(v.At(row0), QColor(Qt::red));
    EXPECT_EQ(v.At(row1), QColor(Qt::green));
    v.e.SetTopRow(1, true);
    ASSERT_EQ(v.e.TopRow(), 1);
    // The tiles are fixed to the text and not to the window: after scrolling by one row, the green
    // band of row 1 is at the top.
    EXPECT_EQ(v.At(row0), QColor(Qt::green));
    EXPECT_EQ(v.At(row1), QColor(Qt::blue));
    // Without a picture the gutter colour.
    v.e.SetGutterBackground(QPixmap());
    v.e.SetGutterColor(0x00FF00);
    EXPECT_EQ(v.At(row0), QColor(0, 255, 0));
}

TEST(QuillopanePaint, WrappedLinesKeepTheirGutterNumbersThroughEditsAbove)
{
    // The picture of number n: line n of one short row per line, shown on the top row.
    std::string shortLines;
    // Forty lines are well beyond the count reached below, leaving rows underneath so that each
    // number needed can be scrolled to the top.
    for (int n = 1; n <= 40; ++n)
        shortLines += "x\r";
    TShownEditor ref(shortLines, OptionBit(qpoLineNumbers));
    const int lh = ref.e.LineHeight();
    auto gutter = [&](const QImage& img, int row) { return img.copy(0, row * lh, ref.e.Gutter() - 2, lh); };
    // Scrolls the reference editor on every call, so the picture always comes from its top row,
    // whichever number is asked for.
    auto number = [&](int n) {
        ref.e.SetTopRow(n - 1, true);
        return gutter(ref.Grab(), 0);
    };
    // Row 1 of an empty editor without line numbers: what a continuation row's gutter should look
    // like.
    const QImage blank = gutter(TShownEditor("").Grab(), 1);
    // If numbers were not drawn, or all looked alike, the checks below would prove nothing; these
    // two lines rule that out.
    ASSERT_NE(number(1), blank);
    ASSERT_NE(number(1), number(2));

    // Lines of one, two and three rows at wrap column 5.
    std::string text;
    for (int n = 0; n < 12; ++n)
        text += n % 3 == 0 ? "aaaa\r" : n % 3 == 1 ? "aaaa bbbb\r" : "aaaa bbbb cccc\r";
    TShownEditor v(text, OptionBit(qpoLineNumbers));
    // A wrap glyph on the continuation rows would make them differ from the blank picture.
    v.e.SetOptions(v.e.Options() & ~OptionBit(qpoShowWrapGlyph));
    v.e.SetWrapAtColumn(5);
    v.e.SetWordWrap(true);
    // Each visible row against a count of the lines above it; continuation rows show no number.
    auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        v.e.SetTopRow(7, true);
        ASSERT_EQ(v.e.TopRow(), 7);
        const QImage img = v.Grab();
        int line = 1;
        int row = 0;
        // Each node is one row, not one line. The walk starts at the top of the text to count the
        // lines, but compares only the rows that fit whole in the view.
        for (TLineNode* p = v.e.Store().FirstLine(); p && row < 7 + v.e.ClientHeight() / lh; p = p->Next, ++row) {
            if (row >= 7) {
                // A row begins a line if it is the very first or if the row before it ends in a
                // CR; otherwise it continues a wrapped line.
                const bool first = !p->Prev || p->Prev->EndsInCR();
                EXPECT_EQ(gutter(img, row - 7), first ? number(line) : blank) << "row " << row;
            }
            // Raised only after the row has been compared, so the rows of a wrapped line share one
            // number and the next line gets the following one.
            line += p->EndsInCR() ? 1 : 0;
        }
    };
    check("loaded");
    // Two lines inserted at the top, one of them wrapped.
    v.e.SetSel(0, 0, true);
    v.e.SetSelText("new\rnew line\r");
    check("after an insert above");
    // A wrapped line above joined to the next: one line less.
    ASSERT_EQ(v.e.Store().GetText(27, 1), "\r");
    v.e.SetSel(27, 28, true);
    v.e.SetSelText("");
    check("after a join above");
}

namespace {

// A text that ends in a line break has one more, empty line, which gets a number although no text
// row stands there.
TEST(QuillopanePaint, TheEmptyLineAfterAFinalLineBreakIsNumbered)
{
    TShownEditor v("one\rtwo\r", OptionBit(qpoLineNumbers));
    TShownEditor ref("a\rb\rc\rd\r", OptionBit(qpoLineNumbers));
    const int lh = v.e.LineHeight();
    // Both images are cut with the same line height, so the two editors must agree on it.
    ASSERT_EQ(ref.e.LineHeight(), lh);
    auto gutter = [&](const QImage& img, int row) { return img.copy(0, row * lh, v.e.Gutter() - 2, lh); };
    const QImage shown = v.Grab();
    // The reference has text in its third line, so its row 2 shows how a 3 should look.
    EXPECT_EQ(gutter(shown, 2), gutter(ref.Grab(), 2)) << "line 3, on the row below the last one";
    EXPECT_NE(gutter(shown, 2), gutter(shown, 3)) << "and nothing after it";
    // Without the final line break there is no third line.
    TShownEditor open("one\rtwo", OptionBit(qpoLineNumbers));
    // Rows 2 and 3 look the same only if neither has a number.
    EXPECT_EQ(gutter(open.Grab(), 2), gutter(open.Grab(), 3));
}

} // namespace
TEST(QuillopanePaint, AfterPaintingTheHandlerDrawsOnTheCanvas)
{
    TShownEditor v("abc\r");
    int painted = 0;
    v.e.OnAfterPaint = [&](TCustomQuillopane&, QPainter& canvas) {
        ++painted;
        // An ASSERT inside the handler leaves the handler only; the test itself goes on to the
        // checks below.
        ASSERT_TRUE(canvas.isActive());
        canvas.fillRect(QRect(v.e.TextLeft(), 0, 4, 4), Qt::red);
    };
    const QImage img = v.Grab();
    EXPECT_GT(painted, 0);
    // The patch is four pixels wide: offset 1 lies inside it, offset 6 beyond it. Finding red
    // inside also shows that the editor paints nothing over the handler's work.
    EXPECT_EQ(img.pixelColor(v.e.TextLeft() + 1, 1), QColor(Qt::red));
    EXPECT_NE(img.pixelColor(v.e.TextLeft() + 6, 1), QColor(Qt::red)) << "the handler's state stays its own";
}
