// Keyboard and mouse input of the editor: the key path through code templates, auto-replace and the key
// bindings to the action executor, typing with auto indent and TAB columns, and clicks, selecting by
// dragging with auto-scroll, the margin-line drag, hot spots and the cursor shapes.
#include "editor/control/quillopane.h"
#include "editor/core/lang/keyboard_action_contoller.h"
#include "editor/core/text/tab_stops.h"
#include "platform/codepage.h"
#include "platform/gui/key_event_map.h"
#include <QApplication>
#include <QBitmap>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>

namespace {

// Interval in milliseconds. AutoScrollTick moves the view by at most one row or column a tick, so
// the timer alone gives no more than 25 steps a second.
constexpr int kAutoScrollMs = 40;
// How far back the smart TAB and auto indent look for a row to follow.
constexpr int32_t kRowsLookedBack = 1000;

// Only space and TAB count. A CR is no blank, so callers that scan a row first take its final CR
// off the length.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The margin strip's cursor: an arrow pointing up and to the right, drawn here.
const QCursor& SelectCursor()
{
    // Built on the first call and then shared. A pixmap needs the running GUI application, so this
    // cannot be a constant at namespace scope.
    static const QCursor cursor = [] {
        QPixmap picture(16, 16);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing, false);
        const QPolygon arrow({QPoint(15, 0), QPoint(15, 10), QPoint(12, 7), QPoint(6, 13), QPoint(2, 9),
                              QPoint(8, 3), QPoint(5, 0)});
        p.setPen(Qt::white);
        p.setBrush(Qt::black);
        p.drawPolygon(arrow);
        p.end();
        // The hot spot (15, 0) is the tip of the polygon above; a changed outline needs the same
        // change here.
        return QCursor(picture, 15, 0);
    }();
    return cursor;
}

QCursor QtCursorOf(TCursor cursor)
{
    switch (cursor) {
    case crIBeam: return QCursor(Qt::IBeamCursor);
    case crHSplit: return QCursor(Qt::SplitHCursor);
    case crVSplit: return QCursor(Qt::SplitVCursor);
    case crHandPoint: return QCursor(Qt::PointingHandCursor);
    case crSelect: return SelectCursor();
    default: return QCursor(Qt::ArrowCursor);
    }
}

} // namespace

// ---- hooking the editor into its settings ----

void TCustomQuillopane::TActionHook::operator()(TKeyboardActionContoller&, TKeyCommand& command) const
{
    // Only the action code goes on. The hook holds a plain pointer to its editor, so
    // UnhookSettings has to take it out of settings that the editor leaves.
    Editor->ActionRecognised(command.Action);
}

// A settings object has one place for the editor and one callback, so among editors sharing it the
// last to hook itself gets the keys. That is why a mouse press hooks again and KeyDown sets its
// targets anew for each key.
void TCustomQuillopane::HookSettings()
{
    settingsInUse_->Templates().SetEditor(this);
    settingsInUse_->AutoReplace().SetEditor(this);
    settingsInUse_->KeyController().OnCommandRecognised = TActionHook{this};
}

// The settings come as a parameter, so a set other than the one in use can be released too.
void TCustomQuillopane::UnhookSettings(TQP_Settings& settings)
{
    settings.Templates().DetachEditor(this);
    settings.AutoReplace().DetachEditor(this);
    auto& callback = settings.KeyController().OnCommandRecognised;
    // The callback is cleared only if it is this editor's own hook. target() gives null for an
    // empty callback or one of another type, and a hook that another editor has set meanwhile
    // stays in place.
    if (const TActionHook* hook = callback.target<TActionHook>(); hook && hook->Editor == this)
        callback = nullptr;
}

// Runs inside ProcessKey, called from KeyDown. The listener hears of the action before it is
// executed, and keyExtend_ still tells whether Shift was down although KeyDown may have taken it
// off the key.
void TCustomQuillopane::ActionRecognised(int32_t code)
{
    changeFlags_ |= cfUserEdit;
    if (OnCommandRecognised)
        OnCommandRecognised(*this, code);
    ExecuteAction(code, 0, keyExtend_);
}

