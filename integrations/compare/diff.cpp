#include "diff.h"
#include "platform/codepage.h"
#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <zlib.h>

uint32_t LineHash(std::string_view line)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    while (!line.empty()) {
        const uInt part = uInt(std::min<size_t>(line.size(), UINT_MAX));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(line.data()), part);
        line.remove_prefix(part);
    }
    return uint32_t(crc);
}

std::vector<std::string_view> SplitDiffLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    lines.reserve(text.size() / 32 + 1);
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        const char* const stop = lf ? lf : end;
        bool crlf = false;
        while (const char* cr = static_cast<const char*>(std::memchr(p, '\r', size_t(stop - p)))) {
            lines.emplace_back(p, size_t(cr - p));
            p = cr + 1;
            if (p == lf) {
                crlf = true;
                break;
            }
        }
        if (crlf) {
            p = lf + 1;
            continue;
        }
        if (!lf) {
            if (p < end)
                lines.emplace_back(p, size_t(end - p));
            break;
        }
        lines.emplace_back(p, size_t(lf - p));
        p = lf + 1;
    }
    return lines;
}

std::vector<std::string_view> SplitUtf8Chars(std::string_view text)
{
    // At most one per byte: one allocation, not a copy at each doubling of a long row's.
    std::vector<std::string_view> chars;
    chars.reserve(text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();) {
        const size_t length = bytes[i] < 0x80 ? 1 : size_t(Utf8SequenceLength(bytes + i, text.size() - i));
        chars.push_back(text.substr(i, length));
        i += length;
    }
    return chars;
}

namespace {

// Numbers the distinct lines of both lists. By bytes, equal lines (hash and bytes) get the same number;
// otherwise lines of equal hash do.
class TLineNumbering {
public:
    TLineNumbering(size_t lineCount, bool byBytes) : byBytes_(byBytes)
    {
        size_t size = 16;
        while (size < lineCount * 2)
            size *= 2;
        slots_.assign(size, TSlot{0, -1});
        mask_ = size - 1;
        if (byBytes)
            texts_.reserve(lineCount);
    }

    int32_t Number(std::string_view line, uint32_t hash)
    {
        for (size_t at = hash & mask_;; at = (at + 1) & mask_) {
            TSlot& slot = slots_[at];
            if (slot.id < 0) {
                slot = {hash, count_++};
                if (byBytes_)
                    texts_.push_back(line);
                return slot.id;
            }
            if (slot.hash == hash && (!byBytes_ || texts_[size_t(slot.id)] == line))
                return slot.id;
        }
    }

    size_t Count() const { return size_t(count_); }

private:
    struct TSlot {
        uint32_t hash;
        int32_t id;
    };
    const bool byBytes_;
    std::vector<TSlot> slots_;
    size_t mask_;
    int32_t count_ = 0;
    std::vector<std::string_view> texts_;
};

// The work left to a comparison; spending past it ends the comparison by TOverBudget, and a raised stop
// flag by TStopped. Every search spends at least once a row or a diagonal step, so a stop is seen soon.
struct TOverBudget {};
struct TStopped {};
class TWorkBudget {
public:
    TWorkBudget(int64_t budget, const std::atomic<bool>* stop) : left_(budget > 0 ? budget : INT64_MAX), stop_(stop) {}
    void Spend(int64_t work)
    {
        left_ -= work;
        if (left_ < 0)
            throw TOverBudget();
        if (stop_ && stop_->load(std::memory_order_relaxed))
            throw TStopped();
    }

private:
    int64_t left_;
    const std::atomic<bool>* const stop_;
};

struct TBox {
    int32_t x0, x1, y0, y1;
};
struct TPoint {
    int32_t x, y;
};

// A point on a longest common path through a box from the bit-parallel counts of the longest common
// subsequence (Hyyro's row step) of its upper half against every prefix of its columns and of its lower
// half against every suffix. Costs rows times column words, however many the changes.
class TCountSplit {
public:
    TCountSplit(const std::vector<int32_t>& a, const std::vector<int32_t>& b, size_t symbols, TWorkBudget& budget)
        : a_(a), b_(b), symbols_(symbols), budget_(budget)
    {
    }

    static int64_t Cost(const TBox& box) { return int64_t(box.x1 - box.x0) * ((box.y1 - box.y0 + 63) / 64); }

