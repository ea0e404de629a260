// The main window's commands: one table of every action (name, caption, shortcut, category, image), the
// enabled and checked states that follow the active document, the option toggles and the panel commands.
#pragma once
#include "app/documents/base/document_contract.h"
#include "app/main/window_list.h"
#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Forward declarations are enough for these types, because the header holds them only by pointer
// or reference. A file that calls into one of them includes that type's own header.
class QAction;
class QString;
class QDockWidget;
class QKeySequence;
class QLabel;
class QMainWindow;
class QMdiArea;
class QMenu;
class QSplitter;
class QToolBar;
class QWidget;
class THTMLChildForm;
// Stays incomplete here although the class owns one through a unique_ptr, so whatever creates or
// destroys that list has to be compiled where the full type is known.
class TImageList;
class TMDIChildForm;
class TManualOptions;
struct TDocumentWorkspace;

// Shortcuts of the table as combined key codes (0: none).
#define BM_KEY(mods, key) (Qt::KeyboardModifiers(mods) | Qt::key).toCombined()
// Written without a modifier or a Qt key, because a Shortcut of 0 makes an empty QKeySequence and
// so leaves the action without a key. BM_KEY takes the modifier with its Qt:: prefix but the key
// without it, since the macro puts Qt:: in front of the key itself.
#define BM_NOKEY 0