void TCustomQuillopane::RebuildStripSet()
{
    // Shift is taken off the keys of the caret moves and Backspace, so Shift+arrow runs the arrow's action
    // with the selection extended.
    stripShift_.reset();
    for (const TKeySequence& s : settingsInUse_->KeyController().KeyStore().Sequences())
        if ((s.Action >= ecLeft && s.Action <= ecDocumentEnd) || s.Action == ecDeleteLastChar) {
            // The set is indexed by the low byte of the key code, matching the key < 256 test in
            // KeyDown. It is a snapshot: changed bindings count only after another call. Both keys
            // of a two-key sequence go in.
            stripShift_.set(s.First & 0xFF);
            if (s.Second != 0)
                stripShift_.set(s.Second & 0xFF);
        }
}

// ---- keys ----

bool TCustomQuillopane::focusNextPrevChild(bool next)
{
    // With WantTab the TAB key types; it does not move the focus. A read-only editor types nothing, so the
    // key moves on as it does in Qt's read-only text views.
    return TabTypes() ? false : QAbstractScrollArea::focusNextPrevChild(next);
}

// False makes keyPressEvent ignore the event, so that it travels on to the parent widget. Keys not
// named here are always taken, even if nothing is bound to them.
bool TCustomQuillopane::WantsKey(const QKeyEvent& event) const
{
    const int32_t code = DialogCode();
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Ctrl+RETURN types a line end without WantReturns.
        return (event.modifiers() & Qt::ControlModifier) || WantSpecialKey(Qt::Key_Return) || (code & dlgcWantAllKeys);
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Ctrl+TAB too goes on from a read-only editor, to the page control around it.
        return TabTypes();
    case Qt::Key_Escape:
        return (code & dlgcWantAllKeys) != 0;
    default:
        return true;
    }
}

void TCustomQuillopane::keyPressEvent(QKeyEvent* event)
{
    // A key the window does not want goes on to the dialog that holds it: RETURN to its default button,
    // ESC to its cancel.
    if (!isEnabled() || !WantsKey(*event)) {
        event->ignore();
        return;
    }
    uint16_t key = 0;
    TShiftState shift = 0;
    KeyEventToVirtualKey(*event, key, shift);
    // A key taken as a command never also types its character.
    if (!KeyDown(key, shift))
        KeyPress(*event);
    // Accepted even when the key did nothing, so an unused key does not reach the parent as well.
    event->accept();
}

// Templates come first, then auto-replace, then the key bindings, and the first to take the key
// ends the search. The result true means that no character may be typed for it.
bool TCustomQuillopane::KeyDown(uint16_t key, TShiftState shift)
{
    changeFlags_ |= cfUserEdit;
    // Without a virtual key code nothing can match a binding; the caller then types the event's
    // text through KeyPress.
    if (key == 0)
        return false;
    bool consumed = false;
    TCodeTemplates& templates = settingsInUse_->Templates();
    if (templates.IsHotKey(key, shift)) {
        templates.SetEditor(this);
        if (templates.HandleKey(*this, key, consumed, shift) || consumed)
            return true;
    }
    TAutoReplace& autoReplace = settingsInUse_->AutoReplace();
    if (autoReplace.IsActivationKey(key, shift)) {
        autoReplace.SetEditor(this);
        // Only the consumed flag counts here, unlike with the templates above. A replacement that
        // leaves it false lets the same key go on to the bindings and be typed.
        autoReplace.HandleKey(*this, key, consumed, shift);
        if (consumed)
            return true;
    }
    // Must be stored before Shift is stripped. For Shift+Left with VK_LEFT in the set, keyExtend_
    // becomes true, the controller sees plain Left, and ActionRecognised runs the move with the
    // selection extended.
    keyExtend_ = (shift & ssShift) != 0;
    if (key < 256 && stripShift_.test(key))
        shift &= TShiftState(~ssShift);
    bool handled = false;
    settingsInUse_->KeyController().OnCommandRecognised = TActionHook{this};
    settingsInUse_->KeyController().ProcessKey(key, shift, handled);
    return handled;
}

bool TCustomQuillopane::KeySequencePending() const { return settingsInUse_->KeyController().KeyStore().SequencePending(); }

