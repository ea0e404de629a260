/*
 * Checks both container formats of the compressor, KH with the magic "WRZL" and LZH with "!HZL",
 * by round trips, by KH blocks worked out by hand and by damaged containers whose exact error text
 * is expected. The helpers at the top build inputs and raw containers and run them through memory
 * streams. Later tests set up a TCompressor directly to reach its advice on the method, its stream
 * errors and its file mode. Expected bytes and messages are literal, so a change to the format or
 * to a text shows up here.
 */
#include "editor/core/compress/compressor.h"
#include "test_support.h"
#include <gtest/gtest.h>
#include <filesystem>
#include <random>

namespace {

std::string Bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list)
        s.push_back(char(b));
    return s;
}

// The fixed seed gives the same bytes on each run, so sizes and stored blocks can be compared
// exactly.
std::string RandomBytes(size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = char(gen() & 0xFF);
    return s;
}

// Text with the repetitions of a scheme body: words, numbers, runs of blanks.
std::string TextLike(size_t n)
{
    std::string s;
    unsigned i = 0;
    // The periods 97, 13 and 7 share no factor, so a whole line comes back only after 97 * 13 * 7
    // = 8827 lines, while its parts repeat much sooner. The last line is cut to reach exactly n
    // bytes.
    while (s.size() < n) {
        s += "keyword" + std::to_string(i % 97) + " = { state " + std::to_string(i % 13) + " }";
        s.append(i % 7, ' ');
        s += '\r';
        ++i;
    }
    s.resize(n);
    return s;
}

// Also checks on each call that the returned count is the number of bytes written, so tests that
// use it need not.
std::string CompressWith(const std::string& input, uint8_t method)
{
    TMemoryStream in(input), out;
    int64_t written = CompressStream(in, out, method);
    EXPECT_EQ(written, out.GetSize());
    return out.DataString();
}

std::string Expand(const std::string& container)
{
    TMemoryStream in(container), out;
    int64_t produced = DecompressStream(in, out);
    EXPECT_EQ(produced, out.GetSize());
    return out.DataString();
}

// Catches the compressor's own exception only; another type escapes and fails the test. "no error"
// never equals an expected message, so a container wrongly accepted shows up in the comparison.
std::string ExpandError(const std::string& container)
{
    try {
        Expand(container);
    } catch (const ECompressorException& e) {
        return e.what();
    }
    return "no error";
}

// Four magic bytes, then the size with its low byte first: 5000 = 0x1388 becomes 88 13 00 00. The
// cast to unsigned lets a negative size such as -1 become FF FF FF FF.
std::string Header(const char* magic, int32_t size)
{
    std::string s(magic, 4);
    for (int i = 0; i < 4; ++i)
        s.push_back(char(uint32_t(size) >> (8 * i)));
    return s;
}

TEST(Compressor, EmptyInputGivesOneEmptyReadBlock)
{
    std::string out = CompressWith("", cmKH);
    // 1, 0 is the block length, low byte first, and counts the type byte; 128 is the type of a
    // stored block, here with no data after it.
    EXPECT_EQ(out, Header("WRZL", 0) + Bytes({1, 0, 128}));
    EXPECT_EQ(Expand(out), "");
}

// The block length 9 is 1 type byte, 2 control bytes, 3 literals, 2 copy bytes and 1 literal. Type
// 64 marks a compressed block. The control word 0x1000 is read from its top bit: 0, 0, 0 for the
// literals, 1 for the copy, 0 for the last literal. In the copy 00 33 the upper 12 bits are the
// distance 3 and the low 4 bits are the length less 3, so 3 + 3 = 6.
TEST(Compressor, HandComputedMixedBlock)
{
    // Three literals, a copy of 6 bytes at distance 3 (its high byte is 0 but it is no run), a literal.
    const std::string expected = Header("WRZL", 10) + Bytes({9, 0, 64, 0x10, 0x00, 'a', 'b', 'c', 0x00, 0x33, 'd'});
    EXPECT_EQ(CompressWith("abcabcabcd", cmKH), expected);
    EXPECT_EQ(Expand(expected), "abcabcabcd");
}

