// Turns a stream that ends early or holds nonsense into a clear error of the editor family while loading.
#pragma once
#include "editor/core/base/quillopane_errors.h"
#include "platform/strutil.h"
#include <algorithm>
#include <cstdint>

// Runs load; a stream error inside becomes EQuillopane "Invalid %s stream: %s" (class name, reason).
template <class F>
void GuardedLoad(const char* className, F&& load)
{
    try {
        load();
    } catch (const EStreamError& e) {
        throw EQuillopane(Format("Invalid %s stream: %s", className, e.what()));
    }
}

// The most records of at least recordBytes each that the rest of the stream can hold.
inline int32_t MaxRecords(TStream& stream, int64_t recordBytes)
{
    return int32_t(std::min<int64_t>(stream.Remaining() / recordBytes, INT32_MAX));
}
