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
    std::vector<std::string_view> chars;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();) {
        const size_t length = size_t(Utf8SequenceLength(bytes + i, text.size() - i));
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

// Myers' difference in linear space: the longest common subsequence of a and b found by splitting at
// middle snakes. Past the budget a search stops early and splits at its furthest point.
class TMiddleSnakeSearch {
public:
    TMiddleSnakeSearch(const std::vector<int32_t>& a, const std::vector<int32_t>& b, int64_t budget)
        : a_(a), b_(b), budget_(budget), offset_(int64_t(b.size()) + 1),
          forward_(new int32_t[a.size() + b.size() + 3]), backward_(new int32_t[a.size() + b.size() + 3])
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
            const auto [x, y] = Split(box);
            // A split at a corner would repeat the box; leave its lines unpaired instead.
            if ((x == box.x0 && y == box.y0) || (x == box.x1 && y == box.y1))
                continue;
            work.push_back({box.x0, x, box.y0, y});
            work.push_back({x, box.x1, y, box.y1});
        }
    }

    bool Minimal() const { return !quick_; }

private:
    struct TBox {
        int32_t x0, x1, y0, y1;
    };
    struct TPoint {
        int32_t x, y;
    };

    // Furthest x reached on diagonal k = x - y, forward (largest) and backward (smallest).
    int32_t& F(int32_t k) { return forward_[size_t(k + offset_)]; }
    int32_t& B(int32_t k) { return backward_[size_t(k + offset_)]; }

    TPoint Split(const TBox& box)
    {
        const int32_t kMin = box.x0 - box.y1, kMax = box.x1 - box.y0;
        const int32_t kForward = box.x0 - box.y0, kBackward = box.x1 - box.y1;
        const bool odd = ((kForward - kBackward) & 1) != 0;
        int32_t fLo = kForward, fHi = kForward, bLo = kBackward, bHi = kBackward;
        F(kForward) = box.x0;
        B(kBackward) = box.x1;
        for (int32_t cost = 1;; ++cost) {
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
                steps_ += 1 + (x - start);
                F(k) = x;
                if (odd && bLo <= k && k <= bHi && B(k) <= x)
                    return {x, y};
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
                steps_ += 1 + (start - x);
                B(k) = x;
                if (!odd && fLo <= k && k <= fHi && x <= F(k))
                    return {x, y};
            }
            if (steps_ > budget_)
                quick_ = true;
            if (quick_ && cost >= kQuickCost)
                return FurthestPoint(box, fLo, fHi, bLo, bHi);
        }
    }

    // The point either search has brought furthest from its own corner.
    TPoint FurthestPoint(const TBox& box, int32_t fLo, int32_t fHi, int32_t bLo, int32_t bHi)
    {
        TPoint best{box.x0, box.y0};
        int64_t bestProgress = -1;
        for (int32_t k = fHi; k >= fLo; k -= 2) {
            const int32_t x = std::min(F(k), box.x1), y = x - k;
            const int64_t progress = int64_t(x) + y - box.x0 - box.y0;
            if (y >= box.y0 && y <= box.y1 && progress > bestProgress)
                best = {x, y}, bestProgress = progress;
        }
        for (int32_t k = bHi; k >= bLo; k -= 2) {
            const int32_t x = std::max(B(k), box.x0), y = x - k;
            const int64_t progress = int64_t(box.x1) + box.y1 - x - y;
            if (y >= box.y0 && y <= box.y1 && progress > bestProgress)
                best = {x, y}, bestProgress = progress;
        }
        return best;
    }

    // Rounds a search may take once the budget is spent.
    static constexpr int32_t kQuickCost = 64;

    const std::vector<int32_t>& a_;
    const std::vector<int32_t>& b_;
    const int64_t budget_;
    const int64_t offset_;
    // Left uninitialised: a search writes each diagonal, or the unreachable mark beside its range, before
    // reading it, and a narrow search of a long pair touches few of their pages.
    std::unique_ptr<int32_t[]> forward_, backward_;
    int64_t steps_ = 0;
    bool quick_ = false;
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
// with, or -1. Returns whether the search stayed within the budget.
bool PairLines(std::span<const std::string_view> left, std::span<const std::string_view> right,
               const std::vector<uint32_t>& leftHashes, const std::vector<uint32_t>& rightHashes, bool byBytes,
               int64_t budget, std::vector<int32_t>& pairOfLeft)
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

    TMiddleSnakeSearch search(a, b, budget);
    std::vector<int32_t> matchOfA;
    search.Run(matchOfA);
    pairOfLeft.assign(left.size(), -1);
    for (size_t x = 0; x < a.size(); ++x) {
        if (matchOfA[x] >= 0)
            pairOfLeft[size_t(aAt[x])] = bAt[size_t(matchOfA[x])];
    }
    return search.Minimal();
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
    minimal_ = true;
}

bool TDiff::Execute(std::span<const std::string_view> left, std::span<const std::string_view> right)
{
    Clear();
    if (left.size() + right.size() > size_t(INT32_MAX / 2))
        return false;
    const std::vector<uint32_t> leftHashes = LineHashes(left), rightHashes = LineHashes(right);
    // Pairing by hash alone spares a look at the bytes of every line; the pairs are checked in order
    // afterwards, and only lines that share a hash without being equal need the search again by bytes.
    std::vector<int32_t> pairOfLeft;
    minimal_ = PairLines(left, right, leftHashes, rightHashes, false, StepBudget, pairOfLeft);
    if (!PairsAreEqual(left, right, pairOfLeft))
        minimal_ = PairLines(left, right, leftHashes, rightHashes, true, StepBudget, pairOfLeft);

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
