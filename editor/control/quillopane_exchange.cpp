// Text leaving and entering the editor: the rich renderings, the clipboard, and drag and drop both ways.
#include "editor/control/quillopane.h"
#include "editor/control/quillopane_messages.h"
#include "editor/core/exchange/html_fragment.h"
#include "editor/core/exchange/text_renderings.h"
#include "platform/codepage.h"
#include "platform/date_format.h"
#include "platform/gui/system_colors.h"
#include "platform/streams.h"
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QUrl>
#include <algorithm>

namespace {

constexpr const char* kRtfMime = "text/rtf";
constexpr const char* kGenerator = "Brindlemark 4";

// Qt counts URLs as text too; here only real text is.
bool HasPlainText(const QMimeData& data) { return data.hasFormat("text/plain"); }
bool HasHtmlText(const QMimeData& data) { return data.hasFormat("text/html"); }

// What a drag offers, as source types: HTML, text and (with the option) local files.
uint32_t OfferedTypes(const QMimeData& data, bool takeFiles)
{
    // Bits add up, so a drag holding both HTML and text reports both; zero means there is nothing
    // to take, and dragEnterEvent then refuses the drag.
    uint32_t types = 0;
    if (HasHtmlText(data))
        types |= dsHtml;
    if (HasPlainText(data))
        types |= dsText;
    if (takeFiles && data.hasUrls())
        for (const QUrl& url : data.urls())
            if (url.isLocalFile()) {
                types |= dsFiles;
                break;
            }
    return types;
}

// Without Ctrl a drop is a move, so moving is the default; a link effect can come only from a
// handler.
uint32_t EffectOf(Qt::KeyboardModifiers modifiers) { return (modifiers & Qt::ControlModifier) ? deCopy : deMove; }

Qt::DropAction ActionOf(uint32_t effect)
{
    // The order ranks the bits: with move and copy both set the answer is a move. No bit at all
    // gives IgnoreAction, which dragMoveEvent treats as a refusal.
    if (effect & deMove)
        return Qt::MoveAction;
    if (effect & deCopy)
        return Qt::CopyAction;
    if (effect & deLink)
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

// The data of the first kind left in types, as the drop hands it on: HTML, text, then file names by lines.
std::string ReadDropped(const QMimeData& data, uint32_t types, uint32_t& kind)
{
    // HTML wins over text here, while Paste ranks them the other way round. kind tells the caller
    // which one was read.
    if (types & dsHtml) {
        kind = dsHtml;
        return QStringToBytes(data.html());
    }
    if (types & dsText) {
        kind = dsText;
        return QStringToBytes(data.text());
    }
    // Reached without testing dsFiles, so the caller must pass at least one kind. URLs that are
    // not local are skipped.
    kind = dsFiles;
    std::string names;
    for (const QUrl& url : data.urls())
        if (url.isLocalFile()) {
            if (!names.empty())
                names += "\r\n";
            names += QStringToBytes(url.toLocalFile());
        }
    return names;
}

// CR, LF and CR LF each end one line: "a\r\n\r\nb" gives "a", "" and "b". A break at the very end
// adds no empty line, and empty text gives no lines.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find_first_of("\r\n", from);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(from, end - from));
        from = end;
        if (from < text.size() && text[from] == '\r')
            ++from;
        if (from < text.size() && text[from] == '\n')
            ++from;
    }
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += "\r\n";
        text += lines[i];
    }
    return text;
}

} // namespace

// ---- the rich renderings ----

void TCustomQuillopane::WriteRich(int32_t mode, int32_t start, int32_t end,
                                  const std::function<void(std::string_view)>& put)
{
    // Every row needs its token bytes.
    HighlightAll();
    const QPalette pal = palette();
    TRenderSource source{*doc_, *settingsInUse_,
                         [&pal](int32_t color) {
                             // The result has red in the lowest byte: red 255, green 128, blue 0
                             // gives 255 + 128 * 256 = 33023. A colour that is not valid becomes
                             // 0, black.
                             const QColor c = ColorToQColor(uint32_t(color), pal);
                             return c.isValid() ? int32_t(c.red() | (c.green() << 8) | (c.blue() << 16)) : 0;
                         },
                         printTitle_,
                         FormatDateTime("ddddd", RenderClock ? RenderClock() : QDateTime::currentDateTime()),
                         kGenerator, settingsInUse_->HasOption(qpoLineNumbers)};
    if (mode == 2)
        RenderRtf(source, start, end, put);
    else
        RenderHtml(source, start, end, put);
}

