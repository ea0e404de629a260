// The keys of the document windows between the editor and the main window's pickers, with real key events:
// the editor's chords and its template key share their first keys with the window and profile pickers.
#include "main_window.h"
#include "app/documents/html_child_form.h"
#include "app/documents/icon_display.h"
#include "app/documents/image_child_form.h"
#include "editor/control/macro_pick_list.h"
#include "editor/control/quillopane_paint.h"
#include "editor/core/lang/macro_keywords.h"
#include "imaging/picture_fixtures.h"
#include "pdf_words.h"
#include "settings/file_profiles.h"
#include <QKeyEvent>
#include <QPrinter>
#include <QTemporaryDir>
#include <string>

using namespace mainwin;

namespace {

struct DocumentKeysTest : MainWindowTest {
    THTMLChildForm* OpenText(const std::string& name, const std::string& bytes)
    {
        form->OpenFile(File(name, bytes));
        auto* text = qobject_cast<THTMLChildForm*>(form->MDIArea->currentSubWindow());
        EXPECT_NE(text, nullptr) << name;
        if (text)
            text->Editor->setFocus();
        return text;
    }
    TIconSelForm& Picker() const { return *form->IconSelForm; }
    QMdiSubWindow* Active() const { return form->MDIArea->currentSubWindow(); }
    std::string ProfileOf(THTMLChildForm& text) const
    {
        return form->FileProfiles->ProfileItem(text.ProfileIndex)->Profile().Name;
    }
    // One key's press or release as the keyboard gives it, with the modifiers held at that moment. Ctrl
    // goes down and up on its own: QTest's clicks would release it with every key.
    static void Key(QWidget* target, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent event(type, key, modifiers, KeyText(key, modifiers));
        QApplication::sendEvent(target, &event);
        QApplication::processEvents();
    }
    static QString KeyText(int key, Qt::KeyboardModifiers modifiers)
    {
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            return (modifiers & Qt::ControlModifier) ? QString(QChar(key - Qt::Key_A + 1))
                                                     : QString(QChar(key - Qt::Key_A + 'a'));
        if (key >= Qt::Key_0 && key <= Qt::Key_9)
            return QString(QChar(key));
        return {};
    }
    static void CtrlDown(QWidget* target) { Key(target, QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier); }
    static void CtrlUp(QWidget* target) { Key(target, QEvent::KeyRelease, Qt::Key_Control); }
    // Ctrl held: the key goes down and up again.
    static void WithCtrl(QWidget* target, int key)
    {
        Key(target, QEvent::KeyPress, key, Qt::ControlModifier);
        Key(target, QEvent::KeyRelease, key, Qt::ControlModifier);
    }
    // Where the keyboard's keys go now.
    QWidget* KeyTarget() const { return QApplication::focusWidget() ? QApplication::focusWidget() : form.get(); }
};

TEST_F(DocumentKeysTest, CtrlKChordsRunTheirCommandAndThePickerGivesWay)
{
    Start();
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    QPrinter& printer = QuillopanePrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    THTMLChildForm* other = OpenText("other.html", "<p>");
    THTMLChildForm* page = OpenText("page.html", "first\nsecond\nthird\n");
    ASSERT_TRUE(other && page);
    const std::string text = page->GetDocumentText();
    TQuillopane& e = *page->Editor;
    const int32_t secondRow = e.LineIndex(1);

    const std::string step(size_t(e.IndentStep()), ' ');
    const std::string indented = step + "first\n" + step + "second\nthird\n";
    struct Case {
        int second;
        bool ctrlFirstUp; // Ctrl let go while the second key is down, or after it came up
        const std::string& expected;
        std::function<void()> check;
    };
    std::vector<Case> cases = {
        {Qt::Key_I, false, indented, {}},
        {Qt::Key_U, true, text, {}},
        {Qt::Key_I, true, indented, {}},
        {Qt::Key_U, false, text, {}},
        {Qt::Key_P, false, text, [&] {
             const bmtest::TPdf pdf = bmtest::ReadPdf(out.filePath("selection.pdf"));
             EXPECT_EQ(pdf.Find("first").size(), 1u);
             EXPECT_TRUE(pdf.Find("third").empty()) << "the selection only";
         }},
    };
    // A row carries one numbered bookmark: each is looked at as soon as it is set.
    for (int n = 0; n <= 9; ++n)
        cases.push_back({Qt::Key_0 + n, n % 2 == 1, text, [&, n] { EXPECT_EQ(e.BookmarkRow(n).RowIndex, 1); }});

    for (const Case& c : cases) {
        SCOPED_TRACE(KeyText(c.second, {}).toStdString() + (c.ctrlFirstUp ? ", Ctrl up first" : ""));
        printer.setOutputFileName(out.filePath("selection.pdf"));
        // Two lines selected, as for a block indent; the bookmarks go on the caret's row.
        e.SetSel(0, secondRow + 3, false);
        CtrlDown(&e);
        WithCtrl(&e, Qt::Key_K);
        ASSERT_TRUE(Picker().isVisible()) << "the window picker is armed by the same key";
        if (c.ctrlFirstUp) {
            Key(&e, QEvent::KeyPress, c.second, Qt::ControlModifier);
            CtrlUp(&e);
            Key(&e, QEvent::KeyRelease, c.second);
        } else {
            WithCtrl(&e, c.second);
            CtrlUp(&e);
        }
        EXPECT_EQ(page->GetDocumentText(), c.expected) << "the second key types nothing";
        if (c.check)
            c.check();
        EXPECT_FALSE(Picker().isVisible());
        EXPECT_EQ(Active(), page) << "the picker acts not on a chord";
        EXPECT_FALSE(e.KeySequencePending());
    }
}

TEST_F(DocumentKeysTest, CtrlKAndLettingGoOfCtrlIsThePickers)
{
    Start();
    // With one window the picker changes nothing, and the chord waits for its second key.
    THTMLChildForm* page = OpenText("page.html", "a\nb\n");
    ASSERT_NE(page, nullptr);
    page->Editor->SelectAll();
    CtrlDown(page->Editor);
    WithCtrl(page->Editor, Qt::Key_K);
    ASSERT_TRUE(Picker().isVisible());
    CtrlUp(page->Editor);
    EXPECT_FALSE(Picker().isVisible());
    EXPECT_EQ(Active(), page);
    QTest::keyClick(page->Editor, Qt::Key_I);
    const std::string step(size_t(page->Editor->IndentStep()), ' ');
    const std::string indented = step + "a\n" + step + "b\n";
    EXPECT_EQ(page->GetDocumentText(), indented);

    // With two the next one comes forward.
    THTMLChildForm* other = OpenText("other.html", "<p>");
    ASSERT_NE(other, nullptr);
    CtrlDown(other->Editor);
    WithCtrl(other->Editor, Qt::Key_K);
    ASSERT_TRUE(Picker().isVisible());
    CtrlUp(other->Editor);
    EXPECT_FALSE(Picker().isVisible());
    ASSERT_EQ(Active(), page);
    // The chord begun in the other window does not go on in this one, whose scheme is the same.
    ASSERT_EQ(KeyTarget(), page->Editor);
    page->Editor->SetSel(0, 0, false);
    QTest::keyClick(KeyTarget(), Qt::Key_I);
    EXPECT_EQ(page->GetDocumentText(), "i" + indented);
    EXPECT_EQ(other->GetDocumentText(), "<p>");
}

TEST_F(DocumentKeysTest, CtrlJExpandsATemplateOrOpensThePickListAndLeavesTheProfile)
{
    Start();
    THTMLChildForm* page = OpenText("page.html", "");
    ASSERT_NE(page, nullptr);
    TQuillopane& e = *page->Editor;
    e.SettingsInUse().Templates().AddTemplate("fori", "counted loop", "for (i = 0; i < |; i++)");
    const std::string profile = ProfileOf(*page);

    QTest::keyClicks(&e, "fori");
    CtrlDown(&e);
    WithCtrl(&e, Qt::Key_J);
    CtrlUp(&e);
    QTest::keyClicks(KeyTarget(), "x");
    EXPECT_EQ(page->GetDocumentText(), "for (i = 0; i < x; i++)");
    EXPECT_EQ(ProfileOf(*page), profile) << "the profile picker acts not on the template key";
    EXPECT_FALSE(Picker().isVisible());

    // No name before the caret: the pick list of every template, and the keys go to it.
    QTest::keyClick(&e, Qt::Key_End);
    QTest::keyClick(&e, Qt::Key_Space);
    CtrlDown(&e);
    Key(&e, QEvent::KeyPress, Qt::Key_J, Qt::ControlModifier);
    TMacroPickListWidget* list = e.findChild<TMacroPickListWidget*>();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    Key(KeyTarget(), QEvent::KeyRelease, Qt::Key_J, Qt::ControlModifier);
    CtrlUp(KeyTarget());
    EXPECT_FALSE(Picker().isVisible());
    EXPECT_EQ(ProfileOf(*page), profile);
    ASSERT_EQ(KeyTarget(), list);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(page->GetDocumentText(), "for (i = 0; i < x; i++) for (i = 0; i < ; i++)");

    // Ctrl+H, which the editor has no binding for, is still the profile picker's.
    CtrlDown(&e);
    WithCtrl(&e, Qt::Key_H);
    EXPECT_TRUE(Picker().isVisible());
    CtrlUp(&e);
    EXPECT_NE(ProfileOf(*page), profile);
}

TEST_F(DocumentKeysTest, TheImageWindowHandsCtrlKAndCtrlLToThePicker)
{
    Start();
    THTMLChildForm* page = OpenText("page.html", "<p>");
    form->OpenFile(File("pic.png", imgtest::WritePng(imgtest::Pattern(4, 3))));
    auto* image = qobject_cast<TImageChildForm*>(Active());
    ASSERT_TRUE(page && image);
    for (int key : {Qt::Key_K, Qt::Key_L}) {
        SCOPED_TRACE(key == Qt::Key_K ? "Ctrl+K" : "Ctrl+L");
        form->MDIArea->setActiveSubWindow(image);
        // A click into the picture, as a user starts.
        QTest::mouseClick(image->Image, Qt::LeftButton, {}, QPoint(1, 1));
        QWidget* keys = KeyTarget();
        ASSERT_TRUE(keys == image || image->isAncestorOf(keys)) << keys->metaObject()->className();
        QTest::keyPress(keys, Qt::Key(key), Qt::ControlModifier);
        QTest::keyRelease(keys, Qt::Key(key), Qt::ControlModifier);
        EXPECT_FALSE(Picker().isVisible());
        EXPECT_EQ(Active(), page) << "the other window came forward";
    }
}

} // namespace
