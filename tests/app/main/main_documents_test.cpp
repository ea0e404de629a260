// The main window around its documents, driven with real events: which document the menu bar's commands
// reach, the clipboard, Save As over existing files, the task bar, the pickers, dropped pictures, titles.
#include "main_window.h"
#include "app/documents/html_child_form.h"
#include "app/documents/icon_display.h"
#include "app/documents/image_child_form.h"
#include "app/documents/image_tools.h"
#include "app/documents/imaging/picture_files.h"
#include "app/documents/tb_taskbar.h"
#include "platform/gui/collapsible_band.h"
#include "app/documents/document_creation.h"
#include "app/main/main_actions.h"
#include "app/main/outside_changes.h"
#include "app/main/program_icon.h"
#include "app/main/scheme_commands.h"
#include "imaging/picture_fixtures.h"
#include "settings/file_profiles.h"
#include "settings/ini_file.h"
#include "settings/ui/phrase_translator.h"
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QEnterEvent>
#include <QFileDialog>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <set>
#include <sys/stat.h>

using namespace mainwin;

namespace {

// Adds the user's side to the main window's fixture: opening files, keys, typing and menus. The
// helpers that use form need Start() to have run first.
struct DocumentsTest : MainWindowTest {
    // Takes the current sub window after opening, so it relies on the new document coming to the
    // front. A picture would give null and a recorded failure, after which the test goes on.
    THTMLChildForm* OpenText(const std::string& name, const std::string& bytes)
    {
        form->OpenFile(File(name, bytes));
        auto* text = qobject_cast<THTMLChildForm*>(form->MDIArea->currentSubWindow());
        EXPECT_NE(text, nullptr) << name;
        return text;
    }
    // Where the keyboard's keys go: the window that holds it, else the focus, else the main window.
    QWidget* KeyTarget() const
    {
        // Qt hands keys to a widget that has grabbed the keyboard before it looks at the focus,
        // and the helper keeps the same order.
        if (QWidget* grabber = QWidget::keyboardGrabber())
            return grabber;
        return QApplication::focusWidget() ? QApplication::focusWidget() : form.get();
    }
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(KeyTarget(), Qt::Key(key), modifiers);
        QApplication::processEvents();
    }
    // Sends one half of a keystroke directly to the target, so a test can hold a key down across
    // other events. The event carries no text.
    static void SendKey(QWidget* target, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers)
    {
        QKeyEvent event(type, key, modifiers);
        QApplication::sendEvent(target, &event);
        QApplication::processEvents();
    }
    // The release still carries the Ctrl modifier, because Ctrl is held throughout; pressing and
    // letting go of Ctrl itself is left to the caller.
    static void CtrlKey(QWidget* target, int key)
    {
        SendKey(target, QEvent::KeyPress, key, Qt::ControlModifier);
        SendKey(target, QEvent::KeyRelease, key, Qt::ControlModifier);
    }
    // Types text into the editor as the keyboard does.
    static void Type(THTMLChildForm& text, const char* chars)
    {
        text.Editor->setFocus();
        QTest::keyClicks(text.Editor, chars);
    }
    // A menu of the menu bar opened with a click on its title.
    QMenu* OpenMenu(const char* name)
    {
        QMenuBar* bar = form->menuBar();
        QMenu* menu = nullptr;
        // Found by object name among the bar's own actions, because the click below needs the
        // rectangle of that action.
        for (QAction* title : bar->actions())
            if (title->menu() && title->menu()->objectName() == QLatin1String(name))
                menu = title->menu();
        EXPECT_NE(menu, nullptr) << name;
        // The failure is already recorded; returning null lets MenuCommand skip the key instead of
        // using a missing menu.
        if (!menu)
            return nullptr;
        // A real click in the middle of the title, so the menu opens the way it does for a user.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
        EXPECT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 3000)) << name;
        return menu;
    }
    // Then the item chosen with its letter.
    void MenuCommand(const char* name, int itemKey)
    {
        if (QMenu* menu = OpenMenu(name)) {
            // The key goes to the open menu, which picks the item with that access letter. If the
            // item opens a modal dialog, this call does not return until the dialog is done.
            QTest::keyClick(menu, Qt::Key(itemKey));
            QApplication::processEvents();
        }
    }
};

// Both documents get an edit, a is brought forward in one of four ways, and Undo from the menu bar
// must then reach a and leave b alone. This catches a menu bar that still holds the commands of
// the document active before.
TEST_F(DocumentsTest, EditUndoFromTheMenuBarUndoesTheDocumentActivatedWhicheverWay)
{
    Start();
    THTMLChildForm* a = OpenText("a.txt", "a");
    THTMLChildForm* b = OpenText("b.txt", "b");
    struct Way {
        const char* name;
        std::function<void(THTMLChildForm& target)> activate;
    };
    // The target is always a. It was opened first, so the Window menu lists it under 1 and b under
    // 2.
    const Way ways[] = {
        {"a click into it", [](THTMLChildForm& t) { QTest::mouseClick(t.Editor->viewport(), Qt::LeftButton, {}, QPoint(20, 5)); }},
        {"the Window menu", [&](THTMLChildForm& t) { MenuCommand("menu_window", &t == a ? Qt::Key_1 : Qt::Key_2); }},
        {"Ctrl+Tab", [&](THTMLChildForm&) {
             // In the editor of the document that has the keyboard.
             auto* current = qobject_cast<THTMLChildForm*>(form->MDIArea->currentSubWindow());
             QTest::keyClick(current->Editor, Qt::Key_Tab, Qt::ControlModifier);
             // Ctrl is let go in the editor that received the Tab, even though another document
             // may be in front by now.
             QTest::keyRelease(current->Editor, Qt::Key_Control);
         }},
        {"its task-bar button", [&](THTMLChildForm& t) {
             for (TTBTaskItem* item : form->Taskbar->TaskItems())
                 if (item->TaskForm == &t)
                     QTest::mouseClick(form->Taskbar->TaskButton(item), Qt::LeftButton);
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // Maximised documents: only the active one can be clicked into.
        for (THTMLChildForm* w : {a, b})
            w->showNormal();
        // Side by side, both editors are visible, so the click of the first way lands in the right
        // one.
        form->MDIArea->tileSubWindows();
        // Typing into b last makes it the active document, which the assertion below confirms;
        // otherwise the way under test would have nothing to switch. The texts are now those of
        // the files plus one "!" each.
        Type(*a, "!");
        Type(*b, "!");
        ASSERT_EQ(form->MDIArea->currentSubWindow(), b);
        way.activate(*a);
        // The switch may need a few turns of the event loop, so the test waits up to three seconds
        // for it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->MDIArea->currentSubWindow() == a; }, 3000));
        MenuCommand("menu_edit", Qt::Key_U);
        // The "!" can come from nowhere but the typing above, as neither file holds one.
        EXPECT_EQ(a->GetDocumentText().find('!'), std::string::npos) << a->GetDocumentText();
        EXPECT_NE(b->GetDocumentText().find('!'), std::string::npos) << "the other document keeps its edit";
        // Back to b for the next way, its own "!" undone by its own window.
        form->MDIArea->setActiveSubWindow(b);
        // Triggered on b's own action, not through the menu bar, so restoring the start state does
        // not depend on what is being tested.
        b->Act_EditUndo->trigger();
        ASSERT_EQ(a->GetDocumentText(), "a");
        ASSERT_EQ(b->GetDocumentText(), "b");
    }
}

TEST_F(DocumentsTest, PasteFollowsTheClipboard)
{
    // The clipboard outlives a window and may hold text from an earlier test; emptied before
    // Start(), it lets Paste begin disabled.
    QGuiApplication::clipboard()->clear();
    Start();
    THTMLChildForm* text = OpenText("c.txt", "copy me");
    QAction* paste = form->Actions->Act_Edit_Paste;
    EXPECT_FALSE(paste->isEnabled());
    text->Editor->setFocus();
    Press(Qt::Key_A, Qt::ControlModifier);
    Press(Qt::Key_C, Qt::ControlModifier);
    // The clipboard reports a change through the event loop, so the state of Paste is waited for
    // and not read at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return paste->isEnabled(); }, 3000)) << "the editor's copy";
    QGuiApplication::clipboard()->clear();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !paste->isEnabled(); }, 3000)) << "the clipboard emptied";
}

