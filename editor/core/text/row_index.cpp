#include "editor/core/text/row_index.h"
#include "editor/core/text/line_node.h"
#include <algorithm>

namespace {

size_t LowestBit(size_t i) { return i & (~i + 1); }

} // namespace

void TRowIndex::Clear()
{
    chunks_.clear();
    tree_.clear();
    topBit_ = 0;
    rows_ = 0;
    chars_ = 0;
}

void TRowIndex::CutBlocks(TLineNode* from, int32_t count, std::vector<TBlock>& out)
{
    // Rows spread evenly over the blocks, so that no block of a cut is much shorter than the others.
    const int32_t blocks = (count + kBlockRows - 1) / kBlockRows;
    TLineNode* row = from;
    for (int32_t k = 0; k < blocks && row; ++k) {
        const int32_t rows = count / blocks + (k < count % blocks ? 1 : 0);
        TBlock block{row, {}};
        for (; row && block.Count.Rows < rows; row = row->Next) {
            ++block.Count.Rows;
            block.Count.Chars += row->Length;
        }
        out.push_back(block);
    }
}

void TRowIndex::Build(TLineNode* first, int32_t rows)
{
    Clear();
    std::vector<TBlock> blocks;
    blocks.reserve(size_t(rows / kBlockRows + 1));
    CutBlocks(first, rows, blocks);
    for (size_t at = 0; at < blocks.size(); at += kChunkBlocks) {
        TChunk chunk;
        chunk.Blocks.assign(blocks.begin() + std::ptrdiff_t(at),
                            blocks.begin() + std::ptrdiff_t(std::min(blocks.size(), at + kChunkBlocks)));
        for (const TBlock& b : chunk.Blocks) {
            chunk.Count.Rows += b.Count.Rows;
            chunk.Count.Chars += b.Count.Chars;
        }
        rows_ += chunk.Count.Rows;
        chars_ += chunk.Count.Chars;
        chunks_.push_back(std::move(chunk));
    }
    RebuildTree();
}

void TRowIndex::RebuildTree()
{
    const size_t n = chunks_.size();
    tree_.assign(n + 1, TCounts());
    for (size_t i = 1; i <= n; ++i) {
        tree_[i].Rows += chunks_[i - 1].Count.Rows;
        tree_[i].Chars += chunks_[i - 1].Count.Chars;
        const size_t parent = i + LowestBit(i);
        if (parent <= n) {
            tree_[parent].Rows += tree_[i].Rows;
            tree_[parent].Chars += tree_[i].Chars;
        }
    }
    topBit_ = n ? 1 : 0;
    while (topBit_ * 2 <= n)
        topBit_ *= 2;
}

void TRowIndex::AddToTree(size_t chunk, int32_t rows, int32_t chars)
{
    for (size_t i = chunk + 1; i < tree_.size(); i += LowestBit(i)) {
        tree_[i].Rows += rows;
        tree_[i].Chars += chars;
    }
}

size_t TRowIndex::ChunkOfRow(int32_t index, TCounts& before) const
{
    size_t at = 0;
    before = TCounts();
    for (size_t step = topBit_; step > 0; step /= 2) {
        const size_t next = at + step;
        if (next < tree_.size() && before.Rows + tree_[next].Rows <= index) {
            at = next;
            before.Rows += tree_[next].Rows;
            before.Chars += tree_[next].Chars;
        }
    }
    if (at == chunks_.size()) {
        --at;
        before.Rows -= chunks_[at].Count.Rows;
        before.Chars -= chunks_[at].Count.Chars;
    }
    return at;
}

size_t TRowIndex::ChunkOfChar(int32_t position, TCounts& before) const
{
    size_t at = 0;
    before = TCounts();
    for (size_t step = topBit_; step > 0; step /= 2) {
        const size_t next = at + step;
        if (next < tree_.size() && before.Chars + tree_[next].Chars <= position) {
            at = next;
            before.Rows += tree_[next].Rows;
            before.Chars += tree_[next].Chars;
        }
    }
    if (at == chunks_.size()) {
        --at;
        before.Rows -= chunks_[at].Count.Rows;
        before.Chars -= chunks_[at].Count.Chars;
    }
    return at;
}

TRowIndex::TPlace TRowIndex::PlaceOfRow(int32_t index) const
{
    TPlace place;
    place.Chunk = ChunkOfRow(index, place.Before);
    const std::vector<TBlock>& blocks = chunks_[place.Chunk].Blocks;
    while (place.Block + 1 < blocks.size() && place.Before.Rows + blocks[place.Block].Count.Rows <= index) {
        place.Before.Rows += blocks[place.Block].Count.Rows;
        place.Before.Chars += blocks[place.Block].Count.Chars;
        ++place.Block;
    }
    return place;
}

TRowPosition TRowIndex::RowAt(int32_t position) const
{
    if (chunks_.empty())
        return {};
    position = std::clamp(position, 0, chars_);
    TCounts before;
    const std::vector<TBlock>& blocks = chunks_[ChunkOfChar(position, before)].Blocks;
    size_t b = 0;
    while (b + 1 < blocks.size() && before.Chars + blocks[b].Count.Chars <= position) {
        before.Rows += blocks[b].Count.Rows;
        before.Chars += blocks[b].Count.Chars;
        ++b;
    }
    TLineNode* row = blocks[b].First;
    int32_t start = before.Chars;
    int32_t index = before.Rows;
    for (int32_t k = 1; k < blocks[b].Count.Rows && position >= start + row->Length; ++k) {
        start += row->Length;
        row = row->Next;
        ++index;
    }
    return {row, start, index};
}

