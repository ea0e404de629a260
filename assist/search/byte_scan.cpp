#include "byte_scan.h"
#include <algorithm>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// How often a byte turns up in the texts of web sites, roughly: the lower, the rarer, the better a byte to
// look for first.
uint8_t ByteRank(unsigned char c)
{
    if (c >= 0x80)
        return 30;
    if (c == ' ')
        return 255;
    if (c == '\n' || c == '\t')
        return 200;
    if (c < 0x20 || c == 0x7F)
        return 5;
    if (c >= 'a' && c <= 'z') {
        // English letters by frequency, from e down to z.
        static const char kOrder[] = "etaoinsrhldcumfpgwybvkxjqz";
        const char* at = std::strchr(kOrder, c);
        return uint8_t(250 - 6 * (at - kOrder));
    }
    if (c >= 'A' && c <= 'Z')
        return 90;
    if (c >= '0' && c <= '9')
        return 110;
    // Markup and code punctuation.
    if (std::strchr("<>=\"/.-_;:,()'{}", c))
        return 180;
    return 60;
}

} // namespace

TByteFinder::TByteFinder(std::string_view pattern) : pattern_(pattern)
{
    if (pattern_.size() < 2)
        return;
    // The rarest byte, then the rarest other one at another offset (another byte value where there is one).
    const auto rank = [this](size_t i) { return ByteRank(static_cast<unsigned char>(pattern_[i])); };
    size_t a = 0;
    for (size_t i = 1; i < pattern_.size(); ++i)
        if (rank(i) < rank(a))
            a = i;
    size_t b = a == 0 ? 1 : 0;
    const auto better = [&](size_t i, size_t than) {
        const bool differs = pattern_[i] != pattern_[a], thanDiffers = pattern_[than] != pattern_[a];
        return differs != thanDiffers ? differs : rank(i) < rank(than);
    };
    for (size_t i = 0; i < pattern_.size(); ++i)
        if (i != a && better(i, b))
            b = i;
    first_ = std::min(a, b);
    second_ = std::max(a, b);
}

size_t TByteFinder::Find(std::string_view text, size_t from) const
{
    const size_t n = pattern_.size();
    if (n == 0 || from > text.size() || n > text.size() - from)
        return std::string_view::npos;
    const char* hay = text.data();
    if (n == 1) {
        const void* hit = std::memchr(hay + from, pattern_[0], text.size() - from);
        return hit ? size_t(static_cast<const char*>(hit) - hay) : std::string_view::npos;
    }
    // Candidates begin at [from, last].
    const size_t last = text.size() - n;
    size_t at = from;
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        // A candidate found, or where the wide steps ended with none before it.
        at = FindAvx2(hay, at, last, n);
        if (at <= last && std::memcmp(hay + at, pattern_.data(), n) == 0)
            return at;
    }
#endif
#if defined(__SSE2__)
    const __m128i one = _mm_set1_epi8(pattern_[first_]);
    const __m128i two = _mm_set1_epi8(pattern_[second_]);
    // Sixteen candidates a step while both loads stay inside the text.
    while (at + 16 <= last + 1) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + at + first_));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + at + second_));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(x, one), _mm_cmpeq_epi8(y, two))));
        while (mask != 0) {
            const size_t candidate = at + size_t(__builtin_ctz(mask));
            if (std::memcmp(hay + candidate, pattern_.data(), n) == 0)
                return candidate;
            mask &= mask - 1;
        }
        at += 16;
    }
#endif
    for (; at <= last; ++at)
        if (hay[at + first_] == pattern_[first_] && hay[at + second_] == pattern_[second_] &&
            std::memcmp(hay + at, pattern_.data(), n) == 0)
            return at;
    return std::string_view::npos;
}

#if defined(__x86_64__)
// Thirty-two candidates a step while the loads stay inside the text: the candidate found, or where the steps
// ended (no candidate before it), for the narrower steps to go on from.
__attribute__((target("avx2"))) size_t TByteFinder::FindAvx2(const char* hay, size_t at, size_t last, size_t n) const
{
    const __m256i one = _mm256_set1_epi8(pattern_[first_]);
    const __m256i two = _mm256_set1_epi8(pattern_[second_]);
    while (at + 32 <= last + 1) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hay + at + first_));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hay + at + second_));
        unsigned mask =
            unsigned(_mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(x, one), _mm256_cmpeq_epi8(y, two))));
        while (mask != 0) {
            const size_t candidate = at + size_t(__builtin_ctz(mask));
            if (std::memcmp(hay + candidate, pattern_.data(), n) == 0)
                return candidate;
            mask &= mask - 1;
        }
        at += 32;
    }
    return at;
}
#endif

#if defined(__x86_64__)
// The LFs of the whole 32-byte blocks from p on; p moves past them.
static __attribute__((target("avx2"))) int64_t CountLineFeedsAvx2(const char*& p, const char* end)
{
    int64_t count = 0;
    const __m256i lf = _mm256_set1_epi8('\n');
    while (end - p >= 32) {
        // Each byte of sums counts up to 255 compares before they are added up.
        __m256i sums = _mm256_setzero_si256();
        const ptrdiff_t blocks = std::min<ptrdiff_t>((end - p) / 32, 255);
        for (ptrdiff_t i = 0; i < blocks; ++i, p += 32)
            sums = _mm256_sub_epi8(sums, _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), lf));
        const __m256i total = _mm256_sad_epu8(sums, _mm256_setzero_si256());
        count += _mm256_extract_epi64(total, 0) + _mm256_extract_epi64(total, 1) + _mm256_extract_epi64(total, 2) +
                 _mm256_extract_epi64(total, 3);
    }
    return count;
}
#endif

int64_t CountLineFeeds(const char* p, const char* end)
{
    int64_t count = 0;
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && end - p >= 64)
        count += CountLineFeedsAvx2(p, end);
#endif
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    while (end - p >= 16) {
        // Each byte of sums counts up to 255 compares before they are added up.
        __m128i sums = _mm_setzero_si128();
        const ptrdiff_t blocks = std::min<ptrdiff_t>((end - p) / 16, 255);
        for (ptrdiff_t i = 0; i < blocks; ++i, p += 16)
            sums = _mm_sub_epi8(sums, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), lf));
        const __m128i total = _mm_sad_epu8(sums, _mm_setzero_si128());
        count += _mm_cvtsi128_si32(total) + _mm_extract_epi16(total, 4);
    }
#endif
    for (; p < end; ++p)
        count += *p == '\n';
    return count;
}

