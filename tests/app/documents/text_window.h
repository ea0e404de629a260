// The text window's test bench: the shipped schemes and profiles, an MDI area, scripted answers and a host
// that records what the windows ask of the main window.
#pragma once
#include "app/documents/document_creation.h"
#include "app/documents/document_host.h"
#include "app/documents/html_child_form.h"
#include "settings/auto_options.h"
#include "settings/file_profiles.h"
#include "settings/manual_options.h"
#include "settings/syntax_collection.h"
#include "test_support.h"
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMdiArea>
#include <QTest>
#include <deque>
#include <gtest/gtest.h>

namespace texttest {

// Ends in a slash because file names are appended to it directly.
inline const std::string kLibSyntax = std::string(BM_SOURCE_DIR) + "/lib/syntax/";

using bmtest::TScriptedDialogs;

// Installs itself as the document host when built and puts the former host back when destroyed, so
// nested instances must end in reverse order. Calls that append keep their full sequence for a
// test to compare, while OpenFiles keeps just the latest list.
class TRecordingHost : public TDocumentHost {
public:
    TRecordingHost() : previous_(SetDocumentHost(this)) {}
    ~TRecordingHost() override { SetDocumentHost(previous_); }
    void UpdateDocumentUI(bool) override { ++Updates; }
    void FormDragOver(QDragMoveEvent* event) override { event->acceptProposedAction(); }
    void FormDragDrop(QDropEvent* event) override { event->acceptProposedAction(); }
    void ShiftSearchMatches(TMDIChildForm*, int32_t start, int32_t extent) override { Shifts.push_back({start, extent}); }
    void OpenFiles(const std::vector<std::string>& files) override { Opened = files; }
    std::string CurrentBrowserDir() override { return BrowserDir; }
    std::string WorkingFolder(const TMDIChildForm*) override { return StartDir; }
    void AddRecentFile(const std::string& name) override { Recent.push_back(name); }
    std::string MakeImageTag(const std::string& name) override { return "<img src=\"" + name + "\">"; }
    void FolderWritten(const std::string& folder) override { Written.push_back(folder); }
    void ToggleBreakpoint(const std::string& file, int32_t line) override
    {
        Toggled.push_back({file, line});
        // The third value is the list's size before the entry is added, so the first breakpoint
        // gets 0 and the second 1.
        BreakpointList.push_back({file, line, int32_t(BreakpointList.size()), true});
    }
    std::vector<TDocumentBreakpoint> Breakpoints() override { return BreakpointList; }
    QMenu* SnippetsMenu() override { return Snippets; }
    std::optional<std::string> ShowCompare(const TCompareRequest& request) override
    {
        Compared.push_back(request);
        // Empty unless a test sets a result beforehand; the request is recorded either way.
        return CompareResult;
    }
    bool CanCompare() override { return CompareWindow; }
    void ShowStatusText(const std::string& text) override { Status.push_back(text); }

    int Updates = 0;
    std::vector<std::pair<int32_t, int32_t>> Shifts;
    std::vector<std::string> Opened, Recent, Written, Status;
    std::string BrowserDir, StartDir;
    std::vector<std::pair<std::string, int32_t>> Toggled;
    std::vector<TDocumentBreakpoint> BreakpointList;
    std::vector<TCompareRequest> Compared;
    std::optional<std::string> CompareResult;
    bool CompareWindow = true; // the comparing commands are offered
    QMenu* Snippets = nullptr;

private:
    TDocumentHost* previous_;
};

// Member order matters: the workspace is built from the members above it and so comes last, and
// the area is destroyed before the host, so windows still open in it close while the recording
// host is installed.
struct TextWindowTest : ::testing::Test {
    bmtest::TempDir dir;
    TManualOptions options{dir.path().string() + "/"};
    TAutoOptions autoOptions;
    TSyntaxCollection schemes;
    TFileProfileCollection profiles;
    TScriptedDialogs dialogs;
    TRecordingHost host;
    QMdiArea area;
    TDocumentWorkspace workspace{area, options, autoOptions, schemes, profiles};

    void SetUp() override
    {
        schemes.SetSchemeDir(kLibSyntax);
        // Loading comes before compiling, since CompileAll works on the schemes the collection
        // holds by then.
        schemes.LoadFromFile(kLibSyntax + "syntax.xml");
        schemes.CompileAll();
        schemes.ApplyEditorOptions(options); // as the main window does at start-up
        // Sorted by name: CSS, HTML, JavaScript, PHP, Plain text, SQL.
        profiles.LoadAtStartup(dir.file("fileprofs.xml"), kLibSyntax);
        area.resize(800, 600);
        area.show();
        // Asked for: an X server without a window manager activates nothing by itself.
        area.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
    }
    // Returns the full path, so the result can go straight to Open.
    std::string File(const std::string& name, const std::string& bytes)
    {
        bmtest::WriteFileBytes(dir.file(name), bytes);
        return dir.file(name);
    }
    THTMLChildForm* Open(const std::string& file)
    {
        auto* window = dynamic_cast<THTMLChildForm*>(OpenDocumentFile(workspace, file));
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        // A window of another type or a failed open comes back as null, so callers must be ready
        // for that.
        EXPECT_NE(window, nullptr);
        return window;
    }
    THTMLChildForm* NewWindow()
    {
        auto* window = dynamic_cast<THTMLChildForm*>(CreateDocumentWindow(workspace, dkText, "Untitled1"));
        EXPECT_NE(window, nullptr);
        return window;
    }
    // Typing as the keyboard does it: one typing group per character, RETURN a CR.
    static void Type(THTMLChildForm& window, const std::string& text)
    {
        // Typing "a\nb" makes three separate replacements, "a", a CR and "b", each at the
        // selection the one before left.
        for (char c : text)
            window.Editor->ReplaceSelection(std::string(1, c == '\n' ? '\r' : c), ugTyping);
    }
    // The state is a set of bits, so other flags may be on at the same time without changing the
    // answer.
    static bool Modified(THTMLChildForm& window) { return window.GetState() & StateBit(dsModified); }
};

} // namespace texttest
