// The window-message dispatcher: each message is a call of the typed operation behind it.
#include "editor/control/quillopane_messages.h"
#include "editor/control/quillopane.h"
#include "editor/core/scheme/quillopane_parser.h"
#include "editor/core/text/undo_stack.h"
#include "platform/streams.h"
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <algorithm>
#include <cstring>

namespace {

// Message parameters arrive as plain integers and this turns one back into the caller's pointer.
// Nothing checks the type: the sender and the case that uses it must agree on T. Zero gives a null
// pointer, which the cases test for before they read or write through it.
template <class T>
T* Ptr(intptr_t p)
{
    return reinterpret_cast<T*>(p);
}

// A memory stream that takes at most `limit` bytes, so that a bounded read never renders the whole text.
class TCappedStream : public TMemoryStream {
public:
    explicit TCappedStream(int64_t limit) : limit_(limit) {}
    // Only the part that still fits is passed on, the rest is dropped. With a limit of 10 and 8
    // bytes held, a write of 5 stores 2, and later writes store nothing.
    int64_t Write(const void* buffer, int64_t count) override
    {
        const int64_t room = std::max<int64_t>(0, limit_ - GetSize());
        return TMemoryStream::Write(buffer, std::min(count, room));
    }

private:
    int64_t limit_;
};

// Copies text into a caller's buffer of `size` bytes with a NUL; returns the characters copied.
int32_t CopyWithNul(const std::string& text, char* buffer, int64_t size)
{
    if (!buffer || size <= 0)
        return 0;
    // One byte is kept back for the NUL. A buffer of 5 takes 4 characters of "abcdefg" and the NUL
    // at index 4; a buffer of 1 gets the NUL alone.
    const int64_t n = std::min<int64_t>(int64_t(text.size()), size - 1);
    std::memcpy(buffer, text.data(), size_t(n));
    buffer[n] = '\0';
    return int32_t(n);
}

} // namespace

