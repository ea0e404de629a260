// Test entry for the real browser: contexts shared before the application exists, no sandbox for root, a
// runtime folder of the process's own. Built with BM_TEST_XVFB it runs on the xcb platform under an X server
// of its own.
#include "test_support.h"
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#ifdef BM_TEST_XVFB
#include "xvfb_display.h"
#endif

int main(int argc, char** argv)
{
#ifdef BM_TEST_XVFB
    const bool listing = bmtest::TXvfb::ListingTests(argc, argv);
#endif
    ::testing::InitGoogleTest(&argc, argv);
#ifdef BM_TEST_XVFB
    if (listing)
        return RUN_ALL_TESTS();
    bmtest::TXvfb xvfb;
    if (!xvfb.StartAsQtDisplay())
        return 1;
#else
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QTemporaryDir own;
    if (own.isValid())
        bmtest::UseOwnRuntimeDir(QFile::encodeName(own.path()).toStdString());
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
