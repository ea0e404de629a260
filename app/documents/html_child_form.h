// The text document window: the editor with the scheme of the document's file profile, loading and saving
// with CR LF or LF line ends, the save question on closing, the reload offer, the state bits, the window's
// own edit actions and the text services the rest of the program uses instead of the editor.
#pragma once
#include "app/documents/mdi_child_form.h"
#include "editor/control/quillopane.h"
#include "platform/line_breaks.h"
#include "platform/worker_threads.h"
#include <QPoint>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QActionGroup;
class QDialog;
class QInputMethodEvent;
class QKeyEvent;
class QLineEdit;
class QMenu;
class QTimer;
class TFileProfileCollectionItem;
class TIconSelForm;
class TStream;
struct TDocumentWorkspace;
struct TKeptText;

// What the save dialog shows and, after OK, what the user chose.
struct TSaveDialogState {
    std::string Filter;  // "Caption|masks|Caption|masks..."
    int FilterIndex = 1; // 1-based
    std::string InitialDir;
    std::string FileName;
};

class THTMLChildForm;

// The preview page: the browser views that come with the previews. The window shows it in place of the
// editor in preview mode 1 (the first browser) or 2 (the second).
class TPreviewPage {
public:
    virtual ~TPreviewPage() = default;
    virtual QWidget* Widget() = 0;
    virtual bool HasBrowser(int mode) const = 0;
    // 0 stops showing; 1 or 2 shows that browser and previews the document in it.
    virtual void ShowMode(int mode) = 0;
};
// Makes the preview page of a new text window (none: the window has only its source view).
using TPreviewPageFactory = std::function<std::unique_ptr<TPreviewPage>(THTMLChildForm& window)>;
// Installs the factory for the windows created after it; returns the previous one.
TPreviewPageFactory SetPreviewPageFactory(TPreviewPageFactory factory);

class THTMLChildForm : public TMDIChildForm {
    Q_OBJECT
public:
    // workspace: the main window's options, lists and task bar; it outlives the window.
    explicit THTMLChildForm(TDocumentWorkspace& workspace, QWidget* parent = nullptr);
    ~THTMLChildForm() override;

    // ---- document operations ----
    bool LoadFromFile(const std::string& fileName) override;
    bool Save() override;
    bool SaveAs() override;
    bool MayClose() override;
    void UpdateState() override;
    void CheckOutsideChange() override;
    // With unsaved edits the file's text replaces the document's as one edit, which undo takes back (the
    // undo history before it stays); a saved document is loaded anew. False when the file cannot be read.
    bool ReloadFromFile() override;
    // The reload question for a change found already (a command rewrote the file), whatever the options.
    void AskAboutOutsideChange();
    // Writes without asking when the file does not exist or overwrite is set; false on any failure.
    bool SaveToNamedFile(const std::string& fileName, bool overwrite);
    // Loaded from a file that is not text (it fails the text test and holds control bytes: a program, an
    // archive), which a save would change: the editor takes no edits and the file is never written; Save
    // as writes the text to another file.
    bool IsReadOnly() const { return readOnly_; }

    // ---- text services (LF text: every line break a single LF) ----
    // The document's own bytes, taken as they are, and its text in the program's form, converted.
    TPageBytes GetDocumentBytes();
    void SetDocumentBytes(const TPageBytes& bytes);
    std::string GetDocumentText();
    void SetDocumentText(const std::string& text);
    std::string GetSelectedText();
    TPageBytes GetSelectedBytes();
    void SetSelectedText(const std::string& text);
    void ReplaceSelection(const std::string& text);
    void ReplaceSelection(const TPageBytes& bytes);
    // countCRLF: each line break counts two characters, as in a text with CR LF line ends.
    int32_t GetSelectionStart(bool countCRLF);
    int32_t GetSelectionLength(bool countCRLF);
    void SetSelectionStart(int32_t start);
    void SetSelectionLength(int32_t length);
    // x the column, y the line, both 1-based.
    QPoint GetCaretPos();
    void GotoLineCol(int32_t line, int32_t column);
    void WrapSelection(const std::string& before, const std::string& after);
    void CaretToRowStart();
    // 1-based; a line outside the text hides the marker.
    void ShowExecutionLine(int32_t line);
    void HideExecutionLine();
    void CompareWithText(const std::string& caption, const std::string& text);
    // The keys go to the editor (the main window is activated first when a floating window had them): after
    // an insert from an assistant panel typing goes on in the document.
    void TakeKeys();

