// Printing and page rendering: a real PDF read back with pdftotext and pdfinfo, and pages rendered into images.
#include "editor_checks.h"
#include "editor/control/quillopane_paint.h"
#include "editor/control/row_renderer.h"
#include "editor/core/lang/qp_settings.h"
#include "pdf_words.h"
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

using edtest::SetStoreText;

namespace {

using TWord = bmtest::TPdfWord;
using TPdf = bmtest::TPdf;

TPdf ReadWords(const QString& pdf) { return bmtest::ReadPdf(pdf); }

int PageCount(const QString& pdf) { return bmtest::PdfPageCount(pdf); }

// Each row ends in "\r", the separator these tests give the store, so Lines(2) is "line1
// text\rline2 text\r". The blank before "text" keeps the number at the end of a word of its own,
// which lets a search for "line1" tell it from "line10".
std::string Lines(int count, const char* stem = "line")
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += std::string(stem) + std::to_string(i) + " text\r";
    return text;
}

// SetUp configures the printer that QuillopanePrinter() returns by reference, and the tests then
// go two ways: e.Print() writes a PDF at the path in pdf, and Render() draws one page into an
// image of the same size and resolution. The directory is declared first and so is destroyed last,
// after the editor.
struct QuillopanePrint : testing::Test {
    QTemporaryDir dir;
    TQuillopane e;
    QString pdf;

    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test goes on without a
        // directory to print into.
        ASSERT_TRUE(dir.isValid());
        e.setFont(QFont("DejaVu Sans Mono", 10));
        pdf = dir.filePath("out.pdf");
        QPrinter& printer = QuillopanePrinter();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));
        // Page images at this resolution stay small.
        printer.setResolution(300);
        // The PDF checks count in points: 15 mm is 15 / 25.4 * 72, about 42.5. Page images hold
        // the printable area alone, so the same text starts near x = 0 there.
        printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    }
    // Starts from the options now set, so those in neither list keep their value, also from an
    // earlier call in the same test. The off list is applied last: an option named in both ends up
    // cleared.
    void Options(std::initializer_list<TQuillopaneOption> on, std::initializer_list<TQuillopaneOption> off)
    {
        uint32_t word = e.Options();
        for (TQuillopaneOption o : on)
            word |= OptionBit(o);
        for (TQuillopaneOption o : off)
            word &= ~OptionBit(o);
        e.SetOptions(word);
    }
    // A page image at the printer's resolution and size.
    QImage PageImage()
    {
        QPrinter& printer = QuillopanePrinter();
        // width() and height() of a QPrinter cover the area inside the margins, in device pixels,
        // so the image has no margin of its own.
        QImage image(printer.width(), printer.height(), QImage::Format_RGB32);
        // Dots per metre from dots per inch: 300 / 0.0254 rounds to 11811, which Qt turns back
        // into 300 dpi when a painter asks the image for its resolution.
        const int dpm = int(std::lround(printer.resolution() / 0.0254));
        image.setDotsPerMeterX(dpm);
        image.setDotsPerMeterY(dpm);
        // Black, so that a pixel the renderer never touched cannot pass for white paper.
        image.fill(Qt::black);
        return image;
    }
    // Returns what RenderPage does: true while more text follows the given page. The painter is
    // local and ends with the call, so the caller may read or copy the image straight away.
    bool Render(QImage& image, int page)
    {
        QPainter painter(&image);
        return e.RenderPage(painter, image.rect(), page);
    }
};

} // namespace

