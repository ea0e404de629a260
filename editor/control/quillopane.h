// The syntax-highlighting editor control: TCustomQuillopane carries the behaviour, TQuillopane publishes it.
#pragma once
#include "editor/control/line_layout.h"
#include "editor/control/quillopane_caret.h"
#include "editor/control/quillopane_types.h"
#include "editor/control/row_renderer.h"
#include "editor/control/selection_state.h"
#include "editor/core/lang/macro_keywords.h"
#include "editor/core/lang/qp_settings.h"
#include "editor/core/text/quillopane_view.h"
#include "editor/core/text/range_marks.h"
#include "editor/core/text/store_loader.h"
#include "editor/core/text/text_store.h"
#include "editor/core/text/undo_stack.h"
#include "platform/file_identity.h"
#include "platform/line_breaks.h"
#include "platform/streams.h"
#include <QAbstractScrollArea>
#include <QDateTime>
#include <QPixmap>
#include <QVariant>
#include <array>
#include <bitset>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QDialog;
class QDrag;
class QMimeData;
class TQuillopaneFonts;
class TQuillopaneParser;
class TQuillopaneStrings;
struct THighlightResume;
class QTimer;
class TKeyboardActionContoller;
struct TKeyCommand;

// What the undo stack's browse queries hand back besides their result.
struct TUndoQueryOut {
    int32_t Id = 0;
    TUndoStack::Entry* Entry = nullptr; // for UndoRedoTo
};

class TCustomQuillopane : public QAbstractScrollArea, public TQuillopaneView, public TMacroPickListHost {
public:
    static constexpr const char* kVersion = "4.00.00.25";
    static constexpr int kParserSlots = 6;

    explicit TCustomQuillopane(QWidget* parent = nullptr);
    ~TCustomQuillopane() override;

    // ---- what the editor core asks of an editor ----
    TTextStore& Store() const override { return *doc_; }
    int32_t CaretPosition() const override { return sel_.Caret(); }
    int32_t SelectionStart() const override { return sel_.Anchor(); }
    int32_t SelectionEnd() const override { return sel_.Caret(); }
    void SetSelection(int32_t anchor, int32_t caret) override { SetSel(anchor, caret, true); }
    // One step of undo group `group`, then the end of the edit cycle.
    void ReplaceSelection(std::string_view text, int32_t group) override;
    // The same with bytes of the document's page in the store's form, taken as they are; ends are the forms
    // of their line ends (TTextStore::InsertText), kept by undo and redo.
    void ReplaceSelection(const TPageBytes& bytes, int32_t group, std::string_view ends = {});
    const TQP_Settings* Settings() { return settingsInUse_; }
    // The tab stops in use, counting the characters of the document's page.
    TTabStops PagedTabStops() const
    {
        TTabStops tabs = settingsInUse_->TabStops();
        tabs.Page = doc_->CodePage();
        return tabs;
    }
    // Rows are laid out with the tab stops of the settings in use.
    int32_t DisplayColumn(int32_t position) const override { return settingsInUse_->DisplayColumn(*doc_, position); }
    bool CharIsInWord(char c) const override;
    bool CharStartsWord(char c) const override;
    void Repaint() override;
    void TemplateEvent(const std::string& name, std::string& text) override;
    void AutoReplaceEvent(TCustomEdStream& stream, bool& allowed, std::string& text, const std::string& name) override;
    std::unique_ptr<TMacroPickList> CreateMacroPickList(TMacroKeywords& owner) override;
    void CustomBookmarkFreed(const std::string& name) override;
    void MarkFreed(TQP_Mark& mark) override;
    void MarkChanged(TQP_Mark& mark) override;
    void BreakpointFreed(TQP_BreakpointData& breakpoint) override;
    void BreakpointStateChanged(TQP_BreakpointData& breakpoint) override;
    void SchemeFreed(TEditorUser* scheme) override;
    void ReapplyScheme() override;
    void Relayout() override { RefreshLayout(); }
    // Another editor of the document edited it: caret, selection and drop offsets follow the text.
    void StoreEdited(int32_t position, int32_t deleted, int32_t inserted) override;
    // Rows of the file being read came behind the text: their cut, their colours and the scroll bars follow.
    void StoreAppended(int32_t position, int32_t inserted) override;
    void TokensNeeded(int32_t end) override { FinishTokensTo(end); }

    // ---- the control's own virtual operations ----
    // Layout data of an options dialog this system never opens, kept as an opaque value.
    virtual std::string ReadDialogData() const { return dialogData_; }
    virtual void WriteDialogData(const std::string& data) { dialogData_ = data; }
    // Ends an edit cycle: runs the highlighting pass and fires OnChange when any change flag is set.
    virtual void DoChange();
    // The window messages (quillopane_messages.h); a thin dispatcher over the typed operations.
    virtual intptr_t Perform(uint32_t msg, uintptr_t wParam, intptr_t lParam);
    virtual void DoTokenSeen(int32_t& tokenValue, int32_t start, int32_t end);
    virtual int32_t GetSelLength();
    virtual int32_t GetSelStart();
    virtual void SetSelLength(int32_t length);
    virtual void SetSelStart(int32_t start);
    virtual void SetScrollBars(TScrollStyle style);
    virtual void DoBreakpointFree(TQP_BreakpointData& breakpoint);
    virtual void DoBreakpointStateChange(TQP_BreakpointData& breakpoint);
    virtual void SetCursor(TCursor cursor);
    virtual void Rehighlight();
    virtual void DoTextChange(int32_t start, int32_t extent);
    virtual void LoadFromStream(TStream& stream);
    // EFileSaveError "Bad TStream instance" for nil, "Could not save text to stream" after four short writes.
    virtual void SaveToStream(TStream* stream);
    virtual void ExecuteAction(int32_t code, int32_t value, bool extend);
    virtual TQP_Mark* AddMark(int32_t start, int32_t count, int32_t data);
    virtual bool FindMark(int32_t start, int32_t count, TQP_Mark*& mark);
    virtual int32_t GetMarkStart(const TQP_Mark& mark) { return mark.Start; }
    virtual void SetMarkStart(TQP_Mark& mark, int32_t position);
    virtual void SetMarkEnd(TQP_Mark& mark, int32_t position);
    virtual int32_t GetMarkEnd(const TQP_Mark& mark) { return mark.End; }

