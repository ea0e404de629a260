/*
 * Prints the active text document, directly or through a preview, and lets the user size its
 * window from the Sizer tab. The constructor connects the print actions to the methods here and
 * feeds the tab's numbers back into the options. FilePrintSetup and PreparePreview share
 * PageSetup, whose thousandths of an inch are turned into inches for the printer and the preview;
 * the orientation is kept in the shared printer itself. Direct print and preview report exceptions
 * in a message box instead of passing them on.
 */
#include "print_commands.h"
#include "app/documents/document_creation.h"
#include "app/documents/html_child_form.h"
#include "app/main/main_actions.h"
#include "app/main/sizer_tab.h"
#include "app/printing/preview_form.h"
#include "app/printing/preview_printer.h"
#include "editor/control/quillopane.h"
#include "editor/control/quillopane_paint.h"
#include "platform/dialog_service.h"
#include "settings/manual_options.h"
#include "settings/ui/phrase_translator.h"
#include <QAction>
#include <QActionGroup>
#include <QDockWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QSpinBox>
#include <cmath>
#include <exception>

namespace {

void ReportPrintFailure(const std::exception& e)
{
    Dialogs().MessageDlgFmt("The document could not be printed: %s", {std::string(e.what())}, mtError, Btn(mbOK), 0);
}

} // namespace

TPrintCommands::TPrintCommands(QMainWindow& window, TDocumentWorkspace& workspace, TMainActions& actions,
                               TManualOptions& options, const std::vector<std::string>& windowSizes)
    : QObject(&window), window_(window), workspace_(workspace), actions_(actions), options_(options)
{
    // The leading :: picks the free function; inside the class the plain name would mean this
    // member.
    ShowPreview = [this](TPreviewPrinter& printer) { ::ShowPreview(printer, &window_); };
    actions_.Act_FilePrint->setToolTip(Tr(Phrase("Direct print")));
    actions_.Act_FilePrintSetup->setEnabled(true);
    connect(actions_.Act_FilePrint, &QAction::triggered, this, [this] { FilePrint(); });
    connect(actions_.Act_FilePrintSetup, &QAction::triggered, this, [this] { FilePrintSetup(); });
    connect(actions_.Act_FilePrintPreview, &QAction::triggered, this, [this] { FilePrintPreview(); });

    ViewGroup = new QActionGroup(this);
    ViewGroup->setExclusive(true);
    for (QAction* a : {actions_.Act_View_Source, actions_.Act_View_IE, actions_.Act_View_Mozilla})
        ViewGroup->addAction(a);

    DockSizer = new QDockWidget(Tr(Phrase("Sizer")), &window_);
    DockSizer->setObjectName(QStringLiteral("DockSizer"));
    TabAssist_Sizer = new TSizerTab(windowSizes, options_.Size_X, options_.Size_Y,
                                    [this](int w, int h) { ResizeActiveWindow(w, h); }, DockSizer);
    // Connected after the tab was built with the stored sizes, so from here on each change of a
    // number goes straight into the options.
    connect(TabAssist_Sizer->edit_sizer_x, &QSpinBox::valueChanged, this, [this](int v) { options_.Size_X = v; });
    connect(TabAssist_Sizer->edit_sizer_y, &QSpinBox::valueChanged, this, [this](int v) { options_.Size_Y = v; });
    DockSizer->setWidget(TabAssist_Sizer);
    window_.addDockWidget(Qt::LeftDockWidgetArea, DockSizer);
}

QPrinter& TPrintCommands::Printer() { return QuillopanePrinter(); }

void TPrintCommands::FilePrint()
{
    auto* text = qobject_cast<THTMLChildForm*>(actions_.ActiveDocument());
    if (!text)
        return;
    try {
        // With a selection only the selected text is printed, otherwise the whole document.
        if (text->Editor->GetSelLength() != 0)
            text->Editor->PrintSelection();
        else
            text->Editor->Print();
    } catch (const std::exception& e) {
        ReportPrintFailure(e);
    }
}

void TPrintCommands::FilePrintSetup()
{
    QPrinter& printer = Printer();
    QPageLayout layout = printer.pageLayout();
    layout.setUnits(QPageLayout::Inch);
    // The unit is set before the margins because setMargins reads its numbers in the layout's
    // current unit: a stored 750 becomes 0.75 inch.
    layout.setMargins(QMarginsF(PageSetup.Left / 1000.0, PageSetup.Top / 1000.0, PageSetup.Right / 1000.0,
                                PageSetup.Bottom / 1000.0));
    printer.setPageLayout(layout);
    QPageSetupDialog dialog(&printer, &window_);
    // A cancelled dialog leaves PageSetup with its earlier values.
    if (dialog.exec() != QDialog::Accepted)
        return;
    QPageLayout chosen = printer.pageLayout();
    chosen.setUnits(QPageLayout::Inch);
    const QMarginsF m = chosen.margins();
    // Rounded to the nearest thousandth: a plain cast would cut a product lying just below a whole
    // number, such as 749.9999, down to 749 and let the margins creep with each visit to the
    // dialog.
    PageSetup = {int(std::lround(m.left() * 1000)), int(std::lround(m.top() * 1000)),
                 int(std::lround(m.right() * 1000)), int(std::lround(m.bottom() * 1000))};
}

bool TPrintCommands::PreparePreview(TPreviewPrinter& printer)
{
    auto* text = qobject_cast<THTMLChildForm*>(actions_.ActiveDocument());
    if (!text)
        return false;
    // Margins, font, orientation and title are all in place before PrintEditor, the last step,
    // lays the text out with them.
    printer.ShowGrid = false;
    printer.ZoomOption = zoFitToPage;
    printer.TextOptions.BodyFont = text->Editor->font();
    printer.TextOptions.MarginLeft = PageSetup.Left / 1000.0;
    printer.TextOptions.MarginTop = PageSetup.Top / 1000.0;
    printer.TextOptions.MarginRight = PageSetup.Right / 1000.0;
    printer.TextOptions.MarginBottom = PageSetup.Bottom / 1000.0;
    printer.Orientation = Printer().pageLayout().orientation();
    printer.Title = text->windowTitle();
    printer.PrintEditor(*text->Editor);
    return true;
}

void TPrintCommands::FilePrintPreview()
{
    try {
        TPreviewPrinter printer(&Printer());
        // The preview printer lives only to the end of this block, so ShowPreview must not return
        // while the preview still needs it. An empty ShowPreview is skipped, since calling it
        // would throw.
        if (PreparePreview(printer) && ShowPreview)
            ShowPreview(printer);
    } catch (const std::exception& e) {
        ReportPrintFailure(e);
    }
}

void TPrintCommands::ResizeActiveWindow(int width, int height)
{
    QMdiSubWindow* window = actions_.ActiveDocument();
    if (!qobject_cast<THTMLChildForm*>(window))
        return;
    // Back to the normal state first, because the size is meant for a window that is neither
    // maximised nor minimised.
    window->showNormal();
    window->resize(width, height);
}
