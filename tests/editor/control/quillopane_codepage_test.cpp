// An 8-bit document stays in its code page: text that comes in by the clipboard, a drag or the keyboard
// is written in it, and what the page lacks becomes a character reference or is refused.
#include "editor/control/quillopane.h"
#include "editor/core/lang/macro_keywords.h"
#include "editor/core/lang/qp_settings.h"
#include "platform/codepage.h"
#include "platform/streams.h"
#include "test_support.h"
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QProcess>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

// Goes through LoadFromStream, so the code page is decided from the bytes themselves, as for a
// real document.
void Load(TCustomQuillopane& e, const std::string& bytes)
{
    TMemoryStream in(bytes);
    e.LoadFromStream(in);
}

std::string Saved(TCustomQuillopane& e)
{
    TMemoryStream out;
    e.SaveToStream(&out);
    return out.DataString();
}

// The saved bytes read by iconv as Windows-1252, in UTF-8.
std::string IconvFrom1252(const std::string& bytes)
{
    // An external converter gives an expected value that does not depend on the editor's own
    // conversion tables. The tests that call this need an iconv program on the path.
    QProcess iconv;
    iconv.start("iconv", {"-f", "windows-1252", "-t", "utf-8"});
    EXPECT_TRUE(iconv.waitForStarted());
    iconv.write(bytes.data(), qint64(bytes.size()));
    // Closing the channel gives iconv its end of input. Without it iconv would keep waiting for
    // more, and waitForFinished below would time out.
    iconv.closeWriteChannel();
    EXPECT_TRUE(iconv.waitForFinished());
    EXPECT_EQ(iconv.exitCode(), 0);
    const QByteArray out = iconv.readAllStandardOutput();
    return std::string(out.constData(), size_t(out.size()));
}

// Sends one press and release per UTF-16 unit with key code 0, so only the event's text says what
// was typed. A character outside the Basic Multilingual Plane would arrive as two halves; the
// texts used here have none.
void TypeKeys(TCustomQuillopane& e, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&e, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&e, &release);
    }
}

void SetClipboardText(const QString& text)
{
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    auto* data = new QMimeData;
    data->setText(text);
    QApplication::clipboard()->setMimeData(data);
}

// One pixel right of the offset's left edge and half a row down, so that the point falls inside
// the row and nearest to that offset. The offset must be in view, since OffsetToPoint gives no
// usable position for one above it.
QPoint PointOf(TCustomQuillopane& e, int32_t offset) { return e.OffsetToPoint(offset) + QPoint(1, e.LineHeight() / 2); }

// The selection dragged and dropped at offset in the same editor (a move).
void DragSelectionTo(TCustomQuillopane& e, int32_t offset)
{
    // Stands in for the blocking system drag: the runner feeds enter, move and drop to the
    // viewport in the order Qt would send them. The target point is worked out when the runner is
    // called, while the dragged text is still in its old place.
    e.DragRunner = [&e, offset](QDrag& drag, Qt::DropActions actions) {
        const QPoint at = PointOf(e, offset);
        const QMimeData& data = *drag.mimeData();
        QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(e.viewport(), &enter);
        QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(e.viewport(), &move);
        QDropEvent drop(QPointF(at), actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(e.viewport(), &drop);
        // A QDropEvent keeps a drop action even when nobody accepted it, so a refused drop has to
        // be reported as IgnoreAction explicitly.
        return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    };
    e.StartSelectionDrag();
}

// 0xE9 followed by a space is not valid UTF-8. 0x80 is the euro sign in Windows-1252 but a control
// character in ISO-8859-1, so it tells the two apart.
const std::string k1252 = "<p>caf\xE9 5\x80</p>\r\n";
// Pure ASCII, so only the declaration can decide the page. A declared iso-8859-1 is expected to
// load as Windows-1252, which is why a typed euro can become 0x80 below.
const std::string kLatin1 = "<meta charset=\"iso-8859-1\">\r\n<p>x</p>\r\n";

} // namespace

TEST(QuillopaneCodePage, LoadDecidesTheCodePage)
{
    struct Case { std::string text; TCodePage page; };
    const Case cases[] = {
        {k1252, TCodePage::Windows1252},
        {kLatin1, TCodePage::Windows1252},
        {"<p>caf\xC3\xA9</p>", TCodePage::Utf8},
        {"<p>plain</p>", TCodePage::Utf8},
    };
    for (const Case& c : cases) {
        TQuillopane e;
        Load(e, c.text);
        EXPECT_EQ(e.Store().CodePage(), c.page) << c.text;
        // Saving without an edit must give back the same bytes, including the CR LF pairs that the
        // store holds as a single CR.
        EXPECT_EQ(Saved(e), c.text);
    }
}