TEST_F(QuillopanePrint, PdfOfThreePagesWithHeaderFooterAndLineNumbers)
{
    Options({qpoPrintLineNos, qpoPrintFilename, qpoPrintDate, qpoPrintPageNos}, {});
    e.SetPrintTitle("report.txt");
    // Pages as many as the page images say.
    SetStoreText(e, Lines(150));
    QImage image = PageImage();
    int pages = 1;
    // Stops at the last page without counting past it: pages 1 and 2 return true and raise the
    // count to 3, page 3 returns false and leaves it there.
    while (Render(image, pages))
        ++pages;
    ASSERT_EQ(pages, 3) << "the fixture must make three pages";

    e.Print();
    ASSERT_EQ(PageCount(pdf), 3);
    const TPdf doc = ReadWords(pdf);
    ASSERT_GT(doc.Width, 0);
    const double margin = 15 / 25.4 * 72;

    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        // The title at the left of the first line, the date and time (masked) at its right.
        const auto title = doc.Find("report.txt", page);
        ASSERT_EQ(title.size(), 1u);
        EXPECT_NEAR(title[0].X0, margin, 3);
        EXPECT_NEAR(title[0].Y0, margin, 4);
        double rightmost = 0;
        // Words whose tops lie within one point of the title's share its printed row; the largest
        // right edge among them is where the date ends.
        for (const TWord& w : doc.Words)
            if (w.Page == page && std::abs(w.Y0 - title[0].Y0) < 1)
                rightmost = std::max(rightmost, w.X1);
        EXPECT_NEAR(rightmost, doc.Width - margin, 4);
        EXPECT_FALSE(doc.Find("-", page).empty());
        // The page number centred near the bottom.
        const auto number = doc.Find(QString::number(page), page);
        ASSERT_FALSE(number.empty());
        // The last match is taken for the footer, as the same digits may also stand higher up on
        // the page.
        const TWord& n = number.back();
        EXPECT_NEAR((n.X0 + n.X1) / 2, doc.Width / 2, 3);
        // Y grows downwards from the page top. A4 is about 842 points high, so the number must
        // start below roughly 842 - 42.5 - 40 = 759.5.
        EXPECT_GT(n.Y0, doc.Height - margin - 40);
    }
    // Line numbers at the left edge, the text ten columns further; numbering runs on over the pages.
    const auto first = doc.Find("1:", 1);
    const auto line1 = doc.Find("line1", 1);
    // Exactly one match, although rows such as 11 and 21 have numbers that also end in "1:"; the
    // check counts on Find comparing whole words.
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(line1.size(), 1u);
    EXPECT_GT(first[0].X0, margin);
    EXPECT_LT(first[0].X1, line1[0].X0);
    EXPECT_NEAR(first[0].Y0, line1[0].Y0, 1);
    EXPECT_GT(line1[0].Y0, doc.Find("report.txt", 1)[0].Y1 + 10);
    const auto last = doc.Find("150:", 3);
    ASSERT_EQ(last.size(), 1u);
    // Numbers are aligned on their right: "1:" and "150:" end at the same x although their widths
    // differ, which is also why "1:" starts to the right of the margin.
    EXPECT_NEAR(last[0].X1, first[0].X1, 1);
    ASSERT_EQ(doc.Find("line150", 3).size(), 1u);
    // The screen state is back.
    EXPECT_FALSE(e.Printing());
    EXPECT_FALSE(e.SettingsInUse().PrinterFonts());
}

TEST_F(QuillopanePrint, WrappedLineGetsItsNumberOnce)
{
    Options({qpoPrintLineNos, qpoPrintWrap}, {qpoPrintFilename, qpoPrintDate, qpoPrintPageNos});
    std::string longLine;
    for (int i = 0; i < 40; ++i)
        longLine += "word" + std::to_string(i) + " ";
    // The forty words make 10 * 6 + 30 * 7 = 270 characters, too many for one printed row. The
    // short line after them shows that numbering counts lines and not printed rows.
    SetStoreText(e, longLine + "\rshort\r");
    e.Print();
    const TPdf doc = ReadWords(pdf);
    ASSERT_EQ(doc.Find("1:").size(), 1u);
    ASSERT_EQ(doc.Find("2:").size(), 1u);
    const auto w0 = doc.Find("word0"), w39 = doc.Find("word39"), shortWord = doc.Find("short");
    ASSERT_EQ(w0.size(), 1u);
    ASSERT_EQ(w39.size(), 1u);
    EXPECT_GT(w39[0].Y0, w0[0].Y0 + 5);       // the line went on over more printed rows
    EXPECT_NEAR(doc.Find("2:")[0].Y0, shortWord[0].Y0, 1);
    EXPECT_LT(w39[0].X1, doc.Width);
    // Only the page numbers: the text starts at the page top.
    Options({qpoPrintPageNos}, {qpoPrintLineNos});
    // Wrapping is still on, since Options() changed only the options it was given. This print
    // replaces the PDF at the same path; doc was read before it and keeps the first result.
    e.Print();
    const TPdf plain = ReadWords(pdf);
    ASSERT_EQ(plain.Find("word0").size(), 1u);
    EXPECT_NEAR(plain.Find("word0")[0].Y0, 15 / 25.4 * 72, 4);
}

