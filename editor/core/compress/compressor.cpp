/*
 * Packs and unpacks data in two formats behind one 8-byte header: four magic bytes, then the
 * uncompressed size. Compress settles the method, letting Advise sample the input if asked, writes
 * the header and hands over to CompressKH or CompressLZH; Decompress reads the header and follows
 * its magic. KH cuts the input into blocks, each packed on its own behind a two-byte length, while
 * LZH runs a coder between a buffered reader and writer. In file mode the output gathers in memory
 * and is saved last. Detected failures are thrown as ECompressorException.
 */
#include "editor/core/compress/compressor.h"
#include "editor/core/compress/compressor_io.h"
#include "platform/safe_file.h"
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>

namespace {

// The magic alone tells Decompress which expander to use; other values are refused as an invalid
// header.
constexpr char kMagicKH[4] = {'W', 'R', 'Z', 'L'};
constexpr char kMagicLZH[4] = {'!', 'H', 'Z', 'L'};
constexpr uint8_t kBlockCompressed = 64;
constexpr uint8_t kBlockStored = 128;
// A copy item is two bytes, 12 bits of distance and 4 bits of length minus 3, hence at most 4095
// back and 15 + 3 = 18 bytes long.
constexpr size_t kMaxDistance = 4095;
constexpr size_t kMinCopy = 3;
constexpr size_t kMaxCopy = 18;
constexpr size_t kMinRun = 16;
// A run stores its length minus 16 in 12 bits; 4095 gives 4079, which fits.
constexpr size_t kMaxRun = 4095;
// The largest block a writer produces: a stored block of a full read.
constexpr size_t kMaxBlockLength = kKHBlockSize + 1;

const char* const kSizeMismatchKH = "Compressor (decompression Compressor/KH) : Original and compressed sizes do not match !";
const char* const kSizeMismatchLZH = "Compressor (LZH decompression) : Original and compressed sizes do not match !";
const char* const kDamagedBlock = "Compressor (decompression Compressor/KH) : Damaged data block !";

// The texts of one operation, in the form of its mode.
struct TMessages {
    bool fileMode;
    std::string in;
    std::string out;

