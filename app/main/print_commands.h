// The main window's print commands (direct print, printer setup, print preview), the view commands'
// radio group, and the Sizer tab in a dock of its own.
#pragma once
#include <QObject>
#include <QRect>
#include <functional>

class QActionGroup;
class QDockWidget;
class QMainWindow;
class QPrinter;
class TMainActions;
class TManualOptions;
class TPreviewPrinter;
class TSizerTab;
struct TDocumentWorkspace;
class TInternalOptions;

// The page-setup record: margins in 1/1000 inch, 0 at the start of the run.
struct TPageSetupRecord {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class TPrintCommands : public QObject {
public:
    TPrintCommands(QMainWindow& window, TDocumentWorkspace& workspace, TMainActions& actions,
                   TManualOptions& options, const std::vector<std::string>& windowSizes);

    TPageSetupRecord PageSetup;
    QActionGroup* ViewGroup = nullptr;
    QDockWidget* DockSizer = nullptr;
    TSizerTab* TabAssist_Sizer = nullptr;

    // The current printer: the program's one.
    static QPrinter& Printer();
    void FilePrint();
    void FilePrintSetup();
    void FilePrintPreview();
    // Fills the preview printer from the active text document and the page setup; false without one.
    bool PreparePreview(TPreviewPrinter& printer);
    // Shows the preview; a test replaces it.
    std::function<void(TPreviewPrinter&)> ShowPreview;
    // Gives the active document's window the frame size (width, height), in the normal state.
    void ResizeActiveWindow(int width, int height);

private:
    QMainWindow& window_;
    TDocumentWorkspace& workspace_;
    TMainActions& actions_;
    TManualOptions& options_;
};