// Turns the event into text, then decides by that text. Control characters other than the line
// ends and TAB type nothing, but the caret is still scrolled into view.
void TCustomQuillopane::KeyPress(const QKeyEvent& event)
{
    if (focusPolicy() == Qt::NoFocus)
        return;
    const Qt::KeyboardModifiers mods = event.modifiers();
    std::string text;
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The two markers keep plain and Ctrl+RETURN apart: "\r" types a line end only with
        // wantReturns_, "\n" only without it. Either way the text receives "\r".
        text = (mods & Qt::ControlModifier) ? "\n" : "\r";
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        text = "\t";
        break;
    default:
        // Alt with a letter is a menu's; AltGr (Ctrl+Alt) types.
        if ((mods & Qt::AltModifier) && !(mods & Qt::ControlModifier))
            return;
        // One character may become several bytes, so the text is passed on whole and only its
        // first byte is tested below.
        text = QStringToBytes(event.text());
        break;
    }
    if (text.empty())
        return;
    changeFlags_ |= cfUserEdit;
    // Where char is signed, bytes from 128 up would be negative and fail the test for 32 without
    // this cast.
    const unsigned char first = static_cast<unsigned char>(text[0]);
    if (text == "\r") {
        if (wantReturns_)
            TypeText("\r");
    } else if (text == "\t") {
        // A real TAB is typed only if qpoUseTAB is on and qpoTabToColumn is off or overruled by
        // word wrap. With qpoUseTAB off the key always goes through TabToColumn.
        const bool column = (settingsInUse_->HasOption(qpoTabToColumn) && !WordWrap()) ||
                            !settingsInUse_->HasOption(qpoUseTAB);
        if (column)
            TabToColumn();
        else
            TypeText("\t");
    } else if (text == "\n") {
        if (!wantReturns_)
            TypeText("\r");
    } else if (first >= 32 && first != 127) {
        TypeText(text);
    }
    ScrollCaretIntoView(sel_.Caret());
    UpdateScrollBars();
    // DoChange repaints what the key changed.
    DoChange();
}

// Only committed text is used; the composition still in progress is not shown here. A commit of
// several characters goes to TypeText in one call, and thus into one group.
void TCustomQuillopane::inputMethodEvent(QInputMethodEvent* event)
{
    const std::string text = QStringToBytes(event->commitString());
    if (!text.empty() && static_cast<unsigned char>(text[0]) >= 32) {
        changeFlags_ |= cfUserEdit;
        TypeText(text);
        ScrollCaretIntoView(sel_.Caret());
        UpdateScrollBars();
        DoChange();
    }
    event->accept();
}

// Gives the display column where the leading blanks end, counting none beyond index upTo. For a
// row of two TABs and "ab" with upTo 1 that is the column after the first TAB. blankRow ignores
// upTo and is also true for an empty row.
int32_t TCustomQuillopane::RowIndentColumn(const TRowPosition& at, int32_t upTo, bool& blankRow)
{
    const int32_t length = at.Row->Length - (at.Row->EndsInCR() ? 1 : 0);
    int32_t i = 0;
    while (i < length && IsBlank(at.Row->Text[i]))
        ++i;
    blankRow = i == length;
    return RowColumnAt(*at.Row, std::min(i, upTo), PagedTabStops());
}

// Tells TypeText what to indent the next row by: -1 for nothing, a positive column to copy, or 0
// to look at the rows above. Zero also results when the caret stands at the very start of an
// indented or blank row.
int32_t TCustomQuillopane::MeasureIndent()
{
    const TRowPosition at = doc_->RowAt(sel_.Caret());
    if (!at.Row || CaretRow(sel_.Caret()) != at.RowIndex)
        return 0; // the empty row after a final CR
    bool blank = false;
    // Limited to the caret, so RETURN pressed inside the indentation copies only the blanks to the
    // left of it.
    const int32_t column = RowIndentColumn(at, sel_.Caret() - at.RowStart, blank);
    const bool indented = at.Row->Length > 0 && IsBlank(at.Row->Text[0]);
    // A row with text but no blanks before it has no indentation; an empty or blank row counts its blanks.
    return indented || blank ? column : -1;
}