    // Stream mode uses the fixed text as it is; file mode joins text, name and tail. ReadKH for
    // a.txt gives "Compressor : Error reading from input file : a.txt (Compressor/KH)".
    std::string Pick(const char* stream, const char* file, const std::string& name, const char* tail = "") const
    {
        return fileMode ? file + name + tail : std::string(stream);
    }
    std::string Buffers() const { return "Compressor (de)compression : Failed to get memory for I/O buffers !"; }
    std::string Size() const
    {
        return Pick("Compressor compression : Failed to obtain the size of the input stream !",
                    "Compressor compression : Failed to obtain the size of : ", in);
    }
    std::string OpenInput() const
    {
        return Pick("Compressor (de)compression : Failed to initialize input stream !",
                    "Compressor (de)compression : Failed to open input file : ", in);
    }
    std::string OpenOutput() const
    {
        return Pick("Compressor (de)compression : Failed to initialize output stream !",
                    "Compressor (de)compression : Failed to open output file : ", out);
    }
    std::string Read() const
    {
        return Pick("Compressor : Error reading from input stream !", "Compressor : Error reading from input file : ", in);
    }
    std::string Write() const
    {
        return Pick("Compressor : Error writing to output stream !", "Compressor : Error writing to output file : ", out);
    }
    std::string ReadKH() const
    {
        return Pick("Compressor : Error reading from input stream ! (Compressor/KH)",
                    "Compressor : Error reading from input file : ", in, " (Compressor/KH)");
    }
    std::string ReadLZH() const
    {
        return Pick("Compressor : Error reading from input stream ! (LZH)",
                    "Compressor : Error reading from input file : ", in, " (LZH)");
    }
    std::string Header() const
    {
        return fileMode ? in + " : Compressor decompression : this file has no valid header !"
                        : std::string("Compressor decompression : input stream contains no valid header !");
    }
};

[[noreturn]] void Fail(const std::string& message)
{
    throw ECompressorException(message);
}

std::vector<uint8_t> IOBuffer(const TMessages& m)
{
    try {
        return std::vector<uint8_t>(kKHBufferSize);
    } catch (const std::bad_alloc&) {
        Fail(m.Buffers());
    }
}

// Reads up to count bytes; a short read is the end of the input, a negative count an error.
size_t ReadSome(TStream& s, uint8_t* buf, size_t count, const std::string& error)
{
    // Read may return fewer bytes than asked, so the loop goes on until count is met or a read
    // gives 0. Callers compare the result with count to notice the end.
    size_t got = 0;
    while (got < count) {
        int64_t n = s.Read(buf + got, int64_t(count - got));
        if (n < 0)
            Fail(error);
        if (n == 0)
            break;
        got += size_t(n);
    }
    return got;
}

void WriteAll(TStream& s, const void* data, size_t count, const std::string& error)
{
    // One Write call must take everything; a partial write is an error.
    if (count > 0 && s.Write(data, int64_t(count)) != int64_t(count))
        Fail(error);
}

void PutLE32(uint8_t* p, int32_t v)
{
    // Lowest byte first: 1000, or 0x3E8, is stored as E8 03 00 00.
    uint32_t u = uint32_t(v);
    p[0] = uint8_t(u);
    p[1] = uint8_t(u >> 8);
    p[2] = uint8_t(u >> 16);
    p[3] = uint8_t(u >> 24);
}

int64_t CompressKH(TStream& in, TStream& out, const TMessages& m)
{
    std::vector<uint8_t> inBuf = IOBuffer(m);
    std::vector<uint8_t> outBuf = IOBuffer(m);
    int64_t written = 0;
    size_t n;
    // A block that expands to less than kKHBlockSize tells ExpandKH to stop, so the loop runs
    // until it has written one. Empty input, or an exact multiple of the block size, therefore
    // ends with an empty block: length 01 00, then the stored tag 80.
    do {
        n = ReadSome(in, inBuf.data(), kKHBlockSize, m.ReadKH());
        size_t len = KHCompressBlock(inBuf.data(), n, outBuf.data());
        uint8_t head[2] = {uint8_t(len), uint8_t(len >> 8)};
        WriteAll(out, head, 2, m.Write());
        WriteAll(out, outBuf.data(), len, m.Write());
        written += int64_t(len) + 2;
    } while (n == kKHBlockSize);
    return written;
}

int64_t CompressLZH(TStream& in, TStream& out, const TMessages& m)
{
    TCompressorReader reader(in, m.ReadLZH());
    TCompressorWriter writer(out, m.Write());
    TLzhCoder coder;
    coder.Encode(reader, writer);
    // The coder's last bytes may still sit in the writer's buffer; they must reach out before the
    // total is taken.
    writer.Flush();
    return writer.Written();
}

int64_t ExpandKH(TStream& in, TStream& out, int64_t size, const TMessages& m)
{
    std::vector<uint8_t> inBuf = IOBuffer(m);
    std::vector<uint8_t> outBuf = IOBuffer(m);
    int64_t produced = 0;
    for (;;) {
        uint8_t head[2];
        if (ReadSome(in, head, 2, m.ReadKH()) < 2)
            break; // the data ended early; the size check below reports it
        // The length is little-endian, 2C 01 being 300, and includes the tag byte, so even an
        // empty block has length 1 and 0 is damage.
        size_t len = size_t(head[0] | (head[1] << 8));
        if (len == 0 || len > kMaxBlockLength)
            Fail(kDamagedBlock);
        if (ReadSome(in, inBuf.data(), len, m.ReadKH()) < len)
            Fail(kSizeMismatchKH);
        size_t n = KHExpandBlock(inBuf.data(), len, outBuf.data());
        produced += int64_t(n);
        // Checked before writing, so out does not receive more than the size the header promised.
        if (produced > size)
            Fail(kSizeMismatchKH);
        WriteAll(out, outBuf.data(), n, m.Write());
        if (n < kKHBlockSize)
            break;
    }
    if (produced != size)
        Fail(kSizeMismatchKH);
    return produced;
}

int64_t ExpandLZH(TStream& in, TStream& out, int64_t size, const TMessages& m)
{
    TCompressorReader reader(in, m.ReadLZH());
    TCompressorWriter writer(out, m.Write());
    TLzhCoder coder;
    // A failed decode is reported as a size mismatch, and the flush below is then not reached.
    if (!coder.Decode(reader, writer, size))
        Fail(kSizeMismatchLZH);
    writer.Flush();
    return size;
}

// The whole of a named file, or the compressor's message for it.
std::unique_ptr<TFileStream> OpenInputFile(const std::string& name, const std::string& error)
{
    try {
        return std::make_unique<TFileStream>(name, fmOpenRead);
    } catch (const EStreamError&) {
        Fail(error);
    }
}

void SaveOutputFile(const std::string& name, const TMemoryStream& data, const TMessages& m)
{
    try {
        // A stream error while saving is turned into the compressor's own write message, so
        // callers handle one exception type.
        WriteFileAtomically(name, data.DataString());
    } catch (const EStreamError&) {
        Fail(m.Write());
    }
}

} // namespace