    // ---- editing and the undo log ----
    // The document's bytes for text in the program's form, the one way in for text from outside: in a
    // UTF-8 document the text itself; in an 8-bit one each character in its code page, one the page lacks
    // as a numeric character reference when CharReferences is on. nullopt when a character cannot be
    // written: the user has been told, and nothing may enter.
    std::optional<std::string> DocumentBytes(std::string_view text);
    // HTML and PHP documents write a character their code page lacks as a character reference.
    bool CharReferences() const { return charReferences_; }
    // With CharReferences: whether the caret stands where a reference is a character (markup text, not
    // code); unset, everywhere.
    std::function<bool()> ReferencesAtCaret;
    void SetCharReferences(bool on) { charReferences_ = on; }
    void DeleteSelection();
    // Inserts at the caret (n = -1: the whole text) in store form; the caret goes behind it. Returns the
    // number of characters the store got.
    int32_t InsertText(std::string_view text, int32_t n = -1);
    void ReplaceSelection(std::string_view text);
    // The whole text replaced by text already in the store's form (the document's own bytes, CR line
    // breaks), as one undo step: undo brings back the text it replaced.
    void ReplaceAllStoreText(std::string_view storeText);
    void BlockIndent(int32_t count, bool useTab);
    void BlockUnindent(int32_t count);
    void BeginUndoGroup(int32_t id);
    void EndUndoGroup(int32_t id);
    void Undo();
    void Redo();
    bool CanUndo();
    bool CanRedo();
    void EmptyUndoBuffer();
    bool Modified();
    void SetModified(bool modified);
    // The undo stack's browse queries: code 1, 4, 8, 16 and 32 (16 and 32 with 0x1000000 join runs).
    int32_t UndoQuery(int32_t code, TUndoQueryOut& out);
    // Undoes or redoes until `entry` (from UndoQuery) is reached; an entry not in the stack does nothing.
    void UndoRedoTo(TUndoStack::Entry* entry);
    // The fill from display column a to b: TABs up to the stops with qpoUseTAB, then blanks.
    std::string Fill(int32_t from, int32_t to);
    void Clear();

    // ---- selection and text ----
    // Limits both ends to the text and to whole UTF-8 sequences; repaint = the full edit cycle.
    void SetSel(int32_t anchor, int32_t caret, bool repaint);
    TQP_SelectionPair GetSel() const { return {sel_.Anchor(), sel_.Caret()}; }
    void SelectAll() { SetSel(0, doc_->TextLength(), true); }
    std::string GetSelText();
    void SetSelText(std::string_view text);
    // The text in the form leaving the editor (CR LF or CR line ends as SelLineStyle says).
    std::string GetText();
    int32_t GetTextLen();
    // Offsets that step over a whole UTF-8 sequence, never into one.
    int32_t NextCharPos(int32_t offset);
    int32_t PrevCharPos(int32_t offset);
    int32_t CharStartAtOrBefore(int32_t offset);

    // ---- rows ----
    int32_t LineCount() const { return doc_->LineCount() > 0 ? doc_->LineCount() : 1; }
    int32_t LineIndex(int32_t row) const override;    // -1 = the caret's row; past the last row: the text length
    int32_t LineFromChar(int32_t offset) const override; // -1 = the caret
    int32_t LineLength(int32_t offset);         // of the row holding offset, without its CR
    std::string GetLine(int32_t row, int32_t maxCount = 4096); // without the CR; empty past the last row
    int32_t TopRow() const { return topRow_; }
    void SetTopRow(int32_t row, bool repaint);
    int32_t LeftColumn() const { return leftColumn_; }
    void SetLeftColumn(int32_t column) { leftColumn_ = column < 0 ? 0 : column; }
    void ScrollTo(int32_t column, int32_t row, bool repaint) { ScrollTo(column, row, false, repaint); }
    int32_t DirtyRow() const { return dirtyRow_; }
    void SetDirtyRow(int32_t row) { dirtyRow_ = row; }
    // Token bytes of rows first..last (every row for nil), row after row; the number of bytes moved.
    int32_t SetTokenBytes(const TQP_RowRange* rows, const uint8_t* bytes, int32_t size);
    int32_t GetTokenBytes(const TQP_RowRange* rows, uint8_t* bytes, int32_t size);
    // The pixel position (in the viewport) of an offset's cell and the offset whose cell holds a point.
    virtual QPoint OffsetToPoint(int32_t offset);
    virtual int32_t PointToOffset(QPoint point);

    // ---- caret, selection and scrolling (quillopane_caret.cpp) ----
    // The row holding offset (the last row at the text's end), and the row of an index (the last row for
    // a larger one); Row is nil only for an empty text.
    TRowPosition LocateRow(int32_t offset) const;
    TRowPosition RowByIndex(int32_t index) const;
    // offset - its row's start, limited to the row's length; 0 after the text's final CR.
    int32_t ColumnInRow(int32_t offset) const;
    // The row the caret stands on at offset: after a final CR that is the empty row below the last one.
    int32_t CaretRow(int32_t offset) const;
    // The last position of a row the caret may take: before its CR, on the last character of a row that
    // the next row continues, after the last character of the last row.
    int32_t RowEndPosition(const TRowPosition& at) const;
    // The offset in row `row` whose display column is nearest at or before `column`.
    int32_t OffsetAtColumn(int32_t row, int32_t column);
    // Beyond-end mode: a fixed-pitch font with qpoCaretAfterEOL; the caret may then stand past a row's end
    // at a virtual display column while its offset stays at the row's end.
    bool BeyondEndMode() const;
    bool BeyondEnd() const { return sel_.BeyondEnd(); }
    int32_t VirtualColumn() const { return sel_.VirtualColumn(); }
    void SetBeyondEnd(bool on, int32_t virtualColumn);
    // The display column vertical moves keep (column tracking).
    int32_t RememberedColumn() const { return sel_.RememberedColumn(); }
    void SetRememberedColumn(int32_t column) { sel_.SetRememberedColumn(column); }
    void SetVerticalMovePending(bool on) { sel_.SetVerticalMovePending(on); }
    // The display column the caret shows at and its pixel position in the viewport.
    int32_t CaretDisplayColumn();
    QPoint CaretPoint();
    // Sets the selection like SetSel but keeps the beyond-end state (the action executor's moves).
    void PutSelection(int32_t anchor, int32_t caret, bool repaint);
    // With autoScroll the view keeps scrolling while the left button is held outside the text area.
    void ScrollTo(int32_t column, int32_t row, bool autoScroll, bool repaint);
    // The vertical bar counts rows divided by this: 1 + row count / 32000.
    int32_t VerticalScale() const;
    // A scroll-bar request (QAbstractSlider::SliderAction) of the horizontal or the vertical bar.
    void ScrollBarAction(Qt::Orientation bar, int action);
    // The same as the request of WM_HSCROLL or WM_VSCROLL (SB_LINEUP ...), with the thumb's place for
    // SB_THUMBTRACK in the bar's units.
    void ScrollBarRequest(Qt::Orientation bar, int32_t request, int32_t thumb);
    // Word moves: the previous word's start (-1 when none) and the next word's start.
    int32_t WordLeftPosition();
    int32_t WordRightPosition();
    void SelectWordAtCaret();
    TQP_CaretControl& CaretControl() { return caretControl_; }
    // The wheel: a handler that sets handled takes the event; else the view scrolls by wheelScrollLines().
    std::function<void(TCustomQuillopane& sender, Qt::KeyboardModifiers shift, QPoint at, bool& handled)>
        OnMouseWheelDown, OnMouseWheelUp;