// Answers the real save dialog with a name, and counts (and refuses) any box that is not the program's.
struct TSaveDialogDriver {
    std::string Name;
    // Counts the dialogs that were given the name, not the ticks that saw one.
    int Dialogs = 0;
    // Ticks spent waiting for the dialog to select a file. At 20 ms a tick, the limit of 100 gives
    // up waiting after about two seconds and goes on with the name anyway.
    int waited = 0;
    QStringList Foreign; // boxes of the toolkit
    QTimer timer;
    // Start the driver before the command that opens the dialog: the dialog's exec() blocks the
    // test, and the timer goes on firing inside its event loop. The timer is a member, so the
    // connection that captures this ends with the driver.
    explicit TSaveDialogDriver(std::string name) : Name(std::move(name))
    {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] { Look(); });
        timer.start();
    }
    void Look()
    {
        // A message box opened over the file dialog is the active modal widget, so it is dealt
        // with before the dialog below it.
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            Foreign << box->text();
            // Answered with No, so the file is not overwritten on the toolkit's question; the
            // recorded text makes the test fail later.
            box->done(QMessageBox::No);
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal); dialog && dialog->isVisible()) {
            // The name field and the file list are found by the object names they have in Qt's own
            // widget-based file dialog.
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            // A dialog that stayed after the toolkit's own question is given up.
            if (dialog->property("driven").toBool() && !Foreign.isEmpty())
                dialog->reject();
            // The property marks a dialog that already has its name, so later ticks do not type
            // into it again.
            if (!edit || dialog->property("driven").toBool())
                return;
            // Once the folder is read the dialog selects the document's own name; a name given earlier would
            // be replaced by that.
            auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
            // An empty selection means the folder has not been read yet, so this tick leaves the
            // dialog alone and the next one looks again.
            if (list && list->selectionModel() && list->selectionModel()->selectedIndexes().isEmpty() && ++waited < 100)
                return;
            dialog->setProperty("driven", true);
            ++Dialogs;
            edit->setFocus();
            // From outside this tick: a box the Return opens runs while the driver goes on looking. The name
            // goes in the same tick as the Return, so a late folder read cannot put the document's own back.
            const QString name = QString::fromStdString(Name);
            // The edit field is the context object, so the call is dropped if the dialog goes away
            // with its field before the call runs.
            QTimer::singleShot(0, edit, [dialog, edit, name] {
                dialog->selectFile(name);
                edit->setText(name);
                QTest::keyClick(edit, Qt::Key_Return);
            });
        }
    }
};