// Replaces the selection with the text and, after RETURN, fills in the indentation. All changes
// lie in one typing group.
void TCustomQuillopane::TypeText(std::string_view text)
{
    if (!EditAllowed())
        return;
    TGroupScope group(*this, ugTyping);
    changeFlags_ |= cfCaret | cfText | cfUserEdit;
    const bool ret = text == "\r";
    // Row and indentation are taken before the text changes, since the caret is on another row
    // afterwards.
    const int32_t returnRow = CaretRow(sel_.Caret());
    const int32_t indent = ret && settingsInUse_->HasOption(qpoAutoIndent) ? MeasureIndent() : -1;
    // Overwriting works by selecting the next character, which ReplaceSelection then replaces: X
    // typed after the "a" of "abc" gives "aXc". A CR, a RETURN, an existing selection and the end
    // of the text are exempt, so rows are not joined. Longer text still overwrites just one
    // character.
    if (!insertMode_ && !ret && sel_.Anchor() == sel_.Caret() && sel_.Caret() < doc_->TextLength()) {
        const TRowPosition at = doc_->RowAt(sel_.Caret());
        if (at.Row->Text[sel_.Caret() - at.RowStart] != '\r') {
            sel_.Set(*doc_, sel_.Caret(), NextCharPos(sel_.Caret()));
        }
    }
    ReplaceSelection(text);
    if (indent < 0)
        return;
    int32_t column = indent;
    if (column == 0) {
        // An empty row takes the indentation of the nearest row above it that has text.
        for (int32_t row = returnRow - 1; row >= 0 && row >= returnRow - kRowsLookedBack; --row) {
            const TRowPosition at = doc_->RowByIndex(row);
            bool blank = false;
            const int32_t c = RowIndentColumn(at, at.Row->Length, blank);
            // The first row with text ends the search even if its own indentation is 0. Blank rows
            // are passed over.
            if (!blank) {
                column = c;
                break;
            }
        }
    }
    // The new row starts at column 0, so the fill runs from there. RETURN at the end of a row
    // indented by four columns gives Fill(0, 4).
    if (column > 0)
        ReplaceSelection(Fill(0, column));
    else
        PutSelection(sel_.Anchor(), sel_.Caret(), false);
    sel_.SetVirtualColumn(DisplayColumn(sel_.Caret()));
}

// Inserts a fill up to the next tab stop or, with qpoTabToColumn, up to a word start taken from a
// row above. If no row in reach is long enough, the tab stop remains the target.
void TCustomQuillopane::TabToColumn()
{
    if (!EditAllowed())
        return;
    const int32_t c = CaretDisplayColumn();
    int32_t target = NextTabColumn(c);
    if (settingsInUse_->HasOption(qpoTabToColumn)) {
        // The start of the next word after column c in the nearest row above that reaches past c.
        const int32_t row = CaretRow(sel_.Caret());
        for (int32_t r = row - 1; r >= 0 && r >= row - kRowsLookedBack; --r) {
            const TRowPosition at = doc_->RowByIndex(r);
            const int32_t length = at.Row->Length - (at.Row->EndsInCR() ? 1 : 0);
            const int32_t end = RowColumnAt(*at.Row, length, PagedTabStops());
            if (end <= c)
                continue;
            // Skips the rest of the word at column c, then the blanks after it. With c = 2 above
            // "alpha beta" the index goes from 2 to 5 to 6, so the target is column 6. Without a
            // further word it ends at the row's length.
            int32_t i = RowIndexAtColumn(*at.Row, c, length, PagedTabStops());
            while (i < length && !IsBlank(at.Row->Text[i]))
                ++i;
            while (i < length && IsBlank(at.Row->Text[i]))
                ++i;
            target = RowColumnAt(*at.Row, i, PagedTabStops());
            break;
        }
    }
    TGroupScope group(*this, ugTyping);
    changeFlags_ |= cfCaret | cfText | cfUserEdit;
    if (target > c)
        ReplaceSelection(Fill(c, target));
    sel_.SetVirtualColumn(DisplayColumn(sel_.Caret()));
}

// ---- the mouse ----

