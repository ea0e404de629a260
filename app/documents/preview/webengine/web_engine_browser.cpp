#include "web_engine_browser.h"
#include "app/documents/preview/browser_start.h"
#include "platform/codepage.h"
#include <QAction>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

// Every file:// request of the browser's profile (pages, frames, scripts, workers alike) is checked
// against the reach of what the browser was last sent to; remote addresses pass as in any browser.
class TLocalReachInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    TLocalReach Reach;
    std::function<void(const QUrl& url)> OnBlocked;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QUrl url = info.requestUrl();
        if (url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0)
            return;
        const QString host = url.host();
        const bool local = host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
        // The path's own bytes: names need not be valid UTF-8.
        const QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        if (local && LocalReachAllows(Reach, path.toStdString()))
            return;
        info.block(true);
        // The browser's own look for an icon is no request of the page's worth a word.
        if (OnBlocked && info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeFavicon)
            OnBlocked(url);
    }
};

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

TWebEngineBrowser::TWebEngineBrowser(QWidget* parent)
    : profile_(new QWebEngineProfile), interceptor_(std::make_unique<TLocalReachInterceptor>())
{
    interceptor_->OnBlocked = [this](const QUrl& url) {
        // Told after the request's own call has returned: the handler may touch the page.
        QMetaObject::invokeMethod(this, [this, url] {
            if (OnRequestBlocked)
                OnRequestBlocked(QStringToBytes(url.toString()));
        }, Qt::QueuedConnection);
    };
    profile_->setUrlRequestInterceptor(interceptor_.get());
    view_ = new QWebEngineView(parent);
    view_->setObjectName(QStringLiteral("BrowserView"));
    view_->setAcceptDrops(false);
    view_->setPage(new TSilentPage(profile_, view_));
    Connect();
}

TWebEngineBrowser::~TWebEngineBrowser()
{
    // The page must go before its profile.
    delete view_.data();
    profile_->setUrlRequestInterceptor(nullptr);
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

void TWebEngineBrowser::Navigate(const std::string& target, const TLocalReach& reach)
{
    interceptor_->Reach = reach;
    view_->load(TargetUrl(target));
}
void TWebEngineBrowser::GoBack() { view_->back(); }
void TWebEngineBrowser::GoForward() { view_->forward(); }
void TWebEngineBrowser::Refresh() { view_->reload(); }
void TWebEngineBrowser::Stop() { view_->stop(); }

void InstallWebEnginePreviews(TPreviewServices services)
{
    services.MakeBrowser = [](int, QWidget* parent) -> std::unique_ptr<TBrowserView> {
        // A browser that cannot start takes the whole program with it: refuse it before it is made.
        const std::string why = BrowserStartProblem();
        if (!why.empty())
            return MakeRefusedBrowser(why, parent);
        return std::make_unique<TWebEngineBrowser>(parent);
    };
    InstallBrowserPreviews(std::move(services));
}
