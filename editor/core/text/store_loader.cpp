#include "editor/core/text/store_loader.h"
#include "editor/core/base/quillopane_errors.h"
#include "editor/core/text/row_pool.h"
#include "platform/streams.h"
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace {

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHigh = 0x8080808080808080ull;

} // namespace

int32_t TLineEndFilter::Feed(const char* in, int32_t n, char* out)
{
    int32_t o = 0;
    int32_t i = 0;
    if (n > 0 && pairEnd_ && in[0] == pairEnd_)
        ++i;
    pairEnd_ = 0;
    while (i < n) {
        // Runs without a line end go across whole; they are found eight bytes at a time.
        const char* from = in + i;
        int32_t run = 0;
        while (i + run + 8 <= n) {
            uint64_t w;
            std::memcpy(&w, from + run, 8);
            // The lowest zero byte of a word sets the lowest bit of this mask: the first CR or LF.
            const uint64_t cr = w ^ (kOnes * uint8_t('\r'));
            const uint64_t lf = w ^ (kOnes * uint8_t('\n'));
            const uint64_t ends = ((cr - kOnes) & ~cr & kHigh) | ((lf - kOnes) & ~lf & kHigh);
            if (ends) {
                run += __builtin_ctzll(ends) / 8;
                break;
            }
            run += 8;
        }
        while (i + run < n && from[run] != '\r' && from[run] != '\n')
            ++run;
        std::memcpy(out + o, from, size_t(run));
        o += run;
        i += run;
        if (i >= n)
            break;
        const char c = in[i++];
        const char other = c == '\r' ? '\n' : '\r';
        out[o++] = '\r';
        if (i < n) {
            if (in[i] == other)
                ++i;
        } else {
            pairEnd_ = other;
        }
    }
    return o;
}

namespace {

// Where the row that starts at text ends, read from raw text (avail bytes, more may follow unless final):
// the row's bytes without its line end (n), whether a line end follows them (ended) and the raw bytes taken
// (used, the line end included). 0 when the row can't be told yet. A row ends at a CR or LF, or is cut at
// kMaxRowLength without one as RowCutLength cuts it; special says a TAB or a high byte is among its bytes.
struct TRawRow {
    int32_t n = 0;
    int32_t used = 0;
    bool ended = false;
    bool special = false;
};

bool FindRawRow(const char* text, int32_t avail, bool final, TRawRow& row)
{
    // A row with its line end holds at most kMaxRowLength - 1 bytes before it.
    const int32_t limit = avail < kMaxRowLength ? avail : kMaxRowLength;
    uint64_t special = 0;
    int32_t i = 0;
    int32_t end = -1;
    for (; i + 8 <= limit; i += 8) {
        uint64_t w;
        std::memcpy(&w, text + i, 8);
        const uint64_t cr = w ^ (kOnes * uint8_t('\r'));
        const uint64_t lf = w ^ (kOnes * uint8_t('\n'));
        const uint64_t tab = w ^ (kOnes * uint8_t('\t'));
        const uint64_t ends = ((cr - kOnes) & ~cr & kHigh) | ((lf - kOnes) & ~lf & kHigh);
        // Exact below the first line end of the word, which is all that is read of it.
        const uint64_t marks = (w & kHigh) | ((tab - kOnes) & ~tab & kHigh);
        if (ends) {
            const int32_t at = __builtin_ctzll(ends) / 8;
            special |= marks & ((uint64_t(1) << (8 * at)) - 1);
            end = i + at;
            break;
        }
        special |= marks;
    }
    if (end < 0) {
        for (; i < limit; ++i) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if (c == '\r' || c == '\n') {
                end = i;
                break;
            }
            if (c == '\t' || (c & 0x80))
                special = 1;
        }
    }
    if (end >= 0) {
        // A CR LF or LF CR pair is one line end; its second half must be in view.
        if (end + 1 == avail && !final)
            return false;
        row.n = end;
        row.ended = true;
        row.used = end + 1;
        const char other = text[end] == '\r' ? '\n' : '\r';
        if (end + 1 < avail && text[end + 1] == other)
            ++row.used;
        row.special = special != 0;
        return true;
    }
    // No line end: a cut needs a whole UTF-8 sequence past the longest row in view.
    if (!final && avail < kMaxRowLength + 4)
        return false;
    row.n = RowCutLength(text, avail);
    row.used = row.n;
    row.ended = false;
    row.special = RowNeedsLayout(text, row.n);
    return true;
}

// The chain being built, freed unless handed over.
struct TChainOwner {
    TRowChain chain;
    ~TChainOwner() { FreeLineNodes(chain.First); }
    TRowChain Release()
    {
        TRowChain done = chain;
        chain = TRowChain();
        return done;
    }
};

} // namespace