// Every action of the main window in list order: member, caption, shortcut, category, image of Images_High
// (-1: none). Ctrl+N belongs to the blank new document (the toolbar's), F2 to the focus command: Qt fires
// neither of two actions that share a key, and the text window's Source view has its own button.
#define BM_MAIN_ACTIONS(X)                                                                                          \
    X(Act_FileClose, Phrase("&Close"), BM_KEY(Qt::ControlModifier, Key_W), "File", 3)                                      \
    X(Act_CVSUpdateFolder, Phrase("CVS update folder"), BM_NOKEY, "CVS", -1)                                               \
    X(Act_FileCloseAll, Phrase("Clos&e all"), BM_NOKEY, "File", -1)                                                         \
    X(Act_CVSDiffFile, Phrase("CVS diff file"), BM_NOKEY, "CVS", -1)                                                       \
    X(Act_FileNew, Phrase("&New"), BM_NOKEY, "File", 0)                                                                    \
    X(Act_FileNewBlank, Phrase("&New"), BM_KEY(Qt::ControlModifier, Key_N), "File", 0)                                     \
    X(Act_Change_EntityToHTML, Phrase("&Entity To HTML"), BM_NOKEY, "Change", -1)                                           \
    X(Act_FileOpen, Phrase("&Open"), BM_KEY(Qt::ControlModifier, Key_O), "File", 1)                                        \
    X(Act_Change_HTMLToEntity, Phrase("&HTML To Entity"), BM_NOKEY, "Change", -1)                                           \
    X(Act_Change_CodeToHTML, Phrase("C&ode To HTML"), BM_NOKEY, "Change", -1)                                               \
    X(Act_Change_HTMLToCode, Phrase("HTML To Co&de"), BM_NOKEY, "Change", -1)                                               \
    X(Act_Change_EntityToXMLDec, Phrase("Entity To XML (De&c)"), BM_NOKEY, "Change", -1)                                    \
    X(Act_Change_EntityToXMLHex, Phrase("Entity To XML (He&x)"), BM_NOKEY, "Change", -1)                                    \
    X(Act_Change_XMLToEntity, Phrase("XML To E&ntity"), BM_NOKEY, "Change", -1)                                             \
    X(Act_Change_CodeToXMLDec, Phrase("Code To X&ML (Dec)"), BM_NOKEY, "Change", -1)                                        \
    X(Act_Change_CodeToXMLHex, Phrase("Code To XM&L (Hex)"), BM_NOKEY, "Change", -1)                                        \
    X(Act_Change_XMLToCode, Phrase("XML &To Code"), BM_NOKEY, "Change", -1)                                                 \
    X(Act_FileSave, Phrase("&Save"), BM_KEY(Qt::ControlModifier, Key_S), "File", 2)                                        \
    X(Act_FileSaveAll, Phrase("Save a&ll"), BM_NOKEY, "File", 4)                                                           \
    X(Act_Change_RefreshIncludes, Phrase("&Refresh Includes"), BM_NOKEY, "Change", -1)                                      \
    X(Act_FileSaveAs, Phrase("Save &as"), BM_NOKEY, "File", -1)                                                            \
    X(Act_Change_QuoteBackSlash, Phrase("E&scape quotes"), BM_NOKEY, "Change", -1)                                          \
    X(Act_ProgramEnd, Phrase("E&xit"), BM_KEY(Qt::ControlModifier, Key_E), "Program", -1)                                  \
    X(Act_HelpShow, Phrase("&Help"), BM_NOKEY, "Help", 10)                                                                 \
    X(Act_WindowCascade, Phrase("&Cascade"), BM_NOKEY, "Fenster", -1)                                                      \
    X(Act_WindowTileHorizontal, Phrase("Tile &horizontally"), BM_NOKEY, "Fenster", -1)                                     \
    X(Act_WindowTileVertical, Phrase("Tile &vertically"), BM_NOKEY, "Fenster", -1)                                         \
    X(Act_HideTools, Phrase("Hide tool windows"), BM_KEY(Qt::ShiftModifier, Key_Tab), "Fenster", -1)                      \
    X(Act_ParserNext, Phrase("Next file profile"), BM_NOKEY, "Options", -1)                                                \
    X(Act_FocusOnEdit, Phrase("Set focus on &editor"), BM_KEY(Qt::NoModifier, Key_F2), "Fenster", -1)                       \
    X(Act_BottomPanelShowHide, Phrase("&Browserpanel"), BM_KEY(Qt::ControlModifier, Key_B), "Fenster", -1)                  \
    X(Act_FilePrint, Phrase("&Print"), BM_NOKEY, "File", 11)                                                                \
    X(Act_FilePrintSetup, Phrase("Prin&ter Setup"), BM_NOKEY, "File", -1)                                                   \
    X(Act_FilePrintPreview, Phrase("Print Pre&view"), BM_KEY(Qt::ControlModifier, Key_P), "File", -1)                       \
    X(Act_FileExplRefresh, Phrase("Refresh"), BM_KEY(Qt::NoModifier, Key_F5), "FileExpl", 12)                              \
    X(Act_Change_QuoteDelBackSlash, Phrase("&Unescape quotes"), BM_NOKEY, "Change", -1)                                     \
    X(Act_ESI_IncludeFile, Phrase("Include &File"), BM_NOKEY, "ESI", -1)                                                    \
    X(Act_ESI_IncludeDate, Phrase("Include &Date"), BM_NOKEY, "ESI", -1)                                                    \
    X(Act_ESI_LocalhostChg, Phrase("&Change Localhost-URL"), BM_NOKEY, "ESI", -1)                                           \
    X(Act_ShowPHPFuncEdit, Phrase("Show PHP-functions"), BM_KEY(Qt::NoModifier, Key_F6), "Fenster", -1)                    \
    X(Act_help_tags, Phrase("&Tags / Snippets"), BM_NOKEY, "Help", -1)                                                             \
    X(Act_Change_TabToSpace, Phrase("Ta&b to spaces"), BM_NOKEY, "Change", -1)                                              \
    X(Act_Change_SpaceToTab, Phrase("S&paces to tab"), BM_NOKEY, "Change", -1)                                              \
    X(Act_Search, Phrase("&Search"), BM_KEY(Qt::ControlModifier, Key_F), "Search", 13)                                      \
    X(Act_Search_Dialog, Phrase("Search &dialog"), BM_KEY(Qt::ControlModifier, Key_R), "Search", -1)                        \
    X(Act_Search_Replace, Phrase("&Replace"), BM_NOKEY, "Search", -1)                                                       \
    X(Act_Search_Show, Phrase("&Show"), BM_NOKEY, "Search", -1)                                                             \
    X(Act_Search_OpenFile, Phrase("&Open"), BM_NOKEY, "Search", -1)                                                         \
    X(Act_FileExecProg, Phrase("External Programs"), BM_NOKEY, "File", -1)                                                 \
    X(Act_Edit_Cut, Phrase("Cu&t"), BM_NOKEY, "Edit", 5)                                                                   \
    X(Act_Edit_Copy, Phrase("&Copy"), BM_NOKEY, "Edit", 6)                                                                 \
    X(Act_Edit_Paste, Phrase("&Paste"), BM_NOKEY, "Edit", 7)                                                               \
    X(Act_Edit_Undo, Phrase("&Undo"), BM_NOKEY, "Edit", 8)                                                                 \
    X(Act_Edit_Redo, Phrase("&Redo"), BM_NOKEY, "Edit", 9)                                                                 \
    X(Act_Edit_Indent, Phrase("&Indent"), BM_NOKEY, "Edit", -1)                                                             \
    X(Act_Edit_Undent, Phrase("U&ndent"), BM_NOKEY, "Edit", -1)                                                             \
    X(Act_Edit_GotoLine, Phrase("Goto Line"), BM_KEY(Qt::ControlModifier, Key_G), "Edit", -1)                              \
    X(Act_Edit_TopStyle_Block, Phrase("CSS-&Block (TopStyle)"), BM_NOKEY, "Edit", -1)                                       \
    X(Act_Edit_TopStyle_File, Phrase("CSS-F&ile (TopStyle)"), BM_NOKEY, "Edit", -1)                                         \
    X(Act_tag_bold, Phrase("&Bold"), BM_NOKEY, "Tags", -1)                                                                  \
    X(Act_tag_italic, Phrase("&Italic"), BM_NOKEY, "Tags", -1)                                                              \
    X(Act_tag_big, Phrase("Bi&g"), BM_NOKEY, "Tags", -1)                                                                    \
    X(Act_tag_comment, Phrase("&Comment"), BM_NOKEY, "Tags", -1)                                                            \
    X(Act_tag_PHP, Phrase("&PHP Processing Instruction"), BM_NOKEY, "Tags", -1)                                             \
    X(Act_Tag_StarComment, Phrase("&Star Comment"), BM_NOKEY, "Tags", -1)                                                   \
    X(Act_ScanPlugins, Phrase("&Scan for plugins"), BM_NOKEY, "Plugins", -1)                                                \
    X(Act_Opt_WordWrap, Phrase("&WordWrap"), BM_NOKEY, "Options", -1)                                                       \
    X(Act_Opt_UnixLineBreaks, Phrase("&Unix Linebreaks"), BM_NOKEY, "Options", -1)                                          \
    X(Act_Opt_TagInsp, Phrase("TagInspector &On/Off"), BM_NOKEY, "Options", -1)                                             \
    X(Act_FileExpl_FolderUp, Phrase("Up"), BM_NOKEY, "FileExpl", -1)                                                       \
    X(Act_FileExpl_Actualdir, Phrase("From document"), BM_NOKEY, "FileExpl", -1)                                           \
    X(Act_BrowseCode, Phrase("&CodeBrowser"), BM_KEY(Qt::ControlModifier, Key_D), "View", -1)                               \
    X(Act_Opt_ReplaceEntities, Phrase("Auto&replace entities"), BM_NOKEY, "Options", -1)                                    \
    X(Act_Search_Remove, Phrase("Remo&ve"), BM_NOKEY, "Search", -1)                                                         \
    X(Act_View_Source, Phrase("&Source"), BM_NOKEY, "View", -1)                                                             \
    X(Act_View_IE, Phrase("&IE-Preview"), BM_NOKEY, "View", -1)                                                             \
    X(Act_View_Mozilla, Phrase("&Mozilla-Preview"), BM_NOKEY, "View", -1)                                                   \
    X(Act_Search_Remove_Match, Phrase("Remove Ma&tch"), BM_NOKEY, "Search", -1)                                             \
    X(Act_Search_Remove_File, Phrase("Remove F&ile"), BM_NOKEY, "Search", -1)                                               \
    X(Act_Search_Remove_All, Phrase("Remove A&ll"), BM_NOKEY, "Search", -1)                                                 \
    X(Act_Search_Replace_Match, Phrase("Replace &Match"), BM_NOKEY, "Search", -1)                                           \
    X(Act_Search_Replace_File, Phrase("Replace &File"), BM_NOKEY, "Search", -1)                                             \
    X(Act_Search_Replace_All, Phrase("Replace &All"), BM_NOKEY, "Search", -1)                                               \
    X(Act_HelpContext, Phrase("&Context help"), BM_KEY(Qt::NoModifier, Key_F1), "Help", -1)                                         \
    X(Act_Change_Chop, Phrase("Chop l&ines"), BM_NOKEY, "Change", -1)                                                       \
    X(Act_CVSUpdateFile, Phrase("CVS update selected"), BM_NOKEY, "CVS", -1)                                               \
    X(Act_CVSCommitFile, Phrase("CVS commit"), BM_NOKEY, "CVS", -1)                                                        \
    X(Act_CVSRefresh, Phrase("Refresh CVS view"), BM_NOKEY, "CVS", -1)                                                     \
    X(Act_CVSLogFile, Phrase("CVS show file log"), BM_NOKEY, "CVS", -1)                                                    \
    X(Act_CVSAddFile, Phrase("CVS add selected"), BM_NOKEY, "CVS", -1)                                                     \
    X(Act_Xdb_run, Phrase("&Run"), BM_NOKEY, "Xdebug", -1)                                                                  \
    X(Act_Xdb_next, Phrase("&Next"), BM_NOKEY, "Xdebug", -1)                                                                \
    X(Act_Xdb_stepin, Phrase("Step &in"), BM_NOKEY, "Xdebug", -1)                                                           \
    X(Act_Xdb_stepout, Phrase("Step &out"), BM_NOKEY, "Xdebug", -1)                                                         \
    X(Act_Xdb_Quit, Phrase("&Quit session"), BM_NOKEY, "Xdebug", -1)                                                        \
    X(Act_Xdb_kill, Phrase("&Kill session"), BM_NOKEY, "Xdebug", -1)                                                        \
    X(Act_Xdb_showline, Phrase("Show &line"), BM_NOKEY, "Xdebug", -1)                                                       \
    X(Act_Xdb_addbreak, Phrase("Add &function breakpoint"), BM_NOKEY, "Xdebug", -1)                                         \
    X(Act_Xdb_SelFuncBreak, Phrase("Add &Breakpoint"), BM_NOKEY, "Xdebug", -1)                                              \
    X(Act_Xdb_delbreak, Phrase("&Delete breakpoint"), BM_NOKEY, "Xdebug", -1)                                               \
    X(Act_xdebugactivate, Phrase("&Activate Xdebug"), BM_NOKEY, "Xdebug", -1)                                               \
    X(Act_FileReload, Phrase("Reload &file"), BM_NOKEY, "File", -1)                                                         \
    X(Act_SearchSelectNext, Phrase("Select &next match"), BM_KEY(Qt::NoModifier, Key_F3), "Search", -1)                     \
    X(Act_OptFileProfiles, Phrase("File profiles"), BM_NOKEY, "Options", -1)                                               \
    X(Act_Opt_ShowAllChars, Phrase("Show &all chars"), BM_NOKEY, "Options", -1)                                             \
    X(Act_ShowTagInspector, Phrase("Show tag inspector"), BM_KEY(Qt::NoModifier, Key_F11), "Fenster", -1)

