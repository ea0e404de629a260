// The real browser's bench: the text window's bench with WebEngine previews installed, php's own web
// server on loopback, and the waits for pages and scripts.
#pragma once
#include "app/documents/preview/web_engine_loader.h"
#include "assist/dir2url/dir2url_collection.h"
#include "tests/app/documents/text_window.h"
#include "tests/support/php_server.h"
#include <QWebEngineView>

namespace webtest {

constexpr int kLoadWait = 60000; // ms before a page that never comes counts as failed

struct WebEnginePreviewTest : texttest::TextWindowTest {
    TDir2URLCollection map;
    TPreviewPageFactory previous;
    bmtest::TPhpServer server;

    void SetUp() override
    {
        TextWindowTest::SetUp();
        options.UsePreviewIE = true;
        options.UsePreviewMozilla = true;
        previous = SetPreviewPageFactory(nullptr);
        Install(dir.path().string());
    }
    // The previews' private copies go to tempDir.
    void Install(const std::string& tempDir)
    {
        TPreviewServices services;
        services.Map = &map;
        services.TempDir = tempDir;
        InstallWebEnginePreviews(services);
    }
    void TearDown() override
    {
        SetPreviewPageFactory(previous);
        server.Stop();
    }

    void StartPhpServer(const std::string& root) { ASSERT_TRUE(server.Start(root)) << "php -S did not listen"; }
    std::string Address(const std::string& path) const { return server.Address(path); }

    static QWebEngineView* View(THTMLChildForm& window, int mode)
    {
        auto& page = *static_cast<TBrowserPreviewPage*>(window.PreviewPage());
        TBrowserView* browser = mode == 1 ? page.IEBrowser.get() : page.MozBrowser.get();
        return browser ? browser->Widget()->findChild<QWebEngineView*>() : nullptr;
    }
    // Waits for the caption to show the page's title, then for the page to finish loading.
    static bool WaitForPage(THTMLChildForm& window, const QString& title)
    {
        return QTest::qWaitFor([&] { return window.windowTitle() == title; }, kLoadWait) &&
               QTest::qWaitFor([&] {
                   auto& page = *static_cast<TBrowserPreviewPage*>(window.PreviewPage());
                   return page.ModeBrowser() && !page.ModeBrowser()->Busy();
               }, kLoadWait);
    }
    static QVariant RunScript(QWebEngineView& view, const QString& script)
    {
        QVariant result;
        bool done = false;
        view.page()->runJavaScript(script, [&](const QVariant& value) {
            result = value;
            done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, kLoadWait));
        return result;
    }
};

} // namespace webtest
