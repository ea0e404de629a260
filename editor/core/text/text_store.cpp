/*
 * Holds a text as a linked chain of rows and keeps the row index, bookmarks, marks and breakpoints
 * in step with its edits. InsertText and DeleteText build the new content of the touched rows in a
 * string, and ReplaceRowsWith swaps the rebuilt rows in and corrects the counts; after that the
 * position lists are shifted and the views told. Lookups go through one remembered current row
 * before they ask the index, so code that frees rows must also reset that row. Edits are reported
 * to the attached views in turn, while the events of the lists go to a single view that
 * PointListsAt chooses.
 */
#include "editor/core/text/text_store.h"
#include "editor/core/base/quillopane_errors.h"
#include "editor/core/text/breakpoints.h"
#include "editor/core/text/quillopane_view.h"
#include "editor/core/text/range_marks.h"
#include "editor/core/text/undo_stack.h"
#include "platform/strutil.h"
#include <algorithm>
#include <cstring>

// ---- named bookmarks ----

size_t TCustomBookmarks::LowerBound(const std::string& name) const
{
    // names_ must stay sorted by CompareTextAscii, the comparison IndexOfName uses too; another
    // order or comparison in either place would make the binary search miss entries.
    auto it = std::lower_bound(names_.begin(), names_.end(), name,
                               [](const NameEntry& e, const std::string& n) { return CompareTextAscii(e.Name, n) < 0; });
    return size_t(it - names_.begin());
}

int TCustomBookmarks::IndexOfName(const std::string& name) const
{
    size_t i = LowerBound(name);
    if (i < names_.size() && CompareTextAscii(names_[i].Name, name) == 0)
        return int(i);
    return -1;
}

// Gives the first mark behind position, or null when there is none. Marks at the same position are
// passed over, so a new one goes behind its equals and the chain stays in ascending order.
TCustBookmark* TCustomBookmarks::PlaceFor(int32_t position) const
{
    TCustBookmark* cur = chain_.First();
    while (cur && cur->Position <= position)
        cur = cur->Next;
    return cur;
}

void TCustomBookmarks::Add(const std::string& name, int32_t position)
{
    int i = IndexOfName(name);
    if (i >= 0) {
        TCustBookmark* m = names_[size_t(i)].Mark;
        // The mark leaves the chain before PlaceFor looks for its new place, or it could be found
        // as its own neighbour: with marks at 5 and 10, moving the first to 3 would return that
        // very mark. The node itself is reused, so the pointer in names_ stays good.
        std::unique_ptr<TCustBookmark> own = chain_.Unlink(m);
        own->Position = position;
        chain_.InsertBefore(std::move(own), PlaceFor(position));
        return;
    }
    auto own = std::make_unique<TCustBookmark>();
    own->Name = name;
    own->Position = position;
    TCustBookmark* m = chain_.InsertBefore(std::move(own), PlaceFor(position));
    names_.insert(names_.begin() + std::ptrdiff_t(LowerBound(name)), NameEntry{name, m});
}

int32_t TCustomBookmarks::Find(const std::string& name) const
{
    int i = IndexOfName(name);
    return i < 0 ? -1 : names_[size_t(i)].Mark->Position;
}

void TCustomBookmarks::Clear()
{
    // The names are copied first because the handler is called only after chain and name list are
    // both empty; it then never sees a half-cleared list.
    std::vector<std::string> freed;
    for (const TCustBookmark* m = chain_.First(); m; m = m->Next)
        freed.push_back(m->Name);
    chain_.Clear();
    names_.clear();
    for (const std::string& name : freed)
        if (OnCustomBookmarkFree)
            OnCustomBookmarkFree(*this, name);
}

void TCustomBookmarks::TextInserted(int32_t count, int32_t position)
{
    // A mark exactly at the insert position moves along with the text behind it. All marks from
    // there on shift by the same count, so the chain needs no new sorting.
    for (TCustBookmark* m = chain_.First(); m; m = m->Next)
        if (m->Position >= position)
            m->Position += count;
}