TEST_F(QuillopanePrint, AnUnderlinedStyleIsUnderlinedBelowItsTextOnThePage)
{
    Options({}, {qpoPrintLineNos, qpoPrintFilename, qpoPrintDate, qpoPrintPageNos});
    // Two narrow letters far apart: the line runs from the first to the last, under the blanks.
    SetStoreText(e, "i         i\r");
    TQP_StyleEntry entry = e.SettingsInUse().GetTokenStyle(0);
    // Assignment, not an added flag: underline becomes the only font style of the entry. The entry
    // is a local copy, so it has to be written back before the fonts are rebuilt.
    entry.FontStyle = fsUnderline;
    e.SettingsInUse().SetTokenStyle(0, entry);
    e.SettingsInUse().RebuildFonts();
    const auto dark = [](QColor c) { return c.lightness() < 128; };
    // The line, and the letters' own extent: it must start under the first and end under the last.
    const auto check = [&](const QImage& page) {
        // The extremes start beyond the opposite edges, so a blank page leaves right at -1 and
        // left at the page width, and the check after the loop fails.
        int left = page.width(), right = -1, bottom = -1;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (dark(page.pixelColor(x, y))) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    bottom = std::max(bottom, y);
                }
        // An ASSERT inside the lambda leaves the lambda only, so a failure for the page image does
        // not keep the PDF page from being checked.
        ASSERT_GT(right, left) << "nothing printed";
        // The length asked for is three quarters of the ink's width, 300 pixels for ink from 100
        // to 500. Neither narrow letter can reach that, so only the underline is found.
        const std::vector<edtest::TInkLine> lines = edtest::LinesOf(page, page.rect(), (right - left) * 3 / 4, dark);
        ASSERT_FALSE(lines.empty()) << "no underline";
        for (const edtest::TInkLine& line : lines) {
            EXPECT_LE(line.Left, left + 1);
            // A tenth of the ink's width is allowed at the right: for ink from 100 to 500 the line
            // must reach at least 460.
            EXPECT_GE(line.Right, right - (right - left) / 10) << "the line ends under the last letter";
        }
        EXPECT_EQ(lines.back().Y, bottom) << "below the letters";
    };
    {
        SCOPED_TRACE("a page image");
        QImage page = PageImage();
        Render(page, 1);
        check(page);
    }
    {
        SCOPED_TRACE("a printed PDF page");
        e.Print();
        const QString png = dir.filePath("page");
        // With -singlefile the tool adds no page number to the name, so the result is page.png.
        // This image shows the whole sheet with its margins, which the check allows for by
        // measuring relative to the ink.
        bmtest::RunTool("pdftoppm", {"-r", "100", "-png", "-singlefile", pdf, png});
        QImage page(png + ".png");
        ASSERT_FALSE(page.isNull());
        check(page);
    }
}

TEST_F(QuillopanePrint, ALongTitleKeepsTheHeaderLineUpToTheDate)
{
    // A title reaching past the page's middle, which with the date still fits the line.
    e.SetPrintTitle("/var/www/example.org/wp-includes/class-wp-query.php");
    SetStoreText(e, "text\r");
    const auto dark = [](QColor c) { return c.lightness() < 128; };
    // Both variants set all four print options, so the two pages differ in the date alone and can
    // be compared pixel by pixel.
    const auto page = [&](bool date) {
        if (date)
            Options({qpoPrintFilename, qpoPrintDate}, {qpoPrintLineNos, qpoPrintPageNos});
        else
            Options({qpoPrintFilename}, {qpoPrintDate, qpoPrintLineNos, qpoPrintPageNos});
        QImage image = PageImage();
        Render(image, 1);
        return image;
    };
    const QImage alone = page(false), beside = page(true);
    // The header ends at its rule; the title's ink ends at titleRight.
    const std::vector<edtest::TInkLine> rules = edtest::LinesOf(alone, alone.rect(), alone.width() / 2, dark);
    ASSERT_FALSE(rules.empty());
    const int header = rules.front().Y;
    int titleRight = -1;
    for (int y = 0; y < header; ++y)
        for (int x = 0; x < alone.width(); ++x)
            if (dark(alone.pixelColor(x, y)))
                titleRight = std::max(titleRight, x);
    // Keeps the test meaningful: a title ending before the middle would not show whether a date
    // box starting there covers it. The 300 matches the printer's resolution, so Cell is in the
    // image's pixels.
    ASSERT_GT(titleRight, alone.width() / 2 + 2 * TRowRenderer(e, 300).PrintMetrics().Cell)
        << "the fixture's title must pass the middle";
    // The width is titleRight + 1 because pixel columns count from 0 and the last inked one
    // belongs to the title.
    const QRect title(0, 0, titleRight + 1, header);
    EXPECT_EQ(beside.copy(title), alone.copy(title)) << "the date's box covers none of the title";
    bool stamp = false;
    for (int y = 0; y < header && !stamp; ++y)
        for (int x = titleRight + 1; x < beside.width() && !stamp; ++x)
            stamp = dark(beside.pixelColor(x, y));
    EXPECT_TRUE(stamp) << "the date after the title";
}