// Pointers in wParam and lParam belong to the sender and are used during the call. The result
// depends on the message: a count, a position, a flag, or 0 where there is nothing to tell, which
// is also the answer to an unknown message.
intptr_t TCustomQuillopane::Perform(uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    // Both flags are worked out for every message but mean something only in the cases that read
    // them. Elsewhere wParam is a size, an index or a pointer, and its bits may match by chance.
    const bool set = (wParam & qmSet) != 0;
    const bool quiet = (wParam & qmQuiet) != 0;
    switch (msg) {
    case WM_SIZE:
        Resized();
        return 0;
    case WM_SETFOCUS:
        GotFocus();
        return 0;
    case WM_KILLFOCUS:
        LostFocus();
        return 0;
    case WM_SETREDRAW:
        SetRedraw(wParam != 0);
        return 0;
    case WM_SETTEXT: {
        const char* text = Ptr<const char>(lParam);
        TMemoryStream stream(text ? std::string(text) : std::string());
        LoadFromStream(stream);
        return 1;
    }
    case WM_GETTEXT: {
        const int64_t size = int64_t(wParam);
        if (size <= 0 || !lParam)
            return 0;
        // The size in wParam includes the NUL, so the stream is capped one below it, which is just
        // as much as CopyWithNul can take. The result leaves the NUL out.
        TCappedStream out(size - 1);
        WriteRange(SelLineStyle() == lsCRLF ? 1 : 0, out, 0, doc_->TextLength());
        return CopyWithNul(out.DataString(), Ptr<char>(lParam), size);
    }
    case WM_GETTEXTLENGTH:
        return GetTextLen();
    case WM_PAINT:
        changeFlags_ |= cfRepaintAll;
        // Nothing is drawn inside the message: update() queues a paint event and Qt delivers it
        // later.
        viewport()->update();
        return 0;
    case WM_ERASEBKGND:
        if (!isVisible())
            return 0;
        MarkAllRowsChanged();
        return 1;
    case WM_GETDLGCODE:
        return DialogCode();
    case EM_GETSEL:
        // Either pointer may be null, and then that end is just not reported.
        if (int32_t* a = Ptr<int32_t>(intptr_t(wParam)))
            *a = sel_.Anchor();
        if (int32_t* c = Ptr<int32_t>(lParam))
            *c = sel_.Caret();
        return 0;
    case EM_SETSEL:
        // Only (0, -1) means everything; other values are limited to the text like any selection.
        if (intptr_t(wParam) == 0 && lParam == -1)
            SelectAll();
        else
            SetSel(int32_t(intptr_t(wParam)), int32_t(lParam), true);
        return 0;
    case EM_LINESCROLL:
        // Both parameters are signed distances from the present scroll position, not positions: an
        // lParam of -3 with topRow_ at 10 asks for row 7.
        ScrollTo(leftColumn_ + int32_t(intptr_t(wParam)), topRow_ + int32_t(lParam), true);
        return 1;
    case EM_SCROLLCARET:
        SetSel(sel_.Anchor(), sel_.Caret(), true);
        return 1;
    case EM_GETMODIFY:
        return Modified();
    case EM_GETLINECOUNT:
        return LineCount();
    case EM_LINEINDEX:
        return LineIndex(int32_t(intptr_t(wParam)));
    case EM_LINELENGTH:
        return LineLength(int32_t(intptr_t(wParam)));
    case EM_REPLACESEL:
        // The sender's wParam is replaced by 0. Passed on, its bits would be read as qmSet and
        // qmQuiet, and a sender could silence the change notice without meaning to.
        return Perform(QM_REPLACESEL, 0, lParam);
    case EM_GETLINE: {
        char* buffer = Ptr<char>(lParam);
        if (!buffer)
            return 0;
        uint16_t size;
        // The first two bytes of the buffer carry its capacity on the way in. They are read before
        // the text overwrites them, and with memcpy because a char buffer need not be aligned for
        // a 16-bit value.
        std::memcpy(&size, buffer, sizeof size);
        if (intptr_t(wParam) < 0 || int32_t(wParam) >= doc_->LineCount())
            return 0;
        const std::string line = GetLine(int32_t(wParam), size);
        if (line.empty()) {
            if (size > 0)
                buffer[0] = '\0';
            return 0;
        }
        // No NUL follows the copied text, so the returned length is the sender's only mark of its
        // end. The copy relies on GetLine keeping to the size it was given.
        std::memcpy(buffer, line.data(), line.size());
        return intptr_t(line.size());
    }
    case EM_CANUNDO:
        return CanUndo();
    case EM_UNDO:
    case WM_UNDO:
        Undo();
        Repaint();
        return 1;
    case EM_LINEFROMCHAR:
        return LineFromChar(int32_t(intptr_t(wParam)));
    case EM_EMPTYUNDOBUFFER:
        EmptyUndoBuffer();
        return 0;
    case EM_GETFIRSTVISIBLELINE:
        return topRow_;
    case EM_POSFROMCHAR:
        if (TQP_Point* p = Ptr<TQP_Point>(intptr_t(wParam))) {
            // The offset comes in through lParam and the point goes out through wParam. An offset
            // in a row above topRow_ gives (-1, -1).
            const QPoint at = OffsetToPoint(int32_t(lParam));
            *p = {at.x(), at.y()};
        }
        return 0;
    case EM_CHARFROMPOS: {
        const TQP_Point* p = Ptr<const TQP_Point>(lParam);
        if (!p)
            return -1;
        // The same sum as TextLeft(), so points over the gutter or the margin answer -1. With a
        // margin of 4 and a gutter of 30, x = 33 is refused and x = 34 is looked up.
        const int32_t left = Margin() + (settingsInUse_->HasOption(qpoShowGutter) ? Gutter() : 0);
        if (p->X > ClientWidth() || p->X < left || p->Y > ClientHeight())
            return -1;
        return PointToOffset(QPoint(p->X, p->Y));
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
        // The low word is the scroll request, the next 16 bits the thumb position, so a position
        // above 65535 can't be carried by this message.
        ScrollBarRequest(msg == WM_HSCROLL ? Qt::Horizontal : Qt::Vertical, int32_t(wParam & 0xFFFF),
                         int32_t((wParam >> 16) & 0xFFFF));
        return 0;
    case WM_LBUTTONDBLCLK:
        // The casts to int16_t keep the sign: a packed 0xFFFF is -1, not 65535.
        DoubleClick(QPoint(int16_t(lParam & 0xFFFF), int16_t((lParam >> 16) & 0xFFFF)), Qt::NoModifier,
                    lastPressTime_);
        return 0;
    case WM_DROPFILES:
        if (const TQP_DroppedFiles* drop = Ptr<const TQP_DroppedFiles>(intptr_t(wParam)))
            FilesDropped(drop->Files, drop->At);
        return 0;
    case EM_CANPASTE:
        if (wParam != 0 && wParam != 1)
            return 0;
        if (const QMimeData* data = QApplication::clipboard()->mimeData())
            return data->hasText();
        return 0;

    case QM_SELECTION: {
        TQP_SelectionPair* pair = Ptr<TQP_SelectionPair>(lParam);
        if (!pair)
            return 0;
        if (!set) {
            *pair = {sel_.Anchor(), sel_.Caret()};
            return 0;
        }
        // An anchor of -1 selects the whole text whatever the caret holds, while EM_SETSEL wants
        // the exact pair (0, -1).
        if (pair->Anchor == -1)
            SetSel(0, doc_->TextLength(), !quiet);
        else
            SetSel(pair->Anchor, pair->Caret, !quiet);
        return 0;
    }
    case QM_OPTIONS: {
        if (!set)
            return intptr_t(settingsInUse_->Options());
        const uint32_t word = uint32_t(lParam);
        // Both comparisons need the old options, so they come before SetOptions. Switching the
        // override while word wrap stays off changes no row and costs no rewrap.
        const bool wrapChanged = HasOption(word, qpoWordWrap) != settingsInUse_->HasOption(qpoWordWrap);
        // Under word wrap the override decides which lines wrap at all.
        const bool overrideChanged = HasOption(word, qpoWordWrap) &&
                                     HasOption(word, qpoWrapOverride) != settingsInUse_->HasOption(qpoWrapOverride);
        settingsInUse_->SetOptions(word);
        if (wrapChanged)
            leftColumn_ = 0;
        // Must follow SetOptions, since RewrapAll cuts the rows by the options in use. For a text
        // above the at-once allowance it lays out the screen and leaves the rest to slices.
        if (wrapChanged || overrideChanged)
            RewrapAll();
        RememberWrapSettings();
        if (!quiet) {
            ScrollCaretIntoView(sel_.Caret());
            changeFlags_ |= cfLayout | cfRepaintAll;
            SettingsPropertyChanged();
            DoChange();
        }
        UpdateScrollBars();
        return 0;
    }
    case QM_REPLACESEL: {
        const char* text = Ptr<const char>(lParam);
        ReplaceSelection(text ? std::string_view(text) : std::string_view());
        // With qmQuiet, or while redraw_ is off, the text is still replaced; the notice, the
        // scrolling and the repaint are left to the sender.
        if (!quiet && redraw_) {
            changeFlags_ |= cfCaret | cfText;
            DoChange();
            ScrollCaretIntoView(sel_.Caret());
            Repaint();
            UpdateScrollBars();
        }
        return 0;
    }
    case QM_UPDATELOCK:
        if (!set)
            return updateLock_;
        SetUpdateLock(lParam != 0, quiet);
        return 0;
    case QM_INSERTSTREAM: {
        TStream* stream = Ptr<TStream>(lParam);
        if (!stream)
            return 0;
        std::string content;
        char piece[8192];
        // Reads from the stream's current position until Read returns 0 or less, so a failed read
        // ends the text like its end does. The pieces are joined first so that the selection is
        // replaced once, not once per 8192 bytes.
        for (int64_t n; (n = stream->Read(piece, sizeof piece)) > 0;)
            content.append(piece, size_t(n));
        ReplaceSelection(content);
        if (!quiet) {
            changeFlags_ |= cfCaret | cfText;
            DoChange();
            SetSel(sel_.Anchor(), sel_.Caret(), true);
            ScrollCaretIntoView(sel_.Caret());
            Repaint();
        }
        return 0;
    }
    case QM_WRITESEL:
        if (TStream* stream = Ptr<TStream>(lParam))
            return intptr_t(WriteSelection(int32_t(wParam), *stream));
        return 0;
    case QM_MODIFIED:
        if (!set)
            return Modified();
        SetModified(lParam != 0);
        return 0;
    case QM_TOPROW:
        if (!set)
            return topRow_;
        ScrollTo(leftColumn_, int32_t(lParam), !quiet);
        return 0;
    case QM_LEFTCOLUMN:
        if (!set)
            return leftColumn_;
        SetLeftColumn(int32_t(lParam));
        if (!quiet)
            Repaint();
        return 0;
    case QM_FIND:
        return Find(uint32_t(wParam), Ptr<const char>(lParam));
    case QM_REPLACEDIALOG:
        OpenReplaceDialog(uint32_t(wParam));
        return 0;
    case WM_COPY:
        Copy();
        return 0;
    case WM_CUT:
        Cut();
        ScrollCaretIntoView(sel_.Caret());
        changeFlags_ |= cfText | cfUserEdit;
        DoChange();
        UpdateScrollBars();
        Repaint();
        return 0;
    case WM_PASTE:
        Paste();
        ScrollCaretIntoView(sel_.Caret());
        changeFlags_ |= cfText | cfUserEdit;
        DoChange();
        Repaint();
        return 0;
    case QM_GETSELTEXT: {
        TMemoryStream out;
        WriteSelection(int32_t(wParam), out);
        if (TQP_Buffer* buffer = Ptr<TQP_Buffer>(lParam))
            CopyWithNul(out.DataString(), buffer->Data, buffer->Size);
        // The full size of the selection, not the part copied. For 10 bytes and a buffer of 5, 4
        // characters and a NUL are stored and 10 is returned; with a null lParam the message just
        // measures.
        return intptr_t(out.GetSize());
    }
    case QM_CANREDO:
        return CanRedo();
    case QM_REDO:
        Redo();
        Repaint();
        return 0;
    case QM_BLOCKINDENT:
        BlockIndent(int32_t(intptr_t(wParam)), (lParam & 1) != 0);
        return 0;
    case QM_BLOCKUNINDENT:
        BlockUnindent(int32_t(intptr_t(wParam)));
        return 0;
    case QM_SETTINGSCHANGED:
        SettingsChanged(lParam != 0);
        return 0;
    case QM_SETTOKENS:
    case QM_GETTOKENS: {
        const TQP_RowRange* rows = Ptr<const TQP_RowRange>(intptr_t(wParam));
        TQP_Buffer* buffer = Ptr<TQP_Buffer>(lParam);
        if (!buffer || !buffer->Data)
            return 0;
        auto* bytes = reinterpret_cast<uint8_t*>(buffer->Data);
        return msg == QM_SETTOKENS ? SetTokenBytes(rows, bytes, buffer->Size) : GetTokenBytes(rows, bytes, buffer->Size);
    }
    case QM_UNDOSTACK: {
        // lParam points to a shared_ptr of the sender's, so the stack is handed over with shared
        // ownership in either direction.
        auto* stack = Ptr<std::shared_ptr<TUndoStack>>(lParam);
        if (!stack)
            return 0;
        if (set)
            SetUndoStack(*stack);
        else
            *stack = UndoStack();
        return 0;
    }
    case QM_DOCUMENT: {
        auto* document = Ptr<std::shared_ptr<TTextStore>>(lParam);
        if (!document)
            return 0;
        // The whole of wParam is compared here, not the qmSet bit: any value other than 1 reads
        // the document.
        if (wParam == 1)
            ShowDocument(*document);
        else
            *document = Document();
        return 0;
    }
    case QM_DIRTYROW:
        // A negative row means that no row waits for highlighting.
        if (!set)
            return dirtyRow_;
        SetDirtyRow(int32_t(lParam));
        return 0;
    case QM_VERSION:
        return reinterpret_cast<intptr_t>(kQuillopaneVersionText);
    default:
        return 0;
    }
}

// ---- token bytes of rows ----

namespace {

// Hands whole rows to move, packed without separators, and returns the bytes used. Rows of 10, 20
// and 15 characters with a size of 32 give two rows and 30, as the third would need 45. A null
// range means all rows; Last is inclusive and cut to the last row.
template <class F>
int32_t ForRows(TTextStore& store, const TQP_RowRange* rows, int32_t size, F&& move)
{
    const int32_t first = rows ? std::max(0, rows->First) : 0;
    const int32_t last = rows ? std::min(rows->Last, store.LineCount() - 1) : store.LineCount() - 1;
    int32_t used = 0;
    TLineNode* row = store.RowByIndex(first).Row;
    for (int32_t i = first; row && i <= last && used + row->Length <= size; ++i, row = row->Next) {
        move(*row, used);
        used += row->Length;
    }
    return used;
}

} // namespace

int32_t TCustomQuillopane::SetTokenBytes(const TQP_RowRange* rows, const uint8_t* bytes, int32_t size)
{
    // A paused pass would write over them later.
    FinishTokensTo(INT32_MAX);
    bool reachedEnd = false;
    const int32_t used = ForRows(*doc_, rows, size, [&](TLineNode& row, int32_t at) {
        SetLineNodeTokens(&row, bytes + at);
        row.Flags |= lfChanged | lfRepaint;
        reachedEnd = row.Next == nullptr;
    });
    // Only bytes that reach the last row of the text clear the dirty row. After a partial fill
    // dirtyRow_ stays as it was, so rows still waiting aren't taken for done.
    if (reachedEnd) {
        dirtyRow_ = -1;
        viewport()->update();
    }
    return used;
}

int32_t TCustomQuillopane::GetTokenBytes(const TQP_RowRange* rows, uint8_t* bytes, int32_t size)
{
    FinishTokensTo(INT32_MAX);
    return ForRows(*doc_, rows, size, [&](TLineNode& row, int32_t at) {
        // A row never highlighted reads as zeros, so the sender can't tell it from a row whose
        // token bytes are all 0.
        if (row.Tokens)
            std::memcpy(bytes + at, row.Tokens, size_t(row.Length));
        else
            std::memset(bytes + at, 0, size_t(row.Length));
    });
}
