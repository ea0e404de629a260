#include "app/documents/preview/webengine/web_engine_browser.h"
#include "assist/dir2url/dir2url_collection.h"
#include "tests/app/documents/text_window.h"
#include <QImage>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebEngineView>

namespace {

constexpr int kLoadWait = 60000; // ms before a page that never comes counts as failed

struct WebEnginePreviewTest : texttest::TextWindowTest {
    TDir2URLCollection map;
    TPreviewPageFactory previous;
    QProcess server;
    quint16 port = 0;

    void SetUp() override
    {
        TextWindowTest::SetUp();
        options.UsePreviewIE = true;
        options.UsePreviewMozilla = true;
        TPreviewServices services;
        services.Map = &map;
        services.TempDir = dir.path().string();
        previous = SetPreviewPageFactory(nullptr);
        InstallWebEnginePreviews(services);
    }
    void TearDown() override
    {
        SetPreviewPageFactory(previous);
        if (server.state() != QProcess::NotRunning) {
            server.kill();
            server.waitForFinished();
        }
    }

    // php's own web server on a free loopback port, serving root. Another test may take the port between the
    // probe and php's start; php then ends, and the next free port is tried.
    void StartPhpServer(const std::string& root)
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            QTcpServer probe;
            ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
            probe.close();
            server.setStandardOutputFile(QProcess::nullDevice());
            server.setStandardErrorFile(QProcess::nullDevice());
            server.start(QStringLiteral("php"), {QStringLiteral("-S"), QStringLiteral("127.0.0.1:%1").arg(port),
                                                 QStringLiteral("-t"), QString::fromStdString(root)});
            ASSERT_TRUE(server.waitForStarted());
            const bool answers = QTest::qWaitFor([&] {
                if (server.state() == QProcess::NotRunning)
                    return true;
                QTcpSocket socket;
                socket.connectToHost(QHostAddress::LocalHost, port);
                return socket.waitForConnected(200);
            }, 20000);
            // Listening and still running: the port is php's.
            if (answers && server.state() != QProcess::NotRunning)
                return;
            server.kill();
            server.waitForFinished();
        }
        FAIL() << "php -S did not listen";
    }
    std::string Address(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }

    static QWebEngineView* View(THTMLChildForm& window, int mode)
    {
        auto& page = *static_cast<TBrowserPreviewPage*>(window.PreviewPage());
        auto* browser = dynamic_cast<TWebEngineBrowser*>(mode == 1 ? page.IEBrowser.get() : page.MozBrowser.get());
        return browser ? browser->View() : nullptr;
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

} // namespace

TEST_F(WebEnginePreviewTest, ARelativeImageResolvesThroughTheTemporaryCopy)
{
    QImage image(7, 5, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(dir.file("pic.png"))));
    THTMLChildForm* w = Open(File("rel.html", "<html><head><title>Relative</title></head>"
                                              "<body><img id=\"pic\" src=\"pic.png\"></body></html>"));
    // Unsaved text shows too.
    w->SetDocumentText("<html><head><title>Unsaved</title></head><body><img id=\"pic\" src=\"pic.png\"></body></html>");
    w->Editor->setFocus();
    QTest::keyClick(w->Editor, Qt::Key_F9);
    QWebEngineView* view = View(*w, 1);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitForPage(*w, QStringLiteral("Unsaved")));
    EXPECT_EQ(view->url(), QUrl::fromLocalFile(QString::fromStdString(w->TempFile)));
    EXPECT_EQ(RunScript(*view, QStringLiteral("document.getElementById('pic').naturalWidth")).toInt(), 7);
    EXPECT_EQ(RunScript(*view, QStringLiteral("document.baseURI")).toString(),
              QUrl::fromLocalFile(QString::fromStdString(dir.path().string() + "/")).toString());
}

TEST_F(WebEnginePreviewTest, AMappedFolderIsServedAndAnEsiAddressWinsOverTheMap)
{
    const std::string root = dir.file("site");
    std::filesystem::create_directory(root);
    StartPhpServer(root);
    TDir2URLCollectionItem& item = map.Add();
    item.Directory = root;
    item.URL = Address("/");
    const std::string mapped = File("site/hello.php", "<?php echo '<title>PHP ', 6 * 7, '</title><p id=\"out\">',"
                                                      " strtoupper('served'), '</p>'; ?>");
    File("site/other.php", "<?php echo '<title>Other ', 40 + 2, '</title>'; ?>");
    const std::string esi =
        File("site/esi.php", "<!--esi localhost=\"" + Address("/other.php") + "\"--><?php echo '<title>No</title>'; ?>");

    THTMLChildForm* w = Open(mapped);
    w->Act_ShowIE->trigger();
    QWebEngineView* view = View(*w, 1);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitForPage(*w, QStringLiteral("PHP 42")));
    EXPECT_EQ(view->url().toString().toStdString(), Address("/hello.php"));
    EXPECT_EQ(RunScript(*view, QStringLiteral("document.getElementById('out').textContent")).toString(), "SERVED");
    EXPECT_TRUE(w->TempFile.empty());

    THTMLChildForm* v = Open(esi);
    v->Act_ShowMoz->trigger();
    QWebEngineView* second = View(*v, 2);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(WaitForPage(*v, QStringLiteral("Other 42")));
    EXPECT_EQ(second->url().toString().toStdString(), Address("/other.php"));
}