bool TCompressorReader::Fill()
{
    // Once a read came up short the stream is not asked again. If the input ends exactly at a full
    // buffer, the next call reads 0 bytes and returns false.
    if (ended_)
        return false;
    pos_ = 0;
    len_ = ReadSome(stream_, buffer_.data(), buffer_.size(), readError_);
    if (len_ < buffer_.size())
        ended_ = true;
    return len_ > 0;
}

void TCompressorWriter::Flush()
{
    // WriteAll throws on failure, so the count and the buffer are updated only after the bytes are
    // out.
    WriteAll(stream_, buffer_.data(), len_, writeError_);
    written_ += int64_t(len_);
    len_ = 0;
}

// Packs n bytes into a tag byte followed by groups, each a 16-bit control word and up to 16 items.
// A set control bit means a run or a copy, a clear one a literal byte. The hash table remembers
// the latest position seen for a three-byte start and is new for each block, so a block expands
// without its predecessors.
size_t KHCompressBlock(const uint8_t* in, size_t n, uint8_t* out)
{
    std::array<int32_t, 4096> hash;
    hash.fill(-1);
    out[0] = kBlockCompressed;
    size_t ctrlPos = 1;
    size_t o = 3;
    unsigned count = 0;
    uint32_t ctrl = 0;
    size_t p = 0;
    // Packing stops as soon as it no longer pays; o > n then selects the stored form below. One
    // pass can add 6 bytes, a control word and a run, so out needs room for n + 6.
    while (p < n && o <= n) {
        if (count == 16) {
            out[ctrlPos] = uint8_t(ctrl >> 8);
            out[ctrlPos + 1] = uint8_t(ctrl);
            // The group's bits are known only after its items, so two bytes are reserved here and
            // filled in later.
            ctrlPos = o;
            o += 2;
            count = 0;
            ctrl = 0;
        }
        unsigned bit = 1;
        size_t run = 1;
        while (run < kMaxRun && p + run < n && in[p + run] == in[p])
            ++run;
        if (run >= kMinRun) {
            // A run is four bytes, and its first 12 bits are 0, the distance no copy can have. A
            // run of 300 has field 284, or 0x11C, and becomes 00 01 1C and the byte.
            size_t field = run - kMinRun;
            out[o++] = 0;
            out[o++] = uint8_t(field >> 8);
            out[o++] = uint8_t(field);
            out[o++] = in[p];
            p += run;
        } else {
            // Bytes past the block's end take part in the hash only; a copy cannot start there.
            uint32_t b0 = in[p];
            uint32_t b1 = p + 1 < n ? in[p + 1] : 0;
            uint32_t b2 = p + 2 < n ? in[p + 2] : 0;
            uint32_t h = (((((b0 << 4) ^ b1) << 4) ^ b2) * 40543u >> 4) & 0xFFF;
            // Different bytes can share a hash slot, so the candidate is only a hint; the
            // comparison below decides how much really matches.
            int32_t candidate = hash[h];
            hash[h] = int32_t(p);
            size_t len = 0;
            if (candidate >= 0 && p - size_t(candidate) <= kMaxDistance) {
                size_t c = size_t(candidate);
                while (len < kMaxCopy && p + len < n && in[c + len] == in[p + len])
                    ++len;
            }
            if (len >= kMinCopy) {
                size_t distance = p - size_t(candidate);
                // Distance 100 and length 5 give 100 * 16 + 2 = 0x642, stored as 06 42. The
                // distance is at least 1, because candidates come from earlier positions.
                unsigned word = unsigned(distance << 4) | unsigned(len - kMinCopy);
                out[o++] = uint8_t(word >> 8);
                out[o++] = uint8_t(word);
                p += len;
            } else {
                out[o++] = in[p++];
                bit = 0;
            }
        }
        ctrl = (ctrl << 1) | bit;
        ++count;
    }
    // The expander takes bits from the top, so a partly filled group is moved up: literal, copy,
    // literal is 010 and becomes 0x4000.
    ctrl <<= 16 - count;
    out[ctrlPos] = uint8_t(ctrl >> 8);
    out[ctrlPos + 1] = uint8_t(ctrl);
    // Also covers a loop left early with input remaining. The stored form costs just the tag byte
    // over the raw data.
    if (o > n) {
        out[0] = kBlockStored;
        std::memcpy(out + 1, in, n);
        return n + 1;
    }
    return o;
}

