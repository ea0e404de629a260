/*
 * Shows pages in a web view whose profile sends its requests through an interceptor, which blocks
 * file addresses outside the reach given with the last Navigate. Connect turns the view's signals
 * into the TBrowserView callbacks, tested when a signal comes, so they may be set or cleared
 * later. Text passes between Qt strings and bytes through the functions of the loan. Teardown runs
 * in a fixed order: the view with its page, the profile, then the interceptor.
 */
#include "web_engine_browser.h"
#include <QAction>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <type_traits>

// Every file:// request of the browser's profile (pages, frames, scripts, workers alike) is checked
// against the reach of what the browser was last sent to; remote addresses pass as in any browser.
class TLocalReachInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    explicit TLocalReachInterceptor(const TWebEngineLoan& loan) : loan_(loan) {}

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
        // A path holding %E4 reaches the check as the single byte 0xE4, not as a replacement
        // character.
        if (local && loan_.ReachAllows(Reach, path.toStdString()))
            return;
        info.block(true);
        // The browser's own look for an icon is no request of the page's worth a word.
        if (OnBlocked && info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeFavicon)
            OnBlocked(url);
    }

private:
    const TWebEngineLoan& loan_;
};

namespace {

// A silent page: the preview shows no script dialogs of its own.
class TSilentPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    void javaScriptAlert(const QUrl&, const QString&) override {}
    // False answers the script as if the user had pressed Cancel.
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }
};

QUrl TargetUrl(const std::string& target, const TWebEngineLoan& loan)
{
    const QString text = loan.ToQString(target);
    // A leading slash marks a local path, whose # or ? must stay part of the file name instead of
    // starting a fragment or query. The empty test comes first because front() on an empty string
    // is undefined.
    if (!target.empty() && target.front() == '/')
        return QUrl::fromLocalFile(text);
    return QUrl::fromUserInput(text);
}

} // namespace

TWebEngineBrowser::TWebEngineBrowser(QWidget* parent, const TWebEngineLoan& loan)
    : loan_(loan), profile_(new QWebEngineProfile), interceptor_(std::make_unique<TLocalReachInterceptor>(loan))
{
    interceptor_->OnBlocked = [this](const QUrl& url) {
        // Told after the request's own call has returned: the handler may touch the page.
        QMetaObject::invokeMethod(this, [this, url] {
            if (OnRequestBlocked)
                OnRequestBlocked(loan_.ToBytes(url.toString()));
        }, Qt::QueuedConnection);
    };
    // The profile does not take ownership, so interceptor_ keeps the object alive.
    profile_->setUrlRequestInterceptor(interceptor_.get());
    view_ = new QWebEngineView(parent);
    view_->setObjectName(QStringLiteral("BrowserView"));
    view_->setAcceptDrops(false);
    // The page is a child of the view, so deleting the view deletes it too.
    view_->setPage(new TSilentPage(profile_, view_));
    Connect();
}

// The parent widget may have deleted the view already; the QPointer is then null and the delete
// does nothing.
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
            OnTitleChange(loan_.ToBytes(title));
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
    // The success flag is ignored, so a failed load also ends the busy state and reports
    // completion. busy_ falls before the callbacks run, so a handler asking Busy() gets false.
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
            OnStatusTextChange(loan_.ToBytes(url));
    });
    for (const auto& [action, command] : {std::pair{QWebEnginePage::Back, bcNavigateBack},
                                          std::pair{QWebEnginePage::Forward, bcNavigateForward}}) {
        QAction* a = page->action(action);
        // Before C++20 a lambda cannot capture a structured binding, hence the copy.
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
    // The reach is set before the load starts, or the new page's first request would be judged by
    // the old one.
    interceptor_->Reach = reach;
    view_->load(TargetUrl(target, loan_));
}
void TWebEngineBrowser::GoBack() { view_->back(); }
void TWebEngineBrowser::GoForward() { view_->forward(); }
void TWebEngineBrowser::Refresh() { view_->reload(); }
void TWebEngineBrowser::Stop() { view_->stop(); }

// The loader casts the symbol it looks up to this pointer type unchecked, so a changed signature
// has to fail here, at build time.
static_assert(std::is_same_v<decltype(&BmMakeWebEngineBrowser), TWebEngineBrowserMaker>);

TBrowserView* BmMakeWebEngineBrowser(QWidget* parent, const TWebEngineLoan* loan)
{
    return new TWebEngineBrowser(parent, *loan);
}