// Saves over a writable and over a write-protected file. The questions must be the program's own,
// asked once and in order, with no box from the toolkit besides.
TEST_F(DocumentsTest, SaveAsOverAnExistingFileAsksOnceInTheProgramsWords)
{
    // The user keeps the program's state in a folder of their own.
    const bmtest::TEnvVar state("XDG_STATE_HOME", (files.path() / "state").c_str());
    Start();
    const std::string existing = File("old.txt", "old");
    const std::string readOnly = File("locked.txt", "locked");
    ::chmod(readOnly.c_str(), 0444);
    OpenText("new.txt", "new text");
    const bmtest::TUnprivileged user(files.path()); // root may write any file: the question is for users
    // The answers are given in order to the program's questions; asked holds the exact texts
    // expected, and after the bytes the target must hold at the end.
    struct Case {
        std::string target;
        std::deque<int> answers;
        std::vector<std::string> asked;
        std::string after;
    };
    // In the second case overwriting is agreed to but removing the protection is refused, so two
    // questions appear and the file keeps "locked".
    const Case cases[] = {
        {existing, {mrYes}, {"File \"" + existing + "\" exists. Overwrite it?"}, "new text"},
        {readOnly, {mrYes, mrNo},
         {"File \"" + readOnly + "\" exists. Overwrite it?", "File \"" + readOnly + "\" is read only. Delete write protection?"},
         "locked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        dialogs.Texts.clear();
        dialogs.Answers = c.answers;
        // Made anew for each case, so its counts start at zero, and before the menu command, which
        // holds the test until the dialog has closed.
        TSaveDialogDriver driver(c.target);
        MenuCommand("menu_file", Qt::Key_A); // File > Save &as
        // Still one in the refused case: the refusal ends Save As and does not bring the dialog
        // back.
        EXPECT_EQ(driver.Dialogs, 1);
        EXPECT_TRUE(driver.Foreign.isEmpty()) << driver.Foreign.join(" | ").toStdString();
        EXPECT_EQ(dialogs.Texts, c.asked);
        EXPECT_EQ(bmtest::ReadFileBytes(c.target), c.after);
    }
}

TEST_F(DocumentsTest, TheTaskBarOfAFreshWindowShowsTextAndImageDocumentsAndKeepsTheUsersChoice)
{
    Start();
    OpenText("page.html", "<p>");
    form->OpenFile(File("pic.png", imgtest::WritePng(imgtest::Pattern(4, 3))));
    ASSERT_EQ(Windows(), 2);
    TTBTaskbar* bar = form->Taskbar;
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->windowTitle(), "Opened documents");
    // The items stand in the order in which the documents were opened, so index 0 is the page and
    // index 1 the picture.
    const QList<TTBTaskItem*> items = bar->TaskItems();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), "page.html");
    EXPECT_EQ(items[1]->text(), "pic.png");
    for (TTBTaskItem* item : items)
        EXPECT_FALSE(item->icon().isNull()) << item->text().toStdString();
    // QIcon has no comparison of its own, so the icons are drawn at 16 pixels and compared as
    // images.
    EXPECT_EQ(items[1]->icon().pixmap(16).toImage(), form->SchemeCommands->ImagesFile.Image(kImageWindowImage).toImage());
    for (QAction* a : bar->actions())
        EXPECT_FALSE(a->isSeparator()) << "no separators between the buttons";

    // Window > Taskbar hides it, and the next run remembers.
    QMenu* menu = OpenMenu("menu_window");
    ASSERT_NE(menu, nullptr);
    QAction* item = menu->findChild<QAction*>("menu_taskbar");
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isChecked());
    // Clicked inside its rectangle in the open menu, so the check mark and the bar change as they
    // do for a user.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    EXPECT_FALSE(bar->isVisible());
    ASSERT_TRUE(Close());
    // Read after Close(), when the settings have been written; "0" stands for hidden.
    EXPECT_EQ(TIniFile(Conf("autoconf.ini")).ReadString("TaskBar", "Showed", ""), "0");
    Start();
    OpenText("again.html", "<p>");
    // Opening a document must not bring a bar back that the user has hidden.
    EXPECT_FALSE(form->Taskbar->isVisible());
}

TEST_F(DocumentsTest, AMultiLineTaskBarWrapsItsButtonsOntoRows)
{
    // Written before Start(), as the new window takes its layout from it.
    bmtest::WriteFileBytes(Conf("manconf.ini"), "[PhraseTranslator]\nLanguage=english.lng\n[Layout]\nMultiLineTaskbar=1\n");
    Start();
    for (int i = 0; i < 12; ++i)
        form->OpenFile(File("document-number-" + std::to_string(i) + ".txt", "x"));
    TTBTaskbar* bar = form->Taskbar;
    ASSERT_EQ(bar->TaskItems().size(), 12);
    // Holds the different top edges of the buttons, so its size is the number of rows.
    std::set<int> rows;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // The layout may still be moving between two looks, so the rows are counted afresh at each
        // one and not added up.
        rows.clear();
        bool inside = true;
        for (TTBTaskItem* item : bar->TaskItems()) {
            QToolButton* button = bar->TaskButton(item);
            const QRect at(button->mapTo(bar, QPoint(0, 0)), button->size());
            // Wrapping alone is not enough: a button that is hidden or reaches beyond the bar
            // keeps the wait going.
            inside = inside && button->isVisible() && bar->rect().contains(at);
            rows.insert(at.top());
        }
        return inside && rows.size() > 1;
    }, 3000)) << "rows: " << rows.size();
    // Room for two full rows: with buttons 24 pixels high, the bar must be higher than 47, so at
    // least 48.
    EXPECT_GT(bar->height(), 2 * bar->TaskButton(bar->TaskItems()[0])->height() - 1);
}

// Holding Ctrl keeps the picker open, each H or K moves on by one, and letting go of Ctrl takes
// the choice. The test therefore sends the press and release of Ctrl apart from those of the
// letter.
TEST_F(DocumentsTest, CtrlHShowsTheProfilePickerAndCtrlKTheDocumentPicker)
{
    Start();
    THTMLChildForm* page = OpenText("page.html", "<p>text</p>");
    const std::string textBefore = page->GetDocumentText();
    TIconSelForm& picker = *form->IconSelForm;
    // Reads the index anew at each call, so it shows the profile in force at that moment.
    auto profileName = [&] { return form->FileProfiles->ProfileItem(page->ProfileIndex)->Profile().Name; };
    ASSERT_EQ(profileName(), "HTML");

    // The keys go to the windows themselves: the picker takes neither the focus nor the keyboard. Each key
    // alone: QTest would add a release of Ctrl to the release of a Ctrl key.
    QWidget* keys = page->Editor;
    keys->setFocus();
    // Ctrl goes down here and stays down until the release after the second H, which ends the
    // choice.
    SendKey(keys, QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    CtrlKey(keys, Qt::Key_H);
    ASSERT_TRUE(picker.isVisible());
    // The active profiles, sorted by name; one step on from the document's own.
    std::vector<std::string> shown;
    for (const TIconDisplayItem& icon : picker.IconDisplay->Icons())
        shown.push_back(icon.Text);
    EXPECT_EQ(shown, (std::vector<std::string>{"CSS", "HTML", "JavaScript", "PHP", "Plain text", "SQL"}));
    EXPECT_EQ(picker.PanelSel->text(), "JavaScript");
    CtrlKey(keys, Qt::Key_H);
    SendKey(keys, QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    EXPECT_FALSE(picker.isVisible());
    // The start was HTML; the first H moved to JavaScript, the second to PHP, and the release made
    // that the document's profile.
    EXPECT_EQ(profileName(), "PHP");
    EXPECT_EQ(page->GetDocumentText(), textBefore) << "Ctrl+H edits nothing";

    // Ctrl+K walks the open documents, from an image window too (it hands its keys on).
    auto* image = qobject_cast<TImageChildForm*>(
        (form->OpenFile(File("pic.png", imgtest::WritePng(imgtest::Pattern(4, 3)))), form->MDIArea->currentSubWindow()));
    ASSERT_NE(image, nullptr);
    keys = image;
    keys->setFocus();
    SendKey(keys, QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    CtrlKey(keys, Qt::Key_K);
    ASSERT_TRUE(picker.isVisible());
    EXPECT_EQ(picker.IconDisplay->Icons().size(), 2u);
    // Two documents are open, the page at index 0 and the picture, which is active. One step on
    // from the picture leads round to the page.
    ASSERT_EQ(picker.IconDisplay->ItemIndex(), 0);
    EXPECT_EQ(picker.IconDisplay->Icons()[0].Object, page);
    SendKey(keys, QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    EXPECT_FALSE(picker.isVisible());
    // Letting go of Ctrl brings the chosen document forward.
    EXPECT_EQ(form->MDIArea->currentSubWindow(), page);
}

TEST_F(DocumentsTest, APictureDroppedOnTheTextInsertsItsImageTag)
{
    Start();
    // The picture lies in a folder below the page's, so the tag must hold a path relative to the
    // page and not a bare name.
    std::filesystem::create_directories(files.path() / "img");
    const std::string picture = File("img/logo.png", imgtest::WritePng(imgtest::Pattern(7, 5)));
    THTMLChildForm* page = OpenText("page.html", "<p></p>");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(picture))});
    // In a scroll area the viewport receives the drag events, so they are sent there and not to
    // the editor.
    QWidget* target = page->Editor->viewport();
    const QPoint at(2, 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    // The path runs from the page's folder, and width and height are the 7 by 5 pixels of the
    // picture written above.
    const std::string tag = "<img src=\"img/logo.png\" width=\"7\" height=\"5\" border=\"0\" alt=\"\" />";
    EXPECT_NE(page->GetDocumentText().find(tag), std::string::npos) << page->GetDocumentText();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), tag) << "the tag also goes to the clipboard";
    EXPECT_EQ(Windows(), 1) << "the picture is not opened";
}