// Runs are short (most are a state set's zero bytes) and at least kMinRun long: sixteen bytes at a time, the
// last store overlapping, costs less than the string instruction a memset of unknown size becomes.
static void FillRun(uint8_t* out, uint8_t value, size_t run)
{
    static_assert(kMinRun >= 16);
    uint8_t pattern[16];
    std::memset(pattern, value, sizeof pattern);
    for (size_t k = 0; k + 16 <= run; k += 16)
        std::memcpy(out + k, pattern, 16);
    // Covers the tail that the loop left: for a run of 20 it writes bytes 4 to 19. A run under 16
    // would make this start before out.
    std::memcpy(out + run - 16, pattern, 16);
}

// Reverses KHCompressBlock and returns the number of bytes produced. Lengths and distances come
// from the data, so each item is checked against the block's end and against kKHBlockSize before
// it is copied.
size_t KHExpandBlock(const uint8_t* block, size_t length, uint8_t* out)
{
    if (length == 0)
        Fail(kDamagedBlock);
    if (block[0] == kBlockStored) {
        if (length - 1 > kKHBlockSize)
            Fail(kDamagedBlock);
        std::memcpy(out, block + 1, length - 1);
        return length - 1;
    }
    if (block[0] != kBlockCompressed || length < 3)
        Fail(kDamagedBlock);
    unsigned ctrl = unsigned(block[1] << 8) | block[2]; // the next item's bit is bit 15
    unsigned left = 16;
    size_t i = 3;
    size_t o = 0;
    while (i < length) {
        if (left == 0) {
            // A further control word exists only when another item follows, so it is read on
            // demand.
            if (i + 2 > length)
                Fail(kDamagedBlock);
            ctrl = unsigned(block[i] << 8) | block[i + 1];
            i += 2;
            left = 16;
            if (i >= length)
                break;
        }
        if ((ctrl & 0x8000) == 0) {
            // Literals come in runs: one copy for all the clear bits in a row.
            const unsigned bits = ctrl & 0xFFFF;
            // The leading zeros of the 16 bits count the literals: 0x1000 gives 3. Zero is handled
            // apart because __builtin_clz is undefined for it. The cap by left excludes zeros that
            // were merely shifted in.
            size_t run = bits ? size_t(__builtin_clz(bits << 16)) : 16;
            run = std::min({run, size_t(left), length - i});
            if (o + run > kKHBlockSize)
                Fail(kDamagedBlock);
            std::memcpy(out + o, block + i, run);
            o += run;
            i += run;
            ctrl <<= run;
            left -= unsigned(run);
            continue;
        }
        ctrl <<= 1;
        --left;
        if (i + 2 > length)
            Fail(kDamagedBlock);
        size_t distance = (size_t(block[i]) << 4) | (block[i + 1] >> 4);
        // Distance 0 marks a run; its length field is the low 4 bits of the second byte and the
        // whole third byte.
        if (distance == 0) {
            if (i + 4 > length)
                Fail(kDamagedBlock);
            size_t run = ((size_t(block[i + 1] & 0x0F) << 8) | block[i + 2]) + kMinRun;
            if (o + run > kKHBlockSize)
                Fail(kDamagedBlock);
            FillRun(out + o, block[i + 3], run);
            o += run;
            i += 4;
        } else {
            size_t len = size_t(block[i + 1] & 0x0F) + kMinCopy;
            // A copy may reach back no further than this block's own output.
            if (distance > o || o + len > kKHBlockSize)
                Fail(kDamagedBlock);
            // The ways of copying below give the same len bytes. The eight-byte and the pattern
            // form may write beyond len, so they are taken only where the excess stays within
            // kKHBlockSize; later items overwrite it or the returned length leaves it out.
            if (distance >= len) {
                std::memcpy(out + o, out + o - distance, len);
                o += len;
            } else if (distance >= 8 && o + len + 8 <= kKHBlockSize) {
                // Eight bytes at a time from at least eight back: each piece is written before it is read.
                for (size_t k = 0; k < len; k += 8)
                    std::memcpy(out + o + k, out + o + k - distance, 8);
                o += len;
            } else if (distance == 1 && o + 32 <= kKHBlockSize) {
                // Distance 1 repeats the last byte. Two stores of 16 cover the longest copy, 18
                // bytes.
                uint8_t pattern[16];
                std::memset(pattern, out[o - 1], sizeof pattern);
                std::memcpy(out + o, pattern, 16);
                std::memcpy(out + o + 16, pattern, 16);
                o += len;
            } else {
                // Byte by byte, a copy may read what it has just written: after "ab", distance 2
                // and length 5 append "ababa".
                for (size_t k = 0; k < len; ++k, ++o)
                    out[o] = out[o - distance];
            }
            i += 2;
        }
    }
    return o;
}

