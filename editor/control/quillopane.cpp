/*
 * Sets up and tears down the editor control and links it to its text store, its settings and the
 * schemes in its slots. Setters of settings-held properties write to settingsInUse_ and then
 * refresh this editor directly or, with a scheme active, through that scheme; SettingsChanged then
 * measures the font, cuts lines anew where needed and runs the change cycle. PutScheme switches
 * settingsInUse_ between a scheme's settings and the editor's own. Resize, focus and store
 * callbacks collect bits in changeFlags_, while loading_, destroying_ and handlingFontChange_ keep
 * these paths from running too early, too late or into themselves.
 */
#include "editor/control/quillopane.h"
#include "editor/control/macro_pick_list.h"
#include "editor/control/quillopane_messages.h"
#include "editor/control/quillopane_strings.h"
#include "editor/core/text/breakpoints.h"
#include "editor/core/lang/keyboard_action_contoller.h"
#include "editor/core/lang/macro_keywords.h"
#include "editor/core/base/quillopane_errors.h"
#include "editor/core/scheme/highlight_scan.h"
#include "editor/core/scheme/quillopane_parser.h"
#include "editor/core/text/range_marks.h"
#include "editor/core/lang/tab_columns.h"
#include "platform/codepage.h"
#include <QEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QUrl>
#include <algorithm>

TCustomQuillopane::TCustomQuillopane(QWidget* parent)
    : QAbstractScrollArea(parent), doc_(std::make_shared<TTextStore>()),
      ownSettings_(std::make_unique<TQP_Settings>()), lines_(std::make_unique<TQuillopaneStrings>(*this))
{
    // Has to be set before anything below: RememberWrapSettings reads through it, and setFont can
    // deliver a font change at once, which ends in FontChanged and writes to these settings.
    settingsInUse_ = ownSettings_.get();
    RememberWrapSettings();
    doc_->AttachView(this);
    doc_->UndoStack().Clear();
    setFocusPolicy(Qt::StrongFocus);
    // The drop target takes text always; files only with qpoProcessDroppedFiles (decided per drag).
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    viewport()->setMouseTracking(true);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFrameShape(QFrame::StyledPanel);
    QFont font("Courier New");
    font.setStyleHint(QFont::Monospace);
    font.setPointSize(10);
    setFont(font);
    setGeometry(0, 0, 185, 89);
    // SetScrollBars is virtual, but during construction this class's version runs, whatever a
    // derived class overrides.
    SetScrollBars(ssBoth);
    ownSettings_->AddUser(this);
    ComputeMetrics();
    rememberedCell_ = layout_.CharWidth();
    InitScrolling();
    InitInput();
}

TCustomQuillopane::~TCustomQuillopane()
{
    // From here on PutScheme, Resized and FontChanged stop early, so a callback during the
    // teardown does not start layout or highlighting.
    destroying_ = true;
    // Without an active scheme both pointers name the same object, which is then unhooked twice
    // here and removed from twice below.
    for (TQP_Settings* settings : {settingsInUse_, ownSettings_.get()})
        UnhookSettings(*settings);
    for (TQuillopaneParser*& scheme : parsers_)
        if (scheme) {
            // The slot is emptied before the scheme is told, so code that calls back into the
            // editor from DetachEditor no longer finds the scheme there.
            TQuillopaneParser* s = scheme;
            scheme = nullptr;
            s->DetachEditor(this);
        }
    settingsInUse_->RemoveUser(this);
    ownSettings_->RemoveUser(this);
    doc_->DetachView(this);
}

// ---- what the core asks of an editor ----

bool TCustomQuillopane::CharIsInWord(char c) const
{
    // A test set by the host replaces the view's own rule entirely; the two are not combined.
    return fn_CharIsInWord ? fn_CharIsInWord(c) : TQuillopaneView::CharIsInWord(c);
}

bool TCustomQuillopane::CharStartsWord(char c) const
{
    return fn_CharStartsWord ? fn_CharStartsWord(c) : TQuillopaneView::CharStartsWord(c);
}

void TCustomQuillopane::Repaint()
{
    // A request made while drawing is off or locked is dropped, not remembered. Whoever turns
    // drawing on again has to ask for the repaint, as ShowDocument does after its quiet scope.
    if (redraw_ && !updateLock_)
        viewport()->update();
}

void TCustomQuillopane::TemplateEvent(const std::string& name, std::string& text)
{
    if (OnTemplateEvent)
        OnTemplateEvent(*this, name, text);
}

