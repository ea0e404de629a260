// The undo log: edit blocks and groups on the document's undo stack, undo and redo through the editing
// primitives, the stack's browse queries, and the end of the edit cycle.
#include "editor/control/quillopane.h"
#include "editor/core/base/quillopane_errors.h"
#include "editor/core/scheme/quillopane_parser.h"
#include "editor/core/text/undo_stack.h"
#include <QApplication>

namespace {

using Entry = TUndoStack::Entry;

// What Value, Data and Extra hold depends on the kind: a marker keeps its sort in Value and its id
// in Data, a selection keeps the anchor in Data and the caret in Extra.
void PushRecord(TUndoStack& stack, int32_t kind, int32_t value, int32_t data, int32_t extra)
{
    auto record = std::make_unique<TUndoRecord>();
    record->Kind = kind;
    record->Value = value;
    record->Data = data;
    record->Extra = extra;
    stack.PushRecord(std::move(record));
}

// An absent text still gets a record, without HasText, so that a block keeps its fixed number of
// records and ReplayStep can read them by position.
void PushTextRecord(TUndoStack& stack, const std::optional<std::string>& text, const std::string& ends = {})
{
    auto record = std::make_unique<TUndoRecord>();
    record->Kind = ukText;
    if (text) {
        record->Text = *text;
        record->HasText = true;
        record->Ends = ends;
    }
    stack.PushRecord(std::move(record));
}

// A null entry gives false, which lets the span searches pass a neighbour's neighbour without
// testing it first.
bool IsMarker(const Entry* e, int32_t value)
{
    return e && e->Item && e->Item->Kind == ukMarker && e->Item->Value == value;
}

// Anchor and caret are compared in their order, so 3/7 and 7/3 count as different although they
// cover the same text.
bool SameSelection(const Entry* a, const Entry* b)
{
    return a && b && a->Item->Kind == ukSelection && b->Item->Kind == ukSelection && a->Item->Data == b->Item->Data &&
           a->Item->Extra == b->Item->Extra;
}

// The records of one group: its begin triple and its end triple (each oldest first).
struct GroupSpan {
    // A group lies in the log as begin marker, selection, begin marker, its blocks, end marker,
    // selection, end marker. The two pointers name the outermost markers, so each selection is one
    // step inwards.
    Entry* OldestBegin = nullptr;
    Entry* NewestEnd = nullptr;
    Entry* BeginSelection() const { return OldestBegin->Next; }
    Entry* EndSelection() const { return NewestEnd->Prev; }
};

// From the newest record of a group (its last end marker) back to its first begin marker.
bool SpanFromEnd(Entry* newestEnd, GroupSpan& span)
{
    const int32_t id = newestEnd->Item->Data;
    // Two steps back skip the selection and must land on the first marker of the end triple, with
    // the same id.
    Entry* e = newestEnd->Prev ? newestEnd->Prev->Prev : nullptr;
    if (!IsMarker(e, umGroupEnd) || e->Item->Data != id)
        return false;
    // The marker found here is the inner one of the begin triple, so the group's oldest record
    // lies two further back.
    for (e = e->Prev; e && !(IsMarker(e, umGroupBegin) && e->Item->Data == id); e = e->Prev) {
    }
    if (!e || !e->Prev || !IsMarker(e->Prev->Prev, umGroupBegin))
        return false;
    span.OldestBegin = e->Prev->Prev;
    span.NewestEnd = newestEnd;
    return true;
}

// From the oldest record of a group (its first begin marker) on to its last end marker.
bool SpanFromBegin(Entry* oldestBegin, GroupSpan& span)
{
    const int32_t id = oldestBegin->Item->Data;
    Entry* e = oldestBegin->Next ? oldestBegin->Next->Next : nullptr;
    if (!IsMarker(e, umGroupBegin) || e->Item->Data != id)
        return false;
    // Stops at the inner marker of the end triple; the newest record is two further on.
    for (e = e->Next; e && !(IsMarker(e, umGroupEnd) && e->Item->Data == id); e = e->Next) {
    }
    if (!e || !e->Next || !IsMarker(e->Next->Next, umGroupEnd))
        return false;
    span.OldestBegin = oldestBegin;
    span.NewestEnd = e->Next->Next;
    return true;
}

const char* const kBadState = "Bad do/undo stack state";

// Replay reads its records through this check. Null, meaning the log ran out, fails like a wrong
// kind, and Replay catches the exception.
TUndoRecord& Expect(TUndoRecord* record, int32_t kind)
{
    if (!record || record->Kind != kind)
        throw EQuillopane(kBadState);
    return *record;
}

// Absent text reads as empty, so replaying it just deletes the range. The view points into the
// record and must not outlive it.
std::string_view TextOf(const TUndoRecord& record)
{
    return record.HasText ? std::string_view(record.Text) : std::string_view();
}

} // namespace