void TCustomBookmarks::TextDeleted(int32_t count, int32_t position)
{
    TCustBookmark* m = chain_.First();
    while (m && m->Position < position)
        m = m->Next;
    while (m) {
        // Taken before the mark may be erased below.
        TCustBookmark* next = m->Next;
        int i = IndexOfName(m->Name);
        if (i < 0)
            break;
        // Deleting 3 characters at 10 removes a mark at 12, while one at 13 moves to 10. The end
        // of the deleted range does not belong to it.
        if (m->Position >= position + count) {
            m->Position -= count;
        } else {
            // Erase destroys the mark, so its name is copied for the handler, which hears of it
            // after both lists have let it go.
            std::string name = m->Name;
            chain_.Erase(m);
            names_.erase(names_.begin() + i);
            if (OnCustomBookmarkFree)
                OnCustomBookmarkFree(*this, name);
        }
        m = next;
    }
}

// ---- the store ----

TTextStore::TTextStore()
    : undoStack_(std::make_shared<TUndoStack>()),
      breakpoints_(std::make_unique<TQP_Breakpoints>(this)),
      codeBreak_(std::make_unique<TQP_CodeBreak>(this))
{
}

TTextStore::~TTextStore()
{
    // Nobody hears of what goes with the store.
    views_.clear();
    PointListsAt(nullptr);
    bookmarks_.OnCustomBookmarkFree = nullptr;
    if (markList_)
        markList_->OnFree = markList_->OnChange = nullptr;
    breakpoints_->OnFree = breakpoints_->OnStateChange = nullptr;
    codeBreak_->OnFree = codeBreak_->OnStateChange = nullptr;
    markList_.reset();
    breakpoints_.reset();
    codeBreak_.reset();
    FreeLineNodes(firstLine_);
}

// A null stack is replaced by a new empty one, so undoStack_ is not left null.
void TTextStore::SetUndoStack(std::shared_ptr<TUndoStack> stack)
{
    undoStack_ = stack ? std::move(stack) : std::make_shared<TUndoStack>();
}

void TTextStore::SetMarkList(std::unique_ptr<TObjectList> list)
{
    markList_ = std::move(list);
    PointListsAt(EventView());
}

// ReplaceAll drops the mark list, so it is made again on demand. The handlers live in the list
// object, and a new one has to be pointed at the event view again.
TObjectList& TTextStore::EnsureMarkList()
{
    if (!markList_) {
        markList_ = std::make_unique<TObjectList>();
        PointListsAt(EventView());
    }
    return *markList_;
}

// Columns count from 1, and 0 stands for no column: ReplaceRowsWith carries only non-zero columns
// through an edit.
void TTextStore::SetBookmarkColumn(int n, uint16_t column)
{
    if (n < 0 || n > 9)
        throw EQuillopane("Bookmark index range error");
    bookmarkColumns_[n] = column;
}

uint16_t TTextStore::GetBookmarkColumn(int n) const
{
    if (n < 0 || n > 9)
        throw EQuillopane("Bookmark index range error");
    return bookmarkColumns_[n];
}

// A numbered bookmark is held twice, as a bit in the row's Marks and as the row's start in
// bookmarkRowStarts_. The row is returned only when both agree; otherwise the result is empty.
TRowPosition TTextStore::BookmarkRow(int n) const
{
    if (n < 0 || n > 9)
        throw EQuillopane("Bookmark index range error");
    if (bookmarkRowStarts_[n] < 0)
        return {};
    const TRowPosition at = RowAt(bookmarkRowStarts_[n]);
    if (!at.Row || at.RowStart != bookmarkRowStarts_[n] || !(at.Row->Marks & (1u << n)))
        return {};
    return at;
}

// rowStart must be the exact start of row, since BookmarkRow refuses a position that falls inside
// a row.
void TTextStore::SetBookmarkBit(int n, TLineNode& row, int32_t rowStart)
{
    if (n < 0 || n > 9)
        throw EQuillopane("Bookmark index range error");
    row.Marks |= uint16_t(1u << n);
    bookmarkRowStarts_[n] = rowStart;
}

void TTextStore::ClearBookmarkBits(TLineNode& row)
{
    for (int n = 0; n < 10; ++n)
        if (row.Marks & (1u << n))
            bookmarkRowStarts_[n] = -1;
    row.Marks &= uint16_t(~lmBookmarks);
}

void TTextStore::NotifyViews(int32_t position, int32_t deleted, int32_t inserted)
{
    // A view may detach while it hears of the edit.
    const std::vector<TQuillopaneView*> views = views_;
    // The walk goes over the copy, and each view is looked up in views_ again before the call, so
    // one detached on the way is skipped. A view attached during the walk is not told of this
    // edit.
    for (TQuillopaneView* view : views)
        if (std::find(views_.begin(), views_.end(), view) != views_.end())
            view->StoreEdited(position, deleted, inserted);
}