TEST_F(QuillopanePrint, PrintSelectionLeavesOutARowItEndsAt)
{
    Options({}, {qpoPrintLineNos, qpoPrintFilename, qpoPrintDate, qpoPrintPageNos});
    SetStoreText(e, Lines(6));
    const int32_t second = e.LineIndex(1), fourth = e.LineIndex(3);
    // Rows are numbered from 0 and "line1 text\r" has 11 characters, so the selection runs from 13
    // to 33. It starts inside "line2", which is still printed whole, and ends at the first
    // character of "line4", of which it holds nothing.
    e.SetSel(second + 2, fourth, false);
    e.PrintSelection();
    const TPdf doc = ReadWords(pdf);
    EXPECT_TRUE(doc.Find("line1").empty());
    EXPECT_EQ(doc.Find("line2").size(), 1u);
    EXPECT_EQ(doc.Find("line3").size(), 1u);
    EXPECT_TRUE(doc.Find("line4").empty());
}

TEST_F(QuillopanePrint, RenderPageTellsWhetherTheTextGoesOn)
{
    Options({qpoPrintFilename, qpoPrintPageNos}, {});
    e.SetPrintTitle("t");
    QImage image = PageImage();
    SetStoreText(e, Lines(3));
    EXPECT_FALSE(Render(image, 1));

    SetStoreText(e, Lines(150));
    EXPECT_TRUE(Render(image, 1));
    EXPECT_TRUE(Render(image, 2));
    EXPECT_FALSE(Render(image, 3));
    // A page past the text: white, no header.
    image.fill(Qt::black);
    EXPECT_FALSE(Render(image, 4));
    QImage white(image.size(), image.format());
    white.fill(Qt::white);
    EXPECT_EQ(image, white);
    // Before the first page there is nothing: nothing is drawn and nothing follows.
    image.fill(Qt::black);
    EXPECT_FALSE(Render(image, 0));
    EXPECT_FALSE(Render(image, -3));
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::black));
    // Into a part of a larger canvas: only that part is drawn.
    QImage big(image.width() + 100, image.height() + 100, QImage::Format_RGB32);
    // A new QImage has Qt's default resolution, so the page's vertical one is carried over by
    // hand.
    big.setDotsPerMeterY(image.dotsPerMeterY());
    big.fill(Qt::black);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter painter(&big);
        EXPECT_TRUE(e.RenderPage(painter, QRect(QPoint(100, 100), image.size()), 1));
    }
    EXPECT_EQ(big.pixelColor(50, 50), QColor(Qt::black));
    EXPECT_EQ(big.pixelColor(100 + 5, 100 + 5), QColor(Qt::white));
}

