#include "web_engine_browser.h"
#include "platform/codepage.h"
#include <QAction>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace {

// A silent page: the preview shows no script dialogs of its own.
class TSilentPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    void javaScriptAlert(const QUrl&, const QString&) override {}
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }
};

QUrl TargetUrl(const std::string& target)
{
    const QString text = BytesToQString(target);
    if (!target.empty() && target.front() == '/')
        return QUrl::fromLocalFile(text);
    return QUrl::fromUserInput(text);
}

} // namespace

TWebEngineBrowser::TWebEngineBrowser(QWidget* parent, bool offTheRecord)
{
    if (offTheRecord)
        profile_ = new QWebEngineProfile;
    view_ = new QWebEngineView(parent);
    view_->setObjectName(QStringLiteral("BrowserView"));
    view_->setAcceptDrops(false);
    view_->setPage(new TSilentPage(profile_ ? profile_ : QWebEngineProfile::defaultProfile(), view_));
    Connect();
}

TWebEngineBrowser::~TWebEngineBrowser()
{
    // The page must go before its profile.
    delete view_.data();
    delete profile_;
}

void TWebEngineBrowser::Connect()
{
    QWebEnginePage* page = view_->page();
    connect(view_, &QWebEngineView::titleChanged, this, [this](const QString& title) {
        if (OnTitleChange)
            OnTitleChange(QStringToBytes(title));
    });
    connect(view_, &QWebEngineView::loadStarted, this, [this] {
        busy_ = true;
        if (OnCommandStateChange)
            OnCommandStateChange(bcUpdateCommands, true);
    });
    connect(view_, &QWebEngineView::loadProgress, this, [this](int progress) {
        if (OnProgressChange)
            OnProgressChange(progress, 100);
    });
    connect(view_, &QWebEngineView::loadFinished, this, [this](bool) {
        busy_ = false;
        if (OnProgressChange)
            OnProgressChange(0, 0);
        if (OnCommandStateChange)
            OnCommandStateChange(bcUpdateCommands, true);
        if (OnDocumentComplete)
            OnDocumentComplete();
    });
    connect(page, &QWebEnginePage::linkHovered, this, [this](const QString& url) {
        if (OnStatusTextChange)
            OnStatusTextChange(QStringToBytes(url));
    });
    for (const auto& [action, command] : {std::pair{QWebEnginePage::Back, bcNavigateBack},
                                          std::pair{QWebEnginePage::Forward, bcNavigateForward}}) {
        QAction* a = page->action(action);
        const int code = command;
        connect(a, &QAction::changed, this, [this, a, code] {
            if (OnCommandStateChange)
                OnCommandStateChange(code, a->isEnabled());
        });
    }
}

QWidget* TWebEngineBrowser::Widget() { return view_; }

void TWebEngineBrowser::Navigate(const std::string& target) { view_->load(TargetUrl(target)); }
void TWebEngineBrowser::GoBack() { view_->back(); }
void TWebEngineBrowser::GoForward() { view_->forward(); }
void TWebEngineBrowser::Refresh() { view_->reload(); }
void TWebEngineBrowser::Stop() { view_->stop(); }

void InstallWebEnginePreviews(TPreviewServices services)
{
    services.MakeBrowser = [](int slot, QWidget* parent) -> std::unique_ptr<TBrowserView> {
        return std::make_unique<TWebEngineBrowser>(parent, slot == 2);
    };
    InstallBrowserPreviews(std::move(services));
}