// An English text of the program in the user's language.
QString Tr(const char* english);

// One row of the table.
struct TMainActionSpec {
    // The row stores bare pointers and frees nothing, so Name, Caption and Category must point to
    // text that lives as long as the table, as string literals do.
    const char* Name;
    const char* Caption;
    // Modifier bits and key code share one int. Ctrl+S is 0x04000000 | 0x53 = 0x04000053, plain F2
    // is 0x01000031 because NoModifier adds nothing, and Shift+Tab is 0x02000000 | 0x01000001 =
    // 0x03000001.
    int Shortcut; // combined key code, 0 for none
    const char* Category;
    // The rows use the indexes 0 to 13, with 0 shared by Act_FileNew and Act_FileNewBlank. Test
    // for -1 before using it as an index. Inserting an image in the middle of the list would shift
    // the pictures of the later rows.
    int ImageIndex;
};
// Returned by const reference, so callers read the table in place and cannot change a row. A
// caption here is the table's text; the text on screen belongs to the QAction.
const std::vector<TMainActionSpec>& MainActionTable();

// Status-bar panels the document state drives (any may be missing).
struct TDocumentStatusPanels {
    // All five pointers start as null and each panel may be absent on its own, so test every one
    // separately before use; finding one set says nothing about the others.
    QWidget* TextSign = nullptr;     // panel 1
    QWidget* ModifiedSign = nullptr; // panel 2
    // The caret and code page panels are labels because text is written into them, while the two
    // signs above need no more than a QWidget.
    QLabel* CaretLine = nullptr;     // panel 3
    QLabel* CaretColumn = nullptr;   // panel 4
    // The panel numbers jump from 4 to 6: panel 5 has no field here, so don't take a field's
    // position in this struct for its panel number.
    QLabel* CodePage = nullptr;      // panel 6: what the text document's bytes are in
};

