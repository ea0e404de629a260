// An editor with numbered lines, paginated for a Letter PDF at 600 dpi, and the PDF read back with poppler.
#pragma once
#include "app/printing/preview_printer.h"
#include "editor/control/quillopane.h"
#include "editor/core/base/quillopane_options.h"
#include "platform/streams.h"
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace printfix {

struct TWord {
    int Page = 0;
    double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
    QString Text;
};

inline QString Run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline std::vector<TWord> Words(const QString& pdf)
{
    std::vector<TWord> out;
    const QString html = Run("pdftotext", {"-bbox", pdf, "-"});
    static const QRegularExpression pageRe(R"re(<page width=)re");
    static const QRegularExpression wordRe(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    int page = 0;
    qsizetype at = 0;
    for (;;) {
        const auto p = pageRe.match(html, at);
        const auto w = wordRe.match(html, at);
        if (!p.hasMatch() && !w.hasMatch())
            break;
        if (p.hasMatch() && (!w.hasMatch() || p.capturedStart() < w.capturedStart())) {
            ++page;
            at = p.capturedEnd();
        } else {
            out.push_back({page, w.captured(1).toDouble(), w.captured(2).toDouble(), w.captured(3).toDouble(),
                           w.captured(4).toDouble(), w.captured(5)});
            at = w.capturedEnd();
        }
    }
    return out;
}

inline int PdfPages(const QString& pdf)
{
    static const QRegularExpression pagesRe(R"re(Pages:\s+(\d+))re");
    const auto m = pagesRe.match(Run("pdfinfo", {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The words of pages first..last, as pdftotext -f/-l gives them.
inline QStringList PageText(const QString& pdf, int first, int last)
{
    return Run("pdftotext", {"-f", QString::number(first), "-l", QString::number(last), pdf, "-"})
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
