// The preview printer's pages printed to a real PDF and read back with pdfinfo and pdftotext.
#include "printing_fixture.h"
#include "editor/control/quillopane_paint.h"
#include <QPdfWriter>
#include <exception>
#include <functional>
#include <map>
#include <string>

using printfix::PageText;
using printfix::PdfPages;
using printfix::PrintFixture;
using printfix::Words;

namespace previewprint {

// A target that makes the copies itself, as a CUPS printer does.
class TCopyingTarget : public TPrintTarget {
public:
    // The writer runs at 600 dpi, the resolution of the fixture's printer, for which the pages
    // given to it are laid out.
    explicit TCopyingTarget(const QString& file) : writer(file) { writer.setResolution(600); }
    QPdfWriter writer;
    int copies = 2;
    // Records each SetCopyCount call, so that a test can see whether the job touched the device's
    // count. QPdfWriter itself makes no copies, so the pages in the file show how many passes the
    // printing code made.
    std::vector<int> setCounts;
    QPagedPaintDevice& Device() override { return writer; }
    int Resolution() const override { return writer.resolution(); }
    int CopyCount() const override { return copies; }
    bool CollateCopies() const override { return true; }
    bool SupportsMultipleCopies() const override { return true; }
    void SetCopyCount(int count) override { setCounts.push_back(count); }
    void PrepareJob(QPageLayout::Orientation, const QString&) override {}
};

} // namespace previewprint

TEST_F(PrintFixture, ThreePagesHoldTheirLinesAndNoEmptyPageFollowsAFullOne)
{
    const int perPage = LinesPerPage();
    ASSERT_GT(perPage, 20);
    TPreviewPrinter p(&printer);
    // Two full pages and five lines on a third. With 50 lines to a page that is 105 lines.
    ASSERT_EQ(Paginate(p, 2 * perPage + 5), 3);
    QString error;
    TPrinterTarget target(printer);
    ASSERT_TRUE(p.PrintPages(target, 0, 2, &error)) << error.toStdString();
    EXPECT_EQ(PdfPages(pdf), 3);
    // Page 2 must start right after the last line of page 1 and end full: with 50 lines to a page
    // it holds w51 to w100. A line lost or printed twice at a page break would shift these words.
    const QStringList second = PageText(pdf, 2, 2);
    ASSERT_FALSE(second.isEmpty());
    EXPECT_EQ(second.first(), QString("w%1").arg(perPage + 1));
    EXPECT_EQ(second.last(), QString("w%1").arg(2 * perPage));
    EXPECT_EQ(PageText(pdf, 3, 3).last(), QString("w%1").arg(2 * perPage + 5));
    // A text ending on the page boundary.
    EXPECT_EQ(Paginate(p, 2 * perPage), 2);
}

TEST_F(PrintFixture, CopiesOfARangeInOneJobCollatedOrNot)
{
    const int perPage = LinesPerPage();
    const QString first2 = QString("w%1").arg(perPage + 1), first3 = QString("w%1").arg(2 * perPage + 1);
    struct TCase {
        bool collate;
        std::vector<QString> pages;
    };
    // Both cases print pages 2 and 3 twice. Collated copies repeat the whole range (2, 3, 2, 3),
    // uncollated ones repeat each page before the next (2, 2, 3, 3).
    for (const TCase& c : {TCase{true, {first2, first3, first2, first3}}, TCase{false, {first2, first2, first3, first3}}}) {
        TPreviewPrinter p(&printer);
        ASSERT_EQ(Paginate(p, 2 * perPage + 3), 3);
        printer.setCopyCount(2);
        printer.setCollateCopies(c.collate);
        printer.setPrintRange(QPrinter::PageRange);
        // QPrinter counts pages from 1, while PrintPages counts from 0, so this range would be 1
        // to 2 there.
        printer.setFromTo(2, 3);
        QString error;
        ASSERT_TRUE(p.PrintChosen(printer, &error)) << error.toStdString();
        // Two pages times two copies. The count is asserted first because the loop below reads
        // four pages by number.
        ASSERT_EQ(PdfPages(pdf), 4) << "collate " << c.collate;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(PageText(pdf, i + 1, i + 1).value(0), c.pages[size_t(i)]) << "collate " << c.collate << " page " << i;
        // Whoever makes the copies, the job must leave the caller's copy count on the printer as
        // it was.
        EXPECT_EQ(printer.copyCount(), 2);
    }
}

TEST_F(PrintFixture, ATargetThatCopiesGetsOnePassAtItsCount)
{
    const int perPage = LinesPerPage();
    TPreviewPrinter p(&printer);
    ASSERT_EQ(Paginate(p, 2 * perPage + 3), 3);
    const QString file = dir.filePath("copies.pdf");
    {
        // The inner scope destroys the writer before the PDF is read, so the file is closed by
        // then.
        previewprint::TCopyingTarget target(file);
        QString error;
        ASSERT_TRUE(p.PrintPages(target, 1, 2, &error));
        // The target already reports two copies, so its count must not be set again.
        EXPECT_TRUE(target.setCounts.empty());
    }
    // Pages 1 and 2 once each. Four pages would mean that the copies were made here as well and
    // that a copying device would deliver them twice over.
    EXPECT_EQ(PdfPages(file), 2);
}