TRowPosition TRowIndex::RowByIndex(int32_t index) const
{
    if (index < 0 || index >= rows_)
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

void TRowIndex::Replace(int32_t index, int32_t oldRows, int32_t oldLength, TLineNode* first, int32_t newRows,
                        int32_t newLength, TLineNode* after)
{
    if (chunks_.empty()) {
        Build(newRows > 0 ? first : nullptr, newRows);
        return;
    }
    const int32_t addRows = newRows - oldRows;
    const int32_t addChars = newLength - oldLength;
    const TPlace place = PlaceOfRow(std::clamp(index, 0, rows_));
    TChunk& chunk = chunks_[place.Chunk];
    TBlock& block = chunk.Blocks[place.Block];
    const int32_t offset = index - place.Before.Rows;
    TLineNode* const runStart = offset > 0 ? block.First : newRows > 0 ? first : after;
    rows_ += addRows;
    chars_ += addChars;

    // The common edit: the old rows lie in one block, which keeps a sound size.
    const int32_t grown = block.Count.Rows + addRows;
    if (offset + oldRows <= block.Count.Rows && grown >= 1 && grown <= kMaxBlockRows) {
        block.First = runStart;
        block.Count.Rows = grown;
        block.Count.Chars += addChars;
        chunk.Count.Rows += addRows;
        chunk.Count.Chars += addChars;
        AddToTree(place.Chunk, addRows, addChars);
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
    while (c < chunks_.size() && (count == 0 || covered < offset + oldRows))
        takeBlock();
    if (c < chunks_.size() && covered - oldRows + newRows < kBlockRows)
        takeBlock();
    std::vector<TBlock> cut;
    CutBlocks(runStart, covered - oldRows + newRows, cut);
    ReplaceBlocks(place, count, cut);
}

void TRowIndex::ReplaceBlocks(const TPlace& place, size_t count, std::vector<TBlock>& cut)
{
    // The blocks go from the first chunk and on from the start of the chunks after it.
    size_t last = place.Chunk;
    {
        std::vector<TBlock>& blocks = chunks_[place.Chunk].Blocks;
        const size_t take = std::min(count, blocks.size() - place.Block);
        blocks.erase(blocks.begin() + std::ptrdiff_t(place.Block), blocks.begin() + std::ptrdiff_t(place.Block + take));
        blocks.insert(blocks.begin() + std::ptrdiff_t(place.Block), cut.begin(), cut.end());
        count -= take;
    }
    while (count > 0 && last + 1 < chunks_.size()) {
        std::vector<TBlock>& blocks = chunks_[++last].Blocks;
        const size_t take = std::min(count, blocks.size());
        blocks.erase(blocks.begin(), blocks.begin() + std::ptrdiff_t(take));
        count -= take;
    }
    // Counts of the touched chunks, then their sizes put right, from the last so indexes stay valid.
    std::vector<TCounts> old;
    for (size_t k = place.Chunk; k <= last; ++k) {
        old.push_back(chunks_[k].Count);
        TCounts& sum = chunks_[k].Count;
        sum = TCounts();
        for (const TBlock& bl : chunks_[k].Blocks) {
            sum.Rows += bl.Count.Rows;
            sum.Chars += bl.Count.Chars;
        }
    }
    bool reshaped = false;
    for (size_t k = last + 1; k-- > place.Chunk;)
        reshaped |= Rebalance(k);
    if (chunks_.empty()) {
        Clear();
        return;
    }
    if (reshaped) {
        RebuildTree();
        return;
    }
    for (size_t k = place.Chunk; k <= last; ++k)
        AddToTree(k, chunks_[k].Count.Rows - old[k - place.Chunk].Rows, chunks_[k].Count.Chars - old[k - place.Chunk].Chars);
}

bool TRowIndex::Rebalance(size_t at)
{
    TChunk& chunk = chunks_[at];
    const size_t n = chunk.Blocks.size();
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
            for (const TBlock& b : piece.Blocks) {
                piece.Count.Rows += b.Count.Rows;
                piece.Count.Chars += b.Count.Chars;
            }
            chunk.Count.Rows -= piece.Count.Rows;
            chunk.Count.Chars -= piece.Count.Chars;
            pieces.push_back(std::move(piece));
        }
        chunk.Blocks.resize(kChunkBlocks);
        chunks_.insert(chunks_.begin() + std::ptrdiff_t(at + 1), std::make_move_iterator(pieces.begin()),
                       std::make_move_iterator(pieces.end()));
        return true;
    }
    // A small chunk joins the one after it when both fit in one.
    if (n < kChunkBlocks / 4 && at + 1 < chunks_.size() && n + chunks_[at + 1].Blocks.size() <= kMaxChunkBlocks) {
        TChunk& next = chunks_[at + 1];
        next.Blocks.insert(next.Blocks.begin(), chunk.Blocks.begin(), chunk.Blocks.end());
        next.Count.Rows += chunk.Count.Rows;
        next.Count.Chars += chunk.Count.Chars;
        chunks_.erase(chunks_.begin() + std::ptrdiff_t(at));
        return true;
    }
    return false;
}