// ---- writing the log ----

void TCustomQuillopane::FailUndoLog(const char* message)
{
    // The log is emptied before the throw, which also drops the open block, so the next
    // OpenUndoBlock starts afresh.
    EmptyUndoBuffer();
    QApplication::beep();
    throw EQuillopane(message);
}

void TCustomQuillopane::OpenUndoBlock(const TQP_SelectionPair& before, std::optional<std::string> oldText,
                                      std::optional<std::string> newText, std::string oldEnds, std::string newEnds)
{
    // Blocks do not nest: opening a second one before the first is closed fails and costs the
    // whole log.
    if (openBlock_)
        FailUndoLog("Bad transaction log entry");
    // Nothing reaches the stack yet. The leading 1 is the edit type CloseUndoBlock has to be
    // given.
    openBlock_ = UndoBlock{1, before, std::move(oldText), std::move(newText), std::move(oldEnds), std::move(newEnds)};
}

void TCustomQuillopane::CloseUndoBlock(int32_t editType)
{
    if (!openBlock_ || openBlock_->EditType != editType)
        FailUndoLog("Bad transaction log entry");
    const UndoBlock block = std::move(*openBlock_);
    openBlock_.reset();
    // The selection after the change is read here, so the caller must have edited the text and set
    // the selection before closing.
    PushEditBlock(block.Before, block.OldText, block.NewText, {sel_.Anchor(), sel_.Caret()}, block.OldEnds,
                  block.NewEnds);
}

void TCustomQuillopane::PushEditBlock(const TQP_SelectionPair& before, const std::optional<std::string>& oldText,
                                      const std::optional<std::string>& newText, const TQP_SelectionPair& after,
                                      const std::string& oldEnds, const std::string& newEnds)
{
    // A replacement that changed nothing leaves no step to undo.
    if (!oldText && !newText)
        return;
    // Typing "ab" at offset 5 logs block marker, selection 5/5, no old text, "ab", selection 7/7,
    // block marker. The equal markers at both ends let the block be read from either side.
    TUndoStack& stack = doc_->UndoStack();
    PushRecord(stack, ukMarker, umBlock, 1, 0);
    PushRecord(stack, ukSelection, 0, before.Anchor, before.Caret);
    PushTextRecord(stack, oldText, oldEnds);
    PushTextRecord(stack, newText, newEnds);
    PushRecord(stack, ukSelection, 0, after.Anchor, after.Caret);
    PushRecord(stack, ukMarker, umBlock, 1, 0);
    // Trimming waits until the six records are in, so that it does not meet a half-written block.
    stack.TrimToLimit();
}

void TCustomQuillopane::PushGroupRecords(int32_t id, int32_t value)
{
    TUndoStack& stack = doc_->UndoStack();
    PushRecord(stack, ukMarker, value, id, 0);
    PushRecord(stack, ukSelection, 0, sel_.Anchor(), sel_.Caret());
    PushRecord(stack, ukMarker, value, id, 0);
}

void TCustomQuillopane::BeginUndoGroup(int32_t id)
{
    TUndoStack& stack = doc_->UndoStack();
    // A group begun inside another opens nothing and its changes join the outer one; while
    // replaying or with logging off no group is opened either.
    if (stack.InGroup || undoRunning_ || !logging_)
        return;
    stack.InGroup = true;
    stack.GroupId = id;
    PushGroupRecords(id, umGroupBegin);
}

