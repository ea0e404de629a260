// What the document windows need of the main window, which installs itself as their host.
#pragma once
#include "platform/codepage.h"
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QDragMoveEvent;
class QDropEvent;
class QKeyEvent;
class QMenu;
class TMDIChildForm;
class TTopStyleBridge;

// A breakpoint of the debugger as the text windows mark it.
struct TDocumentBreakpoint {
    std::string FileName;
    int32_t Line = 0; // 1-based
    int32_t Index = 0;
    bool LineBreakpoint = true;
};

// What the compare window is asked to show: the document on the right, the other text on the left.
struct TCompareRequest {
    int32_t TabWidth = 4;
    std::string RightCaption, RightText;
    std::string LeftCaption, LeftText;
    std::string LeftFile; // loaded into the left pane when not empty
    TCodePage Page = TCodePage::Utf8; // the document's, which both sides' bytes are in
};

// The Tags/Snippets shortcuts among the keys that would otherwise type a line break or a blank.
struct TSnippetKeys {
    bool ShiftEnter = false;
    bool ShiftSpace = false;
    bool CtrlEnter = false;
};

class TDocumentHost {
public:
    virtual ~TDocumentHost() = default;
    // Enables the main window's commands for the active document; closing: the last one is going.
    virtual void UpdateDocumentUI(bool closing) = 0;
    // A drag over or a drop on a document window does what it does on the main window.
    virtual void FormDragOver(QDragMoveEvent* event) = 0;
    virtual void FormDragDrop(QDropEvent* event) = 0;

    // The rest is what the text windows ask for; a host without these parts keeps the defaults.
    // The main window's commands follow the state set of the active document.
    virtual void ApplyDocumentState(uint16_t /*state*/) {}
    // An edit of extent characters at start (negative: deleted) moves the stored search matches of window.
    virtual void ShiftSearchMatches(TMDIChildForm* /*window*/, int32_t /*start*/, int32_t /*extent*/) {}
    // What keeps a text window's unsaved text as it is typed hears of each edit (extent negative for a
    // deletion; 0 at 0 when the whole text may have changed), of a load that gave the window the text of
    // its file and of a save that wrote it.
    virtual void DocumentEdited(TMDIChildForm* /*window*/, int32_t /*start*/, int32_t /*extent*/) {}
    virtual void DocumentLoaded(TMDIChildForm* /*window*/) {}
    virtual void DocumentSaved(TMDIChildForm* /*window*/) {}
    virtual void OpenFiles(const std::vector<std::string>& /*files*/) {}
    // The file browser's folder, with a trailing "/" ("" when there is none).
    virtual std::string CurrentBrowserDir() { return {}; }
    // The folder the user worked in when the window's document came: the working folder of the start that
    // handed it over, else of the program's own start (window may be nullptr); with a trailing "/".
    virtual std::string WorkingFolder(const TMDIChildForm* /*window*/) { return {}; }
    virtual void AddRecentFile(const std::string& /*fileName*/) {}
    // The image element for a picture file dropped on a text window; "" inserts nothing.
    virtual std::string MakeImageTag(const std::string& /*fileName*/) { return {}; }
    // A document was written into folder; the CVS list is read again when it shows that folder.
    virtual void FolderWritten(const std::string& /*folder*/) {}
    // A passing remark in the main window's status bar.
    virtual void ShowStatusText(const std::string& /*text*/) {}
    // A document's text being read: bytes read of total (0 when unknown); false ends the load (the program
    // is ending). LoadEnded follows every load, however it ended.
    virtual bool LoadProgress(int64_t /*read*/, int64_t /*total*/) { return true; }
    virtual void LoadEnded() {}
    // The main window's Tags/Snippets and file-profile menus, shown in the text windows' popup menu.
    virtual QMenu* SnippetsMenu() { return nullptr; }
    virtual QMenu* FileProfilesMenu() { return nullptr; }
    // The marks of the file-profile menu and toolbar follow the active document.
    virtual void RefreshProfileMarks() {}
    // The main window's key handlers (the pickers of file profiles and open documents); they accept a key
    // they take, which then goes no further.
    virtual void FormKeyDown(QKeyEvent* /*event*/) {}
    virtual void FormKeyUp(QKeyEvent* /*event*/) {}
    // A document's own binding ran on a key the pickers saw (an editor chord, a code template): both are
    // disarmed, and one that shows goes without acting.
    virtual void CancelPickers() {}
    // The debugger's breakpoints: a toggle (the main window then refreshes its list) and the present ones.
    virtual void ToggleBreakpoint(const std::string& /*fileName*/, int32_t /*line*/) {}
    virtual std::vector<TDocumentBreakpoint> Breakpoints() { return {}; }
    // The modal compare window; the right pane's text (LF line ends) when closed with OK. Without a
    // compare window: none.
    virtual std::optional<std::string> ShowCompare(const TCompareRequest& /*request*/) { return std::nullopt; }

    // What the text windows' editing aids ask for.
    // The tag around the caret changed: the tag inspector and the tag help take it ("" for none).
    virtual void CaretTagChanged(const std::string& /*tag*/) {}
    // Whether the tag help shows a tag.
    virtual bool TagHelpHasTag() { return false; }
    // Which of these keys a Tags/Snippets item takes as its shortcut.
    virtual TSnippetKeys SnippetShortcutKeys() { return {}; }
    // Ctrl+M: the first Tags/Snippets item whose mnemonic is word (standing at start..end of window's text)
    // is applied; false when none was.
    virtual bool ExpandMnemonic(TMDIChildForm* /*window*/, const std::string& /*word*/, int32_t /*start*/,
                                int32_t /*end*/)
    {
        return false;
    }
    // The PHP function tab shows the function of that name; false when there is none.
    virtual bool ShowPHPFunctionByName(const std::string& /*name*/) { return false; }
    // The help pane with the PHP function's page comes forward.
    virtual void ShowPHPHelper() {}
    // The outside CSS editor while it is available, else nullptr.
    virtual TTopStyleBridge* TopStyle() { return nullptr; }

    // Whether ShowCompare opens a compare window; the commands that would open one are hidden without it.
    virtual bool CanCompare() { return false; }
    // One of the main window's actions by name (its Edit menu lends some to the documents' own), or none.
    virtual QAction* MainAction(const std::string& /*name*/) { return nullptr; }
};

// The installed host, or nullptr (then the windows reach no main window).
TDocumentHost* DocumentHost();
// Installs a host (not owned); returns the previous one.
TDocumentHost* SetDocumentHost(TDocumentHost* host);