void TCustomQuillopane::AutoReplaceEvent(TCustomEdStream& stream, bool& allowed, std::string& text,
                                         const std::string& name)
{
    if (OnAutoReplace)
        OnAutoReplace(*this, stream, allowed, text, name);
}

std::unique_ptr<TMacroPickList> TCustomQuillopane::CreateMacroPickList(TMacroKeywords& owner)
{
    // The list is parented to the viewport because OffsetToPoint gives viewport coordinates. The
    // caret's place is worked out when the function is called, not now, so it follows later moves
    // and scrolling. The function holds a plain this and must not be called once the editor is
    // gone.
    return std::make_unique<TMacroPickListAdapter>(owner, viewport(), [this] {
        const QPoint at = OffsetToPoint(sel_.Caret());
        return QRect(at.x(), at.y(), 2, layout_.LineHeight());
    });
}

void TCustomQuillopane::CustomBookmarkFreed(const std::string& name)
{
    if (OnCustomBookmarkFree)
        OnCustomBookmarkFree(*this, name);
}

void TCustomQuillopane::MarkFreed(TQP_Mark& mark)
{
    if (OnMarkFree)
        OnMarkFree(*this, mark);
}

void TCustomQuillopane::MarkChanged(TQP_Mark& mark)
{
    if (OnMarkChange)
        OnMarkChange(*this, mark);
}

// The store's notices pass through the virtual Do methods, so a derived editor can act before,
// after or instead of the event handler.
void TCustomQuillopane::BreakpointFreed(TQP_BreakpointData& breakpoint) { DoBreakpointFree(breakpoint); }
void TCustomQuillopane::BreakpointStateChanged(TQP_BreakpointData& breakpoint) { DoBreakpointStateChange(breakpoint); }

void TCustomQuillopane::DoBreakpointFree(TQP_BreakpointData& breakpoint)
{
    if (OnBreakpointFree)
        OnBreakpointFree(*this, breakpoint);
}

void TCustomQuillopane::DoBreakpointStateChange(TQP_BreakpointData& breakpoint)
{
    if (OnBreakpointStateChange)
        OnBreakpointStateChange(*this, breakpoint);
}

void TCustomQuillopane::DoTokenSeen(int32_t& tokenValue, int32_t start, int32_t end)
{
    if (OnTokenSeen)
        OnTokenSeen(*this, tokenValue, start, end);
}

void TCustomQuillopane::DoTextChange(int32_t start, int32_t extent)
{
    if (OnTextChange)
        OnTextChange(*this, start, extent);
}

void TCustomQuillopane::SetCursor(TCursor cursor)
{
    // 999 is accepted as another way to ask for crDefault.
    if (cursor == 999)
        cursor = crDefault;
    // The cursor held now decides, not the one asked for: it gives way only if it is one of the
    // four named ones, lies in 22 to 31 or equals hyperCursor_. From 25 any request is taken,
    // whereas another value outside these sets stays and the request is ignored.
    const bool ours = (cursor_ >= 22 && cursor_ <= 31) || cursor_ == hyperCursor_;
    if (cursor_ == crDefault || cursor_ == crIBeam || cursor_ == crHSplit || cursor_ == crVSplit || ours)
        cursor_ = cursor;
}

// ---- range marks ----

TQP_Mark* TCustomQuillopane::AddMark(int32_t start, int32_t count, int32_t data)
{
    // This is the call that makes the mark list when the store has none. FindMark, SetMarkStart
    // and SetMarkEnd use MarkList, which may be nil, and do not create one.
    TQP_Mark* mark = doc_->EnsureMarkList().Add(start, count, data);
    Repaint();
    return mark;
}

bool TCustomQuillopane::FindMark(int32_t start, int32_t count, TQP_Mark*& mark)
{
    TObjectList* list = doc_->MarkList();
    if (!list)
        return false;
    return list->FindMark(start, count, mark);
}

void TCustomQuillopane::SetMarkStart(TQP_Mark& mark, int32_t position)
{
    // The mark is moved through its list instead of by writing to mark.Start. Without a list
    // nothing moves.
    if (TObjectList* list = doc_->MarkList())
        list->SetMarkStart(&mark, position);
    Repaint();
}

