// Raw text read into rows: line ends to CR, a pair split between two pieces one line end, every other byte kept.
#include "editor/core/text/store_loader.h"
#include "platform/streams.h"
#include <gtest/gtest.h>
#include <string>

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