TEST_F(QuillopanePrint, MonoPrintAndStyleColours)
{
    Options({}, {qpoPrintLineNos, qpoPrintFilename, qpoPrintDate, qpoPrintPageNos});
    SetStoreText(e, "key word\r");
    TQP_StyleEntry keyword;
    keyword.ForeColor = 0x0000FF;
    // The blue component is in the high byte, so this value equals QColor(0, 0, 255) and the
    // 0x0000FF above is red.
    keyword.BackColor = 0xFF0000; // blue background
    keyword.Used = true;
    e.SettingsInUse().SetTokenStyle(3, keyword);
    e.SettingsInUse().SetStyleIndex(9, 3);
    // One byte for each character of "key word\r", its line end included. The four nines cover
    // "key" and the blank after it, and byte 9 was mapped to style 3 above.
    std::vector<uint8_t> tokens = {9, 9, 9, 9, 0, 0, 0, 0, 0};
    TQP_RowRange rows{0, 0};
    e.SetTokenBytes(&rows, tokens.data(), int32_t(tokens.size()));
    QImage image = PageImage();
    // Samples every second pixel of the top left 600 by 200, 30000 in all, where the only row is
    // printed. Only pure blue counts, so blended glyph edges are left out.
    auto blue = [&] {
        int n = 0;
        for (int y = 0; y < 200; y += 2)
            for (int x = 0; x < 600; x += 2)
                if (image.pixelColor(x, y) == QColor(0, 0, 255))
                    ++n;
        return n;
    };
    // Monochrome goes first, on a fresh image, so no blue from a coloured rendering can be left
    // over to be counted.
    e.SetMonoPrint(true);
    Render(image, 1);
    EXPECT_EQ(blue(), 0);
    e.SetMonoPrint(false);
    Render(image, 1);
    EXPECT_GT(blue(), 100);
}

TEST_F(QuillopanePrint, ScreenStateComesBackAfterAnError)
{
    SetStoreText(e, Lines(5));
    const int32_t cell = e.CharWidth(), height = e.LineHeight();
    // The exception leaves from the middle of a page, when printing has already begun, and must
    // reach the caller of both RenderPage and Print. The screen's measures were taken before this.
    e.OnPrintHeaderFooter = [](TCustomQuillopane&, QPainter&, QRect&, bool&) { throw std::runtime_error("stop"); };
    QImage image = PageImage();
    QPainter painter(&image);
    EXPECT_THROW(e.RenderPage(painter, image.rect(), 1), std::runtime_error);
    EXPECT_THROW(e.Print(), std::runtime_error);
    EXPECT_FALSE(e.Printing());
    EXPECT_FALSE(e.SettingsInUse().PrinterFonts());
    EXPECT_EQ(e.CharWidth(), cell);
    EXPECT_EQ(e.LineHeight(), height);
    EXPECT_EQ(e.StyleFont(0).pixelSize(), -1); // a screen font again, sized in points
}

TEST_F(QuillopanePrint, HeaderHandlerGivesTheTextArea)
{
    Options({}, {qpoPrintLineNos});
    SetStoreText(e, Lines(2));
    e.OnPrintHeaderFooter = [](TCustomQuillopane&, QPainter& canvas, QRect& r, bool&) {
        // The y given to drawText is the baseline: 50 pixels below the top of the area, a sixth of
        // an inch at 300 dpi.
        canvas.drawText(r.topLeft() + QPoint(0, 50), "HANDLER");
        r.setTop(r.top() + 600); // two inches down
    };
    e.Print();
    const TPdf doc = ReadWords(pdf);
    ASSERT_EQ(doc.Find("HANDLER").size(), 1u);
    EXPECT_TRUE(doc.Find("report.txt").empty());
    ASSERT_EQ(doc.Find("line1").size(), 1u);
    // The rectangle the handler changed is where the text begins: 600 pixels at 300 dpi are 144
    // points, so the first row is expected near 42.5 + 144 = 186.5.
    EXPECT_NEAR(doc.Find("line1")[0].Y0, 15 / 25.4 * 72 + 144, 4);
}

TEST_F(QuillopanePrint, ShowAllCharactersArePrintedAsTheyAreShown)
{
    // The glyphs of a TAB and a blank (and nothing else) make the difference on the page; no header, whose
    // clock may move between the two pages.
    Options({}, {qpoPrintFilename, qpoPrintDate, qpoPrintPageNos});
    // No line end follows the text, so a mark for one cannot add to the ink.
    SetStoreText(e, "a\tb c");
    const auto ink = [&](bool showAll) {
        uint32_t word = e.Options() & ~OptionBit(qpoShowAllChars);
        e.SetOptions(showAll ? word | OptionBit(qpoShowAllChars) : word);
        QImage image = PageImage();
        Render(image, 1);
        int n = 0;
        // The single row lies in the top tenth of the page, so the rest need not be scanned. Each
        // pixel that is not pure white adds one, faint glyph edges included.
        for (int y = 0; y < image.height() / 10; ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) != QColor(Qt::white).rgb();
        return n;
    };
    const int plain = ink(false);
    EXPECT_GT(plain, 0);
    EXPECT_GT(ink(true), plain);
}

