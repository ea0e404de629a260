// What the process holds for its data: the heap's blocks, its mapped blocks and the row pool's slabs
// (rows and token bytes live there, out of malloc's sight).
#pragma once
#include "editor/core/text/row_pool.h"
#include <cstddef>
#include <malloc.h>

inline size_t HeapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd + rowpool::HeldBytes();
}