// A negative delta means deleted text. DeleteText calls this before its rows are replaced,
// InsertText after.
void TTextStore::TextChanged(int32_t position, int32_t delta)
{
    breakpoints_->TextChanged(position, delta);
    codeBreak_->TextChanged(position, delta);
}

// The handlers capture the bare view pointer, so they must be pointed elsewhere before that view
// goes; DetachView does this when the view was the target. Null takes all handlers off.
void TTextStore::PointListsAt(TQuillopaneView* view)
{
    if (view) {
        bookmarks_.OnCustomBookmarkFree = [view](TCustomBookmarks&, const std::string& name) { view->CustomBookmarkFreed(name); };
        if (markList_) {
            markList_->OnFree = [view](TQP_Mark& m) { view->MarkFreed(m); };
            markList_->OnChange = [view](TQP_Mark& m) { view->MarkChanged(m); };
        }
        for (TQP_Breakpoints* list : {breakpoints_.get(), static_cast<TQP_Breakpoints*>(codeBreak_.get())}) {
            if (!list)
                continue;
            list->SetEditor(view);
            list->OnFree = [view](TQP_BreakpointData& b) { view->BreakpointFreed(b); };
            list->OnStateChange = [view](TQP_BreakpointData& b) { view->BreakpointStateChanged(b); };
        }
    } else {
        bookmarks_.OnCustomBookmarkFree = nullptr;
        if (markList_)
            markList_->OnFree = markList_->OnChange = nullptr;
        for (TQP_Breakpoints* list : {breakpoints_.get(), static_cast<TQP_Breakpoints*>(codeBreak_.get())}) {
            if (!list)
                continue;
            list->SetEditor(nullptr);
            list->OnFree = list->OnStateChange = nullptr;
        }
    }
}

void TTextStore::AttachView(TQuillopaneView* view)
{
    // Removing the view first keeps it in the list once when it is attached again; it then moves
    // to the back and takes over the list events.
    views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
    views_.push_back(view);
    PointListsAt(view);
}

void TTextStore::DetachView(TQuillopaneView* view)
{
    // Asked before the view is removed, because EventView may name another one afterwards.
    bool wasTarget = EventView() == view;
    views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
    if (wasTarget)
        PointListsAt(EventView());
}

// RowAt and RowByIndex trust these three values without checking them, so they must always
// describe the same row. The method is const because a lookup changes only this memory, not the
// text.
void TTextStore::SetCurrent(const TRowPosition& at) const
{
    currentLine_ = at.Row;
    currentStart_ = at.RowStart;
    currentIndex_ = at.RowIndex;
}

// Position is limited to the text, and the end of the text belongs to the last row: with rows of 3
// and 2 characters, position 3 gives the second row at its start and position 5 the same row at
// offset 2. Empty only when the store has no rows.
TRowPosition TTextStore::RowAt(int32_t position) const
{
    if (!firstLine_)
        return {};
    position = std::clamp(position, 0, textLength_);
    // Readers go row by row: the current row and the one after it are tried before the index.
    if (TLineNode* row = currentLine_) {
        if (position >= currentStart_ && (position < currentStart_ + row->Length || !row->Next))
            return {row, currentStart_, currentIndex_};
        TLineNode* next = row->Next;
        const int32_t nextStart = currentStart_ + row->Length;
        if (next && position >= nextStart && (position < nextStart + next->Length || !next->Next)) {
            SetCurrent({next, nextStart, currentIndex_ + 1});
            // SetCurrent has already moved currentIndex_ on to this row, so nothing is added here.
            return {next, nextStart, currentIndex_};
        }
    }
    const TRowPosition at = index_.RowAt(position);
    SetCurrent(at);
    return at;
}

TRowPosition TTextStore::RowByIndex(int32_t index) const
{
    if (!firstLine_ || index < 0 || index >= lineCount_)
        return {};
    if (currentLine_) {
        if (index == currentIndex_)
            return {currentLine_, currentStart_, currentIndex_};
        if (index == currentIndex_ + 1 && currentLine_->Next) {
            SetCurrent({currentLine_->Next, currentStart_ + currentLine_->Length, index});
            return {currentLine_, currentStart_, currentIndex_};
        }
    }
    const TRowPosition at = index_.RowByIndex(index);
    SetCurrent(at);
    return at;
}

