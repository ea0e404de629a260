/*
 * Paginates a printout into recorded pages and plays chosen pages onto a print target. BeginDoc
 * opens the first page, drawing goes through Canvas, NewPage closes one page and opens the next,
 * and EndDoc finishes; one painter, canvas_, moves from page to page. Page size and resolution
 * come from the reference printer, or from the screen without one, and are read again for each
 * page. Printing goes from Print through PrintChosen to PrintPages, which sets up a job on the
 * target, plays the pages in job order and gives the target back.
 */
#include "preview_printer.h"
#include "platform/codepage.h"
#include "editor/control/quillopane.h"
#include "editor/control/quillopane_paint.h"
#include "settings/phrase_lookup.h"
#include <QGuiApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <cassert>
#include <cmath>

// Defined here, where QPrinter is complete, as the unique_ptr to the job's printer needs it.
TPrinterTarget::~TPrinterTarget() = default;
// This and the methods below go through Printer(), which is the job's own printer between
// PrepareJob and FinishJob. A copy count set during a job therefore doesn't touch the program's
// printer.
QPagedPaintDevice& TPrinterTarget::Device() { return Printer(); }
int TPrinterTarget::Resolution() const { return Printer().resolution(); }
int TPrinterTarget::CopyCount() const { return Printer().copyCount(); }
bool TPrinterTarget::CollateCopies() const { return Printer().collateCopies(); }
bool TPrinterTarget::SupportsMultipleCopies() const { return Printer().supportsMultipleCopies(); }
void TPrinterTarget::SetCopyCount(int count) { Printer().setCopyCount(count); }

void TPrinterTarget::PrepareJob(QPageLayout::Orientation orientation, const QString& title)
{
    job_ = PrinterForJob(printer_);
    job_->setPageOrientation(orientation);
    job_->setDocName(title);
    // Recorded pages cover the whole sheet, margins included, so the origin must be the corner of
    // the paper and not that of the printable area.
    job_->setFullPage(true);
}

void TPrinterTarget::FinishJob() { job_.reset(); }

// For pages 0 to 1 in two copies this gives 0, 1, 0, 1 collated and 0, 0, 1, 1 otherwise. When the
// device copies by itself it is just 0, 1. A copy count below 1 counts as one.
std::vector<int> JobPageOrder(int first, int last, int copies, bool collate, bool deviceCopies)
{
    std::vector<int> order;
    const int n = deviceCopies ? 1 : std::max(1, copies);
    if (collate)
        for (int c = 0; c < n; ++c)
            for (int p = first; p <= last; ++p)
                order.push_back(p);
    else
        for (int p = first; p <= last; ++p)
            for (int c = 0; c < n; ++c)
                order.push_back(p);
    return order;
}

TPreviewPrinter::TPreviewPrinter(QPrinter* printer) : printer_(printer)
{
    // The printer's own orientation until it is set otherwise.
    if (printer_)
        Orientation = printer_->pageLayout().orientation();
    ReadDevice();
}

TPreviewPrinter::~TPreviewPrinter()
{
    // A painter has to end while the page it draws on still exists.
    if (canvas_.isActive())
        canvas_.end();
}

void TPreviewPrinter::SetUnits(TUnits units)
{
    units_ = units;
    factor_ = units == unCentimeters ? 2.54 : 1.0;
}

int TPreviewPrinter::UnitsToPixelsX(double value) const { return int(std::lround(dpiX_ * value / factor_)); }
int TPreviewPrinter::UnitsToPixelsY(double value) const { return int(std::lround(dpiY_ * value / factor_)); }

// Sets resolution, page size and unprintable border together. A printer whose paper has no width
// is treated like a missing one.
void TPreviewPrinter::ReadDevice()
{
    if (printer_) {
        // Read from a copy: the program's printer keeps its own orientation for the editor's direct print.
        QPageLayout layout = printer_->pageLayout();
        layout.setOrientation(Orientation);
        const int dpi = printer_->resolution();
        const QRect paper = layout.fullRectPixels(dpi);
        if (paper.width() > 0) {
            dpiX_ = dpiY_ = dpi;
            pageWidth_ = paper.width();
            pageHeight_ = paper.height();
            // PrintableRect counts the border in points, so the layout is switched to them before
            // it is asked.
            layout.setUnits(QPageLayout::Point);
            minimum_ = layout.minimumMargins();
            return;
        }
    }
    // No printer: a Letter page at the screen's resolution.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int dpi = screen ? int(std::lround(screen->logicalDotsPerInch())) : 96;
    dpiX_ = dpiY_ = dpi;
    pageWidth_ = int(std::lround(dpi * 8.5));
    pageHeight_ = int(std::lround(dpi * 11.0));
    minimum_ = QMarginsF();
}

