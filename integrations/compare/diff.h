// The line difference of the compare window: the fewest deleted and added lines between two lists.
#pragma once
#include <atomic>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

enum TDiffKind { dkAdd, dkDelete, dkChange };

// Positions count from 0. Add: the Count right lines at Right are missing on the left before Left.
// Delete: the Count left lines at Left are missing on the right before Right. Change: Count left lines
// at Left stand where as many different right lines at Right stand. Between changes lines pair one to one.
struct TDiffChange {
    TDiffKind Kind;
    int32_t Left;
    int32_t Right;
    int32_t Count;
    bool operator==(const TDiffChange&) const = default;
};

// CRC-32 of IEEE 802.3 over the bytes; an empty line gives 0.
uint32_t LineHash(std::string_view line);

// The lines of a text, ended by CR LF, LF or CR; a final line end starts no empty line.
std::vector<std::string_view> SplitDiffLines(std::string_view text);
// The characters of a text for the character view: one UTF-8 sequence each, any other byte alone.
std::vector<std::string_view> SplitUtf8Chars(std::string_view text);

// The work the character view of a row pair may take on the window's thread (some 40 ms here); a pair
// that needs more goes to a worker thread with the larger budget (some 0.8 s here, so that the view is in
// within about a second), and past that too shows as one change.
constexpr int64_t kCharViewBudget = 4'000'000;
constexpr int64_t kCharViewWorkerBudget = 20 * kCharViewBudget;

class TDiff {
public:
    // Compares two lists; lines are the same when their hashes and their bytes are. The change list always
    // has the fewest deleted and added lines. False only for lists too long to number.
    // False too when the work went past Budget.
    bool Execute(std::span<const std::string_view> left, std::span<const std::string_view> right);
    void Clear();

    const std::vector<TDiffChange>& Changes() const { return changes_; }
    int ChangeCount() const { return int(changes_.size()); }

    // How long the search along the diagonals may work on one part of the lists, in multiples of what
    // counting that part bit-parallel costs, before the part is split by the count instead (0: always by
    // the count). Few changes are found fastest along the diagonals, many by the count; either way the
    // result is the same number of changed lines.
    int32_t DiagonalEffort = 1;
    // The work Execute may do, in lines stepped along the diagonals and words counted, and some for each
    // line of the lists (0: no limit); past it Execute gives up, with Declined true and no changes.
    int64_t Budget = 0;
    bool Declined() const { return declined_; }
    // Raised from another thread, ends Execute at its next spending of the budget, with Stopped true and
    // no changes (null: nothing stops it but the budget). Execute only reads it.
    const std::atomic<bool>* Stop = nullptr;
    bool Stopped() const { return stopped_; }

private:
    std::vector<TDiffChange> changes_;
    bool declined_ = false;
    bool stopped_ = false;
};
