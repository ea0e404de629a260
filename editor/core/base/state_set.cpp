/*
 * Streams a state set as its raw 32 bytes, without length or header.
 */
#include "editor/core/base/state_set.h"

void StreamWriteStateSet(TStream& s, const TStateSet& set)
{
    s.WriteBuffer(set.Bits.data(), 32);
}

TStateSet StreamReadStateSet(TStream& s)
{
    TStateSet set;
    s.ReadBuffer(set.Bits.data(), 32);
    return set;
}