// File mode reads the input file and collects the output in memory; stream mode needs both streams.
static void OpenStreams(const TMessages& m, const std::string& inputFileName, std::unique_ptr<TFileStream>& inFile,
                        TMemoryStream& outFile, TStream*& in, TStream*& out)
{
    if (m.fileMode) {
        inFile = OpenInputFile(inputFileName, m.OpenInput());
        in = inFile.get();
        // The named output file is written only by SaveOutputFile, after the work succeeded, so a
        // failure before that leaves it untouched.
        out = &outFile;
        return;
    }
    if (!in)
        Fail(m.OpenInput());
    if (!out)
        Fail(m.OpenOutput());
}

int64_t TCompressor::Compress()
{
    TMessages m{!StreamMode, InputFileName, OutputFileName};
    uint8_t method = Method;
    // Must come before OpenStreams, as Advise opens and closes the input file itself in file mode.
    if (method == cmAdvise)
        method = Advise() == 1 ? cmKH : cmLZH;

    std::unique_ptr<TFileStream> inFile;
    TMemoryStream outFile;
    TStream* in = InputStream;
    TStream* out = OutputStream;
    OpenStreams(m, InputFileName, inFile, outFile, in, out);
    int64_t size = in->GetSize();
    if (size < 0)
        Fail(m.Size());
    // The header has a signed 32-bit field for the size.
    if (size > INT32_MAX)
        Fail(m.Size());
    // The whole input is packed, whatever position the caller left it at; Decompress, by contrast,
    // starts at the current position.
    if (in->Seek(0, TSeekOrigin::soBeginning) != 0)
        Fail(m.OpenInput());

    uint8_t header[8];
    std::memcpy(header, method == cmKH ? kMagicKH : kMagicLZH, 4);
    PutLE32(header + 4, int32_t(size));
    WriteAll(*out, header, 8, m.Write());
    // The returned total includes the header.
    int64_t written = 8;
    written += method == cmKH ? CompressKH(*in, *out, m) : CompressLZH(*in, *out, m);
    if (!StreamMode)
        SaveOutputFile(OutputFileName, outFile, m);
    return written;
}

