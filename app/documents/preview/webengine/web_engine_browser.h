// The previews' browser on Qt WebEngine, and the installer that gives the text windows their browsers.
#pragma once
#include "app/documents/preview/browser_preview_page.h"
#include "app/documents/preview/browser_view.h"
#include <QObject>
#include <QPointer>
#include <QWebEngineView> // the QPointer member converts inline, wherever this header is included
#include <memory>

class QWebEngineProfile;
class TLocalReachInterceptor;

class TWebEngineBrowser : public QObject, public TBrowserView {
public:
    // Each browser has a profile of its own that keeps nothing on disk: its request interceptor then
    // answers for this browser's pages alone, and two browsers share no state.
    explicit TWebEngineBrowser(QWidget* parent);
    ~TWebEngineBrowser() override;

    QWidget* Widget() override;
    void Navigate(const std::string& target, const TLocalReach& reach) override;
    void GoBack() override;
    void GoForward() override;
    void Refresh() override;
    void Stop() override;
    bool Busy() const override { return busy_; }

    QWebEngineView* View() const { return view_; }

private:
    void Connect();

    QWebEngineProfile* profile_ = nullptr; // owned; outlives the view's page
    std::unique_ptr<TLocalReachInterceptor> interceptor_; // outlives the profile's last request
    QPointer<QWebEngineView> view_;
    bool busy_ = false;
};

// The text windows created from now on get WebEngine browsers in the slots their options switch on.
void InstallWebEnginePreviews(TPreviewServices services);