    // ---- the action executor (quillopane_actions.cpp) ----
    // Numbered bookmark n (0..9) at the caret, or at a 1-based row and column; set again on its line it goes.
    // EQuillopane "Bookmark index range error" beyond 9.
    void SetBookmark(int32_t n, int32_t row = 0, int32_t column = 0);
    void GotoBookmark(int32_t n);
    // The row carrying bookmark n's bit (Row nil when none does).
    TRowPosition BookmarkRow(int32_t n) const;

    // ---- keyboard and mouse input (quillopane_input.cpp) ----
    // Points the settings' templates, auto-replace and key bindings at this editor (on focus and on a press).
    void HookSettings();
    // A key-down as virtual key and shift state: templates, auto-replace, then the key bindings; true when
    // the key was taken (it then types nothing).
    bool KeyDown(uint16_t key, TShiftState shift);
    // A two-key binding's first key was pressed and its second is awaited.
    bool KeySequencePending() const;
    // Typed text in UTF-8 (one character, or an input method's commit) in undo group 14; "\r" with auto indent.
    void TypeText(std::string_view text);
    // TAB to the next column: the next tab stop, or with qpoTabToColumn the next word of a row above.
    void TabToColumn();
    // The keys whose Shift is taken off before the key-binding look-up (rebuilt with the settings).
    bool ShiftStripped(uint16_t key) const { return key < 256 && stripShift_.test(key); }
    int32_t ClickState() const { return clickState_; }
    bool Selecting() const { return selecting_; }

    // ---- highlighting ----
    // Makes row the dirty row with flag 16 and runs one pass; -1 only clears the pass budget.
    void HighlightFrom(int32_t row);
    // A pass from the first row without a budget: every row gets token bytes.
    void HighlightAll();
    // Frees every row's token bytes and makes the first row dirty: the next pass runs through the text.
    void DropAllTokens();
    // The token value of the character at offset (0 for a row never highlighted or beyond the row).
    uint8_t TokenAt(int32_t offset);
    // The token value of the character under the last mouse position; 255 where there is none.
    uint8_t TokenAtMouse();
    // The offset of the character (not a CR) whose cell holds a viewport point; -1 where there is none.
    int32_t CharUnderPoint(QPoint point);
    // The run of characters around offset sharing its token value (across rows, at most 4096).
    void GetTokenTextAt(int32_t offset, int32_t& start, std::string& text);
    // Rows the pass may write for the scheme: visible rows + 2 from HighlightFrom, -1 for HighlightAll.
    int32_t PassBudget() const { return passBudget_; }
    // Rows whose token bytes the last pass committed.
    int32_t LastPassRows() const { return lastPassRows_; }
    // A keystroke's (or a load's) pass covers the screen; the rest follows from the event loop in slices of
    // about 2 ms each, after the paints and input waiting then. An edit's pass ends where the state meets
    // the stored one; a paused pass behind it goes on from its pause. Queries finish the rows they need.
    // SetPassAllowance bounds the passes by bytes instead of time: about keyBytes past the screen for a
    // keystroke, about sliceBytes a slice.
    void SetPassAllowance(int64_t keyBytes, int64_t sliceBytes);
    // Whether a paused pass waits for its next slice; one slice of it (true while more remain).
    bool PassPending() const { return bool(slice_); }
    // Where the paused pass goes on (the rows before hold their final tokens); -1 without one.
    int32_t PassPausedAt() const;
    bool HighlightSlice();
    // The paused pass (if any) runs on to where the rows before offset hold their final tokens.
    void FinishTokensTo(int32_t offset);

    // ---- line layout ----
    // Measures the control's font on the viewport: cell width, heights, fixed pitch, visible columns and rows.
    void ComputeMetrics();
    // A new cut of every line (a load, a change of the wrap settings, width or font): a text of more than
    // about 4 MB is laid out through the screen at once and the rest follows from the event loop in slices
    // of about 2 ms, before its highlighting; rows on the screen are laid out before they are painted.
    // SetLayoutAllowance sets the size laid out at once and bounds the slices by bytes instead of time.
    void RewrapAll();
    void SetLayoutAllowance(int64_t atOnceBytes, int64_t sliceBytes);
    // Whether rows from LayoutPausedAt on still wait for their cut; one slice of them (true while more remain).
    bool LayoutPending() const { return layoutFrom_ >= 0; }
    int32_t LayoutPausedAt() const { return layoutFrom_; }
    bool LayoutSlice();
    int32_t LineHeight() const { return layout_.LineHeight(); }
    int32_t TextHeight() const { return layout_.TextHeight(); }
    int32_t Leading() const { return layout_.Leading(); }
    int32_t WWidth() const { return layout_.WWidth(); }
    bool FixedPitch() const { return layout_.FixedPitch(); }
    // Margin plus, with qpoShowGutter, Gutter: where the text area starts.
    int32_t TextLeft() const;
    // The zones left of the text: the gutter, then the margin strip.
    bool InGutter(int32_t x) const;
    bool InMarginStrip(int32_t x) const;
    // The next tab stop after display column c of the settings in use.
    int32_t NextTabColumn(int32_t column) const { return settingsInUse_->NextTabColumn(column); }
    // Byte index and display column of row `row` (0-based both); see the row maps in tab_stops.h.
    int32_t CharToDisplayCol(int32_t index, int32_t row);
    int32_t DisplayColToChar(int32_t column, int32_t row);
    // Logical line and character column to display column and row, and back (1-based all).
    void LineColToDisplay(int32_t line, int32_t column, int32_t& displayColumn, int32_t& displayRow);
    void DisplayToLineCol(int32_t row, int32_t column, int32_t& charColumn, int32_t& line);
    // Hit-testing in a row: the index whose cell holds x (the next one in a cell's right half), and the
    // x where an index's cell starts (-1 left of the left column).
    int32_t PixelToCharIndex(int32_t row, int32_t x);
    int32_t CharIndexToPixel(int32_t row, int32_t index);
    int32_t PixelToDisplayCol(int32_t x) const;
    int32_t DisplayColToPixel(int32_t column) const;
    // The width word wrap cuts at, in pixels.
    int32_t WrapWidth() const;
    // The fonts of the settings in use (made when missing).
    const QFont& StyleFont(int style);
    std::unique_ptr<TStyleFonts> CreateStyleFonts() override;