void TCustomQuillopane::EndUndoGroup(int32_t id)
{
    TUndoStack& stack = doc_->UndoStack();
    // An end whose id is not the open group's is ignored, which is how the end of an inner group
    // with another id passes without effect.
    if (!stack.InGroup || stack.GroupId != id)
        return;
    stack.InGroup = false;
    stack.GroupId = 0;
    // A group that holds no change goes again, so that it is no undo step and does not set Modified.
    Entry* top = stack.Top();
    // The begin marker still being the newest record, with the cursor on it, means nothing was
    // logged since BeginUndoGroup.
    if (top && stack.Cursor() == top && IsMarker(top, umGroupBegin) && top->Item->Data == id) {
        // Three pops take off the begin triple: marker, selection, marker.
        for (int i = 0; i < 3; ++i)
            stack.Pop();
        return;
    }
    PushGroupRecords(id, umGroupEnd);
}

void TCustomQuillopane::EmptyUndoBuffer()
{
    TUndoStack& stack = doc_->UndoStack();
    stack.Clear();
    // An open group started before the log was emptied has no begin records left: its end is no group.
    stack.InGroup = false;
    stack.GroupId = 0;
    stack.BrowseAtEnd = false;
    // A CloseUndoBlock that comes after this finds no block and fails.
    openBlock_.reset();
}

bool TCustomQuillopane::Modified() { return doc_->UndoStack().ChangedSinceSave(); }

void TCustomQuillopane::SetModified(bool modified)
{
    // Clearing the flag means dropping the undo log, since Modified is worked out from the stack;
    // passing true does nothing.
    if (!modified)
        EmptyUndoBuffer();
}

bool TCustomQuillopane::CanUndo() { return doc_->UndoStack().Count() > 0; }
bool TCustomQuillopane::CanRedo() { return !doc_->UndoStack().IsAtTop(); }

// ---- replaying the log ----

bool TCustomQuillopane::ReplayStep(TUndoStack& stack, bool back, bool& inGroup)
{
    // One routine serves both directions, since the log is symmetric. It handles one block or one
    // group edge and returns true while Replay has to go on.
    auto next = [&]() { return back ? stack.StepBack() : stack.StepForward(); };
    TUndoRecord& marker = Expect(next(), ukMarker);
    const int32_t id = marker.Data;
    // The marker that ends a triple or block must repeat the sort and id of the one that began it.
    auto closing = [&](int32_t value) {
        TUndoRecord& again = Expect(next(), ukMarker);
        if (again.Value != value || again.Data != id)
            throw EQuillopane(kBadState);
    };
    // Undo meets a group's end first, redo its begin.
    const int32_t opens = back ? umGroupEnd : umGroupBegin;
    const int32_t closes = back ? umGroupBegin : umGroupEnd;
    // Entering a group changes no text; returning true makes Replay go on until the other edge.
    if (marker.Value == opens) {
        Expect(next(), ukSelection);
        closing(opens);
        inGroup = true;
        return true;
    }
    if (marker.Value == closes) {
        TUndoRecord& selection = Expect(next(), ukSelection);
        closing(closes);
        // Undo ends on the selection saved before the group, redo on the one saved after it.
        SetSel(selection.Data, selection.Extra, false);
        inGroup = false;
        return false;
    }
    if (marker.Value != umBlock || id != 1)
        throw EQuillopane(kBadState);
    // The block's records oldest first: selection before, old text, new text, selection after.
    TUndoRecord* r[4];
    const int32_t kinds[4] = {ukSelection, ukText, ukText, ukSelection};
    for (int i = 0; i < 4; ++i) {
        // Going back, the records arrive newest first, so i = 0 fills r[3] and i = 3 fills r[0].
        const int k = back ? 3 - i : i;
        r[k] = &Expect(next(), kinds[k]);
    }
    closing(umBlock);
    const TUndoRecord& before = *r[0];
    const TUndoRecord& after = *r[3];
    if (back) {
        // The new text is taken to run from the start of the old selection to the end of the new
        // one. If "ab" replaced 5 to 8, before is 5/8 and after 7/7, so 5 to 7 gets the three old
        // characters back.
        ReplaceRange(std::min(before.Data, before.Extra), std::max(after.Data, after.Extra), TextOf(*r[1]),
                     r[1]->Ends);
        SetSel(before.Data, before.Extra, false);
    } else {
        // Redo replaces what was selected before the change, in the same example 5 to 8, with the
        // new text.
        ReplaceRange(std::min(before.Data, before.Extra), std::max(before.Data, before.Extra), TextOf(*r[2]),
                     r[2]->Ends);
        SetSel(after.Data, after.Extra, false);
    }
    // A block outside a group gives false here, so it is a step of its own.
    return inGroup;
}

