#include "web_engine_loader.h"
#include "app/documents/preview/browser_start.h"
#include "app/documents/preview/local_reach.h"
#include "app/documents/preview/web_engine_entry.h"
#include "platform/codepage.h"
#include "settings/phrase_lookup.h"
#include <QCoreApplication>
#include <QFile>
#include <QOpenGLContext>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>
#include <dlfcn.h>

QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
QT_END_NAMESPACE

namespace {

const TWebEngineLoan kLoan{&BytesToQString, &QStringToBytes, &LocalReachAllows};

// The web engine renders into textures of the windows' contexts through Qt's global share context, which
// the application would make at its start when asked to; made here, it comes with the first browser. As
// there, the context is set even where none can be made (the offscreen platform): the web engine reads its
// format and then draws in software.
void ShareOpenGLContexts()
{
    if (!QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts))
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (qt_gl_global_share_context())
        return;
    auto* context = new QOpenGLContext;
    context->create();
    qt_gl_set_global_share_context(context);
    qAddPostRoutine([] {
        QOpenGLContext* shared = qt_gl_global_share_context();
        qt_gl_set_global_share_context(nullptr);
        delete shared;
    });
}

struct TWebEngineLibrary {
    TWebEngineBrowserMaker Make = nullptr;
    std::string Why; // why it could not be opened
};

// Beside the program, or where an installed program keeps its libraries. Opened once and never closed:
// the web engine cannot be unloaded.
const TWebEngineLibrary& Library()
{
    static const TWebEngineLibrary library = [] {
        TWebEngineLibrary opened;
        const QString dir = QCoreApplication::applicationDirPath();
        std::string tried;
        for (const QString& path : {dir + "/" + kWebEngineLibrary, dir + "/../lib/brindlemark/" + kWebEngineLibrary}) {
            if (!QFile::exists(path)) {
                tried += (tried.empty() ? "" : ", ") + QStringToBytes(path);
                continue;
            }
            ShareOpenGLContexts();
            void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
            const char* error = handle ? nullptr : dlerror();
            if (handle)
                opened.Make = reinterpret_cast<TWebEngineBrowserMaker>(dlsym(handle, kWebEngineMakerName));
            if (!opened.Make)
                opened.Why = Translator().TranslateFmt("No preview: the browser library \"%s\" cannot be loaded (%s).",
                                                       {QStringToBytes(path), error ? error : kWebEngineMakerName});
            return opened;
        }
        opened.Why = Translator().TranslateFmt("No preview: the browser library is not installed (%s).", {tried});
        return opened;
    }();
    return library;
}

// A browser slot that stays an empty panel, with nothing loaded, until it is first sent to a page: then
// it opens the web engine library and makes its browser inside, or shows why it cannot.
class TDeferredBrowser : public TBrowserView {
public:
    explicit TDeferredBrowser(QWidget* parent) : slot_(new QWidget(parent))
    {
        slot_->setObjectName(QStringLiteral("BrowserSlot"));
        auto* layout = new QVBoxLayout(slot_);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    ~TDeferredBrowser() override
    {
        // The browser goes before the panel that holds it.
        browser_.reset();
        delete slot_.data();
    }

    QWidget* Widget() override { return slot_; }
    void Navigate(const std::string& target, const TLocalReach& reach) override { Made().Navigate(target, reach); }
    void GoBack() override
    {
        if (browser_)
            browser_->GoBack();
    }
    void GoForward() override
    {
        if (browser_)
            browser_->GoForward();
    }
    void Refresh() override
    {
        if (browser_)
            browser_->Refresh();
    }
    void Stop() override
    {
        if (browser_)
            browser_->Stop();
    }
    bool Busy() const override { return browser_ && browser_->Busy(); }

private:
    TBrowserView& Made()
    {
        if (browser_)
            return *browser_;
        const TWebEngineLibrary& library = Library();
        if (library.Make)
            browser_.reset(library.Make(slot_, &kLoan));
        else
            browser_ = MakeRefusedBrowser(library.Why, slot_);
        Forward();
        QWidget* widget = browser_->Widget();
        slot_->layout()->addWidget(widget);
        slot_->setFocusProxy(widget);
        widget->show();
        return *browser_;
    }

    // The events are attached and detached on this slot: the browser inside tells whatever is attached now.
    void Forward()
    {
        browser_->OnTitleChange = [this](const std::string& title) {
            if (OnTitleChange)
                OnTitleChange(title);
        };
        browser_->OnProgressChange = [this](int progress, int maximum) {
            if (OnProgressChange)
                OnProgressChange(progress, maximum);
        };
        browser_->OnStatusTextChange = [this](const std::string& text) {
            if (OnStatusTextChange)
                OnStatusTextChange(text);
        };
        browser_->OnCommandStateChange = [this](int command, bool enabled) {
            if (OnCommandStateChange)
                OnCommandStateChange(command, enabled);
        };
        browser_->OnDocumentComplete = [this] {
            if (OnDocumentComplete)
                OnDocumentComplete();
        };
        browser_->OnRequestBlocked = [this](const std::string& url) {
            if (OnRequestBlocked)
                OnRequestBlocked(url);
        };
    }

    QPointer<QWidget> slot_;
    std::unique_ptr<TBrowserView> browser_;
};

} // namespace

void InstallWebEnginePreviews(TPreviewServices services)
{
    services.MakeBrowser = [](int, QWidget* parent) -> std::unique_ptr<TBrowserView> {
        // A browser that cannot start takes the whole program with it: refuse it before it is made.
        const std::string why = BrowserStartProblem();
        if (!why.empty())
            return MakeRefusedBrowser(why, parent);
        return std::make_unique<TDeferredBrowser>(parent);
    };
    InstallBrowserPreviews(std::move(services));
}
