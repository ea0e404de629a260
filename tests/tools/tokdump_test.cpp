/*
 * Runs the tokdump program on a script and a text and checks its exit code, standard output and
 * standard error. Each test goes through Tokdump, which starts a new process and waits for it;
 * fixtures come from the test data folder, and broken scripts are written to a temporary one.
 */
#include "test_support.h"
#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct TokdumpRun {
    int code;
    std::string out;
    std::string err;
};

TokdumpRun Tokdump(const QStringList& args)
{
    QProcess p;
    p.start(QString::fromUtf8(BM_TOKDUMP), args);
    p.waitForFinished(30000);
    return {p.exitCode(), p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
}

QString Data(const char* name)
{
    return QString::fromUtf8(BM_TEST_DATA) + "/" + name;
}

} // namespace

TEST(Tokdump, PrintsTheTokenValueOfEveryCharacterLineByLine)
{
    const TokdumpRun r = Tokdump({Data("pairs.scm"), Data("pairs.txt")});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "1 1 0 3 2 2 4 0\n0 0\n");
}

TEST(Tokdump, ColoursByStyle)
{
    // The 38 characters compared below are an escape sequence of 36 and the two of "if".
    const TokdumpRun r = Tokdump({"--color", Data("pairs.scm"), Data("pairs.txt")});
    EXPECT_EQ(r.code, 0) << r.err;
    // "if" bold red on white.
    EXPECT_EQ(r.out.substr(0, 38), "\x1b[0;1;38;2;255;0;0;48;2;255;255;255mif");
    // The number's style keeps the terminal's text colour on white; each line ends with a reset.
    EXPECT_NE(r.out.find("\x1b[0;48;2;255;255;255m12"), std::string::npos) << r.out;
    // Six characters: the "x", the four of the reset sequence and the line end.
    EXPECT_EQ(r.out.substr(r.out.size() - 6), "x\x1b[0m\n");
}

TEST(Tokdump, ReportsScriptErrorsAndUsage)
{
    bmtest::TempDir dir;
    bmtest::WriteFileBytes(dir.file("bad.scm"), "%%map 1\n");
    const TokdumpRun bad = Tokdump({QString::fromStdString(dir.file("bad.scm")), Data("pairs.txt")});
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(bad.err.find("** ERROR near line 2, Column 1: Expression expected"), std::string::npos) << bad.err;
    const TokdumpRun missing = Tokdump({QString::fromStdString(dir.file("none.scm")), Data("pairs.txt")});
    EXPECT_EQ(missing.code, 1);
    const TokdumpRun usage = Tokdump({Data("pairs.scm")});
    EXPECT_EQ(usage.code, 2);
    EXPECT_NE(usage.err.find("usage: tokdump"), std::string::npos);
}
