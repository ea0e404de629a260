// The index beside a store's row chain: from a position or a row number to its row in O(log n).
//
// Rows are grouped in runs of a few dozen (blocks) that know their first row and their row, character and
// line-end counts; blocks are kept in chunks of up to a few hundred, and a Fenwick tree over the chunks gives
// the rows, characters and line ends before any chunk. A look-up descends the tree to its chunk, scans the chunk's blocks
// and walks the few rows of one block. An edit inside one block adjusts that block and one tree path; an
// edit that empties or overfills blocks re-cuts only the blocks it touched, and the tree is rebuilt only
// when chunks come or go. The chain itself is never walked beyond the rows an edit replaced and the blocks
// around them.
#pragma once
#include "editor/core/text/row_pool.h"
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct TLineNode;

// Where a character offset lies: its row, the row's start offset and the row's 0-based number.
struct TRowPosition {
    TLineNode* Row = nullptr;
    int32_t RowStart = 0;
    int32_t RowIndex = 0;
};

// What a run of rows holds: rows, characters, line ends (rows ending in CR; each starts the next logical
// line, so the line ends before a row number its line) and UTF-16 units (as Qt and scripts count the text).
struct TRowCounts {
    int32_t Rows = 0;
    int32_t Chars = 0;
    int32_t Ends = 0;
    int32_t Units = 0;

    TRowCounts& operator+=(const TRowCounts& o)
    {
        Rows += o.Rows;
        Chars += o.Chars;
        Ends += o.Ends;
        Units += o.Units;
        return *this;
    }
    TRowCounts& operator-=(const TRowCounts& o)
    {
        Rows -= o.Rows;
        Chars -= o.Chars;
        Ends -= o.Ends;
        Units -= o.Units;
        return *this;
    }
    // Counts row in.
    void Add(const TLineNode& row);
};

class TRowIndex {
public:
    // Indexes the chain from first (nil: an empty text), which holds rows rows; tick is told every 64k
    // rows (a large text takes a while).
    void Build(TLineNode* first, int32_t rows, const std::function<void()>& tick = {});
    void Clear();

    // The old rows from row index on gave way to the new rows starting at first, already linked into the
    // chain; after is the row behind them (nil at the end), which starts the replaced place when there are
    // no new rows.
    void Replace(int32_t index, const TRowCounts& old, TLineNode* first, const TRowCounts& added, TLineNode* after);
    // The rows rows from first on were linked behind the last row (a text still being read): they get blocks
    // and chunks of their own, in O(rows + log n) and no walk of what was there.
    void Append(TLineNode* first, int32_t rows);

    int32_t RowCount() const { return total_.Rows; }
    int32_t TextLength() const { return total_.Chars; }
    int32_t LineEndCount() const { return total_.Ends; }
    // The row holding position, clamped to 0..TextLength (the text end is in the last row); Row nil for an
    // empty text.
    TRowPosition RowAt(int32_t position) const;
    // Row nil when index is out of range.
    TRowPosition RowByIndex(int32_t index) const;
    // The 0-based logical line of row index (the line ends before it), clamped to the rows there are.
    int32_t LineOfRow(int32_t index) const;
    // The first row of 0-based logical line (the last row when the text has fewer lines); Row nil for an
    // empty text.
    TRowPosition FirstRowOfLine(int32_t line) const;
    // UTF-16 units of the text before position (clamped to the text), and the position before which the text
    // holds units units (a character the count ends inside taken whole; the text length past its end).
    int32_t UnitsBefore(int32_t position) const;
    int32_t PositionOfUnits(int32_t units) const;

private:
    using TCounts = TRowCounts;
    struct TBlock {
        TLineNode* First;
        TCounts Count;
    };
    using TBlockList = std::vector<TBlock, rowpool::TAllocator<TBlock>>;
    struct TChunk {
        TBlockList Blocks;
        TCounts Count;
    };
    // Where a row lies: chunk, block in it, and the rows and characters before that block.
    struct TPlace {
        size_t Chunk = 0;
        size_t Block = 0;
        TCounts Before;
    };

    static constexpr int32_t kBlockRows = 8;      // rows of a freshly cut block
    static constexpr int32_t kMaxBlockRows = 24;  // an edit in place may grow a block this far
    static constexpr size_t kChunkBlocks = 64;    // blocks of a freshly cut chunk
    static constexpr size_t kMaxChunkBlocks = 128;

    // The block holding unit value (0-based) of one count (a row, a character, a line end), with the
    // counts before it; the last block for what lies at or past the end.
    template <int32_t TCounts::*Field>
    TPlace PlaceOf(int32_t value) const;
    TPlace PlaceOfRow(int32_t index) const { return PlaceOf<&TCounts::Rows>(index); }

    // Blocks of count rows cut from the chain at from.
    static void CutBlocks(TLineNode* from, int32_t count, std::vector<TBlock>& out);
    // Replaces blocks [place.Block, place.Block + count) of the chunk (and on into later chunks) by cut.
    void ReplaceBlocks(const TPlace& place, size_t count, std::vector<TBlock>& cut);
    // Splits a chunk that grew too large and drops or merges one that shrank; true when chunks came or went.
    bool Rebalance(size_t chunk);
    void RebuildTree();
    // A new empty chunk at the end, with its node of the tree.
    void PushChunk();
    void AddToTree(size_t chunk, const TCounts& delta);

    std::vector<TChunk> chunks_;
    std::vector<TCounts> tree_; // Fenwick tree over the chunks, 1-based, the sums of each count side by side
    size_t topBit_ = 0;         // the highest power of two not above the chunk count
    TCounts total_;
};
