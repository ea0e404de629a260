// The text window's preview page: two browser slots with their toolbar and status bar, the choice of what
// to show (server address, mapped URL or a temporary copy of the text) and the browsers' events.
#pragma once
#include "app/documents/html_child_form.h"
#include "app/documents/preview/browser_view.h"
#include <QPointer>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QLabel;
class QProgressBar;
class QStatusBar;
class QToolBar;
class TDir2URLCollection;

// Makes the browser of slot 1 or 2 inside parent; none when it cannot be made.
using TBrowserMaker = std::function<std::unique_ptr<TBrowserView>(int slot, QWidget* parent)>;

// What the previews need of the main window.
struct TPreviewServices {
    const TDir2URLCollection* Map = nullptr; // the directory-to-URL map; none maps nothing
    std::string ProgramDir;                  // the temporary files go to its "temp" folder when it is the temporary folder
    std::string TempDir;                     // "" for a folder of this run's (ProcessPreviewFolder)
    TBrowserMaker MakeBrowser;
};

class TBrowserPreviewPage : public TPreviewPage {
public:
    // Creates the browsers the options ask for ([Editor] UsePreviewIE, UsePreviewMozilla).
    TBrowserPreviewPage(THTMLChildForm& window, TPreviewServices services);
    ~TBrowserPreviewPage() override;

    QWidget* Widget() override;
    bool HasBrowser(int mode) const override;
    void ShowMode(int mode) override;

    // Chooses the target for browser (none: nothing happens) and goes there.
    void ShowPreview(TBrowserView* browser);
    // Writes the text with its base element over the temporary file and shows that.
    void WriteTempPreview(TBrowserView* browser);
    // Only the window's own two browsers navigate; the pages they show then load no local file out of reach.
    void NavigateTo(TBrowserView* browser, const std::string& target, const TLocalReach& reach);
    // The browser of the current mode: the first in mode 1, else the second; none when it does not exist.
    TBrowserView* ModeBrowser() const;

    void WebBrowserTitleChange(const std::string& title);
    void WebBrowserProgressChange(int progress, int maximum);
    void WebBrowserStatusTextChange(const std::string& text);
    void WebBrowserCommandStateChange(int command, bool enabled);
    void WebBrowserDocumentComplete();
    void WebBrowserRequestBlocked(const std::string& url);

    void btn_backClick();
    void btn_nextClick();
    void btn_homeClick();
    void btn_refreshClick();
    void btn_stopClick();

    QPointer<QWidget> Panel_PageBrowser;
    QToolBar* Toolbar_Browser = nullptr;
    QAction* btn_back = nullptr;
    QAction* btn_next = nullptr;
    QAction* btn_home = nullptr;
    QAction* btn_refresh = nullptr;
    QAction* btn_stop = nullptr;
    QWidget* Panel_BrowserIE = nullptr;
    QWidget* Panel_BrowserMoz = nullptr;
    QStatusBar* StatusBar = nullptr;
    QProgressBar* Gauge = nullptr;   // panel 0
    QLabel* StatusText = nullptr;    // panel 1
    std::unique_ptr<TBrowserView> IEBrowser, MozBrowser;

private:
    void BuildPanels();
    void CreateBrowsers();
    void Attach(TBrowserView* browser, bool attached);
    // Mode 1 or 2: that browser shows and takes the events, the other hides and lets them go.
    void ShowBrowser(TBrowserView* shown, QWidget* shownPanel, TBrowserView* hidden, QWidget* hiddenPanel);

    THTMLChildForm& window_;
    TPreviewServices services_;
};

// Installs the previews for the text windows created from now on: each gets a page when one of its
// browsers is switched on.
void InstallBrowserPreviews(TPreviewServices services);
