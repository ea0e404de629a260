// Raw text read into rows: line ends to CR, a pair split between two pieces one line end, every other byte kept.
#include "editor/core/text/store_loader.h"
#include "editor/core/text/row_pool.h"
#include "platform/streams.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <random>
#include <string>
#include <vector>

TEST(StoreLoader, FilterKeepsStateAcrossPieces)
{
    TLineEndFilter filter;
    char out[8];
    std::string got;
    for (std::string piece : {"x\r", "\ny\n", "\r", "\r", "z"})
        got.append(out, size_t(filter.Feed(piece.data(), int32_t(piece.size()), out)));
    EXPECT_EQ(got, "x\ry\r\rz");
}

TEST(StoreLoader, RowsKeepEveryByteButTheLineEnds)
{
    const std::string raw = std::string("a\x01\0b\r\n", 6) + std::string(3000, 'x') + "\n\ry";
    TMemoryStream stream(raw);
    int32_t length = 0;
    TRowChain chain = ReadRowsFromStream(stream, length);
    std::string stored;
    for (TLineNode* p = chain.First; p; p = p->Next)
        stored.append(p->Text, size_t(p->Length));
    EXPECT_EQ(stored, std::string("a\x01\0b\r", 5) + std::string(3000, 'x') + "\ry");
    EXPECT_EQ(length, int32_t(stored.size()));
    EXPECT_EQ(chain.Count, 4);
    ASSERT_NE(chain.First->Next, nullptr);
    EXPECT_TRUE(chain.First->Next->Next->Marks & lmContinuation);
    FreeLineNodes(chain.First);
}

// A row needs layout for a TAB or a byte of a multi-byte character wherever it stands, and never for the
// bytes next to them in value.
TEST(StoreLoader, RowsNeedLayoutForATabOrAHighByteAnywhere)
{
    for (int32_t length = 0; length <= 20; ++length) {
        for (const char plain : {'a', '\x08', '\x0A', '\x7F', '\x01'}) {
            const std::string row(size_t(length), plain);
            EXPECT_FALSE(RowNeedsLayout(row.data(), length)) << length << " " << int(plain);
            for (int32_t at = 0; at < length; ++at)
                for (const char special : {'\t', '\x80', '\xC3', '\xFF'}) {
                    std::string marked = row;
                    marked[size_t(at)] = special;
                    EXPECT_TRUE(RowNeedsLayout(marked.data(), length)) << length << " at " << at;
                }
        }
    }
}

// Line ends at every position of a piece, both kinds and both pairs, become one CR each.
TEST(StoreLoader, FilterFindsLineEndsAtEveryPosition)
{
    for (int32_t length = 1; length <= 20; ++length)
        for (int32_t at = 0; at < length; ++at)
            for (const std::string end : {"\r", "\n", "\r\n", "\n\r"}) {
                std::string in(size_t(length), '\x0C');
                in.replace(size_t(at), 1, end);
                std::string expected(size_t(length), '\x0C');
                expected[size_t(at)] = '\r';
                TLineEndFilter filter;
                std::vector<char> out(in.size() + 1);
                const int32_t n = filter.Feed(in.data(), int32_t(in.size()), out.data());
                EXPECT_EQ(std::string(out.data(), size_t(n)), expected) << length << " at " << at;
            }
}