namespace {

// Replaying switches logging off and paints nothing between steps.
struct ReplayScope {
    TCustomQuillopane& editor;
    bool& running;
    bool& logging;
    // True when this scope took the update lock itself; a lock the caller already held is left in
    // place.
    bool locked;
    ReplayScope(TCustomQuillopane& e, bool& r, bool& l) : editor(e), running(r), logging(l), locked(e.Redraw() && !e.UpdateLocked())
    {
        if (locked)
            editor.SetUpdateLock(true, true);
        running = true;
        logging = false;
    }
    ~ReplayScope()
    {
        running = false;
        logging = true;
        // The quiet release repaints nothing; Replay scrolls and reports the change afterwards.
        if (locked)
            editor.SetUpdateLock(false, true);
    }
};

} // namespace

void TCustomQuillopane::Replay(bool back)
{
    // Holding a share keeps the stack alive through the edits and handlers below, even if the
    // document lets go of it.
    const std::shared_ptr<TUndoStack> keep = doc_->SharedUndoStack();
    TUndoStack& stack = *keep;
    if ((back ? stack.Count() == 0 : stack.IsAtTop()) || !EditAllowed())
        return;
    // A block still open describes the text before this replay and could not be closed correctly
    // after it.
    openBlock_.reset();
    {
        ReplayScope scope(*this, undoRunning_, logging_);
        try {
            bool inGroup = false;
            while (ReplayStep(stack, back, inGroup))
                Rehighlight();
        } catch (...) {
            // A damaged log does not throw out of Undo or Redo: the text stays as far as the
            // replay got, and the rest of the log is given up.
            EmptyUndoBuffer();
            QApplication::beep();
        }
    }
    Rehighlight();
    ScrollCaretIntoView(sel_.Caret());
    changeFlags_ |= cfCaret | cfText;
    DoChange();
}

void TCustomQuillopane::Undo() { Replay(true); }
void TCustomQuillopane::Redo() { Replay(false); }

// ---- browse queries ----

