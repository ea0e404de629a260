/*
 * Keeps a list of breakpoints, each tied to the offset where its line starts, and moves those
 * offsets as the text changes. The list owns its items and hooks their free and state events in
 * Add, so a change to an item reaches the list's own handlers and repaints the editor. Sorting is
 * put off: Add and deletions clear sorted_, and the next FindAt sorts before its binary search.
 * TQP_CodeBreak reuses the offset rules for one separate marker that is not in the list.
 */
#include "editor/core/text/breakpoints.h"
#include "editor/core/text/quillopane_view.h"
#include "editor/core/text/text_store.h"
#include <algorithm>

TQP_BreakpointData::TQP_BreakpointData(int32_t line, int32_t data, const std::string& text, bool active)
    : Data(data), Line(line), Text(text), active_(active)
{
}

TQP_BreakpointData::~TQP_BreakpointData()
{
    // Cleared before the event goes out, so the handler already sees Valid() as false.
    valid_ = false;
    if (OnFree)
        OnFree(*this);
}

void TQP_BreakpointData::SetActive(bool flag)
{
    if (flag == active_)
        return;
    active_ = flag;
    // ChangeKind is set before the event because a list item's OnStateChange leads to
    // StateChanged, which resets it to 0. The marker of TQP_CodeBreak has no owner, so that class
    // repaints by itself.
    if (owner_) {
        owner_->Repaint();
        owner_->ChangeKind = 1;
    }
    if (OnStateChange)
        OnStateChange(*this);
}

TQP_Breakpoints::TQP_Breakpoints(TTextStore* store) : store_(store) {}

TQP_Breakpoints::~TQP_Breakpoints()
{
    destroying_ = true;
    while (!items_.empty()) {
        // Each item leaves the list before it is freed, so a free handler doesn't find the dying
        // one there. With destroying_ set, the hook made in Add skips the repaint.
        std::unique_ptr<TQP_BreakpointData> bp = std::move(items_.back());
        items_.pop_back();
        bp.reset();
    }
}

void TQP_Breakpoints::Repaint()
{
    if (editor_)
        editor_->Repaint();
}

int32_t TQP_Breakpoints::LineOffset(int32_t line)
{
    // Needs an editor to turn a line into an offset; without one every line maps to 0.
    if (editor_)
        return editor_->LineIndex(line);
    return 0;
}

TQP_BreakpointData* TQP_Breakpoints::Add(std::unique_ptr<TQP_BreakpointData> breakpoint)
{
    int32_t offset = LineOffset(breakpoint->Line);
    // The old breakpoint goes first, so its free event is reported before the new one is in the
    // list.
    if (TQP_BreakpointData* old = FindAt(offset))
        Remove(old);
    TQP_BreakpointData* bp = breakpoint.get();
    bp->Offset = offset;
    bp->owner_ = this;
    // Replaces a handler the caller may have put on the item. The hooks capture this list, which
    // owns the item.
    bp->OnFree = [this](TQP_BreakpointData& b) {
        if (OnFree)
            OnFree(b);
        if (!destroying_)
            Repaint();
    };
    bp->OnStateChange = [this](TQP_BreakpointData& b) { StateChanged(b); };
    items_.push_back(std::move(breakpoint));
    sorted_ = false;
    // Must precede StateChanged, whose handler reads it to tell an addition from a state change.
    ChangeKind = 2;
    StateChanged(*bp);
    Repaint();
    return bp;
}

void TQP_Breakpoints::Remove(TQP_BreakpointData* breakpoint)
{
    auto it = std::find_if(items_.begin(), items_.end(), [&](const auto& p) { return p.get() == breakpoint; });
    if (it == items_.end())
        return;
    // Taken out of the vector before it is freed, so the free handler runs on a list that no
    // longer holds it.
    std::unique_ptr<TQP_BreakpointData> bp = std::move(*it);
    items_.erase(it);
    bp.reset(); // reports the free event
}

void TQP_Breakpoints::Sort()
{
    if (sorted_)
        return;
    std::stable_sort(items_.begin(), items_.end(), [](const auto& a, const auto& b) { return a->Offset < b->Offset; });
    sorted_ = true;
}

TQP_BreakpointData* TQP_Breakpoints::FindAt(int32_t offset)
{
    if (items_.empty())
        return nullptr;
    Sort();
    // Finds the first item at or after offset; only an exact line start counts as a hit.
    auto it = std::lower_bound(items_.begin(), items_.end(), offset,
                               [](const auto& p, int32_t o) { return p->Offset < o; });
    if (it != items_.end() && (*it)->Offset == offset)
        return it->get();
    return nullptr;
}

bool TQP_Breakpoints::FindByLine(int32_t line, TQP_BreakpointData*& breakpoint)
{
    breakpoint = FindAt(LineOffset(line));
    return breakpoint != nullptr;
}

void TQP_Breakpoints::StateChanged(TQP_BreakpointData& breakpoint)
{
    if (OnStateChange)
        OnStateChange(breakpoint);
    ChangeKind = 0;
}

bool TQP_Breakpoints::GetLineStyle(int32_t offset, int& glyph, int32_t& foreColor, int32_t& backColor)
{
    TQP_BreakpointData* bp = FindAt(offset);
    if (!bp)
        return false;
    if (bp->Active()) {
        glyph = ActiveGlyphIndex;
        foreColor = ActiveForeColor;
        backColor = ActiveBackColor;
    } else {
        glyph = GlyphIndex;
        foreColor = ForeColor;
        backColor = BackColor;
    }
    return true;
}

