// The tokenizer's stack of state sets.
#pragma once
#include "editor/core/base/state_set.h"
#include "platform/exceptions.h"
#include <cstdint>
#include <vector>

// Push copies a state set onto the top, pop takes the top one off. The sets live in one array that keeps
// its room when the stack empties, so a push costs no allocation once the stack has been that deep.
class TRTStack {
public:
    // Deeper nesting than this is not remembered: a push beyond it is dropped, so that a scheme that
    // pushes without popping cannot exhaust memory.
    static constexpr int32_t kMaxDepth = 65536;

    void PushStates(const TStateSet& states)
    {
        if (Count() < kMaxDepth)
            states_.push_back(states);
    }
    // Exception "Stack underflow" when empty.
    TStateSet PopStates()
    {
        if (states_.empty())
            throw Exception("Stack underflow");
        const TStateSet top = states_.back();
        states_.pop_back();
        return top;
    }
    // Empties the stack; the room of a runaway scheme's deep stack goes back.
    void Clear()
    {
        states_.clear();
        if (states_.capacity() > kKeptRoom)
            states_.shrink_to_fit();
    }

    void Assign(const std::vector<TStateSet>& states) { states_ = states; }

    bool IsEmpty() const { return states_.empty(); }
    int32_t Count() const { return int32_t(states_.size()); }
    // The sets from the bottom up.
    const std::vector<TStateSet>& States() const { return states_; }

private:
    static constexpr size_t kKeptRoom = 1024;
    std::vector<TStateSet> states_;
};
