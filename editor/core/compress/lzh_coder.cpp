// Sliding-dictionary coding with adaptive Huffman codes: a 4,096-byte ring buffer searched through
// binary trees, match lengths and literals in one adaptive tree, positions through fixed tables.
#include "editor/core/compress/compressor_io.h"
#include <array>
#include <cstring>
#include <new>

namespace {

constexpr int N = 4096;          // ring buffer
constexpr int F = 60;            // look-ahead
constexpr int THRESHOLD = 2;     // longest match still coded as a literal
constexpr int NIL = N;           // no tree node
// A literal is its own symbol, 0 to 255, and a match of length len is symbol 253 + len, so length
// 3 gives 256 and length 60 gives 313, the last of 314.
constexpr int N_CHAR = 256 - THRESHOLD + F; // literals and match lengths 3..60
constexpr int T = N_CHAR * 2 - 1;           // nodes of the Huffman tree
constexpr int R = T - 1;                    // its root
constexpr unsigned MAX_FREQ = 0x8000;

// Code lengths for the upper six bits of a position; the codes are canonical in index order.
constexpr std::array<uint8_t, 64> kPosLen = [] {
    std::array<uint8_t, 64> a{};
    // The lengths fill the code space exactly, 32 + 48 + 64 + 48 + 48 + 16 = 256, so whatever byte
    // is read, it begins with one of these codes.
    for (int i = 0; i < 64; ++i)
        a[i] = i < 1 ? 3 : i < 4 ? 4 : i < 12 ? 5 : i < 24 ? 6 : i < 48 ? 7 : 8;
    return a;
}();

// Each code left-aligned in a byte.
constexpr std::array<uint8_t, 64> kPosCode = [] {
    std::array<uint8_t, 64> a{};
    unsigned code = 0;
    int len = kPosLen[0];
    for (int i = 0; i < 64; ++i) {
        // The running code widens with the length: index 0 is 000, then 1 becomes 2 and index 1 is
        // 0010, kept as 0x20.
        code <<= kPosLen[i] - len;
        len = kPosLen[i];
        a[i] = uint8_t(code << (8 - len));
        ++code;
    }
    return a;
}();

struct TDecodeTables {
    std::array<uint8_t, 256> code{};
    std::array<uint8_t, 256> len{};
};

constexpr TDecodeTables kPosDecode = [] {
    TDecodeTables d{};
    for (int i = 0; i < 64; ++i) {
        int span = 1 << (8 - kPosLen[i]);
        // Each byte that begins with a code gets its index: 0x20 to 0x2F all give index 1 with
        // length 4, so the decoder needs one lookup.
        for (int b = 0; b < span; ++b) {
            d.code[kPosCode[i] + b] = uint8_t(i);
            d.len[kPosCode[i] + b] = kPosLen[i];
        }
    }
    return d;
}();

} // namespace

struct TLzhCoder::Tables {
    // The F - 1 bytes past N mirror the start of the ring, so a string starting near the end can
    // be compared without wrapping.
    uint8_t text[N + F - 1];
    int lson[N + 1];
    // The entries N + 1 to N + 256 are the tree roots, one for each first byte; a tree hangs from
    // the right link of its root.
    int rson[N + 257];
    // Slot NIL is a real element, which lets the tree code write the parent of a missing child
    // without testing for it.
    int dad[N + 1];
    int matchPosition = 0;
    int matchLength = 0;

    unsigned freq[T + 1];
    int prnt[T + N_CHAR]; // [T..T+N_CHAR-1] give the leaf position of each symbol
    int son[T];

    // While encoding, bitLen counts the bits waiting to be written; while decoding, the bits of
    // bitBuf not yet read.
    unsigned bitBuf = 0;
    int bitLen = 0;

    void InitTree()
    {
        for (int i = N + 1; i <= N + 256; ++i)
            rson[i] = NIL;
        for (int i = 0; i < N; ++i)
            dad[i] = NIL;
    }