    // The box has at least two rows; the point lies on its middle row.
    TPoint Split(const TBox& box)
    {
        Prepare();
        const int32_t middle = box.x0 + (box.x1 - box.x0) / 2, m = box.y1 - box.y0;
        Count(box, box.x0, middle, false, upper_);
        Count(box, middle, box.x1, true, lower_);
        int32_t best = 0;
        for (int32_t j = 1; j <= m; ++j)
            if (upper_[size_t(j)] + lower_[size_t(m - j)] > upper_[size_t(best)] + lower_[size_t(m - best)])
                best = j;
        return {middle, box.y0 + best};
    }

private:
    // Where each symbol stands in b, and for the frequent ones their places as bits, forward and reversed.
    void Prepare()
    {
        if (!start_.empty())
            return;
        start_.assign(symbols_ + 1, 0);
        for (int32_t id : b_)
            ++start_[size_t(id) + 1];
        for (size_t s = 0; s < symbols_; ++s)
            start_[s + 1] += start_[s];
        places_.resize(b_.size());
        std::vector<int32_t> next(start_.begin(), start_.end() - 1);
        for (size_t y = 0; y < b_.size(); ++y)
            places_[size_t(next[size_t(b_[y])]++)] = int32_t(y);
        // Beyond this many places a symbol's mask is cut from its bits; the bits of all such symbols take
        // at most some 16 MB.
        const int64_t n = int64_t(b_.size());
        const int64_t frequent = std::max<int64_t>(64, n * n / (int64_t(1) << 26));
        const size_t words = size_t(n / 64 + 2);
        dense_.assign(symbols_, -1);
        for (size_t s = 0; s < symbols_; ++s) {
            if (start_[s + 1] - start_[s] < frequent)
                continue;
            dense_[s] = int32_t(bits_.size() / (2 * words));
            bits_.resize(bits_.size() + 2 * words, 0);
            uint64_t* forward = &bits_[bits_.size() - 2 * words];
            uint64_t* reversed = forward + words;
            for (int32_t i = start_[s]; i < start_[s + 1]; ++i) {
                const int64_t y = places_[size_t(i)], q = n - 1 - y;
                forward[y / 64] |= uint64_t(1) << (y % 64);
                reversed[q / 64] |= uint64_t(1) << (q % 64);
            }
        }
        words_ = words;
    }

    // counts[j]: the longest common subsequence of rows [from, to) with the first j columns of the box
    // (backward: with its last j columns).
    void Count(const TBox& box, int32_t from, int32_t to, bool backward, std::vector<int32_t>& counts)
    {
        const int32_t m = box.y1 - box.y0;
        const size_t words = size_t(m + 63) / 64;
        rows_.assign(words, ~uint64_t(0));
        match_.assign(words, 0);
        for (int32_t i = from; i < to; ++i) {
            const int32_t x = backward ? to - 1 - (i - from) : i;
            budget_.Spend(int64_t(words));
            LoadMatches(a_[size_t(x)], box, backward, true);
            AdvanceRow(words);
            LoadMatches(a_[size_t(x)], box, backward, false);
        }
        counts.resize(size_t(m) + 1);
        counts[0] = 0;
        for (int32_t j = 0; j < m; ++j)
            counts[size_t(j) + 1] = counts[size_t(j)] + int32_t(((rows_[size_t(j) / 64] >> (j % 64)) & 1) == 0);
    }

    // The columns of the box that hold symbol, as bits of match_ (set, or cleared again).
    void LoadMatches(int32_t symbol, const TBox& box, bool backward, bool set)
    {
        const size_t words = size_t(box.y1 - box.y0 + 63) / 64;
        if (const int32_t slot = dense_[size_t(symbol)]; slot >= 0) {
            // Bit q of the reversed bits stands for b[n - 1 - q].
            const uint64_t* bits = &bits_[(size_t(slot) * 2 + (backward ? 1 : 0)) * words_];
            if (set)
                CutBits(bits, backward ? int64_t(b_.size()) - box.y1 : box.y0, words);
            else
                std::fill(match_.begin(), match_.begin() + ptrdiff_t(words), 0);
            return;
        }
        const auto first = places_.begin() + start_[size_t(symbol)];
        const auto last = places_.begin() + start_[size_t(symbol) + 1];
        for (auto it = std::lower_bound(first, last, box.y0); it != last && *it < box.y1; ++it) {
            const int32_t j = backward ? box.y1 - 1 - *it : *it - box.y0;
            if (set)
                match_[size_t(j) / 64] |= uint64_t(1) << (j % 64);
            else
                match_[size_t(j) / 64] = 0;
        }
    }

