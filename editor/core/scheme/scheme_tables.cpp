/*
 * Copies, queries and renumbers the compiled tables of a scheme. The records are held by
 * unique_ptr, so a copy builds its own record for each one present and keeps empty slots empty.
 * RemapGroups walks the handlers, the default tokens and the per-state tokens; state and trigger
 * records hold no group ids and are left out.
 */
#include "editor/core/scheme/scheme_tables.h"

namespace {

template <class T, size_t N>
void CopyOwned(std::array<std::unique_ptr<T>, N>& to, const std::array<std::unique_ptr<T>, N>& from)
{
    for (size_t i = 0; i < N; ++i)
        to[i] = from[i] ? std::make_unique<T>(*from[i]) : nullptr;
}

} // namespace

TSchemeTables& TSchemeTables::operator=(const TSchemeTables& other)
{
    // Without this test a self-assignment would lose the per-state tables, because the loop below
    // resets each one before looking at its source.
    if (this == &other)
        return *this;
    // Fields are copied one by one, and the copy constructor relies on this too, so a new field
    // needs its own line here.
    CaseSensitive = other.CaseSensitive;
    UsesCustomParse = other.UsesCustomParse;
    CopyOwned(Handlers, other.Handlers);
    CopyOwned(DefaultTokens, other.DefaultTokens);
    for (size_t s = 0; s < 256; ++s) {
        StateTokens[s].reset();
        if (other.StateTokens[s]) {
            // A token table is itself an array of unique_ptr and cannot be copied directly; an
            // empty one is made and its records copied in.
            StateTokens[s] = std::make_unique<TTokenTable>();
            CopyOwned(*StateTokens[s], *other.StateTokens[s]);
        }
    }
    StatesWithTables = other.StatesWithTables;
    NoStateTables = other.NoStateTables;
    CopyOwned(StateRecords, other.StateRecords);
    ContextStates = other.ContextStates;
    AnchorSet = other.AnchorSet;
    BoundSet = other.BoundSet;
    StartSet = other.StartSet;
    CopyOwned(Triggers, other.Triggers);
    return *this;
}

bool TSchemeTables::HasTriggers() const
{
    for (const auto& t : Triggers)
        if (t)
            return true;
    return false;
}

TStateRecord& TSchemeTables::StateRecordFor(uint8_t token)
{
    // A new record has NoChange set, and filling Add or Remove afterwards does not clear it.
    if (!StateRecords[token])
        StateRecords[token] = std::make_unique<TStateRecord>();
    return *StateRecords[token];
}

namespace {

void RemapPart(TSchemeFirstPart& part, const std::vector<uint16_t>& map)
{
    // With the map {0, 2, 1}, group 1 becomes 2 and group 5 becomes 0. Running a map twice would
    // renumber twice.
    part.Group = part.Group < map.size() ? map[part.Group] : 0;
}

void RemapEnd(TSchemeEndPart& end, const std::vector<uint16_t>& map)
{
    // Unused slots are mapped too, so map[0] should be 0 to keep them empty; GroupCount stays as
    // it is.
    for (uint16_t& g : end.Groups)
        g = g < map.size() ? map[g] : 0;
}

void RemapTable(TTokenTable& table, const std::vector<uint16_t>& map)
{
    for (auto& r : table)
        if (r) {
            RemapPart(r->Start, map);
            RemapPart(r->Body, map);
            RemapEnd(r->End, map);
        }
}

} // namespace

void TSchemeTables::RemapGroups(const std::vector<uint16_t>& map)
{
    for (auto& h : Handlers)
        if (h) {
            RemapPart(h->Body, map);
            RemapEnd(h->End, map);
        }
    RemapTable(DefaultTokens, map);
    for (auto& t : StateTokens)
        if (t)
            RemapTable(*t, map);
}
