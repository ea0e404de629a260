// Printing and page rendering: each printout draws through a row renderer of its own with printer fonts, so
// the screen's fonts, metrics and settings stay as they are.
#include "editor/control/quillopane.h"
#include "editor/control/quillopane_paint.h"
#include "editor/control/row_renderer.h"
#include "editor/core/base/quillopane_errors.h"
#include "editor/core/text/text_store.h"
#include "platform/codepage.h"
#include <QCoreApplication>
#include <QPainter>
#include <QPrintEngine>
#include <QPrinter>
#include <QVariant>
#include <algorithm>
#include <memory>

namespace {

// The program's printer lives as long as the application.
class TPrinterHolder : public QObject {
public:
    explicit TPrinterHolder(QObject* parent) : QObject(parent), Printer(QPrinter::HighResolution) {}
    QPrinter Printer;
};

// The rows holding the selection, 1-based; a selection that ends where a row starts leaves that row out.
void SelectedRows(const TTextStore& store, const TQP_SelectionPair& sel, TRowRenderer::TRequest& request)
{
    const int32_t a = std::min(sel.Anchor, sel.Caret), b = std::max(sel.Anchor, sel.Caret);
    const int32_t first = store.RowFromChar(a);
    int32_t last = store.RowFromChar(b);
    if (last > first && store.RowStart(last) == b)
        --last;
    request.LinesOnly = true;
    request.First = first + 1;
    request.Last = last + 1;
}

// The key under which Qt's CUPS support keeps the job options of the print dialog.
constexpr auto kCupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

int DeviceDpi(const QPainter& canvas) { return canvas.device() ? canvas.device()->logicalDpiY() : 96; }

} // namespace

QPrinter& QuillopanePrinter()
{
    static TPrinterHolder* holder = new TPrinterHolder(QCoreApplication::instance());
    return holder->Printer;
}

std::unique_ptr<QPrinter> PrinterForJob(const QPrinter& printer)
{
    auto job = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // The printer first: a change of printer sets its own defaults.
    job->setPrinterName(printer.printerName());
    job->setOutputFormat(printer.outputFormat());
    job->setOutputFileName(printer.outputFileName());
    job->setResolution(printer.resolution());
    job->setFullPage(printer.fullPage());
    job->setPageLayout(printer.pageLayout());
    job->setCopyCount(printer.copyCount());
    job->setCollateCopies(printer.collateCopies());
    job->setColorMode(printer.colorMode());
    job->setDuplex(printer.duplex());
    job->setPageOrder(printer.pageOrder());
    job->setPaperSource(printer.paperSource());
    job->setFontEmbeddingEnabled(printer.fontEmbeddingEnabled());
    job->setDocName(printer.docName());
    job->setCreator(printer.creator());
    job->setPdfVersion(printer.pdfVersion());
    job->setPrintRange(printer.printRange());
    job->setFromTo(printer.fromPage(), printer.toPage());
    if (QPrintEngine* from = printer.printEngine())
        if (const QVariant options = from->property(kCupsOptions); options.isValid())
            job->printEngine()->setProperty(kCupsOptions, options);
    return job;
}

// ---- jobs ----

void TCustomQuillopane::Print() { RunPrintJob(false); }

void TCustomQuillopane::PrintSelection() { RunPrintJob(true); }

void TCustomQuillopane::RunPrintJob(bool selection)
{
    const std::unique_ptr<QPrinter> job = PrinterForJob(QuillopanePrinter());
    QPrinter& printer = *job;
    printer.setDocName(BytesToQString(printTitle_));
    TRowRenderer::TRequest request;
    request.Printer = &printer;
    if (selection)
        SelectedRows(*doc_, GetSel(), request);
    TPrintScope printing(printJobs_);
    TRowRenderer renderer(*this, printer.resolution());
    QPainter painter;
    if (!painter.begin(&printer))
        throw EQuillopane("The printer could not start the print job");
    request.Canvas = &painter;
    request.Rect = QRect(0, 0, printer.width(), printer.height());
    renderer.RenderPrint(request);
    painter.end();
}

bool TCustomQuillopane::RenderPage(QPainter& canvas, const QRect& rect, int32_t page, bool linesOnly)
{
    // Pages count from 1: there is nothing to draw before the first.
    if (page < 1)
        return false;
    TRowRenderer::TRequest request;
    request.ForeignCanvas = true;
    request.Canvas = &canvas;
    request.Rect = QRect(0, 0, rect.width(), rect.height());
    request.Page = page;
    if (linesOnly)
        SelectedRows(*doc_, GetSel(), request);
    TPrintScope printing(printJobs_);
    TRowRenderer renderer(*this, DeviceDpi(canvas));
    renderer.RenderPageAt(rect.topLeft(), request);
    return doc_->TextLength() > 0 && request.PageCounter != -1;
}

int32_t TCustomQuillopane::RenderPages(QPainter& canvas, const QRect& rect,
                                       const std::function<void(int32_t page)>& newPage)
{
    TRowRenderer::TRequest request;
    request.Canvas = &canvas;
    request.Rect = QRect(0, 0, rect.width(), rect.height());
    // Each new page's canvas is moved to the rect again.
    request.NewCanvasPage = [&](int32_t page) {
        newPage(page);
        canvas.translate(rect.topLeft());
    };
    TPrintScope printing(printJobs_);
    TRowRenderer renderer(*this, DeviceDpi(canvas));
    canvas.translate(rect.topLeft());
    TRowRenderer::PreparePageCanvas(canvas, request.Rect);
    renderer.RenderPrint(request);
    return request.PageCounter;
}
