// The tokenizer's stack of state sets.
#pragma once
#include "editor/core/base/state_set.h"
#include "editor/core/text/undo_stack.h"
#include <memory>

class TRTStack : public TStack<TStateSet> {
public:
    // Deeper nesting than this is not remembered: a push beyond it is dropped, so that a scheme that
    // pushes without popping cannot exhaust memory.
    static constexpr int32_t kMaxDepth = 65536;

    void PushStates(const TStateSet& states)
    {
        if (Count() < kMaxDepth)
            Push(std::make_unique<TStateSet>(states), int32_t(sizeof(TStateSet)));
    }
    // Exception "Stack underflow" when empty.
    TStateSet PopStates() { return *Pop(); }
};
