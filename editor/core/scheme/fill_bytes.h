// n (>= 1) copies of a byte: a token's value over its characters. A token is mostly a few bytes, too short
// for a call of memset.
#pragma once
#include <cstdint>
#include <cstring>

__attribute__((always_inline)) inline void FillBytes(uint8_t* p, uint8_t value, int32_t n)
{
    if (n >= 16) {
        std::memset(p, value, size_t(n));
        return;
    }
    if (n >= 4) {
        if (n >= 8) {
            const uint64_t eight = 0x0101010101010101ull * value;
            std::memcpy(p, &eight, 8);
            std::memcpy(p + n - 8, &eight, 8);
        } else {
            const uint32_t four = 0x01010101u * value;
            std::memcpy(p, &four, 4);
            std::memcpy(p + n - 4, &four, 4);
        }
        return;
    }
    p[0] = value;
    if (n > 1) {
        p[1] = value;
        p[n - 1] = value;
    }
}