// ---- the clipboard ----

void TCustomQuillopane::Copy()
{
    // An empty selection leaves what is on the clipboard alone.
    if (sel_.Anchor() == sel_.Caret())
        return;
    QClipboard* clipboard = QApplication::clipboard();
    // With neither format switched on the clipboard is emptied, so older contents cannot pass for
    // the text just copied.
    if (!(clipCopyFormats_ & (qpTEXT | qpRTF))) {
        clipboard->clear();
        return;
    }
    auto data = std::make_unique<QMimeData>();
    if (clipCopyFormats_ & qpTEXT) {
        // Mode 1 writes line ends as CR LF. The bytes are in the document's code page and must be
        // decoded by it to become Unicode.
        TMemoryStream plain;
        WriteSelection(1, plain);
        data->setText(PageBytesToQString(plain.DataString(), doc_->CodePage()));
    }
    if (clipCopyFormats_ & qpRTF) {
        // The rendering escapes every byte above 127, so it is ASCII as it stands.
        TMemoryStream rtf;
        WriteSelection(2, rtf);
        const std::string bytes = rtf.DataString();
        data->setData(kRtfMime, QByteArray(bytes.data(), qsizetype(bytes.size())));
    }
    // The clipboard takes ownership of the data, hence the release.
    clipboard->setMimeData(data.release());
}

void TCustomQuillopane::Cut()
{
    if (!EditAllowed())
        return;
    BeginUndoGroup(ugCut);
    // The destructor closes the undo group on every way out, an exception included; a group left
    // open would swallow later edits.
    struct End {
        TCustomQuillopane& e;
        ~End() { e.EndUndoGroup(ugCut); }
    } end{*this};
    // Copying comes first because it reads the selection that the next step deletes.
    Copy();
    if (sel_.Anchor() != sel_.Caret())
        ReplaceSelection(std::string_view());
}

void TCustomQuillopane::Paste()
{
    if (!EditAllowed())
        return;
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data)
        return;
    uint32_t types = 0;
    if (HasHtmlText(*data))
        types |= dsHtml;
    if (HasPlainText(*data))
        types |= dsText;
    if (!types)
        return;
    // dsPaste tells the handler this is a paste, not a drop. By clearing bits it picks the form:
    // with both left text is used, without dsText the HTML, and with neither the paste ends before
    // an undo group is opened.
    types |= dsPaste;
    if (OnDataDrop)
        OnDataDrop(*this, types);
    std::string text;
    if (types & dsText)
        text = QStringToBytes(data->text());
    else if (types & dsHtml)
        text = QStringToBytes(data->html());
    else
        return;
    TMemoryStream stream(ExtractHtmlFragment(text, types));
    BeginUndoGroup(ugPaste);
    struct End {
        TCustomQuillopane& e;
        ~End() { e.EndUndoGroup(ugPaste); }
    } end{*this};
    // The stream lives on this stack frame and travels as a bare pointer, so it must be consumed
    // before Perform returns.
    Perform(QM_INSERTSTREAM, 0, reinterpret_cast<intptr_t>(&stream));
    ScrollCaretIntoView(sel_.Caret());
}

void TCustomQuillopane::CutToClipboard() { Perform(WM_CUT, 0, 0); }
void TCustomQuillopane::CopyToClipboard() { Perform(WM_COPY, 0, 0); }

void TCustomQuillopane::PasteFromClipboard()
{
    Perform(WM_PASTE, 0, 0);
    Repaint();
}

// ---- drop target ----

