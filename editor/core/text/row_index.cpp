/*
 * Finds rows of a long linked chain by character offset, row number, line number or UTF-16 units
 * without walking the whole chain. Rows are grouped into blocks that hold their first row and
 * summed counts, blocks into chunks, and a Fenwick tree holds sums over the chunks. A lookup goes
 * down the tree to a chunk, along its blocks, then along the rows of one block. Build and Append
 * index fresh rows; Replace follows an edit and needs the exact counts that left and came, since
 * later lookups rest on those sums.
 */
#include "editor/core/text/row_index.h"
#include "editor/core/text/line_node.h"
#include "platform/codepage.h"
#include <algorithm>

namespace {

// Isolates the lowest set bit: 12 (binary 1100) gives 4. For a tree node it is the number of
// chunks the node sums.
size_t LowestBit(size_t i) { return i & (~i + 1); }

// Rows spread evenly over the blocks, so that no block of a cut is much shorter than the others: block k
// of blocks holds this many of count rows.
int32_t RowsOfBlock(int32_t k, int32_t blocks, int32_t count)
{
    // 10 rows in 3 blocks give 4, 3 and 3.
    return count / blocks + (k < count % blocks ? 1 : 0);
}

// A block of the next rows rows (fewer at the chain's end); row moves on past them.
template <class TBlock>
TBlock CutBlock(TLineNode*& row, int32_t rows)
{
    TBlock block{row, {}};
    for (; row && block.Count.Rows < rows; row = row->Next)
        block.Count.Add(*row);
    return block;
}

// A row without the layout flag is ASCII throughout: one unit a byte.
int32_t RowUnits(const TLineNode& row)
{
    return row.Flags & lfHasTab ? int32_t(Utf16Units(row.View())) : row.Length;
}

} // namespace

void TRowCounts::Add(const TLineNode& row)
{
    ++Rows;
    Chars += row.Length;
    // Only rows with a CR count, so a line cut into several rows counts once.
    Ends += row.EndsInCR() ? 1 : 0;
    Units += RowUnits(row);
}

void TRowIndex::Clear()
{
    chunks_.clear();
    tree_.clear();
    topBit_ = 0;
    total_ = TCounts();
}

void TRowIndex::CutBlocks(TLineNode* from, int32_t count, std::vector<TBlock>& out)
{
    // Rounded up, so no block gets more than kBlockRows rows; a count of 0 cuts nothing.
    const int32_t blocks = (count + kBlockRows - 1) / kBlockRows;
    TLineNode* row = from;
    for (int32_t k = 0; k < blocks && row; ++k)
        out.push_back(CutBlock<TBlock>(row, RowsOfBlock(k, blocks, count)));
}

void TRowIndex::Build(TLineNode* first, int32_t rows, const std::function<void()>& tick)
{
    Clear();
    // Blocks go straight into their chunks: a large text needs no list of all its blocks in between.
    const int32_t blocks = (rows + kBlockRows - 1) / kBlockRows;
    chunks_.reserve(size_t(blocks) / kChunkBlocks + 1);
    TLineNode* row = first;
    for (int32_t k = 0; k < blocks && row; ++k) {
        // About once per 65536 rows, and not before the first block.
        if (tick && k % (65536 / kBlockRows) == 0 && k > 0)
            tick();
        if (size_t(k) % kChunkBlocks == 0) {
            chunks_.emplace_back();
            chunks_.back().Blocks.reserve(kChunkBlocks);
        }
        TChunk& chunk = chunks_.back();
        chunk.Blocks.push_back(CutBlock<TBlock>(row, RowsOfBlock(k, blocks, rows)));
        chunk.Count += chunk.Blocks.back().Count;
    }
    for (const TChunk& chunk : chunks_)
        total_ += chunk.Count;
    RebuildTree();
}

