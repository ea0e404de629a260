/*
 * Checks the change list of TDiff against lists written out by hand, against the shortest edit
 * count from a full table on small random pairs, and against GNU diff --minimal on larger ones.
 * Equally short lists may place their changes differently, so the random and file tests compare
 * counts, and ApplyChanges then replays the list to prove that it turns the left lines into the
 * right ones. The lines are views, so the strings behind them have to outlive the comparison and
 * its checks. The last tests end runs early by budget or stop flag and then reuse the same TDiff.
 */
#include "integrations/compare/diff.h"
#include "code_text.h"
#include "gnu_diff.h"
#include "test_support.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <climits>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

namespace {

using Lines = std::vector<std::string_view>;

// Walks the change list over the left lines and builds the right ones from it; paired lines must be equal.
std::vector<std::string> ApplyChanges(const Lines& left, const Lines& right, const std::vector<TDiffChange>& changes)
{
    std::vector<std::string> out;
    size_t l = 0, r = 0;
    auto pairUpTo = [&](size_t end) {
        for (; l < end; ++l, ++r) {
            if (r >= right.size() || left[l] != right[r]) {
                ADD_FAILURE() << "left line " << l << " is paired with a different right line " << r;
                return;
            }
            out.emplace_back(left[l]);
        }
    };
    for (const TDiffChange& c : changes) {
        EXPECT_GT(c.Count, 0);
        EXPECT_GE(size_t(c.Left), l);
        pairUpTo(size_t(c.Left));
        // Once the unchanged lines are paired, r must stand where the change says. For a p q r z
        // against a x z, the change at 1, 1 takes p and x, the deletion of two at 2, 2 takes q and
        // r, and z is then paired with right index 2.
        EXPECT_EQ(size_t(c.Right), r);
        if (c.Kind != dkDelete) {
            for (int32_t i = 0; i < c.Count && r < right.size(); ++i)
                out.emplace_back(right[r++]);
        }
        if (c.Kind != dkAdd)
            l += size_t(c.Count);
    }
    pairUpTo(left.size());
    // Right lines left over here were neither paired nor reported as added.
    EXPECT_EQ(r, right.size());
    return out;
}

// Deleted plus added lines, a change counting on both sides.
int64_t EditCount(const std::vector<TDiffChange>& changes)
{
    int64_t count = 0;
    for (const TDiffChange& c : changes)
        count += c.Kind == dkChange ? 2 * c.Count : c.Count;
    return count;
}

int64_t LcsEditCount(const Lines& a, const Lines& b)
{
    // lcs[i][j] is the length of the longest common subsequence of a from i on and b from j on,
    // filled from the back, with a spare row and column of zeros for the empty tails. Each common
    // line saves one deletion and one addition: a b c against a x c has 2 in common, so 3 + 3 - 4
    // = 2 edits, which is also what EditCount gives for one changed line.
    std::vector<std::vector<int>> lcs(a.size() + 1, std::vector<int>(b.size() + 1, 0));
    for (size_t i = a.size(); i-- > 0;)
        for (size_t j = b.size(); j-- > 0;)
            lcs[i][j] = a[i] == b[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
    return int64_t(a.size() + b.size()) - 2 * lcs[0][0];
}

std::vector<std::string> RandomLines(std::mt19937& rng, size_t count, int alphabet)
{
    std::vector<std::string> lines(count);
    for (auto& line : lines)
        line = "line " + std::to_string(rng() % unsigned(alphabet));
    return lines;
}

// The second list: the first with some lines dropped, replaced and inserted.
std::vector<std::string> Edited(std::mt19937& rng, const std::vector<std::string>& first, int alphabet, unsigned rate)
{
    std::vector<std::string> second;
    for (const std::string& line : first) {
        // One draw decides the line's fate: at rate 10, values 0 to 9 drop it, 10 to 19 replace it
        // and the rest keep it. A dropped line also skips the draw for an insertion after it.
        // Rates have to stay below 50 for some lines to be kept.
        const unsigned what = rng() % 100;
        if (what < rate)
            continue;
        if (what < 2 * rate)
            second.push_back("line " + std::to_string(rng() % unsigned(alphabet)));
        else
            second.push_back(line);
        if (rng() % 100 < rate)
            second.push_back("new " + std::to_string(rng() % unsigned(alphabet)));
    }
    return second;
}

// The views point into the given strings, so the vector must neither die nor change while they are
// in use.
Lines Views(const std::vector<std::string>& lines) { return Lines(lines.begin(), lines.end()); }

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

} // namespace

TEST(Diff, LineHashIsCrc32)
{
    // 0xCBF43926 is the well-known check value of CRC-32 for the digits 1 to 9. "plumless" and
    // "buckeroo" are different words with the same CRC-32, which the next test builds on.
    EXPECT_EQ(LineHash(""), 0u);
    EXPECT_EQ(LineHash("123456789"), 0xCBF43926u);
    EXPECT_EQ(LineHash("plumless"), LineHash("buckeroo"));
}

// Equal hashes may only be a hint: if the hash alone decided, the two middle lines would pass as
// unchanged and the list would be empty.
TEST(Diff, LinesThatShareAHashStillDiffer)
{
    TDiff diff;
    const Lines left{"a", "plumless", "b"}, right{"a", "buckeroo", "b"};
    ASSERT_TRUE(diff.Execute(left, right));
    EXPECT_EQ(diff.Changes(), (std::vector<TDiffChange>{{dkChange, 1, 1, 1}}));
}

TEST(Diff, Splitting)
{
    EXPECT_EQ(SplitDiffLines("a\r\nb\nc\rd"), (Lines{"a", "b", "c", "d"}));
    EXPECT_EQ(SplitDiffLines("a\n\r\n\n"), (Lines{"a", "", ""}));
    // In this order the two characters are two line ends, not one, so there are two blank lines.
    EXPECT_EQ(SplitDiffLines("\n\r"), (Lines{"", ""}));
    EXPECT_EQ(SplitDiffLines(""), Lines{});
    // Multi-byte characters stay whole, while a byte that starts no valid sequence, or a lead byte
    // cut off from its continuation, becomes an element of its own, so no input byte is lost.
    EXPECT_EQ(SplitUtf8Chars("aä€\xff"), (Lines{"a", "ä", "€", "\xff"}));
    EXPECT_EQ(SplitUtf8Chars("\xc3"), (Lines{"\xc3"}));
}

TEST(Diff, KindsOfChange)
{
    // The numbers in a change are left index, right index and count. Where a block replaces one of
    // another length, the shorter length becomes the change and the rest follows as a deletion or
    // addition: three lines against one give one change and then two deletions from index 2 on.
    struct {
        const char* name;
        Lines left, right;
        std::vector<TDiffChange> changes;
    } cases[] = {
        {"one changed line", {"a", "b", "c"}, {"a", "x", "c"}, {{dkChange, 1, 1, 1}}},
        {"one added line", {"a", "c"}, {"a", "b", "c"}, {{dkAdd, 1, 1, 1}}},
        {"one deleted line", {"a", "b", "c"}, {"a", "c"}, {{dkDelete, 1, 1, 1}}},
        {"identical", {"a", "b"}, {"a", "b"}, {}},
        {"both empty", {}, {}, {}},
        {"left empty", {}, {"a", "b"}, {{dkAdd, 0, 0, 2}}},
        {"right empty", {"a", "b"}, {}, {{dkDelete, 0, 0, 2}}},
        {"three deleted, one added", {"a", "p", "q", "r", "z"}, {"a", "x", "z"},
         {{dkChange, 1, 1, 1}, {dkDelete, 2, 2, 2}}},
        {"one deleted, three added", {"a", "p", "z"}, {"a", "x", "y", "w", "z"},
         {{dkChange, 1, 1, 1}, {dkAdd, 2, 2, 2}}},
        {"at both ends", {"p", "a", "q"}, {"a"}, {{dkDelete, 0, 0, 1}, {dkDelete, 2, 1, 1}}},
    };
    for (const auto& c : cases) {
        TDiff diff;
        ASSERT_TRUE(diff.Execute(c.left, c.right)) << c.name;
        EXPECT_EQ(diff.Changes(), c.changes) << c.name;
    }
}

TEST(Diff, SmallPairsAreMinimal)
{
    std::mt19937 rng(107);
    for (int round = 0; round < 3000; ++round) {
        const int alphabet = 2 + int(rng() % 8);
        const auto first = RandomLines(rng, rng() % 40, alphabet);
        // Two pairs in three are an edited copy, the third is unrelated lines. With 2 to 9
        // distinct lines repeats abound, so many alignments compete, and lengths start at 0, so
        // empty sides occur too.
        const auto second = rng() % 3 ? Edited(rng, first, alphabet, 1 + rng() % 40) : RandomLines(rng, rng() % 40, alphabet);
        const Lines left = Views(first), right = Views(second);
        // Along the diagonals, and by the bit-parallel count alone.
        for (int32_t effort : {1, 0}) {
            TDiff diff;
            diff.DiagonalEffort = effort;
            ASSERT_TRUE(diff.Execute(left, right));
            EXPECT_EQ(EditCount(diff.Changes()), LcsEditCount(left, right))
                << round << " effort " << effort;
            EXPECT_EQ(ApplyChanges(left, right, diff.Changes()), second) << round << " effort " << effort;
        }
    }
}

TEST(Diff, AgreesWithGnuDiffMinimal)
{
    std::mt19937 rng(6107);
    bmtest::TempDir dir;
    for (int round = 0; round < 40; ++round) {
        const int alphabet = 3 + int(rng() % 200);
        const auto first = RandomLines(rng, 50 + rng() % 1500, alphabet);
        const auto second = Edited(rng, first, alphabet, 1 + rng() % 30);
        bmtest::WriteFileBytes(dir.file("left"), Joined(first));
        bmtest::WriteFileBytes(dir.file("right"), Joined(second));
        std::string output;
        const int code = bmtest::RunProgram("diff", {"--minimal", dir.file("left"), dir.file("right")}, output);
        // diff exits with 0 for equal files and 1 for different ones; anything else means that it
        // could not compare them, and its output would count as too few edits.
        ASSERT_TRUE(code == 0 || code == 1) << "diff exit code " << code;
        int64_t gnu = 0;
        // In diff's normal format a deleted line is prefixed with "< " and an added one with "> ",
        // while the position lines and the "---" separators match neither. A changed line thus
        // counts twice, as in EditCount.
        for (const std::string_view line : SplitDiffLines(output))
            gnu += line.starts_with("< ") || line.starts_with("> ");
        TDiff diff;
        ASSERT_TRUE(diff.Execute(Views(first), Views(second)));
        EXPECT_EQ(EditCount(diff.Changes()), gnu) << round;
        EXPECT_EQ(ApplyChanges(Views(first), Views(second), diff.Changes()), second) << round;
    }
}

namespace {

using comparetest::CodeLine;
using comparetest::CodeLines;
using comparetest::EditedAt;
using comparetest::GnuMinimalEditCount;

// The limit holds for all files together. Lines are copied into strings because the views of
// SplitDiffLines point into text, which is gone after each file.
std::vector<std::string> FileLines(const std::vector<std::string>& files, size_t limit)
{
    std::vector<std::string> lines;
    for (const std::string& file : files) {
        const std::string text = bmtest::ReadFileBytes(file);
        for (const std::string_view line : SplitDiffLines(text))
            if (lines.size() < limit)
                lines.emplace_back(line);
    }
    return lines;
}

// The C++ library headers of the newest compiler here, sorted: real code that every build machine has.
std::vector<std::string> LibraryHeaders(const std::string& folder)
{
    std::vector<std::string> versions, files;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/include/c++"))
        if (std::filesystem::is_directory(entry.path() / folder))
            versions.push_back(entry.path().string());
    if (versions.empty())
        return files;
    std::sort(versions.begin(), versions.end());
    for (const auto& entry : std::filesystem::directory_iterator(versions.back() + "/" + folder))
        if (entry.path().extension() == ".h")
            files.push_back(entry.path().string());
    // A directory iterator promises no order, and the joined lines depend on it, so sorting keeps
    // the pair the same from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

struct TPeerPair {
    std::string name;
    std::vector<std::string> left, right;
};

std::vector<TPeerPair> PeerPairs()
{
    std::vector<TPeerPair> pairs;
    std::mt19937 rng(6107);
    auto code = CodeLines(rng, 8000);
    pairs.push_back({"8 000 lines of code, 4 000 edits", code, EditedAt(rng, code, 4000)});
    code = CodeLines(rng, 100'000);
    pairs.push_back({"100 000 lines of code, 1 000 edits", code, EditedAt(rng, code, 1000)});
    pairs.push_back({"20 000 lines of four kinds", RandomLines(rng, 20000, 4), RandomLines(rng, 20000, 4)});
    const std::string licenses = "/usr/share/common-licenses/";
    for (const auto& [a, b] : {std::pair("GFDL-1.2", "GFDL-1.3"), std::pair("LGPL-2", "LGPL-2.1"),
                               std::pair("GPL-2", "GPL-3"), std::pair("MPL-1.1", "MPL-2.0"),
                               std::pair("Apache-2.0", "GPL-3")})
        pairs.push_back({std::string(a) + " and " + b, FileLines({licenses + a}, SIZE_MAX),
                         FileLines({licenses + b}, SIZE_MAX)});
    // 100 000 lines of the library's headers, and the same with every seventh file left out and five
    // others put in near the start.
    const std::vector<std::string> headers = LibraryHeaders("bits"), others = LibraryHeaders("ext");
    std::vector<std::string> changed;
    for (size_t i = 0; i < headers.size(); ++i)
        if (i % 7 != 3)
            changed.push_back(headers[i]);
    // Both offsets are capped by the list sizes, since an iterator beyond the end would be
    // undefined when there are few headers.
    changed.insert(changed.begin() + ptrdiff_t(std::min<size_t>(10, changed.size())), others.begin(),
                   others.begin() + ptrdiff_t(std::min<size_t>(5, others.size())));
    pairs.push_back({"100 000 lines of library headers, files left out and put in", FileLines(headers, 100'000),
                     FileLines(changed, 100'000)});
    return pairs;
}

// Lines that stay, paired one to one.
int64_t Unchanged(const TPeerPair& pair, int64_t edits)
{
    // The sizes of both sides minus the edits count each unchanged line twice. For a p q r z
    // against a x z there are 4 edits, so (5 + 3 - 4) / 2 = 2 lines stay, a and z.
    return (int64_t(pair.left.size()) + int64_t(pair.right.size()) - edits) / 2;
}

} // namespace

TEST(Diff, UnchangedLinesEqualGnuDiffMinimalUpTo100000Lines)
{
    bmtest::TempDir dir;
    for (const TPeerPair& pair : PeerPairs()) {
        SCOPED_TRACE(pair.name);
        // Two empty sides would agree with any diff, so a pair whose sources are missing must not
        // pass unnoticed.
        ASSERT_FALSE(pair.left.empty());
        ASSERT_FALSE(pair.right.empty());
        bmtest::WriteFileBytes(dir.file("left"), Joined(pair.left));
        bmtest::WriteFileBytes(dir.file("right"), Joined(pair.right));
        const int64_t gnu = GnuMinimalEditCount(dir.file("left"), dir.file("right"));
        for (int32_t effort : {1, 0}) {
            TDiff diff;
            diff.DiagonalEffort = effort;
            ASSERT_TRUE(diff.Execute(Views(pair.left), Views(pair.right)));
            EXPECT_EQ(Unchanged(pair, EditCount(diff.Changes())), Unchanged(pair, gnu))
                << "effort " << effort;
            EXPECT_EQ(ApplyChanges(Views(pair.left), Views(pair.right), diff.Changes()), pair.right)
                << "effort " << effort;
        }
    }
}

// Positions count characters, not bytes: "ö" is two bytes but one element. The sides agree up to
// index 2, then "ß" against "ss" gives one change at 3 and one added character at 4.
TEST(Diff, Characters)
{
    const std::string left = "größer", right = "grösser";
    const Lines a = SplitUtf8Chars(left), b = SplitUtf8Chars(right);
    TDiff diff;
    ASSERT_TRUE(diff.Execute(a, b));
    EXPECT_EQ(diff.Changes(), (std::vector<TDiffChange>{{dkChange, 3, 3, 1}, {dkAdd, 4, 4, 1}}));
}

namespace {

// Code-like characters with every "e" and "t" of one side swapped: a change all through the pair.
std::pair<std::string, std::string> SwappedRow(std::mt19937& rng, size_t bytes)
{
    std::string row = comparetest::CodeRow(rng, bytes);
    std::string swapped = comparetest::SwapLetters(row);
    return {row, swapped};
}

} // namespace

// Within the character view's budget a pair gets the changes it gets without one; a long pair changed
// throughout is declined, whether by its length or by the work its search took.
TEST(Diff, TheBudgetKeepsSmallPairsAndDeclinesLongOnes)
{
    std::mt19937 rng(3);
    for (size_t bytes : {40, 300, 2000}) {
        const auto [left, right] = SwappedRow(rng, bytes);
        const Lines a = SplitUtf8Chars(left), b = SplitUtf8Chars(right);
        TDiff free, budgeted;
        budgeted.Budget = kCharViewBudget;
        ASSERT_TRUE(free.Execute(a, b));
        ASSERT_TRUE(budgeted.Execute(a, b)) << bytes;
        EXPECT_FALSE(budgeted.Declined());
        EXPECT_EQ(budgeted.Changes(), free.Changes()) << bytes;
    }
    for (size_t bytes : {50'000, 400'000}) {
        const auto [left, right] = SwappedRow(rng, bytes);
        const Lines a = SplitUtf8Chars(left), b = SplitUtf8Chars(right);
        TDiff diff;
        diff.Budget = kCharViewBudget;
        // Execute returns false for a stop as well, so Declined tells the two apart. The list must
        // be empty, or a caller could take a partial result for a whole one.
        EXPECT_FALSE(diff.Execute(a, b)) << bytes;
        EXPECT_TRUE(diff.Declined());
        EXPECT_TRUE(diff.Changes().empty());
        // The next comparison starts afresh.
        diff.Budget = 0;
        const Lines small = SplitUtf8Chars("abc"), other = SplitUtf8Chars("abd");
        ASSERT_TRUE(diff.Execute(small, other));
        EXPECT_FALSE(diff.Declined());
    }
}

// A raised stop flag ends a comparison with no changes and neither declined nor done: raised before it
// starts, and raised by another thread while it runs on a pair that unstopped takes minutes. The budget,
// some ten seconds of work, only tells a stop that came too late (declined) from one that came at once. A
// comparison after the flag is lowered again runs to its end.
TEST(Diff, TheStopFlagEndsAComparison)
{
    std::mt19937 rng(5);
    const auto [left, right] = SwappedRow(rng, 400'000);
    const Lines a = SplitUtf8Chars(left), b = SplitUtf8Chars(right);
    std::atomic<bool> stop{true};
    TDiff diff;
    diff.Budget = 10 * kCharViewWorkerBudget;
    // TDiff gets a pointer to the flag. The flag is declared before it and therefore outlives it.
    diff.Stop = &stop;
    EXPECT_FALSE(diff.Execute(a, b));
    EXPECT_TRUE(diff.Stopped());
    EXPECT_FALSE(diff.Declined());
    EXPECT_TRUE(diff.Changes().empty());

    stop = false;
    std::atomic<bool> started{false};
    // Starts as true so that the check for false below proves that the thread stored the result of
    // Execute.
    bool done = true;
    std::thread run([&] {
        started = true;
        done = diff.Execute(a, b);
    });
    // Without this wait the flag could be up before the thread even runs, which would repeat the
    // case above. The thread may still be just short of Execute when the flag goes up; the
    // expected results are the same then.
    while (!started)
        std::this_thread::yield();
    stop = true;
    // done is a plain bool and diff belongs to the thread while it runs, so both may be read only
    // after the join.
    run.join();
    EXPECT_FALSE(done);
    EXPECT_TRUE(diff.Stopped());
    EXPECT_FALSE(diff.Declined());
    EXPECT_TRUE(diff.Changes().empty());

    // diff still points to the flag, so it has to be lowered first or the next comparison would
    // stop too.
    stop = false;
    const Lines small = SplitUtf8Chars("abc"), other = SplitUtf8Chars("abd");
    ASSERT_TRUE(diff.Execute(small, other));
    EXPECT_FALSE(diff.Stopped());
    EXPECT_EQ(diff.Changes(), (std::vector<TDiffChange>{{dkChange, 2, 2, 1}}));
}