void TCustomQuillopane::InitInput()
{
    autoScrollTimer_ = new QTimer(this);
    autoScrollTimer_->setInterval(kAutoScrollMs);
    connect(autoScrollTimer_, &QTimer::timeout, this, [this] { AutoScrollTick(); });
    // The line is a widget of its own over the text, so dragging it needs no drawing in the text
    // itself. Letting mouse events through keeps the drag's moves and release arriving at the
    // viewport.
    markerLine_ = new QWidget(viewport());
    markerLine_->setAttribute(Qt::WA_TransparentForMouseEvents);
    markerLine_->setAutoFillBackground(true);
    markerLine_->hide();
    stripShift_.reset();
    // A starting set, used until RebuildStripSet reads the actual bindings.
    for (uint16_t key : {VK_BACK, VK_PRIOR, VK_NEXT, VK_END, VK_HOME, VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN})
        stripShift_.set(key);
}

bool TCustomQuillopane::MouseAllowed() const
{
    return isEnabled() && focusPolicy() != Qt::NoFocus && isVisible();
}

// Points above or below the text give the nearest existing row, and an empty document gives row 0.
// With topRow_ 10 and a line height of 16, y = 40 is row 12.
int32_t TCustomQuillopane::RowAtY(int32_t y) const
{
    const int32_t rows = std::max(1, doc_->LineCount());
    return std::clamp(topRow_ + y / std::max(1, layout_.LineHeight()), 0, rows - 1);
}

// Gives the column of the margin or wrap line under the point, or -1. The line can be grabbed only
// where the row's text ends before it: with a margin at 80, a row of 30 columns gives 80 and a row
// of 80 gives -1, so a click there reaches the text.
int32_t TCustomQuillopane::MarkerColumnAt(QPoint point)
{
    if (point.x() < TextLeft())
        return -1;
    const int32_t column = PixelToDisplayCol(point.x());
    const TRowPosition at = RowByIndex(RowAtY(point.y()));
    const int32_t rowColumns = at.Row ? RowEndColumn(at) : 0;
    const bool margin = settingsInUse_->HasOption(qpoShowRMargin) && column == RightMargin();
    const bool wrap = WordWrap() && settingsInUse_->HasOption(qpoShowWrapColumn) && WrapAtColumn() > 0 &&
                      column == WrapAtColumn();
    return (margin || wrap) && rowColumns < column ? column : -1;
}

void TCustomQuillopane::ShowMarkerLine(int32_t column)
{
    const int32_t x = DisplayColToPixel(column);
    if (column < leftColumn_ || column > leftColumn_ + visibleColumns_ || x < TextLeft()) {
        markerLine_->hide();
        return;
    }
    QPalette palette = markerLine_->palette();
    // The local palette hides the editor's palette(), hence this->.
    palette.setColor(QPalette::Window, this->palette().color(QPalette::Text));
    markerLine_->setPalette(palette);
    markerLine_->setGeometry(x, 0, 1, ClientHeight());
    markerLine_->show();
    markerLine_->raise();
}

void TCustomQuillopane::ApplyCursor(TCursor cursor)
{
    SetCursor(cursor);
    // The viewport takes what cursor_ holds after SetCursor, not the argument.
    viewport()->setCursor(QtCursorOf(cursor_));
}

// The first match wins: left of the text, a hot spot, the marker line, the selection, then plain
// text.
void TCustomQuillopane::UpdateCursor(QPoint point)
{
    hotSpotUnderMouse_ = false;
    if (point.x() < TextLeft()) {
        ApplyCursor(InMarginStrip(point.x()) ? crSelect : crDefault);
        return;
    }
    overMarker_ = MarkerColumnAt(point) >= 0;
    // Asked first, so that without hot spots no token is looked up on each mouse move.
    if (settingsInUse_->HasHotspots()) {
        const int32_t offset = CharUnderPoint(point);
        if (offset >= 0 && settingsInUse_->GetTokenStyle(settingsInUse_->GetStyleIndex(TokenAt(offset))).Hotspot) {
            hotSpotUnderMouse_ = true;
            ApplyCursor(hyperCursor_);
            if (OnHyperlinkHover)
                OnHyperlinkHover(*this);
            return;
        }
    }
    const auto [start, end] = NormalizeRange({sel_.Anchor(), sel_.Caret()});
    const int32_t offset = PointToOffset(point);
    if (overMarker_)
        ApplyCursor(crHSplit);
    else if (start < end && offset >= start && offset < end && settingsInUse_->HasOption(qpoOLEDragSource))
        ApplyCursor(crDefault);
    else
        ApplyCursor(crIBeam);
}