int32_t TTextStore::RowStart(int32_t index) const
{
    TRowPosition at = RowByIndex(index);
    return at.Row ? at.RowStart : -1;
}

void TTextStore::ReplaceRows(TLineNode* first, TLineNode* last, int32_t firstStart, int32_t firstIndex,
                             std::string_view text, uint16_t firstMarks, const TEditShift& shift, std::string_view ends)
{
    ReplaceRowsWith(first, last, firstStart, firstIndex, BuildRows(text.data(), int32_t(text.size())),
                    int32_t(text.size()), firstMarks, shift, ends);
}

namespace {

// The old rows' line ends that an edit kept go in text order to the new rows' line ends that were not
// inserted, which the rows were rebuilt from: so each keeps the form it was read with. Inserted ones take
// ends in their order.
void CarryEndForms(TLineNode* first, TLineNode* after, int32_t firstStart, TLineNode* chain, int32_t position,
                   int32_t deleted, int32_t inserted, std::string_view ends)
{
    // to and toStart advance inside nextKept and keep their place between calls, so both chains
    // are walked once, side by side.
    TLineNode* to = chain;
    int32_t toStart = firstStart;
    size_t insertedEnds = 0;
    // The next new row with a line end that was there before the edit.
    const auto nextKept = [&]() -> TLineNode* {
        for (; to; toStart += to->Length, to = to->Next) {
            if (!to->EndsInCR())
                continue;
            const int32_t at = toStart + to->Length - 1;
            // With CR rows, inserting "x" and a CR at 1 into "a" CR gives line ends at 2 and 3.
            // The one at 2 lies in the inserted range 1 to 2 and takes ends[0]; the one at 3 is
            // the old one and keeps its form.
            if (at >= position && at < position + inserted) {
                to->SetEndForm(insertedEnds < ends.size() ? TLineBreak(ends[insertedEnds]) : TLineBreak::None);
                ++insertedEnds;
                continue;
            }
            TLineNode* kept = to;
            toStart += to->Length;
            to = to->Next;
            return kept;
        }
        return nullptr;
    };
    int32_t fromStart = firstStart;
    for (TLineNode* p = first; p && p != after; fromStart += p->Length, p = p->Next) {
        if (!p->EndsInCR())
            continue;
        const int32_t at = fromStart + p->Length - 1;
        // The line end went with the deleted text, so it hands its form to nobody.
        if (at >= position && at < position + deleted)
            continue;
        if (TLineNode* kept = nextKept())
            kept->SetEndForm(p->EndForm());
    }
    // New line ends left over, with no old one to match, get no special form.
    while (TLineNode* rest = nextKept())
        rest->SetEndForm(TLineBreak::None);
}

} // namespace

