// Character groups (256-bit sets with a negated flag), their class-text parser and the registry that gives them ids.
#pragma once
#include "editor/core/base/qp_base.h"
#include "editor/core/base/state_set.h"
#include <cstdint>
#include <string_view>
#include <vector>

class TQP_CharGroup : public TQP_Base {
public:
    TQP_CharGroup() = default;

    const char* ClassName() const override { return "TQP_CharGroup"; }
    std::unique_ptr<TQP_Base> NewInstance() const override { return std::make_unique<TQP_CharGroup>(); }
    // 32 bytes of set, an int32 count of wide ranges (always 0), a byte negated flag.
    void SaveToStream(TStream& stream) const override;
    void LoadFromStream(TStream& stream) override;

    void Clear();
    void AddRange(uint8_t from, uint8_t to);
    void AddChar(uint8_t c) { AddRange(c, c); }
    void AddSet(const TStateSet& set);
    bool Contains(uint8_t c) const { return Set.Contains(c) != Negated; }
    bool IsEmpty() const { return Set.IsEmpty(); }
    bool Equals(const TQP_CharGroup& other) const { return Set == other.Set && Negated == other.Negated; }

    // Reads one group from the 1-based position of text (a single character, a range or a bracketed class,
    // with backslash escapes) and returns the position after what it took. A range given in the wrong order
    // raises Exception "Characters not in correct order for range specifier".
    int32_t Parse(std::string_view text, int32_t position);

    TStateSet Set;
    bool Negated = false;
    // Lowest and highest character added; Lowest > Highest while nothing was added.
    int Lowest = 256;
    int Highest = -1;
};

// The groups of one keyword table; a group's id is its index.
class TQP_CharGroupManager : public TQP_Base {
public:
    const char* ClassName() const override { return "TQP_CharGroupManager"; }
    std::unique_ptr<TQP_Base> NewInstance() const override { return std::make_unique<TQP_CharGroupManager>(); }
    // int32 count, then each group. Loading adds each group through Add.
    void SaveToStream(TStream& stream) const override;
    void LoadFromStream(TStream& stream) override;

    // The id of an equal group already held, else of a copy stored at the end.
    int Add(const TQP_CharGroup& group);
    // EQuillopane "Invalid Set ID (%d)" for an id outside 0..Count()-1.
    const TQP_CharGroup& Get(int id) const;
    // The same without the error: nil for an id outside.
    const TQP_CharGroup* Find(int id) const { return id >= 0 && id < int(groups_.size()) ? &groups_[size_t(id)] : nullptr; }
    void Clear() { groups_.clear(); }
    int Count() const { return int(groups_.size()); }

private:
    std::vector<TQP_CharGroup> groups_;
};
