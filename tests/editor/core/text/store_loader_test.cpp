// Raw text read into rows: line ends to CR, a pair split between two pieces one line end, every other byte kept.
#include "editor/core/text/store_loader.h"
#include "platform/streams.h"
#include <gtest/gtest.h>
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