TEST_F(DocumentsTest, TitlesStandAloneAndWindowsCarryTheProgramsIcon)
{
    Start();
    EXPECT_EQ(form->windowTitle(), "Brindlemark 4 beta 3.9.17.2");
    THTMLChildForm* page = OpenText("t.html", "<p>");
    // The document's window carries the full path; what the main window shows is made from it.
    EXPECT_EQ(page->windowTitle().toStdString(), page->FileName());
    // Maximised, the document's name joins the frame's own caption.
    EXPECT_EQ(form->windowTitle().toStdString(), "Brindlemark 4 beta 3.9.17.2 - [" + page->FileName() + "]");
    // Both sides are drawn at 32 pixels, because images can be compared and icons cannot.
    const QImage program = ProgramIcon().pixmap(32).toImage();
    EXPECT_EQ(form->windowIcon().pixmap(32).toImage(), program);
    auto* image = qobject_cast<TImageChildForm*>(
        (form->OpenFile(File("i.png", imgtest::WritePng(imgtest::Pattern(2, 2)))), form->MDIArea->currentSubWindow()));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->windowIcon().pixmap(32).toImage(), program) << "not the toolkit's own logo";
}

TEST_F(DocumentsTest, TheStatusBarHasTheProgressBarAndTheTwoSigns)
{
    Start();
    ASSERT_NE(form->MainProgressBar, nullptr);
    EXPECT_EQ(form->MainProgressBar->parentWidget(), form->StatusPanels[0]);
    EXPECT_EQ(form->StatusPanels[0]->width(), 100);
    // The pictures of both signs are there from the start, greyed out as long as no document is
    // open.
    for (int sign : {1, 2}) {
        EXPECT_FALSE(form->StatusPanels[size_t(sign)]->pixmap().isNull()) << sign;
        EXPECT_FALSE(form->StatusPanels[size_t(sign)]->isEnabled()) << sign;
    }
    THTMLChildForm* text = OpenText("s.txt", "s");
    // An open document lights the first sign; the second stays grey until the typing below changes
    // the text.
    EXPECT_TRUE(form->StatusPanels[1]->isEnabled());
    EXPECT_FALSE(form->StatusPanels[2]->isEnabled());
    Type(*text, "x");
    EXPECT_TRUE(form->StatusPanels[2]->isEnabled());
}

// Pushes a document from 610930 to 610931 lines with a wide gutter font, then looks at the drawn
// pixels to see that the sixth digit is neither cut off nor painted over the gutter's edge.
TEST_F(DocumentsTest, SixDigitLineNumbersFitTheGutterAndTheStatusBar)
{
    Start();
    form->resize(1000, 700);
    // 610929 line breaks followed by "end" make 610930 lines.
    THTMLChildForm* text = OpenText("log.txt", std::string(610929, '\n') + "end");
    // The file is large enough to be read behind its first screen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !text->Editor->ReadingRest(); }, 60000));
    ASSERT_EQ(text->Editor->LineCount(), 610930);
    // A gutter font whose digits are wider than the eight pixels the gutter gives each by default.
    TQP_FontData font = text->Editor->GutterFont();
    font.Name = "DejaVu Sans Mono";
    font.Size = 11;
    text->Editor->SetGutterFont(font);
    // A check on the test itself: if this font were no wider than 48 pixels for six digits, the
    // gutter would fit without adjusting and the test would prove nothing.
    ASSERT_GT(QFontMetrics(QFont(QStringLiteral("DejaVu Sans Mono"), 11)).horizontalAdvance(QStringLiteral("610931")),
              6 * 8);
    text->showMaximized();
    // The line that makes the count 610931 resizes the gutter.
    text->GotoLineCol(610930, 1);
    // Return before "end" moves that word to a new last line, so the count becomes 610931 and the
    // caret stands on that line.
    QTest::keyClick(text->Editor, Qt::Key_Return);
    ASSERT_EQ(text->Editor->LineCount(), 610931);
    QApplication::processEvents();
    // The status bar shows the whole number.
    QLabel* line = form->StatusPanels[3];
    EXPECT_EQ(line->text(), QStringLiteral("610931"));
    // The right text is not enough: a label narrower than its size hint would show the number cut
    // off.
    EXPECT_GE(line->width(), line->sizeHint().width());
    // The gutter's number of the last row is drawn whole, its last digit too, and ends before the gutter's
    // white edge line, which stays whole.
    const int gutter = text->Editor->Gutter();
    const QImage shot = text->Editor->viewport()->grab().toImage();
    // The caret is on the last line, so its point gives the top of the row whose number is
    // examined.
    const QPoint row = text->Editor->OffsetToPoint(text->Editor->CaretPosition());
    const int top = row.y(), bottom = row.y() + text->Editor->LineHeight() - 1;
    ASSERT_GT(bottom, top);
    const QFontMetrics digits(QFont(QStringLiteral("DejaVu Sans Mono"), 11));
    // The x at which the sixth digit begins: the first five digits' width after a start of 2
    // pixels. A dark pixel at or beyond it must belong to the last digit.
    const int lastDigit = 2 + digits.horizontalAdvance(QStringLiteral("61093"));
    // Stays -1 if no dark pixel turns up, so a missing number fails the check at the end.
    int right = -1;
    for (int y = top; y <= bottom; ++y) {
        // Checked on each pixel row of the line, since a digit reaching too far would darken the
        // edge somewhere along its height.
        EXPECT_EQ(shot.pixelColor(gutter - 2, y), QColor(Qt::white)) << y;
        // Stops short of the edge line; of the dark pixels before it, the one furthest right is
        // kept.
        for (int x = 0; x < gutter - 2; ++x)
            if (qGray(shot.pixel(x, y)) < 100)
                right = std::max(right, x);
    }
    EXPECT_GE(right, lastDigit) << "the last digit is drawn; the gutter is " << gutter << " wide";
}