int32_t TQP_Breakpoints::OffsetAfterDelete(int32_t offset, int32_t position, int32_t n, bool* joined)
{
    if (joined)
        *joined = false;
    if (offset < position)
        return offset;
    // The line's text, from offset to its row's end without the CR, as it stands before the deletion.
    int32_t lineEnd = offset;
    if (store_ && offset < store_->TextLength()) {
        TRowPosition at = store_->RowAt(offset);
        if (at.Row)
            lineEnd = at.RowStart + at.Row->Length - (at.Row->EndsInCR() ? 1 : 0);
        if (lineEnd < offset)
            lineEnd = offset;
    }
    // A line "abc" plus CR at 10 has its text end at 13. Deleting 3 characters at 10 removes all
    // its text, so the result is -1 although the CR stays. Deleting 2 leaves "c" and the marker at
    // 10.
    if (lineEnd <= position + n)
        return -1;
    if (offset == position)
        return offset;
    // With the same line, deleting 4 characters at 8 ends at 12, inside it. The marker moves to
    // the start of the row holding 8, which lies before the deletion and so keeps its offset.
    if (offset <= position + n) {
        // The deletion began on an earlier line and ended in this one, so the rest of this line now
        // belongs to the line where the deletion began.
        if (joined)
            *joined = true;
        return store_ ? store_->RowAt(position).RowStart : position;
    }
    // The deletion ended before this line: a marker at 20 goes to 16 when 4 characters at 8 are
    // deleted.
    return offset - n;
}

void TQP_Breakpoints::TextChanged(int32_t position, int32_t delta)
{
    if (delta > 0) {
        // Text inserted exactly at a line start pushes the marker along. All later offsets shift
        // by the same amount, so the order holds and sorted_ can stay as it is.
        for (auto& bp : items_)
            if (bp->Offset >= position)
                bp->Offset += delta;
        return;
    }
    if (delta == 0)
        return;
    int32_t n = -delta;
    // Removal waits until the loops are done, because Remove erases from items_ while they iterate
    // over it.
    std::vector<TQP_BreakpointData*> gone;
    std::vector<TQP_BreakpointData*> joined;
    for (auto& bp : items_) {
        if (bp->Offset < position)
            continue;
        bool wasJoined = false;
        int32_t moved = OffsetAfterDelete(bp->Offset, position, n, &wasJoined);
        if (moved < 0) {
            gone.push_back(bp.get());
            continue;
        }
        if (wasJoined)
            joined.push_back(bp.get());
        bp->Offset = moved;
    }
    sorted_ = false;
    // A line joined onto one that has a breakpoint already keeps that one.
    for (TQP_BreakpointData* bp : joined) {
        for (auto& other : items_)
            if (other.get() != bp && other->Offset == bp->Offset
                && std::find(joined.begin(), joined.end(), other.get()) == joined.end()) {
                gone.push_back(bp);
                break;
            }
    }
    for (TQP_BreakpointData* bp : gone)
        Remove(bp);
}

void TQP_Breakpoints::SetForeColor(int32_t c)
{
    if (ForeColor != c) {
        ForeColor = c;
        Repaint();
    }
}

void TQP_Breakpoints::SetBackColor(int32_t c)
{
    if (BackColor != c) {
        BackColor = c;
        Repaint();
    }
}

void TQP_Breakpoints::SetActiveForeColor(int32_t c)
{
    if (ActiveForeColor != c) {
        ActiveForeColor = c;
        Repaint();
    }
}

void TQP_Breakpoints::SetActiveBackColor(int32_t c)
{
    if (ActiveBackColor != c) {
        ActiveBackColor = c;
        Repaint();
    }
}

TQP_CodeBreak::TQP_CodeBreak(TTextStore* store) : TQP_Breakpoints(store)
{
    // Only the plain glyph and colours are set, since this class's GetLineStyle doesn't read the
    // Active ones.
    GlyphIndex = 12;
    ForeColor = 0xFFFFFF;
    BackColor = 0x800000;
}

void TQP_CodeBreak::ShowAtLine(int32_t line)
{
    marker_.Offset = LineOffset(line);
    marker_.Line = line;
    marker_.SetActive(true);
    // Needed when the marker is already shown: SetActive then returns at once, yet the line may
    // have changed.
    Repaint();
}

void TQP_CodeBreak::Hide()
{
    marker_.SetActive(false);
    Repaint();
}

bool TQP_CodeBreak::GetLineStyle(int32_t offset, int& glyph, int32_t& foreColor, int32_t& backColor)
{
    if (!marker_.Active() || marker_.Offset != offset)
        return false;
    glyph = GlyphIndex;
    foreColor = ForeColor;
    backColor = BackColor;
    return true;
}

void TQP_CodeBreak::TextChanged(int32_t position, int32_t delta)
{
    if (delta > 0) {
        if (marker_.Offset >= position)
            marker_.Offset += delta;
        return;
    }
    if (delta == 0 || marker_.Offset < position)
        return;
    // No joined flag is wanted, as a single marker has no other to give way to.
    int32_t moved = OffsetAfterDelete(marker_.Offset, position, -delta, nullptr);
    if (moved < 0) {
        if (marker_.Active())
            Hide();
    } else {
        marker_.Offset = moved;
    }
}
