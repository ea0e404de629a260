#include "editor/core/base/quillopane_errors.h"
#include "editor/core/text/breakpoints.h"
#include "editor/core/text/ed_stream.h"
#include "editor/core/text/plain_store_view.h"
#include "editor/core/text/range_marks.h"
#include "editor/core/text/row_pool.h"
#include "editor/core/text/text_store.h"
#include "platform/codepage.h"
#include "platform/exceptions.h"
#include "resident_bytes.h"
#include <gtest/gtest.h>
#include <random>

namespace {

std::string RowsOf(TTextStore& store)
{
    std::string out;
    for (TLineNode* p = store.FirstLine(); p; p = p->Next) {
        if (!out.empty())
            out += '|';
        if (p->Marks & lmContinuation)
            out += '+';
        for (char c : p->View())
            out += c == '\r' ? '$' : c;
    }
    return out;
}

// Every row invariant the rest of the editor relies on.
void CheckChain(TTextStore& store)
{
    int32_t rows = 0, length = 0;
    TLineNode* prev = nullptr;
    for (TLineNode* p = store.FirstLine(); p; p = p->Next) {
        ASSERT_EQ(p->Prev, prev);
        ASSERT_GT(p->Length, 0);
        ASSERT_LE(p->Length, kMaxRowLength);
        ASSERT_EQ(p->Text[p->Length], '\0');
        for (int32_t i = 0; i + 1 < p->Length; ++i)
            ASSERT_NE(p->Text[i], '\r') << "CR inside a row";
        bool continues = prev && !prev->EndsInCR();
        ASSERT_EQ(bool(p->Marks & lmContinuation), continues);
        ++rows;
        length += p->Length;
        prev = p;
    }
    ASSERT_EQ(rows, store.LineCount());
    ASSERT_EQ(length, store.TextLength());
}

// The row index against a recount of the chain: the start of every row, the row of every position
// (everyPosition) or of the first and last position of every row, and (lines) the logical line of every row
// and the first row of every line.
void CheckIndex(TTextStore& store, bool everyPosition, bool lines = true)
{
    const TRowIndex& index = store.RowIndex();
    ASSERT_EQ(index.RowCount(), store.LineCount());
    ASSERT_EQ(index.TextLength(), store.TextLength());
    int32_t start = 0, i = 0, line = 0;
    TLineNode* last = nullptr;
    for (TLineNode* p = store.FirstLine(); p; p = p->Next, ++i) {
        const TRowPosition byIndex = index.RowByIndex(i);
        ASSERT_EQ(byIndex.Row, p) << "row " << i;
        ASSERT_EQ(byIndex.RowStart, start) << "row " << i;
        if (lines) {
            ASSERT_EQ(index.LineOfRow(i), line) << "row " << i;
        }
        if (lines && (!p->Prev || p->Prev->EndsInCR())) {
            const TRowPosition first = index.FirstRowOfLine(line);
            ASSERT_EQ(first.Row, p) << "line " << line;
            ASSERT_EQ(first.RowStart, start) << "line " << line;
            ASSERT_EQ(first.RowIndex, i) << "line " << line;
        }
        line += p->EndsInCR() ? 1 : 0;
        last = p;
        const int32_t last = p->Next ? start + p->Length - 1 : store.TextLength();
        for (int32_t pos = start; pos <= last; pos = everyPosition || pos == last ? pos + 1 : last) {
            const TRowPosition at = index.RowAt(pos);
            ASSERT_EQ(at.Row, p) << "position " << pos;
            ASSERT_EQ(at.RowStart, start) << "position " << pos;
            ASSERT_EQ(at.RowIndex, i) << "position " << pos;
        }
        start += p->Length;
    }
    EXPECT_EQ(index.RowByIndex(i).Row, nullptr);
    EXPECT_EQ(index.RowByIndex(-1).Row, nullptr);
    // Past the last line: the last row.
    EXPECT_EQ(index.LineOfRow(i), line);
    EXPECT_EQ(index.FirstRowOfLine(line + 1).Row, last);
    EXPECT_EQ(index.FirstRowOfLine(-1).Row, store.FirstLine());
}

} // namespace

