// The selection's invariants: whole characters of the page (UTF-8 sequences in UTF-8), inside the text.
#include "editor/control/selection_state.h"
#include "editor/core/text/text_store.h"
#include "platform/codepage.h"

int32_t TSelectionState::CharStartAtOrBefore(const TTextStore& store, int32_t offset)
{
    const int32_t length = store.TextLength();
    if (offset <= 0)
        return 0;
    // The end of the text counts as a character start, so it returns before the row lookup.
    if (offset >= length)
        return length;
    const TRowPosition at = store.RowAt(offset);
    const auto* text = reinterpret_cast<const unsigned char*>(static_cast<const char*>(at.Row->Text));
    // The scan sees one row's bytes only, so the offset becomes an index into the row and RowStart
    // is added back to the result.
    const int32_t i = offset - at.RowStart;
    return at.RowStart + int32_t(PageCharStart(store.CodePage(), text, 0, size_t(i), size_t(at.Row->Length)));
}

int32_t TSelectionState::NextCharPos(const TTextStore& store, int32_t offset)
{
    const int32_t length = store.TextLength();
    if (offset >= length)
        return length;
    // A negative offset moves to 0 without stepping over a character; in an empty text the check
    // above has already returned 0.
    if (offset < 0)
        return 0;
    const TRowPosition at = store.RowAt(offset);
    const int32_t i = offset - at.RowStart;
    const auto* text = reinterpret_cast<const unsigned char*>(static_cast<const char*>(at.Row->Text));
    return offset + PageCharLength(store.CodePage(), text + i, size_t(at.Row->Length - i));
}

int32_t TSelectionState::PrevCharPos(const TTextStore& store, int32_t offset)
{
    const int32_t start = store.TextStart();
    // One byte back may land inside a sequence, so the result is rounded down to that character's
    // start.
    return offset <= start ? start : CharStartAtOrBefore(store, std::min(offset, store.TextLength()) - 1);
}

void TSelectionState::Set(const TTextStore& store, int32_t anchor, int32_t caret)
{
    const int32_t length = store.TextLength();
    const int32_t start = store.TextStart();
    anchor_ = CharStartAtOrBefore(store, std::clamp(anchor, start, length));
    caret_ = CharStartAtOrBefore(store, std::clamp(caret, start, length));
}

void TSelectionState::Limit(const TTextStore& store)
{
    const int32_t length = store.TextLength();
    const int32_t start = store.TextStart();
    anchor_ = std::clamp(anchor_, start, length);
    caret_ = std::clamp(caret_, start, length);
}

void TSelectionState::Reset()
{
    anchor_ = caret_ = 0;
    beyondEnd_ = false;
    virtualColumn_ = 0;
    rememberedColumn_ = 0;
}

void TSelectionState::Follow(int32_t position, int32_t deleted, int32_t inserted)
{
    const auto follow = [&](int32_t offset, bool startOfSelection) {
        // An offset at the edit itself moves on only if it starts a non-empty selection.
        if (offset < position || (offset == position && !startOfSelection))
            return offset;
        // With 5..9 selected, inserting 3 at 5 gives 8..12. Replacing 3 by 2 at 5 gives 5..8: the
        // start lies within the deleted range and falls to position, while 9 becomes 9 - 3 + 2.
        return offset < position + deleted ? position : offset - deleted + inserted;
    };
    // Both flags are taken before anchor_ changes; for an empty selection both are false, so its
    // ends stay together.
    const bool anchorFirst = anchor_ < caret_;
    const bool caretFirst = caret_ < anchor_;
    anchor_ = follow(anchor_, anchorFirst);
    caret_ = follow(caret_, caretFirst);
    if (dropOffset_ >= 0)
        dropOffset_ = follow(dropOffset_, false);
}

void TSelectionState::SetBeyondEnd(bool on, int32_t virtualColumn)
{
    beyondEnd_ = on;
    virtualColumn_ = std::clamp(virtualColumn, 0, kMaxVirtualColumn);
}

void TSelectionState::SetDropOffset(const TTextStore& store, int32_t offset)
{
    dropOffset_ = offset < 0 ? -1 : std::min(offset, store.TextLength());
}