    // Links the string at r into the tree of its first byte and, on the way down, leaves the
    // longest match found in matchLength and matchPosition. Each call overwrites both, so Encode
    // must use them before the next insertion.
    void InsertNode(int r)
    {
        int cmp = 1;
        const uint8_t* key = &text[r];
        int p = N + 1 + key[0];
        rson[r] = lson[r] = NIL;
        matchLength = 0;
        for (;;) {
            if (cmp >= 0) {
                if (rson[p] != NIL) {
                    p = rson[p];
                } else {
                    rson[p] = r;
                    dad[r] = p;
                    return;
                }
            } else {
                if (lson[p] != NIL) {
                    p = lson[p];
                } else {
                    lson[p] = r;
                    dad[r] = p;
                    return;
                }
            }
            int i;
            for (i = 1; i < F; ++i)
                if ((cmp = key[i] - text[p + i]) != 0)
                    break;
            if (i > THRESHOLD) {
                // The distance is stored less one: r = 10 and p = 4090 are 16 apart, so pos is 15,
                // and Decode gets 10 - 15 - 1 = 4090 modulo 4096.
                int pos = ((r - p) & (N - 1)) - 1;
                if (i > matchLength) {
                    matchPosition = pos;
                    if ((matchLength = i) >= F)
                        break;
                } else if (i == matchLength && pos < matchPosition) {
                    // Among matches of equal length the nearest wins, since smaller positions
                    // never have longer codes.
                    matchPosition = pos;
                }
            }
        }
        // Equal to the whole look-ahead: r replaces p in the tree.
        dad[r] = dad[p];
        lson[r] = lson[p];
        rson[r] = rson[p];
        dad[lson[p]] = r;
        dad[rson[p]] = r;
        if (rson[dad[p]] == p)
            rson[dad[p]] = r;
        else
            lson[dad[p]] = r;
        // This marks p as out of the tree, so a later DeleteNode(p) returns at once.
        dad[p] = NIL;
    }

    void DeleteNode(int p)
    {
        if (dad[p] == NIL)
            return;
        int q;
        if (rson[p] == NIL) {
            q = lson[p];
        } else if (lson[p] == NIL) {
            q = rson[p];
        } else {
            // With two children, p is replaced by its in-order predecessor, the rightmost node of
            // the left subtree, which keeps the strings sorted.
            q = lson[p];
            if (rson[q] != NIL) {
                do
                    q = rson[q];
                while (rson[q] != NIL);
                rson[dad[q]] = lson[q];
                dad[lson[q]] = dad[q];
                lson[q] = lson[p];
                dad[lson[p]] = q;
            }
            rson[q] = rson[p];
            dad[rson[p]] = q;
        }
        dad[q] = dad[p];
        if (rson[dad[p]] == p)
            rson[dad[p]] = q;
        else
            lson[dad[p]] = q;
        dad[p] = NIL;
    }

    // Both directions must start from this same tree. Nodes are kept in rising order of frequency,
    // siblings are adjacent with the left one at an even index, and a son value of T or more marks
    // a leaf.
    void StartHuff()
    {
        for (int i = 0; i < N_CHAR; ++i) {
            freq[i] = 1;
            son[i] = i + T;
            prnt[i + T] = i;
        }
        for (int i = 0, j = N_CHAR; j <= R; i += 2, ++j) {
            freq[j] = freq[i] + freq[i + 1];
            son[j] = i;
            prnt[i] = prnt[i + 1] = j;
        }
        freq[T] = 0xFFFF; // sentinel for the search in Update
        // No node has node 0 as its parent, so 0 can end the climb in Update.
        prnt[R] = 0;
    }

    // Halves the frequencies and rebuilds the tree from its leaves.
    void Reconst()
    {
        int j = 0;
        for (int i = 0; i < T; ++i) {
            if (son[i] >= T) {
                // Rounding up keeps a frequency of 1 at 1, so no symbol drops to zero. Writing in
                // place works because j never passes i.
                freq[j] = (freq[i] + 1) / 2;
                son[j] = son[i];
                ++j;
            }
        }
        for (int i = 0, n = N_CHAR; n < T; i += 2, ++n) {
            unsigned f = freq[n] = freq[i] + freq[i + 1];
            int k = n - 1;
            // The search stops at i + 1 at the latest, because a sum is not below either of its
            // parts, so the pair just joined is not shifted.
            while (f < freq[k])
                --k;
            ++k;
            size_t moved = size_t(n - k);
            std::memmove(&freq[k + 1], &freq[k], moved * sizeof freq[0]);
            freq[k] = f;
            std::memmove(&son[k + 1], &son[k], moved * sizeof son[0]);
            son[k] = i;
        }
        for (int i = 0; i < T; ++i) {
            int k = son[i];
            if (k >= T)
                prnt[k] = i;
            else
                prnt[k] = prnt[k + 1] = i;
        }
    }