// Each command can be reached in two ways: as a public member, checked by the compiler, and
// through the list behind Actions(), for code that treats all of them alike. What the user sees is
// refreshed from separate sources: ApplyDocumentState for what the document allows,
// SyncOptionChecks for the option toggles and WindowMenuPopup for the toolbar and task-bar items.
// A change to one source therefore needs its own refresh call.
class TMainActions : public QObject {
    Q_OBJECT
public:
    // The actions are added to window (main-window shortcuts); workspace and options outlive them.
    TMainActions(QMainWindow& window, TDocumentWorkspace& workspace, TManualOptions& options);
    // Only declared here, because destroying images_ needs the complete TImageList. An inline or
    // defaulted destructor in this header would not compile in files that see just the forward
    // declaration.
    ~TMainActions() override;

// Turns the first row into "QAction* Act_FileClose = nullptr;" and drops the other four arguments,
// so neither Phrase nor the key macros are compiled at this point. The members are null until the
// actions are created.
#define BM_DECLARE_ACTION(name, caption, key, category, image) QAction* name = nullptr;
    // Since each row becomes a member, a name used twice in the table is a compile error, and
    // removing a row breaks the build wherever that action is still used. A new row gets its
    // member here without further edits, but it still needs its behaviour connected.
    BM_MAIN_ACTIONS(BM_DECLARE_ACTION)
#undef BM_DECLARE_ACTION