// The same file is opened by two different paths, one of them through a symbolic link; the second
// must find the window of the first.
TEST_F(DocumentsTest, AFileOpenThroughALinkedFolderOpensOnce)
{
    Start();
    std::filesystem::create_directories(files.path() / "site");
    const std::string real = File("site/index.html", "<p>");
    std::filesystem::create_directory_symlink(files.path() / "site", files.path() / "link");
    form->OpenFile(real);
    form->OpenFile(files.file("link/index.html"));
    EXPECT_EQ(Windows(), 1);
}

TEST_F(DocumentsTest, TheCompareWindowIsOfferedByEveryCommand)
{
    Start();
    THTMLChildForm* text = OpenText("d.txt", "disk");
    EXPECT_TRUE(text->Act_ShowDiff->isVisible());
    // An edit is needed here, as an unchanged document has no reason to ask when it is closed.
    Type(*text, "edit");
    dialogs.Answers = {mrCancel};
    EXPECT_FALSE(text->MayClose());
    // One bit is tested, so the question may offer other buttons as well; the reload question
    // below is checked for its exact set.
    EXPECT_TRUE(dialogs.LastButtons & Btn(mbShow)) << "the close question";
    // The time of the file is moved a minute ahead while its bytes stay, so the change is noticed
    // without waiting for the clock.
    const auto later = std::filesystem::last_write_time(text->FileName()) + std::chrono::seconds(60);
    std::filesystem::last_write_time(text->FileName(), later);
    dialogs.Answers = {mrCancel};
    text->CheckOutsideChange();
    EXPECT_EQ(dialogs.LastButtons, Btn(mbOK) | Btn(mbCancel) | Btn(mbShow)) << "the reload question";
    // The document's own Edit menu lends the main window's search commands.
    EXPECT_TRUE(text->menu_edit->actions().contains(form->Actions->Act_Search));
    EXPECT_TRUE(text->menu_edit->actions().contains(form->Actions->Act_Search_Dialog));
}

// Another program's write is told while the program stays active, without a new activation; the
// program's own save is not taken for one.
TEST_F(DocumentsTest, AFileChangedByAnotherProgramIsToldWhenItHappens)
{
    Start();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    THTMLChildForm* text = OpenText("told.txt", "ours\n");
    Type(*text, "mine ");
    ASSERT_TRUE(text->Save());
    // Three times the delay leaves room for a late report of the program's own save, which must
    // not lead to a question.
    QTest::qWait(3 * TOutsideChanges::kDelayMs);
    EXPECT_TRUE(dialogs.Texts.empty());
    // OK to the question takes the file's text over, which the comparison with "theirs" below
    // shows.
    dialogs.Answers = {mrOk};
    std::string output;
    // Written by a separate process, with the test folder as its working directory, so the
    // relative name meets the open file.
    ASSERT_EQ(bmtest::RunProgram("sh", {"-c", "printf 'theirs\\n' > told.txt"}, output, files.path().string()), 0)
        << output;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.Texts.empty(); }, 30000));
    // rfind from position 0 yields 0 just when the text begins with these words, so the rest of
    // the message stays free.
    EXPECT_EQ(dialogs.Texts[0].rfind("The file \"" + files.file("told.txt") + "\" was changed.", 0), 0u)
        << dialogs.Texts[0];
    EXPECT_EQ(text->GetDocumentText(), "theirs\n");
    // The change has been answered; a second report of the same write must not ask again.
    QTest::qWait(3 * TOutsideChanges::kDelayMs);
    EXPECT_EQ(dialogs.Texts.size(), 1u);
}

TEST_F(DocumentsTest, TheSkipWordForHighlightingLeavesTheWordWrapCheckTrue)
{
    // The argument concerns highlighting alone, so the word-wrap option and the check mark of its
    // menu item must both stay on.
    Start({"--i=highlighting"});
    EXPECT_TRUE(form->ManualOptions->WordWrap);
    EXPECT_TRUE(form->Actions->Act_Opt_WordWrap->isChecked());
}

TEST_F(DocumentsTest, TheMainWindowIsTranslatedWithItsIgnoreListsAndTheErrorBoxIsPlain)
{
    bmtest::WriteFileBytes(Conf("manconf.ini"),
                           "[PhraseTranslator]\nLanguage=german.lng\nLogMode=1\n[Debug]\nShowExeptions=1\n");
    Start();
    // The log holds what could not be translated; it is made at the first such text.
    auto log = [this] {
        // No log file yet reads as empty text, the same as a log without entries, so the checks
        // work in both cases.
        std::error_code error;
        return std::filesystem::exists(program.file("lnglog.txt"), error) ? bmtest::ReadFileBytes(program.file("lnglog.txt"))
                                                                           : std::string();
    };
    EXPECT_EQ(log().find("Brindlemark 4 beta 3.9.17.2"), std::string::npos) << "an ignored value is not looked up";
    // The log may already hold other texts from the start, so its size is compared and not
    // expected to be zero.
    const size_t before = log().size();
    dialogs.Texts.clear();
    form->ApplicationException(std::runtime_error("broken"));
    ASSERT_EQ(dialogs.Texts.size(), 1u);
    EXPECT_EQ(log().size(), before) << "the box logs nothing";
    // The box itself keeps the program's English.
    auto box = form->PhraseTranslator->CreatePlainMessageDialog(dialogs.Texts[0], mtError, Btn(mbOK));
    // German is set as the language, so an English title and button show that this box was not
    // translated.
    EXPECT_EQ(box->windowTitle(), "Error");
    EXPECT_EQ(box->findChild<QPushButton*>("OK")->text(), "OK");
    EXPECT_EQ(log().size(), before);
}

} // namespace

