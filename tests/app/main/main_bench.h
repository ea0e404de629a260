// A main window for the command tests: an MDI area with the shipped schemes and profiles, the actions and
// document commands, a host that forwards to them, scripted answers and files in a temporary folder.
#pragma once
#include "app/documents/document_creation.h"
#include "app/documents/document_host.h"
#include "app/documents/html_child_form.h"
#include "app/documents/image_child_form.h"
#include "app/documents/tb_taskbar.h"
#include "app/main/document_commands.h"
#include "app/main/main_actions.h"
#include "settings/auto_options.h"
#include "settings/file_profiles.h"
#include "settings/manual_options.h"
#include "settings/syntax_collection.h"
#include "test_support.h"
#include "text_window.h"
#include <QDropEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QTest>
#include <deque>
#include <gtest/gtest.h>

namespace maintest {

using texttest::kLibSyntax;
using texttest::TScriptedDialogs;

// The drops of the window go where the main window sends them.
class TDropWindow : public QMainWindow {
public:
    // Null until SetUp fills it in, which happens before setAcceptDrops(true); both handlers below
    // use it without a check, so that order has to stay.
    TDocumentCommands* Commands = nullptr;

protected:
    // QDragEnterEvent derives from QDragMoveEvent, so the enter event can go to the same handler
    // as a move.
    void dragEnterEvent(QDragEnterEvent* event) override { Commands->FormDragOver(event); }
    void dropEvent(QDropEvent* event) override { Commands->FormDragDrop(event); }
};

// The fixture is itself the document host. Members are built in the order they are declared, and
// workspace takes area, options, autoOptions, schemes and profiles in its constructor, so these
// must stay above it, as dir must stay above options.
struct MainBench : ::testing::Test, TDocumentHost {
    bmtest::TempDir dir;
    TManualOptions options{dir.path().string() + "/"};
    TAutoOptions autoOptions;
    TSyntaxCollection schemes;
    TFileProfileCollection profiles;
    TScriptedDialogs dialogs;
    TDropWindow window;
    // Made without a parent; setCentralWidget in SetUp hands it to window, which deletes it from
    // then on.
    QMdiArea* area = new QMdiArea;
    TDocumentWorkspace workspace{*area, options, autoOptions, schemes, profiles};
    TTBTaskbar* taskbar = new TTBTaskbar(area);
    TMainActions* actions = nullptr;
    TDocumentCommands* commands = nullptr;
    // Children of window, which is therefore declared before them and deletes them.
    QLabel* panels[4] = {new QLabel(&window), new QLabel(&window), new QLabel(&window), new QLabel(&window)};
    TDocumentHost* previousHost = nullptr;

    // The order matters: schemes and profiles are filled first, the workspace gets its task bar
    // next, then the actions are made, and last the commands, which take the actions.
    void SetUp() override
    {
        schemes.SetSchemeDir(kLibSyntax);
        schemes.LoadFromFile(kLibSyntax + "syntax.xml");
        schemes.CompileAll();
        schemes.ApplyEditorOptions(options);
        profiles.LoadAtStartup(dir.file("fileprofs.xml"), kLibSyntax);
        window.setCentralWidget(area);
        window.addToolBar(Qt::BottomToolBarArea, taskbar);
        workspace.Taskbar = taskbar;
        actions = new TMainActions(window, workspace, options);
        commands = new TDocumentCommands(window, workspace, *actions);
        window.Commands = commands;
        window.setAcceptDrops(true);
        actions->Status = {panels[0], panels[1], panels[2], panels[3]};
        // Files the commands want opened come through Open below, which refuses a second window
        // for the same file.
        commands->OpenFile = [this](const std::string& f) { Open(f); };
        commands->OpenFiles = [this](const std::vector<std::string>& files) {
            for (const std::string& f : files)
                Open(f);
        };
        // Swapped before the assertion below: gtest runs TearDown even after a failed SetUp, and
        // previousHost must be right by then.
        previousHost = SetDocumentHost(this);
        window.resize(900, 700);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void TearDown() override
    {
        // subWindowList returns a list of its own, so deleting windows inside the loop does not
        // disturb the iteration. The windows go while this fixture is still the host, so a call
        // they make to it on the way out finds a live object.
        for (QMdiSubWindow* w : area->subWindowList())
            delete w;
        SetDocumentHost(previousHost);
    }

    // The host's part the commands need.
    void UpdateDocumentUI(bool closing) override { actions->UpdateDocumentUI(closing); }
    void FormDragOver(QDragMoveEvent* event) override { commands->FormDragOver(event); }
    void FormDragDrop(QDropEvent* event) override { commands->FormDragDrop(event); }
    void ApplyDocumentState(uint16_t state) override { actions->ApplyDocumentState(state); }
    void AddRecentFile(const std::string& name) override { commands->AddRecentFile(name); }

    // Returns the full path, so a call can stand directly as the argument of Open.
    std::string File(const std::string& name, const std::string& bytes)
    {
        bmtest::WriteFileBytes(dir.file(name), bytes);
        return dir.file(name);
    }
    // Gives null when the file is open already.
    TMDIChildForm* Open(const std::string& file)
    {
        if (IsDocumentOpen(workspace, file, true))
            return nullptr;
        return OpenDocumentFile(workspace, file);
    }
    // Null when the file was open already or opened as another kind of window. EXPECT is used
    // because gtest's ASSERT cannot stand in a function that returns a value.
    THTMLChildForm* OpenText(const std::string& name, const std::string& text)
    {
        auto* w = qobject_cast<THTMLChildForm*>(Open(File(name, text)));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Goes straight to the editor, without focus or key events. The text is taken byte by byte, so
    // a multi-byte UTF-8 character would be split; keep to ASCII.
    static void Type(THTMLChildForm& window, const std::string& text)
    {
        for (char c : text)
            window.Editor->ReplaceSelection(std::string(1, c), ugTyping);
    }
    // In the order of creation, whichever window is active; a sub window of another class stands
    // in the list as null.
    std::vector<TMDIChildForm*> Windows() const
    {
        std::vector<TMDIChildForm*> list;
        for (QMdiSubWindow* w : area->subWindowList(QMdiArea::CreationOrder))
            list.push_back(qobject_cast<TMDIChildForm*>(w));
        return list;
    }
    // A key pressed where the focus is, as the keyboard does it.
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        QTest::keyClick(target, Qt::Key(key), modifiers);
        // Lets work queued by the key run before the test looks at the result.
        QApplication::processEvents();
    }
};

} // namespace maintest