TEST(NormalizeTextForStore, Table)
{
    struct Case { std::string in, out; };
    const Case cases[] = {
        {"a\r\nb\nc\rd", "a\rb\rc\rd"},
        {"a\n\rb", "a\rb"},
        {"a\n\nb", "a\r\rb"},
        {"a\r\rb", "a\r\rb"},
        {std::string("a\0b\x07" "c", 5), "a.b.c"},
        {"tab\there", "tab\there"},
        {"\xE4\xC3\xA9\x7F", "\xE4\xC3\xA9\x7F"},
        {"end\n", "end\r"},
        {"end\r\n", "end\r"},
        {"end\r", "end\r"},
        {"x\x07", "x\x07"},                    // a final control character stays as it is
        {std::string("x\0", 2), "x."},         // but a final NUL may not end the row early
        {"\n", "\r"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormalizeTextForStore(c.in), c.out) << testing::PrintToString(c.in);
}

// A line longer than a row is cut into continuation rows, with or without a line end behind it.
TEST(RowBuilder, LongLineIsCutIntoContinuationRows)
{
    struct Case {
        std::string text;
        std::vector<int32_t> lengths;
        std::vector<bool> continuation;
    };
    const Case cases[] = {
        {std::string(5000, 'x') + "\r" + "next", {2047, 2047, 907, 4}, {false, true, true, false}},
        {std::string(5000, 'y'), {2047, 2047, 906}, {false, true, true}},
        {std::string(2047, 'z') + "\r", {2047, 1}, {false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        TTextStore store;
        store.SetText(c.text);
        std::vector<int32_t> lengths;
        std::vector<bool> continuation;
        for (TLineNode* p = store.FirstLine(); p; p = p->Next) {
            lengths.push_back(p->Length);
            continuation.push_back(p->Marks & lmContinuation);
        }
        EXPECT_EQ(lengths, c.lengths);
        EXPECT_EQ(continuation, c.continuation);
        EXPECT_EQ(store.LineCount(), int32_t(c.lengths.size()));
        EXPECT_EQ(store.MaxLineLength(), 2047);
        CheckChain(store);
    }
}

TEST(RowBuilder, CutNeverSplitsAUtf8Sequence)
{
    // "é" is two bytes; place one so that it straddles the 2047th byte.
    for (int lead = 2040; lead <= 2047; ++lead) {
        std::string text = std::string(size_t(lead), 'a') + "\xC3\xA9" + std::string(100, 'b');
        TRowChain chain = BuildRows(text.data(), int32_t(text.size()));
        int32_t first = chain.First->Length;
        EXPECT_FALSE(IsUtf8Continuation(static_cast<unsigned char>(text[size_t(first)]))) << lead;
        EXPECT_GE(first, 2046);
        FreeLineNodes(chain.First);
    }
    // A four-byte sequence right at the cut.
    std::string text = std::string(2045, 'a') + "\xF0\x9F\x98\x80" + "z";
    TRowChain chain = BuildRows(text.data(), int32_t(text.size()));
    EXPECT_EQ(chain.First->Length, 2045);
    FreeLineNodes(chain.First);
    // Invalid bytes are single characters and may be cut anywhere.
    std::string bad = std::string(2046, 'a') + "\xC3\xC3\xC3";
    chain = BuildRows(bad.data(), int32_t(bad.size()));
    EXPECT_EQ(chain.First->Length, 2047);
    FreeLineNodes(chain.First);
}

TEST(TextStore, RandomEditsMatchAPlainString)
{
    std::mt19937 rng(1234);
    TTextStore store;
    std::string model;
    const char alphabet[] = "ab\r\t\xC3\xA9";
    for (int step = 0; step < 1500; ++step) {
        if (model.empty() || rng() % 3 != 0) {
            int32_t pos = int32_t(rng() % (model.size() + 1));
            std::string piece;
            size_t n = rng() % 8 == 0 ? 2000 + rng() % 3000 : 1 + rng() % 20;
            for (size_t i = 0; i < n; ++i)
                piece += alphabet[rng() % (sizeof alphabet - 1)];
            store.InsertText(pos, piece);
            model.insert(size_t(pos), piece);
        } else {
            int32_t pos = int32_t(rng() % model.size());
            int32_t n = int32_t(1 + rng() % (rng() % 10 == 0 ? 5000 : 30));
            n = std::min<int32_t>(n, int32_t(model.size()) - pos);
            store.DeleteText(pos, n);
            model.erase(size_t(pos), size_t(n));
        }
        ASSERT_EQ(store.TextLength(), int32_t(model.size())) << "step " << step;
        ASSERT_NO_FATAL_FAILURE(CheckIndex(store, false, step % 10 == 0)) << "step " << step;
        if (step % 25 == 0) {
            ASSERT_EQ(store.GetText(), model) << "step " << step;
            ASSERT_NO_FATAL_FAILURE(CheckChain(store)) << "step " << step;
        }
    }
    ASSERT_EQ(store.GetText(), model);
    ASSERT_NO_FATAL_FAILURE(CheckChain(store));
    if (!model.empty()) {
        int32_t pos = int32_t(model.size() / 3);
        EXPECT_EQ(store.GetText(pos, 50), model.substr(size_t(pos), 50));
    }
}

// Short rows, so that edits split, empty and re-cut the index's blocks and chunks; the index is checked
// against a recount after every edit. The small text is checked at every position, the large one (tens of
// chunks, pieces and cuts that span several) at the ends of every row.
TEST(TextStore, RowIndexFollowsEveryEdit)
{
    struct Case {
        uint32_t seed;
        size_t maxSize;
        size_t bigPiece;
        int steps;
        bool everyPosition;
    };
    for (const Case c : {Case{77, 3000, 700, 2500, true}, Case{78, 120000, 30000, 500, false}}) {
        SCOPED_TRACE(c.seed);
        std::mt19937 rng(c.seed);
        TTextStore store;
        std::string model;
        for (int step = 0; step < c.steps; ++step) {
            const int32_t pos = int32_t(rng() % (model.size() + 1));
            if (model.size() < c.maxSize && (model.empty() || rng() % 5 < 3)) {
                std::string piece;
                const size_t n = rng() % 10 == 0 ? 100 + rng() % c.bigPiece : 1 + rng() % 6;
                for (size_t i = 0; i < n; ++i)
                    piece += "x\r\ry"[rng() % 4];
                store.InsertText(pos, piece);
                model.insert(size_t(pos), piece);
            } else if (!model.empty()) {
                const int32_t at = std::min<int32_t>(pos, int32_t(model.size()) - 1);
                const int32_t n = std::min<int32_t>(int32_t(1 + rng() % (rng() % 10 == 0 ? c.bigPiece : 5)),
                                                    int32_t(model.size()) - at);
                store.DeleteText(at, n);
                model.erase(size_t(at), size_t(n));
            }
            ASSERT_NO_FATAL_FAILURE(CheckIndex(store, c.everyPosition, step % 4 == 0)) << "step " << step;
        }
        ASSERT_EQ(store.GetText(), model);
        store.SetText("");
        ASSERT_NO_FATAL_FAILURE(CheckIndex(store, true));
    }
}

// UTF-16 units by the row index, against the count over the text itself, through edits that split and join
// sequences of two and four bytes and leave lone bytes of none: the units before a position, and the
// position of a count (a pair the count ends inside taken whole).
TEST(TextStore, UnitsFollowEveryEdit)
{
    std::mt19937 rng(4321);
    TTextStore store;
    std::string model;
    const std::string pieces[] = {"a", "bc", "\r", "\xC3\xA9", "\xF0\x9F\x98\x80", "\xE9", "\t"};
    for (int step = 0; step < 1200; ++step) {
        const int32_t pos = int32_t(rng() % (model.size() + 1));
        if (model.empty() || (model.size() < 20000 && rng() % 3 != 0)) {
            std::string piece;
            for (size_t i = 0, n = rng() % 8 == 0 ? 300 + rng() % 900 : 1 + rng() % 6; i < n; ++i)
                piece += pieces[rng() % std::size(pieces)];
            store.InsertText(pos, piece);
            model.insert(size_t(pos), piece);
        } else {
            const int32_t at = std::min<int32_t>(pos, int32_t(model.size()) - 1);
            const int32_t n = std::min<int32_t>(int32_t(1 + rng() % 40), int32_t(model.size()) - at);
            store.DeleteText(at, n);
            model.erase(size_t(at), size_t(n));
        }
        const int32_t length = int32_t(model.size());
        const int32_t total = int32_t(Utf16Units(model));
        ASSERT_EQ(store.UnitsBefore(length), total) << "step " << step;
        if (step % 4 != 0)
            continue;
        for (int32_t at = step % 7; at <= length; at += 997)
            ASSERT_EQ(store.UnitsBefore(at), Utf16Units(std::string_view(model).substr(0, size_t(at))))
                << "step " << step << " position " << at;
        for (int32_t units = step % 5; units <= total + 1; units += 883)
            ASSERT_EQ(store.PositionOfUnits(units), int32_t(Utf8BytesForUtf16Units(model, units)))
                << "step " << step << " units " << units;
    }
    store.SetText("");
    EXPECT_EQ(store.UnitsBefore(0), 0);
    EXPECT_EQ(store.PositionOfUnits(5), 0);
}

// The store's look-ups answer from the index wherever the current row stands, and keep the row they found.
TEST(TextStore, LookUpsKeepTheRowTheyFound)
{
    TTextStore store;
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += std::string(size_t(1 + i % 7), char('a' + i % 26)) + "\r";
    store.SetText(text);
    std::mt19937 rng(5);
    for (int k = 0; k < 2000; ++k) {
        const int32_t pos = int32_t(rng() % (text.size() + 1));
        const TRowPosition at = store.RowAt(pos);
        ASSERT_TRUE(at.Row);
        EXPECT_EQ(store.CurrentLine(), at.Row);
        const TRowPosition expected = store.RowIndex().RowAt(pos);
        ASSERT_EQ(at.Row, expected.Row) << pos;
        ASSERT_EQ(at.RowStart, expected.RowStart) << pos;
        ASSERT_EQ(at.RowIndex, expected.RowIndex) << pos;
        const int32_t row = int32_t(rng() % 5001);
        ASSERT_EQ(store.RowStart(row), row < 5000 ? store.RowIndex().RowByIndex(row).RowStart : -1) << row;
    }
}

// Every row, text and token block goes back to the row pool with the store.
TEST(TextStore, RowsGoBackToThePool)
{
    const size_t before = rowpool::UsedBytes();
    {
        TTextStore store;
        store.SetText("alpha\rbeta\r" + std::string(5000, 'g'));
        store.InsertText(3, "\r\r12");
        store.DeleteText(0, 9);
        for (TLineNode* r = store.FirstLine(); r; r = r->Next) {
            const std::vector<uint8_t> bytes(size_t(r->Length), 7);
            SetLineNodeTokens(r, bytes.data());
        }
        ClearLineNodeTokens(store.FirstLine());
        EXPECT_GT(rowpool::UsedBytes(), before);
    }
    EXPECT_EQ(rowpool::UsedBytes(), before);
}

// A small text with rows of many lengths (a block size class for each) costs the pages its rows fill, not a
// huge page per class.
TEST(TextStore, ASmallTextCostsThePagesItsRowsFill)
{
    std::string text;
    for (int length = 1; length <= 400; length += 7)
        text += std::string(size_t(length), 'x') + "\r";
    const size_t before = ResidentBytes();
    TTextStore store;
    store.SetText(text);
    EXPECT_LT(ResidentBytes() - before, size_t(1) << 20);
}

// A large text freed gives its slabs back beyond the few kept spare, and the next large text is built in
// their place rather than in fresh memory, its rows linked as they were made.
TEST(TextStore, TheSlabsOfAFreedTextServeTheNextOne)
{
    const auto rows = [](char first) {
        std::string text;
        for (int i = 0; i < 400000; ++i)
            text += std::string(39, char(first + i % 20)) + "\r";
        return text;
    };
    const std::string one = rows('a'), other = rows('A');
    size_t heldWithText = 0;
    {
        TTextStore store;
        store.SetText(one);
        heldWithText = rowpool::HeldBytes();
    }
    EXPECT_LT(rowpool::HeldBytes(), heldWithText - (size_t(8) << 20));
    TTextStore store;
    store.SetText(other);
    EXPECT_LE(rowpool::HeldBytes(), heldWithText);
    EXPECT_EQ(store.GetText(), other);
    for (TLineNode* r = store.FirstLine(); r && r->Next; r = r->Next)
        ASSERT_EQ(r->Next->Prev, r);
}

TEST(TextStore, JoiningLinesMergesRows)
{
    TTextStore store;
    store.SetText("ab\rcd\ref");
    store.DeleteText(2, 1); // the first CR
    EXPECT_EQ(RowsOf(store), "abcd$|ef");
    store.DeleteText(0, 5);
    EXPECT_EQ(RowsOf(store), "ef");
    store.DeleteText(0, 2);
    EXPECT_EQ(store.FirstLine(), nullptr);
    EXPECT_EQ(store.LineCount(), 0);
    store.InsertText(0, "x\r");
    EXPECT_EQ(RowsOf(store), "x$");
}

TEST(TextStore, NumberedBookmarksAndColumns)
{
    TTextStore store;
    store.SetBookmarkColumn(9, 4);
    EXPECT_EQ(store.GetBookmarkColumn(9), 4);
    try {
        store.SetBookmarkColumn(10, 1);
        FAIL();
    } catch (const EQuillopane& e) {
        EXPECT_STREQ(e.what(), "Bookmark index range error");
    }
    EXPECT_THROW(store.GetBookmarkColumn(-1), EQuillopane);

    store.SetText("one\rtwo\rthree\r");
    store.FirstLine()->Next->Marks |= 1 << 3; // bookmark 3 on "two"
    store.DeleteText(4, 4);                   // the whole line "two"
    int holders = 0;
    for (TLineNode* p = store.FirstLine(); p; p = p->Next)
        holders += (p->Marks >> 3) & 1;
    EXPECT_EQ(holders, 1) << "a deleted row hands its bookmark on";
}

// The row of a numbered bookmark and the count of line ends are answered without a walk: through random
// edits they stay what a walk over the rows finds.
TEST(TextStore, BookmarkRowsAndLineEndsFollowEveryEdit)
{
    std::mt19937 rng(99);
    TTextStore store;
    std::string text;
    for (int i = 0; i < 400; ++i)
        text += std::string(size_t(1 + i % 9), 'a') + (i % 50 == 0 ? std::string(3000, 'w') : "") + "\r";
    store.SetText(text);
    for (int step = 0; step < 600; ++step) {
        const int32_t length = store.TextLength();
        const int32_t pos = int32_t(rng() % uint32_t(length + 1));
        if (rng() % 4 == 0) {
            const TRowPosition at = store.RowAt(pos);
            const int n = int(rng() % 10);
            if (const TRowPosition old = store.BookmarkRow(n); old.Row)
                store.ClearBookmarkBits(*old.Row);
            store.ClearBookmarkBits(*at.Row);
            store.SetBookmarkBit(n, *at.Row, at.RowStart);
        } else if (rng() % 2 == 0 || length < 100) {
            store.InsertText(pos, rng() % 3 == 0 ? "\r" : rng() % 20 == 0 ? std::string(2500, 'i') : "xy\rz");
        } else {
            store.DeleteText(std::min(pos, length - 1), int32_t(1 + rng() % (rng() % 10 == 0 ? 4000 : 12)));
        }
        int32_t ends = 0, start = 0, index = 0;
        TRowPosition walked[10];
        for (TLineNode* r = store.FirstLine(); r; start += r->Length, ++index, r = r->Next) {
            ends += r->EndsInCR();
            for (int n = 0; n < 10; ++n)
                if ((r->Marks & (1u << n)) && !walked[n].Row)
                    walked[n] = {r, start, index};
        }
        ASSERT_EQ(store.LineEndCount(), ends) << "step " << step;
        for (int n = 0; n < 10; ++n) {
            const TRowPosition found = store.BookmarkRow(n);
            ASSERT_EQ(found.Row, walked[n].Row) << "bookmark " << n << ", step " << step;
            if (found.Row) {
                ASSERT_EQ(found.RowStart, walked[n].RowStart);
                ASSERT_EQ(found.RowIndex, walked[n].RowIndex);
            }
        }
    }
}

TEST(NamedBookmarks, ShiftOnInsertAndDelete)
{
    TTextStore store;
    store.SetText(std::string(100, 'x'));
    TCustomBookmarks& marks = store.Bookmarks();
    std::vector<std::string> freed;
    marks.OnCustomBookmarkFree = [&](TCustomBookmarks&, const std::string& name) { freed.push_back(name); };
    marks.Add("before", 5);
    marks.Add("inside", 20);
    marks.Add("edge", 30);
    marks.Add("after", 40);

    store.InsertText(30, "12345"); // at exactly "edge": it moves on
    EXPECT_EQ(marks.Find("before"), 5);
    EXPECT_EQ(marks.Find("inside"), 20);
    EXPECT_EQ(marks.Find("EDGE"), 35) << "names are found without regard to case";
    EXPECT_EQ(marks.Find("after"), 45);

    store.DeleteText(15, 10); // [15, 25) holds "inside"
    EXPECT_EQ(freed, std::vector<std::string>{"inside"});
    EXPECT_EQ(marks.Find("inside"), -1);
    EXPECT_EQ(marks.Find("before"), 5);
    EXPECT_EQ(marks.Find("edge"), 25);
    EXPECT_EQ(marks.Find("after"), 35);
    EXPECT_EQ(marks.Count(), 3);

    // The chain stays in position order.
    int32_t last = -1;
    for (const TCustBookmark* m = marks.First(); m; m = m->Next) {
        EXPECT_GE(m->Position, last);
        last = m->Position;
    }
    marks.Clear();
    EXPECT_EQ(freed.size(), 4u);
    EXPECT_EQ(marks.Count(), 0);
}

namespace {

class CountingView : public TPlainStoreView {
public:
    using TPlainStoreView::TPlainStoreView;
    int bookmarkFrees = 0, markFrees = 0, markChanges = 0, breakpointFrees = 0, repaints = 0;
    void CustomBookmarkFreed(const std::string&) override { ++bookmarkFrees; }
    void MarkFreed(TQP_Mark&) override { ++markFrees; }
    void MarkChanged(TQP_Mark&) override { ++markChanges; }
    void BreakpointFreed(TQP_BreakpointData&) override { ++breakpointFrees; }
    void Repaint() override { ++repaints; }
};

} // namespace

TEST(TextStore, EventsGoToTheLastAttachedViewAndBackWhenItLeaves)
{
    CountingView first;
    first.Store().SetText(std::string(50, 'x'));
    first.Store().Bookmarks().Add("a", 10);
    first.Store().Bookmarks().Add("b", 11);
    {
        CountingView second(first.Store());
        first.Store().DeleteText(10, 1);
        EXPECT_EQ(second.bookmarkFrees, 1);
        EXPECT_EQ(first.bookmarkFrees, 0);
    }
    first.Store().DeleteText(10, 1);
    EXPECT_EQ(first.bookmarkFrees, 1) << "events return to the remaining view";
}

TEST(TextStore, StoreOutlivingItsViewsSendsNothing)
{
    auto store = std::make_unique<TTextStore>();
    {
        CountingView view(*store);
        store->SetText("abc\r");
        store->Bookmarks().Add("a", 1);
        store->EnsureMarkList().Add(0, 2, 0);
        store->Breakpoints().Add(std::make_unique<TQP_BreakpointData>(0, 0, "", false));
        ASSERT_EQ(store->EventView(), &view);
        ASSERT_EQ(store->Breakpoints().Editor(), &view);
    }
    // Nothing the store frees later may reach the dead view: every list lets go of it.
    EXPECT_EQ(store->EventView(), nullptr);
    EXPECT_EQ(store->Breakpoints().Editor(), nullptr);
    EXPECT_EQ(store->CodeBreak().Editor(), nullptr);
    EXPECT_FALSE(store->Breakpoints().OnFree);
    EXPECT_FALSE(store->CodeBreak().OnFree);
    EXPECT_FALSE(store->Bookmarks().OnCustomBookmarkFree);
    EXPECT_FALSE(store->MarkList()->OnFree);
    EXPECT_FALSE(store->MarkList()->OnChange);
    store.reset(); // frees the bookmark, the mark and the breakpoint with no view to tell
}

TEST(TextStore, LoadingRawTextInPiecesEqualsNormalisingItWhole)
{
    std::mt19937 rng(99);
    const char alphabet[] = "abc\r\n\t\x07\xC3\xA9\xE2\x82\xAC";
    for (int round = 0; round < 6; ++round) {
        std::string raw;
        size_t size = 65536 * 2 + rng() % 70000;
        while (raw.size() < size) {
            if (rng() % 50 == 0)
                raw.append(2040 + rng() % 20, 'x'); // rows cut at full length near piece ends
            else
                raw += alphabet[rng() % (sizeof alphabet - 1)];
        }
        if (round == 1)
            raw += '\n';
        if (round == 2)
            raw += std::string(1, '\0');
        TTextStore whole, pieces;
        whole.SetText(NormalizeTextForStore(raw));
        pieces.LoadRawText(raw);
        ASSERT_EQ(pieces.GetText(), whole.GetText()) << round;
        ASSERT_EQ(pieces.LineCount(), whole.LineCount()) << round;
        ASSERT_NO_FATAL_FAILURE(CheckChain(pieces));
        TLineNode* a = whole.FirstLine();
        for (TLineNode* b = pieces.FirstLine(); b; b = b->Next, a = a->Next)
            ASSERT_EQ(a->Length, b->Length);
    }
}

namespace {

// The text and the form of every line end, one TLineBreak a CR, as a plain model of what the store keeps.
struct TEndsModel {
    std::string Text;
    std::string Ends;

    size_t EndsBefore(size_t pos) const { return size_t(std::count(Text.begin(), Text.begin() + std::ptrdiff_t(pos), '\r')); }
    void Insert(size_t pos, const std::string& text, const std::string& ends)
    {
        const size_t crs = size_t(std::count(text.begin(), text.end(), '\r'));
        std::string forms = ends.substr(0, std::min(ends.size(), crs));
        forms.resize(crs, char(TLineBreak::None));
        Ends.insert(EndsBefore(pos), forms);
        Text.insert(pos, text);
    }
    void Erase(size_t pos, size_t n)
    {
        const size_t from = EndsBefore(pos);
        Ends.erase(from, EndsBefore(pos + n) - from);
        Text.erase(pos, n);
    }
    // As LineEndForms gives them: up to the last one not in the own form.
    std::string Named() const
    {
        const size_t last = Ends.find_last_not_of(char(TLineBreak::None));
        return last == std::string::npos ? std::string() : Ends.substr(0, last + 1);
    }
};

// A row split in two where it is long enough: a new cut of the same text, as word wrap makes one.
void SplitRow(TTextStore& store, int32_t index, int32_t at)
{
    const TRowPosition row = store.RowByIndex(index);
    if (!row.Row || row.Row->Length < 2)
        return;
    at = 1 + at % (row.Row->Length - 1);
    // Not inside a UTF-8 sequence: the cut stays where it is then.
    if ((static_cast<unsigned char>(row.Row->Text[at]) & 0xC0) == 0x80)
        return;
    TRowChain chain;
    chain.Add(NewLineNode(row.Row->Text, at));
    TLineNode* second = NewLineNode(row.Row->Text + at, row.Row->Length - at);
    second->Marks = lmContinuation;
    chain.Add(second);
    store.RelayoutRows(row.Row, row.Row, row.RowStart, row.RowIndex, chain);
}

} // namespace

// Every line end keeps the form it was read with through inserts (those of inserted text take the forms
// given), deletes that join lines and take line ends away, and new cuts of the rows; the model says where
// each form must be.
TEST(TextStore, LineEndsKeepTheirFormsThroughEveryEdit)
{
    std::mt19937 rng(5150);
    TTextStore store;
    TEndsModel model;
    const char alphabet[] = "ab\r\r\xC3\xA9";
    for (int step = 0; step < 3000; ++step) {
        const int op = int(rng() % 7);
        if (model.Text.empty() || op < 4) {
            const int32_t pos = int32_t(rng() % (model.Text.size() + 1));
            std::string piece, ends;
            const size_t n = rng() % 12 == 0 ? 2000 + rng() % 3000 : 1 + rng() % 12;
            for (size_t i = 0; i < n; ++i)
                piece += alphabet[rng() % (sizeof alphabet - 1)];
            // Inserted text names a form for some of its line ends, as undo puts deleted ones back.
            for (size_t k = rng() % 6; k > 0; --k)
                ends += char(rng() % 5);
            store.InsertText(pos, piece, ends);
            model.Insert(size_t(pos), piece, ends);
        } else if (op < 6) {
            const int32_t pos = int32_t(rng() % model.Text.size());
            const int32_t n = std::min<int32_t>(int32_t(1 + rng() % (rng() % 10 == 0 ? 4000 : 20)),
                                                int32_t(model.Text.size()) - pos);
            store.DeleteText(pos, n);
            model.Erase(size_t(pos), size_t(n));
        } else {
            SplitRow(store, int32_t(rng() % uint32_t(std::max(1, store.LineCount()))), int32_t(rng() % 3000));
        }
        ASSERT_EQ(store.LineEndForms(0, store.TextLength()), model.Named()) << "step " << step;
        if (step % 50 == 0) {
            ASSERT_EQ(store.GetText(), model.Text) << "step " << step;
            // A stretch in the middle names the forms of its own line ends.
            const size_t from = model.Text.size() / 3, n = model.Text.size() / 3;
            TEndsModel part{model.Text.substr(from, n), model.Ends.substr(model.EndsBefore(from),
                                                                          model.EndsBefore(from + n) - model.EndsBefore(from))};
            ASSERT_EQ(store.LineEndForms(int32_t(from), int32_t(n)), part.Named()) << "step " << step;
        }
    }
}

// Rows that come behind the text while it is being read give the store and its index what one text of
// all of them gives, across many blocks and chunks; what stood before does not move.
TEST(TextStore, RowsAppendedBehindTheTextEqualTheWholeText)
{
    std::string whole;
    for (int line = 0; whole.size() < 200000; ++line)
        whole += "line " + std::to_string(line) + (line % 7 == 0 ? std::string(2500, 'w') : std::string()) + "\r";
    TTextStore reference;
    reference.SetText(whole);

    TTextStore store;
    std::mt19937 rng(8);
    // The first part ends where a row of the whole text ends, as every part the reader hands out does.
    size_t at = size_t(reference.RowAt(3000).RowStart);
    TRowChain first = BuildRows(whole.data(), int32_t(at));
    store.SetRows(first, int32_t(at));
    TLineNode* firstRow = store.FirstLine();
    while (at < whole.size()) {
        size_t end = std::min(whole.size(), at + 1 + rng() % 12000);
        const TRowPosition cut = reference.RowAt(int32_t(end));
        end = end == whole.size() ? end : size_t(cut.RowStart);
        if (end <= at)
            end = size_t(reference.RowAt(int32_t(at)).RowStart + reference.RowAt(int32_t(at)).Row->Length);
        TRowChain part = BuildRows(whole.data() + at, int32_t(end - at));
        // A part that starts inside a line continues it.
        if (part.First && whole[at - 1] != '\r')
            part.First->Marks = lmContinuation;
        store.AppendRows(part);
        at = end;
        ASSERT_NO_FATAL_FAILURE(CheckIndex(store, false, true)) << at;
    }
    EXPECT_EQ(store.FirstLine(), firstRow);
    EXPECT_EQ(store.GetText(), whole);
    EXPECT_EQ(store.MaxLineLength(), reference.MaxLineLength());
    ASSERT_NO_FATAL_FAILURE(CheckChain(store));
    // And it takes edits as any text does.
    store.DeleteText(10, 50000);
    reference.DeleteText(10, 50000);
    EXPECT_EQ(RowsOf(store), RowsOf(reference));
    ASSERT_NO_FATAL_FAILURE(CheckIndex(store, false, true));
}

// A UTF-8 text that begins with a byte order mark keeps it first: the text proper starts behind it. In an
// 8-bit page the same bytes are three characters of the text.
TEST(TextStore, AByteOrderMarkStaysBeforeTheTextProper)
{
    TTextStore store;
    store.SetText("\xEF\xBB\xBFhello\r");
    EXPECT_EQ(store.TextStart(), 3);
    store.SetCodePage(TCodePage::Windows1252);
    EXPECT_EQ(store.TextStart(), 0);
    store.SetCodePage(TCodePage::Utf8);
    for (const char* text : {"hello", "\xEF\xBB", "", "\xEF\xBB\xBE!"}) {
        store.SetText(text);
        EXPECT_EQ(store.TextStart(), 0) << text;
    }
}
