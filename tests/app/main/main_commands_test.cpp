/*
 * Drives the main window from outside and checks what a user would meet: dropped files, the menus,
 * shortcuts, the recent files and what the open dialog is asked for. A test writes the settings it
 * needs into the configuration folder first, then Start() makes the window that reads them, then
 * Qt events or direct calls do the work. Where a value must survive a run, Close() ends the first
 * window and the file it left is read before a second Start(). The open dialog is replaced by a
 * function that records its request and chooses nothing.
 */
#include "main_window.h"
#include "app/documents/file_filter.h"
#include "app/documents/html_child_form.h"
#include "app/main/document_commands.h"
#include "app/main/main_actions.h"
#include "settings/ini_file.h"
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QMimeData>

using namespace mainwin;

namespace {

TEST_F(MainWindowTest, DroppedFilesOpenInTheMainWindowAndTheFifthIsActive)
{
    Start();
    QList<QUrl> urls;
    // Writes d1.html to d5.html and lists them in that order, so d5.html is the last to open and
    // should be the active one.
    for (int i = 1; i <= 5; ++i)
        urls << QUrl::fromLocalFile(QString::fromStdString(File("d" + std::to_string(i) + ".html", "<p>")));
    QMimeData data;
    data.setUrls(urls);
    const QPoint at(form->width() / 2, form->height() / 2);
    // A drop counts as possible once the enter event has been accepted, so both events are sent,
    // at the same point and with the same data.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &drop);
    ASSERT_EQ(Windows(), 5);
    auto* active = qobject_cast<TMDIChildForm*>(form->MDIArea->currentSubWindow());
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->FileName(), files.file("d5.html"));
    // The document refresh ran through the window: its commands, panels and Edit menu follow the text.
    EXPECT_TRUE(form->Actions->Act_Edit_GotoLine->isEnabled());
    // Nothing has been typed yet, so there is nothing to save.
    EXPECT_FALSE(form->Actions->Act_FileSave->isEnabled());
    EXPECT_TRUE(form->Actions->menu_edit->isEnabled());
    // Panel 3 holds the line and panel 4 the column; the caret of a newly opened file stands at 1,
    // 1.
    EXPECT_EQ(form->StatusPanels[3]->text(), "1");
    EXPECT_EQ(form->StatusPanels[4]->text(), "1");
}

TEST_F(MainWindowTest, TheHelpMenuNamesEachItemOnceAndTheOverviewAfterItsContent)
{
    Start();
    auto* help = form->menuBar()->findChild<QMenu*>(QStringLiteral("menu_help"));
    ASSERT_NE(help, nullptr);
    // The signal is sent by hand, so whatever fills or hides items before showing runs without a
    // popup on the screen.
    emit help->aboutToShow();
    QStringList shown;
    for (QAction* a : help->actions())
        if (!a->isSeparator() && a->isVisible())
            shown << QString(a->text()).remove(QLatin1Char('&'));
    // A set drops repeated texts, so the two sizes agree just when no visible item appears twice.
    EXPECT_EQ(shown.size(), QSet<QString>(shown.begin(), shown.end()).size()) << shown.join('|').toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Help")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Context help")));
    EXPECT_TRUE(help->actions().contains(form->Actions->Act_help_tags));
    EXPECT_EQ(QString(form->Actions->Act_help_tags->text()).remove(QLatin1Char('&')), QStringLiteral("Tags / Snippets"));
}