// Lets a click land to the right of a row's text. With TextLeft() 50, a character width of 8 and
// no scrolling, x = 210 is column 20; in beyond-end mode a row of 12 columns then gets the caret
// at 20. Otherwise the column is that of the offset.
void TCustomQuillopane::SetVirtualColumnFromPoint(QPoint point, int32_t offset)
{
    if (!layout_.FixedPitch())
        return;
    const int32_t column = std::clamp((point.x() - TextLeft()) / std::max(1, layout_.CharWidth()) + leftColumn_, 0,
                                      kMaxRowLength);
    const TRowPosition at = doc_->RowAt(offset);
    // Only a row that ends its line has free space after it. A wrapped row that continues below
    // does not qualify, nor does the empty row after a final CR, for which RowAt and CaretRow
    // disagree.
    const bool rowEnds = at.Row && (at.Row->EndsInCR() || !at.Row->Next) && CaretRow(offset) == at.RowIndex;
    if (BeyondEndMode() && rowEnds && column > RowEndColumn(at)) {
        SetBeyondEnd(true, column);
        return;
    }
    sel_.SetBeyondEnd(false);
    sel_.SetVirtualColumn(DisplayColumn(offset));
}

void TCustomQuillopane::mousePressEvent(QMouseEvent* event)
{
    if (!MouseAllowed()) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    HookSettings();
    setFocus(Qt::MouseFocusReason);
    const QPoint point = event->position().toPoint();
    // Other buttons still give the editor the focus and the settings, but leave caret and
    // selection alone.
    if (event->button() != Qt::LeftButton || point.x() < 0 || point.x() >= ClientWidth())
        return;
    LeftPress(point, event->modifiers(), event->timestamp());
    event->accept();
}

void TCustomQuillopane::LeftPress(QPoint point, Qt::KeyboardModifiers modifiers, uint64_t time)
{
    // A slow press starts again at a single click, as the click timer's reset to state 4 does.
    const bool quick = time - lastPressTime_ < uint64_t(QApplication::doubleClickInterval());
    // Quick presses count 1, 2, 3, 4 and then 1 again; a pause of the double-click interval or
    // more restarts at 1.
    clickState_ = !quick ? 1 : clickState_ == 4 ? 1 : clickState_ + 1;
    lastPressTime_ = time;
    mousePoint_ = point;
    lastMouse_ = point;
    const int32_t row = RowAtY(point.y());
    // Kept before it is overwritten, because a triple click counts only if the press before it was
    // on the same row.
    const int32_t previousRow = lastClickRow_;
    lastClickRow_ = row;
    const int32_t x = point.x();
    if (InGutter(x)) {
        TRowPosition at = RowByIndex(row);
        if (at.Row && WordWrap() && OnGutterClick)
            while ((at.Row->Marks & lmContinuation) && at.Row->Prev) {
                // Wrapped rows are followed back to the first row of their line, which is the one
                // reported, counted from 1. RowStart is not adjusted and must not be used after
                // this loop.
                at.Row = at.Row->Prev;
                --at.RowIndex;
            }
        if (OnGutterClick)
            OnGutterClick(*this, (at.Row ? at.RowIndex : row) + 1);
        return;
    }
    if (InMarginStrip(x)) {
        const TRowPosition at = RowByIndex(row);
        sel_.SetBeyondEnd(false);
        if (at.Row)
            PutSelection(at.RowStart, at.RowStart + at.Row->Length, true);
        // The anchor is now the row's start, and moves with the button down extend the selection
        // from there.
        selecting_ = true;
        return;
    }
    if (const int32_t column = MarkerColumnAt(point); column >= 0) {
        markerDrag_ = true;
        markerColumn_ = column;
        // Decided at the press, as the dragged column soon matches neither line. If both lines
        // share a column, the right margin is taken.
        markerIsRightMargin_ = settingsInUse_->HasOption(qpoShowRMargin) && column == RightMargin();
        ShowMarkerLine(column);
        return;
    }
    const int32_t offset = PointToOffset(point);
    SetVirtualColumnFromPoint(point, offset);
    sel_.SetRememberedColumn(DisplayColumn(offset));
    if (modifiers & Qt::ShiftModifier) {
        changeFlags_ |= cfCaret;
        PutSelection(sel_.Anchor(), offset, true);
        selecting_ = true;
        return;
    }
    const auto [start, end] = NormalizeRange({sel_.Anchor(), sel_.Caret()});
    // The selection must survive this press, since it may start a drag; mouseMoveEvent or
    // mouseReleaseEvent settles which it is. States 2 and 3 are left out, or a third press on a
    // word just selected would wait for a drag instead of selecting the row.
    if ((clickState_ == 1 || clickState_ == 4) && start < end && offset >= start && offset < end) {
        dragPending_ = true;
        pressPoint_ = point;
        return;
    }
    if (clickState_ == 2) {
        PutSelection(offset, offset, true);
        return;
    }
    // A third press on another row falls through to the plain click. A handler for the triple
    // click replaces the built-in row selection.
    if (clickState_ == 3 && row == previousRow) {
        if (OnTripleClick) {
            OnTripleClick(*this, point, offset);
        } else if (settingsInUse_->HasOption(qpoTripleClickSel)) {
            const TRowPosition at = RowByIndex(row);
            sel_.SetBeyondEnd(false);
            if (at.Row)
                PutSelection(at.RowStart, at.RowStart + at.Row->Length, true);
        }
        return;
    }
    // A plain click.
    const int32_t under = CharUnderPoint(point);
    if (under >= 0 && settingsInUse_->HasHotspots() &&
        settingsInUse_->GetTokenStyle(settingsInUse_->GetStyleIndex(TokenAt(under))).Hotspot) {
        // The caret is placed before the handler runs, so the handler finds it at the click.
        PutSelection(offset, offset, true);
        int32_t runStart = 0;
        std::string text;
        GetTokenTextAt(under, runStart, text);
        if (OnHyperlinkClick)
            OnHyperlinkClick(*this, text, TokenAt(under));
    } else {
        PutSelection(offset, offset, true);
    }
    selecting_ = true;
}

