/*
 * Runs the main window's file and window commands through their actions, menus and events, then
 * checks which windows remain, what was asked and what is on disk. Where only the order of calls
 * matters, fake windows write their save and close calls into one log held by the fixture; the
 * other tests open real documents from files. Dialogs are answered from a list filled before the
 * command is triggered, and their texts are recorded. Windows are compared in the order they were
 * opened, so that order is part of most expectations.
 */
#include "main_bench.h"
#include "imaging/picture_fixtures.h"
#include "settings/ini_file.h"
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <filesystem>

namespace {

using maintest::MainBench;

// A document of a given state set that counts its saves and answers its may-close as told.
class TStateWindow : public TMDIChildForm {
public:
    TStateWindow(const TManualOptions& options, TDocumentState state, std::vector<std::string>& log, std::string name)
        : TMDIChildForm(options), log_(log), name_(std::move(name))
    {
        setWidget(new QLabel(QString::fromStdString(name_)));
        SetStateSet(state);
    }
    bool LoadFromFile(const std::string&) override { return true; }
    bool Save() override
    {
        log_.push_back("save " + name_);
        return SaveResult;
    }
    bool SaveAs() override { return true; }
    bool MayClose() override
    {
        log_.push_back("close " + name_);
        return CloseResult;
    }
    void CheckOutsideChange() override {}
    // Public so that a test can change the answer between two commands. By default a window saves
    // and closes willingly.
    bool SaveResult = true, CloseResult = true;

private:
    // A reference to the fixture's log: all windows of a test append to the same list, which makes
    // the order between them visible.
    std::vector<std::string>& log_;
    std::string name_;
};

struct CommandsTest : MainBench {
    std::vector<std::string> log;
    // Adds a window to both the MDI area and the task bar. The order of the calls matters to the
    // tests, as "from the last" and the task bar index count from it.
    TStateWindow* Add(TDocumentState state, const std::string& name)
    {
        auto* w = new TStateWindow(options, state, log, name);
        area->addSubWindow(w);
        taskbar->AddTask(w, 1);
        w->show();
        return w;
    }
};

constexpr TDocumentState kText = StateBit(dsTextDocument);
constexpr TDocumentState kModified = StateBit(dsModified);
constexpr TDocumentState kPicture = StateBit(dsEditablePicture);

// Save all walks backwards: e is saved, d fails and ends the walk, so a is never tried. The second
// window lacks the modified bit and the third the text bit, so neither is saved.
TEST_F(CommandsTest, SaveAllSavesModifiedTextsFromTheLastAndStopsAtAFailure)
{
    Add(kText | kModified, "a");
    Add(kText, "unchanged");
    Add(kPicture | kModified, "picture");
    TStateWindow* failing = Add(kText | kModified, "d");
    failing->SaveResult = false;
    Add(kText | kModified, "e");
    EXPECT_TRUE(!commands->FileSaveAll());
    EXPECT_EQ(log, std::vector<std::string>({"save e", "save d"}));
    // Save in the fake leaves the state set alone, so e still counts as modified and is saved
    // again in the second run.
    log.clear();
    failing->SaveResult = true;
    actions->Act_FileSaveAll->trigger();
    EXPECT_EQ(log, std::vector<std::string>({"save e", "save d", "save a"}));
}

TEST_F(CommandsTest, CloseAllGoesFromTheLastAndStopsAtTheFirstRefusal)
{
    THTMLChildForm* first = OpenText("1.html", "one");
    THTMLChildForm* second = OpenText("2.html", "two");
    OpenText("3.html", "three");
    // Each document is modified, so that closing it has to ask.
    for (TMDIChildForm* w : Windows())
        Type(*qobject_cast<THTMLChildForm*>(w), "+");
    // Used in order: No closes 3.html without writing it, Cancel keeps 2.html and ends the
    // command, so 1.html is never asked about.
    dialogs.Answers = {mrNo, mrCancel};
    actions->Act_FileCloseAll->trigger();
    EXPECT_EQ(Windows(), std::vector<TMDIChildForm*>({first, second}));
    EXPECT_EQ(dialogs.Texts, std::vector<std::string>({"Save file \"" + dir.file("3.html") + "\"? ",
                                                       "Save file \"" + dir.file("2.html") + "\"? "}));
    EXPECT_EQ(bmtest::ReadFileBytes(dir.file("3.html")), "three") << "answered No: not written";
    EXPECT_TRUE(actions->Act_FileSave->isEnabled()) << "the refresh after closing shows the modified one";
}

TEST_F(CommandsTest, TheTaskBarPopupFollowsTheWindowItWasOpenedOn)
{
    TStateWindow* a = Add(kText, "a");
    TStateWindow* b = Add(kText, "b");
    TStateWindow* c = Add(kText, "c");
    taskbar->SetShowed(true);
    QList<QAction*> items = commands->Popup_Win->actions();
    // Without the separators an item's index equals its digit's place in the expected strings
    // below.
    items.removeIf([](QAction* i) { return i->isSeparator(); });
    ASSERT_EQ(items.size(), 5); // close, close others, restore, minimize, maximize
    // A right click on b's button opens the popup on b.
    auto popupOnB = [&] {
        // Tasks were added as a, b, c, so index 1 is b. The click goes to the bar itself, at the
        // centre of that button.
        QWidget* button = taskbar->widgetForAction(taskbar->TaskItems()[1]);
        QTest::mouseClick(taskbar, Qt::RightButton, Qt::NoModifier, button->geometry().center());
        EXPECT_TRUE(commands->Popup_Win->isVisible());
        EXPECT_EQ(taskbar->CurrentWindow(), b);
        std::string s;
        for (QAction* i : items)
            s += i->isEnabled() ? '1' : '0';
        // The states are read while the popup is open; hiding it lets the next call open it
        // afresh.
        commands->Popup_Win->hide();
        return s;
    };
    struct Case { void (QWidget::*show)(); const char* expected; };
    // The digits follow the item order, and the single 0 is the command for the state b is already
    // in: "11011" has restore off for a normal window.
    for (const Case& k : {Case{&QWidget::showNormal, "11011"}, Case{&QWidget::showMinimized, "11101"},
                          Case{&QWidget::showMaximized, "11110"}}) {
        (b->*k.show)();
        EXPECT_EQ(popupOnB(), k.expected);
    }
    b->showNormal();
    // Makes b the popup's window again, so close others must spare b and ask the rest.
    popupOnB();
    c->CloseResult = true;
    a->CloseResult = false;
    items[1]->trigger(); // close others: c goes, a refuses
    // The log was not cleared before, so this also shows that opening the popup asked no window to
    // close.
    EXPECT_EQ(log, std::vector<std::string>({"close c", "close a"}));
    EXPECT_EQ(Windows(), std::vector<TMDIChildForm*>({a, b}));
}

TEST_F(CommandsTest, ReloadAsksAndReplacesTheEditsOnlyOnYes)
{
    THTMLChildForm* w = OpenText("r.html", "disk");
    Type(*w, "edit ");
    // The new content differs from both the loaded text and the edited one, so the checks can tell
    // which of them the window holds.
    bmtest::WriteFileBytes(dir.file("r.html"), "changed on disk");
    dialogs.Answers = {mrCancel};
    actions->Act_FileReload->trigger();
    ASSERT_EQ(dialogs.Texts, std::vector<std::string>({"Do you want to reload \"" + dir.file("r.html") + "\" from disk?"}));
    EXPECT_EQ(dialogs.LastButtons, Btn(mbYes) | Btn(mbCancel));
    EXPECT_EQ(dialogs.LastType, mtConfirmation);
    EXPECT_EQ(w->GetDocumentText(), "edit disk");
    dialogs.Answers = {mrYes};
    actions->Act_FileReload->trigger();
    EXPECT_EQ(w->GetDocumentText(), "changed on disk");
    EXPECT_FALSE(w->GetState() & StateBit(dsModified));

    std::filesystem::remove(dir.file("r.html"));
    // Emptied so that the check below sees only what this last trigger asks.
    dialogs.Texts.clear();
    actions->Act_FileReload->trigger();
    EXPECT_TRUE(dialogs.Texts.empty()) << "a deleted file is not offered";
    EXPECT_EQ(w->GetDocumentText(), "changed on disk");
}

TEST_F(CommandsTest, TheOpenDialogTakesItsFilterFromTheInternalSettingsAndStartsBesideTheDocument)
{
    // Only the [fileopenmasks] section counts. Its names and values are joined with bars in file
    // order, so "Web pages=*.html;*.htm" gives "Web pages|*.html;*.htm".
    bmtest::WriteFileBytes(dir.file("intconf.ini"),
                           "[other]\r\nx=1\r\n[fileopenmasks]\r\nWeb pages=*.html;*.htm\r\nAll files=*.*\r\n");
    commands->InternalConfigFile = dir.file("intconf.ini");
    std::filesystem::create_directories(dir.file("browser"));
    std::filesystem::create_directories(dir.file("sub"));
    const std::string one = File("sub/one.php", "1"), two = File("sub/two.css", "2");
    std::vector<TOpenDialogState> asked;
    std::vector<std::string> answer = {one, two};
    // Captures by reference: clearing the answer later makes the same dialog return no files, as
    // if cancelled.
    commands->ExecuteOpenDialog = [&](const TOpenDialogState& state) {
        asked.push_back(state);
        return answer;
    };
    commands->BrowserDir = [this] { return dir.file("browser") + "/"; };

    actions->Act_FileOpen->trigger();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Filter, "Web pages|*.html;*.htm|All files|*.*");
    EXPECT_EQ(asked[0].InitialDir, dir.file("browser") + "/") << "no document: the file browser's folder";
    ASSERT_EQ(Windows().size(), 2u);
    EXPECT_EQ(Windows()[1]->FileName(), two);
    EXPECT_EQ(area->currentSubWindow(), Windows()[1]);

