/*
 * Shows a text window's document in one of two browser slots. The constructor builds the panels
 * and then the browsers inside them; ShowMode picks a slot, moves the event handlers to it and
 * loads the document through ShowPreview. ChoosePreviewTarget decides what to load, and NavigateTo
 * passes it on with the local files the page may read. Events from the attached browser come back
 * into the window title, gauge, status text and buttons, while most buttons act on the browser of
 * window_.PreviewMode. InstallBrowserPreviews registers the factory that makes such a page for a
 * window.
 */
#include "browser_preview_page.h"
#include "app/documents/base/document_files.h"
#include "app/documents/base/preview_text.h"
#include "app/documents/document_host.h"
#include "app/documents/preview/preview_copies.h"
#include "app/documents/preview/preview_target.h"
#include "assist/webutil/esi_funcs.h"
#include "settings/manual_options.h"
#include "settings/phrase_lookup.h"
#include "settings/ui/phrase_translator.h"
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>
#include <filesystem>

namespace {

// With an error_code the test gives false instead of throwing, so a missing file, a folder and an
// unreadable path all count as no file.
bool IsFile(const std::string& name)
{
    std::error_code ec;
    return !name.empty() && std::filesystem::is_regular_file(name, ec);
}

QWidget* BrowserPanel(const char* name)
{
    auto* panel = new QWidget;
    panel->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    return panel;
}

} // namespace

TBrowserPreviewPage::TBrowserPreviewPage(THTMLChildForm& window, TPreviewServices services)
    : window_(window), services_(std::move(services))
{
    // The panels come first, because the browsers are made with them as parents.
    BuildPanels();
    CreateBrowsers();
}

TBrowserPreviewPage::~TBrowserPreviewPage()
{
    // The browsers go before the panels that hold them.
    IEBrowser.reset();
    MozBrowser.reset();
    // The QPointer reads null if a parent widget has already deleted the panel, and the delete
    // then does nothing.
    delete Panel_PageBrowser.data();
}

void TBrowserPreviewPage::BuildPanels()
{
    Panel_PageBrowser = new QWidget;
    Panel_PageBrowser->setObjectName(QStringLiteral("Panel_PageBrowser"));
    auto* layout = new QVBoxLayout(Panel_PageBrowser);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Toolbar_Browser = new QToolBar;
    Toolbar_Browser->setObjectName(QStringLiteral("Toolbar_Browser"));
    Toolbar_Browser->setFloatable(false);
    Toolbar_Browser->setMovable(false);
    QStyle* style = QApplication::style();
    // The action and its tool button get separate names: btn_back and btn_back_button. The panel
    // is the context of the connection, so the click handler goes when the panel does.
    const auto add = [&](const char* name, const char* caption, QStyle::StandardPixmap icon, void (TBrowserPreviewPage::*click)()) {
        QAction* action = Toolbar_Browser->addAction(style->standardIcon(icon), QString());
        action->setObjectName(QString::fromLatin1(name));
        action->setText(QString::fromUtf8(caption));
        Toolbar_Browser->widgetForAction(action)->setObjectName(QString::fromLatin1(name) + QStringLiteral("_button"));
        QObject::connect(action, &QAction::triggered, Panel_PageBrowser, [this, click] { (this->*click)(); });
        return action;
    };
    btn_back = add("btn_back", Phrase("Back"), QStyle::SP_ArrowBack, &TBrowserPreviewPage::btn_backClick);
    btn_next = add("btn_next", Phrase("Forward"), QStyle::SP_ArrowForward, &TBrowserPreviewPage::btn_nextClick);
    btn_home = add("btn_home", Phrase("Home"), QStyle::SP_DirHomeIcon, &TBrowserPreviewPage::btn_homeClick);
    btn_refresh = add("btn_refresh", Phrase("Refresh"), QStyle::SP_BrowserReload, &TBrowserPreviewPage::btn_refreshClick);
    btn_stop = add("btn_stop", Phrase("Stop"), QStyle::SP_BrowserStop, &TBrowserPreviewPage::btn_stopClick);
    // There is no history and no load yet; WebBrowserCommandStateChange enables these when the
    // browser reports a change.
    btn_back->setEnabled(false);
    btn_next->setEnabled(false);
    btn_stop->setEnabled(false);
    layout->addWidget(Toolbar_Browser);

    Panel_BrowserIE = BrowserPanel("Panel_BrowserIE");
    Panel_BrowserMoz = BrowserPanel("Panel_BrowserMoz");
    // The two panels take the same stretch in one layout, so one starts hidden and ShowBrowser
    // swaps them.
    Panel_BrowserMoz->hide();
    layout->addWidget(Panel_BrowserIE, 1);
    layout->addWidget(Panel_BrowserMoz, 1);

    StatusBar = new QStatusBar;
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    Gauge = new QProgressBar;
    Gauge->setObjectName(QStringLiteral("Gauge"));
    Gauge->setRange(0, 100);
    Gauge->setValue(0);
    Gauge->setFixedWidth(100);
    Gauge->setAlignment(Qt::AlignCenter);
    StatusText = new QLabel;
    StatusText->setObjectName(QStringLiteral("StatusText"));
    StatusText->setMinimumWidth(50);
    StatusBar->addWidget(Gauge);
    StatusBar->addWidget(StatusText, 1);
    layout->addWidget(StatusBar);
    Phrases().TranslateForm(Panel_PageBrowser, false);
}