void TCustomQuillopane::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!MouseAllowed() || event->button() != Qt::LeftButton) {
        mousePressEvent(event);
        return;
    }
    DoubleClick(event->position().toPoint(), event->modifiers(), event->timestamp());
    event->accept();
}

void TCustomQuillopane::DoubleClick(QPoint point, Qt::KeyboardModifiers modifiers, uint64_t time)
{
    // Qt's double click stands in for the second press: the press runs first, then the word is selected.
    if (!MouseAllowed())
        return;
    HookSettings();
    setFocus(Qt::MouseFocusReason);
    if (point.x() < 0 || point.x() >= ClientWidth())
        return;
    LeftPress(point, modifiers, time);
    if (point.x() >= TextLeft() && settingsInUse_->HasOption(qpoWordSelect)) {
        lastPressTime_ = time;
        // A double click that arrives as the third or fourth quick press must not replace what
        // LeftPress has just done with a word.
        if (clickState_ != 3 && clickState_ != 4)
            SelectWordAtCaret();
        selecting_ = true;
    }
}

void TCustomQuillopane::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    mousePoint_ = point;
    if (!MouseAllowed()) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    lastMouse_ = point;
    if (dragPending_ && !dragging_) {
        // A press inside the selection becomes a drag once the mouse went as far as the platform asks.
        if ((point - pressPoint_).manhattanLength() < QApplication::startDragDistance())
            return;
        dragPending_ = false;
        if (settingsInUse_->HasOption(qpoOLEDragSource))
            StartSelectionDrag();
        return;
    }
    if (selecting_ || dragging_ || markerDrag_) {
        // Scrolling comes first, so that FollowMouse turns the point into an offset in the view as
        // it now stands.
        AutoScrollStep();
        FollowMouse(point);
    }
    UpdateCursor(point);
}