    // ---- painting and printing ----
    // Prints the whole text, or the rows that hold the selection, on the current printer as one job.
    void Print();
    void PrintSelection();
    // Draws page `page` (1-based) of the printout into canvas within rect, on white; true when the text goes on
    // after that page. Fonts are made for the canvas's vertical resolution.
    bool RenderPage(QPainter& canvas, const QRect& rect, int32_t page, bool linesOnly = false);
    // Draws the whole printout in one pass, page after page into canvas within rect, on white; before each
    // page after the first newPage(n) moves canvas onto the device of page n (it ends and begins it again).
    // Returns the number of pages. The canvas is left translated and clipped to the last page's rect.
    int32_t RenderPages(QPainter& canvas, const QRect& rect, const std::function<void(int32_t page)>& newPage);
    bool Printing() const { return printJobs_ > 0; }
    // Where the caret is drawn in the viewport (at the drop point while text is dragged over the editor);
    // empty while it is not shown.
    QRect CaretRect();
    // The caret blinks on a timer while the editor has the focus; off, it stays shown.
    void SetCaretBlinking(bool on);
    bool CaretBlinking() const { return caretBlinking_; }
    // Row (an index) is drawn again by the next paint event; the rows the last highlighting pass marked too.
    void RepaintRow(int32_t row);
    void RepaintMarkedRows();
    // The caret's rectangle for input methods.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    // ---- file and stream ----
    // EFOpenError "File '%s' cannot be opened for reading" when the file does not exist.
    void LoadFromFile(const std::string& fileName);
    // Written beside the file and renamed over it; on failure the file, the text and the undo log stay.
    void SaveToFile(const std::string& fileName);
    // The bytes SaveToStream writes, the undo log untouched: the text as a save would write it, for a copy
    // kept on the side. False when the stream took less than it was given, or when the rest of a file still
    // being read could not be read (nothing is written then: a part is never taken for the text).
    bool WriteSaveForm(TStream& stream);
    // An edit kept on the side put back: the store's bytes start..end replaced by storeText (no normalising),
    // as an undo step of its own. False, changing nothing, when start..end does not lie in the text.
    bool ApplyStoreEdit(int32_t start, int32_t end, std::string_view storeText);
    // The selection (or start..end) rendered in a mode of message 0xC07: 0 plain, 1 CR LF, 8 LF, 16 LF CR,
    // 2 RTF, 4 HTML. Returns the bytes written; complete turns false when the stream took less than it was given.
    int64_t WriteSelection(int32_t mode, TStream& stream);
    // keptEnds: a line end read in another form than the text's first break is written in that form.
    int64_t WriteRange(int32_t mode, TStream& stream, int32_t start, int32_t end, bool* complete = nullptr,
                       bool keptEnds = false);
    bool Loading() const { return loading_; }
    // The form the first line break of the text last loaded had; None when it had none (or none is read yet).
    TLineBreak LoadedLineBreak() const { return loadedBreak_; }
    // With ReadBehind, LoadFromFile shows a file once its first screen is read: the rest is read from the
    // event loop in slices (before the layout and highlighting slices) and comes behind the text, which can
    // meanwhile be read, scrolled as far as it goes, searched and copied. An edit from the keyboard or the
    // mouse meanwhile is refused (OnEditWaiting tells of it); any other edit, a save and GetText read the
    // rest first (FinishReading).
    bool ReadBehind() const { return readBehind_; }
    void SetReadBehind(bool on) { readBehind_ = on; }
    // The rest of a file is still being read.
    bool ReadingRest() const { return bool(behind_); }
    int64_t BytesRead() const;
    int64_t BytesExpected() const;
    // Reads the rest now, telling OnLoadProgress after each piece; false when the read stopped short of the
    // end (the handler's answer, or ReadError).
    bool FinishReading();
    // One slice of the read; true while more remain. SetReadAllowance bounds the first part and the slices
    // by bytes instead of by the screen and time (the read goes in pieces of the slice's size, at least 16 kB).
    bool ReadSlice();
    void SetReadAllowance(int64_t firstBytes, int64_t sliceBytes);
    // Why the last read of a file ended before the file did ("" when it did not): the text is then the part read.
    const std::string& ReadError() const { return readError_; }
    // The read ended because OnLoadProgress answered no.
    bool ReadCancelled() const { return readCancelled_; }
    // The read of the rest came to its end (ReadError tells whether the whole file was read).
    TNotifyEvent OnReadEnd;
    // An edit from the keyboard or the mouse was refused: the rest of the file is still being read.
    TNotifyEvent OnEditWaiting;
    // What the file was when LoadFromFile read it or SaveToFile wrote it last, with the sum of the bytes
    // that passed (none when they were not the whole file; a file read behind its first screen has its sum
    // once the read reached its end).
    const TFileIdentity& FileIdentity() const { return fileIdentity_; }

    // ---- the document, shared or own ----
    std::shared_ptr<TTextStore> Document() const { return doc_; }
    // Shows another editor's document; it lives as long as some editor shows it.
    void ShowDocument(std::shared_ptr<TTextStore> document);
    std::shared_ptr<TUndoStack> UndoStack() const;
    void SetUndoStack(std::shared_ptr<TUndoStack> stack);

    // ---- cycle state ----
    uint32_t ChangeFlags() const { return changeFlags_; }
    void AddChangeFlags(uint32_t flags) { changeFlags_ |= flags; }
    bool Redraw() const { return redraw_; }
    void SetRedraw(bool on);
    bool UpdateLocked() const { return updateLock_; }
    void SetUpdateLock(bool on, bool quiet);
    bool InsertMode() const { return insertMode_; }
    void SetInsertMode(bool on) { insertMode_ = on; }
    // The settings-changed message: dropTokens also restarts highlighting from the first row.
    void SettingsChanged(bool dropTokens);
    void RefreshLayout();
    void ScrollCaretIntoView(int32_t offset);
    void UpdateScrollBars();

    // ---- scheme slots and settings ----
    int32_t ActiveParser() const { return activeParser_; }
    // EQuillopane "Parser index out of range" outside 1..6.
    void SetActiveParser(int32_t slot);
    TQuillopaneParser* Parser(int32_t slot) const;
    void SetParser(int32_t slot, TQuillopaneParser* scheme);
    TQP_Settings& SettingsInUse() { return *settingsInUse_; }
    TQP_Settings& OwnSettings() { return *ownSettings_; }

