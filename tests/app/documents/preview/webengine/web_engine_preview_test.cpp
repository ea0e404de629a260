#include "tests/app/documents/preview/webengine/web_engine_fixture.h"
#include <QImage>

using webtest::WebEnginePreviewTest;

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
