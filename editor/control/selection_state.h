// The editor's selection: anchor and caret, the beyond-end caret, the remembered column and the drop offset.
#pragma once
#include <algorithm>
#include <cstdint>

class TTextStore;

// Both ends always stand at the start of a whole UTF-8 sequence inside the text they were set for; the virtual
// column stays within a row's possible length.
class TSelectionState {
public:
    static constexpr int32_t kMaxVirtualColumn = 2047;

    int32_t Anchor() const { return anchor_; }
    int32_t Caret() const { return caret_; }
    int32_t Start() const { return std::min(anchor_, caret_); }
    int32_t End() const { return std::max(anchor_, caret_); }
    bool Empty() const { return anchor_ == caret_; }
    // Whether another pair covers the same range, whichever end the caret is at.
    bool SameRange(int32_t anchor, int32_t caret) const
    {
        return std::min(anchor, caret) == Start() && std::max(anchor, caret) == End();
    }

    // The ends limited to the text and moved back to the start of the sequence they fall in.
    void Set(const TTextStore& store, int32_t anchor, int32_t caret);
    void Collapse(const TTextStore& store, int32_t at) { Set(store, at, at); }
    // Only limited to the text's length: the text just changed under the selection as a whole.
    void Limit(const TTextStore& store);
    // Anchor and caret at 0 and every caret mode off, for a new text.
    void Reset();
    // Another editor of the text edited it: text inserted where a selection starts goes before it, text
    // inserted at a caret or where a selection ends stays behind it.
    void Follow(int32_t position, int32_t deleted, int32_t inserted);

    bool BeyondEnd() const { return beyondEnd_; }
    int32_t VirtualColumn() const { return virtualColumn_; }
    void SetBeyondEnd(bool on, int32_t virtualColumn);
    void SetBeyondEnd(bool on) { beyondEnd_ = on; }
    // The column the caret shows at, kept while it moves inside rows.
    void SetVirtualColumn(int32_t column) { virtualColumn_ = std::max(0, column); }

    // The display column vertical moves keep, and whether the next placement is such a move.
    int32_t RememberedColumn() const { return rememberedColumn_; }
    void SetRememberedColumn(int32_t column) { rememberedColumn_ = column; }
    bool VerticalMovePending() const { return verticalMovePending_; }
    void SetVerticalMovePending(bool on) { verticalMovePending_ = on; }

    // Where dragged data would drop; -1 while nothing is dragged over the editor.
    int32_t DropOffset() const { return dropOffset_; }
    void SetDropOffset(const TTextStore& store, int32_t offset);
    void ClearDropOffset() { dropOffset_ = -1; }

    // Offsets that step over whole UTF-8 sequences of a text, never into one.
    static int32_t CharStartAtOrBefore(const TTextStore& store, int32_t offset);
    static int32_t NextCharPos(const TTextStore& store, int32_t offset);
    static int32_t PrevCharPos(const TTextStore& store, int32_t offset);

private:
    int32_t anchor_ = 0;
    int32_t caret_ = 0;
    bool beyondEnd_ = false;
    int32_t virtualColumn_ = 0;
    int32_t rememberedColumn_ = 0;
    bool verticalMovePending_ = false;
    int32_t dropOffset_ = -1;
};