void TCustomQuillopane::SetMarkEnd(TQP_Mark& mark, int32_t position)
{
    if (TObjectList* list = doc_->MarkList())
        list->SetMarkEnd(&mark, position);
    Repaint();
}

// ---- scheme slots ----

TQuillopaneParser* TCustomQuillopane::Parser(int32_t slot) const
{
    // Slots count from 1 and the array from 0. A slot outside 1..6 reads as nil here, while the
    // two setters throw for it.
    return slot >= 1 && slot <= kParserSlots ? parsers_[size_t(slot - 1)] : nullptr;
}

void TCustomQuillopane::SetParser(int32_t slot, TQuillopaneParser* scheme)
{
    if (slot < 1 || slot > kParserSlots)
        throw EQuillopane("Parser index out of range");
    PutScheme(slot, scheme, false);
}

void TCustomQuillopane::SetActiveParser(int32_t slot)
{
    if (slot < 1 || slot > kParserSlots)
        throw EQuillopane("Parser index out of range");
    activeParser_ = slot;
    // Puts the scheme back into the slot it already holds: nothing is detached, but the editor
    // goes over to that scheme's settings. ReapplyScheme depends on this to run the whole switch
    // again for an unchanged slot.
    PutScheme(slot, parsers_[size_t(slot - 1)], false);
}

void TCustomQuillopane::PutScheme(int32_t slot, TQuillopaneParser* scheme, bool schemeDying)
{
    // A reference into the array, so the assignment below changes the slot itself. Callers have
    // checked the range.
    TQuillopaneParser*& held = parsers_[size_t(slot - 1)];
    // Only a live scheme that is really being replaced is told. A dying one is not called any
    // more, and putting the same one back must not detach it.
    if (held && held != scheme && !schemeDying)
        held->DetachEditor(this);
    held = scheme;
    if (scheme && !(scheme->ComponentState & csLoading))
        scheme->AttachEditor(this);
    // A slot that is not active only stores its scheme; the settings, tokens and layout in use
    // belong to the active slot.
    if (slot != activeParser_)
        return;
    TQP_Settings* next = scheme ? &scheme->Settings() : ownSettings_.get();
    if (next != settingsInUse_) {
        // Templates and auto-replace reach the editor through the settings it uses.
        if (!schemeDying) {
            // Done while settingsInUse_ still names the old settings. When the scheme is dying its
            // settings are going too, so they are left untouched and only the pointer is replaced.
            UnhookSettings(*settingsInUse_);
            settingsInUse_->RemoveUser(this);
        }
        settingsInUse_ = next;
    }
    // Another scheme in use (or none): the rows' token bytes are the old one's, so they go and one pass
    // from the first row highlights the text afresh. The same scheme again keeps them and runs no pass.
    // A load under way replaces the rows and highlights them anyway.
    const bool otherScheme = scheme != tokensScheme_;
    tokensScheme_ = scheme;
    // By now the pointers are switched, but joining the new settings as a user and refreshing the
    // view are left out during a load or the teardown.
    if (loading_ || destroying_)
        return;
    settingsInUse_->AddUser(this);
    // Hooks are otherwise set when focus arrives. An editor that already has the focus gets no
    // such event, so the new settings are hooked here.
    if (hasFocus())
        GotFocus();
    SettingsChanged(otherScheme);
}

// Passing true keeps PutScheme from calling the dying scheme or its settings. If the active slot
// held it, the editor falls back to ownSettings_ and its rows lose their token bytes.
void TCustomQuillopane::SchemeFreed(TEditorUser* scheme)
{
    // Every slot that holds the dying scheme lets it go, so that none points at it afterwards.
    for (int32_t slot = 1; slot <= kParserSlots; ++slot)
        if (parsers_[size_t(slot - 1)] == scheme)
            PutScheme(slot, nullptr, true);
}

void TCustomQuillopane::ReapplyScheme()
{
    SetActiveParser(activeParser_);
}

void TCustomQuillopane::RememberWrapSettings()
{
    // A snapshot that SettingsChanged compares with the current values to decide on a new cut. It
    // may be renewed only after that comparison, or the change would go unnoticed.
    rememberedOptions_ = settingsInUse_->Options();
    rememberedWrapColumn_ = settingsInUse_->WrapAtColumn();
    rememberedWrapOverride_ = settingsInUse_->WrapOverride();
}

// ---- settings-held properties ----