    // match_ = the bits from offset on; bits past the box only reach columns beyond it.
    void CutBits(const uint64_t* bits, int64_t offset, size_t words)
    {
        const size_t first = size_t(offset / 64);
        const unsigned shift = unsigned(offset % 64);
        for (size_t w = 0; w < words; ++w) {
            const uint64_t low = bits[first + w];
            match_[w] = shift == 0 ? low : (low >> shift) | (bits[first + w + 1] << (64 - shift));
        }
    }

    // Zero bits of rows_ mark the columns at which the count grows; one more row of a adds its matches.
    void AdvanceRow(size_t words)
    {
        uint64_t carry = 0;
        for (size_t w = 0; w < words; ++w) {
            const uint64_t v = rows_[w], u = v & match_[w];
            const uint64_t sum = v + u, total = sum + carry;
            carry = uint64_t(sum < v) | uint64_t(total < sum);
            rows_[w] = total | (v & ~match_[w]);
        }
    }

    const std::vector<int32_t>& a_;
    const std::vector<int32_t>& b_;
    const size_t symbols_;
    TWorkBudget& budget_;
    std::vector<int32_t> start_, places_, dense_;
    std::vector<uint64_t> bits_;
    size_t words_ = 0;
    std::vector<uint64_t> rows_, match_;
    std::vector<int32_t> upper_, lower_;
};

// Myers' difference in linear space: a longest common subsequence of a and b found by splitting each box
// at a point of a shortest path, its middle snake. A box whose search along the diagonals grows dear (many
// changes) is split by the bit-parallel count instead, which finds a point of a shortest path too.
class TMiddleSnakeSearch {
public:
    TMiddleSnakeSearch(const std::vector<int32_t>& a, const std::vector<int32_t>& b, size_t symbols, int32_t effort,
                       TWorkBudget& budget)
        : a_(a), b_(b), effort_(effort), offset_(int64_t(b.size()) + 1),
          forward_(new int32_t[a.size() + b.size() + 3]), backward_(new int32_t[a.size() + b.size() + 3]),
          counts_(a, b, symbols, budget), budget_(budget)
    {
    }

    // matchOfA[x] = the y that a[x] pairs with, or -1.
    void Run(std::vector<int32_t>& matchOfA)
    {
        matchOfA.assign(a_.size(), -1);
        std::vector<TBox> work{{0, int32_t(a_.size()), 0, int32_t(b_.size())}};
        while (!work.empty()) {
            TBox box = work.back();
            work.pop_back();
            for (; box.x0 < box.x1 && box.y0 < box.y1 && a_[size_t(box.x0)] == b_[size_t(box.y0)]; ++box.x0, ++box.y0)
                matchOfA[size_t(box.x0)] = box.y0;
            for (; box.x0 < box.x1 && box.y0 < box.y1 && a_[size_t(box.x1 - 1)] == b_[size_t(box.y1 - 1)];
                 --box.x1, --box.y1)
                matchOfA[size_t(box.x1 - 1)] = box.y1 - 1;
            if (box.x0 == box.x1 || box.y0 == box.y1)
                continue;
            if (box.x1 - box.x0 == 1 || box.y1 - box.y0 == 1) {
                PairOne(box, matchOfA);
                continue;
            }
            const auto [x, y] = Split(box);
            work.push_back({box.x0, x, box.y0, y});
            work.push_back({x, box.x1, y, box.y1});
        }
    }

private:
    // One row or one column: at most one pair, any equal line will do.
    void PairOne(const TBox& box, std::vector<int32_t>& matchOfA) const
    {
        for (int32_t x = box.x0; x < box.x1; ++x)
            for (int32_t y = box.y0; y < box.y1; ++y)
                if (a_[size_t(x)] == b_[size_t(y)]) {
                    matchOfA[size_t(x)] = y;
                    return;
                }
    }

    TPoint Split(const TBox& box)
    {
        const int64_t allowed = int64_t(effort_) * std::max<int64_t>(TCountSplit::Cost(box), kLeastEffort);
        TPoint point{box.x0, box.y0};
        // A point at a corner would give the box back again.
        if (effort_ <= 0 || !MiddleSnake(box, allowed, point) || (point.x == box.x0 && point.y == box.y0) ||
            (point.x == box.x1 && point.y == box.y1))
            point = counts_.Split(box);
        return point;
    }