// Fills the tree in one pass. Node i, counted from 1, sums the LowestBit(i) chunks that end with
// chunk i - 1. When the loop reaches a node, the smaller nodes have already added their share, so
// it can pass a finished sum to its parent: node 6 sums chunks 4 and 5 and adds itself to node 8.
void TRowIndex::RebuildTree()
{
    const size_t n = chunks_.size();
    tree_.assign(n + 1, TCounts());
    for (size_t i = 1; i <= n; ++i) {
        tree_[i] += chunks_[i - 1].Count;
        const size_t parent = i + LowestBit(i);
        if (parent <= n)
            tree_[parent] += tree_[i];
    }
    // The highest power of two not above n, where PlaceOf starts its descent: 5 chunks give 4.
    topBit_ = n ? 1 : 0;
    while (topBit_ * 2 <= n)
        topBit_ *= 2;
}

void TRowIndex::PushChunk()
{
    chunks_.emplace_back();
    chunks_.back().Blocks.reserve(kChunkBlocks);
    // Node n of the tree sums chunks (n - lowest bit, n]: the new chunk is empty, so the nodes below it.
    const size_t n = chunks_.size();
    TCounts sum;
    // For n = 8 this adds nodes 7, 6 and 4, which together cover the seven older chunks.
    for (size_t j = n - 1; j > n - LowestBit(n); j -= LowestBit(j))
        sum += tree_[j];
    tree_.push_back(sum);
    if (topBit_ == 0)
        topBit_ = 1;
    while (topBit_ * 2 <= n)
        topBit_ *= 2;
}

// The new rows must already be linked to each other and follow the last indexed row. They get
// blocks of their own, so existing blocks stay as they are. delta gathers what the current last
// chunk gains, for one tree update per chunk.
void TRowIndex::Append(TLineNode* first, int32_t rows)
{
    if (!first || rows <= 0)
        return;
    if (chunks_.empty()) {
        Build(first, rows);
        return;
    }
    const int32_t blocks = (rows + kBlockRows - 1) / kBlockRows;
    TLineNode* row = first;
    TCounts delta;
    for (int32_t k = 0; k < blocks && row; ++k) {
        if (chunks_.back().Blocks.size() >= kChunkBlocks) {
            // The tree must have this chunk's gain before PushChunk, which sums the new node from
            // the existing ones.
            AddToTree(chunks_.size() - 1, delta);
            delta = TCounts();
            PushChunk();
        }
        TChunk& chunk = chunks_.back();
        chunk.Blocks.push_back(CutBlock<TBlock>(row, RowsOfBlock(k, blocks, rows)));
        const TCounts& count = chunk.Blocks.back().Count;
        chunk.Count += count;
        total_ += count;
        delta += count;
    }
    AddToTree(chunks_.size() - 1, delta);
}

void TRowIndex::AddToTree(size_t chunk, const TCounts& delta)
{
    // Visits just the nodes that include this chunk: chunk 4 updates nodes 5, 6, 8 and so on, as
    // far as the tree goes.
    for (size_t i = chunk + 1; i < tree_.size(); i += LowestBit(i))
        tree_[i] += delta;
}

// Finds the last block with no more than value of Field before it, so a value on a boundary
// belongs to the later block. There must be at least one chunk, and no chunk may be empty.
template <int32_t TRowCounts::*Field>
TRowIndex::TPlace TRowIndex::PlaceOf(int32_t value) const
{
    // Down the tree to the chunk, then along its blocks.
    TPlace place;
    // With 5 chunks of 100 characters and value 250, step 4 would reach 400 and is refused, step 2
    // reaches 200 and is taken, and step 1 would reach 300 and is refused: chunk 2, with 200
    // before it.
    for (size_t step = topBit_; step > 0; step /= 2) {
        const size_t next = place.Chunk + step;
        if (next < tree_.size() && place.Before.*Field + tree_[next].*Field <= value) {
            place.Chunk = next;
            place.Before += tree_[next];
        }
    }
    // A value at or past the total passes every chunk; the last one takes it.
    if (place.Chunk == chunks_.size()) {
        --place.Chunk;
        place.Before -= chunks_[place.Chunk].Count;
    }
    const TBlockList& blocks = chunks_[place.Chunk].Blocks;
    while (place.Block + 1 < blocks.size() && place.Before.*Field + blocks[place.Block].Count.*Field <= value) {
        place.Before += blocks[place.Block].Count;
        ++place.Block;
    }
    return place;
}

