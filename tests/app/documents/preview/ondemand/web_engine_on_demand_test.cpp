// A process that never shows a preview holds neither the web engine nor an OpenGL driver: the previews'
// browsers come from the web engine library, opened when the first page is shown. This executable links no
// part of Qt WebEngine, as the program does not.
#include "app/documents/preview/browser_preview_page.h"
#include "app/documents/preview/web_engine_loader.h"
#include "tests/app/documents/text_window.h"
#include <QApplication>
#include <fstream>

// The suite's name tells the two executables' tests apart.
#ifndef BM_ON_DEMAND_SUITE
#define BM_ON_DEMAND_SUITE WebEngineOnDemandTest
#endif

namespace ondemandtest {

// Whether a library whose file name holds stem is mapped into this process.
bool Mapped(const std::string& stem)
{
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        const size_t slash = line.rfind('/');
        if (slash != std::string::npos && line.find(stem, slash) != std::string::npos)
            return true;
    }
    return false;
}

// An OpenGL driver of the machine's (GLVND's dispatch libraries are linked by Qt's GUI library and carry
// no driver).
bool GlDriverMapped()
{
    for (const char* stem : {"libGLX_mesa", "libEGL_mesa", "_dri.so", "libgallium", "libLLVM"})
        if (Mapped(stem))
            return true;
    return false;
}

struct BM_ON_DEMAND_SUITE : texttest::TextWindowTest {
    TPreviewPageFactory previous;

    void SetUp() override
    {
        TextWindowTest::SetUp();
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1"); // these tests may run as root
        options.UsePreviewIE = true;
        options.UsePreviewMozilla = true;
        previous = SetPreviewPageFactory(nullptr);
        TPreviewServices services;
        services.TempDir = dir.path().string();
        InstallWebEnginePreviews(services);
    }
    void TearDown() override { SetPreviewPageFactory(previous); }

    static TBrowserPreviewPage& Preview(THTMLChildForm& window)
    {
        return *static_cast<TBrowserPreviewPage*>(window.PreviewPage());
    }
    // The caption shows the page's title and the page has finished loading.
    static bool WaitForPage(THTMLChildForm& window, const QString& title)
    {
        return QTest::qWaitFor([&] { return window.windowTitle() == title; }, 60000) &&
               QTest::qWaitFor([&] { return !Preview(window).ModeBrowser()->Busy(); }, 60000);
    }
};

TEST_F(BM_ON_DEMAND_SUITE, APreviewOpensWithItsPageOnceTheWebEngineIsLoadedOnDemand)
{
    EXPECT_FALSE(Mapped("libQt6WebEngineCore"));
    EXPECT_FALSE(GlDriverMapped());
    THTMLChildForm* w = Open(File("page.html", "<html><head><title>On demand</title></head><body><p>text</p></body></html>"));
    THTMLChildForm* other = Open(File("other.html", "<html><head><title>Other</title></head></html>"));
    // Both windows offer both previews, and the browsers are not made yet.
    for (THTMLChildForm* window : {w, other}) {
        EXPECT_TRUE(window->Act_ShowIE->isEnabled());
        EXPECT_TRUE(window->Act_ShowMoz->isEnabled());
    }
    EXPECT_FALSE(Mapped("libQt6WebEngineCore"));
    EXPECT_FALSE(GlDriverMapped());

    area.setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
    w->Editor->setFocus();
    QTest::keyClick(w->Editor, Qt::Key_F9);
    EXPECT_EQ(w->PreviewMode, 1);
    EXPECT_TRUE(Mapped("libQt6WebEngineCore"));
    ASSERT_TRUE(WaitForPage(*w, QStringLiteral("On demand")));
    QWidget* view = Preview(*w).IEBrowser->Widget()->findChild<QWidget*>(QStringLiteral("BrowserView"));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(Preview(*w).Panel_PageBrowser->findChild<QWidget*>(QStringLiteral("RefusedBrowser")), nullptr);

    // The library opened once serves the other window's other browser too.
    other->Act_ShowMoz->trigger();
    EXPECT_TRUE(WaitForPage(*other, QStringLiteral("Other")));
}

} // namespace ondemandtest
