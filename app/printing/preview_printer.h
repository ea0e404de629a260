// The paginating printer of the print preview: an editor's printout recorded page by page at the
// printer's resolution and page size, to be shown scaled in the preview and played onto the printer.
#pragma once
#include "app/printing/preview_metafile.h"
#include <QFont>
#include <QPageLayout>
#include <QPainter>
#include <QRect>
#include <QString>
#include <memory>
#include <vector>

class QPagedPaintDevice;
class QPrinter;
class QWidget;
class TCustomQuillopane;

enum TUnits { unInches, unCentimeters };
enum TZoomOption { zoFitToPage, zoFitToWidth, zoTwoPages, zoCustom };

// Margins in the printer's units; the fonts are kept for other users of the printer, the editor's
// renderer uses its own.
struct TTextOptions {
    double MarginLeft = 1.0, MarginTop = 1.0, MarginRight = 1.0, MarginBottom = 1.0;
    QFont BodyFont = QFont(QStringLiteral("Arial"), 10);
};

// Where the pages of a print job go. The program's printer is one; a test may give another.
class TPrintTarget {
public:
    virtual ~TPrintTarget() = default;
    virtual QPagedPaintDevice& Device() = 0;
    virtual int Resolution() const = 0;
    virtual int CopyCount() const = 0;
    virtual bool CollateCopies() const = 0;
    // True when the device makes the copies itself from one pass.
    virtual bool SupportsMultipleCopies() const = 0;
    virtual void SetCopyCount(int count) = 0;
    virtual void PrepareJob(QPageLayout::Orientation orientation, const QString& title) = 0;
    // Ends what PrepareJob set up; the device is then as the job found it.
    virtual void FinishJob() {}
};

// The target of a QPrinter: each job prints on a printer of its own with the printer's settings, so that
// a job that cannot begin leaves the printer as it was.
class TPrinterTarget : public TPrintTarget {
public:
    explicit TPrinterTarget(QPrinter& printer) : printer_(printer) {}
    ~TPrinterTarget() override;
    QPagedPaintDevice& Device() override;
    int Resolution() const override;
    int CopyCount() const override;
    bool CollateCopies() const override;
    bool SupportsMultipleCopies() const override;
    void SetCopyCount(int count) override;
    void PrepareJob(QPageLayout::Orientation orientation, const QString& title) override;
    void FinishJob() override;

private:
    QPrinter& Printer() const { return job_ ? *job_ : printer_; }
    QPrinter& printer_;
    std::unique_ptr<QPrinter> job_; // while a job runs
};

// The page indexes (0-based) a job of first..last prints, in order, for copies copies: all of them in one
// pass when the device copies, else the range repeated (collated) or each page repeated.
std::vector<int> JobPageOrder(int first, int last, int copies, bool collate, bool deviceCopies);

class TPreviewPrinter {
public:
    // printer is the reference device (the program's current printer); null paginates for the screen.
    explicit TPreviewPrinter(QPrinter* printer);
    ~TPreviewPrinter();
    TPreviewPrinter(const TPreviewPrinter&) = delete;
    TPreviewPrinter& operator=(const TPreviewPrinter&) = delete;

    QPageLayout::Orientation Orientation = QPageLayout::Portrait;
    QString Title;
    TTextOptions TextOptions;
    bool ShowGrid = false;
    TZoomOption ZoomOption = zoFitToPage;
    int ZoomVal = 100;
    TUnits Units() const { return units_; }
    void SetUnits(TUnits units);

    void BeginDoc();
    void NewPage();
    QPainter& Canvas();
    void EndDoc();
    int PageCount() const { return int(pages_.size()); }
    const TPreviewMetafile& Page(int index) const { return *pages_[size_t(index)]; }

    int UnitsToPixelsX(double value) const;
    int UnitsToPixelsY(double value) const;
    // The device values of the reference device.
    int DpiX() const { return dpiX_; }
    int DpiY() const { return dpiY_; }
    int PageWidth() const { return pageWidth_; }
    int PageHeight() const { return pageHeight_; }
    // Inside the margins, each raised to the device's unprintable border.
    QRect PrintableRect() const;

    // Paginates the editor's whole text.
    void PrintEditor(TCustomQuillopane& editor);
    // Prints pages first..last (0-based) with the target's copy count; false with error set when the
    // job cannot start.
    bool PrintPages(TPrintTarget& target, int first, int last, QString* error);
    // The print dialog on the program's printer, then the chosen pages; false when cancelled or failed
    // (error set then).
    bool Print(QWidget* parent, QString* error);
    // The pages the printer's range asks for (after its dialog).
    bool PrintChosen(QPrinter& printer, QString* error);

private:
    void ReadDevice();
    QPrinter* printer_;
    TUnits units_ = unInches;
    double factor_ = 1.0;
    std::vector<std::unique_ptr<TPreviewMetafile>> pages_;
    QPainter canvas_;
    bool open_ = false;
    bool pageUsed_ = false;
    int dpiX_ = 96, dpiY_ = 96, pageWidth_ = 816, pageHeight_ = 1056;
    QMarginsF minimum_; // the unprintable border, in points
};
