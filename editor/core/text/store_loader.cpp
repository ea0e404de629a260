#include "editor/core/text/store_loader.h"
#include "editor/core/base/quillopane_errors.h"
#include "platform/streams.h"
#include <cstdint>
#include <cstring>
#include <limits>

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

TRowChain ReadRowsFromStream(TStream& stream, int32_t& length)
{
    TRowBuilder builder;
    TLineEndFilter filter;
    char in[kLoadPiece];
    char out[kLoadPiece];
    int64_t total = 0;
    for (;;) {
        const int64_t n = stream.Read(in, kLoadPiece);
        if (n <= 0)
            break;
        const int32_t m = filter.Feed(in, int32_t(n), out);
        total += m;
        if (total >= std::numeric_limits<int32_t>::max())
            throw EQuillopane("Text too large to load");
        builder.Append(out, m, false);
    }
    length = int32_t(total);
    return builder.Finish();
}