    // Next time beside the active document.
    answer.clear();
    actions->Act_FileOpen->trigger();
    ASSERT_EQ(asked.size(), 2u);
    // The active document is sub/two.css, so its folder now wins over the browser's.
    EXPECT_EQ(asked[1].InitialDir, dir.file("sub") + "/");
    EXPECT_EQ(Windows().size(), 2u);
}

TEST_F(CommandsTest, FiveDroppedFilesOpenAndTheFifthIsActive)
{
    QList<QUrl> urls;
    for (int i = 1; i <= 5; ++i)
        urls << QUrl::fromLocalFile(QString::fromStdString(File("drop" + std::to_string(i) + ".txt", "text")));
    // Sends the enter and the drop as a real drag would, and tells whether the drop was accepted.
    // The enter is expected to be accepted even for a move; the drop decides.
    auto drop = [&](Qt::DropActions possible) {
        QMimeData data;
        data.setUrls(urls);
        const QPointF at(window.width() / 2, window.height() / 2);
        QDragEnterEvent enter(at.toPoint(), possible, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent dropped(at, possible, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &dropped);
        return dropped.isAccepted();
    };
    EXPECT_FALSE(drop(Qt::MoveAction)) << "only copy drops open files";
    EXPECT_TRUE(Windows().empty());
    EXPECT_TRUE(drop(Qt::CopyAction | Qt::MoveAction));
    std::vector<TMDIChildForm*> w = Windows();
    ASSERT_EQ(w.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(w[i]->FileName(), dir.file("drop" + std::to_string(i + 1) + ".txt"));
    EXPECT_EQ(area->currentSubWindow(), w[4]);
}

TEST_F(CommandsTest, RecentFilesKeepTwentyOnceEachAndOpenFromTheMenu)
{
    // Newest first, 22 paths leave /f22 to /f3. Adding /f10 again moves it to the front instead of
    // repeating it, so /f3 stays last.
    for (int i = 1; i <= 22; ++i)
        commands->AddRecentFile("/f" + std::to_string(i));
    commands->AddRecentFile("/f10");
    const std::vector<std::string>& items = commands->MRUFileList.Items();
    ASSERT_EQ(items.size(), 20u);
    EXPECT_EQ(items[0], "/f10");
    EXPECT_EQ(items[1], "/f22");
    EXPECT_EQ(items[19], "/f3");

    TIniFile ini;
    // Entries from an earlier save: F1 must be overwritten, and F21, beyond the twenty, must be
    // gone.
    ini.SetText("[OpenedFiles]\r\nF21=/stale\r\nF1=/old\r\n");
    commands->MRUFileList.Save(ini);
    EXPECT_FALSE(ini.ValueExists("OpenedFiles", "F21"));
    EXPECT_EQ(ini.ReadString("OpenedFiles", "F1", ""), "/f10");
    TMRUFileList loaded;
    loaded.Load(ini);
    EXPECT_EQ(loaded.Items(), items);

    // A picture's and a text window's loads join the list; the menu item opens the file again.
    bmtest::WriteFileBytes(dir.file("recent.gif"), imgtest::WriteGif(1, 1, {{0, 0, 1, 1, {1}, 0, 0, -1}}));
    // The window is deleted but its entry stays, so the menu item later has to open the file anew.
    delete Open(dir.file("recent.gif"));
    EXPECT_EQ(commands->MRUFileList.Items().front(), dir.file("recent.gif"));
    const std::string file = File("recent.html", "r");
    delete OpenText("recent.html", "r");
    EXPECT_EQ(commands->MRUFileList.Items().front(), file);
    // The menu is filled when about to show; emitting the signal does that without opening it.
    emit commands->menu_file_lastopened->aboutToShow();
    QList<QAction*> entries = commands->menu_file_lastopened->actions();
    ASSERT_EQ(entries.size(), 20);
    EXPECT_EQ(entries[0]->text().toStdString(), "&1 " + file);
    entries[0]->trigger();
    ASSERT_EQ(Windows().size(), 1u);
    EXPECT_EQ(Windows()[0]->FileName(), file);
}

} // namespace