int64_t TCompressor::Decompress()
{
    TMessages m{!StreamMode, InputFileName, OutputFileName};
    std::unique_ptr<TFileStream> inFile;
    TMemoryStream outFile;
    TStream* in = InputStream;
    TStream* out = OutputStream;
    OpenStreams(m, InputFileName, inFile, outFile, in, out);
    uint8_t header[8];
    if (ReadSome(*in, header, 8, m.Read()) < 8)
        Fail(m.Header());
    bool kh = std::memcmp(header, kMagicKH, 4) == 0;
    if (!kh && std::memcmp(header, kMagicLZH, 4) != 0)
        Fail(m.Header());
    // A stored size with its top bit set turns negative here, FF FF FF FF being -1, and is refused
    // below.
    int64_t size = int32_t(uint32_t(header[4]) | (uint32_t(header[5]) << 8) | (uint32_t(header[6]) << 16) |
                           (uint32_t(header[7]) << 24));
    if (size < 0 || size > kMaxUncompressedSize)
        Fail(m.Header());
    int64_t produced = kh ? ExpandKH(*in, *out, size, m) : ExpandLZH(*in, *out, size, m);
    if (!StreamMode)
        SaveOutputFile(OutputFileName, outFile, m);
    return produced;
}

// Returns 1 to advise KH and 0 to advise LZH. Inputs up to 98303 bytes get LZH at once; larger
// ones are judged by two sample blocks instead of a full compression.
int TCompressor::Advise()
{
    std::unique_ptr<TFileStream> inFile;
    TStream* in = InputStream;
    if (StreamMode) {
        if (!in)
            Fail("Compressor edvise : can not initialize the input stream!");
    } else {
        try {
            inFile = std::make_unique<TFileStream>(InputFileName, fmOpenRead);
        } catch (const EStreamError&) {
            Fail("Compressor advise : can open input file : " + InputFileName);
        }
        in = inFile.get();
    }
    const int64_t size = in->GetSize();
    if (size < 0)
        Fail(StreamMode ? std::string("Compressor advise : can not get size of inputstream !")
                        : "Compressor advise : can not get the size of : " + InputFileName);
    if (size <= 98303) {
        Method = cmLZH;
        return 0;
    }
    std::vector<uint8_t> inBuf, outBuf;
    try {
        inBuf.resize(kKHBufferSize);
        outBuf.resize(kKHBufferSize);
    } catch (const std::bad_alloc&) {
        Fail("Compressor advise : Error getting I/O buffers");
    }
    // The caller's position comes back however the sampling ends.
    struct TRestore {
        TStream* s;
        int64_t pos;
        // Locals are destroyed in reverse order, so this seek runs while inFile is still open.
        ~TRestore() { s->Seek(pos, TSeekOrigin::soBeginning); }
    } restore{in, in->GetPosition()};
    const std::string readError = StreamMode ? std::string("Compressor advise : input stream read error !")
                                             : "Compressor advise : read error on input file : " + InputFileName;
    int64_t compressed = 0;
    for (int64_t offset : {size / 3, 2 * size / 3}) {
        // Rounding down makes each sample one of the blocks CompressKH would itself cut.
        offset -= offset % int64_t(kKHBlockSize);
        if (in->Seek(offset, TSeekOrigin::soBeginning) != offset)
            Fail(readError);
        if (ReadSome(*in, inBuf.data(), kKHBlockSize, readError) != kKHBlockSize)
            Fail(readError);
        compressed += int64_t(KHCompressBlock(inBuf.data(), kKHBlockSize, outBuf.data()));
    }
    // Threshold is a percentage: at 40, KH is advised when the two samples shrink below 40 percent
    // of their raw size.
    return compressed < int64_t(2 * kKHBlockSize) * Threshold / 100 ? 1 : 0;
}

int64_t CompressStream(TStream& in, TStream& out, uint8_t method)
{
    // A method of cmAdvise works here too: Compress then samples in, which must be seekable.
    TCompressor c;
    c.StreamMode = true;
    c.Method = method;
    c.InputStream = &in;
    c.OutputStream = &out;
    return c.Compress();
}

int64_t DecompressStream(TStream& in, TStream& out)
{
    // Method stays unset because the header decides it.
    TCompressor c;
    c.StreamMode = true;
    c.InputStream = &in;
    c.OutputStream = &out;
    return c.Decompress();
}
