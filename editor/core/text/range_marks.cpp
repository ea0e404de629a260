/*
 * Keeps marks on character ranges in a doubly linked chain sorted by start, and moves them along
 * as the text is edited. Searches stop at the first mark that can matter, which works just while
 * that order holds, so Add and Relocate look for the right link before InsertBefore puts a mark
 * there. Text edits shift the starts without changing their order, so marks are then changed in
 * place and reported through OnChange or OnFree.
 */
#include "editor/core/text/range_marks.h"
#include <algorithm>

// Goes from the last mark to the first, so OnFree gets a mark whose Prev is still alive.
TObjectList::~TObjectList()
{
    TQP_Mark* last = first_;
    while (last && last->Next)
        last = last->Next;
    while (last) {
        TQP_Mark* prev = last->Prev;
        if (OnFree)
            OnFree(*last);
        delete last;
        last = prev;
    }
}

int TObjectList::Count() const
{
    int n = 0;
    for (TQP_Mark* m = first_; m; m = m->Next)
        ++n;
    return n;
}

void TObjectList::Unlink(TQP_Mark* mark)
{
    if (mark->Prev)
        mark->Prev->Next = mark->Next;
    else
        first_ = mark->Next;
    if (mark->Next)
        mark->Next->Prev = mark->Prev;
    mark->Prev = mark->Next = nullptr;
}

void TObjectList::InsertBefore(TQP_Mark* mark, TQP_Mark* before)
{
    if (!before) {
        TQP_Mark* last = first_;
        while (last && last->Next)
            last = last->Next;
        mark->Prev = last;
        mark->Next = nullptr;
        if (last)
            last->Next = mark;
        else
            first_ = mark;
        return;
    }
    mark->Next = before;
    mark->Prev = before->Prev;
    if (before->Prev)
        before->Prev->Next = mark;
    else
        first_ = mark;
    before->Prev = mark;
}

// Null means an empty list. The fallback to the last mark may lie wholly before the range, so
// callers must test what they get.
TQP_Mark* TObjectList::Find(int32_t start, int32_t end) const
{
    TQP_Mark* last = nullptr;
    for (TQP_Mark* m = first_; m; m = m->Next) {
        if ((m->Start < end && m->End > start) || m->Start >= start)
            return m;
        last = m;
    }
    return last;
}

// Touching ends count here, unlike in Find: a mark from 5 to 10 is accepted for start 10 if Find
// hands it over. The mark is set even when the answer is false.
bool TObjectList::FindMark(int32_t start, int32_t count, TQP_Mark*& mark) const
{
    mark = Find(start, start + count);
    if (!mark)
        return false;
    return (start >= mark->Start && start <= mark->End) || (mark->Start >= start && mark->Start <= start + count);
}

TQP_Mark* TObjectList::NextMarkInRange(int32_t start, int32_t end, TQP_Mark* mark) const
{
    TQP_Mark* m = mark ? mark->Next : Find(start, end);
    for (; m; m = m->Next) {
        if (start >= m->Start && start < m->End)
            return m;
        if (m->Start >= start && m->Start < end)
            return m;
        if (m->Start >= end)
            return nullptr;
    }
    return nullptr;
}

TQP_Mark* TObjectList::Add(int32_t start, int32_t count, int32_t data)
{
    auto* mark = new TQP_Mark;
    // A negative count reaches backwards: start 10 with count -3 gives 7 to 10.
    mark->Start = std::min(start, start + count);
    mark->End = std::max(start, start + count);
    mark->Data = data;
    TQP_Mark* found = Find(mark->Start, mark->End);
    if (!found) {
        first_ = mark;
    } else if (mark->Start < found->Start) {
        InsertBefore(mark, found);
    } else {
        // After the found mark, and after any later one that starts no later, so the chain stays sorted
        // when a long mark overlaps shorter ones behind it.
        TQP_Mark* after = found;
        while (after->Next && after->Next->Start <= mark->Start)
            after = after->Next;
        InsertBefore(mark, after->Next);
    }
    return mark;
}

// The mark leaves the chain first, so the search cannot pick it as its own neighbour. It lands
// behind marks with the same start, as in Add.
void TObjectList::Relocate(TQP_Mark* mark, int32_t start, int32_t end)
{
    Unlink(mark);
    TQP_Mark* before = first_;
    while (before && before->Start <= start)
        before = before->Next;
    InsertBefore(mark, before);
    mark->Start = start;
    mark->End = end;
}

// A start moved past the end swaps the two: 5 to 10 with position 12 becomes 10 to 12.
void TObjectList::SetMarkStart(TQP_Mark* mark, int32_t position)
{
    Relocate(mark, std::min(position, mark->End), std::max(position, mark->End));
}

void TObjectList::SetMarkEnd(TQP_Mark* mark, int32_t position)
{
    Relocate(mark, std::min(mark->Start, position), std::max(mark->Start, position));
}

// Text put in at a mark's start pushes it along, text at its end widens it: 3 characters turn 5 to
// 10 into 8 to 13 at position 5, and into 5 to 13 at position 10.
void TObjectList::TextInserted(int32_t position, int32_t count)
{
    for (TQP_Mark* m = first_; m; m = m->Next) {
        if (m->Start >= position) {
            m->Start += count;
            m->End += count;
        } else if (position <= m->End) {
            m->End += count;
        } else {
            continue;
        }
        if (OnChange)
            OnChange(*m);
    }
}

void TObjectList::Drop(TQP_Mark* mark)
{
    Unlink(mark);
    if (OnFree)
        OnFree(*mark);
    delete mark;
}

void TObjectList::TextDeleted(int32_t a, int32_t b)
{
    TQP_Mark* m = first_;
    while (m) {
        // Read now, since Drop frees the mark.
        TQP_Mark* next = m->Next;
        if (m->End >= a) {
            int32_t length = m->End - m->Start;
            int32_t overlap = std::min(m->End, b) - std::max(m->Start, a);
            int32_t newLength = length;
            bool drop = false;
            // The mark loses no characters; an empty mark goes if it stands in the deleted range,
            // while one at b stays.
            if (overlap <= 0) {
                if (length == 0 && m->Start >= a && m->Start < b)
                    drop = true;
            } else if (overlap < length) {
                newLength = length - overlap;
            } else {
                drop = true;
            }
            if (drop) {
                Drop(m);
            } else {
                // The start moves back by the deleted characters before it. For a mark from 5 to
                // 10, deleting 3 to 7 overlaps by 2, so 3 characters stay and the mark becomes 3
                // to 6.
                int32_t newStart = m->Start <= a ? m->Start : m->Start - std::min(m->Start - a, b - a);
                int32_t newEnd = newStart + newLength;
                if (newStart != m->Start || newEnd != m->End) {
                    m->Start = newStart;
                    m->End = newEnd;
                    if (OnChange)
                        OnChange(*m);
                }
            }
        }
        m = next;
    }
}