// What a read keeps between its pieces: the buffer with the start of a row not yet whole, and the run its
// rows are carved from, so that they lie in the order of the text.
struct TStoreReader::TState {
    TStream& stream;
    int32_t piece;
    std::unique_ptr<char[]> buffer{new char[size_t(piece)]};
    int32_t have = 0;
    bool final = false;
    bool continuation = false;
    rowpool::TRun run;
    TState(TStream& s, int32_t bytes) : stream(s), piece(bytes) {}
};

TStoreReader::TStoreReader(TStream& stream, int32_t pieceBytes)
{
    // A piece holds more than a row and its line end, with a whole UTF-8 sequence past it.
    constexpr int32_t kLeast = 16 << 10;
    static_assert(kLeast > 2 * (kMaxRowLength + 4) && kLoadPiece >= kLeast);
    state_ = std::make_unique<TState>(stream, std::clamp(pieceBytes, kLeast, kLoadPiece));
    // What a stream that knows its size (a file) holds, for the progress.
    try {
        expected_ = std::max<int64_t>(0, stream.Remaining());
    } catch (const std::exception&) {
        expected_ = 0;
    }
    // Known at once, before a row is made.
    if (expected_ >= std::numeric_limits<int32_t>::max())
        throw EQuillopane("Text too large to load");
}

TStoreReader::~TStoreReader() = default;

TRowChain TStoreReader::ReadOn(int pieces)
{
    // The file is read in large pieces straight into one buffer; each row is found in it with its line end,
    // TABs and high bytes in one scan and copied once, into a block carved in text order.
    TChainOwner built;
    if (ended_)
        return {};
    TState& st = *state_;
    TRowChain& chain = built.chain;
    int64_t total = stored_;
    for (int piece = 0; piece < std::max(pieces, 1) && !st.final; ++piece) {
        // The buffer is filled before rows are cut from it: a stream that hands out little at a time
        // would else have the same unfinished row looked at again after every read.
        while (st.have < st.piece) {
            const int64_t n = st.stream.Read(st.buffer.get() + st.have, st.piece - st.have);
            if (n <= 0) {
                st.final = true;
                break;
            }
            st.have += int32_t(n);
            read_ += n;
        }
        const char* text = st.buffer.get();
        int32_t pos = 0;
        TRawRow raw;
        while (pos < st.have && FindRawRow(text + pos, st.have - pos, st.final, raw)) {
            const int32_t stored = raw.n + (raw.ended ? 1 : 0);
            auto* node = new (st.run.Allocate(sizeof(TLineNode) + size_t(stored) + 1)) TLineNode;
            std::memcpy(node->Text, text + pos, size_t(raw.n));
            node->Flags = lfChanged | lfRepaint;
            if (raw.ended) {
                node->Text[raw.n] = '\r';
                // The row's raw line end is still in the buffer, its pair's second half with it.
                const TLineBreak form =
                    LineBreakAt(text[pos + raw.n], raw.used > raw.n + 1 ? text[pos + raw.n + 1] : '\0');
                if (first_ == TLineBreak::None)
                    first_ = form;
                else if (form != first_)
                    node->SetEndForm(form);
            }
            node->Text[stored] = '\0';
            node->Length = stored;
            if (raw.special)
                node->Flags |= lfHasTab;
            if (st.continuation)
                node->Marks = lmContinuation;
            st.continuation = !raw.ended;
            chain.Add(node);
            total += stored;
            if (total >= std::numeric_limits<int32_t>::max())
                throw EQuillopane("Text too large to load");
            pos += raw.used;
        }
        // What is left is shorter than a row and its line end: it goes before the next piece.
        std::memmove(st.buffer.get(), text + pos, size_t(st.have - pos));
        st.have -= pos;
    }
    stored_ = total;
    if (st.final && st.have == 0) {
        ended_ = true;
        state_.reset();
    }
    return built.Release();
}

TRowChain ReadRowsFromStream(TStream& stream, int32_t& length, const TLoadProgress& progress, TLineBreak* firstBreak)
{
    TStoreReader reader(stream);
    TChainOwner built;
    while (!reader.Ended()) {
        built.chain.Append(reader.ReadOn());
        // A read that reached the end is kept whatever the answer: nothing is left to save.
        if (progress && !progress(reader.BytesRead(), reader.BytesExpected()) && !reader.Ended())
            throw ELoadCancelled("Load cancelled");
    }
    length = reader.Stored();
    if (firstBreak)
        *firstBreak = reader.FirstBreak();
    return built.Release();
}