TRowPosition TRowIndex::RowAt(int32_t position) const
{
    if (chunks_.empty())
        return {};
    position = std::clamp(position, 0, total_.Chars);
    const TPlace place = PlaceOf<&TCounts::Chars>(position);
    const TBlock& block = chunks_[place.Chunk].Blocks[place.Block];
    TLineNode* row = block.First;
    int32_t start = place.Before.Chars;
    int32_t index = place.Before.Rows;
    // Stops at the block's last row, so the end of the text belongs to the last row. In a text of
    // two rows with 5 and 3 characters, position 5 starts the second and position 8 still lies in
    // it.
    for (int32_t k = 1; k < block.Count.Rows && position >= start + row->Length; ++k) {
        start += row->Length;
        row = row->Next;
        ++index;
    }
    return {row, start, index};
}

TRowPosition TRowIndex::RowByIndex(int32_t index) const
{
    if (index < 0 || index >= total_.Rows)
        return {};
    const TPlace place = PlaceOfRow(index);
    TLineNode* row = chunks_[place.Chunk].Blocks[place.Block].First;
    int32_t start = place.Before.Chars;
    for (int32_t at = place.Before.Rows; at < index; ++at) {
        start += row->Length;
        row = row->Next;
    }
    return {row, start, index};
}

// A row's line is the number of CRs before it, so the rows of one long line share a number.
int32_t TRowIndex::LineOfRow(int32_t index) const
{
    if (chunks_.empty() || index <= 0)
        return 0;
    if (index >= total_.Rows)
        return total_.Ends;
    const TPlace place = PlaceOfRow(index);
    int32_t line = place.Before.Ends;
    TLineNode* row = chunks_[place.Chunk].Blocks[place.Block].First;
    for (int32_t at = place.Before.Rows; at < index; ++at, row = row->Next)
        line += row->EndsInCR() ? 1 : 0;
    return line;
}

TRowPosition TRowIndex::FirstRowOfLine(int32_t line) const
{
    if (chunks_.empty())
        return {};
    if (line <= 0)
        return RowByIndex(0);
    if (line > total_.Ends)
        return RowByIndex(total_.Rows - 1);
    // The row after the one ending the line before.
    const TPlace place = PlaceOf<&TCounts::Ends>(line - 1);
    TLineNode* row = chunks_[place.Chunk].Blocks[place.Block].First;
    int32_t start = place.Before.Chars;
    int32_t index = place.Before.Rows;
    // ends goes up just at rows with a CR, because && skips the rest. The loop has no null test:
    // the check against total_.Ends above ensures that this CR exists.
    for (int32_t ends = place.Before.Ends; !(row->EndsInCR() && ++ends == line); row = row->Next, ++index)
        start += row->Length;
    // The text ends with this CR, so its row stands in for the empty line behind it.
    if (!row->Next)
        return {row, start, index};
    return {row->Next, start + row->Length, index + 1};
}

// Adds up whole rows from the block's start to the row that holds the position, then counts units
// only in that row's text before it.
int32_t TRowIndex::UnitsBefore(int32_t position) const
{
    const TRowPosition at = RowAt(position);
    if (!at.Row)
        return 0;
    const TPlace place = PlaceOfRow(at.RowIndex);
    int32_t units = place.Before.Units;
    for (TLineNode* row = chunks_[place.Chunk].Blocks[place.Block].First; row != at.Row; row = row->Next)
        units += RowUnits(*row);
    const int32_t inRow = std::clamp(position, 0, total_.Chars) - at.RowStart;
    return units + int32_t(Utf16Units(std::string_view(at.Row->Text, size_t(inRow))));
}

