// A set of the 256 scanner states (or characters), stored as 32 bytes: member n is bit n%8 of byte n/8.
#pragma once
#include "platform/streams.h"
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>

struct TStateSet {
    std::array<uint8_t, 32> Bits{};

    TStateSet() = default;
    TStateSet(std::initializer_list<int> members)
    {
        for (int m : members)
            Include(m);
    }
    bool Contains(int n) const { return n >= 0 && n < 256 && (Bits[size_t(n >> 3)] >> (n & 7)) & 1; }
    void Include(int n) { if (n >= 0 && n < 256) Bits[size_t(n >> 3)] |= uint8_t(1u << (n & 7)); }
    void Exclude(int n) { if (n >= 0 && n < 256) Bits[size_t(n >> 3)] &= uint8_t(~(1u << (n & 7))); }
    // A word at a time: the tokenizer asks these for nearly every character.
    bool IsEmpty() const { return (Word(0) | Word(1) | Word(2) | Word(3)) == 0; }
    bool Intersects(const TStateSet& o) const
    {
        return ((Word(0) & o.Word(0)) | (Word(1) & o.Word(1)) | (Word(2) & o.Word(2)) | (Word(3) & o.Word(3))) != 0;
    }
    // Bytes 8i..8i+7 as one word.
    uint64_t Word(size_t i) const
    {
        uint64_t w;
        std::memcpy(&w, Bits.data() + 8 * i, 8);
        return w;
    }
    TStateSet& operator|=(const TStateSet& o)
    {
        for (size_t i = 0; i < 32; ++i)
            Bits[i] |= o.Bits[i];
        return *this;
    }
    TStateSet& operator&=(const TStateSet& o)
    {
        for (size_t i = 0; i < 32; ++i)
            Bits[i] &= o.Bits[i];
        return *this;
    }
    TStateSet& operator-=(const TStateSet& o)
    {
        for (size_t i = 0; i < 32; ++i)
            Bits[i] &= uint8_t(~o.Bits[i]);
        return *this;
    }
    friend TStateSet operator|(TStateSet a, const TStateSet& b) { return a |= b; }
    friend TStateSet operator&(TStateSet a, const TStateSet& b) { return a &= b; }
    friend TStateSet operator-(TStateSet a, const TStateSet& b) { return a -= b; }
    bool operator==(const TStateSet&) const = default;
    // Lowest member, or -1 for the empty set.
    int First() const
    {
        for (int n = 0; n < 256; ++n)
            if (Contains(n))
                return n;
        return -1;
    }
};

void StreamWriteStateSet(TStream& s, const TStateSet& set);
TStateSet StreamReadStateSet(TStream& s);