    // Settings-held properties: writing one refreshes every editor of the scheme.
    TQuillopaneOptions Options() const { return settingsInUse_->Options(); }
    void SetOptions(TQuillopaneOptions options);
    bool WordWrap() const { return settingsInUse_->HasOption(qpoWordWrap); }
    void SetWordWrap(bool on);
    int32_t WrapAtColumn() const { return settingsInUse_->WrapAtColumn(); }
    void SetWrapAtColumn(int32_t column);
    std::string WrapOverride() const { return settingsInUse_->WrapOverride(); }
    void SetWrapOverride(const std::string& chars);
    std::string TabColumns() const;
    void SetTabColumns(const std::string& text);
    int32_t TabDefault() const { return settingsInUse_->TabDefault(); }
    void SetTabDefault(int32_t width);
    int32_t IndentStep() const { return settingsInUse_->IndentStep(); }
    void SetIndentStep(int32_t step);
    int32_t Gutter() const { return settingsInUse_->Gutter(); }
    void SetGutter(int32_t width);
    // The gutter width whose line numbers fit a text of that many lines, in the gutter font.
    int32_t GutterWidthForLines(int32_t lineCount) const;
    int32_t GutterColor() const { return settingsInUse_->GutterColor(); }
    void SetGutterColor(int32_t color);
    TQP_FontData GutterFont() const { return settingsInUse_->GutterFont(); }
    void SetGutterFont(const TQP_FontData& font);
    int32_t Margin() const { return settingsInUse_->Margin(); }
    void SetMargin(int32_t width);
    int32_t MarginColor() const { return settingsInUse_->MarginColor(); }
    void SetMarginColor(int32_t color);
    int32_t RightMargin() const { return settingsInUse_->RightMargin(); }
    void SetRightMargin(int32_t column);
    int32_t def_TextColor() const { return settingsInUse_->GetTokenStyle(0).ForeColor; }
    void Setdef_TextColor(int32_t color);
    int32_t def_BackColor() const { return settingsInUse_->GetTokenStyle(0).BackColor; }
    void Setdef_BackColor(int32_t color);
    uint8_t def_FontStyle() const { return settingsInUse_->GetTokenStyle(0).FontStyle; }
    void Setdef_FontStyle(uint8_t style);
    int32_t SelTextColor() const { return settingsInUse_->SelTextColor(); }
    void SetSelTextColor(int32_t color);
    int32_t SelTextBack() const { return settingsInUse_->SelTextBack(); }
    void SetSelTextBack(int32_t color);

    // Properties of the editor itself.
    const QPixmap& GutterBackground() const { return gutterBackground_; }
    void SetGutterBackground(const QPixmap& pixmap);
    bool ShowFocusLine() const { return showFocusLine_; }
    void SetShowFocusLine(bool on);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool on) { readOnly_ = on; }
    bool HideSelection() const { return hideSelection_; }
    void SetHideSelection(bool on);
    bool WantTab() const { return wantTab_; }
    // Whether TAB reaches the editor rather than moving the focus.
    bool TabTypes() const { return wantTab_ && !readOnly_; }
    void SetWantTab(bool on) { wantTab_ = on; }
    bool WantReturns() const { return wantReturns_; }
    void SetWantReturns(bool on) { wantReturns_ = on; }
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle style);
    TScrollStyle ScrollBars() const { return scrollBars_; }
    // Changeable only where flat scroll bars exist, and they do not on this platform: it stays false.
    bool FlatScrollBars() const { return false; }
    void SetFlatScrollBars(bool) {}
    TFlatScrollStyle FlatScrollBarStyle() const { return flatScrollBarStyle_; }
    void SetFlatScrollBarStyle(TFlatScrollStyle style) { flatScrollBarStyle_ = style; }
    TCursor HyperCursor() const { return hyperCursor_; }
    void SetHyperCursor(TCursor cursor) { hyperCursor_ = cursor; }
    TCursor Cursor() const { return cursor_; }
    TQuillopaneStrings& Lines() { return *lines_; }
    TSelLineStyle SelLineStyle() const { return doc_->SelLineStyle(); }
    void SetSelLineStyle(TSelLineStyle style) { doc_->SetSelLineStyle(style); }
    TSaveFormat SaveFormat() const { return saveFormat_; }
    void SetSaveFormat(TSaveFormat format) { saveFormat_ = format; }
    // A plain save writes each line end read in another form than the text's first break in the form it was
    // read with; the save format's break is then the form of the others and of every line end made here.
    bool KeepLineEnds() const { return keepLineEnds_; }
    void SetKeepLineEnds(bool on) { keepLineEnds_ = on; }
    TQP_ClipFormats ClipCopyFormats() const { return clipCopyFormats_; }
    void SetClipCopyFormats(TQP_ClipFormats formats) { clipCopyFormats_ = formats; }
    bool KeepUndoOnSaveFile() const { return keepUndoOnSaveFile_; }
    void SetKeepUndoOnSaveFile(bool on) { keepUndoOnSaveFile_ = on; }
    bool MonoPrint() const { return monoPrint_; }
    void SetMonoPrint(bool on) { monoPrint_ = on; }
    std::string Version() const { return kVersion; }
    void SetVersion(const std::string&) {}
    const std::string& PrintTitle() const { return printTitle_; }
    void SetPrintTitle(const std::string& title) { printTitle_ = title; }
    TPropEdPages VisiblePropEdPages() const { return visiblePropEdPages_; }
    void SetVisiblePropEdPages(TPropEdPages pages) { visiblePropEdPages_ = pages; }
    int32_t ClientWidth() const;
    int32_t ClientHeight() const;
    int32_t CharWidth() const { return layout_.CharWidth(); }
    int32_t VisibleRows() const { return visibleRows_; }
    int32_t VisibleColumns() const { return visibleColumns_; }
    // The keys the window wants for itself: RETURN with WantReturns (CM_WANTSPECIALKEY).
    bool WantSpecialKey(int key) const;
    // The dialog code of WM_GETDLGCODE: arrows and characters, with WantTab the TAB key too.
    static constexpr int32_t dlgcWantArrows = 1, dlgcWantTab = 2, dlgcWantAllKeys = 4, dlgcWantChars = 128;
    int32_t DialogCode() const { return dlgcWantArrows | dlgcWantChars | (wantTab_ ? dlgcWantTab : 0); }

    TCharTest fn_CharIsInWord;
    TCharTest fn_CharStartsWord;

    // Events.
    TNotifyEvent OnChange;
    TTextEvent OnTextChange;
    TTokenSeenEvent OnTokenSeen;
    TKeyboardActionEvent OnCommandRecognised;
    TGutterClick OnGutterClick;
    TMultiClickEvent OnTripleClick;
    THyperEvent OnHyperlinkClick;
    TNotifyEvent OnHyperlinkHover;
    TFileDropEvent OnFilesDropped;
    TDataDropEvent OnDataDrop;
    TQuilpaneOLEDragEvent OnOLEDragOver;
    TBookmarkEvent OnBookmarkSet;
    TCustomBookmarkFreeEvent OnCustomBookmarkFree;
    TQP_BreakpointEvent OnBreakpointFree;
    TQP_BreakpointEvent OnBreakpointStateChange;
    TMarkChangeEvent OnMarkChange;
    TMarkChangeEvent OnMarkFree;
    TMarkDrawEvent OnDrawMark;
    TLineDrawEvent OnDrawLine;
    THeaderFooterEvent OnPrintHeaderFooter;
    TSearchFailEvent OnSearchFail;
    TAutoReplaceEvent OnAutoReplace;
    TMacroFireEvent OnTemplateEvent;
    TQP_WordBreakProc OnWordBreakProc;
    TNotifyEvent OnLoseFocus;
    TAfterPaintEvent OnAfterPaint;
    // While LoadFromStream reads its text: the bytes read and expected (store_loader.h); false ends the load
    // with ELoadCancelled before the text changes. Once the text is read it is told on (with everything read)
    // while the rows are indexed and the screen laid out; its answer then no longer ends the load.
    TLoadProgress OnLoadProgress;
    TBookmarkEvent OnBookmarkClear;   // never raised
    TSpellWordEvent OnSpellWord;      // never raised
    TLineTrackEvent OnTrackAdd;       // never raised
    TLineTrackEvent OnTrackFree;      // never raised

    // ---- text exchange: clipboard, drag and drop (quillopane_exchange.cpp) ----
    // WM_COPY, WM_CUT and WM_PASTE; copy puts the ClipCopyFormats (text/plain with CR LF, text/rtf).
    void Copy();
    void Cut();
    void Paste();
    void CutToClipboard();
    void CopyToClipboard();
    void PasteFromClipboard();
    // Runs a drag of the editor's own data and gives the action it ended with; without one, QDrag::exec.
    using TDragRunner = std::function<Qt::DropAction(QDrag& drag, Qt::DropActions actions)>;
    TDragRunner DragRunner;
    // Drags the selection out (a press inside the selection that moves, with qpoOLEDragSource).
    void StartSelectionDrag();
    // Where dropped data would go while a drag is over the editor (the drop caret); -1 when none is.
    int32_t DropOffset() const { return sel_.DropOffset(); }
    // The drop handling: text from the drop target with its effect (deCopy/deMove) and source types;
    // false when the drop is refused.
    bool DropText(std::string text, uint32_t effect, uint32_t sourceTypes);
    // The clock of the HTML rendering's date; the current time when unset.
    std::function<QDateTime()> RenderClock;

    // ---- find and replace (quillopane_find.cpp) ----
    // 0xC0B: with qfNoDialog searches and selects (the result: the match start, the regular-expression
    // engine for a regular expression, -1 for none); else opens the find dialog and gives -1.
    intptr_t Find(uint32_t flags, const char* text);
    // 0xC0C: opens the replace dialog.
    void OpenReplaceDialog(uint32_t flags);
    // The open find or replace dialog (nil when none is open).
    QDialog* FindDialog() const;
    QDialog* ReplaceDialog() const;
    // The dialogs' events: find next, and replace or replace all (the dialog's flags).
    void FindNext();
    void ReplaceEvent(bool all);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    // The editor scrolls by its own rules.
    void scrollContentsBy(int, int) override {}
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Input from the keyboard and the mouse is counted, so that an edit knows it comes from the user.
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

    // Window-message handlers with Qt events behind them.
    void Resized();
    void GotFocus();
    void LostFocus();
    void EnabledChanged();
    void FontChanged();
    void FilesDropped(const std::vector<std::string>& files, QPoint at);

    // The editing primitives under the undo log: store-form text, no normalising; ends are the forms of its
    // line ends (TTextStore::InsertText).
    void InsertStoreText(std::string_view text, std::string_view ends = {});
    void ReplaceRange(int32_t start, int32_t end, std::string_view storeText, std::string_view ends = {});
    void RewrapRows(int32_t firstRow, int32_t lastRow);
    void NoteEditedRow(int32_t row);
    // After an edit of rows firstRow..lastRow: a new cut of their lines under word wrap or when long.
    void RewrapEdited(int32_t firstRow, int32_t lastRow);
    void MarkAllRowsChanged();