    // Every action in table order.
    const std::vector<QAction*>& Actions() const { return actions_; }
    // Meant for names that are known only as text at run time. Where the action is known in
    // advance use the member, since a misspelt string gets past the compiler.
    QAction* Find(const std::string& name) const;
    // The const reference gives read access only and passes no ownership. Don't keep it longer
    // than this object, which owns its image list through images_.
    const TImageList& Images() const;

    // The Edit menu, linked to the active document's own; the Changes button with the Change commands.
    QMenu* menu_edit = nullptr;
    // Not a row of the table, so it has no name, caption or shortcut there, and like menu_edit it
    // is null until someone sets it.
    QAction* btn_changes = nullptr;
    TDocumentStatusPanels Status;

    // The document the commands work on: the area's current document window, if any.
    TMDIChildForm* ActiveDocument() const;
    // Enables the commands the state set allows; shows the caret of a text document.
    void ApplyDocumentState(TDocumentState state);
    // closing: the active window is about to go.
    void UpdateDocumentUI(bool closing);
    // A QAction keeps its own check mark, and Qt does not tie that to a field of the options. Code
    // that changes an option by any way other than the action has to call this, or the menu goes
    // on showing the old value.
    void SyncOptionChecks();

    // Set while the program ends: the document refresh then stops after the Edit menu.
    bool Terminating = false;
    // Whether the outside CSS editor can take a block.
    std::function<bool()> TopStyleAvailable;
    // The bottom panel's splitter (its last widget is the panel); none: the command does nothing.
    QSplitter* SplitterBottom = nullptr;
    // A pure query: it is const and leaves the splitter as it is. BottomPanelShowHide is the
    // member that changes the panel.
    bool BottomPanelFolded() const;