    // Furthest x reached on diagonal k = x - y, forward (largest) and backward (smallest).
    int32_t& F(int32_t k) { return forward_[size_t(k + offset_)]; }
    int32_t& B(int32_t k) { return backward_[size_t(k + offset_)]; }

    // False when the search took more than allowed steps (diagonals visited and lines compared).
    bool MiddleSnake(const TBox& box, int64_t allowed, TPoint& point)
    {
        const int32_t kMin = box.x0 - box.y1, kMax = box.x1 - box.y0;
        const int32_t kForward = box.x0 - box.y0, kBackward = box.x1 - box.y1;
        const bool odd = ((kForward - kBackward) & 1) != 0;
        int32_t fLo = kForward, fHi = kForward, bLo = kBackward, bHi = kBackward;
        F(kForward) = box.x0;
        B(kBackward) = box.x1;
        int64_t steps = 0, spent = 0;
        for (;;) {
            // Each side widens by one diagonal at both ends, or narrows where the box stops it; the
            // diagonal just outside reads as unreachable.
            if (fLo > kMin)
                F(--fLo - 1) = -1;
            else
                ++fLo;
            if (fHi < kMax)
                F(++fHi + 1) = -1;
            else
                --fHi;
            for (int32_t k = fHi; k >= fLo; k -= 2) {
                const int32_t fromLeft = F(k - 1), fromAbove = F(k + 1);
                int32_t x = fromLeft >= fromAbove ? fromLeft + 1 : fromAbove;
                int32_t y = x - k;
                const int32_t start = x;
                while (x < box.x1 && y < box.y1 && a_[size_t(x)] == b_[size_t(y)])
                    ++x, ++y;
                steps += 1 + (x - start);
                F(k) = x;
                if (odd && bLo <= k && k <= bHi && B(k) <= x) {
                    point = {x, y};
                    return true;
                }
            }
            if (bLo > kMin)
                B(--bLo - 1) = INT32_MAX;
            else
                ++bLo;
            if (bHi < kMax)
                B(++bHi + 1) = INT32_MAX;
            else
                --bHi;
            for (int32_t k = bHi; k >= bLo; k -= 2) {
                const int32_t fromLeft = B(k - 1), fromBelow = B(k + 1);
                int32_t x = fromLeft < fromBelow ? fromLeft : fromBelow - 1;
                int32_t y = x - k;
                const int32_t start = x;
                while (x > box.x0 && y > box.y0 && a_[size_t(x - 1)] == b_[size_t(y - 1)])
                    --x, --y;
                steps += 1 + (start - x);
                B(k) = x;
                if (!odd && fLo <= k && k <= fHi && x <= F(k)) {
                    point = {x, y};
                    return true;
                }
            }
            budget_.Spend(steps - spent);
            spent = steps;
            if (steps > allowed)
                return false;
        }
    }

    // Small boxes always go along the diagonals.
    static constexpr int64_t kLeastEffort = 1 << 14;