TEST_F(PrintFixture, OneInchMarginsPlaceTheFirstWordAndTenPointLinesStayTenPointsHigh)
{
    TPreviewPrinter p(&printer);
    EXPECT_EQ(Paginate(p, 10), 1);
    QString error;
    TPrinterTarget target(printer);
    ASSERT_TRUE(p.PrintPages(target, 0, 0, &error));
    const std::vector<printfix::TWord> words = Words(pdf);
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(words[0].Text, "w1");
    // pdftotext gives boxes in points from the top left corner, 72 to the inch, so a one-inch
    // margin puts the word at 72.
    EXPECT_NEAR(words[0].X0, 72.0, 1.0);
    EXPECT_NEAR(words[0].Y0, 72.0, 2.0);
    const double height = words[0].Y1 - words[0].Y0;
    // The fixture's font is 10 points. A size scaled by the wrong resolution would fall far
    // outside 10 to 12.
    EXPECT_GE(height, 10.0);
    EXPECT_LE(height, 12.0);
}

TEST_F(PrintFixture, PrintableRectangleKeepsTheMarginsInPrinterPixels)
{
    TPreviewPrinter p(&printer);
    EXPECT_EQ(p.DpiX(), 600);
    // Letter is 8.5 by 11 inches: 8.5 * 600 = 5100 and 11 * 600 = 6600. The size is that of the
    // whole sheet, margins included.
    EXPECT_EQ(p.PageWidth(), 5100);
    EXPECT_EQ(p.PageHeight(), 6600);
    const QRect r = p.PrintableRect();
    EXPECT_EQ(r.topLeft(), QPoint(600, 600));
    // Left plus width is used because QRect::right() is one pixel less than the real edge.
    EXPECT_EQ(r.left() + r.width(), 5100 - 600);
    EXPECT_EQ(r.top() + r.height(), 6600 - 600);
    // 2.54 cm is one inch, hence 600 pixels at 600 dpi.
    p.SetUnits(unCentimeters);
    EXPECT_EQ(p.UnitsToPixelsX(2.54), 600);
    // A landscape printer stays landscape.
    printer.setPageOrientation(QPageLayout::Landscape);
    TPreviewPrinter wide(&printer);
    // The sheet is turned, so the width and height checked above change places.
    EXPECT_EQ(wide.Orientation, QPageLayout::Landscape);
    EXPECT_EQ(wide.PageWidth(), 6600);
    EXPECT_EQ(wide.PageHeight(), 5100);
}

TEST_F(PrintFixture, ADirectPrintOfASelectionHoldsOnlyIt)
{
    // The editor's own job on the program's printer.
    QPrinter& own = QuillopanePrinter();
    // This printer is shared by the whole program, so the job's format, file and resolution are
    // set here instead of relying on what an earlier job left.
    own.setOutputFormat(QPrinter::PdfFormat);
    own.setOutputFileName(pdf);
    own.setResolution(600);
    Load(printfix::NumberedLines(30));
    // Offsets count the \r line ends too: four lines of two letters and a \r make 12, so the
    // selection starts at w5. Its length is 8, three words and the two breaks between them.
    editor.SetSelStart(int32_t(std::string("w1\rw2\rw3\rw4\r").size()));
    editor.SetSelLength(int32_t(std::string("w5\rw6\rw7").size()));
    editor.PrintSelection();
    EXPECT_EQ(PageText(pdf, 1, 1), QStringList({"w5", "w6", "w7"}));
}