// The way back from UnitsBefore: whole rows are passed by their units while their bytes add up in
// start, and only the row reached has its text converted.
int32_t TRowIndex::PositionOfUnits(int32_t units) const
{
    if (chunks_.empty() || units <= 0)
        return 0;
    if (units >= total_.Units)
        return total_.Chars;
    const TPlace place = PlaceOf<&TCounts::Units>(units);
    const TBlock& block = chunks_[place.Chunk].Blocks[place.Block];
    TLineNode* row = block.First;
    int32_t start = place.Before.Chars;
    int32_t before = place.Before.Units;
    for (int32_t k = 1; k < block.Count.Rows && units >= before + RowUnits(*row); ++k) {
        start += row->Length;
        before += RowUnits(*row);
        row = row->Next;
    }
    return start + int32_t(Utf8BytesForUtf16Units(row->View(), units - before));
}

void TRowIndex::Replace(int32_t index, const TCounts& old, TLineNode* first, const TCounts& added, TLineNode* after)
{
    if (chunks_.empty()) {
        Build(added.Rows > 0 ? first : nullptr, added.Rows);
        return;
    }
    TCounts delta = added;
    delta -= old;
    const TPlace place = PlaceOfRow(std::clamp(index, 0, total_.Rows));
    TChunk& chunk = chunks_[place.Chunk];
    TBlock& block = chunk.Blocks[place.Block];
    const int32_t offset = index - place.Before.Rows;
    // With offset 0 the block's first row is among those replaced or pushed back, so its stored
    // pointer must give way to the first new row, or to after when none came.
    TLineNode* const runStart = offset > 0 ? block.First : added.Rows > 0 ? first : after;
    total_ += delta;

    // The common edit: the old rows lie in one block, which keeps a sound size.
    const int32_t grown = block.Count.Rows + delta.Rows;
    // For example, 3 rows at offset 40 of a 100-row block replaced by 5 leave 102 rows, and only
    // counts change if that is within kMaxBlockRows.
    if (offset + old.Rows <= block.Count.Rows && grown >= 1 && grown <= kMaxBlockRows) {
        block.First = runStart;
        block.Count += delta;
        chunk.Count += delta;
        AddToTree(place.Chunk, delta);
        return;
    }

    // Else the blocks the old rows ran through are cut anew with what now stands in their place; a short run
    // takes the block after it in, so that blocks don't dwindle to single rows.
    int32_t covered = 0;
    size_t count = 0;
    size_t c = place.Chunk;
    size_t b = place.Block;
    auto takeBlock = [&] {
        covered += chunks_[c].Blocks[b].Count.Rows;
        ++count;
        if (++b == chunks_[c].Blocks.size()) {
            ++c;
            b = 0;
        }
    };
    // At least one block is taken, even for a pure insertion. With offset 90 in a block of 100 and
    // 30 old rows, 120 rows must be covered, so the next block is taken too.
    while (c < chunks_.size() && (count == 0 || covered < offset + old.Rows))
        takeBlock();
    if (c < chunks_.size() && covered - old.Rows + added.Rows < kBlockRows)
        takeBlock();
    std::vector<TBlock> cut;
    // Covers the kept rows on both sides of the change as well as the new ones.
    CutBlocks(runStart, covered - old.Rows + added.Rows, cut);
    ReplaceBlocks(place, count, cut);
}

