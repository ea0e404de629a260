// A PDF read back with poppler: its words with their boxes (pdftotext) and its page count (pdfinfo).
#pragma once
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <vector>

namespace bmtest {

struct TPdfWord {
    int Page = 0;
    double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
    QString Text;
};

struct TPdf {
    double Width = 0, Height = 0; // of the last page
    std::vector<TPdfWord> Words;

    std::vector<TPdfWord> Find(const QString& text, int page = -1) const
    {
        std::vector<TPdfWord> found;
        for (const TPdfWord& w : Words)
            if (w.Text == text && (page < 0 || w.Page == page))
                found.push_back(w);
        return found;
    }
};

// The program's standard output; empty when it fails or takes over 30 s.
inline QString RunTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The words in pdftotext's order for mode ("-bbox" or "-bbox-layout"); pages count from 1.
inline TPdf ReadPdf(const QString& pdf, const QString& mode = QStringLiteral("-bbox-layout"))
{
    TPdf out;
    const QString html = RunTool("pdftotext", {mode, pdf, "-"});
    static const QRegularExpression pageRe(R"re(<page width="([\d.]+)" height="([\d.]+)">)re");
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
            out.Width = p.captured(1).toDouble();
            out.Height = p.captured(2).toDouble();
            at = p.capturedEnd();
        } else {
            out.Words.push_back({page, w.captured(1).toDouble(), w.captured(2).toDouble(), w.captured(3).toDouble(),
                                 w.captured(4).toDouble(), w.captured(5)});
            at = w.capturedEnd();
        }
    }
    return out;
}

// -1 when pdfinfo cannot read the file.
inline int PdfPageCount(const QString& pdf)
{
    static const QRegularExpression pagesRe(R"re(Pages:\s+(\d+))re");
    const auto m = pagesRe.match(RunTool("pdfinfo", {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace bmtest