    const std::vector<int32_t>& a_;
    const std::vector<int32_t>& b_;
    const int32_t effort_;
    const int64_t offset_;
    // Left uninitialised: a search writes each diagonal, or the unreachable mark beside its range, before
    // reading it, and a narrow search of a long pair touches few of their pages.
    std::unique_ptr<int32_t[]> forward_, backward_;
    TCountSplit counts_;
    TWorkBudget& budget_;
};

// The unpaired lines between two pairs: a change of as many as both sides have, then the rest.
void AddGap(std::vector<TDiffChange>& changes, int32_t left, int32_t leftEnd, int32_t right, int32_t rightEnd)
{
    const int32_t deleted = leftEnd - left, added = rightEnd - right;
    const int32_t changed = std::min(deleted, added);
    if (changed > 0)
        changes.push_back({dkChange, left, right, changed});
    if (deleted > changed)
        changes.push_back({dkDelete, left + changed, right + changed, deleted - changed});
    if (added > changed)
        changes.push_back({dkAdd, left + changed, right + changed, added - changed});
}

// The pairs of a longest common subsequence: pairOfLeft[i] is the right line that left line i pairs
// with, or -1.
void PairLines(std::span<const std::string_view> left, std::span<const std::string_view> right,
               const std::vector<uint32_t>& leftHashes, const std::vector<uint32_t>& rightHashes, bool byBytes,
               int32_t effort, TWorkBudget& budget, std::vector<int32_t>& pairOfLeft)
{
    TLineNumbering numbering(left.size() + right.size(), byBytes);
    std::vector<int32_t> leftIds(left.size()), rightIds(right.size());
    for (size_t i = 0; i < left.size(); ++i)
        leftIds[i] = numbering.Number(left[i], leftHashes[i]);
    for (size_t j = 0; j < right.size(); ++j)
        rightIds[j] = numbering.Number(right[j], rightHashes[j]);

    // Lines found on one side only can pair with nothing: the search runs without them.
    std::vector<uint8_t> sides(numbering.Count(), 0);
    for (int32_t id : leftIds)
        sides[size_t(id)] |= 1;
    for (int32_t id : rightIds)
        sides[size_t(id)] |= 2;
    std::vector<int32_t> a, b, aAt, bAt;
    a.reserve(left.size()), aAt.reserve(left.size()), b.reserve(right.size()), bAt.reserve(right.size());
    for (size_t i = 0; i < leftIds.size(); ++i) {
        if (sides[size_t(leftIds[i])] == 3)
            a.push_back(leftIds[i]), aAt.push_back(int32_t(i));
    }
    for (size_t j = 0; j < rightIds.size(); ++j) {
        if (sides[size_t(rightIds[j])] == 3)
            b.push_back(rightIds[j]), bAt.push_back(int32_t(j));
    }

    TMiddleSnakeSearch search(a, b, numbering.Count(), effort, budget);
    std::vector<int32_t> matchOfA;
    search.Run(matchOfA);
    pairOfLeft.assign(left.size(), -1);
    for (size_t x = 0; x < a.size(); ++x) {
        if (matchOfA[x] >= 0)
            pairOfLeft[size_t(aAt[x])] = bAt[size_t(matchOfA[x])];
    }
}

bool PairsAreEqual(std::span<const std::string_view> left, std::span<const std::string_view> right,
                   const std::vector<int32_t>& pairOfLeft)
{
    for (size_t i = 0; i < left.size(); ++i) {
        if (pairOfLeft[i] >= 0 && left[i] != right[size_t(pairOfLeft[i])])
            return false;
    }
    return true;
}

std::vector<uint32_t> LineHashes(std::span<const std::string_view> lines)
{
    std::vector<uint32_t> hashes(lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        hashes[i] = LineHash(lines[i]);
    return hashes;
}

} // namespace

void TDiff::Clear()
{
    changes_.clear();
    declined_ = false;
    stopped_ = false;
}

namespace {
constexpr int64_t kWorkPerLine = 8;
}

bool TDiff::Execute(std::span<const std::string_view> left, std::span<const std::string_view> right)
{
    Clear();
    if (left.size() + right.size() > size_t(INT32_MAX / 2))
        return false;
    std::vector<int32_t> pairOfLeft;
    TWorkBudget budget(Budget, Stop);
    try {
        // Hashing and numbering the lines and laying out the search, as dear a line as some steps of it.
        budget.Spend(kWorkPerLine * int64_t(left.size() + right.size()));
        const std::vector<uint32_t> leftHashes = LineHashes(left), rightHashes = LineHashes(right);
        // Pairing by hash alone spares a look at the bytes of every line; the pairs are checked in order
        // afterwards, and only lines that share a hash without being equal need the search again by bytes.
        PairLines(left, right, leftHashes, rightHashes, false, DiagonalEffort, budget, pairOfLeft);
        if (!PairsAreEqual(left, right, pairOfLeft))
            PairLines(left, right, leftHashes, rightHashes, true, DiagonalEffort, budget, pairOfLeft);
    } catch (const TOverBudget&) {
        declined_ = true;
        return false;
    } catch (const TStopped&) {
        stopped_ = true;
        return false;
    }

    int32_t r = 0, l = 0;
    for (size_t i = 0; i < left.size(); ++i) {
        if (pairOfLeft[i] < 0)
            continue;
        AddGap(changes_, l, int32_t(i), r, pairOfLeft[i]);
        l = int32_t(i) + 1;
        r = pairOfLeft[i] + 1;
    }
    AddGap(changes_, l, int32_t(left.size()), r, int32_t(right.size()));
    return true;
}
