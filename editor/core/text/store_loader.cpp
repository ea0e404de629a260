#include "editor/core/text/store_loader.h"
#include "editor/core/base/quillopane_errors.h"
#include "platform/streams.h"
#include <cstring>
#include <limits>

int32_t TLineEndFilter::Feed(const char* in, int32_t n, char* out)
{
    int32_t o = 0;
    int32_t i = 0;
    if (n > 0 && pairEnd_ && in[0] == pairEnd_)
        ++i;
    pairEnd_ = 0;
    while (i < n) {
        // Runs without a line end go across whole.
        const char* from = in + i;
        int32_t run = 0;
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