namespace {

// What the screen shows and the state it is drawn from.
struct TScreen {
    QImage Image;
    int32_t Top = 0, Left = 0, Cell = 0, Height = 0, Text = 0, Rows = 0, Columns = 0;
    int Vertical = 0, Horizontal = 0;
    QFont Font;
    bool PrinterFonts = false;
};

// grab() makes the viewport paint itself at the moment of the call, so calling this from a print
// handler exercises the screen's drawing in the middle of a printout.
TScreen Screen(TQuillopane& e)
{
    TScreen s;
    s.Image = e.viewport()->grab().toImage();
    s.Top = e.TopRow();
    s.Left = e.LeftColumn();
    s.Cell = e.CharWidth();
    s.Height = e.LineHeight();
    s.Text = e.TextHeight();
    s.Rows = e.VisibleRows();
    s.Columns = e.VisibleColumns();
    s.Vertical = e.verticalScrollBar()->value();
    s.Horizontal = e.horizontalScrollBar()->value();
    s.Font = e.StyleFont(0);
    s.PrinterFonts = e.SettingsInUse().PrinterFonts();
    return s;
}

void ExpectSameScreen(const TScreen& a, const TScreen& b)
{
    // Compared inside EXPECT_TRUE, so a failure reports the message and not the images; the checks
    // after it still run and show which state differs.
    EXPECT_TRUE(a.Image == b.Image) << "the screen's rendering changed";
    EXPECT_EQ(a.Top, b.Top);
    EXPECT_EQ(a.Left, b.Left);
    EXPECT_EQ(a.Cell, b.Cell);
    EXPECT_EQ(a.Height, b.Height);
    EXPECT_EQ(a.Text, b.Text);
    EXPECT_EQ(a.Rows, b.Rows);
    EXPECT_EQ(a.Columns, b.Columns);
    EXPECT_EQ(a.Vertical, b.Vertical);
    EXPECT_EQ(a.Horizontal, b.Horizontal);
    EXPECT_EQ(a.Font, b.Font);
    EXPECT_EQ(a.PrinterFonts, b.PrinterFonts);
}

} // namespace

TEST_F(QuillopanePrint, PrintoutsLeaveTheScreenAsItWas)
{
    Options({qpoShowGutter, qpoLineNumbers, qpoSyntaxHighlight, qpoPrintLineNos}, {qpoWordWrap});
    SetStoreText(e, Lines(200, "a long line of text that runs past the right edge "));
    e.resize(420, 260);
    e.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
    // A blinking caret could be visible in one grab and hidden in the next, and the images would
    // differ for no other reason.
    e.SetCaretBlinking(false);
    e.SetSel(10, 30, true);
    // Column 3 and row 40 are both away from zero, so a printout that reset the scroll position
    // would be noticed.
    e.ScrollTo(3, 40, true);
    QCoreApplication::processEvents();
    const TScreen before = Screen(e);
    ASSERT_EQ(before.Top, 40);
    ASSERT_EQ(before.Left, 3);

    // While a printout is drawn the screen still paints as before: its fonts and settings are not lent to it.
    std::vector<TScreen> during;
    // Called while pages are being drawn by any of the three ways of printing below. Three screens
    // at most are kept, which limits the number of grabs.
    e.OnPrintHeaderFooter = [&](TCustomQuillopane&, QPainter&, QRect&, bool&) {
        if (during.size() < 3)
            during.push_back(Screen(e));
    };
    e.Print();
    QImage page = PageImage();
    {
        QPainter painter(&page);
        e.RenderPage(painter, page.rect(), 2);
    }
    // Unlike PageImage(), this sheet keeps Qt's default resolution, so the pages are also rendered
    // at a scale other than the printer's.
    QImage sheet(page.size(), QImage::Format_RGB32);
    {
        QPainter painter(&sheet);
        EXPECT_GT(e.RenderPages(painter, sheet.rect(), [](int32_t) {}), 1);
    }
    // Repaints or scrolling that the printouts may have queued take effect before the final
    // comparison.
    QCoreApplication::processEvents();
    // Without a recorded screen the loop below would check nothing and still pass.
    ASSERT_FALSE(during.empty());
    for (const TScreen& s : during)
        ExpectSameScreen(s, before);
    ExpectSameScreen(Screen(e), before);
}