TEST(QuillopaneCodePage, TextThatComesInIsWrittenInTheDocumentsCodePage)
{
    struct Case {
        const char* name;
        std::string text;
        std::function<void(TCustomQuillopane&)> act;
        std::string saved;
    };
    const auto caretAt = [](TCustomQuillopane& e, int32_t at) { e.SetSel(at, at, false); };
    const Case cases[] = {
        {"cut and paste", k1252,
         [&](TCustomQuillopane& e) {
             // Offsets count store characters, one per byte in an 8-bit page. "<p>" fills 0 to 2,
             // so 3 to 10 covers the seven characters up to "</p>". After the cut, offset 7 lies
             // just behind "</p>".
             e.SetSel(3, 10, false); // "caf\xE9 5\x80"
             e.CutToClipboard();
             caretAt(e, 7);
             e.PasteFromClipboard();
         },
         "<p></p>caf\xE9 5\x80\r\n"},
        {"copy and paste", k1252,
         [&](TCustomQuillopane& e) {
             e.SetSel(3, 10, false);
             e.CopyToClipboard();
             // The clipboard carries Unicode, not the page's bytes, so other programs read the
             // accent and the euro correctly.
             EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8("caf\xC3\xA9 5\xE2\x82\xAC"));
             caretAt(e, 0);
             e.PasteFromClipboard();
         },
         "caf\xE9 5\x80<p>caf\xE9 5\x80</p>\r\n"},
        {"paste from another program", k1252,
         [&](TCustomQuillopane& e) {
             // The first two characters exist in Windows-1252 and become 0xE9 and 0x80. The third,
             // U+0151, does not and becomes its decimal reference, &#337;.
             SetClipboardText(QString::fromUtf8("\xC3\xA9\xE2\x82\xAC\xC5\x91"));
             caretAt(e, 0);
             e.PasteFromClipboard();
         },
         "\xE9\x80&#337;" + k1252},
        {"drag inside the editor", k1252,
         [&](TCustomQuillopane& e) {
             e.SetSel(3, 10, false);
             // Offset 14 is the row's end before the move. Once the seven dragged characters are
             // gone from in front of it, the text stands at 14 - 7 = 7.
             DragSelectionTo(e, 14);
         },
         "<p></p>caf\xE9 5\x80\r\n"},
        {"typing", kLatin1,
         [&](TCustomQuillopane& e) {
             // The meta tag takes 27 characters and its line break one, so row 2 starts at 28, the
             // "x" is at 31 and 32 is just behind it.
             caretAt(e, 32);
             TypeKeys(e, QString::fromUtf8("\xE2\x82\xAC \xC3\xA9 \xC5\x91"));
         },
         "<meta charset=\"iso-8859-1\">\r\n<p>x\x80 \xE9 &#337;</p>\r\n"},
        {"a replacement", kLatin1,
         [&](TCustomQuillopane& e) {
             // ReplaceSelection is given UTF-8; the five bytes must end up as three in the
             // document.
             e.SetSel(31, 32, false);
             e.ReplaceSelection("\xC3\xA9t\xC3\xA9", 0);
         },
         "<meta charset=\"iso-8859-1\">\r\n<p>\xE9t\xE9</p>\r\n"},
        {"a template", "<p>caf\xE9 ca",
         [&](TCustomQuillopane& e) {
             e.SettingsInUse().Templates().AddTemplate("ca", "cafe", "caf\xC3\xA9 \xE2\x82\xAC \xC5\x91");
             caretAt(e, 10);
             QTest::keyClick(&e, Qt::Key_J, Qt::ControlModifier);
         },
         "<p>caf\xE9 caf\xE9 \x80 &#337;"},
        {"an auto-replace of an accented word", "<p>caf\xE8",
         [&](TCustomQuillopane& e) {
             // The replacement is registered in UTF-8, while the document holds the accented
             // letter as the single byte 0xE8. The word is found only if both are compared in the
             // same encoding. The space that triggers the replacement is typed as well.
             e.SettingsInUse().AutoReplace().AddReplacement("caf\xC3\xA8", "caf\xC3\xA9");
             caretAt(e, 7);
             QTest::keyClick(&e, Qt::Key_Space);
         },
         "<p>caf\xE9 "},
        {"a template with an accented name", "<p>caf\xE9",
         [&](TCustomQuillopane& e) {
             // The literal is split because a hex escape takes in every hex digit that follows,
             // and "e" is one.
             e.SettingsInUse().Templates().AddTemplate("caf\xC3\xA9", "a word", "Stra\xC3\x9F" "e");
             caretAt(e, 7);
             QTest::keyClick(&e, Qt::Key_J, Qt::ControlModifier);
         },
         "<p>Stra\xDF" "e"},
        {"a UTF-8 document stays UTF-8", "<p>caf\xC3\xA9</p>",
         [&](TCustomQuillopane& e) {
             // UTF-8 can hold both characters, so no reference appears although references are
             // switched on.
             SetClipboardText(QString::fromUtf8("\xE2\x82\xAC\xC5\x91"));
             caretAt(e, 0);
             e.PasteFromClipboard();
         },
         "\xE2\x82\xAC\xC5\x91<p>caf\xC3\xA9</p>"},
    };
    for (const Case& c : cases) {
        TQuillopane e;
        e.resize(500, 200);
        e.SetCharReferences(true);
        Load(e, c.text);
        c.act(e);
        const std::string saved = Saved(e);
        EXPECT_EQ(saved, c.saved) << c.name;
        // One encoding: what a reader of the page's code page sees is what the window shows.
        if (e.Store().CodePage() == TCodePage::Windows1252) {
            // Checked for Windows-1252 only, because iconv is told to read the bytes as that page
            // and would garble a UTF-8 document.
            EXPECT_EQ(IconvFrom1252(saved), QStringToBytes(BytesToQString(saved))) << c.name;
        }
    }
}

