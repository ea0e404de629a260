// Test entry for widget tests: a full application on whatever platform QT_QPA_PLATFORM names, with the faces
// the environment asks for (font_faces.h) and, without XDG_RUNTIME_DIR, a runtime folder of the process's own
// instead of Qt's shared "runtime-USER" in the temporary folder, which tests running beside it would race for;
// the state folder is the process's own too.
#include "font_faces.h"
#include "test_support.h"
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir own;
    if (!own.isValid()) {
        std::fprintf(stderr, "no temporary folder: %s\n", qPrintable(own.errorString()));
        return 1;
    }
    bmtest::UseOwnRuntimeDir(QFile::encodeName(own.path()).toStdString());
    // Recovery copies and kept copies of the user's own are never offered to a test.
    qputenv("XDG_STATE_HOME", QFile::encodeName(own.path() + "/state"));
    const bmtest::TFontFaces faces = bmtest::RequestedFontFaces();
    std::string error;
    if (!faces.Empty() && !bmtest::UseFontFaces(faces, own.path(), error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    QApplication app(argc, argv);
    if (const std::string wrong = bmtest::CheckFontFaces(faces); !wrong.empty()) {
        std::fprintf(stderr, "The test faces are not in force: %s\n", wrong.c_str());
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