void TCustomQuillopane::UpdateDropPoint(QPoint at)
{
    // A point left of the text counts as the text's left edge.
    at.setX(std::max(at.x(), TextLeft()));
    dropPoint_ = at;
    // Near an edge the text scrolls under the drag, a row or a column at a time.
    int32_t column = 0, row = 0;
    QPoint caretAt;
    if (AutoScrollTarget(at, true, column, row, caretAt))
        ScrollTo(column, row, true);
    // Worked out after any scrolling, since the same point then lies over different text.
    sel_.SetDropOffset(*doc_, PointToOffset(at));
    changeFlags_ |= cfRepaintAll;
    viewport()->update();
}

void TCustomQuillopane::dragEnterEvent(QDragEnterEvent* event)
{
    // Settled once on entry and kept for the whole drag: the move and drop handlers rely on it,
    // and leaving or dropping sets it back to zero.
    offeredTypes_ = OfferedTypes(*event->mimeData(), settingsInUse_->HasOption(qpoProcessDroppedFiles));
    if (!offeredTypes_) {
        event->ignore();
        return;
    }
    event->setDropAction(ActionOf(EffectOf(event->modifiers())));
    event->accept();
    UpdateDropPoint(event->position().toPoint());
}

void TCustomQuillopane::dragMoveEvent(QDragMoveEvent* event)
{
    if (!offeredTypes_) {
        event->ignore();
        return;
    }
    UpdateDropPoint(event->position().toPoint());
    uint32_t effect = EffectOf(event->modifiers());
    // The drop point is already up to date when the handler runs. It may change the effect; zero
    // refuses the drop at this spot, and the next move starts afresh from the keys.
    if (OnOLEDragOver)
        OnOLEDragOver(*this, event->mimeData(), dropPoint_, effect);
    const Qt::DropAction action = ActionOf(effect);
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void TCustomQuillopane::dragLeaveEvent(QDragLeaveEvent* event)
{
    sel_.ClearDropOffset();
    offeredTypes_ = 0;
    viewport()->update();
    event->accept();
}

void TCustomQuillopane::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    // Copied before the reset, so the member is clear whichever way the drop ends.
    const uint32_t offered = offeredTypes_;
    offeredTypes_ = 0;
    if (!data || !offered) {
        event->ignore();
        return;
    }
    UpdateDropPoint(event->position().toPoint());
    const uint32_t effect = EffectOf(event->modifiers());
    uint32_t types = offered | dsKeepData | dsFilesToEvent;
    if (OnDataDrop)
        OnDataDrop(*this, types);
    const uint32_t options = types & kDropOptionBits;
    // Masking with what was offered lets the handler remove kinds but not add one the drag lacks.
    // If HTML and text were offered and it clears dsHtml, the text is read.
    const uint32_t left = types & offered & kDropKindBits;
    bool taken = false;
    if (left && !(options & dsTakeNothing)) {
        uint32_t kind = 0;
        std::string text = ReadDropped(*data, left, kind);
        taken = DropText(std::move(text), effect, options | kind);
    }
    // Must follow DropText, which takes the insertion point from the drop offset.
    sel_.ClearDropOffset();
    viewport()->update();
    if (!taken) {
        event->ignore();
        return;
    }
    event->setDropAction(ActionOf(effect));
    event->accept();
}

