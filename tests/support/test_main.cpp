// Test entry for non-visual tests: a core application so Qt's file and time classes work, and a state
// folder of the process's own, so that kept copies and their notes never mix with the user's.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QTemporaryDir own;
    if (!own.isValid()) {
        std::fprintf(stderr, "no temporary folder: %s\n", qPrintable(own.errorString()));
        return 1;
    }
    qputenv("XDG_STATE_HOME", QFile::encodeName(own.path() + "/state"));
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