void TCustomQuillopane::SettingsPropertyChanged()
{
    // An active scheme's settings are shared, so the refresh goes through the scheme to reach its
    // other editors as well. Without one only this editor is concerned, and its token bytes stay.
    TQuillopaneParser* scheme = Parser(activeParser_);
    if (scheme)
        scheme->RefreshEditors();
    else
        SettingsChanged(false);
}

void TCustomQuillopane::SetOptions(TQuillopaneOptions options)
{
    Perform(QM_OPTIONS, qmSet, intptr_t(options));
}

void TCustomQuillopane::SetWordWrap(bool on)
{
    const uint32_t bit = OptionBit(qpoWordWrap);
    SetOptions(on ? (Options() | bit) : (Options() & ~bit));
}

void TCustomQuillopane::SetWrapAtColumn(int32_t column)
{
    // Only the low 16 bits are stored, so the usable range is 0 to 65535. With 0 the cut depends
    // on the control's width, and Resized then cuts anew when that changes.
    settingsInUse_->SetWrapAtColumn(uint16_t(column));
    SettingsPropertyChanged();
}

void TCustomQuillopane::SetWrapOverride(const std::string& chars)
{
    settingsInUse_->SetWrapOverride(chars);
    SettingsPropertyChanged();
}

std::string TCustomQuillopane::TabColumns() const
{
    return FormatTabColumns(settingsInUse_->GetTabColumns());
}

void TCustomQuillopane::SetTabColumns(const std::string& text)
{
    settingsInUse_->SetTabColumns(ParseTabColumns(text));
    SettingsPropertyChanged();
}

void TCustomQuillopane::SetTabDefault(int32_t width)
{
    settingsInUse_->SetTabDefault(width);
    SettingsPropertyChanged();
}

void TCustomQuillopane::SetIndentStep(int32_t step)
{
    // A step outside 1..19 is ignored silently: the old one stays and nothing is refreshed.
    if (step < 1 || step > 19)
        return;
    settingsInUse_->SetIndentStep(step);
    SettingsPropertyChanged();
}

void TCustomQuillopane::SetGutter(int32_t width)
{
    const int32_t client = ClientWidth();
    // 0 always passes and takes the gutter away. Any other width must be from 34 to a fifth of the
    // client width: a client of 500 pixels allows 34 to 100, one of 170 only 34, and one of 169
    // none, as 169 / 5 gives 33.
    if (width != 0 && (client <= 0 || width < 34 || width > client / 5))
        return;
    settingsInUse_->SetGutter(width);
    SettingsPropertyChanged();
}

void TCustomQuillopane::SetGutterColor(int32_t color)
{
    settingsInUse_->SetGutterColor(color);
    SettingsPropertyChanged();
}

void TCustomQuillopane::SetGutterFont(const TQP_FontData& font)
{
    settingsInUse_->SetGutterFont(font);
    SettingsPropertyChanged();
}

void TCustomQuillopane::SetMargin(int32_t width)
{
    // The margin strip may be at most one character cell wide, so the limit moves with the font.
    if (width < 0 || width > layout_.CharWidth())
        return;
    settingsInUse_->SetMargin(width);
    SettingsPropertyChanged();
}

void TCustomQuillopane::SetMarginColor(int32_t color)
{
    settingsInUse_->SetMarginColor(color);
    SettingsPropertyChanged();
}

void TCustomQuillopane::SetRightMargin(int32_t column)
{
    settingsInUse_->SetRightMargin(column);
    SettingsPropertyChanged();
}

void TCustomQuillopane::Setdef_TextColor(int32_t color)
{
    // Entry 0 is the style the def_ getters read. It is copied, changed and written back whole, so
    // its other fields keep their values.
    TQP_StyleEntry entry = settingsInUse_->GetTokenStyle(0);
    entry.ForeColor = color;
    settingsInUse_->SetTokenStyle(0, entry);
    changeFlags_ |= cfColors;
    SettingsPropertyChanged();
}

void TCustomQuillopane::Setdef_BackColor(int32_t color)
{
    TQP_StyleEntry entry = settingsInUse_->GetTokenStyle(0);
    entry.BackColor = color;
    entry.BackDefault = false;
    settingsInUse_->SetTokenStyle(0, entry);
    SettingsPropertyChanged();
}

void TCustomQuillopane::Setdef_FontStyle(uint8_t style)
{
    TQP_StyleEntry entry = settingsInUse_->GetTokenStyle(0);
    entry.FontStyle = style;
    entry.ForeDefault = false;
    settingsInUse_->SetTokenStyle(0, entry);
    SettingsPropertyChanged();
}