bool TCustomQuillopane::DropText(std::string text, uint32_t effect, uint32_t sourceTypes)
{
    // The editor's own text: its own drag runs (one drag runs at a time).
    const bool own = dragging_;
    if ((sourceTypes & dsFiles) && (sourceTypes & dsFilesToEvent) && settingsInUse_->HasOption(qpoProcessDroppedFiles) &&
        OnFilesDropped) {
        // The handler works on the list itself, and the names it leaves become the text to insert.
        // Without dsKeepData the drop ends here, counted as taken though nothing is inserted.
        std::vector<std::string> files = SplitLines(text);
        OnFilesDropped(*this, files, dropPoint_);
        text = JoinLines(files);
        if (!(sourceTypes & dsKeepData)) {
            setFocus();
            return true;
        }
    }
    text = ExtractHtmlFragment(text, sourceTypes);
    const auto [selStart, selEnd] = NormalizeRange({sel_.Anchor(), sel_.Caret()});
    // A negative drop offset means none is set, and the caret serves instead.
    int32_t at = std::clamp(sel_.DropOffset() < 0 ? sel_.Caret() : sel_.DropOffset(), 0, doc_->TextLength());
    const bool move = (effect & deMove) != 0;
    // Own text dropped into itself goes nowhere; a move onto its own edge would change nothing either.
    if (own && selStart < selEnd && ((at > selStart && at < selEnd) || (move && (at == selStart || at == selEnd))))
        return false;
    if (!EditAllowed())
        return false;
    BeginUndoGroup(ugDragDrop);
    if (move && own) {
        // Deleting the selection shifts what follows it: with 10 to 15 selected and a drop at 20,
        // the text goes in at 15. A drop before the selection needs no change.
        if (at > selEnd)
            at -= selEnd - selStart;
        ReplaceSelection(std::string_view());
    }
    SetSel(at, at, false);
    ReplaceSelection(text);
    changeFlags_ |= cfUserEdit | cfText | cfCaret;
    if (own) {
        // The drag source selects the moved text and ends the group.
        droppedHere_ = true;
        // Kept for FinishOwnDrag, which selects from here to the caret. The undo group stays open
        // until then, so both steps undo together.
        dropInsertedAt_ = at;
        return true;
    }
    Rehighlight();
    EndUndoGroup(ugDragDrop);
    ScrollCaretIntoView(sel_.Caret());
    DoChange();
    Repaint();
    return true;
}

// ---- drag source ----

void TCustomQuillopane::StartSelectionDrag()
{
    // exec runs its own event loop, so this can be reached again during a drag; the flag stops a
    // second one.
    if (sel_.Anchor() == sel_.Caret() || dragging_)
        return;
    TMemoryStream plain;
    WriteSelection(1, plain);
    auto* data = new QMimeData;
    data->setText(PageBytesToQString(plain.DataString(), doc_->CodePage()));
    // The guarded pointer turns null if Qt deletes the drag first, which the checks before
    // deleteLater depend on.
    QPointer<QDrag> drag = new QDrag(this);
    drag->setMimeData(data);
    // Text that may not be edited is only copied out.
    const Qt::DropActions actions = readOnly_ || behind_ ? Qt::CopyAction : (Qt::CopyAction | Qt::MoveAction);
    // Both flags must be set before the drag runs: a drop on this same editor arrives inside exec,
    // where DropText reads the first and sets the second.
    dragging_ = true;
    droppedHere_ = false;
    Qt::DropAction result = Qt::IgnoreAction;
    try {
        result = DragRunner ? DragRunner(*drag, actions) : drag->exec(actions, Qt::MoveAction);
    } catch (...) {
        dragging_ = false;
        // Passing IgnoreAction deletes no text, but still closes the undo group if a drop had
        // already landed here.
        FinishOwnDrag(Qt::IgnoreAction);
        if (drag)
            drag->deleteLater();
        throw;
    }
    dragging_ = false;
    FinishOwnDrag(result);
    // exec hands the drag to Qt, which deletes it; a runner of a test does not.
    if (drag)
        drag->deleteLater();
}

void TCustomQuillopane::FinishOwnDrag(Qt::DropAction action)
{
    sel_.ClearDropOffset();
    // DropText has already removed the original of a move, so this branch must return; going on
    // would delete the newly inserted text, which is now selected.
    if (droppedHere_) {
        droppedHere_ = false;
        // The moved or copied text ends selected.
        SetSel(dropInsertedAt_, sel_.Caret(), false);
        changeFlags_ |= cfUserEdit | cfText | cfCaret;
        EndUndoGroup(ugDragDrop);
        ScrollCaretIntoView(sel_.Caret());
        DoChange();
        Repaint();
        return;
    }
    // The text went to another target as a move, so the original is deleted here. A copy or a
    // refused drop leaves it in place.
    if (action == Qt::MoveAction && !readOnly_ && sel_.Anchor() != sel_.Caret())
        ReplaceSelection(std::string_view(), ugDragDrop);
}