void TBrowserPreviewPage::CreateBrowsers()
{
    // Without a maker both slots stay null, HasBrowser gives false for them, and the factory below
    // discards the page.
    if (!services_.MakeBrowser)
        return;
    const TManualOptions& options = window_.Options();
    if (options.UsePreviewIE)
        IEBrowser = services_.MakeBrowser(1, Panel_BrowserIE);
    if (options.UsePreviewMozilla)
        MozBrowser = services_.MakeBrowser(2, Panel_BrowserMoz);
    for (auto [browser, panel] : {std::pair{IEBrowser.get(), Panel_BrowserIE}, std::pair{MozBrowser.get(), Panel_BrowserMoz}})
        if (browser) {
            // The widget waits hidden in its panel until ShowBrowser brings up its slot.
            panel->layout()->addWidget(browser->Widget());
            browser->Widget()->hide();
        }
}

QWidget* TBrowserPreviewPage::Widget() { return Panel_PageBrowser; }

bool TBrowserPreviewPage::HasBrowser(int mode) const
{
    return mode == 1 ? IEBrowser != nullptr : mode == 2 ? MozBrowser != nullptr : false;
}

// Goes by the window's PreviewMode, not by the mode last given to ShowMode, so the two must agree
// for the buttons to reach the browser on screen. The result can be null, which each caller tests.
TBrowserView* TBrowserPreviewPage::ModeBrowser() const
{
    return window_.PreviewMode == 1 ? IEBrowser.get() : MozBrowser.get();
}

// Clearing the handlers keeps a hidden browser that is still loading from moving the gauge or the
// buttons of the shown one. The handlers capture this page, so the browser must not report after
// the page is gone.
void TBrowserPreviewPage::Attach(TBrowserView* browser, bool attached)
{
    if (!browser)
        return;
    if (!attached) {
        browser->OnTitleChange = nullptr;
        browser->OnProgressChange = nullptr;
        browser->OnStatusTextChange = nullptr;
        browser->OnCommandStateChange = nullptr;
        browser->OnDocumentComplete = nullptr;
        browser->OnRequestBlocked = nullptr;
        return;
    }
    browser->OnTitleChange = [this](const std::string& title) { WebBrowserTitleChange(title); };
    browser->OnProgressChange = [this](int progress, int maximum) { WebBrowserProgressChange(progress, maximum); };
    browser->OnStatusTextChange = [this](const std::string& text) { WebBrowserStatusTextChange(text); };
    browser->OnCommandStateChange = [this](int command, bool enabled) { WebBrowserCommandStateChange(command, enabled); };
    browser->OnDocumentComplete = [this] { WebBrowserDocumentComplete(); };
    browser->OnRequestBlocked = [this](const std::string& url) { WebBrowserRequestBlocked(url); };
}