void TCustomQuillopane::FollowMouse(QPoint point)
{
    // The caret follows inside the view; outside it the auto-scroll sets the pace.
    if (point.x() < TextLeft() && !markerDrag_)
        point.setX(TextLeft());
    // Only whole rows count: at a height of 100 and rows of 16 there are six, and y stops at 95. A
    // row cut off at the bottom is thus not reached without scrolling.
    const int32_t wholeRows = ClientHeight() / std::max(1, layout_.LineHeight());
    point.setY(std::clamp(point.y(), 0, std::max(0, wholeRows * layout_.LineHeight() - 1)));
    if (dragging_) {
        Repaint();
    } else if (markerDrag_) {
        // At least 1, so the line cannot be dragged to column 0.
        markerColumn_ = std::max(1, PixelToDisplayCol(std::max(point.x(), TextLeft())));
        ShowMarkerLine(markerColumn_);
    } else if (selecting_) {
        const int32_t offset = PointToOffset(point);
        SetVirtualColumnFromPoint(point, offset);
        changeFlags_ |= cfCaret;
        PutSelection(sel_.Anchor(), offset, true);
    }
}

// Finds the next single step of scrolling and the point where a growing selection puts its caret.
// Vertical movement is tested first, so a corner scrolls by rows until the end is reached. With
// topRow_ 5 and y = -3 while selecting, the row becomes 4 and the caret point the top left of the
// text.
bool TCustomQuillopane::AutoScrollTarget(QPoint p, bool dragging, int32_t& column, int32_t& row, QPoint& caretAt)
{
    // Dragged text scrolls the view already within two rows or columns of an edge.
    const int32_t rowMargin = dragging ? 2 * layout_.LineHeight() : 0;
    const int32_t columnMargin = dragging || markerDrag_ ? 2 * layout_.CharWidth() : 0;
    // The right margin line scrolls two columns before the edge, the wrap line only at the edge.
    // With word wrap on there is no scrolling to the right.
    const int32_t rightMargin = dragging || (markerDrag_ && markerIsRightMargin_) ? 2 * layout_.CharWidth() : 0;
    column = leftColumn_;
    row = topRow_;
    caretAt = QPoint(-1, -1);
    if (p.y() < rowMargin && topRow_ > 0) {
        --row;
        caretAt = QPoint(TextLeft(), 0);
    } else if (p.y() >= ClientHeight() - rowMargin && topRow_ < doc_->LineCount() - 1) {
        ++row;
        caretAt = QPoint(TextLeft(), std::max(0, ClientHeight() - layout_.LineHeight()));
    } else if (p.x() < TextLeft() + columnMargin && leftColumn_ > 0) {
        --column;
        caretAt = QPoint(TextLeft(), p.y());
    } else if (p.x() >= ClientWidth() - rightMargin && !WordWrap()) {
        ++column;
        caretAt = QPoint(ClientWidth() - 1, p.y());
    } else {
        return false;
    }
    return true;
}

bool TCustomQuillopane::AutoScrollStep()
{
    int32_t column = 0, row = 0;
    QPoint caretAt;
    if (!AutoScrollTarget(lastMouse_, dragging_, column, row, caretAt)) {
        autoScrollTimer_->stop();
        return false;
    }
    // The view moves before caretAt is turned into an offset; the other way round the selection
    // would end at the text scrolled away from that point.
    ScrollTo(column, row, true, true);
    if (selecting_ && !dragging_ && caretAt.x() >= 0) {
        changeFlags_ |= cfCaret;
        PutSelection(sel_.Anchor(), PointToOffset(caretAt), true);
    }
    return true;
}

void TCustomQuillopane::AutoScrollTick()
{
    // Losing the focus also ends the scrolling, even if the release never arrives.
    if (!(selecting_ || dragging_ || markerDrag_) || !hasFocus()) {
        autoScrollTimer_->stop();
        return;
    }
    AutoScrollStep();
}

void TCustomQuillopane::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    if (dragPending_) {
        // Pressed inside the selection and let go without moving: a plain click there.
        dragPending_ = false;
        const int32_t offset = PointToOffset(point);
        SetVirtualColumnFromPoint(point, offset);
        changeFlags_ |= cfCaret;
        PutSelection(offset, offset, true);
    }
    selecting_ = false;
    dragging_ = false;
    autoScrollTimer_->stop();
    // The new column is applied once, on release; until then only the marker line moves.
    if (markerDrag_) {
        markerDrag_ = false;
        markerLine_->hide();
        if (markerIsRightMargin_)
            SetRightMargin(markerColumn_);
        else
            SetWrapAtColumn(markerColumn_);
    }
    event->accept();
}