int32_t TCustomQuillopane::UndoQuery(int32_t code, TUndoQueryOut& out)
{
    TUndoStack& stack = doc_->UndoStack();
    // This bit asks codes 16 and 32 to join neighbouring groups: 0x1000010 is code 16 with
    // joining.
    const bool join = (code & 0x1000000) != 0;
    switch (code & ~0x1000000) {
    case 1:
        // Browsing starts at the undo position and moves its own cursor, so looking through the
        // groups undoes nothing.
        stack.BrowseCursor = stack.Cursor();
        stack.BrowseAtEnd = stack.IsEmpty();
        return 8000;
    case 4:
        // Code 4 only looks for an older group and leaves the browse cursor alone; code 8 does the
        // same for a newer one.
        for (Entry* e = stack.BrowseCursor; e; e = e->Prev)
            if (IsMarker(e, umGroupEnd)) {
                out.Id = e->Item->Data;
                return 1;
            }
        return 0;
    case 8:
        if (stack.BrowseAtEnd || stack.IsEmpty() || stack.BrowseCursor == stack.Top())
            return 0;
        // A null browse cursor stands before the oldest record, so the search starts at the
        // bottom.
        for (Entry* e = stack.BrowseCursor ? stack.BrowseCursor->Next : stack.Bottom(); e; e = e->Next)
            if (IsMarker(e, umGroupBegin)) {
                out.Id = e->Item->Data;
                return 1;
            }
        return 0;
    case 16: {
        Entry* e = stack.BrowseCursor;
        // Blocks logged outside a group are passed over.
        while (e && !IsMarker(e, umGroupEnd))
            e = e->Prev;
        GroupSpan span;
        if (!e || !SpanFromEnd(e, span))
            return 8002;
        const int32_t id = e->Item->Data;
        GroupSpan older;
        // Groups join when they touch, share an id and the older ends on the selection the newer
        // began with. Two typing groups meeting at caret 5 become one; a caret moved to 9 in
        // between keeps them apart.
        while (join && IsMarker(span.OldestBegin->Prev, umGroupEnd) && span.OldestBegin->Prev->Item->Data == id &&
               SpanFromEnd(span.OldestBegin->Prev, older) && SameSelection(older.EndSelection(), span.BeginSelection()))
            span = older;
        out.Id = id;
        // After joining, this is the end of the oldest joined group, the entry down to which
        // UndoRedoTo must undo.
        out.Entry = span.NewestEnd;
        stack.BrowseCursor = span.OldestBegin->Prev;
        return id;
    }
    case 32: {
        if (stack.BrowseAtEnd)
            return 8002;
        Entry* e = stack.BrowseCursor ? stack.BrowseCursor->Next : stack.Bottom();
        while (e && !IsMarker(e, umGroupBegin))
            e = e->Next;
        GroupSpan span;
        if (!e || !SpanFromBegin(e, span))
            return 8002;
        const int32_t id = e->Item->Data;
        GroupSpan newer;
        while (join && IsMarker(span.NewestEnd->Next, umGroupBegin) && span.NewestEnd->Next->Item->Data == id &&
               SpanFromBegin(span.NewestEnd->Next, newer) && SameSelection(newer.BeginSelection(), span.EndSelection()))
            span = newer;
        out.Id = id;
        // Here it is the end of the newest joined group, where the cursor stands once they are all
        // redone.
        out.Entry = span.NewestEnd;
        stack.BrowseCursor = span.NewestEnd;
        stack.BrowseAtEnd = span.NewestEnd->Next == nullptr;
        return id;
    }
    default:
        return 8001;
    }
}

void TCustomQuillopane::UndoRedoTo(TUndoStack::Entry* entry)
{
    const std::shared_ptr<TUndoStack> keep = doc_->SharedUndoStack();
    TUndoStack& stack = *keep;
    if (!entry || !EditAllowed())
        return;
    bool cursorPassed = false;
    bool found = false;
    for (Entry* e = stack.Bottom(); e; e = e->Next) {
        // The entry is compared but not read, and one that is not in the log ends the call without
        // a change.
        if (e == entry) {
            found = true;
            break;
        }
        if (e == stack.Cursor())
            cursorPassed = true;
    }
    if (!found)
        return;
    // The entry lies ahead if the cursor came first in the scan, or if everything is undone and
    // the cursor is null. An entry equal to the cursor counts as undo.
    const bool redo = cursorPassed || (!stack.Cursor() && !stack.IsEmpty());
    const bool wasRedraw = redraw_;
    if (wasRedraw)
        redraw_ = false;
    if (redo) {
        while (!stack.IsAtTop() && stack.Cursor() != entry) {
            const int32_t before = stack.Count();
            Redo();
            // A replay that was refused or failed does not raise the count, and without this test
            // the loop would not end.
            if (stack.Count() == before)
                break;
        }
    } else {
        while (stack.Count() > 0 && stack.Cursor() != entry) {
            const int32_t before = stack.Count();
            Undo();
            if (stack.Count() >= before)
                break;
        }
        // The loop stops with the cursor on the entry, whose group is still applied; this last
        // step undoes that group too.
        Undo();
    }
    if (wasRedraw)
        SetRedraw(true);
}

// ---- the end of the edit cycle ----

void TCustomQuillopane::SetRedraw(bool on)
{
    redraw_ = on;
    if (!on)
        return;
    // The flag goes in before DoChange, so the change is reported as a full repaint after the time
    // without drawing.
    changeFlags_ |= cfRepaintAll;
    DoChange();
    Repaint();
    UpdateScrollBars();
}

void TCustomQuillopane::SetUpdateLock(bool on, bool quiet)
{
    updateLock_ = on;
    // A quiet release leaves the repaint to the caller, as ReplayScope needs.
    if (on || quiet)
        return;
    MarkAllRowsChanged();
    ScrollCaretIntoView(sel_.Caret());
    changeFlags_ |= cfRepaintAll;
    DoChange();
    Repaint();
}