    // ---- unsaved text kept on the side ----
    // The document's bytes as Save would write them (its code page, its line ends); false on a short write.
    bool WriteKeptBytes(TStream& stream);
    // Text kept earlier put back: the kept bytes loaded (where its base is the file, the window holds that
    // file as read), then the kept edits made again; the document is then modified, not saved. False with
    // why, the text as it was, when the edits do not fit the text.
    bool PutBackKeptText(const TKeptText& kept, std::string& why);

    // ---- the file profile ----
    void SelectProfileForFile(const std::string& fileName);
    void ApplyFileProfile();
    void ProfileFromIconPicker(TIconSelForm* picker);
    void RefreshProfileInfo();

    // ---- state refresh ----
    void UpdateEditActions();
    void RefreshDocumentState();
    void EditorChange(TCustomQuillopane& sender);
    void EditorTextChange(TCustomQuillopane& sender, int32_t start, int32_t extent);
    void FormActivate(TMDIChildForm* sender);

    // ---- actions ----
    void act_edit_copy();
    void act_edit_cut();
    void act_edit_paste();
    void act_edit_selall();
    void act_edit_undo();
    void act_edit_redo();
    void act_edit_indent();
    void act_edit_undent();
    void Act_ShowSourceExecute();
    void Act_ShowIEExecute();
    void Act_ShowMozExecute();
    void Act_ShowDiffExecute();
    void PagesChange();
    // The browser shown reported a new title.
    void WebBrowserTitleChange(const std::string& title);
    TPreviewPage* PreviewPage() const { return previewPage_.get(); }

    // ---- browser previews ----
    // The preview's target as text: the address of the first "<!--esi localhost=" comment, else the file
    // name ("" for an unnamed document). The outside browser opens it too.
    std::string GetPreviewUrl();

    // ---- editing aids (html_child_aids.cpp) ----
    // The tag around the caret read again; the main window hears when it changed. Every state refresh runs it.
    void ReadTagAtCaret();
    // Whether a character typed at the caret lands in HTML text or an attribute value, by the scheme's
    // token there (a document without a scheme counts as HTML).
    bool TypingHTMLText();
    // The tag inspector's edit: replaces the tag around the caret while it still reads as the tag last read.
    void ReplaceTagAtCaret(const std::string& text);
    // Ctrl+T and the triple click: the tag around the caret selected.
    void Act_SelHtmlTagExecute();
    void EditorTripleClick(TCustomQuillopane& sender, QPoint clickPos, int32_t charOffset);
    // A typed ">" about to go in: the end tag (or " /") it completes is put at the caret first, then the key
    // types its ">", both one undo step; false when there is nothing to complete (the key is not typed).
    bool CompleteTag(QKeyEvent& greater);
    // Ctrl+M: the mnemonic word before the caret expanded by the main window's Tags/Snippets.
    void Act_StenoExecute();
    // A backslash before each double quote among the characters first - 1 down to last - 1 that lacks one,
    // as one undo step; the caret then stands at last - 1.
    void EscapeQuotes(int32_t first, int32_t last);
    // The colour value under or just before the caret replaced by color, or color inserted.
    void InsertColor(const std::string& color);
    // The style element around the caret, then the first linked style sheet, in the outside CSS editor.
    void EditStyleBlock();
    void EditLinkedStyleSheet();
    // The edit-side include blocks of text refreshed relative to the document's folder; the number refreshed.
    int RefreshIncludes(std::string& text);
    // True when the word at the caret is a PHP function name the main window knows (its page is then shown).
    bool PHPFunctionAtCaret();
    // F1: the help pane for the PHP function at the caret or the tag the tag help shows.
    void ShowContextHelp();
    // The key steps of the aids, before the editor's own; true when the event needs nothing more.
    bool EditorKeyPress(QKeyEvent& event);
    void EditorKeyUp();
    bool EditorInputMethod(QInputMethodEvent& event);

    // ---- breakpoints, go to line, drops ----
    void EditorGutterClick(TCustomQuillopane& sender, int32_t lineNo);
    void RefreshBreakpointMarks();
    void GotoLineDialog();
    void PopupEditPopup();
    void popupedit_gotolineAcceptText(const std::string& text);
    void EditorFilesDropped(TCustomQuillopane& sender, std::vector<std::string>& fileList, QPoint atPoint);

    TQuillopane* Editor;
    QMenu* PopupEdit;
    QLineEdit* popupedit_gotoline;
    QAction* Act_EditCopy;
    QAction* Act_EditCut;
    QAction* Act_EditPaste;
    QAction* Act_EditSelectAll;
    QAction* Act_EditUndo;
    QAction* Act_EditRedo;
    QAction* Act_SelHtmlTag;
    QAction* Act_EditIndent;
    QAction* Act_EditUndent;
    QAction* Act_ShowSource;
    QAction* Act_ShowIE;
    QAction* Act_ShowMoz;
    QAction* Act_Steno;
    QAction* Act_ShowDiff;
    QActionGroup* ViewGroup;