    // Adds one to the frequency of symbol c and of its ancestors, swapping nodes where the order
    // would break. Encoder and decoder call it once after each symbol, which keeps their trees
    // identical.
    void Update(int c)
    {
        if (freq[R] == MAX_FREQ)
            Reconst();
        c = prnt[c + T];
        do {
            unsigned k = ++freq[c];
            int l = c + 1;
            if (k > freq[l]) {
                // Finds the last node still below k: with 3, 3, 3, 5 and the first raised to 4,
                // the swap is with the third, giving 3, 3, 4, 5.
                while (k > freq[++l]) {
                }
                --l;
                freq[c] = freq[l];
                freq[l] = k;

                int i = son[c];
                prnt[i] = l;
                if (i < T)
                    prnt[i + 1] = l;
                int j = son[l];
                son[l] = i;
                prnt[j] = c;
                if (j < T)
                    prnt[j + 1] = c;
                son[c] = j;
                // The climb goes on from the new place, whose parent is the one that now has to be
                // counted.
                c = l;
            }
        } while ((c = prnt[c]) != 0);
    }

    void PutBit(TCompressorWriter& out, unsigned bit)
    {
        bitBuf = (bitBuf << 1) | bit;
        if (++bitLen == 8) {
            out.Put(uint8_t(bitBuf));
            bitBuf = 0;
            bitLen = 0;
        }
    }

    void PutBits(TCompressorWriter& out, int count, unsigned value)
    {
        for (int i = count - 1; i >= 0; --i)
            PutBit(out, (value >> i) & 1);
    }

    void EncodeChar(TCompressorWriter& out, int c)
    {
        // The path is collected leaf first and written root first.
        uint8_t path[T];
        int depth = 0;
        // The low bit of a node's index tells right child from left, which is the bit DecodeChar
        // adds to son when it walks down.
        int k = prnt[c + T];
        do
            path[depth++] = uint8_t(k & 1);
        while ((k = prnt[k]) != R);
        while (depth > 0)
            PutBit(out, path[--depth]);
        // The tree changes only after the code is written, as the decoder knows the symbol only
        // then.
        Update(c);
    }

    // Position 100 has upper part 1, written as 0010, and lower part 36, written as 100100.
    void EncodePosition(TCompressorWriter& out, unsigned c)
    {
        unsigned i = c >> 6;
        PutBits(out, kPosLen[i], kPosCode[i] >> (8 - kPosLen[i]));
        PutBits(out, 6, c & 0x3F);
    }

    // -1 when the input has ended.
    int GetBit(TCompressorReader& in)
    {
        if (bitLen == 0) {
            int b = in.Get();
            if (b < 0)
                return -1;
            bitBuf = unsigned(b);
            bitLen = 8;
        }
        --bitLen;
        return int((bitBuf >> bitLen) & 1);
    }

    int DecodeChar(TCompressorReader& in)
    {
        int c = son[R];
        while (c < T) {
            int bit = GetBit(in);
            if (bit < 0)
                return -1;
            c = son[c + bit];
        }
        c -= T;
        Update(c);
        return c;
    }

    int DecodePosition(TCompressorReader& in)
    {
        unsigned i = 0;
        for (int n = 0; n < 8; ++n) {
            int bit = GetBit(in);
            if (bit < 0)
                return -1;
            i = (i << 1) | unsigned(bit);
        }
        unsigned c = unsigned(kPosDecode.code[i]) << 6;
        // The first eight bits already hold 8 - len of the six plain bits, leaving len - 2. For
        // position 100 they are 0x29: index 1, length 4, two more bits, and the low six bits are
        // 36.
        int extra = kPosDecode.len[i] - 2;
        while (extra-- > 0) {
            int bit = GetBit(in);
            if (bit < 0)
                return -1;
            i = (i << 1) | unsigned(bit);
        }
        return int(c | (i & 0x3F));
    }
};