void TCustomQuillopane::SetSelTextColor(int32_t color)
{
    settingsInUse_->SetSelTextColor(color);
    SettingsPropertyChanged();
}

void TCustomQuillopane::SetSelTextBack(int32_t color)
{
    settingsInUse_->SetSelTextBack(color);
    SettingsPropertyChanged();
}

// ---- properties of the editor ----

void TCustomQuillopane::SetGutterBackground(const QPixmap& pixmap)
{
    gutterBackground_ = pixmap;
    Repaint();
}

void TCustomQuillopane::SetShowFocusLine(bool on)
{
    showFocusLine_ = on;
    Repaint();
}

void TCustomQuillopane::SetHideSelection(bool on)
{
    hideSelection_ = on;
    Repaint();
}

void TCustomQuillopane::SetBorderStyle(TBorderStyle style)
{
    borderStyle_ = style;
    // Any style but bsSingle removes the frame, which also changes the area ClientWidth and
    // ClientHeight report.
    setFrameShape(style == bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
}

void TCustomQuillopane::SetScrollBars(TScrollStyle style)
{
    scrollBars_ = style;
    const bool h = style == ssHorizontal || style == ssBoth;
    const bool v = style == ssVertical || style == ssBoth;
    setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(v ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    UpdateScrollBars();
}

// The client area leaves out the frame and, once shown, the scroll bars (a hidden control has none laid out).
int32_t TCustomQuillopane::ClientWidth() const { return isVisible() ? viewport()->width() : contentsRect().width(); }
int32_t TCustomQuillopane::ClientHeight() const
{
    return isVisible() ? viewport()->height() : contentsRect().height();
}

bool TCustomQuillopane::WantSpecialKey(int key) const
{
    return key == Qt::Key_Return && wantReturns_;
}

// ---- the cycle's settings, layout and view seams ----

void TCustomQuillopane::SettingsChanged(bool dropTokens)
{
    // setFont leads back through changeEvent to FontChanged, which would write the font into the
    // settings and come here again; the flag breaks that circle. When FontChanged itself started
    // the refresh the flag is already set, and the control keeps the font it has just been given.
    if (!handlingFontChange_) {
        const QString family = BytesToQString(settingsInUse_->FontName());
        if (!family.isEmpty() && (font().family() != family || font().pointSize() != settingsInUse_->FontSize())) {
            handlingFontChange_ = true;
            QFont f = font();
            f.setFamily(family);
            if (settingsInUse_->FontSize() > 0)
                f.setPointSize(settingsInUse_->FontSize());
            setFont(f);
            handlingFontChange_ = false;
        }
    }
    settingsInUse_->RebuildFonts();
    RebuildStripSet();
    // Has to follow setFont, as it measures the control's font, and precede the test below, which
    // compares the new cell width with rememberedCell_.
    ComputeMetrics();
    // A new wrap setting, or a new font under word wrap, needs a new cut of every line.
    const bool wrap = settingsInUse_->HasOption(qpoWordWrap);
    // With word wrap off before and after, moving the wrap column from 80 to 100 asks for no cut;
    // with it on, the same move does. Switching word wrap itself always does. The flag is only
    // ever set here, so a request already pending survives.
    if (wrap != HasOption(rememberedOptions_, qpoWordWrap) ||
        (wrap && (settingsInUse_->HasOption(qpoWrapOverride) != HasOption(rememberedOptions_, qpoWrapOverride) ||
                  settingsInUse_->WrapAtColumn() != rememberedWrapColumn_ ||
                  settingsInUse_->WrapOverride() != rememberedWrapOverride_ || layout_.CharWidth() != rememberedCell_)))
        relayoutPending_ = true;
    RememberWrapSettings();
    rememberedCell_ = layout_.CharWidth();
    changeFlags_ |= cfRepaintAll;
    // Before the cut, because rows carry their token bytes through it and the old scheme's bytes
    // would otherwise be spread over the new rows.
    if (dropTokens)
        DropAllTokens();
    if (relayoutPending_) {
        // Cleared before the cut, so a request raised while it runs is not wiped out afterwards.
        relayoutPending_ = false;
        RewrapAll();
    }
    changeFlags_ |= cfColors;
    DoChange();
    UpdateScrollBars();
    Repaint();
}

void TCustomQuillopane::RefreshLayout()
{
    // Cuts without comparing any settings, unlike SettingsChanged. The caret is scrolled into view
    // afterwards because the cut can move it to another row.
    RewrapAll();
    ScrollCaretIntoView(sel_.Caret());
    changeFlags_ |= cfLayout;
    DoChange();
    Repaint();
}

// ---- Qt events ----

void TCustomQuillopane::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    Resized();
    UpdateScrollBars();
}

void TCustomQuillopane::Resized()
{
    if (loading_ || destroying_)
        return;
    // Counts whole cells only: a client width of 500 with the text starting at 20 and cells of 8
    // gives 60 columns. The lower limit of 0 covers a text area narrower than its left zones. Both
    // divisors come from layout_ and must not be zero.
    visibleColumns_ = std::max(0, (ClientWidth() - TextLeft()) / layout_.CharWidth());
    visibleRows_ = std::max(0, ClientHeight() / layout_.LineHeight());
    // The control's width matters to the cut only under word wrap without a fixed column.
    // wrappedWidth_ remembers the last width, so a change of height alone costs no new cut; it
    // starts at -1, which lets the first such resize through.
    if (WordWrap() && WrapAtColumn() == 0 && width() != wrappedWidth_) {
        wrappedWidth_ = width();
        RewrapAll();
    }
    MarkAllRowsChanged();
    changeFlags_ |= cfRepaintAll;
}

void TCustomQuillopane::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    GotFocus();
}