// Swaps the rows first to last, both included, for chain and takes the chain over. A null first
// and last put the chain into an empty store. firstStart and firstIndex must describe first, as
// the counts, the index and the current row are all corrected from them.
void TTextStore::ReplaceRowsWith(TLineNode* first, TLineNode* last, int32_t firstStart, int32_t firstIndex,
                                 TRowChain chain, int32_t chainLength, uint16_t firstMarks,
                                 const TEditShift& shift, std::string_view ends)
{
    TLineNode* before = first ? static_cast<TLineNode*>(first->Prev) : nullptr;
    TLineNode* after = last ? static_cast<TLineNode*>(last->Next) : nullptr;
    // Must come before the old rows are freed, since the forms are read from them.
    CarryEndForms(first, after, firstStart, chain.First, shift.Position, shift.Deleted, shift.Inserted, ends);
    TRowCounts old;
    uint16_t bookmarkBits = firstMarks & lmBookmarks;
    // Where the numbered bookmarks of the old rows stand after the edit; their columns are counted again
    // from the row that carries them afterwards, so a bookmark goes back to its character.
    int32_t moved[10];
    std::fill(std::begin(moved), std::end(moved), -1);
    for (TLineNode* p = first; p && p != after; p = p->Next) {
        if (const uint16_t bits = p->Marks & lmBookmarks)
            for (int n = 0; n < 10; ++n)
                if ((bits & (1u << n)) && bookmarkColumns_[n] != 0)
                    moved[n] = shift.Map(firstStart + old.Chars + bookmarkColumns_[n] - 1);
        old.Add(*p);
        bookmarkBits |= p->Marks & lmBookmarks;
    }
    // Cuts the old rows off from the rest, so that FreeLineNodes stops at last and does not run on
    // into rows that stay.
    if (last)
        last->Next = nullptr;
    FreeLineNodes(first);

    TRowCounts added;
    for (TLineNode* p = chain.First; p; p = p->Next) {
        p->Flags |= lfChanged | lfRepaint;
        added.Add(*p);
    }
    if (chain.First) {
        // The new first row takes over whether it continues the row before it, and gathers the
        // numbered bookmarks of all replaced rows.
        chain.First->Marks = uint16_t((firstMarks & lmContinuation) | bookmarkBits);
        chain.First->Prev = before;
        chain.Last->Next = after;
        if (before)
            before->Next = chain.First;
        else
            firstLine_ = chain.First;
        if (after)
            after->Prev = chain.Last;
        currentLine_ = chain.First;
        currentStart_ = firstStart;
        currentIndex_ = firstIndex;
    } else {
        // An empty chain means the rows vanish. The row behind takes their place, their start and
        // their index; without one the row before becomes the current row and carries the
        // bookmarks.
        if (before)
            before->Next = after;
        else
            firstLine_ = after;
        if (after) {
            after->Prev = before;
            // Bookmarks of rows that went move to the row that now stands in their place.
            after->Marks |= bookmarkBits;
            after->Flags |= lfChanged | lfRepaint;
            currentLine_ = after;
            currentStart_ = firstStart;
            currentIndex_ = firstIndex;
        } else if (before) {
            before->Marks |= bookmarkBits;
            before->Flags |= lfChanged | lfRepaint;
            currentLine_ = before;
            currentStart_ = firstStart - before->Length;
            currentIndex_ = firstIndex - 1;
        } else {
            // No row is left, so there is nothing to remember.
            currentLine_ = nullptr;
        }
    }
    // The start of the one row that now carries the bookmarks, chosen in the same order as above:
    // new row, row behind, row before.
    const int32_t carrierStart = chain.First || after ? firstStart : before ? firstStart - before->Length : 0;
    const bool carrier = chain.First || after || before;
    for (int n = 0; n < 10; ++n) {
        // If the bookmark's character now stands at 17 and the carrier starts at 10, the column is
        // 17 - 10 + 1 = 8. Columns are stored in 16 bits, hence the upper limit.
        if (moved[n] >= 0)
            bookmarkColumns_[n] = uint16_t(std::clamp(moved[n] - carrierStart + 1, 1, 65535));
        // The carriers of the replaced rows' bookmarks are one row now; those behind them moved along.
        int32_t& start = bookmarkRowStarts_[n];
        if (bookmarkBits & (1u << n))
            start = carrier ? carrierStart : -1;
        else if (start >= firstStart + old.Chars)
            start += chainLength - old.Chars;
    }
    // Runs after the relinking and is given the counts of the rows that went, which can no longer
    // be read from the freed nodes.
    index_.Replace(firstIndex, old, chain.First, added, after);
    lineCount_ += chain.Count - old.Rows;
    textLength_ += chainLength - old.Chars;
    // An edit only raises the longest length, even when the longest row has gone;
    // RecountMaxLineLength finds the true value by walking all rows.
    if (chain.MaxLength > maxLineLength_)
        maxLineLength_ = chain.MaxLength;
}

void TTextStore::RecountMaxLineLength()
{
    int32_t longest = 1;
    for (TLineNode* p = firstLine_; p; p = p->Next)
        longest = std::max(longest, p->Length);
    maxLineLength_ = longest;
}

// For rows cut anew with no edit of the text: positions are not shifted and views are not told.
// first must not be null, as its marks are read.
void TTextStore::RelayoutRows(TLineNode* first, TLineNode* last, int32_t firstStart, int32_t firstIndex,
                              TRowChain chain)
{
    int32_t length = 0;
    for (TLineNode* p = chain.First; p; p = p->Next)
        length += p->Length;
    ReplaceRowsWith(first, last, firstStart, firstIndex, chain, length, first->Marks, TEditShift{});
}

