// The print preview window: one or two recorded pages at a zoom, page steps, zoom and hand mouse modes,
// and printing of some or all pages.
#pragma once
#include "app/printing/preview_printer.h"
#include <QDialog>
#include <QPoint>
#include <array>
#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QScrollArea;
class QSpinBox;
class QStatusBar;
class QToolBar;

// A page box: the page played stretched into the box, on white.
class TPreviewPageBox : public QWidget {
public:
    explicit TPreviewPageBox(QWidget* parent);
    const TPreviewMetafile* Page = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// "Go to Page Number": Enter takes the number, Escape leaves.
class TGoPageForm : public QDialog {
public:
    explicit TGoPageForm(QWidget* parent);
    QSpinBox* PageNum;
};

class TPreviewForm : public QDialog {
public:
    // The zoom box's entries, in order.
    enum TZoomEntry { zFitToSize, zFitToWidth, zCustom, z25, z50, z75, z100, z125, z150, z200, z300, z400 };

    TPreviewForm(TPreviewPrinter& printer, QWidget* parent);

    QScrollArea* ScrollBox1;
    QWidget* ContainPanel;
    QWidget* PagePanel;
    QWidget* PagePanel2;
    TPreviewPageBox* PB1;
    TPreviewPageBox* PB2;
    QStatusBar* StatusBar;
    std::array<QLabel*, 3> StatusPanels{};
    QToolBar* ToolBar;
    QComboBox* ZoomBox;
    QAction *Act_Print, *Act_PrevPage, *Act_NextPage, *Act_PageNum, *Act_FitPage, *Act_FitWidth, *Act_ZoomCursor,
        *Act_HandCursor, *Act_OnePage, *Act_TwoPages, *Act_Close;

    // Asks for a page number (1..count, starting at value); the go-to-page form unless a test replaces it.
    std::function<bool(int count, int& value)> AskPage;

    int CurrentPage() const { return page_; }
    double Zoom() const { return zoom_; }
    // The printer's zoom option: fit to page, fit to width, two pages or the custom factor zoomVal / 100.
    void ApplyZoomOption(TZoomOption option, int zoomVal);
    void GoToPage(int page);
    void Layout();
    // A zoom click at pos in the first page box: in (left button) or out.
    void ZoomAt(QPoint pos, bool in);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void RefreshPageActions();
    void PrintButClick();
    void PageNumSpeedClick();
    TPreviewPrinter& printer_;
    int page_ = 0;
    double zoom_ = 1.0;
    QPoint dragFrom_;
    bool dragging_ = false;
    bool shown_ = false;
};

// Shows the printer's pages modally at its zoom option.
void ShowPreview(TPreviewPrinter& printer, QWidget* parent);