    // The Window menu's toolbar and task-bar items; checked on opening the menu.
    void AddToolbarItem(QMenu& menu, QToolBar* bar, const char* name);
    // There is a single slot for this item, menu_taskbar_, whereas the toolbar items are collected
    // in a list and can be added one after the other.
    void AddTaskbarItem(QMenu& menu);
    // The checks are set at opening time because a toolbar can be shown or hidden without this
    // menu, for instance from the main window's own context menu. A check mark stored earlier
    // could be out of date by then.
    void WindowMenuPopup(QMenu& menu);

private:
    // Has to run after the actions exist: the members start as null, and connecting a null sender
    // achieves nothing but a warning from Qt.
    void Connect();
    // One routine serves both tiling commands: true places the windows side by side, false stacks
    // them.
    void Tile(bool sideBySide);
    // The parameter is a plain function pointer that picks one of a text window's own actions. A
    // free function or a lambda without captures fits, a capturing lambda does not. Because the
    // function takes a reference, it can be called only once the active document is known to be a
    // text window.
    void EditCommand(QAction* (*textAction)(THTMLChildForm&));
    // Like the other commands without parameters, this can be connected straight to
    // QAction::triggered: Qt lets a receiver take fewer arguments than the signal sends, so the
    // checked flag is simply dropped.
    void ToggleWordWrap();
    void ToggleShowAllChars();
    void HideTools();
    void BottomPanelShowHide();
    void FocusOnEdit();
    // Tab and focus target are both passed as text. Renaming either one elsewhere is not caught by
    // the compiler, so search for the string too.
    void ShowAssistTab(const char* tabName, const char* focusName);
    void NextProfile();
    // The view is chosen by a bare int, so the callers and the body must agree on the numbering;
    // the compiler accepts any other number without complaint.
    void ViewCommand(int which);
    void RefreshViewActions();

    // The three references are bound at construction and cannot be changed later, so one object
    // serves one window for its whole life. They come first because members are initialised in
    // declaration order, which makes them usable by every member after them.
    QMainWindow& window_;
    TDocumentWorkspace& workspace_;
    TManualOptions& options_;
    // Runs parallel to MainActionTable(): entry i belongs to row i, so entry 0 is Act_FileClose
    // and entry 5 is Act_FileNewBlank. Keep both in the same order. The vector holds raw pointers
    // and deletes no action when it goes.
    std::vector<QAction*> actions_;
    // Sole owner of the list, which is released after the destructor's body has run. A reference
    // obtained from Images() is dangling from then on.
    std::unique_ptr<TImageList> images_;
    // Pairs each menu item with its toolbar, so that the item's check can be worked out from the
    // bar. The pointers are raw and do not turn null when Qt deletes a bar, so a toolbar has to
    // live as long as its entry is in use.
    std::vector<std::pair<QAction*, QToolBar*>> toolbarItems_;
    // Null until a task-bar item has been added, so test it before use; a window menu may exist
    // without one.
    QAction* menu_taskbar_ = nullptr;
    // Held by value, which is why window_list.h is included rather than the type being forward
    // declared. It is constructed before the constructor's body starts.
    TWindowList windowList_;
    // Must survive between two calls of the panel command: a collapsed pane in a QSplitter has
    // size 0, so the splitter itself can no longer tell how large the panel was. The starting 0
    // means that no size has been noted yet.
    int bottomSize_ = 0;
};