TEST(QuillopaneCodePage, ACharacterThePageLacksIsRefusedOutsideMarkup)
{
    // Collects the messages in place of showing them; declared before the editor so that it
    // outlives it.
    bmtest::TRecordingDialogs dialogs;
    TQuillopane e;
    Load(e, "caf\xE9");
    e.SetSel(4, 4, false);
    TypeKeys(e, QString::fromUtf8("\xC5\x91"));
    // The "x" would fit the page, but the paste is refused as a whole and leaves nothing behind.
    SetClipboardText(QString::fromUtf8("x\xC5\x91"));
    e.PasteFromClipboard();
    EXPECT_EQ(Saved(e), "caf\xE9");
    // One message for the typed character and one for the paste. An ASSERT, because the next line
    // reads the first entry.
    ASSERT_EQ(dialogs.Texts.size(), 2u);
    EXPECT_NE(dialogs.Texts[0].find("Windows-1252"), std::string::npos) << dialogs.Texts[0];
    // What it holds still goes in.
    TypeKeys(e, QString::fromUtf8("\xE2\x82\xAC"));
    EXPECT_EQ(Saved(e), "caf\xE9\x80");
}

namespace {

// The saved bytes read by iconv as page, in UTF-8.
std::string IconvFrom(const char* page, const std::string& bytes)
{
    QProcess iconv;
    iconv.start("iconv", {"-f", page, "-t", "utf-8"});
    EXPECT_TRUE(iconv.waitForStarted());
    iconv.write(bytes.data(), qint64(bytes.size()));
    iconv.closeWriteChannel();
    // No time limit here, unlike the default of 30 seconds in the helper above.
    EXPECT_TRUE(iconv.waitForFinished(-1));
    EXPECT_EQ(iconv.exitCode(), 0) << page;
    const QByteArray out = iconv.readAllStandardOutput();
    return std::string(out.constData(), size_t(out.size()));
}

} // namespace

TEST(QuillopaneCodePage, EveryDeclaredPageWritesItsOwnLetters)
{
    // Typed into the page's text: what the page holds is its byte, the rest a character reference.
    struct Case { const char* page; TCodePage decided; const char* read; };
    // The six typed characters are the euro, one half, small oe, S with caron, capital OE and one
    // quarter. ISO-8859-15 lacks only the fractions, windows-1250 has just the euro and the S, and
    // ISO-8859-2 just the S. The expected text is in UTF-8, as iconv returns it.
    const Case cases[] = {
        {"ISO-8859-15", TCodePage::Iso8859_15, "\xE2\x82\xAC &#189; \xC5\x93 \xC5\xA0 \xC5\x92 &#188;"},
        {"ISO-8859-2", TCodePage::Iso8859_2, "&#8364; &#189; &#339; \xC5\xA0 &#338; &#188;"},
        {"windows-1250", TCodePage::Windows1250, "\xE2\x82\xAC &#189; &#339; \xC5\xA0 &#338; &#188;"},
    };
    for (const Case& c : cases) {
        TQuillopane e;
        e.resize(500, 200);
        e.SetCharReferences(true);
        // Plain ASCII so far: the declaration alone names the page.
        const std::string head = std::string("<meta charset=\"") + c.page + "\">\r\n<p>";
        Load(e, head + "</p>\r\n");
        EXPECT_EQ(e.Store().CodePage(), c.decided) << c.page;
        // For ISO-8859-15 the head is 33 bytes with CR LF, so the caret goes to 32, between "<p>"
        // and "</p>".
        const int32_t at = int32_t(head.size()) - 1; // the store holds a line break as one CR
        e.SetSel(at, at, false);
        TypeKeys(e, QString::fromUtf8("\xE2\x82\xAC \xC2\xBD \xC5\x93 \xC5\xA0 \xC5\x92 \xC2\xBC"));
        EXPECT_EQ(IconvFrom(c.page, Saved(e)), head + c.read + "</p>\r\n") << c.page;
    }
}
