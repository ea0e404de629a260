// The first position of each name in a list that grows at its end, for look-ups in long replies.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

// A short list is searched directly; a long one gets an open-addressing table of positions that is
// built on the first look-up and extended by the items appended since, so reading n named items with
// a look-up each stays O(n). The names stay in the items; the table holds positions and hashes only.
class TFirstNameIndex {
public:
    static constexpr size_t kDirectSearchLimit = 8;

    // nameAt(i) gives the name of item i of count items.
    template <typename NameAt>
    std::optional<size_t> Find(std::string_view name, size_t count, NameAt nameAt)
    {
        if (count <= kDirectSearchLimit) {
            for (size_t i = 0; i < count; ++i)
                if (nameAt(i) == name)
                    return i;
            return std::nullopt;
        }
        for (; indexed_ < count; ++indexed_)
            Insert(indexed_, nameAt);
        const uint32_t hash = Hash(name);
        for (size_t slot = hash & mask_;; slot = (slot + 1) & mask_) {
            const Slot& s = slots_[slot];
            if (s.position == kEmpty)
                return std::nullopt;
            if (s.hash == hash && nameAt(s.position) == name)
                return s.position;
        }
    }

    // An item the table already holds changed its name: the table is built again at the next look-up.
    void Renamed(size_t position)
    {
        if (position < indexed_)
            Clear();
    }

    void Clear()
    {
        slots_.clear();
        mask_ = 0;
        indexed_ = 0;
    }

private:
    static constexpr uint32_t kEmpty = UINT32_MAX;
    struct Slot {
        uint32_t position = kEmpty;
        uint32_t hash = 0;
    };

    static uint32_t Hash(std::string_view name) { return uint32_t(std::hash<std::string_view>{}(name)); }

    template <typename NameAt>
    void Insert(size_t position, NameAt nameAt)
    {
        if ((indexed_ + 1) * 2 > slots_.size())
            Grow();
        const std::string_view name = nameAt(position);
        const uint32_t hash = Hash(name);
        for (size_t slot = hash & mask_;; slot = (slot + 1) & mask_) {
            Slot& s = slots_[slot];
            if (s.position == kEmpty) {
                s = {uint32_t(position), hash};
                return;
            }
            if (s.hash == hash && nameAt(s.position) == name)
                return; // a repeated name keeps the first
        }
    }

    void Grow()
    {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 32 : old.size() * 2, Slot{});
        mask_ = slots_.size() - 1;
        for (const Slot& s : old) {
            if (s.position == kEmpty)
                continue;
            size_t slot = s.hash & mask_;
            while (slots_[slot].position != kEmpty)
                slot = (slot + 1) & mask_;
            slots_[slot] = s;
        }
    }

    std::vector<Slot> slots_;
    size_t mask_ = 0;
    size_t indexed_ = 0;
};