// A run item starts like a copy with distance 0, which no real copy has; the next 12 bits are the
// length less 16 and the repeated byte follows. Two items of 4 bytes with the type byte and
// control word make the block length 2 * 4 + 3 = 11.
TEST(Compressor, LongRunBecomesRunItemsOfAtMost4095)
{
    std::string input(5000, 'a');
    std::string out = CompressWith(input, cmKH);
    // 4095 = 16 + 0x0FEF, the remaining 905 = 16 + 0x0379; both items have control bit 1.
    EXPECT_EQ(out, Header("WRZL", 5000) + Bytes({11, 0, 64, 0xC0, 0x00, 0, 0x0F, 0xEF, 'a', 0, 0x03, 0x79, 'a'}));
    EXPECT_EQ(Expand(out), input);
}

TEST(Compressor, IncompressibleDataIsStored)
{
    std::string input = RandomBytes(1000, 7);
    std::string out = CompressWith(input, cmKH);
    // 0x03E9 = 1001 is the type byte plus the 1000 bytes, which follow unchanged.
    EXPECT_EQ(out, Header("WRZL", 1000) + Bytes({0xE9, 0x03, 128}) + input);
}

TEST(Compressor, FullBlockIsFollowedByTheEmptyReadBlock)
{
    std::string input = TextLike(32768);
    std::string out = CompressWith(input, cmKH);
    // Each byte goes through uint8_t first, or a value from 0x80 up could be sign-extended and
    // spoil the length.
    size_t first = uint8_t(out[8]) | (uint8_t(out[9]) << 8);
    // 8 bytes of header, 2 of block length, the block itself and the 3 bytes of the empty block.
    // It must hold before the tail is cut off below.
    ASSERT_EQ(out.size(), 8 + 2 + first + 3);
    EXPECT_EQ(out.substr(out.size() - 3), Bytes({1, 0, 128}));
    EXPECT_EQ(Expand(out), input);
}

