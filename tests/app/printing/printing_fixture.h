// An editor with numbered lines, paginated for a Letter PDF at 600 dpi, and the PDF read back with poppler.
#pragma once
#include "app/printing/preview_printer.h"
#include "editor/control/quillopane.h"
#include "editor/core/base/quillopane_options.h"
#include "platform/streams.h"
#include "pdf_words.h"
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace printfix {

using TWord = bmtest::TPdfWord;

inline std::vector<TWord> Words(const QString& pdf) { return bmtest::ReadPdf(pdf, QStringLiteral("-bbox")).Words; }

inline int PdfPages(const QString& pdf) { return bmtest::PdfPageCount(pdf); }

// The words of pages first..last, as pdftotext -f/-l gives them.
inline QStringList PageText(const QString& pdf, int first, int last)
{
    return bmtest::RunTool("pdftotext", {"-f", QString::number(first), "-l", QString::number(last), pdf, "-"})
        .split(QRegularExpression(R"(\s+)"), Qt::SkipEmptyParts);
}

inline std::string NumberedLines(int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "w" + std::to_string(i) + (i < count ? "\r" : "");
    return text;
}

struct PrintFixture : testing::Test {
    QTemporaryDir dir;
    TQuillopane editor;
    QPrinter printer{QPrinter::HighResolution};
    QString pdf;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        editor.setFont(QFont("DejaVu Sans Mono", 10));
        uint32_t options = editor.Options();
        for (TQuillopaneOption o : {qpoPrintFilename, qpoPrintDate, qpoPrintPageNos, qpoPrintLineNos})
            options &= ~OptionBit(o);
        editor.SetOptions(options);
        pdf = dir.filePath("out.pdf");
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setResolution(600);
        printer.setPageSize(QPageSize(QPageSize::Letter));
    }
    void Load(const std::string& text)
    {
        TMemoryStream stream(text);
        editor.LoadFromStream(stream);
    }
    int Paginate(TPreviewPrinter& p, int lines)
    {
        Load(NumberedLines(lines));
        p.PrintEditor(editor);
        return p.PageCount();
    }
    // The lines a page holds: one less than the fewest lines that make two pages.
    int LinesPerPage()
    {
        TPreviewPrinter p(&printer);
        int low = 1, high = 400; // one page at low, two at high
        while (high - low > 1) {
            const int mid = (low + high) / 2;
            (Paginate(p, mid) >= 2 ? high : low) = mid;
        }
        return low;
    }
};

} // namespace printfix