namespace loaderpieces {

// Hands out the text in pieces of the given sizes in turn, as a pipe or a slow disk may.
class TPiecesStream : public TMemoryStream {
public:
    TPiecesStream(const std::string& text, std::vector<int64_t> pieces)
        : TMemoryStream(text), pieces_(std::move(pieces))
    {
    }
    int64_t Read(void* buffer, int64_t count) override
    {
        const int64_t piece = pieces_[next_++ % pieces_.size()];
        return TMemoryStream::Read(buffer, std::min(count, piece));
    }

private:
    std::vector<int64_t> pieces_;
    size_t next_ = 0;
};

struct TRowSeen {
    std::string Text;
    uint16_t Flags;
    uint16_t Marks;
    bool operator==(const TRowSeen&) const = default;
};

std::vector<TRowSeen> Rows(const TRowChain& chain)
{
    std::vector<TRowSeen> rows;
    for (TLineNode* p = chain.First; p; p = p->Next) {
        EXPECT_EQ(p->Text[p->Length], '\0');
        EXPECT_EQ(p->Next ? static_cast<TLineNode*>(p->Next->Prev) : chain.Last, p);
        // The forms of the line ends are the reader's own (the test below).
        rows.push_back({std::string(p->Text, size_t(p->Length)), uint16_t(p->Flags & ~lfEndForm), p->Marks});
    }
    return rows;
}

} // namespace loaderpieces

// Rows read from a file are the rows of its text with the line ends in store form, cut as any text is cut,
// whatever pieces the file arrives in: every line-end kind, a last line with and without an end, an empty
// file, NUL and control bytes, TABs, rows past the longest row with multi-byte characters at the cut.
TEST(StoreLoader, RowsReadFromAStreamAreTheRowsOfItsTextInStoreForm)
{
    using namespace loaderpieces;
    std::mt19937 rng(38);
    const std::vector<std::string> atoms = {"a", "bc", "\r", "\n", "\r\n", "\n\r", "\t", std::string(1, '\0'),
                                            "\x01", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC3",
                                            std::string(700, 'x'), std::string(2046, 'y'), "<?php $v = 1;"};
    std::vector<std::string> texts = {"", "\n", "\r\n", "a", "a\r", "a\n", "a\r\nb", "a\n\rb\n", "\r\r\n\n",
                                      std::string(2047, 'z'), std::string(2047, 'z') + "\n",
                                      std::string(2046, 'z') + "\xC3\xA9" + "q", std::string(5000, 'w')};
    for (int i = 0; i < 60; ++i) {
        std::string text;
        const int atomsInText = int(rng() % 40);
        for (int k = 0; k < atomsInText; ++k)
            text += atoms[rng() % atoms.size()];
        texts.push_back(text);
    }
    // Past a piece of the loader's own, so that rows and line-end pairs cross its pieces too.
    std::string large;
    while (large.size() < size_t(kLoadPiece) * 2 + 5000)
        large += atoms[rng() % atoms.size()];
    texts.push_back(large);
    // A line-end pair on either side of the end of the loader's first piece.
    for (const int32_t at : {kLoadPiece - 2, kLoadPiece - 1, kLoadPiece})
        for (const char* pair : {"\r\n", "\n\r"})
            texts.push_back(std::string(size_t(at), 'p') + pair + "q");

    const size_t poolBefore = rowpool::UsedBytes();
    for (const std::string& text : texts) {
        TLineEndFilter filter;
        std::string stored(text.size() + 1, '\0');
        stored.resize(size_t(filter.Feed(text.data(), int32_t(text.size()), stored.data())));
        const TRowChain expected = BuildRows(stored.data(), int32_t(stored.size()));
        const std::vector<TRowSeen> want = Rows(expected);
        for (const std::vector<int64_t>& pieces :
             std::vector<std::vector<int64_t>>{{1 << 30}, {1}, {3, 1, 4096, 7}, {int64_t(rng() % 3000) + 1}}) {
            TPiecesStream stream(text, pieces);
            int32_t length = -1;
            const TRowChain chain = ReadRowsFromStream(stream, length);
            EXPECT_EQ(length, int32_t(stored.size()));
            EXPECT_EQ(chain.Count, expected.Count);
            EXPECT_EQ(chain.MaxLength, expected.MaxLength);
            EXPECT_TRUE(Rows(chain) == want) << "text of " << text.size() << " bytes, first piece " << pieces[0];
            FreeLineNodes(chain.First);
        }
        FreeLineNodes(expected.First);
    }
    EXPECT_EQ(rowpool::UsedBytes(), poolBefore);
}