TEST(Compressor, BothMethodsExpandToTheInput)
{
    struct Case {
        const char* name;
        std::string input;
    };
    // 124000 bytes in all: three full blocks of 32768 and a rest of 25696, with the changes of
    // content falling inside blocks.
    std::string mixed = TextLike(40000) + RandomBytes(5000, 3) + std::string(9000, '\0') + TextLike(70000);
    const Case cases[] = {
        {"empty", ""},
        {"one byte", "x"},
        {"short text", "abcabcabcd"},
        {"blanks like the ring's fill", std::string(200, ' ')},
        {"exact block", TextLike(32768)},
        {"random", RandomBytes(70000, 11)},
        {"run", std::string(100000, 'z')},
        {"mixed", mixed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string kh = CompressWith(c.input, cmKH);
        std::string lzh = CompressWith(c.input, cmLZH);
        EXPECT_EQ(kh.substr(0, 4), "WRZL");
        EXPECT_EQ(lzh.substr(0, 4), "!HZL");
        // Expand is not told the method; the magic in the container selects it.
        EXPECT_EQ(Expand(kh), c.input);
        EXPECT_EQ(Expand(lzh), c.input);
    }
    // The dictionary method earns its place on text.
    std::string text = TextLike(60000);
    EXPECT_LT(CompressWith(text, cmLZH).size(), CompressWith(text, cmKH).size());
}

TEST(Compressor, DamagedContainersAreRefused)
{
    const std::string kh = CompressWith(TextLike(3000), cmKH);
    const std::string lzh = CompressWith(TextLike(3000), cmLZH);
    const std::string header = "Compressor decompression : input stream contains no valid header !";
    const std::string sizeKH = "Compressor (decompression Compressor/KH) : Original and compressed sizes do not match !";
    const std::string sizeLZH = "Compressor (LZH decompression) : Original and compressed sizes do not match !";
    const std::string damaged = "Compressor (decompression Compressor/KH) : Damaged data block !";
    struct Case {
        const char* name;
        std::string container;
        std::string message;
    };
    std::string bigger = kh;
    // Byte 4 is the lowest byte of the size. 3000 is 0x0BB8, so one up or down gives 3001 or 2999
    // without a carry into the next byte.
    bigger[4] = char(uint8_t(bigger[4]) + 1);
    std::string smaller = kh;
    smaller[4] = char(uint8_t(smaller[4]) - 1);
    // The hand-made KH blocks have a correct length field, so the fault lies in the items. The
    // copy before the block is 00 20, distance 2, when only one byte has been produced. The run
    // cut off lacks its fill byte. The cut control word comes after 16 literals have used up the
    // first one: 1 + 2 + 16 + 1 = 20. A full stored block takes 1 + 32768 = 0x8001 bytes, so
    // 0x8002 is one too many.
    const Case cases[] = {
        {"other magic", "WRZX" + kh.substr(4), header},
        {"short header", kh.substr(0, 6), header},
        {"negative size", Header("WRZL", -1) + Bytes({1, 0, 128}), header},
        {"size beyond the cap", Header("!HZL", 0x7FFFFFFF), header},
        {"KH data ends early", kh.substr(0, kh.size() - 5), sizeKH},
        {"KH no blocks", kh.substr(0, 8), sizeKH},
        {"KH declares more", bigger, sizeKH},
        {"KH declares less", smaller, sizeKH},
        {"KH block length 0", Header("WRZL", 0) + Bytes({0, 0}), damaged},
        {"KH block longer than any writer makes", Header("WRZL", 0) + Bytes({0x02, 0x80}) + std::string(0x8002, 'a'), damaged},
        {"KH unknown block type", Header("WRZL", 1) + Bytes({2, 0, 7, 'a'}), damaged},
        {"KH copy before the block", Header("WRZL", 5) + Bytes({6, 0, 64, 0x40, 0x00, 'a', 0x00, 0x20}), damaged},
        {"KH copy cut off", Header("WRZL", 5) + Bytes({5, 0, 64, 0x40, 0x00, 'a', 0x00}), damaged},
        {"KH run cut off", Header("WRZL", 20) + Bytes({6, 0, 64, 0x80, 0x00, 0, 0, 4}), damaged},
        {"KH control word cut off",
         Header("WRZL", 17) + Bytes({20, 0, 64, 0, 0}) + std::string(16, 'q') + Bytes({0}), damaged},
        {"LZH stream ends early", lzh.substr(0, lzh.size() - 20), sizeLZH},
        {"LZH declares more", Header("!HZL", 3001) + lzh.substr(8), sizeLZH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExpandError(c.container), c.message);
    }
}

TEST(Compressor, ReadsFromTheCurrentPositionAndLeavesTrailingBytes)
{
    std::string input = TextLike(5000);
    for (uint8_t method : {cmKH, cmLZH}) {
        TMemoryStream in("prefix" + CompressWith(input, method) + "trailer"), out;
        // "prefix" is six bytes long, so the container starts at 6; reading from the start of the
        // stream would find no header.
        in.SetPosition(6);
        TCompressor c;
        // With StreamMode set the two streams are used; without it the compressor works on the
        // file names, as in the file mode test below.
        c.StreamMode = true;
        c.InputStream = &in;
        c.OutputStream = &out;
        EXPECT_EQ(c.Decompress(), 5000);
        EXPECT_EQ(out.DataString(), input);
    }
}

TEST(Compressor, AdviseSamplesTwoBlocks)
{
    struct Case {
        const char* name;
        std::string input;
        int answer;
        uint8_t methodAfter;
    };
    // The limit is three blocks: 3 * 32768 = 98304. Below it the answer is 0 and Method is
    // switched to LZH; from there on the answer alone reports whether KH pays and Method stays. In
    // the last row the 131072 bytes put the sample points at 43690 and 87381, both inside the text
    // from 32768 to 98303.
    const Case cases[] = {
        {"at most 98303 bytes", TextLike(98303), 0, cmLZH},
        {"compressible", TextLike(98304), 1, cmAdvise},
        {"incompressible", RandomBytes(200000, 5), 0, cmAdvise},
        // Only the samples at a third and two thirds count.
        {"random outside the samples", RandomBytes(32768, 1) + TextLike(65536) + RandomBytes(32768, 2), 1, cmAdvise},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryStream in(c.input);
        // A position other than 0 shows that Advise puts the stream back where it found it.
        in.SetPosition(17);
        TCompressor comp;
        comp.StreamMode = true;
        comp.Method = cmAdvise;
        comp.InputStream = &in;
        EXPECT_EQ(comp.Advise(), c.answer);
        EXPECT_EQ(comp.Method, c.methodAfter);
        EXPECT_EQ(in.GetPosition(), 17);
    }
}

TEST(Compressor, AdviseThresholdDecides)
{
    // Text compresses to roughly a fifth with KH; a threshold below that refuses KH.
    std::string input = TextLike(200000);
    TMemoryStream in(input);
    TCompressor comp;
    comp.StreamMode = true;
    comp.InputStream = &in;
    EXPECT_EQ(comp.Advise(), 1);
    // Only the threshold changes between the two calls; the same stream can serve both because
    // Advise restores its position.
    comp.Threshold = 1;
    EXPECT_EQ(comp.Advise(), 0);
}

TEST(Compressor, MethodTwoUsesTheAdvice)
{
    EXPECT_EQ(CompressWith(TextLike(1000), cmAdvise).substr(0, 4), "!HZL");
    EXPECT_EQ(CompressWith(TextLike(100000), cmAdvise).substr(0, 4), "WRZL");
    // 77 is none of the methods used here, and still gives an LZH container instead of an error.
    EXPECT_EQ(CompressWith(TextLike(1000), 77).substr(0, 4), "!HZL");
}

// Accepts a few bytes and then refuses more.
class TFullStream : public TMemoryStream {
public:
    // Takes 12 bytes in all, the 8 of the header and 4 more, then reports short counts down to 0
    // without throwing. The compressor has to compare the count to notice.
    int64_t Write(const void* buffer, int64_t count) override
    {
        int64_t room = std::max<int64_t>(0, 12 - GetSize());
        return TMemoryStream::Write(buffer, std::min(count, room));
    }
};

TEST(Compressor, WriteErrorsReachTheCaller)
{
    for (uint8_t method : {cmKH, cmLZH}) {
        TMemoryStream in(TextLike(5000));
        TFullStream out;
        TCompressor c;
        c.StreamMode = true;
        c.Method = method;
        c.InputStream = &in;
        c.OutputStream = &out;
        try {
            c.Compress();
            ADD_FAILURE() << "a truncated container was reported as written";
        } catch (const ECompressorException& e) {
            EXPECT_STREQ(e.what(), "Compressor : Error writing to output stream !");
        }
    }
}

TEST(Compressor, MissingStreamsAreReported)
{
    TCompressor c;
    c.StreamMode = true;
    TMemoryStream s;
    // The inner handler checks the text and throws again, so that EXPECT_THROW can check the type.
    EXPECT_THROW(
        {
            try {
                c.Compress();
            } catch (const ECompressorException& e) {
                EXPECT_STREQ(e.what(), "Compressor (de)compression : Failed to initialize input stream !");
                throw;
            }
        },
        ECompressorException);
    c.InputStream = &s;
    try {
        c.Decompress();
        ADD_FAILURE();
    } catch (const ECompressorException& e) {
        EXPECT_STREQ(e.what(), "Compressor (de)compression : Failed to initialize output stream !");
    }
}

TEST(Compressor, FileModeRoundTripAndMessages)
{
    bmtest::TempDir dir;
    const std::string input = TextLike(50000);
    const std::string src = dir.file("body.bin"), packed = dir.file("body.wrz"), back = dir.file("back.bin");
    bmtest::WriteFileBytes(src, input);

    TCompressor c;
    c.InputFileName = src;
    c.OutputFileName = packed;
    const int64_t written = c.Compress();
    EXPECT_EQ(written, int64_t(std::filesystem::file_size(packed)));
    c.InputFileName = packed;
    c.OutputFileName = back;
    EXPECT_EQ(c.Decompress(), 50000);
    EXPECT_EQ(bmtest::ReadFileBytes(back), input);

    // Runs one operation and returns the text of its exception, or "no error". The compressor c is
    // shared, so each call sees the file names set last.
    auto message = [&](auto op) {
        try {
            op();
        } catch (const ECompressorException& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    c.InputFileName = dir.file("missing");
    EXPECT_EQ(message([&] { c.Compress(); }), "Compressor (de)compression : Failed to open input file : " + dir.file("missing"));
    EXPECT_EQ(message([&] { c.Advise(); }), "Compressor advise : can open input file : " + dir.file("missing"));

    // A damaged file leaves the old output whole.
    c.InputFileName = src;
    // src holds plain text without a header, and back still holds the result of the round trip
    // above, which the failed call must not touch.
    c.OutputFileName = back;
    EXPECT_EQ(message([&] { c.Decompress(); }), src + " : Compressor decompression : this file has no valid header !");
    EXPECT_EQ(bmtest::ReadFileBytes(back), input);

    // The input is still the readable src, so the error can only come from the output path.
    c.OutputFileName = dir.file("no/such/folder/out");
    EXPECT_EQ(message([&] { c.Compress(); }), "Compressor : Error writing to output file : " + dir.file("no/such/folder/out"));
}

} // namespace