void TBrowserPreviewPage::ShowBrowser(TBrowserView* shown, QWidget* shownPanel, TBrowserView* hidden, QWidget* hiddenPanel)
{
    Toolbar_Browser->show();
    hiddenPanel->hide();
    if (hidden) {
        hidden->Widget()->hide();
        Attach(hidden, false);
    }
    if (shown) {
        shown->Widget()->show();
        // The handlers are attached before the navigation starts, so that its first progress and
        // status events are not lost.
        Attach(shown, true);
        ShowPreview(shown);
    }
    shownPanel->show();
}

void TBrowserPreviewPage::ShowMode(int mode)
{
    // A mode other than 1 or 2 only hides the toolbar; the browsers keep their pages and handlers.
    if (mode == 1)
        ShowBrowser(IEBrowser.get(), Panel_BrowserIE, MozBrowser.get(), Panel_BrowserMoz);
    else if (mode == 2)
        ShowBrowser(MozBrowser.get(), Panel_BrowserMoz, IEBrowser.get(), Panel_BrowserIE);
    else
        Toolbar_Browser->hide();
}

// When MayClose or Save answers false, nothing is navigated and the browser stays on the page it
// had. The temporary copy asks neither, since it does not depend on the document's file being up
// to date.
void TBrowserPreviewPage::ShowPreview(TBrowserView* browser)
{
    if (!browser)
        return;
    const std::string fileName = window_.FileName();
    const TPreviewTarget target = ChoosePreviewTarget(window_.GetPreviewUrl(), fileName, IsFile(fileName),
                                                      window_.Options().TempFilePreview, services_.Map);
    switch (target.Kind) {
    case TPreviewTarget::ptTempFile:
        WriteTempPreview(browser);
        break;
    case TPreviewTarget::ptServer:
        // An address given as a local name shows that file alone.
        if (window_.MayClose())
            NavigateTo(browser, target.Address, {{}, target.Address});
        break;
    case TPreviewTarget::ptFile:
        if (window_.MayClose())
            NavigateTo(browser, target.Address, {DocumentTree(target.Address, services_.Map), target.Address});
        break;
    case TPreviewTarget::ptSaveFirst:
        // The name is read from the window again after Save, because fileName was taken before it
        // and would miss a name given while saving.
        if (window_.Save())
            NavigateTo(browser, window_.FileName(), {DocumentTree(window_.FileName(), services_.Map), window_.FileName()});
        break;
    }
}

void TBrowserPreviewPage::WriteTempPreview(TBrowserView* browser)
{
    if (!browser)
        return;
    // The window keeps its temporary file from one preview to the next; a new one is requested
    // only when that file does not exist.
    if (!IsFile(window_.TempFile))
        window_.TempFile = GetTempDocFileName(services_.ProgramDir, services_.TempDir);
    // The new name counts only if its file is already there; otherwise the preview ends here and
    // the browser is left as it was.
    if (!IsFile(window_.TempFile))
        return;
    // The folder is where relative names resolve, the tree is what the page may load. For
    // /w/site/a/p.html with /w/site in the map, "../x.png" resolves from /w/site/a to
    // /w/site/x.png, which the tree /w/site still covers.
    std::string folder, tree;
    if (IsFile(window_.FileName())) {
        folder = window_.FilePath();
        tree = DocumentTree(window_.FileName(), services_.Map);
    } else if (TDocumentHost* host = DocumentHost()) {
        // The page of an unnamed document has no folder of its own: it reaches its private copy alone.
        folder = host->CurrentBrowserDir();
    }
    // The page's own bytes, which its declaration names for the browser.
    std::string text = window_.GetDocumentBytes().Bytes();
    // Without a folder there is nothing for relative names to resolve against.
    if (!folder.empty())
        text = WithBaseElement(text, FolderFileURL(folder));
    // A failed write does not navigate, so an old copy is not shown as the current text. The copy
    // is named in the reach itself, as it may lie outside the tree.
    if (SaveTextFile(text, window_.TempFile))
        NavigateTo(browser, window_.TempFile, {tree, window_.TempFile});
}

void TBrowserPreviewPage::NavigateTo(TBrowserView* browser, const std::string& target, const TLocalReach& reach)
{
    if (browser && (browser == IEBrowser.get() || browser == MozBrowser.get()))
        browser->Navigate(target, reach);
}

void TBrowserPreviewPage::WebBrowserTitleChange(const std::string& title) { window_.WebBrowserTitleChange(title); }