TEST_F(MainWindowTest, TheMenuBarCarriesTheCommandsAndKeysReachThem)
{
    Start();
    // The texts keep their ampersands, so the access letters are checked along with the order;
    // hidden menus are left out.
    QStringList menus;
    for (QAction* a : form->menuBar()->actions())
        if (a->isVisible())
            menus << a->text();
    EXPECT_EQ(menus, QStringList({"&File", "&Edit", "&Search", "&View", "&Options", "E&xtras", "&Tags/Snippets", "&Window", "&Plugins", "&Help"}));
    // The debugger's menu is there, shown only with [Debugger] Show.
    EXPECT_TRUE(form->findChild<QMenu*>("menu_xdebug"));
    // The comma expression opens the file first and then reads the sub window that became current.
    auto* text = qobject_cast<THTMLChildForm*>((form->OpenFile(File("k.html", "key")), form->MDIArea->currentSubWindow()));
    ASSERT_NE(text, nullptr);
    text->Editor->setFocus();
    QTest::keyClick(text->Editor, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(Windows(), 0) << "Ctrl+W from inside the editor closes the document";
    // With the last document gone, commands that need one must be disabled again.
    EXPECT_FALSE(form->Actions->Act_Edit_GotoLine->isEnabled());
    EXPECT_FALSE(form->Actions->Act_FileReload->isEnabled());
}

TEST_F(MainWindowTest, RecentFilesAreKeptAcrossRuns)
{
    Start();
    const std::string a = File("a.html", "a"), b = File("b.html", "b");
    form->OpenFile(a);
    form->OpenFile(b);
    ASSERT_TRUE(Close());
    // Read after Close(), when the list has been written. F1 is the newest entry: a was opened
    // first, b last, so b stands in F1 and a in F2.
    const TIniFile ini(Conf("autoconf.ini"));
    EXPECT_EQ(ini.ReadString("OpenedFiles", "F1", ""), b);
    EXPECT_EQ(ini.ReadString("OpenedFiles", "F2", ""), a);
    Start();
    EXPECT_EQ(form->Commands->MRUFileList.Items(), std::vector<std::string>({b, a}));
}

// What Ctrl+O asks the open dialog for.
std::vector<TOpenDialogState> OpenDialogAsked(TMainForm& form)
{
    std::vector<TOpenDialogState> asked;
    // The empty answer stands for a dialog left without a choice, so no file is opened while the
    // request is recorded.
    form.Commands->ExecuteOpenDialog = [&](const TOpenDialogState& state) {
        asked.push_back(state);
        return std::vector<std::string>{};
    };
    QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
    // The recorder refers to the local list, which ends with this function, so it is replaced
    // before returning.
    form.Commands->ExecuteOpenDialog = [](const TOpenDialogState&) { return std::vector<std::string>{}; };
    return asked;
}

TEST_F(MainWindowTest, TheOpenDialogFilterComesFromTheInternalSettings)
{
    // Written before Start(), so that the new window finds it.
    bmtest::WriteFileBytes(Conf("intconf.ini"), "[fileopenmasks]\nPHP=*.php;*.inc\nAll=*\n");
    Start();
    const std::vector<TOpenDialogState> asked = OpenDialogAsked(*form);
    ASSERT_EQ(asked.size(), 1u);
    // Each entry becomes its name, a bar and its masks, in the order of the section; the
    // semicolons between masks stay.
    EXPECT_EQ(asked[0].Filter, "PHP|*.php;*.inc|All|*");
}

TEST_F(MainWindowTest, WithoutFileMasksTheOpenDialogOffersTheBuiltInFileTypes)
{
    // No "intconf.ini", as after a fresh install; then an empty section.
    for (const char* intconf : {"", "[fileopenmasks]\n"}) {
        if (*intconf)
            bmtest::WriteFileBytes(Conf("intconf.ini"), intconf);
        Start();
        const std::vector<TOpenDialogState> asked = OpenDialogAsked(*form);
        ASSERT_EQ(asked.size(), 1u);
        // The filter string is split into Qt's name filters, so three names with their masks make
        // three entries.
        const QStringList types = FilterToNameFilters(asked[0].Filter);
        ASSERT_EQ(types.size(), 3) << asked[0].Filter;
        EXPECT_EQ(types[0], QStringLiteral("All files (*)"));
        EXPECT_TRUE(types[1].startsWith(QStringLiteral("Text files (*.htm *.html "))) << types[1].toStdString();
        EXPECT_EQ(types[2], QStringLiteral("Image files (*.jpeg *.jpg *.gif *.png)"));
        // Ends this round's window, so the next round starts one that reads the settings afresh.
        Stop();
    }
}

} // namespace