// Each margin is the larger of the wanted one and the device's border, rounded up so as not to
// touch it. At 600 dpi a margin of 60 pixels against a border of 18 points becomes 18 * 600 / 72 =
// 150.
QRect TPreviewPrinter::PrintableRect() const
{
    const auto raise = [](int pixels, double points, int dpi) {
        return std::max(pixels, int(std::ceil(points * dpi / 72.0)));
    };
    const int left = raise(UnitsToPixelsX(TextOptions.MarginLeft), minimum_.left(), dpiX_);
    const int top = raise(UnitsToPixelsY(TextOptions.MarginTop), minimum_.top(), dpiY_);
    const int right = pageWidth_ - raise(UnitsToPixelsX(TextOptions.MarginRight), minimum_.right(), dpiX_);
    const int bottom = pageHeight_ - raise(UnitsToPixelsY(TextOptions.MarginBottom), minimum_.bottom(), dpiY_);
    // QRect takes its bottom right corner as the last pixel inside, hence the minus one.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// The painter ends before the pages are dropped, as it may still be drawing on one. NewPage then
// finds it inactive and starts with the default font, brush and pen. open_ must be set first, or
// NewPage would refuse.
void TPreviewPrinter::BeginDoc()
{
    open_ = true;
    if (canvas_.isActive())
        canvas_.end();
    pages_.clear();
    NewPage();
}

void TPreviewPrinter::NewPage()
{
    assert(open_);
    if (!open_)
        return;
    ReadDevice();
    // The previous page's font, brush and pen go on; the first page starts with the printer's defaults.
    QFont font(QStringLiteral("Arial"), 10);
    QBrush brush(Qt::NoBrush);
    QPen pen;
    // begin resets a painter's state, so these are taken before the old page ends and set again
    // once the new one has begun.
    if (canvas_.isActive()) {
        font = canvas_.font();
        brush = canvas_.brush();
        pen = canvas_.pen();
        canvas_.end();
    }
    // Pages are held by pointer, so the one being drawn on stays in place when the vector grows.
    pages_.push_back(std::make_unique<TPreviewMetafile>(QSize(pageWidth_, pageHeight_), dpiX_, dpiY_));
    canvas_.begin(pages_.back().get());
    canvas_.setFont(font);
    canvas_.setBrush(brush);
    canvas_.setPen(pen);
    pageUsed_ = false;
}

// Asking for the canvas is what marks the page as used, whether or not anything is drawn.
QPainter& TPreviewPrinter::Canvas()
{
    assert(open_);
    pageUsed_ = true;
    return canvas_;
}

// A last page whose canvas was never asked for is dropped, so a NewPage at the very end leaves no
// blank sheet.
void TPreviewPrinter::EndDoc()
{
    open_ = false;
    if (canvas_.isActive())
        canvas_.end();
    if (!pages_.empty() && !pageUsed_)
        pages_.pop_back();
}

void TPreviewPrinter::PrintEditor(TCustomQuillopane& editor)
{
    const TUnits units = units_;
    SetUnits(unInches);
    try {
        BeginDoc();
        const QRect rect = PrintableRect();
        // The renderer keeps drawing on the same canvas_, which NewPage has moved to the next
        // page. Canvas() is called just to mark that page as used, and rect is the same on each
        // page.
        editor.RenderPages(Canvas(), rect, [this](int32_t) {
            NewPage();
            Canvas();
        });
        EndDoc();
    } catch (...) {
        EndDoc();
        SetUnits(units);
        throw;
    }
    SetUnits(units);
}

// The range is cut to the existing pages; if nothing remains, no job is started and the result is
// true.
bool TPreviewPrinter::PrintPages(TPrintTarget& target, int first, int last, QString* error)
{
    first = std::max(first, 0);
    last = std::min(last, PageCount() - 1);
    if (first > last)
        return true;
    target.PrepareJob(Orientation, Title);
    const bool deviceCopies = target.SupportsMultipleCopies();
    // Read before the count is set to 1 below, since the repeats go into the page order instead.
    const int copies = target.CopyCount();
    if (!deviceCopies)
        target.SetCopyCount(1);
    // The target is shared with the editor's direct print: whatever ends the job gives it back as it was.
    struct TJobEnd {
        TPrintTarget& target;
        bool restoreCount;
        int copies;
        ~TJobEnd()
        {
            if (restoreCount)
                target.SetCopyCount(copies);
            target.FinishJob();
        }
    } jobEnd{target, !deviceCopies, copies};
    const std::vector<int> order = JobPageOrder(first, last, copies, target.CollateCopies(), deviceCopies);
    // Declared after jobEnd and so destroyed before it: the painter is gone by the time FinishJob
    // releases the device, even after an exception.
    QPainter painter;
    if (!painter.begin(&target.Device())) {
        if (error)
            *error = BytesToQString(Phrase("The print job could not be started."));
        return false;
    }
    // A page keeps its size on paper whatever the target's resolution.
    const double scale = double(target.Resolution());
    for (size_t i = 0; i < order.size(); ++i) {
        // begin has already opened the first sheet.
        if (i > 0)
            target.Device().newPage();
        const TPreviewMetafile& page = Page(order[i]);
        // The page's size in target pixels: 5100 pixels recorded at 600 dpi become 2550 on a 300
        // dpi target, 8.5 inches both times.
        const QSizeF size(page.PageSize().width() * scale / page.DpiX(), page.PageSize().height() * scale / page.DpiY());
        if (page.DpiX() == target.Resolution() && page.DpiY() == target.Resolution())
            page.Play(painter);
        else
            page.PlayInto(painter, QRectF(QPointF(0, 0), size));
    }
    painter.end();
    return true;
}

// The printer counts pages from 1 and gives 0 when no range is set. Pages 2 to 4 become indexes 1
// to 3, and an end before the start prints the first page alone.
bool TPreviewPrinter::PrintChosen(QPrinter& printer, QString* error)
{
    int first = 0, last = PageCount() - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = printer.fromPage() - 1;
        last = std::max(first, printer.toPage() - 1);
    }
    TPrinterTarget target(printer);
    return PrintPages(target, first, last, error);
}

bool TPreviewPrinter::Print(QWidget* parent, QString* error)
{
    if (!printer_) {
        if (error)
            *error = BytesToQString(Phrase("There is no printer."));
        return false;
    }
    QPrinter& printer = *printer_;
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    // With no pages recorded the range is still 1 to 1, so the upper limit doesn't fall below the
    // lower one.
    dialog.setMinMax(1, std::max(1, PageCount()));
    dialog.setFromTo(1, std::max(1, PageCount()));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    return PrintChosen(printer, error);
}