namespace {

TEST_F(DocumentsTest, AProfilesOwnIconStandsForItsDocuments)
{
    // A library of the test's own: the shipped data and, beside the shipped profiles, one of the user's.
    const std::filesystem::path lib = program.path() / "lib";
    // remove deletes a symbolic link itself and not what it points to, so the place is free for a
    // folder without touching the shipped data.
    std::filesystem::remove(lib);
    std::filesystem::create_directories(lib / "syntax");
    const std::filesystem::path shipped = std::filesystem::path(BM_SOURCE_DIR) / "lib";
    // All but the syntax folder is linked whole. That one has to be a real folder, because the
    // test adds files to it which must not land among the shipped ones.
    for (const auto& entry : std::filesystem::directory_iterator(shipped))
        if (entry.path().filename() != "syntax")
            std::filesystem::create_directory_symlink(entry.path(), lib / entry.path().filename());
    for (const auto& entry : std::filesystem::directory_iterator(shipped / "syntax"))
        std::filesystem::create_symlink(entry.path(), lib / "syntax" / entry.path().filename());
    // The character references spell a bracket, a star, a bracket and a bar, so the save mask
    // reads "Notes (*.notes)|*.notes". IconFile is a bare name, and the picture is written beside
    // this profile.
    bmtest::WriteFileBytes((lib / "syntax/fp_notes.xml").string(),
                           "<?xml version = \"1.0\"?><FileProfile><Extensions>.notes</Extensions>\n"
                           "<IconFile>notes.png</IconFile>\n<Name>Notes</Name>\n"
                           "<SaveMask>Notes &#x28;&#x2A;.notes&#x29;&#x7C;&#x2A;.notes</SaveMask>\n"
                           "<SourceMarkers></SourceMarkers>\n<SyntaxProfile>Text</SyntaxProfile>\n"
                           "<TagCompletion>False</TagCompletion>\n<TagInspector>False</TagInspector>\n</FileProfile>");
    // One plain colour, so a single pixel is enough to recognise it at any size. The low byte of
    // the number is red, as the colour checks below expect.
    bmtest::WriteFileBytes((lib / "syntax/notes.png").string(), imgtest::WritePng(imgtest::Uniform(32, 32, 0x0000FF)));
    Start();
    THTMLChildForm* text = OpenText("todo.notes", "buy milk");
    ASSERT_NE(text->Profile, nullptr);
    ASSERT_EQ(text->Profile->Profile().Name, "Notes");
    const int icon = text->Profile->SmallIcon;
    // The built-in pictures take the indexes below this bound, so a profile's own picture must
    // come at or after it.
    ASSERT_GE(icon, kBuiltInFileImages);
    const QImage small = form->SchemeCommands->ImagesFile.Image(icon).toImage();
    // The middle of the 16-pixel picture, away from edges that scaling might blend.
    EXPECT_EQ(small.pixelColor(8, 8), QColor(255, 0, 0)) << "the profile's own picture";
    EXPECT_EQ(text->windowIcon().pixmap(16).toImage(), small);
    EXPECT_EQ(form->Taskbar->TaskItems().front()->icon().pixmap(16).toImage(), small);
    // The large list is checked on its own, again in the middle, which is 16, 16 at 32 pixels.
    EXPECT_EQ(form->SchemeCommands->ImagesBigFile.Image(text->Profile->LargeIcon).toImage().pixelColor(16, 16), QColor(255, 0, 0));
}

TEST_F(DocumentsTest, TheImageWindowsBandsAreKeptAcrossRuns)
{
    Start();
    const std::string picture = File("b.png", imgtest::WritePng(imgtest::Pattern(3, 3)));
    form->OpenFile(picture);
    auto* image = qobject_cast<TImageChildForm*>(form->MDIArea->currentSubWindow());
    ASSERT_NE(image, nullptr);
    // A click on the header folds an open band, which the next assertion confirms before the run
    // is ended.
    QTest::mouseClick(image->RAScrollMaxBand_Coords->Header(), Qt::LeftButton);
    ASSERT_FALSE(image->RAScrollMaxBand_Coords->Expanded());
    ASSERT_TRUE(Close());
    EXPECT_EQ(TIniFile(Conf("autoconf.ini")).ReadString("MaxBands", "RAScrollMaxBand_Coords", ""), "0");
    Start();
    form->OpenFile(picture);
    image = qobject_cast<TImageChildForm*>(form->MDIArea->currentSubWindow());
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(image->RAScrollMaxBand_Coords->Expanded());
    // The other band was not touched and must be open, so the state is kept for each band by
    // itself.
    EXPECT_TRUE(image->RAScrollMaxBand_Color->Expanded());
}

TEST_F(DocumentsTest, TheViewMenuFollowsTheDocumentsOwnViewKeys)
{
    // The preview has to be switched on before Start(), otherwise the F9 below would have no view
    // to go to.
    bmtest::WriteFileBytes(Conf("manconf.ini"), "[PhraseTranslator]\nLanguage=english.lng\n[Editor]\nUsePreviewIE=1\n");
    // A browser page that shows nothing: the view switch is what is looked at.
    struct TBlankPage : TPreviewPage {
        // Widget() hands out the address of this member, so the label lives exactly as long as its
        // page.
        QLabel label;
        QWidget* Widget() override { return &label; }
        // Mode 1 is the single view with a browser, so F9 from the source can lead nowhere else.
        bool HasBrowser(int mode) const override { return mode == 1; }
        void ShowMode(int) override {}
    };
    struct TFactory {
        TPreviewPageFactory previous =
            SetPreviewPageFactory([](THTMLChildForm&) { return std::make_unique<TBlankPage>(); });
        // Puts the former factory back even when an assertion leaves the test early, so later
        // tests are not given blank pages.
        ~TFactory() { SetPreviewPageFactory(previous); }
    } factory;
    Start();
    THTMLChildForm* page = OpenText("v.html", "<p>");
    ASSERT_TRUE(form->Actions->Act_View_Source->isChecked());
    page->Editor->setFocus();
    Press(Qt::Key_F9);
    EXPECT_EQ(page->PreviewMode, 1);
    EXPECT_TRUE(form->Actions->Act_View_IE->isChecked());
    EXPECT_FALSE(form->Actions->Act_View_Source->isChecked());
    Press(Qt::Key_F2); // the focus command brings the source back
    EXPECT_EQ(page->PreviewMode, 0);
    EXPECT_TRUE(form->Actions->Act_View_Source->isChecked());
    // The window ends here, while the test's own factory is still in place.
    Stop();
}

} // namespace