private:
    struct UndoBlock {
        int32_t EditType = 1;
        TQP_SelectionPair Before;
        std::optional<std::string> OldText;
        std::optional<std::string> NewText;
        std::string OldEnds; // the forms of the old text's line ends (TTextStore::LineEndForms)
        std::string NewEnds; // and of the new text's
    };
    TLineLayout::TWrapRule MakeWrapRule();
    TLineLayout::TRowOrigin RowOrigin() const;
    // The fonts hit-testing measures a row in: none with a fixed pitch.
    TQuillopaneFonts* MeasuringFonts();
    // What rewrapping lines found: the longest length must be counted again; the first new row whose
    // characters had no token bytes (-1: none).
    struct TRewrapTally {
        bool RecountLongest = false;
        int32_t FirstWithoutTokens = -1;
        // The rows and the top row before it, which stays where its text was.
        int32_t RowsBefore = 0;
        int32_t TopBefore = 0;
        int32_t TopStart = 0;
    };
    // A new cut begins: the rows carry their token bytes into it, so a pass waiting runs first.
    TRewrapTally StartRewrap();
    // Where a piece of a logical line starts: its row, the row's offset and number.
    struct TRewrapCursor {
        TLineNode* Row = nullptr;
        int32_t Start = 0;
        int32_t Index = 0;
    };
    // Cuts the line anew from the piece start at, a segment of about 64 kB at a time, so that a line of any
    // length costs no copy of itself; after each segment that ends inside the line enough(unchanged) may
    // stop it there (at is then the next piece start). True when the line's end was reached (at is then
    // the next line's first row).
    bool RewrapSegments(const TLineLayout::TWrapRule& rule, TRewrapCursor& at, TRewrapTally& tally,
                        const std::function<bool(bool unchanged)>& enough);
    // The first row of the line after the one holding row index (Row nil past the last line).
    TRowPosition RowAfterLine(int32_t index) const;
    // Rows from the layout's pause on through offset to: cut by the rule (without bound when spent is unset).
    void LayOutThrough(int32_t to, const std::function<bool(int32_t laidOut)>& spent);
    // The rows the screen shows get their cut before they are painted.
    bool LayOutScreen();
    void LayoutEdited(int32_t position, int32_t deleted, int32_t inserted);
    // The bookkeeping after rows were cut anew: the longest row, rows without tokens, the top row, repaints.
    void RewrapEnded(TRewrapTally& tally);
    void PutScheme(int32_t slot, TQuillopaneParser* scheme, bool schemeDying);
    // How far a pass may go past through before it pauses at a row end: bytes and then time (zero: at once).
    struct TPassAllowance {
        int64_t Bytes = 0;
        std::chrono::steady_clock::duration Time{};
    };
    TPassAllowance KeyAllowance() const;
    // aheadOfPause: an edit's pass before the paused pass, which it leaves paused where it ends first.
    void RunPass(TQuillopaneParser& scheme, const TRowPosition* dirty, TPassAllowance allowance, int32_t through,
                 bool aheadOfPause = false);
    void RunResumed(TPassAllowance allowance, int32_t through);
    void PassEdited(int32_t position, int32_t deleted, int32_t inserted);
    void DropPausedPass();
    void ScheduleSlice();
    void ApplyCaps(uint8_t caps, int32_t start, int32_t end);
    // With qpoApplyCaps: the row the caret left is highlighted again, so capitalisation reaches it.
    void NoteCaretRowForCaps();
    void SettingsPropertyChanged();
    void RememberWrapSettings();
    void OpenUndoBlock(const TQP_SelectionPair& before, std::optional<std::string> oldText,
                       std::optional<std::string> newText, std::string oldEnds = {}, std::string newEnds = {});
    void CloseUndoBlock(int32_t editType);
    void PushEditBlock(const TQP_SelectionPair& before, const std::optional<std::string>& oldText,
                       const std::optional<std::string>& newText, const TQP_SelectionPair& after,
                       const std::string& oldEnds = {}, const std::string& newEnds = {});
    void PushGroupRecords(int32_t id, int32_t value);
    void FailUndoLog(const char* message);
    // One step of undo (back) or redo; true while the group it is in goes on.
    bool ReplayStep(TUndoStack& stack, bool back, bool& inGroup);
    void Replay(bool back);
    void ReplaceSelectionCore(std::string_view storeText, std::string_view ends = {});
    void ReplaceSelectionInGroup(std::string_view storeText, int32_t group, std::string_view ends = {});
    void ReplaceSelectionRaw(std::string_view storeText, std::string_view ends = {});
    void IndentLines(int32_t count, const std::string& fill, bool indent);
    int32_t LogicalLineStart(int32_t offset);
    int32_t NextLogicalLineStart(int32_t lineStart);
    std::string StoreFormOf(std::string_view text) const;
    // DocumentBytes in place: text is pointed at buffer when it changes; false when it was refused.
    bool EnterText(std::string_view& text, std::string& buffer);
    // The code page of the text just loaded, from one walk over its rows (those of a read still going on
    // are fed to the check as they come).
    void FeedCodePageCheck(TUtf8Check& check, const TLineNode* from);
    void DecideCodePage(const TUtf8Check& check);
    // Whether an edit may begin: not read-only, and no rest of a file to be read (an edit from the user is
    // then refused and told, any other one reads the rest first).
    bool EditAllowed();
    // The text from a stream; with behind, only the first part when more follows (the read goes on in slices).
    // whole hears when the read ended, true when it reached the stream's end.
    void LoadRows(std::unique_ptr<TStream> owned, TStream& stream, bool behind,
                  std::function<void(bool whole)> ended = {});
    // The read's rows taken in behind the text; the end of the read.
    void TakeReadRows(TRowChain chain);
    void EndRead(std::string error);
    // The rest of a file being read: the file, its reader and the check of its bytes for the code page.
    struct TReadBehindState {
        std::unique_ptr<TStream> File;
        TStoreReader Reader;
        TUtf8Check Check;
        std::function<void(bool whole)> Ended;
        TReadBehindState(std::unique_ptr<TStream> file, TStream& stream, int32_t piece)
            : File(std::move(file)), Reader(stream, piece)
        {
        }
    };
    std::unique_ptr<TReadBehindState> behind_;
    bool readBehind_ = false;
    int64_t readFirstBytes_ = 0;  // 0: the first screen
    int64_t readSliceBytes_ = 0;  // 0: slices by time
    std::string readError_;
    bool readCancelled_ = false;
    int32_t userInput_ = 0;       // input events being handled
    void ApplyShownDocument();

    // Painting and printing: the screen's renderer; each printout makes its own.
    TRowRenderer renderer_{*this};
    void PaintCaret(QPainter& painter);
    void CaretTick();
    void RunPrintJob(bool selection);
    // Printouts under way, each counted for its scope's life.
    struct TPrintScope {
        int32_t& Count;
        explicit TPrintScope(int32_t& count) : Count(count) { ++count; }
        ~TPrintScope() { --Count; }
        TPrintScope(const TPrintScope&) = delete;
        TPrintScope& operator=(const TPrintScope&) = delete;
    };
    int32_t printJobs_ = 0;
    QTimer* caretTimer_ = nullptr;
    bool caretBlinking_ = true;
    bool caretOn_ = true;
    QRect lastCaretRect_;

    std::shared_ptr<TTextStore> doc_;
    // Set while this editor changes the store's text itself: it places its caret on its own.
    bool editingStore_ = false;
    // A flag holding a value for the scope's life, then the one it had.
    struct TFlagScope {
        bool& Flag;
        const bool Was;
        TFlagScope(bool& flag, bool value) : Flag(flag), Was(flag) { flag = value; }
        ~TFlagScope() { Flag = Was; }
        TFlagScope(const TFlagScope&) = delete;
        TFlagScope& operator=(const TFlagScope&) = delete;
    };
    struct TStoreEditScope : TFlagScope {
        explicit TStoreEditScope(bool& flag) : TFlagScope(flag, true) {}
    };
    std::unique_ptr<TQP_Settings> ownSettings_;
    TQP_Settings* settingsInUse_ = nullptr;
    uint32_t rememberedOptions_ = 0;
    int32_t rememberedWrapColumn_ = 0;
    bool relayoutPending_ = false;
    // Rows from this offset on (a piece start) still wait for their cut; -1 when every row has it.
    int32_t layoutFrom_ = -1;
    int64_t layoutAtOnceBytes_ = 4 << 20;
    int64_t layoutSliceBytes_ = 0; // 0: slices by time
    bool layoutRecountLongest_ = false;
    std::pair<int32_t, int32_t> screenCut_{-1, -1}; // the lines last cut for the screen ahead of the slices
    std::string wrapText_; // a segment's text and token bytes, kept between segments
    std::vector<uint8_t> wrapBytes_;
    std::vector<std::pair<int32_t, uint16_t>> wrapRowEnds_;

    TSelectionState sel_;
    int32_t topRow_ = 0;
    int32_t leftColumn_ = 0;
    std::string rememberedWrapOverride_;
    int32_t rememberedCell_ = 0;
    int32_t wrappedWidth_ = -1;
    TLineLayout layout_;
    int32_t visibleColumns_ = 80;
    int32_t visibleRows_ = 40;
    bool insertMode_ = true;
    // Caret, selection and scrolling.
    bool updatingScrollBars_ = false;
    int32_t wheelRemainder_ = 0;
    TQP_CaretControl caretControl_{*this};
    void InitScrolling();
    int32_t RowEndColumn(const TRowPosition& at);
    void MoveCaretTo(int32_t caret, bool extend);
    int32_t VerticalTarget(int32_t row, bool extend);
    void ClearBookmarkBits(TLineNode& row);
    void DeleteCharacter(bool forward);
    // Undo group id open for the scope's life.
    struct TGroupScope {
        TCustomQuillopane& Editor;
        int32_t Id;
        TGroupScope(TCustomQuillopane& editor, int32_t id) : Editor(editor), Id(id) { editor.BeginUndoGroup(id); }
        ~TGroupScope() { Editor.EndUndoGroup(Id); }
        TGroupScope(const TGroupScope&) = delete;
        TGroupScope& operator=(const TGroupScope&) = delete;
    };
    // Input.
    struct TActionHook {
        TCustomQuillopane* Editor;
        void operator()(TKeyboardActionContoller& sender, TKeyCommand& command) const;
    };
    void UnhookSettings(TQP_Settings& settings);
    void ActionRecognised(int32_t code);
    void RebuildStripSet();
    void KeyPress(const QKeyEvent& event);
    int32_t RowIndentColumn(const TRowPosition& at, int32_t upTo, bool& blankRow);
    int32_t MeasureIndent();
    void InitInput();
    bool MouseAllowed() const;
    int32_t RowAtY(int32_t y) const;
    int32_t MarkerColumnAt(QPoint point);
    void ShowMarkerLine(int32_t column);
    void ApplyCursor(TCursor cursor);
    void UpdateCursor(QPoint point);
    void SetVirtualColumnFromPoint(QPoint point, int32_t offset);
    void LeftPress(QPoint point, Qt::KeyboardModifiers modifiers, uint64_t time);
    // The second press of a double click (WM_LBUTTONDBLCLK): the press, then the word at the caret.
    void DoubleClick(QPoint point, Qt::KeyboardModifiers modifiers, uint64_t time);
    void FollowMouse(QPoint point);
    // Where the view scrolls for a point near or past an edge (dragging: within two rows or columns of it),
    // and where the caret goes meanwhile; false when it stays.
    bool AutoScrollTarget(QPoint p, bool dragging, int32_t& column, int32_t& row, QPoint& caretAt);
    bool AutoScrollStep();
    bool WantsKey(const QKeyEvent& event) const;
    void AutoScrollTick();
    std::bitset<256> stripShift_;
    bool keyExtend_ = false;
    uint64_t lastPressTime_ = 0;
    int32_t lastClickRow_ = -1;
    QPoint lastMouse_;
    bool dragPending_ = false;
    QPoint pressPoint_; // where a press inside the selection was
    bool dragging_ = false;
    bool selecting_ = false;
    bool markerDrag_ = false;
    bool markerIsRightMargin_ = false;
    int32_t markerColumn_ = 0;
    bool overMarker_ = false;
    bool hotSpotUnderMouse_ = false;
    QTimer* autoScrollTimer_ = nullptr;
    QWidget* markerLine_ = nullptr;

    std::array<TQuillopaneParser*, kParserSlots> parsers_{};
    int32_t activeParser_ = 1;
    // The scheme whose token bytes the rows hold; compared only, never followed.
    const TQuillopaneParser* tokensScheme_ = nullptr;
    bool highlightSuspended_ = false;
    int32_t dirtyRow_ = -1;
    int32_t passBudget_ = 0;
    int32_t lastPassRows_ = 0;
    bool highlighting_ = false;
    // The paused pass: where it goes on and the scheme it runs. Rows before it hold final tokens; rows
    // before mustReach_ were edited since the pass started, so no pass may stop before it.
    std::unique_ptr<THighlightResume> slice_;
    const TQuillopaneParser* sliceScheme_ = nullptr;
    int32_t mustReach_ = -1;
    bool passOpen_ = false; // the pass-start event was sent, its end not yet
    // Bounded by bytes (SetPassAllowance) rather than by time.
    bool passesByBytes_ = false;
    int64_t keyPassBytes_ = 32 << 10;
    int64_t slicePassBytes_ = 512 << 10;
    // The zero timer posts the slice to sliceRunner_ behind the paints and input already waiting.
    QTimer* sliceTimer_ = nullptr;
    QObject* sliceRunner_ = nullptr;
    bool slicePosted_ = false;
    // Edit cycles so far, and their count when the slice was posted.
    uint32_t changeCycles_ = 0;
    uint32_t sliceCycle_ = 0;
    int32_t capsCaretRow_ = -1;
    std::optional<QPoint> mousePoint_;
    uint32_t changeFlags_ = 0;
    bool redraw_ = true;
    bool updateLock_ = false;
    bool loading_ = false;
    bool destroying_ = false;
    bool handlingFontChange_ = false;
    int32_t clickState_ = 4;
    std::string printTitle_;

    // Undo log.
    bool logging_ = true;
    bool undoRunning_ = false;
    std::optional<UndoBlock> openBlock_;

    std::unique_ptr<TQuillopaneStrings> lines_;
    QPixmap gutterBackground_;
    std::string dialogData_;
    bool showFocusLine_ = false;
    bool readOnly_ = false;
    bool charReferences_ = false;
    bool hideSelection_ = true;
    bool wantTab_ = true;
    bool wantReturns_ = true;
    TBorderStyle borderStyle_ = bsSingle;
    TScrollStyle scrollBars_ = ssBoth;
    TFlatScrollStyle flatScrollBarStyle_ = fssFLAT;
    TCursor hyperCursor_ = crDefault;
    TCursor cursor_ = crIBeam;
    TSaveFormat saveFormat_ = sfTEXT;
    bool keepLineEnds_ = false;
    TLineBreak loadedBreak_ = TLineBreak::None;
    TFileIdentity fileIdentity_;
    TQP_ClipFormats clipCopyFormats_ = qpTEXT | qpRTF;
    bool keepUndoOnSaveFile_ = false;
    bool monoPrint_ = true;
    TPropEdPages visiblePropEdPages_ = ppOPTIONS | ppHIGHLIGHTING | ppKEYS | ppAUTOCORRECT | ppTEMPLATES;

    // Text exchange and drag and drop.
    void WriteRich(int32_t mode, int32_t start, int32_t end, const std::function<void(std::string_view)>& put);
    void UpdateDropPoint(QPoint at);
    // While a drag is over the editor, a caret where the data would go.
    void FinishOwnDrag(Qt::DropAction action);
    bool droppedHere_ = false;
    int32_t dropInsertedAt_ = 0;
    uint32_t offeredTypes_ = 0;
    QPoint dropPoint_;

    // Find and replace.
    struct TFindState;
    TFindState& FindState();
    std::shared_ptr<TFindState> find_;

    friend class TQuillopaneStrings;
};

// The published editor: every property and event of TCustomQuillopane, nothing added.
class TQuillopane final : public TCustomQuillopane {
public:
    using TCustomQuillopane::TCustomQuillopane;
};