TLzhCoder::TLzhCoder()
{
    try {
        t_ = std::make_unique<Tables>();
    } catch (const std::bad_alloc&) {
        throw ElzhException("LZH : Cannot get memory for dictionary tables");
    }
}

// Defined here because the unique_ptr needs the complete Tables to delete it.
TLzhCoder::~TLzhCoder() = default;

void TLzhCoder::Encode(TCompressorReader& in, TCompressorWriter& out)
{
    Tables& t = *t_;
    t.StartHuff();
    t.InitTree();
    t.bitBuf = 0;
    t.bitLen = 0;
    int s = 0;
    int r = N - F;
    std::memset(t.text, ' ', size_t(r));
    int len = 0;
    for (int c; len < F && (c = in.Get()) >= 0; ++len)
        t.text[r + len] = uint8_t(c);
    if (len == 0)
        return;
    // Strings that start in the spaces go in first, so leading blanks can match. The one at r must
    // come last, as its match decides the first symbol.
    for (int i = 1; i <= F; ++i)
        t.InsertNode(r - i);
    t.InsertNode(r);
    do {
        // Near the end of the input the look-ahead holds stale bytes beyond len, which a match
        // must not cover.
        if (t.matchLength > len)
            t.matchLength = len;
        if (t.matchLength <= THRESHOLD) {
            t.matchLength = 1;
            t.EncodeChar(out, t.text[r]);
        } else {
            t.EncodeChar(out, 255 - THRESHOLD + t.matchLength);
            t.EncodePosition(out, unsigned(t.matchPosition));
        }
        int last = t.matchLength;
        int i = 0;
        for (int c; i < last && (c = in.Get()) >= 0; ++i) {
            // The old string at s leaves the tree before its byte is overwritten, since the tree
            // is ordered by the ring's contents.
            t.DeleteNode(s);
            t.text[s] = uint8_t(c);
            if (s < F - 1)
                t.text[s + N] = uint8_t(c);
            s = (s + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            t.InsertNode(r);
        }
        // Once the input has ended the window still slides, but the look-ahead shrinks until len
        // is 0.
        while (i++ < last) {
            t.DeleteNode(s);
            s = (s + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            if (--len)
                t.InsertNode(r);
        }
    } while (len > 0);
    // The last bits are padded with zeros: 101 becomes 10100000. The bytes stay in out's buffer
    // until the caller flushes it.
    if (t.bitLen > 0)
        out.Put(uint8_t(t.bitBuf << (8 - t.bitLen)));
}

bool TLzhCoder::Decode(TCompressorReader& in, TCompressorWriter& out, int64_t size)
{
    Tables& t = *t_;
    if (size <= 0)
        return size == 0;
    t.StartHuff();
    t.bitBuf = 0;
    t.bitLen = 0;
    // The ring must begin as in Encode, because early matches may refer to these spaces.
    std::memset(t.text, ' ', size_t(N - F));
    int r = N - F;
    int64_t count = 0;
    while (count < size) {
        int c = t.DecodeChar(in);
        if (c < 0)
            return false;
        if (c < 256) {
            out.Put(uint8_t(c));
            t.text[r++] = uint8_t(c);
            r &= N - 1;
            ++count;
            continue;
        }
        int pos = t.DecodePosition(in);
        if (pos < 0)
            return false;
        int from = (r - pos - 1) & (N - 1);
        int length = c - 255 + THRESHOLD;
        if (count + length > size)
            return false;
        // Copying byte by byte lets source and target overlap: pos 0 with length 5 repeats the
        // previous byte five times.
        for (int k = 0; k < length; ++k) {
            uint8_t b = t.text[(from + k) & (N - 1)];
            out.Put(b);
            t.text[r++] = b;
            r &= N - 1;
        }
        count += length;
    }
    return true;
}