    std::string TagText; // in the program's form
    // The quote of the PHP or JavaScript string TagText stands in, 0 for none.
    char TagStringQuote = 0;
    std::string BrowserTitle;
    bool SwallowKey = false;
    bool IndentOnTab = false;
    std::string TempFile;
    int16_t PreviewMode = 0;
    int ProfileIndex = 0; // into the main window's profile list; negative: none
    bool TagCompletion = false;
    bool TagInspector = false;
    bool PHPScheme = false;
    TFileProfileCollectionItem* Profile = nullptr;

    // Seams. The save dialog: fills the state and returns true for OK (a file dialog unless replaced).
    std::function<bool(TSaveDialogState& state)> ExecuteSaveDialog;
    // Shows a modal dialog and returns its result (exec unless replaced).
    std::function<int(QDialog& dialog)> ExecDialog;
    // Writes the editor's text to a file; raises on failure, leaving the old file whole.
    std::function<void(TCustomQuillopane& editor, const std::string& fileName)> WriteEditorFile;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetUpEditor();
    void CreateBrowsers();
    void BuildActions();
    void BuildMenus();
    QAction* AddAction(const char* name, const char* caption, const QList<QKeySequence>& keys, void (THTMLChildForm::*handler)());
    // The file's own line ends, or the option's for a text that has none of its own.
    TSaveFormat ChosenSaveFormat() const;
    // The editor's text written to fileName with the line ends it keeps, the undo history kept; raises on failure.
    void WriteText(const std::string& fileName);
    // After a save, whichever way it went.
    void AfterSave();
    // Before a write over the document's own file: when another program changed it since it was read or
    // saved, the user decides (overwrite, reload, show the differences, cancel); true to write.
    bool MayOverwriteOutsideChange();
    void AskReload(TFileDateTime opened);
    bool ReloadKeepingEdits();
    // The window comes to the front and the compare window shows the document beside its file.
    void ShowDiffInFront();
    // What was read or written becomes what the outside-change checks compare with; a stamp that a later
    // write in the same tick could keep is confirmed by the bytes off this thread once that tick is over.
    void RememberRead(const TFileIdentity& identity);
    void LookAtBytesLater();
    // The name a SaveAs writes under: the chosen profile's first extension added to a bare name.
    std::string SaveAsName(const TSaveDialogState& state) const;
    // why: the reason of a failure.
    bool WriteAs(const std::string& fileName, std::string* why = nullptr);
    void GroupedUndoRedo(bool redo);
    void AdjustGutter();
    // Text in any line-end form as one undo step of the window.
    void ReplaceInEditor(const std::string& text);
    int32_t LineBreaksBefore(int32_t offset);
    // Line breaks + 1: the lines a caret can be put on.
    int32_t TextLineCount();
    void RefreshCaption();
    // A key event with other text handed to the editor in place of the one it was given.
    bool Redispatch(QEvent& replacement);
    void ClipboardChanged();
    // The compare window exists: "Show Diff" and the questions' "&Show" are offered.
    bool CanShowDiff() const;
    // True (and the user told why) when a read-only document would write over its own file.
    bool RefusedAsReadOnly(const std::string& fileName);
    void TellReadOnlyStatus();

    TDocumentWorkspace& workspace_;
    bool clipboardHasText_ = false;
    bool redispatching_ = false;
    bool bulkEdit_ = false; // many edits as one: the state is refreshed once, at their end
    bool readOnly_ = false;
    // The first line break of the file the text was read from or last written to; None: the option decides.
    TLineBreak lineBreak_ = TLineBreak::None;
    // The file could not be read whole: the part read is open read-only.
    bool partial_ = false;
    // The status bar says that editing waits for the rest of the file.
    bool waitShown_ = false;
    // The read of the file is over (the main window's progress ends), its rest read or not.
    void LoadDone();
    void ReadEnded();
    void EditWaiting();
    std::unique_ptr<TPreviewPage> previewPage_;
    QTimer* bytesLook_ = nullptr;
    // The look at the bytes: one at a time, on a thread of its own; busy until it ended.
    std::shared_ptr<std::atomic<bool>> bytesLooking_ = std::make_shared<std::atomic<bool>>(false);
    TWorkerThreads bytesLooker_;
    QMenu* menu_view_ = nullptr;
    QAction* popupedit_snippets_ = nullptr;
    QAction* popupedit_fileprofiles_ = nullptr;
};

// The first extension of a save mask ("HTML|*.html;*.htm" gives "html"); "" when it names none.
std::string SaveMaskExtension(const std::string& saveMask);