void TCustomQuillopane::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    LostFocus();
}

void TCustomQuillopane::GotFocus()
{
    // PutScheme calls this too, not just the focus event. A hidden editor must not take over the
    // hooks of settings it may share.
    if (!isVisible())
        return;
    HookSettings();
    changeFlags_ |= cfRepaintAll;
    Repaint();
}

void TCustomQuillopane::LostFocus()
{
    // The bindings are shared with every editor of the scheme: a chord begun here must not be completed
    // by a key in another one.
    settingsInUse_->KeyController().KeyStore().ResetSequence();
    if (OnLoseFocus)
        OnLoseFocus(*this);
    changeFlags_ |= cfRepaintAll;
    Repaint();
}

void TCustomQuillopane::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    // Font changes made by SettingsChanged arrive here with handlingFontChange_ set and are
    // skipped; only those from outside go on to the settings.
    if (event->type() == QEvent::EnabledChange)
        EnabledChanged();
    else if (event->type() == QEvent::FontChange && !handlingFontChange_)
        FontChanged();
}

void TCustomQuillopane::EnabledChanged()
{
    changeFlags_ |= cfRepaintAll;
    Repaint();
}

void TCustomQuillopane::FontChanged()
{
    if (loading_ || destroying_)
        return;
    // The reverse of SettingsChanged: here the control's font is written into the settings.
    settingsInUse_->SetFontName(QStringToBytes(font().family()));
    // Qt reports -1 for a font sized in pixels; the stored size then stays as it is.
    if (font().pointSize() > 0)
        settingsInUse_->SetFontSize(font().pointSize());
    MarkAllRowsChanged();
    // Keeps SettingsChanged from setting the font on this control again. The flag belongs to this
    // editor alone, so others sharing the settings can still take the font over.
    handlingFontChange_ = true;
    try {
        SettingsPropertyChanged();
    } catch (...) {
        // Left set, the flag would make this editor ignore every later font change, so it is
        // cleared before the exception goes on.
        handlingFontChange_ = false;
        throw;
    }
    handlingFontChange_ = false;
    ComputeMetrics();
    if (WordWrap())
        RewrapAll();
    ScrollCaretIntoView(sel_.Caret());
    DoChange();
}

void TCustomQuillopane::FilesDropped(const std::vector<std::string>& files, QPoint at)
{
    if (settingsInUse_->HasOption(qpoProcessDroppedFiles) && OnFilesDropped && !files.empty()) {
        // The handler is given a copy, so the caller's list stays unchanged whatever is done to
        // it.
        std::vector<std::string> list = files;
        OnFilesDropped(*this, list, at);
    }
}

void TCustomQuillopane::MarkAllRowsChanged()
{
    // Every row is repainted by the next paint event; the flag tells the painter, not the highlighter.
    changeFlags_ |= cfRepaintAll;
}

// ---- the document ----

std::shared_ptr<TUndoStack> TCustomQuillopane::UndoStack() const { return doc_->SharedUndoStack(); }