void TTextStore::InsertText(int32_t position, std::string_view text, std::string_view ends)
{
    if (text.empty())
        return;
    position = std::clamp(position, 0, textLength_);
    int32_t count = int32_t(text.size());
    if (!firstLine_) {
        ReplaceRows(nullptr, nullptr, 0, 0, text, 0, {position, 0, count}, ends);
    } else {
        TRowPosition at = RowAt(position);
        TLineNode* row = at.Row;
        int32_t offset = position - at.RowStart;
        // The whole row is rebuilt around the new text, because inserted line ends can split it
        // into several rows. The copy also outlives the old row, which ReplaceRows frees.
        std::string composite;
        composite.reserve(size_t(row->Length) + text.size());
        composite.append(row->Text, size_t(offset));
        composite.append(text);
        composite.append(row->Text + offset, size_t(row->Length - offset));
        ReplaceRows(row, row, at.RowStart, at.RowIndex, composite, row->Marks, {position, 0, count}, ends);
    }
    // Watch the order of arguments: bookmarks_ takes the count first, markList_ the position. Both
    // are plain integers, so a swap would compile.
    bookmarks_.TextInserted(count, position);
    if (markList_)
        markList_->TextInserted(position, count);
    TextChanged(position, count);
    NotifyViews(position, 0, count);
}

void TTextStore::DeleteText(int32_t position, int32_t count)
{
    // A start before the text is cut off together with its share of the count: -2 and 5 delete the
    // first 3 characters.
    if (position < 0) {
        count += position;
        position = 0;
    }
    if (position >= textLength_ || count <= 0)
        return;
    count = std::min(count, textLength_ - position);
    // Line markers decide against the rows as they were.
    TextChanged(position, -count);

    TRowPosition from = RowAt(position);
    // The row of the last deleted character, not of the one behind it, so a deletion that ends at
    // a row's end does not yet draw in the next row.
    TRowPosition to = RowAt(position + count - 1);
    TLineNode* last = to.Row;
    int32_t tail = position + count - to.RowStart;
    std::string composite;
    composite.append(from.Row->Text, size_t(position - from.RowStart));
    composite.append(last->Text + tail, size_t(last->Length - tail));
    // A line that lost its end runs on into the next row: rebuild that row with it.
    if ((composite.empty() || composite.back() != '\r') && last->Next) {
        // With rows "ab" CR and "cd" CR, deleting the first CR leaves "ab"; the second row is
        // added to give "abcd" CR. Without this the line would stay split in two rows.
        last = last->Next;
        composite.append(last->Text, size_t(last->Length));
    }
    ReplaceRows(from.Row, last, from.RowStart, from.RowIndex, composite, from.Row->Marks, {position, count, 0});

    bookmarks_.TextDeleted(count, position);
    if (markList_)
        markList_->TextDeleted(position, position + count);
    NotifyViews(position, count, 0);
}

// One character for each line end in the range, in text order, in the shape InsertText takes as
// ends.
std::string TTextStore::LineEndForms(int32_t position, int32_t count) const
{
    std::string forms;
    size_t named = 0;
    position = std::max(position, 0);
    const int32_t end = std::min(textLength_, position + std::max(count, 0));
    if (position >= end)
        return forms;
    TRowPosition at = RowAt(position);
    for (TLineNode* row = at.Row; row && at.RowStart < end; at.RowStart += row->Length, row = row->Next) {
        const int32_t cr = at.RowStart + row->Length - 1;
        if (!row->EndsInCR() || cr < position || cr >= end)
            continue;
        forms += char(row->EndForm());
        if (row->EndForm() != TLineBreak::None)
            named = forms.size();
    }
    // Trailing None entries are dropped, since CarryEndForms reads a missing entry as None. Forms
    // of None, LF, None shrink to two, and a range with no special form gives an empty string.
    forms.resize(named);
    return forms;
}

// Links the chain behind the last row and takes it over without rebuilding any row. The first new
// row keeps its marks, so it may continue the last one; only in an empty store are they cleared,
// as there is nothing to continue.
void TTextStore::AppendRows(TRowChain chain)
{
    if (!chain.First)
        return;
    int32_t length = 0;
    for (TLineNode* p = chain.First; p; p = p->Next)
        length += p->Length;
    const int32_t position = textLength_;
    if (TLineNode* last = lineCount_ > 0 ? index_.RowByIndex(lineCount_ - 1).Row : nullptr) {
        last->Next = chain.First;
        chain.First->Prev = last;
    } else {
        chain.First->Prev = nullptr;
        chain.First->Marks = 0;
        firstLine_ = currentLine_ = chain.First;
        currentStart_ = currentIndex_ = 0;
    }
    chain.Last->Next = nullptr;
    index_.Append(chain.First, chain.Count);
    lineCount_ += chain.Count;
    textLength_ += length;
    maxLineLength_ = std::max(maxLineLength_, chain.MaxLength);
    TextChanged(position, length);
    const std::vector<TQuillopaneView*> views = views_;
    // Views are told through StoreAppended here, not StoreEdited, with the same guard against
    // detaching as in NotifyViews.
    for (TQuillopaneView* view : views)
        if (std::find(views_.begin(), views_.end(), view) != views_.end())
            view->StoreAppended(position, length);
}