// The read tells how far it came after each piece, up to the whole stream; a false answer ends it with
// ELoadCancelled and gives every row it had made back to the pool.
TEST(StoreLoader, ProgressIsToldAndCanEndTheRead)
{
    std::string raw;
    while (raw.size() < size_t(5 * kLoadPiece))
        raw += "a line of text\n";
    std::vector<std::pair<int64_t, int64_t>> told;
    {
        TMemoryStream stream(raw);
        int32_t length = 0;
        TRowChain chain = ReadRowsFromStream(stream, length, [&](int64_t read, int64_t expected) {
            told.emplace_back(read, expected);
            return true;
        });
        FreeLineNodes(chain.First);
    }
    ASSERT_GE(told.size(), 5u);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_EQ(told.back(), std::make_pair(int64_t(raw.size()), int64_t(raw.size())));

    const size_t used = rowpool::UsedBytes();
    int calls = 0;
    TMemoryStream stream(raw);
    int32_t length = 0;
    EXPECT_THROW(ReadRowsFromStream(stream, length, [&](int64_t, int64_t) { return ++calls < 3; }), ELoadCancelled);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(rowpool::UsedBytes(), used);

    // The last piece read, the text is whole: a no then comes too late to end anything.
    TMemoryStream small("two\nlines\n");
    TRowChain kept = ReadRowsFromStream(small, length, [](int64_t, int64_t) { return false; });
    EXPECT_EQ(length, 10);
    FreeLineNodes(kept.First);
}

// Each row keeps the form its line end was read in where it is not the text's first (None there), also
// where a pair is split between pieces of the stream or between the reader's pieces; the rows of the parts
// the reader hands out one after another are the rows of the whole.
TEST(StoreLoader, EachRowKeepsTheFormItsLineEndWasReadIn)
{
    using namespace loaderpieces;
    using LB = TLineBreak;
    struct Case {
        std::string raw;
        std::vector<LB> forms; // of the rows that end in CR, in order
    };
    std::vector<Case> cases = {
        {"a\r\nb\nc\rd\n\re\r\nf", {LB::None, LB::LF, LB::CR, LB::LFCR, LB::None}},
        {"a\nb\r\nc\n", {LB::None, LB::CRLF, LB::None}},
        {"a\rb\r\r\nc", {LB::None, LB::None, LB::CRLF}},
        {"\n\r\n\r\r\n", {LB::None, LB::None, LB::CRLF}},
        {"no break", {}},
    };
    // A pair across the reader's own piece.
    Case across{std::string(16384 - 1, 'p') + "\r\n" + "q\nr\r\n", {LB::None, LB::LF, LB::None}};
    cases.push_back(across);
    for (const Case& c : cases) {
        for (const std::vector<int64_t>& pieces : std::vector<std::vector<int64_t>>{{1 << 30}, {1}, {2, 3}}) {
            TPiecesStream stream(c.raw, pieces);
            TStoreReader reader(stream, 16384);
            TRowChain chain;
            while (!reader.Ended())
                chain.Append(reader.ReadOn());
            std::vector<LB> forms;
            for (TLineNode* p = chain.First; p; p = p->Next)
                if (p->EndsInCR())
                    forms.push_back(p->EndForm());
            EXPECT_EQ(forms, c.forms) << c.raw.substr(0, 40) << " pieces " << pieces[0];
            EXPECT_EQ(reader.FirstBreak(), FirstLineBreak(c.raw));
            EXPECT_EQ(reader.Stored(), int32_t(NormalizeTextForStore(c.raw).size()));
            TMemoryStream whole(c.raw);
            int32_t length = 0;
            const TRowChain expected = ReadRowsFromStream(whole, length);
            EXPECT_TRUE(Rows(chain) == Rows(expected));
            FreeLineNodes(expected.First);
            FreeLineNodes(chain.First);
        }
    }
}