TEST_F(PrintFixture, ADirectPrintKeepsItsMarginsAndOrientationAfterAPrintFromThePreview)
{
    // The preview prints on the program's own printer, the one the editor's direct print uses.
    QPrinter& own = QuillopanePrinter();
    own.setOutputFormat(QPrinter::PdfFormat);
    own.setResolution(600);
    own.setPageSize(QPageSize(QPageSize::Letter));
    own.setPageOrientation(QPageLayout::Portrait);
    own.setFullPage(false);
    own.setPageMargins(QMarginsF(72, 72, 72, 72), QPageLayout::Point);
    Load(printfix::NumberedLines(5));
    // Prints through the editor and returns the word boxes. It sets nothing but the file name, so
    // any other setting changed by the preview's job would show in the result.
    const auto directPrint = [&](const QString& file) {
        own.setOutputFileName(file);
        editor.Print();
        return bmtest::ReadPdf(file, QStringLiteral("-bbox"));
    };
    // The baseline is taken before the preview touches the printer.
    const bmtest::TPdf before = directPrint(dir.filePath("before.pdf"));

    TPreviewPrinter p(&own);
    // Orientation and margins both differ from the printer's own, so either one leaking into the
    // later direct print would be noticed. They are set before PrintEditor, which lays out the
    // pages.
    p.Orientation = QPageLayout::Landscape;
    p.TextOptions.MarginLeft = p.TextOptions.MarginTop = 2.0;
    p.PrintEditor(editor);
    own.setOutputFileName(dir.filePath("preview.pdf"));
    own.setDocName("own title");
    QString error;
    ASSERT_TRUE(p.PrintChosen(own, &error)) << error.toStdString();
    // The job must leave the caller's title and portrait layout on the printer, although its own
    // pages were landscape.
    EXPECT_EQ(own.docName(), "own title");
    EXPECT_EQ(own.pageLayout().orientation(), QPageLayout::Portrait);
    const bmtest::TPdf preview = bmtest::ReadPdf(dir.filePath("preview.pdf"), QStringLiteral("-bbox"));
    ASSERT_FALSE(preview.Words.empty());
    EXPECT_GT(preview.Width, preview.Height);
    // The two-inch margin set above is 2 * 72 = 144 points.
    EXPECT_NEAR(preview.Words[0].X0, 144.0, 1.0);

    const bmtest::TPdf after = directPrint(dir.filePath("after.pdf"));
    ASSERT_FALSE(before.Words.empty());
    ASSERT_FALSE(after.Words.empty());
    EXPECT_NEAR(before.Words[0].X0, 72.0, 1.0);
    EXPECT_NEAR(before.Words[0].Y0, 72.0, 2.0);
    // Compared with the baseline more tightly than the baseline with the nominal margin, since the
    // same settings should give the same place.
    EXPECT_NEAR(after.Words[0].X0, before.Words[0].X0, 0.5);
    EXPECT_NEAR(after.Words[0].Y0, before.Words[0].Y0, 0.5);
    EXPECT_DOUBLE_EQ(after.Width, before.Width);
    EXPECT_DOUBLE_EQ(after.Height, before.Height);
    EXPECT_FALSE(own.fullPage());
}

TEST_F(PrintFixture, AJobThatCannotStartIsReported)
{
    TPreviewPrinter p(&printer);
    Paginate(p, 3);
    // The folder does not exist, so the PDF cannot be opened. The pages are laid out before this,
    // which leaves the start of the job as the step that fails.
    printer.setOutputFileName(dir.filePath("missing/folder/out.pdf"));
    QString error;
    TPrinterTarget target(printer);
    EXPECT_FALSE(p.PrintPages(target, 0, 0, &error));
    EXPECT_FALSE(error.isEmpty());
}

// Without a printer to print on, a print fails; the program's printer must still take the next job, say
// one to a PDF file, whichever way each of the two is printed.
TEST_F(PrintFixture, AFailedPrintLeavesTheProgramsPrinterUsable)
{
    QPrinter& own = QuillopanePrinter();
    Load(printfix::NumberedLines(3));
    TPreviewPrinter preview(&own);
    preview.PrintEditor(editor);
    // True when the job started; the editor's direct print raises when it cannot.
    const std::map<std::string, std::function<bool()>> prints = {
        {"direct", [&] {
             // The exception is turned into false so that both ways of printing answer alike and
             // can be paired freely below.
             try {
                 editor.Print();
                 return true;
             } catch (const std::exception&) {
                 return false;
             }
         }},
        {"preview", [&] {
             QString error;
             return preview.PrintChosen(own, &error);
         }},
    };
    for (const char* failing : {"direct", "preview"})
        for (const char* next : {"direct", "preview"}) {
            SCOPED_TRACE(std::string(failing) + " then " + next);
            own.setOutputFormat(QPrinter::PdfFormat);
            // An empty file name turns off printing to a file, and with an unknown printer name
            // the job has nowhere to go.
            own.setOutputFileName(QString());
            own.setPrinterName(QStringLiteral("no-such-printer"));
            EXPECT_FALSE(prints.at(failing)());
            // QPrinter refuses changes to its settings while active, so a failed job that left it
            // active would block the set-up of the next one.
            EXPECT_NE(own.printerState(), QPrinter::Active);
            const QString file = dir.filePath(QString("%1-%2.pdf").arg(failing, next));
            own.setPrinterName(QString());
            own.setOutputFileName(file);
            EXPECT_EQ(own.outputFileName(), file) << "the printer takes settings again";
            ASSERT_TRUE(prints.at(next)());
            EXPECT_EQ(printfix::PageText(file, 1, 1), QStringList({"w1", "w2", "w3"}));
        }
    // The printer outlives this test but the temporary folder does not, so the file name is
    // cleared for later jobs.
    own.setOutputFileName(QString());
}

TEST(PrintJobOrder, CopiesFollowCollationOrTheDevice)
{
    // The arguments are first page, last page, copies, collation, and whether the device makes the
    // copies.
    EXPECT_EQ(JobPageOrder(1, 2, 2, true, false), (std::vector<int>{1, 2, 1, 2}));
    EXPECT_EQ(JobPageOrder(1, 2, 2, false, false), (std::vector<int>{1, 1, 2, 2}));
    // Three copies on a device that copies still give one pass, 1 and 2, in spite of the count.
    EXPECT_EQ(JobPageOrder(1, 2, 3, true, true), (std::vector<int>{1, 2}));
    // A copy count of 0 still prints the page once.
    EXPECT_EQ(JobPageOrder(0, 0, 0, false, false), (std::vector<int>{0}));
}
