// The compiled tables of a highlighting scheme: handler, token, state and trigger records.
#pragma once
#include "editor/core/base/state_set.h"
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// Recogniser classes of token starts and bodies: a class is a recogniser number moved up by an offset.
constexpr int32_t kRecogniserClassOffset = 7;
constexpr int32_t kFirstRecogniserClass = 10;
constexpr int32_t kLastRecogniserClass = 20;
constexpr int32_t kRecogniserCount = 14;
constexpr bool IsRecogniserClass(int32_t value) { return value >= kFirstRecogniserClass && value <= kLastRecogniserClass; }
constexpr int32_t RecogniserOfClass(int32_t cls) { return cls - kRecogniserClassOffset; }
constexpr int32_t ClassOfRecogniser(int32_t number) { return number + kRecogniserClassOffset; }
// Recognisers of our own beyond the fourteen, numbered past the classes so that a handler body can name
// them too (a handler reads 10..20 as classes). The label ones read and write the scanning state.
constexpr int32_t kFirstOwnRecogniser = 21;
constexpr int32_t kLastRecogniser = 25;
constexpr bool IsOwnRecogniser(int32_t value) { return value >= kFirstOwnRecogniser && value <= kLastRecogniser; }

// Push/pop flags of a state record.
constexpr uint8_t sfPushBefore = 1;
constexpr uint8_t sfPopBefore = 2;
constexpr uint8_t sfPushAfter = 4;
constexpr uint8_t sfPopAfter = 8;

// The body part of a handler or token record, and the start part of a token record.
struct TSchemeFirstPart {
    bool First = false;     // "?": the end may be tested before the first body step (meaningless for a start)
    uint16_t Group = 0;     // character group id; the empty group 0 when NotGroup
    bool NotGroup = false;  // a recogniser (body) or a recogniser class (start)
    bool Custom = false;    // the recogniser is the host's OnCustomParse
    int32_t Value = 0;      // recogniser number, custom parse id or class number

    bool operator==(const TSchemeFirstPart&) const = default;
};

struct TSchemeEndPart {
    bool Include = false;   // the end characters belong to the token
    bool NotGroup = false;  // a recogniser instead of groups
    bool Custom = false;
    int32_t Value = 0;
    uint8_t GroupCount = 0; // 0..4 groups matched in sequence
    std::array<uint16_t, 4> Groups{};

    // An end made of groups or a recogniser; an end with neither always matches.
    bool HasEnd() const { return NotGroup || GroupCount > 0; }
    bool operator==(const TSchemeEndPart&) const = default;
};

struct THandlerRecord {
    TSchemeFirstPart Body;
    TSchemeEndPart End;

    bool operator==(const THandlerRecord&) const = default;
};

struct TTokenRecord {
    TSchemeFirstPart Start;
    TStateSet ValidStates;
    TSchemeFirstPart Body;
    TSchemeEndPart End;
    uint8_t Token = 0;

    bool operator==(const TTokenRecord&) const = default;
};

struct TStateRecord {
    TStateSet Valid{0};     // states in which the token is accepted
    TStateSet Add;
    TStateSet Remove;
    bool Container = false;
    bool NoChange = true;   // Add and Remove are both empty
    uint8_t Flags = 0;      // sfPushBefore ... sfPopAfter

    bool operator==(const TStateRecord&) const = default;
};

struct TTriggerRecord {
    TStateSet Tokens;                  // token values that stop the look-back
    std::array<TStateSet, 256> States; // per token value found: the states to apply

    bool operator==(const TTriggerRecord&) const = default;
};

// One token record per first character.
using TTokenTable = std::array<std::unique_ptr<TTokenRecord>, 256>;

// Everything a compilation fills besides the settings and the keyword table. Indexed directly by
// token value, first character and state number.
struct TSchemeTables {
    bool CaseSensitive = false;
    bool UsesCustomParse = false;
    std::array<std::unique_ptr<THandlerRecord>, 256> Handlers;
    TTokenTable DefaultTokens;
    std::array<std::unique_ptr<TTokenTable>, 256> StateTokens; // per-state token tables
    TStateSet StatesWithTables;                                 // states that have one
    bool NoStateTables = true;
    std::array<std::unique_ptr<TStateRecord>, 256> StateRecords;
    std::array<TStateSet, 256> ContextStates;
    TStateSet AnchorSet{0};
    TStateSet BoundSet;
    TStateSet StartSet{0};
    std::array<std::unique_ptr<TTriggerRecord>, 256> Triggers;

    TSchemeTables() = default;
    TSchemeTables(const TSchemeTables& other) { *this = other; }
    TSchemeTables& operator=(const TSchemeTables& other);
    TSchemeTables(TSchemeTables&&) noexcept = default;
    TSchemeTables& operator=(TSchemeTables&&) noexcept = default;

    // Back to the state of a new component.
    void Clear() { *this = TSchemeTables(); }
    bool HasTriggers() const;
    // Gives every group id of the records its new id map[id] (ids beyond the map become 0).
    void RemapGroups(const std::vector<uint16_t>& map);
    // The state record of a token value, created (valid {0}) when missing.
    TStateRecord& StateRecordFor(uint8_t token);
};