void TCustomQuillopane::SetUndoStack(std::shared_ptr<TUndoStack> stack)
{
    // An unfinished block describes an edit made under the old stack; it is discarded so that it
    // cannot end up in the new one.
    openBlock_.reset();
    doc_->SetUndoStack(std::move(stack));
    DoChange();
}

void TCustomQuillopane::ShowDocument(std::shared_ptr<TTextStore> document)
{
    if (!document || document == doc_)
        return;
    // The file being read is the document's, whole, before another one is shown.
    FinishReading();
    {
        // Repaint requests are dropped while doc_ changes hands. The scope restores the flag even
        // on an exception, and the Repaint below has to stand outside it to take effect.
        TFlagScope quiet(redraw_, false);
        // Must come before the assignment: doc_ may be the last owner of the old store, which
        // would then be destroyed while still listing this view.
        doc_->DetachView(this);
        doc_ = std::move(document);
        doc_->AttachView(this);
        ApplyShownDocument();
    }
    changeFlags_ |= cfRepaintAll;
    Repaint();
}

void TCustomQuillopane::StoreEdited(int32_t position, int32_t deleted, int32_t inserted)
{
    // The paused highlighting pass and the pending layout hold offsets into the text, so they are
    // adjusted for this editor's own edits too. The rest is only for edits made elsewhere, since
    // an own edit places its caret itself.
    PassEdited(position, deleted, inserted);
    LayoutEdited(position, deleted, inserted);
    if (editingStore_)
        return;
    // Text inserted where a selection starts goes before it; text inserted at a caret or where a selection
    // ends stays behind it.
    sel_.Follow(position, deleted, inserted);
    // With 4 bytes at 10 replaced by 6, a drop offset of 12 lay in the removed part and becomes
    // 10, while 20 becomes 20 - 4 + 6 = 22. One before 10 stays.
    if (droppedHere_ && dropInsertedAt_ >= position)
        dropInsertedAt_ = dropInsertedAt_ < position + deleted ? position : dropInsertedAt_ - deleted + inserted;
    // The rows changed under the view: its row numbers are kept where they still exist.
    const int32_t rows = doc_->LineCount();
    // The inner limit keeps the upper bound at 0 for a store without rows, as std::clamp needs a
    // lower bound no greater than the upper one.
    topRow_ = std::clamp(topRow_, 0, std::max(0, rows - 1));
    if (dirtyRow_ >= rows)
        dirtyRow_ = rows > 0 ? rows - 1 : -1;
    // The remembered row number may now mean another row, so it is forgotten.
    capsCaretRow_ = -1;
    changeFlags_ |= cfRepaintAll;
    viewport()->update();
}

namespace {

// Timers, paints and focus changes are left out, so an edit started by them is not taken for one
// by the user.
bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Drop:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

// Counts an input event for as long as it is handled.
class TInputScope {
public:
    TInputScope(int32_t& count, const QEvent& event) : count_(count), by_(IsUserInput(event.type()) ? 1 : 0)
    {
        // A count and not a flag, because a handler can run a nested event loop: a key press
        // inside another raises it to 2, and leaving the inner one still gives 1. Other events add
        // 0, so the destructor can subtract by_ without a test.
        count_ += by_;
    }
    ~TInputScope() { count_ -= by_; }
    TInputScope(const TInputScope&) = delete;
    TInputScope& operator=(const TInputScope&) = delete;

private:
    int32_t& count_;
    int32_t by_;
};

} // namespace

bool TCustomQuillopane::event(QEvent* event)
{
    const TInputScope input(userInput_, *event);
    return QAbstractScrollArea::event(event);
}

bool TCustomQuillopane::viewportEvent(QEvent* event)
{
    // Both overrides are needed: Qt sends mouse, wheel and drop events for the viewport here,
    // while key and input method events reach event.
    const TInputScope input(userInput_, *event);
    return QAbstractScrollArea::viewportEvent(event);
}

void TCustomQuillopane::ApplyShownDocument()
{
    // The dirty row and the open undo block describe the previous text and mean nothing in the new
    // one. The selection and top row are kept, but limited to what the new document holds, so doc_
    // must already point to it.
    dirtyRow_ = -1;
    openBlock_.reset();
    sel_.Limit(*doc_);
    topRow_ = std::clamp(topRow_, 0, std::max(0, doc_->LineCount() - 1));
}
