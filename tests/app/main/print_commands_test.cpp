// The main window's print preview command and the Sizer tab, in the started program.
#include "app/main/main_actions.h"
#include "app/main/print_commands.h"
#include "app/main/sizer_tab.h"
#include "app/printing/preview_printer.h"
#include "main_window.h"
#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>

namespace printcmd {

using mainwin::MainWindowTest;

// P() goes through form, so it may be used once Start has run.
struct PrintCommandsTest : MainWindowTest {
    TPrintCommands& P() { return *form->PrintCommands; }
    // Returns null when the current window is not a text window, which callers check.
    THTMLChildForm* OpenText(const std::string& name, const std::string& bytes)
    {
        form->OpenFile(File(name, bytes));
        return qobject_cast<THTMLChildForm*>(form->MDIArea->currentSubWindow());
    }
};

} // namespace printcmd

using printcmd::PrintCommandsTest;

TEST(SizerText, NumbersBeforeAndAfterTheFirstX)
{
    // What stands before the first x is the width and what follows it the height; a part that is
    // not a number gives 0. "800" has no x and counts as the height. "1024x768x2" leaves "768x2"
    // behind the first x, which is no number, so its height is 0.
    const std::pair<const char*, std::pair<int, int>> cases[] = {
        {"640x480", {640, 480}}, {"x600", {0, 600}}, {"800", {0, 800}}, {"axb", {0, 0}},
        {"1024x768x2", {1024, 0}}, {"", {0, 0}},
    };
    for (const auto& [text, size] : cases)
        EXPECT_EQ(SizerSize(text), size) << text;
}

TEST_F(PrintCommandsTest, SizerGivesTheDocumentWindowThatFrameSizeInTheNormalState)
{
    // An ASSERT that fails inside Start would leave just that function; this stops the test as
    // well.
    ASSERT_NO_FATAL_FAILURE(Start());
    THTMLChildForm* text = OpenText("a.html", "<p>x</p>");
    ASSERT_NE(text, nullptr);
    TSizerTab& tab = *P().TabAssist_Sizer;
    EXPECT_EQ(tab.cb_sizer->currentText(), "640x480");
    const std::pair<const char*, QSize> cases[] = {{"640x480", {640, 480}}, {"700x600", {700, 600}}};
    for (const auto& [entry, size] : cases) {
        // Maximized anew for each entry, so the size can be right only if the window went back to
        // its normal state first.
        text->showMaximized();
        tab.cb_sizer->setEditText(entry);
        QTest::mouseClick(tab.btn_sizer_show1, Qt::LeftButton);
        EXPECT_FALSE(text->isMaximized()) << entry;
        EXPECT_EQ(text->size(), size) << entry;
    }
    tab.cb_sizer->setEditText("x600");
    QTest::mouseClick(tab.btn_sizer_show1, Qt::LeftButton);
    EXPECT_EQ(text->height(), 600);
    // The width read from "x600" is 0, so the window shrinks as far as it can. It was 700 wide
    // before, so a width under 640 shows that it was not simply kept.
    EXPECT_LT(text->width(), 640);
    tab.edit_sizer_x->setValue(820);
    tab.edit_sizer_y->setValue(610);
    QTest::mouseClick(tab.btn_sizer_show2, Qt::LeftButton);
    EXPECT_EQ(text->size(), QSize(820, 610));
    // The two number fields are also remembered in the options.
    EXPECT_EQ(form->ManualOptions->Size_X, 820);
    EXPECT_EQ(form->ManualOptions->Size_Y, 610);
}

TEST_F(PrintCommandsTest, PreviewLaysOutWithThePageSetupMarginsAndViewsAreOneGroup)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    bmtest::TempDir out;
    // A reference to the printer the commands use, so what is set here applies to them; PDF output
    // into a temporary folder needs no real printer.
    QPrinter& printer = TPrintCommands::Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(out.file("p.pdf")));
    printer.setResolution(600);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    std::string lines;
    for (int i = 0; i < 300; ++i)
        lines += "line " + std::to_string(i) + "\n";
    ASSERT_NE(OpenText("a.txt", lines), nullptr);
    P().PageSetup = {1000, 1000, 1000, 1000};
    int shown = 0;
    QRect printable;
    // Stands in for the preview window and reads the page data while the printer object is at
    // hand.
    P().ShowPreview = [&](TPreviewPrinter& p) {
        shown = p.PageCount();
        printable = p.PrintableRect();
    };
    form->Actions->Act_FilePrintPreview->trigger();
    EXPECT_GE(shown, 3);
    // A margin of 1000 comes out as 600 dots at 600 dots per inch, so margins are in thousandths
    // of an inch. Letter is 8.5 inches wide, 5100 dots, which puts the right edge at 4500.
    EXPECT_EQ(printable.topLeft(), QPoint(600, 600));
    EXPECT_EQ(printable.left() + printable.width(), 5100 - 600);

    ASSERT_NE(P().ViewGroup, nullptr);
    EXPECT_TRUE(P().ViewGroup->isExclusive());
    EXPECT_EQ(P().ViewGroup->actions().size(), 3);
    EXPECT_TRUE(P().ViewGroup->actions().contains(form->Actions->Act_View_Source));
}

TEST_F(PrintCommandsTest, DirectPrintTakesTheSelectionAndReportsAJobThatCannotStart)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    bmtest::TempDir out;
    const QString pdf = QString::fromStdString(out.file("direct.pdf"));
    QPrinter& printer = TPrintCommands::Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setResolution(600);
    THTMLChildForm* text = OpenText("a.txt", "alpha\nbravo\ncharlie\ndelta\n");
    ASSERT_NE(text, nullptr);
    // "alpha\n" takes 6 characters and "bravo\ncharlie" 13, so the selection covers just the two
    // middle lines.
    text->SetSelectionStart(6);
    text->SetSelectionLength(13);
    form->Actions->Act_FilePrint->trigger();
    QProcess pdftotext;
    pdftotext.start("pdftotext", {pdf, "-"});
    // Also fails when pdftotext cannot be started, so the tool has to be installed.
    ASSERT_TRUE(pdftotext.waitForFinished(30000));
    const QString printed = QString::fromUtf8(pdftotext.readAllStandardOutput());
    EXPECT_TRUE(printed.contains("bravo")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("charlie"));
    EXPECT_FALSE(printed.contains("alpha"));
    EXPECT_FALSE(printed.contains("delta"));

    // The folder "missing" does not exist, so the output file cannot be made and the job fails at
    // its start.
    printer.setOutputFileName(QString::fromStdString(out.file("missing/direct.pdf")));
    // Cleared so that the count of 1 below stands for this failure alone.
    dialogs.Texts.clear();
    form->Actions->Act_FilePrint->trigger();
    ASSERT_EQ(dialogs.Texts.size(), 1u);
    EXPECT_NE(dialogs.Texts[0].find("could not be printed"), std::string::npos);
}