namespace {

// A text that ends in a line break has one more, empty line after it, and the status bar must
// count that line.
TEST_F(DocumentsTest, TheStatusBarShowsTheEmptyLastLineAfterAFinalLineBreak)
{
    Start();
    THTMLChildForm* text = OpenText("lines.txt", "first line\nsecond line\n");
    text->Editor->setFocus();
    QTest::keyClick(text->Editor, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(text->GetCaretPos(), QPoint(1, 3));
    EXPECT_EQ(form->StatusPanels[3]->text(), "3");
    EXPECT_EQ(form->StatusPanels[4]->text(), "1");
    QTest::keyClick(text->Editor, Qt::Key_Left);
    EXPECT_EQ(form->StatusPanels[3]->text(), "2");
    EXPECT_EQ(form->StatusPanels[4]->text(), "12");
}

} // namespace

namespace {

// The main window's title while this document is active and maximised; a document that is not
// maximised leaves the bare program title.
std::string Caption(const THTMLChildForm* page)
{
    return "Brindlemark 4 beta 3.9.17.2 - [" + page->FileName() + "]";
}

TEST_F(DocumentsTest, MaximisedDocumentsStayMaximisedAndTheTitleAndComboFollowTheActiveOne)
{
    Start();
    QComboBox* combo = form->SchemeCommands->combo_profiles;
    THTMLChildForm* a = OpenText("a.html", "<p>");
    // The one PHP page between two HTML pages lets the combo show which document it follows.
    THTMLChildForm* b = OpenText("b.php", "<?php ?>");
    THTMLChildForm* c = OpenText("c.html", "<p>");
    ASSERT_TRUE(a && b && c);
    ASSERT_TRUE(c->isMaximized());
    EXPECT_EQ(combo->currentText(), "HTML");

    // The active, maximised document closes: the one that comes forward is maximised as well.
    Press(Qt::Key_W, Qt::ControlModifier);
    ASSERT_EQ(Windows(), 2);
    // Which of the two comes forward is left open, so the test takes it as it finds it and works
    // out the other from it.
    auto* active = qobject_cast<THTMLChildForm*>(form->MDIArea->activeSubWindow());
    ASSERT_TRUE(active == a || active == b);
    EXPECT_TRUE(active->isMaximized());
    EXPECT_EQ(form->windowTitle().toStdString(), Caption(active));

    // A click on the other's task-bar button, then Ctrl+Tab: each time the title and the combo are the
    // document's own.
    THTMLChildForm* other = active == a ? b : a;
    for (TTBTaskItem* item : form->Taskbar->TaskItems())
        if (item->TaskForm == other)
            QTest::mouseClick(form->Taskbar->TaskButton(item), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(form->MDIArea->activeSubWindow(), other);
    EXPECT_TRUE(other->isMaximized());
    EXPECT_EQ(form->windowTitle().toStdString(), Caption(other));
    EXPECT_EQ(combo->currentText(), other == b ? "PHP" : "HTML");
    // Two documents are left, so one step with Ctrl+Tab leads back to the one that was active
    // before the click.
    Press(Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_EQ(form->MDIArea->activeSubWindow(), active);
    EXPECT_TRUE(active->isMaximized());
    EXPECT_EQ(form->windowTitle().toStdString(), Caption(active));
    EXPECT_EQ(combo->currentText(), active == b ? "PHP" : "HTML");

    // Restored by the user, the next to come forward after a close is left as it is.
    active->showNormal();
    QApplication::processEvents();
    // Closes the restored window; the remaining document must then come forward unmaximised, which
    // leaves the title without a document's name.
    form->Actions->Act_FileClose->trigger();
    QApplication::processEvents();
    ASSERT_EQ(Windows(), 1);
    EXPECT_FALSE(other->isMaximized());
    EXPECT_EQ(form->windowTitle(), "Brindlemark 4 beta 3.9.17.2");
}

TEST_F(DocumentsTest, TwoFilesOfOneNameInTwoFoldersAreToldApartOnTheTaskBar)
{
    std::filesystem::create_directories(files.path() / "one");
    std::filesystem::create_directories(files.path() / "two");
    Start();
    OpenText("one/index.html", "<p>1");
    OpenText("two/index.html", "<p>2");
    const QList<TTBTaskItem*> items = form->Taskbar->TaskItems();
    ASSERT_EQ(items.size(), 2);
    const std::string paths[] = {files.file("one/index.html"), files.file("two/index.html")};
    for (int i = 0; i < 2; ++i) {
        QToolButton* button = form->Taskbar->TaskButton(items[i]);
        ASSERT_NE(button, nullptr);
        // Both buttons show the same short name, so the tool tip with the full path is what tells
        // them apart.
        EXPECT_EQ(button->text(), "index.html");
        EXPECT_EQ(button->toolTip().toStdString(), paths[i]);
        // The pointer over the button: the status bar names the whole path too.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), button->mapToGlobal(QPointF(2, 2)));
        // Sent to the button directly, so the test does not depend on where the real pointer is.
        QApplication::sendEvent(button, &enter);
        EXPECT_EQ(form->StatusPanels.back()->text().toStdString(), paths[i]);
    }
}

} // namespace

namespace {

// Runs answer on the modal dialog of type T once it shows (its exec() is left from a timer).
template <class T> void WhenModal(std::function<void(T*)> answer)
{
    // On the heap because it must live on after this function returns. Call WhenModal before
    // opening the dialog, since exec() holds up the caller while the timer still ticks.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        // A modal widget of another type is passed over, and the timer goes on looking.
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // Stopped before the answer runs, so a tick during the answer cannot give it twice;
            // deleteLater is needed because the timer is still inside its own signal.
            timer->stop();
            timer->deleteLater();
            answer(dialog);
        }
    });
    timer->start();
}

struct EditedImageTest : DocumentsTest {
    std::string picture;
    // Valid until its window closes; OpenPicture sets it anew for the next one.
    TImageChildForm* image = nullptr;