// Swaps count blocks, from place onwards, for those in cut, then repairs chunk counts, chunk sizes
// and the tree. The new blocks all go into the first chunk, which may overfill it until Rebalance.
void TRowIndex::ReplaceBlocks(const TPlace& place, size_t count, std::vector<TBlock>& cut)
{
    // The blocks go from the first chunk and on from the start of the chunks after it.
    size_t last = place.Chunk;
    {
        TBlockList& blocks = chunks_[place.Chunk].Blocks;
        const size_t take = std::min(count, blocks.size() - place.Block);
        blocks.erase(blocks.begin() + std::ptrdiff_t(place.Block), blocks.begin() + std::ptrdiff_t(place.Block + take));
        blocks.insert(blocks.begin() + std::ptrdiff_t(place.Block), cut.begin(), cut.end());
        count -= take;
    }
    while (count > 0 && last + 1 < chunks_.size()) {
        TBlockList& blocks = chunks_[++last].Blocks;
        const size_t take = std::min(count, blocks.size());
        blocks.erase(blocks.begin(), blocks.begin() + std::ptrdiff_t(take));
        count -= take;
    }
    // Counts of the touched chunks, then their sizes put right, from the last so indexes stay valid.
    std::vector<TCounts> old;
    for (size_t k = place.Chunk; k <= last; ++k) {
        // The tree still holds these counts; the difference to the new ones is added to it below.
        old.push_back(chunks_[k].Count);
        TCounts& sum = chunks_[k].Count;
        sum = TCounts();
        for (const TBlock& bl : chunks_[k].Blocks)
            sum += bl.Count;
    }
    bool reshaped = false;
    // Runs from last down to place.Chunk, and |= still calls Rebalance once an earlier call has
    // returned true.
    for (size_t k = last + 1; k-- > place.Chunk;)
        reshaped |= Rebalance(k);
    if (chunks_.empty()) {
        Clear();
        return;
    }
    // Chunks were added or removed, so later ones have new numbers and single deltas would reach
    // the wrong nodes.
    if (reshaped) {
        RebuildTree();
        return;
    }
    for (size_t k = place.Chunk; k <= last; ++k) {
        TCounts delta = chunks_[k].Count;
        delta -= old[k - place.Chunk];
        AddToTree(k, delta);
    }
}

// Returns true when the list of chunks changed, after which the tree must be rebuilt. It touches
// only this chunk and positions after it.
bool TRowIndex::Rebalance(size_t at)
{
    TChunk& chunk = chunks_[at];
    const size_t n = chunk.Blocks.size();
    // PlaceOf reads a block of the chunk it lands in, so an empty chunk may not stay.
    if (n == 0) {
        chunks_.erase(chunks_.begin() + std::ptrdiff_t(at));
        return true;
    }
    if (n > kMaxChunkBlocks) {
        // Cut into chunks of the fresh size, the rest staying in this one.
        std::vector<TChunk> pieces;
        for (size_t from = kChunkBlocks; from < n; from += kChunkBlocks) {
            TChunk piece;
            piece.Blocks.assign(chunk.Blocks.begin() + std::ptrdiff_t(from),
                                chunk.Blocks.begin() + std::ptrdiff_t(std::min(n, from + kChunkBlocks)));
            for (const TBlock& b : piece.Blocks)
                piece.Count += b.Count;
            chunk.Count -= piece.Count;
            pieces.push_back(std::move(piece));
        }
        // Done before the insert, which can move the chunks and leave the reference chunk
        // dangling.
        chunk.Blocks.resize(kChunkBlocks);
        chunks_.insert(chunks_.begin() + std::ptrdiff_t(at + 1), std::make_move_iterator(pieces.begin()),
                       std::make_move_iterator(pieces.end()));
        return true;
    }
    // A small chunk joins the one after it when both fit in one.
    if (n < kChunkBlocks / 4 && at + 1 < chunks_.size() && n + chunks_[at + 1].Blocks.size() <= kMaxChunkBlocks) {
        TChunk& next = chunks_[at + 1];
        // Put in front, since these rows come before those of the next chunk.
        next.Blocks.insert(next.Blocks.begin(), chunk.Blocks.begin(), chunk.Blocks.end());
        next.Count += chunk.Count;
        chunks_.erase(chunks_.begin() + std::ptrdiff_t(at));
        return true;
    }
    return false;
}
