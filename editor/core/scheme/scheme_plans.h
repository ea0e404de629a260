// What the tokenizer has worked out once for a set of current states, so that reading a row of tokens
// asks the tables nothing that the states already answered: per first character how a token starting
// with it is read, and per token value what accepting it does to the states.
//
// Plans are made as they are first needed and hold while the tables, the keyword table and the settings'
// extra keywords stay as they are.
#pragma once
#include "editor/core/base/state_set.h"
#include <array>
#include <cstddef>
#include <cstdint>

enum : uint8_t {
    ckUnknown = 0,
    // One character: Value.
    ckSingle,
    // A record's group loop: the first character, then characters of group Body up to one of group End
    // (tested before the first of them when EndFirst), which stays out of the token unless Include; a
    // character of neither leaves the first character alone, of value 0.
    ckRun,
    // A record whose body is the number tail's recogniser and whose end is one group (kept in the token
    // when Include): the tail, up to the end's character (tested first when EndFirst).
    ckNumber,
    // Anything else: the tokenizer's own steps, on the row.
    ckRead,
};

struct TKeywordNode;

// Also per token value, whatever the states, how its handler goes on after a keyword: no handler
// (ckSingle), a group loop (ckRun, failing back to the character's plan), the number tail (ckNumber) or
// other steps (ckRead).
struct TCharPlan {
    uint8_t Kind = ckUnknown; // how the token reads when no keyword matches
    uint8_t Value = 0;
    bool Keyword = false;     // a keyword of the scheme's table may start here: the walk from Node first
    bool EndFirst = false;
    // Or the keyword here is known (a word of this one character that no word continues, whatever the
    // character after it): WordValue, which its handler may go on with.
    bool Word = false;
    uint8_t WordValue = 0;
    bool Include = false;
    // ckRun, ckNumber: per character bit 1 when the body's group holds it, bit 2 when the end's does.
    const uint8_t* Classes = nullptr;
    const TKeywordNode* Node = nullptr;
};

enum : uint8_t {
    vkUnknown = 0,
    // Accepted: the states become those of plan Next.
    vkNext,
    // Not valid in the states: the token's first character alone stands, of value 0, states unchanged.
    vkInvalid,
    // Accepted with a push or a pop of the state stack: the record's steps, then the plan of the states
    // they leave (Next when nothing is popped).
    vkStack,
    // A container, a trigger, no room for another plan: the tokenizer's own way.
    vkGeneric,
};

struct TValuePlan {
    uint8_t Kind = vkUnknown;
    uint16_t Next = 0;
};

struct TStatePlan {
    TStateSet States;
    int TableState = -1; // the state whose token table these states select; -1 = the default table
    std::array<TCharPlan, 256> Chars;
    std::array<TValuePlan, 256> Values;
};

struct TStateSetHash {
    size_t operator()(const TStateSet& s) const
    {
        uint64_t h = s.Word(0) * 0x9E3779B97F4A7C15ull;
        h = (h ^ (h >> 29) ^ s.Word(1)) * 0xBF58476D1CE4E5B9ull;
        h = (h ^ (h >> 31) ^ s.Word(2)) * 0x94D049BB133111EBull;
        h = (h ^ (h >> 29) ^ s.Word(3)) * 0x9E3779B97F4A7C15ull;
        return size_t(h ^ (h >> 32));
    }
};
