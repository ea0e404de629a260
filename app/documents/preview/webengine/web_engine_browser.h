// The previews' browser on Qt WebEngine: the whole of the web engine library, opened when the first
// preview is shown.
#pragma once
#include "app/documents/preview/web_engine_entry.h"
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
    TWebEngineBrowser(QWidget* parent, const TWebEngineLoan& loan);
    ~TWebEngineBrowser() override;

    QWidget* Widget() override;
    void Navigate(const std::string& target, const TLocalReach& reach) override;
    void GoBack() override;
    void GoForward() override;
    void Refresh() override;
    void Stop() override;
    bool Busy() const override { return busy_; }

private:
    void Connect();

    const TWebEngineLoan& loan_;
    QWebEngineProfile* profile_ = nullptr; // owned; outlives the view's page
    std::unique_ptr<TLocalReachInterceptor> interceptor_; // outlives the profile's last request
    QPointer<QWebEngineView> view_;
    bool busy_ = false;
};

// The library's entry (kWebEngineMakerName); the browser is the caller's.
extern "C" __attribute__((visibility("default"))) TBrowserView* BmMakeWebEngineBrowser(QWidget* parent,
                                                                                      const TWebEngineLoan* loan);
