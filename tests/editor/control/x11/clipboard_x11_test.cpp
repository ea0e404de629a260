// What the editor copies, read back by xclip from an X server of the test's own, and its RTF read by unrtf.
#include "editor/control/quillopane.h"
#include "platform/codepage.h"
#include "platform/streams.h"
#include "x11_session.h"
#include <QGuiApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>

namespace {

std::string Clip(const char* target)
{
    return bmtest::RunServed("xclip", {"-selection", "clipboard", "-o", "-t", target});
}

} // namespace

TEST(ClipboardX11, OtherProgramsReadTheCopiedTextAndRtf)
{
    ASSERT_EQ(QGuiApplication::platformName(), QString("xcb"));
    TQuillopane e;
    e.resize(300, 200);
    e.show();
    TMemoryStream text(std::string("if a\r{b}\\c\r\xC3\xA9t\xE9"));
    e.LoadFromStream(text);
    e.SelectAll();
    e.CopyToClipboard();
    TMemoryStream rtf;
    e.WriteSelection(2, rtf);

    // A Windows-1252 text (its lone E9): every byte is one of its characters, so C3 A9 copies as "Ã©".
    EXPECT_EQ(Clip("text/plain"), "if a\r\n{b}\\c\r\n\xC3\x83\xC2\xA9t\xC3\xA9");
    const std::string copiedRtf = Clip("text/rtf");
    EXPECT_EQ(copiedRtf, rtf.DataString());

    // unrtf reads the RTF back to its text.
    QTemporaryDir dir;
    const QString file = dir.filePath("copy.rtf");
    {
        TFileStream out(QStringToBytes(file), fmCreate);
        out.Write(copiedRtf.data(), int64_t(copiedRtf.size()));
    }
    const std::string plain = bmtest::RunServed("unrtf", {"--text", file});
    EXPECT_NE(plain.find("if a"), std::string::npos) << plain;
    EXPECT_NE(plain.find("{b}\\c"), std::string::npos) << plain;
}
