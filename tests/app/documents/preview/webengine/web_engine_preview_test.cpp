/*
 * Drives the real browser through a document window and checks which address a preview loads: a
 * temporary copy, the mapped server address, or the one in the page's esi comment. Each test
 * writes its page, opens it, switches to a preview mode and waits for the page's title, since
 * loading is asynchronous; only then does it read the view's address or run scripts in it. A last
 * test takes the sandbox switches out of the environment and expects a refusal in place of a
 * browser.
 */
#include "tests/app/documents/preview/webengine/web_engine_fixture.h"
#include <QImage>
#include <QLabel>
#include <unistd.h>

using webtest::WebEnginePreviewTest;

TEST_F(WebEnginePreviewTest, ARelativeImageResolvesThroughTheTemporaryCopy)
{
    // An image that fails to load reports a natural width of 0, so reading 7 back proves that this
    // very file was found.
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
    // The address is the copy's while the base is the document's own folder; that difference is
    // what lets pic.png resolve beside the original.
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
    // The title and the text are computed by php, so "PHP 42" and "SERVED" can only come from a
    // script that ran; the raw source holds neither.
    const std::string mapped = File("site/hello.php", "<?php echo '<title>PHP ', 6 * 7, '</title><p id=\"out\">',"
                                                      " strtoupper('served'), '</p>'; ?>");
    File("site/other.php", "<?php echo '<title>Other ', 40 + 2, '</title>'; ?>");
    // This file lies in the mapped folder too and would show the title "No" through the map, so
    // "Other 42" proves that the comment's address was taken.
    const std::string esi =
        File("site/esi.php", "<!--esi localhost=\"" + Address("/other.php") + "\"--><?php echo '<title>No</title>'; ?>");

    THTMLChildForm* w = Open(mapped);
    w->Act_ShowIE->trigger();
    QWebEngineView* view = View(*w, 1);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitForPage(*w, QStringLiteral("PHP 42")));
    EXPECT_EQ(view->url().toString().toStdString(), Address("/hello.php"));
    EXPECT_EQ(RunScript(*view, QStringLiteral("document.getElementById('out').textContent")).toString(), "SERVED");
    // A page fetched from the server needs no private copy.
    EXPECT_TRUE(w->TempFile.empty());

    THTMLChildForm* v = Open(esi);
    v->Act_ShowMoz->trigger();
    QWebEngineView* second = View(*v, 2);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(WaitForPage(*v, QStringLiteral("Other 42")));
    EXPECT_EQ(second->url().toString().toStdString(), Address("/other.php"));
}

namespace {

// Takes the variable out of the environment while it lives; puts it back, whatever the test did.
class TUnsetVariable {
public:
    // The old state is read in the initialisers, before the body unsets the variable. The flag
    // tells a variable set to empty from one not set at all. Only the name's pointer is kept, so
    // the text must outlive the object.
    explicit TUnsetVariable(const char* name) : name_(name), set_(qEnvironmentVariableIsSet(name)), value_(qgetenv(name))
    {
        qunsetenv(name);
    }
    ~TUnsetVariable()
    {
        if (set_)
            qputenv(name_, value_);
    }
    TUnsetVariable(const TUnsetVariable&) = delete;
    TUnsetVariable& operator=(const TUnsetVariable&) = delete;

private:
    const char* name_;
    bool set_;
    QByteArray value_;
};

} // namespace

// As root the browser's sandbox cannot start, and a browser that cannot start ends the whole process: the
// preview is refused with a message that names why and the switch that allows it, and the program goes on.
// This test alone runs without the switch; the browser started afterwards shows that nothing was left broken.
TEST_F(WebEnginePreviewTest, AsRootWithoutTheSandboxSwitchThePreviewIsRefusedAndTheProgramGoesOn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the browser's sandbox refuses root only";
    const std::string page = File("refused.html", "<html><head><title>Refused</title></head></html>");
    {
        // Both guards end with this block, also when an ASSERT returns early, so the switch is
        // back before the second window asks for its browser.
        const TUnsetVariable sandbox("QTWEBENGINE_DISABLE_SANDBOX");
        const TUnsetVariable flags("QTWEBENGINE_CHROMIUM_FLAGS");
        THTMLChildForm* w = Open(page);
        w->Act_ShowIE->trigger();
        // The window still enters the preview mode; the message stands where the browser would be.
        EXPECT_EQ(w->PreviewMode, 1);
        EXPECT_EQ(View(*w, 1), nullptr) << "no browser was made";
        auto& preview = *static_cast<TBrowserPreviewPage*>(w->PreviewPage());
        auto* refusal = preview.Panel_BrowserIE->findChild<QLabel*>(QStringLiteral("RefusedBrowser"));
        ASSERT_NE(refusal, nullptr);
        EXPECT_TRUE(refusal->isVisibleTo(w));
        EXPECT_TRUE(refusal->text().contains(QStringLiteral("cannot run as root"))) << refusal->text().toStdString();
        EXPECT_TRUE(refusal->text().contains(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX")));
        EXPECT_EQ(preview.StatusText->text(), refusal->text());
        w->Act_ShowSource->trigger();
        EXPECT_EQ(w->PreviewMode, 0);
    }
    THTMLChildForm* v = Open(File("allowed.html", "<html><head><title>Allowed</title></head></html>"));
    v->Act_ShowIE->trigger();
    ASSERT_NE(View(*v, 1), nullptr);
    EXPECT_TRUE(WaitForPage(*v, QStringLiteral("Allowed")));
}