// Takes the chain over. The breakpoint lists hear of the deletion while the old rows still exist,
// and of the new text only once rows and counts are in place; the views are told last, with both
// lengths.
void TTextStore::ReplaceAll(TRowChain chain, int32_t chainLength, const std::function<void()>& tick)
{
    const int32_t oldLength = textLength_;
    if (textLength_ > 0)
        TextChanged(0, -textLength_);
    bookmarks_.Clear();
    markList_.reset();
    FreeLineNodes(firstLine_);
    // The remembered row was freed with the others, and RowAt would otherwise still try it first.
    firstLine_ = currentLine_ = nullptr;
    index_.Clear();
    lineCount_ = 0;
    textLength_ = 0;
    std::fill(std::begin(bookmarkColumns_), std::end(bookmarkColumns_), 0);
    std::fill(std::begin(bookmarkRowStarts_), std::end(bookmarkRowStarts_), -1);
    if (chain.First) {
        // A whole text: the rows are new (NewLineNode and the loader mark them changed) and one walk of
        // the index counts them.
        chain.First->Marks = 0;
        chain.First->Prev = nullptr;
        chain.Last->Next = nullptr;
        firstLine_ = currentLine_ = chain.First;
        currentStart_ = currentIndex_ = 0;
        index_.Build(chain.First, chain.Count, tick);
        lineCount_ = index_.RowCount();
        textLength_ = index_.TextLength();
        if (chain.MaxLength > maxLineLength_)
            maxLineLength_ = chain.MaxLength;
        TextChanged(0, chainLength);
    }
    NotifyViews(0, oldLength, chainLength);
}

void TTextStore::SetText(std::string_view text)
{
    ReplaceAll(BuildRows(text.data(), int32_t(text.size())), int32_t(text.size()));
}

void TTextStore::LoadRawText(std::string_view raw)
{
    TRowChain chain = BuildRowsFromRawText(raw);
    int32_t length = 0;
    // The stored length is summed from the rows because it can differ from raw.size(): a CR LF
    // pair is stored as a single CR.
    for (TLineNode* p = chain.First; p; p = p->Next)
        length += p->Length;
    ReplaceAll(chain, length);
}

int32_t TTextStore::TextStart() const
{
    // A row never ends inside a UTF-8 sequence, so a mark that begins the text lies in the first row.
    const TLineNode* first = firstLine_;
    // The three bytes are the UTF-8 byte order mark. The length is tested first so that the
    // comparison stays inside the row.
    return codePage_ == TCodePage::Utf8 && first && first->Length >= 3 &&
                   std::memcmp(first->Text, "\xEF\xBB\xBF", 3) == 0
               ? 3
               : 0;
}

std::string TTextStore::GetText() const
{
    std::string out;
    out.reserve(size_t(textLength_));
    for (TLineNode* p = firstLine_; p; p = p->Next)
        out.append(p->Text, size_t(p->Length));
    return out;
}

std::string TTextStore::GetText(int32_t position, int32_t count) const
{
    std::string out;
    // As in DeleteText, the part before the text is taken off the count: -2 and 5 return the first
    // 3 characters.
    if (position < 0) {
        count += position;
        position = 0;
    }
    if (count <= 0 || position >= textLength_)
        return out;
    count = std::min(count, textLength_ - position);
    TRowPosition at = RowAt(position);
    TLineNode* row = at.Row;
    int32_t offset = position - at.RowStart;
    while (row && int32_t(out.size()) < count) {
        int32_t n = std::min(row->Length - offset, count - int32_t(out.size()));
        out.append(row->Text + offset, size_t(n));
        row = row->Next;
        // Only the first row is entered in the middle; those after it are read from their start.
        offset = 0;
    }
    return out;
}