void TBrowserPreviewPage::WebBrowserProgressChange(int progress, int maximum)
{
    // Stays 0 unless both numbers are positive, which also rules out a division by zero. 1 of 3
    // gives 33; 5 of 4 gives 125, cut to 100.
    int value = 0;
    if (progress > 0 && maximum > 0)
        value = std::clamp(int(std::lround(double(progress) * 100.0 / double(maximum))), 0, 100);
    if (value != Gauge->value())
        Gauge->setValue(value);
}

void TBrowserPreviewPage::WebBrowserStatusTextChange(const std::string& text)
{
    StatusText->setText(QString::fromStdString(text));
}

void TBrowserPreviewPage::WebBrowserRequestBlocked(const std::string& url)
{
    // The notice shares the label with the ordinary status texts, so the next of those replaces
    // it.
    StatusText->setText(QString::fromStdString(
        Translator().TranslateFmt("Blocked %s: a page opened from a file reads only the files of its own folder", {url})));
}

void TBrowserPreviewPage::WebBrowserCommandStateChange(int command, bool enabled)
{
    if (command == bcNavigateForward) {
        btn_next->setEnabled(enabled);
    } else if (command == bcNavigateBack) {
        btn_back->setEnabled(enabled);
    } else if (TBrowserView* browser = ModeBrowser()) {
        // Other command numbers ignore the enabled argument and ask the browser itself: Home and
        // Refresh are open while it is idle, Stop while it loads.
        btn_home->setEnabled(!browser->Busy());
        btn_refresh->setEnabled(!browser->Busy());
        btn_stop->setEnabled(browser->Busy());
    }
}

void TBrowserPreviewPage::WebBrowserDocumentComplete()
{
    // In mode 1 Busy still decides, so Stop stays enabled if loading goes on; the second browser's
    // completion is taken as the end of the load.
    if (window_.PreviewMode == 1) {
        if (IEBrowser) {
            btn_home->setEnabled(!IEBrowser->Busy());
            btn_stop->setEnabled(IEBrowser->Busy());
        }
    } else if (MozBrowser) {
        btn_home->setEnabled(true);
        btn_refresh->setEnabled(true);
        btn_stop->setEnabled(false);
    }
}

void TBrowserPreviewPage::btn_backClick()
{
    if (TBrowserView* browser = ModeBrowser())
        browser->GoBack();
}

void TBrowserPreviewPage::btn_nextClick()
{
    if (TBrowserView* browser = ModeBrowser())
        browser->GoForward();
}

void TBrowserPreviewPage::btn_refreshClick()
{
    if (TBrowserView* browser = ModeBrowser())
        browser->Refresh();
}

void TBrowserPreviewPage::btn_stopClick()
{
    // Stops both slots, since ShowBrowser hides a browser without stopping its load.
    for (TBrowserView* browser : {IEBrowser.get(), MozBrowser.get()})
        if (browser)
            browser->Stop();
}

void TBrowserPreviewPage::btn_homeClick()
{
    if (TBrowserView* browser = ModeBrowser()) {
        // Home means the document, not the start of the history: the old load is stopped and the
        // target chosen afresh, so a temporary copy is rewritten with the current text.
        browser->Stop();
        ShowPreview(browser);
    }
}

void InstallBrowserPreviews(TPreviewServices services)
{
    // The copies of this run go where the next run finds them, should this one be killed.
    if (services.TempDir.empty())
        services.TempDir = ProcessPreviewFolder();
    // The services are captured by value and copied into each page, but Map is a bare pointer, so
    // the map must outlive the pages.
    SetPreviewPageFactory([services](THTMLChildForm& window) -> std::unique_ptr<TPreviewPage> {
        const TManualOptions& options = window.Options();
        // Tested before the page is made, which spares building panels for a window with both
        // previews switched off.
        if (!options.UsePreviewIE && !options.UsePreviewMozilla)
            return nullptr;
        auto page = std::make_unique<TBrowserPreviewPage>(window, services);
        // The options may ask for a browser that the maker could not give; a page with neither
        // slot filled is dropped.
        if (!page->HasBrowser(1) && !page->HasBrowser(2))
            return nullptr;
        return page;
    });
}