    // The picture is 6 wide and 4 high, so a quarter turn shows in its width. A failed assertion
    // here ends just this function, and the test goes on.
    void OpenPicture()
    {
        picture = File("p.png", imgtest::WritePng(imgtest::Pattern(6, 4)));
        form->OpenFile(picture);
        image = qobject_cast<TImageChildForm*>(form->MDIArea->currentSubWindow());
        ASSERT_NE(image, nullptr);
        image->setFocus();
    }
    // Counts the save questions among all texts since the list was last cleared, so a test either
    // clears it first or expects the sum.
    int Questions() const
    {
        return int(std::count_if(dialogs.Texts.begin(), dialogs.Texts.end(),
                                 [](const std::string& text) { return text.starts_with("Save file \""); }));
    }
};

// The edits of the Edit menu, each one as the user makes it.
struct TImageEdit {
    const char* what;
    // Returns with the edit done, including any dialog it opens, so the caller can look at the
    // picture at once.
    std::function<void(TImageChildForm&)> make;
};
const TImageEdit kImageEdits[] = {
    {"turned", [](TImageChildForm& w) { w.menu_edit_turn_right->trigger(); }},
    {"mirrored", [](TImageChildForm& w) { w.menu_edit_mirrorv->trigger(); }},
    {"resized",
     [](TImageChildForm& w) {
         // The answer is prepared before the action is triggered, because the trigger does not
         // return until the dialog has closed.
         WhenModal<TPicResizeForm>([](TPicResizeForm* d) {
             // Half of the 6 pixels the test picture is wide, so the size really changes.
             d->se_width->setValue(3);
             QTest::mouseClick(d->btn_ok, Qt::LeftButton);
         });
         w.menu_edit_resize->trigger();
     }},
    {"filtered",
     [](TImageChildForm& w) {
         // The filter is accepted with the settings the dialog opens with.
         WhenModal<TFilterPreviewForm>([](TFilterPreviewForm* d) { QTest::mouseClick(d->btn_ok, Qt::LeftButton); });
         w.findChild<QAction*>(QStringLiteral("menu_filter_darkness"))->trigger();
     }},
};

} // namespace

// Goes through the four edits. Each must mark the picture as changed and make Ctrl+W ask, and one
// undo must take both back, so that the window then closes without a question.
TEST_F(EditedImageTest, AnEditedPictureAsksBeforeCtrlWClosesItUntilAnUndoBringsTheLoadedOneBack)
{
    Start();
    for (const TImageEdit& edit : kImageEdits) {
        SCOPED_TRACE(edit.what);
        // The window of the round before is closed by now, so the same file is written and opened
        // afresh, unmodified as the assertions below require.
        OpenPicture();
        ASSERT_FALSE(image->HasState(dsModified));
        ASSERT_FALSE(form->Actions->Act_FileSave->isEnabled());
        edit.make(*image);
        // Back in the main window after the edit's dialog (the offscreen platform does not activate it
        // again by itself), the keys in the picture's window.
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        image->setFocus();
        ASSERT_TRUE(image->HasState(dsModified));
        EXPECT_TRUE(form->Actions->Act_FileSave->isEnabled());

        // Cancel keeps the window and its picture.
        dialogs.Texts.clear();
        dialogs.Answers = {mrCancel};
        Press(Qt::Key_W, Qt::ControlModifier);
        // One question, and the Cancel given to it keeps the window, so the undo below still has
        // its picture.
        EXPECT_EQ(Questions(), 1);
        ASSERT_EQ(Windows(), 1);
        EXPECT_TRUE(image->HasState(dsModified));

        // The undo brings the loaded picture back: nothing to ask.
        image->menu_edit_undo->trigger();
        EXPECT_FALSE(image->HasState(dsModified));
        EXPECT_FALSE(form->Actions->Act_FileSave->isEnabled());
        dialogs.Texts.clear();
        image->setFocus();
        Press(Qt::Key_W, Qt::ControlModifier);
        EXPECT_EQ(Questions(), 0);
        EXPECT_EQ(Windows(), 0);
        // Nothing was saved in this round, so the file must still hold the bytes written at its
        // start.
        EXPECT_EQ(bmtest::ReadFileBytes(picture), imgtest::WritePng(imgtest::Pattern(6, 4)));
    }
}

TEST_F(EditedImageTest, CtrlSSavesAnEditedPictureAsAJPEGOfItsOwn)
{
    Start();
    OpenPicture();
    image->menu_edit_turn_left->trigger();
    const std::string jpeg = files.file("p.jpg");
    // Stands in for the file dialog: it checks the suggested name, p.png turned into p.jpg in the
    // same folder, and accepts it.
    image->AskSaveFileName = [&](const std::string& suggested) {
        EXPECT_EQ(suggested, jpeg);
        return suggested;
    };
    // The second dialog holds the options of the saved picture; its answer waits before Ctrl+S,
    // which returns when the saving is over.
    WhenModal<TSavePicForm>([](TSavePicForm* d) { QTest::mouseClick(d->btn_ok, Qt::LeftButton); });
    Press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(std::filesystem::exists(jpeg));
    // The picture was 6 by 4; turned by a quarter it is 4 wide, so the edited picture was written
    // and not the loaded one.
    EXPECT_EQ(DecodeJPEG(bmtest::ReadFileBytes(jpeg)).Width, 4) << "the turned picture";
    // From here on the window stands for the JPEG, and its change counts as saved.
    EXPECT_EQ(image->FileName(), jpeg);
    EXPECT_FALSE(image->HasState(dsModified));
    EXPECT_EQ(bmtest::ReadFileBytes(picture), imgtest::WritePng(imgtest::Pattern(6, 4))) << "the PNG is kept";
}

TEST_F(EditedImageTest, ExitAsksForAnEditedPictureAndCancelKeepsTheProgram)
{
    Start();
    OpenPicture();
    image->menu_edit_mirrorh->trigger();
    dialogs.Answers = {mrCancel};
    // Exit asks the open picture first, and the Cancel prepared above must stop the whole exit and
    // not merely the closing of that window.
    Press(Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(Questions(), 1);
    EXPECT_TRUE(form->isVisible()) << "the exit was refused";
    ASSERT_EQ(Windows(), 1);

    // No: the picture goes unsaved and the program ends.
    dialogs.Answers = {mrNo};
    image->setFocus();
    Press(Qt::Key_E, Qt::ControlModifier);
    // The texts were not cleared in between, so the second question brings the count to two.
    EXPECT_EQ(Questions(), 2);
    EXPECT_FALSE(form->isVisible());
    // With No the edit is dropped: the file must still hold the picture as it was first written.
    EXPECT_EQ(bmtest::ReadFileBytes(picture), imgtest::WritePng(imgtest::Pattern(6, 4)));
}
